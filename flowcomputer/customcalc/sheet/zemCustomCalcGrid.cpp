/*
 * Shows a calculation sheet in a wxGrid and turns mouse, keys, menus, drags from the trees and a
 * timer into commands on it. Most edits go through m_commands or m_ownCommands; a fill writes its
 * cells here. Mouse events of the cell window run through HandleMouse, a state machine over
 * m_selectionDrag, m_moveDrag, m_fillArmed and m_fillDrag, while the timer scrolls for a drag that
 * rests near an edge. The same timer opens a sheet: it locks the grid, asks for the password, then
 * loads or hides the cells. Moves, fills and drop previews share the one highlight block.
 */
#include "customcalc/sheet/zemCustomCalcGrid.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "common/plugin/zemMainCallback.h"
#include "common/threads/zemMessageSeam.h"
#include "common/widgets/zemMenu.h"
#include "common/widgets/zemSaveDialog.h"
#include "common/zemCommon.h"
#include "customcalc/edit/zemCustomCalcClear.h"
#include "customcalc/edit/zemCustomCalcClipboard.h"
#include "customcalc/edit/zemCustomCalcDrops.h"
#include "customcalc/edit/zemCustomCalcEdits.h"
#include "customcalc/formula/zemCustomCalcRecheck.h"
#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/sheet/rules/zemCustomCalcSettingsRules.h"
#include "customcalc/sheet/zemCustomCalcCellRenderer.h"
#include "customcalc/sheet/zemCustomCalcEquationDlg.h"
#include "customcalc/sheet/zemCustomCalcGridCommands.h"
#include "customcalc/sheet/zemCustomCalcGridHost.h"
#include "customcalc/sheet/zemCustomCalcGridSheetCommands.h"
#include "customcalc/sheet/zemCustomCalcGridTable.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "customcalc/zemCustomCalcBlocks.h"
#include "customcalc/zemCustomCalcCellWrites.h"
#include "customcalc/zemCustomCalcEngine.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "customcalc/zemCustomCalcSheetQuestions.h"
#include "customcalc/zemCustomCalcTsv.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "ui/idwidgets/zemIdDragEvent.h"
#include "ui/idwidgets/zemLogTree.h"
#include "ui/page/zemPage.h"
#include "ui/statusbits/zemStatusDragEvent.h"
#include "unit/zemFlowComputer.h"

using namespace zemCustomCalcGridRules;

namespace
{
// Carries the grid to the handler of its cell window's mouse events.
class zemCustomCalcGridPtrClass : public wxObject
{
public:
    // Does not own the grid. Bind takes ownership of the object and deletes it with the binding,
    // which is why each binding gets an object of its own.
    explicit zemCustomCalcGridPtrClass(zemCustomCalcGrid* grid) : m_grid(grid) {}
    ~zemCustomCalcGridPtrClass() override { UnRef(); }
    zemCustomCalcGrid* m_grid = nullptr;
};

// True for a cell that belongs to a log data or RW buffer block. A null pointer, an empty cell,
// counts as no access cell, so callers can pass the result of a lookup directly.
bool IsAccessCell(const zemCustomCalcCell* cell)
{
    return cell && (cell->kind == zemCustomCalcCell::KIND_LOG_DATA || cell->kind == zemCustomCalcCell::KIND_RW_BUFFER);
}

// Tries the resource bitmap and falls back to the stock cross at each step that can fail: no host,
// no bitmap, no usable image, no usable cursor. The result can thus be used without a test.
wxCursor MakeFillCursor()
{
    zemMainCallback* host = zemGetMainCallback();
    const wxBitmap* bitmap = host ? host->GetResourceBitmap("cross_cursor.gif") : nullptr;
    if (bitmap && bitmap->IsOk())
    {
        wxImage image = bitmap->ConvertToImage();
        if (image.IsOk())
        {
            // The hot spot has to be set on the image before the cursor is made from it, since the
            // cursor takes it from these options.
            image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, 8);
            image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, 8);
            wxCursor cursor(image);
            if (cursor.IsOk())
                return cursor;
        }
    }
    return wxCursor(wxCURSOR_CROSS);
}

} // namespace

// A selection block that is nothing but whole selected rows or columns.
bool IsWholeLineBlock(int top, int left, int bottom, int right, const std::vector<int>& rows,
                      const std::vector<int>& columns, int rowCount, int columnCount)
{
    // Every line of the span has to be in the list; one line that is not selected as a whole makes
    // the block an ordinary one.
    auto all = [](const std::vector<int>& lines, int first, int last) {
        for (int line = first; line <= last; ++line)
            if (std::find(lines.begin(), lines.end(), line) == lines.end())
                return false;
        return true;
    };
    // In a grid of 100 rows with columns 2 and 3 selected, the block (0,2) to (99,3) passes. The
    // block (0,2) to (99,4) does not, because column 4 is not listed.
    if (top == 0 && bottom == rowCount - 1 && all(columns, left, right))
        return true;
    return left == 0 && right == columnCount - 1 && all(rows, top, bottom);
}

namespace
{
// The event types routed to HandleMouse. A type left out would go straight to the toolkit's
// handler and bypass the drag states kept here.
const wxEventTypeTag<wxMouseEvent> kMouseTypes[] = {
    wxEVT_LEFT_DOWN,    wxEVT_LEFT_UP,      wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,     wxEVT_RIGHT_DOWN,
    wxEVT_RIGHT_UP,     wxEVT_MOTION,       wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DCLICK,
    wxEVT_LEAVE_WINDOW, wxEVT_ENTER_WINDOW, wxEVT_MOUSEWHEEL,  wxEVT_AUX1_DOWN,     wxEVT_AUX1_UP,
    wxEVT_AUX1_DCLICK,  wxEVT_AUX2_DOWN,    wxEVT_AUX2_UP,     wxEVT_AUX2_DCLICK,
};
} // namespace

zemCustomCalcGrid::zemCustomCalcGrid(wxWindow* parent, zemCustomCalcGridHost* host, zemFlowComputer* unit,
                                     zemCustomCalcEngine& engine, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                     long style, const wxString& name)
    : wxGrid(parent, id, pos, size, style, name), m_host(host), m_unit(unit), m_engine(engine),
      m_sheet(&engine.Sheet()), m_testMode(&engine.TestMode()), m_validation(&engine.Validation())
{
    m_fillCursor = MakeFillCursor();

    // With true the grid owns the table, and SetDefaultRenderer below takes over the renderer.
    // m_table and m_renderer are plain pointers into what the grid holds and must not be deleted
    // here.
    m_table = new zemCustomCalcGridTable(*m_sheet);
    SetTable(m_table, true, wxGridSelectCells);
    m_renderer = new zemCustomCalcCellRenderer(*this);
    SetDefaultRenderer(m_renderer);

    // The toolkit draws neither grid lines nor, with pen widths of 0, its own cursor frame. How a
    // cell looks is left to the renderer, and the cells tile the sheet without gaps, which the
    // locked paint relies on.
    EnableGridLines(false);
    SetRowLabelSize(ROW_LABEL_WIDTH);
    SetColLabelSize(COLUMN_LABEL_HEIGHT);
    SetCellHighlightPenWidth(0);
    SetCellHighlightROPenWidth(0);
    EnableDragGridSize(false);
    // Runs for the whole life of the grid, since both the opening of a sheet and the scrolling
    // during a drag wait for its ticks.
    m_timer.SetOwner(this, ID_TIMER);
    Bind(wxEVT_TIMER, &zemCustomCalcGrid::OnTimer, this, ID_TIMER);
    m_timer.Start(TIMER_MS);

    // m_commands is tested for null before use throughout, m_ownCommands is not: it has to exist
    // as long as the grid does.
    m_ownCommands.reset(new zemCustomCalcGridSheetCommands(*this));
    m_commands = m_ownCommands.get();

    m_emuBuffers = &m_testMode->EmulatedRWBuffers();
    // Binds a range of ids. A new menu command reaches OnMenuCommand only if its id lies between
    // these two.
    Bind(wxEVT_MENU, &zemCustomCalcGrid::OnMenuCommand, this, ID_CUT, ID_DELETE_ROWS_OR_COLUMNS);

    ConnectGridWindowMouse();
    GetGridWindow()->Bind(wxEVT_PAINT, &zemCustomCalcGrid::OnGridWindowPaint, this);
    Bind(wxEVT_KEY_DOWN, &zemCustomCalcGrid::OnKeyDown, this);
    const wxEventTypeTag<wxScrollWinEvent> scrolls[] = {
        wxEVT_SCROLLWIN_TOP,    wxEVT_SCROLLWIN_BOTTOM,   wxEVT_SCROLLWIN_LINEUP,     wxEVT_SCROLLWIN_LINEDOWN,
        wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE};
    for (const auto& type : scrolls)
        Bind(type, &zemCustomCalcGrid::OnScroll, this);
    Bind(wxEVT_GRID_SELECT_CELL, &zemCustomCalcGrid::OnSelectCell, this);
    // Skip comes first so that the toolkit still handles the selection; the text is only queued,
    // because the selection may change further before the event is done.
    Bind(wxEVT_GRID_RANGE_SELECTED, [this](wxGridRangeSelectEvent& event) {
        event.Skip();
        ShowSelectionTextLater();
    });
    Bind(wxEVT_GRID_EDITOR_SHOWN, &zemCustomCalcGrid::OnEditorShown, this);
    Bind(wxEVT_GRID_EDITOR_CREATED, &zemCustomCalcGrid::OnEditorCreated, this);
    Bind(wxEVT_GRID_CELL_CHANGED, &zemCustomCalcGrid::OnCellChanged, this);
    Bind(wxEVT_GRID_COL_SIZE, &zemCustomCalcGrid::OnColSize, this);
    Bind(wxEVT_GRID_ROW_SIZE, &zemCustomCalcGrid::OnRowSize, this);
    Bind(wxEVT_GRID_LABEL_RIGHT_CLICK, &zemCustomCalcGrid::OnLabelRightClick, this);
    Bind(zemEVT_ID_DRAG_BEGIN, &zemCustomCalcGrid::OnIdDragBegin, this);
    Bind(zemEVT_ID_DRAG_OUTSIDE, &zemCustomCalcGrid::OnIdDragOutside, this);
    Bind(zemEVT_ID_DRAG_OVER, &zemCustomCalcGrid::OnIdDragOver, this);
    Bind(zemEVT_ID_DRAG_CANCEL, &zemCustomCalcGrid::OnIdDragEnd, this);
    Bind(zemEVT_ID_DROP, &zemCustomCalcGrid::OnIdDrop, this);
    Bind(zemEVT_STATUS_DRAG_BEGIN, &zemCustomCalcGrid::OnStatusBitDragBegin, this);
    Bind(zemEVT_STATUS_DRAG_OUTSIDE, &zemCustomCalcGrid::OnStatusBitDragOutside, this);
    Bind(zemEVT_STATUS_DRAG_OVER, &zemCustomCalcGrid::OnStatusBitDragOver, this);
    Bind(zemEVT_STATUS_DRAG_CANCEL, &zemCustomCalcGrid::OnStatusBitDragEnd, this);
    Bind(zemEVT_STATUS_DROP, &zemCustomCalcGrid::OnStatusBitDrop, this);

    // Without an RWBF block in the unit's set-up the cell menu doesn't offer to insert an RW
    // buffer. A null unit or one without set-up data leaves the flag as it was initialised.
    if (unit && unit->GetSetupData())
        m_rwBuffersAvailable = !unit->GetSetupData()->FindBlocks({zemMakeTag("RWBF")}).empty();
}

// The timer is stopped before the rest is torn down. The mouse is given back if a drag is still
// running, since wxWidgets doesn't allow a window to be destroyed while it holds the capture.
zemCustomCalcGrid::~zemCustomCalcGrid()
{
    m_timer.Stop();
    if (m_captured && GetGridWindow()->HasCapture())
        GetGridWindow()->ReleaseMouse();
}

