#pragma once

#include <unordered_map>

#include <wx/dc.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

typedef struct _PangoLayout PangoLayout;

// Measures many short texts in one font on one DC with the result the DC's
// own GetTextExtent gives. The DC builds a fresh text layout per call, which
// costs more than laying out a short text; this keeps one, and remembers the
// texts it measured in the present font. Falls back to the DC where it has no
// cairo context. GUI thread only; the DC outlives it.
class zemTextMeasure
{
public:
    zemTextMeasure(wxDC& dc, const wxFont& font);
    ~zemTextMeasure();
    zemTextMeasure(const zemTextMeasure&) = delete;
    zemTextMeasure& operator=(const zemTextMeasure&) = delete;

    // Also sets the DC's font.
    void SetFont(const wxFont& font);
    wxSize Extent(const wxString& text);

private:
    wxSize Measure(const wxString& text);

    wxDC& m_dc;
    PangoLayout* m_layout = nullptr;
    std::unordered_map<wxString, wxSize> m_known;
};
