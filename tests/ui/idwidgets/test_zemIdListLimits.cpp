/*
 * Checks when an id list refuses one more item, and in which order selected rows are taken out.
 * Both run on plain numbers, without a window.
 */
#include <gtest/gtest.h>

#include "ui/idwidgets/zemIdListLimits.h"
#include "zemIdFormatFixture.h"

TEST(zemIdListLimits, Refusal_ItemAndByteLimits)
{
    const wxString items = "The maximum of %d variables has been reached. No more variables can be added.";
    const wxString bytes = "The maximum of %d bytes has been reached. No more variables can be added.";
    struct Case
    {
        // A limit of -1 is off, while 0 is a real limit that refuses even the first item.
        int maxItems, maxBytes;
        size_t count;
        // The new item's size counts too: 51192 + 8 = 51200 fits a limit of 51200, while 51200 + 1
        // is refused.
        uint64_t listed;
        uint32_t size;
        wxString expected;
    } cases[] = {
        {-1, -1, 1000, 1u << 30, 8, ""},
        {2, -1, 1, 0, 8, ""},
        {2, -1, 2, 16, 8, wxString::Format(items, 2)},
        {0, -1, 0, 0, 8, wxString::Format(items, 0)},
        {-1, 16, 1, 8, 8, ""}, // a total equal to the limit fits
        {-1, 15, 1, 8, 8, wxString::Format(bytes, 15)},
        {-1, 51200, 6399, 51192, 8, ""},
        {-1, 51200, 6400, 51200, 1, wxString::Format(bytes, 51200)},
        {1, 4, 1, 8, 8, wxString::Format(items, 1)}, // the item limit speaks first
    };
    for (const Case& c : cases)
    {
        zemIdListLimits limits;
        limits.maxItems = c.maxItems;
        limits.maxBytes = c.maxBytes;
        EXPECT_EQ(limits.Refusal(c.count, c.listed, c.size), c.expected) << c.maxItems << "/" << c.maxBytes;
    }
    EXPECT_EQ(zemIdListLimits::Caption(), "Limit Reached");
}

TEST(zemIdListLimits, RowsToRemove_LastFirstEachOnce)
{
    // -1 is no row and is dropped. Going from the highest index down keeps the indexes still to be
    // removed valid.
    EXPECT_EQ(zemRowsToRemove({1, 3, 1, -1, 0}), (std::vector<int>{3, 1, 0}));
    EXPECT_EQ(zemRowsToRemove({0, 2, 4}), (std::vector<int>{4, 2, 0}));
    EXPECT_TRUE(zemRowsToRemove({}).empty());
}
