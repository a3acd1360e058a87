#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <wx/string.h>

#include "ids/zemIdGroupItem.h"
#include "ids/zemMemMngr.h"

class zemBaseIdType;
class zemFCIdManager;
class zemGroupId;
class zemIdSearchIndex;
class zemIdTextSource;
class zemIdType;

// What an id fill needs from the id tree window. The window applies the
// masks, expands per-stream groups and calls the recording hooks of
// zemIdLists (CacheOpenGroup, CacheAddId, CacheCloseGroup) while it adds.
class zemIdTreeTarget
{
public:
    virtual ~zemIdTreeTarget() = default;
    virtual void SetUnit(zemIdTextSource* unit) = 0;
    virtual void AddIdGroup(zemBaseIdType* entry, uint32_t includeLow, uint32_t includeHigh, uint32_t excludeLow,
                            uint32_t excludeHigh, uint32_t optionsLow, uint32_t optionsHigh, int32_t level,
                            const wxString& searchText, bool flag) = 0;
    // Adds an already filtered group (a replayed fill).
    virtual void AddGroup(zemGroupId* group) = 0;
    // Everything besides the masks that decides which ids the window's walk
    // lists (its own filters and what SetUnit gave it), as words: a recorded
    // fill is replayed only to a window whose words are the same.
    virtual std::vector<uint64_t> GetListSettings() const = 0;
};

// Flags masks over the 64-bit flags word of the ids.
struct zemIdFilter
{
    uint32_t includeLow = 0, includeHigh = 0, excludeLow = 0, excludeHigh = 0;

    bool Passes(uint64_t flags) const
    {
        const uint64_t include = uint64_t(includeHigh) << 32 | includeLow;
        const uint64_t exclude = uint64_t(excludeHigh) << 32 | excludeLow;
        return (flags & include) != 0 && (flags & exclude) == 0;
    }
    bool operator==(const zemIdFilter& o) const
    {
        return includeLow == o.includeLow && includeHigh == o.includeHigh && excludeLow == o.excludeLow &&
               excludeHigh == o.excludeHigh;
    }
};

// What a recorded fill is kept under: the fill's masks and the window's
// own settings.
struct zemIdListKey
{
    zemIdFilter masks;
    std::vector<uint64_t> settings;

    bool operator==(const zemIdListKey& o) const { return masks == o.masks && settings == o.settings; }
};

// One recorded fill: the filtered groups an id tree fill produced.
class zemIdListCache
{
public:
    explicit zemIdListCache(const zemIdListKey& key) : m_key(key) {}
    ~zemIdListCache();
    zemIdListCache(const zemIdListCache&) = delete;
    zemIdListCache& operator=(const zemIdListCache&) = delete;

    const zemIdListKey& GetKey() const { return m_key; }
    const std::vector<zemGroupId*>& GetTopGroups() const { return m_topGroups; }

private:
    friend class zemIdLists;
    zemIdListKey m_key;
    std::vector<zemGroupId*> m_openGroups;
    std::vector<zemGroupId*> m_topGroups;
};

// Id lists of one dictionary: fills of id tree windows with their cache,
// collected id lists, the group-item tree and the search index.
class zemIdLists
{
public:
    static constexpr uint32_t CUSTOM_FLAG = 0x10000000;
    static constexpr int32_t GROUP_ITEMS_PER_BLOCK = 1024;

    explicit zemIdLists(zemFCIdManager& manager);
    ~zemIdLists();
    zemIdLists(const zemIdLists&) = delete;
    zemIdLists& operator=(const zemIdLists&) = delete;

    // Options bit 0 adds the none id first, bit 1 the null id.
    void FillIdTree(zemIdTreeTarget& window, const zemIdFilter& filter, uint32_t optionsLow, uint32_t optionsHigh,
                    const wxString& searchText, bool flag);
    std::vector<zemIdType*> CollectIds(const zemIdFilter& filter, const wxString& dataArea) const;
    // The ids of `filter` whose unit rules name `selector`, in dictionary
    // order. One sweep finds them for every selector; they are kept until
    // the ids change.
    const std::vector<zemIdType*>& GetUnitDependants(const zemIdFilter& filter, const zemIdType* selector);
    void ForgetUnitDependants();

    void BeginIdListCache(const zemIdListKey& key);
    bool ReplayIdListCache(zemIdTreeTarget& window, const zemIdListKey& key);
    // Needed whenever the ids change (imports, custom ids and alarms).
    void ClearIdListCache();
    size_t GetCachedFillCount() const { return m_fills.size(); }

    // Recording hooks; they do nothing unless a fill is being recorded.
    void CacheOpenGroup(zemBaseIdType* group);
    void CacheAddId(zemIdType* id);
    void CacheCloseGroup();

    void RebuildSearchIndex();
    // Deletes the index and the group-item tree; ids lose their group items.
    void DropSearchIndex();
    zemIdSearchIndex* GetSearchIndex() const { return m_index.get(); }
    const std::vector<id_group_item*>& GetTopGroupItems() const { return m_topItems; }

private:
    void BuildGroupItems(zemGroupId* group, id_group_item* parent);
    void ForgetGroupItems(zemGroupId& group);
    void IndexGroup(zemGroupId* group);

    zemFCIdManager& m_manager;
    std::vector<std::unique_ptr<zemIdListCache>> m_fills;
    zemIdListCache* m_current = nullptr;
    std::unique_ptr<zemIdSearchIndex> m_index;
    std::unique_ptr<zemMemMngr<id_group_item>> m_itemPool;
    std::vector<id_group_item*> m_topItems;
    bool m_haveDependants = false;
    zemIdFilter m_dependantsFilter;
    std::unordered_map<const zemIdType*, std::vector<zemIdType*>> m_dependants;
};
