/*
 * Checks zemReadLogData and zemDecodeLogRecord with log records built byte by byte. Record makes
 * one 30-byte image, Serve places a run of them in the simulated unit as log 3, and the read then
 * picks a log, probes its first and most recent records and fetches the rest in chunks. The
 * selection goes in and out: -1 means no log is chosen yet, and 0x80000000 | number is a kept
 * choice. Tests inject faults at single commands and check the rows, the title, the message and
 * that the unit has no block left allocated.
 */
#include "zemRecordFixture.h"

#include <chrono>

#include <zlib.h>

#include "common/logs/CLog.h"
#include "unit/zemLogDataReader.h"

namespace
{
// The tests add to, edit, clear or replace this list between reads, and the next read sees the
// change.
class FixedLogs : public zemLogDefinitionSource
{
public:
    std::vector<zemLogDefinition> GetLogDefinitions() override { return logs; }
    std::vector<zemLogDefinition> logs;
};

// Lets unique_ptr give a log up through Release instead of delete.
struct LogReleaser
{
    void operator()(zemLog* log) const { log->Release(); }
};

class LogDataTest : public zemRecordFixture
{
protected:
    void SetUp() override
    {
        zemRecordFixture::SetUp();
        zemFCIdManager& m = unit->ids;
        m.AddId(rows.Row(100, "id_pressure"));
        m.AddId(rows.Row(102, "id_flow", ZEM_TYPE_FLOAT));
        m.AddId(rows.Row(103, "id_count", ZEM_TYPE_USHORT));
        unit->texts = {{100, "Pressure"}, {102, "Flow"}, {103, "Count"}};
        // These three ids fix the record layout that Record and Serve rely on: 12 bytes of number,
        // time and date, then 8 + 4 + 2 bytes of values and 4 of CRC, 30 in all. A change to the
        // ids has to be carried into both.
        zemLogDefinition d;
        d.logNumber = 3;
        d.name = "Hourly";
        d.ids = {m.FindById(100, 0), m.FindById(102, 0), m.FindById(103, 0)};
        setup.logs.push_back(d);
    }

    // One record of the three-id log: number, time, date, values, CRC-32.
    static std::vector<uint8_t> Record(uint32_t number, int day, double pressure, uint16_t count)
    {
        std::vector<uint8_t> r(30, 0);
        PutBe32(r, 0, number);
        PutTime(r, 4, 8, 15, 0);
        PutDate(r, 8, day, 6, 25, 0);
        PutBeDouble(r, 12, pressure);
        const float flow = 0.5f;
        uint32_t bits;
        // Copies the float's bit pattern, 0x3F000000 for 0.5, so that it can be stored in
        // big-endian order like the other fields.
        std::memcpy(&bits, &flow, 4);
        PutBe32(r, 20, bits);
        PutBe16(r, 24, count);
        // Covers the 26 bytes before it, so it has to be written last; a test that alters a byte
        // afterwards makes the CRC wrong.
        PutBe32(r, 26, uint32_t(crc32(0, r.data(), 26)));
        return r;
    }

    // The count is what the log information reports, and it is given apart from the records
    // themselves.
    void Serve(const std::vector<std::vector<uint8_t>>& records, uint32_t count)
    {
        // The simulated unit uses this state while it answers, so it is changed under the unit's
        // lock.
        std::lock_guard<std::recursive_mutex> lock(sim.Lock());
        zemSimUnit::State& s = sim.GetState();
        s.logInfo[3] = {{count, 0}};
        s.logRecordSize[3] = 30;
        // Without this a second Serve in the same test would append to the earlier records.
        s.logRecords[3].clear();
        for (const auto& r : records)
            s.logRecords[3].insert(s.logRecords[3].end(), r.begin(), r.end());
    }

    std::unique_ptr<zemLog, LogReleaser> NewLog() { return std::unique_ptr<zemLog, LogReleaser>(CLog::Create(0)); }

    std::vector<wxString> Messages()
    {
        std::vector<wxString> out;
        for (const auto& box : boxes.Boxes())
            out.push_back(box.message);
        return out;
    }

    zemIdRows rows;
    FixedLogs setup;
};
} // namespace

