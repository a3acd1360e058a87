/*
 * Shows a zemGridInfo model in a wxGrid whose drawing, row selection, keys and clicks are handled
 * here. The table stores only row and column counts and fetches texts from the model when the grid
 * asks, while the renderer paints each cell from the model and the window's own selection. Rebuild
 * copies the model's shape into the table and must run after the model changes, before any
 * drawing. Key and click handlers update the selection, move the grid cursor and then call Redraw,
 * because the grid knows nothing of that selection.
 */
#include "ui/idwidgets/zemGridListWndw.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "common/html/zemHtmlHelper.h"
#include "common/plugin/zemMainCallback.h"
#include "ui/controls/zemResourceBitmap.h"

// Defaults for a model without tick boxes: rows read as unticked, and a toggle does nothing.
bool zemGridInfo::IsRowChecked(int, int)
{
    return false;
}

void zemGridInfo::ToggleRowCheck(int, int) {}

// With t = 0.45, a channel of 80 moved towards 215 gives 44 + 96.75 = 140.75, stored as 140. Keep
// t between 0 and 1, so that the result lies between the two channels and fits a byte.
wxColour zemGridBlend(const wxColour& c, const wxColour& h, double t)
{
    auto mix = [t](unsigned char a, unsigned char b) { return (unsigned char)(a * (1 - t) + b * t); };
    return wxColour(mix(c.Red(), h.Red()), mix(c.Green(), h.Green()), mix(c.Blue(), h.Blue()));
}

namespace
{
// The same grey that Draw gives an even row in a column that is not editable.
const wxColour kBackground(235, 235, 235);

wxColour Grey(int n)
{
    return wxColour((unsigned char)n, (unsigned char)n, (unsigned char)n);
}
} // namespace

// ---- the grid's table: counts and labels from the model, no stored cells

class zemGridListWndw::Table : public wxGridTableBase
{
public:
    explicit Table(zemGridListWndw& owner) : m_owner(owner) {}
    int GetNumberRows() override { return m_rows; }
    int GetNumberCols() override { return m_columns; }
    wxString GetValue(int row, int col) override
    {
        zemGridInfo* model = m_owner.GetModel();
        // The grid passes row before column, while the model takes column before row; the swap is
        // easy to lose in an edit. Cells outside the last Reshape read as empty.
        return model && row < m_rows && col < m_columns ? model->GetCellText(col, row) : wxString();
    }
    // An edited cell's new text goes to the model.
    void SetValue(int row, int col, const wxString& text) override
    {
        if (zemGridInfo* model = m_owner.GetModel())
            model->SetCellText(text, col, row);
    }
    wxString GetColLabelValue(int col) override
    {
        zemGridInfo* model = m_owner.GetModel();
        return model && size_t(col) < model->columns.size() ? model->columns[size_t(col)].title : wxString();
    }
    // Replaces the shape, telling the grid as deleting and appending would.
    void Reshape(int rows, int columns)
    {
        // Null until the table is attached to a grid; the counts still change then, but no message
        // is sent.
        wxGrid* grid = GetView();
        auto send = [grid](int id, int count) {
            if (!grid || count <= 0)
                return;
            // The id decides what the two numbers mean: a deletion takes a start position and a
            // count, an append takes the count first and leaves the second unused.
            wxGridTableMessage message(
                nullptr, id, id == wxGRIDTABLE_NOTIFY_ROWS_DELETED || id == wxGRIDTABLE_NOTIFY_COLS_DELETED ? 0 : count,
                id == wxGRIDTABLE_NOTIFY_ROWS_DELETED || id == wxGRIDTABLE_NOTIFY_COLS_DELETED ? count : 0);
            message.SetTableObject(grid->GetTable());
            grid->ProcessTableMessage(message);
        };
        // The old counts are saved because each member changes before its message goes out, so a
        // grid that asks during the message gets the new count. Going from 10 x 4 to 3 x 5 deletes
        // 10 rows and 4 columns, then appends 5 columns and 3 rows.
        const int oldRows = m_rows, oldColumns = m_columns;
        m_rows = 0;
        send(wxGRIDTABLE_NOTIFY_ROWS_DELETED, oldRows);
        m_columns = 0;
        send(wxGRIDTABLE_NOTIFY_COLS_DELETED, oldColumns);
        m_columns = columns;
        send(wxGRIDTABLE_NOTIFY_COLS_APPENDED, columns);
        m_rows = rows;
        send(wxGRIDTABLE_NOTIFY_ROWS_APPENDED, rows);
    }

private:
    zemGridListWndw& m_owner;
    int m_rows = 0;
    int m_columns = 0;
};

