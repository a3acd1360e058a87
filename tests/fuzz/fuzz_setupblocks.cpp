// The payload readers of the alarm log, R/W buffer, additional data, custom
// statistics, web interface and calculation blocks, fed arbitrary payloads. Whatever was
// read must come out of a second write and read byte for byte the same.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include <wx/init.h>

#include "common/zemMessageSeam.h"
#include "ids/zemFCIdManager.h"
#include "setup/zemSetupBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupUnit.h"

#include "zemFuzzSetupUnit.h"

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
