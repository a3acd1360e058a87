/*
 * Keeps the emulation's clock and makes the log records that fall due as it advances. Most date
 * arithmetic clamps the fields to a valid date, turns them into seconds since the start of 2000,
 * moves that count and converts it back, held within the years 2000 to 2255. NextMoment finds the
 * next logging moment of a period, and a result that is not later than its input tells the callers
 * to stop. StepAfterRun moves the clock by such a moment or by a fixed amount, while
 * GenerateLogRecords walks each log from its last record up to the clock.
 */
#include "customcalc/testmode/zemCustomCalcEmuData.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "setup/zemDateTimeBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "unit/zemFlowComputer.h"

namespace
{
constexpr int LAST_YEAR = 255;
constexpr int64_t SECONDS_PER_DAY = 86400;

bool IsLeap(int year)
{
    // Every fourth year counts, centuries included. FromSeconds builds on the same rule with its
    // 1461-day cycles, so the two must change together.
    return year % 4 == 0;
}

int DaysBeforeYear(int year)
{
    // (year + 3) / 4 counts the leap years before this one, year 0 being the first: year 1 gives
    // 365 + 1 = 366, year 4 gives 1460 + 1 = 1461.
    return year * 365 + (year + 3) / 4;
}

int DaysBeforeMonth(int month, int year)
{
    int days = 0;
    for (int m = 1; m < month; ++m)
        days += zemCustomCalcEmuData::DaysInMonth(m, year);
    return days;
}

// The last second of year 255, the upper limit for every count of seconds.
const int64_t LAST_SECOND = int64_t(DaysBeforeYear(LAST_YEAR + 1)) * SECONDS_PER_DAY - 1;

zemCustomCalcTimeDate Clamped(const zemCustomCalcTimeDate& td)
{
    zemCustomCalcTimeDate c = td;
    // The month comes first because the day's limit depends on it: day 31 of month 2 in year 1
    // becomes 28.
    c.month = uint8_t(std::clamp<int>(td.month, 1, 12));
    c.day = uint8_t(std::clamp<int>(td.day, 1, zemCustomCalcEmuData::DaysInMonth(c.month, c.year)));
    c.hours = uint8_t(std::min<int>(td.hours, 23));
    c.minutes = uint8_t(std::min<int>(td.minutes, 59));
    c.seconds = uint8_t(std::min<int>(td.seconds, 59));
    return c;
}

// The calendar fields of `seconds`, keeping the two bytes the count does not hold.
zemCustomCalcTimeDate WithSeconds(const zemCustomCalcTimeDate& keep, int64_t seconds)
{
    zemCustomCalcTimeDate td = zemCustomCalcEmuData::FromSeconds(seconds);
    td.fourth = keep.fourth;
    td.hundredths = keep.hundredths;
    return td;
}

// Month moved by `count` with year carry; false past the calendar's ends.
bool MoveMonth(int& month, int& year, int count)
{
    // Counts months from January of year 0, so the carry needs no loop: month 11 of year 3 plus 3
    // is 36 + 10 + 3 = 49, month 2 of year 4. On failure month and year stay as they were.
    const int index = year * 12 + (month - 1) + count;
    if (index < 0 || index > LAST_YEAR * 12 + 11)
        return false;
    year = index / 12;
    month = index % 12 + 1;
    return true;
}

// Monthly, quarterly and yearly moments (types 17, 18, 19); `stride` is the
// months between two of them.
zemCustomCalcTimeDate NextDayMoment(const zemCustomCalcTimeDate& td, int option, int contract, int stride)
{
    zemCustomCalcTimeDate r = td;
    r.seconds = 0;
    r.minutes = 0;
    int month = td.month, year = td.year;
    // Quarterly moments fall in months 1, 4, 7 and 10, yearly ones in January.
    const bool inPeriodMonth = stride == 1 || (stride == 3 && (month - 1) % 3 == 0) || (stride == 12 && month == 1);
    if (inPeriodMonth)
    {
        const int target = zemCustomCalcEmuData::TargetDay(option, month, year);
        // This month's moment counts only while it is still ahead. At the contract hour itself the
        // next period is taken, which keeps the result later than the input.
        if (td.day < target || (td.day == target && td.hours < contract))
        {
            r.day = uint8_t(target);
            r.hours = uint8_t(contract);
            return r;
        }
        if (!MoveMonth(month, year, stride))
            return td;
    }
    else if (stride == 3)
    {
        // Moves to the first month of the next quarter: month 5 gives 3 - 4 % 3 = 2, so month 7.
        // The yearly case below reaches the next January with 13 - month.
        if (!MoveMonth(month, year, 3 - (month - 1) % 3))
            return td;
    }
    else if (!MoveMonth(month, year, 13 - month))
        return td;
    r.year = uint8_t(year);
    r.month = uint8_t(month);
    // Worked out anew for the new month, since options above 28 count from the month's end.
    r.day = uint8_t(zemCustomCalcEmuData::TargetDay(option, month, year));
    r.hours = uint8_t(contract);
    return r;
}

// One logging moment after `td`; `td` itself when the period names none.
zemCustomCalcTimeDate NextMoment(const zemCustomCalcTimeDate& in, int type, int option, int contract)
{
    static const int MINUTE_STEPS[] = {2, 5, 10, 15, 20, 30};
    static const int HOUR_STEPS[] = {2, 4, 6, 8, 12};
    // Clamped first, so the steps below divide and compare valid fields only.
    const zemCustomCalcTimeDate td = Clamped(in);
    zemCustomCalcTimeDate r = td;
    if (type == 1)
        return zemCustomCalcEmuData::AddSeconds(td, 1);
    if (type >= 2 && type <= 8)
    {
        r.seconds = 0;
        const int step = type == 2 ? 1 : MINUTE_STEPS[type - 3];
        // The next multiple of the step after the current minute: minute 37 with step 15 gives (2
        // + 1) * 15 = 45. Minute 50 gives 60, which AddMinutes carries into the next hour because
        // the minutes were set to 0.
        const int minute = (td.minutes / step + 1) * step;
        r.minutes = 0;
        return zemCustomCalcEmuData::AddMinutes(r, minute);
    }
    if (type >= 9 && type <= 14)
    {
        r.seconds = 0;
        r.minutes = 0;
        const int step = type == 9 ? 1 : HOUR_STEPS[type - 10];
        // Works as for minutes: hour 13 with step 12 gives 24, which is midnight of the next day.
        const int hour = (td.hours / step + 1) * step;
        r.hours = 0;
        return zemCustomCalcEmuData::AddHours(r, hour);
    }
    if (type == 15)
    {
        // Hours 0 .. 23, 24 the contract hour; any other option names no hour.
        if (option > 24)
            return td;
        const int hour = option == 24 ? contract : option;
        r.seconds = 0;
        r.minutes = 0;
        // The same hour counts as passed, even at its first second, so the moment moves to the
        // next day.
        if (td.hours >= hour)
        {
            r.hours = 0;
            r = zemCustomCalcEmuData::AddDays(r, 1);
            // On the calendar's last day AddDays stops at the final second and the date stays the
            // same: there is no further moment.
            if (r.day == td.day && r.month == td.month && r.year == td.year)
                return td;
        }
        r.hours = uint8_t(hour);
        return r;
    }
    if (type == 16)
    {
        // A weekday outside 1 .. 7 would be searched for ever.
        if (option < 1 || option > 7)
            return td;
        r.seconds = 0;
        r.minutes = 0;
        // On the wanted weekday the moment is today until the contract hour, then a week on. From
        // another day the distance wraps round the week: from 6 to 2 it is (2 - 6 + 7) % 7 = 3
        // days.
        const int today = zemCustomCalcEmuData::DayOfWeek(td);
        if (today == option)
        {
            if (td.hours >= contract)
                r = zemCustomCalcEmuData::AddDays(r, 7);
        }
        else
            r = zemCustomCalcEmuData::AddDays(r, (option - today + 7) % 7);
        r.hours = uint8_t(contract);
        return r;
    }
    if (type >= 17 && type <= 19)
    {
        if (option < 1 || option > 56)
            return td;
        return NextDayMoment(td, option, contract, type == 17 ? 1 : type == 18 ? 3 : 12);
    }
    return td;
}
} // namespace

