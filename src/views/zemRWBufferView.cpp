/*
 * Shows an R/W buffer of a unit as an editable grid and moves its cells to and from the clipboard,
 * TSV files, a report and the unit itself. The view owns the buffer, and the grid table and the
 * cell renderer only hold pointers to it, so they are replaced before a buffer is deleted. Typed,
 * pasted and imported texts meet in SetCellFromText, which stores into the buffer, marks the cell
 * as changed and drops the cached report. WriteToUnit sends the marked rows and clears the marks
 * once the unit accepts them. SetBuffer also clears them, as they are positions in the buffer it
 * replaces.
 */
#include "views/zemRWBufferView.h"

#include <algorithm>
#include <climits>
#include <memory>

#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/dc.h>
#include <wx/dcclient.h>
#include <wx/file.h>
#include <wx/filedlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/toolbar.h>

#include "common/files/zemSaveFile.h"
#include "common/files/zemTextCodec.h"
#include "common/plugin/zemActionRights.h"
#include "common/plugin/zemRWBuffer.h"
#include "common/plugin/zemUnitInterfaces.h"
#include "common/threads/zemMessageSeam.h"
#include "common/widgets/zemMenu.h"
#include "common/widgets/zemOpenEditors.h"
#include "common/widgets/zemSaveDialog.h"
#include "common/zemCommon.h"
#include "report/zemReport.h"
#include "views/zemLogDataGrid.h"
#include "views/zemRAWCellDialog.h"
#include "views/zemRWBufferCells.h"
#include "views/zemViewTools.h"

namespace
{
// Report tables hold at most this many columns, the index column included,
// where the report is paged.
constexpr unsigned kReportColumnsPerPage = 12;

// The grid's cells come from the buffer through the view: no string per cell.
class zemRWGridTable : public wxGridTableBase
{
public:
    // The size is worked out once here and then kept, so a buffer of another shape needs a new
    // table. Cell texts come through the view's own buffer pointer, not this one, so the view must
    // have its pointer set before the grid gets the table. A null buffer gives a table of no rows
    // and no columns.
    zemRWGridTable(zemRWBufferView* view, const zemRWBuffer* buffer) : m_view(view), m_buffer(buffer)
    {
        zemRWBufferView::ShownSize(buffer, m_rows, m_cols);
    }
    int GetNumberRows() override { return m_rows; }
    int GetNumberCols() override { return m_cols; }
    // No cell counts as empty, so the grid does not treat one as free space that a neighbour's
    // text may run into.
    bool IsEmptyCell(int, int) override { return false; }
    wxString GetValue(int row, int col) override { return m_view->GetCellText(row, col); }
    // What the cell editor hands back is parsed into the buffer.
    void SetValue(int row, int col, const wxString& value) override { m_view->SetCellFromText(row, col, value); }
    // The table's columns never exceed the buffer's column descriptions, but the grid may ask
    // before there is a buffer, so both cases give an empty label.
    wxString GetColLabelValue(int col) override
    {
        if (!m_buffer || col < 0 || size_t(col) >= m_buffer->GetColumns().size())
            return wxString();
        return zemRWColumnLabel(m_buffer->GetColumns()[size_t(col)]);
    }

private:
    zemRWBufferView* m_view;
    const zemRWBuffer* m_buffer;
    int m_rows;
    int m_cols;
};

// The grid's selection as the copy and the context menu count it. The grid
// keeps every selection as blocks, a column or row chosen by its label too:
// a block one column wide over every row is that column, one row high over
// every column that row, a block of one cell that cell; any other block is a
// block, whatever it spans.
struct GridSelection
{
    std::vector<std::pair<wxGridCellCoords, wxGridCellCoords>> blocks;
    std::vector<wxGridCellCoords> cells;
    std::vector<int> rows, columns;

    // Sorts the blocks when it is built and does not follow later changes of the selection, so it
    // is made anew for each menu or copy. The two arrays belong together by index: entry i of each
    // gives the opposite corners of one block.
    explicit GridSelection(wxGrid& grid)
    {
        const wxGridCellCoordsArray tops = grid.GetSelectionBlockTopLeft();
        const wxGridCellCoordsArray bottoms = grid.GetSelectionBlockBottomRight();
        for (size_t i = 0; i < tops.size() && i < bottoms.size(); ++i)
        {
            const wxGridCellCoords top = tops[i], bottom = bottoms[i];
            const bool everyRow = top.GetRow() == 0 && bottom.GetRow() == grid.GetNumberRows() - 1;
            const bool everyColumn = top.GetCol() == 0 && bottom.GetCol() == grid.GetNumberCols() - 1;
            const bool oneColumn = top.GetCol() == bottom.GetCol(), oneRow = top.GetRow() == bottom.GetRow();
            // The order of the tests decides where a block fits more than one kind. In a grid of
            // 10 rows and 4 columns, (0,2) to (9,2) is column 2 and (3,0) to (3,3) is row 3. In a
            // grid of a single row, a single cell also spans every row and so counts as a column.
            if (everyRow && oneColumn)
                columns.push_back(top.GetCol());
            else if (everyColumn && oneRow)
                rows.push_back(top.GetRow());
            else if (oneRow && oneColumn)
                cells.push_back(top);
            else
                blocks.emplace_back(top, bottom);
        }
    }
    size_t Count() const { return blocks.size() + cells.size() + rows.size() + columns.size(); }
};

void Tell(const wxString& text)
{
    zemMessageBox(text, zemTranslate("Message"), wxOK | wxCENTRE);
}
} // namespace

