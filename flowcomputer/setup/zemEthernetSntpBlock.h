#pragma once

#include <array>
#include <cstdint>

#include "setup/zemEthernetBlock.h"
#include "setup/zemEthernetFieldBlock.h"

// The unit's SNTP time client on the port. All values are stored, sent,
// compared and copied; their meaning beyond the enable flag and the port is
// the unit's. Prints nothing.
class zemEthernetBlock::zemSntpBlock : public zemFieldInnerBlock<zemEthernetBlock::zemSntpBlock>
{
    friend struct zemSetupFieldAccess;

public:
    static constexpr int PAYLOAD_SIZE = 90;
    static constexpr size_t SERVER_COUNT = 4;

    // The single values in payload and file order; the server table follows them.
    enum Setting
    {
        ENABLED,
        PORT,
        SERVICE_TYPE,
        FRAGMENT,
        TTL,
        OPERATING_MODE,
        MIN_TIME_ADJUST,
        MAX_TIME_ADJUST,
        EXPONENTIAL_BACKOFF,
        MAX_TIME_LAPSE_WITHOUT_ADJUST,
        INVALID_TIME_UPDATE_LIMIT,
        MAX_ROOT_DISPERSION,
        IGNORE_MAX_ADJUST_ON_STARTUP,
        TEST_MODE,
        CLIENT_REQUEST,
        BROADCAST_TIMEOUT,
        INITIAL_UNICAST_TIMEOUT,
        SEND_INITIAL_UNICAST,
        BROADCAST_DOMAIN,
        MULTICAST_SERVER_ADDRESS,
        UNICAST_SERVER_TIMEOUT,
        UNICAST_POLL_INTERVAL,
        RANDOMISE_WAIT_ON_STARTUP,
        MANYCAST_SERVER_ADDRESS,
        NUM_SERVERS,
        SETTING_COUNT
    };

    explicit zemSntpBlock(zemEthernetBlock* port);

    int GetSize() override { return PAYLOAD_SIZE; }
    void Print(zemReport&, int) override {}
    wxString GetTypeName() override { return "SNTP"; }

    uint32_t GetSetting(Setting setting) const { return setting < SETTING_COUNT ? m_settings[setting] : 0; }
    // The value is cut to the setting's width.
    void SetSetting(Setting setting, uint32_t value);
    uint32_t GetServerAddress(size_t index) const { return index < SERVER_COUNT ? m_servers[index] : 0; }
    void SetServerAddress(size_t index, uint32_t address)
    {
        if (index < SERVER_COUNT)
            m_servers[index] = address;
    }

private:
    struct SettingInfo
    {
        const char* key;
        int width; // bytes in the payload; the file's number has the same width
        uint32_t defaultValue;
    };
    static const SettingInfo SETTINGS[SETTING_COUNT];
    using Servers = std::array<uint32_t, SERVER_COUNT>;

    struct Width : zemFieldKind<Width, uint32_t>
    {
        explicit Width(int bytes) : bytes(bytes) {}
        bool ReadImage(zemDataBlock& image, uint32_t& v) const;
        void WriteImage(zemDataBlock& image, const uint32_t& v) const;
        bool ReadFile(zemFileIn& file, uint32_t& v) const;
        void WriteValue(zemFileOut& file, const uint32_t& v) const;
        int bytes;
    };
    // The table in the image; in the file one key per entry, read into the
    // entries in turn (entries beyond the table are read and dropped).
    struct ServerTable : zemFieldKind<ServerTable, Servers>
    {
        bool ReadImage(zemDataBlock& image, Servers& v) const;
        void WriteImage(zemDataBlock& image, const Servers& v) const;
        bool ReadFileAt(zemFileIn& file, Servers& v, int n) const;
        void WriteFile(const zemFieldLine& line, const Servers& v) const;
    };

    template <class Io, class B> static void Fields(Io& io, B& b)
    {
        for (int i = 0; i < SETTING_COUNT; ++i)
            io.Field(SETTINGS[i].key, b.m_settings[i], Width(SETTINGS[i].width));
        io.Field("SERVERADDR", b.m_servers, ServerTable());
    }

    std::array<uint32_t, SETTING_COUNT> m_settings{};
    std::array<uint32_t, SERVER_COUNT> m_servers{};
};