zemCustomCalcEmuData::zemCustomCalcEmuData(zemCustomCalcTestMode* owner) : m_owner(owner) {}

void zemCustomCalcEmuData::SetTimeStepOptions(bool stepAfterRun, bool useSheetFrequency, int32_t amount, int32_t unit)
{
    m_stepAfterRun = stepAfterRun;
    m_useSheetFrequency = useSheetFrequency;
    m_stepAmount = amount;
    m_stepUnit = unit;
}

// At most one of the two flags comes back true, and neither when stepping after a run is off.
void zemCustomCalcEmuData::GetTimeStepOptions(bool& sheetFrequency, bool& specificAmount, int32_t& amount,
                                              int32_t& unit) const
{
    sheetFrequency = m_stepAfterRun && m_useSheetFrequency;
    specificAmount = m_stepAfterRun && !m_useSheetFrequency;
    amount = m_stepAmount;
    unit = m_stepUnit;
}

void zemCustomCalcEmuData::SetFromDateTime(const wxDateTime& dt)
{
    // An invalid date leaves the clock alone.
    if (!dt.IsValid())
        return;
    TimeDate td;
    // The clock holds years from 2000, so 2024 is stored as 24 and years outside 2000 to 2255 end
    // up at the nearer limit.
    td.year = uint8_t(std::clamp(dt.GetYear() - 2000, 0, LAST_YEAR));
    td.month = uint8_t(int(dt.GetMonth()) + 1);
    td.day = uint8_t(dt.GetDay());
    td.hours = uint8_t(dt.GetHour());
    td.minutes = uint8_t(dt.GetMinute());
    td.seconds = uint8_t(dt.GetSecond());
    td.fourth = m_clock.fourth;
    td.hundredths = m_clock.hundredths;
    m_clock = Clamped(td);
}

