/*
 * Runs the alarm log and alarm details reads, and a thread that lends a memory block, against a
 * simulated unit. The tests build big-endian records byte by byte, place them in the simulator's
 * state under its lock, start the read, and compare the resulting objects with the request codes
 * the unit received. Failure and cancel cases also check the messages shown to the user and that
 * allocated blocks are given back. Objects handed over by a read are held by the fixtures, which
 * release them at the end of the test.
 */
#include "zemRecordFixture.h"

#include "common/logs/CLog.h"
#include "ids/zemStatusBits.h"

namespace
{
std::vector<uint8_t> Alarm(uint32_t text, uint16_t state, uint16_t cls, uint32_t number, uint16_t id = 0,
                           uint16_t element = 0)
{
    // The rest of the record stays zero, so both value lists start with a count of 0 until
    // AddValue appends to them.
    std::vector<uint8_t> r(kAlarmLogRecordSize, 0);
    PutBe32(r, 0, text);
    PutBe16(r, 4, state);
    PutBe16(r, 6, cls);
    PutBe32(r, 8, number);
    PutBe16(r, 12, id);
    PutBe16(r, 14, element);
    PutTime(r, 20, 12, 30, 45);
    // The activation is 15 December 2024, 12:30:45 and 50 hundredths, which the reader turns into
    // 500 milliseconds. The hundredths are the last of the date's four bytes, at offset 27.
    PutDate(r, 24, 15, 12, 24, 50);
    PutTime(r, 28, 13, 0, 0);
    PutDate(r, 32, 16, 12, 24, 0);
    PutBe32(r, 520, 77);
    PutBe32(r, 524, 78);
    return r;
}

// Edge 0 is the activation, 1 the deactivation.
void AddValue(std::vector<uint8_t>& r, int edge, uint16_t id, double value)
{
    // Each edge has a count, twenty id slots of 4 bytes and twenty values of 8 bytes. For the
    // activation the ids run from 38 to 118 and the values from 118 to 278, where the deactivation
    // count begins; its values end at 520, where the two references start.
    const size_t countAt = edge ? 278 : 36, idsAt = edge ? 280 : 38, valuesAt = edge ? 360 : 118;
    // The count already in the record picks the next free slot, so repeated calls append in order.
    const uint16_t n = uint16_t(r[countAt] << 8 | r[countAt + 1]);
    PutBe16(r, idsAt + 4 * n, id);
    PutBeDouble(r, valuesAt + 8 * n, value);
    PutBe16(r, countAt, uint16_t(n + 1));
}

// Gives the unit a small id dictionary and text table, and offers Serve to load the simulated
// alarm log and Read to fetch it. Tests that need an id or text beyond these add it themselves.
class AlarmReadTest : public zemRecordFixture
{
protected:
    void SetUp() override
    {
        zemRecordFixture::SetUp();
        zemFCIdManager& m = unit->ids;
        m.AddId(rows.Row(100, "id_pressure"));
        m.AddId(rows.Row(101, "id_temperature"));
        m.AddId(rows.Row(4448, "id_status_4448", ZEM_TYPE_ULONG));
        // An id with elements; element 3 is registered separately below so that an alarm can refer
        // to it.
        zemIdDefinition array = rows.Row(300, "id_array", ZEM_TYPE_USHORT, 0, 2, 5);
        m.AddId(array);
        m.AddElementId(3, array);
        unit->texts = {{100, "Pressure"}, {101, "Temperature"}, {500, "High pressure"}, {501, "Array alarm"}};
    }

    // Serves the records as the unit's alarm log; `infoCount` is what "EI" reports.
    void Serve(const std::vector<std::vector<uint8_t>>& records, uint16_t infoCount, uint16_t blockCount)
    {
        // The simulator answers requests from this same state, so it is changed under the lock.
        std::lock_guard<std::recursive_mutex> lock(sim.Lock());
        zemSimUnit::State& s = sim.GetState();
        s.alarmLogInfo[1] = infoCount;
        // The log starts with a two-byte count, followed by the records. That count is set apart
        // from the number of records and from infoCount, so a test can make them disagree.
        s.alarmLog.assign(2, 0);
        PutBe16(s.alarmLog, 0, blockCount);
        for (const auto& r : records)
            s.alarmLog.insert(s.alarmLog.end(), r.begin(), r.end());
    }

