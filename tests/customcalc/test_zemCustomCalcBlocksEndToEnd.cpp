// A sheet on a unit of the real plug-in (default offline setup plus a
// one-minute 'LOGS' block and an 'RWBF' block) with a Log Data block and an
// RW-buffer block placed by their commands, run in test mode as the sheet
// page runs it.
#include <gtest/gtest.h>

#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/testmode/zemCustomCalcEmuData.h"
#include "customcalc/testmode/zemCustomCalcLogBlocks.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "zemCalcBlocksFixture.h"
#include "zemCalcEmuTime.h"

namespace
{
class zemCustomCalcBlocksEndToEnd : public zemCalcBlocksFixture
{
protected:
    zemCustomCalcBlocksEndToEnd()
    {
        validation.SetUnit(unit.Get());
        testMode.SetUnit(unit.Get());
        testMode.SetValidation(&validation);
        testMode.SetEmuData(&emuData);
        emuData.SetGenerateLogRecords(true);
        emuData.SetTimeStepOptions(true, false, 60, zemCustomCalcEmuData::STEP_SECONDS);
        emuData.SetTimeDate(zemEmuTime(26, 12, 16, 10));
        blocks.SetTestMode(&testMode);
        blocks.SetEmuData(&emuData);
        logBlocks.Install(&blocks);
    }
    void Put(int row, int column, const wxString& text) { sheet.CreateCell(row, column)->text = text; }

    zemCustomCalcTestMode testMode{&sheet};
    zemCustomCalcValidation validation{&testMode};
    zemCustomCalcEmuData emuData{&testMode};
    zemCustomCalcLogBlocks logBlocks{sheet, testMode, emuData};
};
} // namespace

TEST_F(zemCustomCalcBlocksEndToEnd, ThreeMinuteRuns_FillTheLogRowsAndTheRWCellFollowsSETRWBUFCELL)
{
    zemMessageRecorder boxes;
    Put(0, 0, "7.5");                       // A1
    Put(0, 1, "=SUM(B5:B7)");               // B1: the block's value column
    Put(0, 3, "SETRWBUFCELL(1, 0, 0, A1)"); // D1, an output cell
    sheet.SetEmulationMode(true);

    const zemCustomCalcLogBlock dropped = MinuteBlock(3, 0, 1, 3); // A4:B7, the last 3 records
    ASSERT_EQ(zemCustomCalcBlocks::LogSetupResult::Changed, blocks.SetupLogDataBlock(&dropped, 0, 0));
    dialogs.onRW = [](zemCustomCalcRWBufBlock& block, int) {
        block.columnList = {0}; // Level only: F1:G5, buffer row 0 at G3
        return true;
    };
    ASSERT_TRUE(blocks.InsertRWBuffer(0, 5));
    for (const auto& e : testMode.GetCellErrors())
        ADD_FAILURE() << e.cellName.utf8_string() << ": " << e.message.utf8_string();
    ASSERT_EQ(1u, testMode.EmulatedLogs().size());
    ASSERT_EQ(1u, testMode.EmulatedRWBuffers().size());
    zemCustomCalcEmuLog& log = testMode.EmulatedLogs()[0];
    EXPECT_EQ(2u, log.interval);
    ASSERT_EQ(3u, log.columnSettings.size());
    // The log's first column counts up by one each record.
    log.columnSettings[0].isStatic = false;
    log.columnSettings[0].stepHigh = log.columnSettings[0].stepLow = 1;

    const zemCustomCalcCell* sum = sheet.GetCell(0, 1);
    const zemCustomCalcCell* rwCell = sheet.GetCell(2, 6);
    ASSERT_TRUE(rwCell && rwCell->kind == zemCustomCalcCell::KIND_RW_BUFFER);
    for (int run = 1; run <= 3; ++run)
    {
        SCOPED_TRACE(run);
        testMode.RunEmulationStep();
        ASSERT_TRUE(boxes.Boxes().empty()) << boxes.Boxes()[0].message.utf8_string();
        const zemCustomCalcLogBlock& block = sheet.LogBlocks()[0];
        ASSERT_EQ(3u, block.retrieved.size());
        ASSERT_FALSE(log.records.empty());
        // The rows are the last records, and the sum follows them.
        double expected = 0;
        const size_t shown = std::min<size_t>(3, log.records.size());
        for (size_t i = log.records.size() - shown; i < log.records.size(); ++i)
            expected += log.records[i].values[0];
        if (shown == 3)
        {
            EXPECT_DOUBLE_EQ(expected, sum->value);
        }
        EXPECT_EQ(run == 1 ? 0.0 : 7.5, rwCell->value) << "the write shows at the next run";
    }
    EXPECT_GE(log.records.size(), 3u);
    EXPECT_GT(sum->value, 0.0) << "the values count up";
    EXPECT_NE(zemCustomCalcLogBlocks::PLACEHOLDER_TEXT, sheet.LogBlocks()[0].retrieved[0].Text());
    EXPECT_EQ(7.5, testMode.EmulatedRWBuffers()[0].usedValues[0][0]);
}

