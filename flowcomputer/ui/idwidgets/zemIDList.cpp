/*
 * Shows a flat list of ids, or of numbered and named entries, as rows of a tree control, and lets
 * the user tick, move, drop in or delete rows as the options allow. The vectors m_ids, m_entries
 * and m_ticks hold the content; Rebuild derives the tree from them, with maps from row object to
 * tree item and from tree item back to index. InsertIds and Move, for instance, edit the vectors,
 * call Rebuild and then send the change event. While the dictionary swaps its ids, IdsReplacing
 * empties the id rows and IdsReplaced looks them up again.
 */
#include "ui/idwidgets/zemIDList.h"

#include <algorithm>
#include <unordered_set>

#include "common/threads/zemMessageSeam.h"
#include "common/widgets/zemMenu.h"
#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdFormat.h"
#include "ui/idwidgets/zemIDTree.h"

wxDEFINE_EVENT(zemEVT_ID_LIST_CHANGED, wxCommandEvent);

namespace
{
// Set in an id's flags, this bit selects the second picture, id_wr.gif, in a list without ticks.
// The cast comes before the shift because an int is too narrow to be shifted by 63.
constexpr uint64_t WRITE_ICON_BIT = uint64_t(1) << 63;
using zemEntryData = zemTreeDataPtr<uint16_t*>;

// m_ticks may be shorter than the rows it belongs to; a row past its end counts as unticked.
bool TickAt(const std::vector<bool>& ticks, size_t i)
{
    return i < ticks.size() && ticks[i];
}

// Pads with unticked places first, so that the iterator is never past the end: ticks {1} with a
// tick inserted at position 3 become {1, 0, 0, 1}.
void InsertTick(std::vector<bool>& ticks, size_t position, bool tick)
{
    if (ticks.size() < position)
        ticks.resize(position, false);
    ticks.insert(ticks.begin() + position, tick);
}
} // namespace

zemIDList::zemIDList(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                     bool tickOption, bool columnOption, bool alarmOption, const wxString& title)
    : zemTreeListCtrl(parent, id, pos, size, style, wxDefaultValidator, "treelistctrl"), m_parent(parent),
      m_tickOption(tickOption), m_columnOption(columnOption), m_alarmOption(alarmOption), m_title(title)
{
    m_entryRows.reserve(101);
    m_idRows.reserve(101);
    m_rowIndex.reserve(101);
    Bind(zemEVT_ID_DRAG_BEGIN, &zemIDList::OnDragBegin, this);
    Bind(zemEVT_ID_DRAG_OVER, &zemIDList::OnDragOver, this);
    Bind(zemEVT_ID_DROP, &zemIDList::OnDropIds, this);
    Bind(zemEVT_ID_DRAG_CANCEL, [this](zemIdDragEvent&) { ClearDropHighlight(); });
    Bind(wxEVT_TREE_KEY_DOWN, &zemIDList::OnKeyDown, this);
    Bind(wxEVT_TREE_ITEM_RIGHT_CLICK, &zemIDList::ShowItemMenu, this);
    // Reached in a tick list through the event that OnLeftDown makes up for a click on a row's
    // picture.
    Bind(wxEVT_TREE_STATE_IMAGE_CLICK, &zemIDList::OnItemActivated, this);
    Bind(wxEVT_LEFT_DOWN, &zemIDList::OnLeftDown, this);
    Bind(wxEVT_MENU, &zemIDList::OnDeleteCommand, this, ID_DELETE);
    Bind(wxEVT_MENU, &zemIDList::OnClearCommand, this, ID_CLEAR);
}

zemIDList::~zemIDList() = default;

// ProcessEvent runs the handlers before it returns, so vectors, maps and tree must agree before
// this is called. The Set methods and Clear do not send it; an owner that fills the list gets no
// echo of its own call.
void zemIDList::SendChanged()
{
    wxCommandEvent event(zemEVT_ID_LIST_CHANGED, GetId());
    event.SetEventObject(this);
    GetEventHandler()->ProcessEvent(event);
}

