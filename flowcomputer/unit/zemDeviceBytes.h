#pragma once

#include <cstdint>

// Numbers in the unit's records: big-endian, except the time and date words
// of a record, which the unit keeps byte by byte and which read as
// little-endian words are the time and date words of its decoder.
inline uint16_t zemBe16(const uint8_t* p)
{
    return uint16_t(p[0] << 8 | p[1]);
}

inline uint32_t zemBe32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

inline uint32_t zemLe32(const uint8_t* p)
{
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}
