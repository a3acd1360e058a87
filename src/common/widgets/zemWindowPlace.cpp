#include "common/widgets/zemWindowPlace.h"

#include <algorithm>

#include <wx/display.h>
#include <wx/window.h>

wxRect zemFitIntoArea(const wxRect& wanted, const wxRect& area)
{
    wxRect fitted = wanted;
    fitted.width = std::min(fitted.width, area.width);
    fitted.height = std::min(fitted.height, area.height);
    fitted.x = std::max(area.x, std::min(fitted.x, area.x + area.width - fitted.width));
    fitted.y = std::max(area.y, std::min(fitted.y, area.y + area.height - fitted.height));
    return fitted;
}

wxRect zemCentredInArea(const wxRect& owner, const wxSize& size, const wxRect& area)
{
    const wxRect wanted(owner.x + (owner.width - size.x) / 2, owner.y + (owner.height - size.y) / 2, size.x, size.y);
    return zemFitIntoArea(wanted, area);
}

wxRect zemWorkAreaOf(const wxWindow* owner)
{
    int index = wxNOT_FOUND;
    for (const wxWindow* w = owner; w && index == wxNOT_FOUND; w = w->GetParent())
        index = wxDisplay::GetFromWindow(w);
    if (index == wxNOT_FOUND)
        index = 0;
    const wxRect area = wxDisplay(unsigned(index)).GetClientArea();
    return area.IsEmpty() ? wxDisplay(unsigned(index)).GetGeometry() : area;
}

void zemSetWindowRect(wxWindow* window, const wxRect& rect)
{
    if (!window)
        return;
    // GTK takes a top-level window's place only from a move that changes
    // where the window was: the place it was made at is not passed on, nor
    // a move to that same place, and GTK then centres the window over its
    // owner's frame, or leaves it at the screen's corner. A step aside
    // first makes the move one that changes it.
    if (window->IsTopLevel() && window->GetPosition() == rect.GetPosition())
        window->Move(rect.x + 1, rect.y);
    window->SetSize(rect);
}

void zemPlaceWindow(wxWindow* window, const wxRect& wanted, const wxWindow* owner)
{
    if (!window)
        return;
    zemSetWindowRect(window, zemFitIntoArea(wanted, zemWorkAreaOf(owner ? owner : window->GetParent())));
}

void zemPlaceOverOwner(wxWindow* window, const wxWindow* owner)
{
    if (!window)
        return;
    if (!owner)
        owner = window->GetParent();
    const wxRect area = zemWorkAreaOf(owner);
    const wxRect over = owner ? owner->GetScreenRect() : area;
    zemSetWindowRect(window, zemCentredInArea(over, window->GetSize(), area));
}
