/*
 * Checks how a calculation sheet's access blocks, the cell areas that show a read/write buffer or
 * a data log, are measured, laid out, edited, replaced and linked to emulated data. Most tests
 * script the dialog through a handler, call a method of the fixture's block object, then read the
 * outcome from three places that have to agree: the block lists, the cells and the undo entries. A
 * replaced block stays in its list marked deleted, so the block index held by other cells keeps
 * its meaning. Emulation mode has to be on before a block is linked to a buffer or log.
 */
#include <string>

#include <gtest/gtest.h>
#include <wx/app.h>

#include "customcalc/edit/zemCustomCalcClear.h"
#include "zemCalcBlocksFixture.h"
#include "zemCalcSheetQuestions.h"

namespace
{
// The array parameter is really a pointer, so the size 3 is not enforced and the caller must pass
// at least three bytes. The bytes are promoted to int before comparing, so an expected value
// outside 0 to 255 can never match.
bool HasColour(const uint8_t colour[3], int r, int g, int b)
{
    return colour[0] == r && colour[1] == g && colour[2] == b;
}
} // namespace

using zemCustomCalcBlocksTest = zemCalcBlocksFixture;

// The block has 3 data rows and 2 columns. The name line adds one row, column numbers add another
// and row numbers add a column: 3 + 1 + 1 = 5 by 2 + 1 = 3. With neither index it is 4 by 2.
// Vertical layout swaps the finished totals, so 5 by 3 becomes 3 by 5.
TEST(zemCustomCalcBlockArea, RWBufferArea_CountsIndexesAndSwapsWhenVertical)
{
    const struct
    {
        bool rowIndex, columnIndex, vertical;
        int64_t rows, columns;
    } cases[] = {
        {true, true, false, 5, 3},  {false, false, false, 4, 2}, {true, false, false, 4, 3},
        {false, true, false, 5, 2}, {true, true, true, 3, 5},
    };
    for (const auto& c : cases)
    {
        zemCustomCalcRWBufBlock block = zemCalcBlocksFixture::TankBlock(1, 1, c.vertical);
        block.rowIndexColumn = c.rowIndex;
        block.columnIndexRow = c.columnIndex;
        const zemCustomCalcBlockArea area = zemCustomCalcBlockArea::Of(block);
        EXPECT_EQ(c.rows, area.rows);
        EXPECT_EQ(c.columns, area.columns);
    }
}

// The sizes are the largest 32-bit values. Added to the anchor in 32 bits, 998 + 4294967295 would
// wrap to 997 and the area would seem to end above its own start. The clipped range has to stop at
// 999, the last row and column.
TEST(zemCustomCalcBlockArea, HugeAreas_StayOnTheSheetWhenClipped)
{
    zemCustomCalcLogBlock block;
    block.anchorRow = 998;
    block.anchorColumn = 10;
    block.rows = 0xFFFFFFFFu;
    block.columns = 0xFFFFFFFFu;
    const zemCustomCalcBlockArea area = zemCustomCalcBlockArea::Of(block);
    EXPECT_FALSE(area.IsOnSheet());
    const zemCustomCalcRange r = area.OnSheet();
    EXPECT_EQ(998, r.firstRow);
    EXPECT_EQ(999, r.lastRow);
    EXPECT_EQ(999, r.lastColumn);
    // A block of no rows gives a range whose first row lies after its last, so a loop from first
    // to last does nothing.
    block.rows = 0;
    EXPECT_GT(zemCustomCalcBlockArea::Of(block).OnSheet().firstRow,
              zemCustomCalcBlockArea::Of(block).OnSheet().lastRow);
}

