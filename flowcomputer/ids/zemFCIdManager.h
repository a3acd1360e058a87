#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <wx/hashmap.h>
#include <wx/string.h>

#include "ids/zemIdMap.h"
#include "ids/zemIdType.h"

class zemIdChangeListener;
class zemIdLists;
class zemIdSearchIndex;

// Where the dictionary gets the texts of text ids: the unit object. Built-in
// ids (up to 6716) give the translated text; higher ids are custom texts of
// the setup, found only when the setup has its text block.
class zemIdTextSource
{
public:
    virtual ~zemIdTextSource() = default;
    virtual wxString GetTranslatedText(uint32_t textId) = 0;
    virtual bool GetCustomText(uint32_t textId, wxString& text) = 0;
};

// The second lookup of a name that missed (the metric/imperial rewrite).
using zemIdNameRetry = zemIdType* (*)(zemFCIdManager& manager, const wxString& name);

// One step of a registration run. Id tables are arrays of these, replayed
// by zemFCIdManager::Register.
enum class zemRegistrationOp : uint8_t
{
    AddGroup,
    AddId,
    EndGroup,
    RepeatGroup,
    FinishRegistration,
};

struct zemRegistrationStep
{
    zemRegistrationOp op;
    const char16_t* groupName; // AddGroup
    const zemIdDefinition* id; // AddId
    int32_t count;             // RepeatGroup
};

// Bytes of the built-in id table itself: its rows, steps and texts.
size_t zemBuiltInIdTableBytes();

// The unit's parameter-id dictionary. It has no lock: registration and
// pseudo-id changes must not overlap with lookups.
class zemFCIdManager
{
public:
    static constexpr size_t POOL_SIZE = 12204;
    static constexpr uint32_t ELEMENT_KEY = 0x80000000u;
    static constexpr uint32_t LAST_BUILT_IN_TEXT = 6716;

    explicit zemFCIdManager(zemIdTextSource* unit = nullptr);
    virtual ~zemFCIdManager();
    zemFCIdManager(const zemFCIdManager&) = delete;
    zemFCIdManager& operator=(const zemFCIdManager&) = delete;

    // Lookups never fail: a miss gives the none id.
    zemIdType* FindById(uint16_t idNumber, uint16_t element) const;
    zemIdType* FindByName(const wxString& uniqueName, bool retry);
    zemIdReference GetReference(uint16_t idNumber, uint16_t element) const;
    zemIdReference GetReferenceByName(const wxString& uniqueName, bool retry);
    zemIdType* GetNoneId() const { return m_noneId.get(); }
    zemIdType* GetNullId() const { return m_nullId.get(); }

    // Pseudo ids (log columns) have number 0 and are never entered in the maps.
    zemIdType* CreatePseudoId(const wxString& label, const wxString& uniqueName, uint64_t flags);
    void RemoveId(const wxString& uniqueName);
    // Removes exactly this pseudo id, whoever made others of its name. The
    // pool gives back released entries once they are its last ones.
    void RemoveId(zemIdType* id);

    zemIdType* AllocateId();
    void ExpandElement(zemBaseIdType* entry, uint16_t element);
    wxString GetText(uint32_t textId) const;

    // Sizes and names of type codes; an unknown code shows its box.
    static uint32_t SizeOfType(uint16_t type);
    static wxString TypeName(uint16_t type);

    // Fills a caller-owned id (custom ids) from a row; not entered here.
    void InitIdType(zemIdType& target, const zemIdDefinition& def);

    zemIdType* GetIdPool() const { return m_pool.get(); }
    size_t GetIdPoolCount() const { return m_poolUsed; }
    size_t GetOverflowCount() const { return m_overflow.size() + m_blockIdCount; }
    zemGroupId* GetRootGroup() const { return m_root.get(); }

    // Registration. Groups open under the current group and close with one
    // EndGroup or RepeatGroup; the root stays at the bottom of the stack.
    void AddGroup(const wxString& name);
    void AddId(const zemIdDefinition& def);
    void AddElementId(uint32_t elementIndex, const zemIdDefinition& def);
    // Elements 0 .. count-1 of one array, as AddElementId(e, row) would
    // register them with the row's unique name followed by "[e]". The
    // names are made in one block and the ids the pool has no room for in
    // another; both stay until the custom ids are removed (for an array
    // registered into them) or the dictionary goes. Copies of these ids
    // refer to the names: they must not outlive them.
    void AddElementIds(const zemIdDefinition& def, uint32_t count);
    void EndGroup();
    void RepeatGroup(int32_t count);
    void FinishRegistration() {}
    void Register(const zemRegistrationStep* steps, size_t count);
    // The same for a table that lasts as long as the program: its texts are
    // kept by pointer and its groups made in one block. Once per dictionary.
    void RegisterTable(const zemRegistrationStep* steps, size_t count);
    // The unit's 6,101 built-in ids in their groups; once, right after
    // construction and before any lookup.
    void RegisterBuiltInIds();

