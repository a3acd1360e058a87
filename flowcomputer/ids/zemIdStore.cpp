/*
 * Owns the memory behind a dictionary's ids: a lazily made pool filled from its start, single heap
 * ids once the pool is full, and the texts, array descriptions and table groups that the ids point
 * to. Ids are taken at the pool's end and given back there. An entry released in the middle is
 * emptied and flagged, and TrimReleasedPool drops it once nothing later is in use. Addresses stay
 * fixed throughout, so callers may hold plain pointers until they give an id back.
 */
#include "ids/zemIdStore.h"

#include <algorithm>
#include <new>

char16_t* zemIdTextArena::Take(size_t units)
{
    constexpr size_t kBlock = 4096;
    if (m_free < units)
    {
        // A request above 4096 units gets a block of exactly its size. What was left of the
        // previous block is not used again, as m_free and m_end describe the newest block only.
        const size_t size = std::max(kBlock, units);
        m_blocks.emplace_back(new char16_t[size]);
        m_free = size;
        m_end = m_blocks.back().get() + size;
    }
    // The free part lies at the block's end. In a fresh block, Take(10) returns its start and
    // leaves 4086 units, so the next text begins at unit 10.
    char16_t* text = m_end - m_free;
    m_free -= units;
    return text;
}

void zemIdTextArena::Clear()
{
    m_blocks.clear();
    m_end = nullptr;
    m_free = 0;
}

zemIdStore::~zemIdStore()
{
    // The count runs over constructed entries, not used ones, because entries given back stay
    // constructed. The storage is raw memory, so both destructors have to be called by hand before
    // it is released.
    for (size_t i = m_poolConstructed; i-- > 0;)
    {
        m_pool[i].~zemIdType();
        m_poolFields[i].~zemIdFields();
    }
    ::operator delete(static_cast<void*>(m_pool), std::align_val_t(alignof(zemIdType)));
    ::operator delete(static_cast<void*>(m_poolFields), std::align_val_t(alignof(zemIdFields)));
}

zemIdType* zemIdStore::TakePoolEntry()
{
    if (!m_pool)
    {
        m_pool = static_cast<zemIdType*>(
            ::operator new(POOL_SIZE * sizeof(zemIdType), std::align_val_t(alignof(zemIdType))));
        m_poolFields = static_cast<zemIdFields*>(
            ::operator new(POOL_SIZE * sizeof(zemIdFields), std::align_val_t(alignof(zemIdFields))));
    }
    if (m_poolUsed == POOL_SIZE)
        return nullptr;
    // Entries given back were emptied and stay constructed.
    if (m_poolUsed == m_poolConstructed)
    {
        // Holds m_poolUsed <= m_poolConstructed <= POOL_SIZE. A new entry is constructed only when
        // the two counts meet; below that, the entry was already emptied by Renew.
        new (m_poolFields + m_poolUsed) zemIdFields;
        new (m_pool + m_poolUsed) zemIdType(m_poolFields + m_poolUsed, zemIdType::KEPT);
        ++m_poolConstructed;
    }
    return m_pool + m_poolUsed++;
}

zemIdType* zemIdStore::Allocate()
{
    if (zemIdType* id = TakePoolEntry())
        return id;
    // Each id is a separate allocation, so it keeps its address while the vector grows.
    m_outside.emplace_back(new zemIdType());
    return m_outside.back().get();
}

zemIdType* zemIdStore::AllocateElement(zemIdFields* array)
{
    zemIdType* id = TakePoolEntry();
    if (!id)
    {
        m_outside.emplace_back(new zemIdType(array, zemIdType::ARRAY));
        return m_outside.back().get();
    }
    // The entry's own description stays empty beside it until it is
    // given back.
    id->m_fields = array;
    // With ARRAY the id's destructor leaves the description alone; it belongs to the list that
    // KeepArray put it in.
    id->m_held = zemIdType::ARRAY;
    return id;
}