// Of five records the middle three are each skipped for a different reason, a wrong CRC, the
// number 0xFFFFFFFF and an invalid date, so rows 1 and 5 remain.
TEST_F(LogDataTest, ReadsTheOnlyLogWithoutAskingAndSkipsBadRecords)
{
    std::vector<uint8_t> badCrc = Record(2, 2, 9.0, 9);
    badCrc[29] ^= 1;
    // Its CRC is right, so the number alone marks the record as empty.
    std::vector<uint8_t> empty = Record(0xFFFFFFFF, 3, 9.0, 9);
    std::vector<uint8_t> noDate = Record(4, 4, 9.0, 9);
    // Byte 11 is the last of the four date bytes that start at 8.
    noDate[11] = 0xFF;
    noDate[26] = 0; // the CRC no longer matters
    Serve({Record(1, 1, 1.5, 7), badCrc, empty, noDate, Record(5, 5, 2.5, 8)}, 5);

    auto log = NewLog();
    int selection = -1;
    wxString title;
    ASSERT_TRUE(zemReadLogData(*unit, setup, *log, selection, title, nullptr)) << Messages().size();
    EXPECT_EQ(int(0x80000003u), selection);
    EXPECT_EQ("Hourly", title);
    ASSERT_EQ(3u, log->GetColumnCount());
    EXPECT_EQ("Pressure", log->GetColumnName(0)); // no unit text: the label alone
    ASSERT_EQ(2u, log->GetRowCount());
    EXPECT_EQ(1u, log->GetRow(0)->GetNumber());
    EXPECT_EQ(5u, log->GetRow(1)->GetNumber());
    EXPECT_EQ(wxDateTime(5, wxDateTime::Jun, 2025, 8, 15, 0), log->GetRow(1)->GetTime());
    EXPECT_NE(wxNOT_FOUND, log->GetRow(0)->GetCellText(0).Find("1.5"));
    EXPECT_NE(wxNOT_FOUND, log->GetRow(1)->GetCellText(2).Find("8"));

    // After Lr and MA the group Lg, MQ, MR runs three times: for the first record, for the most
    // recent one and for the single chunk that holds all five. MD comes last.
    const std::vector<std::string> expected = {"Lr", "MA", "Lg", "MQ", "MR", "Lg", "MQ", "MR", "Lg", "MQ", "MR", "MD"};
    EXPECT_EQ(expected, CodesFrom("Lr"));
    EXPECT_EQ("Reading Log Data...", host.titles.at(0));
    EXPECT_EQ(0u, sim.BlockCount());
    EXPECT_TRUE(Messages().empty());
}

// Regression: the log choice was a toolkit dialog opened here, which a test
// could answer only through a dialog hook on a display.
TEST_F(LogDataTest, OneOfSeveralLogsIsChosenThroughTheQuestionSeam)
{
    zemLogDefinition daily = setup.logs.front();
    daily.logNumber = 4;
    daily.name = "Daily";
    // "Daily" goes in front, so the reply 1 picks "Hourly", and log 3 is the one that has records.
    setup.logs.insert(setup.logs.begin(), daily);
    Serve({Record(1, 1, 1.5, 7)}, 1);
    zemQuestionRecorder questions;
    questions.Reply(1);

    auto log = NewLog();
    int selection = -1;
    wxString title;
    ASSERT_TRUE(zemReadLogData(*unit, setup, *log, selection, title, nullptr));
    EXPECT_EQ(int(0x80000003u), selection);
    EXPECT_EQ("Hourly", title);
    EXPECT_EQ(1u, log->GetRowCount());
    // Back to -1, or the read would take the log chosen before and not ask again.
    selection = -1;
    auto cancelled = NewLog();
    EXPECT_FALSE(zemReadLogData(*unit, setup, *cancelled, selection, title, nullptr)) << "no reply left: Cancel";
    EXPECT_EQ(0u, cancelled->GetColumnCount());

    // The recorder joins caption, prompt, choices and preselected row with bars. The cancelled
    // question is the same as the answered one.
    const wxString shown = "Select Log...|Please select a log to read:|Daily,Hourly|0";
    EXPECT_EQ((std::vector<wxString>{shown, shown}), questions.Shown());
    EXPECT_TRUE(Messages().empty());
}

// The second chunk carries the remaining 3,500 - 3,413 = 87 records, so the row count shows that
// none is lost or doubled where the chunks meet.
TEST_F(LogDataTest, RecordsComeInChunksThatFillTheBlock)
{
    // 102,400 / 30 = 3,413 records per chunk: 3,500 records take two.
    std::vector<std::vector<uint8_t>> records;
    // The day stays within 1 to 28, so each record has a valid date and none is skipped.
    for (uint32_t i = 0; i < 3500; ++i)
        records.push_back(Record(i, 1 + i % 28, i, uint16_t(i)));
    Serve(records, 3500);
    auto log = NewLog();
    int selection = int(0x80000003u); // a kept choice reads the same log again
    wxString title;
    ASSERT_TRUE(zemReadLogData(*unit, setup, *log, selection, title, nullptr));
    EXPECT_EQ(3500u, log->GetRowCount());
    const std::vector<std::string> codes = Codes();
    EXPECT_EQ(4, std::count(codes.begin(), codes.end(), "Lg")); // two probes, two chunks
}

