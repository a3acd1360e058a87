#pragma once

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/notebook.h>

#include "common/plugin/zemUnitMenuEntry.h"
#include "setup/zemSetupData.h"
#include "ui/setupwindow/zemSetupWindow.h"
#include "unit/zemFlowComputer.h"
#include "views/zemConnectionMenu.h"
#include "views/zemTabFrameDialog.h"

// What end-to-end tests do to the plug-in's setup window as a user would.
// The plug-in's objects carry its own type records, so they are reached by
// static casts and virtual calls rather than dynamic casts.
namespace zemSetupWindowDriver
{
// The "Setup" tab of a unit window, or null.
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

// Whether a unit's image holds the text (the unit keeps texts in UTF-16BE).
inline bool ImageHoldsText(const std::vector<uint8_t>& image, const wxString& text)
{
    std::vector<uint8_t> wide;
    for (wxUniChar c : text)
    {
        wide.push_back(uint8_t(c.GetValue() >> 8));
        wide.push_back(uint8_t(c.GetValue()));
    }
    return std::search(image.begin(), image.end(), wide.begin(), wide.end()) != image.end();
}

// The user sees the windows drawn before the next click.
inline void Settle()
{
    for (int i = 0; i < 3; ++i)
        wxYield();
}

// The image of a whole default setup, so that no page adds a block it lacks;
// `adjust` changes the unit's ids first. Empty when it cannot be built.
inline std::vector<uint8_t> DefaultSetupImage(const std::function<void(zemFlowComputer&)>& adjust = {})
{
    std::vector<uint8_t> bytes;
    zemFlowComputer* defaults = new zemFlowComputer();
    if (defaults->NewOffline(zemVersionNumber(0x00090000)))
    {
        if (adjust)
            adjust(*defaults);
        uint32_t size = 0;
        if (uint8_t* image = defaults->GetSetupData()->BuildImage(&size))
        {
            bytes.assign(image, image + size);
            free(image);
        }
    }
    defaults->Release();
    return bytes;
}

inline void Tool(wxWindow* frame, int id)
{
    wxCommandEvent tool(wxEVT_TOOL, id);
    tool.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(tool);
}

// Clicks the unit's tool of that label in the connection menu; false when it has none.
inline bool RunUnitTool(zemConnectionMenu* menu, const wxString& label)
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
} // namespace zemSetupWindowDriver
