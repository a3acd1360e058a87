/*
 * Checks what clearing does to cells, to the blocks they belong to and to the undo entry, and what
 * a recheck of the sheet touches. The clear tests put blocks or formatted cells on the fixture's
 * sheet, clear positions into one shared entry, then compare the cells left behind with the before
 * and after lists of that entry. The last test stands apart: it wires test mode, validation and a
 * counting view together and runs the recheck first outside and then inside emulation mode.
 */
#include <gtest/gtest.h>

#include "customcalc/edit/zemCustomCalcClear.h"
#include "customcalc/formula/zemCustomCalcRecheck.h"
#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcSheetView.h"
#include "zemCalcBlocksFixture.h"

namespace
{
// Fills text, kind, flags, colours, borders, status and references with values a new cell does not
// have, so a clear that misses a field, or resets one it has to keep, shows up in the comparison.
zemCustomCalcCell Formatted(uint16_t row, uint16_t column, const wxString& text)
{
    zemCustomCalcCell cell;
    cell.row = row;
    cell.column = column;
    cell.text = text;
    cell.kind = zemCustomCalcCell::KIND_FORMULA;
    cell.formatFlags = 0x4E;
    cell.cellColour[0] = 10;
    cell.textColour[2] = 200;
    cell.borderEdges = 0x0F;
    cell.borderWidth = 2;
    cell.status = 0xF0;
    cell.references = {{0, 0, 0, 0}};
    cell.usesCellVal = true;
    return cell;
}
} // namespace

class zemCustomCalcClearTest : public zemCalcBlocksFixture
{
protected:
    // Clears the cells given as one command does.
    zemCustomCalcUndoEntry Clear(std::initializer_list<std::pair<int, int>> positions, int kind)
    {
        zemCustomCalcUndoEntry entry;
        entry.kind = zemCustomCalcUndoEntry::KIND_CLEAR;
        // One list and one entry serve the whole command, so a second cell of a block that is
        // already being removed does not record that block again.
        zemCustomCalcBlockList removing;
        for (const auto& p : positions)
            if (zemCustomCalcCell* cell = sheet.GetCell(p.first, p.second))
                zemCustomCalcClearCell(sheet, *cell, kind, entry, removing, kind != zemCC_CLEAR_FORMAT);
        return entry;
    }
};

TEST_F(zemCustomCalcClearTest, DeleteContentsOnALogCell_ClearsAndMarksTheWholeBlockOnce)
{
    const zemCustomCalcLogBlock dropped = zemCalcBlocksFixture::MinuteBlock(2, 2, 2, 3); // C3:E6
    ASSERT_EQ(zemCustomCalcBlocks::LogSetupResult::Changed, blocks.SetupLogDataBlock(&dropped, 0, 0));
    std::vector<zemCustomCalcCell> original;
    // The outer loop runs over columns because the entry is compared in that order: C3 to C6, then
    // D3 to D6, then E3 to E6, 3 columns by 4 rows giving 12 cells. The copies have to be taken
    // before the clear changes the cells.
    for (int c = 2; c <= 4; ++c)
        for (int r = 2; r <= 5; ++r)
            original.push_back(At(r, c));

    // Two cells of the block in one selection.
    const zemCustomCalcUndoEntry entry = Clear({{3, 3}, {5, 4}}, zemCC_CLEAR_CONTENTS);
    EXPECT_TRUE(sheet.LogBlocks()[0].deleted);
    ASSERT_EQ(12u, entry.before.size()) << "each cell of the block once";
    ASSERT_EQ(12u, entry.after.size());
    for (size_t i = 0; i < original.size(); ++i)
    {
        // Column by column from the anchor, so the entry restores them in place.
        EXPECT_TRUE(entry.before[i].IsSameAs(original[i])) << i;
        const zemCustomCalcCell& now = At(original[i].row, original[i].column);
        EXPECT_EQ(uint32_t(zemCustomCalcCell::KIND_TEXT), now.kind);
        EXPECT_EQ("", now.text);
        EXPECT_EQ(0x05, now.formatFlags);
        EXPECT_TRUE(entry.after[i].IsSameAs(now));
    }
}

TEST_F(zemCustomCalcClearTest, DeleteFormattingOnALogCell_KeepsItAnAccessCell)
{
    const zemCustomCalcLogBlock dropped = zemCalcBlocksFixture::MinuteBlock(0, 0, 1, 2);
    ASSERT_EQ(zemCustomCalcBlocks::LogSetupResult::Changed, blocks.SetupLogDataBlock(&dropped, 0, 0));
    // For a format clear the helper passes false as the last argument, and the block survives: the
    // entry holds the one cell instead of the whole block.
    const zemCustomCalcUndoEntry entry = Clear({{0, 0}}, zemCC_CLEAR_FORMAT);
    ASSERT_EQ(1u, entry.after.size());
    EXPECT_FALSE(sheet.LogBlocks()[0].deleted);
    EXPECT_EQ("Time/Date", At(0, 0).text);
    EXPECT_EQ(uint32_t(zemCustomCalcCell::KIND_LOG_DATA), At(0, 0).kind);
    EXPECT_EQ(0x05, At(0, 0).formatFlags);
    EXPECT_EQ(0, At(0, 0).borderEdges);
    EXPECT_EQ("---", At(1, 1).text) << "the rest of the block is untouched";
}

