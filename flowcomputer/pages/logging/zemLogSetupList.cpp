/*
 * Shows the log slots as rows of a one-column grid that can be selected and moved as a group. The
 * state is held by row: m_order gives the slot a row stands for and m_labels its text, so the two
 * must change together. Moving rows only permutes these vectors; the page's slots are not touched
 * here. A click or cursor move goes through SelectRow, which asks the editor to check its fields,
 * updates the selection and then has the editor switch to the row's slot. There are no rows until
 * Rebuild has run.
 */
#include "pages/logging/zemLogSetupList.h"

#include <wx/bmpbuttn.h>
#include <wx/dc.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "common/zemCommon.h"
#include "pages/logging/zemLogSetupPage.h"
#include "pages/logging/zemLoggingPage.h"
#include "ui/controls/zemResourceBitmap.h"

zemLogSetupList::zemLogSetupList(zemFlowComputer* /*unit*/, zemLoggingPage* page, wxWindow* parent,
                                 zemLogSetupPage* editor)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSUNKEN_BORDER | wxTAB_TRAVERSAL), m_page(page),
      m_editor(editor)
{
    m_grid = new wxGrid(this, ID_GRID, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS);
    m_grid->CreateGrid(0, 0);
    m_grid->EnableGridLines(false);
    m_grid->EnableEditing(false);
    m_grid->SetRowLabelSize(0);
    m_grid->SetColLabelSize(0);
    m_grid->SetCellHighlightPenWidth(0);
    m_grid->SetCellHighlightROPenWidth(0);
    m_grid->DisableDragRowSize();
    m_grid->DisableDragColSize();
    m_grid->DisableDragGridSize();
    m_grid->SetMinSize(wxSize(10, 100));
    // FitColumn keeps the single column as wide as the client area, so only vertical scrolling is
    // needed.
    m_grid->ShowScrollbars(wxSHOW_SB_NEVER, wxSHOW_SB_DEFAULT);

    auto* buttons = new wxFlexGridSizer(2, 0, 0);
    buttons->AddGrowableCol(0);
    buttons->AddGrowableCol(1);
    buttons->Add(new wxBitmapButton(this, ID_DOWN, zemResourceBitmap("down_triangle.gif", wxSize(16, 16))), 1,
                 wxEXPAND);
    buttons->Add(new wxBitmapButton(this, ID_UP, zemResourceBitmap("up_triangle.gif", wxSize(16, 16))), 1, wxEXPAND);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_grid, 1, wxEXPAND);
    sizer->Add(buttons, 0, wxEXPAND);
    SetSizer(sizer);
    SetMinSize(wxSize(10, 150));

    m_grid->Bind(wxEVT_GRID_CELL_LEFT_CLICK, &zemLogSetupList::OnCellLeftClick, this);
    m_grid->Bind(wxEVT_GRID_SELECT_CELL, &zemLogSetupList::OnSelectCell, this);
    Bind(wxEVT_BUTTON, &zemLogSetupList::OnMoveUp, this, ID_UP);
    Bind(wxEVT_BUTTON, &zemLogSetupList::OnMoveDown, this, ID_DOWN);
    Bind(wxEVT_SIZE, &zemLogSetupList::OnSize, this);
}

void zemLogSetupList::Rebuild()
{
    // The grid may move its cursor while rows come and go: no selection then.
    m_inClick = true;
    m_grid->BeginBatch();
    if (m_grid->GetNumberRows() > 0)
        m_grid->DeleteRows(0, m_grid->GetNumberRows());
    // The column is dropped and appended again, so the grid ends with exactly one column whether
    // this is the first call or a later one.
    if (m_grid->GetNumberCols() > 0)
        m_grid->DeleteCols(0, m_grid->GetNumberCols());
    m_grid->AppendCols(1);
    m_labels.clear();
    m_order.clear();
    const int rows = zemLogSlots::SLOT_COUNT;
    m_grid->AppendRows(rows);
    // The selection is sized to the new row count before row 0 is marked in it below.
    m_selection.Reset(size_t(rows));
    for (int n = 0; n < rows; ++n)
    {
        m_labels.push_back(wxString::Format(zemTranslate("Log (SD) %d"), n + 1));
        m_order.push_back(n);
    }
    m_selection.Set(0, true);
    m_anchor = -1;
    // The grid takes ownership of the renderer, which is why it is never deleted here.
    m_grid->SetDefaultRenderer(new zemLogListCellRenderer(this));
    m_grid->SetDefaultCellAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
    m_grid->EndBatch();
    FitColumn();
    Layout();
    m_inClick = false;
}

