// Speaks another interface version: the host must not initialise it.
#include "common/plugin/zemMainCallback.h"
#include "common/plugin/zemPluginInfo.h"

extern "C" ZEM_EXPORT int zemApiVersion()
{
    return 3;
}

extern "C" ZEM_EXPORT zemPluginInfo* zemInit(zemPluginInfo* info, zemMainCallback* services)
{
    services->RegisterUnitType("Wrong", "zemWrong", 0x9999);
    return info;
}
