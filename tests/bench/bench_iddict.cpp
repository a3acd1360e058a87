/*
 * Times building and searching the id dictionary and the text table against plain standard
 * containers doing comparable work. One small table, made once, supplies the rows, registration
 * steps and names for the dictionary benchmarks. In each iteration the bare version runs first and
 * the real one second, split by three clock readings, and only the second span is reported as the
 * iteration's time. The sums of both spans give the x_bare counter.
 */
#include <chrono>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>

#include "common/files/zemTextCodec.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemTextTable.h"

namespace
{
// A small dictionary: 200 plain ids and a group of 10 ids repeated for 20 streams.
struct SmallTable
{
    // A deque leaves its elements in place when it grows at the end, so the character pointers
    // stored in the rows stay valid. A vector could move short strings along with their inline
    // buffers.
    std::deque<std::u16string> texts;
    std::vector<zemIdDefinition> rows;
    std::vector<zemRegistrationStep> steps;
    std::vector<wxString> names;

    // Widens the text character by character, which is right for ASCII only, and returns a pointer
    // that lives as long as this table.
    const char16_t* Keep(const std::string& s)
    {
        texts.emplace_back(s.begin(), s.end());
        return texts.back().c_str();
    }

    SmallTable()
    {
        rows.reserve(210);
        for (uint32_t n = 1; n <= 210; ++n)
        {
            zemIdDefinition d{};
            d.type = ZEM_TYPE_DOUBLE;
            d.elementCount = 1;
            // The ten repeated ids take 8 bytes each, so one stream's copy spans 80 bytes. Plain
            // ids have no stride.
            d.streamStride = n > 200 ? 80 : 0;
            d.idNumber = n;
            const std::string name = "id_bench_" + std::to_string(n);
            d.uniqueName = Keep(name);
            d.offset = 8 * n;
            d.dimensionName = Keep(n > 200 ? "MAX_STREAMS" : "1");
            d.displayName = Keep("Bench " + std::to_string(n));
            d.dataArea = Keep("active_data");
            d.elementSize = 8;
            rows.push_back(d);
            // A repeated id is looked up through one of its stream copies, for example
            // "id_bench_205[7]"; the index must stay below the 20 streams registered.
            names.push_back(n > 200 ? wxString(name + "[7]") : wxString(name));
        }
        // The steps point into rows, so they are made only after the last row has been added.
        steps.push_back({zemRegistrationOp::AddGroup, u"Plain", nullptr, 0});
        for (size_t i = 0; i < 200; ++i)
            steps.push_back({zemRegistrationOp::AddId, nullptr, &rows[i], 0});
        steps.push_back({zemRegistrationOp::EndGroup, nullptr, nullptr, 0});
        steps.push_back({zemRegistrationOp::AddGroup, u"Stream", nullptr, 0});
        for (size_t i = 200; i < 210; ++i)
            steps.push_back({zemRegistrationOp::AddId, nullptr, &rows[i], 0});
        // The group just described is repeated for 20 streams, the same count that BareDictionary
        // writes out by hand: 200 plain entries and 200 stream copies.
        steps.push_back({zemRegistrationOp::RepeatGroup, nullptr, nullptr, 20});
        steps.push_back({zemRegistrationOp::FinishRegistration, nullptr, nullptr, 0});
    }
};

SmallTable& Table()
{
    // Built on the first call and then shared. The table holds pointers into itself, so it is
    // handed out by reference and must not be copied.
    static SmallTable table;
    return table;
}
} // namespace

namespace
{
using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// What a bare dictionary of the same rows holds: one record per id (and per
// stream copy of the repeated group), a map by key and a map by name.
struct BareDictionary
{
    struct Entry
    {
        const zemIdDefinition* row;
        std::u16string name;
        uint32_t key;
    };
    std::vector<Entry> entries;
    std::unordered_map<uint32_t, const Entry*> byKey;
    std::unordered_map<std::u16string, const Entry*> byName;

    explicit BareDictionary(const SmallTable& t)
    {
        // Reserves the exact final count of 400, so the entries are never reallocated while they
        // are added.
        entries.reserve(200 + 10 * 20);
        for (size_t i = 0; i < 200; ++i)
            entries.push_back({&t.rows[i], t.rows[i].uniqueName, t.rows[i].idNumber << 16});
        for (uint32_t stream = 0; stream < 20; ++stream)
            for (size_t i = 200; i < 210; ++i)
            {
                const std::string index = "[" + std::to_string(stream) + "]";
                // The top bit marks a stream copy, the id number sits above the low 16 bits and
                // the stream fills them: id 205 in stream 7 has key 0x80CD0007, while plain id 5
                // has 0x00050000.
                entries.push_back({&t.rows[i], t.rows[i].uniqueName + std::u16string(index.begin(), index.end()),
                                   0x80000000u | t.rows[i].idNumber << 16 | stream});
            }
        // The maps store addresses of entries, so they are filled only once the vector is
        // complete.
        byKey.reserve(entries.size());
        byName.reserve(entries.size());
        for (const Entry& e : entries)
        {
            byKey.emplace(e.key, &e);
            byName.emplace(e.name, &e);
        }
    }
    // Tries the stream copy first and then the plain id. Number 5 with element 3 misses 0x80050003
    // and finds 0x00050000, so a plain id answers for whatever element is asked. A repeated id
    // with a stream of 20 or more gives null.
    const Entry* Find(uint16_t number, uint16_t element) const
    {
        auto it = byKey.find(0x80000000u | uint32_t(number) << 16 | element);
        if (it == byKey.end())
            it = byKey.find(uint32_t(number) << 16);
        return it == byKey.end() ? nullptr : it->second;
    }
};
} // namespace

