#pragma once

#include <vector>

#include <wx/grid.h>
#include <wx/panel.h>

#include "ui/idwidgets/zemGridRules.h"

class wxBitmapButton;
class zemFlowComputer;
class zemLoggingPage;
class zemLogSetupPage;

// The 60 log slots of the "Data Logs" page as a one-column list. Several
// rows can be selected and moved up and down as a block; the row order is
// what the page numbers the logs by when it stores.
class zemLogSetupList : public wxPanel
{
public:
    enum
    {
        ID_DOWN = 6000,
        ID_UP = 6001,
        ID_GRID = 6002,
    };

    zemLogSetupList(zemFlowComputer* unit, zemLoggingPage* page, wxWindow* parent, zemLogSetupPage* editor);

    // One row per slot in slot order, default labels, row 0 selected.
    void Rebuild();
    void UpdateRowLabel(int row);
    void RedrawGrid();
    // Shows the row's log without changing the selection.
    void ShowRow(int row);
    // A click on a row with the modifier keys held then.
    void SelectRow(int row, bool redraw, bool ctrl, bool shift);
    // After the page stored: row r shows slot r; labels and selection stay.
    void AdoptStoredOrder();
    void MoveUp();
    void MoveDown();

    int GetRowCount() const { return int(m_order.size()); }
    const std::vector<int>& GetOrder() const { return m_order; }
    using wxPanel::GetLabel;
    const wxString& GetLabel(int row) const { return m_labels[size_t(row)]; }
    bool IsRowSelected(int row) const { return m_selection.IsSelected(row); }
    // The row that shows a slot, or -1.
    int RowOfSlot(int slot) const;
    wxGrid* GetGrid() const { return m_grid; }
    zemLogSetupPage* GetEditor() const { return m_editor; }

private:
    void OnCellLeftClick(wxGridEvent& event);
    void OnSelectCell(wxGridEvent& event);
    void OnMoveUp(wxCommandEvent& event);
    void OnMoveDown(wxCommandEvent& event);
    void OnSize(wxSizeEvent& event);
    void FitColumn();
    // A block of selected rows moves as one and stops at either end.
    void Move(bool up);

    zemLoggingPage* m_page;
    zemLogSetupPage* m_editor;
    wxGrid* m_grid = nullptr;
    std::vector<int> m_order;
    std::vector<wxString> m_labels;
    zemGridSelection m_selection;
    int m_anchor = -1;
    bool m_inClick = false;
};

// Draws one row of the log list: alternating greys, tinted towards the
// highlight colour when selected, a line along the bottom.
class zemLogListCellRenderer : public wxGridCellRenderer
{
public:
    explicit zemLogListCellRenderer(zemLogSetupList* list) : m_list(list) {}

    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override;
    wxSize GetBestSize(wxGrid&, wxGridCellAttr&, wxDC&, int, int) override { return wxSize(50, 50); }
    wxGridCellRenderer* Clone() const override { return new zemLogListCellRenderer(m_list); }

    // Each of red, green and blue as a x (1 - t) + b x t; opaque.
    static wxColour BlendColour(const wxColour& a, const wxColour& b, double t);

private:
    zemLogSetupList* m_list;
};