wxDateTime zemCustomCalcEmuData::ToDateTime() const
{
    const TimeDate td = Clamped(m_clock);
    return wxDateTime(wxDateTime::wxDateTime_t(td.day), wxDateTime::Month(td.month - 1), td.year + 2000,
                      wxDateTime::wxDateTime_t(td.hours), wxDateTime::wxDateTime_t(td.minutes),
                      wxDateTime::wxDateTime_t(td.seconds), 0);
}

wxString zemCustomCalcEmuData::FormatTimeDate() const
{
    // Shows the fields as held, without clamping, with the day before the month: "13:05.09
    // (07/03/24)".
    return wxString::Format("%02d:%02d.%02d (%02d/%02d/%02d)", m_clock.hours, m_clock.minutes, m_clock.seconds,
                            m_clock.day, m_clock.month, m_clock.year);
}

void zemCustomCalcEmuData::StepAfterRun()
{
    if (!m_stepAfterRun)
        return;
    if (m_useSheetFrequency)
    {
        // A frequency that is not periodic leaves the clock where it is.
        const RunFrequency frequency = m_runFrequency ? m_runFrequency() : RunFrequency();
        if (frequency.periodic)
            m_clock = NextLogTime(m_clock, frequency.type, frequency.option, 1);
        return;
    }
    if (m_stepUnit == STEP_SECONDS)
    {
        // Whole seconds directly: through a fraction of a minute 7 s would
        // come back as 6.
        m_clock = AddSeconds(m_clock, m_stepAmount);
    }
    else if (m_stepUnit == STEP_MONTHS)
    {
        const TimeDate start = Clamped(m_clock);
        int month = start.month, year = start.year, day = start.day;
        const int step = m_stepAmount < 0 ? -1 : 1;
        // Widened to 64 bits before abs, as the smallest 32-bit amount has no positive
        // counterpart.
        for (int64_t i = 0; i < std::abs(int64_t(m_stepAmount)); ++i)
        {
            // At the calendar's end the months already moved are kept.
            if (!MoveMonth(month, year, step))
                break;
            // Cut in every month passed through, so a short month has a lasting effect: 31 January
            // 2024 plus two months goes by 29 February to 29 March. AddMonths makes one jump and
            // gives 31 March.
            day = std::min(day, DaysInMonth(month, year));
        }
        m_clock = start;
        m_clock.year = uint8_t(year);
        m_clock.month = uint8_t(month);
        m_clock.day = uint8_t(day);
    }
}

