#include "views/zemUnitWindowSet.h"

#include <wx/app.h>
#include <wx/display.h>
#include <wx/notebook.h>
#include <wx/utils.h>

#include "common/plugin/zemUnitInterfaces.h"
#include "common/threads/zemMessageSeam.h"
#include "common/widgets/zemWindowPlace.h"
#include "common/zemCommon.h"
#include "host/zemConfigDialog.h"
#include "report/zemTabPageWnd.h"
#include "views/zemSDCardDialog.h"
#include "views/zemTabFrameDialog.h"
#include "views/zemViewTools.h"

namespace
{
wxRect AreaUnderMouse()
{
    return zemClientAreaOf(wxDisplay::GetFromPoint(wxGetMousePosition()));
}
} // namespace

void zemUnitWindowSet::OpenConnected(zemUnit* unit, wxWindow* parent, const wxString& title, const wxRect& workArea)
{
    zemUnitRef hold = zemHoldUnit(unit);
    if (!hold)
        return;
    const wxSize size(680, 670);
    auto* window = new zemConnectedDialog(hold, parent, wxID_ANY, title, zemCentredIn(workArea, size), size);
    window->Show();
    window->Raise();
}

void zemUnitWindowSet::OpenOffline(zemUnit* unit, wxWindow* parent, const wxString& title, const wxSize& size,
                                   bool centred)
{
    zemUnitRef hold = zemHoldUnit(unit);
    if (!hold)
        return;
    // The unit tells the user itself why it has no setup window.
    zemTabPageWnd* setup = zemMakeSetupWindow(unit, 1, parent);
    if (!setup)
        return;
    const wxPoint pos = centred ? zemCentredIn(AreaUnderMouse(), size) : wxDefaultPosition;
    auto* frame = new zemUndockedFrame(nullptr, setup, title, zemTAB_SETUP | zemTAB_NO_UNDOCK, parent, wxID_ANY, pos,
                                       size, wxDEFAULT_FRAME_STYLE, "frame", hold);
    // Inside the work area, over the window it was opened from.
    if (centred)
        zemPlaceWindow(frame, wxRect(pos, size), parent);
    else
        zemPlaceOverOwner(frame, parent);
    frame->Show();
}

void zemUnitWindowSet::OpenViews(zemUnit* unit, wxWindow* parent, const std::vector<zemTabPageWnd*>& views)
{
    zemUnitRef hold = zemHoldUnit(unit);
    if (views.empty())
        return;
    const wxSize size(800, 650);
    auto* window = new zemTabFrameDialog(hold, parent, wxID_ANY, zemTranslate("SD card data"),
                                         zemCentredIn(AreaUnderMouse(), size), size);
    for (zemTabPageWnd* view : views)
        window->AddPage(view->GetLabel(), view, 0);
    // The first view becomes the active tab, as a click on it would make it.
    wxBookCtrlEvent first(wxEVT_NOTEBOOK_PAGE_CHANGED, zemID_TAB_NOTEBOOK, 0, window->GetNotebook()->GetSelection());
    first.SetEventObject(window->GetNotebook());
    window->GetEventHandler()->ProcessEvent(first);
    window->Show();
}

bool zemUnitWindowSet::AskSDCardOptions(wxWindow* parent, zemSDCardOptions& options, const AcceptSDCardOptions& accept)
{
    zemSDCardDialog dialog(parent);
    dialog.SetAccept(accept);
    const wxSize size = dialog.GetSize();
    dialog.Move(zemConfigDialog::CentreOnMouseDisplay(size.x, size.y));
    if (dialog.ShowModal() != wxID_OK)
        return false;
    options = dialog.GetOptions();
    return true;
}

bool zemUnitWindowSet::ConfirmDiscardAll()
{
    for (wxWindow* window : wxTopLevelWindows)
    {
        if (wxPendingDelete.Member(window))
            continue;
        // A unit window asks for its tabs and for the pages undocked from it.
        if (auto* tabs = dynamic_cast<zemTabFrameDialog*>(window))
        {
            if (!tabs->ConfirmDiscardAll())
                return false;
        }
        else if (auto* frame = dynamic_cast<zemUndockedFrame*>(window))
        {
            if (!frame->GetTabFrame() && frame->GetPage() && !frame->GetPage()->MayGo())
                return false;
        }
    }
    return true;
}

void zemUnitWindowSet::CloseAll()
{
    // The unit windows first: each detaches the frames undocked from it,
    // which then go as frames of their own. A close step may run the event
    // loop (a progress window), so each window is looked up again.
    for (bool frames : {false, true})
        for (;;)
        {
            wxWindow* next = nullptr;
            for (wxWindow* window : wxTopLevelWindows)
                if (!wxPendingDelete.Member(window) && (frames ? dynamic_cast<zemUndockedFrame*>(window) != nullptr
                                                               : dynamic_cast<zemTabFrameDialog*>(window) != nullptr))
                    next = window;
            if (!next)
                break;
            next->Close(true);
            if (!wxPendingDelete.Member(next))
                break; // it stays: nothing more to close safely
        }
}

zemUnitWindowSet* zemGetUnitWindowSet()
{
    static zemUnitWindowSet set;
    return &set;
}
