#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/frame.h>
#include <wx/grid.h>

#include "ids/zemFCIdManager.h"
#include "ids/zemIdFormat.h"
#include "ids/zemIdSearch.h"
#include "ui/idwidgets/zemGridListWndw.h"
#include "ui/idwidgets/zemIDListColumns.h"
#include "unit/zemFlowComputer.h"
#include "zemBenchPaint.h"
#include "zemFakeMainCallback.h"

// The id search window's grid with every id of the dictionary must be made,
// filled and painted within twice the time of a bare wxGrid given the same
// rows as strings, made beside it in the same run; a word search over the dictionary's
// index is reported against a linear scan of the ids' search texts.
namespace
{
double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct Unit
{
    Unit() : unit(new zemFlowComputer()), ids(*unit->GetIdManager()) {}
    ~Unit() { unit->Release(); }
    zemFlowComputer* unit;
    zemFCIdManager& ids;
};
} // namespace

static void BM_IdGridFill(benchmark::State& state)
{
    if (!zemBenchHasDisplay(state))
        return;
    zemFakeMainCallback host;
    zemScopedMainCallback scoped(&host);
    Unit u;
    std::vector<zemIDListColumn> columns = zemDefaultIdListColumns();
    zemIDLookupGridInfo model(u.unit, u.ids.GetIdPool(), int(u.ids.GetIdPoolCount()), &columns);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(1000, 700));
    frame->Show();
    const int rows = model.GetRowCount(), cols = int(model.columns.size());

    // Both sides do the same work: create the grid, fill it, and paint it
    // once on screen. The first of each also pays for fonts and the grid's
    // first layout, so one round of each goes before the timed ones.
    auto ours = [&]() {
        auto* grid = new zemGridListWndw(frame, wxID_ANY, nullptr, true, true);
        grid->SetSize(0, 0, 1000, 700);
        grid->SetModel(&model);
        const bool painted = zemPaintNow(grid->GetGrid()->GetGridWindow());
        return std::make_pair(grid, painted);
    };
    auto bare = [&]() {
        auto* grid = new wxGrid(frame, wxID_ANY, wxPoint(0, 0), wxSize(1000, 700));
        grid->CreateGrid(0, 0);
        grid->BeginBatch();
        grid->AppendCols(cols);
        grid->AppendRows(rows);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                grid->SetCellValue(r, c, model.GetCellText(c, r));
        grid->EndBatch();
        const bool painted = zemPaintNow(grid->GetGridWindow());
        return std::make_pair(grid, painted);
    };
    auto dropOurs = [](zemGridListWndw* grid) {
        grid->SetModel(nullptr);
        grid->Destroy();
    };
    dropOurs(ours().first);
    bare().first->Destroy();

    double oursTime = 0, bareTime = 0;
    bool allPainted = true;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        auto mine = ours();
        const double t = zemSecondsSince(start);
        state.SetIterationTime(t);
        oursTime += t;
        dropOurs(mine.first);

        start = std::chrono::steady_clock::now();
        auto plain = bare();
        bareTime += zemSecondsSince(start);
        plain.first->Destroy();
        allPainted = allPainted && mine.second && plain.second;
    }
    frame->Destroy();
    if (!allPainted)
        state.SkipWithError("a grid did not paint");
    state.counters["rows"] = rows;
    zemBenchReportRatio(state, oursTime, bareTime, "ratio_to_bare");
}
BENCHMARK(BM_IdGridFill)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_IdSearch(benchmark::State& state)
{
    Unit u;
    u.ids.RebuildSearchIndex();
    zemIdSearchIndex* index = u.ids.GetSearchIndex();
    std::vector<wxString> texts;
    for (size_t i = 0; i < u.ids.GetIdPoolCount(); ++i)
        texts.push_back(zemIdFormat::GetSearchText(u.ids.GetIdPool()[i]).Lower());
    const std::vector<wxString> queries = {"flow", "pressure temperature", "stream volume total", "gas"};
    const std::vector<std::vector<wxString>> words = {
        {"flow"}, {"pressure", "temperature"}, {"stream", "volume", "total"}, {"gas"}};

    double oursTime = 0, scanTime = 0;
    size_t q = 0;
    for (auto _ : state)
    {
        const size_t k = q++ % queries.size();
        double start = CpuSeconds();
        benchmark::DoNotOptimize(index->Search(queries[k], nullptr, true).size());
        const double t = CpuSeconds() - start;
        state.SetIterationTime(t);
        oursTime += t;

        start = CpuSeconds();
        size_t hits = 0;
        for (const wxString& text : texts)
            for (const wxString& word : words[k])
                hits += text.Contains(word);
        benchmark::DoNotOptimize(hits);
        scanTime += CpuSeconds() - start;
    }
    state.counters["ids"] = double(texts.size());
    state.counters["scan_us"] = 1e6 * scanTime / std::max<double>(1, double(state.iterations()));
    state.counters["ratio_to_scan"] = scanTime > 0 ? oursTime / scanTime : 0;
}
BENCHMARK(BM_IdSearch)->UseManualTime()->Unit(benchmark::kMicrosecond);
