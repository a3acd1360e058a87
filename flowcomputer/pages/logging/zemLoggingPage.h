#pragma once

#include "pages/logging/zemLogSlots.h"
#include "pages/zemPrintedPage.h"

class wxSashEvent;
class wxSashLayoutWindow;
class zemLogSetupList;
class zemLogSetupPage;

// The "Data Logs" page: the 60 log slots in a list on the left, the editor
// of the selected log on the right. The page owns working copies of the
// logs; the setup's 'LOGS' blocks change only when it stores.
class zemLoggingPage : public zemPrintedPage
{
public:
    enum
    {
        ID_SASH = 6002,
    };
    static zemBasePage* Create() { return new zemLoggingPage(); }

    zemLoggingPage();

    void CreateControls() override;
    void Extract() override;
    void Store() override;
    bool Validate() override;
    void SetReadOnly(bool readOnly) override;
    void Print(zemReport* report, wxProgressDialog* progress) override;
    void DoLayout() override;

    // A new report when none is given (the caller owns it); else the one given.
    zemReport* PrintReport(zemReport* report);
    void PrintLog(zemReport* report, const zemLogDataInfo& log, const wxString& parentAnchor);

    zemLogSlots& GetSlots() { return m_slots; }
    zemLogSetupList* GetList() const { return m_list; }
    zemLogSetupPage* GetEditor() const { return m_editor; }

private:
    void OnSashDragged(wxSashEvent& event);

    zemLogSlots m_slots;
    wxSashLayoutWindow* m_sash = nullptr;
    zemLogSetupPage* m_editor = nullptr;
    zemLogSetupList* m_list = nullptr;
};
