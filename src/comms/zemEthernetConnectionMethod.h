#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include <wx/string.h>

#include "comms/zemConnectionMethod.h"

class zemComms;
class zemProgressMonitor;

// One saved network connection.
struct zemNetworkConnection
{
    wxString name;           // "TAG"; becomes the channel's name
    wxString address;        // "ADDR"; dotted IPv4 or a host name, as typed
    uint32_t id = 0;         // "UID"; 0 cannot be edited or deleted
    uint64_t version = 0;    // "VCODE"; low 32 bits the packed firmware version
    uint32_t unitTypeId = 0; // "UCODE"
    uint16_t port = 0;       // "PORT"
};

// A unit's answer to the discovery broadcast.
struct zemDiscoveryReply
{
    uint16_t typeId = 0;
    wxString name; // up to 32 UTF-16 units
    uint16_t port = 0;
};

// Units on the local network that answer a UDP broadcast, and the saved
// network connections of connections.lst.
class zemEthernetConnectionMethod : public zemConnectionMethod
{
public:
    static constexpr size_t kMinReplyLength = 66;
    static constexpr size_t kMaxReplyLength = 512;
    // Quiet time after the request or after the last unit identified.
    static constexpr unsigned long kReplyWaitMs = 2000;
    // The whole broadcast search ends after this, whatever keeps arriving.
    static constexpr unsigned long kSearchLimitMs = 30000;

    zemEthernetConnectionMethod() = default;
    ~zemEthernetConnectionMethod() override = default;

    void Release() override { delete this; }
    wxString GetDisplayName() override;
    std::vector<zemUnitInfo*> FindUnits(std::vector<zemUnitType*> unitTypes) override;
    bool IsDirect() override { return false; }
    bool IsEnabled() override { return m_enabled; }
    void SetEnabled(bool enabled) override { m_enabled = enabled; }
    wxString GetClassName() override { return "zemEthernetConnectionMethod"; }
    bool AddConnection(wxWindow* parent) override;
    bool EditConnection(wxWindow* parent, uint32_t connectionId) override;
    bool DeleteConnection(uint32_t connectionId) override;
    void LoadConnections(zemFileIn* file) override;
    void SaveConnections(zemFileOut* file) override;

    // Appends a record under a new id (which it returns); what AddConnection
    // does once the user has entered the values.
    uint32_t AddConnectionRecord(const zemNetworkConnection& connection);
    const std::vector<zemNetworkConnection>& GetConnections() const { return m_connections; }

    // The broadcast half of FindUnits alone; requestSent tells whether the
    // request went out at all. A cancel of the monitor (not owned, may be
    // null) ends the search with the units identified so far.
    std::vector<zemUnitInfo*> FindBroadcastUnits(const std::vector<zemUnitType*>& unitTypes,
                                                 bool* requestSent = nullptr, zemProgressMonitor* monitor = nullptr);
    // The saved-connection half: no unit is contacted.
    std::vector<zemUnitInfo*> ListSavedConnections(const std::vector<zemUnitType*>& unitTypes);

    // Decodes a reply within its length; false for one under 66 bytes.
    // configuredPort stands in when the reply names no port (or 0xFFFF).
    static bool ParseReply(const uint8_t* bytes, size_t length, uint16_t configuredPort, zemDiscoveryReply& reply);

    static constexpr const char* kDefaultBroadcastAddress = "255.255.255.255";
    // Settings: "communications/udp_port" (default 5680) and
    // "communications/broadcast_address" (default kDefaultBroadcastAddress).
    static uint16_t ConfiguredUdpPort();
    static wxString ConfiguredBroadcastAddress();

    // Identifies a unit that answered the broadcast; by default the unit
    // type's ConnectUnit (tests install their own).
    using Identifier = std::function<zemUnitInfo*(zemUnitType* unitType, zemConnectionMethod* method, zemComms* comms)>;
    static void SetIdentifier(Identifier identifier);

    // The process-wide connection-id counter (never lowered within a run).
    static uint32_t ConnectionCounter();
    static void ResetConnectionCounterForTests();

    // Registers one method with the unit manager; later calls do nothing. Runs
    // from a static initializer; other methods' registrars call it first so
    // that Ethernet stays first whatever the order of initialisation.
    static void RegisterOnce();

private:
    zemNetworkConnection* Find(uint32_t id);

    bool m_enabled = true;
    std::vector<zemNetworkConnection> m_connections;
};
