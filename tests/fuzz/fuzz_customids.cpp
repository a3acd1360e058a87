// The custom ids block payload, fed arbitrary bytes behind a valid header:
// it is read, its ids registered into a dictionary, written back and read
// once more, which takes the first registration out again.
#include <cstdint>
#include <cstring>
#include <vector>

#include <wx/init.h>

#include "common/zemMessageSeam.h"
#include "ids/zemFCIdManager.h"
#include "setup/zemCustomIdTextBlock.h"
#include "setup/zemCustomIdsBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupUnit.h"

namespace
{
class FuzzUnit : public zemSetupUnit
{
public:
    zemVersionNumber GetVersion() const override { return zemVersionNumber(0x00090000u); }
    bool IsOffline() const override { return false; }
    zemFCIdManager* GetIdManager() override { return &manager; }
    void SetMachineTypeFromSetup() override {}
    zemFCIdManager manager;
};

int Quiet(const wxString&, const wxString&, long)
{
    return wxOK;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static wxInitializer init;
    static const bool quiet = (zemSetMessageHandler(&Quiet), true);
    (void)quiet;
    if (size > 1 << 20)
        return 0;
    // One dictionary for all runs: each run ends with its custom ids taken
    // out again, so the next one starts from an empty dictionary.
    static FuzzUnit unit;
    zemSetupData setup(&unit);
    auto* texts = static_cast<zemCustomIdTextBlock*>(setup.CreateBlock(zemMakeTag("TEXT")));
    texts->AddText("dummy");
    texts->AddText("group");
    setup.AddBlock(texts);

    std::vector<uint8_t> image(16 + size);
    std::memcpy(image.data(), "IDS ", 4);
    const uint32_t total = uint32_t(image.size());
    const uint8_t header[12] = {uint8_t(total >> 24),
                                uint8_t(total >> 16),
                                uint8_t(total >> 8),
                                uint8_t(total),
                                0,
                                0,
                                0,
                                0,
                                0x00,
                                0x09,
                                0x00,
                                0x00};
    std::memcpy(image.data() + 4, header, sizeof header);
    if (size)
        std::memcpy(image.data() + 16, data, size);

    zemSetupBlock* block = setup.CreateBlock(zemMakeTag("IDS "));
    block->ReadImage(image.data(), image.size());
    std::vector<uint8_t> again(block->GetCachedSize());
    block->WriteImage(again.data());
    setup.ClearFixups();
    zemSetupBlock* copy = setup.CreateBlock(zemMakeTag("IDS "));
    copy->ReadImage(again.data(), again.size());
    static_cast<zemCustomIdsBlock*>(copy)->UnregisterCustomIds();
    delete copy;
    delete block;
    return 0;
}
