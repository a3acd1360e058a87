#pragma once

// What the benchmarks of this folder share: the wall time of a side, the skip
// where no display is there, and the figures a side is reported by.

#include <algorithm>
#include <chrono>
#include <cstdint>

#include <benchmark/benchmark.h>
#include <wx/app.h>

inline double zemSecondsSince(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Benchmarks that open windows skip, saying so, where wx runs without a display.
inline bool zemBenchHasDisplay(benchmark::State& state)
{
    if (wxTheApp && wxTheApp->IsGUI())
        return true;
    state.SkipWithError("needs a display");
    return false;
}

// The bare side's milliseconds an iteration, and ours as a ratio to it.
inline void zemBenchReportRatio(benchmark::State& state, double ours, double bare, const char* ratio = "ratio")
{
    state.counters["bare_ms"] = bare * 1e3 / double(std::max<int64_t>(1, int64_t(state.iterations())));
    state.counters[ratio] = bare > 0 ? ours / bare : 0;
}