// Gives -1 for an item that is not a mapped row, such as the root. The answer is current only
// after Rebuild, which renumbers the rows.
int zemIDList::RowIndex(const wxTreeItemId& item) const
{
    auto it = m_rowIndex.find(item.GetID());
    return it == m_rowIndex.end() ? -1 : it->second;
}

std::unique_ptr<zemIdListRow> zemIDList::RowOf(zemIdType* id)
{
    auto row = std::make_unique<zemIdListRow>();
    row->id = id;
    return row;
}

std::unique_ptr<zemIdListRow> zemIDList::RowOf(const zemIdReference& reference, zemFCIdManager& manager)
{
    auto row = RowOf(reference.GetId(manager));
    // When the id found does not stand for exactly this reference, the reference is kept beside
    // it. GetIdReferences then hands back what was put in, not the reference of the id that was
    // found.
    if (!zemIdFormat::NamesReference(reference, manager))
    {
        row->kept = reference;
        row->keeps = true;
    }
    return row;
}

// Rows with a kept reference are passed over, so an id can be listed once by itself and also be
// the id behind a kept row.
int zemIDList::FindIdRow(zemIdType* id) const
{
    for (size_t i = 0; i < m_ids.size(); ++i)
        if (m_ids[i]->id == id && !m_ids[i]->keeps)
            return int(i);
    return -1;
}

wxTreeItemId zemIDList::GetIdRow(zemIdType* id) const
{
    const int index = FindIdRow(id);
    if (index < 0)
        return wxTreeItemId();
    auto it = m_idRows.find(m_ids[size_t(index)].get());
    return it == m_idRows.end() ? wxTreeItemId() : it->second.Get();
}

wxString zemIDList::GetIdText(size_t i) const
{
    if (i >= m_ids.size())
        return wxString();
    const zemIdListRow& row = *m_ids[i];
    // The text of a kept reference needs the dictionary, reached through the row's id; without one
    // the id's full name is used, and without an id the text is empty.
    if (row.keeps && row.id && row.id->GetManager())
        return zemIdFormat::GetReferenceText(row.kept, *row.id->GetManager());
    return row.id ? zemIdFormat::GetFullName(*row.id) : wxString();
}

std::vector<zemIdType*> zemIDList::GetIdTypes() const
{
    std::vector<zemIdType*> ids;
    for (const auto& row : m_ids)
        ids.push_back(row->id);
    return ids;
}

// ---- selection

int zemIDList::GetSelectedIndex() const
{
    const wxTreeItemId item = GetSelection();
    return item.IsOk() ? RowIndex(item) : -1;
}

// Looks the row up in the maps, so it works only on content that Rebuild has already put in the
// tree. An index out of range changes nothing and sends nothing; a successful selection sends the
// change event although the content stays the same.
void zemIDList::SelectIndex(int index)
{
    wxTreeItemId row;
    if (IsEntryList())
    {
        if (index < 0 || index >= (int)m_entries.size())
            return;
        auto it = m_entryRows.find(m_entries[index].get());
        if (it != m_entryRows.end())
            row = it->second;
    }
    else
    {
        if (index < 0 || index >= (int)m_ids.size())
            return;
        auto it = m_idRows.find(m_ids[size_t(index)].get());
        if (it != m_idRows.end())
            row = it->second;
    }
    if (!row.IsOk())
        return;
    SelectItem(row, wxTreeItemId(), true);
    EnsureVisible(row);
    SendChanged();
}

// ---- content set by the owner

