/*
 * Finds units on the USB bus and hands their information objects to a discovery. A registration
 * object built at program load puts one method instance into the unit manager's list. In a
 * discovery the bus is searched once per unit type by its product id. Each channel found is
 * identified through the unit type's ConnectUnit, or through an installed connector in its place,
 * and then released.
 */
#include "comms/zemUSBConnectionMethod.h"

#include "common/plugin/zemComms.h"
#include "common/plugin/zemUnitType.h"
#include "common/threads/zemClock.h"
#include "common/zemCommon.h"
#include "comms/zemEthernetConnectionMethod.h"
#include "comms/zemIdentifyMonitor.h"
#include "comms/zemUnitManager.h"
#include "comms/zemUsb.h"

namespace
{
zemUSBConnectionMethod::Connector& TheConnector()
{
    // Built at first use, so it does not depend on the order in which files run their
    // initialisers.
    static zemUSBConnectionMethod::Connector connector;
    return connector;
}

// Registered while the program loads. Ethernet comes first in every list of
// methods; it is registered here before USB, whichever file's initialisers
// run first.
struct Registrar
{
    Registrar()
    {
        zemEthernetConnectionMethod::RegisterOnce();
        zemUnitManager::RegisterConnectionMethod(new zemUSBConnectionMethod);
    }
} s_registrar;
} // namespace

void zemUSBConnectionMethod::SetConnector(Connector connector)
{
    TheConnector() = std::move(connector);
}

wxString zemUSBConnectionMethod::GetDisplayName()
{
    return zemTranslate("USB");
}

std::vector<zemUnitInfo*> zemUSBConnectionMethod::FindUnits(std::vector<zemUnitType*> unitTypes)
{
    std::vector<zemUnitInfo*> units;
    zemUsb* usb = zemGetUsbService();
    if (!usb)
        return units;
    const Connector connector = TheConnector();
    for (zemUnitType* unitType : unitTypes)
    {
        if (!unitType)
            continue;
        const std::vector<zemComms*> channels = usb->FindDevices(kVendorId, unitType->GetProductId());
        for (zemComms* channel : channels)
        {
            // The discovery's cancel and a deadline of its own bound each unit.
            zemIdentifyMonitor identify(zemUnitManager::DiscoveryMonitor(),
                                        zemGetClock().MonotonicMs() + wxLongLong(zemIdentifyMonitor::kLimitMs));
            channel->SetProgressMonitor(&identify);
            zemUnitInfo* info = connector ? connector(unitType, this, channel) : unitType->ConnectUnit(this, channel);
            // The monitor is a local of this loop body, so the channel must let go of it before
            // the iteration ends.
            channel->SetProgressMonitor(nullptr);
            if (info)
                units.push_back(info);
            channel->Release();
        }
    }
    return units;
}
