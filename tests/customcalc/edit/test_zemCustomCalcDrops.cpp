/*
 * Drives drops of ids, logs and status bits onto a calculation sheet and checks the cells written,
 * the undo entries and the boxes or dialogs shown. The fixture collects the ids of one log of the
 * unit; the tests pass them to DropIds or DropLog, read the cells back from the shared sheet and
 * call Undo or Redo on it. A drop that changes the sheet is expected to make one undo entry
 * however many cells it writes. Grid growth is a calculation on plain numbers and is tested from a
 * table of cases without a sheet.
 */
#include <algorithm>

#include <gtest/gtest.h>
#include <wx/app.h>

#include "customcalc/edit/zemCustomCalcDrops.h"
#include "customcalc/edit/zemCustomCalcUndo.h"
#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/sheet/rules/zemCustomCalcGridRules.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "ids/zemIdFormat.h"
#include "ids/zemStatusBits.h"
#include "zemCalcBlocksFixture.h"
#include "zemCalcSheetQuestions.h"

namespace
{
constexpr uint32_t NAME_AND_READ = zemCustomCalcDrops::ID_NAME | zemCustomCalcDrops::READ_VALUE;
} // namespace

class zemCustomCalcDropsTest : public zemCalcBlocksFixture
{
protected:
    zemCustomCalcDropsTest()
    {
        testMode.SetUnit(unit.Get());
        validation.SetUnit(unit.Get());
        testMode.SetValidation(&validation);
        // The three ids of "Minute Log", in its order.
        zemFCIdManager* manager = unit.Get()->GetIdManager();
        // Without that log logIds stays empty. Tests that index into it assert its size first, so
        // they stop before an index goes out of range.
        if (const zemLogBlock* log = blocks.FindLogSetup("Minute Log"))
            for (const zemIdReference& reference : log->ids)
                logIds.push_back(reference.GetId(*manager));
    }

    zemCustomCalcEditTarget Target() { return {&sheet, &testMode, &validation, nullptr}; }
    static wxString Read(const zemIdType* id) { return "=GETIDVAL(" + id->GetUniqueName() + ")"; }
    // An id with a name that "Minute Log" does not hold.
    zemIdType* ForeignId()
    {
        zemFCIdManager* manager = unit.Get()->GetIdManager();
        // Membership in the log is tested by pointer, and ids that are empty or have no name are
        // passed over. A null result means that 2000 to 5999 held no match, so the caller has to
        // check for it.
        for (uint16_t n = 2000; n < 6000; ++n)
        {
            zemIdType* id = manager->FindById(n, 0);
            if (!zemIdType::IsEmptyId(id) && !id->GetFullName().empty() &&
                std::find(logIds.begin(), logIds.end(), id) == logIds.end())
                return id;
        }
        return nullptr;
    }

    // testMode is declared before validation and drops, which take its address; sheet and blocks
    // come from the base and exist by then.
    zemCustomCalcTestMode testMode{&sheet};
    zemCustomCalcValidation validation{&testMode};
    zemCustomCalcDrops drops{sheet, blocks, &testMode};
    std::vector<zemIdType*> logIds;
};

