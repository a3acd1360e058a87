#include "views/zemLogDataView.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "common/logs/CLog.h"
#include "common/plugin/zemUnitInterfaces.h"
#include "report/zemReport.h"
#include "views/zemListReportWnd.h"
#include "views/zemLogDataGrid.h"
#include "views/zemLogReport.h"
#include "views/zemTextMeasure.h"

namespace
{
// Room around a measured text, as the grid's own auto-sizing leaves it.
constexpr int kColumnMargin = 10;
} // namespace

zemLogDataView::zemLogDataView(zemUnit* unit, wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                               long style, const wxString& name, uint32_t viewFlags)
    : zemTabPageWnd(unit, parent, id, pos, size, style, name), m_viewFlags(viewFlags)
{
    m_grid = new zemLogDataGrid(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN | wxWANTS_CHARS,
                                wxGridNameStr);
    m_grid->SetTable(new zemLogGridTable(nullptr, 0), true, wxGrid::wxGridSelectCells);
    m_grid->EnableEditing(false);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_grid, 1, wxEXPAND, 0);
    SetSizer(sizer);
    Bind(wxEVT_SIZE, [this](wxSizeEvent&) { Layout(); });
}

zemLogDataView::~zemLogDataView()
{
    // The grid's table and renderer read the log: they go first.
    if (m_grid)
    {
        m_grid->Destroy();
        m_grid = nullptr;
    }
    DropReport();
    if (m_log)
        m_log->Release();
}

void zemLogDataView::DropReport()
{
    zemReport::Delete(m_report);
    m_report = nullptr;
}

bool zemLogDataView::SetLog(zemLog* log)
{
    if (!log)
        return false;
    zemLog* previous = m_log;
    DropReport();
    m_log = log;
    FillGrid();
    // The grid reads the new log now; the old one can go.
    if (previous && previous != log)
        previous->Release();
    SizeToContents();
    return true;
}

bool zemLogDataView::Reload()
{
    zemUnit* unit = GetDataSource();
    if (!unit)
        return false;
    // The view's log by its name: the logs' numbers may have changed since.
    wxString title = m_logName;
    zemLog* log = CLog::Create(0);
    if (!log)
        return false;
    if (!unit->ReadLogData(log, m_selection, title, GetParent()))
    {
        log->Release();
        return false;
    }
    SetLabel(title);
    m_logName = title;
    m_dateFormat = unit->GetDateTimeFormat();
    Layout();
    return SetLog(log);
}

void zemLogDataView::FillGrid()
{
    m_grid->BeginBatch();
    m_grid->SetTable(new zemLogGridTable(m_log, m_dateFormat), true, wxGrid::wxGridSelectCells);
    m_grid->SetDefaultRenderer(new zemCellRenderer(m_log, m_grid, m_dateFormat));
    m_grid->SetDefaultCellAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
    m_grid->EndBatch();
}

