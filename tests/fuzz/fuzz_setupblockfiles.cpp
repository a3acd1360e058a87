// The setup-file readers of the alarm log, R/W buffer, additional data,
// custom statistics and web interface blocks, fed arbitrary keyword sections.
// The first byte picks the block; with its top bit clear the rest is the body
// of a text-form file, otherwise the whole file. Whatever was read must come
// out of a write and a read of its image byte for byte the same.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <wx/init.h>

#include "common/zemFileCrc.h"
#include "common/zemFileIn.h"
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

const wxString& InputPath()
{
    static wxString path = [] {
        static wxString name = zemTempFileName();
        atexit([] { unlink(name.fn_str()); });
        return name;
    }();
    return path;
}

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
    const uint32_t tag = TAGS[(data[0] & 0x7F) % (sizeof TAGS / sizeof TAGS[0])];
    const wxString& path = InputPath();
    FILE* f = fopen(path.fn_str(), "wb");
    if (!f)
        return 0;
    if (!(data[0] & 0x80))
        fputs((std::string(ZEM_TEXT_MAGIC) + "\n").c_str(), f);
    fwrite(data + 1, 1, size - 1, f);
    fclose(f);

    zemSetupData setup(&unit);
    std::unique_ptr<zemSetupBlock> block(setup.CreateBlock(tag));
    zemFileIn* in = CFileIn::Create();
    if (in->OpenFile(path))
        block->DoReadFile(*in);
    in->Release();

    const std::vector<uint8_t> image = ImageOf(setup, *block);
    std::unique_ptr<zemSetupBlock> again(setup.CreateBlock(tag));
    if (!again->ReadImage(image.data(), image.size()) || ImageOf(setup, *again) != image)
        abort();
    return 0;
}