// A failed chunk counts as a failed read only if no rows came before it.
TEST_F(LogDataTest, AChunkThatFailsKeepsTheRowsReadBeforeIt)
{
    std::vector<std::vector<uint8_t>> records;
    for (uint32_t i = 0; i < 3500; ++i)
        records.push_back(Record(i, 1, i, 1));
    Serve(records, 3500);
    // The last number is how many Lg commands pass before the fault: two probes and the first
    // chunk make 3.
    sim.InjectFault({"Lg", zemSimUnit::FaultKind::ErrorByte, 3, 1, 3}); // the second chunk
    auto log = NewLog();
    int selection = -1;
    wxString title;
    EXPECT_TRUE(zemReadLogData(*unit, setup, *log, selection, title, nullptr));
    EXPECT_EQ(3413u, log->GetRowCount());
    EXPECT_EQ(0u, sim.BlockCount());

    // Only the two probes pass now, so no record is decoded.
    sim.InjectFault({"Lg", zemSimUnit::FaultKind::ErrorByte, 3, 1, 2}); // the first chunk
    auto none = NewLog();
    // The selection still holds log 3 from the read above, so nothing is asked here.
    EXPECT_FALSE(zemReadLogData(*unit, setup, *none, selection, title, nullptr));
    EXPECT_EQ(3u, none->GetColumnCount()) << "columns come before the device is touched";
    EXPECT_EQ(0u, none->GetRowCount());
    EXPECT_TRUE(Messages().empty()) << "the thread reports no message";
    EXPECT_EQ(0u, sim.BlockCount());
}

// Walks through the read's failures in the order it can meet them. Each case breaks one step and
// expects that step's message, an unchanged title and no block left in the unit.
TEST_F(LogDataTest, FailuresAreShownAndFreeEverything)
{
    Serve({Record(1, 1, 1.5, 7)}, 1);
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        const char* message;
    } cases[] = {
        {"setup", [&] { unit->setupReadable = false; }, "Error reading setup!"},
        {"no logs", [&] { setup.logs.clear(); }, "No logs setup!"},
        // Neither its name nor its number: a log of another number is found by its name.
        {"lost log",
         [&] {
             setup.logs[0].logNumber = 4;
             setup.logs[0].name = "Daily";
         },
         "Error: Log could not be found!"},
        {"info",
         [&] {
             sim.InjectFault({"Lr", zemSimUnit::FaultKind::ErrorByte, 3, 1});
         },
         "Error reading log information!"},
        {"first probe",
         [&] {
             // With no count of commands to let pass, the fault hits the first Lg, which belongs
             // to the first record's probe.
             sim.InjectFault({"Lg", zemSimUnit::FaultKind::ErrorByte, 3, 1});
         },
         "Error reading first log record"},
        {"first time",
         [&] {
             sim.InjectFault({"MR", zemSimUnit::FaultKind::ErrorByte, 3, 1});
         },
         "Error reading first log record time/date"},
        {"recent probe",
         [&] {
             // One MQ passes for the first record, so the fault lands in the probe of the most
             // recent one.
             sim.InjectFault({"MQ", zemSimUnit::FaultKind::ErrorByte, 3, 1, 1});
         },
         "Error reading most recent log record"},
        {"recent time",
         [&] {
             sim.InjectFault({"MR", zemSimUnit::FaultKind::ErrorByte, 3, 1, 1});
         },
         "Error reading most recent log record time/date"},
        {"no data",
         [&] {
             // The commands all succeed, but the only record has an invalid date, so neither probe
             // finds a time.
             std::vector<uint8_t> r = Record(1, 1, 1.5, 7);
             r[11] = 0xFF;
             Serve({r}, 1);
         },
         "No valid log data found!"},
    };
    // Some cases edit or clear the logs, so each one starts from this copy.
    const FixedLogs kept = setup;
    for (const Case& c : cases)
    {
        setup = kept;
        unit->setupReadable = true;
        c.arrange();
        auto log = NewLog();
        int selection = int(0x80000003u);
        wxString title = "Hourly"; // the log the view shows, as it asks again
        EXPECT_FALSE(zemReadLogData(*unit, setup, *log, selection, title, nullptr)) << c.what;
        ASSERT_FALSE(boxes.Boxes().empty()) << c.what;
        // The boxes add up over the cases, so only the latest is this case's own.
        EXPECT_EQ(c.message, boxes.Boxes().back().message) << c.what;
        EXPECT_EQ("Hourly", title) << c.what;
        EXPECT_EQ(0u, sim.BlockCount()) << c.what;
        // Faults and records outlast a case; both are put back so that the next one fails only
        // where it means to.
        sim.ClearFaults();
        Serve({Record(1, 1, 1.5, 7)}, 1);
    }
    // The probes run in the read's progress window: one run for each case that reached the unit.
    EXPECT_EQ(std::vector<wxString>(6, "Reading Log Data..."), host.titles);
}

