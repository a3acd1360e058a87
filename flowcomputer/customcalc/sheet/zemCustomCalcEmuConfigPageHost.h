#pragma once

#include "customcalc/sheet/zemCustomCalcEmuConfig.h"

class zemCustomCalcSetupPage;

// The emulation dialog's view of the sheet page: the page's engine, clock,
// sheet and run state. The page's "Config" hands one to
// zemCustomCalcEmuConfig::Toggle with its open flag.
class zemCustomCalcEmuConfigPageHost : public zemCustomCalcEmuConfigHost
{
public:
    explicit zemCustomCalcEmuConfigPageHost(zemCustomCalcSetupPage& page) : m_page(page) {}
    zemCustomCalcTestMode& GetTestMode() override;
    zemCustomCalcEmuData& GetEmuData() override;
    zemFlowComputer* GetUnit() override;
    bool IsEmulationMode() override;
    bool IsEmulationRunning() override;
    void SetStatusText(const wxString& text) override;
    void SyncLogData() override;
    void ClearLogBlockRecords(size_t logIndex) override;

private:
    zemCustomCalcSetupPage& m_page;
};
