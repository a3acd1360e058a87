#pragma once

#include <wx/colour.h>
#include <wx/generic/stattextg.h>

class wxDC;
class zemHtmlHelper;

// A label that draws its text as HTML. Built on the generic static text,
// since the native GTK label gets no paint events of its own.
class zemHtmlStaticText : public wxGenericStaticText
{
public:
    zemHtmlStaticText();
    zemHtmlStaticText(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos = wxDefaultPosition,
                      const wxSize& size = wxDefaultSize, long style = 0,
                      const wxString& name = wxASCII_STR(wxStaticTextNameStr));
    ~zemHtmlStaticText() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0,
                const wxString& name = wxASCII_STR(wxStaticTextNameStr));

    void SetLabel(const wxString& label) override;
    wxString GetLabel() const override;
    bool AcceptsFocus() const override { return false; }

    // Reads bottom to top. Takes effect at the next paint; the best size is not refreshed.
    void SetVertical(bool vertical) { m_vertical = vertical; }
    bool IsVertical() const { return m_vertical; }

    void SetBackgroundColourAndPaint(const wxColour& colour);
    void ResetBackgroundColour();
    void SetTextColourAndPaint(const wxColour& colour);
    void ResetTextColour();

    zemHtmlHelper& GetHelper() { return *m_helper; }
    // Paints background and label as the paint handler does, on any device context.
    void Render(wxDC& dc, const wxSize& size);

protected:
    wxSize DoGetBestSize() const override;
    // wx asks this one first; the default size sends it on to DoGetBestSize.
    wxSize DoGetBestClientSize() const override { return wxDefaultSize; }

private:
    void OnPaint(wxPaintEvent& event);
    void PaintNow();
    void PaintContent(wxDC& dc, int width, int height);
    void TakeAlignmentFromStyle();

    zemHtmlHelper* m_helper;
    bool m_vertical = false;
    bool m_customText = false;
    wxColour m_textColour;
    bool m_customBackground = false;
    wxColour m_backgroundColour;
};
