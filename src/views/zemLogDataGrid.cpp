/*
 * Shows a log in a wxGrid without keeping a string per cell: the table and the renderer each hold
 * a plain pointer to the log and fetch a cell's text when asked, so the log must outlive both.
 * Table and renderer turn a cell's state and text into the shown words by the same functions, so
 * what one reports is what the other paints. Plain text goes through the DC, markup through an
 * HTML helper, and measuring splits the same way to match the drawing. Headings use one helper
 * kept by the grid, with their sizes in a store shared by the grids.
 */
#include "views/zemLogDataGrid.h"

#include <algorithm>
#include <unordered_map>

#include <wx/dc.h>
#include <wx/hashmap.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include "common/html/zemHtmlHelper.h"
#include "common/logs/zemLog.h"
#include "views/zemLogReport.h"
#include "views/zemTextMeasure.h"

namespace
{
bool HasMarkup(const wxString& text)
{
    // An '&' counts as well, as it may start an entity: "5 &lt; 6" holds no '<' but needs the HTML
    // path.
    return text.find('<') != wxString::npos || text.find('&') != wxString::npos;
}
} // namespace

wxColour zemFillGridCell(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, bool isSelected,
                         const wxColour& unselected)
{
    wxColour background, foreground;
    // Tested before the selection, so a selected cell of a disabled grid is grey too.
    if (!grid.IsEnabled())
    {
        background = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
        foreground = wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
    }
    else if (isSelected)
    {
        background = grid.GetSelectionBackground();
        foreground = grid.GetSelectionForeground();
    }
    else
    {
        background = unselected;
        foreground = attr.GetTextColour();
    }
    dc.SetTextBackground(background);
    dc.SetTextForeground(foreground);
    dc.SetBrush(wxBrush(background));
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    // Without a pen the rectangle gets no outline, only the fill.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(rect);
    return foreground;
}

// The counts are read once: rows the log gains later stay unknown to the grid until it gets a new
// table. A null log gives 0 rows and 0 columns.
zemLogGridTable::zemLogGridTable(const zemLog* log, unsigned char dateFormat)
    : m_log(log), m_dateFormat(dateFormat), m_rows(log ? int(log->GetRowCount()) : 0),
      m_cols(int(zemLogGridColumnCount(log)))
{
}

bool zemLogGridTable::IsEmptyCell(int, int)
{
    // Every cell draws something ("None" at least), and none overflows.
    return false;
}

wxString zemLogGridTable::GetValue(int row, int col)
{
    wxString text;
    const int32_t state = zemLogGridCellText(m_log, row, col, m_dateFormat, text);
    return zemLogShownText(state, text);
}

wxString zemLogGridTable::GetRowLabelValue(int row)
{
    // A negative row is turned away before the cast, which would make -1 a huge index.
    const zemLogRow* r = m_log && row >= 0 ? m_log->GetRow(unsigned(row)) : nullptr;
    return r ? wxString::Format("%d", int(r->GetNumber())) : wxString();
}

wxString zemLogGridTable::GetColLabelValue(int col)
{
    // m_cols counts the time column too, so this is the bound zemLogGridColumnLabel relies on; it
    // checks nothing itself.
    return m_log && col >= 0 && col < m_cols ? zemLogGridColumnLabel(*m_log, unsigned(col)) : wxString();
}

zemCellRenderer::zemCellRenderer(const zemLog* log, wxGrid* grid, unsigned char dateFormat)
    : m_log(log), m_grid(grid), m_dateFormat(dateFormat)
{
}

int32_t zemCellRenderer::GetCellText(int row, int col, wxString& text) const
{
    // Without a grid the log is not read and the cell shows as "None"; GetShownLength keeps the
    // same rule so that lengths and texts agree.
    if (!m_grid)
    {
        text.clear();
        return ZEM_CELL_NOTHING;
    }
    return zemLogGridCellText(m_log, row, col, m_dateFormat, text);
}

