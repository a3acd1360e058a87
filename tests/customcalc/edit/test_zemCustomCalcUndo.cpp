/*
 * Checks the undo history of a custom calc sheet by comparing the sheet before and after each step
 * back or forward. A test either makes its entries through the Commit functions or fills a
 * zemCustomCalcUndoEntry by hand and passes it to AddUndoEntry. An entry made by hand only
 * describes a change, so the test must also bring the sheet to the state after it before calling
 * Undo. The undo position is the index of the newest entry in effect, or -1 when none is. The host
 * records what reached the grid, so the sheet and its view are checked separately.
 */
#include <gtest/gtest.h>

#include "customcalc/edit/zemCustomCalcEdits.h"
#include "customcalc/edit/zemCustomCalcUndo.h"
#include "zemSheetEditFixture.h"

using UndoRedo = zemSheetEditFixture;

TEST_F(UndoRedo, NothingHappensAtEitherEndOfTheHistory)
{
    Put("A1", "1");
    const std::string start = StoredForm();
    EXPECT_FALSE(Undo(target));
    EXPECT_FALSE(Redo(target));
    EXPECT_EQ(sheet.GetUndoPosition(), -1);

    // Row and column count from 0, so 0, 0 is A1; the new text comes before the text the cell had.
    CommitCellEdit(target, 0, 0, "2", "1");
    const std::string edited = StoredForm();
    EXPECT_FALSE(Redo(target)) << "the position is the last entry";
    EXPECT_EQ(StoredForm(), edited);
    EXPECT_TRUE(Undo(target));
    EXPECT_EQ(StoredForm(), start);
    EXPECT_FALSE(Undo(target));
    EXPECT_EQ(StoredForm(), start);
    EXPECT_TRUE(Redo(target));
    EXPECT_EQ(StoredForm(), edited);
    EXPECT_EQ(host.cursor, std::make_pair(0, 0)) << "an edit's undo and redo put the cursor on its cell";
}

TEST_F(UndoRedo, NewEditDropsTheRedoTail)
{
    CommitCellEdit(target, 0, 0, "a", "");
    CommitCellEdit(target, 0, 0, "b", "a");
    CommitCellEdit(target, 0, 0, "c", "b");
    Undo(target);
    Undo(target);
    // The three edits are entries 0, 1 and 2, so two undos take the position from 2 to 0 and leave
    // "a" in effect.
    EXPECT_EQ(sheet.GetUndoPosition(), 0);
    CommitCellEdit(target, 1, 0, "x", "");
    // The edit of A2 replaces entries 1 and 2: entry 0 and the new one remain, and position 1 is
    // the last index again.
    EXPECT_EQ(sheet.GetUndoEntries().size(), 2u);
    EXPECT_EQ(sheet.GetUndoPosition(), 1);
    EXPECT_FALSE(Redo(target));
    EXPECT_EQ(Text("A1"), "a");
    EXPECT_EQ(Text("A2"), "x");
}

TEST_F(UndoRedo, SizesGoBackToTheGridToo)
{
    // Written directly so that it makes no entry of its own; the commit is given only the new
    // height, and undo must find its way back to this 20.
    sheet.RowHeights()[3] = 20;
    CommitRowHeight(target, 3, 44);
    sheet.ColumnWidths()[2] = 80;
    CommitColumnWidth(target, 2, 120);
    Undo(target);
    EXPECT_EQ(sheet.ColumnWidths()[2], 80u);
    EXPECT_EQ(host.columnWidths[2], 80);
    Undo(target);
    EXPECT_EQ(sheet.RowHeights()[3], 20u);
    EXPECT_EQ(host.rowHeights[3], 20);
    Redo(target);
    EXPECT_EQ(sheet.RowHeights()[3], 44u);
    EXPECT_EQ(host.rowHeights[3], 44);
}

