#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/frame.h>
#include <wx/grid.h>

#include "common/plugin/zemRWBuffer.h"
#include "views/zemRWBufferView.h"
#include "zemBenchBareGrid.h"
#include "zemBenchMemory.h"
#include "zemBenchPaint.h"

// Opening an R/W buffer view over 1,000,000 rows of 10 columns: the view
// should open (made, filled and painted once) within twice the time of a bare
// wxGrid over a virtual table of the same size, and add memory by rows and
// columns, not by cells.
namespace
{
constexpr int kRows = 1000000;
constexpr int kColumns = 10;

// The bare baseline: every cell formatted on demand, nothing stored.
wxGridTableBase* BareTable()
{
    return zemNewBareGridTable(kRows, kColumns,
                               [](int row, int col) { return wxString::Format("%u", unsigned(row * kColumns + col)); });
}

// UINT32 cells numbered through the buffer.
zemRWBuffer* BigBuffer()
{
    const uint32_t size = uint32_t(kRows) * kColumns * 4;
    auto* buffer = new zemRWBuffer(0, "Batches", size, kRows, kColumns, kColumns * 4, 0);
    std::vector<zemRWBufferColumn> columns;
    for (int c = 0; c < kColumns; ++c)
        columns.push_back({wxString::Format("Value %d", c), "m3", ZEM_RW_UINT32, 4});
    buffer->SetColumns(columns);
    std::vector<uint32_t> cells(size_t(kRows) * kColumns);
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i] = uint32_t(i);
    buffer->SetData(reinterpret_cast<const uint8_t*>(cells.data()));
    return buffer;
}
} // namespace

static void BM_RWBufferViewOpen(benchmark::State& state)
{
    if (!zemBenchHasDisplay(state))
        return;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(1000, 700));
    frame->Show();
    auto view = [&](zemRWBuffer* buffer) {
        auto* page = new zemRWBufferView(nullptr, -1, frame, wxID_ANY, wxDefaultPosition, frame->GetClientSize(), 0,
                                         wxPanelNameStr, 3);
        page->SetBuffer(buffer);
        page->Show(); // a tab page shows when its tab is chosen
        const bool painted = zemPaintNow(page->GetGrid()->GetGridWindow());
        return std::make_pair(page, painted);
    };
    auto bare = [&]() {
        auto* grid = new wxGrid(frame, wxID_ANY, wxDefaultPosition, frame->GetClientSize());
        grid->SetTable(BareTable(), true, wxGrid::wxGridSelectCells);
        const bool painted = zemPaintNow(grid->GetGridWindow());
        return std::make_pair(grid, painted);
    };
    {
        // Fonts and the first grid of the process are paid for by neither side.
        auto* small = new zemRWBuffer(0, "Small", 4, 1, 1, 4, 0);
        small->SetColumns({{"v", "", ZEM_RW_UINT32, 4}});
        const uint32_t one = 1;
        small->SetData(reinterpret_cast<const uint8_t*>(&one));
        view(small).first->Destroy();
        bare().first->Destroy();
    }
    double viewTime = 0, bareTime = 0, viewBytes = 0, bareBytes = 0;
    bool allPainted = true;
    for (auto _ : state)
    {
        zemRWBuffer* buffer = BigBuffer();
        size_t before = zemHeapInUse();
        auto start = std::chrono::steady_clock::now();
        auto mine = view(buffer);
        const double t = zemSecondsSince(start);
        viewBytes = double(zemHeapInUse() - before);
        state.SetIterationTime(t);
        viewTime += t;
        mine.first->Destroy(); // with the buffer

        before = zemHeapInUse();
        start = std::chrono::steady_clock::now();
        auto plain = bare();
        bareTime += zemSecondsSince(start);
        bareBytes = double(zemHeapInUse() - before);
        plain.first->Destroy();
        allPainted = allPainted && mine.second && plain.second;
    }
    frame->Destroy();
    if (!allPainted)
        state.SkipWithError("a grid did not paint");
    const double n = double(state.iterations());
    state.counters["view_ms"] = 1000 * viewTime / n;
    state.counters["bare_ms"] = 1000 * bareTime / n;
    state.counters["ratio_to_bare"] = bareTime > 0 ? viewTime / bareTime : 0;
    state.counters["view_added_bytes"] =
        benchmark::Counter(viewBytes, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
    state.counters["bare_added_bytes"] =
        benchmark::Counter(bareBytes, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
}
BENCHMARK(BM_RWBufferViewOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
