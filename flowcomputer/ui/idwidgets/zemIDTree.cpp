/*
 * Shows ids in a tree of folders, from which they are dragged or sent by menu to registered
 * receivers. Fill keeps its arguments and passes the tree to the manager's id lists; AddIdGroup
 * then adds what passes the filter, while AddGroup adds a group as it stands. Rows point at their
 * entries and take their text from them when drawn, so rows must not outlive the ids. When the
 * dictionary's ids are replaced, IdsReplacing notes the open folders by name and deletes the rows,
 * and IdsReplaced fills the tree again and reopens them. The map from entry to row is rebuilt only
 * when a lookup needs it after a bulk fill.
 */
#include "ui/idwidgets/zemIDTree.h"

#include <algorithm>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/utils.h>

#include "common/plugin/zemMainCallback.h"
#include "common/widgets/zemMenu.h"
#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdFormat.h"
#include "unit/zemFlowComputer.h"

namespace
{
constexpr uint64_t WRITE_ICON_BIT = uint64_t(1) << 63;

// Shared by all trees. While it is null, CreateDragImage gives no image.
zemIDTree::HtmlDragImageMaker s_dragImageMaker = nullptr;

int IdImage(const zemIdType& id)
{
    return (id.GetFlags() & WRITE_ICON_BIT) ? zemIDTree::IMAGE_ID_WRITE : zemIDTree::IMAGE_ID;
}

// Gives a resource as a square bitmap of the wanted size. One of another size is rescaled without
// keeping its proportions: 32 x 16 becomes 16 x 16.
wxBitmap SizedBitmap(const wxString& name, int size)
{
    zemMainCallback* host = zemGetMainCallback();
    const wxBitmap* found = host ? host->GetResourceBitmap(name) : nullptr;
    if (found && found->IsOk())
    {
        if (found->GetWidth() == size && found->GetHeight() == size)
            return *found;
        return wxBitmap(found->ConvertToImage().Rescale(size, size));
    }
    // A missing resource leaves a transparent gap, never a broken list.
    wxImage blank(size, size);
    // A new image has no alpha channel, and GetAlpha would give null without this call.
    blank.InitAlpha();
    std::fill_n(blank.GetAlpha(), size * size, 0);
    return wxBitmap(blank);
}
} // namespace

void zemAppendIdInfoLines(wxMenu& menu, const zemIdType& id, bool treeForm)
{
    // Each line is a disabled menu item: it can be read but not chosen, so it needs no command id
    // of its own.
    auto line = [&menu](const wxString& text) { menu.Append(wxID_ANY, text)->Enable(false); };
    const wxString units = zemIdFormat::GetUnitText(id);
    line(wxString::Format(zemTranslate("Name: %s"), zemIdFormat::GetFullName(id)));
    line(wxString::Format(zemTranslate("Info: %s"), id.GetDisplayName()));
    line(wxString::Format(zemTranslate("Units: %s"), units.empty() && treeForm ? zemTranslate("(none)") : units));
    line(wxString::Format(zemTranslate("Type: %s"), id.GetTypeName()));
    line(wxString::Format(zemTranslate("Size: %d"), (int)id.GetSize()));
    if (id.IsElement())
        line(wxString::Format(zemTranslate("Number: %d  [%d]"), (int)id.GetIdNumber(), (int)id.GetElementIndex()));
    else
        line(wxString::Format(zemTranslate("Number: %d"), (int)id.GetIdNumber()));
    line(wxString::Format(zemTranslate("Unique ID: %s"), id.GetUniqueName()));
    if (treeForm)
        line(wxString::Format(zemTranslate("Offset %d"), (int)id.GetOffset()));
}

// Images are numbered in the order of the names. A name whose resource is missing still adds an
// image, so the indexes after it stay right. The caller owns the list.
wxImageList* zemCreateIdImageList(const std::vector<wxString>& names, int size)
{
    auto* images = new wxImageList(size, size, true, (int)names.size());
    for (const wxString& name : names)
        images->Add(SizedBitmap(name, size));
    return images;
}

