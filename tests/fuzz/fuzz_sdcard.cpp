// The SD card readers over a card built from a valid generated one, patched
// by the input (offset, length, bytes ...). The harness fixes every CRC
// afterwards, so mutations reach the readers instead of the CRC checks.
#include <cstdint>
#include <cstring>
#include <memory>

#include <wx/init.h>

#include "../sdcard/zemCardTestUnit.h"
#include "sdcard/zemSDCardManager.h"

namespace
{
uint32_t Take(const uint8_t*& data, size_t& size, size_t n)
{
    uint32_t v = 0;
    for (size_t i = 0; i < n && size; ++i, ++data, --size)
        v = v << 8 | *data;
    return v;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static wxInitializer init; // the manager is a thread of wx's
    static zemCardTestUnit unit;
    static zemCardSetup cards(unit);
    static const zemCardImage base = cards.MakeCard(2);

    zemCardImage card = base;
    const uint32_t sizeChoice = Take(data, size, 1);
    while (size >= 6)
    {
        const uint64_t offset = Take(data, size, 4) % card.Size();
        const size_t count = std::min<size_t>(Take(data, size, 2) % 1024, size);
        card.Patch(offset, data, count);
        data += count;
        size -= count;
    }
    card.FixCrcs();
    zemImageDrive drive(card);
    // Cards of any size, also those a 32-bit size would wrap.
    if (sizeChoice % 4 == 1)
        drive.SetSize(uint64_t(1) << 32);
    else if (sizeChoice % 4 == 2)
        drive.SetSize(1548799);

    zemSDCardJobArgs args;
    args.drive = &drive;
    args.firmware = zemVersionNumber(zemCardTestUnit::VERSION);
    zemSDCardManager manager(args, std::unique_ptr<zemSDCardUnit>(new zemLentCardUnit(unit)));
    if (manager.ReadHeader())
        manager.PrepareData();
    for (zemProgressMessage* m : manager.TakeMessages())
        delete m;
    return 0;
}