TEST_F(UndoRedo, ChainedEntriesAreOneStep)
{
    // A move by mouse: the clear of the old place, then the paste.
    Put("A1", "7");
    const std::string start = StoredForm();
    zemCustomCalcUndoEntry clear;
    clear.kind = zemCustomCalcUndoEntry::KIND_CLEAR;
    // The copy has to be taken before the text is cleared below, or undo would have only a blank
    // cell to restore.
    clear.before.push_back(*sheet.GetCell(0, 0));
    clear.after.push_back(zemCustomCalcCell());
    // Ties this entry to the one added after it: a single Undo takes the position from 1 to -1,
    // and a single Redo takes it back to 1.
    clear.chained = true;
    sheet.GetCell(0, 0)->text.clear();
    sheet.GetCell(0, 0)->kind = zemCustomCalcCell::KIND_TEXT;
    sheet.AddUndoEntry(clear);
    zemCustomCalcUndoEntry paste;
    paste.kind = zemCustomCalcUndoEntry::KIND_FILL_OR_PASTE;
    paste.before.push_back(zemCustomCalcCell());
    paste.before.back().row = 4;
    zemCustomCalcCell* moved = Put("A5", "7");
    paste.after.push_back(*moved);
    sheet.AddUndoEntry(paste);
    const std::string movedForm = StoredForm();

    EXPECT_TRUE(Undo(target));
    EXPECT_EQ(sheet.GetUndoPosition(), -1);
    EXPECT_EQ(StoredForm(), start);
    EXPECT_FALSE(host.redrawn.empty()) << "the second half's cells are redrawn at once";
    EXPECT_TRUE(Redo(target));
    EXPECT_EQ(sheet.GetUndoPosition(), 1);
    EXPECT_EQ(StoredForm(), movedForm);
}

TEST_F(UndoRedo, UndoRevivesTheBlockOfARecordedAccessCell)
{
    const uint32_t index = AddLogBlock(2, 1, 3, 2);
    const std::string start = StoredForm();
    // A clear that removed the block as a whole.
    zemCustomCalcUndoEntry clear;
    clear.kind = zemCustomCalcUndoEntry::KIND_CLEAR;
    for (size_t i = 0; i < sheet.GetUsedCount(); ++i)
    {
        zemCustomCalcCell& cell = sheet.GetUsedCell(i);
        clear.before.push_back(cell);
        // Assigning a fresh record also wipes the cell's position, so it is saved here and written
        // back; otherwise the copies in the after list would no longer name the cells they came
        // from.
        const uint16_t row = cell.row, column = cell.column;
        cell = zemCustomCalcCell();
        cell.row = row;
        cell.column = column;
        clear.after.push_back(cell);
    }
    // The entry carries no block change, so undo and redo have to work out this flag from the
    // recorded access cells.
    sheet.LogBlocks()[index].deleted = 1;
    sheet.AddUndoEntry(clear);
    const std::string cleared = StoredForm();

    Undo(target);
    EXPECT_EQ(sheet.LogBlocks()[index].deleted, 0);
    EXPECT_EQ(StoredForm(), start);
    EXPECT_EQ(host.selected.size(), 6u) << "restored cells are selected";
    Redo(target);
    EXPECT_EQ(sheet.LogBlocks()[index].deleted, 1) << "its access cells overwritten again";
    EXPECT_EQ(StoredForm(), cleared);
}

TEST_F(UndoRedo, BlockChangesOfAnEntryMoveExactlyThoseBlocks)
{
    const uint32_t moved = AddLogBlock(2, 1, 2, 2);
    // Shares anchor row 2 with the moved block, so a change applied by row instead of by index
    // would show here.
    const uint32_t kept = AddLogBlock(2, 5, 2, 2);
    zemCustomCalcUndoEntry entry;
    entry.kind = zemCustomCalcUndoEntry::KIND_FILL_OR_PASTE;
    zemCustomCalcBlockChange change;
    change.index = moved;
    change.oldRow = 2;
    change.oldColumn = 1;
    change.newRow = 10;
    change.newColumn = 1;
    entry.blocks.push_back(change);
    sheet.LogBlocks()[moved].anchorRow = 10;
    sheet.AddUndoEntry(entry);
    Undo(target);
    EXPECT_EQ(sheet.LogBlocks()[moved].anchorRow, 2);
    EXPECT_EQ(sheet.LogBlocks()[kept].anchorRow, 2);
    Redo(target);
    EXPECT_EQ(sheet.LogBlocks()[moved].anchorRow, 10);
    EXPECT_EQ(sheet.LogBlocks()[kept].anchorRow, 2);
}

