#include "ids/zemIdMap.h"

#include <cstdint>
#include <functional>
#include <utility>

#include "ids/zemIdKey.h"
#include "ids/zemIdType.h"

template <typename Key, typename Hash, typename Equal> void zemIdMap<Key, Hash, Equal>::Reserve(size_t count)
{
    m_entries.reserve(count);
    if (SlotsFor(count) > m_slots.size())
        Rehash(SlotsFor(count));
}

template <typename Key, typename Hash, typename Equal> size_t zemIdMap<Key, Hash, Equal>::SlotsFor(size_t count)
{
    size_t slots = 16;
    while (slots < 2 * count)
        slots *= 2;
    return slots;
}

template <typename Key, typename Hash, typename Equal> uint32_t zemIdMap<Key, Hash, Equal>::HashOf(const Key& key)
{
    return uint32_t(Hash()(key));
}

template <typename Key, typename Hash, typename Equal>
size_t zemIdMap<Key, Hash, Equal>::Locate(const Key& key, uint32_t hash) const
{
    if (m_slots.empty())
        return SIZE_MAX;
    const size_t mask = m_slots.size() - 1;
    for (size_t at = Home(hash);; at = (at + 1) & mask)
    {
        const Slot& slot = m_slots[at];
        if (!slot.entry)
            return SIZE_MAX;
        if (slot.hash == hash && Equal()(m_entries[slot.entry - 1].key, key))
            return at;
    }
}

template <typename Key, typename Hash, typename Equal> zemIdType* zemIdMap<Key, Hash, Equal>::Find(const Key& key) const
{
    const size_t at = Locate(key, HashOf(key));
    return at == SIZE_MAX ? nullptr : m_entries[m_slots[at].entry - 1].id;
}

template <typename Key, typename Hash, typename Equal>
void zemIdMap<Key, Hash, Equal>::Put(const Key& key, zemIdType* id, bool replace, uint32_t hash)
{
    // One probe finds the key's slot or the free slot that ends its run,
    // where a new entry goes.
    size_t at = 0;
    if (!m_slots.empty())
    {
        const size_t mask = m_slots.size() - 1;
        for (at = Home(hash); m_slots[at].entry; at = (at + 1) & mask)
        {
            const Slot& slot = m_slots[at];
            if (slot.hash == hash && Equal()(m_entries[slot.entry - 1].key, key))
            {
                // The key goes with the id: it may refer to the id it names.
                if (replace)
                    m_entries[slot.entry - 1] = Entry{key, id};
                return;
            }
        }
    }
    // The slots are a power of two, at least 16: more than half of them in
    // use is what SlotsFor grows.
    if (2 * (m_entries.size() + 1) > m_slots.size())
    {
        Rehash(SlotsFor(m_entries.size() + 1));
        const size_t mask = m_slots.size() - 1;
        for (at = Home(hash); m_slots[at].entry; at = (at + 1) & mask)
        {
        }
    }
    // Written in place: an entry built aside and copied in stalls on the
    // read of its two halves.
    m_entries.emplace_back();
    m_entries.back().key = key;
    m_entries.back().id = id;
    m_slots[at] = Slot{hash, uint32_t(m_entries.size())};
}

template <typename Key, typename Hash, typename Equal>
void zemIdMap<Key, Hash, Equal>::Remove(const Key& key, const zemIdType* id)
{
    size_t at = Locate(key, HashOf(key));
    if (at == SIZE_MAX)
        return;
    const uint32_t entry = m_slots[at].entry - 1;
    if (m_entries[entry].id != id)
        return;
    const size_t mask = m_slots.size() - 1;
    // A slot behind the freed one moves up unless its home lies between the
    // two, cyclically.
    for (size_t next = (at + 1) & mask; m_slots[next].entry; next = (next + 1) & mask)
    {
        const size_t home = Home(m_slots[next].hash);
        const bool stays = at <= next ? (at < home && home <= next) : (at < home || home <= next);
        if (!stays)
        {
            m_slots[at] = m_slots[next];
            at = next;
        }
    }
    m_slots[at] = Slot();
    // The last entry fills the gap.
    const uint32_t last = uint32_t(m_entries.size() - 1);
    if (entry != last)
    {
        m_slots[Locate(m_entries[last].key, HashOf(m_entries[last].key))].entry = entry + 1;
        m_entries[entry] = std::move(m_entries[last]);
    }
    m_entries.pop_back();
}

template <typename Key, typename Hash, typename Equal> void zemIdMap<Key, Hash, Equal>::Clear()
{
    std::vector<Entry>().swap(m_entries);
    std::vector<Slot>().swap(m_slots);
}

// The slots keep the hashes: growing never hashes a key again.
template <typename Key, typename Hash, typename Equal> void zemIdMap<Key, Hash, Equal>::Rehash(size_t slots)
{
    std::vector<Slot> old(slots);
    old.swap(m_slots);
    m_shift = 32;
    for (size_t n = slots; n > 1; n /= 2)
        --m_shift;
    const size_t mask = slots - 1;
    for (const Slot& slot : old)
    {
        if (!slot.entry)
            continue;
        size_t at = Home(slot.hash);
        while (m_slots[at].entry)
            at = (at + 1) & mask;
        m_slots[at] = slot;
    }
}

template class zemIdMap<zemIdKey, zemIdKey::Hash, std::equal_to<zemIdKey>>;
template class zemIdMap<zemIdText, zemIdTextHash, zemIdTextEqual>;