void zemIDList::SetEntries(const std::vector<zemIdListEntry>& entries, const std::vector<bool>& ticks)
{
    // Without one of these options the call is ignored and the old content stays.
    if (!m_columnOption && !m_tickOption)
        return;
    Clear();
    for (size_t i = 0; i < entries.size(); ++i)
    {
        // Each entry is copied to the heap on its own, so its address survives growth of the
        // vector; the row map and the tree data both rely on that address.
        m_entries.push_back(std::make_unique<zemIdListEntry>(entries[i]));
        m_ticks.push_back(TickAt(ticks, i));
    }
    Rebuild();
}

void zemIDList::SetEntriesWithData(const std::vector<zemIdListEntry>& entries, const std::vector<int>& alarmTypes)
{
    if (!m_alarmOption)
        return;
    Clear();
    for (size_t i = 0; i < entries.size(); ++i)
    {
        m_entries.push_back(std::make_unique<zemIdListEntry>(entries[i]));
        // The type is used directly as a picture index in Rebuild; an entry without one gets 0.
        m_alarmTypes.push_back(i < alarmTypes.size() ? alarmTypes[i] : 0);
    }
    Rebuild();
}

void zemIDList::SetIdReferences(const std::vector<zemIdReference>& references, const std::vector<bool>& ticks,
                                zemFCIdManager& manager)
{
    if (!m_tickOption)
        return;
    Clear();
    for (size_t i = 0; i < references.size(); ++i)
    {
        m_ids.push_back(RowOf(references[i], manager));
        m_ticks.push_back(TickAt(ticks, i));
    }
    Rebuild();
}

void zemIDList::SetIds(const std::vector<zemIdReference>& references, zemFCIdManager& manager)
{
    Clear();
    for (const zemIdReference& ref : references)
        m_ids.push_back(RowOf(ref, manager));
    Rebuild();
}

std::vector<zemIdReference> zemIDList::GetIdReferences() const
{
    std::vector<zemIdReference> refs;
    // A kept reference is returned unchanged, so setting and reading back a list does not turn it
    // into the reference of the id it happened to find.
    for (const auto& row : m_ids)
        refs.push_back(row->keeps ? row->kept : row->id->GetReference());
    return refs;
}

void zemIDList::SetIdTypes(const std::vector<zemIdType*>& ids)
{
    Clear();
    for (zemIdType* id : ids)
        m_ids.push_back(RowOf(id));
    Rebuild();
}

std::vector<uint16_t> zemIDList::GetEntryNumbers() const
{
    std::vector<uint16_t> numbers;
    for (const auto& entry : m_entries)
        numbers.push_back(entry->number);
    return numbers;
}

// Empties content and tree rows but leaves the root, the column and the image list for the next
// Rebuild. The maps must go along with the rows: they are keyed by addresses and item ids that
// mean nothing once the objects are freed.
void zemIDList::Clear()
{
    m_entryRows.clear();
    m_idRows.clear();
    m_rowIndex.clear();
    m_ids.clear();
    if (m_tickOption)
        m_ticks.clear();
    if (IsEntryList())
        m_entries.clear();
    if (m_alarmOption)
        m_alarmTypes.clear();
    if (GetRootItem().IsOk())
        DeleteChildren(GetRootItem());
}

void zemIDList::ClearAll()
{
    Clear();
    SendChanged();
}

// ---- insertion and removal

bool zemIDList::InsertIdAt(size_t position, zemIdType* id, bool tick)
{
    // Changes the vectors only: there is no check for duplicates or limits, and the tree shows the
    // id after the next Rebuild. A position past the end appends.
    InsertTick(m_ticks, position, tick);
    m_ids.insert(m_ids.begin() + std::ptrdiff_t(std::min(position, m_ids.size())), RowOf(id));
    return true;
}

bool zemIDList::InsertEntryAt(size_t position, const zemIdListEntry& entry, bool tick)
{
    if (!m_columnOption)
        return false;
    InsertTick(m_ticks, position, tick);
    m_entries.insert(m_entries.begin() + std::min(position, m_entries.size()), std::make_unique<zemIdListEntry>(entry));
    return true;
}

