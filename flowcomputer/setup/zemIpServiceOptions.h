#pragma once

#include <cstddef>
#include <cstdint>

#include "setup/zemSetupFields.h"

// What every Ethernet service of a port stores beside its own settings: the
// enable flag, which leads them in the image and the file, and the IP header
// options of its packets (type of service, fragment, time to live), which
// close them. The discovery and connection services and the Modbus TCP
// masters and slaves carry it: its settings are listed here once; none of
// them prints the options.
class zemIpServiceOptions
{
public:
    uint32_t GetServiceType() const { return m_serviceType; }
    void SetServiceType(uint32_t value) { m_serviceType = value; }
    uint32_t GetFragment() const { return m_fragment; }
    void SetFragment(uint32_t value) { m_fragment = value; }
    uint16_t GetTtl() const { return m_ttl; }
    void SetTtl(uint16_t ttl) { m_ttl = ttl; }

protected:
    explicit zemIpServiceOptions(uint8_t enabled) : m_enabled(enabled) {}

    uint8_t GetEnabledFlag() const { return m_enabled; }
    void SetEnabledFlag(uint8_t enabled) { m_enabled = enabled; }

    // The flag leads a service's settings, the options close them, in the
    // image and in the file.
    template <class Io, class S> static void EnabledFields(Io& io, S& s)
    {
        io.U8("ENABLED", zemFieldPart<zemIpServiceOptions>(s).m_enabled);
    }
    template <class Io, class S> static void OptionsFields(Io& io, S& s)
    {
        auto& options = zemFieldPart<zemIpServiceOptions>(s);
        io.U32("SERVICETYPE", options.m_serviceType);
        io.U32("FRAGMENT", options.m_fragment);
        io.U16("TTL", options.m_ttl);
    }

private:
    uint8_t m_enabled;
    uint32_t m_serviceType = 0;
    uint32_t m_fragment = 0;
    uint16_t m_ttl = 128;
};
