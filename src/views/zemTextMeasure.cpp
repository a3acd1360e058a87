/*
 * Answers a text's size from a cache and, on a miss, lays the text out in one reused Pango layout
 * or, where there is none, asks the DC. SetFont chooses between these two ways and empties the
 * cache, since a stored size holds for one font only.
 */
#include "views/zemTextMeasure.h"

#include <cmath>

#include <wx/fontutil.h>
#include <wx/graphics.h>

#ifdef __WXGTK__
#include <pango/pangocairo.h>
#endif

zemTextMeasure::zemTextMeasure(wxDC& dc, const wxFont& font) : m_dc(dc)
{
#ifdef __WXGTK__
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    cairo_t* cr = gc ? static_cast<cairo_t*>(gc->GetNativeContext()) : nullptr;
    if (cr)
        m_layout = pango_cairo_create_layout(cr);
#endif
    SetFont(font);
}

zemTextMeasure::~zemTextMeasure()
{
#ifdef __WXGTK__
    if (m_layout)
        g_object_unref(m_layout);
#endif
}

void zemTextMeasure::SetFont(const wxFont& font)
{
    m_known.clear();
    m_dc.SetFont(font);
#ifdef __WXGTK__
    // Underlined or struck fonts carry layout attributes of their own: the DC measures those.
    const wxNativeFontInfo* info = font.IsOk() ? font.GetNativeFontInfo() : nullptr;
    if (m_layout && info && info->description && !font.GetUnderlined() && !font.GetStrikethrough())
        pango_layout_set_font_description(m_layout, info->description);
    else if (m_layout)
    {
        // The layout is made only in the constructor, so from here on every later font is measured
        // by the DC too. The null keeps the destructor from releasing it again.
        g_object_unref(m_layout);
        m_layout = nullptr;
    }
#endif
}

wxSize zemTextMeasure::Extent(const wxString& text)
{
    auto known = m_known.find(text);
    if (known != m_known.end())
        return known->second;
    const wxSize size = Measure(text);
    m_known.emplace(text, size);
    return size;
}

wxSize zemTextMeasure::Measure(const wxString& text)
{
#ifdef __WXGTK__
    // An empty Pango layout still reports a line's height, so the DC answers for empty text.
    if (m_layout && !text.empty())
    {
        const wxScopedCharBuffer utf8 = text.utf8_str();
        pango_layout_set_text(m_layout, utf8.data(), int(utf8.length()));
        int width = 0, height = 0;
        pango_layout_get_size(m_layout, &width, &height);
        // Pango counts 1024 units to a pixel: a width of 10752 is 10.5 and rounds to 11.
        return wxSize(int(std::lround(double(width) / PANGO_SCALE)), int(std::lround(double(height) / PANGO_SCALE)));
    }
#endif
    return m_dc.GetTextExtent(text);
}
