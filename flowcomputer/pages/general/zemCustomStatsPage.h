/*
 * Declares a page that keeps its own list of statistic items between Extract and Store and edits
 * the selected one. Grid, flags and choosers are views of that list or indexes into it, so they
 * must change along with it.
 */
#pragma once

#include <vector>

#include "pages/zemPrintedPage.h"
#include "setup/zemCustomStatsBlock.h"
#include "ui/controls/zemCodedChoice.h"

class wxButton;
class wxComboBox;
class wxGrid;
class wxGridEvent;
class zemIDComboBox;

// "Custom Stats": the statistics the unit computes from ids, one grid row
// per item, and an editor for the selected item below the grid.
class zemCustomStatsPage : public zemPrintedPage
{
public:
    // The output choosers have no ids here; their events are told apart by the sending object.
    enum
    {
        ID_GRID = 6049,
        ID_ADD = 6050,
        ID_DELETE = 6051,
        ID_INPUT = 6052,
        ID_DISCARD = 6053,
    };
    static zemBasePage* Create() { return new zemCustomStatsPage(); }

    void CreateControls() override;
    void Extract() override;
    void Store() override;
    bool Validate() override;
    void Print(zemReport* report, wxProgressDialog* progress) override;

    // The renderer and tests read these.
    const std::vector<zemCustomStatItem>& GetItems() const { return m_items; }
    bool IsSelected(int row) const { return row >= 0 && size_t(row) < m_selected.size() && m_selected[size_t(row)]; }
    int GetSelectedRow() const;
    void SelectRow(int row, bool redraw);

    wxGrid* GetGrid() const { return m_grid; }
    zemIDComboBox* GetInputChooser() const { return m_input; }
    // Valid only after CreateControls, which sizes m_outputs; the index is not checked.
    zemIDComboBox* GetOutputChooser(int period, int statistic) const
    {
        return m_outputs[size_t(zemCustomStatItem::OutputIndex(period, statistic))];
    }
    zemCodedChoice* GetDiscardChoice() const { return m_discard; }

    void AddItem(wxCommandEvent& event);
    void DeleteItem(wxCommandEvent& event);
    void OnComboSelected(wxCommandEvent& event);

private:
    void OnCellLeftClick(wxGridEvent& event);
    void OnSelectCell(wxGridEvent& event);
    void UpdateEditor();
    void RebuildGrid();
    void RedrawGrid();

    std::vector<zemCustomStatItem> m_items;
    // One flag per entry of m_items, with at most one set. The two vectors must keep equal length.
    std::vector<bool> m_selected;
    wxGrid* m_grid = nullptr;
    wxButton* m_add = nullptr;
    wxButton* m_delete = nullptr;
    zemIDComboBox* m_input = nullptr;
    zemCodedChoice* m_discard = nullptr;
    std::vector<zemIDComboBox*> m_outputs;
    // True only while OnCellLeftClick moves the cursor, to silence OnSelectCell.
    bool m_clicking = false;

    wxDECLARE_EVENT_TABLE();
};
