#pragma once

// The real program connected to the simulated unit, its setup read into a
// setup window and a page of the "Hardware" tab shown.
#include <wx/notebook.h>

#include "zemProgramFixture.h"
#include "zemProgramSearch.h"
#include "zemSetupWindowDriver.h"

class zemHardwareEndToEnd : public zemProgramEndToEnd
{
protected:
    // Connects once, then reads the unit's setup into a new setup window.
    zemSetupTabWnd* ReadSetup()
    {
        if (!window)
            window = StartAndConnect();
        if (!window)
            return nullptr;
        Press(static_cast<zemConnectionMenu*>(window->GetRecords()[0]->page), zemID_OPS_READ_SETUP);
        zemSetupTabWnd* setupWnd = zemSetupWindowDriver::SetupWindow(window);
        zemSetupWindowDriver::Settle();
        return setupWnd;
    }
    // The "Hardware" tab with the child page of that title selected.
    static bool ShowHardwarePage(zemSetupTabWnd* setupWnd, const wxString& title)
    {
        auto* book = dynamic_cast<wxNotebook*>(setupWnd->FindWindow(zemSetupTabWnd::ID_NOTEBOOK));
        if (!book || !zemSetupWindowDriver::ClickTab(book, "Hardware"))
            return false;
        zemPageClassInfo* record = zemProgramSearch::FindRecord(setupWnd->GetPageInfos(), title);
        if (!record)
            return false;
        setupWnd->SelectPage(record);
        zemSetupWindowDriver::Settle();
        return true;
    }

    zemConnectedDialog* window = nullptr;
};