// ---- renderer

zemGridListRenderer::zemGridListRenderer(wxGrid* grid, zemGridListWndw* window)
    : m_grid(grid), m_window(window), m_html(new zemHtmlHelper)
{
    // Unwrapped text keeps its full width, which Draw compares with the cell to decide on the
    // overflow mark.
    m_html->SetWrap(false);
    m_html->KeepTextSizes(); // every cell is laid out by this one helper
    m_ticked = zemResourceBitmap("ticked.gif");
    m_unticked = zemResourceBitmap("unticked.gif");
}

// Defined here, where zemHtmlHelper is a complete type, as the unique_ptr needs to delete it.
zemGridListRenderer::~zemGridListRenderer() = default;

wxRect zemGridListRenderer::TextArea(const wxRect& cell, int column)
{
    // Column 0 leaves room for a tick box whether it has one or not. A cell at (100, 40) of 80 x
    // 20 gives a text area at (118, 42) of 62 x 17 there, and at (102, 42) of 78 x 17 in other
    // columns.
    const int indent = column == 0 ? 18 : 2;
    return wxRect(cell.x + indent, cell.y + 2, cell.width - indent, cell.height - 3);
}

wxSize zemGridListRenderer::GetBestSize(wxGrid&, wxGridCellAttr&, wxDC&, int, int)
{
    // A constant, not a measurement: sizing the grid by its contents would not follow the texts.
    // Rebuild and ResizeColumns set the real sizes.
    return wxSize(50, 50);
}

wxGridCellRenderer* zemGridListRenderer::Clone() const
{
    // The copy builds its own HTML helper and bitmaps; only the grid and window pointers are
    // shared.
    return new zemGridListRenderer(m_grid, m_window);
}

void zemGridListRenderer::Draw(wxGrid&, wxGridCellAttr&, wxDC& dc, const wxRect& rect, int row, int col, bool)
{
    // Reset before the early return, so a cell that is not drawn never reports the overflow of the
    // one before.
    m_overflowed = false;
    zemGridInfo* model = m_window->GetModel();
    if (!model || model->GetRowCount() <= 0 || row < 0 || col < 0 || size_t(col) >= model->columns.size())
        return;
    const zemGridColumnInfo& column = model->columns[size_t(col)];
    const bool editable = column.editable;
    const bool afterEditable = col > 0 && model->columns[size_t(col) - 1].editable;

    // Even and odd rows differ by 5 grey levels, and editable columns are 10 lighter than the
    // rest.
    wxColour background = Grey(row % 2 == 0 ? (editable ? 245 : 235) : (editable ? 240 : 230));
    wxColour text = col == 0 ? *wxBLACK : Grey(80);
    wxColour line = Grey(150);
    // Selection comes from the window's own bits; the flag the grid passes in is ignored.
    const bool selected = m_window->GetSelection().IsSelected(row);
    if (selected)
    {
        const wxColour h = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
        const bool current = m_grid && m_grid->GetGridCursorRow() == row && m_grid->GetGridCursorCol() == col;
        // The cursor cell takes more of the highlight colour than the rest of its selected row,
        // which is how the cursor shows, since the grid's own highlight pens have width 0.
        const double t = current ? 0.45 : 0.2;
        text = zemGridBlend(text, h, t);
        line = zemGridBlend(line, h, t);
        if (!editable)
            background = zemGridBlend(background, h, t);
        else if (current)
        {
            // An editable cell under the cursor turns white, the same background OnEditorShown
            // sets for editing.
            background = *wxWHITE;
            if (col != 0)
                text = *wxBLACK;
        }
        else
            background = zemGridBlend(background, h, 0.1);
    }

    // Unwrapped text can be wider than the cell; the clip keeps it off the neighbours until Draw
    // returns.
    wxDCClipper clip(dc, rect);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(background));
    dc.DrawRectangle(rect);

    const wxRect area = TextArea(rect, col);
    if (column.kind == zemGRID_TICK_COLUMN)
    {
        const wxBitmap& tick = model->IsRowChecked(col, row) ? m_ticked : m_unticked;
        // A bitmap that failed to load is skipped and the text is still drawn.
        if (tick.IsOk())
            dc.DrawBitmap(tick, rect.x + 1, rect.y + (rect.height - tick.GetHeight() - 1) / 2, true);
    }

    m_html->SetText(wxString(editable ? "<b>" : "") + model->GetCellText(col, row) + " ");
    m_html->SetAlignment(column.alignment);
    m_html->SetColour(text);
    // Layout runs after text, alignment and colour are set and before the size is asked for, since
    // that size centres the text vertically: 13 pixels in a 17 pixel area start 2 pixels down.
    m_html->Layout(area.width);
    const wxSize best = m_html->GetBestSize();
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    m_html->Draw(dc, area.x, area.y + (area.height - best.y) / 2, area.width);

    dc.SetPen(wxPen(line, 1, wxPENSTYLE_DOT));
    const int textHeight = m_window->GetTextHeight();
    if (selected)
        dc.DrawLine(rect.x, rect.y + textHeight + 4, rect.GetRight() + 1, rect.y + textHeight + 4);

    if (m_html->GetMaxWidth() > area.width)
    {
        m_overflowed = true;
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(wxColour(250, 20, 20)));
        // The mark fills the bottom right corner of the text area. For an area at x 118 that is 62
        // wide, GetRight is 179 and the mark covers 175 to 179.
        dc.DrawRectangle(area.GetRight() + 1 - OVERFLOW_MARK, area.GetBottom() + 1 - OVERFLOW_MARK, OVERFLOW_MARK,
                         OVERFLOW_MARK);
    }

    dc.SetPen(wxPen(Grey(200)));
    dc.DrawLine(rect.GetRight(), rect.y, rect.GetRight(), rect.GetBottom());
    dc.SetPen(wxPen(line));
    // DrawLine leaves out its end point, hence the + 1 to reach the last pixel.
    dc.DrawLine(rect.x, rect.y, rect.GetRight() + 1, rect.y);
    // Drawn for the column after an editable one too, so an editable column is framed on both
    // sides.
    if (editable || afterEditable)
        dc.DrawLine(rect.x, rect.y, rect.x, rect.y + textHeight + 4);
}