namespace
{
// Seconds between two logging moments of the types whose moments are
// whole multiples of one period since 2000; 0 for the calendar types.
int64_t RegularPeriodSeconds(int type)
{
    // Indexed by type, and must agree with the step tables in NextMoment: type 6 is 15 minutes
    // there and 900 seconds here.
    static const int64_t SECONDS[15] = {0,    1,    60,   120,   300,   600,   900,  1200,
                                        1800, 3600, 7200, 14400, 21600, 28800, 43200};
    return type >= 1 && type <= 14 ? SECONDS[type] : 0;
}
} // namespace

size_t zemCustomCalcEmuData::GenerateLogRecords()
{
    if (!m_generateLogRecords || !m_owner)
        return 0;
    // Looked up once for all logs, as it takes a search through the setup.
    const uint8_t contract = GetContractHour();
    size_t added = 0;
    for (zemCustomCalcEmuLog& log : m_owner->EmulatedLogs())
        added += GenerateLogRecords(log, contract);
    return added;
}

size_t zemCustomCalcEmuData::GenerateLogRecords(zemCustomCalcEmuLog& log)
{
    return GenerateLogRecords(log, GetContractHour());
}

// Makes the records after lastRecordTime up to the clock's minute. The result counts every moment,
// those passed over or trimmed again included, so it can exceed the number of records left in the
// log.
size_t zemCustomCalcEmuData::GenerateLogRecords(zemCustomCalcEmuLog& log, uint8_t contract)
{
    const int type = int(log.interval);
    if (type < 1 || type > 19)
        return 0;
    const uint32_t now = MinutesSince2000(m_clock);
    size_t added = 0;
    // One running value for each column: the loops below index both vectors together.
    log.columnValues.resize(log.columnSettings.size());
    // Trimmed as it grows, so a log far behind the clock never holds
    // much more than its maximum.
    const size_t keep = log.maxRecords;
    const size_t trimAt = RecordsHeld(log.maxRecords);
    TimeDate last = FromBytes(log.lastRecordTime);
    // A clock moved far ahead (a 1-second log a year on: 31.5 million
    // moments) makes only the records the log can hold: the moments
    // before them are passed over, their record numbers counted.
    const int64_t period = RegularPeriodSeconds(type);
    if (period > 0)
    {
        // Both are numbers of whole periods since 2000. With a 60-second period, a last record at
        // 0, now at minute 10000 and room for 100 records, from is 0 and to is 9999.
        const int64_t from = SecondsSince2000(last) / period;
        const int64_t to = (int64_t(now) * 60 - 60) / period; // moments up to the minute before now
        if (to - from > int64_t(keep) + 1)
        {
            // In that example 9899 moments are skipped. The loop then makes minutes 9900 to 10000,
            // 101 records, of which the final trim keeps 100.
            const int64_t skipped = to - int64_t(keep) - from;
            log.counter += uint32_t(skipped);
            added += size_t(skipped);
            // The columns' values move on as if every record were made.
            for (size_t c = 0; c < log.columnSettings.size(); ++c)
                m_work.steps +=
                    zemCustomCalcTestMode::NextIdValues(log.columnSettings[c], log.columnValues[c], uint64_t(skipped));
            // Sets last to the final skipped moment, a whole multiple of the period, so that
            // NextMoment carries on without a gap.
            const int64_t seconds = (from + skipped) * period;
            last = AddSeconds(FromMinutes(uint32_t(seconds / 60)), seconds % 60);
        }
    }
    for (;;)
    {
        const TimeDate next = NextMoment(last, type, log.intervalOption, contract);
        // The first test ends the loop when the period has no later moment and would otherwise run
        // for ever. The second compares whole minutes, so the clock's seconds play no part.
        if (SecondsSince2000(next) <= SecondsSince2000(last) || MinutesSince2000(next) > now)
            break;
        zemCustomCalcEmuLogRecord record;
        record.recordNumber = ++log.counter;
        record.values.reserve(log.columnSettings.size());
        for (size_t c = 0; c < log.columnSettings.size(); ++c)
        {
            // The running value is moved on first, then copied into the record, and stays in the
            // log as the start for the next one.
            zemCustomCalcTestMode::NextIdValue(log.columnSettings[c], log.columnValues[c]);
            record.values.push_back(log.columnValues[c]);
        }
        m_work.steps += log.columnSettings.size();
        ++m_work.records;
        SetRecordTime(record, next);
        log.records.push_back(std::move(record));
        ++added;
        last = next;
        // Erasing at the front shifts all the records that stay, so it waits until the margin of
        // RecordsHeld is used up.
        if (log.records.size() >= trimAt)
            log.records.erase(log.records.begin(), log.records.end() - ptrdiff_t(keep));
        // One call makes at most one record within the clock's own minute.
        if (MinutesSince2000(next) >= now)
            break;
    }
    // Stored so that the next call goes on from here.
    ToBytes(last, log.lastRecordTime);
    // The loop can end with part of the margin filled, so the log is cut to its maximum here.
    if (log.records.size() > keep)
        log.records.erase(log.records.begin(), log.records.end() - ptrdiff_t(keep));
    return added;
}

