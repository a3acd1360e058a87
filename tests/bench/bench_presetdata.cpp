/*
 * Times the setup blocks that depend on the id dictionary: preset values written, read and reset,
 * and custom ids registered and read. Every benchmark builds its own unit with the built-in ids,
 * then a setup on that unit, then blocks made by the setup from a four-letter tag. Blocks reach
 * the dictionary through the unit, so the unit has to be declared first and destroyed last. Images
 * are prepared before the loops, and the array read is also set against plain standard containers.
 */
#include <chrono>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>

#include "common/threads/zemMessageSeam.h"
#include "ids/zemFCIdManager.h"
#include "setup/zemCustomIdTextBlock.h"
#include "setup/zemCustomIdsBlock.h"
#include "setup/zemPresetDataBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupUnit.h"

namespace
{
// A unit with the built-in dictionary and one stream.
class BenchUnit : public zemSetupUnit, public zemSetupStreams
{
public:
    BenchUnit()
    {
        // Messages raised while the built-in ids are registered are swallowed by a handler that
        // answers 0. The previous handler is put back right after, so later messages are reported
        // as usual.
        zemMessageHandler previous = zemSetMessageHandler([](const wxString&, const wxString&, long) { return 0; });
        manager.RegisterBuiltInIds();
        zemSetMessageHandler(previous);
    }
    zemVersionNumber GetVersion() const override { return zemVersionNumber(0x00090000u); }
    bool IsOffline() const override { return false; }
    // Hands out a pointer to the member, which is valid only as long as this unit lives.
    zemFCIdManager* GetIdManager() override { return &manager; }
    void SetMachineTypeFromSetup() override {}
    int GetStreamCount() const override { return 1; }
    int GetStreamType(int) const override { return 1; }

    zemFCIdManager manager;
};

// The caller owns the block. The cast is unchecked and relies on the tag creating exactly this
// type.
zemPresetDataBlock* NewPresets(zemSetupData& setup)
{
    return static_cast<zemPresetDataBlock*>(setup.CreateBlock(zemMakeTag("PRST")));
}
} // namespace

// The preset block's image: written from the dictionary, read back into a
// second block, every entry at its offset.
static void BM_PresetDataImageRoundTrip(benchmark::State& state)
{
    BenchUnit unit;
    zemSetupData setup(&unit);
    std::unique_ptr<zemPresetDataBlock> block(NewPresets(setup));
    std::unique_ptr<zemPresetDataBlock> back(NewPresets(setup));
    // The buffer takes its size from the block that will write into it; the reading block gets the
    // same length.
    std::vector<uint8_t> image(block->GetCachedSize(), 0);
    // The reading block's entries are built ahead of the loop, which keeps that work out of the
    // first timed read.
    back->BuildEntries();
    for (auto _ : state)
    {
        block->WriteImage(image.data());
        // Fixups are cleared between the write and the read, so each read starts with none and
        // they cannot pile up from round to round.
        setup.ClearFixups();
        back->ReadImage(image.data(), image.size());
        benchmark::DoNotOptimize(image.data());
    }
    // The image counts once per round, although each round both writes and reads it.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.size()));
}
BENCHMARK(BM_PresetDataImageRoundTrip);

// Factory defaults of the station and one stream (about 1,050 values looked
// up by id number and element).
static void BM_PresetDataDefaults(benchmark::State& state)
{
    BenchUnit unit;
    zemSetupData setup(&unit);
    std::unique_ptr<zemPresetDataBlock> block(NewPresets(setup));
    // Built once outside the loop; each round then sets the defaults over the same entries.
    block->BuildEntries();
    for (auto _ : state)
        block->SetDefaults();
}
BENCHMARK(BM_PresetDataDefaults);

