// The payload readers of the alarm log, R/W buffer, additional data, custom
// statistics and web interface blocks, fed arbitrary payloads. Whatever was
// read must come out of a second write and read byte for byte the same.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include <wx/init.h>

#include "common/zemMessageSeam.h"
#include "setup/zemSetupBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupUnit.h"
#include "unit/zemFCIdManager.h"

namespace
{
constexpr uint32_t VERSION = 0x00090000u;
constexpr uint32_t TAGS[] = {zemMakeTag("ALIS"), zemMakeTag("ADET"), zemMakeTag("RWBF"),
                             zemMakeTag("ADDD"), zemMakeTag("STAT"), zemMakeTag("SILV")};

zemIdDefinition Row(uint32_t number, const char16_t* name, uint32_t type)
{
    zemIdDefinition d{};
    d.type = type;
    d.elementCount = 1;
    d.idNumber = number;
    d.uniqueName = name;
    d.labelTextId = 1;
    d.dimensionName = u"1";
    d.displayName = name;
    d.dataArea = u"preset_data";
    d.elementSize = zemIdTypeSize(uint16_t(type));
    return d;
}

class FuzzUnit : public zemSetupUnit
{
public:
    FuzzUnit()
    {
        m_ids.AddGroup("Fuzz");
        m_ids.AddId(Row(1, u"id_double", ZEM_TYPE_DOUBLE));
        m_ids.AddId(Row(2, u"id_u16", ZEM_TYPE_USHORT));
        m_ids.AddId(Row(3, u"id_string", ZEM_TYPE_STRING));
        m_ids.AddId(Row(4, u"id_liquid", ZEM_TYPE_LIQUIDIP));
        m_ids.EndGroup();
    }
    zemVersionNumber GetVersion() const override { return zemVersionNumber(VERSION); }
    bool IsOffline() const override { return false; }
    zemFCIdManager* GetIdManager() override { return &m_ids; }
    void SetMachineTypeFromSetup() override {}

private:
    zemFCIdManager m_ids;
};

std::vector<uint8_t> ImageOf(zemSetupData& setup, zemSetupBlock& block)
{
    block.ResetCachedSize();
    std::vector<uint8_t> image(block.GetCachedSize());
    block.WriteImage(image.data());
    setup.ClearFixups();
    return image;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static wxInitializer init;
    static const zemMessageHandler quiet =
        zemSetMessageHandler([](const wxString&, const wxString&, long) { return wxOK; });
    (void)quiet;
    if (size < 1 || size > 1 << 20)
        return 0;
    static FuzzUnit unit;
    zemSetupData setup(&unit);
    const uint32_t tag = TAGS[data[0] % (sizeof TAGS / sizeof TAGS[0])];

    // A block image around the payload; CRC 0 is not tested.
    std::vector<uint8_t> image(16 + size - 1);
    for (int i = 0; i < 4; ++i)
        image[i] = uint8_t(tag >> (8 * i));
    const uint32_t length = uint32_t(image.size());
    for (int i = 0; i < 4; ++i)
    {
        image[4 + i] = uint8_t(length >> (24 - 8 * i));
        image[12 + i] = uint8_t(VERSION >> (24 - 8 * i));
    }
    std::copy(data + 1, data + size, image.begin() + 16);

    std::unique_ptr<zemSetupBlock> first(setup.CreateBlock(tag));
    if (!first || !first->ReadImage(image.data(), image.size()))
        return 0;
    const std::vector<uint8_t> second = ImageOf(setup, *first);
    std::unique_ptr<zemSetupBlock> again(setup.CreateBlock(tag));
    if (!again->ReadImage(second.data(), second.size()) || ImageOf(setup, *again) != second)
        abort();
    return 0;
}
