#include "setup/zemEthernetSntpBlock.h"

#include "common/zemFileIn.h"
#include "common/zemFileOut.h"
#include "setup/zemSetupData.h"

namespace
{
using Sntp = zemEthernetBlock::zemSntpBlock;

zemEthernetBlock::zemEthernetInternalBlock* Create(zemEthernetBlock* port, int)
{
    return new Sntp(port);
}

const bool registered = (zemEthernetBlock::RegisterInnerBlock("SNTP", &Create), true);

struct SettingInfo
{
    const char* keyword;
    int width; // bytes in the payload
    uint32_t defaultValue;
};

constexpr SettingInfo SETTINGS[Sntp::SETTING_COUNT] = {
    {"ENABLED", 1, 1},
    {"PORT", 2, 123},
    {"SERVICETYPE", 4, 0},
    {"FRAGMENT", 4, 0},
    {"TTL", 2, 128},
    {"OPMODE", 2, 0},
    {"MINTIMEADJ", 4, 0},
    {"MAXTIMEADJ", 4, 0},
    {"EXPBACKOFF", 2, 0},
    {"MAXTIMELAPSEWOADJ", 4, 0},
    {"INVALIDTIMEUPDATELIMIT", 2, 0},
    {"MAXROOTDISP", 4, 0},
    {"IGNOREMAXADJUSTONSTARTUP", 2, 0},
    {"TESTMODE", 2, 0},
    {"CLIENTREQUEST", 2, 0},
    {"BROADCASTTIMEOUT", 4, 0},
    {"INITIALUNICASTTIMEOUT", 4, 0},
    {"SENDINITIALUNICAST", 2, 0},
    {"BROADCASTDOMAIN", 4, 0},
    {"MULTICASTSERVERADDRESS", 4, 0},
    {"UNICASTSERVERTIMEOUT", 4, 0},
    {"UNICASTPOLLINTERVAL", 4, 0},
    {"RANDOMISEWAITONSTARTUP", 2, 0},
    {"MANYCASTSERVERADDRESS", 4, 0},
    {"NUMSERVERS", 1, 0},
};
constexpr const char* SERVER_KEYWORD = "SERVERADDR";

uint32_t CutToWidth(uint32_t value, int width)
{
    return width >= 4 ? value : value & ((uint32_t(1) << (8 * width)) - 1);
}
} // namespace

Sntp::zemSntpBlock(zemEthernetBlock* port) : zemEthernetInternalBlock(port)
{
    (void)registered;
    for (int i = 0; i < SETTING_COUNT; ++i)
        m_settings[i] = SETTINGS[i].defaultValue;
}

void Sntp::SetSetting(Setting setting, uint32_t value)
{
    if (setting < SETTING_COUNT)
        m_settings[setting] = CutToWidth(value, SETTINGS[setting].width);
}

bool Sntp::DoRead()
{
    if (m_pPort->GetBytesLeft() < uint32_t(PAYLOAD_SIZE))
        return false;
    for (int i = 0; i < SETTING_COUNT; ++i)
    {
        switch (SETTINGS[i].width)
        {
        case 1: {
            uint8_t v = 0;
            m_pPort->ReadU8(v);
            m_settings[i] = v;
            break;
        }
        case 2: {
            uint16_t v = 0;
            m_pPort->ReadU16(v);
            m_settings[i] = v;
            break;
        }
        default:
            m_pPort->ReadU32(m_settings[i]);
            break;
        }
    }
    for (uint32_t& server : m_servers)
        m_pPort->ReadU32(server);
    return true;
}

void Sntp::DoWrite()
{
    for (int i = 0; i < SETTING_COUNT; ++i)
    {
        switch (SETTINGS[i].width)
        {
        case 1:
            m_pPort->WriteU8(uint8_t(m_settings[i]));
            break;
        case 2:
            m_pPort->WriteU16(uint16_t(m_settings[i]));
            break;
        default:
            m_pPort->WriteU32(m_settings[i]);
            break;
        }
    }
    for (uint32_t server : m_servers)
        m_pPort->WriteU32(server);
}

bool Sntp::DoReadFile(zemFileIn& file)
{
    static const char* const keys[] = {"ENDSNTP",
                                       SETTINGS[0].keyword,
                                       SETTINGS[1].keyword,
                                       SETTINGS[2].keyword,
                                       SETTINGS[3].keyword,
                                       SETTINGS[4].keyword,
                                       SETTINGS[5].keyword,
                                       SETTINGS[6].keyword,
                                       SETTINGS[7].keyword,
                                       SETTINGS[8].keyword,
                                       SETTINGS[9].keyword,
                                       SETTINGS[10].keyword,
                                       SETTINGS[11].keyword,
                                       SETTINGS[12].keyword,
                                       SETTINGS[13].keyword,
                                       SETTINGS[14].keyword,
                                       SETTINGS[15].keyword,
                                       SETTINGS[16].keyword,
                                       SETTINGS[17].keyword,
                                       SETTINGS[18].keyword,
                                       SETTINGS[19].keyword,
                                       SETTINGS[20].keyword,
                                       SETTINGS[21].keyword,
                                       SETTINGS[22].keyword,
                                       SETTINGS[23].keyword,
                                       SETTINGS[24].keyword,
                                       SERVER_KEYWORD,
                                       nullptr};
    static_assert(SETTING_COUNT == 25, "one key per setting");
    size_t nextServer = 0;
    for (;;)
    {
        const int key = zemReadKeyChoice(file, keys);
        if (key == -2)
            return false;
        if (key == 0)
            return true;
        if (key < 0)
            continue;
        if (key == SETTING_COUNT + 1)
        {
            uint32_t address = 0;
            // Entries beyond the table are read and dropped.
            if (file.ReadUInt32(address) && nextServer < SERVER_COUNT)
                m_servers[nextServer] = address;
            ++nextServer;
            continue;
        }
        const int setting = key - 1;
        switch (SETTINGS[setting].width)
        {
        case 1: {
            uint8_t v = 0;
            if (file.ReadUInt8(v))
                m_settings[setting] = v;
            break;
        }
        case 2: {
            uint16_t v = 0;
            if (file.ReadUInt16(v))
                m_settings[setting] = v;
            break;
        }
        default:
            file.ReadUInt32(m_settings[setting]);
            break;
        }
    }
}

void Sntp::DoWriteFile(zemFileOut& file)
{
    for (int i = 0; i < SETTING_COUNT; ++i)
    {
        file.WriteKey(SETTINGS[i].keyword);
        switch (SETTINGS[i].width)
        {
        case 1:
            file.WriteUInt8(uint8_t(m_settings[i]));
            break;
        case 2:
            file.WriteUInt16(uint16_t(m_settings[i]));
            break;
        default:
            file.WriteUInt32(m_settings[i]);
            break;
        }
        file.WriteKey("\n");
    }
    for (uint32_t server : m_servers)
    {
        file.WriteKey(SERVER_KEYWORD);
        file.WriteUInt32(server);
        file.WriteKey("\n");
    }
}

bool Sntp::IsEqual(zemEthernetInternalBlock* other)
{
    const zemSntpBlock* sntp = dynamic_cast<const zemSntpBlock*>(other);
    return sntp && sntp->m_settings == m_settings && sntp->m_servers == m_servers;
}

void Sntp::CopyFrom(zemEthernetInternalBlock* other)
{
    if (const zemSntpBlock* sntp = dynamic_cast<const zemSntpBlock*>(other))
    {
        m_settings = sntp->m_settings;
        m_servers = sntp->m_servers;
    }
}