// The size at which a growing log is trimmed, a tenth above the maximum but at least 64 more: 1000
// gives 1100 and 100 gives 164.
size_t zemCustomCalcEmuData::RecordsHeld(uint32_t maxRecords)
{
    return size_t(maxRecords) + std::max<size_t>(maxRecords / 10, 64);
}

// Each missing link, from the owner to the TIME block, gives hour 0, as does a stored hour above
// 23.
uint8_t zemCustomCalcEmuData::GetContractHour() const
{
    zemFlowComputer* unit = m_owner ? m_owner->GetUnit() : nullptr;
    zemSetupData* setup = unit ? unit->GetSetupData() : nullptr;
    auto* block = setup ? dynamic_cast<zemDateTimeBlock*>(setup->FindBlock(zemMakeTag("TIME"))) : nullptr;
    const uint8_t hour = block ? block->GetContractTime() : 0;
    return hour < 24 ? hour : 0;
}

zemCustomCalcTimeDate zemCustomCalcEmuData::NextLogTime(const TimeDate& td, int type, int option, int count) const
{
    return NextLogTime(td, type, option, count, GetContractHour());
}

// Applies NextMoment count times and stops early when no later moment exists, giving the last one
// reached. A count of 0 or less returns td unchanged.
zemCustomCalcTimeDate zemCustomCalcEmuData::NextLogTime(const TimeDate& td, int type, int option, int count,
                                                        uint8_t contractHour)
{
    const int contract = contractHour < 24 ? contractHour : 0;
    TimeDate r = td;
    for (int i = 0; i < count; ++i)
    {
        const TimeDate next = NextMoment(r, type, option, contract);
        if (SecondsSince2000(next) <= SecondsSince2000(r))
            break;
        r = next;
    }
    return r;
}

zemCustomCalcTimeDate zemCustomCalcEmuData::AddSeconds(const TimeDate& td, int64_t count)
{
    const int64_t start = SecondsSince2000(td);
    // Saturating: a count beyond the calendar cannot overflow.
    int64_t target;
    // Compares with the room left instead of adding first, because start + count could itself
    // overflow.
    if (count > LAST_SECOND - start)
        target = LAST_SECOND;
    else if (count < -start)
        target = 0;
    else
        target = start + count;
    return WithSeconds(td, target);
}