// Keeps plain pointers and owns none of them: the buffer and the set of changed cells must outlive
// the renderer and its clones. The unit may be null.
zemRWBuffCellRenderer::zemRWBuffCellRenderer(wxGrid* grid, const zemRWBuffer* buffer, const zemRWChangeFlags* changed,
                                             zemUnit* unit)
    : m_grid(grid), m_buffer(buffer), m_changed(changed), m_unit(unit)
{
}

// SizeColumns measures through this same method, so the column widths fit what is drawn. The date
// format comes from the unit at each call, and is 0 without a unit.
wxString zemRWBuffCellRenderer::GetShownText(int row, int col) const
{
    return zemRWCellShownText(m_buffer, row, col, m_unit ? m_unit->GetDateTimeFormat() : 0);
}

// A changed cell stays light red until its buffer is written or replaced.
wxColour zemRWBuffCellRenderer::BackgroundFor(bool changed)
{
    return changed ? wxColour(255, 192, 192) : wxColour(255, 255, 255);
}

void zemRWBuffCellRenderer::Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
                                 bool isSelected)
{
    const wxString text = GetShownText(row, col);
    // The signs are tested before the casts, since a negative index would turn into a huge
    // unsigned one. The key is column first, then row, as MarkCellChanged stores it.
    const bool changed = m_changed && col >= 0 && row >= 0 && m_changed->count({uint32_t(col), uint32_t(row)});
    // The background is filled before the test for an empty text, so that a cell without text
    // still shows its selection and its changed colour.
    zemFillGridCell(grid, attr, dc, rect, isSelected, BackgroundFor(changed));
    if (text.empty())
        return;
    int hAlign = wxALIGN_CENTRE, vAlign = wxALIGN_CENTRE;
    attr.GetAlignment(&hAlign, &vAlign);
    wxRect textRect = rect;
    textRect.Deflate(1);
    // Clips to the whole cell, so that a text wider or taller than the cell does not paint over
    // its neighbours.
    wxDCClipper clip(dc, rect);
    grid.DrawTextRectangle(dc, text, textRect, hAlign, wxALIGN_TOP, wxHORIZONTAL);
}

// A fixed size, without looking at the cell. Widths that fit the texts come from SizeColumns
// instead.
wxSize zemRWBuffCellRenderer::GetBestSize(wxGrid&, wxGridCellAttr&, wxDC&, int, int)
{
    return wxSize(50, 50);
}

wxGridCellRenderer* zemRWBuffCellRenderer::Clone() const
{
    return new zemRWBuffCellRenderer(m_grid, m_buffer, m_changed, m_unit);
}

// The view starts without a buffer and shows an empty grid until SetBuffer or Reload supplies one.
// The buffer number counts from 0; the report title adds 1.
zemRWBufferView::zemRWBufferView(zemUnit* unit, int bufferNumber, wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                 const wxSize& size, long style, const wxString& name, uint32_t flags)
    : zemTabPageWnd(unit, parent, id, pos, size, style, name), m_bufferNumber(uint16_t(bufferNumber)), m_flags(flags)
{
    m_grid = new wxGrid(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN | wxWANTS_CHARS);
    // The grid owns the table (the true argument) and deletes it when another one is set. The
    // table takes its size from its own argument, so it is fine to build it while the view is
    // still under construction.
    m_grid->SetTable(new zemRWGridTable(this, nullptr), true, wxGrid::wxGridSelectCells);
    m_grid->EnableEditing(true);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_grid, 1, wxEXPAND, 0);
    SetSizer(sizer);
    Bind(wxEVT_SIZE, [this](wxSizeEvent&) { Layout(); });
    m_grid->Bind(wxEVT_GRID_CELL_RIGHT_CLICK, &zemRWBufferView::OnCellRightClick, this);
    m_grid->Bind(wxEVT_GRID_EDITOR_SHOWN, &zemRWBufferView::OnEditorShown, this);
    Bind(wxEVT_MENU, &zemRWBufferView::OnCopySelectedCells, this, zemID_RW_COPY);
    Bind(wxEVT_MENU, &zemRWBufferView::OnPasteAtCellCursor, this, zemID_RW_PASTE);
    Bind(wxEVT_MENU, &zemRWBufferView::OnViewEditRawCell, this, zemID_RW_RAW_CELL);
    // Bound last, so it runs first: the grid's open edit goes in before the
    // context menu's copy, paste or RAW cell dialog reads the buffer.
    zemCommitEditorsBeforeCommands(this);
}