void zemLogSetupList::FitColumn()
{
    // A width of 0 would hide the column in wxGrid, so at least 1 pixel is kept while the window
    // has no real size yet. Before Rebuild there is no column to size.
    if (m_grid->GetNumberCols() > 0)
        m_grid->SetColSize(0, std::max(1, m_grid->GetClientSize().x));
}

int zemLogSetupList::RowOfSlot(int slot) const
{
    for (size_t row = 0; row < m_order.size(); ++row)
        if (m_order[row] == slot)
            return int(row);
    // The result can go straight into UpdateRowLabel, which ignores negative rows.
    return -1;
}

void zemLogSetupList::UpdateRowLabel(int row)
{
    if (row < 0 || size_t(row) >= m_order.size())
        return;
    const int slot = m_order[size_t(row)];
    const zemLogDataInfo* log = m_page->GetSlots().Get(slot);
    // The default name follows the slot, not the row: slot 4 moved to row 2 still reads "Log (SD)
    // 5".
    m_labels[size_t(row)] = log ? log->setupName : wxString::Format(zemTranslate("Log (SD) %d"), slot + 1);
    m_grid->RefreshBlock(row, 0, row, 0);
}

void zemLogSetupList::RedrawGrid()
{
    // GTK draws through its own back buffer: one refresh shows every row at once.
    FitColumn();
    m_grid->ForceRefresh();
}

void zemLogSetupList::ShowRow(int row)
{
    // The shown log is stored on the way: a field it cannot store keeps it.
    if (row >= 0 && size_t(row) < m_order.size() && m_editor->ValidateFields())
        m_editor->SelectLog(m_order[size_t(row)], false);
}

void zemLogSetupList::SelectRow(int row, bool redraw, bool ctrl, bool shift)
{
    // The field check comes last because it can show a message and move the focus, which should
    // happen only for a row that exists. When it fails, the selection, the anchor and the shown
    // log all stay as they were.
    if (m_order.empty() || row < 0 || size_t(row) >= m_order.size() || !m_editor->ValidateFields())
        return;
    // A Shift range starts at row 0 before any row was chosen.
    zemGridApplyClick(m_selection, m_anchor < 0 ? 0 : m_anchor, row, ctrl, shift);
    // Each accepted click moves the anchor, with or without modifier keys: after a click on row 3
    // and a Shift click on row 6, the next Shift click is applied from row 6.
    m_anchor = row;
    if (redraw)
        RedrawGrid();
    // The editor stores the log it is showing before it loads this one. Passing false for quiet
    // lets it warn when the cycle logs exceed their limit.
    m_editor->SelectLog(m_order[size_t(row)], false);
}

void zemLogSetupList::AdoptStoredOrder()
{
    // The order must be reset before the labels are refreshed, since UpdateRowLabel finds the slot
    // through m_order.
    for (size_t row = 0; row < m_order.size(); ++row)
        m_order[row] = int(row);
    for (int row = 0; row < GetRowCount(); ++row)
        UpdateRowLabel(row);
    RedrawGrid();
}

void zemLogSetupList::MoveUp()
{
    Move(true);
}

void zemLogSetupList::MoveDown()
{
    Move(false);
}

void zemLogSetupList::Move(bool up)
{
    if (m_order.size() < 2)
        return;
    int current = -1; // the anchor and the editor's log stay as they are
    // The move helpers get the selection itself and this callback for the row contents, so a slot
    // number and its label always travel together.
    auto swap = [this](int a, int b) {
        std::swap(m_order[size_t(a)], m_order[size_t(b)]);
        std::swap(m_labels[size_t(a)], m_labels[size_t(b)]);
    };
    if (up)
        zemGridMoveUp(m_selection, swap, current);
    else
        zemGridMoveDown(m_selection, swap, current);
    RedrawGrid();
}

