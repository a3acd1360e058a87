// The Log Data view's Reload after the logs were changed on the pages and
// uploaded. The view keeps the selection the first read gave it (0x80000000 |
// the log number) and the name of the log it shows, and hands both back at
// every Reload.
#include "zemRecordFixture.h"

#include <functional>
#include <random>
#include <string>

#include <zlib.h>

#include "common/logs/CLog.h"
#include "unit/zemLogDataReader.h"

namespace zemLogDataPlacesTest
{
class RenumberedLogs : public zemLogDefinitionSource
{
public:
    std::vector<zemLogDefinition> GetLogDefinitions() override { return logs; }
    std::vector<zemLogDefinition> logs;
};

struct LogReleaser
{
    void operator()(zemLog* log) const { log->Release(); }
};

class LogDataPlacesTest : public zemRecordFixture
{
protected:
    void SetUp() override
    {
        zemRecordFixture::SetUp();
        unit->ids.AddId(rows.Row(100, "id_pressure"));
        unit->texts = {{100, "Pressure"}};
    }

public:
    zemLogDefinition Log(uint32_t number, const char* name)
    {
        zemLogDefinition d;
        d.logNumber = number;
        d.name = name;
        d.ids = {unit->ids.FindById(100, 0)};
        return d;
    }
    // One record of a log of one Double: number, time, date, value, CRC-32.
    void Serve(uint8_t log, double value)
    {
        std::vector<uint8_t> r(24, 0);
        PutBe32(r, 0, 1);
        PutTime(r, 4, 8, 15, 0);
        PutDate(r, 8, 1, 6, 25, 0);
        PutBeDouble(r, 12, value);
        PutBe32(r, 20, uint32_t(crc32(0, r.data(), 20)));
        std::lock_guard<std::recursive_mutex> lock(sim.Lock());
        zemSimUnit::State& s = sim.GetState();
        s.logInfo[log] = {{1, 0}};
        s.logRecordSize[log] = 24;
        s.logRecords[log] = r;
    }

    zemIdRows rows;
    RenumberedLogs setup;
};

// The unit's logs after the pages' change and its Upload, each log serving
// one record of its own value; what the Reload of the view on "Hourly"
// (log 3, value 1.5) then shows.
struct ReloadRoad
{
    const char* name;
    std::function<void(LogDataPlacesTest&)> change;
    const char* title; // empty: nothing read
    const char* value;
    const char* told;
};
} // namespace zemLogDataPlacesTest

using namespace zemLogDataPlacesTest;

// Used to go wrong: the view chose "Hourly" (log 3); the Data Logs page moved
// "Daily" above it and the setup was uploaded, so "Hourly" is log 4 now; the
// view's Reload read log 3 and showed "Daily" in the view the user opened on
// "Hourly".
TEST_F(LogDataPlacesTest, Table_ReloadReadsTheLogTheViewShowed)
{
    const ReloadRoad roads[] = {
        {"nothing changed", [](LogDataPlacesTest&) {}, "Hourly", "1.5", ""},
        {"Daily moved above Hourly",
         [](LogDataPlacesTest& f) {
             f.setup.logs = {f.Log(3, "Daily"), f.Log(4, "Hourly")};
             f.Serve(3, 2.5);
             f.Serve(4, 1.5);
         },
         "Hourly", "1.5", ""},
        // The view's log has gone: it is told, and no other log is read.
        {"Hourly deleted, Daily moved up",
         [](LogDataPlacesTest& f) {
             f.setup.logs = {f.Log(3, "Daily")};
             f.Serve(3, 2.5);
         },
         "", "", "Error: Log could not be found!"},
        {"Hourly deleted", [](LogDataPlacesTest& f) { f.setup.logs = {f.Log(4, "Daily")}; }, "", "",
         "Error: Log could not be found!"},
        // The view names its log by its name, which no log has now.
        {"Hourly renamed",
         [](LogDataPlacesTest& f) {
             f.setup.logs = {f.Log(3, "Hourly 2"), f.Log(4, "Daily")};
         },
         "", "", "Error: Log could not be found!"},
        {"another log named Hourly before it",
         [](LogDataPlacesTest& f) {
             f.setup.logs = {f.Log(2, "Hourly"), f.Log(3, "Hourly"), f.Log(4, "Daily")};
             f.Serve(2, 9.5);
         },
         "Hourly", "1.5", ""},
    };
    for (const ReloadRoad& road : roads)
    {
        SCOPED_TRACE(road.name);
        setup.logs = {Log(3, "Hourly"), Log(4, "Daily")};
        Serve(3, 1.5);
        Serve(4, 2.5);
        zemQuestionRecorder questions;
        questions.Reply(0);
        std::unique_ptr<zemLog, LogReleaser> first(CLog::Create(0));
        int selection = -1;
        wxString title;
        ASSERT_TRUE(zemReadLogData(*unit, setup, *first, selection, title, nullptr));
        ASSERT_EQ(title, "Hourly");

        road.change(*this);
        zemMessageRecorder boxes;
        std::unique_ptr<zemLog, LogReleaser> reloaded(CLog::Create(0));
        const bool read = zemReadLogData(*unit, setup, *reloaded, selection, title, nullptr);
        EXPECT_EQ(read ? title.utf8_string() : std::string(), road.title);
        if (read)
        {
            ASSERT_EQ(reloaded->GetRowCount(), 1u);
            EXPECT_NE(reloaded->GetRow(0)->GetCellText(0).Find(road.value), wxNOT_FOUND);
        }
        EXPECT_EQ(boxes.Boxes().empty() ? std::string() : boxes.Boxes()[0].message.utf8_string(), road.told);
    }
}

