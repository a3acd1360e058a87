#pragma once

#include <cstdint>
#include <string>
#include <vector>

// System-information records as a unit sends them: a 16-byte header (12-byte
// name, big-endian u16 type and length) and the value; type 1 nests records.
class zemSimSystemInfoBuilder
{
public:
    zemSimSystemInfoBuilder& Add(const std::string& name, uint16_t type, const std::vector<uint8_t>& value);
    zemSimSystemInfoBuilder& Block(const std::string& name, const zemSimSystemInfoBuilder& inner);
    zemSimSystemInfoBuilder& U32(const std::string& name, uint32_t value);
    // Type 12: eight raw bytes.
    zemSimSystemInfoBuilder& Raw8(const std::string& name, const uint8_t (&bytes)[8]);
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// What a flow computer reports about itself, with the keys the plug-in reads:
// software.versions.main.firmware, hardware.ssn_disp, software.setup.address
// and .size, software.preset.datachsm, software.logging.size and .blksize,
// software.active and software.battery with .address and .size.
struct zemSimSystemInfoValues
{
    uint32_t firmware = 0x00090000;
    uint8_t serial[8] = {0x00, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE};
    uint32_t setupAddress = 0x00400000;
    uint32_t setupSize = 0x00200000;
    uint32_t presetChecksum = 0;
    uint32_t loggingSize = 14733312;
    uint32_t loggingBlockSize = 67584;
    // software.active and software.battery (.address, .size): where the
    // unit's live and battery-backed values lie; left out while both are 0.
    uint32_t activeAddress = 0, activeSize = 0;
    uint32_t batteryAddress = 0, batterySize = 0;
};

std::vector<uint8_t> zemSimSystemInfo(const zemSimSystemInfoValues& values = zemSimSystemInfoValues());