    std::vector<zemAlarmItem*> Read(bool expectOk = true)
    {
        std::vector<zemAlarmItem*> items;
        EXPECT_EQ(expectOk, zemReadAlarmLog(*unit, items));
        // The caller owns what the read hands over. Keeping the items here lets tests use plain
        // pointers and still have each one released.
        for (zemAlarmItem* item : items)
            held.emplace_back(item);
        return items;
    }

    struct Releaser
    {
        void operator()(zemAlarmItem* item) const { item->Release(); }
    };
    zemIdRows rows;
    // Derived members are destroyed before the base fixture, so the items are released while the
    // base's unit still exists.
    std::vector<std::unique_ptr<zemAlarmItem, Releaser>> held;
};
} // namespace

TEST_F(AlarmReadTest, ReadsActiveAndClearedAlarmsInTheCommandOrder)
{
    std::vector<uint8_t> active = Alarm(500, 1, 7, 11, 100);
    AddValue(active, 0, 100, 2.5);
    AddValue(active, 0, 101, -4.0);
    // The deactivation value is filled in although the state is 1, which shows that both lists are
    // read whatever the state.
    AddValue(active, 1, 101, 8.0);
    std::vector<uint8_t> cleared = Alarm(500, 2, 0, 12, 100);
    Serve({active, cleared}, 2, 2);

    std::vector<zemAlarmItem*> items = Read();
    ASSERT_EQ(2u, items.size());
    // The order of one read: ask for the log information, allocate a block, have the unit copy the
    // alarms into it, wait until it is ready, read it and give it back.
    const std::vector<std::string> expected = {"EI", "MA", "EG", "MQ", "MR", "MD"};
    EXPECT_EQ(expected, CodesFrom("EI"));
    EXPECT_EQ(0u, sim.BlockCount());
    ASSERT_EQ(1u, host.titles.size());
    EXPECT_EQ("Reading Alarm Log...", host.titles[0]);
    EXPECT_EQ(0x2F, host.styles[0]);

    zemAlarmItem* a = items[0];
    EXPECT_EQ(11u, a->GetNumber());
    EXPECT_EQ(1u, a->GetState());
    EXPECT_EQ(4u, a->GetClass()); // class 7 is unknown
    EXPECT_EQ("High pressure", a->GetText());
    EXPECT_EQ("preset_data", a->GetGroupText());
    EXPECT_EQ(wxDateTime(15, wxDateTime::Dec, 2024, 12, 30, 45, 500), a->GetActivationTime());
    // The record does hold a deactivation date, 16 December, but state 1 means the alarm is still
    // active, so the item must not show it.
    EXPECT_FALSE(a->GetDeactivationTime().IsValid());
    EXPECT_EQ(77u, a->GetOnRef());
    EXPECT_EQ(78u, a->GetOffRef());
    zemAlarmValueList on = a->GetActivationValues();
    ASSERT_EQ(2u, on.size());
    EXPECT_EQ(100, on[0]->GetIdNumber());
    EXPECT_EQ("Pressure", on[0]->GetName());
    EXPECT_DOUBLE_EQ(2.5, on[0]->GetDouble());
    EXPECT_DOUBLE_EQ(-4.0, on[1]->GetDouble());
    ASSERT_EQ(1u, a->GetDeactivationValues().size());
    EXPECT_DOUBLE_EQ(8.0, a->GetDeactivationValues()[0]->GetDouble());

    zemAlarmItem* b = items[1];
    // State 2 in the record, a cleared alarm, becomes 0 in the item.
    EXPECT_EQ(0u, b->GetState());
    EXPECT_EQ(0u, b->GetClass());
    EXPECT_EQ(wxDateTime(16, wxDateTime::Dec, 2024, 13, 0, 0, 0), b->GetDeactivationTime());
    // The value records outlive the thread: the unit keeps them.
    EXPECT_EQ(3u, unit->kept.size());
}

TEST_F(AlarmReadTest, EndOfListMarkersDropTheRestAndSucceed)
{
    struct Case
    {
        const char* what;
        uint32_t text;
        uint16_t state;
        uint8_t hundredths;
    } cases[] = {{"text id 0", 0, 1, 0}, {"state 0", 500, 0, 0}, {"no date", 500, 1, 0xFF}};
    // Each marker is tried twice: between two valid records, where the valid third one must be
    // dropped too, and as the sole record, where the read still succeeds with an empty list.
    for (const Case& c : cases)
    {
        std::vector<uint8_t> first = Alarm(500, 1, 0, 1);
        std::vector<uint8_t> end = Alarm(c.text, c.state, 0, 2);
        // Offset 27 is the last byte of the activation date; 0xFF there marks the date as missing.
        end[27] = c.hundredths;
        Serve({first, end, Alarm(500, 1, 0, 3)}, 3, 3);
        EXPECT_EQ(1u, Read().size()) << c.what;
        Serve({end}, 1, 1);
        EXPECT_TRUE(Read().empty()) << c.what;
    }
}