// clang-format off
wxBEGIN_EVENT_TABLE(zemIDTree, zemTreeListCtrl)
    EVT_TREE_BEGIN_DRAG(wxID_ANY, zemIDTree::OnBeginDrag)
    EVT_MOTION(zemIDTree::OnMouseMotion)
    EVT_TREE_END_DRAG(wxID_ANY, zemIDTree::OnEndDrag)
    EVT_TREE_ITEM_RIGHT_CLICK(wxID_ANY, zemIDTree::ShowItemMenu)
    EVT_MENU_RANGE(zemIDTree::ID_RECEIVER_FIRST, zemIDTree::ID_RECEIVER_LAST, zemIDTree::OnReceiverMenu)
    EVT_MENU(zemIDTree::ID_COPY_UNIQUE_NAME, zemIDTree::OnCopyUniqueIdName)
wxEND_EVENT_TABLE()
// clang-format on

zemIDTree::zemIDTree()
{
    Init();
    m_filter.streamFilter[0] = {~uint64_t(0), 0};
}

zemIDTree::zemIDTree(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : zemTreeListCtrl(parent, id, pos, size, style, wxDefaultValidator, "treelistctrl")
{
    Init();
    m_filter.streamFilter[0] = {~uint64_t(0), ~uint64_t(0)};
}

zemIDTree::~zemIDTree()
{
    m_receivers.clear();
}

void zemIDTree::Init()
{
    // Thousands of rows: HTML is measured only for rows in view.
    SetMeasureVisibleOnly(true);
    m_items.reserve(101);
    zemMainCallback* host = zemGetMainCallback();
    m_filter.showAllIds = host && host->ReadConfigBool("Debug/ShowAllIds", false);
}

void zemIDTree::SetHtmlDragImageMaker(HtmlDragImageMaker maker)
{
    s_dragImageMaker = maker;
}

// ---- set-up

void zemIDTree::SetUnit(zemFlowComputer* unit)
{
    m_unit = unit;
    // The stream count and masks are copied from the unit here. When they change, SetUnit has to
    // run again before the filter sees it.
    zemIdTreeFilter& f = m_filter;
    f.streamCount = unit ? unit->GetStreamCount() : 0;
    // Without a unit every include bit is set and no exclude bit; with one, both masks start at
    // zero and the unit fills them in.
    f.unitInclude = unit ? 0 : ~uint64_t(0);
    f.unitExclude = 0;
    f.unitStream[0] = {};
    if (unit)
    {
        unit->GetIdFilterMasks(&f.unitInclude, &f.unitExclude);
        unit->GetStreamIdFilterMasks(0, &f.unitStream[0].first, &f.unitStream[0].second);
    }
}

void zemIDTree::SetUnit(zemIdTextSource* unit)
{
    // A text source that is not a flow computer casts to null, and the tree then filters as it
    // does without a unit.
    SetUnit(dynamic_cast<zemFlowComputer*>(unit));
}

void zemIDTree::SetSingleSelection(bool single)
{
    m_singleSelection = single;
    const long style = GetWindowStyleFlag();
    // The flag steers FillDragEvent and the style steers the control's own selection, so the two
    // have to change together.
    SetWindowStyleFlag(single ? style & ~long(wxTR_MULTIPLE) : style | wxTR_MULTIPLE);
}

void zemIDTree::SetSingleBranchSelection(bool on)
{
    m_singleBranch = on;
    // The base class must be named here: an unqualified call would call this method again without
    // end.
    zemTreeListCtrl::SetSingleBranchSelection(on);
}

void zemIDTree::SetIdFilter(int slot, uint64_t require, uint64_t condition)
{
    // A slot out of range is ignored and the filter stays as it was.
    if (slot >= 0 && slot < zemIdTreeFilter::STREAM_SLOTS)
        m_filter.streamFilter[slot] = {require, condition};
}

// The order of these calls matters: a receiver's place in the list gives its menu command, so the
// third one answers to ID_RECEIVER_FIRST + 2. The target is not owned here and has to stay alive
// while the menu can reach it.
void zemIDTree::AddReciever(const wxString& menuText, zemIdReciever* target, bool singleId, uint64_t include,
                            uint64_t exclude)
{
    auto entry = std::make_unique<zemIdRecieverEntry>();
    entry->target = target;
    entry->include = include;
    entry->exclude = exclude;
    entry->text = menuText;
    entry->singleId = singleId;
    m_receivers.push_back(std::move(entry));
}

// ---- filling

void zemIDTree::Fill(zemFCIdManager& manager, uint64_t include, uint64_t exclude, uint32_t options, uint32_t extra,
                     const wxString& dataArea, const std::vector<zemIdType*>* allowed)
{
    wxBusyCursor busy;
    // A window that is frozen already, or has no handle yet, is left alone, so the Thaw at the end
    // matches a Freeze made here.
    const bool freeze = GetHandle() && !IsFrozen();
    if (freeze)
        Freeze();
    m_manager = &manager;
    // The id lists are told only whether there is a list of allowed ids. AddIdGroup picks the list
    // up from this member, which is set just for the length of the fill.
    m_fillList = allowed;
    // Kept so that IdsReplaced can repeat the fill. The allowed list is kept as a pointer, so it
    // has to live as long as a refill may come.
    if (!m_lastFill)
        m_lastFill = std::make_unique<FillArguments>();
    *m_lastFill = {include, exclude, options, extra, dataArea, allowed};
    ListenToIds(&manager);
    // The masks travel as 32-bit halves, low half first: 0x200000001 becomes 0x1 and 0x2.
    // AddIdGroup joins them again.
    const zemIdFilter masks{uint32_t(include), uint32_t(include >> 32), uint32_t(exclude), uint32_t(exclude >> 32)};
    manager.GetIdLists().FillIdTree(*this, masks, options, extra, dataArea, allowed != nullptr);
    m_fillList = nullptr;
    if (freeze)
        Thaw();
}

void zemIDTree::AddIdGroup(zemBaseIdType* entry, uint32_t includeLow, uint32_t includeHigh, uint32_t excludeLow,
                           uint32_t excludeHigh, uint32_t optionsLow, uint32_t optionsHigh, int32_t,
                           const wxString& dataArea, bool useList)
{
    // The shift binds tighter than the bit-or, so a high half of 0x2 and a low half of 0x1 give
    // 0x200000001.
    AddIdGroup(entry, uint64_t(includeHigh) << 32 | includeLow, uint64_t(excludeHigh) << 32 | excludeLow, optionsLow,
               optionsHigh, wxTreeItemId(), dataArea, useList ? m_fillList : nullptr);
}

void zemIDTree::AddGroup(zemGroupId* group)
{
    AddGroup(group, wxTreeItemId());
}

void zemIDTree::SetRefill(zemFCIdManager* manager, std::function<void()> refill)
{
    // When set, this function is used for refilling in place of the arguments of the last Fill.
    m_refill = std::move(refill);
    ListenToIds(manager);
}

// Names a row by text instead of by pointer, since the entries may be other objects after a
// replacement. The prefix keeps a plain folder, a group and an id of the same name apart.
wxString zemIDTree::RowKey(const wxTreeItemId& item) const
{
    auto* data = dynamic_cast<zemIdTreeData*>(GetItemData(item));
    zemBaseIdType* entry = data ? data->GetPtr() : nullptr;
    if (!entry)
        return "F:" + GetItemText(item, 0);
    if (entry->IsGroup())
        return "G:" + entry->GetName();
    return "I:" + static_cast<zemIdType*>(entry)->GetUniqueName();
}

// Notes the path of each open folder: group A open with group B open inside gives "\nG:A" and
// "\nG:A\nG:B". The descent stops at a closed folder, so what was open inside it is not
// remembered. Siblings with the same key share one path.
void zemIDTree::CollectOpenPaths(const wxTreeItemId& parent, const wxString& path)
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = GetFirstChild(parent, cookie); item.IsOk(); item = GetNextChild(parent, cookie))
    {
        if (!HasChildren(item) || !IsExpanded(item))
            continue;
        const wxString here = path + "\n" + RowKey(item);
        m_openPaths.insert(here);
        CollectOpenPaths(item, here);
    }
}

