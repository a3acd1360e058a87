#include "common/widgets/zemWindowPlace.h"

#include <algorithm>
#include <map>

#include <wx/display.h>
#include <wx/window.h>

namespace
{
// Top-level windows placed before they were shown, with their places.
// Under a window manager GTK holds a window's showing back until it has
// learnt the manager's frame for windows of its kind, and then shows it at
// the screen's corner, where it was made, whatever place it was given: a
// window takes its place again once it is shown.
struct PlaceToTake
{
    wxPoint place;
    bool waiting = false; // for its showing
    bool shown = false;
};

// Kept while the window lives: its handlers stay bound, since a handler
// may not unbind the others while the window's events are dispatched.
std::map<const wxWindow*, PlaceToTake>& PlacesToTake()
{
    static std::map<const wxWindow*, PlaceToTake> places;
    return places;
}

PlaceToTake* WaitingPlace(const wxWindow* window)
{
    const auto found = PlacesToTake().find(window);
    return found != PlacesToTake().end() && found->second.waiting ? &found->second : nullptr;
}

// GTK takes a top-level window's place only from a move that changes where
// the window was: the place it was made at is not passed on, nor a move to
// that same place, and GTK then centres the window over its owner's frame,
// or leaves it at the screen's corner. A step aside first makes the move
// one that changes it.
void StepAsideIfThere(wxWindow* window, const wxPoint& place)
{
    if (window->IsTopLevel() && window->GetPosition() == place)
        window->Move(place.x + 1, place.y);
}

// A window held back is shown at the size GTK made it at (2 x 1 pixels)
// before its own; it is neither laid out nor moved at that size.
bool AtItsSize(const wxWindow* window)
{
    const wxSize client = window->GetClientSize();
    return client.x > 2 && client.y > 2;
}

void TakePlace(wxWindow* window, PlaceToTake& waiting)
{
    waiting.waiting = false;
    // Its size stays as it is: the program may have grown it since.
    StepAsideIfThere(window, waiting.place);
    window->Move(waiting.place);
}

void OnShown(wxShowEvent& event)
{
    event.Skip();
    auto* window = static_cast<wxWindow*>(event.GetEventObject());
    PlaceToTake* waiting = WaitingPlace(window);
    if (!event.IsShown() || !waiting)
        return;
    waiting->shown = true;
    if (AtItsSize(window))
        TakePlace(window, *waiting);
}

void OnSized(wxSizeEvent& event)
{
    auto* window = static_cast<wxWindow*>(event.GetEventObject());
    PlaceToTake* waiting = WaitingPlace(window);
    if (waiting && !AtItsSize(window))
        return;
    event.Skip();
    if (waiting && waiting->shown)
        TakePlace(window, *waiting);
}

void OnGone(wxWindowDestroyEvent& event)
{
    event.Skip();
    if (event.GetEventObject() == event.GetWindow())
        PlacesToTake().erase(event.GetWindow());
}
} // namespace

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
    StepAsideIfThere(window, rect.GetPosition());
    window->SetSize(rect);
    if (!window->IsTopLevel())
        return;
    // Placed before its showing, or again before a held back showing came.
    auto& places = PlacesToTake();
    auto found = places.find(window);
    if (found == places.end())
    {
        if (window->IsShown())
            return;
        found = places.emplace(window, PlaceToTake()).first;
        window->Bind(wxEVT_SHOW, &OnShown);
        window->Bind(wxEVT_SIZE, &OnSized);
        window->Bind(wxEVT_DESTROY, &OnGone);
    }
    PlaceToTake& entry = found->second;
    if (entry.waiting)
        entry.place = rect.GetPosition();
    else if (!window->IsShown())
        entry = PlaceToTake{rect.GetPosition(), true, false};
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
