// Querying a lane's interval tree beside a linear scan of the same
// activities, for 1/256, 1/16 and all of the recording (goals: 1/256 at least
// 10 times faster, all within 3 times), and the tree's bytes beside the list's.
#include <chrono>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "diagnostics/zemProcessMonData.h"
#include "diagnostics/zemQuadTree.h"

namespace
{
constexpr size_t ACTIVITIES = 100000;

struct Lane
{
    std::vector<std::unique_ptr<zemProcessThreadActivity>> activities;
    std::unique_ptr<zemQuadTree> tree;
    Lane()
    {
        // Short periods 3 ticks apart, the way a busy thread runs.
        for (size_t i = 0; i < ACTIVITIES; ++i)
        {
            auto a = std::make_unique<zemProcessThreadActivity>();
            a->start = uint32_t(i * 3);
            a->end = a->start + 2;
            activities.push_back(std::move(a));
        }
        tree = std::make_unique<zemQuadTree>(0.0, double(activities.back()->start));
        for (int i = 0; i < 4; ++i)
            tree->Split();
        for (const auto& a : activities)
            tree->Insert(a.get());
    }
};

double Seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}
} // namespace

static void BM_ProcessMonQuery(benchmark::State& state)
{
    static Lane lane;
    const double span = double(lane.activities.back()->start);
    const double width = span / double(state.range(0));
    const double from = span * 0.5 - (state.range(0) == 1 ? span * 0.5 : 0);
    const double to = from + width;
    std::vector<const zemProcessThreadActivity*> result;
    result.reserve(ACTIVITIES);
    double treeTime = 0, scanTime = 0;
    size_t found = 0;
    for (auto _ : state)
    {
        auto t0 = std::chrono::steady_clock::now();
        result.clear();
        lane.tree->Query(from, to, result);
        const double t = Seconds(t0);
        treeTime += t;
        found = result.size();
        benchmark::DoNotOptimize(result.data());

        t0 = std::chrono::steady_clock::now();
        result.clear();
        for (const auto& a : lane.activities)
            if (!(from > double(a->end) || double(a->start) > to))
                result.push_back(a.get());
        scanTime += Seconds(t0);
        benchmark::DoNotOptimize(result.data());
        state.SetIterationTime(t);
    }
    state.counters["found"] = double(found);
    state.counters["scan_over_tree"] = treeTime > 0 ? scanTime / treeTime : 0;
    state.counters["tree_bytes_over_list"] =
        double(lane.tree->GetMemoryUse()) / double(ACTIVITIES * sizeof(zemProcessThreadActivity*));
}
BENCHMARK(BM_ProcessMonQuery)->Arg(256)->Arg(16)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
