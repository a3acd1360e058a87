#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "common/zemMessageSeam.h"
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
        zemMessageHandler previous = zemSetMessageHandler([](const wxString&, const wxString&, long) { return 0; });
        manager.RegisterBuiltInIds();
        zemSetMessageHandler(previous);
    }
    zemVersionNumber GetVersion() const override { return zemVersionNumber(0x00090000u); }
    bool IsOffline() const override { return false; }
    zemFCIdManager* GetIdManager() override { return &manager; }
    void SetMachineTypeFromSetup() override {}
    int GetStreamCount() const override { return 1; }
    int GetStreamType(int) const override { return 1; }

    zemFCIdManager manager;
};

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
    std::vector<uint8_t> image(block->GetCachedSize(), 0);
    back->BuildEntries();
    for (auto _ : state)
    {
        block->WriteImage(image.data());
        setup.ClearFixups();
        back->ReadImage(image.data(), image.size());
        benchmark::DoNotOptimize(image.data());
    }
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
    setup.AddBlock(texts);
    std::unique_ptr<zemCustomIdsBlock> block(static_cast<zemCustomIdsBlock*>(setup.CreateBlock(zemMakeTag("IDS "))));
    for (int64_t i = 0; i < state.range(0); ++i)
    {
        zemCustomIdEntry entry;
        entry.SetUniqueName(wxString::Format("id_custom_%d", int(i)));
        entry.id.SetType(ZEM_TYPE_DOUBLE);
        entry.id.SetElementCount(1);
        entry.id.SetTextId(6718);
        block->Entries().push_back(entry);
    }
    block->RebuildIndexList();
    for (auto _ : state)
    {
        block->UnregisterCustomIds();
        block->RegisterCustomIds();
    }
    block->UnregisterCustomIds();
}
BENCHMARK(BM_CustomIdsReregistration)->Arg(100)->Arg(1000);