// Each benchmark runs a bare baseline of the same work in the same
// iteration; x_bare is our time over the bare one's (goal at most 2).
static void BM_IdDictBuildSmall(benchmark::State& state)
{
    SmallTable& t = Table();
    double ours = 0, baseline = 0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        {
            // The block makes the destructor part of the timed span; the manager below is treated
            // alike, so both sides pay for building and tearing down.
            BareDictionary bare(t);
            benchmark::DoNotOptimize(bare.entries.data());
        }
        const auto middle = Clock::now();
        {
            zemFCIdManager m;
            m.Register(t.steps.data(), t.steps.size());
            benchmark::DoNotOptimize(m.GetIdPoolCount());
        }
        const auto end = Clock::now();
        baseline += Seconds(start, middle);
        ours += Seconds(middle, end);
        state.SetIterationTime(Seconds(middle, end));
    }
    // A ratio of the summed times, not a mean of ratios; 0 stands for a baseline that took no
    // measurable time.
    state.counters["x_bare"] = baseline > 0 ? ours / baseline : 0;
}
BENCHMARK(BM_IdDictBuildSmall)->UseManualTime()->Unit(benchmark::kMillisecond);

static void BM_IdDictLookupByName100k(benchmark::State& state)
{
    SmallTable& t = Table();
    zemFCIdManager m;
    m.Register(t.steps.data(), t.steps.size());
    // Uses the same wxString keys as the real lookup, so neither side has to convert the text. The
    // stored addresses point into the shared table, which outlives the map.
    std::unordered_map<wxString, const void*, wxStringHash, wxStringEqual> bare;
    for (const wxString& name : t.names)
        bare.emplace(name, &name);
    double ours = 0, baseline = 0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        // Both loops walk the names in the same order, so they ask for the same mix: 200 plain
        // names to 10 stream names in each round of 210.
        for (int i = 0; i < 100000; ++i)
            benchmark::DoNotOptimize(bare.find(t.names[size_t(i) % t.names.size()]));
        const auto middle = Clock::now();
        for (int i = 0; i < 100000; ++i)
            benchmark::DoNotOptimize(m.FindByName(t.names[size_t(i) % t.names.size()], false));
        const auto end = Clock::now();
        baseline += Seconds(start, middle);
        ours += Seconds(middle, end);
        state.SetIterationTime(Seconds(middle, end));
    }
    state.counters["x_bare"] = baseline > 0 ? ours / baseline : 0;
}
BENCHMARK(BM_IdDictLookupByName100k)->UseManualTime()->Unit(benchmark::kMillisecond);

static void BM_IdDictLookupByNumber100k(benchmark::State& state)
{
    SmallTable& t = Table();
    zemFCIdManager m;
    m.Register(t.steps.data(), t.steps.size());
    const BareDictionary bare(t);
    double ours = 0, baseline = 0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        // The element stays below 20, so no lookup misses. Numbers 201 to 210 meet elements 0 to 9
        // in one round and 10 to 19 in the next, while plain numbers take the fallback path in
        // Find.
        for (int i = 0; i < 100000; ++i)
            benchmark::DoNotOptimize(bare.Find(uint16_t(1 + i % 210), uint16_t(i % 20)));
        const auto middle = Clock::now();
        for (int i = 0; i < 100000; ++i)
            benchmark::DoNotOptimize(m.FindById(uint16_t(1 + i % 210), uint16_t(i % 20)));
        const auto end = Clock::now();
        baseline += Seconds(start, middle);
        ours += Seconds(middle, end);
        state.SetIterationTime(Seconds(middle, end));
    }
    state.counters["x_bare"] = baseline > 0 ? ours / baseline : 0;
}
BENCHMARK(BM_IdDictLookupByNumber100k)->UseManualTime()->Unit(benchmark::kMillisecond);

// The text table beside a bare map of the same 6,716 symbols.
static void BM_TextTableBuild(benchmark::State& state)
{
    // The symbols are read out and converted before the clock starts, so the bare map is charged
    // only for storing them. Text ids start at 1 and run up to COUNT inclusive.
    std::vector<std::pair<std::u16string, int32_t>> symbols;
    {
        zemTextTable table;
        for (uint32_t id = 1; id <= zemTextTable::COUNT; ++id)
        {
            const wxString symbol = table.GetSymbol(id);
            symbols.emplace_back(zemToUtf16(symbol), int32_t(id));
        }
    }
    double ours = 0, baseline = 0;
    for (auto _ : state)
    {
        const auto start = Clock::now();
        {
            std::unordered_map<std::u16string, int32_t> bare;
            bare.reserve(symbols.size());
            for (const auto& s : symbols)
                bare.emplace(s.first, s.second);
            benchmark::DoNotOptimize(bare.size());
        }
        const auto middle = Clock::now();
        {
            // One search by symbol follows the construction, so an index made on first use would
            // be counted as well.
            zemTextTable table;
            benchmark::DoNotOptimize(table.FindTextId("TXT_Yes"));
        }
        const auto end = Clock::now();
        baseline += Seconds(start, middle);
        ours += Seconds(middle, end);
        state.SetIterationTime(Seconds(middle, end));
    }
    state.counters["x_bare"] = baseline > 0 ? ours / baseline : 0;
}
BENCHMARK(BM_TextTableBuild)->UseManualTime()->Unit(benchmark::kMillisecond);
