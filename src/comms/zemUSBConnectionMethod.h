#pragma once

#include <functional>

#include "comms/zemConnectionMethod.h"

class zemComms;

// Units on the USB bus, found through the host's USB bus service.
class zemUSBConnectionMethod : public zemConnectionMethod
{
public:
    static constexpr uint16_t kVendorId = 0xB510;

    // Identifies the unit behind a channel (opens, reads, closes it) and makes
    // its unit-information object, or null; by default the unit type's
    // ConnectUnit (tests install their own).
    typedef std::function<zemUnitInfo*(zemUnitType* unitType, zemConnectionMethod* method, zemComms* channel)>
        Connector;
    static void SetConnector(Connector connector);

    void Release() override { delete this; }
    wxString GetDisplayName() override;
    std::vector<zemUnitInfo*> FindUnits(std::vector<zemUnitType*> unitTypes) override;
    bool IsDirect() override { return true; }
    bool IsEnabled() override { return m_enabled; }
    void SetEnabled(bool enabled) override { m_enabled = enabled; }
    wxString GetClassName() override { return wxString(); }
    bool AddConnection(wxWindow*) override { return false; }
    bool EditConnection(wxWindow*, uint32_t) override { return false; }
    bool DeleteConnection(uint32_t) override { return false; }
    void LoadConnections(zemFileIn*) override {}
    void SaveConnections(zemFileOut*) override {}

private:
    bool m_enabled = true;
};