TEST_F(zemCustomCalcDropsTest, ThreeIds_FillOneRowOrColumnPerIdInOneEntry)
{
    ASSERT_EQ(3u, logIds.size());
    const struct
    {
        uint32_t options;
        int lastRow, lastColumn; // the area from B2
    } cases[] = {
        {NAME_AND_READ, 3, 2},                                  // B2:C4
        {NAME_AND_READ | zemCustomCalcDrops::HORIZONTAL, 2, 3}, // B2:D3
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.options);
        // Clear has to empty the undo list too, since the second case again expects a single
        // entry.
        sheet.Clear();
        const bool horizontal = (c.options & zemCustomCalcDrops::HORIZONTAL) != 0;
        // A plain cell in the area keeps its format and takes the new text.
        zemCustomCalcCell* bold = sheet.CreateCell(1, 1);
        bold->text = "old";
        bold->formatFlags = 0x45;
        const zemCustomCalcDrops::IdDropResult result = drops.DropIds(1, 1, logIds, c.options);
        ASSERT_TRUE(result.changed);
        EXPECT_FALSE(result.stoppedAtEdge);
        for (int i = 0; i < 3; ++i)
        {
            // The id index runs along the drop direction and the options run across it. For i = 2
            // the name and read cells are 3,1 and 3,2 when vertical, 1,3 and 2,3 when horizontal.
            const int nameRow = horizontal ? 1 : 1 + i, nameColumn = horizontal ? 1 + i : 1;
            const int readRow = horizontal ? 2 : 1 + i, readColumn = horizontal ? 1 + i : 2;
            EXPECT_EQ(logIds[size_t(i)]->GetFullName(), At(nameRow, nameColumn).text);
            EXPECT_EQ(Read(logIds[size_t(i)]), At(readRow, readColumn).text);
            // Checked as a typed formula is, also outside emulation.
            EXPECT_EQ(uint32_t(zemCustomCalcCell::KIND_INPUT_FORMULA), At(readRow, readColumn).kind);
        }
        EXPECT_EQ(0x45, At(1, 1).formatFlags);
        EXPECT_EQ(nullptr, sheet.GetCell(c.lastRow + 1, 1));
        EXPECT_EQ(nullptr, sheet.GetCell(1, c.lastColumn + 1));
        // These give the last used index and not a count: 3 for an area that ends in row index 3.
        EXPECT_EQ(c.lastRow, sheet.GetUsedRows());
        EXPECT_EQ(c.lastColumn, sheet.GetUsedColumns());
        ASSERT_EQ(1u, sheet.GetUndoEntries().size());
        const zemCustomCalcUndoEntry& entry = sheet.GetUndoEntries()[0];
        EXPECT_EQ(uint32_t(zemCustomCalcUndoEntry::KIND_REWRITTEN), entry.kind);
        EXPECT_EQ(6u, entry.after.size());
        // The five positions that had no cell before the drop get a before image too, so both
        // lists cover the same six cells.
        EXPECT_EQ(6u, entry.before.size());
        ASSERT_TRUE(Undo(Target()));
        EXPECT_EQ("old", At(1, 1).text);
        EXPECT_EQ("", At(1 + (horizontal ? 1 : 0), 1 + (horizontal ? 0 : 1)).text);
    }
}

TEST_F(zemCustomCalcDropsTest, EveryOption_WritesItsTextInOptionOrder)
{
    ASSERT_FALSE(logIds.empty());
    const zemIdType* id = logIds[0];
    // 0x0F sets the four content options; the cells run along the row in the order name, read,
    // write, unit text, here A1 to D1.
    ASSERT_TRUE(drops.DropIds(0, 0, {logIds[0]}, 0x0F).changed);
    EXPECT_EQ(id->GetFullName(), At(0, 0).text);
    EXPECT_EQ(Read(id), At(0, 1).text);
    EXPECT_EQ("SETIDVAL(" + id->GetUniqueName() + ", cell/value)", At(0, 2).text);
    EXPECT_EQ(zemIdFormat::GetUnitText(*id), At(0, 3).text);
    ASSERT_TRUE(drops.DropIds(5, 0, {logIds[0]}, zemCustomCalcDrops::WRITE_VALUE).changed);
    EXPECT_EQ("SETIDVAL(" + id->GetUniqueName() + ", cell/value)", At(5, 0).text)
        << "a single option writes its own text in the first cell";
}

TEST_F(zemCustomCalcDropsTest, PastTheSheetsEdge_KeepsWhatFitsInOneEntry)
{
    ASSERT_EQ(3u, logIds.size());
    const struct
    {
        int row, column;
        uint32_t options;
        // Cells written are the ids that fit times the options: 2 x 2 = 4 in the first two cases.
        // In the third the four options would need columns 998 to 1001; two fit, and the next ids
        // aren't tried although rows 6 and 7 exist.
        size_t written;
        int lastRow, lastColumn;
    } cases[] = {
        {998, 1, NAME_AND_READ, 4, 999, 2},                                  // two of three rows
        {1, 998, NAME_AND_READ | zemCustomCalcDrops::HORIZONTAL, 4, 2, 999}, // two of three columns
        {5, 998, 0x0F, 2, 5, 999}, // the first id's cells past column 999 end the whole drop
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.row * 1000 + c.column);
        sheet.Clear();
        const zemCustomCalcDrops::IdDropResult result = drops.DropIds(c.row, c.column, logIds, c.options);
        ASSERT_TRUE(result.changed);
        EXPECT_TRUE(result.stoppedAtEdge);
        ASSERT_EQ(1u, sheet.GetUndoEntries().size());
        EXPECT_EQ(c.written, sheet.GetUndoEntries()[0].after.size());
        EXPECT_EQ(c.written, sheet.GetUsedCount());
        EXPECT_EQ(c.lastRow, sheet.GetUsedRows());
        EXPECT_EQ(c.lastColumn, sheet.GetUsedColumns());
        ASSERT_TRUE(Undo(Target()));
        // Undo may leave cells in the sheet, so their text is checked and not their number.
        for (size_t i = 0; i < sheet.GetUsedCount(); ++i)
            EXPECT_EQ("", sheet.GetUsedCell(i).text);
    }
}

