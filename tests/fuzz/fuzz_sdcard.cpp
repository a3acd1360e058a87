// The SD card readers over a card built from a valid generated one, patched
// by the input: a byte that picks the drive's size, then patches (see
// zemFuzzPatch.h). The base card is built once; a run copies only the
// modules it patches. The harness fixes every CRC afterwards, so mutations
// reach the readers instead of the CRC checks.
#include "zemFuzzBudget.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include <wx/init.h>

#include "common/threads/zemMessageSeam.h"
#include "sdcard/zemSDCardManager.h"
#include "zemCardTestUnit.h"
#include "zemFuzzCardRun.h"
#include "zemFuzzPatch.h"
#include "zemFuzzQuiet.h"

namespace
{
// What the readers take from the card raises their budget.
class CountedDrive : public zemImageDrive
{
public:
    using zemImageDrive::zemImageDrive;
    bool Read(uint32_t offset, uint32_t count, void* buffer) override
    {
        const bool read = zemImageDrive::Read(offset, count, buffer);
        if (read)
            zemFuzzBudgetRead(count);
        return read;
    }
};
} // namespace

int zemFuzzOneInput(const uint8_t* data, size_t size)
{
    zemFuzzQuiet(); // the manager is a thread of wx's
    static zemCardTestUnit unit;
    static zemCardSetup cards(unit);
    static const zemCardImage base = cards.MakeCard(2);

    zemCardImage card = base;
    const uint8_t sizeChoice = size ? data[0] : 0;
    const size_t skip = size ? 1 : 0;
    zemFuzzPatches(data + skip, size - skip, card.Size(),
                   [&](uint64_t offset, const uint8_t* bytes, size_t count) { card.Patch(offset, bytes, count); });
    card.FixCrcs();
    CountedDrive drive(card);
    // Cards of any size, also those a 32-bit size would wrap.
    if (sizeChoice % 4 == 1)
        drive.SetSize(uint64_t(1) << 32);
    else if (sizeChoice % 4 == 2)
        drive.SetSize(1548799);

    zemSDCardJobArgs args;
    args.drive = &drive;
    args.firmware = zemVersionNumber(zemCardTestUnit::VERSION);
    zemFuzzCardRun(args, unit);
    return 0;
}