TEST_F(zemCustomCalcBlocksTest, InsertRWBuffer_LaysOutTitleNamesIndexesAndValues)
{
    // Index -1 tells the dialog that the block is new and not yet in the sheet's list. The
    // expectations inside the handler check the defaults offered to the user, before the handler
    // changes any of them.
    dialogs.onRW = [](zemCustomCalcRWBufBlock& block, int index) {
        EXPECT_EQ(-1, index);
        EXPECT_EQ("Tank Data", block.name);
        EXPECT_EQ(3u, block.rowCount);
        EXPECT_TRUE(block.addAllRows && block.rowIndexColumn && block.columnIndexRow);
        EXPECT_EQ(std::vector<uint16_t>({0, 1}), block.columnList);
        // Only the row labels move, to 4, 5 and 6. The row count stays 3, so the block keeps its
        // size.
        block.firstRow = 4; // the dialog shows rows 4 .. 6
        return true;
    };
    ASSERT_TRUE(blocks.InsertRWBuffer(1, 1)); // B2
    // Fatal checks are used where later lines index the list, because reading element 0 of an
    // empty list would crash the test program instead of reporting a failure.
    ASSERT_EQ(1u, sheet.RWBufBlocks().size());
    ASSERT_EQ(1u, sheet.GetUndoEntries().size());
    EXPECT_EQ(15u, sheet.GetUndoEntries()[0].after.size()) << "5 rows x 3 columns";
    EXPECT_EQ(uint32_t(zemCustomCalcUndoEntry::KIND_REWRITTEN), sheet.GetUndoEntries()[0].kind);

    const char* texts[5][3] = {{"RW Buffer: Tank Data", "Level", "Count"},
                               {"-----", "0", "1"},
                               {"4", "---", "---"},
                               {"5", "---", "---"},
                               {"6", "---", "---"}};
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 3; ++c)
        {
            // The text table counts from the block's corner and the sheet from 0, so with the
            // block at B2 the entry [r][c] is found at row 1 + r, column 1 + c. Table row 2 is
            // therefore sheet row 3, the first data row.
            const zemCustomCalcCell& cell = At(1 + r, 1 + c);
            EXPECT_EQ(texts[r][c], cell.text) << r << "," << c;
            EXPECT_EQ(uint32_t(zemCustomCalcCell::KIND_RW_BUFFER), cell.kind);
            EXPECT_EQ(0u, cell.blockIndex);
        }
    const zemCustomCalcCell& title = At(1, 1);
    EXPECT_TRUE(HasColour(title.cellColour, 193, 202, 210));
    EXPECT_EQ(0x4F, title.formatFlags);
    EXPECT_EQ(0x20 | 0x01 | 0x0C, title.borderEdges);
    EXPECT_TRUE(HasColour(At(2, 2).cellColour, 213, 222, 230)); // column number
    EXPECT_TRUE(HasColour(At(3, 1).cellColour, 213, 222, 230)); // row number
    EXPECT_EQ(0x4F, At(3, 1).formatFlags);
    // Row 5, column 3 is the block's bottom right corner (1 + 4, 1 + 2). Its edge flags differ
    // from those of the value at row 4, column 2, which touches neither the last row nor the last
    // column.
    const zemCustomCalcCell& lastValue = At(5, 3);
    EXPECT_TRUE(HasColour(lastValue.cellColour, 255, 255, 255));
    EXPECT_EQ(0x0F, lastValue.formatFlags);
    EXPECT_EQ(0x20 | 0x02 | 0x08, lastValue.borderEdges);
    EXPECT_EQ(0x20, At(4, 2).borderEdges);
}

