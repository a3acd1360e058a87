#pragma once

#include <vector>

class wxKeyEvent;
class wxWindow;

// Where Tab and Shift+Tab take the focus on a setup page. Every page walks
// the controls that take the focus in the order its layout reads them: each
// sizer's items in their order (a grid bag's by row, then column), a group,
// panel or tab page read through where it stands, a notebook's tabs before
// its shown page. The toolkit's own walk follows the order the windows were
// made in, never enters a notebook page made of a plain window and stops in
// grids and trees, so the pages do not leave it to the toolkit.

// The page's controls that take the focus now (shown and enabled), in that
// order.
std::vector<wxWindow*> zemPageFocusOrder(wxWindow* page);

// The control of the page after (or before) the one holding `from`; null at
// the page's end, or the first (last) control with `wrap`.
wxWindow* zemPageFocusNext(wxWindow* page, wxWindow* from, bool backward, bool wrap = false);

// Tab, Shift+Tab and Ctrl+Tab from a control inside `within` (a page, or
// the setup window around the pages): the focus goes to the next control in
// that order, past the ends on in the window around; true when it moved.
bool zemMoveFocus(wxWindow* within, wxKeyEvent& event);

// Lets no window of the page that holds controls (a panel, a tab's page,
// the page itself) take the focus in place of them when the toolkit's own
// walk enters the page, and lets an id chooser take it. The page calls it
// after each layout.
void zemPageFocusChain(wxWindow* page);

// Whether the control holding `window` takes Tab as input (a code editor, a
// text that keeps tabs, a grid's open cell editor): Ctrl+Tab leaves it.
bool zemTakesTab(wxWindow* window);

// Whether `window` holds controls that take the focus but is none itself (a
// panel, a tab's page): given the focus, it hands it on.
bool zemHoldsFocusStops(wxWindow* window);
