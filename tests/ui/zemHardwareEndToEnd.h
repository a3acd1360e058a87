#pragma once

// The real program connected to the simulated unit, its setup read into a
// setup window and a page of the "Hardware" tab shown.
#include <wx/notebook.h>

#include "zemProgramSearch.h"
#include "zemReadSetupEndToEnd.h"
#include "zemSetupWindowDriver.h"

class zemHardwareEndToEnd : public zemReadSetupEndToEnd
{
protected:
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
};
