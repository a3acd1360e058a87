#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include <malloc.h>

#include <benchmark/benchmark.h>

#include "customcalc/zemCustomCalcEmuConfigRules.h"
#include "customcalc/zemCustomCalcEmuData.h"
#include "customcalc/zemCustomCalcTestMode.h"

// The peak of what operator new holds, from a marked moment on: the heap
// figures of the allocator give what is held now, not the highest point
// within a call.
namespace
{
std::atomic<long long> g_held{0};
std::atomic<long long> g_peak{0};
// Only while a mark is set: the other benchmarks pay one relaxed load.
std::atomic<bool> g_counting{false};

void Note(long long delta)
{
    if (!g_counting.load(std::memory_order_relaxed))
        return;
    const long long now = g_held.fetch_add(delta) + delta;
    long long peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now))
    {
    }
}

// Bytes above what is held at the mark that the highest point reached.
struct PeakMark
{
    PeakMark() : start(g_held.load())
    {
        g_peak.store(start);
        g_counting.store(true);
    }
    ~PeakMark() { g_counting.store(false); }
    long long Peak() const { return g_peak.load() - start; }
    long long start;
};
} // namespace

void* operator new(size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    Note((long long)malloc_usable_size(p));
    return p;
}

void operator delete(void* p) noexcept
{
    if (!p)
        return;
    Note(-(long long)malloc_usable_size(p));
    std::free(p);
}

void operator delete(void* p, size_t) noexcept
{
    operator delete(p);
}

namespace
{
constexpr uint32_t LOG_RECORDS = 1000;

zemCustomCalcEmuLog MinuteLog()
{
    zemCustomCalcEmuLog log;
    log.logSetupName = "Minute Log";
    log.interval = 2;
    log.maxRecords = LOG_RECORDS;
    log.columnNames = {"Flow", "Temp", "Pressure"};
    log.columnSettings.resize(3);
    log.columnValues = {1, 2, 3};
    return log;
}
} // namespace

// "Generate" with "1 Year" on a 1-minute log of 1,000 records beside a bare
// vector of the 1,000 records it ends with; x_bare_peak is our peak heap
// over the bare vector's (goal at most 1.2).
static void BM_EmuLogGenerate(benchmark::State& state)
{
    zemCustomCalcTimeDate clock;
    clock.day = 31;
    clock.month = 12;
    clock.year = 24;
    double ours = 0, bare = 0;
    for (auto _ : state)
    {
        {
            PeakMark mark;
            std::vector<zemCustomCalcEmuLogRecord> records;
            records.reserve(LOG_RECORDS);
            for (uint32_t i = 0; i < LOG_RECORDS; ++i)
            {
                zemCustomCalcEmuLogRecord record;
                record.recordNumber = i + 1;
                record.values = {1, 2, 3};
                records.push_back(std::move(record));
            }
            benchmark::DoNotOptimize(records.data());
            bare = double(mark.Peak());
        }
        zemCustomCalcTestMode testMode;
        zemCustomCalcEmuData data(&testMode);
        testMode.EmulatedLogs().push_back(MinuteLog());
        data.SetTimeDate(clock);
        PeakMark mark;
        benchmark::DoNotOptimize(zemEmuConfigRules::RegenerateLogs(data, zemEmuConfigRules::PeriodOfChoice(16)));
        ours = double(mark.Peak());
        if (testMode.EmulatedLogs()[0].records.size() != LOG_RECORDS)
            state.SkipWithError("the log does not hold its 1,000 records");
    }
    state.counters["x_bare_peak"] = bare > 0 ? ours / bare : 0;
}
BENCHMARK(BM_EmuLogGenerate)->Unit(benchmark::kMillisecond);
