#pragma once

// Times of a sheet's emulated clock as tests write and compare them.
#include "customcalc/zemCustomCalcRecords.h"

// The year in two digits (00 is 2000), the rest as the clock shows it.
inline zemCustomCalcTimeDate zemEmuTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    zemCustomCalcTimeDate td;
    td.year = uint8_t(year);
    td.month = uint8_t(month);
    td.day = uint8_t(day);
    td.hours = uint8_t(hour);
    td.minutes = uint8_t(minute);
    td.seconds = uint8_t(second);
    return td;
}

// Whether both name the same second; the other fields aside.
inline bool zemSameEmuTime(const zemCustomCalcTimeDate& a, const zemCustomCalcTimeDate& b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hours == b.hours && a.minutes == b.minutes &&
           a.seconds == b.seconds;
}