TEST_F(zemCustomCalcDropsTest, OverALogBlock_AsksOnceNoKeepsAllYesDeletesTheWholeBlock)
{
    ASSERT_EQ(3u, logIds.size());
    // The block covers 4 rows by 3 columns, 12 cells. The drop on B2:C4 meets it in C3 and C4.
    const zemCustomCalcLogBlock placed = MinuteBlock(2, 2, 2, 3); // C3:E6
    ASSERT_EQ(zemCustomCalcBlocks::LogSetupResult::Changed, blocks.SetupLogDataBlock(&placed, 2, 2));
    const size_t entries = sheet.GetUndoEntries().size();
    {
        // This recorder answers no and ends with its scope, so the one below that answers yes
        // takes over with an empty list.
        zemMessageRecorder boxes(wxNO);
        const zemCustomCalcDrops::IdDropResult result = drops.DropIds(1, 1, logIds, NAME_AND_READ); // B2:C4
        EXPECT_TRUE(result.refused);
        EXPECT_FALSE(result.changed);
        ASSERT_TRUE(zemAskedToDeleteAccessBlock(boxes.Boxes()));
    }
    EXPECT_EQ(entries, sheet.GetUndoEntries().size());
    EXPECT_FALSE(sheet.LogBlocks()[0].deleted);
    EXPECT_EQ("Time/Date", At(2, 2).text);
    // B2 lies outside the block and could have been written, but a refused drop writes none of its
    // cells.
    EXPECT_EQ(nullptr, sheet.GetCell(1, 1));

    zemMessageRecorder boxes(wxYES);
    ASSERT_TRUE(drops.DropIds(1, 1, logIds, NAME_AND_READ).changed);
    EXPECT_EQ(1u, boxes.Boxes().size()) << "asked once for two access cells";
    // The block stays in the list at the same index with its flag set; the undo at the end clears
    // the flag again.
    EXPECT_TRUE(sheet.LogBlocks()[0].deleted);
    EXPECT_EQ(Read(logIds[1]), At(2, 2).text);
    EXPECT_EQ(zemCustomCalcCell::DEFAULT_FORMAT, At(2, 2).formatFlags) << "an access cell becomes a default cell";
    EXPECT_NE(uint32_t(zemCustomCalcCell::KIND_LOG_DATA), At(3, 2).kind);
    // D3:E6 gives eight cleared cells; C5 and C6 make ten, which is the block's 12 less the two
    // overwritten.
    for (int row = 2; row <= 5; ++row)
        for (int column = 3; column <= 4; ++column)
        {
            EXPECT_EQ("", At(row, column).text) << row << "," << column;
            EXPECT_EQ(uint32_t(zemCustomCalcCell::KIND_TEXT), At(row, column).kind);
        }
    EXPECT_EQ("", At(5, 2).text);
    ASSERT_EQ(entries + 1, sheet.GetUndoEntries().size());
    EXPECT_EQ(6u + 10u, sheet.GetUndoEntries().back().after.size()) << "6 written, the block's 10 others cleared";

    ASSERT_TRUE(Undo(Target()));
    EXPECT_FALSE(sheet.LogBlocks()[0].deleted);
    EXPECT_EQ("Time/Date", At(2, 2).text);
    // The far corner E6 shows that undo also restores cells which the drop cleared without writing
    // an id's text to them.
    EXPECT_EQ(uint32_t(zemCustomCalcCell::KIND_LOG_DATA), At(5, 4).kind);
}

TEST_F(zemCustomCalcDropsTest, InEmulation_FormulasCompileAndTheSheetRuns)
{
    ASSERT_FALSE(logIds.empty());
    sheet.SetEmulationMode(true);
    // A formula overwritten by a name leaves the compiled list.
    zemCustomCalcCell* formula = sheet.CreateCell(0, 0);
    formula->text = "=1+1";
    // UpdateCell puts the formula in the compiled list, as the next assertion confirms, so the
    // drop has something to take out.
    testMode.UpdateCell(formula, true);
    ASSERT_TRUE(formula->inCompiledList);

    const zemCustomCalcDrops::IdDropResult result = drops.DropIds(0, 0, {logIds[0]}, NAME_AND_READ);
    ASSERT_TRUE(result.changed);
    EXPECT_EQ(0, result.formulaRow);
    EXPECT_EQ(1, result.formulaColumn);
    EXPECT_EQ(uint32_t(zemCustomCalcCell::KIND_TEXT), At(0, 0).kind);
    EXPECT_FALSE(At(0, 0).inCompiledList);
    EXPECT_EQ(uint32_t(zemCustomCalcCell::KIND_INPUT_FORMULA), At(0, 1).kind);
    EXPECT_TRUE(At(0, 1).inCompiledList);
    EXPECT_NE(zemCustomCalcCell::INVALID_VALUE, At(0, 1).value) << "the sheet ran after the drop";
    // Undo and redo give the cells back with their kinds.
    ASSERT_TRUE(Undo(Target()));
    EXPECT_EQ("=1+1", At(0, 0).text);
    ASSERT_TRUE(Redo(Target()));
    EXPECT_EQ(uint32_t(zemCustomCalcCell::KIND_INPUT_FORMULA), At(0, 1).kind);
}

