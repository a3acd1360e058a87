#pragma once

// Steps of a user driving the setup window of the real program.
#include <wx/app.h>
#include <wx/notebook.h>

#include "ui/zemSetupWindow.h"
#include "views/zemTabFrameDialog.h"

namespace zemSetupDriving
{
// The plug-in's objects carry its own type records, so they are reached by
// static casts and virtual calls rather than dynamic casts.
inline zemSetupTabWnd* SetupWindow(zemConnectedDialog* window)
{
    for (zemTabPageRecord* record : window->GetRecords())
        if (record->title == "Setup")
            return static_cast<zemSetupTabWnd*>(record->page);
    return nullptr;
}

// Selects a root tab as the user's click does: changing, then changed.
inline bool ClickTab(wxNotebook* book, const wxString& title)
{
    for (size_t to = 0; to < book->GetPageCount(); ++to)
    {
        if (book->GetPageText(to) != title)
            continue;
        const int from = book->GetSelection();
        wxBookCtrlEvent changing(wxEVT_NOTEBOOK_PAGE_CHANGING, book->GetId(), int(to), from);
        changing.SetEventObject(book);
        book->GetEventHandler()->ProcessEvent(changing);
        if (!changing.IsAllowed())
            return false;
        book->ChangeSelection(to);
        wxBookCtrlEvent changed(wxEVT_NOTEBOOK_PAGE_CHANGED, book->GetId(), int(to), from);
        changed.SetEventObject(book);
        book->GetEventHandler()->ProcessEvent(changed);
        return true;
    }
    return false;
}

// The user sees the windows drawn before the next click.
inline void Settle()
{
    for (int i = 0; i < 3; ++i)
        wxYield();
}

inline void Tool(wxWindow* frame, int id)
{
    wxCommandEvent tool(wxEVT_TOOL, id);
    tool.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(tool);
}
} // namespace zemSetupDriving