// The log's first commands ran on the window's thread before the read's
// progress window: a silent unit held the window with no cancel.
TEST_F(LogDataTest, ASilentOrSlowUnitBeforeTheReadIsCancelledWithinASecond)
{
    // The fault sits on Lr, the read's first command, so the cancel has to work before any record
    // is fetched.
    Serve({Record(1, 1, 1.5, 7)}, 1);
    for (auto kind : {zemSimUnit::FaultKind::Stall, zemSimUnit::FaultKind::SlowBytes})
    {
        sim.ClearFaults();
        sim.InjectFault({"Lr", kind, 250, -1});
        // Once the unit holds the read at its first command.
        const size_t taken = sim.FaultsTaken();
        // FaultsTaken goes on counting over both kinds of fault, so the cancel waits for one more
        // than were taken before this read.
        host.cancelWhen = [this, taken] { return sim.FaultsTaken() > taken; };
        auto log = NewLog();
        int selection = int(0x80000003u);
        wxString title = "Hourly"; // the log the view shows, as it asks again
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(zemReadLogData(*unit, setup, *log, selection, title, nullptr));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1200));
        EXPECT_TRUE(boxes.Boxes().empty()) << "a cancel is no failure to tell";
        EXPECT_EQ("Hourly", title);
        EXPECT_FALSE(host.cancelWhenMissed);
    }
    host.cancelWhen = nullptr;
    sim.ClearFaults();
}

// The decoder returns the address just past the record whether or not it added a row, which lets a
// caller step through a chunk that contains bad records.
TEST(LogRecordDecode, SkippedRecordsStillAdvance)
{
    zemIdRows rows;
    zemSimRecordUnit unit(1);
    unit.ids.AddId(rows.Row(103, "id_count", ZEM_TYPE_USHORT));
    const std::vector<zemIdType*> ids = {unit.ids.FindById(103, 0)};
    // 12 bytes of number, time and date, 2 for the one value and 4 for the CRC.
    EXPECT_EQ(18u, zemLogRecordSize(ids));
    std::vector<uint8_t> r(18, 0);
    PutBe32(r, 0, 9);
    PutDate(r, 8, 1, 1, 25, 0);
    PutBe16(r, 12, 42);
    PutBe32(r, 14, uint32_t(crc32(0, r.data(), 14)));
    std::unique_ptr<zemLog, LogReleaser> log(CLog::Create(0));
    EXPECT_EQ(r.data() + 18, zemDecodeLogRecord(unit, r.data(), *log, ids));
    ASSERT_EQ(1u, log->GetRowCount());
    EXPECT_EQ(9u, log->GetRow(0)->GetNumber());
    // Byte 15 lies in the CRC, which starts at 14, so the record is now skipped and the log keeps
    // its single row.
    r[15] ^= 0x10;
    EXPECT_EQ(r.data() + 18, zemDecodeLogRecord(unit, r.data(), *log, ids));
    EXPECT_EQ(1u, log->GetRowCount());
}

// The opening runs under the read's own window; its failure is told once.
TEST_F(LogDataTest, AUnitThatDoesNotAnswerTheConnectionIsToldOnceAndAskedNothing)
{
    Serve({Record(1, 1, 1.5, 7)}, 1);
    zemUnitInfo* deaf = new zemSimUnitInfo(1); // nobody listens there
    // The unit's own info is kept in deaf for the length of the read.
    std::swap(unit->info, deaf);
    auto log = NewLog();
    int selection = -1;
    wxString title;
    EXPECT_FALSE(zemReadLogData(*unit, setup, *log, selection, title, nullptr));
    // Swapped back before the delete, so the unit is not left pointing at the info that goes.
    std::swap(unit->info, deaf);
    delete deaf;
    EXPECT_EQ("Reading Log Data...", host.titles.at(0)) << "the opening runs under the progress window";
    EXPECT_EQ(std::vector<wxString>{"Error opening the communications to the unit!"}, Messages());
    EXPECT_TRUE(title.empty());
    EXPECT_EQ(0u, log->GetRowCount());
    // The simulated unit saw no command at all, so the read stopped at the failed opening.
    EXPECT_TRUE(Codes().empty());
}