// Only ever grows the grid: one that is already larger keeps its size.
void zemCustomCalcGrid::CreateSheet(int rows, int columns)
{
    if (GetNumberRows() < rows)
        AppendRows(rows - GetNumberRows());
    if (GetNumberCols() < columns)
        AppendCols(columns - GetNumberCols());
    EnableEditing(true);
}

// The handlers are bound to the cell window, not to the grid, and dynamic handlers run before the
// window's own event table. This is what lets HandleMouse decide which events the toolkit gets to
// see at all.
void zemCustomCalcGrid::ConnectGridWindowMouse()
{
    for (const auto& type : kMouseTypes)
        GetGridWindow()->Bind(type, &zemCustomCalcGrid::OnGridWindowMouse, wxID_ANY, wxID_ANY,
                              new zemCustomCalcGridPtrClass(this));
}

// Every locked cell is the same plain cover: drawn cell by cell, the cells in
// view cost a renderer call, an attribute and a fill each, at every locked
// paint of an opening. The rest is what the toolkit's own paint does.
// Unlocked, the paint is the toolkit's own but for the cells: GTK paints a
// window through a buffer of its own, so the renderer draws each cell
// straight onto it instead of into its bitmap and copying every cell in view.
void zemCustomCalcGrid::OnGridWindowPaint(wxPaintEvent& event)
{
    // An empty grid is left to the toolkit: the extent further down would ask for row or column
    // -1. The test comes before the wxPaintDC is made, as the toolkit's handler makes its own.
    if (GetNumberRows() <= 0 || GetNumberCols() <= 0)
    {
        event.Skip();
        return;
    }
    wxPaintDC dc(GetGridWindow());
    PrepareDCFor(dc, m_gridWin);
    const wxRegion& update = GetGridWindow()->GetUpdateRegion();
    if (!m_locked)
    {
        const wxGridCellCoordsArray cells = CalcCellsExposed(update, m_gridWin);
        // Direct drawing is on only while this paint draws its cells, so the renderer works in its
        // usual way when it is called from elsewhere.
        m_renderer->SetDirectDrawing(true);
        DrawGridCellArea(dc, cells);
        m_renderer->SetDirectDrawing(false);
        DrawGridSpace(dc, m_gridWin);
        DrawAllGridWindowLines(dc, update, m_gridWin);
        DrawHighlight(dc, cells);
        return;
    }
    const wxRect box = update.GetBox();
    int left = 0, top = 0;
    // The update box is in window coordinates, while the scrolled DC draws in sheet coordinates.
    // With the view scrolled down by 300, a box at y 100 covers the sheet from y 400.
    CalcGridWindowUnscrolledPosition(box.x, box.y, &left, &top, m_gridWin);
    wxRect area(left, top, box.width, box.height);
    // Without grid lines the cells tile the sheet's extent.
    area.Intersect(
        wxRect(0, 0, GetColRight(GetColAt(GetNumberCols() - 1)), GetRowBottom(GetRowAt(GetNumberRows() - 1))));
    if (!area.IsEmpty())
        m_renderer->DrawCover(dc, area);
    DrawGridSpace(dc, m_gridWin);
    DrawAllGridWindowLines(dc, update, m_gridWin);
    // A grid without a cursor gets the first cell, so that CellToRect below has a real cell to
    // work on. The member is set directly, which sends no selection event from within a paint.
    if (m_currentCellCoords == wxGridNoCellCoords)
        m_currentCellCoords.Set(0, 0);
    // The cursor cell is listed only when it touches the painted area.
    wxGridCellCoordsArray cursor;
    if (area.Intersects(CellToRect(m_currentCellCoords)))
        cursor.Add(m_currentCellCoords);
    DrawHighlight(dc, cursor);
}

// Switching read-only off doesn't bring editing back at once; OnSelectCell decides about it anew
// at the next cell.
void zemCustomCalcGrid::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    if (readOnly)
    {
        if (IsCellEditControlShown())
            DisableCellEditControl();
        EnableEditing(false);
    }
}

bool zemCustomCalcGrid::IsReadOnly() const
{
    // The grid's own flag wins over the page. A grid that stands in no page at all is writable
    // unless SetReadOnly said otherwise.
    if (m_readOnly)
        return true;
    // The nearest page holding the grid decides (the sheet page).
    for (wxWindow* window = GetParent(); window; window = window->GetParent())
        if (auto* page = dynamic_cast<zemBasePage*>(window))
            return page->IsReadOnly();
    return false;
}

// ---- Forwarders to the page ----

void zemCustomCalcGrid::RefreshErrorList()
{
    if (m_host)
        m_host->RefreshErrorList();
}

// With a host the clearing is left to it; without one the errors are cleared in the test mode
// directly, so the call works for a grid that has no page.
void zemCustomCalcGrid::ClearErrorList(zemCustomCalcTestMode& testMode)
{
    if (m_host)
        m_host->ClearErrorList(testMode);
    else
        testMode.ClearCellErrors();
}

void zemCustomCalcGrid::ShowCellInfo(const wxString& text)
{
    if (m_host)
        m_host->ShowCellInfo(text);
}

bool zemCustomCalcGrid::IsEmulationRunning() const
{
    return m_host && m_host->IsEmulationRunning();
}

void zemCustomCalcGrid::SetStatusText(const wxString& text)
{
    if (m_host)
        m_host->SetStatusText(text);
}

void zemCustomCalcGrid::HaltEmulation()
{
    if (m_host)
        m_host->HaltEmulation();
}

// The two interval values are written only when there is a current sheet that runs on frequency,
// so the caller has to initialise them. Without a host or a sheet, onFrequency comes back true and
// the rest stays untouched.
void zemCustomCalcGrid::GetRunFrequency(bool& onFrequency, uint8_t& intervalType, uint8_t& intervalOption) const
{
    const zemCustomCalcBlock* sheet = m_host ? m_host->GetCurrentSheet() : nullptr;
    onFrequency = !sheet || sheet->runType != zemCustomCalcSettingsRules::RUN_ON_EVENT;
    if (!onFrequency || !sheet)
        return;
    intervalType = sheet->intervalType;
    intervalOption = sheet->intervalOption;
}

void zemCustomCalcGrid::BeginProgress(int range)
{
    if (m_host)
        m_host->BeginProgress(range);
}

void zemCustomCalcGrid::StepProgress(int count)
{
    if (m_host)
        m_host->StepProgress(count);
}

void zemCustomCalcGrid::SetProgressText(const wxString& text)
{
    if (m_host)
        m_host->SetProgressText(text);
}

void zemCustomCalcGrid::EndProgress()
{
    if (m_host)
        m_host->EndProgress();
}

bool zemCustomCalcGrid::IsProgressShown() const
{
    return m_host && m_host->IsProgressShown();
}

// Takes the masks without acting on them; status bits dropped on the cells are handled in
// OnStatusBitDrop.
bool zemCustomCalcGrid::ReceiveStatusBits(std::vector<zemStatusMask*>, wxWindow*)
{
    return true;
}

bool zemCustomCalcGrid::IsEmulationMode() const
{
    return m_sheet->IsEmulationMode();
}

void zemCustomCalcGrid::SetEmulationMode(bool on)
{
    m_sheet->SetEmulationMode(on);
}

// While the table is hidden every cell looks empty to the callers, so menus, keys and the edit box
// give nothing away, although the sheet still holds its records. Null also stands for a cell
// without a record, so callers must test the result.
const zemCustomCalcCell* zemCustomCalcGrid::CellAt(int row, int column) const
{
    return m_table->IsHidden() ? nullptr : m_sheet->GetCell(row, column);
}

// Hides through the table and leaves the sheet's data alone, so RevealCells can undo it.
void zemCustomCalcGrid::HideCells()
{
    m_table->SetHidden(true);
    ForceRefresh();
}

// Doesn't repaint: OnTimer calls it before the sheet is loaded and refreshes once afterwards.
void zemCustomCalcGrid::RevealCells()
{
    m_table->SetHidden(false);
}

// ---- Repaints ----

bool zemCustomCalcGrid::IsVisibleCell(int row, int column)
{
    // The range tests stand before IsVisible, which needs an existing cell. The false makes a cell
    // count that is only partly in view, so that cut-off cells at the border are repainted too.
    return row >= 0 && column >= 0 && row < GetNumberRows() && column < GetNumberCols() &&
           IsVisible(row, column, false);
}

// CellToRect answers in sheet coordinates, RefreshRect wants window coordinates. A cell at y 400
// in a view scrolled down by 300 gets y 100; the size stays the same.
wxRect zemCustomCalcGrid::CellClientRect(int row, int column)
{
    wxRect rect = CellToRect(row, column);
    const wxPoint p = CalcScrolledPosition(rect.GetTopLeft());
    rect.SetPosition(p);
    return rect;
}

// Does nothing while an opening is pending or the host shows no sheet, nor for a disabled grid or
// a cell out of view. Commands can thus call it for each cell they write without checking first.
void zemCustomCalcGrid::RedrawCell(int row, int column)
{
    if (m_host && (m_host->IsOpeningPending() || !m_host->IsSheetShown()))
        return;
    if (!IsEnabled() || !IsVisibleCell(row, column))
        return;
    // Client drawing outside a paint event does not show on GTK 3: the
    // cell is repainted by the window's own paint, at once.
    GetGridWindow()->RefreshRect(CellClientRect(row, column), false);
    GetGridWindow()->Update();
}

// For changes that are not tied to one cell, such as the highlight block or the marked references.
// It paints at once instead of waiting for the next idle time, so it is worth avoiding in loops.
void zemCustomCalcGrid::RedrawVisibleCells()
{
    if (m_host && (m_host->IsOpeningPending() || !m_host->IsSheetShown()))
        return;
    GetGridWindow()->Refresh(false);
    GetGridWindow()->Update();
}

// The grid can have fewer columns than the sheet, as OnScroll adds and removes them at the ends; a
// width for a column that isn't there now is ignored. SetRowHeight does the same for rows.
void zemCustomCalcGrid::SetColumnWidth(int column, int width)
{
    if (column < GetNumberCols())
        SetColSize(column, width);
}

void zemCustomCalcGrid::SetRowHeight(int row, int height)
{
    if (row < GetNumberRows())
        SetRowSize(row, height);
}

// The last argument keeps what is already selected; without it the call would replace the
// selection.
void zemCustomCalcGrid::AddToSelection(int row, int column)
{
    if (row < GetNumberRows() && column < GetNumberCols())
        SelectBlock(row, column, row, column, true);
}

void zemCustomCalcGrid::SetCursorCell(int row, int column)
{
    if (row < GetNumberRows() && column < GetNumberCols())
        SetGridCursor(row, column);
}

// Handed on to the block and clipboard commands, so that all of them ask through the same object.
// While it is null the equation and format dialogs don't open, and Ctrl+E and Ctrl+F go on to the
// toolkit.
void zemCustomCalcGrid::SetQuestions(zemCustomCalcSheetQuestions* questions)
{
    m_questions = questions;
    m_ownCommands->GetBlocks().SetQuestions(questions);
    m_ownCommands->GetClipboard().SetQuestions(questions);
}

void zemCustomCalcGrid::SyncBlocks()
{
    zemCustomCalcBlocks& blocks = m_ownCommands->GetBlocks();
    blocks.SyncLogData();
    blocks.SyncRWBuffers();
}

// A block of 0 rows and 0 columns stands for no highlight. An unchanged block returns early, so
// pointer moves within one cell cost no repaint. With repaint false the new block is only stored,
// and the caller has to see to the paint.
void zemCustomCalcGrid::SetHighlightBlock(int row, int column, int rows, int columns, bool repaint)
{
    if (m_highlight.row == row && m_highlight.column == column && m_highlight.rows == rows &&
        m_highlight.columns == columns)
        return;
    m_highlight = Block{row, column, rows, columns};
    if (repaint)
        RedrawVisibleCells();
}

// ---- Selection and the edit box ----

void zemCustomCalcGrid::UpdateSelectedCells()
{
    // GetSelectionText and the export of a selection read this copy, not the live selection, so it
    // has to be refreshed before either is used.
    m_selectedBlocks = CurrentBlocks();
}

