// The connections.lst loader, fed arbitrary bytes in place of the file.
#include "zemFuzzBudget.h"

#include "zemFuzzInputFile.h"
#include "zemFuzzPackedFile.h"

#include "comms/zemConnectionList.h"
#include "comms/zemEthernetConnectionMethod.h"

int zemFuzzOneInput(const uint8_t* data, size_t size)
{
    const wxString path = zemFuzzWriteInput(data, size);
    if (path.empty())
        return 0;
    zemFuzzBudgetPackedFile(data, size);
    zemEthernetConnectionMethod ethernet;
    zemLoadConnectionList(path, {&ethernet}, nullptr);
    ethernet.GetConnections();
    return 0;
}
