/*
 * Checks the rules behind a stream's page list as plain functions, with no window or unit. Stored
 * selections are turned into three needs by zemStreamPagesNeeded, and zemIsStreamPageHidden then
 * decides for each table entry whether its condition is met. The first test covers the path from
 * selections to needs and the number of pages shown, the second the step from needs to entries,
 * the last the page numbers.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ui/page/zemStreamPageTable.h"

namespace
{
// One row of the table below: set changes a fresh set of selections, and the three flags are the
// needs expected from it.
struct NeedsCase
{
    const char* name;
    std::function<void(zemStreamSelections&)> set;
    bool zTable, lineDensityTable, gpa2145;
};

int ShownCount(const zemStreamPageNeeds& needs)
{
    int shown = 0;
    for (const zemStreamPageEntry& entry : zemStreamPageEntries)
        shown += zemIsStreamPageHidden(entry, needs) ? 0 : 1;
    return shown;
}

// The three optional pages follow the stored selections and nothing else.
TEST(zemStreamPageTableTest, OptionalPagesFollowTheSelections)
{
    // The names count sources from 1, the arrays from 0, so "AGA8 in 3" sets lineDensity[2]. The Z
    // table needs both halves: a source of 2 or 3 and a Z factor of 8. A 5 among the line density
    // sources asks for the table, a 7 in heating value or relative density for GPA 2145.
    const NeedsCase cases[] = {
        {"all zero", [](zemStreamSelections&) {}, false, false, false},
        {"AGA8 in 3 with Z table", [](zemStreamSelections& s) { s.lineDensity[2] = 2, s.zFactor = 8; }, true, false,
         false},
        {"PTZ in 1 with Z table", [](zemStreamSelections& s) { s.lineDensity[0] = 3, s.zFactor = 8; }, true, false,
         false},
        {"AGA8 with Z 7", [](zemStreamSelections& s) { s.lineDensity[2] = 2, s.zFactor = 7; }, false, false, false},
        {"keypad, serial, table: Z not consulted",
         [](zemStreamSelections& s) {
             // None of the sources is 2 or 3, so the Z factor of 8 must have no effect.
             s.lineDensity[0] = 1, s.lineDensity[1] = 4, s.lineDensity[2] = 0, s.zFactor = 8;
         },
         false, false, false},
        {"table in 2", [](zemStreamSelections& s) { s.lineDensity[1] = 5; }, false, true, false},
        {"table in 1, Z table set", [](zemStreamSelections& s) { s.lineDensity[0] = 5, s.zFactor = 8; }, false, true,
         false},
        {"heating value 3 GPA", [](zemStreamSelections& s) { s.heatingValue[2] = 7; }, false, false, true},
        {"heating value 1 GPA", [](zemStreamSelections& s) { s.heatingValue[0] = 7; }, false, false, true},
        {"relative density 2 GPA", [](zemStreamSelections& s) { s.relativeDensity[1] = 7; }, false, false, true},
        {"relative density 3 GPA", [](zemStreamSelections& s) { s.relativeDensity[2] = 7; }, false, false, true},
        {"six on 6",
         [](zemStreamSelections& s) {
             // One below the 7 that asks for the page, in all six places, to show that the
             // comparison is exact.
             for (int i = 0; i < 3; ++i)
                 s.heatingValue[i] = s.relativeDensity[i] = 6;
         },
         false, false, false},
        {"out of range from a file",
         [](zemStreamSelections& s) {
             // Values that match no known selection must ask for no page.
             for (int i = 0; i < 3; ++i)
                 s.lineDensity[i] = s.heatingValue[i] = s.relativeDensity[i] = 0xFFFF;
             s.zFactor = 0xFFFF;
         },
         false, false, false},
    };
    for (const NeedsCase& c : cases)
    {
        // Made anew for each case, so nothing carries over; the "all zero" case relies on the
        // default values.
        zemStreamSelections selections;
        c.set(selections);
        const zemStreamPageNeeds needs = zemStreamPagesNeeded(selections);
        EXPECT_EQ(needs.zTable, c.zTable) << c.name;
        EXPECT_EQ(needs.lineDensityTable, c.lineDensityTable) << c.name;
        EXPECT_EQ(needs.gpa2145, c.gpa2145) << c.name;
        // A bool adds as 0 or 1: with just the line density table needed, 14 + 0 + 1 + 0 = 15
        // entries are shown.
        EXPECT_EQ(ShownCount(needs), 14 + c.zTable + c.lineDensityTable + c.gpa2145) << c.name;
    }
}

// Each condition switches its own entry only.
TEST(zemStreamPageTableTest, EachConditionSwitchesItsEntry)
{
    const struct
    {
        const char* title;
        zemStreamPageNeeds needs;
    } cases[] = {{"Z Table", {true, false, false}},
                 {"Line Density Table", {false, true, false}},
                 {"GPA 2145", {false, false, true}}};
    for (const auto& c : cases)
        for (const zemStreamPageEntry& entry : zemStreamPageEntries)
        {
            // Entries without a condition must stay visible whichever need is set.
            const bool optional = entry.condition != zemSPC_Always;
            const bool hidden = zemIsStreamPageHidden(entry, c.needs);
            // With only the Z table needed, the other two optional entries are hidden. The
            // std::string makes this a comparison of text and not of pointers.
            EXPECT_EQ(hidden, optional && std::string(entry.title) != c.title) << c.title << " / " << entry.title;
        }
}

TEST(zemStreamPageTableTest, PageNumbersCarryTheStreamInTheHighByte)
{
    // The high byte is the stream's index plus one, so stream 0 gives 0x01 and no page number has
    // a high byte of zero from it.
    EXPECT_EQ(zemStreamPageNumber(0, 0x0C), 0x0100000Cu);
    EXPECT_EQ(zemStreamPageNumber(7, 0x0C), 0x0800000Cu);
    EXPECT_EQ(zemStreamPageNumber(7, 0x25), 0x08000025u);
}
} // namespace