// ---- the grid window

zemGridListWndw::zemGridListWndw(wxWindow* parent, wxWindowID id, zemGridInfo* model, bool allowColumnResize,
                                 bool fixedWidths)
    : wxWindow(parent, id), m_fixedWidths(fixedWidths), m_model(model)
{
    auto* sizer = new wxFlexGridSizer(1, 1, 3, 3);
    sizer->AddGrowableRow(0);
    sizer->AddGrowableCol(0);
    m_grid = new wxGrid(this, ID_GRID, wxDefaultPosition, wxDefaultSize, wxSUNKEN_BORDER | wxWANTS_CHARS);
    m_table = new Table(*this);
    // The grid takes ownership of the table here, so m_table must not be deleted. The table has no
    // rows or columns until SetModel or Rebuild runs.
    m_grid->SetTable(m_table, true, wxGrid::wxGridSelectRows);
    m_grid->SetDefaultRenderer(new zemGridListRenderer(m_grid, this));
    m_grid->SetDefaultCellAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
    // Editing is on for the whole grid; OnEditorShown vetoes it for columns that are not editable.
    m_grid->EnableEditing(true);
    // The renderer draws its own cell borders.
    m_grid->EnableGridLines(false);
    m_grid->SetRowLabelSize(0);
    m_grid->SetColLabelSize(LABEL_HEIGHT);
    m_grid->SetCellHighlightPenWidth(0);
    m_grid->SetCellHighlightROPenWidth(0);
    m_grid->EnableDragColMove(false);
    m_grid->EnableDragColSize(allowColumnResize);
    m_grid->EnableDragGridSize(false);
    m_grid->EnableDragRowSize(false);
    m_grid->SetMinSize(wxSize(10, 10));
    sizer->Add(m_grid, 1, wxEXPAND);
    SetSizer(sizer);

    Bind(wxEVT_SIZE, &zemGridListWndw::OnSize, this);
    Bind(wxEVT_KEY_DOWN, &zemGridListWndw::OnKeyDown, this);
    m_grid->Bind(wxEVT_GRID_CELL_LEFT_CLICK, &zemGridListWndw::OnCellLeftClick, this, ID_GRID);
    m_grid->Bind(wxEVT_GRID_CELL_LEFT_DCLICK, &zemGridListWndw::OnCellLeftDClick, this, ID_GRID);
    m_grid->Bind(wxEVT_GRID_SELECT_CELL, &zemGridListWndw::OnSelectCell, this, ID_GRID);
    m_grid->Bind(wxEVT_GRID_EDITOR_SHOWN, &zemGridListWndw::OnEditorShown, this, ID_GRID);
    m_grid->Bind(wxEVT_GRID_CELL_CHANGED, &zemGridListWndw::OnCellChanged, this, ID_GRID);
}

