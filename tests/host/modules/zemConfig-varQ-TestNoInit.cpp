// Lacks zemInit: the host must skip it.
#include "common/zemExport.h"

extern "C" ZEM_EXPORT int zemApiVersion()
{
    return 2;
}
