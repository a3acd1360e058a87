/*
 * Checks the list of pages that zemSecurityListEntries builds from a user's rights, the unit's
 * offline state, its switches and its stream count. One test counts rows and looks for the two ids
 * that depend on the rights; the other checks ids, titles and order. No window is needed, as the
 * function returns plain entries.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "pages/general/zemWindowsSecurityPage.h"

namespace
{
size_t PageRows(const std::vector<zemSecurityListEntry>& list)
{
    // Entries with page id 0 are not counted as pages.
    return size_t(std::count_if(list.begin(), list.end(), [](const zemSecurityListEntry& e) { return e.pageId != 0; }));
}
bool Lists(const std::vector<zemSecurityListEntry>& list, uint32_t pageId)
{
    return std::any_of(list.begin(), list.end(),
                       [pageId](const zemSecurityListEntry& e) { return e.pageId == pageId; });
}

TEST(zemSecurityListEntries, Rows_FollowRightsUnitStateAndStreams)
{
    // Rows are 2, plus up to 16, plus 17 for each stream: three streams give 2 + 16 + 51 = 69.
    // Taking away right 0x2000 drops id 25 and right 0x20 drops id 27, one row each.
    struct Case
    {
        unsigned rights;
        bool offline;
        uint8_t switches;
        int streams;
        size_t rows;
        bool scripts, security;
    } cases[] = {
        {0xFFFF, true, 0x0C, 3, 2 + 16 + 51, true, true}, // offline: switches do not matter
        {0xFFFF, false, 0x00, 1, 2 + 16 + 17, true, true},
        {0xFFFF, false, 0x04, 1, 2 + 15 + 17, true, false}, // a switch set on a connected unit
        {0xFFFF & ~0x2000u, true, 0, 0, 2 + 15, false, true},
        {0xFFFF & ~0x20u, true, 0, 0, 2 + 15, true, false},
    };
    for (const Case& c : cases)
    {
        const auto list = zemSecurityListEntries(c.rights, c.offline, c.switches, c.streams);
        EXPECT_EQ(PageRows(list), c.rows) << std::hex << c.rights << " switches " << int(c.switches);
        EXPECT_EQ(Lists(list, 25), c.scripts) << std::hex << c.rights;
        EXPECT_EQ(Lists(list, 27), c.security) << std::hex << c.rights << " switches " << int(c.switches);
    }
}

TEST(zemSecurityListEntries, StreamRows_CarryTheStreamInIdAndTitle)
{
    const auto list = zemSecurityListEntries(0xFFFF, true, 0, 3);
    auto units =
        std::find_if(list.begin(), list.end(), [](const zemSecurityListEntry& e) { return e.pageId == 0x0200000Cu; });
    ASSERT_NE(units, list.end());
    EXPECT_EQ(units->title, "Units (stream 2)");
    EXPECT_EQ(units->icon, "units.gif");
    EXPECT_TRUE(Lists(list, 0x03000025u));
    // The top byte is the stream, so with three streams 0x03000025 is the last one for page 0x25.
    EXPECT_FALSE(Lists(list, 0x04000025u));
    EXPECT_EQ(list.front().title, "Standard");
    EXPECT_EQ(list[1].pageId, 2u); // Hardware
    EXPECT_EQ(list[2].pageId, 4u); // Logging
}
} // namespace
