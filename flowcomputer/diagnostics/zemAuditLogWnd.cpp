/*
 * Shows a list of log records in a three-column grid and builds the printable report from the same
 * list. Reload reads the records, ShowRecords takes them over, and UpdateGrid drops the old
 * report, measures the fonts, resets the row states and gives the grid a new table and renderer.
 * The grid holds no texts: the renderer reads m_records and m_rows by row index at each paint, so
 * both lists must have the same length whenever the grid can paint. Clicks and cursor moves end in
 * SelectRow or ToggleRow, which change a row's state and then have the cells painted again.
 */
#include "diagnostics/zemAuditLogWnd.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/toolbar.h>

#include "common/zemCommon.h"
#include "diagnostics/zemAuditLogCellRenderer.h"
#include "ids/zemIdFormat.h"
#include "ids/zemIdType.h"
#include "report/zemReport.h"
#include "ui/controls/zemResourceBitmap.h"
#include "ui/page/zemToolTable.h"
#include "unit/zemAuditLogThread.h"
#include "unit/zemFlowComputer.h"

namespace
{
// Rows without a string per cell: the renderer reads the records.
class AuditTable : public wxGridTableBase
{
public:
    // The row count is fixed for the table's life, so a changed record list needs a new table.
    explicit AuditTable(int rows) : m_rows(rows) {}
    int GetNumberRows() override { return m_rows; }
    int GetNumberCols() override { return 3; }
    wxString GetValue(int, int) override { return wxString(); }
    void SetValue(int, int, const wxString&) override {}
    // Cells count as filled although GetValue is empty, because what they show comes from the
    // renderer.
    bool IsEmptyCell(int, int) override { return false; }

private:
    int m_rows;
};

// Size of a piece of HTML laid out without wrapping. Bold is off as the base, so it counts only
// where the sample's own tags ask for it.
wxSize Measure(const wxString& html)
{
    zemHtmlHelper helper;
    helper.SetWrap(false);
    helper.SetBold(false);
    helper.SetText(html);
    return helper.GetBestSize();
}

// The value alone, without its unit: the report puts the unit into a cell of its own.
wxString ValueText(zemIdType* id, const zemIdValue& value)
{
    return id ? zemIdFormat::FormatValue(*id, &value) : wxString();
}

wxString UnitText(const zemIdType* id)
{
    return id ? zemIdFormat::GetUnitText(*id) : wxString();
}

wxString FullName(const zemIdType* id)
{
    return id ? id->GetFullName() : wxString();
}

// An id's name or unit as the window shows its markup: "&deg;F" prints as "°F".
wxString Shown(const wxString& markup)
{
    return zemReport::TranslateMarkup(markup, 2);
}
} // namespace

zemAuditLogWnd::zemAuditLogWnd(zemFlowComputer* unit, wxWindow* parent, int flags)
    : zemTabPageWnd(unit, parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0), m_unit(unit), m_flags(flags)
{
    // The order is fixed by GetIcon, which computes the index: plus before minus, and in each pair
    // the selected row's icon first.
    static const char* const names[4] = {"png_16/normal/Plus16.png", "png_16/disabled/Plus16.png",
                                         "png_16/normal/Minus16.png", "png_16/disabled/Minus16.png"};
    for (int i = 0; i < 4; ++i)
        m_icons[i] = zemResourceBitmap(names[i], wxSize(16, 16));

    m_grid = new wxGrid(this, ID_GRID, wxDefaultPosition, wxDefaultSize, wxSUNKEN_BORDER | wxWANTS_CHARS);
    // The grid owns the table and deletes it when another one is set.
    m_grid->SetTable(new AuditTable(0), true, wxGrid::wxGridSelectRows);
    // Lines, cursor frame and labels are turned off because the renderer draws separators and
    // selection itself. Dragging is off because the sizes are computed here and would be
    // overwritten by the next ResizeColumns.
    m_grid->EnableGridLines(false);
    m_grid->EnableEditing(false);
    m_grid->SetRowLabelSize(0);
    m_grid->SetColLabelSize(0);
    m_grid->SetCellHighlightPenWidth(0);
    m_grid->SetCellHighlightROPenWidth(0);
    m_grid->DisableDragColMove();
    m_grid->DisableDragColSize();
    m_grid->DisableDragRowSize();
    m_grid->DisableDragGridSize();
    SetMinSize(wxSize(10, 10));

    Bind(wxEVT_SIZE, &zemAuditLogWnd::OnSize, this);
    m_grid->Bind(wxEVT_GRID_CELL_LEFT_CLICK, &zemAuditLogWnd::OnCellLeftClick, this);
    m_grid->Bind(wxEVT_GRID_CELL_LEFT_DCLICK, &zemAuditLogWnd::OnCellLeftDClick, this);
    m_grid->Bind(wxEVT_GRID_SELECT_CELL, &zemAuditLogWnd::OnSelectCell, this);
}

