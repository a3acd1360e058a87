// Lacks zemInit: the host must skip it.
#include "common/plugin/zemExport.h"

extern "C" ZEM_EXPORT int zemApiVersion()
{
    return 2;
}