    // User-defined ids live in one top-level group, known by identity (its
    // name is translated). Opening it closes every open group first; the ids
    // registered into it until the next removal are the custom ids.
    void OpenCustomIdGroup(const wxString& name);
    zemGroupId* GetCustomIdGroup() const { return m_customGroup; }
    // Takes the group and its ids out of the dictionary again, the last
    // registered id first (so the pool shrinks back). Nothing without a group.
    void RemoveCustomIds();

    // The dictionary's own id lists (fills with their cache, group items,
    // search index), made on first use and gone with the dictionary.
    zemIdLists& GetIdLists();
    // Needed whenever the ids change (imports, custom ids and alarms).
    void ClearIdListCache();
    // A new search index and group-item tree over every id now registered.
    void RebuildSearchIndex();
    // Null until the first rebuild, and again once custom ids are removed.
    zemIdSearchIndex* GetSearchIndex() const;

    // Windows that show the dictionary's entries hear of every change that
    // removes ids, groups, recorded fills or the search index (see
    // zemIdChangeListener). A change the dictionary makes on its own tells
    // them at once; between Begin and End (pairs nest) they hear once, as the
    // outermost pair opens and as it closes. A worker changes ids only while
    // the GUI thread holds such a pair open for it.
    void BeginIdChange();
    void EndIdChange();
    bool IsChangingIds() const { return m_changeDepth.load() > 0; }
    size_t GetChangeListenerCount() const { return m_listeners.size(); }

    // Between true and false, a batch of registrations (one read of a setup's
    // custom ids) says the size warning of its first doubtful id only.
    void SetSizeWarningsOnce(bool once);

    void SetNameRetry(zemIdNameRetry retry) { m_retry = retry; }
    zemIdTextSource* GetUnit() const { return m_unit; }

private:
    friend class zemIdChangeListener;
    void AddChangeListener(zemIdChangeListener* listener);
    void RemoveChangeListener(zemIdChangeListener* listener);
    // Drops what the id lists derived from the ids registered so far.
    void IdsChanged();
    void TrimReleasedPool();
    zemIdType* NewId(const zemIdDefinition& def);
    // Puts a new id of a row under the current group and in the maps; the
    // hash is that of its unique name.
    void EnterId(zemIdType* id, uint32_t nameHash);
    bool IsHashedRow(const zemIdDefinition* row) const
    {
        return m_hashedRowCount && row >= m_hashedRows && row < m_hashedRows + m_hashedRowCount;
    }
    void WarnAboutSize(const zemIdText& uniqueName, uint32_t type, uint32_t elementSize);
    // A text of a row: kept by pointer while the built-in table registers.
    void SetRowText(zemIdText& target, const char16_t* text) const;
    void OpenGroup(zemGroupId* group, bool owned = true);
    // A group of the table registering: from the block counted for it, else
    // one of its own (then owned is true).
    zemGroupId* NewTableGroup(bool& owned);
    // A repeated group's copy whose groups come from that block too.
    zemGroupId* CopyTableGroup(const zemGroupId& group, bool& owned);
    zemIdType* LookUpKey(uint32_t key) const;
    // The pool's storage, made at the first id.
    void MakePool();
    // Gives back the storage of an id the maps no longer hold.
    void FreeRegisteredId(zemIdType* id);
    // Whether ids registered now go with the custom ids.
    bool RegisteringCustomIds() const;
    // The fields of a row but its texts, after its size warning.
    void FillRow(zemIdType& id, const zemIdDefinition& def);
    // The same without the warning.
    void FillFields(zemIdType& id, const zemIdDefinition& def);