// Builds paths just as CollectOpenPaths does; a change to one has to be made in the other. A
// folder not in the set can be skipped with all below it, because a path is only noted when the
// folders above it are noted too.
void zemIDTree::OpenPaths(const wxTreeItemId& parent, const wxString& path)
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = GetFirstChild(parent, cookie); item.IsOk(); item = GetNextChild(parent, cookie))
    {
        if (!HasChildren(item))
            continue;
        const wxString here = path + "\n" + RowKey(item);
        if (!m_openPaths.count(here))
            continue;
        Expand(item);
        OpenPaths(item, here);
    }
}

void zemIDTree::IdsReplacing()
{
    m_openPaths.clear();
    // This has to come before the rows are deleted, and while the old ids still exist, because the
    // keys are read from the entries behind the rows.
    if (GetRootItem().IsOk())
        CollectOpenPaths(GetRootItem(), wxString());
    // The drag list and the map hold pointers to the old ids, so they are emptied along with the
    // rows.
    m_dragList.clear();
    m_items.clear();
    // An empty map matches an empty tree, so no rebuild is pending.
    m_itemsStale = false;
    DeleteAllItems();
}

void zemIDTree::IdsReplaced()
{
    zemFCIdManager* manager = GetListenedIds();
    if (!manager)
        return;
    if (m_refill)
        m_refill();
    else if (m_lastFill)
    {
        // A copy, because Fill writes `m_lastFill` anew while its arguments are still in use.
        const FillArguments last = *m_lastFill;
        Fill(*manager, last.include, last.exclude, last.options, last.extra, last.dataArea, last.allowed);
    }
    if (GetRootItem().IsOk() && !m_openPaths.empty())
        OpenPaths(GetRootItem(), wxString());
    m_openPaths.clear();
}