void zemCustomCalcGrid::ShowSelectionTextLater()
{
    // Keys, and cursor moves made by the program, change the selection
    // after the grid's events: the name box follows once they are done.
    if (m_selectionTextPending)
        return;
    // The flag folds a burst of selection events into one update. It is cleared before the text is
    // set, so that a change made during the update can queue another. A grid destroyed in the
    // meantime takes its pending calls with it.
    m_selectionTextPending = true;
    CallAfter([this] {
        m_selectionTextPending = false;
        if (m_host)
            m_host->SetSelectionText(SelectionText(CurrentBlocks()));
    });
}

// Collects the toolkit's separate lists into one structure without naming a cell twice. The grid's
// size and cursor go in as well, so SelectedBlocks needs no access to the grid.
zemCustomCalcSelection zemCustomCalcGrid::GetSheetSelection() const
{
    zemCustomCalcSelection s;
    const wxGridCellCoordsArray cells = GetSelectedCells();
    for (size_t i = 0; i < cells.size(); ++i)
        s.cells.emplace_back(cells[i].GetRow(), cells[i].GetCol());
    const wxArrayInt rows = GetSelectedRows();
    for (size_t i = 0; i < rows.size(); ++i)
        s.rows.push_back(rows[i]);
    const wxArrayInt columns = GetSelectedCols();
    for (size_t i = 0; i < columns.size(); ++i)
        s.columns.push_back(columns[i]);
    // The toolkit lists a single selected cell among the blocks as well,
    // and whole rows and columns too.
    const wxGridCellCoordsArray topLeft = GetSelectionBlockTopLeft();
    const wxGridCellCoordsArray bottomRight = GetSelectionBlockBottomRight();
    for (size_t i = 0; i < topLeft.size(); ++i)
    {
        const std::pair<int, int> tl(topLeft[i].GetRow(), topLeft[i].GetCol());
        // A missing bottom right corner is replaced by the top left one, which makes the block a
        // single cell.
        const std::pair<int, int> br =
            i < bottomRight.size() ? std::make_pair(bottomRight[i].GetRow(), bottomRight[i].GetCol()) : tl;
        // With (3,2) selected alone, the block (3,2) to (3,2) is already among the cells and is
        // left out here; the next test does the same for whole rows and columns.
        if (tl == br && std::find(s.cells.begin(), s.cells.end(), tl) != s.cells.end())
            continue;
        if (IsWholeLineBlock(tl.first, tl.second, br.first, br.second, s.rows, s.columns, GetNumberRows(),
                             GetNumberCols()))
            continue;
        s.blocks.push_back({tl.first, tl.second, br.first, br.second});
    }
    s.gridRows = GetNumberRows();
    s.gridColumns = GetNumberCols();
    s.cursorRow = GetGridCursorRow();
    s.cursorColumn = GetGridCursorCol();
    return s;
}

std::vector<zemCustomCalcRange> zemCustomCalcGrid::CurrentBlocks() const
{
    return SelectedBlocks(GetSheetSelection());
}

wxString zemCustomCalcGrid::GetSelectionText() const
{
    return SelectionText(m_selectedBlocks);
}

wxString zemCustomCalcGrid::MarkUpReferences(const wxString& text)
{
    return zemCustomCalcGridRules::MarkUpReferences(*m_validation, text);
}

void zemCustomCalcGrid::NoteUsedExtent(int row, int column)
{
    m_sheet->NoteUsedExtent(row, column);
}

void zemCustomCalcGrid::UpdateEditBox()
{
    // A grid without a cursor reports -1; the first cell is used instead.
    const int row = std::max(0, GetGridCursorRow());
    const int column = std::max(0, GetGridCursorCol());
    wxTextCtrl* box = m_host ? m_host->GetFormulaEditBox() : nullptr;
    // Remembers which cell the box shows. HandleMouse compares it with the cursor to find out
    // whether the box has to be filled again.
    m_lastEditRow = row;
    m_lastEditColumn = column;
    if (CellAt(row, column))
        ShowCellInEditBox(box, row, column);
    else if (box)
    {
        // The flag marks text written by the program. OnEditorText returns at once while it is
        // set, so such text is not validated or coloured as if it had been typed.
        m_updatingEditBox = true;
        box->ChangeValue(wxString());
        m_updatingEditBox = false;
    }
}

namespace
{
// AppendText writes in the current default style, so the colour is set before each piece. Black is
// restored at the end, otherwise further typing would take the last piece's colour. Clear and
// AppendText send text events, so callers hold m_updatingEditBox around the call.
void WritePieces(wxTextCtrl* box, const std::vector<ColouredPiece>& pieces)
{
    box->Freeze();
    box->Clear();
    for (const ColouredPiece& piece : pieces)
    {
        box->SetDefaultStyle(wxTextAttr(wxColour(piece.colour.r, piece.colour.g, piece.colour.b)));
        box->AppendText(piece.text);
    }
    box->SetDefaultStyle(wxTextAttr(*wxBLACK));
    box->Thaw();
}
} // namespace

// The box may be null: the references are worked out all the same, because the grid marks them in
// the sheet.
void zemCustomCalcGrid::ShowCellInEditBox(wxTextCtrl* box, int row, int column)
{
    const zemCustomCalcCell* cell = CellAt(row, column);
    if (!cell)
    {
        if (box)
        {
            m_updatingEditBox = true;
            box->ChangeValue(wxString());
            m_updatingEditBox = false;
        }
        return;
    }
    std::vector<wxString> references;
    m_updatingEditBox = true;
    // Relies on the formula kinds lying next to each other in the enum: a kind added between the
    // two would be coloured as a formula as well.
    if (cell->kind >= zemCustomCalcCell::KIND_INPUT_FORMULA && cell->kind <= zemCustomCalcCell::KIND_FORMULA)
    {
        const ReferencePieces coloured = ColourReferences(*m_validation, cell->text, false);
        references = coloured.references;
        if (box)
            WritePieces(box, coloured.pieces);
    }
    else if (box)
    {
        // Other kinds hold no references to colour, so their text is shown in plain black, with
        // special characters escaped.
        box->Freeze();
        box->Clear();
        box->SetDefaultStyle(wxTextAttr(*wxBLACK));
        box->ChangeValue(EscapeCellText(cell->text));
        box->Thaw();
    }
    m_updatingEditBox = false;
    // A new reference list repaints all visible cells, so it is compared first. Moving between
    // cells with the same references costs nothing.
    if (ReferenceListsDiffer(references, m_referenceTexts))
    {
        m_referenceTexts = references;
        RedrawVisibleCells();
    }
}

// Rewrites the whole box at each change of the text, as an edit at one place can alter the colours
// anywhere behind it.
void zemCustomCalcGrid::ColourEditBoxText(wxTextCtrl* box, const wxString& text)
{
    const ReferencePieces coloured = ColourReferences(*m_validation, text, true);
    if (box)
    {
        // Rewriting the text would move the caret to its end. It is saved and put back only when
        // the box has the focus, that is, when the user may be typing in it.
        const bool focused = wxWindow::FindFocus() == box;
        const long caret = focused ? box->GetInsertionPoint() : 0;
        m_updatingEditBox = true;
        WritePieces(box, coloured.pieces);
        m_updatingEditBox = false;
        if (focused)
            box->SetInsertionPoint(caret);
    }
    if (ReferenceListsDiffer(coloured.references, m_referenceTexts))
    {
        m_referenceTexts = coloured.references;
        RedrawVisibleCells();
    }
}

// Runs for each cursor move, by the user or by the program. It settles in turn whether the cell
// can be edited, what the setup button says, where an open helper goes, and what the info line and
// the edit box show. The order matters: the early return for a move lies behind the first three.
void zemCustomCalcGrid::OnSelectCell(wxGridEvent& event)
{
    const int row = event.GetRow();
    const int column = event.GetCol();
    if (row < 0 || column < 0)
        return;
    ShowSelectionTextLater();
    // An open helper edits the cell; the grid's own editor stays off.
    EnableEditing(CanChangeSheet() && !FindEquationDialog());
    const zemCustomCalcCell* cell = CellAt(row, column);
    // This handler's own code for the button's label: 5 for log data, 6 for an RW buffer, 0 for
    // the rest.
    int kind = 0;
    if (cell && cell->kind == zemCustomCalcCell::KIND_LOG_DATA)
    {
        kind = 5;
        const auto& blocks = m_sheet->LogBlocks();
        // Only the anchor row of a log block can be edited. A block index past the list counts as
        // not editable.
        const bool first = cell->blockIndex < blocks.size() && blocks[cell->blockIndex].anchorRow == row;
        if (m_host)
            m_host->ShowFormulaEditBox(first);
        if (!first)
            EnableEditing(false);
    }
    else if (cell && cell->kind == zemCustomCalcCell::KIND_RW_BUFFER)
    {
        kind = 6;
        const auto& blocks = m_sheet->RWBufBlocks();
        bool editable = true;
        if (cell->blockIndex < blocks.size())
        {
            const zemCustomCalcRWBufBlock& block = blocks[cell->blockIndex];
            // Only the line of the anchor can be edited. With the anchor at (4,2) and a horizontal
            // layout, (4,5) is editable and (5,5) is not; with a vertical layout (7,2) is and
            // (7,3) is not.
            if (block.layout == zemCustomCalcRWBufBlock::LAYOUT_HORIZONTAL && row != block.anchorRow)
                editable = false;
            if (block.layout == zemCustomCalcRWBufBlock::LAYOUT_VERTICAL && column != block.anchorColumn)
                editable = false;
        }
        if (m_host)
            m_host->ShowFormulaEditBox(editable);
        if (!editable)
            EnableEditing(false);
    }
    // The label is touched only when the kind changes. Coming back to a plain cell also shows the
    // formula box again, which a block's other cells may have hidden.
    if (kind != m_kindShown)
    {
        if (m_host)
        {
            m_host->SetEquationButtonLabel(zemTranslate(kind == 5   ? "Log Setup"
                                                        : kind == 6 ? "RW Buf Setup"
                                                                    : "Equation"));
            if (kind == 0)
                m_host->ShowFormulaEditBox(true);
        }
        m_kindShown = kind;
    }
    // An open helper that is not locked follows the cursor to a plain cell,
    // its equation written into the cell it leaves. A move's own cursor
    // leaves it: the move wrote it as it began and attaches it afterwards.
    zemCustomCalcEquationDlg* helper = kind == 0 && !m_skipNextSelection ? FindEquationDialog() : nullptr;
    if (helper && !helper->IsLocked() &&
        (helper->GetModel().GetRow() != row || helper->GetModel().GetColumn() != column))
    {
        // The equation has to be applied before SetCell: afterwards the helper stands on the new
        // cell and would write it there.
        helper->ApplyEquation();
        helper->SetCell(row, column);
    }
    // Set by MoveRelease for its own jump to the target. The position is noted, but the info line,
    // the edit box and the repaint are left out, as the paste that follows changes the cells
    // anyway. The flag serves one selection only.
    if (m_skipNextSelection)
    {
        m_refRow = row;
        m_refColumn = column;
        m_skipNextSelection = false;
        event.Skip();
        return;
    }
    if (m_host)
    {
        if (kind == 6 || !cell)
            m_host->ShowCellInfo(wxString());
        else
        {
            auto* record = const_cast<zemCustomCalcCell*>(cell);
            // A status of 0, as FillCells leaves it on the cells it writes, means that the test
            // mode has to update the record before its info is shown. This is why the const has to
            // be cast away.
            if (record->status == 0)
                m_testMode->UpdateCell(record, true);
            m_host->ShowCellInfo(m_testMode->GetCellInfo(record));
        }
    }
    // Selecting the same cell again leaves the edit box as it is.
    if (row != m_refRow || column != m_refColumn)
    {
        m_lastEditRow = row;
        m_lastEditColumn = column;
        ShowCellInEditBox(m_host ? m_host->GetFormulaEditBox() : nullptr, row, column);
    }
    m_refRow = row;
    m_refColumn = column;
    RedrawVisibleCells();
    event.Skip();
}