zemAuditLogWnd::~zemAuditLogWnd()
{
    DropReport();
}

void zemAuditLogWnd::DropReport()
{
    zemReport::Delete(m_report);
    // The null pointer makes the next BuildReport create a new report.
    m_report = nullptr;
}

unsigned char zemAuditLogWnd::DateTimeFormat() const
{
    return m_unit ? m_unit->GetDateTimeFormat() : 0;
}

const wxBitmap& zemAuditLogWnd::GetIcon(bool selected, bool expanded) const
{
    // A collapsed row that is not selected gives 0 + 1 = 1, an expanded selected one 2 + 0 = 2.
    return m_icons[(expanded ? 2 : 0) + (selected ? 0 : 1)];
}

void zemAuditLogWnd::CreateToolBar(wxToolBar* toolBar, wxWindow* tabFrame)
{
    if (!toolBar || !tabFrame)
        return;
    using Tool = zemTool<zemAuditLogWnd>;
    static const Tool head[] = {
        {zemID_TOOL_SAVE, "Save", "Save", "png_24/normal/Save24.png", &zemAuditLogWnd::SaveAs},
        {wxID_SEPARATOR, nullptr, nullptr, nullptr, nullptr},
        {zemID_TOOL_PRINT, "Print", "Print", "png_24/normal/Print24.png", &zemAuditLogWnd::PrintReport},
        {zemID_TOOL_PREVIEW, "Preview", "Print Preview", "png_24/normal/Print-preveiw24.png",
         &zemAuditLogWnd::ViewReport},
        {wxID_SEPARATOR, nullptr, nullptr, nullptr, nullptr},
    };
    // Reload has a table of its own so that it can be left out between the other two without
    // changing their order.
    static const Tool reload[] = {
        {zemID_TOOL_RELOAD, "Reload", "Reload Data", "png_24/normal/Refresh24.png", &zemAuditLogWnd::OnReload},
    };
    static const Tool help[] = {
        {zemID_TOOL_HELP, "Help", "Help", "png_24/normal/Help24.png", &zemAuditLogWnd::OnPageHook1},
    };
    zemAddTools(toolBar, tabFrame, this, head);
    if (!(m_flags & FLAG_FROM_CARD))
        zemAddTools(toolBar, tabFrame, this, reload);
    zemAddTools(toolBar, tabFrame, this, help);
}

bool zemAuditLogWnd::ReloadLog(bool powerLog)
{
    if (!m_unit)
        return false;
    // Read into a local list, so a read that fails halfway leaves the records on show, their row
    // states and the report untouched.
    zemAuditLogRecords records;
    if (!zemReadAuditLog(*m_unit, powerLog, records))
        return false;
    ShowRecords(std::move(records));
    return true;
}

void zemAuditLogWnd::ShowRecords(zemAuditLogRecords&& records)
{
    // Until UpdateGrid has run, m_rows still has the old length, so nothing that could paint the
    // grid may come between these two lines.
    m_records = std::move(records);
    UpdateGrid();
}

bool zemAuditLogWnd::Reload()
{
    return ReloadLog(false);
}

bool zemPowerLogWnd::Reload()
{
    return ReloadLog(true);
}

