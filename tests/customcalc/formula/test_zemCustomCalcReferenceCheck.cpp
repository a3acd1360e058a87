/*
 * Checks the pass that compares the log and RW buffer blocks on the sheets with the logs and
 * buffers in the setup, and repairs what no longer fits. The host stands in for the sheets and the
 * dialogs: a test fills its sheets and presets the answers, then reads the trace, the placed
 * blocks and the messages it recorded. Each handled block yields a report with its outcome:
 * repaired, replaced, deleted or kept. The last two tests take the list of logs and buffers from
 * real setup data, one of them after reading a stored image back.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "customcalc/formula/zemCustomCalcReferenceCheck.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "setup/zemBuffersBlock.h"
#include "zemCalcTestUnit.h"
#include "zemReferenceCheckHost.h"
#include "zemSimSetup.h"
#include "zemSimSheetReferences.h"
#include "zemSimUnit.h"

namespace
{
// Builds a block whose size matches its content: one row above the records and one column for the
// time beside the ids. Five records with two ids take 6 rows and 3 columns.
zemCustomCalcLogBlock LogBlock(const wxString& name, uint16_t row, uint16_t column, std::vector<uint16_t> ids,
                               uint16_t records = 5)
{
    zemCustomCalcLogBlock block;
    block.name = name;
    block.anchorRow = row;
    block.anchorColumn = column;
    block.ids = std::move(ids);
    block.recordCount = records;
    block.rows = records + 1u;
    block.columns = uint32_t(block.ids.size()) + 1;
    return block;
}

// Builds a block with both index lines switched on, which enlarges the area it covers on the
// sheet. The buffer number is left alone, as blocks find their buffer by name.
zemCustomCalcRWBufBlock RWBlock(const wxString& name, uint16_t row, uint16_t column, uint32_t first, uint32_t rows,
                                std::vector<uint16_t> columns)
{
    zemCustomCalcRWBufBlock block;
    block.name = name;
    block.anchorRow = row;
    block.anchorColumn = column;
    block.firstRow = first;
    block.rowCount = rows;
    block.columnList = std::move(columns);
    block.rowIndexColumn = 1;
    block.columnIndexRow = 1;
    return block;
}

class zemReferenceCheckTest : public testing::Test
{
protected:
    std::vector<zemCustomCalcReferenceCheck::Report> Run()
    {
        zemCustomCalcReferenceCheck check;
        // The host is passed twice because it plays both parts the check asks for.
        return check.Run(host, host, logs, buffers);
    }

    zemReferenceCheckHost host;
    // "Hourly" keeps 100 records of 4 ids, so its valid id positions are 0 to 3.
    std::vector<zemCustomCalcLogSetupInfo> logs{{"Hourly", 100, 4}, {"Daily", 30, 8}};
    // Name, number, rows and columns: "Batch" is buffer 0 with 15 rows and 4 columns.
    std::vector<zemCustomCalcBufferInfo> buffers{{"Batch", 0, 15, 4}, {"Meter", 3, 10, 2}};
};
} // namespace

TEST_F(zemReferenceCheckTest, FittingBlocks_NothingShownNothingCleared)
{
    host.sheets.resize(2);
    // These blocks sit exactly on the limits: 100 of 100 records and position 3 of 4 ids here,
    // rows 5 + 10 = 15 and column 3 of 4 below. An off-by-one in the check would report them.
    host.sheets[0].logs = {LogBlock("Hourly", 1, 1, {0, 3}, 100)};
    host.sheets[1].buffers = {RWBlock("Batch", 2, 2, 5, 10, {0, 3})};
    // A block the grid removed but still lists is not on the sheet.
    host.sheets[1].logs = {LogBlock("Gone", 0, 0, {})};
    host.sheets[1].logs[0].deleted = 1;
    EXPECT_TRUE(Run().empty());
    // An empty trace also means that no sheet was switched to, so a clean setup does not disturb
    // the user.
    EXPECT_TRUE(host.trace.empty());
}

TEST_F(zemReferenceCheckTest, ModifiedLogBlocks_ShownAnnouncedAndSetUpAgain)
{
    host.sheets.resize(1);
    // More records than the log keeps; ids all past the log's 4; mixed ids.
    host.sheets[0].logs = {LogBlock("Hourly", 2, 1, {1}, 150), LogBlock("Hourly", 200, 1, {4, 9, 65535}),
                           LogBlock("Daily", 300, 3, {7, 8, 2})};
    host.sheets[0].logs[2].addIdentifierColumn = 1;
    const auto reports = Run();
    ASSERT_EQ(3u, reports.size());
    for (const auto& report : reports)
        EXPECT_EQ(zemCustomCalcReferenceCheck::REPAIRED, report.outcome);
    ASSERT_EQ(3u, host.placedLogs.size());
    // The records value stays: the dialog limits it to the log's count.
    EXPECT_EQ(150, host.placedLogs[0].recordCount);
    // With all its ids gone the block is still offered for setup, reduced to the time column.
    EXPECT_TRUE(host.placedLogs[1].ids.empty());
    EXPECT_EQ(1u, host.placedLogs[1].columns);
    // "Daily" has 8 ids, so position 8 is dropped; the others keep their order and are not sorted.
    EXPECT_EQ((std::vector<uint16_t>{7, 2}), host.placedLogs[2].ids);
    EXPECT_EQ(4u, host.placedLogs[2].columns); // time, identifier, two ids
    EXPECT_EQ((std::vector<int>{0, 1, 2}), host.replacedIndexes);
    ASSERT_EQ(3u, host.messages.size());
    EXPECT_EQ(wxString("Log data reference \"Hourly\" has been modified. The Log data reference must be reconfigured."),
              host.messages[0]);
    // Shown once per sheet, far corner first, then the block's area.
    EXPECT_EQ(wxString("show sheet 0"), host.trace[0]);
    // 150 records take 151 rows, 2 to 152, and one id with the time takes columns 1 to 2. The far
    // corner is one cell beyond that in both directions.
    EXPECT_EQ(wxString("area 2,1-152,2 far 153,3"), host.trace[1]);
    EXPECT_EQ(wxString("drop log Hourly"), host.trace[2]);
    // Three repairs on one sheet clear its undo history once.
    EXPECT_EQ(1, host.sheets[0].undoClears);
}

TEST_F(zemReferenceCheckTest, MissingLog_DeletedOrReplacedByTheChosenLog)
{
    host.sheets.resize(1);
    host.sheets[0].logs = {LogBlock("Old", 5, 5, {0, 1}, 10)};
    // Answer 0 deletes the block; answer n picks the log at index n - 1.
    host.logAnswer = 0;
    auto reports = Run();
    ASSERT_EQ(1u, reports.size());
    EXPECT_EQ(zemCustomCalcReferenceCheck::DELETED, reports[0].outcome);
    EXPECT_EQ(1, host.sheets[0].logs[0].deleted);
    // The order matters: the user sees the block's place and is told before being asked, and the
    // block is cleared only after the answer.
    EXPECT_EQ((std::vector<wxString>{"show sheet 0", "area 5,5-15,7 far 16,8", "drop log Old", "ask log Old", "clear",
                                     "clear undo"}),
              host.trace);

    // A new host drops the trace, the deleted block and the answer of the first half.
    host = zemReferenceCheckHost();
    host.sheets.resize(1);
    host.sheets[0].logs = {LogBlock("Old", 5, 5, {0, 1}, 10)};
    host.logAnswer = 2; // the third entry: the second log setup
    reports = Run();
    ASSERT_EQ(1u, host.placedLogs.size());
    const zemCustomCalcLogBlock& placed = host.placedLogs[0];
    EXPECT_EQ(wxString("Daily"), placed.name);
    // The replacement takes over the anchor and the size of the old block, 10 + 1 rows and 2 + 1
    // columns. The old ids are not carried over, because they were positions in a different log.
    EXPECT_EQ(11u, placed.rows);
    EXPECT_EQ(3u, placed.columns);
    EXPECT_EQ(5, placed.anchorRow);
    EXPECT_EQ(5, placed.recordCount);
    EXPECT_TRUE(placed.ids.empty());
    EXPECT_EQ(zemCustomCalcReferenceCheck::REPLACED, reports[0].outcome);
}

// Regression: a cancelled repair left the old block deleted and the undo history cleared.
TEST_F(zemReferenceCheckTest, CancelledRepair_KeepsTheBlockAndTheUndoHistory)
{
    host.sheets.resize(1);
    // One block for each way into a dialog: a log that is gone, an id past its log, and rows 10 +
    // 20 past the 15 of the buffer.
    host.sheets[0].logs = {LogBlock("Old", 5, 5, {0}), LogBlock("Hourly", 30, 0, {9})};
    host.sheets[0].buffers = {RWBlock("Batch", 50, 0, 10, 20, {0})};
    host.logAnswer = 1;
    // Returning false stands for a cancelled dialog.
    host.logDialog = [](zemCustomCalcLogBlock&) { return false; };
    host.rwDialog = [](zemCustomCalcRWBufBlock&) { return false; };
    const auto reports = Run();
    ASSERT_EQ(3u, reports.size());
    for (const auto& report : reports)
        EXPECT_EQ(zemCustomCalcReferenceCheck::KEPT, report.outcome);
    for (const auto& block : host.sheets[0].logs)
        EXPECT_EQ(0, block.deleted);
    EXPECT_EQ(0, host.sheets[0].buffers[0].deleted);
    EXPECT_EQ(0, host.sheets[0].undoClears);
    // Clearing the cells must wait until the dialog has been accepted, as a cancelled one must
    // leave them alone.
    EXPECT_EQ(0, std::count(host.trace.begin(), host.trace.end(), wxString("clear")));
}

TEST_F(zemReferenceCheckTest, ModifiedRWBlock_RowsAndColumnsBroughtIntoTheBuffer)
{
    host.sheets.resize(1);
    host.sheets[0].buffers = {RWBlock("Batch", 3, 2, 10, 20, {5, 1, 4, 3}), RWBlock("Meter", 40, 0, 4, 7, {0})};
    host.sheets[0].buffers[1].layout = zemCustomCalcRWBufBlock::LAYOUT_VERTICAL;
    Run();
    ASSERT_EQ(2u, host.placedBuffers.size());
    // Rows 10 + 20 run past 15, so the block starts from the top, and its 20 rows are cut to 15.
    EXPECT_EQ(0u, host.placedBuffers[0].firstRow);
    EXPECT_EQ(15u, host.placedBuffers[0].rowCount);
    // The buffer has columns 0 to 3, so 5 and 4 are dropped and 1 and 3 stay in their order.
    EXPECT_EQ((std::vector<uint16_t>{1, 3}), host.placedBuffers[0].columnList);
    // 4 + 7 past 10 rows: from the top, and 7 rows still fit.
    EXPECT_EQ(0u, host.placedBuffers[1].firstRow);
    EXPECT_EQ(7u, host.placedBuffers[1].rowCount);
    // The number comes from the buffer found by name, since the block itself was built without
    // one.
    EXPECT_EQ(3, host.placedBuffers[1].bufferNumber);
    EXPECT_EQ(wxString("RW Buffer reference \"Batch\" has been modified. The RW Buffer reference must be "
                       "reconfigured."),
              host.messages[0]);
    // The area is the block as laid out: 20 rows, two index lines, 4 columns and the index column;
    // the vertical block runs its buffer rows across.
    EXPECT_EQ(wxString("area 3,2-24,6 far 25,7"), host.trace[1]);
    // 7 buffer rows and two index lines make 9 columns, 0 to 8; one buffer column and its index
    // line make rows 40 to 41.
    EXPECT_NE(host.trace.end(), std::find(host.trace.begin(), host.trace.end(), wxString("area 40,0-41,8 far 42,9")));
}

TEST_F(zemReferenceCheckTest, MissingBuffer_DeleteOnlyWithoutBuffersElseTheFirstBuffer)
{
    host.sheets.resize(1);
    host.sheets[0].buffers = {RWBlock("Gone", 7, 3, 0, 5, {0, 1})};
    host.bufferAnswer = 1;
    Run();
    EXPECT_TRUE(host.lastCanReplace);
    ASSERT_EQ(1u, host.placedBuffers.size());
    const zemCustomCalcRWBufBlock& placed = host.placedBuffers[0];
    // The new block stays at the old anchor but shows the first buffer in full, all 15 rows and 4
    // columns; the old selection of rows and columns is not kept.
    EXPECT_EQ(wxString("Batch"), placed.name);
    EXPECT_EQ(7, placed.anchorRow);
    EXPECT_EQ(3, placed.anchorColumn);
    EXPECT_EQ(15u, placed.rowCount);
    EXPECT_EQ((std::vector<uint16_t>{0, 1, 2, 3}), placed.columnList);
    EXPECT_EQ(1, placed.addAllRows);
    EXPECT_EQ(zemCustomCalcRWBufBlock::LAYOUT_HORIZONTAL, placed.layout);

    host = zemReferenceCheckHost();
    host.sheets.resize(1);
    host.sheets[0].buffers = {RWBlock("Gone", 7, 3, 0, 5, {0, 1})};
    host.bufferAnswer = 1;
    // The answer still asks for a replacement, but with no buffer to offer the block is deleted
    // all the same.
    buffers.clear();
    const auto reports = Run();
    EXPECT_FALSE(host.lastCanReplace);
    EXPECT_TRUE(host.placedBuffers.empty());
    ASSERT_EQ(1u, reports.size());
    EXPECT_EQ(zemCustomCalcReferenceCheck::DELETED, reports[0].outcome);
    EXPECT_EQ(1, host.sheets[0].buffers[0].deleted);
}

TEST_F(zemReferenceCheckTest, TwoSheets_EachShownOnceUndoClearedPerRepairedSheet)
{
    host.sheets.resize(3);
    // Two blocks on the same sheet must lead to one switch and one clearing of the undo history.
    host.sheets[0].logs = {LogBlock("Gone", 0, 0, {}), LogBlock("Gone", 10, 0, {})};
    host.sheets[1].buffers = {RWBlock("Batch", 0, 0, 0, 3, {0})}; // fits: nothing
    host.sheets[2].logs = {LogBlock("Hourly", 0, 0, {7})};
    const auto reports = Run();
    EXPECT_EQ(3u, reports.size());
    EXPECT_EQ(1, std::count(host.trace.begin(), host.trace.end(), wxString("show sheet 0")));
    EXPECT_EQ(0, std::count(host.trace.begin(), host.trace.end(), wxString("show sheet 1")));
    EXPECT_EQ(1, std::count(host.trace.begin(), host.trace.end(), wxString("show sheet 2")));
    EXPECT_EQ(1, host.sheets[0].undoClears);
    EXPECT_EQ(0, host.sheets[1].undoClears);
    EXPECT_EQ(1, host.sheets[2].undoClears);
    // The check does not go back afterwards: the last sheet it had to show stays loaded.
    EXPECT_EQ(2, host.loaded);
}

// The switch away from a sheet that does not validate is refused: the repair
// must not act on the sheet that stays loaded.
TEST_F(zemReferenceCheckTest, RefusedSwitch_RepairsNothingOnTheWrongSheet)
{
    host.sheets.resize(2);
    // This block fits and has the same index as the bad one on sheet 1. A repair that went on
    // after the refusal would delete it.
    host.sheets[0].logs = {LogBlock("Hourly", 0, 0, {0})};
    host.sheets[1].logs = {LogBlock("Gone", 0, 0, {})};
    host.sheets[1].refuseSwitch = true;
    const auto reports = Run();
    ASSERT_EQ(1u, reports.size());
    EXPECT_EQ(zemCustomCalcReferenceCheck::KEPT, reports[0].outcome);
    // The trace ends with the attempt to switch: no area is shown and no question asked.
    EXPECT_EQ((std::vector<wxString>{"show sheet 1"}), host.trace);
    EXPECT_EQ(0, host.sheets[0].logs[0].deleted);
}

TEST(zemCustomCalcReferenceCheck, CollectSetups_LogsAndBuffersInSetupOrder)
{
    zemCalcTestUnit unit;
    zemSetupData* setup = unit.Get()->GetSetupData();
    auto* buffer = dynamic_cast<zemBuffersBlock*>(setup->CreateBlock(zemMakeTag("RWBF")));
    ASSERT_NE(nullptr, buffer);
    buffer->SetBufferName("Batch");
    buffer->SetBufferNumber(2);
    buffer->SetRows(12);
    buffer->SetColumns(3);
    setup->AddBlock(buffer);
    std::vector<zemCustomCalcLogSetupInfo> logs;
    std::vector<zemCustomCalcBufferInfo> buffers;
    zemCustomCalcReferenceCheck::CollectSetups(setup, logs, buffers);
    ASSERT_FALSE(logs.empty());
    // The unit's setup already contains this log. The tests look at the last entry because the
    // setup may hold others before it, and the buffer added above comes last.
    EXPECT_EQ(wxString("Hourly Log"), logs.back().name);
    EXPECT_EQ(10u, logs.back().records);
    ASSERT_FALSE(buffers.empty());
    EXPECT_EQ(wxString("Batch"), buffers.back().name);
    EXPECT_EQ(2, buffers.back().number);
    EXPECT_EQ(12u, buffers.back().rows);
    EXPECT_EQ(3u, buffers.back().columns);
}

// The simulated unit's setup with a sheet naming a log that is gone and an
// RW block past its buffer: read back, the check finds both.
TEST(zemCustomCalcReferenceCheck, SimulatedUnitSetup_MissingLogAndRWBlockPastItsBuffer)
{
    namespace refs = zemSimSheetReferences;
    zemSimUnit sim;
    zemSimSetup served(sim);
    served.StoreImage(refs::Image());
    const std::vector<uint8_t> image = served.StoredImage();
    ASSERT_FALSE(image.empty());

    zemCalcTestUnit unit;
    // Uses the unit's pointer, so it is declared after the unit and destroyed before it.
    zemSetupData held(unit.Get());
    zemSetupData* setup = &held;
    setup->ReadTheSetup(image.data(), image.size(), false);
    // False means that the image was read without an error; the blocks are only looked up after
    // that.
    ASSERT_FALSE(setup->GetLastError(nullptr, nullptr));
    auto* sheet = dynamic_cast<zemCustomCalcBlock*>(setup->FindBlock(zemMakeTag("CCAL")));
    ASSERT_NE(nullptr, sheet);
    std::vector<zemCustomCalcLogSetupInfo> logs;
    std::vector<zemCustomCalcBufferInfo> buffers;
    zemCustomCalcReferenceCheck::CollectSetups(setup, logs, buffers);
    ASSERT_EQ(1u, buffers.size());
    EXPECT_EQ(refs::BUFFER_ROWS, buffers[0].rows);

    zemReferenceCheckHost host;
    host.sheets.resize(1);
    host.sheets[0].logs = sheet->logBlocks;
    host.sheets[0].buffers = sheet->rwBufBlocks;
    host.logAnswer = 0;
    // Finds the second log by name instead of assuming its place in the list, and adds 1 because
    // answer 0 means delete.
    for (size_t i = 0; i < logs.size(); ++i)
        if (logs[i].name == refs::SECOND_LOG)
            host.logAnswer = int(i) + 1;
    // If the name were not found, the answer would stay 0 and the block would be deleted instead
    // of replaced.
    ASSERT_NE(0, host.logAnswer);
    zemCustomCalcReferenceCheck check;
    const auto reports = check.Run(host, host, logs, buffers);
    ASSERT_EQ(2u, reports.size());
    EXPECT_NE(host.trace.end(),
              std::find(host.trace.begin(), host.trace.end(), wxString("ask log ") + refs::MISSING_LOG));
    ASSERT_EQ(1u, host.placedLogs.size());
    EXPECT_EQ(wxString(refs::SECOND_LOG), host.placedLogs[0].name);
    ASSERT_EQ(1u, host.placedBuffers.size());
    EXPECT_EQ(0u, host.placedBuffers[0].firstRow);
    // The block ran past its buffer, so it now starts at row 0 and covers all rows the buffer has.
    EXPECT_EQ(refs::BUFFER_ROWS, host.placedBuffers[0].rowCount);
    EXPECT_EQ(1, host.sheets[0].undoClears);
}
