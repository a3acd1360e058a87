#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "ids/zemIdKey.h"
#include "ids/zemIdMap.h"
#include "ids/zemIdStore.h"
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

// The second lookup of a name that missed (the metric/imperial rewrite). It
// finds an id only for a name at most RETRY_LENGTH_FACTOR times as long as
// that id's name plus RETRY_LENGTH_SLACK: the dictionary asks it for no
// longer name.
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
    static constexpr size_t POOL_SIZE = zemIdStore::POOL_SIZE;
    static constexpr uint32_t LAST_BUILT_IN_TEXT = 6716;

    explicit zemFCIdManager(zemIdTextSource* unit = nullptr);
    virtual ~zemFCIdManager();
    zemFCIdManager(const zemFCIdManager&) = delete;
    zemFCIdManager& operator=(const zemFCIdManager&) = delete;

    // Lookups never fail: a miss gives the none id.
    zemIdType* FindById(uint16_t idNumber, uint16_t element) const;
    zemIdType* FindByName(const wxString& uniqueName, bool retry);
    // No name longer than this finds an id: a reader of long texts passes
    // over what cannot be a name without making it a text first.
    size_t GetLongestFindableName(bool retry) const;
    static constexpr size_t RETRY_LENGTH_FACTOR = 4;
    static constexpr size_t RETRY_LENGTH_SLACK = 16;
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

    zemIdType* GetIdPool() const { return m_store.Pool(); }
    size_t GetIdPoolCount() const { return m_store.PoolCount(); }
    size_t GetOverflowCount() const { return m_store.OutsideCount(); }
    zemGroupId* GetRootGroup() const { return m_root.get(); }

    // Registration. Groups open under the current group and close with one
    // EndGroup or RepeatGroup; the root stays at the bottom of the stack.
    void AddGroup(const wxString& name);
    void AddId(const zemIdDefinition& def);
    void AddElementId(uint32_t elementIndex, const zemIdDefinition& def);
    // Elements 0 .. count-1 of one array, as AddElementId(e, row) would
    // register them with the row's unique name followed by "[e]". They
    // share one description of the row, which stays until the custom ids
    // are removed (for an array registered into them) or the dictionary
    // goes; each puts its name together when asked.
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
    // A new id of a row, its size warning said.
    zemIdType* NewId(const zemIdDefinition& def);
    // Every field of a row; the texts as SetRowText keeps them, `stored`
    // for a description the store holds.
    void FillFields(zemIdFields& fields, const zemIdDefinition& def, bool stored = false);
    // A text of a row: kept by pointer while a constant table registers,
    // else, when `kept`, copied into the store's texts, else a copy of its
    // own.
    void SetRowText(zemIdText& target, const char16_t* text, bool kept = false);
    // Puts a new id of a row under the current group and in the maps; the
    // hash is that of its unique name.
    void EnterId(zemIdType* id, uint32_t nameHash);
    // Makes an id element `element` of its array and enters it under its
    // element key and name, whose hash is given.
    void EnterElement(zemIdType* id, uint16_t element, uint32_t nameHash);
    // A name of this many characters goes into the name map.
    void NoteNameLength(size_t length) { m_longestName = std::max(m_longestName, length); }
    void WarnAboutSize(const zemIdText& uniqueName, uint32_t type, uint32_t elementSize);
    void OpenGroup(zemGroupId* group, bool owned = true);
    // A group of the table registering: from the store's block, else one
    // of its own (then owned is true).
    zemGroupId* NewTableGroup(bool& owned);
    // A repeated group's copy whose groups come from that block too.
    zemGroupId* CopyTableGroup(const zemGroupId& group, bool& owned);
    // Whether ids registered now go with the custom ids.
    bool RegisteringCustomIds() const;

    // The store goes last: the maps' keys and the groups refer to what it holds.
    zemIdStore m_store;
    zemIdMap<zemIdKey, zemIdKey::Hash, std::equal_to<zemIdKey>> m_idMap;
    // Keys refer to the kept texts (the table's or the store's) where the
    // names are those.
    zemIdMap<zemIdText, zemIdTextHash, zemIdTextEqual> m_nameMap;
    // At least the characters of every name in the map (removals leave it).
    size_t m_longestName = 0;
    zemIdTextSource* m_unit;
    zemGroupId* m_current;
    std::vector<zemGroupId*> m_groupStack;
    std::unique_ptr<zemGroupId> m_root;
    std::unique_ptr<zemIdType> m_noneId;
    std::unique_ptr<zemIdType> m_nullId;
    zemIdNameRetry m_retry = nullptr;
    zemGroupId* m_customGroup = nullptr; // a child of the root
    bool m_sizeWarningsOnce = false;
    bool m_sizeWarned = false; // the batch has said its size warning
    // The constant table registering, if any.
    struct TableRun
    {
        bool texts = false; // its texts last as long as the program
        bool plain = false; // and none holds a surrogate or is empty but not null
        // Its rows and the hashes of their unique names, worked out once in
        // the process.
        const zemIdDefinition* rows = nullptr;
        const uint32_t* nameHashes = nullptr;
        size_t rowCount = 0;
        bool IsHashedRow(const zemIdDefinition* row) const { return rowCount && row >= rows && row < rows + rowCount; }
    };
    TableRun m_table;
    std::unique_ptr<zemIdLists> m_lists;
    std::vector<zemIdChangeListener*> m_listeners;
    std::atomic<int> m_changeDepth{0};
    bool m_listenersTold = false; // the open change told the listeners it began
    bool m_telling = false;
};
