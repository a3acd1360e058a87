#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

#include <benchmark/benchmark.h>
#include <wx/frame.h>
#include <wx/grid.h>

#include "customcalc/sheet/zemCustomCalcGrid.h"
#include "customcalc/zemCustomCalcEngine.h"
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

// A unit with a host to answer it; the host outlives the unit.
struct Unit
{
    Unit() : unit(new zemFlowComputer()) {}
    ~Unit() { unit->Release(); }
    zemFakeMainCallback host;
    zemScopedMainCallback scoped{&host};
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
    if (!zemBenchHasDisplay(state))
        return;
    Unit u;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(1260, 1000));
    frame->Show();

    zemCustomCalcEngine engine(u.unit);
    auto* ours = new zemCustomCalcGrid(frame, nullptr, u.unit, engine);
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
    // Now, before its engine: the frame goes only when the loop is idle.
    ours->Destroy();
    frame->Destroy();
    if (!painted)
        state.SkipWithError("a grid did not paint");
    state.counters["cells"] = ROWS * COLUMNS;
    zemBenchReportRatio(state, oursTime, bareTime, "ratio_to_bare");
}
BENCHMARK(BM_CustomCalcGridRepaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

static void BM_CustomCalcGridMemory(benchmark::State& state)
{
    if (!zemBenchHasDisplay(state))
        return;
    Unit u;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(800, 600));
    constexpr int CELLS = 10000;
    // The heap the cells add is the heap after filling less the heap once the
    // empty sheet is made, in the same life of the grid or the sheet; the
    // first-use costs of a process (fonts, renderers, caches) fall before it.
    // The grid's share per cell is what the cells add under the grid less what
    // they add to a sheet alone.
    struct Cost
    {
        double empty = 0, cells = 0;
    };
    auto grid = [&] {
        Cost cost;
        const size_t before = zemHeapInUse();
        // The grid with the sheet it shows, as before the engine held it.
        auto engine = std::make_unique<zemCustomCalcEngine>(u.unit);
        auto* g = new zemCustomCalcGrid(frame, nullptr, u.unit, *engine);
        g->CreateSheet(100, 100);
        const size_t empty = zemHeapInUse();
        FillSheet(g->GetSheet(), CELLS / 100, 100);
        cost.empty = double(empty) - double(before);
        cost.cells = double(zemHeapInUse()) - double(empty);
        g->Destroy();
        return cost;
    };
    auto sheet = [&] {
        Cost cost;
        const size_t before = zemHeapInUse();
        auto s = std::make_unique<zemCustomCalcSheet>();
        const size_t empty = zemHeapInUse();
        FillSheet(*s, CELLS / 100, 100);
        cost.empty = double(empty) - double(before);
        cost.cells = double(zemHeapInUse()) - double(empty);
        return cost;
    };
    grid(); // the first grid of the process pays for what every later one shares
    Cost g, s;
    for (auto _ : state)
    {
        g = grid();
        s = sheet();
    }
    frame->Destroy();
    state.counters["cells"] = CELLS;
    state.counters["grid_empty_bytes"] = g.empty;                        // a grid over an empty sheet of 100 x 100
    state.counters["sheet_empty_bytes"] = s.empty;                       // the empty sheet alone
    state.counters["sheet_cell_bytes"] = s.cells / CELLS;                // what a cell costs the sheet
    state.counters["grid_bytes_per_cell"] = (g.cells - s.cells) / CELLS; // goal: 0
}
BENCHMARK(BM_CustomCalcGridMemory)->Iterations(1);
