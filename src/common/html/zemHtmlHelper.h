#pragma once

#include <vector>

#include <wx/colour.h>
#include <wx/filesys.h>
#include <wx/gdicmn.h>
#include <wx/html/htmlwin.h>
#include <wx/string.h>

class wxDC;
class wxHtmlWinParser;
class wxHtmlContainerCell;

// Lays out and draws a short HTML fragment on any device context, without an
// HTML window. The text is markup: callers escape what they take from outside.
// GUI thread only.
class zemHtmlHelper : public wxHtmlWindowInterface
{
public:
    zemHtmlHelper();
    ~zemHtmlHelper() override;

    // Each setter drops the cached best size and the parse only when the value changes.
    void SetText(const wxString& text);
    wxString GetText() const { return m_text; }
    void SetColour(const wxColour& colour);
    void SetBold(bool bold);
    bool IsBold() const { return m_bold; }
    // 0x200 right; else 0x100 or 0x800 centre; else left.
    void SetAlignment(int alignment);
    void SetKeepBestSize(bool keep);
    // With wrapping off the fragment is laid out no narrower than its widest line.
    void SetWrap(bool wrap);
    bool IsWrap() const { return m_wrap; }
    // Lays out with a device context that keeps the size of every text
    // measured, in one store for all keeping helpers, for fragments that
    // share their words (a grid's headings, a page's labels). The sizes are
    // those measured anew.
    void KeepTextSizes();
    // Keeps the parses of the last `count` fragments laid out, by their
    // markup, for a helper that takes turns among a few texts (a grid's
    // headings): going back to one lays out the cells it parsed before. 0
    // keeps none. A kept parse is what a new parse of the markup gives, and
    // it keeps the best size its width search found.
    void KeepParses(size_t count);

    // Minimum height of the fragment; align: 1 centre, 4 top, 8 bottom. Keeps the cached size.
    void SetMinHeight(bool enable, int height, int align);
    void SetMargins(bool enable, int height, int align) { SetMinHeight(enable, height, align); }

    // Forgets the cached best size and the layout width; the parse stays.
    void InvalidateSize();
    wxSize GetBestSize();
    // Width of the widest line without wrapping at the last layout; -1 without a parse.
    int GetMaxWidth() const;
    int GetMaxTotalWidth() const { return GetMaxWidth(); }

    void Parse();
    void Layout(int width);
    void Draw(wxDC& dc, int x, int y, int width);

    // The markup that Parse hands to the HTML engine.
    wxString BuildMarkup() const;
    // " face=\"<FontOverride>\"" or empty; the setting is read at every call
    // outside a FontFaceScope.
    static wxString GetFontFaceAttribute();

    // While one lives, GetFontFaceAttribute answers with the setting as read
    // when the outermost one began: a paint of many fragments reads it once,
    // and the next paint sees a changed setting.
    class FontFaceScope
    {
    public:
        FontFaceScope();
        ~FontFaceScope();
        FontFaceScope(const FontFaceScope&) = delete;
        FontFaceScope& operator=(const FontFaceScope&) = delete;
    };

    // wxHtmlWindowInterface: the helper belongs to no window.
    void SetHTMLWindowTitle(const wxString& title) override;
    void OnHTMLLinkClicked(const wxHtmlLinkInfo& link) override;
    wxHtmlOpeningStatus OnHTMLOpeningURL(wxHtmlURLType type, const wxString& url, wxString* redirect) const override;
    wxPoint HTMLCoordsToWindow(wxHtmlCell* cell, const wxPoint& pos) const override;
    wxWindow* GetHTMLWindow() override;
    wxColour GetHTMLBackgroundColour() const override;
    void SetHTMLBackgroundColour(const wxColour& colour) override;
    void SetHTMLBackgroundImage(const wxBitmapBundle& image) override;
    void SetHTMLStatusText(const wxString& text) override;
    wxCursor GetHTMLCursor(HTMLCursor type) const override;

private:
    void Changed();
    wxString BuildMarkup(const wxString& faceAttribute) const;
    // Lays the cell tree out at the width (widened when wrapping is off); returns its height.
    int LayoutCells(int width);
    // The parse kept for `key`, taken out of the store; null when none.
    wxHtmlContainerCell* TakeKeptParse(const wxString& key);
    void DropKeptParses();

    bool m_minHeightOn = false;
    int m_minHeight = 0;
    int m_minHeightAlign = 4;
    wxHtmlWinParser* m_parser = nullptr;
    wxDC* m_dc = nullptr;
    bool m_keepTextSizes = false;
    wxHtmlContainerCell* m_cell = nullptr;
    wxFileSystem m_fs;
    int m_bestWidth = -1;
    int m_bestHeight = -1;
    wxColour m_colour;
    wxString m_text;
    // The face attribute of the last parse.
    wxString m_face;
    bool m_keepBestSize = true;
    bool m_bold = false;
    int m_layoutWidth = -1;
    int m_alignment = 0;
    bool m_parsed = false;
    bool m_wrap = true;
    // Width the cells are really laid out at now; -1 after a parse.
    int m_cellWidth = -1;
    // What the width search found for m_cell while parses are kept; -1 before one.
    wxSize m_searched{-1, -1};

    // What m_cell was parsed from (the markup and the minimum height), while parses are kept.
    wxString m_cellKey;
    struct KeptParse
    {
        wxString key;
        wxHtmlContainerCell* cell;
        int cellWidth;
        wxSize searched;
    };
    // Most recently laid out last.
    std::vector<KeptParse> m_keptParses;
    size_t m_keepParses = 0;
};
