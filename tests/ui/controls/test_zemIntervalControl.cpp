/*
 * Checks the tables behind the interval control without any window: the names of the interval
 * codes, the mask that hides some of them, the ordinal day names, and the offsets and label that
 * belong to an interval.
 */
#include <gtest/gtest.h>

#include "ui/controls/zemIntervalControl.h"

TEST(zemIntervalCodes, Names_AndTheMask)
{
    EXPECT_EQ(zemIntervalCodes::GetIntervalName(0), "Off");
    EXPECT_EQ(zemIntervalCodes::GetIntervalName(9), "Hour");
    EXPECT_EQ(zemIntervalCodes::GetIntervalName(15), "Day");
    EXPECT_EQ(zemIntervalCodes::GetIntervalName(19), "Year");
    EXPECT_EQ(zemIntervalCodes::GetIntervalName(20), "Unknown");
    EXPECT_EQ(zemIntervalCodes::GetIntervals(0).size(), 20u);
    // A set bit hides the interval of that number: bits 0 and 19 take "Off" and "Year" out of the
    // 20, leaving codes 1 to 18.
    const auto withoutOff = zemIntervalCodes::GetIntervals(0x1 | 1u << 19);
    ASSERT_EQ(withoutOff.size(), 18u);
    EXPECT_EQ(withoutOff.front().code, 1);
    EXPECT_EQ(withoutOff.back().code, 18);
}

TEST(zemIntervalCodes, DayNames_Ordinals)
{
    // 11, 12 and 13 take "th" although they end in 1, 2 and 3; 21, 22 and 23 follow their last
    // digit again.
    const struct
    {
        int day;
        const char* text;
    } cases[] = {{1, "1st"},   {2, "2nd"},   {3, "3rd"},   {4, "4th"},   {11, "11th"}, {12, "12th"},
                 {13, "13th"}, {21, "21st"}, {22, "22nd"}, {23, "23rd"}, {24, "24th"}, {28, "28th"}};
    for (const auto& c : cases)
        EXPECT_EQ(zemIntervalCodes::GetDayName(c.day), c.text) << c.day;
}

TEST(zemIntervalCodes, Offsets_PerInterval)
{
    wxString label;
    EXPECT_TRUE(zemIntervalCodes::GetOffsets(14, &label).empty());

    // The 24 full hours are followed by one extra entry, "Contract time", with code 24.
    auto hours = zemIntervalCodes::GetOffsets(15, &label);
    EXPECT_EQ(label, "at");
    ASSERT_EQ(hours.size(), 25u);
    EXPECT_EQ(hours[0].text, "00:00");
    EXPECT_EQ(hours[23].text, "23:00");
    EXPECT_EQ(hours[24].text, "Contract time");
    EXPECT_EQ(hours[24].code, 24);

    auto week = zemIntervalCodes::GetOffsets(16, &label);
    EXPECT_EQ(label, "on");
    // Weekday codes start at 1, so a code is its index plus one.
    ASSERT_EQ(week.size(), 7u);
    EXPECT_EQ(week[0].text, "Sunday");
    EXPECT_EQ(week[0].code, 1);
    EXPECT_EQ(week[6].text, "Saturday");
    EXPECT_EQ(week[6].code, 7);

    // Days 1 to 28 exist in every month; the last three entries count back from the month's end
    // instead, up to code 31 at index 30.
    for (uint8_t interval : {17, 18, 19})
    {
        auto days = zemIntervalCodes::GetOffsets(interval, &label);
        EXPECT_EQ(label, "on");
        ASSERT_EQ(days.size(), 31u);
        EXPECT_EQ(days[0].text, "1st");
        EXPECT_EQ(days[27].text, "28th");
        EXPECT_EQ(days[28].text, "Last Day");
        EXPECT_EQ(days[30].text, "Last Day - 2");
        EXPECT_EQ(days[30].code, 31);
    }
}
