/*
 * Checks the grid's selection rules as plain functions on a zemGridSelection and a zemGridCell,
 * with no window created. The key and click tests run tables: Selected builds the starting state,
 * one key or click is applied, and the selected rows that result are compared. The remaining tests
 * cover the tick area, the scaling of column widths and the moving of selected rows, where a
 * string takes the place of the caller's list so that the swaps can be seen.
 */
#include <gtest/gtest.h>

#include <string>

#include "ui/idwidgets/zemGridRules.h"

namespace
{
zemGridSelection Selected(size_t rows, std::vector<int> selected, int current = -1)
{
    // The current row is written last, so nothing done by Reset or Set shows in it; the default -1
    // means no current row.
    zemGridSelection s;
    s.Reset(rows);
    for (int row : selected)
        s.Set(row, true);
    s.current = current;
    return s;
}
} // namespace

TEST(zemGridRules, Keys_MoveTheCellAndSelectTheRow)
{
    // Cells are {row, column} in a grid of 5 rows by 3 columns, so row 4 and column 2 are the far
    // edges. With row 1 selected, shift+down from row 1 gives {1, 2}, while shift+return from row
    // 3 drops {1, 2, 3} and leaves the new row 2 alone.
    struct Case
    {
        const char* name;
        std::vector<int> before;
        zemGridCell from;
        zemGridKey key;
        bool ctrl, shift;
        zemGridCell to;
        std::vector<int> after;
    } const cases[] = {
        {"down", {1}, {1, 1}, zemGridKey::Down, false, false, {2, 1}, {2}},
        {"down at the last row", {}, {4, 0}, zemGridKey::Down, false, false, {4, 0}, {4}},
        {"up at the first row", {}, {0, 2}, zemGridKey::Up, false, false, {0, 2}, {0}},
        {"left at column 0", {}, {2, 0}, zemGridKey::Left, false, false, {2, 0}, {2}},
        {"right at the last column", {}, {2, 2}, zemGridKey::Right, false, false, {2, 2}, {2}},
        {"shift+down adds", {1}, {1, 0}, zemGridKey::Down, false, true, {2, 0}, {1, 2}},
        {"ctrl+up adds", {3}, {3, 0}, zemGridKey::Up, true, false, {2, 0}, {2, 3}},
        {"return goes down", {0}, {0, 1}, zemGridKey::Return, false, false, {1, 1}, {1}},
        {"shift+return clears and goes up", {1, 2, 3}, {3, 0}, zemGridKey::Return, false, true, {2, 0}, {2}},
        {"shift+return on the first row", {0, 1}, {0, 0}, zemGridKey::Return, false, true, {0, 0}, {0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        zemGridSelection s = Selected(5, c.before);
        zemGridCell cell = c.from;
        // True means the key was handled, even if the cell could not move: Down on {4, 0} stays
        // there but still selects row 4.
        ASSERT_TRUE(zemGridApplyKey(s, 5, 3, cell, c.key, c.ctrl, c.shift));
        EXPECT_EQ(c.to.row, cell.row);
        EXPECT_EQ(c.to.column, cell.column);
        EXPECT_EQ(c.after, s.GetSelectedRows());
        // Selected left the current row at -1 here, so the key itself must have set it to the
        // cell's row.
        EXPECT_EQ(c.to.row, s.current);
    }
}

TEST(zemGridRules, Keys_OtherKeysAndAnEmptyGridChangeNothing)
{
    zemGridSelection s = Selected(5, {2}, 2);
    zemGridCell cell{2, 0};
    EXPECT_FALSE(zemGridApplyKey(s, 5, 3, cell, zemGridKey::Other, false, false)) << "left to the control";
    EXPECT_EQ((std::vector<int>{2}), s.GetSelectedRows());

    // Without rows the key still counts as handled, but cell and current row stay at -1 instead of
    // becoming row 0.
    zemGridSelection none = Selected(0, {});
    zemGridCell nowhere;
    EXPECT_TRUE(zemGridApplyKey(none, 0, 3, nowhere, zemGridKey::Down, false, false));
    EXPECT_EQ(-1, nowhere.row);
    EXPECT_EQ(-1, none.current);
}

TEST(zemGridRules, Click_SelectsByModifierKeys)
{
    // Shift replaces the selection with the range, ctrl+shift adds to it: anchor 1 and row 2 turn
    // {0, 4} into {0, 1, 2, 4}. Shift with anchor -1 has no range and leaves nothing selected,
    // while row 7 of 5 changes nothing.
    struct Case
    {
        const char* name;
        std::vector<int> before;
        int anchor, row;
        bool ctrl, shift;
        std::vector<int> after;
    } const cases[] = {
        {"plain", {0, 1}, 1, 3, false, false, {3}},
        {"shift from the anchor downwards", {4}, 1, 3, false, true, {1, 2, 3}},
        {"shift upwards", {}, 3, 1, false, true, {1, 2, 3}},
        {"shift without an anchor", {2}, -1, 3, false, true, {}},
        {"ctrl adds", {1}, 1, 3, true, false, {1, 3}},
        {"ctrl removes a selected row", {1, 3}, 1, 3, true, false, {1}},
        {"ctrl+shift adds the range, keeps the rest", {0, 4}, 1, 2, true, true, {0, 1, 2, 4}},
        {"outside every row", {2}, 1, 7, false, false, {2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The anchor goes in twice, as the selection's current row and as the argument of the
        // click.
        zemGridSelection s = Selected(5, c.before, c.anchor);
        zemGridApplyClick(s, c.anchor, c.row, c.ctrl, c.shift);
        EXPECT_EQ(c.after, s.GetSelectedRows());
    }
}

TEST(zemGridRules, Click_OnlyTheLeft16PixelsOfATickColumnToggle)
{
    EXPECT_TRUE(zemGridClickTogglesTick(zemGRID_TICK_COLUMN, 0));
    EXPECT_TRUE(zemGridClickTogglesTick(zemGRID_TICK_COLUMN, 15));
    EXPECT_FALSE(zemGridClickTogglesTick(zemGRID_TICK_COLUMN, 16)) << "the title selects only";
    // Offset 3 lies inside the 16 pixels, so the column's type alone makes this false.
    EXPECT_FALSE(zemGridClickTogglesTick(zemGRID_TEXT_COLUMN, 3));
}

TEST(zemGridRules, FitWidths_ScaleWeightsWithAMinimum)
{
    // A single weight-1 column fills the width, never under the fit width
    // or the minimum.
    EXPECT_EQ((std::vector<int>{700}), zemGridFitWidths({1.0f}, 700, 600, 85));
    // The fit width 600 wins over the available 50; in the next case 10 and 20 both lie under 85,
    // so the minimum decides.
    EXPECT_EQ((std::vector<int>{600}), zemGridFitWidths({1.0f}, 50, 600, 85));
    EXPECT_EQ((std::vector<int>{85}), zemGridFitWidths({1.0f}, 10, 20, 85));
    // The weights add up to 4, so 800 splits into 200 and 600.
    EXPECT_EQ((std::vector<int>{200, 600}), zemGridFitWidths({1.0f, 3.0f}, 800, 600, 0));
    EXPECT_TRUE(zemGridFitWidths({}, 800, 600, 85).empty());
}

TEST(zemGridRules, Move_BlocksOfSelectedRowsMoveAsAWhole)
{
    // With rows 2 and 3 selected, one press down puts E above the block: ABECD. The block then
    // touches the end, so a second press changes nothing. Going up, {0, 1, 3} keeps A and B in
    // place and only D passes C.
    struct Case
    {
        const char* name;
        bool down;
        std::vector<int> selected;
        int presses;
        std::string order;
        std::vector<int> after;
    } const cases[] = {
        {"rows 2 and 3 down once", true, {2, 3}, 1, "ABECD", {3, 4}},
        {"rows 2 and 3 down twice", true, {2, 3}, 2, "ABECD", {3, 4}},
        {"the last row cannot go down", true, {4}, 1, "ABCDE", {4}},
        {"the first row cannot go up", false, {0}, 1, "ABCDE", {0}},
        {"a row next to one at the top stays", false, {0, 1, 3}, 1, "ABDCE", {0, 1, 2}},
        {"two apart up", false, {1, 3}, 1, "BADCE", {0, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string order = "ABCDE";
        zemGridSelection s = Selected(5, c.selected);
        int current = c.selected.back();
        // The moves update current, so the start is kept to name the entry to follow: row 3 is D,
        // and after ABECD current must be 4.
        const int startedAt = current;
        for (int i = 0; i < c.presses; ++i)
        {
            // Swaps only the entries; the selection has to be moved by the function under test.
            auto swap = [&order](int a, int b) { std::swap(order[size_t(a)], order[size_t(b)]); };
            if (c.down)
                zemGridMoveDown(s, swap, current);
            else
                zemGridMoveUp(s, swap, current);
        }
        EXPECT_EQ(c.order, order);
        EXPECT_EQ(c.after, s.GetSelectedRows());
        // The current row goes with its entry.
        EXPECT_EQ(std::string(1, "ABCDE"[startedAt]), std::string(1, order[size_t(current)]));
    }

    zemGridSelection one = Selected(1, {0});
    int current = 0;
    int swaps = 0;
    zemGridMoveDown(
        one, [&](int, int) { ++swaps; }, current);
    zemGridMoveUp(
        one, [&](int, int) { ++swaps; }, current);
    EXPECT_EQ(0, swaps) << "a list of one entry has nothing to move";
}
