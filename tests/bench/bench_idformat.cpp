/*
 * Times word searches and a full collection over a made-up dictionary of 3,000 ids. One word list
 * supplies the labels, the unique names and the queries, so the searches have matches to find. The
 * dictionary is built and indexed once, on first use and before the timed loops, and both
 * benchmarks share it.
 */
#include <deque>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "ids/zemFCIdManager.h"
#include "ids/zemIdLists.h"
#include "ids/zemIdSearch.h"

namespace
{
const char* const kWords[] = {"flow",   "pressure", "temperature", "sensor", "value",  "alarm",  "stream",
                              "volume", "mass",     "energy",      "meter",  "input",  "output", "limit",
                              "hi",     "lo",       "total",       "rate",   "status", "density"};
constexpr size_t WORD_COUNT = sizeof kWords / sizeof kWords[0];

// Labels of three words picked by rule from the id number.
class BenchUnit : public zemIdTextSource
{
public:
    // The three divisors make neighbouring ids differ in the first word and change the others more
    // slowly. Id 100 picks words 0, 14 and 2, giving "flow hi temperature".
    wxString GetTranslatedText(uint32_t id) override
    {
        return wxString::Format("%s %s %s", kWords[id % WORD_COUNT], kWords[(id / 7) % WORD_COUNT],
                                kWords[(id / 49) % WORD_COUNT]);
    }
    bool GetCustomText(uint32_t, wxString&) override { return false; }
};

// 150 groups of 20 ids: 3,000 ids.
struct BenchDictionary
{
    // Growing a deque at the end does not move its strings, so the pointers given to the
    // definitions stay valid.
    std::deque<std::u16string> texts;
    // Members are built in the order declared: the manager takes the unit's address and the lists
    // take the manager, so this order must be kept.
    BenchUnit unit;
    zemFCIdManager manager{&unit};
    zemIdLists lists{manager};

    const char16_t* Keep(const std::string& s)
    {
        texts.emplace_back(s.begin(), s.end());
        return texts.back().c_str();
    }

    BenchDictionary()
    {
        uint32_t n = 1;
        for (int g = 0; g < 150; ++g)
        {
            manager.AddGroup(wxString::Format("Group %d", g));
            for (int i = 0; i < 20; ++i, ++n)
            {
                zemIdDefinition d{};
                d.type = ZEM_TYPE_DOUBLE;
                d.elementCount = 1;
                d.idNumber = n;
                d.uniqueName = Keep("id_bench_" + std::string(kWords[n % WORD_COUNT]) + "_" + std::to_string(n));
                d.labelTextId = n;
                d.displayFormat = 7;
                d.flagsLow = 1u << (n % 8);
                d.dimensionName = Keep("1");
                d.displayName = Keep("Bench " + std::to_string(n));
                d.dataArea = Keep("preset_data");
                d.elementSize = 8;
                manager.AddId(d);
            }
            manager.EndGroup();
        }
        // The index is built once, after the last id is in, so that it covers the whole
        // dictionary.
        lists.RebuildSearchIndex();
    }
};

BenchDictionary& Dictionary()
{
    static BenchDictionary dictionary;
    return dictionary;
}
} // namespace

static void BM_IdSearchTwoWords10k(benchmark::State& state)
{
    BenchDictionary& d = Dictionary();
    std::vector<wxString> queries;
    // The two words of a query always differ, because their positions i and 3i + 1 are an odd
    // distance apart. Query 5 is "alarm total".
    for (size_t i = 0; i < 64; ++i)
        queries.push_back(wxString(kWords[i % WORD_COUNT]) + " " + kWords[(i * 3 + 1) % WORD_COUNT]);
    zemIdSearchIndex& index = *d.lists.GetSearchIndex();
    // One iteration is 10,000 searches. The number of queries is even, so a given query gets the
    // same last argument each time it comes round.
    for (auto _ : state)
        for (int i = 0; i < 10000; ++i)
            benchmark::DoNotOptimize(index.Search(queries[size_t(i) % queries.size()], nullptr, i % 2 == 0).size());
}
BENCHMARK(BM_IdSearchTwoWords10k)->Unit(benchmark::kMillisecond);

static void BM_IdCollectAllInTreeOrder(benchmark::State& state)
{
    BenchDictionary& d = Dictionary();
    // Here an iteration is a single collection, so the reported time is the cost of one call.
    for (auto _ : state)
        benchmark::DoNotOptimize(d.lists.CollectIds({0xFFFFFFFF, 0xFFFFFFFF, 0, 0}, "").size());
}
BENCHMARK(BM_IdCollectAllInTreeOrder)->Unit(benchmark::kMicrosecond);
