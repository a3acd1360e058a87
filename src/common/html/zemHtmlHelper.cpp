#include "common/html/zemHtmlHelper.h"

#include <algorithm>
#include <climits>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/html/htmlcell.h>
#include <wx/html/winpars.h>
#include <wx/settings.h>

#include "common/plugin/zemMainCallback.h"

namespace
{
struct KeptSize
{
    wxCoord x = 0, y = 0, descent = 0, leading = 0;
};

// One store for every keeping helper: a size depends on the font and the
// text alone, and the labels of a page share their words and units.
std::unordered_map<wxString, KeptSize, wxStringHash, wxStringEqual>& KeptSizes()
{
    static std::unordered_map<wxString, KeptSize, wxStringHash, wxStringEqual> sizes;
    return sizes;
}

// Measures from the store, as a memory DC does (cairo and Pango both), and
// keeps what it measured: the HTML engine measures every word of every
// fragment, and one measure costs more than parsing the fragment. The
// engine also sets a font at every parse, font tag and word (a colour
// belongs to the font of a graphics context), and a graphics font costs
// more than a measure from the store: the context gets the font and colour
// only when a size is measured anew or a word is drawn.
class KeptSizesDCImpl : public wxGCDCImpl
{
public:
    // Measures in a context of its own.
    explicit KeptSizesDCImpl(wxDC* owner)
        : wxGCDCImpl(owner, wxGraphicsRenderer::GetDefaultRenderer()->CreateMeasuringContext())
    {
    }

    // Draws on the context of `target`, starting from its state; the
    // context stays the target's, and none is made for this one.
    KeptSizesDCImpl(wxDC* owner, wxDC& target) : wxGCDCImpl(owner, 0), m_borrowed(true)
    {
        m_graphicContext = target.GetGraphicsContext();
        m_ok = m_graphicContext != nullptr;
        // Drawing works in the context's own transform; these only place
        // the bounding box, which nobody reads from this DC.
        if (m_ok)
        {
            m_matrixCurrent = m_graphicContext->CreateMatrix();
            m_matrixCurrentInv = m_graphicContext->CreateMatrix();
        }
        m_font = target.GetFont();
        m_textForegroundColour = target.GetTextForeground();
        m_textBackgroundColour = target.GetTextBackground();
        m_backgroundMode = target.GetBackgroundMode();
        m_pen = target.GetPen();
        m_brush = target.GetBrush();
        m_backgroundBrush = target.GetBackground();
    }

    ~KeptSizesDCImpl() override
    {
        if (m_borrowed)
            m_graphicContext = nullptr;
    }

    void SetFont(const wxFont& font) override
    {
        m_font = font;
        m_fontPending = true;
    }

    void SetTextForeground(const wxColour& colour) override
    {
        if (!colour.IsOk())
            return;
        m_textForegroundColour = colour;
        m_fontPending = true;
    }

    void DoDrawText(const wxString& text, wxCoord x, wxCoord y) override
    {
        ApplyFont();
        wxGCDCImpl::DoDrawText(text, x, y);
    }

    void DoGetTextExtent(const wxString& text, wxCoord* x, wxCoord* y, wxCoord* descent, wxCoord* externalLeading,
                         const wxFont* font) const override
    {
        const wxString key = FontKey(font && font->IsOk() ? *font : m_font) + text;
        auto& sizes = KeptSizes();
        auto known = sizes.find(key);
        if (known == sizes.end())
        {
            if (sizes.size() >= 4096)
                sizes.clear(); // words of fragments laid out long ago
            const_cast<KeptSizesDCImpl*>(this)->ApplyFont();
            KeptSize size;
            wxGCDCImpl::DoGetTextExtent(text, &size.x, &size.y, &size.descent, &size.leading, font);
            known = sizes.emplace(key, size).first;
        }
        const KeptSize& size = known->second;
        if (x)
            *x = size.x;
        if (y)
            *y = size.y;
        if (descent)
            *descent = size.descent;
        if (externalLeading)
            *externalLeading = size.leading;
    }

    // Leaves `target` as if it had been drawn on: its own state, and its
    // context's font matching it.
    void HandBack(wxDC& target) const
    {
        if (m_textForegroundColour != target.GetTextForeground())
            target.SetTextForeground(m_textForegroundColour);
        if (m_fontApplied || !(m_font == target.GetFont()))
            target.SetFont(m_font);
        if (!(m_pen == target.GetPen()))
            target.SetPen(m_pen);
        if (!(m_brush == target.GetBrush()))
            target.SetBrush(m_brush);
        target.SetTextBackground(m_textBackgroundColour);
        target.SetBackgroundMode(m_backgroundMode);
        if (!(m_backgroundBrush == target.GetBackground()))
            target.SetBackground(m_backgroundBrush);
    }

private:
    void ApplyFont()
    {
        if (!m_fontPending)
            return;
        m_graphicContext->SetFont(m_font, m_textForegroundColour);
        m_fontPending = false;
        m_fontApplied = true;
    }