zemRWBufferView::~zemRWBufferView()
{
    // The grid's table and renderer read the buffer: they go first.
    if (m_grid)
    {
        // The grid is a child window, which the base class would destroy only after this body,
        // when the buffer and the change marks are already gone.
        m_grid->Destroy();
        m_grid = nullptr;
    }
    DropReport();
    delete m_buffer;
}

// Called wherever the cached report may no longer match the cells: on a new buffer, after a stored
// edit and before a new report is built. A report pointer got from BuildReport must not be used
// after that.
void zemRWBufferView::DropReport()
{
    zemReport::Delete(m_report);
    m_report = nullptr;
}

// Takes ownership of the buffer when it returns true. A null buffer is refused, and the one shown
// stays with its edits. Handing in the buffer already shown is allowed: it is not deleted, but the
// grid is rebuilt and the change marks are lost.
bool zemRWBufferView::SetBuffer(zemRWBuffer* buffer)
{
    if (!buffer)
        return false;
    DropReport();
    zemRWBuffer* previous = m_buffer;
    // The pointer changes before RebuildGrid, because the new table and the renderer must read the
    // new buffer. The old one is deleted only afterwards, as the grid's former table and renderer
    // still point to it until then.
    m_buffer = buffer;
    m_bufferNumber = buffer->GetNumber();
    RebuildGrid();
    // The grid reads the new buffer now; the old one can go.
    if (previous != buffer)
        delete previous;
    SizeColumns();
    Layout();
    return true;
}

// Reads the buffer from the unit again. If there is no unit or the read fails, the present buffer
// stays with its edits. On success SetBuffer takes over the new buffer and the marks of unwritten
// edits go.
bool zemRWBufferView::Reload()
{
    zemUnit* unit = GetDataSource();
    if (!unit)
        return false;
    zemRWBuffer* buffer = nullptr;
    if (!unit->ReadRWBuffer(m_bufferNumber, buffer) || !buffer)
        return false;
    return SetBuffer(buffer);
}

// Needs m_buffer to be set, as the column types are read from it without a test. The column
// attributes must follow SetTable: they are kept with the table, so those set on the former one
// are gone.
void zemRWBufferView::RebuildGrid()
{
    wxGridUpdateLocker lock(m_grid);
    m_grid->SetTable(new zemRWGridTable(this, m_buffer), true, wxGrid::wxGridSelectCells);
    const int cols = m_grid->GetNumberCols();
    // The marks are positions in the former buffer and would colour, and later write, unrelated
    // cells of the new one.
    m_changed.clear();
    for (int c = 0; c < cols; ++c)
        if (m_buffer->GetColumnType(uint32_t(c)) == ZEM_RW_RAW)
        {
            auto* readOnly = new wxGridCellAttr;
            readOnly->SetReadOnly(true);
            m_grid->SetColAttr(c, readOnly);
        }
    // As the grid's own label sizing, but measuring one label of the most
    // lines instead of every label (a buffer may claim thousands of columns).
    int tallest = -1;
    size_t lines = 0;
    for (int c = 0; c < cols; ++c)
    {
        // A label has one line more than it has line feeds, so "Flow\nm3/h" counts 2. Even an
        // empty label counts 1, so any column at all sets tallest, and the first of several equals
        // is kept.
        const size_t n = size_t(m_grid->GetColLabelValue(c).Freq('\n')) + 1;
        if (n > lines)
        {
            lines = n;
            tallest = c;
        }
    }
    if (tallest >= 0)
    {
        wxClientDC dc(m_grid);
        dc.SetFont(m_grid->GetLabelFont());
        wxCoord w = 0, h = 0;
        dc.GetMultiLineTextExtent(m_grid->GetColLabelValue(tallest), &w, &h);
        m_grid->SetColLabelSize(int(h) + 6);
    }
    m_grid->SetDefaultRenderer(new zemRWBuffCellRenderer(m_grid, m_buffer, &m_changed, GetDataSource()));
    m_grid->SetDefaultCellAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
}

wxString zemRWBufferView::GetCellText(int row, int col) const
{
    return zemRWCellText(m_buffer, row, col);
}

// Editing is tied to the right to write the buffer, but only where the view can write to a unit.
// Without a unit, or with FLAG_NO_WRITE, edits stay in this view and everyone may make them. With
// tell the user hears of a refusal; without it the check is silent, for code that runs once per
// cell.
bool zemRWBufferView::MayEdit(bool tell) const
{
    const bool writes = GetDataSource() && !(m_flags & FLAG_NO_WRITE);
    if (!writes)
        return true;
    return tell ? zemCheckUserMay(zemUnitAction::WriteRWBuffer) : zemUserMay(zemUnitAction::WriteRWBuffer);
}

void zemRWBufferView::OnEditorShown(wxGridEvent& event)
{
    // Refusing here keeps the editor from opening, so the user is told before typing anything and
    // not after.
    if (!MayEdit(true))
        event.Veto();
    else
        event.Skip();
}