void zemCustomCalcGrid::ShowRWBufferPlaced()
{
    // The cursor now stands on the block's cells.
    m_kindShown = 6;
    if (m_host)
        m_host->SetEquationButtonLabel(zemTranslate("RW Buf Setup"));
}

// Searched for at each use instead of kept in a member, so no pointer is left over when the helper
// closes. A hidden helper, or one with another parent, is not found.
zemCustomCalcEquationDlg* zemCustomCalcGrid::FindEquationDialog() const
{
    // The page opens the helper over itself.
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* helper = dynamic_cast<zemCustomCalcEquationDlg*>(window))
            if (helper->GetParent() == GetParent() && helper->IsShown())
                return helper;
    return nullptr;
}

// A locked helper stays on its cell. A cursor of -1 attaches the helper to the first row or
// column.
void zemCustomCalcGrid::AttachUnlockedHelper(int row, int column)
{
    zemCustomCalcEquationDlg* helper = FindEquationDialog();
    if (helper && !helper->IsLocked())
        helper->SetCell(std::max(0, row), std::max(0, column));
}

// The toolkit makes an editor's control once and uses it again for later edits, so the text
// handler is bound here. In OnEditorShown it would be bound once more at each edit.
void zemCustomCalcGrid::OnEditorCreated(wxGridEditorCreatedEvent& event)
{
    if (wxControl* control = event.GetControl())
        control->Bind(wxEVT_TEXT, &zemCustomCalcGrid::OnEditorText, this);
    event.Skip();
}

// Follows the typing in the cell: the text is coloured in the formula box and validated in a
// scratch cell. The sheet itself is not written before the edit is committed.
void zemCustomCalcGrid::OnEditorText(wxCommandEvent& event)
{
    event.Skip();
    if (m_updatingEditBox)
        return;
    ColourEditBoxText(m_host ? m_host->GetFormulaEditBox() : nullptr, event.GetString());
    zemCustomCalcCell scratch;
    scratch.row = uint16_t(std::max(0, GetGridCursorRow()));
    scratch.column = uint16_t(std::max(0, GetGridCursorCol()));
    scratch.text = event.GetString();
    // The old error goes before the text is judged again, so the cell ends up with the current
    // message or with none. These calls take the column before the row, the other way round than
    // GetCell.
    m_testMode->RemoveCellError(scratch.column, scratch.row);
    wxString message;
    if (m_validation->ValidateCell(&scratch, message))
    {
        if (m_host)
            m_host->ShowCellInfo(wxString());
        return;
    }
    m_testMode->AddCellError(scratch.column, scratch.row, message);
    if (m_host)
    {
        m_host->RefreshErrorList();
        m_host->ShowCellInfo(message);
    }
}

void zemCustomCalcGrid::OnEditorShown(wxGridEvent& event)
{
    // An open helper writes the cell itself, so the grid's own editor is refused alongside it.
    if (!CanChangeSheet() || FindEquationDialog())
    {
        event.Veto();
        return;
    }
    // The text from before the edit is kept for CommitEdit, which OnCellChanged calls later. It is
    // cleared first, so a cell without a record starts from an empty text and not from the one
    // edited last.
    m_textBeforeEditing.clear();
    const zemCustomCalcCell* cell = CellAt(event.GetRow(), event.GetCol());
    if (cell)
    {
        m_textBeforeEditing = cell->text;
        // GetCellEditor returns the editor with its reference count raised, so DecRef below has to
        // run also when its control is no text control.
        wxGridCellEditor* editor = GetCellEditor(event.GetRow(), event.GetCol());
        if (editor)
        {
            if (auto* text = wxDynamicCast(editor->GetControl(), wxTextCtrl))
            {
                m_updatingEditBox = true;
                text->ChangeValue(EscapeCellText(cell->text));
                m_updatingEditBox = false;
            }
            editor->DecRef();
        }
    }
    event.Skip();
}

void zemCustomCalcGrid::OnCellChanged(wxGridEvent& event)
{
    int row = 0, column = 0;
    wxString text;
    // The table stands first in the test, so it is asked even when the edit is then dropped
    // because the sheet can't be changed.
    if (m_table->TakeCommitted(row, column, text) && m_commands && CanChangeSheet())
        m_commands->CommitEdit(*this, row, column, m_textBeforeEditing, text);
    event.Skip();
}

// The recheck covers the whole sheet. Its results are repainted at once only in emulation mode.
void zemCustomCalcGrid::RecheckSheet()
{
    zemCustomCalcRecheckSheet(*m_sheet, m_testMode, this);
    if (IsEmulationMode())
        RedrawVisibleCells();
}

// ---- Keys ----

void zemCustomCalcGrid::OnKeyDown(wxKeyEvent& event)
{
    const int modifiers = event.GetModifiers();
    const int key = event.GetKeyCode();
    const bool isDelete = key == WXK_DELETE || key == WXK_NUMPAD_DELETE;
    const zemCustomCalcCell* cursor = CellAt(GetGridCursorRow(), GetGridCursorCol());
    // Makes the shortcuts independent of the case: 'c' is 99, less 97 plus 65 gives 67, which is
    // 'C'.
    const int letter = key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key;
    // Read-only: only copying is left of the shortcuts.
    const bool changes =
        isDelete || (modifiers == wxMOD_CONTROL && (letter == 'E' || letter == 'F' || letter == 'L' || letter == 'V' ||
                                                    letter == 'X' || letter == 'Y' || letter == 'Z'));
    // The key is swallowed, not skipped, so the toolkit can't act on it either.
    if (changes && !CanChangeSheet())
        return;
    if (isDelete && m_commands)
    {
        // The modes are the same as those OnMenuCommand uses: 1 clears the contents, 2 the
        // formatting, 3 both.
        if (modifiers == wxMOD_CONTROL)
            m_commands->ClearCells(*this, 2);
        else if (modifiers == (wxMOD_CONTROL | wxMOD_SHIFT))
            m_commands->ClearCells(*this, 3);
        else
            m_commands->ClearCells(*this, 1);
        return;
    }
    // Everything but plain Ctrl shortcuts goes to the toolkit, among them the cursor keys, whose
    // codes lie above 0x7F.
    if (modifiers != wxMOD_CONTROL || key > 0x7F)
    {
        event.Skip();
        return;
    }
    // A case that returns has used up the key; one that breaks reaches the Skip at the end. This
    // is how shortcuts without commands or questions object still get to the toolkit.
    switch (letter)
    {
    case 'C':
        if (!m_commands)
            break;
        m_commands->CopySelection(*this, true);
        return;
    case 'E':
        // On a log data or RW buffer cell no helper opens, but the key is used up all the same.
        if (m_questions && !IsAccessCell(cursor))
            OpenEquationDialog();
        if (m_questions)
            return;
        break;
    case 'F':
        if (!m_questions)
            break;
        ShowFormatDialog();
        return;
    case 'L':
        if (!m_commands)
            break;
        if (cursor && cursor->kind == zemCustomCalcCell::KIND_LOG_DATA)
            m_commands->SetupLogDataBlock(*this);
        return;
    case 'V':
        if (!m_commands)
            break;
        m_commands->PasteCells(*this, false, false);
        return;
    case 'X':
        if (!m_commands)
            break;
        m_commands->CutSelection(*this);
        return;
    case 'Y':
        if (!m_commands)
            break;
        m_commands->Redo(*this);
        return;
    case 'Z':
        if (!m_commands)
            break;
        m_commands->Undo(*this);
        return;
    default:
        break;
    }
    event.Skip();
}

// Works in two rounds: the first switch takes the commands that leave the sheet as it is, then
// CanChangeSheet guards the second. A new command that writes to the sheet belongs in the second
// one.
void zemCustomCalcGrid::OnMenuCommand(wxCommandEvent& event)
{
    const int row = std::max(0, GetGridCursorRow());
    const int column = std::max(0, GetGridCursorCol());
    // Looking at a sheet: copying and exporting change nothing.
    switch (event.GetId())
    {
    case ID_UNUSED:
        return;
    case ID_COPY:
        if (m_commands)
            m_commands->CopySelection(*this, true);
        return;
    case ID_EXPORT_TSV:
        ExportTsvFile();
        return;
    default:
        break;
    }
    if (!CanChangeSheet())
        return;
    switch (event.GetId())
    {
    case ID_CUT:
        if (m_commands)
        {
            m_commands->CutSelection(*this);
        }
        return;
    case ID_PASTE:
        if (m_commands)
            m_commands->PasteCells(*this, false, false);
        return;
    case ID_DELETE_CONTENTS_AND_FORMATTING:
    case ID_DELETE_CONTENTS:
    case ID_DELETE_FORMATTING:
        if (m_commands)
            m_commands->ClearCells(*this, event.GetId() == ID_DELETE_CONTENTS_AND_FORMATTING ? 3
                                          : event.GetId() == ID_DELETE_CONTENTS              ? 1
                                                                                             : 2);
        return;
    case ID_IMPORT_TSV:
        ImportTsvFile();
        return;
    case ID_EQUATION:
        OpenEquationDialog();
        return;
    case ID_FORMAT:
        ShowFormatDialog();
        return;
    case ID_LOG_SETUP:
        if (m_commands)
            m_commands->SetupLogDataBlock(*this);
        return;
    case ID_INSERT_RW_BUFFER:
        // Insert and edit report whether a block now stands at the cursor; only then does the
        // setup button change its label. The repaint follows in both cases.
        if (m_ownCommands->GetBlocks().InsertRWBuffer(row, column))
            ShowRWBufferPlaced();
        RedrawVisibleCells();
        return;
    case ID_EDIT_RW_BUFFER:
        if (m_ownCommands->GetBlocks().EditRWBuffer(row, column))
            ShowRWBufferPlaced();
        RedrawVisibleCells();
        return;
    case ID_INSERT_ROWS_OR_COLUMNS:
        // Row and column come from the label that was right-clicked last, with the row below 0 for
        // a column label.
        m_ownCommands->InsertRowsOrColumns(*this, m_labelRow, m_labelColumn);
        return;
    case ID_DELETE_ROWS_OR_COLUMNS:
        m_ownCommands->DeleteRowsOrColumns(*this, m_labelRow, m_labelColumn);
        return;
    default:
        event.Skip();
    }
}

// ---- Menus and dialogs ----

namespace
{
// The tab is what makes wxMenu set the second part apart as the item's key.
wxString ItemText(const char* text, const char* accelerator)
{
    return wxString::Format("%s\t%s", zemTranslate(text), zemTranslate(accelerator));
}
} // namespace

// The caller owns the menu. The first entry depends on the cell under the cursor: log setup,
// editing the RW buffer, or the equation with, where the unit has RW buffers, inserting one.
wxMenu* zemCustomCalcGrid::BuildCellMenu()
{
    const zemCustomCalcCell* cell = CellAt(std::max(0, GetGridCursorRow()), std::max(0, GetGridCursorCol()));
    const bool changes = CanChangeSheet();
    auto* menu = new wxMenu;
    // Items that change the sheet are shown but greyed when it can't be changed. Copy and export
    // pass false for the last argument and stay available.
    auto add = [changes](wxMenu* to, int id, const char* text, const char* accelerator, bool changing = true) {
        to->Append(id, ItemText(text, accelerator));
        if (changing && !changes)
            to->Enable(id, false);
    };
    if (cell && cell->kind == zemCustomCalcCell::KIND_LOG_DATA)
        add(menu, ID_LOG_SETUP, "Log Setup", "Ctrl+L");
    else if (cell && cell->kind == zemCustomCalcCell::KIND_RW_BUFFER)
        add(menu, ID_EDIT_RW_BUFFER, "Edit RW Buffer", "Ctrl+R");
    else
    {
        add(menu, ID_EQUATION, "Equation", "Ctrl+E");
        if (m_rwBuffersAvailable)
            add(menu, ID_INSERT_RW_BUFFER, "Insert RW Buffer", "Ctrl+R");
    }
    add(menu, ID_FORMAT, "Format", "Ctrl+F");
    menu->AppendSeparator();
    add(menu, ID_CUT, "Cut", "Ctrl+X");
    add(menu, ID_COPY, "Copy", "Ctrl+C", false);
    menu->AppendSeparator();
    add(menu, ID_PASTE, "Paste", "Ctrl+V");
    menu->AppendSeparator();
    auto* erase = new wxMenu;
    add(erase, ID_DELETE_CONTENTS, "Delete Contents", "Del");
    add(erase, ID_DELETE_FORMATTING, "Delete Formatting", "Ctrl+Del");
    erase->AppendSeparator();
    add(erase, ID_DELETE_CONTENTS_AND_FORMATTING, "Delete Contents & Formatting", "Ctrl+Shift+Del");
    // From here on the submenu belongs to the menu and is deleted with it.
    menu->AppendSubMenu(erase, zemTranslate("Delete"));
    menu->AppendSeparator();
    add(menu, ID_IMPORT_TSV, "Import TSV File", "");
    add(menu, ID_EXPORT_TSV, "Export as *.tsv", "", false);
    return menu;
}

