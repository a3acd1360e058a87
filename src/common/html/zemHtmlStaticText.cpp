/*
 * Draws a label whose text is HTML markup, leaving parsing, measuring and drawing to a
 * zemHtmlHelper that the control owns. Label text lives in the helper alone; the control adds the
 * background, the enabled or disabled look and the vertical form. A paint runs from OnPaint
 * through Render to PaintContent, and vertical labels take a detour over a bitmap. Changes of
 * colour are stored first and then painted through PaintNow.
 */
#include "common/html/zemHtmlStaticText.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/settings.h>

#include "common/html/zemHtmlHelper.h"

zemHtmlStaticText::zemHtmlStaticText() : m_helper(new zemHtmlHelper)
{
    m_helper->KeepTextSizes(); // a page's labels repeat their words and units
}

// The helper is made in the initializer list because Create stores the label and alignment in it.
zemHtmlStaticText::zemHtmlStaticText(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                                     const wxSize& size, long style, const wxString& name)
    : m_helper(new zemHtmlHelper)
{
    m_helper->KeepTextSizes();
    Create(parent, id, label, pos, size, style, name);
}

zemHtmlStaticText::~zemHtmlStaticText()
{
    delete m_helper;
}

bool zemHtmlStaticText::Create(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                               const wxSize& size, long style, const wxString& name)
{
    // The base class gets an empty label; the markup goes to the helper only.
    if (!wxGenericStaticText::Create(parent, id, wxString(), pos, size, style, name))
        return false;
    m_helper->SetText(label);
    TakeAlignmentFromStyle();
    InvalidateBestSize();
    // Bound after the base class's own handler, so this one runs first and ends the paint.
    Bind(wxEVT_PAINT, &zemHtmlStaticText::OnPaint, this);
    // The empty handler suppresses the default erase, which would flicker: PaintContent fills the
    // whole area itself.
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    // Comes after the text is set, so that default size components are filled from the markup's
    // best size.
    SetInitialSize(size);
    return true;
}

// Right wins over centre when both are set, and either centre flag alone is enough to centre the
// text.
void zemHtmlStaticText::TakeAlignmentFromStyle()
{
    const long style = GetWindowStyleFlag();
    if (style & wxALIGN_RIGHT)
        m_helper->SetAlignment(wxALIGN_RIGHT);
    else if (style & (wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL))
        m_helper->SetAlignment(wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL);
    else
        m_helper->SetAlignment(0);
}

void zemHtmlStaticText::SetLabel(const wxString& label)
{
    // Only the cached best size is dropped; the control keeps its present size until someone lays
    // it out again.
    InvalidateBestSize();
    m_helper->SetText(label);
    TakeAlignmentFromStyle();
    Refresh(true);
}

wxString zemHtmlStaticText::GetLabel() const
{
    return m_helper->GetText();
}

wxSize zemHtmlStaticText::DoGetBestSize() const
{
    int bx = 0, by = 0;
    const long style = GetWindowStyleFlag();
    if (style & (wxBORDER_SUNKEN | wxBORDER_RAISED))
    {
        bx += 2 * wxSystemSettings::GetMetric(wxSYS_EDGE_X, this);
        by += 2 * wxSystemSettings::GetMetric(wxSYS_EDGE_Y, this);
    }
    if (style & wxBORDER_SIMPLE)
    {
        bx += 2 * wxSystemSettings::GetMetric(wxSYS_BORDER_X, this);
        by += 2 * wxSystemSettings::GetMetric(wxSYS_BORDER_Y, this);
    }

    wxSize best;
    if (!m_helper->GetText().empty())
    {
        // Forces a new measurement, since the helper may still hold a cached size.
        m_helper->InvalidateSize();
        wxSize size = m_helper->GetBestSize();
        // The text is measured as if horizontal, so a 120 by 16 fragment asks for 16 by 120 before
        // borders.
        if (m_vertical)
            size = wxSize(size.y, size.x);
        best = wxSize(size.x + bx, size.y + by);
    }
    else if (m_vertical)
        best = wxSize(bx + 12, by);
    else
        best = wxSize(bx, by + 12);
    CacheBestSize(best);
    return best;
}

void zemHtmlStaticText::PaintContent(wxDC& dc, int width, int height)
{
    // No theme engine to ask here: the parent's colour stands in for the themed background.
    wxColour background = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    if (m_customBackground)
        background = m_backgroundColour;
    else if (GetParent())
        background = GetParent()->GetBackgroundColour();
    // Pen and brush share the colour so that the rectangle shows no outline.
    dc.SetPen(wxPen(background));
    dc.SetBrush(wxBrush(background));
    dc.DrawRectangle(0, 0, width, height);
    dc.SetTextBackground(background);

    if (IsEnabled())
    {
        m_helper->SetColour(m_customText ? m_textColour : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
        m_helper->Draw(dc, 0, 0, width);
    }
    else
    {
        // The disabled look is a highlight copy shifted by one pixel with the grey text over it,
        // so the order matters. Both use the same width and therefore break lines alike.
        m_helper->SetColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT));
        m_helper->Draw(dc, 1, 1, width);
        m_helper->SetColour(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
        m_helper->Draw(dc, 0, 0, width);
    }
}

void zemHtmlStaticText::OnPaint(wxPaintEvent&)
{
    // A paint handler must create its wxPaintDC even when Render then draws nothing.
    wxPaintDC dc(this);
    Render(dc, GetClientSize());
}

void zemHtmlStaticText::Render(wxDC& dc, const wxSize& client)
{
    if (client.x <= 0 || client.y <= 0)
        return;
    if (!m_vertical)
    {
        PaintContent(dc, client.x, client.y);
        return;
    }
    // The sides are swapped: a 20 by 100 control is painted on a 100 by 20 bitmap and turned
    // counter-clockwise back to 20 by 100.
    wxBitmap bitmap(client.y, client.x);
    {
        // The inner scope ends the memory DC, which must let go of the bitmap before it is
        // converted.
        wxMemoryDC memory(bitmap);
        PaintContent(memory, client.y, client.x);
    }
    const wxImage rotated = bitmap.ConvertToImage().Rotate90(false);
    dc.DrawBitmap(wxBitmap(rotated), 0, 0);
}

void zemHtmlStaticText::PaintNow()
{
    // GTK draws only inside its own paint cycle, so ask for one and run it now.
    Refresh(false);
    Update();
}

void zemHtmlStaticText::SetBackgroundColourAndPaint(const wxColour& colour)
{
    // Flag and colour are set before PaintNow, because the paint may run before that call returns.
    m_customBackground = true;
    m_backgroundColour = colour;
    PaintNow();
}

void zemHtmlStaticText::ResetBackgroundColour()
{
    m_customBackground = false;
    m_backgroundColour = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    PaintNow();
}

void zemHtmlStaticText::SetTextColourAndPaint(const wxColour& colour)
{
    m_customText = true;
    m_textColour = colour;
    PaintNow();
}

void zemHtmlStaticText::ResetTextColour()
{
    m_customText = true;
    m_textColour = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
    PaintNow();
}