zemCustomCalcTimeDate zemCustomCalcEmuData::AddMinutes(const TimeDate& td, int64_t count)
{
    // Limited before the multiplication, so a huge count cannot overflow and AddSeconds still
    // saturates. The hour and day versions do the same.
    return AddSeconds(td, std::clamp<int64_t>(count, -LAST_SECOND, LAST_SECOND) * 60);
}

zemCustomCalcTimeDate zemCustomCalcEmuData::AddHours(const TimeDate& td, int64_t count)
{
    return AddSeconds(td, std::clamp<int64_t>(count, -LAST_SECOND, LAST_SECOND) * 3600);
}

zemCustomCalcTimeDate zemCustomCalcEmuData::AddDays(const TimeDate& td, int64_t count)
{
    return AddSeconds(td, std::clamp<int64_t>(count, -LAST_SECOND, LAST_SECOND) * SECONDS_PER_DAY);
}

zemCustomCalcTimeDate zemCustomCalcEmuData::AddMonths(const TimeDate& td, int count, int dayOption)
{
    TimeDate r = Clamped(td);
    int month = r.month, year = r.year;
    // A move past the calendar's ends gives the clamped date, unmoved.
    if (!MoveMonth(month, year, count))
        return r;
    r.year = uint8_t(year);
    r.month = uint8_t(month);
    const int length = DaysInMonth(month, year);
    // Options above 28 count from the end of the new month: 29 is its last day, 30 the day before.
    // Otherwise the day is kept, or cut to the month's length.
    if (dayOption > 28)
        r.day = uint8_t(std::clamp(length + 29 - dayOption, 1, length));
    else
        r.day = uint8_t(std::min<int>(r.day, length));
    return r;
}

zemCustomCalcTimeDate zemCustomCalcEmuData::AddMinuteFraction(const TimeDate& td, double minutes)
{
    // Infinities and NaN have no integer value to convert to, so they leave the time as it is.
    if (!std::isfinite(minutes))
        return td;
    const double whole = std::trunc(std::clamp(minutes, -double(LAST_SECOND), double(LAST_SECOND)));
    const TimeDate r = AddMinutes(td, int64_t(whole));
    // The rest becomes whole seconds, cut toward zero: 1.5 minutes is 1 minute and 30 seconds.
    return AddSeconds(r, int64_t(std::trunc((minutes - whole) * 60)));
}

uint32_t zemCustomCalcEmuData::DaysSince2000(const TimeDate& in)
{
    const TimeDate td = Clamped(in);
    // 1 January 2000 is day 0. 1 March of year 1 is 366 + 59 + 1 - 1 = 425.
    return uint32_t(DaysBeforeYear(td.year) + DaysBeforeMonth(td.month, td.year) + td.day - 1);
}

uint32_t zemCustomCalcEmuData::MinutesSince2000(const TimeDate& in)
{
    const TimeDate td = Clamped(in);
    return DaysSince2000(td) * 1440 + td.hours * 60u + td.minutes;
}

int64_t zemCustomCalcEmuData::SecondsSince2000(const TimeDate& in)
{
    const TimeDate td = Clamped(in);
    return int64_t(MinutesSince2000(td)) * 60 + td.seconds;
}

zemCustomCalcTimeDate zemCustomCalcEmuData::FromMinutes(uint32_t minutes)
{
    return FromSeconds(int64_t(minutes) * 60);
}

zemCustomCalcTimeDate zemCustomCalcEmuData::FromSeconds(int64_t seconds)
{
    seconds = std::clamp<int64_t>(seconds, 0, LAST_SECOND);
    TimeDate td;
    td.seconds = uint8_t(seconds % 60);
    td.minutes = uint8_t(seconds / 60 % 60);
    td.hours = uint8_t(seconds / 3600 % 24);
    int days = int(seconds / SECONDS_PER_DAY);
    // Four-year cycles begin with the leap year.
    int year = days / 1461 * 4;
    days %= 1461;
    if (days >= 366)
    {
        // Past the leap year the other three years of the cycle have 365 days each. Day 425 leaves
        // 59, so year 1, and the month loop takes off 31 and 28 to reach 1 March.
        days -= 366;
        year += 1 + days / 365;
        days %= 365;
    }
    int month = 1;
    while (month < 12 && days >= DaysInMonth(month, year))
        days -= DaysInMonth(month++, year);
    td.year = uint8_t(year);
    td.month = uint8_t(month);
    td.day = uint8_t(days + 1);
    return td;
}

