// The setup-file readers of the alarm log, R/W buffer, additional data,
// custom statistics, web interface and calculation blocks, fed arbitrary keyword sections.
// The first byte picks the block; with its top bit clear the rest is the body
// of a text-form file, otherwise the whole file. Whatever was read must come
// out of a write and a read of its image byte for byte the same.
#include "zemFuzzBudget.h"

#include <cstdint>

#include "zemFuzzSetupUnit.h"

int zemFuzzOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 20)
        return 0;
    const uint32_t tag = TAGS[(data[0] & 0x7F) % (sizeof TAGS / sizeof TAGS[0])];
    zemFuzzFileRoundTrip(tag, data + 1, size - 1, (data[0] & 0x80) != 0);
    return 0;
}
