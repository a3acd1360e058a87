// The device setup image reader, fed arbitrary bytes: a fresh read, a refresh
// of the blocks read, and an image built back from whatever was read.
#include "zemFuzzBudget.h"

#include <cstdint>
#include <cstdlib>

#include <wx/init.h>

#include "setup/zemSetupData.h"
#include "setup/zemSetupUnit.h"
#include "zemBareSetupUnit.h"

int zemFuzzOneInput(const uint8_t* data, size_t size)
{
    static wxInitializer init;
    zemBareSetupUnit unit;
    zemSetupData setup(&unit);
    setup.ReadTheSetup(data, size, false);
    if (setup.GetSlotCount() > 0)
    {
        setup.ReadTheSetup(data, size, false);
        setup.RefreshReference();
        uint32_t built = 0;
        uint8_t* image = setup.BuildImage(&built);
        if (image)
        {
            zemSetupData again(&unit);
            again.ReadTheSetup(image, built, false);
            free(image);
        }
    }
    return 0;
}
