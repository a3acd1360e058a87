/*
 * Checks how text typed into a cell and a new column or row size reach the sheet and its undo
 * list. Text is escaped for the editors and unescaped when committed. A commit returns true when
 * it changed something, and one entry then holds the state before and after. An edit that leaves
 * the text the same adds no entry but still updates the cell through the test mode.
 */
#include <gtest/gtest.h>

#include "customcalc/edit/zemCustomCalcEdits.h"
#include "zemSheetEditFixture.h"

TEST(zemCustomCalcEdits, EscapesLineFeedsAndTabsForTheEditors)
{
    const wxString text = "a\nb";
    const wxString shown = EscapeCellText(text);
    EXPECT_EQ(shown, "a\\nb");
    // Four characters against three: the line feed becomes a backslash and an n.
    EXPECT_EQ(shown.length(), 4u);
    EXPECT_EQ(UnescapeCellText(shown), text);
    EXPECT_EQ(UnescapeCellText(shown).length(), 3u);
    EXPECT_EQ(EscapeCellText("x\ty\n"), "x\\ty\\n");
    // What the user types as backslash-n is a line feed once stored.
    EXPECT_EQ(UnescapeCellText("one\\ntwo\\tthree"), "one\ntwo\tthree");
}

using CellEdits = zemSheetEditFixture;

TEST_F(CellEdits, EditOfAnEmptyPositionCreatesTheCellAndOneEntry)
{
    EXPECT_TRUE(CommitCellEdit(target, 1, 2, "=1+2\\n", ""));
    const zemCustomCalcCell* cell = sheet.GetCell(1, 2);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->text, "=1+2\n");
    EXPECT_EQ(cell->formatFlags, zemCustomCalcCell::DEFAULT_FORMAT);
    EXPECT_EQ(cell->cellColour[0], 255);
    ASSERT_EQ(sheet.GetUndoEntries().size(), 1u);
    const zemCustomCalcUndoEntry& entry = sheet.GetUndoEntries()[0];
    EXPECT_EQ(entry.kind, uint32_t(zemCustomCalcUndoEntry::KIND_REWRITTEN));
    ASSERT_EQ(entry.before.size(), 1u);
    ASSERT_EQ(entry.after.size(), 1u);
    // The cell didn't exist before, yet the entry has a before image at its position, with empty
    // text.
    EXPECT_EQ(entry.before[0].text, "");
    EXPECT_EQ(entry.after[0].text, "=1+2\n");
    EXPECT_EQ(entry.before[0].row, 1);
    EXPECT_EQ(entry.before[0].column, 2);
    EXPECT_NE(cell->status, 0) << "the test mode updated the cell";
    EXPECT_FALSE(host.info.empty());
}

TEST_F(CellEdits, UnchangedEditAddsNoEntryButUpdatesTheCell)
{
    Put("A1", "5");
    zemCustomCalcCell* cell = Put("B1", "=A1*2");
    // Cleared so that the validated flag checked below must come from the commit and not from Put.
    cell->status = 0;
    EXPECT_FALSE(CommitCellEdit(target, 0, 1, "=A1*2", "=A1*2"));
    EXPECT_TRUE(sheet.GetUndoEntries().empty());
    EXPECT_NE(cell->status & zemCustomCalcCell::STATUS_VALIDATED, 0);
    // The comparison is case-sensitive.
    EXPECT_TRUE(CommitCellEdit(target, 0, 1, "=a1*2", "=A1*2"));
    EXPECT_EQ(sheet.GetUndoEntries().size(), 1u);
}

TEST_F(CellEdits, OffTheSheetChangesNothing)
{
    // Valid indexes are 0 to 999, so 1000 is the first one past the end.
    EXPECT_FALSE(CommitCellEdit(target, 1000, 0, "x", ""));
    EXPECT_FALSE(CommitColumnWidth(target, 1000, 50));
    EXPECT_FALSE(CommitRowHeight(target, -1, 50));
    EXPECT_EQ(sheet.GetUsedCount(), 0u);
    EXPECT_TRUE(sheet.GetUndoEntries().empty());
}

TEST_F(CellEdits, SizesMakeOneEntryPerChange)
{
    // Set directly, without an undo entry, so the first change has a known size to go back to.
    sheet.ColumnWidths()[2] = 80;
    EXPECT_TRUE(CommitColumnWidth(target, 2, 120));
    EXPECT_FALSE(CommitColumnWidth(target, 2, 120)) << "the kept size";
    EXPECT_TRUE(CommitColumnWidth(target, 2, 80));
    ASSERT_EQ(sheet.GetUndoEntries().size(), 2u);
    const zemCustomCalcUndoEntry& wider = sheet.GetUndoEntries()[0];
    EXPECT_EQ(wider.kind, uint32_t(zemCustomCalcUndoEntry::KIND_COLUMN_WIDTH));
    ASSERT_EQ(wider.before.size(), 1u);
    ASSERT_EQ(wider.after.size(), 1u);
    EXPECT_EQ(wider.before[0].column, 2);
    // A size entry reuses the cell's fields: column is the index and row carries the width.
    EXPECT_EQ(wider.before[0].row, 80);
    EXPECT_EQ(wider.after[0].column, 2);
    EXPECT_EQ(wider.after[0].row, 120);
    EXPECT_EQ(sheet.ColumnWidths()[2], 80u);

    sheet.RowHeights()[7] = 20;
    EXPECT_TRUE(CommitRowHeight(target, 7, 35));
    const zemCustomCalcUndoEntry& taller = sheet.GetUndoEntries().back();
    EXPECT_EQ(taller.kind, uint32_t(zemCustomCalcUndoEntry::KIND_ROW_HEIGHT));
    EXPECT_EQ(taller.before[0].row, 7);
    // For a row height the roles are swapped: row is the index and column carries the height.
    EXPECT_EQ(taller.before[0].column, 20);
    EXPECT_EQ(taller.after[0].column, 35);
    EXPECT_EQ(sheet.RowHeights()[7], 35u);
}