// Checks the limits before anything is changed. Returns false for a null id or a refusal, and the
// tree is not updated here, so that InsertIds can add several ids and rebuild once.
bool zemIDList::InsertId(size_t position, zemIdType* id)
{
    if (!id)
        return false;
    // The limits weigh the number of rows, the sum of their sizes and the size of the newcomer:
    // with ids of 4 and 8 listed, Refusal gets 2, 12 and the new id's size.
    uint64_t listed = 0;
    for (const auto& row : m_ids)
        listed += row->id->GetSize();
    const wxString refusal = m_limits.Refusal(m_ids.size(), listed, id->GetSize());
    if (!refusal.empty())
    {
        zemMessageBox(refusal, zemIdListLimits::Caption(), wxOK | wxCENTRE);
        return false;
    }
    position = std::min(position, m_ids.size());
    m_ids.insert(m_ids.begin() + std::ptrdiff_t(position), RowOf(id));
    // An unticked tick of its own keeps every later tick with its row.
    if (position < m_ticks.size())
        m_ticks.insert(m_ticks.begin() + position, false);
    return true;
}

// Three results: 1 for inserted, 0 for already listed, -1 for refused. InsertIds adds the first
// two to its count and stops at the third.
int zemIDList::AddIdIfNew(zemIdType* id, size_t position)
{
    // A kept reference whose number finds this id is another row.
    if (FindIdRow(id) >= 0)
        return 0;
    return InsertId(position, id) ? 1 : -1;
}

bool zemIDList::InsertIds(const std::vector<zemIdType*>& ids, size_t position)
{
    size_t n = 0;
    for (zemIdType* id : ids)
    {
        // n counts only real insertions, so the new ids land side by side. With A, B and C dropped
        // at 2 and B already listed elsewhere, A goes to 2, B adds 0 and C goes to 3.
        const int r = AddIdIfNew(id, position + n);
        // Stopping at the first refusal also means one message box for a drop, not one for each id
        // left. The ids inserted before it stay.
        if (r == -1)
            break;
        n += r;
    }
    Rebuild();
    if (n == 0)
        return false;
    SendChanged();
    return true;
}

bool zemIDList::ReceiveIds(std::vector<zemIdType*> ids)
{
    return InsertIds(ids, m_ids.size());
}

void zemIDList::DeleteSelectedIds()
{
    // Ticks are matched to rows by index and are not erased below, so a tick list must not get
    // past this point.
    if (m_tickOption)
        return;
    wxArrayTreeItemIds items;
    GetSelections(items);
    std::vector<int> rows;
    for (const wxTreeItemId item : items)
        rows.push_back(RowIndex(item));
    size_t removed = 0;
    // Row numbers refer to the list before any removal, so this loop depends on getting the
    // highest first: erasing row 1 before row 3 would move the old row 3 to index 2.
    for (int row : zemRowsToRemove(rows))
    {
        if (row >= (int)m_ids.size())
            continue;
        m_ids.erase(m_ids.begin() + row);
        ++removed;
    }
    Rebuild();
    if (removed)
        SendChanged();
}

void zemIDList::DeleteSelectionIfAllowed()
{
    if (!m_tickOption)
        DeleteSelectedIds();
}

// ---- rows

void zemIDList::SetUpRoot()
{
    // Runs on every Rebuild but creates the root and column only once, which puts off the
    // translated title until the list is first filled. A title given to the constructor wins over
    // the default.
    if (!GetRootItem().IsOk())
    {
        SetIndent(16);
        if (GetColumnCount() == 0)
        {
            wxString title = m_title;
            if (title.empty())
                title = zemTranslate(m_columnOption ? "Selected Columns" : m_alarmOption ? "Alarms" : "Selected IDs");
            AddColumn(title, 100, wxALIGN_LEFT, -1, true, false);
        }
        AddRoot("ROOT");
    }
    if (GetImageList())
        return;
    // The order of the names fixes the picture numbers that Rebuild uses: 0 unticked and 1 ticked,
    // the alarm type as it stands, or 0 and 1 for the write flag.
    if (m_tickOption)
        AssignImageList(zemCreateIdImageList({"untickednew.gif", "tickednew.gif"}, 13));
    else if (m_alarmOption)
        AssignImageList(zemCreateIdImageList(
            {"sbit-fault.gif", "sbit-acc.gif", "sbit-nacc.gif", "sbit-warn.gif", "sbit-none.gif"}, 16));
    else
        AssignImageList(zemCreateIdImageList({"id.gif", "id_wr.gif"}, 16));
}

