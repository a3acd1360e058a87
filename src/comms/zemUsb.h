#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "common/plugin/zemComms.h"
#include "common/plugin/zemExport.h"

// A channel to a unit on the USB bus. Slot order is part of the plug-in ABI:
// these follow the 75 slots of zemComms.
class ZEM_INTERFACE zemUsbDevice : public zemComms
{
public:
    virtual wxString GetVendor() = 0;       // 75
    virtual wxString GetSerialNumber() = 0; // 76
    virtual uint32_t GetBusLocation() = 0;  // 77
    virtual uint8_t GetDeviceNumber() = 0;  // 78
};

// Told when USB devices come and go, on the GUI thread. Slot order is fixed.
class ZEM_INTERFACE zemUsbListener
{
public:
    virtual ~zemUsbListener() {}              // 0
    virtual void OnDeviceArrival() = 0;       // 1
    virtual void OnDeviceRemovePending() = 0; // 2
    virtual void OnDeviceRemoved() = 0;       // 3
    // True denies the removal.
    virtual bool OnQueryRemove() = 0; // 4
};

// The USB bus service. Slot order is fixed.
class ZEM_INTERFACE zemUsb
{
public:
    virtual ~zemUsb() {}        // 0
    virtual void Release() = 0; // 1
    // Not owned; a listener already listed is not added again.
    virtual void AddListener(zemUsbListener* listener) = 0;    // 2
    virtual void RemoveListener(zemUsbListener* listener) = 0; // 3
    // Rescans the bus. New, closed channels for the matching devices (0 matches
    // any id); the caller releases each.
    virtual std::vector<zemComms*> FindDevices(uint16_t vendorId, uint16_t productId) = 0; // 4
};

// The host's one bus service, or null when libusb could not be bound. The
// application object sets it at start-up and clears it before releasing it.
void zemSetUsbService(zemUsb* service);
zemUsb* zemGetUsbService();