    // The font's part of a key. Describing a font costs more than measuring
    // from the store, and a parse measures in a few fonts only; a font held
    // here keeps its data, so the same data is the same font.
    const wxString& FontKey(const wxFont& font) const
    {
        for (const auto& known : m_fontKeys)
            if (known.first.IsSameAs(font))
                return known.second;
        if (m_fontKeys.size() >= 8)
            m_fontKeys.erase(m_fontKeys.begin());
        wxString key = font.GetNativeFontInfoDesc();
        key << (font.GetUnderlined() ? '_' : ' ') << (font.GetStrikethrough() ? '-' : ' ') << '\n';
        m_fontKeys.emplace_back(font, key);
        return m_fontKeys.back().second;
    }

    mutable std::vector<std::pair<wxFont, wxString>> m_fontKeys;
    bool m_borrowed = false;
    bool m_fontPending = false;
    // Whether the context got a font from here since the start.
    bool m_fontApplied = false;
};

class KeptSizesDC : public wxDC
{
public:
    KeptSizesDC() : wxDC(new KeptSizesDCImpl(this)) {}
    explicit KeptSizesDC(wxDC& target) : wxDC(new KeptSizesDCImpl(this, target)) {}
    void HandBack(wxDC& target) const { static_cast<const KeptSizesDCImpl*>(GetImpl())->HandBack(target); }
};
} // namespace

zemHtmlHelper::zemHtmlHelper() : m_colour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT)) {}

zemHtmlHelper::~zemHtmlHelper()
{
    DropKeptParses();
    delete m_cell;
    delete m_parser;
    delete m_dc;
}

void zemHtmlHelper::Changed()
{
    m_bestWidth = -1;
    m_bestHeight = -1;
    m_parsed = false;
}

void zemHtmlHelper::SetText(const wxString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    Changed();
}

void zemHtmlHelper::SetColour(const wxColour& colour)
{
    if (colour == m_colour)
        return;
    m_colour = colour;
    Changed();
}

void zemHtmlHelper::SetBold(bool bold)
{
    if (bold == m_bold)
        return;
    m_bold = bold;
    Changed();
}

void zemHtmlHelper::SetAlignment(int alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    Changed();
}

void zemHtmlHelper::SetKeepBestSize(bool keep)
{
    if (keep == m_keepBestSize)
        return;
    m_keepBestSize = keep;
    Changed();
}

void zemHtmlHelper::SetWrap(bool wrap)
{
    if (wrap == m_wrap)
        return;
    m_wrap = wrap;
    Changed();
}

void zemHtmlHelper::KeepTextSizes()
{
    if (m_keepTextSizes)
        return;
    m_keepTextSizes = true;
    // The next parse measures with the keeping device context.
    DropKeptParses();
    delete m_cell;
    m_cell = nullptr;
    m_cellKey.clear();
    delete m_parser;
    m_parser = nullptr;
    delete m_dc;
    m_dc = nullptr;
    Changed();
}

void zemHtmlHelper::KeepParses(size_t count)
{
    m_keepParses = count;
    while (m_keptParses.size() > count)
    {
        delete m_keptParses.front().cell;
        m_keptParses.erase(m_keptParses.begin());
    }
}

wxHtmlContainerCell* zemHtmlHelper::TakeKeptParse(const wxString& key)
{
    for (size_t i = m_keptParses.size(); i-- > 0;)
        if (m_keptParses[i].key == key)
        {
            wxHtmlContainerCell* cell = m_keptParses[i].cell;
            m_cellWidth = m_keptParses[i].cellWidth;
            m_searched = m_keptParses[i].searched;
            m_keptParses.erase(m_keptParses.begin() + std::ptrdiff_t(i));
            return cell;
        }
    return nullptr;
}

void zemHtmlHelper::DropKeptParses()
{
    for (const KeptParse& kept : m_keptParses)
        delete kept.cell;
    m_keptParses.clear();
}

void zemHtmlHelper::SetMinHeight(bool enable, int height, int align)
{
    if (enable == m_minHeightOn && height == m_minHeight && align == m_minHeightAlign)
        return;
    m_minHeightOn = enable;
    m_minHeight = height;
    m_minHeightAlign = align;
    m_parsed = false;
}

void zemHtmlHelper::InvalidateSize()
{
    m_bestWidth = -1;
    m_bestHeight = -1;
    m_layoutWidth = -1;
}

int zemHtmlHelper::GetMaxWidth() const
{
    if (!m_parser || !m_cell)
        return -1;
    return m_cell->GetMaxTotalWidth();
}