TEST_F(AlarmReadTest, DetailTextsComeFromStatusBitsAndElementsGetTheirNumber)
{
    zemIdType* status = unit->ids.FindById(4448, 0);
    std::vector<zemStatusMask*> masks = zemStatusMask::GetStatusMasks(status);
    ASSERT_GE(masks.size(), 2u);
    // The bits and text id are copied out first because the masks are deleted right after.
    const uint32_t maskBits = masks[1]->GetMask(), maskText = masks[1]->GetTextId();
    for (zemStatusMask* m : masks)
        delete m;
    unit->texts[maskText] = "Bit text";

    std::vector<uint8_t> matched = Alarm(500, 1, 5, 1, 4448);
    // Offset 16 holds the status bits that are matched against the id's masks to find a more
    // precise text.
    PutBe32(matched, 16, maskBits);
    std::vector<uint8_t> unmatched = Alarm(500, 1, 5, 2, 4448);
    // These bits lead to no detail text, so the item falls back on the text of the alarm itself,
    // 500.
    PutBe32(unmatched, 16, 0x40000000);
    std::vector<uint8_t> element = Alarm(501, 1, 1, 3, 300, 3);
    Serve({matched, unmatched, element}, 3, 3);

    std::vector<zemAlarmItem*> items = Read();
    ASSERT_EQ(3u, items.size());
    EXPECT_EQ("Bit text", items[0]->GetText());
    EXPECT_EQ(5u, items[0]->GetClass());
    EXPECT_EQ("High pressure", items[1]->GetText());
    // Elements count from 0 in the record and from 1 for the user, so element 3 is shown as 4.
    EXPECT_EQ("Array alarm.4", items[2]->GetText());
}

TEST_F(AlarmReadTest, ValueListsStopAtTwentyAndAtAnUnknownId)
{
    std::vector<uint8_t> many = Alarm(500, 1, 0, 1);
    // The tables have twenty slots, so later entries spill past them: ids 20 to 24 land on the
    // first values from offset 118. Value 19 lies at 270 to 277 and stays intact, which is why the
    // check below uses it.
    for (int i = 0; i < 25; ++i)
        AddValue(many, 0, 100, i);
    std::vector<uint8_t> unknown = Alarm(500, 1, 0, 2);
    AddValue(unknown, 0, 100, 1);
    AddValue(unknown, 0, 999, 2); // not in the dictionary
    // This id is in the dictionary, but it follows the unknown one, so the list has already ended
    // with a single value.
    AddValue(unknown, 0, 101, 3);
    Serve({many, unknown}, 2, 2);

    std::vector<zemAlarmItem*> items = Read();
    ASSERT_EQ(2u, items.size());
    EXPECT_EQ(20u, items[0]->GetActivationValues().size());
    EXPECT_DOUBLE_EQ(19.0, items[0]->GetActivationValues()[19]->GetDouble());
    EXPECT_EQ(1u, items[1]->GetActivationValues().size());
}

TEST_F(AlarmReadTest, ACountAboveTheAllocatedRecordsIsCut)
{
    // The log information promises one record and the block claims 60000. Memory was requested for
    // one, so one is read.
    Serve({Alarm(500, 1, 0, 1), Alarm(500, 1, 0, 2)}, 1, 60000);
    EXPECT_EQ(1u, Read().size());
}

