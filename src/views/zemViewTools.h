#pragma once

#include <wx/bitmap.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

// A tool bitmap from the host's resource archives ("png_24/normal/Help24.png");
// a small placeholder when no archive holds it.
wxBitmap zemToolBitmap(const wxString& entryName);

// The client area of a display by its index; the first display's for
// wxNOT_FOUND.
wxRect zemClientAreaOf(int display);
// Where a window of this size stands centred in the area.
wxPoint zemCentredIn(const wxRect& area, const wxSize& size);
