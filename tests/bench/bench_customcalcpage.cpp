// Switching between two 10,000-cell sheets as the sheet page does (store
// pass, compile pass, load), beside the engine compiling the same cells plus
// a bare copy of their records; x_bare is the ratio (goal at most 1.5). The
// heap after 100 switches beside the heap after the first shows it stays flat.
#include <chrono>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/sheet/rules/zemCustomCalcPageRules.h"
#include "customcalc/testmode/zemCustomCalcEmuData.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "zemBenchMemory.h"
#include "zemCalcTestUnit.h"

namespace
{
constexpr int kCells = 10000;

// Numbers in even columns, each odd column doubling its left neighbour.
void FillBlock(zemCustomCalcBlock& block, int offset)
{
    block.cells.clear();
    for (int i = 0; i < kCells; ++i)
    {
        zemCustomCalcCell cell;
        cell.row = uint16_t(i / 100);
        cell.column = uint16_t(i % 100);
        if (cell.column % 2 == 0)
        {
            cell.kind = zemCustomCalcCell::KIND_NUMBER;
            cell.text = wxString::Format("%d", i + offset);
        }
        else
        {
            cell.kind = zemCustomCalcCell::KIND_FORMULA;
            cell.text = "=" + zemCustomCalcTestMode::CellName(cell.row, cell.column - 1) + "*2";
        }
        block.cells.push_back(cell);
    }
}

struct Engine
{
    explicit Engine(zemFlowComputer* unit) : engine(&sheet), validation(&engine), emu(&engine)
    {
        engine.SetUnit(unit);
        engine.SetValidation(&validation);
        engine.SetEmuData(&emu);
        validation.SetUnit(unit);
    }
    std::vector<zemCustomCalcCell*> Used()
    {
        std::vector<zemCustomCalcCell*> cells;
        for (size_t i = 0; i < sheet.GetUsedCount(); ++i)
            cells.push_back(&sheet.GetUsedCell(i));
        return cells;
    }
    // The compile pass: checks, compiled list, statements and program text.
    void Compile(zemCustomCalcBlock& block)
    {
        const std::vector<zemCustomCalcCell*> cells = Used();
        engine.SetCodeStale(true);
        if (!engine.ValidateCells(cells) || !engine.CheckCellReferences(cells))
            return;
        engine.CompileAllCells();
        engine.RegenerateCellCode();
        sheet.SetEmulationMode(true);
        engine.BuildScript(&block.script);
        sheet.SetEmulationMode(false);
    }
    zemCustomCalcSheet sheet;
    zemCustomCalcTestMode engine;
    zemCustomCalcValidation validation;
    zemCustomCalcEmuData emu;
};

zemCustomCalcBlock* NewBlock(zemFlowComputer* unit, int offset)
{
    auto* block = dynamic_cast<zemCustomCalcBlock*>(unit->GetSetupData()->CreateBlock(zemMakeTag("CCAL")));
    FillBlock(*block, offset);
    return block;
}
} // namespace

static void BM_CustomCalcPageSwitch(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    zemCalcTestUnit unit;
    std::unique_ptr<zemCustomCalcBlock> sheets[2] = {std::unique_ptr<zemCustomCalcBlock>(NewBlock(unit.Get(), 0)),
                                                     std::unique_ptr<zemCustomCalcBlock>(NewBlock(unit.Get(), 7))};
    Engine page(unit.Get());
    zemCustomCalcViewState view;
    zemCustomCalcLoadSheet(*sheets[0], page.sheet, &page.engine, view);
    // The baseline: the engine compiling the same cells and a bare copy of the records.
    Engine bare(unit.Get());
    for (const zemCustomCalcCell& cell : sheets[0]->cells)
        bare.sheet.PutCell(cell);
    std::unique_ptr<zemCustomCalcBlock> bareBlock(NewBlock(unit.Get(), 0));

    int shown = 0;
    size_t heapFirst = 0, heapLast = 0;
    int switches = 0;
    Clock::duration ours{}, baseline{};
    for (auto _ : state)
    {
        const Clock::time_point t0 = Clock::now();
        zemCustomCalcStoreSheet(page.sheet, &page.engine, *sheets[shown], view, 0, 0);
        page.Compile(*sheets[shown]);
        shown = 1 - shown;
        zemCustomCalcLoadSheet(*sheets[shown], page.sheet, &page.engine, view);
        const Clock::time_point t1 = Clock::now();
        std::vector<zemCustomCalcCell> copy = sheets[shown]->cells;
        benchmark::DoNotOptimize(copy.data());
        bare.Compile(*bareBlock);
        const Clock::time_point t2 = Clock::now();
        ours += t1 - t0;
        baseline += t2 - t1;
        if (++switches == 1)
            heapFirst = zemHeapInUse();
        heapLast = zemHeapInUse();
    }
    state.counters["x_bare"] = baseline.count() > 0 ? double(ours.count()) / double(baseline.count()) : 0;
    state.counters["heap_growth_bytes"] = double(heapLast) - double(heapFirst);
}
BENCHMARK(BM_CustomCalcPageSwitch)->Iterations(100)->Unit(benchmark::kMillisecond);