namespace
{
// The open FontFaceScopes and the attribute the outermost one read.
int g_faceScopes = 0;
wxString& ScopedFaceAttribute()
{
    static wxString attribute;
    return attribute;
}

wxString ReadFontFaceAttribute()
{
    zemMainCallback* services = zemGetMainCallback();
    if (!services)
        return wxString();
    wxString face = services->ReadConfigString("Appearance/FontOverride", wxString());
    if (face.empty())
        return wxString();
    // A quote in the setting must not end the attribute early.
    face.Replace("\"", "&quot;");
    return " face=\"" + face + "\"";
}
} // namespace

zemHtmlHelper::FontFaceScope::FontFaceScope()
{
    if (g_faceScopes++ == 0)
        ScopedFaceAttribute() = ReadFontFaceAttribute();
}

zemHtmlHelper::FontFaceScope::~FontFaceScope()
{
    if (--g_faceScopes == 0)
        ScopedFaceAttribute().clear();
}

wxString zemHtmlHelper::GetFontFaceAttribute()
{
    return g_faceScopes > 0 ? ScopedFaceAttribute() : ReadFontFaceAttribute();
}

wxString zemHtmlHelper::BuildMarkup() const
{
    return BuildMarkup(GetFontFaceAttribute());
}

wxString zemHtmlHelper::BuildMarkup(const wxString& faceAttribute) const
{
    // "#RRGGBB" without a format, and wide pieces appended in place: every
    // label's and cell's parse builds its markup, and a narrow piece is
    // converted at every use.
    wchar_t colour[] = L"#000000";
    if (m_colour.IsOk())
    {
        static const wchar_t hex[] = L"0123456789ABCDEF";
        const unsigned char channels[] = {m_colour.Red(), m_colour.Green(), m_colour.Blue()};
        for (size_t i = 0; i < 3; ++i)
        {
            colour[1 + 2 * i] = hex[channels[i] >> 4];
            colour[2 + 2 * i] = hex[channels[i] & 15];
        }
    }
    const wchar_t* align = L"left";
    if (m_alignment & wxALIGN_RIGHT)
        align = L"right";
    else if (m_alignment & (wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL))
        align = L"center";

    wxString markup;
    markup.reserve(64 + faceAttribute.length() + m_text.length());
    if (m_bold)
        markup += L"<B>";
    markup += L"<div align=";
    markup += align;
    markup += L"><font";
    markup += faceAttribute;
    markup += L" size=-1 color=";
    markup += colour;
    markup += L'>';
    markup += m_text;
    markup += L"</font> </div>";
    if (m_bold)
        markup += L"</B>";
    return markup;
}

void zemHtmlHelper::Parse()
{
    m_bestWidth = -1;
    m_bestHeight = -1;
    m_parsed = true;
    m_face = GetFontFaceAttribute();
    const wxString markup = BuildMarkup(m_face);
    if (m_keepParses > 0)
    {
        // The minimum height is set on the cells at their parse. A markup
        // ends in '>', so one with the height after it is another key; the
        // numbers are not formatted, as every label's parse builds a key.
        wxString key = markup;
        if (m_minHeightOn)
            key << '\n' << std::to_string(m_minHeight) << ' ' << std::to_string(m_minHeightAlign);
        if (m_cell && !m_cellKey.empty())
        {
            m_keptParses.push_back(KeptParse{m_cellKey, m_cell, m_cellWidth, m_searched});
            m_cell = nullptr;
            KeepParses(m_keepParses);
        }
        m_cellKey = key;
        if (wxHtmlContainerCell* kept = TakeKeptParse(key))
        {
            delete m_cell;
            m_cell = kept;
            GetBestSize();
            return;
        }
    }
    else
        m_cellKey.clear();
    delete m_cell;
    m_cell = nullptr;
    m_cellWidth = -1;
    m_searched = wxSize(-1, -1);

    if (!m_parser)
    {
        m_parser = new wxHtmlWinParser(this);
        m_dc = m_keepTextSizes ? static_cast<wxDC*>(new KeptSizesDC) : new wxMemoryDC;
        m_parser->SetDC(m_dc, 1.0);
        m_parser->SetFS(&m_fs);
        m_parser->SetStandardFonts(-1, wxString(), wxString());
    }

    m_cell = static_cast<wxHtmlContainerCell*>(m_parser->Parse(markup));
    if (m_cell && m_minHeightOn)
        m_cell->SetMinHeight(m_minHeight, m_minHeightAlign);
    GetBestSize();
}

int zemHtmlHelper::LayoutCells(int width)
{
    int w = width;
    if (!m_wrap)
    {
        if (m_cellWidth < 0)
        {
            m_cell->Layout(width);
            m_cellWidth = width;
        }
        w = std::max(width, m_cell->GetMaxTotalWidth());
    }
    if (w != m_cellWidth)
    {
        m_cell->Layout(w);
        m_cellWidth = w;
    }
    return m_cell->GetHeight();
}

