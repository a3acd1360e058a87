#include <malloc.h>

#include <chrono>

#include <string>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>

#include "ids/zemFCIdManager.h"

namespace
{
// Heap in use: the arena and the blocks mapped on their own.
double HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks) + double(info.hblkhd);
}

// The names of every built-in id, as a caller holds them.
const std::vector<wxString>& BuiltInNames()
{
    static const std::vector<wxString> names = [] {
        zemFCIdManager m;
        m.RegisterBuiltInIds();
        std::vector<wxString> all;
        for (size_t i = 0; i < m.GetIdPoolCount(); ++i)
            all.push_back(m.GetIdPool()[i].GetUniqueName());
        return all;
    }();
    return names;
}
} // namespace

// Building a unit's dictionary of all built-in ids: the time per build and
// the heap it keeps (bytes in use after the build less before it), beside
// the bytes of the table it is built from (rows and their texts);
// heap_x_table is their ratio (goal at most 2).
static void BM_IdTableBuildAll(benchmark::State& state)
{
    double bytes = 0;
    for (auto _ : state)
    {
        const double before = HeapInUse();
        zemFCIdManager m;
        m.RegisterBuiltInIds();
        bytes = HeapInUse() - before;
        benchmark::DoNotOptimize(m.GetIdPoolCount());
    }
    const double table = double(zemBuiltInIdTableBytes());
    state.counters["heap_bytes"] =
        benchmark::Counter(bytes, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
    state.counters["table_bytes"] =
        benchmark::Counter(table, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
    state.counters["heap_x_table"] = table > 0 ? bytes / table : 0;
}
BENCHMARK(BM_IdTableBuildAll)->Unit(benchmark::kMillisecond);

// Every built-in name looked up once per round, beside a bare hash map of
// the same names run in the same iteration; x_bare is our time over the
// bare map's (goal at most 2).
static void BM_IdTableLookupByName(benchmark::State& state)
{
    const std::vector<wxString>& names = BuiltInNames();
    zemFCIdManager m;
    m.RegisterBuiltInIds();
    std::unordered_map<wxString, const void*, wxStringHash, wxStringEqual> bare;
    for (const wxString& name : names)
        bare.emplace(name, &name);
    double ours = 0, baseline = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        for (const wxString& name : names)
            benchmark::DoNotOptimize(bare.find(name));
        auto middle = std::chrono::steady_clock::now();
        for (const wxString& name : names)
            benchmark::DoNotOptimize(m.FindByName(name, false));
        auto end = std::chrono::steady_clock::now();
        baseline += std::chrono::duration<double>(middle - start).count();
        const double round = std::chrono::duration<double>(end - middle).count();
        ours += round;
        state.SetIterationTime(round);
    }
    state.counters["names"] = double(names.size());
    state.counters["x_bare"] = baseline > 0 ? ours / baseline : 0;
}
BENCHMARK(BM_IdTableLookupByName)->UseManualTime()->Unit(benchmark::kMicrosecond);
