/*
 * Derives lists from the dictionary's group tree: recorded fills of id tree windows, filtered id
 * lists, the dependants of unit selectors, group items and the search index. A fill either replays
 * the groups recorded under an equal key or lets the window walk the tree, whose calls to the
 * recording hooks then build the filtered copies. m_current is set only while such a recording
 * runs. The results hold plain pointers to ids, so they must be dropped when the ids change.
 */
#include "ids/zemIdLists.h"

#include "ids/zemFCIdManager.h"
#include "ids/zemIdChangeListener.h"
#include "ids/zemIdFormat.h"
#include "ids/zemIdSearch.h"

namespace
{
// The element fields of dictionary entries are written by the manager; the
// cached group copies need the same fields. A member pointer formed through a
// derived class reaches them without touching the objects' layout.
struct EntryFields : zemBaseIdType
{
    static uint8_t zemBaseIdType::*Flag() { return &EntryFields::m_elementFlag; }
    static uint16_t zemBaseIdType::*Index() { return &EntryFields::m_elementIndex; }
};

// Copies the group without its children, which the hooks add later. The source's child count is
// just an upper limit for the reserve.
zemGroupId* CopyGroup(const zemBaseIdType& group, zemFCIdManager* manager)
{
    zemGroupId* copy = new zemGroupId(group.GetName(), manager);
    if (group.IsGroup())
        copy->ReserveChildren(static_cast<const zemGroupId&>(group).Children().size());
    copy->*EntryFields::Flag() = group.*EntryFields::Flag();
    copy->*EntryFields::Index() = group.*EntryFields::Index();
    return copy;
}

// Walks depth first, so ids come out in tree order. Groups are not tested themselves, and an empty
// data area accepts every id. Passes wants at least one include bit, so empty include masks
// collect nothing.
void Collect(const zemGroupId& group, const zemIdFilter& filter, const wxString& dataArea, std::vector<zemIdType*>& out)
{
    for (zemBaseIdType* child : group.Children())
    {
        if (child->IsGroup())
        {
            Collect(static_cast<const zemGroupId&>(*child), filter, dataArea, out);
            continue;
        }
        auto* id = static_cast<zemIdType*>(child);
        if (filter.Passes(id->GetFlags()) && (dataArea.empty() || id->GetDataArea() == dataArea))
            out.push_back(id);
    }
}
} // namespace

// A copy sits in at most one of the two lists, because CacheCloseGroup takes it off the open ones
// before filing it; so none is deleted twice here.
zemIdListCache::~zemIdListCache()
{
    for (zemGroupId* g : m_openGroups)
        delete g;
    for (zemGroupId* g : m_topGroups)
        delete g;
}

zemIdLists::zemIdLists(zemFCIdManager& manager) : m_manager(manager) {}

// Both calls use the manager and the second walks its root group, so the manager and its tree must
// still be alive.
zemIdLists::~zemIdLists()
{
    ClearIdListCache();
    // The ids outlive these lists: none may keep an item of the freed pool.
    DropSearchIndex();
}

void zemIdLists::FillIdTree(zemIdTreeTarget& window, const zemIdFilter& filter, uint32_t optionsLow,
                            uint32_t optionsHigh, const wxString& searchText, bool flag)
{
    window.SetUnit(m_manager.GetUnit());
    // The none and null ids are added before recording starts, so they never enter a recorded fill
    // and a replay does not bring them twice.
    if (optionsLow & 0x1)
        window.AddIdGroup(m_manager.GetNoneId(), 0xFFFFFFFF, 0xFFFFFFFF, 0, 0, 0, 0, 0, wxString(), false);
    if (optionsLow & 0x2)
        window.AddIdGroup(m_manager.GetNullId(), 0xFFFFFFFF, 0xFFFFFFFF, 0, 0, 0, 0, 0, wxString(), false);

    // Ids carrying CUSTOM_FLAG meet the include test whatever the caller asked for; the exclude
    // masks still apply.
    zemIdFilter masks = filter;
    masks.includeLow |= CUSTOM_FLAG;
    // A fill with a search text or the flag set is neither replayed nor recorded, since the key
    // holds neither of them.
    const bool caching = searchText.empty() && !flag;
    if (caching)
    {
        // Read after SetUnit: the unit's masks are among them.
        const zemIdListKey key{masks, window.GetListSettings()};
        if (ReplayIdListCache(window, key))
            return;
        BeginIdListCache(key);
    }
    for (zemBaseIdType* child : m_manager.GetRootGroup()->Children())
        window.AddIdGroup(child, masks.includeLow, masks.includeHigh, masks.excludeLow, masks.excludeHigh, optionsLow,
                          optionsHigh, 0, searchText, flag);
    if (caching)
    {
        // Groups the window left open are not part of the recorded fill.
        for (zemGroupId* g : m_current->m_openGroups)
            delete g;
        m_current->m_openGroups.clear();
        m_current = nullptr;
    }
}

std::vector<zemIdType*> zemIdLists::CollectIds(const zemIdFilter& filter, const wxString& dataArea) const
{
    std::vector<zemIdType*> out;
    Collect(*m_manager.GetRootGroup(), filter, dataArea, out);
    return out;
}

