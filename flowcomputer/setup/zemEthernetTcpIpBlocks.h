#pragma once

#include <cstdint>

#include "setup/zemEthernetBlock.h"
#include "setup/zemEthernetFieldBlock.h"
#include "setup/zemIpServiceOptions.h"

// The port's TCP/IP settings: enable flag, address, netmask, gateway.
class zemEthernetBlock::zemTCPIPBlock : public zemFieldInnerBlock<zemEthernetBlock::zemTCPIPBlock>
{
    friend struct zemSetupFieldAccess;

public:
    static constexpr int PAYLOAD_SIZE = 13;

    explicit zemTCPIPBlock(zemEthernetBlock* port) : zemFieldInnerBlock(port) {}

    int GetSize() override { return PAYLOAD_SIZE; }
    void Print(zemReport& report, int flag) override;
    wxString GetTypeName() override { return "TCP"; }

    uint8_t GetEnabled() const { return m_enabled; }
    void SetEnabled(uint8_t enabled) { m_enabled = enabled; }
    uint32_t GetIpAddress() const { return m_address; }
    void SetIpAddress(uint32_t address) { m_address = address; }
    uint32_t GetNetmask() const { return m_netmask; }
    void SetNetmask(uint32_t netmask) { m_netmask = netmask; }
    uint32_t GetGateway() const { return m_gateway; }
    void SetGateway(uint32_t gateway) { m_gateway = gateway; }

private:
    template <class Io, class B> static void Fields(Io& io, B& b)
    {
        io.U8("ENABLED", b.m_enabled);
        io.U32("IPADDRESS", b.m_address);
        io.U32("NETMASK", b.m_netmask);
        io.U32("GATEWAY", b.m_gateway);
    }

    uint8_t m_enabled = 1;
    uint32_t m_address = 0xC0A80065; // 192.168.0.101
    uint32_t m_netmask = 0xFFFFFF00;
    uint32_t m_gateway = 0;
};

// A service of the port on a port number of its own: the discovery service
// ("UDP") and the configuration program's connection port ("WND") are the
// same record with different defaults, end keywords and headings.
class zemEthernetServiceBlock : public zemFieldInnerBlock<zemEthernetServiceBlock>, public zemIpServiceOptions
{
    friend struct zemSetupFieldAccess;

public:
    static constexpr int PAYLOAD_SIZE = 13;

    zemEthernetServiceBlock(zemEthernetBlock* port, uint16_t defaultPort)
        : zemFieldInnerBlock(port), zemIpServiceOptions(1), m_port(defaultPort)
    {
    }

    int GetSize() override { return PAYLOAD_SIZE; }
    void Print(zemReport& report, int flag) override;

    uint8_t GetEnabled() const { return GetEnabledFlag(); }
    void SetEnabled(uint8_t enabled) { SetEnabledFlag(enabled); }
    uint16_t GetServicePort() const { return m_port; }
    void SetServicePort(uint16_t port) { m_port = port; }

protected:
    // The untranslated print heading.
    virtual wxString GetHeading() const = 0;

private:
    template <class Io, class B> static void Fields(Io& io, B& b)
    {
        EnabledFields(io, b);
        io.U16("PORT", b.m_port);
        OptionsFields(io, b);
    }

    uint16_t m_port;
};

// The identification service that answers the discovery broadcasts.
class zemEthernetBlock::zemUDPBlock : public zemEthernetServiceBlock
{
public:
    static constexpr uint16_t DEFAULT_PORT = 5680;
    explicit zemUDPBlock(zemEthernetBlock* port) : zemEthernetServiceBlock(port, DEFAULT_PORT) {}
    wxString GetTypeName() override { return "UDP"; }

protected:
    wxString GetHeading() const override { return "UDP Setup"; }
};

// The port on which this program connects to the unit.
class zemEthernetBlock::zemWinBlock : public zemEthernetServiceBlock
{
public:
    static constexpr uint16_t DEFAULT_PORT = 50000;
    explicit zemWinBlock(zemEthernetBlock* port) : zemEthernetServiceBlock(port, DEFAULT_PORT) {}
    wxString GetTypeName() override { return "WND"; }

protected:
    wxString GetHeading() const override { return "Configuration Software Setup"; }
};
