/*
 * Compares emulated logs and buffers by their stored settings alone, and turns the emulated date
 * into minutes and back. Both date functions walk the same year and month lengths, so a valid date
 * survives the round trip, though without its seconds.
 */
#include "customcalc/zemCustomCalcRecords.h"

#include <algorithm>

namespace
{
const uint8_t DAYS_IN_MONTH[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool IsLeap(uint32_t year)
{
    return year % 4 == 0;
}

uint32_t DaysInMonth(uint32_t year, uint32_t month)
{
    return DAYS_IN_MONTH[month - 1] + (month == 2 && IsLeap(year) ? 1 : 0);
}
} // namespace

bool zemCustomCalcEmuLog::operator==(const zemCustomCalcEmuLog& o) const
{
    if (logSetupName != o.logSetupName || columnSettings.size() != o.columnSettings.size())
        return false;
    for (size_t i = 0; i < columnSettings.size(); ++i)
    {
        const zemCustomCalcEmuValueSettings& a = columnSettings[i];
        const zemCustomCalcEmuValueSettings& b = o.columnSettings[i];
        if (a.startValue != b.startValue || a.upperLimit != b.upperLimit || a.lowerLimit != b.lowerLimit ||
            a.stepHigh != b.stepHigh || a.stepLow != b.stepLow)
            return false;
    }
    return true;
}

// The name, columns and used values do not count, so a test run that changes usedValues leaves two
// buffers equal.
bool zemCustomCalcEmuRWBuffer::operator==(const zemCustomCalcEmuRWBuffer& o) const
{
    if (bufferNumber != o.bufferNumber || initialValues.size() != o.initialValues.size() ||
        GetRowWidth() != o.GetRowWidth())
        return false;
    for (size_t r = 0; r < initialValues.size(); ++r)
        if (initialValues[r] != o.initialValues[r])
            return false;
    return true;
}

uint32_t zemCustomCalcMinutesOf(const zemCustomCalcTimeDate& td)
{
    const uint32_t year = std::min<uint32_t>(td.year, 99);
    const uint32_t month = std::clamp<uint32_t>(td.month, 1, 12);
    const uint32_t day = std::clamp<uint32_t>(td.day, 1, DaysInMonth(year, month));
    uint32_t days = 0;
    for (uint32_t y = 0; y < year; ++y)
        days += IsLeap(y) ? 366 : 365;
    for (uint32_t m = 1; m < month; ++m)
        days += DaysInMonth(year, m);
    // Days count from zero: 1 March of year 24 gives 8766 days for years 0 to 23, then 31 + 29,
    // then 0, so 8826 days or 12709440 minutes at midnight.
    days += day - 1;
    return days * 1440 + std::min<uint32_t>(td.hours, 23) * 60 + std::min<uint32_t>(td.minutes, 59);
}

zemCustomCalcTimeDate zemCustomCalcTimeDateOf(uint32_t minutes)
{
    zemCustomCalcTimeDate td;
    td.minutes = uint8_t(minutes % 60);
    td.hours = uint8_t(minutes / 60 % 24);
    uint32_t days = minutes / 1440;
    uint32_t year = 0;
    // The post-increment subtracts the length of the year being left. The walk stops at 99, and
    // any surplus days fall to the cap on the day below, which then gives 31 December 99.
    while (year < 99 && days >= (IsLeap(year) ? 366u : 365u))
        days -= IsLeap(year++) ? 366 : 365;
    uint32_t month = 1;
    while (month < 12 && days >= DaysInMonth(year, month))
        days -= DaysInMonth(year, month++);
    td.year = uint8_t(year);
    td.month = uint8_t(month);
    td.day = uint8_t(std::min<uint32_t>(days + 1, DaysInMonth(year, month)));
    return td;
}