// Gives the row to append to: the parent if valid, else the root, which is made on first use and
// again after all rows were deleted. Column and images are added only where there are none, so an
// owner can set its own before the first row.
wxTreeItemId zemIDTree::SetUpRoot(const wxTreeItemId& parent)
{
    if (parent.IsOk())
        return parent;
    if (GetRootItem().IsOk())
        return GetRootItem();
    // Row texts come from the ids when a row is drawn: a fill of thousands of
    // rows builds no name it does not show.
    if (!HasFlag(zemTR_VIRTUAL))
        SetWindowStyleFlag(GetWindowStyleFlag() | zemTR_VIRTUAL);
    if (GetColumnCount() == 0)
        AddColumn(zemTranslate("Select Id"), 100, wxALIGN_LEFT, -1, true, false);
    // The order of the names has to match the IMAGE_ constants, which are used as indexes into
    // this list.
    if (!GetImageList())
        AssignImageList(zemCreateIdImageList({"id.gif", "id_wr.gif", "fold_cl.gif", "fold_op.gif"}, 16));
    return AddRoot("ROOT");
}

// A row made here has no item data, which is how RowKey and GetItemIndex tell it from the row of
// an entry.
wxTreeItemId zemIDTree::AddFolder(const wxString& text, const wxTreeItemId& parent)
{
    return AppendItem(SetUpRoot(parent), text, IMAGE_FOLDER, IMAGE_FOLDER);
}

wxTreeItemId zemIDTree::AddId(zemIdType* id, int value, const wxTreeItemId& parent)
{
    // A null id adds no row and gives an invalid item.
    if (!id)
        return wxTreeItemId();
    const wxTreeItemId item = AppendRow(SetUpRoot(parent), id, value);
    MapIdToItem(id, item);
    return item;
}

// The text stays empty because OnGetItemText supplies it when the row is drawn. The control takes
// over the data object and deletes it with the row.
wxTreeItemId zemIDTree::AppendRow(const wxTreeItemId& parent, zemBaseIdType* entry, int value)
{
    if (entry->IsGroup())
        return AppendItem(parent, wxString(), IMAGE_FOLDER, IMAGE_FOLDER, new zemIdTreeData(entry, value));
    const int image = IdImage(*static_cast<zemIdType*>(entry));
    return AppendItem(parent, wxString(), image, image, new zemIdTreeData(entry, value));
}