// The toolkit reports a column label with row -1 and a row label with column -1, so (-1,3) gives
// the column menu. The corner has both negative and gives null, which PopUp accepts.
wxMenu* zemCustomCalcGrid::BuildLabelMenu(int row, int column) const
{
    if (row < 0 && column < 0)
        return nullptr;
    const bool columns = row < 0;
    auto* menu = new zemMenu;
    menu->Append(ID_INSERT_ROWS_OR_COLUMNS, zemTranslate(columns ? "Insert Column..." : "Insert Row..."));
    menu->Append(ID_DELETE_ROWS_OR_COLUMNS, zemTranslate(columns ? "Delete Column..." : "Delete Row..."));
    if (!CanChangeSheet())
    {
        menu->Enable(ID_INSERT_ROWS_OR_COLUMNS, false);
        menu->Enable(ID_DELETE_ROWS_OR_COLUMNS, false);
    }
    return menu;
}

void zemCustomCalcGrid::PopUp(wxMenu* menu)
{
    if (!menu)
        return;
    // Takes over the menu and deletes it on return. PopupMenu comes back only when the menu has
    // been closed, so this is not too early. A set m_menuShower gets the menu instead of the
    // screen.
    std::unique_ptr<wxMenu> owned(menu);
    if (m_menuShower)
        m_menuShower(*menu);
    else
        PopupMenu(menu);
}

void zemCustomCalcGrid::ShowCellMenu()
{
    PopUp(BuildCellMenu());
}

void zemCustomCalcGrid::OnLabelRightClick(wxGridEvent& event)
{
    // Kept for OnMenuCommand, whose insert and delete commands don't carry the label they were
    // chosen on.
    m_labelRow = event.GetRow();
    m_labelColumn = event.GetCol();
    if (m_labelRow < 0 && m_labelColumn < 0)
        return;
    if (m_labelRow < 0)
        SelectCol(m_labelColumn, false);
    else
        SelectRow(m_labelRow, false);
    // The cached blocks are refreshed after the label's line is selected, because GetSelectionText
    // reads them and not the live selection.
    UpdateSelectedCells();
    if (m_host)
        m_host->SetSelectionText(GetSelectionText());
    PopUp(BuildLabelMenu(m_labelRow, m_labelColumn));
}

void zemCustomCalcGrid::OpenEquationDialog()
{
    // The dialogs keep one helper at a time.
    if (m_questions && CanChangeSheet())
        m_questions->OpenEquationDialog();
}

void zemCustomCalcGrid::ShowFormatDialog()
{
    if (m_questions && CanChangeSheet())
        m_questions->OpenFormatDialog();
}