void zemAuditLogWnd::UpdateGrid()
{
    // The report was made from the previous records and must not outlive them.
    DropReport();
    m_grid->BeginBatch();

    // Letters with ascenders and descenders plus a subscript and a superscript stand for the
    // tallest line a name or unit is expected to need.
    const wxString sample = "gH<sub>3g</sub>W<sup>1P</sup>";
    const wxString row =
        "<tr><td align = \"right\"><b>" + sample + ":&nbsp;&nbsp;</b></td><td><b>" + sample + "</td></tr>";
    // Two rows are measured and halved, so the spacing of the table is shared between them: 40
    // pixels for both give 20 each. The markup has to follow the value rows in TextCellText, or
    // expanded rows get the wrong height.
    m_valueRowHeight = std::max(16, Measure("<table cellpadding=\"1\">" + row + row + "</table>").y / 2);
    const wxDateTime sampleTime(15, wxDateTime::Feb, 2022, 23, 23, 23, 0);
    // The widest of a minimum, a fixed pattern and a real time in the unit's format. The 24 pixels
    // make room for the expand icon: a text of 170 gives a column of 194.
    m_timeWidth = std::max({150, Measure("padXX:XX:XX.XXX (XX/XX/XX)pad").x + 24,
                            Measure("pad" + zemFormatDateTime(sampleTime, DateTimeFormat()) + "pad").x + 24});
    m_lineHeight = std::max(16, Measure("<b>gyjW<sub>gyj</sub>W<sup>W</sup></b>").y);

    m_selected = -1;
    // Every row starts collapsed and unselected, in step with m_selected and with the default row
    // height set below.
    m_rows.assign(m_records.size(), RowState());
    m_grid->SetTable(new AuditTable(int(m_records.size())), true, wxGrid::wxGridSelectRows);
    m_grid->SetDefaultRowSize(m_lineHeight, true);
    // A new renderer per rebuild picks up the unit's current date format. The grid owns it and
    // releases the previous one, so m_renderer is only a borrowed pointer and is replaced here at
    // the same time.
    m_renderer = new zemAuditLogCellRenderer(m_grid, this);
    m_grid->SetDefaultRenderer(m_renderer);
    m_grid->SetDefaultCellAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
    m_grid->EndBatch();

    Freeze();
    m_grid->Scroll(0, 0);
    ResizeColumns();
    Thaw();
}

// With a time column of 194, a client width of 800 leaves 800 - 194 - 20 = 586. A width of 400
// would leave 186 and is raised to 280.
int zemAuditLogWnd::TextColumnWidth(int clientWidth, int timeWidth)
{
    return std::max(MIN_TEXT_COLUMN_WIDTH, clientWidth - timeWidth - ICON_COLUMN_WIDTH);
}

void zemAuditLogWnd::ResizeColumns()
{
    if (m_grid->GetNumberCols() < 3)
        return;
    const int width = TextColumnWidth(m_grid->GetClientSize().x, m_timeWidth);
    m_grid->SetColSize(0, m_timeWidth);
    m_grid->SetColSize(1, width);
    m_grid->SetColSize(2, ICON_COLUMN_WIDTH);
    // At the minimum the columns can be wider than the window, such as 194 + 280 + 20 = 494 in 400
    // pixels, so the horizontal bar must be available. Above it they fill the width exactly and
    // the bar is kept away.
    m_grid->ShowScrollbars(width == MIN_TEXT_COLUMN_WIDTH ? wxSHOW_SB_DEFAULT : wxSHOW_SB_NEVER, wxSHOW_SB_DEFAULT);
}

wxSize zemAuditLogWnd::GridSize(const wxSize& client) const
{
    // Squeezed to a few pixels (a tab is, while it opens), the grid would hand
    // GTK's scroll bars a negative size, a critical: it keeps room for them
    // and is clipped instead.
    const int room = 4 * std::max(16, wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this));
    // A scroll bar metric the platform does not know comes back as -1 and counts as 16, so no side
    // falls below 64 pixels.
    return wxSize(std::max(client.x, room), std::max(client.y, room));
}

void zemAuditLogWnd::OnSize(wxSizeEvent& event)
{
    const wxSize size = event.GetSize();
    // A repeated event of the same size leaves the grid alone. The first one always passes, as
    // m_lastSize starts at -1, -1.
    if (size != m_lastSize)
    {
        m_lastSize = size;
        m_grid->SetSize(GridSize(GetClientSize()));
        ResizeColumns();
    }
    event.Skip();
}