// Runs at drawing time and reads the entry through the row's data, so the entry must still exist
// then.
wxString zemIDTree::OnGetItemText(wxTreeItemData* data, int column) const
{
    auto* row = dynamic_cast<zemIdTreeData*>(data);
    if (column != 0 || !row || !row->GetPtr())
        return wxString();
    zemBaseIdType* entry = row->GetPtr();
    return entry->IsGroup() ? static_cast<zemGroupId*>(entry)->GetFullName()
                            : zemIdFormat::GetFullName(*static_cast<zemIdType*>(entry));
}

void zemIDTree::MapIdToItem(zemBaseIdType* entry, const wxTreeItemId& item)
{
    // A rebuild still pending would later clear the map, so it is done before the new pair goes
    // in.
    RebuildItemMap();
    m_items[entry] = item;
}

// Does nothing unless a bulk fill marked the map as stale; then it reads every row once.
void zemIDTree::RebuildItemMap() const
{
    if (!m_itemsStale)
        return;
    m_itemsStale = false;
    m_items.clear();
    const wxTreeItemId root = GetRootItem();
    if (!root.IsOk())
        return;
    m_items.reserve(GetChildrenCount(root, true) + 1);
    // In tree order, so a later row of the same entry wins as it did when added.
    for (wxTreeItemId item = root; item.IsOk(); item = GetNext(item))
        if (auto* data = dynamic_cast<zemIdTreeData*>(GetItemData(item)))
            if (data->GetPtr())
                m_items[data->GetPtr()] = item;
}

// The first lookup after a bulk fill pays for a walk over the whole tree; later ones read the map.
// An entry without a row gives an invalid item.
wxTreeItemId zemIDTree::FindItem(zemBaseIdType* entry) const
{
    RebuildItemMap();
    auto it = m_items.find(entry);
    return it == m_items.end() ? wxTreeItemId() : it->second.Get();
}

void zemIDTree::AddIdGroup(zemBaseIdType* entry, uint64_t include, uint64_t exclude, uint32_t, uint32_t,
                           const wxTreeItemId& parent, const wxString& dataArea, const std::vector<zemIdType*>* allowed)
{
    if (!entry)
        return;
    std::unique_ptr<wxBusyCursor> busy;
    // Only a call without a parent, one that fills at the root, shows the busy cursor.
    if (!parent.IsOk())
        busy = std::make_unique<wxBusyCursor>();
    zemIdTreeFilter::Call call;
    call.include = include;
    call.exclude = exclude;
    call.dataArea = dataArea;
    call.allowed = allowed;
    Walk(entry, call, SetUpRoot(parent));
    // The walk adds rows without entering them in the map; one rebuild at the next lookup takes
    // the place of an insert per row.
    m_itemsStale = true;
}

void zemIDTree::Walk(zemBaseIdType* entry, const zemIdTreeFilter::Call& call, const wxTreeItemId& parent)
{
    WalkState state;
    // Without a manager, which Fill sets, the rows are added but nothing is recorded in the cache.
    state.lists = m_manager ? &m_manager->GetIdLists() : nullptr;
    state.base = parent;
    Walk(entry, call, state);
}

