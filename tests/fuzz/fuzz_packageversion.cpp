// The web application package's version reader, fed arbitrary bytes both
// as a whole package and as the assembly inside one.
#include "zemFuzzBudget.h"

#include <cstddef>
#include <cstdint>

#include "setup/zemPackageVersion.h"

int zemFuzzOneInput(const uint8_t* data, size_t size)
{
    wxString name, version;
    zemReadVersionResource(data, size, &name, &version);
    zemPackageVersionReport({{"/fuzz.xap", data, size}});
    return 0;
}
