/*
 * Checks how a typed year and a date combine into a custom date year, with -1 for whatever is
 * refused.
 */
#include <gtest/gtest.h>

#include "pages/zemDateTimePage.h"

TEST(zemDateTimePage, CustomDateYear_TakesOnlyAPlainYearTheUnitKeeps)
{
    const wxDateTime march(4, wxDateTime::Mar, 2020);
    const wxDateTime leapDay(29, wxDateTime::Feb, 2028);
    struct Case
    {
        const char* typed;
        wxDateTime date;
        int year;
    };
    // The typed text must be four digits from 2000 to 2099, with blanks around it allowed. The
    // date must be valid and exist in that year: 29 February fits 2032 but not 2029.
    const Case cases[] = {
        {"2026", march, 2026},   {" 2031 ", march, 2031}, {"2000", march, 2000},      {"2099", march, 2099},
        {"20xy", march, -1},     {"20", march, -1},       {"1999", march, -1},        {"2100", march, -1},
        {"", march, -1},         {"+2026", march, -1},    {"2026.5", march, -1},      {"02026", march, -1},
        {"2032", leapDay, 2032}, {"2029", leapDay, -1},   {"2026", wxDateTime(), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.year, zemCustomDateYear(c.typed, c.date)) << '"' << c.typed << '"';
}
