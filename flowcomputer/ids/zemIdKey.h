#pragma once

#include <cstddef>
#include <cstdint>

// A key of the dictionary's map by number: a whole id by its number, an
// element by its number and index under the element bit. The element bit is
// the top bit of the number's place too, so an element key keeps 15 bits of
// the number: numbers n and n ^ 0x8000 share their element keys, and the
// whole key of a number from 0x8000 is the element 0 key of both. Setups
// name ids by these keys as the unit's own software makes them.
class zemIdKey
{
public:
    // Numbers below this keep their keys apart; the dictionary holds no id
    // numbered from it on, or a custom id would take a built-in id's place.
    static constexpr uint32_t NUMBER_LIMIT = 0x8000;
    static bool KeepsApart(uint32_t number) { return number < NUMBER_LIMIT; }

    zemIdKey() = default;
    static zemIdKey Whole(uint16_t number) { return zemIdKey(uint32_t(number) << 16); }
    static zemIdKey Element(uint16_t number, uint16_t element)
    {
        return zemIdKey(kElementBit | uint32_t(number) << 16 | element);
    }

    bool operator==(const zemIdKey& other) const { return m_bits == other.m_bits; }

    // The map mixes the bits itself.
    struct Hash
    {
        size_t operator()(const zemIdKey& key) const { return key.m_bits; }
    };

private:
    static constexpr uint32_t kElementBit = 0x80000000u;
    explicit zemIdKey(uint32_t bits) : m_bits(bits) {}
    uint32_t m_bits = 0;
};
