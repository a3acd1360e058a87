/*
 * Walks a window tree and makes open cell editors and in-place editors store their text, counting
 * those taken. The same walk can be hooked to a window's command and close events, so that it runs
 * ahead of their handlers.
 */
#include "common/widgets/zemOpenEditors.h"

#include <vector>

#include <wx/grid.h>
#include <wx/tglbtn.h>
#include <wx/weakref.h>
#include <wx/window.h>

namespace
{
// Parents come before their children, and a window being deleted is left out with everything below
// it.
void Collect(wxWindow* window, std::vector<wxWeakRef<wxWindow>>& windows)
{
    if (window->IsBeingDeleted())
        return;
    windows.emplace_back(window);
    for (wxWindow* child : window->GetChildren())
        Collect(child, windows);
}

// Whether the window is a grid's own part (its cell editor among them).
bool InsideGrid(wxWindow* window)
{
    for (; window; window = window->GetParent())
    {
        if (dynamic_cast<wxGrid*>(window))
            return true;
        // A dialog opened from within a grid is not part of the grid, so the search ends at the
        // first top-level window.
        if (window->IsTopLevel())
            return false;
    }
    return false;
}
} // namespace

int zemCommitOpenEditors(wxWindow* window)
{
    if (!window)
        return 0;
    // Gathered first: a model taking an edit may rebuild windows.
    std::vector<wxWeakRef<wxWindow>> windows;
    Collect(window, windows);
    int taken = 0;
    for (const wxWeakRef<wxWindow>& ref : windows)
    {
        // Empty when an earlier commit in this loop destroyed the window.
        wxWindow* w = ref.get();
        if (!w || w->IsBeingDeleted())
            continue;
        if (auto* grid = dynamic_cast<wxGrid*>(w))
        {
            if (grid->IsCellEditControlEnabled())
            {
                grid->DisableCellEditControl();
                ++taken;
            }
        }
        else if (auto* control = dynamic_cast<zemInPlaceEditing*>(w))
        {
            if (control->CommitOpenEditor())
                ++taken;
        }
    }
    return taken;
}

void zemCommitEditorsBeforeCommands(wxWindow* window)
{
    if (!window)
        return;
    auto commit = [window](wxEvent& event) {
        // A grid's own editor (a choice in a cell) ends itself.
        auto* source = dynamic_cast<wxWindow*>(event.GetEventObject());
        // Committing here would close the very cell editor that is sending the event. A menu is no
        // window, so its commands do commit.
        if (!source || !InsideGrid(source))
            zemCommitOpenEditors(window);
        // Lets the event go on to the handler that carries out the command.
        event.Skip();
    };
    for (const auto& type :
         {wxEVT_BUTTON, wxEVT_TOGGLEBUTTON, wxEVT_CHECKBOX, wxEVT_CHOICE, wxEVT_COMBOBOX, wxEVT_MENU})
        window->Bind(type, commit);
    window->Bind(wxEVT_CLOSE_WINDOW, commit);
}
