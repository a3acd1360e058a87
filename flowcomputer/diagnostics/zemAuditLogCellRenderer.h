#pragma once

#include <cstddef>
#include <memory>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/dcmemory.h>
#include <wx/grid.h>

#include "common/html/zemHtmlHelper.h"

class zemAuditLogWnd;
class zemAuditRecord;

// Lays out record texts that come from a unit: it opens no file or URL, so
// an <img> or a link in a record's text cannot make the program read a path.
class zemAuditHtmlHelper : public zemHtmlHelper
{
public:
    wxHtmlOpeningStatus OnHTMLOpeningURL(wxHtmlURLType type, const wxString& url, wxString* redirect) const override;
};

// Draws every cell of an audit or power log window: the time, the record's
// text, the expand icon and, for an expanded row, its details. Reads the
// records and row states straight from the window. Cells are drawn into one
// reused off-screen bitmap and copied in one step.
class zemAuditLogCellRenderer : public wxGridCellRenderer
{
public:
    static constexpr int BITMAP_WIDTH = 2000;
    static constexpr int BITMAP_HEIGHT = 600;

    zemAuditLogCellRenderer(wxGrid* grid, zemAuditLogWnd* window);
    ~zemAuditLogCellRenderer() override;

    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override;
    wxSize GetBestSize(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, int row, int col) override;
    wxGridCellRenderer* Clone() const override;

    void SetDirectDrawing(bool direct) { m_direct = direct; }
    bool IsDirectDrawing() const { return m_direct; }
    // Whether the last cell went straight onto the given context.
    bool LastCellWasDirect() const { return m_lastDirect; }

    // Text with tags of its own into HTML: "<" and ">" that start or end no
    // tag become "&lt" and "&gt", a line feed "<br>", a tab four blanks.
    static wxString TextToHtml(const wxString& text);
    static bool IsTagBreak(wxUniChar c);
    // trunc(highlight x f + colour x (1 - f)) per channel, f = 0.2 in single precision.
    static wxColour BlendColour(const wxColour& highlight, const wxColour& colour);
    // Row, text and line colours of a row.
    static void RowColours(int row, bool selected, const wxColour& highlight, wxColour& rowColour, wxColour& textColour,
                           wxColour& lineColour);

    // An expanded row lists at most this many attached values and then one
    // row with the count of the others: a damaged or hostile log can attach
    // a million values to one record, and their table would be some fifty
    // times the bytes they take in the log, built again at each paint.
    static constexpr size_t MAX_VALUE_ROWS = 1000;

    // The HTML of a cell; `format` is the unit's date and time format.
    static wxString TimeCellText(const zemAuditRecord& record, bool expanded, unsigned char format);
    static wxString TextCellText(const zemAuditRecord& record, bool expanded);

private:
    wxGrid* m_grid;
    zemAuditLogWnd* m_window;
    bool m_direct = false;
    bool m_lastDirect = false;
    std::unique_ptr<zemAuditHtmlHelper> m_html;
    wxBitmap m_bitmap;
    wxMemoryDC m_memory;
    unsigned char m_format = 0;
};
