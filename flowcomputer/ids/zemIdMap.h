#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class zemIdType;

// A map from keys to the dictionary's ids, built for thousands of entries
// added in one run: the entries lie in one array in the order they came, and
// a power-of-two table of slots, at most half in use, holds each entry's hash
// and place. Slots are probed linearly and a removal shifts the run behind it
// back, so no slot is ever left marked as deleted. A build allocates two
// blocks however many ids it registers. Made for the dictionary's two key
// kinds only (zemIdMap.cpp).
template <typename Key, typename Hash, typename Equal> class zemIdMap
{
public:
    void Reserve(size_t count);
    // Room for `more` entries beside those held: just that for one large
    // run, twice the room held at least when runs come one after another.
    void ReserveMore(size_t more)
    {
        if (m_entries.size() + more > m_entries.capacity())
            Reserve(std::max(m_entries.size() + more, 2 * m_entries.capacity()));
    }
    // Null when the key has no entry.
    zemIdType* Find(const Key& key) const;
    // Adds the entry unless the key has one (the first keeps it).
    void Add(const Key& key, zemIdType* id) { Put(key, id, false); }
    // Adds the entry, or gives the key's entry this id.
    void Set(const Key& key, zemIdType* id) { Put(key, id, true); }
    // The same two with the key's hash worked out before: what Hash gives
    // for the key, cut to 32 bits (constant tables hash their keys once).
    void Add(const Key& key, zemIdType* id, uint32_t hash) { Put(key, id, false, hash); }
    void Set(const Key& key, zemIdType* id, uint32_t hash) { Put(key, id, true, hash); }
    static uint32_t HashOf(const Key& key);
    // Asks the processor for the home slot of a key of this hash, to be
    // added or looked up soon.
    void Prefetch(uint32_t hash) const
    {
        if (!m_slots.empty())
            __builtin_prefetch(&m_slots[Home(hash)], 1);
    }
    // Removes the key's entry when it holds `id`.
    void Remove(const Key& key, const zemIdType* id);
    // Removes every entry whose id `leaves(id)` is true: many in one pass
    // over the slots that lays out the rest again from their hashes (no key
    // is hashed again, the entries keep their order), a few one by one.
    template <typename Leaves> size_t RemoveWhere(Leaves leaves);
    template <typename Visit> void ForEachKey(Visit visit) const
    {
        for (const Entry& entry : m_entries)
            visit(entry.key);
    }
    // Empties the map and gives back its memory.
    void Clear();
    size_t Count() const { return m_entries.size(); }

private:
    struct Entry
    {
        Key key;
        zemIdType* id;
    };
    struct Slot
    {
        uint32_t hash = 0;
        uint32_t entry = 0; // the entry's index + 1; 0 for a free slot
    };

    static size_t SlotsFor(size_t count);
    // The top bits of a multiplicative mix: keys that differ in their low
    // bits only (id numbers, element indexes) spread over the table.
    size_t Home(uint32_t hash) const { return size_t(uint32_t(hash * 0x9E3779B1u) >> m_shift); }
    // The slot of the key's entry, or SIZE_MAX.
    size_t Locate(const Key& key, uint32_t hash) const;
    void Put(const Key& key, zemIdType* id, bool replace) { Put(key, id, replace, HashOf(key)); }
    void Put(const Key& key, zemIdType* id, bool replace, uint32_t hash);
    void Rehash(size_t slots);

    std::vector<Entry> m_entries;
    std::vector<Slot> m_slots;
    unsigned m_shift = 0;
};

template <typename Key, typename Hash, typename Equal>
template <typename Leaves>
size_t zemIdMap<Key, Hash, Equal>::RemoveWhere(Leaves leaves)
{
    // Each id is asked once, in the entries' order: the slots then read the
    // answers, not the ids they would reach at random.
    std::vector<uint8_t> leaving(m_entries.size());
    size_t removed = 0;
    for (size_t i = 0; i < m_entries.size(); ++i)
    {
        leaving[i] = leaves(m_entries[i].id) ? 1 : 0;
        removed += leaving[i];
    }
    if (removed == 0)
        return 0;
    // A table that grew for many ids keeps its size: a few entries leave it
    // one at a time, from the last down (each removal moves the last entry,
    // already looked at, into the gap), where laying out all of its slots
    // again would cost more.
    if (removed * 16 < m_slots.size())
    {
        for (size_t i = m_entries.size(); i-- > 0;)
            if (i < m_entries.size() && leaving[i])
                Remove(m_entries[i].key, m_entries[i].id);
        return removed;
    }
    // The slots that stay, then put in the order of their entries.
    std::vector<Slot> kept;
    kept.reserve(m_entries.size() - removed);
    for (const Slot& slot : m_slots)
        if (slot.entry && !leaving[slot.entry - 1])
            kept.push_back(slot);
    std::sort(kept.begin(), kept.end(), [](const Slot& a, const Slot& b) { return a.entry < b.entry; });
    for (size_t i = 0; i < kept.size(); ++i)
    {
        const size_t from = kept[i].entry - 1;
        if (from != i)
            m_entries[i] = std::move(m_entries[from]);
        kept[i].entry = uint32_t(i + 1);
    }
    m_entries.erase(m_entries.begin() + long(kept.size()), m_entries.end());
    std::fill(m_slots.begin(), m_slots.end(), Slot());
    const size_t mask = m_slots.size() - 1;
    for (const Slot& slot : kept)
    {
        size_t at = Home(slot.hash);
        while (m_slots[at].entry)
            at = (at + 1) & mask;
        m_slots[at] = slot;
    }
    return removed;
}