TEST_F(zemCustomCalcBlocksTest, VerticalLayout_RunsTheHeaderDownTheAnchorColumn)
{
    // The block is passed in ready-made with index -1, so it is added as a new one without going
    // through the defaults of InsertRWBuffer.
    ASSERT_TRUE(blocks.SetupRWBufferBlock(TankBlock(0, 0, true), -1, false));
    // 3 rows x 5 columns: header column, column numbers, then rows 0 .. 2 across.
    const char* texts[3][5] = {{"RW Buffer: Tank Data", "-----", "0", "1", "2"},
                               {"Level", "0", "---", "---", "---"},
                               {"Count", "1", "---", "---", "---"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(texts[r][c], At(r, c).text) << r << "," << c;
    EXPECT_EQ(0x10 | 0x08, At(2, 2).borderEdges); // a value in the last row
    // The same value, 0x2D, that the title cell has in the horizontal layout, here with 0x0C
    // written as 0x04 | 0x08.
    EXPECT_EQ(0x20 | 0x01 | 0x04 | 0x08, At(0, 0).borderEdges);
    EXPECT_EQ(0x0F, At(1, 3).formatFlags);
    EXPECT_EQ(At(3, 0).text, "") << "nothing below the block";
}

TEST_F(zemCustomCalcBlocksTest, EditWithoutChange_AddsNoEntryAndCancelChangesNothing)
{
    ASSERT_TRUE(blocks.SetupRWBufferBlock(TankBlock(1, 1), -1, false));
    ASSERT_EQ(1u, sheet.GetUndoEntries().size());
    // Row 3, column 2 is inside the block but not its anchor; the edit finds the block through
    // whichever of its cells is given. It returns false because the block comes back from the
    // dialog as it went in.
    EXPECT_FALSE(blocks.EditRWBuffer(3, 2));
    // Two calls in total, after one setup and one edit.
    EXPECT_EQ(2, dialogs.rwCalls);
    EXPECT_EQ(1u, sheet.GetUndoEntries().size());
    EXPECT_EQ(1u, sheet.RWBufBlocks().size());

    // The handler changes the block and then cancels. The stored row count checked below must
    // still be 3, so what the dialog did to its block may not reach the sheet unless it returns
    // true.
    dialogs.onRW = [](zemCustomCalcRWBufBlock& block, int) {
        block.rowCount = 9;
        return false; // Cancel
    };
    EXPECT_FALSE(blocks.EditRWBuffer(3, 2));
    EXPECT_EQ(1u, sheet.GetUndoEntries().size());
    EXPECT_EQ(3u, sheet.RWBufBlocks()[0].rowCount);
}

TEST_F(zemCustomCalcBlocksTest, EditToFewerRows_ReplacesTheBlockAndClearsTheRest)
{
    ASSERT_TRUE(blocks.SetupRWBufferBlock(TankBlock(1, 1), -1, false));
    // Installed only after the first setup, which runs with index -1 and would fail the check for
    // index 0 here.
    dialogs.onRW = [](zemCustomCalcRWBufBlock& block, int index) {
        EXPECT_EQ(0, index);
        block.rowCount = 1;
        return true;
    };
    ASSERT_TRUE(blocks.EditRWBuffer(1, 1));
    ASSERT_EQ(2u, sheet.RWBufBlocks().size());
    EXPECT_TRUE(sheet.RWBufBlocks()[0].deleted);
    EXPECT_FALSE(sheet.RWBufBlocks()[1].deleted);
    // The surviving cells must point at the replacement, index 1. The old block keeps index 0 and
    // is only marked deleted.
    EXPECT_EQ(1u, At(3, 1).blockIndex);
    EXPECT_EQ("0", At(3, 1).text);
    // The old block covered rows 1 to 5. One data row leaves 1 + 1 + 1 = 3 rows, so rows 4 and 5
    // have to return to untouched cells. The comparison cell gets its row and column set because a
    // default one would carry a different position.
    for (int row : {4, 5})
        for (int c = 1; c <= 3; ++c)
            EXPECT_TRUE(At(row, c).IsSameAs([&] {
                zemCustomCalcCell d;
                d.row = uint16_t(row);
                d.column = uint16_t(c);
                return d;
            }()))
                << row << "," << c;
    // One entry: 9 cells written, 6 reset, each position once.
    ASSERT_EQ(2u, sheet.GetUndoEntries().size());
    EXPECT_EQ(15u, sheet.GetUndoEntries()[1].after.size());
}

TEST_F(zemCustomCalcBlocksTest, EditRWBufferOfRemovedBuffer_SaysSoAndInsertsTheFirst)
{
    // Covers rows 2 to 6 and columns 2 to 4 and names a buffer the unit does not have. The cell
    // edited below, row 4, column 3, lies inside it.
    zemCustomCalcRWBufBlock gone = TankBlock(2, 2);
    gone.bufferNumber = 7;
    gone.name = "Gone";
    ASSERT_TRUE(blocks.SetupRWBufferBlock(gone, -1, false));
    zemMessageRecorder boxes;
    ASSERT_TRUE(blocks.EditRWBuffer(4, 3));
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ("Error could not find Matching RW Buffer setup block.", boxes.Boxes()[0].message);
    // "Message", the default caption, which the seam shows as the program's title.
    EXPECT_EQ(wxTheApp ? wxTheApp->GetAppDisplayName() : wxString("Message"), boxes.Boxes()[0].caption);
    ASSERT_EQ(2u, sheet.RWBufBlocks().size());
    const zemCustomCalcRWBufBlock& fresh = sheet.RWBufBlocks()[1];
    // The replacement uses the first buffer, number 0, and is anchored at the cell that was
    // clicked, not at the old block's anchor.
    EXPECT_EQ(0u, fresh.bufferNumber);
    EXPECT_EQ(4u, fresh.anchorRow);
    EXPECT_EQ(3u, fresh.anchorColumn);
    EXPECT_TRUE(sheet.RWBufBlocks()[0].deleted) << "the new block overlaps the old one";
}

TEST_F(zemCustomCalcBlocksTest, SyncRWBuffers_TwoBlocksOfOneBufferShareIt)
{
    // Switched on before the setups, so each setup links its block itself; no explicit sync is
    // needed for the first checks. The blocks start at rows 0 and 10 and are 5 rows high, so
    // neither replaces the other.
    sheet.SetEmulationMode(true);
    ASSERT_TRUE(blocks.SetupRWBufferBlock(TankBlock(0, 0), -1, false));
    ASSERT_TRUE(blocks.SetupRWBufferBlock(TankBlock(10, 0), -1, false));
    ASSERT_EQ(1u, buffers.size());
    EXPECT_EQ(2u, buffers[0].referenceCount);
    EXPECT_EQ(0, sheet.RWBufBlocks()[0].emulatedBuffer);
    EXPECT_EQ(0, sheet.RWBufBlocks()[1].emulatedBuffer);
    EXPECT_EQ("Tank Data", buffers[0].bufferName);
    ASSERT_EQ(2u, buffers[0].columns.size());
    EXPECT_EQ("Count", buffers[0].columns[1].name);
    EXPECT_EQ(8u, buffers[0].columns[1].kind);
    ASSERT_EQ(2u, buffers[0].usedValues.size()) << "by column";
    // Values are stored by column first: index 1 is the "Count" column and holds one zero for each
    // of its three rows.
    EXPECT_EQ(std::vector<double>({0.0, 0.0, 0.0}), buffers[0].initialValues[1]);

    // Deleted blocks are skipped; out of emulation mode the links stay.
    sheet.RWBufBlocks()[0].deleted = 1;
    // References are counted afresh on each sync, so the count falls from 2 to 1 instead of
    // growing. The skipped block's link becomes 0xFFFF, which means no buffer.
    blocks.SyncRWBuffers();
    EXPECT_EQ(1u, buffers[0].referenceCount);
    EXPECT_EQ(0xFFFF, sheet.RWBufBlocks()[0].emulatedBuffer);
    sheet.SetEmulationMode(false);
    sheet.RWBufBlocks()[0].deleted = 0;
    // The first block is live again, but outside emulation mode the sync leaves links alone, so
    // 0xFFFF stays instead of becoming 0.
    blocks.SyncRWBuffers();
    EXPECT_EQ(0xFFFF, sheet.RWBufBlocks()[0].emulatedBuffer);
}

// Regression: a block was matched to the unit's buffers by number alone, so
// "Tank Data" saved as buffer 7, which the unit holds as buffer 0, was
// emulated as buffer 7 without columns.
TEST_F(zemCustomCalcBlocksTest, SyncRWBuffers_FindsTheDefinitionByNumberAndNameThenByName)
{
    const struct
    {
        const char* name;
        uint16_t number;
        uint16_t emulatedAs;
        size_t columns;
    } cases[] = {
        {"Tank Data", 0, 0, 2}, // number and name
        {"Tank Data", 7, 0, 2}, // renumbered in the unit: its number
        {"Tank Data", 1, 0, 2}, // its number now another buffer's: the name wins
        {"Renamed", 0, 0, 0},   // the number alone is not its buffer
        {"Gone", 9, 9, 0},
    };
    sheet.SetEmulationMode(true);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name + std::string(" ") + std::to_string(c.number));
        buffers.clear();
        sheet.RWBufBlocks().clear();
        zemCustomCalcRWBufBlock block = TankBlock(0, 0);
        block.name = c.name;
        block.bufferNumber = c.number;
        // Added straight to the list without a setup call, as no cells are needed: the sync works
        // from the block list.
        sheet.RWBufBlocks().push_back(block);
        // In the second case the block says 7 while its emulated buffer is numbered 0. The second
        // pass must recognise that buffer as the block's own, or it would add another one or count
        // the reference twice.
        for (int pass = 0; pass < 2; ++pass) // validated twice: still one
        {
            blocks.SyncRWBuffers();
            ASSERT_EQ(1u, buffers.size());
            EXPECT_EQ(c.emulatedAs, buffers[0].bufferNumber);
            EXPECT_EQ(c.name, buffers[0].bufferName);
            EXPECT_EQ(1u, buffers[0].referenceCount);
            ASSERT_EQ(c.columns, buffers[0].columns.size());
            if (c.columns)
                EXPECT_EQ("Count", buffers[0].columns[1].name);
            EXPECT_EQ(0, sheet.RWBufBlocks()[0].emulatedBuffer);
            EXPECT_EQ(c.number, sheet.RWBufBlocks()[0].bufferNumber) << "the block keeps its number";
        }
    }
}

