#include <chrono>
#include <vector>

#include <benchmark/benchmark.h>

#include "customcalc/testmode/zemCustomCalcEmuData.h"
#include "customcalc/testmode/zemCustomCalcLogBlocks.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcSheet.h"

namespace
{
constexpr size_t LOG_RECORDS = 100000;
constexpr uint16_t BLOCK_RECORDS = 500;

// A one-minute log of 100,000 records of four values and a block of its
// last 500 records, filled once.
struct Logged
{
    Logged()
    {
        zemCustomCalcEmuLog log;
        log.logSetupName = "Minute Log";
        log.interval = 2;
        log.records.reserve(LOG_RECORDS + 100000);
        testMode.EmulatedLogs().push_back(log);
        for (size_t i = 0; i < LOG_RECORDS; ++i)
            Add();
        zemCustomCalcLogBlock block;
        block.name = "Minute Log";
        block.recordCount = BLOCK_RECORDS;
        block.rows = BLOCK_RECORDS + 1u;
        block.columns = 5;
        block.ids = {0, 1, 2, 3};
        sheet.LogBlocks().push_back(block);
        logBlocks.RefreshLogBlock(sheet.LogBlocks()[0]);
    }
    void Add()
    {
        zemCustomCalcEmuLogRecord record;
        record.recordNumber = ++counter;
        zemCustomCalcEmuData::SetRecordTime(record, clock);
        clock = zemCustomCalcEmuData::AddMinutes(clock, 1);
        const double v = counter;
        record.values = {v, v + 1, v + 2, v + 3};
        testMode.EmulatedLogs()[0].records.push_back(std::move(record));
    }

    zemCustomCalcSheet sheet;
    zemCustomCalcTestMode testMode{&sheet};
    zemCustomCalcEmuData emuData{&testMode};
    zemCustomCalcLogBlocks logBlocks{sheet, testMode, emuData};
    zemCustomCalcTimeDate clock;
    uint32_t counter = 0;
};

Logged& TheLog()
{
    static Logged logged;
    return logged;
}

// The bare work a refresh stands beside: copying the 500 newest records.
size_t BareCopy(const zemCustomCalcEmuLog& log, std::vector<zemCustomCalcEmuLogRecord>& out)
{
    out.assign(log.records.end() - BLOCK_RECORDS, log.records.end());
    return out.size();
}

// Each iteration, after `prepare`: the bare copy, then `ours`; x_bare is our
// time over the copy's.
template <typename Prepare, typename Ours> void BesideBareCopy(benchmark::State& state, Prepare&& prepare, Ours&& ours)
{
    Logged& l = TheLog();
    std::vector<zemCustomCalcEmuLogRecord> copy;
    double oursTime = 0, baseline = 0;
    for (auto _ : state)
    {
        prepare();
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(BareCopy(l.testMode.EmulatedLogs()[0], copy));
        auto middle = std::chrono::steady_clock::now();
        ours();
        auto end = std::chrono::steady_clock::now();
        baseline += std::chrono::duration<double>(middle - start).count();
        oursTime += std::chrono::duration<double>(end - middle).count();
    }
    state.counters["x_bare"] = baseline > 0 ? oursTime / baseline : 0;
}
} // namespace

// Refreshing the block after each emulation run (one new record) beside a
// bare copy of its 500 records; x_bare is our time over the copy's (goal
// at most 2).
static void BM_LogBlockRefresh(benchmark::State& state)
{
    Logged& l = TheLog();
    BesideBareCopy(
        state, [&] { l.Add(); }, [&] { l.logBlocks.RefreshLogBlock(l.sheet.LogBlocks()[0]); });
}
BENCHMARK(BM_LogBlockRefresh)->Unit(benchmark::kMicrosecond);

// Filling the block from scratch (every row formatted again) beside the
// same bare copy; x_bare as above.
static void BM_LogBlockFill(benchmark::State& state)
{
    Logged& l = TheLog();
    BesideBareCopy(
        state, [] {}, [&] { l.logBlocks.FillLogBlock(l.sheet.LogBlocks()[0]); });
}
BENCHMARK(BM_LogBlockFill)->Unit(benchmark::kMicrosecond);
