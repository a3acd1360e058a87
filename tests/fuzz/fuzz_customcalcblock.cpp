// The 'CCAL' block's readers: the first byte picks the unit's image (0), the
// body of a text-form setup file (1) or a whole setup file (2) for the rest.
// Whatever was read must come out of a write and a read of its image byte
// for byte the same.
#include "zemFuzzBudget.h"

#include <cstdint>

#include "zemFuzzSetupUnit.h"

int zemFuzzOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 20)
        return 0;
    const uint32_t tag = zemMakeTag("CCAL");
    if (data[0] % 3 == 0)
        zemFuzzImageRoundTrip(tag, data + 1, size - 1);
    else
        zemFuzzFileRoundTrip(tag, data + 1, size - 1, data[0] % 3 == 2);
    return 0;
}