// `levels` holds the groups around the current entry and `opened` how many of them, from the
// outermost, have a folder. For A > B > id it starts with two levels and none opened; an accepted
// id opens A, then B, making `opened` 2. Leaving B takes both back to 1. `opened` never exceeds
// the number of levels.
void zemIDTree::Walk(zemBaseIdType* entry, const zemIdTreeFilter::Call& call, WalkState& state)
{
    if (entry->IsGroup())
    {
        // The folder waits for the group's first shown id: a group that shows
        // nothing costs no row, no cached copy and no delete.
        auto* group = static_cast<zemGroupId*>(entry);
        state.levels.push_back({group, wxTreeItemId()});
        for (zemBaseIdType* child : group->Children())
            Walk(child, call, state);
        // Folders open from the outside in, so equal counts mean that this innermost group has
        // one. Only then is a close recorded, which keeps the opens and closes in the cache
        // paired.
        if (state.opened == state.levels.size())
        {
            if (state.lists)
                state.lists->CacheCloseGroup();
            --state.opened;
        }
        state.levels.pop_back();
        return;
    }
    auto* id = static_cast<zemIdType*>(entry);
    if (!m_filter.Accepts(*id, call))
        return;
    // Folders open outermost first, as they would have before their children.
    for (; state.opened < state.levels.size(); ++state.opened)
    {
        WalkState::Level& level = state.levels[state.opened];
        // The outermost folder hangs under the base row, each deeper one under the folder this
        // loop or an earlier id opened just above it.
        const wxTreeItemId& above = state.opened ? state.levels[state.opened - 1].folder : state.base;
        level.folder = AppendRow(above, level.group, 0);
        if (state.lists)
            state.lists->CacheOpenGroup(level.group);
    }
    AppendRow(state.levels.empty() ? state.base : state.levels.back().folder, id, 0);
    // Recorded in the same order as the rows, after the opening of its groups and before their
    // closing.
    if (state.lists)
        state.lists->CacheAddId(id);
}

void zemIDTree::AddGroup(zemBaseIdType* entry, const wxTreeItemId& parent)
{
    if (!entry)
        return;
    std::unique_ptr<wxBusyCursor> busy;
    if (!parent.IsOk())
        busy = std::make_unique<wxBusyCursor>();
    Replay(entry, SetUpRoot(parent));
    m_itemsStale = true;
}

// Adds the entry and everything below it without filtering or caching, so a group without ids gets
// a folder here too.
void zemIDTree::Replay(zemBaseIdType* entry, const wxTreeItemId& parent)
{
    if (entry->IsGroup())
    {
        auto* group = static_cast<zemGroupId*>(entry);
        const wxTreeItemId folder = AppendRow(parent, group, 0);
        for (zemBaseIdType* child : group->Children())
            Replay(child, folder);
        return;
    }
    AppendRow(parent, entry, 0);
}

// Counts the records before a row in tree order, starting with 0 at the tree's second row. Say the
// first row T holds F, a folder without item data with rows a and b, and then c: F is 0, a is 1, b
// is 2, and c is 4, since leaving F counts once more. A row that is not found also gives 0.
int zemIDTree::GetItemIndex(const wxTreeItemId& wanted) const
{
    const wxTreeItemId root = GetRootItem();
    if (!root.IsOk())
        return 0;
    wxTreeItemId item = GetNext(root);
    if (item.IsOk())
        item = GetNext(item);
    int count = 0;
    std::vector<wxTreeItemId> stack;
    while (item.IsOk())
    {
        if (item == wanted)
            return count;
        if (!GetItemData(item))
            stack.push_back(item);
        item = GetNext(item);
        ++count;
        if (!item.IsOk())
            return 0;
        // Every folder the walk leaves stands for its group-end record, also
        // when several nested folders end at the same item.
        const wxTreeItemId parent = GetItemParent(item);
        while (!stack.empty() && parent != stack.back())
        {
            stack.pop_back();
            ++count;
        }
    }
    return 0;
}

// ---- selection

void zemIDTree::SelectId(zemIdType* id)
{
    const wxTreeItemId item = FindItem(id);
    // An id without a row leaves the selection as it is.
    if (!item.IsOk())
        return;
    SelectItem(item, wxTreeItemId(), true);
    EnsureVisible(item);
}

zemIdType* zemIDTree::GetSelectedId()
{
    const wxTreeItemId item = GetSelection();
    // A row with children is taken as a folder whatever its data, so it gives no id.
    if (!item.IsOk() || HasChildren(item))
        return nullptr;
    auto* data = dynamic_cast<zemIdTreeData*>(GetItemData(item));
    if (!data || !data->GetPtr() || data->GetPtr()->IsGroup())
        return nullptr;
    return static_cast<zemIdType*>(data->GetPtr());
}