// The three calls fail for different reasons: a row before the sheet, a layout flag without
// content, and a null id. None of them may create a cell or add an undo entry.
TEST_F(zemCustomCalcDropsTest, NothingToWrite_ChangesNothing)
{
    ASSERT_FALSE(logIds.empty());
    EXPECT_FALSE(drops.DropIds(-1, 2, logIds, NAME_AND_READ).changed) << "beside the cells";
    EXPECT_FALSE(drops.DropIds(2, 2, logIds, zemCustomCalcDrops::HORIZONTAL).changed) << "no content option";
    EXPECT_FALSE(drops.DropIds(2, 2, {nullptr}, NAME_AND_READ).changed);
    EXPECT_EQ(0u, sheet.GetUsedCount());
    EXPECT_TRUE(sheet.GetUndoEntries().empty());
}

TEST_F(zemCustomCalcDropsTest, LogDrop_MissingLogShowsTheErrorAndPlacesNothing)
{
    ASSERT_FALSE(logIds.empty());
    zemMessageRecorder boxes;
    EXPECT_EQ(zemCustomCalcDrops::LogDropResult::NoLogSetup, drops.DropLog(1, 1, "x", logIds));
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ("Error: Could not find Log Setup Block \"x\".", boxes.Boxes()[0].message);
    // "Message", the default caption, which the seam shows as the program's title.
    EXPECT_EQ(wxTheApp ? wxTheApp->GetAppDisplayName() : wxString("Message"), boxes.Boxes()[0].caption);
    EXPECT_EQ(0, dialogs.logCalls);
    EXPECT_EQ(drops.DropLog(1, 1, "minute log", logIds), zemCustomCalcDrops::LogDropResult::NoLogSetup)
        << "names match case-sensitively";
    EXPECT_TRUE(sheet.LogBlocks().empty());
    EXPECT_TRUE(sheet.GetUndoEntries().empty());
}

TEST_F(zemCustomCalcDropsTest, LogDrop_ListsTheLogsPositionsOfTheDraggedIdsOnly)
{
    ASSERT_EQ(3u, logIds.size());
    zemIdType* foreign = ForeignId();
    ASSERT_NE(nullptr, foreign);
    zemCustomCalcLogBlock seen;
    // Stands in for the setup dialog: it keeps a copy of the proposed block and accepts it. Index
    // -1 is expected because the block isn't on the sheet yet.
    dialogs.onLog = [&](const zemLogBlock& setup, zemCustomCalcLogBlock& block, int index) {
        EXPECT_EQ("Minute Log", setup.setupName);
        EXPECT_EQ(-1, index);
        seen = block;
        return true;
    };
    ASSERT_EQ(zemCustomCalcDrops::LogDropResult::Placed,
              drops.DropLog(1, 2, "Minute Log", {logIds[2], foreign, logIds[0]}));
    // Positions in the log's own list, in the order of the drag: the third id gives 2, the first
    // gives 0, and the foreign one between them is skipped.
    EXPECT_EQ((std::vector<uint16_t>{2, 0}), seen.ids);
    EXPECT_EQ("Minute Log", seen.name);
    EXPECT_EQ(6u, seen.rows);
    EXPECT_EQ(5u, seen.recordCount);
    EXPECT_EQ(1, seen.anchorRow);
    EXPECT_EQ(2, seen.anchorColumn);
    EXPECT_EQ(0, seen.addIdentifierColumn);
    EXPECT_EQ(0u, seen.recordOrder);
    ASSERT_EQ(1u, sheet.LogBlocks().size());
    EXPECT_EQ("Time/Date", At(1, 2).text);
    EXPECT_EQ(idNames[2], At(1, 3).text);
    EXPECT_EQ(idNames[0], At(1, 4).text);
    // The last cell of the block: row 1 + 6 - 1 = 6, and column 2 for the times plus two ids gives
    // 4.
    EXPECT_EQ(uint32_t(zemCustomCalcCell::KIND_LOG_DATA), At(6, 4).kind);
    EXPECT_EQ(nullptr, sheet.GetCell(1, 5)) << "no column for the id the log lacks";
    ASSERT_EQ(1u, sheet.GetUndoEntries().size());

    // Cancelled: nothing placed.
    dialogs.onLog = [](const zemLogBlock&, zemCustomCalcLogBlock&, int) { return false; };
    EXPECT_EQ(zemCustomCalcDrops::LogDropResult::Unchanged, drops.DropLog(10, 10, "Minute Log", logIds));
    EXPECT_EQ(1u, sheet.LogBlocks().size());
    EXPECT_EQ(1u, sheet.GetUndoEntries().size());
}