bool zemAuditLogWnd::IsOnExpandIcon(const wxRect& cell, const wxPoint& click, int column)
{
    // Only the top 18 pixels count, since the icon sits beside the heading line. Lower down in an
    // expanded row, a click just selects.
    if (click.y - cell.y >= 18)
        return false;
    if (column == 0)
        return click.x < cell.x + 20;
    // In a column 20 pixels wide this is true across the whole width: the bound is one pixel left
    // of the cell.
    if (column == 2)
        return click.x > cell.x + cell.width - 1 - 20;
    return false;
}

void zemAuditLogWnd::OnCellLeftClick(wxGridEvent& event)
{
    // The event gives a position in the visible part, while YToRow, XToCol and CellToRect work on
    // the whole scrolled grid. The event is not skipped, so the grid does not add its own
    // selection to the one kept here.
    const wxPoint at = m_grid->CalcUnscrolledPosition(event.GetPosition());
    const int row = m_grid->YToRow(at.y), col = m_grid->XToCol(at.x);
    if (row < 0 || col < 0 || size_t(row) >= m_rows.size())
        return;
    if (IsOnExpandIcon(m_grid->CellToRect(row, col), at, col))
    {
        // No redraw here, because ToggleRow repaints all visible cells, even for a record that
        // cannot expand.
        SelectRow(row, false);
        ToggleRow(row);
    }
    else
        SelectRow(row, true);
}

void zemAuditLogWnd::OnCellLeftDClick(wxGridEvent& event)
{
    const int row = event.GetRow();
    if (row >= 0 && size_t(row) < m_rows.size())
        ToggleRow(row);
    event.Skip();
}

void zemAuditLogWnd::OnSelectCell(wxGridEvent& event)
{
    // The row being entered: the toolkit moves its cursor after this event.
    if (event.GetRow() >= 0)
        SelectRow(event.GetRow(), true);
    event.Skip();
}

// Moves the single selection. Selecting the same row again does nothing, and with redraw false the
// caller has to repaint both the old and the new row.
void zemAuditLogWnd::SelectRow(int row, bool redraw)
{
    if (row == m_selected || row < 0 || size_t(row) >= m_rows.size())
        return;
    const int old = m_selected;
    if (old >= 0 && size_t(old) < m_rows.size())
        m_rows[size_t(old)].selected = 0;
    m_rows[size_t(row)].selected = 1;
    m_selected = row;
    if (!redraw)
        return;
    for (int col = 0; col < 3; ++col)
    {
        if (old >= 0)
            RefreshCell(old, col);
        RefreshCell(row, col);
    }
    // Paints the invalidated cells at once instead of at the next idle moment.
    m_grid->GetGridWindow()->Update();
}

// GTK 3 shows nothing drawn outside a paint event: the cell is invalidated
// and painted by the grid's own paint, through the renderer.
void zemAuditLogWnd::RefreshCell(int row, int col)
{
    // Cells out of view need no invalidation, as they are painted from the current state when they
    // scroll in.
    if (!m_grid->IsShownOnScreen() || !m_grid->IsVisible(row, col, false))
        return;
    wxRect rect = m_grid->CellToRect(row, col);
    // CellToRect answers in whole-grid coordinates, but RefreshRect expects those of the visible
    // window.
    rect.SetPosition(m_grid->CalcScrolledPosition(rect.GetPosition()));
    m_grid->GetGridWindow()->RefreshRect(rect, false);
}

int zemAuditLogWnd::ExpandedRowHeight(const zemAuditRecord& record, int defaultHeight, int lineHeight,
                                      int valueRowHeight)
{
    // One line more than the details written by TextCellText: four details give 5, two give 3.
    // With default and line heights of 20 and two values of 16, event code 4 needs 20 + 100 + 32 +
    // 3 = 155 pixels.
    const int lines = record.eventCode == 4 ? 5 : record.eventCode == 5 ? 3 : 1;
    const size_t values = record.values.size();
    // Values past those listed share one row.
    const size_t shown = zemAuditLogCellRenderer::MAX_VALUE_ROWS;
    const size_t valueRows = values > shown ? shown + 1 : values;
    return defaultHeight + lines * lineHeight + int(valueRows) * valueRowHeight + 3;
}

int zemAuditLogWnd::GetExpandedRowHeight(int row) const
{
    if (row < 0 || size_t(row) >= m_records.size())
        return m_grid->GetDefaultRowSize();
    return ExpandedRowHeight(*m_records[size_t(row)], m_grid->GetDefaultRowSize(), m_lineHeight, m_valueRowHeight);
}