// The one way for texts into the buffer, whether typed, pasted or imported. It checks the rights
// silently, because a paste calls it for every field; the callers have already told the user.
// False means that the cell was neither stored nor marked.
bool zemRWBufferView::SetCellFromText(int row, int col, const wxString& text)
{
    if (!m_buffer || !MayEdit(false) || !zemRWStoreCellText(m_buffer, row, col, text))
    {
        // The grid shows the cell's own value again.
        if (row >= 0 && col >= 0 && row < m_grid->GetNumberRows() && col < m_grid->GetNumberCols())
            m_grid->RefreshBlock(row, col, row, col);
        return false;
    }
    MarkCellChanged(row, col);
    DropReport();
    return true;
}

bool zemRWBufferView::IsCellChanged(int row, int col) const
{
    return col >= 0 && row >= 0 && m_changed.count({uint32_t(col), uint32_t(row)});
}

wxString zemRWBufferView::DiscardQuestion()
{
    return zemTranslate("The R/W buffer has changes that were not written to the unit.\nDiscard the changes?");
}

// True means go on: either nothing was changed or the user answered yes. It does not clear the
// marks itself.
bool zemRWBufferView::ConfirmDiscard()
{
    if (!AnyCellChanged())
        return true;
    return zemMessageBox(DiscardQuestion(), zemTranslate("Discard changes?"), wxYES_NO | wxICON_QUESTION | wxCENTRE,
                         this) == wxYES;
}

void zemRWBufferView::CloseView(wxCloseEvent& event)
{
    // With edits the discard question stands for the usual one.
    if (!AnyCellChanged())
    {
        zemTabPageWnd::CloseView(event);
        return;
    }
    // The question is asked only where the close can still be refused. A close that cannot be
    // vetoed goes ahead, and the edits go with it.
    if (event.CanVeto() && !ConfirmDiscard())
    {
        event.Veto();
        return;
    }
    event.Skip(false);
}

bool zemRWBufferView::AnyCellChanged() const
{
    return !m_changed.empty();
}

// Positions outside the grid are ignored. Marking the same cell twice leaves one entry.
void zemRWBufferView::MarkCellChanged(int row, int col)
{
    if (col < 0 || col >= m_grid->GetNumberCols() || row < 0 || row >= m_grid->GetNumberRows())
        return;
    m_changed.insert({uint32_t(col), uint32_t(row)});
    m_grid->RefreshBlock(row, col, row, col);
}

// Works out the size to show from what the buffer claims and what it really holds. Columns are
// limited to those that have a description, rows to those whose bytes exist: with 100 bytes in
// total and 8 bytes per row, a claim of 1000 rows shows 100 / 8 = 12.
void zemRWBufferView::ShownSize(const zemRWBuffer* buffer, int& rows, int& cols)
{
    rows = cols = 0;
    if (!buffer)
        return;
    const uint64_t described = std::min<uint64_t>(buffer->GetColumnCount(), buffer->GetColumns().size());
    cols = int(std::min<uint64_t>(described, uint64_t(INT_MAX)));
    uint64_t width = 0;
    for (int c = 0; c < cols; ++c)
        width += buffer->GetColumnSize(uint32_t(c));
    // A row takes its columns' bytes, and every cell at least one: a claim of
    // more cells than bytes (or of empty columns) shows only what the bytes hold.
    const uint64_t perRow = std::max<uint64_t>(width, uint64_t(cols));
    const uint64_t fit = perRow ? uint64_t(buffer->GetTotalSize()) / perRow : 0;
    rows = int(std::min<uint64_t>({uint64_t(buffer->GetRowCount()), fit, uint64_t(INT_MAX)}));
}

// Sets each column's width from its label and a sample of its cells, so the cost does not grow
// with the number of rows. Must run after RebuildGrid, since it reads the size and the labels from
// the new table.
void zemRWBufferView::SizeColumns()
{
    const int rows = m_grid->GetNumberRows(), cols = m_grid->GetNumberCols();
    if (!cols)
        return;
    wxClientDC dc(m_grid);
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    zemRWBuffCellRenderer renderer(m_grid, m_buffer, &m_changed, GetDataSource());
    // Rows spread over the buffer; fewer of them where there are many columns.
    // Finding a cell walks the row's columns, so a buffer wider than the
    // sized columns has only its first row measured.
    const uint64_t perColumn = cols > int(kSizedColumns) ? 1 : std::max<uint64_t>(1, kMeasuredCells / unsigned(cols));
    // No more samples than rows, so no row is measured twice. With no rows the sample stays empty
    // and only the labels count.
    const unsigned samples = unsigned(std::min<uint64_t>({kWidthSampleRows, uint64_t(rows), perColumn}));
    std::vector<int> sample;
    // The first and the last row are always among two or more samples: 5 samples of 101 rows are
    // rows 0, 25, 50, 75 and 100. The product is formed in 64 bits so that it cannot overflow with
    // many rows, and a single sample is row 0, which avoids dividing by zero.
    for (unsigned i = 0; i < samples; ++i)
        sample.push_back(samples > 1 ? int(uint64_t(i) * unsigned(rows - 1) / (samples - 1)) : 0);
    wxGridUpdateLocker lock(m_grid);
    // Each sized column moves all after it: columns past the first few keep
    // the default width, so that a claim of thousands of columns stays quick.
    const int sized = std::min<int>(cols, int(kSizedColumns));
    for (int c = 0; c < sized; ++c)
    {
        // The label as the grid measures it, then the sampled cells as they are drawn.
        m_grid->AutoSizeColLabelSize(c);
        int width = m_grid->GetColSize(c);
        for (int r : sample)
        {
            wxCoord w = 0, h = 0;
            dc.GetMultiLineTextExtent(renderer.GetShownText(r, c), &w, &h);
            width = std::max(width, int(w) + 4);
        }
        m_grid->SetColSize(c, width);
        // The user cannot drag the column narrower than the width found here.
        m_grid->SetColMinimalWidth(c, width);
    }
}

