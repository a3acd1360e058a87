/*
 * Measures and draws a piece of HTML text on a device context without an HTML window. Setters only
 * mark the cells or sizes stale; Layout, GetBestSize and Draw parse again when they need to. Three
 * widths must be kept apart: m_cellWidth is how the cells are laid out now, m_layoutWidth the
 * width last asked for or found, and m_bestWidth part of the cached answer, with -1 meaning
 * unknown. The methods at the end answer the parser's questions to its window with neutral values.
 */
#include "common/zemHtmlHelper.h"

#include <algorithm>
#include <climits>

#include <wx/dcmemory.h>
#include <wx/html/htmlcell.h>
#include <wx/html/winpars.h>
#include <wx/settings.h>

#include "common/zemMainCallback.h"

zemHtmlHelper::zemHtmlHelper() : m_colour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT))
{
}

zemHtmlHelper::~zemHtmlHelper()
{
    // All three are owned here. The parser was given the DC's pointer, so the DC goes last.
    delete m_cell;
    delete m_parser;
    delete m_dc;
}

void zemHtmlHelper::Changed()
{
    // m_layoutWidth is kept on purpose: the next GetBestSize measures the new text at the width in
    // use instead of searching for one. Parsing waits, so several setters in a row cost one parse.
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

void zemHtmlHelper::SetMinHeight(bool enable, int height, int align)
{
    if (enable == m_minHeightOn && height == m_minHeight && align == m_minHeightAlign)
        return;
    m_minHeightOn = enable;
    m_minHeight = height;
    m_minHeightAlign = align;
    // The minimum height reaches the cells only in Parse, so the next Layout or Draw must parse
    // again.
    m_parsed = false;
}

void zemHtmlHelper::InvalidateSize()
{
    // Also forgets the width in use, so GetBestSize searches afresh. The parsed cells remain
    // valid.
    m_bestWidth = -1;
    m_bestHeight = -1;
    m_layoutWidth = -1;
}

int zemHtmlHelper::GetMaxWidth() const
{
    // Does not parse: after a setter the answer still describes the old cells until something
    // parses again.
    if (!m_parser || !m_cell)
        return -1;
    return m_cell->GetMaxTotalWidth();
}

wxString zemHtmlHelper::GetFontFaceAttribute()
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

wxString zemHtmlHelper::BuildMarkup() const
{
    wxString colour = "#000000";
    if (m_colour.IsOk())
        colour = wxString::Format("#%02X%02X%02X", m_colour.Red(), m_colour.Green(), m_colour.Blue());

    // The text goes in as HTML, so its own tags take effect. The font setting is read here, so a
    // change to it shows only after the next parse.
    wxString markup = "<font" + GetFontFaceAttribute() + " size=-1 color=" + colour + ">" + m_text + "</font>";
    if (m_alignment & wxALIGN_RIGHT)
        markup = "<div align=right>" + markup + " </div>";
    else if (m_alignment & (wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL))
        markup = "<div align=center>" + markup + " </div>";
    else
        markup = "<div align=left>" + markup + " </div>";
    if (m_bold)
        markup = "<B>" + markup + "</B>";
    return markup;
}

void zemHtmlHelper::Parse()
{
    m_bestWidth = -1;
    m_bestHeight = -1;
    // Set before the work, since GetBestSize at the end would otherwise call Parse again without
    // end. It also keeps markup that gave no cells from being parsed on every call.
    m_parsed = true;
    delete m_cell;
    m_cell = nullptr;
    m_cellWidth = -1;

    if (!m_parser)
    {
        m_parser = new wxHtmlWinParser(this);
        m_dc = new wxMemoryDC;
        m_parser->SetDC(m_dc, 1.0);
        m_parser->SetFS(&m_fs);
        m_parser->SetStandardFonts(-1, wxString(), wxString());
    }

    m_cell = static_cast<wxHtmlContainerCell*>(m_parser->Parse(BuildMarkup()));
    if (m_cell && m_minHeightOn)
        m_cell->SetMinHeight(m_minHeight, m_minHeightAlign);
    GetBestSize();
}

int zemHtmlHelper::LayoutCells(int width)
{
    int w = width;
    if (!m_wrap)
    {
        // The cells know their unwrapped width only after a layout, so new cells get one first.
        // Asked for 100 with a longest line of 240, they are laid out at 100, then at 240; the
        // next call at 100 finds 240 in place and does nothing.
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
    // The given width becomes the cached best size, so GetBestSize returns it until something
    // changes.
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

    // A width is already in use, so only the height for it is measured.
    if (m_layoutWidth != -1)
    {
        m_bestWidth = m_layoutWidth;
        m_bestHeight = LayoutCells(m_layoutWidth);
        return wxSize(m_bestWidth, m_bestHeight);
    }

    // The search sees the engine's own wrapping, whatever the wrap flag says.
    auto heightAt = [this](int w) {
        m_cell->Layout(w);
        m_cellWidth = w;
        return m_cell->GetHeight();
    };
    // 8192 stands for unlimited room: the height there is the height without forced wrapping.
    const int fullHeight = heightAt(8192);
    int width = 8192;
    int result = 4;
    for (;;)
    {
        width /= 2;
        // Halving finds a width that is too narrow, then steps of 10 widen it until the full
        // height returns. Text needing 300 fails at 256, fits at 306 and gives 310.
        if (heightAt(width) != fullHeight)
        {
            int wider = width;
            do
                wider += 10;
            while (wider < 8192 && heightAt(wider) != fullHeight);
            result = wider + 4;
            break;
        }
        // Even 4 pixels did not change the height, so there is nothing to wrap and the search
        // ends.
        if (width < 8)
        {
            result = 4;
            break;
        }
    }
    m_layoutWidth = result;
    m_bestWidth = result;
    m_bestHeight = fullHeight;
    return wxSize(m_bestWidth, m_bestHeight);
}

void zemHtmlHelper::Draw(wxDC& dc, int x, int y, int width)
{
    if (!m_parsed)
        Parse();
    if (!m_cell)
        return;

    wxDefaultHtmlRenderingStyle style;
    wxHtmlRenderingInfo info;
    info.SetStyle(&style);

    // Drawing at another width leaves the cached best size alone in this mode, and no lower limit
    // is set on what is drawn.
    if (m_keepBestSize)
    {
        m_layoutWidth = width;
        LayoutCells(width);
        m_cell->Draw(dc, x, y, 0, INT_MAX, info);
        return;
    }

    if (width != m_layoutWidth)
    {
        m_bestHeight = LayoutCells(width);
        m_bestWidth = width;
        m_layoutWidth = width;
    }
    else
        LayoutCells(width);
    const int bandHeight = m_bestHeight >= 0 ? m_bestHeight : m_cell->GetHeight();
    m_cell->Draw(dc, x, y, y, y + bandHeight, info);
}

void zemHtmlHelper::SetHTMLWindowTitle(const wxString&)
{
}

void zemHtmlHelper::OnHTMLLinkClicked(const wxHtmlLinkInfo&)
{
}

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

void zemHtmlHelper::SetHTMLBackgroundColour(const wxColour&)
{
}

void zemHtmlHelper::SetHTMLBackgroundImage(const wxBitmapBundle&)
{
}

void zemHtmlHelper::SetHTMLStatusText(const wxString&)
{
}

wxCursor zemHtmlHelper::GetHTMLCursor(HTMLCursor type) const
{
    if (type == HTMLCursor_Text)
        return *wxSTANDARD_CURSOR;
    return wxHtmlWindow::GetDefaultHTMLCursor(type);
}
