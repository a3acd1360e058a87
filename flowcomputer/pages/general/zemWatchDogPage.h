#pragma once

#include "ui/controls/zemCodedChoice.h"
#include "ui/page/zemGenericPage.h"

// The unit's watchdog (WDOG block): on or off and a time-out from a fixed list.
class zemWatchDogPage : public zemGenericPage
{
public:
    static zemBasePage* Create() { return new zemWatchDogPage(); }
    zemWatchDogPage();

    void CreateControls() override;
    void Extract() override;
    void Store() override;
    void Print(zemReport* report, wxProgressDialog* progress) override;

    bool AttachSource(zemImportBlock* dragged, wxWindow* window) override;
    bool HasSource() override { return m_attached; }
    void SetTargetSetup(zemSetupData* setup) override { m_target = setup; }
    void SetSourceSetup(zemSetupData* setup) override { m_source = setup; }
    // False, and nothing changed, when the source has no WDOG block.
    bool Import() override;

    const wxArrayString& GetTimeouts() const { return m_timeouts; }
    zemKeptCheckBox* GetEnabledBox() const { return m_enabled; }
    zemCodedChoice* GetTimeoutChoice() const { return m_timeout; }

private:
    wxArrayString m_timeouts;
    zemKeptCheckBox* m_enabled = nullptr;
    zemCodedChoice* m_timeout = nullptr;
    zemSetupData* m_target = nullptr;
    zemSetupData* m_source = nullptr;
    bool m_attached = false;
};
