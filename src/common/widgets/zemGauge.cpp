#include "common/widgets/zemGauge.h"

zemGauge::zemGauge(wxWindow* parent, wxWindowID id, int range, const wxPoint& pos, const wxSize& size, long style)
    : wxGauge(parent, id, range, pos, size, style)
{
#ifdef __WXGTK3__
    // The trough's frame is a pixel above and below; the bar fills the rest.
    const int inner = FromDIP(BAR_HEIGHT) - 2;
    const char* const side = HasFlag(wxGA_VERTICAL) ? "min-width" : "min-height";
    GTKApplyCssStyle(
        wxString::Format("progressbar trough, progressbar progress { %s: %dpx; }", side, inner).utf8_str().data());
    InvalidateBestSize();
#endif
}