// Sends the changed rows to the unit. The rights are checked first, so a user without them gets
// the refusal rather than the message that nothing has changed.
void zemRWBufferView::WriteToUnit(wxCommandEvent&)
{
    if (!zemCheckUserMay(zemUnitAction::WriteRWBuffer))
        return;
    if (!AnyCellChanged())
    {
        Tell(zemTranslate("RW Buffer Data has not changed, nothing to write."));
        return;
    }
    zemUnit* unit = GetDataSource();
    if (!unit || !m_buffer)
        return;
    wxGridUpdateLocker lock(m_grid);
    // The unit gets a separate copy that lists the rows to write, together with the view's own
    // buffer. The view owns the copy, and it is freed on return whether or not the write succeeds.
    std::unique_ptr<zemRWBuffer> copy(m_buffer->MakeWriteCopy());
    // Column by column, each from its first row.
    for (const auto& cell : m_changed)
        copy->AddChangedRow(cell.second);
    // After a failed write the marks stay, so the cells remain coloured and the user can try
    // again.
    if (unit->WriteRWBuffer(copy.get(), m_buffer))
        m_changed.clear();
    m_grid->ForceRefresh();
}

void zemRWBufferView::OnUpdateWrite(wxUpdateUIEvent& event)
{
    // The tool stays enabled even without the right. The tooltip then gives the reason, and a
    // click is refused in WriteToUnit.
    event.Enable(true);
    auto* bar = wxDynamicCast(event.GetEventObject(), wxToolBar);
    if (!bar)
        return;
    const wxString tip = zemUserMay(zemUnitAction::WriteRWBuffer) ? zemTranslate("Write Buffer to Unit")
                                                                  : zemRightRefusal(zemUnitAction::WriteRWBuffer);
    // Update events come again and again while the program is idle, so the tooltip is set only
    // when it differs.
    if (bar->GetToolShortHelp(zemID_RW_WRITE) != tip)
        bar->SetToolShortHelp(zemID_RW_WRITE, tip);
}

void zemRWBufferView::OnToolHook(wxToolBar* toolBar, wxWindow*)
{
    // The toolbar goes to the next tab: its tools are that tab's.
    if (toolBar)
        toolBar->Unbind(wxEVT_UPDATE_UI, &zemRWBufferView::OnUpdateWrite, this, zemID_RW_WRITE);
}

// Fills the shared toolbar with this view's tools. Menu handlers are bound to the tab frame, and
// the call may be repeated for the same frame.
void zemRWBufferView::CreateToolBar(wxToolBar* toolBar, wxWindow* tabFrame)
{
    if (!toolBar || !tabFrame)
        return;
    auto add = [&](int id, const char* label, const char* help, const char* bitmap) {
        toolBar->AddTool(id, zemTranslate(label), zemToolBitmap(bitmap), zemTranslate(help));
    };
    auto bind = [&](int id, void (zemTabPageWnd::*handler)(wxCommandEvent&)) {
        // Through the member pointer the call stays virtual, so the view's override runs.
        tabFrame->Unbind(wxEVT_MENU, handler, static_cast<zemTabPageWnd*>(this), id);
        tabFrame->Bind(wxEVT_MENU, handler, static_cast<zemTabPageWnd*>(this), id);
    };
    auto bindOwn = [&](int id, void (zemRWBufferView::*handler)(wxCommandEvent&)) {
        tabFrame->Unbind(wxEVT_MENU, handler, this, id);
        tabFrame->Bind(wxEVT_MENU, handler, this, id);
    };
    // Reload, Write, Import and Export are offered only with a unit. The two flags hide their
    // buttons but not the handlers bound below.
    const bool unit = GetDataSource() != nullptr;
    add(zemID_TOOL_SAVE, "Save", "Save", "png_24/normal/Save24.png");
    bind(zemID_TOOL_SAVE, &zemTabPageWnd::SaveAs);
    toolBar->AddSeparator();
    add(zemID_TOOL_PRINT, "Print", "Print", "png_24/normal/Print24.png");
    bind(zemID_TOOL_PRINT, &zemTabPageWnd::PrintReport);
    add(zemID_TOOL_PREVIEW, "Preview", "Print Preview", "png_24/normal/Print-preveiw24.png");
    bind(zemID_TOOL_PREVIEW, &zemTabPageWnd::ViewReport);
    toolBar->AddSeparator();
    if (unit)
    {
        const bool reload = !(m_flags & FLAG_NO_RELOAD), write = !(m_flags & FLAG_NO_WRITE);
        if (reload)
            add(zemID_TOOL_RELOAD, "Reload", "Reload Data", "png_24/normal/Refresh24.png");
        if (write)
            add(zemID_RW_WRITE, "Write", "Write Buffer to Unit", "png_24/normal/Up24.png");
        bind(zemID_TOOL_RELOAD, &zemTabPageWnd::OnReload);
        bindOwn(zemID_RW_WRITE, &zemRWBufferView::WriteToUnit);
        // Write follows the user's rights while the tab is shown; bound on
        // the toolbar, as the pages' own controls use the same ids.
        toolBar->Unbind(wxEVT_UPDATE_UI, &zemRWBufferView::OnUpdateWrite, this, zemID_RW_WRITE);
        toolBar->Bind(wxEVT_UPDATE_UI, &zemRWBufferView::OnUpdateWrite, this, zemID_RW_WRITE);
        if (reload || write)
            toolBar->AddSeparator();
        add(zemID_RW_IMPORT, "Import", "Import Tab Seperated Values file", "png_24/normal/Import24.png");
        bindOwn(zemID_RW_IMPORT, &zemRWBufferView::OnImportTSV);
        add(zemID_RW_EXPORT, "Export", "Export to Tab Seperated Values file", "png_24/normal/Export24.png");
        bindOwn(zemID_RW_EXPORT, &zemRWBufferView::OnExportTSV);
    }
    add(zemID_TOOL_HELP, "Help", "Help", "png_24/normal/Help24.png");
    bind(zemID_TOOL_HELP, &zemTabPageWnd::OnPageHook1);
}

