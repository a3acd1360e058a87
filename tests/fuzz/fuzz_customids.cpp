// The custom ids block payload, fed arbitrary bytes behind a valid header:
// it is read, its ids registered into a dictionary, written back and read
// once more, which takes the first registration out again.
#include "zemFuzzBudget.h"

#include <cstdint>
#include <vector>

#include "setup/zemCustomIdTextBlock.h"
#include "setup/zemCustomIdsBlock.h"

#include "zemFuzzSetupUnit.h"

int zemFuzzOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    // One dictionary for all runs: each run ends with its custom ids taken
    // out again, so the next one starts from the dictionary's own ids.
    zemSetupData setup(&zemFuzzSetupUnit());
    auto* texts = static_cast<zemCustomIdTextBlock*>(setup.CreateBlock(zemMakeTag("TEXT")));
    texts->AddText("dummy");
    texts->AddText("group");
    setup.AddBlock(texts);

    const uint32_t tag = zemMakeTag("IDS ");
    const std::vector<uint8_t> image = zemFuzzBlockImage(tag, data, size);
    zemSetupBlock* block = setup.CreateBlock(tag);
    block->ReadImage(image.data(), image.size());
    std::vector<uint8_t> again(block->GetCachedSize());
    block->WriteImage(again.data());
    setup.ClearFixups();
    zemSetupBlock* copy = setup.CreateBlock(tag);
    copy->ReadImage(again.data(), again.size());
    static_cast<zemCustomIdsBlock*>(copy)->UnregisterCustomIds();
    delete copy;
    delete block;
    return 0;
}