void zemCustomCalcGrid::ImportTsvFile()
{
    if (!CanChangeSheet())
        return;
    wxFileDialog dialog(this, zemCustomCalcClipboard::ImportTitle(), wxString(), wxString(),
                        zemCustomCalcClipboard::TsvWildcard(), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return;
    m_ownCommands->ImportTsv(*this, dialog.GetPath());
}

// The text is built only after both questions have been answered, so cancelling either of them
// costs nothing.
void zemCustomCalcGrid::ExportTsvFile()
{
    bool wholePage = true;
    wxString title;
    if (!zemCustomCalcClipboard::AskExportScope(wholePage, title))
        return;
    const wxString path = zemAskSaveTarget(this, title, zemCustomCalcClipboard::TsvWildcard());
    if (path.empty())
        return;
    wxString text;
    if (wholePage)
        text = zemCustomCalcTsv::GetTsvText(*m_sheet);
    else
    {
        // The selection may have been changed by keys since it was last cached.
        UpdateSelectedCells();
        text = zemCustomCalcTsv::GetTsvText(*m_sheet, m_selectedBlocks);
    }
    m_ownCommands->GetClipboard().ExportTsv(path, text);
}

void zemCustomCalcGrid::OnColSize(wxGridSizeEvent& event)
{
    event.Skip();
    const int column = event.GetRowOrCol();
    // The sheet keeps widths only for its own columns, and the index below needs one of them.
    if (column < 0 || column >= zemCustomCalcSheet::COLUMNS)
        return;
    if (!CanChangeSheet())
    {
        // The kept width stands.
        const uint32_t kept = m_sheet->ColumnWidths()[size_t(column)];
        // The toolkit has already applied the dragged width when this runs. With 80 kept and 120
        // dragged, the column is set back to 80; a kept width of 0 is not applied.
        if (kept > 0 && int(kept) != GetColSize(column))
            SetColSize(column, int(kept));
        return;
    }
    // The new width goes through a command, not straight into the sheet.
    m_ownCommands->CommitColumnWidth(*this, column, GetColSize(column));
}

void zemCustomCalcGrid::OnRowSize(wxGridSizeEvent& event)
{
    event.Skip();
    const int row = event.GetRowOrCol();
    if (row < 0 || row >= zemCustomCalcSheet::ROWS)
        return;
    // As for the columns: the kept height is put back when the sheet can't be changed, and a kept
    // height of 0 is not applied.
    if (!CanChangeSheet())
    {
        const uint32_t kept = m_sheet->RowHeights()[size_t(row)];
        if (kept > 0 && int(kept) != GetRowSize(row))
            SetRowSize(row, int(kept));
        return;
    }
    m_ownCommands->CommitRowHeight(*this, row, GetRowSize(row));
}

// ---- Mouse ----

void zemCustomCalcGrid::OnGridWindowMouse(wxMouseEvent& event)
{
    // Works without the grid's this pointer, since it is bound on the cell window: the grid comes
    // from the user data given at the binding.
    auto* data = static_cast<zemCustomCalcGridPtrClass*>(event.GetEventUserData());
    if (data && data->m_grid)
        data->m_grid->HandleMouse(event);
    else
        event.Skip();
}

namespace
{
// Puts the corners in order whichever way the drag went: (5,4) and (2,7) give rows 2 to 5 and
// columns 4 to 7.
zemCustomCalcRange BlockOf(int r1, int c1, int r2, int c2)
{
    return zemCustomCalcRange{std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
}
} // namespace

// Used after a scroll, when the cells have moved under a resting pointer and no mouse event tells
// of it. This is why Ctrl is read from the keyboard. A point outside the cells counts as row or
// column 0.
void zemCustomCalcGrid::ExtendMouseSelection(int x, int y)
{
    const bool ctrl = wxGetKeyState(WXK_CONTROL);
    const wxPoint p = CalcUnscrolledPosition(wxPoint(x, y));
    const int column = std::max(0, XToCol(p.x));
    const int row = std::max(0, YToRow(p.y));
    if (!m_selectionDrag)
        return;
    SelectDragBlock(row, column, ctrl);
}

void zemCustomCalcGrid::SelectDragBlock(int row, int column, bool ctrl)
{
    // The cursor cell is the fixed corner: with the cursor at (2,2) and the pointer at (5,4), rows
    // 2 to 5 and columns 2 to 4 are selected.
    const zemCustomCalcRange block = BlockOf(GetGridCursorRow(), GetGridCursorCol(), row, column);
    m_selectionDragged = true;
    if (block == m_lastBlock)
        return;
    if (ctrl)
    {
        // With Ctrl the drag adds to the selection, so when its block shrinks only what the drag
        // itself selected may go: state 1 marks those cells, state 2 the ones that were selected
        // before it.
        for (const Touched& t : m_touched)
            if (t.state == 1)
                DeselectCell(t.row, t.column);
        m_touched.clear();
        // Recorded before SelectBlock runs; after it every cell of the block would count as
        // selected already.
        for (int r = block.firstRow; r <= block.lastRow; ++r)
            for (int c = block.firstColumn; c <= block.lastColumn; ++c)
                m_touched.push_back({r, c, IsInSelection(r, c) ? 2 : 1});
        SelectBlock(block.firstRow, block.firstColumn, block.lastRow, block.lastColumn, true);
    }
    else
    {
        SelectBlock(block.firstRow, block.firstColumn, block.lastRow, block.lastColumn, false);
        m_touched.clear();
    }
    m_lastBlock = block;
}

// The order of the steps is what makes this work: first the end of a running drag, then the wheel,
// then the drag itself, and only then clicks and plain moves. Each branch that has dealt with an
// event returns without Skip, so the toolkit doesn't handle it a second time.
void zemCustomCalcGrid::HandleMouse(wxMouseEvent& event)
{
    const bool shift = event.ShiftDown();
    const bool ctrl = event.ControlDown();
    wxWindow* cells = GetGridWindow();
    const wxEventType type = event.GetEventType();

    // A pointer that leaves without a pressed button takes the keyboard focus away from the cells
    // and gives it to the parent. With the left button down a drag is running and goes on.
    if (event.Leaving() && !event.LeftIsDown())
    {
        if (wxWindow::FindFocus() == cells || wxWindow::FindFocus() == this)
            GetParent()->SetFocus();
        return;
    }
    const bool wheel = type == wxEVT_MOUSEWHEEL;
    const bool handled = event.LeftDown() || event.LeftUp() || event.RightDown() || event.RightUp() ||
                         event.Dragging() || event.Moving() || event.Leaving() || event.LeftDClick() ||
                         event.Entering();
    // Middle and auxiliary buttons end a selection drag and are otherwise left to the toolkit.
    if (!handled && !wheel)
    {
        m_selectionDrag = false;
        event.Skip();
        return;
    }
    if (!event.Moving() && !event.Entering() && wxWindow::FindFocus() != cells)
        SetFocus();
    if (event.Entering())
    {
        event.Skip();
        return;
    }

    // The position is relative to the cell window, so no label size has to be taken off here. A
    // pointer left of the cells counts as column 0 and one above them as row 0; the clamp deals
    // with the far ends.
    auto pointerCell = [&](int& row, int& column) {
        const wxPoint p = CalcUnscrolledPosition(event.GetPosition());
        column = XToCol(p.x);
        row = YToRow(p.y);
        if (column == -1 && p.x < 0)
            column = 0;
        else if (row == -1 && p.y < 0)
            row = 0;
        column = ClampPointerIndex(column, p.x, GetNumberCols());
        row = ClampPointerIndex(row, p.y, GetNumberRows());
        return p;
    };
    int row = 0, column = 0;
    wxPoint unscrolled = pointerCell(row, column);

    // Taken by any event that comes with the left button up, not just by the release. A drag whose
    // release went elsewhere is thus ended by the next pointer move.
    if (!event.Dragging() && !event.LeftIsDown())
    {
        m_selectionDrag = false;
        // -1 is no real cell, so the first block of the next drag always differs from it and is
        // selected.
        m_lastBlock = zemCustomCalcRange{-1, -1, -1, -1};
        m_touched.clear();
        if (m_captured)
        {
            if (cells->HasCapture())
                cells->ReleaseMouse();
            m_captured = false;
        }
        if (m_fillDrag)
        {
            cells->SetCursor(wxNullCursor);
            // The fill runs while the extent is still that of the drag; only then are the
            // highlight and the fill states cleared.
            if (m_fillExtent.rows != 0 || m_fillExtent.columns != 0)
                FillCells();
            SetHighlightBlock(0, 0, 0, 0, true);
            m_fillArmed = false;
            m_fillDrag = false;
        }
        if (m_moveDrag)
        {
            MoveRelease(row, column);
            return;
        }
        UpdateSelectedCells();
        if (m_host)
            m_host->SetSelectionText(GetSelectionText());
        // Catches cursor moves by keys or by the program. An open cell editor is left alone, since
        // OnEditorText keeps the box in step with it.
        if (!IsCellEditControlShown() &&
            (GetGridCursorRow() != m_lastEditRow || GetGridCursorCol() != m_lastEditColumn))
            UpdateEditBox();
    }
    if (wheel)
    {
#if wxUSE_MOUSEWHEEL
        HandleOnMouseWheel(event);
#endif
        // The wheel has scrolled the sheet, so another cell may now lie under the same pointer
        // position.
        unscrolled = pointerCell(row, column);
    }
    // In the other cursor modes, such as dragging a row's border, the toolkit is at work and gets
    // the event.
    if (m_cursorMode != WXGRID_CURSOR_SELECT_CELL)
    {
        event.Skip();
        return;
    }
    if ((event.Dragging() || wheel) && !event.RightDown() && !event.RightIsDown())
    {
        // The capture keeps the drag's events coming when the pointer is outside the window, which
        // scrolling at the edges depends on. m_captured records that it has to be released.
        if (event.Dragging() && !m_captured && !m_fillDrag)
        {
            if (!cells->HasCapture())
                cells->CaptureMouse();
            m_captured = true;
        }
        const wxPoint pos = event.GetPosition();
        m_dirX = PointerDirection(pos.x, m_lastPos.x);
        m_dirY = PointerDirection(pos.y, m_lastPos.y);
        const wxSize client = GetClientSize();
        // The last 15 pixels at each side ask for scrolling, which OnTimer carries out. The client
        // size is the grid's with its labels, so these are taken off: 600 wide with labels of 40
        // asks to scroll right from x 546 on.
        m_scrollX = AutoScrollRequest(pos.x <= 14, pos.x > client.x - GetRowLabelSize() - 15, m_dirX, m_scrollX);
        m_scrollY = AutoScrollRequest(pos.y <= 14, pos.y > client.y - GetColLabelSize() - 15, m_dirY, m_scrollY);
        m_lastPos = pos;
        if (m_selectionDrag)
        {
            SelectDragBlock(row, column, ctrl);
            return;
        }
        if (event.Dragging() && !m_moveDrag)
        {
            // No selection drag is running, so the press was on a selected cell. Away from the
            // fill corner this starts a move of the selection.
            if (!m_fillArmed)
            {
                // An unlocked helper's equation is written before the move
                // gathers what it carries.
                if (zemCustomCalcEquationDlg* helper = CanChangeSheet() ? FindEquationDialog() : nullptr;
                    helper && !helper->IsLocked())
                    helper->ApplyEquation();
                // A move needs the copy command to gather the cells.
                if (!CanChangeSheet() || !m_commands || !m_commands->CopySelection(*this, false) || m_boundsTop < 0)
                    return;
                m_moveDrag = true;
                // The distance of the pointer from the block's first cell, so that the block
                // doesn't jump under it. Grabbed at row 5 with the block starting at row 3, the
                // offset is 2; with the pointer at row 9 the block starts at row 7.
                m_grabRow = row - m_boundsTop;
                m_grabColumn = column - m_boundsLeft;
                SetHighlightBlock(m_boundsTop, m_boundsLeft, m_boundsBottom - m_boundsTop + 1,
                                  m_boundsRight - m_boundsLeft + 1, true);
            }
            else if (!m_fillDrag)
            {
                // The first drag event only starts the fill and marks at least the source cell;
                // the extent follows the pointer from the next event on.
                m_fillDrag = true;
                if (!cells->HasCapture())
                    cells->CaptureMouse();
                m_captured = true;
                SetHighlightBlock(m_fillSource.row, m_fillSource.column, std::max(1, m_fillExtent.rows),
                                  std::max(1, m_fillExtent.columns), true);
            }
            else
            {
                // Worked out anew from the source at each event, so dragging back shrinks the fill
                // again.
                m_fillExtent = ComputeFillExtent(m_fillSource, unscrolled.x, unscrolled.y, row, column);
                SetHighlightBlock(m_fillExtent.highlightRow, m_fillExtent.highlightColumn, m_fillExtent.highlightRows,
                                  m_fillExtent.highlightColumns, true);
            }
            return;
        }
        if (m_moveDrag)
        {
            // Only the place changes, the size stays. The block stops at the first row and column.
            SetHighlightBlock(std::max(0, row - m_grabRow), std::max(0, column - m_grabColumn), m_highlight.rows,
                              m_highlight.columns, true);
        }
        return;
    }
    if (event.RightUp() && !shift)
    {
        if (m_fillArmed)
        {
            event.Skip();
            return;
        }
        // A right click inside the selection keeps it, so the menu acts on all of it. Outside,
        // Ctrl adds the cell, and without Ctrl the old selection goes.
        if (!IsInSelection(row, column))
        {
            if (ctrl)
                SelectBlock(row, column, row, column, true);
            else
                ClearSelection();
        }
        SetGridCursor(row, column);
        RedrawCell(row, column);
        ShowCellMenu();
        return;
    }
    if (event.LeftDown() && !shift)
    {
        m_lastPos = event.GetPosition();
        // A press on a selected cell doesn't start a selection drag: this leaves the way open for
        // a move. Ctrl takes the cell out of the selection.
        if (IsInSelection(row, column))
        {
            if (ctrl)
                DeselectCell(row, column);
            SetGridCursor(row, column);
        }
        else
        {
            // Ctrl keeps the cells selected so far. The cursor set next becomes the fixed corner
            // of the drag.
            SelectBlock(row, column, row, column, ctrl);
            SetGridCursor(row, column);
            m_selectionDrag = true;
        }
        return;
    }
    if (event.LeftDClick())
    {
        if (CanChangeSheet())
            EnableCellEditControl();
        return;
    }
    if (event.LeftUp())
    {
        if (!shift && !ctrl)
        {
            // A click without a drag on a cell of a larger selection narrows the selection to that
            // cell. This waits for the release, because the press could have been the start of a
            // move.
            if (IsInSelection(row, column) && !m_selectionDragged)
                SelectBlock(row, column, row, column, false);
            m_selectionDragged = false;
        }
        else
        {
            m_selectionDragged = false;
            event.Skip();
        }
        // Done again although the step for released buttons did it before: the selection may have
        // been narrowed since.
        UpdateSelectedCells();
        if (m_host)
            m_host->SetSelectionText(GetSelectionText());
        UpdateEditBox();
        return;
    }
    if (event.RightIsDown())
        return;
    if (event.Moving())
    {
        const int cursorRow = GetGridCursorRow();
        const int cursorColumn = GetGridCursorCol();
        // Log data and RW buffer cells can't be the source of a fill, so their corner doesn't arm
        // it.
        if (cursorRow < 0 || cursorColumn < 0 || IsAccessCell(CellAt(cursorRow, cursorColumn)) || !CanChangeSheet())
        {
            event.Skip();
            return;
        }
        wxRect rect = CellToRect(cursorRow, cursorColumn);
        // The cell grows by one pixel so that its border belongs to it. A cell at x 100 that is 80
        // wide then ends at 180, and the corner takes x 174 to 180, with the same for y.
        rect.width += 1;
        rect.height += 1;
        const int rightEdge = rect.x + rect.width - 1;
        const int bottomEdge = rect.y + rect.height - 1;
        if (rect.Contains(unscrolled) && unscrolled.x >= rightEdge - 6 && unscrolled.y >= bottomEdge - 6)
        {
            cells->SetCursor(m_fillCursor);
            // Arming records the source cell and its place in sheet coordinates, because
            // ComputeFillExtent works from these during the drag. The extent starts as the source
            // cell alone.
            m_fillArmed = true;
            m_fillSource.row = cursorRow;
            m_fillSource.column = cursorColumn;
            m_fillSource.x = rect.x;
            m_fillSource.y = rect.y;
            m_fillSource.width = rect.width;
            m_fillSource.height = rect.height;
            m_fillSource.centreX = rect.x + rect.width / 2;
            m_fillSource.centreY = rect.y + rect.height / 2;
            m_fillExtent = FillExtent();
            m_fillExtent.rows = 1;
            m_fillExtent.columns = 1;
        }
        else if (m_fillArmed)
        {
            // Off the corner again without a drag: the cursor and the highlight go back to normal,
            // and the next drag is a move or a selection.
            cells->SetCursor(wxNullCursor);
            SetHighlightBlock(0, 0, 0, 0, true);
            m_fillArmed = false;
        }
        event.Skip();
        return;
    }
    // Shift-clicks and the rest keep the grid's own handling.
    event.Skip();
}

// Moves by clearing the old cells and pasting the copy made when the drag began. If the paste
// doesn't happen, the clearing is undone, so the sheet is as before.
void zemCustomCalcGrid::MoveRelease(int row, int column)
{
    wxBusyCursor busy;
    const int targetRow = std::max(0, row - m_grabRow);
    const int targetColumn = std::max(0, column - m_grabColumn);
    m_moveDrag = false;
    const int pressRow = GetGridCursorRow();
    const int pressColumn = GetGridCursorCol();
    // Last less first, so one less than the number of rows: a block from row 3 to row 5 gives 2,
    // and with target row 7 the last row checked is 9.
    const int rows = m_boundsBottom - m_boundsTop;
    const int columns = m_boundsRight - m_boundsLeft;
    // Released where it began, or with cells past the sheet's end: nothing moves.
    const bool moves = (row != pressRow || column != pressColumn) &&
                       zemCustomCalcCell::IsOnSheet(targetRow + rows, targetColumn + columns) && m_commands;
    if (moves)
    {
        // What was selected is what moves: it is selected again at its new place.
        const zemCustomCalcSelection selected = GetSheetSelection();
        const int entriesBefore = m_sheet->GetUndoPosition();
        m_nested = true;
        const bool cleared = m_commands->ClearCells(*this, 3);
        // The position grows only when the clear added an undo entry. Without one there is nothing
        // to chain and nothing to take back.
        const bool recorded = cleared && m_sheet->GetUndoPosition() > entriesBefore;
        // The history is read as a copy, changed and set again, with the position kept. The entry
        // at the position is the one added last, here the clear.
        auto setChained = [this](bool chained) {
            std::vector<zemCustomCalcUndoEntry> list;
            const int position = m_sheet->GetUndoHistory(list);
            if (position >= 0 && size_t(position) < list.size())
            {
                list[size_t(position)].chained = chained;
                m_sheet->SetUndoHistory(list, position);
            }
        };
        // Marked before the paste runs, so the clear is already chained when the paste adds its
        // own entry behind it.
        if (recorded)
            setChained(true);
        m_nested = false;
        // Has to be set before the cursor jumps, or OnSelectCell would treat the jump as a user's
        // move and show the target's old contents.
        m_skipNextSelection = true;
        SetGridCursor(targetRow, targetColumn);
        if (m_commands->PasteCells(*this, true, true))
        {
            SetGridCursor(targetRow, targetColumn);
            ClearSelection();
            SelectMovedCells(selected, targetRow - m_boundsTop, targetColumn - m_boundsLeft, rows, columns);
            RedrawVisibleCells();
        }
        else
        {
            ClearSelection();
            if (recorded)
            {
                // Unchained first, since no paste follows it and it is undone alone.
                setChained(false);
                m_commands->Undo(*this);
                std::vector<zemCustomCalcUndoEntry> list;
                const int position = m_sheet->GetUndoHistory(list);
                // Drops the undone clear from the history, so that Redo can't clear the cells
                // again. With position 4 after the undo, entries 0 to 4 stay; with -1 none do.
                list.resize(size_t(position + 1));
                m_sheet->SetUndoHistory(list, position);
            }
            // The jump back to the old cell is to be handled in full, so a flag that is still set
            // must not swallow it.
            m_skipNextSelection = false;
            SetGridCursor(pressRow, pressColumn);
        }
    }
    m_previewRow = -1;
    m_previewColumn = -1;
    SetHighlightBlock(0, 0, 0, 0, true);
}

// byRows and byColumns are the distance of the move, while rows and columns are the size of the
// rectangle less one. The blocks are added one by one, so the caller clears the selection
// beforehand.
void zemCustomCalcGrid::SelectMovedCells(const zemCustomCalcSelection& selected, int byRows, int byColumns, int rows,
                                         int columns)
{
    // Whole rows or columns, or no list of cells: the moved rectangle.
    if (!selected.rows.empty() || !selected.columns.empty() || (selected.cells.empty() && selected.blocks.empty()))
    {
        SelectBlock(m_boundsTop + byRows, m_boundsLeft + byColumns, m_boundsTop + byRows + rows,
                    m_boundsLeft + byColumns + columns, false);
        return;
    }
    for (const zemCustomCalcRange& b : selected.blocks)
        SelectBlock(b.firstRow + byRows, b.firstColumn + byColumns, b.lastRow + byRows, b.lastColumn + byColumns, true);
    for (const auto& [row, column] : selected.cells)
        SelectBlock(row + byRows, column + byColumns, row + byRows, column + byColumns, true);
}

// ---- Fill ----

void zemCustomCalcGrid::SetFill(int sourceRow, int sourceColumn, const FillExtent& extent)
{
    // Sets a fill without a pointer: FillCells needs only the source's row and column and the
    // extent, not its place on the screen.
    m_fillSource.row = sourceRow;
    m_fillSource.column = sourceColumn;
    m_fillExtent = extent;
}

// Writes the source into each target cell, deletes the log and RW buffer blocks it hits, and
// records all of it as one undo entry.
void zemCustomCalcGrid::FillCells()
{
    if (!m_commands || !CanChangeSheet())
        return;
    const std::vector<std::pair<int, int>> targets = FillTargets(m_fillSource.row, m_fillSource.column, m_fillExtent);
    if (targets.empty())
        return;
    const zemCustomCalcCell* found = m_sheet->GetCell(m_fillSource.row, m_fillSource.column);
    // An empty source cell fills with the default cell, so the targets are emptied.
    zemCustomCalcCell source = found ? *found : zemCustomCalcSheet::DefaultCell();
    source.row = uint16_t(m_fillSource.row);
    source.column = uint16_t(m_fillSource.column);

    // Looked up for all targets before the first write, so the question comes once and a refusal
    // leaves the sheet untouched.
    bool overwrites = false;
    for (const auto& t : targets)
        overwrites = overwrites || IsAccessCell(m_sheet->GetCell(t.first, t.second));
    if (overwrites &&
        zemMessageBox(zemTranslate("This action will overwrite some Log Data/RW Buffer Access Cells.\nThe Log Data "
                                   "Setup these cells belong to will be deleted in its entirety.\nAre you sure you "
                                   "want to continue?"),
                      zemTranslate("Confirm..."), wxYES_NO | wxICON_QUESTION, this) != wxYES)
        return;

    zemCustomCalcUndoEntry entry;
    entry.kind = zemCustomCalcUndoEntry::KIND_FILL_OR_PASTE;
    std::vector<uint32_t> logBlocks, rwBlocks;
    int step = 0;
    bool written = false;
    for (const auto& t : targets)
    {
        // Counts from 1, the source being step 0: a fill from row 2 down to row 5 calls FillText
        // with 1, 2 and 3.
        ++step;
        zemCustomCalcCell target = source;
        target.text = m_commands->FillText(source, step, m_fillExtent.vertical, m_fillExtent.forward);
        target.row = uint16_t(t.first);
        target.column = uint16_t(t.second);
        zemCustomCalcCell* cell = m_sheet->GetCell(t.first, t.second);
        // A target without a record is noted as a default cell at its own position, so that undo
        // has a state to go back to.
        zemCustomCalcCell before = cell ? *cell : zemCustomCalcSheet::DefaultCell();
        before.row = target.row;
        before.column = target.column;
        entry.before.push_back(before);
        // Notes each hit block once, however many of its cells are filled. This must happen before
        // Assign, which overwrites the block index.
        if (cell && cell->kind == zemCustomCalcCell::KIND_LOG_DATA &&
            std::find(logBlocks.begin(), logBlocks.end(), cell->blockIndex) == logBlocks.end())
            logBlocks.push_back(cell->blockIndex);
        if (cell && cell->kind == zemCustomCalcCell::KIND_RW_BUFFER &&
            std::find(rwBlocks.begin(), rwBlocks.end(), cell->blockIndex) == rwBlocks.end())
            rwBlocks.push_back(cell->blockIndex);
        if (cell)
        {
            // These two belong to the target's own record and not to its contents, so they are
            // kept over Assign. Status 0 asks for the cell to be updated again.
            const uint32_t compiledIndex = cell->compiledIndex;
            const bool inList = cell->inCompiledList;
            cell->Assign(target);
            cell->compiledIndex = compiledIndex;
            cell->inCompiledList = inList;
            cell->status = 0;
        }
        else
        {
            cell = m_sheet->CreateCell(t.first, t.second);
            if (!cell)
                continue;
            cell->Assign(target);
            cell->inCompiledList = false;
            cell->status = 0;
        }
        written = true;
        entry.after.push_back(*cell);
        RedrawCell(t.first, t.second);
    }
    // Empties the cells of a deleted block that lie outside the fill and adds them to the same
    // undo entry. Clear also resets the position, so row and column are saved and put back before
    // the after state is noted.
    auto clearBlock = [&](uint32_t kind, uint32_t index) {
        for (size_t i = 0; i < m_sheet->GetUsedCount(); ++i)
        {
            zemCustomCalcCell& cell = m_sheet->GetUsedCell(i);
            if (cell.kind != kind || cell.blockIndex != index)
                continue;
            entry.before.push_back(cell);
            const uint16_t r = cell.row, c = cell.column;
            cell.Clear();
            cell.row = r;
            cell.column = c;
            entry.after.push_back(cell);
        }
    };
    for (uint32_t index : logBlocks)
        if (index < m_sheet->LogBlocks().size())
        {
            // The block is marked and not erased from the list: cells of later blocks refer to
            // theirs by index, and erasing one would shift them.
            m_sheet->LogBlocks()[index].deleted = 1;
            clearBlock(zemCustomCalcCell::KIND_LOG_DATA, index);
        }
    for (uint32_t index : rwBlocks)
        if (index < m_sheet->RWBufBlocks().size())
        {
            m_sheet->RWBufBlocks()[index].deleted = 1;
            clearBlock(zemCustomCalcCell::KIND_RW_BUFFER, index);
        }
    if (!written && !IsEmulationMode())
        RedrawVisibleCells();
    zemCustomCalcCellWrites writes(*m_sheet, m_testMode, this);
    // Stage reads the entry and therefore has to come before AddUndoEntry, into which it is moved.
    writes.Stage(entry);
    m_sheet->AddUndoEntry(std::move(entry));
    writes.Finish(zemCustomCalcCellWrites::Check::InEmulation);
    // The fill may have changed the cell at the cursor, so an open unlocked helper is set on it
    // anew.
    AttachUnlockedHelper(GetGridCursorRow(), GetGridCursorCol());
    RedrawVisibleCells();
}

// ---- Timer, scrolling and growth ----

void zemCustomCalcGrid::OnTimer(wxTimerEvent&)
{
    // The password question runs an event loop in which this timer goes on ticking;
    // m_openingInProgress keeps a later tick from starting the same opening again.
    if (m_host && m_host->IsOpeningPending() && !m_openingInProgress)
    {
        m_openingInProgress = true;
        m_host->ShowFormulaEditBox(false);
        Scroll(0, 0);
        m_locked = true;
        // The locked sheet paints as a plain 3D-light cover, at once where a
        // password is asked for over it. Without one the sheet is shown
        // below in this same tick: a cover painted now would never be seen,
        // and on GTK it is a paint of all the window has pending.
        GetGridWindow()->Refresh(false);
        const zemCustomCalcBlock* opened = m_host->GetCurrentSheet();
        if (opened && opened->passwordEnabled)
            GetGridWindow()->Update();
        if (zemCustomCalcSheetQuestions::Of(m_questions).CheckPassword(false, nullptr))
        {
            // The cells are revealed and the lock is lifted before the refresh, and the pending
            // flag is cleared because RedrawCell and RedrawVisibleCells paint nothing while it is
            // set.
            RevealCells();
            m_host->LoadSheet(m_host->GetCurrentIndex());
            m_locked = false;
            m_host->SetOpeningPending(false);
            m_host->SetSheetShown(true);
            if (m_host->GetCurrentIndex() >= 0)
            {
                m_host->EnableSheetControls(true);
                m_host->ShowFormulaEditBox(true);
                Enable(true);
                // The refreshes repaint every visible cell in one paint; a
                // repaint at once before them drew the whole sheet twice.
                GetParent()->Refresh();
            }
            ForceRefresh();
        }
        else
        {
            // Without the password the sheet chooser stays usable, so another sheet can be picked.
            // The cells are hidden and m_locked stays set, so the cover goes on being painted.
            m_host->EnableSheetControls(false);
            m_host->EnableSheetChooser(true);
            m_host->ShowFormulaEditBox(false);
            m_host->SetOpeningPending(false);
            m_host->SetSheetShown(false);
            HideCells();
            Enable(false);
        }
        m_openingInProgress = false;
        return;
    }
    // Scrolling is needed only while a tree drag is over the cells or a mouse drag is running.
    const bool treeDrag = m_dragActive && m_pointerInside;
    const bool mouseDrag = m_selectionDrag || m_moveDrag || m_fillDrag;
    if (!treeDrag && !mouseDrag)
        return;
    const int requests[2] = {m_scrollX, m_scrollY};
    const int orientations[2] = {wxHORIZONTAL, wxVERTICAL};
    for (int i = 0; i < 2; ++i)
    {
        if (requests[i] == 0)
            continue;
        // One line for each tick and direction; a positive request means down or right. The event
        // goes through the grid's handler like a real one, so OnScroll sees it too and can add
        // rows or columns at the end.
        wxScrollWinEvent scroll(requests[i] > 0 ? wxEVT_SCROLLWIN_LINEDOWN : wxEVT_SCROLLWIN_LINEUP, 0,
                                orientations[i]);
        scroll.SetEventObject(this);
        GetEventHandler()->ProcessEvent(scroll);
    }
}

void zemCustomCalcGrid::OnScroll(wxScrollWinEvent& event)
{
    event.Skip();
    const int orientation = event.GetOrientation();
    // The scroll itself runs after this handler; the growth looks at where it ended.
    CallAfter([this, orientation]() {
        const int position = GetScrollPos(orientation);
        const int thumb = GetScrollThumb(orientation);
        const int range = GetScrollRange(orientation);
        const bool horizontal = orientation == wxHORIZONTAL;
        // The view has reached the end: position 30 with a thumb of 20 in a range of 50 is there,
        // and the grid grows. A sheet can thus be scrolled past its present last row without
        // having all rows from the start.
        if (range > 0 && position + thumb >= range)
        {
            const int append = ScrollEndAppend(horizontal, horizontal ? GetNumberCols() : GetNumberRows());
            if (append > 0)
                horizontal ? AppendCols(append) : AppendRows(append);
        }
        else if (position == 0)
        {
            // Back at the start, the rows or columns added by scrolling are removed again as far
            // as ScrollStartKeep allows, which is told how much of the sheet is used.
            const int count = horizontal ? GetNumberCols() : GetNumberRows();
            const int keep =
                ScrollStartKeep(horizontal, count, horizontal ? m_sheet->GetUsedColumns() : m_sheet->GetUsedRows());
            if (keep < count)
                horizontal ? DeleteCols(keep, count - keep) : DeleteRows(keep, count - keep);
        }
        // The cells have moved under a resting pointer, so the preview or selection is worked out
        // again from m_lastPos. For tree drags that point is relative to the grid with its labels,
        // for mouse drags to the cell window, so each branch converts it in its own way.
        if (m_dragActive && m_pointerInside)
            UpdateDropPreview(m_lastPos.x, m_lastPos.y);
        else if (m_moveDrag)
        {
            const wxPoint p = CalcUnscrolledPosition(m_lastPos);
            const int row = std::max(0, YToRow(p.y));
            const int column = std::max(0, XToCol(p.x));
            SetHighlightBlock(std::max(0, row - m_grabRow), std::max(0, column - m_grabColumn), m_highlight.rows,
                              m_highlight.columns, true);
        }
        else if (m_selectionDrag)
            ExtendMouseSelection(m_lastPos.x, m_lastPos.y);
    });
}

// ---- Drags from the trees ----

void zemCustomCalcGrid::UpdateDropPreview(int x, int y)
{
    if (!IsEnabled())
        return;
    // The point is relative to the grid including its labels, so their size is taken off before
    // cells are looked up.
    const wxPoint p = CalcUnscrolledPosition(wxPoint(x - GetRowLabelSize(), y - GetColLabelSize()));
    int column = XToCol(p.x);
    const int row = YToRow(p.y);
    if (row < 0 || column < 0)
    {
        if (m_dragActive)
            ClearSelection();
        return;
    }
    const PreviewSize cells = DropPreviewCells(m_dropMode, m_draggedCount, m_savedCount, m_idOptions, m_statusOptions);
    int h = cells.rows;
    const int w = cells.columns;
    // The grid grows while the pointer is still moving, so the preview has cells to lie on near
    // the end. The height and the first column may come back adjusted.
    const RowGrowth rows = PreviewRowGrowth(row, h, GetNumberRows());
    h = rows.height;
    if (rows.append > 0)
        AppendRows(rows.append);
    const ColumnGrowth columns = PreviewColumnGrowth(column, w, GetNumberCols());
    column = columns.column;
    if (columns.append > 0)
        AppendCols(columns.append);
    // Bit 0x10 of the options swaps the two sides: a preview of 5 rows and 2 columns is shown as 2
    // rows and 5 columns.
    const bool transposed = (m_dropMode == DROP_IDS && (m_idOptions & 0x10)) ||
                            (m_dropMode == DROP_STATUS_BITS && (m_statusOptions & 0x10));
    if (transposed)
        SetHighlightBlock(row, column, w, h, true);
    else
        SetHighlightBlock(row, column, h, w, true);
    m_previewRow = row;
    m_previewColumn = column;
}

// The mode stays open until the first event that knows its source tree. Until then only the number
// of dragged items is recorded.
void zemCustomCalcGrid::DragBegin(const wxPoint& screen, int count)
{
    m_dropMode = DROP_NONE;
    m_dragActive = true;
    m_draggedCount = count;
    m_lastPos = ScreenToClient(screen);
}

void zemCustomCalcGrid::DragOutside(const wxPoint& screen, int dropMode, bool setMode)
{
    if (setMode && dropMode != m_dropMode)
    {
        // A log drag previews with a count of its own. The real number is put aside in
        // m_savedCount, and DropPreviewCells is given both.
        if (dropMode == DROP_LOG_DATA)
        {
            m_savedCount = m_draggedCount;
            m_draggedCount = 6;
        }
        m_dropMode = dropMode;
    }
    const wxPoint p = ScreenToClient(screen);
    m_dirX = PointerDirection(p.x, m_lastPos.x);
    m_dirY = PointerDirection(p.y, m_lastPos.y);
    m_lastPos = p;
    const wxSize client = GetClientSize();
    // Acts only on the step from inside to outside, so the focus and the highlight are not touched
    // again at each further event.
    if (m_pointerInside && m_dragActive && (p.x < 0 || p.y < 0 || p.x > client.x || p.y > client.y))
    {
        if (m_host)
            m_host->FocusDragSourceTree(m_dropMode);
        SetHighlightBlock(0, 0, 0, 0, true);
        m_pointerInside = false;
        m_scrollX = m_scrollY = 0;
    }
}

// Returns whether the pointer is over cells that can take the drop; the handlers turn this into
// Allow or Veto.
bool zemCustomCalcGrid::DragOver(const wxPoint& screen, int dropMode)
{
    if (!IsEnabled())
        return false;
    if (m_dropMode == DROP_NONE)
        DragOutside(screen, dropMode, true);
    const wxPoint p = ScreenToClient(screen);
    const int L = GetRowLabelSize();
    const int T = GetColLabelSize();
    const wxSize client = GetClientSize();
    m_dirX = PointerDirection(p.x, m_lastPos.x);
    m_dirY = PointerDirection(p.y, m_lastPos.y);
    // The labels count as outside here, unlike in DragOutside, because nothing can be dropped on
    // them.
    if ((p.x < L || p.y < T || p.x > client.x || p.y > client.y) && m_dragActive)
    {
        SetHighlightBlock(0, 0, 0, 0, true);
        if (m_host)
            m_host->FocusDragSourceTree(m_dropMode);
        m_pointerInside = false;
        m_scrollX = m_scrollY = 0;
        return false;
    }
    if (!m_pointerInside)
        SetFocus();
    // The scroll zones are 35 pixels wide and measured from the labels: with labels of 40 and a
    // width of 600, x below 75 asks for one way and above 565 for the other.
    if (p.x > L)
        m_scrollX = AutoScrollRequest(p.x<L + 35, p.x> client.x - 35, m_dirX, m_scrollX);
    if (p.y > T)
        m_scrollY = AutoScrollRequest(p.y<T + 35, p.y> client.y - 35, m_dirY, m_scrollY);
    m_lastPos = p;
    m_pointerInside = true;
    UpdateDropPreview(p.x, p.y);
    return true;
}

// Also called for refused and finished drops, so the preview never outlives the drag. Clearing
// m_dragActive ends the timer's scrolling for it.
void zemCustomCalcGrid::DragEnd()
{
    m_dropMode = DROP_NONE;
    m_dragActive = false;
    m_draggedCount = 0;
    m_previewRow = m_previewColumn = -1;
    SetHighlightBlock(0, 0, 0, 0, true);
}

void zemCustomCalcGrid::OnIdDragBegin(zemIdDragEvent& event)
{
    DragBegin(event.GetPosition(), int(event.GetIds().size()));
    event.Allow();
}

void zemCustomCalcGrid::OnIdDragOutside(zemIdDragEvent& event)
{
    const int mode = m_host ? m_host->GetDropModeOfTree(event.GetEventObject()) : DROP_IDS;
    DragOutside(event.GetPosition(), mode, true);
}

void zemCustomCalcGrid::OnIdDragOver(zemIdDragEvent& event)
{
    const int mode = m_host ? m_host->GetDropModeOfTree(event.GetEventObject()) : DROP_IDS;
    if (DragOver(event.GetPosition(), mode))
        event.Allow();
    else
        event.Veto();
}

void zemCustomCalcGrid::OnIdDragEnd(zemIdDragEvent&)
{
    DragEnd();
}

void zemCustomCalcGrid::OnIdDrop(zemIdDragEvent& event)
{
    if (!IsEnabled())
        return;
    // The drag is ended here too, otherwise its highlight would stay on a sheet that can't be
    // changed.
    if (!CanChangeSheet())
    {
        DragEnd();
        return;
    }
    // The Log Data tree is known by its kind: the drop must not depend on a
    // drag-over having set the mode.
    auto* logTree = dynamic_cast<zemLogTree*>(event.GetEventObject());
    const int mode = logTree ? DROP_LOG_DATA : DROP_IDS;
    const wxPoint client = ScreenToClient(event.GetPosition());
    const wxPoint p = CalcUnscrolledPosition(wxPoint(client.x - GetRowLabelSize(), client.y - GetColLabelSize()));
    const int row = YToRow(p.y);
    const int column = XToCol(p.x);
    const std::vector<zemIdType*>& ids = event.GetIds();
    wxString logName;
    if (logTree)
    {
        // The selected item can be a log or an entry below one. An item with children is taken as
        // the log itself, otherwise its parent gives the name.
        wxArrayTreeItemIds selected;
        if (logTree->GetSelections(selected) > 0 && selected[0].IsOk())
        {
            const wxTreeItemId log =
                logTree->HasChildren(selected[0]) ? selected[0] : logTree->GetItemParent(selected[0]);
            if (log.IsOk())
                logName = logTree->GetItemText(log);
        }
    }
    // A point beside or below the cells, or a log drag without a selected log, drops nothing.
    if (row < 0 || column < 0 || ids.empty() || (logTree && logName.empty()))
    {
        DragEnd();
        return;
    }
    // The grid grows before the drop, so that the new cells have rows and columns to be shown in.
    // A log drop passes 0, because the id options don't apply to it.
    const zemCustomCalcDrops::Growth growth = zemCustomCalcDrops::GridGrowth(
        mode, row, column, ids.size(), logTree ? 0 : m_idOptions, GetNumberRows(), GetNumberCols());
    if (growth.columns > 0)
        AppendCols(growth.columns);
    if (growth.rows > 0)
        AppendRows(growth.rows);
    zemCustomCalcDrops drops(*m_sheet, m_ownCommands->GetBlocks(), m_testMode);
    if (logTree)
        drops.DropLog(row, column, logName, ids);
    else
    {
        const zemCustomCalcDrops::IdDropResult result = drops.DropIds(row, column, ids, m_idOptions);
        // A drop that created a formula reports its cell; in emulation mode its info is shown
        // right away. A negative row means there is none.
        if (result.formulaRow >= 0 && m_host && IsEmulationMode())
            m_host->ShowCellInfo(m_testMode->GetCellInfo(m_sheet->GetCell(result.formulaRow, result.formulaColumn)));
    }
    // The preview goes before the repaint, and Allow is reached only when something was dropped:
    // the returns above leave the event as it came.
    DragEnd();
    event.Allow();
    RedrawVisibleCells();
    UpdateEditBox();
}

void zemCustomCalcGrid::OnStatusBitDragBegin(zemStatusDragEvent& event)
{
    DragBegin(event.GetPosition(), int(event.GetBits().size()));
    event.Allow();
}

void zemCustomCalcGrid::OnStatusBitDragOutside(zemStatusDragEvent& event)
{
    DragOutside(event.GetPosition(), DROP_STATUS_BITS, true);
}

void zemCustomCalcGrid::OnStatusBitDragOver(zemStatusDragEvent& event)
{
    if (DragOver(event.GetPosition(), DROP_STATUS_BITS))
        event.Allow();
    else
        event.Veto();
}

void zemCustomCalcGrid::OnStatusBitDragEnd(zemStatusDragEvent&)
{
    DragEnd();
}

// Works like OnIdDrop, but the mode is fixed and the bits are translated for the unit first. If
// none remain, or the point is beside the cells, only the preview is cleaned up.
void zemCustomCalcGrid::OnStatusBitDrop(zemStatusDragEvent& event)
{
    if (!IsEnabled())
        return;
    if (!CanChangeSheet())
    {
        DragEnd();
        return;
    }
    const wxPoint client = ScreenToClient(event.GetPosition());
    const wxPoint p = CalcUnscrolledPosition(wxPoint(client.x - GetRowLabelSize(), client.y - GetColLabelSize()));
    const int row = YToRow(p.y);
    const int column = XToCol(p.x);
    const std::vector<zemCustomCalcStatusBit> bits = zemCustomCalcDrops::StatusBitsOf(event.GetBits(), m_unit);
    if (row >= 0 && column >= 0 && !bits.empty())
    {
        const zemCustomCalcDrops::Growth growth = zemCustomCalcDrops::GridGrowth(
            DROP_STATUS_BITS, row, column, bits.size(), m_statusOptions, GetNumberRows(), GetNumberCols());
        if (growth.columns > 0)
            AppendCols(growth.columns);
        if (growth.rows > 0)
            AppendRows(growth.rows);
        m_ownCommands->GetBlocks().DropStatusBits(row, column, bits, uint8_t(m_statusOptions));
        event.Allow();
    }
    DragEnd();
    RedrawVisibleCells();
    UpdateEditBox();
}