// Builds the report from the cells as they are now, unwritten edits included. The view keeps
// ownership: the pointer returned is valid until the next DropReport, so callers must not delete
// it.
zemReport* zemRWBufferView::BuildReport()
{
    DropReport();
    zemReportPurpose purpose;
    purpose.saving = IsSaving();
    purpose.viewing = IsViewing();
    purpose.format = GetFormatHint();
    m_report = zemReport::Create();
    zemReport* report = m_report;
    // The report has one column more than the grid, for the row index. Report column i therefore
    // shows grid column i - 1, here and in the loops below.
    const unsigned n = unsigned(m_grid->GetNumberCols()) + 1;
    // Rounds up: 24 grid columns make n = 25 and (25 + 11) / 12 = 3 pages. A report that is not
    // paged is one table of all n columns.
    const unsigned pages = zemReportIsPaged(purpose) ? (n + kReportColumnsPerPage - 1) / kReportColumnsPerPage : 1;

    report->BeginTable(*wxWHITE, 0);
    report->BeginRow(*wxWHITE);
    report->BeginCell(*wxWHITE, 1);
    report->AddPlainText(
        wxString::Format("RW Buffer #%d:  %s", int(m_bufferNumber) + 1, m_buffer ? m_buffer->GetName() : wxString()));
    report->EndCell();
    report->EndRow();
    report->EndTable();

    report->PushFont(wxString(), 0);
    for (unsigned k = 1; k <= pages; ++k)
    {
        unsigned e = kReportColumnsPerPage * k;
        // Position s holds the row index on every page. Page 1 runs from 0 to 11 and shows grid
        // columns 0 to 10. Page 2 starts one earlier than 12, at 11, so that its index takes the
        // place of a column already shown, and 12 to 23 bring grid columns 11 to 22. Without that
        // step back, grid column 11 would be missing.
        const unsigned s = k == 1 ? e - kReportColumnsPerPage : e - kReportColumnsPerPage - 1;
        e = pages == 1 ? n : std::min(e, n);
        report->BeginTable(*wxWHITE, 1);
        report->PushFont(wxString(), 1);
        report->BeginStyle(zemRS_Bold);
        report->BeginRow(*wxWHITE);
        for (unsigned i = s; i < e; ++i)
        {
            report->BeginCell(*wxLIGHT_GREY, 1);
            if (i == s)
                report->AddPlainText(zemTranslate("Index"));
            else
            {
                wxString label = m_grid->GetColLabelValue(int(i) - 1);
                // Labels have a line break between name and unit, which a heading cell shows as a
                // blank.
                label.Replace("\n", " ");
                report->AddPlainText(label);
            }
            report->EndCell();
        }
        report->EndRow();
        report->EndStyle(zemRS_Bold);
        report->PopFont();
        for (int r = 0; r < m_grid->GetNumberRows(); ++r)
        {
            report->BeginRow(*wxWHITE);
            report->BeginCell(*wxLIGHT_GREY, 1);
            report->BeginStyle(zemRS_Bold);
            report->AddPlainText(wxString::Format("%d", r + 1));
            report->EndStyle(zemRS_Bold);
            report->EndCell();
            for (unsigned i = s + 1; i < e; ++i)
            {
                report->BeginCell(*wxWHITE, 1);
                report->AddPlainText(GetCellText(r, int(i) - 1));
                report->EndCell();
            }
            report->EndRow();
        }
        report->EndTable();
        report->AddPageBreak();
    }
    report->PopFont();
    return report;
}