// Replacing the registered custom ids: state.range(0) scalar ids.
static void BM_CustomIdsReregistration(benchmark::State& state)
{
    BenchUnit unit;
    zemSetupData setup(&unit);
    auto* texts = static_cast<zemCustomIdTextBlock*>(setup.CreateBlock(zemMakeTag("TEXT")));
    texts->AddText("dummy");
    texts->AddText("Custom value");
    // The text block is handed to the setup, while the id block below stays with this function and
    // is never added.
    setup.AddBlock(texts);
    std::unique_ptr<zemCustomIdsBlock> block(static_cast<zemCustomIdsBlock*>(setup.CreateBlock(zemMakeTag("IDS "))));
    for (int64_t i = 0; i < state.range(0); ++i)
    {
        zemCustomIdEntry entry;
        // The running number keeps the names distinct: an argument of 100 gives id_custom_0 to
        // id_custom_99.
        entry.SetUniqueName(wxString::Format("id_custom_%d", int(i)));
        entry.id.SetType(ZEM_TYPE_DOUBLE);
        entry.id.SetElementCount(1);
        entry.id.SetTextId(6718);
        block->Entries().push_back(entry);
    }
    // The entries were pushed straight into the block's own list, so its index has to be rebuilt
    // before they are registered.
    block->RebuildIndexList();
    for (auto _ : state)
    {
        // Removing comes first so that no round registers names that are still present. The first
        // round has no earlier registration to undo.
        block->UnregisterCustomIds();
        block->RegisterCustomIds();
    }
    block->UnregisterCustomIds();
}
BENCHMARK(BM_CustomIdsReregistration)->Arg(100)->Arg(1000);

// Reading a block whose one id is an array of 65,535 elements (the most a
// block registers) into the built-in dictionary, beside a bare dictionary of
// the same element names: a record, a map by name and a map by number and
// element for each. The ratio is the read's time over the bare one's.
static void BM_CustomIdsArrayRead(benchmark::State& state)
{
    constexpr uint32_t elements = 0xFFFF;
    BenchUnit unit;
    zemSetupData setup(&unit);
    auto* texts = static_cast<zemCustomIdTextBlock*>(setup.CreateBlock(zemMakeTag("TEXT")));
    texts->AddText("dummy");
    setup.AddBlock(texts);
    // Makes a fresh block each time, so every read starts from an empty one.
    auto newBlock = [&] {
        return std::unique_ptr<zemCustomIdsBlock>(
            static_cast<zemCustomIdsBlock*>(setup.CreateBlock(zemMakeTag("IDS "))));
    };
    std::unique_ptr<zemCustomIdsBlock> block = newBlock();
    zemCustomIdEntry entry;
    entry.SetUniqueName("wide");
    entry.id.SetType(ZEM_TYPE_USHORT);
    entry.id.SetElementCount(elements);
    entry.id.SetTextId(6718);
    block->Entries().push_back(entry);
    block->RebuildIndexList();
    std::vector<uint8_t> image(block->GetCachedSize(), 0);
    block->WriteImage(image.data());
    // Clears what writing the image may have left in the setup before the reads begin.
    setup.ClearFixups();

    using Clock = std::chrono::steady_clock;
    double readTime = 0, bareTime = 0;
    for (auto _ : state)
    {
        auto start = Clock::now();
        {
            // The block is created and destroyed inside the timed scope, just as the bare
            // containers are below, so both times include the clean-up.
            std::unique_ptr<zemCustomIdsBlock> read = newBlock();
            read->ReadImage(image.data(), image.size());
        }
        readTime += std::chrono::duration<double>(Clock::now() - start).count();

        start = Clock::now();
        {
            struct Record
            {
                std::u16string name;
                uint32_t key, offset;
            };
            std::vector<Record> records;
            std::unordered_map<std::u16string, size_t> byName;
            std::unordered_map<uint32_t, size_t> byKey;
            for (uint32_t e = 0; e < elements; ++e)
            {
                // Builds the element names "wide[0]" to "wide[65534]".
                std::u16string name = u"wide[";
                for (char digit : std::to_string(e))
                    name += char16_t(digit);
                name += u']';
                // The id number fills the upper 16 bits and the element the lower 16. Elements
                // stop at 65,534, so they never spill into the number and every key is unique.
                // Each element takes two bytes: element 3 has offset 6.
                records.push_back({name, 6102u << 16 | e, 2 * e});
                // The record above took its copy of the name first; only then may the name be
                // moved into the map. The maps hold indexes rather than pointers because the
                // growing vector moves its records.
                byName.emplace(std::move(name), records.size() - 1);
                byKey.emplace(records.back().key, records.size() - 1);
            }
            benchmark::DoNotOptimize(records.data());
        }
        bareTime += std::chrono::duration<double>(Clock::now() - start).count();
    }
    // The blocks that did the reading are gone by now, so a new one makes the call that takes the
    // custom ids out of the dictionary.
    newBlock()->UnregisterCustomIds();
    state.counters["read_ms"] = readTime * 1e3 / double(state.iterations());
    state.counters["time_ratio"] = bareTime > 0 ? readTime / bareTime : 0;
}
BENCHMARK(BM_CustomIdsArrayRead)->Iterations(3)->Unit(benchmark::kMillisecond);