// Deletes tree items whose row object is no longer in the vector, and leaves the others untouched.
// Objects are compared by address, so this has to run after a removal before a new object could be
// allocated at the freed address.
void zemIDList::RemoveStaleRows()
{
    if (IsEntryList())
    {
        std::unordered_set<const zemIdListEntry*> listed;
        for (const auto& entry : m_entries)
            listed.insert(entry.get());
        for (auto it = m_entryRows.begin(); it != m_entryRows.end();)
        {
            if (listed.count(it->first))
            {
                ++it;
                continue;
            }
            // The index entry goes first, while the item can still give its id.
            m_rowIndex.erase(it->second.Get().GetID());
            Delete(it->second);
            // erase returns the next iterator; the one just erased must not be advanced.
            it = m_entryRows.erase(it);
        }
        return;
    }
    std::unordered_set<const zemIdListRow*> listed;
    for (const auto& row : m_ids)
        listed.insert(row.get());
    for (auto it = m_idRows.begin(); it != m_idRows.end();)
    {
        if (listed.count(it->first))
        {
            ++it;
            continue;
        }
        m_rowIndex.erase(it->second.Get().GetID());
        Delete(it->second);
        it = m_idRows.erase(it);
    }
}

void zemIDList::IdsReplacing()
{
    // Notes how to find each row again, then lets go of the id pointers held by m_ids and by the
    // tree data. m_ticks is left alone on purpose: its indexes still match m_keptIds, and
    // IdsReplaced reads it by them.
    m_keptIds.clear();
    for (const auto& row : m_ids)
        m_keptIds.push_back(row->keeps ? KeptRow{zemKeptId(), row->kept, true}
                                       : KeptRow{zemKeptId(row->id), {}, false});
    m_ids.clear();
    m_idRows.clear();
    m_rowIndex.clear();
    if (GetRootItem().IsOk() && !IsEntryList())
        DeleteChildren(GetRootItem());
}

void zemIDList::IdsReplaced()
{
    zemFCIdManager* manager = GetListenedIds();
    if (!manager)
        return;
    std::vector<bool> ticks;
    // Ids that are not found again are dropped together with their ticks. With three rows ticked
    // 1, 0, 1 and the second gone, two rows remain with ticks 1, 1.
    for (size_t i = 0; i < m_keptIds.size(); ++i)
    {
        // A kept reference stays; the dictionary may name it now.
        if (m_keptIds[i].keeps)
            m_ids.push_back(RowOf(m_keptIds[i].reference, *manager));
        else if (zemIdType* id = m_keptIds[i].id.Find(*manager))
            m_ids.push_back(RowOf(id));
        else
            continue;
        if (m_tickOption && !IsEntryList())
            ticks.push_back(TickAt(m_ticks, i));
    }
    // Must be worked out before m_keptIds is cleared; the change event goes out only if a row was
    // lost.
    const bool dropped = m_ids.size() != m_keptIds.size();
    m_keptIds.clear();
    if (m_tickOption && !IsEntryList())
        m_ticks = ticks;
    Rebuild();
    if (dropped)
        SendChanged();
}

