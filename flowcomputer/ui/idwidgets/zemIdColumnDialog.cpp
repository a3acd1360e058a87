/*
 * Drives a one-column tick grid and a button bar that edit the dialog's own column vector in
 * place. The grid model holds a pointer to that vector, so ticks, Select All, Clear Selection and
 * moves change the same entries, and the menu and move handlers then have only to redraw the grid.
 * The order of column entries in the vector is the row order on screen. The caller's list stays
 * untouched, because the constructor copies it.
 */
#include "ui/idwidgets/zemIdColumnDialog.h"

#include <algorithm>

#include <wx/bmpbuttn.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include "common/plugin/zemMainCallback.h"
#include "common/zemCommon.h"
#include "ui/controls/zemProgressBar.h"
#include "ui/controls/zemResourceBitmap.h"

wxString zemIDListColGridInfo::GetCellText(int, int row)
{
    return (*m_list)[size_t(row)].title;
}

void zemIDListColGridInfo::SetupGrid()
{
    // Starting from an empty list keeps a second call from adding the tick column twice.
    columns.clear();
    if (m_window)
        m_window->minimumColumnWidth = 85;
    zemGridColumnInfo column;
    column.title = zemTranslate("Columns (Selection/Order):");
    column.width = 1.0f;
    column.kind = zemGRID_TICK_COLUMN;
    columns.push_back(column);
}

bool zemIDListColGridInfo::IsRowChecked(int, int row)
{
    return (*m_list)[size_t(row)].shown;
}

void zemIDListColGridInfo::ToggleRowCheck(int, int row)
{
    (*m_list)[size_t(row)].shown = !(*m_list)[size_t(row)].shown;
}

id_list_col_config_dlg::id_list_col_config_dlg(wxWindow* parent, wxWindowID id,
                                               const std::vector<zemIDListColumn>& columns, const wxString& title)
    : wxDialog(parent, id, title, wxDefaultPosition, wxSize(240, 400), wxCAPTION | wxCLOSE_BOX), m_columns(columns)
{
    auto* bar = new wxFlexGridSizer(1, 4, 3, 5);
    bar->AddGrowableCol(1);
    bar->Add(new wxBitmapButton(this, ID_OPTIONS, zemResourceBitmap("options.gif", wxSize(16, 16)), wxDefaultPosition,
                                wxSize(30, -1)));
    bar->AddStretchSpacer();
    bar->Add(new wxBitmapButton(this, ID_MOVE_DOWN, zemResourceBitmap("down_triangle.gif", wxSize(16, 16)),
                                wxDefaultPosition, wxSize(50, -1)));
    bar->Add(new wxBitmapButton(this, ID_MOVE_UP, zemResourceBitmap("up_triangle.gif", wxSize(16, 16)),
                                wxDefaultPosition, wxSize(50, -1)));

    // The model works on m_columns through this pointer, so GetColumns returns the edited state
    // without any copying back.
    m_model.reset(new zemIDListColGridInfo(&m_columns));
    m_grid = new zemGridListWndw(this, wxID_ANY, m_model.get(), false, false);
    auto* body = new wxFlexGridSizer(2, 1, 0, 0);
    body->AddGrowableRow(0);
    body->AddGrowableCol(0);
    body->Add(m_grid, 1, wxEXPAND);
    body->Add(bar, 0, wxEXPAND | wxTOP, 3);

    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(body, 1, wxEXPAND | wxALL, 5);
    if (wxSizer* buttons = CreateStdDialogButtonSizer(wxOK | wxCANCEL))
        main->Add(buttons, 0, wxEXPAND | wxALL, 7);
    SetSizer(main);

    // The model must know its window before SetupGrid, which otherwise skips the minimum column
    // width.
    m_model->SetGridWindow(m_grid);
    m_model->SetupGrid();
    Layout();
    // The grid has its final client width only after Layout, so the width is read here and set
    // before Rebuild.
    m_grid->fitWidth = m_grid->GetGrid()->GetClientSize().x;
    m_grid->Rebuild();

    Bind(wxEVT_BUTTON, &id_list_col_config_dlg::OnOptions, this, ID_OPTIONS);
    Bind(wxEVT_BUTTON, &id_list_col_config_dlg::OnMoveDown, this, ID_MOVE_DOWN);
    Bind(wxEVT_BUTTON, &id_list_col_config_dlg::OnMoveUp, this, ID_MOVE_UP);
    Bind(wxEVT_MENU, &id_list_col_config_dlg::OnSelectAll, this, ID_SELECT_ALL);
    Bind(wxEVT_MENU, &id_list_col_config_dlg::OnClearSelection, this, ID_CLEAR_SELECTION);
    CenterDialogOnParent(this);
}

id_list_col_config_dlg::~id_list_col_config_dlg() = default;

void id_list_col_config_dlg::OnOptions(wxCommandEvent&)
{
    // PopupMenu returns once the menu is closed, so the menu can live on the stack; the choice
    // arrives at the wxEVT_MENU handlers bound in the constructor.
    wxMenu menu;
    menu.Append(ID_SELECT_ALL, zemTranslate("Select All"));
    menu.Append(ID_CLEAR_SELECTION, zemTranslate("Clear Selection"));
    PopupMenu(&menu);
}

void id_list_col_config_dlg::OnSelectAll(wxCommandEvent&)
{
    // Acts on all columns, whatever rows are selected in the grid.
    for (zemIDListColumn& column : m_columns)
        column.shown = true;
    m_grid->Redraw(-1);
}

void id_list_col_config_dlg::OnClearSelection(wxCommandEvent&)
{
    for (zemIDListColumn& column : m_columns)
        column.shown = false;
    m_grid->Redraw(-1);
}

void id_list_col_config_dlg::OnMoveDown(wxCommandEvent&)
{
    Move(true);
}

void id_list_col_config_dlg::OnMoveUp(wxCommandEvent&)
{
    Move(false);
}

void id_list_col_config_dlg::Move(bool down)
{
    if (m_columns.size() < 2)
        return;
    wxGrid* grid = m_grid->GetGrid();
    int current = grid->GetGridCursorRow();
    const int before = current;
    // Swaps whole entries, so a column's shown flag travels with its title: swap(0, 1) on A, B, C
    // leaves B, A, C.
    auto swap = [this](int a, int b) { std::swap(m_columns[size_t(a)], m_columns[size_t(b)]); };
    if (down)
        zemGridMoveDown(m_grid->GetSelection(), swap, current);
    else
        zemGridMoveUp(m_grid->GetSelection(), swap, current);
    // The cursor follows the moved row; it stays put when the helper left the row unchanged or
    // there is no cursor row (-1).
    if (current != before && current >= 0)
        grid->SetGridCursor(current, 0);
    m_grid->Redraw(-1);
}