TEST_F(AlarmReadTest, DeviceFailuresAreReportedAndGiveTheMemoryBack)
{
    struct Case
    {
        const char* code;
        const char* message;
    } cases[] = {{"EI", "Error reading alarm log information!"},
                 {"MA", "Error allocating data in the flow computer!"},
                 {"EG", "Error copying alarms!"},
                 {"MQ", "Error waiting for buffer ready!"},
                 {"MR", "Error reading alarm buffer!"}};
    for (const Case& c : cases)
    {
        Serve({Alarm(500, 1, 0, 1)}, 1, 1);
        sim.InjectFault({c.code, zemSimUnit::FaultKind::ErrorByte, 3, 1});
        // A list that already holds an entry shows that a failed read neither clears nor extends
        // it.
        std::vector<zemAlarmItem*> items = {nullptr};
        EXPECT_FALSE(zemReadAlarmLog(*unit, items)) << c.code;
        EXPECT_EQ(1u, items.size()) << "the caller's list stays as it was";
        EXPECT_EQ(c.message, host.errors.back()) << c.code;
        // Memory is given back once it was allocated (the failed "MA" gave none).
        const std::vector<std::string> codes = Codes();
        const bool allocated = std::string(c.code) != "EI" && std::string(c.code) != "MA";
        EXPECT_EQ(allocated, codes.back() == "MD") << c.code;
        EXPECT_EQ(allocated ? 1 : 0, std::count(codes.begin(), codes.end(), "MD")) << c.code;
        // Faults and recorded requests last beyond a read, so both are cleared to keep the next
        // case's codes its own.
        sim.ClearFaults();
        sim.ClearRequests();
    }
    EXPECT_TRUE(boxes.Boxes().empty()) << "failures in the thread show in the progress window only";
}

TEST_F(AlarmReadTest, AbortEndsWithNothingHandedOver)
{
    Serve({Alarm(500, 1, 0, 1)}, 1, 1);
    // The cancel is in place before the run's first step.
    host.cancelFirst = true;
    std::vector<zemAlarmItem*> items;
    EXPECT_FALSE(zemReadAlarmLog(*unit, items));
    EXPECT_TRUE(items.empty());
    // Cancelled before the channel opened: the unit is asked nothing, and
    // the user who cancelled is told nothing.
    EXPECT_TRUE(Codes().empty());
    EXPECT_TRUE(boxes.Boxes().empty());
}

// The channel used to open on the window's thread before the run; it opens as
// the run's first step, and a failed opening is still told in a box.
TEST_F(AlarmReadTest, FailuresBeforeTheReadAreShownInABox)
{
    // A null unit info stands for a unit without a channel. Swapping it in and later swapping
    // again restores the original pointer, so set and reset are the same action.
    zemUnitInfo* spare = nullptr;
    zemUnitInfo* deaf = new zemSimUnitInfo(1); // nobody listens there
    const struct
    {
        const char* failure;
        std::function<void()> set, reset;
        // True where the run gets as far as the progress window; the first two cases are refused
        // before it opens.
        bool runs;
        const char* message;
    } cases[] = {
        {"setup", [&] { unit->setupReadable = false; }, [&] { unit->setupReadable = true; }, false,
         "Error reading setup!"},
        {"no channel", [&] { std::swap(unit->info, spare); }, [&] { std::swap(unit->info, spare); }, false,
         "Error connecting to the unit!"},
        {"nobody listens", [&] { std::swap(unit->info, deaf); }, [&] { std::swap(unit->info, deaf); }, true,
         "Error opening the communications to the unit!"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.failure);
        host.titles.clear();
        // Boxes add up over the cases, so each case checks that exactly one was added.
        const size_t before = boxes.Boxes().size();
        std::vector<zemAlarmItem*> items;
        c.set();
        EXPECT_FALSE(zemReadAlarmLog(*unit, items));
        c.reset();
        EXPECT_TRUE(items.empty());
        EXPECT_EQ(c.runs, !host.titles.empty()) << "only the opening runs under the progress window";
        ASSERT_EQ(before + 1, boxes.Boxes().size());
        EXPECT_EQ(c.message, boxes.Boxes().back().message);
    }
    EXPECT_TRUE(Codes().empty());
    // The last reset swapped the pointers back, so this deletes the unreachable unit info and
    // leaves the unit its own.
    delete deaf;
}

namespace
{
// Alarm-details area: ten logs, each with records before and after its trigger.
class AlarmDetailsTest : public AlarmReadTest
{
protected:
    // The image of all ten logs. A log left at zero counts as unused.
    std::vector<uint8_t> area = std::vector<uint8_t>(kAlarmDetailsLogSize * kAlarmDetailsLogCount, 0);