void zemIDList::Rebuild()
{
    // Registers with the dictionary of the first id that has one, so that IdsReplacing and
    // IdsReplaced reach this list. With no such id an earlier registration is left as it is.
    for (const auto& row : m_ids)
        if (row->id && row->id->GetManager())
        {
            ListenToIds(row->id->GetManager());
            break;
        }
    SetUpRoot();
    // Stale items have to go before rows are placed, because the loops below only add items and
    // never delete any.
    RemoveStaleRows();
    m_rowIndex.clear();
    const wxTreeItemId root = GetRootItem();
    wxTreeItemId previous;
    // A new item goes right behind the last row handled, or to the top if there is none. Inserting
    // X between A and B reuses A, places X after it and reuses B. This needs the surviving rows to
    // be in the right order already.
    auto place = [&](const wxString& text, int image, wxTreeItemData* data) {
        return previous.IsOk() ? InsertItem(root, previous, text, image, image, data)
                               : PrependItem(root, text, image, image, data);
    };
    if (!IsEntryList())
    {
        for (size_t i = 0; i < m_ids.size(); ++i)
        {
            const zemIdListRow* shown = m_ids[i].get();
            zemIdType* id = shown->id;
            auto it = m_idRows.find(shown);
            wxTreeItemId row = it == m_idRows.end() ? wxTreeItemId() : it->second.Get();
            // Only a row without an item gets text and picture. An existing row keeps what it
            // shows, so a changed tick or name does not appear through Rebuild alone.
            if (!row.IsOk())
            {
                const int image = m_tickOption ? TickAt(m_ticks, i) : (id->GetFlags() & WRITE_ICON_BIT) != 0;
                const wxString text = shown->keeps ? GetIdText(i) : zemIdFormat::GetLabelWithUnit(*id, "%s (%s)");
                row = place(text, image, new zemIdTreeData(id, 0));
                m_idRows[shown] = row;
            }
            m_rowIndex[row.GetID()] = (int)i;
            previous = row;
        }
        return;
    }
    for (size_t i = 0; i < m_entries.size(); ++i)
    {
        zemIdListEntry* entry = m_entries[i].get();
        auto it = m_entryRows.find(entry);
        wxTreeItemId row = it == m_entryRows.end() ? wxTreeItemId() : it->second.Get();
        if (!row.IsOk())
        {
            int image = 0;
            if (m_tickOption)
                image = TickAt(m_ticks, i);
            else if (m_alarmOption)
                image = i < m_alarmTypes.size() ? m_alarmTypes[i] : 0;
            // The tree data points at the number inside the entry, so the entry must stay at its
            // address for as long as the item exists.
            row = place(entry->name, image, new zemEntryData(&entry->number, 0));
            m_entryRows[entry] = row;
        }
        m_rowIndex[row.GetID()] = (int)i;
        previous = row;
    }
}

// ---- moving