// Row 0's height and every column's width, as the grid's own auto-sizing
// gives them: the tallest cell or the row's heading with 6 pixels of room, the
// widest heading or text with 10. Each text is measured once, through one kept
// text layout.
void zemLogDataView::SizeToContents()
{
    const int rows = m_grid->GetNumberRows(), cols = m_grid->GetNumberCols();
    if (cols <= 0)
        return;
    m_grid->BeginBatch();
    std::vector<int> widths(size_t(cols), 0);
    // The heading row is as tall as the tallest heading, never lower than the
    // grid makes it.
    if (m_defaultLabelHeight < 0)
        m_defaultLabelHeight = m_grid->GetColLabelSize();
    int labelHeight = m_defaultLabelHeight;
    for (int c = 0; c < cols; ++c)
    {
        const wxString label = m_grid->GetColLabelValue(c);
        widths[size_t(c)] = m_grid->MeasureColLabel(label);
        labelHeight = std::max(labelHeight, m_grid->MeasureColLabelHeight(label));
    }
    if (labelHeight != m_grid->GetColLabelSize())
        m_grid->SetColLabelSize(labelHeight);

    wxClientDC dc(m_grid->GetGridWindow());
    int firstRowHeight = 0;
    if (rows > 0)
    {
        dc.SetFont(m_grid->GetLabelFont());
        wxCoord labelWidth = 0, labelHeight = 0;
        dc.GetMultiLineTextExtent(m_grid->GetRowLabelValue(0), &labelWidth, &labelHeight);
        firstRowHeight = int(labelHeight);
    }
    zemTextMeasure measure(dc, wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    const zemCellRenderer renderer(m_log, m_grid, m_dateFormat);
    if (rows > 0)
    {
        // Row 0 is drawn bold where it holds markup.
        for (int c = 0; c < cols; ++c)
        {
            const wxSize size = zemCellRenderer::MeasureText(measure, renderer.GetShownText(0, c), 0);
            widths[size_t(c)] = std::max(widths[size_t(c)], size.x);
            firstRowHeight = std::max(firstRowHeight, size.y);
        }
        firstRowHeight = firstRowHeight > 0 ? firstRowHeight + 6 : m_grid->GetDefaultRowSize();
        m_grid->SetRowSize(0, firstRowHeight);
        m_grid->SetRowMinimalHeight(0, firstRowHeight);
    }

    std::vector<int> sample;
    if (unsigned(rows) <= kWidthSampleRows)
        for (int r = 0; r < rows; ++r)
            sample.push_back(r);
    else
        for (unsigned i = 0; i < kWidthSampleRows; ++i)
            sample.push_back(int(uint64_t(i) * unsigned(rows - 1) / (kWidthSampleRows - 1)));
    // Every time has the same fields: row 0 stands for the time column.
    const int timeColumns = m_log ? int(zemLogTimeColumns(*m_log)) : 0;
    for (int c = timeColumns; c < cols; ++c)
    {
        // Only the longest texts of the column are measured.
        std::vector<std::pair<size_t, int>> longest; // (length, row), longest first
        for (int r : sample)
        {
            if (r == 0)
                continue; // measured above
            const size_t length = renderer.GetShownLength(r, c);
            if (longest.size() < kMeasuredPerColumn || length > longest.back().first)
            {
                if (longest.size() == kMeasuredPerColumn)
                    longest.pop_back();
                longest.insert(std::upper_bound(longest.begin(), longest.end(), std::make_pair(length, r),
                                                [](const std::pair<size_t, int>& a, const std::pair<size_t, int>& b) {
                                                    return a.first > b.first;
                                                }),
                               std::make_pair(length, r));
            }
        }
        for (const auto& candidate : longest)
        {
            const wxString text = renderer.GetShownText(candidate.second, c);
            widths[size_t(c)] =
                std::max(widths[size_t(c)], zemCellRenderer::MeasureText(measure, text, candidate.second).x);
        }
    }
    for (int c = 0; c < cols; ++c)
    {
        const int width = widths[size_t(c)] + kColumnMargin;
        m_grid->SetColMinimalWidth(c, width);
        m_grid->SetColSize(c, width);
    }
    m_grid->EndBatch();
}

zemReport* zemLogDataView::BuildReport()
{
    zemReportPurpose now;
    now.saving = m_saving;
    now.viewing = m_viewing;
    now.format = m_formatHint;
    if (m_report && zemReportServes(m_cachedPurpose, now))
        return m_report;
    DropReport();
    m_cachedPurpose = now;
    m_report = zemBuildLogReport(m_log, m_dateFormat, zemReportIsPaged(now));
    return m_report;
}

void zemLogDataView::CreateToolBar(wxToolBar* toolBar, wxWindow* tabFrame)
{
    zemAddViewTools(toolBar, tabFrame, this, GetDataSource() && !(m_viewFlags & FLAG_EXTERNAL_LOG));
}
