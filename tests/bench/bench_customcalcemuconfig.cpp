/*
 * Measures what it costs to generate records for an emulated log, once in peak heap and once in
 * time. Each iteration first does the bare work of building the same number of records by hand,
 * then sets up a fresh test mode holding one log and runs the real generation on it. The result is
 * reported as a ratio of the two, and a run that leaves a different number of records is marked as
 * an error.
 */
#include <chrono>
#include <vector>

#include <benchmark/benchmark.h>

#include "customcalc/sheet/rules/zemCustomCalcEmuConfigRules.h"
#include "customcalc/testmode/zemCustomCalcEmuData.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "zemBenchPeakHeap.h"

namespace
{
// Serves as both the log's record limit and the bare loops' count, so the two sides of a ratio
// hold equally many records.
constexpr uint32_t LOG_RECORDS = 1000;

zemCustomCalcEmuLog MinuteLog()
{
    zemCustomCalcEmuLog log;
    log.logSetupName = "Minute Log";
    log.interval = 2;
    log.maxRecords = LOG_RECORDS;
    log.columnNames = {"Flow", "Temp", "Pressure"};
    // One settings entry for each column name; the year benchmark indexes them directly.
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
            // The inner scope frees the bare records before our own mark is set, so they cannot
            // count towards our peak.
            zemPeakHeapMark mark;
            std::vector<zemCustomCalcEmuLogRecord> records;
            // Without this, regrowth would briefly hold two buffers and raise the bare peak.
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
        // Set after the log and its owners are made, so only what the generation allocates on top
        // counts.
        zemPeakHeapMark mark;
        benchmark::DoNotOptimize(zemEmuConfigRules::RegenerateLogs(data, zemEmuConfigRules::PeriodOfChoice(16)));
        // Overwritten on each pass, so the counter shows the last iteration and not a mean.
        ours = double(mark.Peak());
        if (testMode.EmulatedLogs()[0].records.size() != LOG_RECORDS)
            state.SkipWithError("the log does not hold its 1,000 records");
    }
    state.counters["x_bare_peak"] = bare > 0 ? ours / bare : 0;
}
BENCHMARK(BM_EmuLogGenerate)->Unit(benchmark::kMillisecond);

// A 1-second log of 1,000 records with moving columns, the clock moved a
// year on, beside a bare loop that makes the 1,000 records it ends with;
// x_bare is our time over the bare loop's.
static void BM_EmuLogYearOfSeconds(benchmark::State& state)
{
    zemCustomCalcTimeDate start, clock;
    start.year = 24;
    clock.year = 25;
    double ours = 0, bare = 0;
    for (auto _ : state)
    {
        const auto bareStart = std::chrono::steady_clock::now();
        {
            std::vector<zemCustomCalcEmuLogRecord> records;
            double value = 0;
            for (uint32_t i = 0; i < LOG_RECORDS; ++i)
            {
                zemCustomCalcEmuLogRecord record;
                record.recordNumber = i + 1;
                value += 1;
                record.values = {value, value, value};
                records.push_back(std::move(record));
            }
            benchmark::DoNotOptimize(records.data());
        }
        // Read after the scope closes, so freeing the records is part of the bare time.
        bare += std::chrono::duration<double>(std::chrono::steady_clock::now() - bareStart).count();

        zemCustomCalcTestMode testMode;
        zemCustomCalcEmuData data(&testMode);
        zemCustomCalcEmuLog log = MinuteLog();
        log.interval = 1;
        for (zemCustomCalcEmuValueSettings& s : log.columnSettings)
            s.isStatic = false;
        log.columnSettings[0].stepHigh = log.columnSettings[0].stepLow = 1;
        log.columnSettings[1].limitMode = zemCustomCalcEmuValueSettings::LIMIT_ROLL_OVER;
        log.columnSettings[1].upperLimit = 60;
        log.columnSettings[1].lowerLimit = 0;
        // With the clock a year later, some 31.5 million one-second steps lie between, yet only
        // 1,000 records stay.
        zemCustomCalcEmuData::ToBytes(start, log.lastRecordTime);
        // The log is copied in, so its settings must be complete by here.
        testMode.EmulatedLogs().push_back(log);
        data.SetGenerateLogRecords(true);
        data.SetTimeDate(clock);
        const auto ourStart = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(data.GenerateLogRecords());
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - ourStart).count();
        if (testMode.EmulatedLogs()[0].records.size() != LOG_RECORDS)
            state.SkipWithError("the log does not hold its 1,000 records");
    }
    state.counters["x_bare"] = bare > 0 ? ours / bare : 0;
}
BENCHMARK(BM_EmuLogYearOfSeconds)->Unit(benchmark::kMillisecond);