void zemIDList::Move(int step)
{
    // Moves the selected row one place, up for -1 and down for 1; the checks against the list's
    // ends are made for these steps. It applies to tick and alarm lists only.
    if (!m_tickOption && !m_alarmOption)
        return;
    const int r = GetSelectedIndex();
    if (IsEntryList())
    {
        // Entries of a list without the column option cannot be inserted again.
        if (!m_columnOption || m_entries.size() < 2 || r < 0)
            return;
        if ((step < 0 && r <= 0) || (step > 0 && r >= (int)m_entries.size() - 1))
            return;
        const zemIdListEntry moved = *m_entries[r];
        bool tick = false;
        if (r < (int)m_ticks.size())
        {
            tick = m_ticks[r];
            m_ticks.erase(m_ticks.begin() + r);
        }
        m_entries.erase(m_entries.begin() + r);
        // The position counts in the list without the moved entry: in A, B, C, moving A down
        // erases it, leaving B, C, and inserts at 1, giving B, A, C.
        InsertEntryAt(size_t(r + step), moved, tick);
        // Clear empties the vectors as well as the tree, so the content is set aside and put back.
        // With the row map empty, Rebuild then makes every item anew in the new order.
        std::vector<bool> ticks = m_ticks;
        std::vector<std::unique_ptr<zemIdListEntry>> entries = std::move(m_entries);
        std::vector<int> alarmTypes = m_alarmTypes;
        Clear();
        m_ticks = ticks;
        m_entries = std::move(entries);
        m_alarmTypes = alarmTypes;
        Rebuild();
        SelectItem(m_entryRows[m_entries[r + step].get()], wxTreeItemId(), true);
        SendChanged();
        return;
    }
    if (m_ids.size() < 2 || r < 0)
        return;
    if ((step < 0 && !(r > 0 && r < (int)m_ids.size())) || (step > 0 && r + 1 >= (int)m_ids.size()))
        return;
    // Ownership is held here while the row is out of m_ids, so its address stays valid as the key
    // used to select it at the end.
    std::unique_ptr<zemIdListRow> moved = std::move(m_ids[size_t(r)]);
    const zemIdListRow* key = moved.get();
    bool tick = false;
    if (r < (int)m_ticks.size())
    {
        tick = m_ticks[r];
        m_ticks.erase(m_ticks.begin() + r);
    }
    m_ids.erase(m_ids.begin() + r);
    // Its tree row goes and is placed anew where it lands.
    RemoveStaleRows();
    // The tick travels with its row: it was taken out at r and goes in where the row lands,
    // keeping both vectors in step.
    InsertTick(m_ticks, size_t(r + step), tick);
    m_ids.insert(m_ids.begin() + std::ptrdiff_t(std::min(size_t(r + step), m_ids.size())), std::move(moved));
    Rebuild();
    SelectItem(m_idRows[key], wxTreeItemId(), true);
    SendChanged();
}

// ---- drag and drop

void zemIDList::ClearDropHighlight()
{
    if (m_marked.IsOk())
        SetItemLineAbove(m_marked, false, *wxBLACK, 1);
    m_marked.Reset();
}

void zemIDList::OnDragBegin(zemIdDragEvent& event)
{
    ClearDropHighlight();
    event.Allow();
}

// The blue line above the row under the pointer shows where OnDropIds will insert. The old mark is
// wiped when the pointer reaches another row or leaves the rows, so at most one line stays.
void zemIDList::OnDragOver(zemIdDragEvent& event)
{
    event.Allow();
    const wxTreeItemId item = HitTest(ScreenToClient(event.GetPosition()));
    if (m_marked.IsOk() && m_marked != item)
        SetItemLineAbove(m_marked, false, *wxBLACK, 1);
    if (item.IsOk())
        SetItemLineAbove(item, true, *wxBLUE, 2);
    m_marked = item;
}

void zemIDList::OnDropIds(zemIdDragEvent& event)
{
    ClearDropHighlight();
    const std::vector<zemIdType*> ids = event.GetIds();
    int flags = 0;
    const wxTreeItemId item = HitTest(ScreenToClient(event.GetPosition()), flags);
    // The default is the end of the list. A drop on a row goes before that row, and a drop above
    // the first row goes to 0.
    size_t position = m_ids.size();
    if (item.IsOk())
    {
        const int index = RowIndex(item);
        position = index < 0 ? m_ids.size() : size_t(index);
    }
    else if (flags & wxTREE_HITTEST_ABOVE)
        position = 0;
    InsertIds(ids, position);
}

// ---- keys, menu and ticks

void zemIDList::OnKeyDown(wxTreeEvent& event)
{
    if (event.GetKeyCode() == WXK_DELETE)
        DeleteSelectedIds();
    else
        event.Skip();
}

