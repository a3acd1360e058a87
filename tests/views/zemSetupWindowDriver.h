#pragma once

// Drives the real program's unit window the way a user does: the setup tab,
// its root tabs, a tool and a moment to draw.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/notebook.h>

#include "common/zemUnitMenuEntry.h"
#include "ui/zemSetupWindow.h"
#include "views/zemConnectionMenu.h"
#include "views/zemTabFrameDialog.h"

// The plug-in's objects carry its own type records, so they are reached by
// static casts and virtual calls rather than dynamic casts.
inline zemSetupTabWnd* zemFindSetupWindow(zemTabFrameDialog* window)
{
    for (zemTabPageRecord* record : window->GetRecords())
        if (record->title == "Setup")
            return static_cast<zemSetupTabWnd*>(record->page);
    return nullptr;
}

// Selects a root tab as the user's click does: changing, then changed.
inline bool zemClickTab(wxNotebook* book, const wxString& title)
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
inline void zemSettle()
{
    for (int i = 0; i < 3; ++i)
        wxYield();
}

inline void zemPressTool(wxWindow* frame, int id)
{
    wxCommandEvent tool(wxEVT_TOOL, id);
    tool.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(tool);
}

// Clicks the unit's tool of that label in the connection menu; false when it has none.
inline bool zemRunUnitTool(zemConnectionMenu* menu, const wxString& label)
{
    for (zemUnitMenuEntry* entry : menu->GetToolEntries())
        if (entry->GetLabel() == label)
            if (auto* button = dynamic_cast<wxButton*>(entry->GetButton()))
            {
                wxCommandEvent click(wxEVT_BUTTON, button->GetId());
                click.SetEventObject(button);
                button->GetEventHandler()->ProcessEvent(click);
                return true;
            }
    return false;
}
