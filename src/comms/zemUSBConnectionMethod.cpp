#include "comms/zemUSBConnectionMethod.h"

#include "common/plugin/zemUnitType.h"
#include "common/zemCommon.h"
#include "comms/zemEthernetConnectionMethod.h"
#include "comms/zemUnitManager.h"
#include "comms/zemUsb.h"

namespace
{
zemUSBConnectionMethod::Connector& TheConnector()
{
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
            zemUnitInfo* info = connector ? connector(unitType, this, channel) : unitType->ConnectUnit(this, channel);
            if (info)
                units.push_back(info);
            channel->Release();
        }
    }
    return units;
}