// A log read with the sheet keeps its column settings when its block is
// linked, generators included: the stored seeds wait for "Reset All".
TEST_F(zemCustomCalcBlocksTest, SyncLogData_AReadLogKeepsItsColumnSettingsAndFreshGenerators)
{
    zemCustomCalcEmuLog read;
    read.logSetupName = "Minute Log";
    read.columnSettings.resize(3);
    for (size_t c = 0; c < 3; ++c)
    {
        // Each column gets its own seed and start value, so settings that were reset or swapped
        // between columns would show up below.
        read.columnSettings[c].isStatic = false;
        read.columnSettings[c].seed = 12345u + uint32_t(c);
        read.columnSettings[c].startValue = 10.0 * double(c + 1);
    }
    logs.push_back(read);
    sheet.LogBlocks().push_back(MinuteBlock(0, 0, 3, 2));
    sheet.SetEmulationMode(true);
    blocks.RefreshEmulationLinks();
    ASSERT_EQ(1u, logs.size());
    EXPECT_EQ(0, sheet.LogBlocks()[0].emulatedLog);
    ASSERT_EQ(3u, logs[0].columnSettings.size());
    ASSERT_EQ(3u, logs[0].columnValues.size());
    EXPECT_EQ(idNames, logs[0].columnNames);
    for (size_t c = 0; c < 3; ++c)
    {
        EXPECT_EQ(12345u + c, logs[0].columnSettings[c].seed) << c;
        // The stored seed is kept as 12345 + c, yet the generator still has seed 1: linking must
        // not seed it.
        EXPECT_EQ(1u, logs[0].columnSettings[c].generator.GetSeed()) << c;
        // The running values begin at the stored start values, 10, 20 and 30.
        EXPECT_EQ(10.0 * double(c + 1), logs[0].columnValues[c]) << c;
    }
    EXPECT_EQ(2u, logs[0].interval);
    EXPECT_EQ(100u, logs[0].maxRecords);
}

