#pragma once

#include <cstddef>
#include <vector>

#include <wx/string.h>

#include "customcalc/sheet/zemCustomCalcEmuConfig.h"
#include "customcalc/testmode/zemCustomCalcEmuData.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcSheet.h"

// What the sheet page hands the emulation window: a sheet in emulation mode,
// its test mode and emulated data, no unit. A test fills the emulated lists.
class zemEmuConfigHostStandIn : public zemCustomCalcEmuConfigHost
{
public:
    zemEmuConfigHostStandIn()
    {
        sheet.SetEmulationMode(true);
        testMode.SetEmuData(&data);
    }
    zemCustomCalcTestMode& GetTestMode() override { return testMode; }
    zemCustomCalcEmuData& GetEmuData() override { return data; }
    zemFlowComputer* GetUnit() override { return nullptr; }
    bool IsEmulationMode() override { return sheet.IsEmulationMode(); }
    bool IsEmulationRunning() override { return running; }
    void SetStatusText(const wxString& text) override { status = text; }
    // Linking makes the emulated log of a block that had none yet.
    void SyncLogData() override
    {
        ++syncs;
        if (!unlinked.empty())
            testMode.EmulatedLogs().push_back(unlinked.front());
        unlinked.clear();
    }
    void ClearLogBlockRecords(size_t logIndex) override { cleared.push_back(logIndex); }

    zemCustomCalcSheet sheet;
    zemCustomCalcTestMode testMode{&sheet};
    zemCustomCalcEmuData data{&testMode};
    bool running = false;
    wxString status;
    int syncs = 0;
    std::vector<size_t> cleared;
    std::vector<zemCustomCalcEmuLog> unlinked;
};
