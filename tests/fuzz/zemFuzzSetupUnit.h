#pragma once

// The unit, block tags and round trips the setup-block fuzz targets share:
// a small dictionary with one id of each value kind the blocks resolve.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include <wx/init.h>

#include "common/files/zemFileIn.h"
#include "common/files/zemTempFile.h"
#include "common/files/zemTypedFileFormat.h"
#include "common/threads/zemMessageSeam.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdValue.h"
#include "setup/zemSetupBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "setup/zemSetupUnit.h"
#include "zemFuzzIdRow.h"
#include "zemFuzzPackedFile.h"
#include "zemFuzzQuiet.h"

namespace
{
constexpr uint32_t VERSION = 0x00090000u;
constexpr uint32_t TAGS[] = {zemMakeTag("ALIS"), zemMakeTag("ADET"), zemMakeTag("RWBF"), zemMakeTag("ADDD"),
                             zemMakeTag("STAT"), zemMakeTag("SILV"), zemMakeTag("CCAL"), zemMakeTag("CALC")};

class FuzzUnit : public zemSetupUnit
{
public:
    FuzzUnit()
    {
        m_ids.AddGroup("Fuzz");
        m_ids.AddId(zemFuzzIdRow(1, u"id_double", ZEM_TYPE_DOUBLE));
        m_ids.AddId(zemFuzzIdRow(2, u"id_u16", ZEM_TYPE_USHORT));
        m_ids.AddId(zemFuzzIdRow(3, u"id_string", ZEM_TYPE_STRING));
        m_ids.AddId(zemFuzzIdRow(4, u"id_liquid", ZEM_TYPE_LIQUIDIP));
        m_ids.EndGroup();
    }
    zemVersionNumber GetVersion() const override { return zemVersionNumber(VERSION); }
    bool IsOffline() const override { return false; }
    zemFCIdManager* GetIdManager() override { return &m_ids; }
    void SetMachineTypeFromSetup() override {}

private:
    zemFCIdManager m_ids;
};

// wx and a message seam that answers every box, once per process.
inline FuzzUnit& zemFuzzSetupUnit()
{
    zemFuzzQuiet();
    static FuzzUnit unit;
    return unit;
}

// The block's image as the setup writes it.
inline std::vector<uint8_t> ImageOf(zemSetupData& setup, zemSetupBlock& block)
{
    block.ResetCachedSize();
    std::vector<uint8_t> image(block.GetCachedSize());
    block.WriteImage(image.data());
    setup.ClearFixups();
    return image;
}

// A block image around a payload as the unit sends it: the tag, the length,
// CRC 0 (not tested) and the version.
inline std::vector<uint8_t> zemFuzzBlockImage(uint32_t tag, const uint8_t* payload, size_t size)
{
    std::vector<uint8_t> image(16 + size);
    for (int i = 0; i < 4; ++i)
        image[i] = uint8_t(tag >> (8 * i));
    const uint32_t length = uint32_t(image.size());
    for (int i = 0; i < 4; ++i)
    {
        image[4 + i] = uint8_t(length >> (24 - 8 * i));
        image[12 + i] = uint8_t(VERSION >> (24 - 8 * i));
    }
    std::copy(payload, payload + size, image.begin() + 16);
    return image;
}

// Whatever a block read must come out of a write and a read of its image
// byte for byte the same. The block goes before its image is read again, so
// that what is held at the peak is one reader's and not two.
inline void zemFuzzCheckImageAgain(zemSetupData& setup, std::unique_ptr<zemSetupBlock> block)
{
    const std::vector<uint8_t> image = ImageOf(setup, *block);
    std::unique_ptr<zemSetupBlock> again(setup.CreateBlock(block->GetType()));
    block.reset();
    if (!again->ReadImage(image.data(), image.size()))
    {
        fprintf(stderr, "the image written (%zu bytes) is not read again\n", image.size());
        abort();
    }
    const std::vector<uint8_t> second = ImageOf(setup, *again);
    if (second != image)
    {
        const size_t at =
            size_t(std::mismatch(image.begin(), image.end(), second.begin(), second.end()).first - image.begin());
        fprintf(stderr, "the image read again differs: %zu and %zu bytes, first at byte %zu\n", image.size(),
                second.size(), at);
        abort();
    }
}

// The payload read as the block's image, then checked as above.
inline void zemFuzzImageRoundTrip(uint32_t tag, const uint8_t* payload, size_t size)
{
    zemSetupData setup(&zemFuzzSetupUnit());
    std::unique_ptr<zemSetupBlock> block(setup.CreateBlock(tag));
    {
        const std::vector<uint8_t> image = zemFuzzBlockImage(tag, payload, size);
        if (!block || !block->ReadImage(image.data(), image.size()))
            return;
    }
    zemFuzzCheckImageAgain(setup, std::move(block));
}

// The bytes read as the block's section of a setup file (the body of a
// text-form file, or with `whole` the whole file), then checked as above.
inline void zemFuzzFileRoundTrip(uint32_t tag, const uint8_t* bytes, size_t size, bool whole)
{
    zemSetupData setup(&zemFuzzSetupUnit());
    static const wxString path = [] {
        static wxString name = zemTempFileName();
        atexit([] { unlink(name.fn_str()); });
        return name;
    }();
    FILE* f = fopen(path.fn_str(), "wb");
    if (!f)
        return;
    if (!whole)
        fputs((std::string(ZEM_TEXT_MAGIC) + "\n").c_str(), f);
    fwrite(bytes, 1, size, f);
    fclose(f);
    if (whole)
        zemFuzzBudgetPackedFile(bytes, size);

    std::unique_ptr<zemSetupBlock> block(setup.CreateBlock(tag));
    zemFileIn* in = CFileIn::Create();
    if (in->OpenFile(path))
        block->DoReadFile(*in);
    in->Release();
    zemFuzzCheckImageAgain(setup, std::move(block));
}
} // namespace
