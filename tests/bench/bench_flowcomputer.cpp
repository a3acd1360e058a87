#include <benchmark/benchmark.h>

#include "unit/zemFlowComputer.h"

// Every unit the host creates registers the whole built-in dictionary.
static void BM_FlowComputer_Construct(benchmark::State& state)
{
    for (auto _ : state)
    {
        auto* unit = new zemFlowComputer();
        benchmark::DoNotOptimize(unit);
        unit->Release();
    }
}
BENCHMARK(BM_FlowComputer_Construct)->Unit(benchmark::kMillisecond);

// Every label and status text of the id widgets goes through this lookup.
static void BM_FlowComputer_TranslatedText(benchmark::State& state)
{
    zemFlowComputer unit;
    uint32_t id = 1;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(unit.GetTranslatedText(id, false));
        id = id % 6716 + 1;
    }
}
BENCHMARK(BM_FlowComputer_TranslatedText);