void zemHtmlHelper::Layout(int width)
{
    if (!m_parsed)
        Parse();
    if (!m_cell)
        return;
    const int height = LayoutCells(width);
    m_layoutWidth = width;
    m_bestWidth = width;
    m_bestHeight = height;
}

wxSize zemHtmlHelper::GetBestSize()
{
    if (m_bestWidth != -1 && m_bestHeight != -1)
        return wxSize(m_bestWidth, m_bestHeight);
    // A parse that gave no cells stays that way until a setter changes something.
    if (!m_parser || !m_parsed)
        Parse();
    if (!m_cell)
        return wxSize(0, 0);

    if (m_layoutWidth != -1)
    {
        m_bestWidth = m_layoutWidth;
        m_bestHeight = LayoutCells(m_layoutWidth);
        return wxSize(m_bestWidth, m_bestHeight);
    }

    // A label that takes turns among a few texts searches each one once.
    if (m_keepParses > 0 && m_searched.x != -1)
    {
        m_layoutWidth = m_searched.x;
        m_bestWidth = m_searched.x;
        m_bestHeight = m_searched.y;
        return m_searched;
    }

    // The search sees the engine's own wrapping, whatever the wrap flag says.
    auto heightAt = [this](int w) {
        m_cell->Layout(w);
        m_cellWidth = w;
        return m_cell->GetHeight();
    };
    const int fullHeight = heightAt(8192);
    int width = 8192;
    int result = 4;
    for (;;)
    {
        width /= 2;
        if (heightAt(width) != fullHeight)
        {
            int wider = width;
            do
                wider += 10;
            while (wider < 8192 && heightAt(wider) != fullHeight);
            result = wider + 4;
            break;
        }
        if (width < 8)
        {
            result = 4;
            break;
        }
    }
    m_layoutWidth = result;
    m_bestWidth = result;
    m_bestHeight = fullHeight;
    if (m_keepParses > 0)
        m_searched = wxSize(result, fullHeight);
    return wxSize(m_bestWidth, m_bestHeight);
}

void zemHtmlHelper::Draw(wxDC& dc, int x, int y, int width)
{
    // A paint that reads the override anew draws a fragment parsed before
    // in the face it reads.
    if (m_parsed && g_faceScopes > 0 && ScopedFaceAttribute() != m_face)
        Changed();
    if (!m_parsed)
        Parse();
    if (!m_cell)
        return;

    wxDefaultHtmlRenderingStyle style;
    wxHtmlRenderingInfo info;
    info.SetStyle(&style);
    int bandTop = 0, bandBottom = INT_MAX;
    if (m_keepBestSize)
    {
        m_layoutWidth = width;
        LayoutCells(width);
    }
    else
    {
        if (width != m_layoutWidth)
        {
            m_bestHeight = LayoutCells(width);
            m_bestWidth = width;
            m_layoutWidth = width;
        }
        else
            LayoutCells(width);
        bandTop = y;
        bandBottom = y + (m_bestHeight >= 0 ? m_bestHeight : m_cell->GetHeight());
    }

    // Drawn on the same context, a word's size comes from the store where
    // the parse measured it, and a font goes to the context only for a word.
    if (m_keepTextSizes && dc.GetGraphicsContext())
    {
        KeptSizesDC drawing(dc);
        m_cell->Draw(drawing, x, y, bandTop, bandBottom, info);
        drawing.HandBack(dc);
    }
    else
        m_cell->Draw(dc, x, y, bandTop, bandBottom, info);
}

void zemHtmlHelper::SetHTMLWindowTitle(const wxString&) {}

void zemHtmlHelper::OnHTMLLinkClicked(const wxHtmlLinkInfo&) {}

wxHtmlOpeningStatus zemHtmlHelper::OnHTMLOpeningURL(wxHtmlURLType, const wxString&, wxString*) const
{
    return wxHTML_OPEN;
}

wxPoint zemHtmlHelper::HTMLCoordsToWindow(wxHtmlCell*, const wxPoint& pos) const
{
    return pos;
}

wxWindow* zemHtmlHelper::GetHTMLWindow()
{
    return nullptr;
}

wxColour zemHtmlHelper::GetHTMLBackgroundColour() const
{
    return wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
}

void zemHtmlHelper::SetHTMLBackgroundColour(const wxColour&) {}

void zemHtmlHelper::SetHTMLBackgroundImage(const wxBitmapBundle&) {}

void zemHtmlHelper::SetHTMLStatusText(const wxString&) {}

wxCursor zemHtmlHelper::GetHTMLCursor(HTMLCursor type) const
{
    if (type == HTMLCursor_Text)
        return *wxSTANDARD_CURSOR;
    return wxHtmlWindow::GetDefaultHTMLCursor(type);
}