TEST(zemCustomCalcDropGrowth, AppendsThirteenColumnsAndRowsInFifties)
{
    using namespace zemCustomCalcGridRules;
    const struct
    {
        int mode, row, column;
        size_t count;
        uint32_t options;
        // The grid's size before the drop; rows and columns below are what it has to gain, not its
        // new size.
        int gridRows, gridColumns;
        int rows, columns;
    } cases[] = {
        {DROP_IDS, 10, 10, 3, NAME_AND_READ, 100, 26, 0, 0},         // fits
        {DROP_IDS, 98, 25, 3, NAME_AND_READ, 100, 26, 50, 13},       // 101 rows, 27 columns needed
        {DROP_IDS, 10, 25, 3, NAME_AND_READ | 0x10, 100, 26, 0, 13}, // horizontal: 28 columns
        {DROP_IDS, 10, 990, 3, 0x0F, 100, 993, 0, 7},                // fewer than 13 at the end
        {DROP_IDS, 900, 0, 120, 0x01, 950, 26, 50, 0},               // 1020 rows: up to 1000
        {DROP_IDS, 90, 0, 61, 0x01, 100, 26, 100, 0},                // 51 short: rounded to 100
        {DROP_LOG_DATA, 97, 20, 6, 0, 100, 26, 50, 13},              // 27 columns, 103 rows
        {DROP_STATUS_BITS, 99, 25, 2, 0x03, 100, 26, 50, 13},
        {DROP_IDS, -1, 3, 3, NAME_AND_READ, 100, 26, 0, 0}, // beside the cells
    };
    // The size needed is the drop position plus its extent. A shortfall is rounded up to steps of
    // 50 rows or 13 columns and cut at 1000, so 900 + 120 rows on a grid of 950 gain 50. The log
    // case needs 97 + 6 rows and 20 + 7 columns, one for the times and six for the ids. A negative
    // position gives no growth.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mode << " at " << c.row << "," << c.column);
        const zemCustomCalcDrops::Growth growth =
            zemCustomCalcDrops::GridGrowth(c.mode, c.row, c.column, c.count, c.options, c.gridRows, c.gridColumns);
        EXPECT_EQ(c.rows, growth.rows);
        EXPECT_EQ(c.columns, growth.columns);
    }
}

TEST_F(zemCustomCalcDropsTest, StatusBits_TakeTheIdsNamesAndTheBitsTexts)
{
    zemIdType* alarm = nullptr;
    zemFCIdManager* manager = unit.Get()->GetIdManager();
    for (uint16_t n = zemStatusMask::FIRST_CUSTOM_ID; n < zemStatusMask::FIRST_CUSTOM_ID + 10 && !alarm; ++n)
    {
        zemIdType* id = manager->FindById(n, 0);
        if (!zemIdType::IsEmptyId(id) && id->GetUniqueName() == "id_calc_alarm")
            alarm = id;
    }
    ASSERT_NE(nullptr, alarm);
    // The caller owns these masks and has to delete them.
    std::vector<zemStatusMask*> masks = zemStatusMask::GetStatusMasks(alarm);
    ASSERT_FALSE(masks.empty());
    std::vector<zemStatusMask*> dragged = {masks[0], nullptr};
    const std::vector<zemCustomCalcStatusBit> bits = zemCustomCalcDrops::StatusBitsOf(dragged, unit.Get());
    // The bits hold their own texts, since the masks are gone before the texts are read. Deleting
    // ahead of the assertions also frees the masks when one of them fails.
    for (zemStatusMask* mask : masks)
        delete mask;
    ASSERT_EQ(1u, bits.size());
    EXPECT_EQ("Calc alarm", bits[0].idFullName);
    EXPECT_EQ("id_calc_alarm", bits[0].idUniqueName);
    EXPECT_EQ("Hi flow", bits[0].text);
}
