#pragma once

#include <cstddef>
#include <cstdint>

#include "setup/zemSetupFields.h"

class zemDataBlock;
class zemFileIn;
class zemFileOut;

// What every Ethernet service of a port stores beside its own settings: the
// enable flag, which leads them in the image and the file, and the IP header
// options of its packets (type of service, fragment, time to live), which
// close them. The discovery and connection services and the Modbus TCP
// masters and slaves carry it, so each field is written, read and compared
// here once; none of them prints the options.
class zemIpServiceOptions
{
public:
    uint32_t GetServiceType() const { return m_serviceType; }
    void SetServiceType(uint32_t value) { m_serviceType = value; }
    uint32_t GetFragment() const { return m_fragment; }
    void SetFragment(uint32_t value) { m_fragment = value; }
    uint16_t GetTtl() const { return m_ttl; }
    void SetTtl(uint16_t ttl) { m_ttl = ttl; }

    bool IsEqualService(const zemIpServiceOptions& other) const;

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

    // In the image: the flag (u8) first; the options, service type and
    // fragment (u32 each) and time to live (u16), last.
    static constexpr uint32_t OPTIONS_IMAGE_SIZE = 10;
    void ReadEnabledImage(zemDataBlock& image);
    void WriteEnabledImage(zemDataBlock& image) const;
    void ReadOptionsImage(zemDataBlock& image);
    void WriteOptionsImage(zemDataBlock& image) const;
    // In the file: "ENABLED" first, then the options under their keys.
    static constexpr size_t SERVICE_KEY_COUNT = 4;
    static const char* const SERVICE_KEYS[SERVICE_KEY_COUNT];
    void WriteEnabledFile(zemFileOut& file) const;
    void WriteOptionsFile(zemFileOut& file) const;
    // The value of SERVICE_KEYS[key]; any other key reads nothing.
    void ReadServiceFileValue(int key, zemFileIn& file);

private:
    uint8_t m_enabled;
    uint32_t m_serviceType = 0;
    uint32_t m_fragment = 0;
    uint16_t m_ttl = 128;
};
