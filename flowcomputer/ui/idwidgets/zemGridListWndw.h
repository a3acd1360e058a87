#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <wx/grid.h>
#include <wx/window.h>

#include "ui/idwidgets/zemGridRules.h"

class zemHtmlHelper;
class zemGridListWndw;

// One column of a grid model.
struct zemGridColumnInfo
{
    virtual ~zemGridColumnInfo() = default;
    wxString title;
    // Pixels with fixed widths, otherwise a weight (see ResizeColumns).
    float width = 0;
    bool editable = false;
    // For zemHtmlHelper::SetAlignment: 0x200 right, 0x900 centred, else left.
    int alignment = 0;
    uint8_t kind = zemGRID_TEXT_COLUMN;
};

// A table model for zemGridListWndw: cell texts (HTML) and row counts; it
// owns the descriptions of its columns. Slot order of the virtuals is fixed.
class zemGridInfo
{
public:
    virtual ~zemGridInfo() = default;
    virtual wxString GetCellText(int column, int row) = 0;
    virtual int GetRowCount() = 0;
    virtual void SetCellText(const wxString& text, int column, int row) = 0;
    virtual void GetEditText(wxString& text, int column, int row) = 0;
    virtual void OnCellSelected(int column, int row) = 0;
    virtual void ReservedHook() = 0;
    virtual void SetupGrid() {}
    virtual bool IsRowChecked(int column, int row);
    virtual void ToggleRowCheck(int column, int row);

    std::vector<zemGridColumnInfo> columns;
};

// Colour c moved towards h by t: c × (1 - t) + h × t per channel, truncated.
wxColour zemGridBlend(const wxColour& c, const wxColour& h, double t);

// The grid's cell renderer: striped grey rows, the text laid out as HTML,
// tick boxes, selected rows blended towards the highlight colour and a red
// corner mark for text wider than its cell.
class zemGridListRenderer : public wxGridCellRenderer
{
public:
    static constexpr int OVERFLOW_MARK = 5;
    // Where the overflow mark of a cell's text area goes.
    static wxRect TextArea(const wxRect& cell, int column);

    zemGridListRenderer(wxGrid* grid, zemGridListWndw* window);
    ~zemGridListRenderer() override;

    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override;
    wxSize GetBestSize(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, int row, int col) override;
    wxGridCellRenderer* Clone() const override;

    // Whether the last cell drawn showed the overflow mark.
    bool LastCellOverflowed() const { return m_overflowed; }

private:
    wxGrid* m_grid;
    zemGridListWndw* m_window;
    std::unique_ptr<zemHtmlHelper> m_html;
    wxBitmap m_ticked, m_unticked;
    bool m_overflowed = false;
};

// A wxGrid over one model that keeps its own row selection (one bit per
// row) and handles keys and clicks itself. The model is not owned; after
// it changes, Rebuild runs before anything is drawn.
class zemGridListWndw : public wxWindow
{
public:
    static constexpr int ID_GRID = 7999;
    static constexpr int LABEL_HEIGHT = 30;

    zemGridListWndw(wxWindow* parent, wxWindowID id, zemGridInfo* model, bool allowColumnResize, bool fixedWidths);
    ~zemGridListWndw() override;

    void SetModel(zemGridInfo* model);
    zemGridInfo* GetModel() const { return m_model; }
    void Rebuild();
    void ResizeColumns(int width);
    // Repaints the visible cells at once: of every column (-1) or of one.
    void Redraw(int column);

    wxGrid* GetGrid() const { return m_grid; }
    zemGridSelection& GetSelection() { return m_selection; }
    int GetTextHeight() const { return m_textHeight; }

    // The id search window and the column dialog set these directly.
    int minimumColumnWidth = 0;
    int fitWidth = 600;

    // Event handlers; public so that tests drive them as the grid would.
    void OnSize(wxSizeEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnCellLeftClick(wxGridEvent& event);
    void OnCellLeftDClick(wxGridEvent& event);
    void OnSelectCell(wxGridEvent& event);
    void OnEditorShown(wxGridEvent& event);
    void OnCellChanged(wxGridEvent& event);

    // A click on (row, column), x pixels from the cell's left edge.
    void ClickCell(int row, int column, int xInCell, bool ctrl, bool shift);

private:
    class Table;

    bool m_fixedWidths;
    zemGridSelection m_selection;
    int m_textHeight = 16;
    zemGridInfo* m_model;
    wxSize m_lastSize{-1, -1};
    wxGrid* m_grid = nullptr;
    Table* m_table = nullptr; // owned by the grid
};