zemGridListWndw::~zemGridListWndw() = default;

// A null model is allowed: Rebuild then empties the grid and Redraw returns at once.
void zemGridListWndw::SetModel(zemGridInfo* model)
{
    m_model = model;
    Rebuild();
    Redraw(-1);
}

void zemGridListWndw::Rebuild()
{
    m_grid->SetDefaultCellTextColour(*wxBLACK);
    m_grid->SetDefaultCellBackgroundColour(kBackground);
    m_grid->BeginBatch();
    zemHtmlHelper sample;
    sample.SetWrap(false);
    sample.SetBold(false);
    // Descenders, a subscript and a superscript in bold make a tall sample line, so its height
    // serves for every row. The result is never below 16 pixels.
    sample.SetText("<b>gyjW<sub>gyj</sub>W<sup>W</sup></b>");
    m_textHeight = std::max(16, sample.GetBestSize().y);
    m_grid->SetDefaultRowSize(m_textHeight, true);

    const int rows = m_model ? std::max(0, m_model->GetRowCount()) : 0;
    const int columns = m_model ? int(m_model->columns.size()) : 0;
    // Bits are kept by row number and mean nothing once the rows change, so the selection starts
    // afresh at the new row count.
    m_selection.Reset(size_t(rows));
    m_table->Reshape(rows, columns);
    if (m_fixedWidths)
        for (int c = 0; c < columns; ++c)
            m_grid->SetColSize(c, int(m_model->columns[size_t(c)].width));
    m_grid->EndBatch();

    m_grid->Freeze();
    m_grid->Scroll(0, 0);
    // Runs after Reshape, because column widths can only be set on columns the grid already has.
    ResizeColumns(m_grid->GetClientSize().x);
    m_grid->Thaw();
}

void zemGridListWndw::ResizeColumns(int width)
{
    // With fixed widths only the scrollbars are adjusted; the column sizes set by Rebuild or
    // dragged by the user stay.
    if (!m_fixedWidths && m_model && m_grid->GetNumberCols() > 0)
    {
        std::vector<float> weights;
        for (const zemGridColumnInfo& column : m_model->columns)
            weights.push_back(column.width);
        const std::vector<int> widths = zemGridFitWidths(weights, width, fitWidth, minimumColumnWidth);
        // Bounded by the grid's count as well, which can lag behind the model's columns until
        // Rebuild runs.
        for (size_t c = 0; c < widths.size() && int(c) < m_grid->GetNumberCols(); ++c)
            m_grid->SetColSize(int(c), widths[c]);
    }
    m_grid->AdjustScrollbars();
}

void zemGridListWndw::OnSize(wxSizeEvent& event)
{
    // Repeated events of the same size do no work. m_lastSize starts at -1 x -1, so the first real
    // size gets through.
    if (event.GetSize() == m_lastSize)
    {
        event.Skip();
        return;
    }
    m_lastSize = event.GetSize();
    m_grid->Freeze();
    ResizeColumns(m_lastSize.x);
    m_grid->Thaw();
    // The event is not skipped on this path, so the sizer has to be run by hand.
    Layout();
}

void zemGridListWndw::Redraw(int column)
{
    if (!m_model || m_model->GetRowCount() <= 0)
        return;
    // The grid draws only the cells in view; Update paints them now.
    wxWindow* cells = m_grid->GetGridWindow();
    if (column >= 0 && column < m_grid->GetNumberCols())
    {
        const wxRect cell = m_grid->CellToRect(0, column);
        // CellToRect ignores scrolling, so the position is converted before it is used on the
        // window. The strip then covers the full visible height of that column.
        const wxPoint at = m_grid->CalcScrolledPosition(cell.GetPosition());
        cells->RefreshRect(wxRect(at.x, 0, cell.width, cells->GetClientSize().y), false);
    }
    else
        cells->Refresh(false);
    cells->Update();
}

