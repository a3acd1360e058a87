#pragma once

#include <cstdint>
#include <vector>

// The custom id page's copy of the "IDS " block's index vector: entry k holds
// the record position of custom id 6102 + k, NONE a number without a record.
// Every tree edit moves the positions so that the numbers keep their ids.
class zemCustomIdIndexCopy
{
public:
    static constexpr uint16_t NONE = 0xFFFF;

    void Assign(const std::vector<uint16_t>& entries) { m_entries = entries; }
    const std::vector<uint16_t>& Entries() const { return m_entries; }

    // Entries at or after position p move by delta; free entries stay free.
    void Shift(uint16_t p, int delta);
    // A new group (start and end record) at position p.
    void InsertGroup(uint16_t p) { Shift(p, 2); }
    // A new id at position p takes the next number.
    void InsertId(uint16_t p);
    // Records p .. p + count - 1 are removed: their ids lose their numbers
    // and the later records move down.
    void Remove(uint16_t p, uint16_t count);

    // The number slot of the id at position p, NONE when it has none.
    uint16_t SlotOf(uint16_t p) const;
    // A paste gives cut ids their numbers back when one of their slots is free.
    bool IsRestore(const std::vector<uint16_t>& cutSlots) const;
    // A pasted id at position p (already shifted for): restores its slot, or
    // takes the next number without one. False when the slot was taken; the
    // slot then takes the new position all the same.
    bool PlaceId(uint16_t p, uint16_t slot);

private:
    std::vector<uint16_t> m_entries;
};
