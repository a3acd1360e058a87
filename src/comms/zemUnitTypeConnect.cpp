/*
 * Identifies the unit behind a channel: opens it, reads the system information, and lets the
 * creator found for the firmware version build the information object. The result is null when a
 * step fails.
 */
#include "common/plugin/zemUnitType.h"

#include "common/plugin/zemComms.h"
#include "common/plugin/zemSystemInfoBlock.h"
#include "common/plugin/zemUnitInterfaces.h"

// Identifying a unit talks to it, so this member lives with the channels.
zemUnitInfo* zemUnitType::ConnectUnit(zemConnectionMethod* method, zemComms* comms)
{
    if (!comms || !comms->Open())
        return nullptr;
    zemUnitInfo* info = nullptr;
    {
        zemSystemInfoBlock system;
        if (system.ReadFromUnit(comms))
        {
            const zemVersionNumber firmware(system.GetUInt32("software.versions.main.firmware"), 0);
            if (zemUnitCreator* creator = FindCreator(firmware, true))
                info = creator->CreateUnitInfo(method, this, comms, firmware, 0);
        }
    }
    // Also reached after a failed read or without a creator, so a channel that opened gets closed.
    comms->Close();
    return info;
}