zemIdFields* zemIdStore::KeepArray(bool custom)
{
    auto& arrays = custom ? m_customArrays : m_arrays;
    arrays.emplace_back(new zemIdFields());
    return arrays.back().get();
}

namespace
{
bool EraseOwned(std::vector<std::unique_ptr<zemIdType>>& ids, zemIdType* id)
{
    for (size_t i = ids.size(); i-- > 0;)
        if (ids[i].get() == id)
        {
            ids.erase(ids.begin() + long(i));
            return true;
        }
    return false;
}
} // namespace

void zemIdStore::Renew(zemIdType* id)
{
    // An id and its description have the same index in the two arrays. The entry returns to KEPT
    // here even if it shared an array's description or had made one of its own, which the
    // destructor deletes.
    zemIdFields* fields = m_poolFields + (id - m_pool);
    id->~zemIdType();
    *fields = zemIdFields();
    new (id) zemIdType(fields, zemIdType::KEPT);
}

void zemIdStore::Free(zemIdType* id)
{
    if (m_poolUsed > 0 && id == m_pool + m_poolUsed - 1)
    {
        Renew(id);
        --m_poolUsed;
        // The entry before this one may have been released earlier and can now go as well.
        TrimReleasedPool();
        return;
    }
    // Ids are given back the last first: the latest of those outside the
    // pool is found at once.
    if (!m_outside.empty() && m_outside.back().get() == id)
    {
        m_outside.pop_back();
        return;
    }
    // An entry in the middle is emptied but not flagged, so trimming stops at it. A pointer found
    // in neither place is ignored.
    if (!EraseOwned(m_outside, id) && m_pool && id >= m_pool && id < m_pool + m_poolUsed)
        Renew(id);
}

void zemIdStore::ReleasePseudoId(const wxString& uniqueName)
{
    // Only pseudo ids (number 0) are released: a registered id is still held
    // by the maps and its group.
    auto matches = [&uniqueName](const zemIdType& id) {
        return id.m_fields->idNumber == 0 && id.m_fields->uniqueName.Equals(uniqueName);
    };
    if (m_poolUsed < POOL_SIZE || m_outside.empty())
    {
        for (size_t i = m_poolUsed; i-- > 0;)
        {
            if (!matches(m_pool[i]))
                continue;
            // The search ends at the latest match even when that entry is not the last one and
            // therefore stays as it is.
            if (i + 1 == m_poolUsed)
                Free(m_pool + i);
            return;
        }
        return;
    }
    for (size_t i = m_outside.size(); i-- > 0;)
        if (matches(*m_outside[i]))
        {
            m_outside.erase(m_outside.begin() + long(i));
            return;
        }
}

void zemIdStore::ReleasePseudoId(zemIdType* id)
{
    if (m_pool && id >= m_pool && id < m_pool + m_poolUsed)
    {
        // The flags are made at the first release, so a store that never releases by pointer does
        // without them.
        if (m_poolReleased.size() < POOL_SIZE)
            m_poolReleased.resize(POOL_SIZE, false);
        Renew(id);
        m_poolReleased[size_t(id - m_pool)] = true;
        TrimReleasedPool();
        return;
    }
    EraseOwned(m_outside, id);
}

void zemIdStore::TrimReleasedPool()
{
    // With 10 entries used and 7 and 8 flagged, freeing entry 9 leaves 9 used, and this loop
    // lowers that to 7. Each flag is cleared on the way, since the entry may be taken again.
    while (m_poolUsed > 0 && m_poolUsed <= m_poolReleased.size() && m_poolReleased[m_poolUsed - 1])
        m_poolReleased[--m_poolUsed] = false;
}

void zemIdStore::MakeTableGroups(size_t count)
{
    m_tableGroups.reset(new zemGroupId[count]);
    m_tableGroupCount = count;
    m_tableGroupsUsed = 0;
}

zemGroupId* zemIdStore::TakeTableGroup()
{
    return m_tableGroupsUsed < m_tableGroupCount ? &m_tableGroups[m_tableGroupsUsed++] : nullptr;
}
