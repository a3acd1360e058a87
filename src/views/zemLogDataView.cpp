#include "views/zemLogDataView.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/sizer.h>

#include "common/CLog.h"
#include "common/zemUnitInterfaces.h"
#include "report/zemReport.h"
#include "views/zemListReportWnd.h"
#include "views/zemLogReport.h"
#include "views/zemLogDataGrid.h"

namespace
{
// Room around a measured text, as the grid's own auto-sizing leaves it.
constexpr int kColumnMargin = 10;
} // namespace

zemLogDataView::zemLogDataView(zemUnit* unit, wxWindow* parent, wxWindowID id, const wxPoint& pos,
                               const wxSize& size, long style, const wxString& name, uint32_t viewFlags)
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
    AutoSizeColumns();
    return true;
}

bool zemLogDataView::Reload()
{
    zemUnit* unit = GetDataSource();
    if (!unit)
        return false;
    wxString title;
    zemLog* log = CLog::Create(0);
    if (!log)
        return false;
    if (!unit->ReadLogData(log, m_selection, title, GetParent()))
    {
        log->Release();
        return false;
    }
    SetLabel(title);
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
    if (m_grid->GetNumberRows() > 0 && m_grid->GetNumberCols() > 0)
        m_grid->AutoSizeRow(0, true);
    m_grid->EndBatch();
}

void zemLogDataView::AutoSizeColumns()
{
    const int rows = m_grid->GetNumberRows(), cols = m_grid->GetNumberCols();
    if (cols <= 0)
        return;
    std::vector<int> sample;
    if (unsigned(rows) <= kWidthSampleRows)
        for (int r = 0; r < rows; ++r)
            sample.push_back(r);
    else
        for (unsigned i = 0; i < kWidthSampleRows; ++i)
            sample.push_back(int(uint64_t(i) * unsigned(rows - 1) / (kWidthSampleRows - 1)));

    wxClientDC dc(m_grid->GetGridWindow());
    zemCellRenderer renderer(m_log, m_grid, m_dateFormat);
    m_grid->BeginBatch();
    const int timeColumns = m_log ? int(zemLogTimeColumns(*m_log)) : 0;
    for (int c = 0; c < cols; ++c)
    {
        // Measuring is what costs: only the longest texts of the column are measured.
        std::vector<std::pair<size_t, int>> longest; // (length, row), longest first
        // Every time has the same fields: the first row stands for the time column.
        for (int r : sample)
        {
            if (c < timeColumns)
                break;
            const size_t length = renderer.GetShownText(r, c).length();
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
        // Row 0 is drawn bold where it holds markup: always measured.
        if (rows > 0)
            longest.emplace_back(0, 0);
        int width = m_grid->MeasureColLabel(m_grid->GetColLabelValue(c));
        for (const auto& candidate : longest)
            width = std::max(width, renderer.MeasureCell(dc, candidate.second, c).x);
        width += kColumnMargin;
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