// Regression: an entry could hold one position twice (a formula recorded
// once per rewritten reference, cells of overlapping selections) and undo
// restored its list in order, so the later copy won: =A5+A6 came back as
// =A6+A6.
TEST_F(UndoRedo, EachPositionIsRestoredFromItsFirstCopyAndRedoneFromItsLast)
{
    zemCustomCalcCell* cell = Put("C1", "=A5+A6");
    zemCustomCalcUndoEntry entry;
    entry.kind = zemCustomCalcUndoEntry::KIND_ROWS_OR_COLUMNS;
    entry.before.push_back(*cell);
    cell->text = "=A6+A6";
    entry.after.push_back(*cell);
    // C1 is now recorded twice: before holds =A5+A6 and =A6+A6, after holds =A6+A6 and =A6+A7. The
    // middle formula existed only while the change was being made, so neither undo nor redo may
    // stop at it.
    entry.before.push_back(*cell);
    cell->text = "=A6+A7";
    entry.after.push_back(*cell);
    sheet.AddUndoEntry(entry);
    // The duplicates are already gone from the stored entry, before Undo runs.
    EXPECT_EQ(sheet.GetUndoEntries()[0].before.size(), 1u);
    EXPECT_EQ(sheet.GetUndoEntries()[0].after.size(), 1u);

    Undo(target);
    EXPECT_EQ(Text("C1"), "=A5+A6");
    Redo(target);
    EXPECT_EQ(Text("C1"), "=A6+A7");
}

// Long lists go through one mark per sheet position unless a record lies
// off the sheet (read from a file), wherever in the list it stands; both
// ways keep the first copy before and the last after, in list order.
TEST(UndoEntryCopies, LongListsKeepTheFirstCopyBeforeAndTheLastAfter)
{
    const struct Case
    {
        const char* name;
        int offSheetAt; // index of a record at row 1000, -1 for none
    } cases[] = {{"every record on the sheet", -1}, {"the first off it", 0}, {"the last off it", 199}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        zemCustomCalcUndoEntry entry;
        // 200 records at 100 positions: copy k and copy k + 100 share one.
        for (int k = 0; k < 200; ++k)
        {
            zemCustomCalcCell cell;
            // Records 37 and 137, for example, both land at row 3, column 7; the text k tells
            // which of the two was kept.
            cell.row = uint16_t(k == c.offSheetAt ? 1000 : (k % 100) / 10);
            cell.column = uint16_t(k % 10);
            cell.text = wxString::Format("%d", k);
            entry.before.push_back(cell);
            entry.after.push_back(cell);
        }
        entry.KeepEachPositionOnce();
        std::vector<wxString> before, after, wantBefore, wantAfter;
        for (const zemCustomCalcCell& cell : entry.before)
            before.push_back(cell.text);
        for (const zemCustomCalcCell& cell : entry.after)
            after.push_back(cell.text);
        for (int k = 0; k < 200; ++k)
        {
            // The off-sheet record has a position of its own; its twin is alone too.
            const bool twinOff = c.offSheetAt >= 0 && (k + 100) % 200 == c.offSheetAt;
            // With record 0 off the sheet, record 100 has no twin: before keeps 0 to 100, and
            // after keeps 0 and 100 to 199. With 199 off it, 99 is the one left alone and stays in
            // both lists.
            if (k < 100 || k == c.offSheetAt || twinOff)
                wantBefore.push_back(wxString::Format("%d", k));
            if (k >= 100 || k == c.offSheetAt || twinOff)
                wantAfter.push_back(wxString::Format("%d", k));
        }
        EXPECT_EQ(before, wantBefore);
        EXPECT_EQ(after, wantAfter);
    }
}

TEST_F(UndoRedo, EmulationModeChecksTheSheetAgainAfterRestoring)
{
    sheet.SetEmulationMode(true);
    CommitCellEdit(target, 0, 0, "3", "");
    // Leaves only the texts shown by Undo for the exact comparison below.
    host.progressTexts.clear();
    Undo(target);
    EXPECT_EQ(host.syncs, 1) << "blocks linked again";
    EXPECT_EQ(host.progressTexts, std::vector<wxString>{"Validating Cells..."});
    sheet.ColumnWidths()[0] = 10;
    CommitColumnWidth(target, 0, 20);
    Undo(target);
    EXPECT_EQ(host.syncs, 1) << "a size restores no cells";
}
