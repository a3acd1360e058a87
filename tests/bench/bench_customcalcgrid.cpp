#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

#include <benchmark/benchmark.h>
#include <wx/frame.h>
#include <wx/grid.h>

#include "customcalc/sheet/zemCustomCalcGrid.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "unit/zemFlowComputer.h"
#include "zemBenchMemory.h"
#include "zemBenchPaint.h"
#include "zemFakeMainCallback.h"

// The visible sheet repaints 100 x 26 cells showing emulation values
// beside a bare wxGrid with its default renderer showing the same texts
// (goal: within twice its time); a 10,000-cell sheet adds no memory per
// cell to the grid over it.
namespace
{
constexpr int ROWS = 100;
constexpr int COLUMNS = 26;

struct Unit
{
    Unit() : unit(new zemFlowComputer()) {}
    ~Unit() { unit->Release(); }
    zemFlowComputer* unit;
};

void FillSheet(zemCustomCalcSheet& sheet, int rows, int columns)
{
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
        {
            zemCustomCalcCell* cell = sheet.CreateCell(r, c);
            cell->kind = zemCustomCalcCell::KIND_FORMULA;
            cell->text = wxString::Format("=A%d*%d", r + 1, c + 1);
            cell->status = zemCustomCalcCell::STATUS_COMPILED | zemCustomCalcCell::STATUS_VALIDATED;
            cell->value = r * 0.5 + c;
        }
}

void Compact(wxGrid& grid)
{
    grid.SetDefaultRowSize(9, true);
    grid.SetDefaultColSize(45, true);
}
} // namespace

static void BM_CustomCalcGridRepaint(benchmark::State& state)
{
    if (!std::getenv("DISPLAY"))
    {
        state.SkipWithError("no display");
        return;
    }
    zemFakeMainCallback host;
    zemScopedMainCallback scoped(&host);
    Unit u;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(1260, 1000));
    frame->Show();

    auto* ours = new zemCustomCalcGrid(frame, nullptr, u.unit);
    ours->SetSize(0, 0, 1260, 1000);
    ours->CreateSheet(ROWS, COLUMNS);
    ours->SetSheetLocked(false);
    Compact(*ours);
    FillSheet(ours->GetSheet(), ROWS, COLUMNS);
    ours->SetEmulationMode(true);

    auto* bare = new wxGrid(frame, wxID_ANY, wxPoint(0, 0), wxSize(1260, 1000));
    bare->CreateGrid(ROWS, COLUMNS);
    Compact(*bare);
    for (int r = 0; r < ROWS; ++r)
        for (int c = 0; c < COLUMNS; ++c)
            bare->SetCellValue(r, c, wxString::FromCDouble(r * 0.5 + c, 5) + " ");
    bare->Hide();

    // One paint of each first pays for fonts and layout.
    bool painted = zemPaintNow(ours->GetGridWindow());
    ours->Hide();
    bare->Show();
    painted = zemPaintNow(bare->GetGridWindow()) && painted;

    double oursTime = 0, bareTime = 0;
    for (auto _ : state)
    {
        bare->Hide();
        ours->Show();
        auto start = std::chrono::steady_clock::now();
        painted = zemPaintNow(ours->GetGridWindow()) && painted;
        const double t = zemSecondsSince(start);
        state.SetIterationTime(t);
        oursTime += t;

        ours->Hide();
        bare->Show();
        start = std::chrono::steady_clock::now();
        painted = zemPaintNow(bare->GetGridWindow()) && painted;
        bareTime += zemSecondsSince(start);
    }
    frame->Destroy();
    if (!painted)
        state.SkipWithError("a grid did not paint");
    state.counters["cells"] = ROWS * COLUMNS;
    state.counters["bare_ms"] = 1000 * bareTime / std::max<double>(1, double(state.iterations()));
    state.counters["ratio_to_bare"] = bareTime > 0 ? oursTime / bareTime : 0;
}
BENCHMARK(BM_CustomCalcGridRepaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

static void BM_CustomCalcGridMemory(benchmark::State& state)
{
    if (!std::getenv("DISPLAY"))
    {
        state.SkipWithError("no display");
        return;
    }
    zemFakeMainCallback host;
    zemScopedMainCallback scoped(&host);
    Unit u;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(800, 600));
    // Heap taken by a grid over a sheet of that many cells, and by the same
    // sheet alone: the difference of the two is the grid's.
    auto gridBytes = [&](int cells) {
        const size_t before = zemHeapInUse();
        auto* grid = new zemCustomCalcGrid(frame, nullptr, u.unit);
        grid->CreateSheet(100, 100);
        FillSheet(grid->GetSheet(), cells / 100, 100);
        const size_t after = zemHeapInUse();
        grid->Destroy();
        return double(after) - double(before);
    };
    auto sheetBytes = [&](int cells) {
        const size_t before = zemHeapInUse();
        auto sheet = std::make_unique<zemCustomCalcSheet>();
        FillSheet(*sheet, cells / 100, 100);
        return double(zemHeapInUse()) - double(before);
    };
    double empty = 0, full = 0;
    for (auto _ : state)
    {
        empty = gridBytes(0) - sheetBytes(0);
        full = gridBytes(10000) - sheetBytes(10000);
    }
    frame->Destroy();
    state.counters["cells"] = 10000;
    state.counters["grid_bytes_empty"] = empty;
    state.counters["grid_bytes_10000"] = full;
    state.counters["grid_bytes_per_cell"] = (full - empty) / 10000;
}
BENCHMARK(BM_CustomCalcGridMemory)->Iterations(1);
