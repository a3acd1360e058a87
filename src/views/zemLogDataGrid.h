#pragma once

#include <wx/grid.h>

#include "common/html/zemHtmlHelper.h"

class zemLog;
class zemTextMeasure;

// Fills a cell as the views' renderers do: the grid's selection colours for
// a selected cell, `background` and the attribute's text colour otherwise,
// button face and grey text in a disabled grid; the DC is left with the
// system's interface font and the chosen text colour. Returns that colour.
wxColour zemFillGridCell(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, bool isSelected,
                         const wxColour& background);

// The log's cells for the grid, read from the log on demand: the grid keeps
// no string per cell. Grid column 0 is the time column unless bit 0 of the
// log's kind is set; grid row r is log row r. The log is not owned.
class zemLogGridTable : public wxGridTableBase
{
public:
    zemLogGridTable(const zemLog* log, unsigned char dateFormat);

    int GetNumberRows() override { return m_rows; }
    int GetNumberCols() override { return m_cols; }
    bool IsEmptyCell(int row, int col) override;
    wxString GetValue(int row, int col) override;
    void SetValue(int, int, const wxString&) override {}
    wxString GetRowLabelValue(int row) override;
    wxString GetColLabelValue(int col) override;

private:
    const zemLog* m_log;
    unsigned char m_dateFormat;
    int m_rows;
    int m_cols;
};

// Draws every cell straight from the log: "Invalid", "None", an empty value
// on pale red, markup through the HTML snippet renderer.
class zemCellRenderer : public wxGridCellRenderer
{
public:
    zemCellRenderer(const zemLog* log, wxGrid* grid, unsigned char dateFormat);

    // Raw text and state (0 value, 1 invalid, 2 nothing).
    int32_t GetCellText(int row, int col, wxString& text) const;
    // The text drawn: with "Invalid" and "None" for states 1 and 2.
    wxString GetShownText(int row, int col) const;
    // Its length, for choosing which texts to measure.
    size_t GetShownLength(int row, int col) const;

    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override;
    wxSize GetBestSize(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, int row, int col) override;
    wxGridCellRenderer* Clone() const override;
    // What GetBestSize answers; needs no cell attribute.
    wxSize MeasureCell(wxDC& dc, int row, int col) const;
    // The size of a shown text in a cell of `row`; `measure` holds the
    // interface font.
    static wxSize MeasureText(zemTextMeasure& measure, const wxString& text, int row);
    // A text with markup, through the HTML snippet renderer (bold in row 0).
    static wxSize MeasureMarkup(const wxString& text, int row);

    // The colours Draw uses for an unselected cell of an enabled grid.
    static wxColour BackgroundFor(const wxString& shownText);

private:
    const zemLog* m_log;
    wxGrid* m_grid;
    unsigned char m_dateFormat;
};

// A grid whose column headings are HTML snippets (a name, a line break, a unit).
class zemLogDataGrid : public wxGrid
{
public:
    using wxGrid::wxGrid;
    void DrawColLabel(wxDC& dc, int col) override;
    // The width a heading needs as DrawColLabel draws it.
    static int ColumnLabelWidth(const wxString& label);
    // The same through the grid's own label layout, which keeps its parser.
    int MeasureColLabel(const wxString& label);
    // The heading row's height a heading needs as DrawColLabel draws it (two
    // lines with a superscript stand taller than the grid's default row).
    int MeasureColLabelHeight(const wxString& label);

private:
    // A heading's size without wrapping, found once: the search for its width
    // lays the heading out a dozen times.
    wxSize NaturalSize(const wxString& label);
    int NaturalWidth(const wxString& label) { return NaturalSize(label).x; }
    zemHtmlHelper& LabelHtml();

    // Building an HTML parser costs more than laying out a heading: one serves them all.
    zemHtmlHelper m_labelHtml;
};