uint32_t zemCustomCalcEmuData::SecondsSince1900(const TimeDate& in)
{
    const TimeDate td = Clamped(in);
    // The day of the month starts at 1, so 1 January 2000 is day 36524 since 1900. The sum is
    // unsigned 32-bit and so wraps modulo 2^32.
    const uint32_t days = 36523u + td.day + uint32_t(DaysBeforeMonth(td.month, td.year) + DaysBeforeYear(td.year));
    return td.seconds + 60u * td.minutes + 3600u * td.hours + 86400u * days;
}

// Runs from 1 for Sunday to 7 for Saturday, the numbering that the option of type 16 is compared
// with: day 0 gives (0 + 6) % 7 + 1 = 7.
int zemCustomCalcEmuData::DayOfWeek(const TimeDate& td)
{
    // 1 January 2000 was a Saturday.
    return int((DaysSince2000(td) + 6) % 7) + 1;
}

int zemCustomCalcEmuData::DaysInMonth(int month, int year)
{
    static const int LENGTHS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Checked before the table is indexed, so a month outside 1 to 12 reads nothing beyond it.
    if (month < 1 || month > 12)
        return 31;
    return LENGTHS[month - 1] + (month == 2 && IsLeap(year) ? 1 : 0);
}

int zemCustomCalcEmuData::TargetDay(int option, int month, int year)
{
    if (option < 1 || option > 56)
        return 0;
    // Options 29 to 56 count back from the month's end: in a 30-day month 29 is day 30 and 56 is
    // day 3. With 28 days 56 is still day 1, so the result stays within the month.
    return option <= 28 ? option : DaysInMonth(month, year) + 29 - option;
}

zemCustomCalcTimeDate zemCustomCalcEmuData::RecordTime(const zemCustomCalcEmuLogRecord& record)
{
    // Taken apart by shifts, lowest byte first, so the result does not depend on the machine's
    // byte order.
    const uint8_t bytes[8] = {uint8_t(record.time),       uint8_t(record.time >> 8), uint8_t(record.time >> 16),
                              uint8_t(record.time >> 24), uint8_t(record.date),      uint8_t(record.date >> 8),
                              uint8_t(record.date >> 16), uint8_t(record.date >> 24)};
    return FromBytes(bytes);
}

void zemCustomCalcEmuData::SetRecordTime(zemCustomCalcEmuLogRecord& record, const TimeDate& td)
{
    uint8_t b[8];
    ToBytes(td, b);
    // The exact reverse of RecordTime. 14:30:15 with fourth at 0 gives 0x000E1E0F, the seconds in
    // the lowest byte.
    record.time = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    record.date = uint32_t(b[4]) | uint32_t(b[5]) << 8 | uint32_t(b[6]) << 16 | uint32_t(b[7]) << 24;
}

// Takes the bytes unchecked. The arithmetic above clamps the fields when it uses them.
zemCustomCalcTimeDate zemCustomCalcEmuData::FromBytes(const uint8_t bytes[8])
{
    TimeDate td;
    td.seconds = bytes[0];
    td.minutes = bytes[1];
    td.hours = bytes[2];
    td.fourth = bytes[3];
    td.day = bytes[4];
    td.month = bytes[5];
    td.year = bytes[6];
    td.hundredths = bytes[7];
    return td;
}

// Must keep the byte order of FromBytes, as lastRecordTime and the record words are written here
// and read there.
void zemCustomCalcEmuData::ToBytes(const TimeDate& td, uint8_t bytes[8])
{
    bytes[0] = td.seconds;
    bytes[1] = td.minutes;
    bytes[2] = td.hours;
    bytes[3] = td.fourth;
    bytes[4] = td.day;
    bytes[5] = td.month;
    bytes[6] = td.year;
    bytes[7] = td.hundredths;
}
