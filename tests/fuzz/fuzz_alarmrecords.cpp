// The alarm log and alarm-details readers, over an in-memory channel to the
// simulated unit, whose counts and record images come from the input: the
// log's info words, the log's length and bytes, then patches (zemFuzzPatch.h)
// to the ten alarm-detail logs, zeros elsewhere.
#include "zemFuzzBudget.h"

#include "zemFuzzPatch.h"
#include "zemFuzzRecordUnit.h"

#include "common/logs/zemEventItem.h"
#include "common/logs/zemLog.h"
#include "unit/zemRecordThreads.h"

int zemFuzzOneInput(const uint8_t* data, size_t size)
{
    zemFuzzInput input(data, size);
    zemFuzzDevice device;
    device.Serve([&](zemSimUnit::State& s) {
        s.alarmLogInfo[0] = uint16_t(input.Take(2));
        s.alarmLogInfo[1] = uint16_t(input.Take(2));
        s.alarmLogInfoThird = uint8_t(input.Take(1));
        s.alarmLog = input.Bytes(input.Take(2));
        s.alarmDetails.assign(kAlarmDetailsLogSize * kAlarmDetailsLogCount, 0);
        const std::vector<uint8_t> patches = input.Rest();
        zemFuzzPatchArea(patches.data(), patches.size(), s.alarmDetails);
    });
    zemFuzzRecordUnit& unit = device.unit;

    std::vector<zemAlarmItem*> items;
    zemReadAlarmLog(unit, items);
    for (zemAlarmItem* item : items)
    {
        item->GetText();
        item->Release();
    }

    std::vector<zemLog*> logs;
    std::vector<wxString> titles;
    zemReadAlarmDetails(unit, logs, titles);
    for (zemLog* log : logs)
        log->Release();
    return 0;
}
