#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "customcalc/zemCustomCalcSheet.h"
#include "zemBenchMemory.h"

namespace
{
void FillSheet(zemCustomCalcSheet& sheet, int cells)
{
    for (int i = 0; i < cells; ++i)
        sheet.CreateCell(i / 1000, i % 1000);
}
} // namespace

// The heap an empty sheet holds (the goal: kilobytes, not the 8 MB of a
// full position table nor room reserved for a million records).
static void BM_CustomCalcSheetEmpty(benchmark::State& state)
{
    double bytes = 0;
    for (auto _ : state)
    {
        const size_t before = zemHeapInUse();
        auto sheet = std::make_unique<zemCustomCalcSheet>();
        bytes = double(zemHeapInUse() - before);
        benchmark::DoNotOptimize(sheet.get());
    }
    state.counters["heap_bytes"] = bytes;
}
BENCHMARK(BM_CustomCalcSheetEmpty)->Iterations(20);

// Heap per used cell of a sheet of n cells beside a bare vector holding the
// same n records; x_bare is the ratio (goal at most 2).
static void BM_CustomCalcSheetHeapPerCell(benchmark::State& state)
{
    const int cells = int(state.range(0));
    double ours = 0, bare = 0;
    for (auto _ : state)
    {
        size_t before = zemHeapInUse();
        {
            std::vector<zemCustomCalcCell> records;
            records.reserve(size_t(cells));
            for (int i = 0; i < cells; ++i)
            {
                records.emplace_back();
                records.back().row = uint16_t(i / 1000);
                records.back().column = uint16_t(i % 1000);
            }
            bare = double(zemHeapInUse() - before);
            benchmark::DoNotOptimize(records.data());
        }
        before = zemHeapInUse();
        auto sheet = std::make_unique<zemCustomCalcSheet>();
        FillSheet(*sheet, cells);
        ours = double(zemHeapInUse() - before);
        benchmark::DoNotOptimize(sheet.get());
    }
    state.counters["bytes_per_cell"] = ours / cells;
    state.counters["bare_bytes_per_cell"] = bare / cells;
    state.counters["x_bare"] = bare > 0 ? ours / bare : 0;
}
BENCHMARK(BM_CustomCalcSheetHeapPerCell)->Arg(10000)->Arg(1000000)->Iterations(2)->Unit(benchmark::kMillisecond);

// Reads at random positions of a full sheet beside a bare flat array of a
// million pointers read at the same positions; x_bare is our time over the
// array's (goal at most 2).
static void BM_CustomCalcSheetRandomReads(benchmark::State& state)
{
    zemCustomCalcSheet sheet;
    FillSheet(sheet, 1000000);
    std::vector<zemCustomCalcCell*> flat(1000000);
    for (size_t i = 0; i < sheet.GetUsedCount(); ++i)
    {
        zemCustomCalcCell& cell = sheet.GetUsedCell(i);
        flat[size_t(cell.row) * 1000 + cell.column] = &cell;
    }
    std::mt19937 random(7);
    std::vector<std::pair<int, int>> positions(100000);
    for (auto& p : positions)
        p = {int(random() % 1000), int(random() % 1000)};
    double ours = 0, baseline = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        for (const auto& p : positions)
            benchmark::DoNotOptimize(flat[size_t(p.first) * 1000 + size_t(p.second)]);
        auto middle = std::chrono::steady_clock::now();
        for (const auto& p : positions)
            benchmark::DoNotOptimize(sheet.GetCell(p.first, p.second));
        auto end = std::chrono::steady_clock::now();
        baseline += std::chrono::duration<double>(middle - start).count();
        ours += std::chrono::duration<double>(end - middle).count();
    }
    state.counters["x_bare"] = baseline > 0 ? ours / baseline : 0;
}
BENCHMARK(BM_CustomCalcSheetRandomReads)->Unit(benchmark::kMicrosecond);
