#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "ids/zemIdType.h"

// Texts kept by pointer: each in blocks that never move, all of them given
// back at once.
class zemIdTextArena
{
public:
    // Room for `units` characters.
    char16_t* Take(size_t units);
    void Clear();

private:
    std::vector<std::unique_ptr<char16_t[]>> m_blocks;
    char16_t* m_end = nullptr;
    size_t m_free = 0;
};

// Where a dictionary's ids, the texts it keeps by pointer, the descriptions
// its arrays' elements share and the groups of its constant table live. What
// lies here is entered in no map or group: the dictionary does that, and
// gives an id back once neither holds it.
class zemIdStore
{
public:
    static constexpr size_t POOL_SIZE = 12204;

    zemIdStore() = default;
    ~zemIdStore();
    zemIdStore(const zemIdStore&) = delete;
    zemIdStore& operator=(const zemIdStore&) = delete;

    // A new empty id: the pool's next entry, else one of its own once the
    // pool is full. Pool entries are constructed when first taken, so a
    // build touches only the memory of the ids it registers.
    zemIdType* Allocate();
    // The same for an element sharing the description `array` (from
    // KeepArray).
    zemIdType* AllocateElement(zemIdFields* array);
    // Gives back a registered id. The last entry of the pool shrinks it;
    // one with later entries in use stays taken, emptied.
    void Free(zemIdType* id);
    // Pseudo ids (number 0) given back: the latest of that name when it is
    // the pool's last entry (or, with the pool full, the latest of the ids
    // outside it) ...
    void ReleasePseudoId(const wxString& uniqueName);
    // ... or exactly this one; the pool gives back released entries once
    // they are its last ones.
    void ReleasePseudoId(zemIdType* id);

    zemIdType* Pool() const { return m_pool; }
    size_t PoolCount() const { return m_poolUsed; }
    size_t OutsideCount() const { return m_outside.size(); }

    // Texts that stay as long as the store.
    char16_t* KeepText(size_t units) { return m_texts.Take(units); }
    // A new empty description for the elements of one array: it stays as
    // long as the store, or until DropCustomArrays for an array of the
    // custom ids.
    zemIdFields* KeepArray(bool custom);
    void DropCustomArrays() { m_customArrays.clear(); }

    // The groups of a constant table in one block of `count` groups counted
    // before it registers; once per store. Their parents do not own them.
    void MakeTableGroups(size_t count);
    bool HasTableGroups() const { return m_tableGroupCount != 0; }
    // The block's next group, null once it is used up.
    zemGroupId* TakeTableGroup();

private:
    void TrimReleasedPool();
    // The pool's next entry, or null when the pool is full.
    zemIdType* TakePoolEntry();
    // A pool entry made anew in place, with an empty description beside it.
    void Renew(zemIdType* id);

    // Storage for POOL_SIZE ids and their descriptions, made at the first
    // id, the first m_poolConstructed of both constructed.
    zemIdType* m_pool = nullptr;
    zemIdFields* m_poolFields = nullptr;
    size_t m_poolConstructed = 0;
    size_t m_poolUsed = 0;
    std::vector<bool> m_poolReleased; // entries released while later ones were in use
    std::vector<std::unique_ptr<zemIdType>> m_outside;
    zemIdTextArena m_texts;
    std::vector<std::unique_ptr<zemIdFields>> m_arrays;
    std::vector<std::unique_ptr<zemIdFields>> m_customArrays;
    std::unique_ptr<zemGroupId[]> m_tableGroups;
    size_t m_tableGroupCount = 0;
    size_t m_tableGroupsUsed = 0;
};
