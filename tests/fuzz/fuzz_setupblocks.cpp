// The payload readers of the alarm log, R/W buffer, additional data, custom
// statistics, web interface and calculation blocks, fed arbitrary payloads. Whatever was
// read must come out of a second write and read byte for byte the same.
#include "zemFuzzBudget.h"

#include <cstdint>

#include "zemFuzzSetupUnit.h"

int zemFuzzOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 20)
        return 0;
    zemFuzzImageRoundTrip(TAGS[data[0] % (sizeof TAGS / sizeof TAGS[0])], data + 1, size - 1);
    return 0;
}
