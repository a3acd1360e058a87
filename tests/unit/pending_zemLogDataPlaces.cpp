// Reproduction, not yet in the build: the Log Data view's Reload after the
// logs were renumbered. The view keeps the selection the first read gave it
// (0x80000000 | the log number) and hands it back at every Reload.
#include "zemRecordFixture.h"

#include <zlib.h>

#include "common/logs/CLog.h"
#include "unit/zemLogDataReader.h"

namespace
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
} // namespace

// Used to go wrong: the view chose "Hourly" (log 3); the Data Logs page moved
// "Daily" above it and the setup was uploaded, so "Hourly" is log 4 now; the
// view's Reload read log 3 and showed "Daily" in the view the user opened on
// "Hourly".
TEST_F(LogDataPlacesTest, Reload_ReadsTheLogTheViewShowedAfterTheLogsWereRenumbered)
{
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

    // After the store and the Upload: the unit's logs as the setup now numbers them.
    setup.logs = {Log(3, "Daily"), Log(4, "Hourly")};
    Serve(3, 2.5);
    Serve(4, 1.5);
    std::unique_ptr<zemLog, LogReleaser> reloaded(CLog::Create(0));
    ASSERT_TRUE(zemReadLogData(*unit, setup, *reloaded, selection, title, nullptr));
    EXPECT_EQ(title.utf8_string(), "Hourly");
    ASSERT_EQ(reloaded->GetRowCount(), 1u);
    EXPECT_NE(reloaded->GetRow(0)->GetCellText(0).Find("1.5"), wxNOT_FOUND) << "Hourly's record";
}