// The view on one log of several, across a seeded run of the pages' moves,
// deletions, renames and new logs, each uploaded and followed by a Reload:
// the Reload reads the log the view shows while one of its name is there,
// and says once it has gone.
TEST_F(LogDataPlacesTest, Sweep_ReloadFollowsItsLogAcrossEveryChange)
{
    struct Kept
    {
        int identity; // its records' value
        std::string name;
    };
    std::mt19937 random(20260613);
    auto pick = [&](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(random)); };
    int made = 0;
    auto fresh = [&] { return Kept{made, "Log" + std::to_string(made++)}; };
    std::vector<Kept> logs;
    for (int i = 0; i < 5; ++i)
        logs.push_back(fresh());
    // The unit's logs in slot order, numbered by their slots.
    auto upload = [&] {
        setup.logs.clear();
        for (size_t n = 0; n < logs.size(); ++n)
        {
            setup.logs.push_back(Log(uint32_t(n), logs[n].name.c_str()));
            Serve(uint8_t(n), 0.5 + logs[n].identity);
        }
    };
    upload();
    // The view opened on a log the user picks.
    int selection = -1, shown = -1, reads = 0;
    wxString title;
    auto open = [&] {
        zemQuestionRecorder questions;
        questions.Reply(int(pick(logs.size())));
        std::unique_ptr<zemLog, LogReleaser> first(CLog::Create(0));
        selection = -1;
        title.clear();
        ASSERT_TRUE(zemReadLogData(*unit, setup, *first, selection, title, nullptr));
        for (const Kept& k : logs)
            if (k.name == title.utf8_string())
                shown = k.identity;
    };
    open();
    for (int round = 0; round < 30; ++round)
    {
        SCOPED_TRACE(round);
        bool gone = false;
        for (int edit = int(pick(3)); edit >= 0; --edit)
        {
            const size_t at = pick(logs.size());
            switch (pick(logs.size() > 2 ? 6 : 3))
            {
            case 0: // moved up or down
            case 1:
                std::swap(logs[at], logs[pick(logs.size())]);
                break;
            case 2: // a new log
                logs.insert(logs.begin() + long(pick(logs.size() + 1)), fresh());
                break;
            case 3: // deleted
                gone = gone || logs[at].identity == shown;
                logs.erase(logs.begin() + long(at));
                break;
            case 4: // renamed
                gone = gone || logs[at].identity == shown;
                logs[at].name += "'";
                break;
            default:
                break;
            }
        }
        upload();
        zemMessageRecorder boxes;
        std::unique_ptr<zemLog, LogReleaser> reloaded(CLog::Create(0));
        const bool read = zemReadLogData(*unit, setup, *reloaded, selection, title, nullptr);
        EXPECT_EQ(read, !gone);
        if (read)
        {
            ++reads;
            ASSERT_EQ(reloaded->GetRowCount(), 1u);
            EXPECT_NE(reloaded->GetRow(0)->GetCellText(0).Find(wxString::Format("%g", 0.5 + shown)), wxNOT_FOUND);
        }
        else
        {
            EXPECT_EQ(boxes.Boxes().size(), 1u);
            open();
        }
    }
    EXPECT_GT(reads, 10) << "most rounds read the log again";
}