    size_t Log(int l) const { return size_t(l) * kAlarmDetailsLogSize; }
    size_t Record(int l, bool after, int r) const
    {
        // Within a log, the records before the trigger start at 8 and those after it at 20232.
        // Each group has its count in the four bytes before it, at 4 and at 20228.
        return Log(l) + (after ? 20232 : 8) + size_t(r) * kAlarmDetailsRecordSize;
    }
    // Writes the time, date and value count of a record, then its ids and values. From offset 14,
    // 55 ids of 4 bytes end at 234, where the values begin.
    void SetRecord(size_t at, int day, const std::vector<std::pair<uint16_t, double>>& values)
    {
        PutTime(area, at + 4, 10, 0, 0);
        PutDate(area, at + 8, day, 3, 25, 0);
        PutBe16(area, at + 12, uint16_t(values.size()));
        for (size_t k = 0; k < values.size(); ++k)
        {
            PutBe16(area, at + 14 + 4 * k, values[k].first);
            PutBeDouble(area, at + 234 + 8 * k, values[k].second);
        }
    }
    std::vector<zemLog*> ReadDetails(std::vector<wxString>& titles)
    {
        {
            // The inner braces end the lock before the read starts, so it is not held while the
            // simulator has to answer.
            std::lock_guard<std::recursive_mutex> lock(sim.Lock());
            sim.GetState().alarmDetails = area;
        }
        std::vector<zemLog*> logs;
        EXPECT_TRUE(zemReadAlarmDetails(*unit, logs, titles));
        for (zemLog* log : logs)
            logsHeld.emplace_back(log);
        return logs;
    }
    struct LogReleaser
    {
        void operator()(zemLog* log) const { log->Release(); }
    };
    std::vector<std::unique_ptr<zemLog, LogReleaser>> logsHeld;
};
} // namespace

TEST_F(AlarmDetailsTest, BuildsTenLogsWithColumnsSeparatorAndRows)
{
    PutBe32(area, Log(0), 7);
    PutBe32(area, Log(0) + 4, 2);
    // Log 0 gets the number 7 for its title, two records before the trigger and one after it.
    PutBe32(area, Log(0) + 20228, 1);
    PutBe16(area, Log(0) + 40460, 100);
    SetRecord(Record(0, false, 0), 1, {{100, 1.5}, {101, 2.0}});
    SetRecord(Record(0, false, 1), 2, {{100, 3.0}, {101, 4.0}});
    area[Record(0, false, 1) + 11] = 0xFF; // no date: a row without cells
    SetRecord(Record(0, true, 0), 3, {{100, 5.0}, {101, 6.0}});

    std::vector<wxString> titles;
    std::vector<zemLog*> logs = ReadDetails(titles);
    ASSERT_EQ(10u, logs.size());
    ASSERT_EQ(10u, titles.size());
    const std::vector<std::string> expected = {"MA", "ET", "MQ", "MR", "MD"};
    EXPECT_EQ(expected, CodesFrom("MA"));
    EXPECT_EQ(0u, sim.BlockCount());
    EXPECT_EQ("Alarm Details: 7", titles[0]);
    EXPECT_EQ("No data", titles[1]);

    zemLog* log = logs[0];
    ASSERT_EQ(2u, log->GetColumnCount());
    EXPECT_EQ("Pressure", log->GetColumnName(0));
    EXPECT_EQ("Temperature", log->GetColumnName(1));
    // Two rows before the trigger, the separator and one row after it make four.
    ASSERT_EQ(4u, log->GetRowCount());
    EXPECT_EQ("1.50000", log->GetRow(0)->GetCellText(0));
    EXPECT_EQ("2.00000", log->GetRow(0)->GetCellText(1));
    EXPECT_EQ(1u, log->GetRow(1)->GetNumber());
    EXPECT_EQ("Nothing", log->GetRow(1)->GetCellText(0)); // the log's text for a missing cell
    // The separator has no time and shows blanks, unlike row 1, which is a record with its cells
    // missing.
    EXPECT_FALSE(log->GetRow(2)->GetTime().IsValid());
    EXPECT_EQ("  ", log->GetRow(2)->GetCellText(1));
    // Numbering starts again after the separator, so the first record after the trigger is row 0
    // of its group.
    EXPECT_EQ(0u, log->GetRow(3)->GetNumber());
    EXPECT_EQ("5.00000", log->GetRow(3)->GetCellText(0));
    EXPECT_EQ(wxDateTime(3, wxDateTime::Mar, 2025, 10, 0, 0), log->GetRow(3)->GetTime());

    // An unused log keeps only the separator row.
    EXPECT_EQ(0u, logs[1]->GetColumnCount());
    EXPECT_EQ(1u, logs[1]->GetRowCount());
}

