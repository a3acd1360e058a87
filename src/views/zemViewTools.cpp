/*
 * Looks up tool bitmaps and works out where windows go on a display.
 */
#include "views/zemViewTools.h"

#include <wx/display.h>

#include "host/zemConfigResources.h"

wxBitmap zemToolBitmap(const wxString& entryName)
{
    return *GetResourceBitmap(entryName, wxString());
}

wxRect zemClientAreaOf(int display)
{
    // An index past the last display also falls back to the first.
    if (display == wxNOT_FOUND || (unsigned)display >= wxDisplay::GetCount())
        display = 0;
    return wxDisplay((unsigned)display).GetClientArea();
}

wxPoint zemCentredIn(const wxRect& area, const wxSize& size)
{
    // A 680 x 670 window in a 1920 x 1040 area at (0, 0) lands at (620, 185).
    return wxPoint(area.x + (area.width - size.x) / 2, area.y + (area.height - size.y) / 2);
}