TEST_F(zemCustomCalcBlocksEndToEnd, PeriodRows_ARecordATriggerMadeOffAMomentTakesNoMomentsRow)
{
    // The log every five minutes, its records only those a formula triggers
    // at 09:05, 09:07 and 09:16 of the emulated clock. The hour's block
    // (rows from 09:05) shows the 09:10 and 09:20 moments, which have no
    // record, as placeholders, and A1 reads the 09:10 row. Regression: the
    // 09:07 record stood in the 09:10 row, and the 09:16 record in the 09:20
    // row.
    zemMessageRecorder boxes;
    Put(0, 0, "=B6"); // A1: the 09:10 row's value
    Put(0, 2, "IF ((GETMIN() = 5) OR (GETMIN() = 7)) OR (GETMIN() = 16) THEN TRIGGER_LOG_EVENT(\"Minute Log\")");
    sheet.SetEmulationMode(true);
    emuData.SetGenerateLogRecords(false);
    emuData.SetTimeDate(zemEmuTime(26, 12, 16, 9));

    zemCustomCalcLogBlock dropped = MinuteBlock(3, 0, 1, 6); // A4:B10, six moments
    dropped.retrievalMode = zemCustomCalcLogBlocks::MODE_HOURS;
    dialogs.onLog = [](const zemLogBlock&, zemCustomCalcLogBlock& block, int) {
        block.retrievalMode = zemCustomCalcLogBlocks::MODE_HOURS;
        block.periodsBack = 0;
        return true;
    };
    ASSERT_EQ(zemCustomCalcBlocks::LogSetupResult::Changed, blocks.SetupLogDataBlock(&dropped, 0, 0));
    for (const auto& e : testMode.GetCellErrors())
        ADD_FAILURE() << e.cellName.utf8_string() << ": " << e.message.utf8_string();
    ASSERT_EQ(1u, testMode.EmulatedLogs().size());
    zemCustomCalcEmuLog& log = testMode.EmulatedLogs()[0];
    log.interval = 4;

    for (int run = 1; run <= 20; ++run)
        testMode.RunEmulationStep();
    ASSERT_TRUE(boxes.Boxes().empty()) << boxes.Boxes()[0].message.utf8_string();
    ASSERT_EQ(3u, log.records.size());
    const zemCustomCalcLogBlock& block = sheet.LogBlocks()[0];
    ASSERT_EQ(6u, block.retrieved.size());
    const char* placeholder = zemCustomCalcLogBlocks::PLACEHOLDER_TEXT;
    const std::vector<wxString> rows = {"(16/12/26) 09:05.00", placeholder, placeholder,
                                        placeholder,           placeholder, placeholder};
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i], block.retrieved[i].Text()) << "row " << i;
    EXPECT_EQ(zemCustomCalcCell::INVALID_VALUE, sheet.GetCell(0, 0)->value);
}
