#pragma once

#include <memory>
#include <vector>

#include <wx/dialog.h>

#include "ui/idwidgets/zemIDListColumns.h"

// The column dialog's grid model: one row per column of the list, shown in
// one tick column whose tick is the column's shown flag.
class zemIDListColGridInfo : public zemGridInfo
{
public:
    explicit zemIDListColGridInfo(std::vector<zemIDListColumn>* list) : m_list(list) {}
    void SetGridWindow(zemGridListWndw* window) { m_window = window; }

    wxString GetCellText(int column, int row) override;
    int GetRowCount() override { return int(m_list->size()); }
    void SetCellText(const wxString&, int, int) override {}
    void GetEditText(wxString&, int, int) override {}
    void OnCellSelected(int, int) override {}
    void ReservedHook() override {}
    void SetupGrid() override;
    bool IsRowChecked(int column, int row) override;
    void ToggleRowCheck(int column, int row) override;

private:
    std::vector<zemIDListColumn>* m_list; // the dialog's
    zemGridListWndw* m_window = nullptr;
};

// Lets the user tick the columns to show and move them up and down, on a
// copy of the caller's list; the caller takes GetColumns after OK.
class id_list_col_config_dlg : public wxDialog
{
public:
    enum
    {
        ID_OPTIONS = 6000,
        ID_MOVE_DOWN = 6001,
        ID_MOVE_UP = 6002,
        ID_SELECT_ALL = 6003,
        ID_CLEAR_SELECTION = 6004,
    };

    id_list_col_config_dlg(wxWindow* parent, wxWindowID id, const std::vector<zemIDListColumn>& columns,
                           const wxString& title);
    ~id_list_col_config_dlg() override;

    std::vector<zemIDListColumn> GetColumns() const { return m_columns; }
    zemGridListWndw* GetGridWindow() const { return m_grid; }

    void OnOptions(wxCommandEvent& event);
    void OnMoveDown(wxCommandEvent& event);
    void OnMoveUp(wxCommandEvent& event);
    void OnSelectAll(wxCommandEvent& event);
    void OnClearSelection(wxCommandEvent& event);

private:
    void Move(bool down);

    std::vector<zemIDListColumn> m_columns;
    std::unique_ptr<zemIDListColGridInfo> m_model;
    zemGridListWndw* m_grid = nullptr;
};
