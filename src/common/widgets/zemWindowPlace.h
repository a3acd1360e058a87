#pragma once

#include <wx/gdicmn.h>

class wxWindow;

// Where the program's own windows open: over the window they belong to and
// inside the work area (the display less its panels) of that window's
// display, never partly below the screen or at its corner.

// The rectangle moved, and cut where it is larger, so that it lies inside
// the area.
wxRect zemFitIntoArea(const wxRect& wanted, const wxRect& area);
// The rectangle of that size centred over the owner's, then fitted.
wxRect zemCentredInArea(const wxRect& owner, const wxSize& size, const wxRect& area);
// The work area of the display that shows the owner (the first display
// without one).
wxRect zemWorkAreaOf(const wxWindow* owner);
// Moves and sizes the window to the rectangle (screen coordinates) as it is,
// on every opening. Every placement of a window of the program goes through
// here.
void zemSetWindowRect(wxWindow* window, const wxRect& rect);
// Moves and sizes the window to `wanted` (screen coordinates), fitted into
// the owner's work area.
void zemPlaceWindow(wxWindow* window, const wxRect& wanted, const wxWindow* owner);
// Centres the window over its owner (its parent when null), fitted.
void zemPlaceOverOwner(wxWindow* window, const wxWindow* owner = nullptr);