TEST_F(zemCustomCalcBlocksTest, SyncRWBuffers_BufferLargerThanAnyUnit_IsEmulatedWithoutValues)
{
    // Rows x columns come from the setup; a setup from a file may claim billions.
    auto* huge = blocks.FindBufferSetup(1);
    ASSERT_NE(nullptr, huge);
    // 0x40000000 rows by 64 columns is 2^36 values, or 512 GiB as doubles. In 32-bit arithmetic
    // that product wraps to 0, so a size check has to multiply in a wider type to notice it.
    huge->SetRows(0x40000000u);
    huge->SetColumns(64);
    sheet.SetEmulationMode(true);
    zemMessageRecorder boxes;
    zemCustomCalcRWBufBlock block = TankBlock(0, 0);
    block.bufferNumber = 1;
    block.name = "Spare";
    block.columnList = {0};
    // The setup still succeeds and the buffer is still listed; only its values are left out, with
    // a single message to tell the user.
    ASSERT_TRUE(blocks.SetupRWBufferBlock(block, -1, false));
    ASSERT_EQ(1u, buffers.size());
    EXPECT_TRUE(buffers[0].usedValues.empty());
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_NE(wxNOT_FOUND, boxes.Boxes()[0].message.Find("larger than any unit holds"));
}

TEST_F(zemCustomCalcBlocksTest, DropStatusBits_FillsColumnsOrRowsOfNamesAndFormulas)
{
    const std::vector<zemCustomCalcStatusBit> bits = {{"Calc alarm", "id_calc_alarm", "Hi flow"},
                                                      {"Calc alarm", "id_calc_alarm", "Lo flow"},
                                                      {"Calc alarm", "id_calc_alarm", "Third"}};
    const uint8_t both = zemCustomCalcBlocks::DROP_NAME | zemCustomCalcBlocks::DROP_VALUE;
    // Each status bit takes one row, with its name in the first column and its formula in the
    // second, so 3 bits fill 6 cells. The null checks below look one column and one row past that
    // area to show that nothing was created there.
    ASSERT_TRUE(blocks.DropStatusBits(1, 1, bits, both).changed); // B2:C4
    EXPECT_EQ("Calc alarm: Hi flow", At(1, 1).text);
    EXPECT_EQ("=ISALARMSET(id_calc_alarm,\"Hi flow\")", At(1, 2).text);
    EXPECT_EQ("Calc alarm: Third", At(3, 1).text);
    EXPECT_EQ("=ISALARMSET(id_calc_alarm,\"Third\")", At(3, 2).text);
    EXPECT_EQ(nullptr, sheet.GetCell(1, 3));
    EXPECT_EQ(nullptr, sheet.GetCell(4, 1));
    ASSERT_EQ(1u, sheet.GetUndoEntries().size());
    EXPECT_EQ(6u, sheet.GetUndoEntries()[0].after.size());

    zemCustomCalcSheet other;
    zemCustomCalcBlocks across(other, unit.Get());
    // The same drop turned on its side: names run along row 1 and formulas along row 2, one column
    // for each bit.
    ASSERT_TRUE(across.DropStatusBits(1, 1, bits, both | zemCustomCalcBlocks::DROP_HORIZONTAL).changed); // B2:D3
    EXPECT_EQ("Calc alarm: Lo flow", other.GetCell(1, 2)->text);
    EXPECT_EQ("=ISALARMSET(id_calc_alarm,\"Third\")", other.GetCell(2, 3)->text);
    EXPECT_EQ(nullptr, other.GetCell(3, 1));
    EXPECT_EQ(nullptr, other.GetCell(1, 4));

    // At the sheet's right edge the drop writes what fits, as one entry.
    zemCustomCalcSheet edge;
    zemCustomCalcBlocks atEdge(edge, unit.Get());
    // The three bits would need columns 998, 999 and 1000. Only the first two exist, so 2 names
    // and 2 formulas make 4 cells, and the drop still counts as a change.
    ASSERT_TRUE(atEdge.DropStatusBits(0, 998, bits, both | zemCustomCalcBlocks::DROP_HORIZONTAL).changed);
    EXPECT_EQ(4u, edge.GetUndoEntries()[0].after.size());
    EXPECT_EQ("=ISALARMSET(id_calc_alarm,\"Lo flow\")", edge.GetCell(1, 999)->text);
}

