// A plug-in that speaks interface version 2 and records its initialisation.
#include "common/plugin/zemMainCallback.h"
#include "common/plugin/zemPluginInfo.h"

extern "C" ZEM_EXPORT int zemApiVersion()
{
    return 2;
}

extern "C" ZEM_EXPORT zemPluginInfo* zemInit(zemPluginInfo* info, zemMainCallback* services)
{
    services->RegisterUnitType("Test unit", "zemTestUnit", 0x1234);
    info->recordSize = 16;
    info->versionText = u"1.2.3.4";
    info->buildDate = u"Jan 02 2026";
    info->internalFlag = 0;
    return info;
}
