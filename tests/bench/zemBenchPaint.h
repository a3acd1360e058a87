#pragma once

#include <chrono>

#include <wx/app.h>
#include <wx/window.h>

#include "zemBenchTiming.h"

// Waits until the window has really painted once, with the events and idle
// work that showing it brings: a grid that only queues its drawing would
// otherwise look faster than one that draws. True when it painted within
// the time allowed.
inline bool zemPaintNow(wxWindow* window, double seconds = 10)
{
    bool painted = false;
    auto seen = [&painted](wxPaintEvent& event) {
        painted = true;
        event.Skip();
    };
    window->Bind(wxEVT_PAINT, seen);
    window->Refresh();
    window->Update();
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!painted && std::chrono::steady_clock::now() < until)
    {
        wxTheApp->Yield(true);
        if (!painted)
            window->Update();
    }
    // What the paint left for idle time (deferred layout, sizing) belongs to it.
    for (int i = 0; i < 100 && wxTheApp->ProcessIdle(); ++i)
    {
    }
    window->Unbind(wxEVT_PAINT, seen);
    return painted;
}