std::vector<zemIdType*> zemIDTree::GetSelectedIds()
{
    std::vector<zemIdType*> ids;
    wxArrayTreeItemIds items;
    GetSelections(items);
    for (const wxTreeItemId item : items)
    {
        if (HasChildren(item))
            continue;
        auto* data = dynamic_cast<zemIdTreeData*>(GetItemData(item));
        if (data && data->GetPtr() && !data->GetPtr()->IsGroup())
            ids.push_back(static_cast<zemIdType*>(data->GetPtr()));
    }
    return ids;
}

wxArrayTreeItemIds zemIDTree::GetSelectedItems()
{
    wxArrayTreeItemIds items;
    GetSelections(items);
    return items;
}

std::vector<zemIdTreeData*> zemIDTree::GetSelectedItemData()
{
    // Has one element per selected row, in the order of GetSelectedItems. A plain folder gives
    // null, so callers have to check each element.
    std::vector<zemIdTreeData*> out;
    for (const wxTreeItemId item : GetSelectedItems())
        out.push_back(dynamic_cast<zemIdTreeData*>(GetItemData(item)));
    return out;
}

// ---- drag

wxDragImage* zemIDTree::CreateDragImage(wxTreeEvent& event)
{
    if (!m_htmlDragImage || !s_dragImageMaker || !event.GetItem().IsOk())
        return nullptr;
    return s_dragImageMaker(GetItemText(event.GetItem(), 0));
}

// Puts the dragged ids into the event; false means there is nothing to drag. In single selection
// the current id is read afresh for each event.
bool zemIDTree::FillDragEvent(zemIdDragEvent& event, wxEventType type)
{
    if (m_singleSelection)
    {
        zemIdType* id = GetSelectedId();
        if (!id)
            return false;
        event.SetIds({id});
        return true;
    }
    // With multiple selection the ids are taken once, when the drag begins. Later events of the
    // same drag reuse them, even if the selection has changed since.
    if (type == zemEVT_ID_DRAG_BEGIN)
        m_dragList = GetSelectedIds();
    if (m_dragList.empty())
        return false;
    event.SetIds(m_dragList);
    return true;
}

void zemIDTree::OnBeginDrag(wxTreeEvent& event)
{
    m_drag.OnBeginDrag(event);
}

void zemIDTree::OnMouseMotion(wxMouseEvent& event)
{
    // Passed on: the control detects drags and moves the drag image itself.
    event.Skip();
    // While the drag helper handles the motion, the tooltip stays untouched.
    if (m_drag.OnMouseMotion(event))
        return;
    const wxTreeItemId item = HitTest(event.GetPosition());
    wxString tip;
    if (item.IsOk())
    {
        auto* data = dynamic_cast<zemIdTreeData*>(GetItemData(item));
        // A row with neither data nor children leaves the present tip standing; folders clear it,
        // and id rows show the id's display name.
        if (!data && !HasChildren(item))
            return;
        if (data && data->GetPtr() && !data->GetPtr()->IsGroup() && !HasChildren(item))
            tip = static_cast<zemIdType*>(data->GetPtr())->GetDisplayName();
    }
    wxWindow* main = GetMainWindow();
    // Motion events come in quick succession, so the tip is only touched when its text changes.
    if (main->GetToolTipText() == tip)
        return;
    if (tip.empty())
        main->UnsetToolTip();
    else
        main->SetToolTip(tip);
}

void zemIDTree::OnEndDrag(wxTreeEvent& event)
{
    m_drag.OnEndDrag(event);
}

// ---- context menu and receivers

bool zemIDTree::Accepts(const zemIdRecieverEntry& entry, const zemIdType& id) const
{
    return zemMeetsFlags(id.GetFlags(), entry.include, entry.exclude);
}

