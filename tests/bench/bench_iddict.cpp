#include <deque>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "ids/zemFCIdManager.h"
#include "ids/zemTextTable.h"

namespace
{
// A small dictionary: 200 plain ids and a group of 10 ids repeated for 20 streams.
struct SmallTable
{
    std::deque<std::u16string> texts;
    std::vector<zemIdDefinition> rows;
    std::vector<zemRegistrationStep> steps;
    std::vector<wxString> names;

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
            names.push_back(n > 200 ? wxString(name + "[7]") : wxString(name));
        }
        steps.push_back({zemRegistrationOp::AddGroup, u"Plain", nullptr, 0});
        for (size_t i = 0; i < 200; ++i)
            steps.push_back({zemRegistrationOp::AddId, nullptr, &rows[i], 0});
        steps.push_back({zemRegistrationOp::EndGroup, nullptr, nullptr, 0});
        steps.push_back({zemRegistrationOp::AddGroup, u"Stream", nullptr, 0});
        for (size_t i = 200; i < 210; ++i)
            steps.push_back({zemRegistrationOp::AddId, nullptr, &rows[i], 0});
        steps.push_back({zemRegistrationOp::RepeatGroup, nullptr, nullptr, 20});
        steps.push_back({zemRegistrationOp::FinishRegistration, nullptr, nullptr, 0});
    }
};

SmallTable& Table()
{
    static SmallTable table;
    return table;
}
} // namespace

static void BM_IdDictBuildSmall(benchmark::State& state)
{
    SmallTable& t = Table();
    for (auto _ : state)
    {
        zemFCIdManager m;
        m.Register(t.steps.data(), t.steps.size());
        benchmark::DoNotOptimize(m.GetIdPoolCount());
    }
}
BENCHMARK(BM_IdDictBuildSmall)->Unit(benchmark::kMillisecond);

static void BM_IdDictLookupByName100k(benchmark::State& state)
{
    SmallTable& t = Table();
    zemFCIdManager m;
    m.Register(t.steps.data(), t.steps.size());
    for (auto _ : state)
        for (int i = 0; i < 100000; ++i)
            benchmark::DoNotOptimize(m.FindByName(t.names[size_t(i) % t.names.size()], false));
}
BENCHMARK(BM_IdDictLookupByName100k)->Unit(benchmark::kMillisecond);

static void BM_IdDictLookupByNumber100k(benchmark::State& state)
{
    SmallTable& t = Table();
    zemFCIdManager m;
    m.Register(t.steps.data(), t.steps.size());
    for (auto _ : state)
        for (int i = 0; i < 100000; ++i)
            benchmark::DoNotOptimize(m.FindById(uint16_t(1 + i % 210), uint16_t(i % 20)));
}
BENCHMARK(BM_IdDictLookupByNumber100k)->Unit(benchmark::kMillisecond);

static void BM_TextTableBuild(benchmark::State& state)
{
    for (auto _ : state)
    {
        zemTextTable table;
        benchmark::DoNotOptimize(table.FindTextId("TXT_Yes"));
    }
}
BENCHMARK(BM_TextTableBuild)->Unit(benchmark::kMillisecond);
