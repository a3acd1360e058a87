// The data-log reader, over an in-memory channel to the simulated unit,
// whose record count, record size and records come from the input.
#include "zemFuzzBudget.h"

#include "zemFuzzRecordUnit.h"

#include "common/logs/CLog.h"
#include "unit/zemLogDataReader.h"

namespace
{
class OneLog : public zemLogDefinitionSource
{
public:
    explicit OneLog(zemFuzzRecordUnit& unit) : m_unit(unit) {}
    std::vector<zemLogDefinition> GetLogDefinitions() override
    {
        zemLogDefinition d;
        d.logNumber = 3;
        d.name = "Hourly";
        d.ids = m_unit.LoggedIds();
        return {d};
    }

private:
    zemFuzzRecordUnit& m_unit;
};
} // namespace

int zemFuzzOneInput(const uint8_t* data, size_t size)
{
    zemFuzzInput input(data, size);
    zemFuzzDevice device;
    device.Serve([&](zemSimUnit::State& s) {
        // A unit that really holds millions of records takes as long to read
        // as it claims (the user can cancel); the fuzzed unit holds a few.
        const uint32_t count = input.Take(4) % 4096;
        s.logInfo[3] = {{count, input.Take(4)}};
        s.logRecordSize[3] = input.Take(2);
        s.logRecords[3] = input.Rest();
    });
    zemFuzzRecordUnit& unit = device.unit;
    OneLog setup(unit);
    zemLog* log = CLog::Create(0);
    int selection = -1;
    wxString title;
    zemReadLogData(unit, setup, *log, selection, title, nullptr);
    for (uint32_t row = 0; row < log->GetRowCount() && row < 50; ++row)
        for (uint32_t column = 0; column < log->GetColumnCount(); ++column)
            log->GetRow(row)->GetCellText(column);
    log->Release();
    return 0;
}
