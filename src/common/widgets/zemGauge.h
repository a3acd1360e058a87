#pragma once

#include <wx/gauge.h>

// A gauge whose bar is drawn as high as a gauge's window usually is. GTK
// draws its own bar at the theme's height, a line three pixels high,
// whatever room the window has; every gauge of the program is one of these.
class zemGauge : public wxGauge
{
public:
    // The height the bar is drawn at, in pixels at 96 dpi, frame included.
    static constexpr int BAR_HEIGHT = 12;

    zemGauge(wxWindow* parent, wxWindowID id, int range, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize, long style = wxGA_HORIZONTAL);
};
