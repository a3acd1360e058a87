// The serial Modbus master block's readers of the master description: its
// type key, named parameters and script. The first byte picks the unit's
// image (0), the body of a text-form setup file (1) or a whole setup file (2)
// for the rest; with its top bit set the user may edit scripts, so the
// custom type is offered. Whatever was read must come out of a write and a
// read of its image byte for byte the same.
#include "zemFuzzBudget.h"

#include <cstdint>

#include "common/plugin/zemUserRights.h"
#include "zemFakeMainCallback.h"
#include "zemFuzzSetupUnit.h"

int zemFuzzOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1 << 20)
        return 0;
    static zemFakeMainCallback host;
    static const bool installed = (zemSetMainCallback(&host), true);
    (void)installed;
    host.rights = (data[0] & 0x80) ? ZEM_RIGHT_EDIT_SCRIPTS : 0;
    const uint32_t tag = zemMakeTag("MBMA");
    if ((data[0] & 0x7F) % 3 == 0)
        zemFuzzImageRoundTrip(tag, data + 1, size - 1);
    else
        zemFuzzFileRoundTrip(tag, data + 1, size - 1, (data[0] & 0x7F) % 3 == 2);
    return 0;
}
