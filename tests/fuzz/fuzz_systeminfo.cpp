// The system-information read, over an in-memory channel to the simulated
// unit, whose block is the input.
#include "zemFuzzBudget.h"

#include "zemFuzzRecordUnit.h"

#include "common/plugin/zemSystemInfoBlock.h"

int zemFuzzOneInput(const uint8_t* data, size_t size)
{
    zemFuzzDevice device;
    device.Serve([&](zemSimUnit::State& s) { s.systemInfo.assign(data, data + size); });
    zemComms* channel = new zemFuzzChannel(device.sim);
    zemSystemInfoBlock info;
    if (channel->Open() && info.ReadFromUnit(channel))
    {
        info.GetUInt32("software.setup.size");
        info.GetDouble("software.versions.main.firmware");
        for (const wxString& name : info.GetNames())
            info.GetType(name);
        zemSystemInfoBlock copy(info);
    }
    channel->Close();
    channel->Release();
    return 0;
}