TEST_F(zemCustomCalcBlocksTest, DropOnABlock_AsksOnceNoKeepsAllYesReplacesTheBlock)
{
    ASSERT_TRUE(blocks.SetupRWBufferBlock(TankBlock(1, 1), -1, false));
    const size_t entries = sheet.GetUndoEntries().size();
    const std::vector<zemCustomCalcStatusBit> bits = {{"A", "id_a", "x"}, {"A", "id_a", "y"}};
    const uint8_t both = zemCustomCalcBlocks::DROP_NAME | zemCustomCalcBlocks::DROP_VALUE;
    {
        // Kept in its own scope so that this recorder, which answers No, is gone before the one
        // that answers Yes takes over.
        zemMessageRecorder boxes(wxNO);
        EXPECT_FALSE(blocks.DropStatusBits(2, 2, bits, both).changed);
        ASSERT_TRUE(zemAskedToDeleteAccessBlock(boxes.Boxes()));
    }
    EXPECT_EQ(entries, sheet.GetUndoEntries().size());
    EXPECT_FALSE(sheet.RWBufBlocks()[0].deleted);
    EXPECT_EQ("0", At(2, 2).text);

    zemMessageRecorder boxes(wxYES);
    // The drop covers rows 2 to 3 and columns 2 to 3, in the middle of a 5 by 3 block. Replacing
    // part of a block removes the whole of it, so the title at row 1 and the corner at row 5 are
    // cleared too.
    EXPECT_TRUE(blocks.DropStatusBits(2, 2, bits, both).changed);
    EXPECT_EQ(1u, boxes.Boxes().size()) << "asked once for four access cells";
    EXPECT_TRUE(sheet.RWBufBlocks()[0].deleted);
    EXPECT_EQ("A: x", At(2, 2).text);
    EXPECT_EQ(uint32_t(zemCustomCalcCell::KIND_TEXT), At(2, 2).kind);
    EXPECT_EQ(0x05, At(2, 2).formatFlags) << "an access cell becomes a default cell";
    EXPECT_EQ("", At(1, 1).text);
    EXPECT_EQ(uint32_t(zemCustomCalcCell::KIND_TEXT), At(5, 3).kind);
    const zemCustomCalcUndoEntry& entry = sheet.GetUndoEntries().back();
    EXPECT_EQ(15u, entry.after.size()) << "4 written and the block's 11 other cells";
}