// The caller owns the menu. There is none for tick and alarm lists or without a selection;
// AppendSubMenu hands the info menu over to the outer one.
wxMenu* zemIDList::CreateItemMenu() const
{
    if (m_tickOption || m_alarmOption)
        return nullptr;
    wxArrayTreeItemIds items;
    GetSelections(items);
    if (items.empty())
        return nullptr;
    auto idOf = [this](const wxTreeItemId& item) -> zemIdType* {
        auto* data = dynamic_cast<zemIdTreeData*>(GetItemData(item));
        return data ? static_cast<zemIdType*>(data->GetPtr()) : nullptr;
    };
    auto* menu = new zemMenu();
    if (items.size() == 1)
    {
        if (zemIdType* id = idOf(items[0]))
        {
            auto* info = new zemMenu();
            zemAppendIdInfoLines(*info, *id, false);
            menu->AppendSubMenu(info, zemIdFormat::GetFullName(*id));
        }
    }
    else
    {
        uint64_t size = 0;
        for (const wxTreeItemId item : items)
            if (zemIdType* id = idOf(item))
                size += id->GetSize();
        auto* info = new zemMenu();
        // Disabled, since these lines only inform and have no command behind them.
        info->Append(wxID_ANY, wxString::Format(zemTranslate("Count: %d"), (int)items.size()))->Enable(false);
        info->Append(wxID_ANY, wxString::Format(zemTranslate("Size: %d"), (int)size))->Enable(false);
        menu->AppendSubMenu(info, zemTranslate("Multiple Selection"));
    }
    menu->AppendSeparator();
    menu->Append(ID_DELETE, zemTranslate("Delete"));
    menu->Append(ID_CLEAR, zemTranslate("Clear"));
    return menu;
}

void zemIDList::ShowPopup(wxMenu& menu)
{
    PopupMenu(&menu);
}

void zemIDList::ShowItemMenu(wxTreeEvent&)
{
    // PopupMenu returns once the menu is closed, so the menu can be freed at the end of this
    // method.
    std::unique_ptr<wxMenu> menu(CreateItemMenu());
    if (menu)
        ShowPopup(*menu);
}

void zemIDList::OnItemActivated(wxTreeEvent& event)
{
    if (!m_tickOption)
    {
        event.Skip();
        return;
    }
    const wxTreeItemId item = event.GetItem();
    const int index = RowIndex(item);
    const size_t count = IsEntryList() ? m_entries.size() : m_ids.size();
    if (index >= 0 && (size_t)index < count)
    {
        if ((size_t)index < m_ticks.size())
            m_ticks[index] = !m_ticks[index];
        const int image = TickAt(m_ticks, index);
        // The pictures are set directly because Rebuild leaves existing items alone; both states
        // are set so that the tick looks right whether or not the row is selected.
        SetItemImage(item, image, wxTreeItemIcon_Normal);
        SetItemImage(item, image, wxTreeItemIcon_Selected);
    }
    // The parent gets a fresh event with this list as its source. It is how the owner learns of a
    // tick, as no change event is sent here.
    wxTreeEvent notify(event.GetEventType(), GetId());
    notify.SetEventObject(this);
    notify.SetItem(item);
    if (m_parent)
        m_parent->GetEventHandler()->ProcessEvent(notify);
}

void zemIDList::OnLeftDown(wxMouseEvent& event)
{
    // The control reports no clicks on row images: a tick list finds its own.
    event.Skip();
    if (!m_tickOption)
        return;
    int flags = 0;
    const wxTreeItemId item = HitTest(event.GetPosition(), flags);
    // Only a click on the picture toggles the tick; one on the text just selects the row, which
    // the control still does thanks to Skip.
    if (!item.IsOk() || !(flags & (wxTREE_HITTEST_ONITEMICON | wxTREE_HITTEST_ONITEMSTATEICON)))
        return;
    wxTreeEvent click(wxEVT_TREE_STATE_IMAGE_CLICK, GetId());
    click.SetEventObject(this);
    click.SetItem(item);
    GetEventHandler()->ProcessEvent(click);
}

void zemIDList::OnDeleteCommand(wxCommandEvent&)
{
    DeleteSelectionIfAllowed();
}

void zemIDList::OnClearCommand(wxCommandEvent&)
{
    ClearAll();
}