void zemRWBufferView::OnCellRightClick(wxGridEvent& event)
{
    zemMenu menu;
    BuildContextMenu(menu);
    m_grid->PopupMenu(&menu, m_grid->ScreenToClient(wxGetMousePosition()));
    event.Skip();
}

void zemRWBufferView::BuildContextMenu(zemMenu& menu)
{
    // Only the count matters here: copy handles a single block, cell, row or column, so several
    // selected parts disable it.
    const size_t c = GridSelection(*m_grid).Count();
    // This is a format string: each %% becomes one percent sign, and the two %s take the caption
    // and the right-hand text, which is empty here.
    const wxString snippet = "<table border=\"0\" width=\"100%%\" cellspacing=\"0\" cellpadding=\"0\"><td "
                             "width=\"100%%\">%s</td><sub><td width=\"100%%\" valign=\"bottom\" "
                             "align=\"right\">%s</td></sub></table>";
    menu.Append(zemID_RW_COPY, wxString::Format(snippet, zemTranslate("Copy Selected Cells"), wxString()));
    menu.Enable(zemID_RW_COPY, c <= 1);
    menu.Append(zemID_RW_PASTE, wxString::Format(snippet, zemTranslate("Paste at Cell Cursor"), wxString()));
    if (wxTheClipboard->Open())
    {
        menu.Enable(zemID_RW_PASTE,
                    wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || wxTheClipboard->IsSupported(wxDF_TEXT));
        wxTheClipboard->Close();
    }
    if (c == 0 && m_buffer && m_buffer->GetColumnType(uint32_t(m_grid->GetGridCursorCol())) == ZEM_RW_RAW &&
        m_grid->GetGridCursorCol() >= 0)
        menu.Append(zemID_RW_RAW_CELL, wxString::Format(snippet, zemTranslate("View/Edit Raw Data Cell"), wxString()));
}

// Copies the one selected part as tab-separated text and also returns that text. Line feeds and
// tabs inside a cell become blanks first, as they would otherwise split it into several fields on
// pasting.
wxString zemRWBufferView::CopySelectedCells()
{
    wxString text;
    auto cell = [this](int r, int c) { return zemRWCleanTsvField(GetCellText(r, c)); };
    const GridSelection selection(*m_grid);
    const std::vector<wxGridCellCoords>& cells = selection.cells;
    const std::vector<int>& columns = selection.columns;
    const std::vector<int>& rows = selection.rows;
    if (selection.blocks.size() == 1)
    {
        const wxGridCellCoords top = selection.blocks[0].first, bottom = selection.blocks[0].second;
        for (int r = top.GetRow(); r <= bottom.GetRow(); ++r)
        {
            // Separators stand only between cells, so a block of two rows and two columns gives
            // three separators: tab, line feed, tab. A whole column or row, below, also ends with
            // one.
            if (r > top.GetRow())
                text << "\n";
            for (int c = top.GetCol(); c <= bottom.GetCol(); ++c)
                text << (c > top.GetCol() ? "\t" : "") << cell(r, c);
        }
    }
    else if (cells.size() == 1)
        text = cell(cells[0].GetRow(), cells[0].GetCol());
    else if (columns.size() == 1)
    {
        for (int r = 0; r < m_grid->GetNumberRows(); ++r)
            text << cell(r, columns[0]) << "\n";
    }
    else if (rows.size() == 1 && m_grid->GetNumberCols() > 0)
    {
        for (int c = 0; c < m_grid->GetNumberCols(); ++c)
            text << cell(rows[0], c) << "\t";
    }
    if (wxTheClipboard->Open())
    {
        // The clipboard takes ownership of the data object, so it must not be deleted here.
        wxTheClipboard->SetData(new wxTextDataObject(text));
        wxTheClipboard->Close();
    }
    return text;
}

void zemRWBufferView::OnCopySelectedCells(wxCommandEvent&)
{
    CopySelectedCells();
}

// The store used by paste and import. An existing RAW cell is refused, which the caller reports as
// a field not stored. Its text form ends at a zero byte, so putting that text back could lose the
// bytes after it.
bool zemRWBufferView::StoreExchanged(int row, int col, const wxString& text)
{
    if (m_buffer && m_buffer->GetColumnType(uint32_t(col)) == ZEM_RW_RAW && m_buffer->GetCell(row, col))
        return false;
    return SetCellFromText(row, col, text);
}

// Pastes with the first field at the grid cursor. The rights are asked once here, with a message,
// as StoreExchanged refuses silently for each field. Fields that fit stay stored even if others
// fail; the warning then covers them all together.
void zemRWBufferView::PasteText(const wxString& text)
{
    if (!MayEdit(true))
        return;
    const bool all =
        zemRWPasteText(text, m_grid->GetGridCursorRow(), m_grid->GetGridCursorCol(),
                       [this](int r, int c, const wxString& field) { return StoreExchanged(r, c, field); });
    m_grid->ForceRefresh();
    if (!all)
        Tell(zemTranslate("Warning Failed to paste some/all Cells from Clipboard."));
}

