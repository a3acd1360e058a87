// The custom ids block payload, fed arbitrary bytes behind a valid header:
// it is read, its ids registered into a dictionary, written back and read
// once more, which takes the first registration out again; then the copy's
// ids are taken out, so the dictionary built once serves every input.
#include "zemFuzzBudget.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "ids/zemIdLists.h"
#include "ids/zemIdType.h"
#include "setup/zemCustomIdTextBlock.h"
#include "setup/zemCustomIdsBlock.h"

#include "zemFuzzSetupUnit.h"

namespace
{
// Element counts reach 65,535 an entry, and under the sanitizers each
// dictionary entry costs about 2 us to register, replace and take out again:
// a few bytes asking for a large array would take a tenth of a second, and
// the mutations of such inputs the whole run. An input asking for more
// entries than this is read, written and read again without a dictionary;
// the largest arrays keep their registration budget in the dictionary's and
// the block's own tests.
constexpr uint64_t REGISTERED_ENTRIES = 1024;

const uint32_t TAG_IDS = zemMakeTag("IDS ");

// The same reader without a dictionary to register into.
class ParseOnlyUnit : public zemSetupUnit
{
public:
    zemVersionNumber GetVersion() const override { return zemVersionNumber(VERSION); }
    bool IsOffline() const override { return false; }
    zemFCIdManager* GetIdManager() override { return nullptr; }
    void SetMachineTypeFromSetup() override {}
};

void AddTexts(zemSetupData& setup)
{
    auto* texts = static_cast<zemCustomIdTextBlock*>(setup.CreateBlock(zemMakeTag("TEXT")));
    texts->AddText("dummy");
    texts->AddText("group");
    setup.AddBlock(texts);
}

std::vector<uint8_t> WrittenImage(zemSetupData& setup, zemSetupBlock& block)
{
    std::vector<uint8_t> image(block.GetCachedSize());
    block.WriteImage(image.data());
    setup.ClearFixups();
    return image;
}

// The dictionary entries a registration of the block's entries would make.
uint64_t EntriesAsked(zemCustomIdsBlock& block)
{
    uint64_t asked = 0;
    for (const zemCustomIdEntry& entry : block.Entries())
        if (entry.IsPlain())
            asked += std::max<uint32_t>(entry.id.GetElementCount(), 1);
    return asked;
}

// What the dictionary holds between inputs: every input leaves it as built.
struct DictionaryState
{
    size_t topEntries, groupEntries, pool, outside, cachedFills;
    const zemGroupId* customGroup;
    const void* searchIndex;

    static DictionaryState Of(zemFCIdManager& ids)
    {
        const auto& top = ids.GetRootGroup()->Children();
        size_t inGroups = 0;
        for (const zemBaseIdType* entry : top)
            if (entry->IsGroup())
                inGroups += static_cast<const zemGroupId*>(entry)->Children().size();
        return {top.size(),
                inGroups,
                ids.GetIdPoolCount(),
                ids.GetOverflowCount(),
                ids.GetIdLists().GetCachedFillCount(),
                ids.GetCustomIdGroup(),
                ids.GetSearchIndex()};
    }
    bool operator==(const DictionaryState& o) const
    {
        return topEntries == o.topEntries && groupEntries == o.groupEntries && pool == o.pool && outside == o.outside &&
               cachedFills == o.cachedFills && customGroup == o.customGroup && searchIndex == o.searchIndex;
    }
};

void ReadRegistered(const std::vector<uint8_t>& image)
{
    zemSetupData setup(&zemFuzzSetupUnit());
    AddTexts(setup);
    std::unique_ptr<zemSetupBlock> block(setup.CreateBlock(TAG_IDS));
    block->ReadImage(image.data(), image.size());
    const std::vector<uint8_t> again = WrittenImage(setup, *block);
    std::unique_ptr<zemSetupBlock> copy(setup.CreateBlock(TAG_IDS));
    copy->ReadImage(again.data(), again.size());
    static_cast<zemCustomIdsBlock*>(copy.get())->UnregisterCustomIds();
}
} // namespace

int zemFuzzOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    zemFCIdManager& ids = *zemFuzzSetupUnit().GetIdManager();
    static const DictionaryState built = DictionaryState::Of(ids);
    const std::vector<uint8_t> image = zemFuzzBlockImage(TAG_IDS, data, size);

    static ParseOnlyUnit parseOnly;
    bool registered = false;
    {
        zemSetupData setup(&parseOnly);
        AddTexts(setup);
        std::unique_ptr<zemSetupBlock> block(setup.CreateBlock(TAG_IDS));
        block->ReadImage(image.data(), image.size());
        registered = EntriesAsked(*static_cast<zemCustomIdsBlock*>(block.get())) <= REGISTERED_ENTRIES;
        if (!registered)
        {
            const std::vector<uint8_t> again = WrittenImage(setup, *block);
            std::unique_ptr<zemSetupBlock> copy(setup.CreateBlock(TAG_IDS));
            copy->ReadImage(again.data(), again.size());
        }
    }
    if (registered)
        ReadRegistered(image);

    // One dictionary serves every input: what an input registered must be
    // gone before the next begins.
    if (!(DictionaryState::Of(ids) == built))
    {
        fprintf(stderr, "the input left the dictionary changed\n");
        abort();
    }
    return 0;
}