TEST_F(zemCustomCalcBlocksTest, LogSetup_IdentifierLayoutAndNoEntryWithoutChange)
{
    ASSERT_GE(idNames.size(), 2u);
    const zemCustomCalcLogBlock dropped = MinuteBlock(0, 0, 2, 3, true);
    EXPECT_EQ(zemCustomCalcBlocks::LogSetupResult::Changed, blocks.SetupLogDataBlock(&dropped, 0, 0));
    const std::vector<wxString> header = {"Time/Date", "Identifier", idNames[0], idNames[1]};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(header[size_t(c)], At(0, c).text);
    EXPECT_EQ("(--/--/--) --:--.--", At(1, 0).text);
    EXPECT_EQ(0x4E, At(1, 0).formatFlags);
    // Identifiers count from 1 and are padded to four digits, so the third record, on sheet row 3,
    // shows 0003.
    EXPECT_EQ("0001", At(1, 1).text);
    EXPECT_EQ("0003", At(3, 1).text);
    EXPECT_EQ("---", At(2, 3).text);
    EXPECT_EQ(0x20 | 0x01 | 0x0C, At(0, 0).borderEdges);
    EXPECT_EQ(0x20 | 0x02 | 0x08, At(3, 3).borderEdges);
    EXPECT_EQ(uint32_t(zemCustomCalcCell::KIND_LOG_DATA), At(3, 3).kind);
    ASSERT_EQ(1u, sheet.GetUndoEntries().size());

    // Without a dropped block the method edits the log block under the given cell. Row 8, column 8
    // below belongs to no block, which is reported as its own result and not as unchanged.
    EXPECT_EQ(zemCustomCalcBlocks::LogSetupResult::Unchanged, blocks.SetupLogDataBlock(nullptr, 2, 2));
    EXPECT_EQ(2, dialogs.logCalls);
    EXPECT_EQ(1u, sheet.GetUndoEntries().size());
    EXPECT_EQ(1u, sheet.LogBlocks().size());
    EXPECT_EQ(zemCustomCalcBlocks::LogSetupResult::NotLogCell, blocks.SetupLogDataBlock(nullptr, 8, 8));
}

TEST_F(zemCustomCalcBlocksTest, LogSetup_FourToThreeColumnsClearsTheOldFourthInTheSameEntry)
{
    const zemCustomCalcLogBlock dropped = MinuteBlock(1, 1, 3, 2);
    // With a dropped block the layout follows the block's own anchor, row 1 and column 1, not the
    // 0, 0 passed here. That is why row 2, column 2 is a log cell in the second call.
    ASSERT_EQ(zemCustomCalcBlocks::LogSetupResult::Changed, blocks.SetupLogDataBlock(&dropped, 0, 0));
    dialogs.onLog = [](const zemLogBlock&, zemCustomCalcLogBlock& block, int index) {
        EXPECT_EQ(0, index);
        // The column count includes the time column, so it has to be lowered together with the
        // names: 2 names + 1 = 3.
        block.ids.pop_back();
        block.columns = 3;
        return true;
    };
    ASSERT_EQ(zemCustomCalcBlocks::LogSetupResult::Changed, blocks.SetupLogDataBlock(nullptr, 2, 2));
    ASSERT_EQ(2u, sheet.LogBlocks().size());
    EXPECT_TRUE(sheet.LogBlocks()[0].deleted);
    ASSERT_EQ(2u, sheet.GetUndoEntries().size());
    const zemCustomCalcUndoEntry& entry = sheet.GetUndoEntries()[1];
    EXPECT_EQ(12u, entry.after.size()) << "9 written, the old fourth column's 3 reset";
    for (int row = 1; row <= 3; ++row)
    {
        EXPECT_EQ(uint32_t(zemCustomCalcCell::KIND_TEXT), At(row, 4).kind);
        EXPECT_EQ("", At(row, 4).text);
        EXPECT_EQ(1u, At(row, 3).blockIndex);
    }
}

TEST_F(zemCustomCalcBlocksTest, LogSetup_OverAnotherBlockDeletesItEntirely)
{
    // The two areas share just one cell, D4, which is row 3, column 3. That is enough to delete
    // the whole buffer block, so its cells in columns E and F, outside the log's area, must become
    // text cells as well.
    ASSERT_TRUE(blocks.SetupRWBufferBlock(TankBlock(3, 3), -1, false)); // D4:F8
    const zemCustomCalcLogBlock dropped = MinuteBlock(0, 0, 3, 3);      // A1:D4
    ASSERT_EQ(zemCustomCalcBlocks::LogSetupResult::Changed, blocks.SetupLogDataBlock(&dropped, 0, 0));
    EXPECT_TRUE(sheet.RWBufBlocks()[0].deleted);
    EXPECT_EQ(uint32_t(zemCustomCalcCell::KIND_LOG_DATA), At(3, 3).kind);
    for (int row = 3; row <= 7; ++row)
        for (int c = 4; c <= 5; ++c)
            EXPECT_EQ(uint32_t(zemCustomCalcCell::KIND_TEXT), At(row, c).kind) << row << "," << c;
}

