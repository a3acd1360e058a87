#include <malloc.h>

#include <benchmark/benchmark.h>

#include "unit/zemFCIdManager.h"

// Building a unit's dictionary of all built-in ids: the time per build and
// the heap it keeps (bytes in use after the build less before it).
static void BM_IdTableBuildAll(benchmark::State& state)
{
    double bytes = 0;
    for (auto _ : state)
    {
        const size_t before = mallinfo2().uordblks;
        zemFCIdManager m;
        m.RegisterBuiltInIds();
        const size_t after = mallinfo2().uordblks;
        bytes = double(after) - double(before);
        benchmark::DoNotOptimize(m.GetIdPoolCount());
    }
    state.counters["heap_bytes"] = benchmark::Counter(bytes, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
}
BENCHMARK(BM_IdTableBuildAll)->Unit(benchmark::kMillisecond);