TEST_F(AlarmDetailsTest, CountsFromTheUnitAreBounded)
{
    PutBe16(area, Log(0) + 40460, 100);
    // None of these counts could be true. Records are limited to 30 on each side of the trigger
    // and columns to the 55 values a record can hold, giving 30 + 1 + 30 = 61 rows.
    PutBe32(area, Log(0) + 4, 0xFFFFFFFF);
    PutBe32(area, Log(0) + 20228, 1000);
    PutBe16(area, Record(0, false, 0) + 12, 0xFFFF);
    std::vector<wxString> titles;
    std::vector<zemLog*> logs = ReadDetails(titles);
    ASSERT_EQ(10u, logs.size());
    EXPECT_EQ(55u, logs[0]->GetColumnCount());
    EXPECT_EQ(30u + 1u + 30u, logs[0]->GetRowCount());
}

TEST_F(AlarmDetailsTest, FailuresGiveTheMemoryBack)
{
    // These three requests all come after the allocation, so each failure has a block to give
    // back.
    for (const char* code : {"ET", "MQ", "MR"})
    {
        sim.InjectFault({code, zemSimUnit::FaultKind::ErrorByte, 3, 1});
        std::vector<zemLog*> logs;
        std::vector<wxString> titles;
        EXPECT_FALSE(zemReadAlarmDetails(*unit, logs, titles)) << code;
        EXPECT_TRUE(logs.empty() && titles.empty());
        EXPECT_EQ(0u, sim.BlockCount()) << code;
        sim.ClearFaults();
    }
    const std::vector<wxString> expected = {"Error copying alarm details", "Error waiting for buffer ready!",
                                            "Error reading alarm buffer!"};
    // Comparing the whole list proves that each failure gave one message, in the order of the
    // loop.
    EXPECT_EQ(expected, host.errors);
}

namespace
{
// Lends the unit a block to record into, as the process monitor's start does.
class LendingThread : public zemRecordThread
{
public:
    using zemRecordThread::zemRecordThread;

protected:
    bool Run() override
    {
        zemMemoryHandle* block = AllocateBlock(64);
        if (!block)
            return false;
        // The block is lent before the start is requested, so that a refused or aborted start
        // still runs ProcMonFinish before the block is freed.
        LendBlock([](zemComms& c) { c.ProcMonFinish(); });
        return m_channel->ProcMonStart(block, nullptr);
    }
};
} // namespace

// A block the unit goes on using is the caller's only after a run that ended
// well; on every other end the use is finished and the block given back on
// the thread, a cancel included.
TEST_F(zemRecordFixture, LentBlock_IsTheCallersOnlyAfterARunThatEndsWell)
{
    const struct
    {
        const char* name;
        std::function<void()> arrange;
        bool lent;
        // PS starts the recording and PF finishes it. In both failing cases PF comes before MD,
        // because the unit must stop using the block before it is given back.
        std::vector<std::string> codes;
    } cases[] = {
        {"ends well", [] {}, true, {"MA", "PS"}},
        {"the start refused",
         [&] {
             sim.InjectFault({"PS", zemSimUnit::FaultKind::ErrorByte, 3});
         },
         false,
         {"MA", "PS", "PF", "MD"}},
        {"aborted at a silent start",
         [&] {
             sim.InjectFault({"PS", zemSimUnit::FaultKind::Stall, 0});
             // The unit leaves the start unanswered, so the cancel after 100 ms is what ends the
             // run.
             host.cancelAfterMs = 100;
         },
         false,
         {"MA", "PS", "PF", "MD"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        sim.ClearFaults();
        sim.ClearRequests();
        // Clears the cancel of an earlier case before arrange sets the new one.
        host.cancelAfterMs = -1;
        c.arrange();
        // The case that ends well leaves its block in the unit, so counts are compared with this
        // starting value and not with 0.
        const size_t before = sim.BlockCount();
        zemComms* channel = unit->GetUnitInfo()->GetComms();
        std::unique_ptr<zemMemoryHandle> lent;
        {
            LendingThread thread(*unit);
            EXPECT_EQ(c.lent, zemRunThreadOnChannel(channel, thread, "Lending", zemChannelOpening::OpenFirst));
            // The handle is taken while the thread object still exists and belongs to this test
            // from here on; it is null when the run failed.
            lent.reset(thread.TakeLentBlock());
        }
        channel->Close();
        channel->Release();
        EXPECT_EQ(c.lent, lent != nullptr);
        EXPECT_EQ(c.lent ? before + 1 : before, sim.BlockCount());
        EXPECT_EQ(c.codes, Codes());
        if (lent)
        {
            std::lock_guard<std::recursive_mutex> lock(sim.Lock());
            EXPECT_TRUE(sim.HasBlock(lent->deviceAddress)) << "the unit records into it";
        }
    }
    host.cancelAfterMs = -1;
}