TEST_F(zemCustomCalcBlocksTest, LogSetup_MissingLogSetupSaysSo)
{
    // The name is looked up before the dialog opens, so a failed lookup shows one message, never
    // calls the dialog and leaves the block list empty.
    zemCustomCalcLogBlock dropped = MinuteBlock(0, 0, 1, 1);
    dropped.name = "No Such Log";
    zemMessageRecorder boxes;
    EXPECT_EQ(zemCustomCalcBlocks::LogSetupResult::NoLogSetup, blocks.SetupLogDataBlock(&dropped, 0, 0));
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ("Error: Could not find Log Setup Block \"No Such Log\".", boxes.Boxes()[0].message);
    EXPECT_EQ(0, dialogs.logCalls);
    EXPECT_TRUE(sheet.LogBlocks().empty());
}

// An access cell is kept only if its index is within the list for its kind and its block fits on
// the sheet. Of the five cells, two have an index past the list (2 of 2 log blocks, 9 of 1 buffer
// block) and two belong to oversized blocks, which makes the 4 changed cells expected.
TEST(zemCustomCalcBlocksCheck, AccessCellsOfMissingOrOversizedBlocks_BecomeTextCells)
{
    // Cells from files and the clipboard: an index past the list used to be
    // read, and a block of 2^32 rows looped over billions of positions.
    zemCustomCalcSheet sheet;
    zemCustomCalcLogBlock good;
    good.rows = 2;
    good.columns = 2;
    zemCustomCalcLogBlock huge;
    huge.anchorRow = 10;
    huge.rows = 0xFFFFFFFFu;
    huge.columns = 3;
    sheet.LogBlocks() = {good, huge};
    zemCustomCalcRWBufBlock wide;
    wide.anchorColumn = 990;
    // Twenty columns from column 990 would reach column 1009, past the last column, 999. The
    // entries may all be 0 because only their number affects the width.
    wide.columnList.assign(20, 0);
    sheet.RWBufBlocks() = {wide};
    const struct
    {
        int row, column;
        uint32_t kind, index;
        bool kept;
    } cases[] = {
        {0, 0, zemCustomCalcCell::KIND_LOG_DATA, 0, true},   {0, 1, zemCustomCalcCell::KIND_LOG_DATA, 2, false},
        {10, 0, zemCustomCalcCell::KIND_LOG_DATA, 1, false}, {0, 990, zemCustomCalcCell::KIND_RW_BUFFER, 0, false},
        {5, 5, zemCustomCalcCell::KIND_RW_BUFFER, 9, false},
    };
    for (const auto& c : cases)
    {
        zemCustomCalcCell* cell = sheet.CreateCell(c.row, c.column);
        cell->kind = c.kind;
        cell->blockIndex = c.index;
        cell->text = "---";
    }
    EXPECT_EQ(4u, zemCustomCalcBlocks::CheckAccessCells(sheet));
    for (const auto& c : cases)
    {
        const zemCustomCalcCell* cell = sheet.GetCell(c.row, c.column);
        EXPECT_EQ(c.kept ? c.kind : uint32_t(zemCustomCalcCell::KIND_TEXT), cell->kind) << c.row << "," << c.column;
        // Only the kind changes; a cell that loses its block keeps the text it was showing.
        EXPECT_EQ("---", cell->text);
    }
    EXPECT_FALSE(sheet.LogBlocks()[0].deleted);
    // Oversized blocks are marked deleted and not erased, so the indexes of the remaining blocks
    // do not shift.
    EXPECT_TRUE(sheet.LogBlocks()[1].deleted);
    EXPECT_TRUE(sheet.RWBufBlocks()[0].deleted);

    // Clearing the oversized block's area stays on the sheet.
    zemCustomCalcUndoEntry entry;
    // Clears log block 1, whose area starts at row 10 and is 3 columns wide. Only the cell at row
    // 10, column 0 was ever created there, so the undo entry gets one record and positions without
    // a cell add none.
    zemCustomCalcClearLogBlockCells(sheet, {1, 5}, entry);
    EXPECT_EQ(1u, entry.after.size()) << "the one record of its area on the sheet";
}