void zemRWBufferView::OnPasteAtCellCursor(wxCommandEvent&)
{
    if (!wxTheClipboard->Open())
        return;
    wxString text;
    bool offered = false;
    if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || wxTheClipboard->IsSupported(wxDF_TEXT))
    {
        wxTextDataObject data;
        offered = wxTheClipboard->GetData(data);
        text = data.GetText();
    }
    // The clipboard is closed before the paste, which may show a message box: held open, it would
    // be blocked for other programs until the user answers.
    wxTheClipboard->Close();
    if (offered)
        PasteText(text);
}

void zemRWBufferView::OnViewEditRawCell(wxCommandEvent&)
{
    const int row = m_grid->GetGridCursorRow(), col = m_grid->GetGridCursorCol();
    // The command acts on the cursor's cell, which need not be a RAW cell or exist at all, so this
    // is tested again here and not left to the menu.
    if (!m_buffer || !m_buffer->GetCell(row, col) || m_buffer->GetColumnType(uint32_t(col)) != ZEM_RW_RAW)
        return;
    if (!MayEdit(true))
        return;
    zemRAWCellViewEditDlg dialog(this, m_buffer, row, col);
    if (dialog.ShowModal() != wxID_OK)
        return;
    // The dialog does not go through SetCellFromText, so the mark and the dropping of the report,
    // which that method would have done, follow here.
    MarkCellChanged(row, col);
    DropReport();
    m_grid->ForceRefresh();
}

// Without a buffer the file still gets a heading line with "Row Index" alone. Unwritten edits are
// exported too, since the text is built from the view's buffer.
bool zemRWBufferView::ExportTSVTo(const wxString& path)
{
    const std::vector<unsigned char> bytes =
        m_buffer ? zemRWTsvBytes(zemRWBuildTsv(*m_buffer)) : zemRWTsvBytes(zemTranslate("Row Index") + "\n");
    if (!zemSaveBytes(path, bytes.data(), bytes.size()))
    {
        Tell(zemTranslate("Unable to create file!"));
        return false;
    }
    return true;
}

void zemRWBufferView::OnExportTSV(wxCommandEvent&)
{
    const wxString path =
        zemAskSaveTarget(this, zemTranslate("Export RW Buffer to TSV"), "TSV File (*.tsv)|*.tsv|All Files (*.*)|*.*");
    if (!path.empty())
        ExportTSVTo(path);
}

// Reads the whole file before it touches a cell, so a file that cannot be read or is no text
// leaves the buffer as it was. After that each field is stored on its own, and those stored stay
// even when others are refused.
void zemRWBufferView::ImportTSVFrom(const wxString& path, bool skipFirstRow, bool skipFirstColumn)
{
    if (!MayEdit(true))
        return;
    wxFile file;
    std::vector<unsigned char> bytes;
    const wxFileOffset length = file.Open(path) ? file.Length() : wxInvalidOffset;
    if (length >= 0)
    {
        bytes.resize(size_t(length));
        // A short read empties the vector, so its size no longer matches the length and the test
        // below reports it like a file that did not open. An empty file passes: length and size
        // are both 0.
        if (length > 0 && file.Read(bytes.data(), size_t(length)) != ssize_t(length))
            bytes.clear(), bytes.shrink_to_fit();
    }
    if (length < 0 || bytes.size() != size_t(length))
    {
        Tell(zemTranslate("Unable to open file!"));
        return;
    }
    wxString text;
    if (!zemRWTsvFromBytes(bytes, text))
    {
        Tell(zemNotTextFileMessage(bytes));
        return;
    }
    // The grid's size, not the buffer's claimed one, sets the limit, so fields beyond the rows and
    // columns shown are ignored without a warning.
    const bool complete =
        zemRWImportText(text, skipFirstRow, skipFirstColumn, m_grid->GetNumberRows(), m_grid->GetNumberCols(),
                        [this](int r, int c, const wxString& field) { return StoreExchanged(r, c, field); });
    m_grid->ForceRefresh();
    if (!complete)
        Tell(zemTranslate("Warning Failed to import some/all Cells from file."));
}

void zemRWBufferView::OnImportTSV(wxCommandEvent&)
{
    // Asked before the dialogs, so that a user without the right does not choose a file and
    // options in vain. ImportTSVFrom asks again, as it can be called on its own.
    if (!MayEdit(true))
        return;
    wxFileDialog dialog(this, zemTranslate("Import Tab Seperated Values file..."), wxString(), wxString(),
                        "TSV File (*.tsv)|*.tsv|All Files (*.*)|*.*", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return;
    zemRWBufferImportOptions options(this);
    if (options.ShowModal() != wxID_OK)
        return;
    ImportTSVFrom(dialog.GetPath(), options.SkipFirstRow(), options.SkipFirstColumn());
}
