/*
 * Stores the sample setup in the simulated unit, connects to it and reads back what a user would
 * look at. The setup is checked first: its stream, machine type, log block and buffer blocks.
 * After that the unit itself is asked for its log, alarms, audit records, buffers and live values.
 * The one test runs in a single pass on the fixture's connection, so each later read depends on
 * the store and connect at its start. Expected values come partly from zemSimSample's own
 * constants and partly from literals written here.
 */
#include "zemLiveDataFixture.h"

#include "common/logs/CLog.h"
#include "setup/zemBuffersBlock.h"
#include "setup/zemLogBlock.h"
#include "ui/page/zemStreamPageTable.h"
#include "unit/zemAuditLogThread.h"
#include "unit/zemLogDataReader.h"
#include "zemSimSample.h"

namespace
{
using zemSimSampleTest = zemLiveDataFixture;

// Lets unique_ptr give a log back through Release instead of delete, also when a failed ASSERT
// leaves the test early.
struct LogReleaser
{
    void operator()(zemLog* log) const { log->Release(); }
};
} // namespace

// Regression: the simulated unit served an empty setup, so a user trying the
// program found no stream, alarms, logs, buffers or live values.
TEST_F(zemSimSampleTest, Sample_IsASetupThePlugInReadsWithRecordsBuffersAndValues)
{
    ZEM_REQUIRE_GUI(); // reading the setup runs a worker thread
    ASSERT_TRUE(zemSimSample::Store(sim, setup));
    wxString failure, reason;
    // The text after << is evaluated only when Connect fails. The comma operator then runs
    // GetLastError first, so both strings are filled before they are joined.
    ASSERT_TRUE(fc->Connect()) << (fc->GetSetupData()->GetLastError(&failure, &reason),
                                   (failure + ": " + reason).utf8_string());
    EXPECT_FALSE(fc->GetSetupData()->GetLastError(&failure, &reason)) << failure << ": " << reason;
    EXPECT_EQ(1, fc->GetStreamCount());
    EXPECT_EQ("1 Stream Gas Ultrasonic", fc->GetMachineType()->GetName());
    // A new unit's gas settings: "Stream 1" lists its 14 pages.
    const zemStreamPageNeeds needs = zemStreamPagesNeeded(zemReadStreamSelections(fc.get(), 0));
    EXPECT_FALSE(needs.zTable || needs.lineDensityTable || needs.gpa2145);

    zemSetupData* data = fc->GetSetupData();
    const std::vector<zemSetupBlock*> logs = data->FindBlocks({zemMakeTag("LOGS")});
    ASSERT_EQ(1u, logs.size());
    // The pairs are compared as a whole list, so a missing, extra, renamed or reordered buffer
    // fails. A block of another class is left out by the cast.
    std::vector<std::pair<uint16_t, wxString>> buffers;
    for (zemSetupBlock* block : data->FindBlocks({zemMakeTag("RWBF")}))
        if (auto* buffer = dynamic_cast<zemBuffersBlock*>(block))
            buffers.push_back({buffer->GetBufferNumber(), buffer->GetBufferName()});
    EXPECT_EQ((std::vector<std::pair<uint16_t, wxString>>{{1, "Batches"}, {2, "Tank levels"}}), buffers);

    std::unique_ptr<zemLog, LogReleaser> log(CLog::Create(0));
    int selection = -1;
    wxString title;
    ASSERT_TRUE(zemReadLogData(*fc, *fc, *log, selection, title, nullptr));
    EXPECT_EQ("Hourly", title);
    // The row count is asserted first because row 23, the 24th record, is read next.
    ASSERT_EQ(zemSimSample::kLogRecords, log->GetRowCount());
    EXPECT_EQ(wxDateTime(15, wxDateTime::Dec, 2026, 23, 0, 0), log->GetRow(23)->GetTime());
    // Find looks for the number anywhere in the cell, so other text around it does not matter.
    EXPECT_NE(wxNOT_FOUND, log->GetRow(23)->GetCellText(0).Find("157.5")) << log->GetRow(23)->GetCellText(0);

    std::vector<zemAlarmItem*> alarms;
    ASSERT_TRUE(fc->ReadAlarmLog(alarms));
    // An EXPECT, not an ASSERT: with a wrong count the test goes on to the loop that releases the
    // alarms.
    EXPECT_EQ(2u, alarms.size());
    for (zemAlarmItem* alarm : alarms)
        alarm->Release();

    // Both logs read back as records, the value change with its attached temperature.
    for (bool power : {false, true})
    {
        zemAuditLogRecords records;
        ASSERT_TRUE(zemReadAuditLog(*fc, power, records)) << host.Dump();
        // The power log holds 2 records and the other 4, which makes the indexes up to 2 below
        // valid.
        ASSERT_EQ(power ? 2u : 4u, records.size());
        EXPECT_EQ(power ? "General: Poweroff" : "General: Powerup", records[0]->Format());
        if (!power)
        {
            EXPECT_EQ("Setup uploaded from the sample.", records[1]->Format());
            EXPECT_EQ(fc->GetIdManager()->FindById(zemSimSample::kFlowId, 0), records[2]->id);
            EXPECT_EQ(180.25, records[2]->GetNewValue().GetDouble());
            ASSERT_EQ(1u, records[2]->values.size());
            EXPECT_EQ(21.5, records[2]->values[0].value.GetDouble());
        }
    }

    for (const zemSimSample::Buffer& b : zemSimSample::kBuffers)
    {
        zemRWBuffer* raw = nullptr;
        ASSERT_TRUE(fc->ReadRWBuffer(b.number, raw)) << b.number;
        // ReadRWBuffer hands out a raw pointer; from here the unique_ptr deletes it, even if a
        // later check fails.
        std::unique_ptr<zemRWBuffer> buffer(raw);
        ASSERT_NE(nullptr, buffer);
        EXPECT_EQ(b.rows, buffer->GetRowCount()) << b.number;
        EXPECT_EQ(wxString(b.name), buffer->GetName());
    }

    // The live area and single ids both answer with the sample's values.
    std::unique_ptr<zemGetDataThread> area = Run(1);
    ASSERT_TRUE(area->IsOk()) << host.Dump();
    zemIdType* flow = fc->GetIdManager()->FindById(zemSimSample::kFlowId, 0);
    ASSERT_NE(nullptr, flow);
    const zemIdValueRecord* fromArea = Find(*area, flow);
    ASSERT_NE(nullptr, fromArea);
    // Both reads are held to the same ValueOf result, so the area and the single id must agree
    // exactly.
    EXPECT_EQ(zemSimSample::ValueOf(zemSimSample::kFlowId, 0), fromArea->value.GetDouble());
    std::unique_ptr<zemGetDataThread> single = Run(0, {flow});
    ASSERT_TRUE(single->IsOk()) << host.Dump();
    ASSERT_EQ(1u, single->GetResults().size());
    EXPECT_EQ(zemSimSample::ValueOf(zemSimSample::kFlowId, 0), single->GetResults()[0]->value.GetDouble());
}
