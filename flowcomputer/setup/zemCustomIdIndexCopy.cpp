/*
 * Keeps each number slot on its record while records come and go: slots are never reordered or
 * erased, a new id appends one, and a removed id leaves NONE behind, which PlaceId can fill again.
 */
#include "setup/zemCustomIdIndexCopy.h"

void zemCustomIdIndexCopy::Shift(uint16_t p, int delta)
{
    for (uint16_t& entry : m_entries)
        if (entry != NONE && entry >= p)
            entry = uint16_t(int(entry) + delta);
}

void zemCustomIdIndexCopy::InsertId(uint16_t p)
{
    // The shift must come first, or the new entry would move as well: {0, 1} with an id inserted
    // at 1 becomes {0, 2, 1}.
    Shift(p, 1);
    m_entries.push_back(p);
}

void zemCustomIdIndexCopy::Remove(uint16_t p, uint16_t count)
{
    // Held in 32 bits, as p + count can exceed what 16 bits hold.
    const uint32_t end = uint32_t(p) + count;
    for (uint16_t& entry : m_entries)
    {
        if (entry == NONE)
            continue;
        if (entry >= p && entry < end)
            entry = NONE;
        else if (entry >= end)
            entry = uint16_t(entry - count);
    }
}

uint16_t zemCustomIdIndexCopy::SlotOf(uint16_t p) const
{
    // The bound on k keeps a found slot from being mistaken for NONE.
    for (size_t k = 0; k < m_entries.size() && k < NONE; ++k)
        if (m_entries[k] == p)
            return uint16_t(k);
    return NONE;
}

bool zemCustomIdIndexCopy::IsRestore(const std::vector<uint16_t>& cutSlots) const
{
    for (uint16_t slot : cutSlots)
        if (slot != NONE && slot < m_entries.size() && m_entries[slot] == NONE)
            return true;
    return false;
}

bool zemCustomIdIndexCopy::PlaceId(uint16_t p, uint16_t slot)
{
    if (slot == NONE || slot >= m_entries.size())
    {
        m_entries.push_back(p);
        return true;
    }
    const bool wasFree = m_entries[slot] == NONE;
    m_entries[slot] = p;
    return wasFree;
}