void zemAuditLogWnd::ToggleRow(int row)
{
    if (row < 0 || size_t(row) >= m_rows.size())
        return;
    m_grid->Freeze();
    if (m_records[size_t(row)]->IsExpandable())
    {
        RowState& state = m_rows[size_t(row)];
        state.expanded = !state.expanded;
        // Flag and height change together; otherwise the renderer would draw details into a row
        // too low for them.
        m_grid->SetRowSize(row, state.expanded ? GetExpandedRowHeight(row) : m_grid->GetDefaultRowSize());
        // A changed total height can bring or remove the vertical scroll bar, which alters the
        // width left for the text column.
        ResizeColumns();
    }
    m_grid->Thaw();
    RepaintVisibleCells();
}

// One invalidation of the grid window; its paint draws every visible cell.
void zemAuditLogWnd::RepaintVisibleCells()
{
    if (m_records.empty())
        return;
    m_grid->GetGridWindow()->Refresh(false);
    m_grid->GetGridWindow()->Update();
}

zemReport* zemAuditLogWnd::BuildReport()
{
    // The pointer returned is valid only until the next UpdateGrid, which deletes the report.
    if (!m_report)
        m_report = MakeReport(m_records, DateTimeFormat());
    return m_report;
}

// Works from its arguments alone. Each row must fill five columns: the heading spans 3 + 2, a
// detail 1 + 1 + 1 + 1 + 1 or 1 + 1 + 2 + 1, and the closing blank row 5. The caller owns the
// result.
zemReport* zemAuditLogWnd::MakeReport(const zemAuditLogRecords& records, unsigned char format)
{
    zemReport* report = zemReport::Create();
    const wxColour white = *wxWHITE;
    // Texts from the unit go in as plain text: "<" in a record is no mark-up.
    auto cell = [&](const wxString& text, int span = 1, bool bold = false, int size = 0) {
        // Font and style are closed in the reverse order of their opening, inside the same cell.
        report->BeginCell(white, span);
        if (size)
            report->PushFont(wxString(), size);
        if (bold)
            report->BeginStyle(zemRS_Bold);
        report->AddPlainText(text);
        if (bold)
            report->EndStyle(zemRS_Bold);
        if (size)
            report->PopFont();
        report->EndCell();
    };
    auto detail = [&](const wxString& label, const wxString& value, const wxString* unitText) {
        report->BeginRow(white);
        cell(wxString());
        cell(label, 1, true);
        // Without a unit, the value also takes the unit's column, which keeps the row at five.
        if (unitText)
        {
            cell(value);
            cell(*unitText);
        }
        else
            cell(value, 2);
        cell(wxString());
        report->EndRow();
    };
    report->PushFont(wxString(), 2);
    report->BeginTable(white, 0);
    for (const auto& r : records)
    {
        report->BeginRow(white);
        cell(Shown(r->Format()), 3, true, 3);
        cell(zemFormatDateTime(r->time, format), 2, true, 3);
        report->EndRow();
        if (r->eventCode == 5)
        {
            detail(zemTranslate("Change:"), r->text, nullptr);
            detail(zemTranslate("User:"), r->userName, nullptr);
        }
        else if (r->eventCode == 4)
        {
            const wxString unitText = Shown(UnitText(r->id));
            detail(zemTranslate("Source:"), zemAuditRecord::GetSourceText(r->eventData), nullptr);
            detail(zemTranslate("ID Changed:"), Shown(FullName(r->id)), nullptr);
            detail(zemTranslate("From:"), ValueText(r->id, r->GetOldValue()), &unitText);
            detail(zemTranslate("To:"), ValueText(r->id, r->GetNewValue()), &unitText);
        }
        // Values are listed in full for whatever event code, without the row limit the grid
        // applies.
        for (const zemAuditRecord::AttachedValue& v : r->values)
        {
            const wxString unitText = Shown(UnitText(v.id));
            detail(Shown(FullName(v.id)), ValueText(v.id, v.value), &unitText);
        }
        report->BeginRow(white);
        cell(wxString(), 5);
        report->EndRow();
    }
    report->EndTable();
    report->PopFont();
    return report;
}