// One id gets its info lines, the copy command and the receivers that accept it; several ids get
// receivers only. No ids, or several that no receiver takes, give null. The caller owns the menu.
wxMenu* zemIDTree::CreateItemMenu(const std::vector<zemIdType*>& ids) const
{
    // The limit keeps the command ids within the range reserved for receivers; those beyond it are
    // not offered.
    const size_t receivers = std::min(m_receivers.size(), MAX_MENU_RECEIVERS);
    const wxString place = zemTranslate("Place in \"%s\"");
    if (ids.size() == 1)
    {
        const zemIdType& id = *ids.front();
        auto* menu = new zemMenu();
        zemAppendIdInfoLines(*menu, id, true);
        menu->Append(ID_COPY_UNIQUE_NAME, zemTranslate("Copy Unique ID Name"));
        bool separated = false;
        for (size_t i = 0; i < receivers; ++i)
        {
            const zemIdRecieverEntry& entry = *m_receivers[i];
            if (!Accepts(entry, id))
                continue;
            // The separator goes in before the first accepting receiver, so a menu without
            // receivers does not end in one.
            if (!separated)
                menu->AppendSeparator();
            separated = true;
            // The command comes from the place in `m_receivers`, not in the menu: if receivers 0
            // and 2 accept, they get ID_RECEIVER_FIRST and ID_RECEIVER_FIRST + 2. OnReceiverMenu
            // subtracts to find them again.
            menu->Append(ID_RECEIVER_FIRST + (int)i, wxString::Format(place, entry.text));
        }
        return menu;
    }
    if (ids.size() < 2)
        return nullptr;
    std::unique_ptr<wxMenu> menu(new zemMenu());
    for (size_t i = 0; i < receivers; ++i)
    {
        const zemIdRecieverEntry& entry = *m_receivers[i];
        if (entry.singleId)
            continue;
        // One accepted id is enough to offer the receiver; OnReceiverMenu leaves out the ids it
        // does not accept.
        if (std::any_of(ids.begin(), ids.end(), [&](const zemIdType* id) { return Accepts(entry, *id); }))
            menu->Append(ID_RECEIVER_FIRST + (int)i, wxString::Format(place, entry.text));
    }
    return menu->GetMenuItemCount() ? menu.release() : nullptr;
}

void zemIDTree::ShowPopup(wxMenu& menu)
{
    PopupMenu(&menu);
}

void zemIDTree::ShowItemMenu(wxTreeEvent& event)
{
    // The parent gets the event as it came, and this tree neither changes its selection nor shows
    // a menu.
    if (m_parentHandlesMenu)
    {
        if (GetParent())
            GetParent()->GetEventHandler()->ProcessEvent(event);
        return;
    }
    if (event.GetItem().IsOk())
        SelectItem(event.GetItem(), wxTreeItemId(), true);
    // PopupMenu returns after the menu has closed, so the menu can be deleted at the end of this
    // method.
    std::unique_ptr<wxMenu> menu(CreateItemMenu(GetSelectedIds()));
    if (menu)
        ShowPopup(*menu);
}

void zemIDTree::OnReceiverMenu(wxCommandEvent& event)
{
    const int index = event.GetId() - ID_RECEIVER_FIRST;
    if (index < 0 || index >= (int)m_receivers.size())
        return;
    const zemIdRecieverEntry& entry = *m_receivers[index];
    std::vector<zemIdType*> taken;
    // The selection is read and filtered again here, since the command carries only the receiver's
    // index.
    for (zemIdType* id : GetSelectedIds())
    {
        if (!Accepts(entry, *id))
            continue;
        taken.push_back(id);
        // A receiver for single ids gets the first accepted one and no more.
        if (entry.singleId)
            break;
    }
    if (entry.target)
        entry.target->ReceiveIds(taken);
}

void zemIDTree::OnCopyUniqueIdName(wxCommandEvent&)
{
    const std::vector<zemIdType*> ids = GetSelectedIds();
    // The count is tested first, so the clipboard is only opened when there is something to copy;
    // once open, it has to be closed again.
    if (ids.size() != 1 || !wxTheClipboard->Open())
        return;
    // The clipboard takes over the data object, so it is not deleted here.
    wxTheClipboard->SetData(new wxTextDataObject(ids.front()->GetUniqueName()));
    wxTheClipboard->Close();
}