TEST_F(zemCustomCalcClearTest, PlainCells_ContentsKeepFormatAllGivesTheDefault)
{
    sheet.PutCell(Formatted(4, 4, "=A1*2"));
    sheet.PutCell(Formatted(5, 5, "=A1*3"));
    Clear({{4, 4}}, zemCC_CLEAR_CONTENTS);
    const zemCustomCalcCell& kept = At(4, 4);
    EXPECT_EQ("", kept.text);
    EXPECT_EQ(uint32_t(zemCustomCalcCell::KIND_TEXT), kept.kind);
    EXPECT_EQ(0, kept.status);
    EXPECT_TRUE(kept.references.empty());
    EXPECT_FALSE(kept.usesCellVal);
    EXPECT_EQ(0x4E, kept.formatFlags);
    EXPECT_EQ(10, kept.cellColour[0]);
    EXPECT_EQ(200, kept.textColour[2]);
    EXPECT_EQ(0x0F, kept.borderEdges);

    const zemCustomCalcUndoEntry all = Clear({{5, 5}}, zemCC_CLEAR_ALL);
    // With nothing but the position set, the comparison demands that a full clear leaves what a
    // newly constructed cell holds.
    zemCustomCalcCell expected;
    expected.row = 5;
    expected.column = 5;
    EXPECT_TRUE(At(5, 5).IsSameAs(expected));
    EXPECT_EQ("=A1*3", all.before[0].text);

    sheet.PutCell(Formatted(6, 6, "=A1*4"));
    Clear({{6, 6}}, zemCC_CLEAR_FORMAT);
    EXPECT_EQ("=A1*4", At(6, 6).text);
    EXPECT_EQ(uint32_t(zemCustomCalcCell::KIND_FORMULA), At(6, 6).kind);
    EXPECT_EQ(0x05, At(6, 6).formatFlags);
}

TEST_F(zemCustomCalcClearTest, BlockClears_SkipPositionsTheEntryWroteAndStayOnTheSheet)
{
    ASSERT_TRUE(blocks.SetupRWBufferBlock(zemCalcBlocksFixture::TankBlock(0, 0), -1, false));
    zemCustomCalcUndoEntry entry;
    zemCustomCalcCell written = At(0, 0);
    written.text = "mine";
    // Stands for a position the same command has already written. The block covers 15 positions,
    // so 14 are reset: after grows from 1 to 15, while before, which got nothing here, ends at 14.
    entry.after.push_back(written);
    zemCustomCalcClearRWBufferBlockCells(sheet, {0, 3}, entry); // 3 names no block
    EXPECT_EQ(15u, entry.after.size()) << "14 reset beside the one written";
    EXPECT_EQ(14u, entry.before.size());
    EXPECT_EQ("RW Buffer: Tank Data", At(0, 0).text) << "the written position is not reset";
    EXPECT_EQ("", At(4, 2).text);
}

TEST_F(zemCustomCalcClearTest, Recheck_OutsideEmulationOnlyRepaints)
{
    zemCustomCalcTestMode testMode(&sheet);
    zemCustomCalcValidation validation(&testMode);
    validation.SetUnit(unit.Get());
    testMode.SetUnit(unit.Get());
    testMode.SetValidation(&validation);
    struct View : zemCustomCalcSheetView
    {
        void RedrawVisibleCells() override { ++repaints; }
        // Empties the errors it is handed besides counting the call, because the test later
        // expects the stale error to be gone.
        void ClearErrorList(zemCustomCalcTestMode& errors) override
        {
            ++cleared;
            errors.ClearCellErrors();
        }
        int repaints = 0;
        int cleared = 0;
    } view;
    EXPECT_FALSE(zemCustomCalcRecheckSheet(sheet, &testMode, &view));
    EXPECT_EQ(1, view.repaints);

    sheet.SetEmulationMode(true);
    sheet.PutCell(Formatted(0, 1, "=1+2"));
    testMode.AddCellError(5, 5, "stale");
    // In emulation mode the recheck returns true, has the view clear its errors and compiles the
    // one formula, while repaints stays at the 1 counted earlier.
    EXPECT_TRUE(zemCustomCalcRecheckSheet(sheet, &testMode, &view));
    EXPECT_EQ(1, view.repaints);
    EXPECT_EQ(1, view.cleared);
    EXPECT_TRUE(testMode.GetCellErrors().empty());
    EXPECT_EQ(1u, testMode.GetCompiledCells().size());
}