wxString zemCellRenderer::GetShownText(int row, int col) const
{
    wxString text;
    const int32_t state = GetCellText(row, col, text);
    return zemLogShownText(state, text);
}

size_t zemCellRenderer::GetShownLength(int row, int col) const
{
    if (!m_grid)
        return zemLogShownText(ZEM_CELL_NOTHING, wxString()).length();
    return zemLogGridShownLength(m_log, row, col, m_dateFormat);
}

wxColour zemCellRenderer::BackgroundFor(const wxString& shownText)
{
    return shownText.empty() ? wxColour(255, 192, 192) : wxColour(255, 255, 255);
}

void zemCellRenderer::Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
                           bool isSelected)
{
    const wxString text = GetShownText(row, col);
    wxRect textRect = rect;
    textRect.Deflate(1);
    // Filled before the return for an empty text, so that an empty cell still gets its background.
    const wxColour foreground = zemFillGridCell(grid, attr, dc, rect, isSelected, BackgroundFor(text));
    if (text.empty())
        return;

    int hAlign = wxALIGN_CENTRE, vAlign = wxALIGN_CENTRE;
    attr.GetAlignment(&hAlign, &vAlign);
    // Markup may be laid out wider than the cell; the clip keeps it off the neighbours and ends
    // with this scope.
    wxDCClipper clip(dc, rect);
    if (!HasMarkup(text))
    {
        grid.DrawTextRectangle(dc, text, textRect, hAlign, wxALIGN_TOP, wxHORIZONTAL);
        return;
    }
    zemHtmlHelper html;
    html.SetWrap(false);
    html.SetText(text);
    html.SetAlignment(hAlign);
    // MeasureMarkup makes row 0 bold by the same test; change both or the measured width no longer
    // fits the drawn one.
    html.SetBold(row == 0);
    html.SetColour(foreground);
    // The layout is never narrower than the cell, so alignment has the full width to work in: a
    // snippet of 60 in a cell of 100 gets 100, one of 130 keeps 130 and is clipped.
    html.Draw(dc, rect.x, rect.y, std::max(html.GetBestSize().x, rect.width));
}

wxSize zemCellRenderer::GetBestSize(wxGrid&, wxGridCellAttr&, wxDC& dc, int row, int col)
{
    return MeasureCell(dc, row, col);
}

wxSize zemCellRenderer::MeasureCell(wxDC& dc, int row, int col) const
{
    const wxString text = GetShownText(row, col);
    if (!HasMarkup(text))
    {
        // The font zemFillGridCell sets before drawing; it stays selected in the caller's DC.
        dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
        return dc.GetTextExtent(text);
    }
    return MeasureMarkup(text, row);
}

wxSize zemCellRenderer::MeasureText(zemTextMeasure& measure, const wxString& text, int row)
{
    return HasMarkup(text) ? MeasureMarkup(text, row) : measure.Extent(text);
}

wxSize zemCellRenderer::MeasureMarkup(const wxString& text, int row)
{
    zemHtmlHelper html;
    html.SetWrap(false);
    html.SetText(text);
    html.SetBold(row == 0);
    return html.GetBestSize();
}

wxGridCellRenderer* zemCellRenderer::Clone() const
{
    // The copy shares the log and grid pointers and owns neither.
    return new zemCellRenderer(m_log, m_grid, m_dateFormat);
}

int zemLogDataGrid::ColumnLabelWidth(const wxString& label)
{
    zemHtmlHelper html;
    html.SetWrap(false);
    html.SetText(label);
    html.SetBold(true);
    // Two pixels on each side, as DrawColLabel starts at left + 2 and lays out in width - 4.
    return html.GetBestSize().x + 4;
}