// Keeps the map for one filter at a time: a call with another filter sweeps again and invalidates
// the references returned before.
const std::vector<zemIdType*>& zemIdLists::GetUnitDependants(const zemIdFilter& filter, const zemIdType* selector)
{
    if (!m_haveDependants || !(m_dependantsFilter == filter))
    {
        m_dependants.clear();
        for (zemIdType* id : CollectIds(filter, wxString()))
            for (zemIdType* s : zemIdFormat::GetUnitSelectorIds(*id))
                m_dependants[s].push_back(id);
        m_dependantsFilter = filter;
        m_haveDependants = true;
    }
    static const std::vector<zemIdType*> none;
    auto found = m_dependants.find(selector);
    return found != m_dependants.end() ? found->second : none;
}

void zemIdLists::ForgetUnitDependants()
{
    m_dependants.clear();
    m_haveDependants = false;
}

void zemIdLists::BeginIdListCache(const zemIdListKey& key)
{
    // Fills are held by pointer, so m_current stays valid when the vector grows.
    m_fills.push_back(std::make_unique<zemIdListCache>(key));
    m_current = m_fills.back().get();
}

bool zemIdLists::ReplayIdListCache(zemIdTreeTarget& window, const zemIdListKey& key)
{
    for (const auto& fill : m_fills)
    {
        if (!(fill->m_key == key))
            continue;
        for (zemGroupId* g : fill->m_topGroups)
            window.AddGroup(g);
        return true;
    }
    return false;
}

void zemIdLists::ClearIdListCache()
{
    // Trees replaying a recorded fill show its groups.
    zemIdChangeScope change(m_fills.empty() ? nullptr : &m_manager);
    ForgetUnitDependants();
    m_current = nullptr;
    m_fills.clear();
}

void zemIdLists::CacheOpenGroup(zemBaseIdType* group)
{
    if (m_current && group)
        m_current->m_openGroups.push_back(CopyGroup(*group, &m_manager));
}

void zemIdLists::CacheAddId(zemIdType* id)
{
    if (m_current && id && !m_current->m_openGroups.empty())
        m_current->m_openGroups.back()->AddChild(id, false);
}

// Closes the innermost open group. A copy without children is deleted, so empty branches vanish
// from the inside out: if A holds only B and B lists nothing, closing B deletes it and closing A
// then finds A empty too. Other copies join the enclosing open group, or the top groups when none
// is open.
void zemIdLists::CacheCloseGroup()
{
    if (!m_current || m_current->m_openGroups.empty())
        return;
    zemGroupId* group = m_current->m_openGroups.back();
    m_current->m_openGroups.pop_back();
    group->ShrinkChildren();
    if (group->Children().empty())
        delete group;
    else if (!m_current->m_openGroups.empty())
        m_current->m_openGroups.back()->AddChild(group, true);
    else
        m_current->m_topGroups.push_back(group);
}

void zemIdLists::RebuildSearchIndex()
{
    zemIdChangeScope change(m_index || m_itemPool ? &m_manager : nullptr);
    m_index = std::make_unique<zemIdSearchIndex>(&m_manager);
    IndexGroup(m_manager.GetRootGroup());
    // The item pointers go before their pool is replaced. Until BuildGroupItems has run, ids may
    // still point at items of the old pool, so nothing may read them in between.
    m_topItems.clear();
    m_itemPool = std::make_unique<zemMemMngr<id_group_item>>(GROUP_ITEMS_PER_BLOCK);
    BuildGroupItems(m_manager.GetRootGroup(), nullptr);
}

void zemIdLists::DropSearchIndex()
{
    zemIdChangeScope change(m_index || m_itemPool ? &m_manager : nullptr);
    m_index.reset();
    if (m_itemPool)
        ForgetGroupItems(*m_manager.GetRootGroup());
    m_topItems.clear();
    m_itemPool.reset();
}

void zemIdLists::ForgetGroupItems(zemGroupId& group)
{
    for (zemBaseIdType* child : group.Children())
    {
        if (child->IsGroup())
            ForgetGroupItems(*static_cast<zemGroupId*>(child));
        else
            static_cast<zemIdType*>(child)->SetParentGroupItem(nullptr);
    }
}

// Ids take the item of their group, null directly under the root. Top groups are listed in
// m_topItems and not linked as siblings: for a root with A (holding B and C) and D, the list is
// {A, D}, A's first child is B and B's next sibling is C.
void zemIdLists::BuildGroupItems(zemGroupId* group, id_group_item* parent)
{
    id_group_item* lastChild = nullptr;
    for (zemBaseIdType* child : group->Children())
    {
        if (!child->IsGroup())
        {
            static_cast<zemIdType*>(child)->SetParentGroupItem(parent);
            continue;
        }
        id_group_item* item = m_itemPool->Allocate();
        item->name = child->GetFullName();
        item->parent = parent;
        item->firstChild = nullptr;
        item->nextSibling = nullptr;
        if (!parent)
            m_topItems.push_back(item);
        else if (lastChild)
            lastChild->nextSibling = item;
        else
            parent->firstChild = item;
        lastChild = item;
        BuildGroupItems(static_cast<zemGroupId*>(child), item);
    }
}

void zemIdLists::IndexGroup(zemGroupId* group)
{
    for (zemBaseIdType* child : group->Children())
    {
        if (child->IsGroup())
            IndexGroup(static_cast<zemGroupId*>(child));
        else
        {
            auto* id = static_cast<zemIdType*>(child);
            // Words are stored in lower case and Search compares them as they stand, so a query
            // must arrive in lower case to match.
            m_index->AddText(zemIdFormat::GetSearchText(*id).Lower(), id);
        }
    }
}
