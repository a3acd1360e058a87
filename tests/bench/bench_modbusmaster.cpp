// Writing six chromatograph masters, whose scripts are generated from their
// templates at every measure and write, beside the same six masters with the
// generated scripts held (custom), the same run.
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/ffile.h>

#include "setup/zemDataBlock.h"
#include "setup/zemModbusMasterBlock.h"
#include "setup/zemPresetDataBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupUnit.h"
#include "zemBenchTiming.h"
#include "zemFakeMainCallback.h"
#include "zemTestPaths.h"

namespace
{
// Serves script templates from the test directory, so that masters can generate their scripts
// without the application's own resources.
class TemplateHost : public zemFakeMainCallback
{
public:
    wxString GetResourceText(wxString entry) override
    {
        wxString text;
        // Everything up to the first slash of the entry is dropped: "a/b.lua" is read as "b.lua"
        // in the template directory. ISO 8859-1 maps every byte to a character, so no byte in a
        // template can make the conversion fail.
        wxFFile(zemTestLuaTemplateDir() + "/" + entry.AfterFirst('/')).ReadAll(&text, wxConvISO8859_1);
        return text;
    }
};

// The least a setup needs to create master blocks: an offline unit with four streams, all of type
// 2. It has no id dictionary, so GetIdManager returns null and code run against this unit must
// cope with that.
class BenchUnit : public zemSetupUnit, public zemSetupStreams
{
public:
    zemVersionNumber GetVersion() const override { return zemVersionNumber(0x00090000u); }
    bool IsOffline() const override { return true; }
    zemFCIdManager* GetIdManager() override { return nullptr; }
    void SetMachineTypeFromSetup() override {}
    int GetStreamCount() const override { return 4; }
    int GetStreamType(int) const override { return 2; }
};

// Measures and writes every block, as an upload does.
void WriteAll(std::vector<std::unique_ptr<zemModbusMasterBlock>>& blocks, std::vector<uint8_t>& buffer)
{
    for (auto& block : blocks)
    {
        // Dropping the kept size makes the next call measure the block again. Without this, later
        // rounds would time the write alone and miss the measuring.
        block->ResetCachedSize();
        // The one buffer is cut to each block's exact size and zeroed; its memory is reused unless
        // a larger block comes along.
        buffer.assign(block->GetCachedSize(), 0);
        block->WriteImage(buffer.data());
    }
}

// A cursor over no buffer that only counts what is written.
class CountingCursor : public zemDataBlock
{
public:
    CountingCursor() { m_nSize = MEASURING_SIZE; }
};

// The measured size of each master part against a counting write of it.
bool SizesMatch(std::vector<std::unique_ptr<zemModbusMasterBlock>>& blocks)
{
    for (auto& block : blocks)
    {
        CountingCursor counter;
        const int measured = block->GetImageSize();
        // The qualified name bypasses virtual dispatch, so only the master part is written, even
        // if the block's own class overrides the call.
        block->zemModbusMasterBase::WriteImage(counter);
        if (int(counter.GetOffset()) != measured)
            return false;
    }
    return true;
}
} // namespace

static void BM_ModbusMaster_WriteSixChromatographs(benchmark::State& state)
{
    // The host is declared before the scope that installs it, so it is still alive when the scope
    // ends.
    TemplateHost host;
    host.rights = 0x2000;
    zemScopedMainCallback scope(&host);
    BenchUnit unit;
    zemSetupData setup(&unit);
    const char* const keys[] = {"Daniels2251", "Daniels2350",    "Daniels2551",
                                "ABB8200",     "SiemensMaxumII", "Daniels2350"};
    // Both vectors own their blocks and are declared after the setup, so the blocks are deleted
    // before it.
    std::vector<std::unique_ptr<zemModbusMasterBlock>> generated, held;
    for (const char* key : keys)
    {
        generated.emplace_back(static_cast<zemModbusMasterBlock*>(setup.CreateBlock(zemMakeTag("MBMA"))));
        zemModbusMasterBlock& block = *generated.back();
        block.SetMasterType(key);
        for (const char* name : {"CHROMAT_ID", "CHROMAT_TIME", "TIMEOUT", "RETRIES", "GC_STREAM1", "GC_STREAM2"})
            block.SetParameterInt(name, 3);
        // The script is generated before the copy below, so the held master starts with the
        // finished text.
        block.UpdateScript();
        held.emplace_back(static_cast<zemModbusMasterBlock*>(setup.CreateBlock(zemMakeTag("MBMA"))));
        held.back()->CopyFrom(&block);
        // The type is switched after the copy, so the type copied from the template master does
        // not replace it. From here on the pair differs in how the script is obtained.
        held.back()->SetMasterType("CUSTOM");
    }
    std::vector<uint8_t> buffer;
    double chromat = 0, custom = 0;
    // Checked once before the loop, so the counting writes do not enter the times.
    const bool equal = SizesMatch(generated) && SizesMatch(held);
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        WriteAll(generated, buffer);
        const double g = zemSecondsSince(start);
        start = std::chrono::steady_clock::now();
        WriteAll(held, buffer);
        custom += zemSecondsSince(start);
        chromat += g;
        state.SetIterationTime(g);
    }
    // Seconds summed over all rounds become mean milliseconds per round; 0.5 s over 100 rounds is
    // 5 ms. The lower bound of 1 avoids a division by zero.
    state.counters["custom_ms"] = custom * 1e3 / double(std::max<int64_t>(1, int64_t(state.iterations())));
    state.counters["ratio"] = custom > 0 ? chromat / custom : 0; // goal: within 1.5
    state.counters["size_equal"] = equal ? 1 : 0;
}
BENCHMARK(BM_ModbusMaster_WriteSixChromatographs)->UseManualTime()->Unit(benchmark::kMillisecond);