wxSize zemLogDataGrid::NaturalSize(const wxString& label)
{
    zemHtmlHelper& html = LabelHtml();
    html.SetWrap(false);
    html.SetBold(true);
    html.SetText(label);
    // Set as DrawColLabel sets it: measuring and drawing then share one
    // markup, so a heading measured is not measured again at its paint.
    int hAlign = wxALIGN_CENTRE, vAlign = wxALIGN_CENTRE;
    GetColLabelAlignment(&hAlign, &vAlign);
    html.SetAlignment(hAlign);
    // One store for every log grid, by the markup laid out (it holds the font
    // override): a log opened again, or beside another, has the same headings.
    static std::unordered_map<wxString, wxSize, wxStringHash, wxStringEqual> sizes;
    // Taken after all the setters above, so headings that differ only in a setting the markup
    // carries get separate entries.
    const wxString markup = html.BuildMarkup();
    auto known = sizes.find(markup);
    if (known != sizes.end())
        return known->second;
    html.InvalidateSize(); // the last heading drawn left its layout width
    const wxSize size = html.GetBestSize();
    // A full store is emptied, not trimmed: the 4097th heading leaves just its own entry, and the
    // others are measured again when next asked for. The result is returned from the local copy,
    // not from the map.
    if (sizes.size() >= 4096)
        sizes.clear(); // headings of logs shown long ago
    sizes.emplace(markup, size);
    return size;
}

zemHtmlHelper& zemLogDataGrid::LabelHtml()
{
    m_labelHtml.KeepTextSizes(); // the headings share most of their words
    // Every paint draws the headings in turn through the one helper: each
    // keeps its parse instead of being parsed again.
    m_labelHtml.KeepParses(size_t(std::max(1, GetNumberCols())));
    return m_labelHtml;
}

int zemLogDataGrid::MeasureColLabel(const wxString& label)
{
    return NaturalWidth(label) + 4;
}

int zemLogDataGrid::MeasureColLabelHeight(const wxString& label)
{
    // Drawn 2 pixels down, with as much room below it above the frame's line.
    return NaturalSize(label).y + 4;
}

void zemLogDataGrid::DrawColLabel(wxDC& dc, int col)
{
    const int width = GetColWidth(col), height = GetColLabelSize();
    // A hidden column has width 0 and ends here.
    if (width < 1 || height < 1)
        return;
    const int left = GetColLeft(col);
    const wxRect rect(left, 0, width, height);
    if (m_nativeColumnLabels)
        wxRendererNative::Get().DrawHeaderButton(this, dc, rect, 0);
    else
    {
        // The last pixel inside the column: left 100 and width 50 give 149. DrawLine leaves out
        // its end point, so the bottom line runs to right + 1 to close the corner.
        const int right = GetColRight(col) - 1, h = height;
        dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW), 1, wxPENSTYLE_SOLID));
        dc.DrawLine(right, 0, right, h - 1);
        dc.DrawLine(left, 0, right, 0);
        dc.DrawLine(left, h - 1, right + 1, h - 1);
        dc.SetPen(*wxWHITE_PEN);
        dc.DrawLine(left, 1, left, h - 1);
        dc.DrawLine(left, 1, right, 1);
    }
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground(GetLabelTextColour());
    dc.SetFont(GetLabelFont());

    int hAlign = wxALIGN_CENTRE, vAlign = wxALIGN_CENTRE;
    GetColLabelAlignment(&hAlign, &vAlign);
    const wxString label = GetColLabelValue(col);
    // Asked before the helper is set up for drawing, because NaturalWidth sets text and alignment
    // on that same helper.
    const int natural = NaturalWidth(label);
    zemHtmlHelper& html = LabelHtml();
    html.SetWrap(false);
    html.SetText(label);
    html.SetAlignment(hAlign);
    html.SetBold(true);
    // A heading of 80 in a column of 60 is laid out at 80, not 56, so narrowing a column does not
    // break its lines anew.
    html.Draw(dc, left + 2, 2, std::max(natural, width - 4));
}