void zemGridListWndw::OnKeyDown(wxKeyEvent& event)
{
    zemGridKey key = zemGridKey::Other;
    switch (event.GetKeyCode())
    {
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT:
        key = zemGridKey::Left;
        break;
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT:
        key = zemGridKey::Right;
        break;
    case WXK_UP:
    case WXK_NUMPAD_UP:
        key = zemGridKey::Up;
        break;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
        key = zemGridKey::Down;
        break;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        key = zemGridKey::Return;
        break;
    default:
        break;
    }
    const int modifiers = event.GetModifiers();
    zemGridCell cell{m_grid->GetGridCursorRow(), m_grid->GetGridCursorCol()};
    // Modifiers are compared as a whole, so Ctrl and Shift together count as neither. A false
    // result passes the key on to other handlers.
    if (!zemGridApplyKey(m_selection, m_grid->GetNumberRows(), m_grid->GetNumberCols(), cell, key,
                         modifiers == wxMOD_CONTROL, modifiers == wxMOD_SHIFT))
    {
        event.Skip();
        return;
    }
    // The key was handled but there is no cell to move to, so the cursor stays.
    if (cell.row < 0)
        return;
    m_grid->SetGridCursor(cell.row, cell.column);
    if (!m_grid->IsVisible(cell.row, cell.column, true))
        m_grid->MakeCellVisible(cell.row, cell.column);
    Redraw(-1);
}

void zemGridListWndw::ClickCell(int row, int column, int xInCell, bool ctrl, bool shift)
{
    if (!m_model || row < 0 || column < 0 || row >= m_grid->GetNumberRows() || column >= m_grid->GetNumberCols())
        return;
    // Read before SetGridCursor moves the cursor; afterwards it would equal the clicked row and a
    // range would have no other end.
    const int anchor = m_grid->GetGridCursorRow();
    if (m_grid->GetGridCursorRow() != row || m_grid->GetGridCursorCol() != column)
        m_grid->SetGridCursor(row, column);
    // Whether a click toggles depends on the column's kind and the distance from the cell's left
    // edge, which is why callers pass xInCell.
    if (zemGridClickTogglesTick(m_model->columns[size_t(column)].kind, xInCell))
        m_model->ToggleRowCheck(column, row);
    zemGridApplyClick(m_selection, anchor, row, ctrl, shift);
    Redraw(-1);
}

void zemGridListWndw::OnCellLeftClick(wxGridEvent& event)
{
    const int row = event.GetRow(), column = event.GetCol();
    if (row < 0 || column < 0)
        return;
    // The event position is relative to the scrolled view, CellToRect is not. Scrolled by 100
    // pixels, a click at x 130 becomes 230, which is 10 pixels into a cell that starts at 220.
    const wxPoint logical = m_grid->CalcUnscrolledPosition(event.GetPosition());
    const wxRect cell = m_grid->CellToRect(row, column);
    const wxMouseState mouse = wxGetMouseState();
    ClickCell(row, column, logical.x - cell.x, mouse.ControlDown() || event.ControlDown(),
              mouse.ShiftDown() || event.ShiftDown());
    // Not skipped: the grid's own selection stays out of it.
}

void zemGridListWndw::OnCellLeftDClick(wxGridEvent& event)
{
    const int column = event.GetCol();
    if (m_model && column >= 0 && size_t(column) < m_model->columns.size() && m_model->columns[size_t(column)].editable)
    {
        // The editor opens at the grid cursor, so the cursor has to move first.
        m_grid->SetGridCursor(event.GetRow(), column);
        m_grid->EnableCellEditControl();
    }
}

void zemGridListWndw::OnSelectCell(wxGridEvent& event)
{
    if (m_model)
        m_model->OnCellSelected(m_grid->GetGridCursorCol(), m_grid->GetGridCursorRow());
    event.Skip();
}

void zemGridListWndw::OnEditorShown(wxGridEvent& event)
{
    const int row = event.GetRow(), column = event.GetCol();
    if (!m_model || column < 0 || size_t(column) >= m_model->columns.size() ||
        !m_model->columns[size_t(column)].editable)
    {
        // The veto stops every way of opening an editor, by key as well as by double click.
        event.Veto();
        return;
    }
    wxString text;
    m_model->GetEditText(text, column, row);
    m_grid->SetCellBackgroundColour(row, column, *wxWHITE);
    // GetCellEditor returns a counted reference, so DecRef must balance it. The control is null
    // until the editor has been created, and ChangeValue sets the text without sending a text
    // event.
    if (wxGridCellEditor* editor = m_grid->GetCellEditor(row, column))
    {
        if (editor->GetControl())
            if (auto* entry = dynamic_cast<wxTextEntry*>(editor->GetControl()))
                entry->ChangeValue(text);
        editor->DecRef();
    }
}

void zemGridListWndw::OnCellChanged(wxGridEvent& event)
{
    // The table has handed the new text to the model already.
    if (m_model)
        m_model->OnCellSelected(event.GetCol(), m_grid->GetGridCursorRow());
}