    zemIdMap<uint32_t, std::hash<uint32_t>, std::equal_to<uint32_t>> m_idMap;
    // Keys refer to the table's texts where the names are those.
    zemIdMap<zemIdText, zemIdTextHash, zemIdTextEqual> m_nameMap;
    zemIdTextSource* m_unit;
    zemGroupId* m_current;
    std::vector<zemGroupId*> m_groupStack;
    std::unique_ptr<zemGroupId> m_root;
    // The groups of the built-in table in one block; their parents do not
    // own them.
    std::unique_ptr<zemGroupId[]> m_tableGroups;
    size_t m_tableGroupCount = 0;
    size_t m_tableGroupsUsed = 0;
    // Storage for POOL_SIZE ids, each constructed when first taken: a build
    // touches only the memory of the ids it registers.
    struct PoolDelete
    {
        size_t* constructed;
        void operator()(zemIdType* ids) const;
    };
    size_t m_poolConstructed = 0;
    std::unique_ptr<zemIdType, PoolDelete> m_pool{nullptr, PoolDelete{&m_poolConstructed}};
    size_t m_poolUsed = 0;
    size_t m_poolCapacity = 0;
    std::vector<bool> m_poolReleased; // entries removed while later ones were in use
    std::vector<std::unique_ptr<zemIdType>> m_overflow;
    // What AddElementIds made for one array: the names of its elements and
    // the elements past the pool's room.
    struct RawDelete
    {
        void operator()(void* storage) const;
    };
    struct ElementBlock
    {
        std::unique_ptr<char16_t[]> names;
        size_t nameRoom = 0;
        // Room for idRoom ids, the first idCount of them constructed.
        std::unique_ptr<void, RawDelete> storage;
        size_t idRoom = 0;
        size_t idCount = 0;
        bool custom = false;
        zemIdType* Ids() const { return static_cast<zemIdType*>(storage.get()); }
    };
    // The list RemoveCustomIds collects the leaving ids into, kept at the
    // largest size it needed.
    std::unique_ptr<zemIdType*[]> m_leavingIds;
    size_t m_leavingRoom = 0;
    // Destroys the block's ids; its storage is kept as the spare when it is
    // larger than the spare's.
    void DropBlock(ElementBlock& block);
    std::vector<ElementBlock> m_elementBlocks;
    size_t m_blockIdCount = 0;
    // The storage of the largest custom array given back, kept for the next
    // (a setup read again registers the same arrays): no ids in it.
    ElementBlock m_spare;
    // Room for `units` characters that stay until the dictionary goes.
    char16_t* KeepText(size_t units);
    // Texts the dictionary makes for a table (its element names), in blocks
    // that never move; they go after the maps that use them as keys.
    std::vector<std::unique_ptr<char16_t[]>> m_textBlocks;
    char16_t* m_textBlockEnd = nullptr;
    size_t m_textBlockFree = 0;
    std::unique_ptr<zemIdType> m_noneId;
    std::unique_ptr<zemIdType> m_nullId;
    zemIdNameRetry m_retry = nullptr;
    zemGroupId* m_customGroup = nullptr; // a child of the root
    bool m_sizeWarningsOnce = false;
    bool m_sizeWarned = false; // the batch has said its size warning
    bool m_tableTexts = false; // the rows registering are the built-in table's
    bool m_plainTable = false; // and none of its texts holds a surrogate or is empty but not null
    // The rows of the table registering and the hashes of their unique
    // names, worked out once in the process.
    const zemIdDefinition* m_hashedRows = nullptr;
    const uint32_t* m_rowNameHashes = nullptr;
    size_t m_hashedRowCount = 0;
    std::unique_ptr<zemIdLists> m_lists;
    std::vector<zemIdChangeListener*> m_listeners;
    std::atomic<int> m_changeDepth{0};
    bool m_listenersTold = false; // the open change told the listeners it began
    bool m_telling = false;

    // Custom arrays whose elements are found from the array: registering
    // and removing them hashes no element. Each lookup chain runs from the
    // latest array of a number or base name to older ones, keeping only
    // arrays longer than every later one (the others are hidden by them).
    struct CustomArray
    {
        uint32_t count;
        uint32_t pooled; // elements below this lie in the pool from pooledIds
        zemIdType* pooledIds;
        zemIdType* blockIds;    // the rest
        uint32_t olderByNumber; // index + 1, 0 for none
        uint32_t olderByName;
        zemIdType* Element(uint32_t e) const { return e < pooled ? pooledIds + e : blockIds + (e - pooled); }
    };
    std::vector<CustomArray> m_customArrays;
    std::unordered_map<uint16_t, uint32_t> m_arrayByNumber; // latest index + 1
    std::unordered_map<std::u16string, uint32_t> m_arrayByName;
    void KeepArrayApart(uint16_t number, const char16_t* base, size_t length, uint32_t count, zemIdType* pooledIds,
                        uint32_t pooled, zemIdType* blockIds);
    // Null when no array kept apart has that element.
    zemIdType* FindArrayElement(uint16_t number, uint32_t element) const;
    zemIdType* FindArrayElement(const char16_t* base, size_t length, uint32_t element) const;
    zemIdType* FindArrayElement(const wxString& name) const;
    zemIdType* FindArrayElement(const zemIdText& name) const;
    // What the maps hold that an array kept apart would hide, as its entries
    // replaced them: the numbers with element keys and the bases of names
    // "base[n]". Made at the first such array, then kept up to date as a
    // superset; remade after custom ids that added to it went.
    struct MapElementKeys
    {
        std::vector<bool> numbers = std::vector<bool>(0x10000, false);
        std::unordered_set<std::u16string> bases;
        bool grew = false;
    };
    std::unique_ptr<MapElementKeys> m_mapElementKeys;
    bool MapsHoldElementsOf(uint16_t number, const char16_t* base, size_t length);
    void NoteMapElementKey(uint16_t number);
    void NoteMapName(const zemIdText& name);
    void NoteMapBase(std::u16string base);
};
