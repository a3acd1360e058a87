#include <chrono>
#include <cstdlib>

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/utils.h>

#include "common/logs/CLog.h"
#include "views/zemLogDataGrid.h"
#include "views/zemLogDataView.h"
#include "zemBenchBareGrid.h"
#include "zemBenchMemory.h"
#include "zemBenchPaint.h"

// Opening a log data view over 100,000 records of 20 columns until it has
// painted: the grid draws its cells from the log, so the view should add
// memory by rows, not by rows x columns strings, and open within twice the
// time of a bare wxGrid over a virtual table of the same size, painted too.
// A window made and destroyed between two event loops is never mapped, so
// Update alone paints nothing: each side waits for its paint.
namespace
{
constexpr int kRecords = 100000;
constexpr int kColumns = 20;

// The bare baseline: every cell formatted on demand, nothing stored.
wxGridTableBase* BareTable()
{
    return zemNewBareGridTable(kRecords, kColumns + 1,
                               [](int row, int col) { return wxString::Format("%d.%03d", row, col); });
}

CLog* BigLog()
{
    CLog* log = CLog::Create(0);
    for (int c = 0; c < kColumns; ++c)
        log->AddColumnName(wxString::Format("Value %d<br>(m3/h)", c));
    const wxDateTime start(1, wxDateTime::Jan, 2026, 0, 0, 0);
    for (int r = 0; r < kRecords; ++r)
    {
        CLogRow* row = CLogRow::Create(start + wxTimeSpan::Minutes(r), uint32_t(r + 1));
        for (int c = 0; c < kColumns; ++c)
            row->AddDouble(unsigned(c), r * 0.25 + c);
        log->AddRow(row);
    }
    return log;
}

// The display server is still taking down the windows destroyed just before;
// a side timed then waits for that too. Events handled and one round trip
// (the pointer's state) let each side start from an idle display.
void SettleDisplay()
{
    wxYield();
    wxGetMouseState();
}
} // namespace

static void BM_LogDataViewOpen(benchmark::State& state)
{
    if (!zemBenchHasDisplay(state))
        return;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(1000, 700));
    frame->Show();
    {
        // The first grid, the first HTML layout and the first time shown in the
        // process load fonts, tag handlers and the time zone; neither side of
        // the ratio should carry that.
        CLog* small = CLog::Create(0);
        small->AddColumnName("Value<br>(m3/h)");
        CLogRow* row = CLogRow::Create(wxDateTime(1, wxDateTime::Jan, 2026, 0, 0, 0), 1);
        row->AddDouble(0, 0.25);
        small->AddRow(row);
        auto* view = new zemLogDataView(nullptr, frame, wxID_ANY, wxDefaultPosition, frame->GetClientSize(), 0,
                                        wxPanelNameStr, zemLogDataView::FLAG_EXTERNAL_LOG);
        view->SetLog(small);
        zemPaintNow(view->GetGrid()->GetGridWindow());
        view->Destroy();
        auto* grid = new wxGrid(frame, wxID_ANY);
        grid->SetTable(BareTable(), true, wxGrid::wxGridSelectCells);
        zemPaintNow(grid->GetGridWindow());
        grid->Destroy();
    }
    double viewTime = 0, bareTime = 0, viewBytes = 0, bareBytes = 0, logBytes = 0;
    // Each side's time until its paint begins (the grid made, filled and sized).
    double viewBuild = 0, bareBuild = 0;
    bool painted = true;
    for (auto _ : state)
    {
        size_t before = zemHeapInUse();
        CLog* log = BigLog();
        logBytes = double(zemHeapInUse() - before);

        SettleDisplay();
        before = zemHeapInUse();
        auto start = std::chrono::steady_clock::now();
        auto* view = new zemLogDataView(nullptr, frame, wxID_ANY, wxDefaultPosition, frame->GetClientSize(), 0,
                                        wxPanelNameStr, zemLogDataView::FLAG_EXTERNAL_LOG);
        view->SetLog(log);
        view->Show();
        viewBuild += zemSecondsSince(start);
        painted = zemPaintNow(view->GetGrid()->GetGridWindow()) && painted;
        viewTime += zemSecondsSince(start);
        viewBytes = double(zemHeapInUse() - before);
        view->Destroy(); // releases the log

        SettleDisplay();
        before = zemHeapInUse();
        start = std::chrono::steady_clock::now();
        auto* grid = new wxGrid(frame, wxID_ANY, wxDefaultPosition, frame->GetClientSize());
        grid->SetTable(BareTable(), true, wxGrid::wxGridSelectCells);
        grid->EnableEditing(false);
        bareBuild += zemSecondsSince(start);
        painted = zemPaintNow(grid->GetGridWindow()) && painted;
        bareTime += zemSecondsSince(start);
        bareBytes = double(zemHeapInUse() - before);
        grid->Destroy();
    }
    frame->Destroy();
    if (!painted)
        state.SkipWithError("a grid did not paint");
    const double n = double(state.iterations());
    state.counters["view_ms"] = 1000 * viewTime / n;
    state.counters["bare_ms"] = 1000 * bareTime / n;
    state.counters["time_ratio"] = bareTime > 0 ? viewTime / bareTime : 0;
    state.counters["view_build_ms"] = 1000 * viewBuild / n;
    state.counters["bare_build_ms"] = 1000 * bareBuild / n;
    state.counters["view_paint_ms"] = 1000 * (viewTime - viewBuild) / n;
    state.counters["bare_paint_ms"] = 1000 * (bareTime - bareBuild) / n;
    // The part before the paints alone: the view's sizing against a grid of default sizes.
    state.counters["build_ratio"] = bareBuild > 0 ? viewBuild / bareBuild : 0;
    state.counters["view_added_bytes"] =
        benchmark::Counter(viewBytes, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
    state.counters["bare_added_bytes"] =
        benchmark::Counter(bareBytes, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
    state.counters["log_bytes"] =
        benchmark::Counter(logBytes, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
    // What the view adds next to what a string per cell would cost (a wxString's
    // object alone; its text comes on top).
    state.counters["view_bytes_per_cell"] = viewBytes / (double(kRecords) * (kColumns + 1));
}
BENCHMARK(BM_LogDataViewOpen)->Iterations(3)->Unit(benchmark::kMillisecond);