void zemLogSetupList::OnCellLeftClick(wxGridEvent& event)
{
    const int row = event.GetRow();
    if (row < 0)
        return;
    // Setting the cursor makes the grid send a select-cell event. The flag makes OnSelectCell
    // ignore it, otherwise the row would be selected twice for one click and a Ctrl click could
    // undo itself.
    m_inClick = true;
    m_grid->SetGridCursor(row, 0);
    SelectRow(row, true, event.ControlDown(), event.ShiftDown());
    m_inClick = false;
    // The grid's own click handling does not run.
}

void zemLogSetupList::OnSelectCell(wxGridEvent& event)
{
    // Reached for cursor moves that do not come from a click, such as the arrow keys; clicks and
    // Rebuild set m_inClick to keep out.
    if (!m_inClick && event.GetRow() >= 0)
        SelectRow(event.GetRow(), true, event.ControlDown(), event.ShiftDown());
    event.Skip();
}

void zemLogSetupList::OnMoveUp(wxCommandEvent&)
{
    MoveUp();
}

void zemLogSetupList::OnMoveDown(wxCommandEvent&)
{
    MoveDown();
}

void zemLogSetupList::OnSize(wxSizeEvent& event)
{
    event.Skip();
    // The fit is postponed because the sizer gives the grid its new size only after this handler
    // has returned.
    CallAfter([this] { FitColumn(); });
}

// ---------------------------------------------------------------------------

wxColour zemLogListCellRenderer::BlendColour(const wxColour& a, const wxColour& b, double t)
{
    // Each channel is cut down to a whole number: 230 blended towards 0 with t = 0.25 gives 172.5,
    // stored as 172.
    auto mix = [t](unsigned char x, unsigned char y) { return (unsigned char)(x * (1.0 - t) + y * t); };
    return wxColour(mix(a.Red(), b.Red()), mix(a.Green(), b.Green()), mix(a.Blue(), b.Blue()), 255);
}

void zemLogListCellRenderer::Draw(wxGrid& grid, wxGridCellAttr&, wxDC& dc, const wxRect& rect, int row, int col, bool)
{
    // The grid and the list's vectors can briefly differ in length while rows are rebuilt, and
    // GetLabel does not check its index.
    if (row < 0 || col < 0 || row >= m_list->GetRowCount())
        return;
    wxColour background = row % 2 ? wxColour(230, 230, 230) : wxColour(245, 245, 245);
    wxColour text = *wxBLACK;
    wxColour line(150, 150, 150);
    // The list's own selection decides the tint; the grid's selected flag, the last parameter, is
    // left unused.
    if (m_list->IsRowSelected(row))
    {
        const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
        // The cursor row is tinted more strongly than other selected rows. Over an even row, a
        // highlight channel of 0 turns 245 into 147 at 0.40 and into 183 at 0.25.
        const double t = grid.GetGridCursorRow() == row ? 0.40 : 0.25;
        background = BlendColour(background, highlight, t);
        text = BlendColour(text, highlight, t);
        line = BlendColour(line, highlight, t);
    }
    wxRect cell = rect;
    cell.width = grid.GetClientSize().x + 1;
    wxDCClipper clip(dc, cell);
    if (grid.IsEnabled())
    {
        dc.SetPen(background);
        dc.SetBrush(background);
        dc.DrawRectangle(cell);
    }
    else
    {
        // A disabled grid paints over stripes and tint with one flat colour, but the text and the
        // bottom line still use the colours chosen above.
        const wxColour light = wxSystemSettings::GetColour(wxSYS_COLOUR_3DLIGHT);
        dc.SetPen(light);
        dc.SetBrush(light);
        dc.DrawRectangle(cell);
        dc.SetPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW));
        dc.DrawLine(cell.GetLeft(), cell.GetBottom(), cell.GetRight(), cell.GetBottom());
        dc.DrawLine(cell.GetRight(), cell.GetTop(), cell.GetRight(), cell.GetBottom());
    }
    // The label is the user's own text: drawn as it is, not as mark-up.
    dc.SetFont(grid.GetDefaultCellFont());
    dc.SetTextForeground(text);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const wxString& label = m_list->GetLabel(row);
    const wxSize extent = dc.GetTextExtent(label);
    // The text is centred vertically: a 25 pixel cell with 15 pixel text starts it 5 pixels down.
    // Text taller than the cell starts at the top edge instead of above it.
    dc.DrawText(label, cell.x + 2, cell.y + std::max(0, (cell.height - extent.y) / 2));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(line);
    dc.DrawRectangle(cell.x, cell.GetBottom(), cell.width, 1);
}
