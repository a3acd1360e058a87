#pragma once

#include <wx/app.h>
#include <wx/gdicmn.h>
#include <wx/utils.h>
#include <wx/window.h>

// Where a top-level window is on the screen once the toolkit has placed it:
// the window manager moves it after the call that placed it, so the rectangle
// is read until it has stayed the same five times (two seconds at the most).
inline wxRect zemOnScreen(wxWindow* window)
{
    wxRect last = window->GetScreenRect();
    for (int calm = 0, i = 0; calm < 5 && i < 200; ++i)
    {
        wxYield();
        wxMilliSleep(10);
        const wxRect now = window->GetScreenRect();
        calm = now == last ? calm + 1 : 0;
        last = now;
    }
    return last;
}
