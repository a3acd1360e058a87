/*
 * Holds the SNTP client's settings as 32-bit numbers and moves them to and from the image and the
 * setup file at their own widths. One table gives each setting its key, width and default, and the
 * constructor, the setter and the field list all index it. The server addresses follow as a table
 * of four, with one keyed line per entry in the file.
 */
#include "setup/zemEthernetSntpBlock.h"

#include "common/files/zemFileIn.h"
#include "common/files/zemFileOut.h"
#include "setup/zemSetupData.h"

namespace
{
using Sntp = zemEthernetBlock::zemSntpBlock;

zemEthernetBlock::zemEthernetInternalBlock* Create(zemEthernetBlock* port, int)
{
    return new Sntp(port);
}

[[maybe_unused]] const bool registered = (zemEthernetBlock::RegisterInnerBlock("SNTP", &Create), true);

// Width 4 is handled apart because shifting a 32-bit value by 32 bits is undefined. With width 2
// the mask is 0xFFFF, so 65537 becomes 1.
uint32_t CutToWidth(uint32_t value, int width)
{
    return width >= 4 ? value : value & ((uint32_t(1) << (8 * width)) - 1);
}
} // namespace

// Rows must stand in the order of the Setting enum, which indexes them, and that order is also the
// image and file order. The widths add up to 74 bytes; with four server addresses of 4 bytes that
// makes the payload size of 90, so a changed width or row changes that constant too.
const Sntp::SettingInfo Sntp::SETTINGS[SETTING_COUNT] = {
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

Sntp::zemSntpBlock(zemEthernetBlock* port) : zemFieldInnerBlock(port)
{
    for (int i = 0; i < SETTING_COUNT; ++i)
        m_settings[i] = SETTINGS[i].defaultValue;
}

// An index past the table is ignored.
void Sntp::SetSetting(Setting setting, uint32_t value)
{
    if (setting < SETTING_COUNT)
        m_settings[setting] = CutToWidth(value, SETTINGS[setting].width);
}

// Reads exactly as many bytes as WriteImage puts out for the same width; a mismatch would shift
// every field after it. The narrow local widens the number with zero upper bytes.
bool Sntp::Width::ReadImage(zemDataBlock& image, uint32_t& v) const
{
    switch (bytes)
    {
    case 1: {
        uint8_t narrow = 0;
        image.ReadU8(narrow);
        v = narrow;
        break;
    }
    case 2: {
        uint16_t narrow = 0;
        image.ReadU16(narrow);
        v = narrow;
        break;
    }
    default:
        image.ReadU32(v);
        break;
    }
    return true;
}

void Sntp::Width::WriteImage(zemDataBlock& image, const uint32_t& v) const
{
    switch (bytes)
    {
    case 1:
        image.WriteU8(uint8_t(v));
        break;
    case 2:
        image.WriteU16(uint16_t(v));
        break;
    default:
        image.WriteU32(v);
        break;
    }
}

// For one and two bytes the value is assigned only after a successful read, so a failure leaves
// the setting as it was.
bool Sntp::Width::ReadFile(zemFileIn& file, uint32_t& v) const
{
    switch (bytes)
    {
    case 1: {
        uint8_t narrow = 0;
        if (!file.ReadUInt8(narrow))
            return false;
        v = narrow;
        return true;
    }
    case 2: {
        uint16_t narrow = 0;
        if (!file.ReadUInt16(narrow))
            return false;
        v = narrow;
        return true;
    }
    default:
        return file.ReadUInt32(v);
    }
}

void Sntp::Width::WriteValue(zemFileOut& file, const uint32_t& v) const
{
    switch (bytes)
    {
    case 1:
        file.WriteUInt8(uint8_t(v));
        break;
    case 2:
        file.WriteUInt16(uint16_t(v));
        break;
    default:
        file.WriteUInt32(v);
        break;
    }
}

bool Sntp::ServerTable::ReadImage(zemDataBlock& image, Servers& v) const
{
    for (uint32_t& server : v)
        image.ReadU32(server);
    return true;
}

void Sntp::ServerTable::WriteImage(zemDataBlock& image, const Servers& v) const
{
    for (uint32_t server : v)
        image.WriteU32(server);
}

bool Sntp::ServerTable::ReadFileAt(zemFileIn& file, Servers& v, int n) const
{
    uint32_t address = 0;
    // The number is read before the index is tested, so a surplus entry is still consumed: with n
    // = 4 it is dropped and reading goes on.
    if (!file.ReadUInt32(address))
        return false;
    if (size_t(n) < v.size())
        v[size_t(n)] = address;
    return true;
}

void Sntp::ServerTable::WriteFile(const zemFieldLine& line, const Servers& v) const
{
    // All four entries are written, zero ones too, whatever NUM_SERVERS says. Each repeats the
    // key, and its position alone tells which entry it is.
    for (uint32_t server : v)
    {
        line.file.WriteKey(line.key);
        line.file.WriteUInt32(server);
        line.End();
    }
}
