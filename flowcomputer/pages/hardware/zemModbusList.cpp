/*
 * Shows a Modbus map as a flat list with one row per record and turns drops, keys and menu
 * commands into changes of that map. The records live in m_map; a row holds just a pointer to its
 * record, and rows stand in the order of the records. Each edit first changes the map and then
 * calls RefreshRows, which brings the rows in line and rebuilds the address map. m_menuRow names
 * the row a cell menu was opened for, or is -1, and then commands work from the current row. The
 * editing handlers do nothing in a read-only list.
 */
#include "pages/hardware/zemModbusList.h"

#include <algorithm>

#include <wx/listbase.h>
#include <wx/menu.h>
#include <wx/wupdlock.h>

#include "common/threads/zemMessageSeam.h"
#include "common/widgets/zemTreeDataPtr.h"
#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdType.h"
#include "ids/zemIdTypeMembers.h"
#include "ids/zemStatusBits.h"
#include "pages/hardware/zemAddressPromptDlg.h"
#include "setup/zemLogBlock.h"
#include "setup/zemModbusSlaveBase.h"
#include "ui/idwidgets/zemIDTree.h"
#include "ui/idwidgets/zemLogTree.h"
#include "ui/statusbits/zemStatusBitTree.h"
#include "unit/zemFlowComputer.h"

namespace
{
using RowData = zemTreeDataPtr<zemModbusEntry*>;

// In the order of the map's column numbers, which the handlers below compare with literal values.
// The widths are starting values, since a rebuild fits the columns to their contents.
const struct
{
    const char* title;
    int width;
} kColumns[zemModbusMap::COLUMN_COUNT] = {
    {"#", 5},      {"Address", 50}, {"Variable", 100}, {"Type", 50},   {"Size", 50},
    {"Order", 60}, {"Latch", 50},   {"Access", 50},    {"Record", 50},
};
} // namespace

// The id tree and the log tree hand over ids through the same interface;
// one receiver per tree tells the list which of them sent them.
class zemModbusList::TreeReceiver : public zemIdReciever
{
public:
    TreeReceiver(zemModbusList& list, bool logTree) : m_list(list), m_logTree(logTree) {}
    bool ReceiveIds(std::vector<zemIdType*> ids) override
    {
        // Ids handed over this way have no drop point, so they go to the end of the map.
        m_list.ReceiveFromTree(m_logTree, ids, m_list.m_map.GetCount());
        return true;
    }

private:
    // The list owns its receivers, so the reference stays valid as long as they exist.
    zemModbusList& m_list;
    bool m_logTree;
};

zemModbusList::zemModbusList(zemFlowComputer* unit, wxWindow* parent)
    : zemTreeListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                      wxTR_NO_LINES | wxTR_MULTIPLE | wxTR_HIDE_ROOT | wxTR_FULL_ROW_HIGHLIGHT, wxDefaultValidator,
                      "treelistctrl"),
      m_map(unit), m_idReceiver(new TreeReceiver(*this, false)), m_logReceiver(new TreeReceiver(*this, true))
{
    for (const auto& column : kColumns)
        AddColumn(zemTranslate(column.title), column.width, wxALIGN_LEFT, -1, true, false);
    // The rows are children of this root, which the window style keeps hidden.
    AddRoot("HIDDEN");

    // All stages of a drag share one handler, which tells them apart by the event type.
    Bind(zemEVT_ID_DRAG_BEGIN, &zemModbusList::OnIdDrag, this);
    Bind(zemEVT_ID_DRAG_OVER, &zemModbusList::OnIdDrag, this);
    Bind(zemEVT_ID_DRAG_OUTSIDE, &zemModbusList::OnIdDrag, this);
    Bind(zemEVT_ID_DROP, &zemModbusList::OnIdDrag, this);
    Bind(zemEVT_ID_DRAG_CANCEL, &zemModbusList::OnIdDrag, this);
    Bind(zemEVT_STATUS_DRAG_BEGIN, &zemModbusList::OnStatusDrag, this);
    Bind(zemEVT_STATUS_DRAG_OVER, &zemModbusList::OnStatusDrag, this);
    Bind(zemEVT_STATUS_DRAG_OUTSIDE, &zemModbusList::OnStatusDrag, this);
    Bind(zemEVT_STATUS_DROP, &zemModbusList::OnStatusDrag, this);
    Bind(zemEVT_STATUS_DRAG_CANCEL, &zemModbusList::OnStatusDrag, this);
    Bind(wxEVT_TREE_KEY_DOWN, &zemModbusList::OnKeyDown, this);
    Bind(wxEVT_TREE_ITEM_ACTIVATED, &zemModbusList::OnActivated, this);
    Bind(wxEVT_LIST_COL_CLICK, &zemModbusList::OnColumnClick, this);
    Bind(wxEVT_TREE_ITEM_RIGHT_CLICK, &zemModbusList::OnItemRightClick, this);
    // The range must span all command ids of the menus; an id outside it would never reach
    // OnCommand.
    Bind(wxEVT_MENU, &zemModbusList::OnCommand, this, zemModbusCommands::ID_MEMBER, zemModbusCommands::ID_LAST);
}

// Defined here, where TreeReceiver is a complete type, so that the receivers can be destroyed.
zemModbusList::~zemModbusList() = default;

zemIdReciever* zemModbusList::GetIdTreeReceiver()
{
    return m_idReceiver.get();
}

zemIdReciever* zemModbusList::GetLogTreeReceiver()
{
    return m_logReceiver.get();
}

void zemModbusList::SetEntries(const std::vector<zemModbusEntry*>& records)
{
    m_map.SetEntries(records);
    RefreshRows(REFRESH_REBUILD);
}

wxTreeItemId zemModbusList::GetRow(size_t index) const
{
    wxTreeItemIdValue cookie;
    wxTreeItemId row = GetFirstChild(GetRootItem(), cookie);
    // An index past the last row ends the walk with an invalid item, which callers can test with
    // IsOk.
    for (size_t i = 0; row.IsOk() && i < index; ++i)
        row = GetNextChild(GetRootItem(), cookie);
    return row;
}

zemModbusEntry* zemModbusList::RecordOf(const wxTreeItemId& row) const
{
    auto* data = row.IsOk() ? static_cast<RowData*>(GetItemData(row)) : nullptr;
    return data ? data->GetPtr() : nullptr;
}

void zemModbusList::SetBlockLine(const wxTreeItemId& row, const zemModbusEntry& record)
{
    // The line under a row marks the end of a block. It is set in both cases, so that a cleared
    // flag also removes an old line.
    SetItemLineBelow(row, (record.flags & zemModbusEntry::SEPARATOR) != 0, *wxBLACK, 1);
}

void zemModbusList::UpdateRow(const wxTreeItemId& row, const zemModbusEntry& record)
{
    const std::vector<zemModbusEntry*>& records = m_map.GetRecords();
    // Searched by address, so the record must be the map's own object; a copy is not found and
    // changes nothing.
    const auto it = std::find(records.begin(), records.end(), &record);
    if (it == records.end())
        return;
    const size_t index = size_t(it - records.begin());
    for (int column = 0; column < zemModbusMap::COLUMN_COUNT; ++column)
        SetItemText(row, column, m_map.GetText(index, column));
    SetBlockLine(row, record);
}

void zemModbusList::RefreshRows(RefreshMode mode)
{
    wxWindowUpdateLocker frozen(this);
    const std::vector<zemModbusEntry*>& records = m_map.GetRecords();
    const wxTreeItemId root = GetRootItem();
    // The modes differ in what they expect. A rebuild accepts any change, removal needs the
    // remaining records in their old order, and an update needs an unchanged number of rows.
    if (mode == REFRESH_REBUILD)
    {
        // Remembered so that the view can return to it after the rebuild. The pointer is only
        // compared, never followed, so it does no harm if the record has left the map.
        zemModbusEntry* firstShown = RecordOf(GetFirstVisibleItem());
        DeleteAllItems();
        AddRoot("HIDDEN");
        wxTreeItemId show;
        for (size_t i = 0; i < records.size(); ++i)
        {
            // The tree item owns the RowData wrapper, so each row needs a new one.
            const wxTreeItemId row = AppendItem(GetRootItem(), wxString(), -1, -1, new RowData(records[i]));
            for (int column = 0; column < zemModbusMap::COLUMN_COUNT; ++column)
                SetItemText(row, column, m_map.GetText(i, column));
            SetBlockLine(row, *records[i]);
            if (records[i] == firstShown)
                show = row;
        }
        if (show.IsOk())
            EnsureVisible(show);
        // Columns are fitted only on a rebuild; the other modes keep the widths the user has set.
        for (int column = 0; column < zemModbusMap::COLUMN_COUNT; ++column)
            FitColumnWidth(column);
    }
    else
    {
        wxTreeItemIdValue cookie;
        wxTreeItemId row = GetFirstChild(root, cookie);
        size_t index = 0;
        while (row.IsOk())
        {
            const wxTreeItemId next = GetNextChild(root, cookie);
            if (mode == REFRESH_REMOVE)
            {
                // Rows and records are walked side by side. With rows A, B, C and records A, C,
                // row A matches, B differs from C and is deleted, and C then matches. The index
                // moves only on a match.
                if (index < records.size() && RecordOf(row) == records[index])
                    ++index;
                else
                    Delete(row);
            }
            else if (index < records.size())
            {
                // After a change of order a row may stand for another record, so its pointer is
                // replaced along with its texts.
                if (RecordOf(row) != records[index])
                    SetItemData(row, new RowData(records[index]));
                for (int column = 0; column < zemModbusMap::COLUMN_COUNT; ++column)
                    SetItemText(row, column, m_map.GetText(index, column));
                SetBlockLine(row, *records[index]);
                ++index;
            }
            row = next;
        }
    }
    // Needed in all three modes, because adding, removing and changing records can each alter
    // which addresses are taken.
    m_map.RebuildAddressMap();
}

void zemModbusList::InsertLogSelection(size_t position)
{
    if (!m_logTree)
        return;
    // Reads the tree's own selection instead of a list of ids, because the item also carries the
    // value that InsertLogField needs and a bare id does not.
    for (zemIdTreeData* item : m_logTree->GetSelectedItemData())
    {
        const zemIdType* id = item ? dynamic_cast<const zemIdType*>(item->GetPtr()) : nullptr;
        if (!id)
            continue;
        // Continues behind the row just inserted, so the fields keep the order of the selection.
        position = m_map.InsertLogField(position, m_map.LogFieldId(id), item->GetValue()) + 1;
    }
}

void zemModbusList::ReceiveFromTree(bool logTree, const std::vector<zemIdType*>& ids, size_t position)
{
    if (m_readOnly)
        return;
    // For the log tree the ids passed in are not used; InsertLogSelection reads the selection
    // again. Other ids are inserted one behind the other: if the first lands at 2, the next goes
    // in at 3.
    if (logTree)
        InsertLogSelection(position);
    else
        for (const zemIdType* id : ids)
            position = m_map.InsertId(position, id) + 1;
    RefreshRows(REFRESH_REBUILD);
}

bool zemModbusList::ReceiveStatusBits(std::vector<zemStatusMask*> bits, wxWindow*)
{
    if (m_readOnly)
        return false;
    // The end is asked for again with each bit, so the bits are appended in the order given. Null
    // entries are skipped.
    for (const zemStatusMask* bit : bits)
        if (bit)
            m_map.InsertStatusBit(m_map.GetCount(), *bit);
    RefreshRows(REFRESH_REBUILD);
    return true;
}

bool zemModbusList::AcceptsIdSource(wxObject* source) const
{
    if (m_readOnly)
        return false;
    // Without any tree attached each source is accepted. Otherwise the source must be one of the
    // attached trees.
    if (!m_idTree && !m_logTree)
        return true;
    // The first test matters when only one tree is attached: a null source would otherwise equal
    // the pointer of the absent tree.
    return source && (source == static_cast<wxObject*>(m_idTree) || source == static_cast<wxObject*>(m_logTree));
}

size_t zemModbusList::DropPosition(const wxPoint& screen) const
{
    const wxTreeItemId row = HitTest(ScreenToClient(screen));
    // Below the last row a drop appends. Over a row it yields that row's index, so the new records
    // go in before it.
    if (!row.IsOk())
        return m_map.GetCount();
    wxTreeItemIdValue cookie;
    size_t index = 0;
    for (wxTreeItemId r = GetFirstChild(GetRootItem(), cookie); r.IsOk(); r = GetNextChild(GetRootItem(), cookie))
    {
        if (r == row)
            return index;
        ++index;
    }
    return m_map.GetCount();
}

wxTreeItemId zemModbusList::GetDropMark(bool* below) const
{
    if (below)
        *below = m_markBelow;
    return m_mark;
}

void zemModbusList::MarkDropPosition(const wxPoint& screen)
{
    // An empty list has no row that could carry the mark.
    if (m_map.GetCount() == 0)
        return;
    wxTreeItemId row = HitTest(ScreenToClient(screen));
    const bool below = !row.IsOk();
    // Off the rows the mark is a line below the last one, matching DropPosition, which then
    // appends.
    if (below)
        row = GetLastChild(GetRootItem());
    // Drag-over events come in quick succession; an unchanged place needs no redrawing.
    if (row == m_mark && below == m_markBelow)
        return;
    ClearDropMark();
    m_mark = row;
    m_markBelow = below;
    if (below)
        SetItemLineBelow(row, true, *wxBLUE, 2);
    else
        SetItemLineAbove(row, true, *wxBLUE, 2);
}

void zemModbusList::ClearDropMark()
{
    if (m_mark.IsOk())
    {
        if (m_markBelow)
        {
            // The mark has taken the place of the block line below this row, so that line is
            // restored from the record instead of just being removed.
            if (const zemModbusEntry* record = RecordOf(m_mark))
                SetBlockLine(m_mark, *record);
        }
        else
            SetItemLineAbove(m_mark, false);
    }
    m_mark.Reset();
    m_markBelow = false;
}

template <class Event>
void zemModbusList::OnDrag(Event& event, wxEventType begin, wxEventType over, wxEventType drop,
                           const std::function<void(size_t)>& insert)
{
    const wxEventType type = event.GetEventType();
    if (type == begin)
    {
        // Drag events are refused by default, so each accepted stage has to be allowed.
        event.Allow();
        m_mark.Reset();
    }
    else if (type == over)
    {
        event.Allow();
        MarkDropPosition(event.GetPosition());
    }
    else if (type == drop)
    {
        // The mark must go first: the insertion rebuilds all rows, and m_mark would then name an
        // item that no longer exists.
        ClearDropMark();
        event.Allow();
        insert(DropPosition(event.GetPosition()));
    }
    else
        ClearDropMark();
}

void zemModbusList::OnIdDrag(zemIdDragEvent& event)
{
    if (!AcceptsIdSource(event.GetEventObject()))
        return;
    // Decides how the drop is inserted: log fields with their values, or plain ids.
    const bool fromLog = m_logTree && event.GetEventObject() == static_cast<wxObject*>(m_logTree);
    OnDrag(event, zemEVT_ID_DRAG_BEGIN, zemEVT_ID_DRAG_OVER, zemEVT_ID_DROP,
           [&](size_t position) { ReceiveFromTree(fromLog, event.GetIds(), position); });
}

void zemModbusList::OnStatusDrag(zemStatusDragEvent& event)
{
    if (m_readOnly)
        return;
    OnDrag(event, zemEVT_STATUS_DRAG_BEGIN, zemEVT_STATUS_DRAG_OVER, zemEVT_STATUS_DROP, [&](size_t position) {
        // Moves on behind each inserted bit, so several dropped bits keep their order.
        for (const zemStatusMask* bit : event.GetBits())
            if (bit)
                position = m_map.InsertStatusBit(position, *bit) + 1;
        RefreshRows(REFRESH_REBUILD);
    });
}

void zemModbusList::DeleteSelection()
{
    if (m_readOnly)
        return;
    // Collected before anything is deleted, so the indices still fit the map.
    const std::vector<size_t> rows = GetSelectedIndices();
    if (rows.empty())
        return;
    m_map.DeleteRows(rows);
    // The remaining records keep their order, so removing rows is enough and the view does not
    // jump.
    RefreshRows(REFRESH_REMOVE);
}

void zemModbusList::OnKeyDown(wxTreeEvent& event)
{
    if (event.GetKeyCode() == WXK_DELETE)
        DeleteSelection();
    else
        event.Skip();
}

void zemModbusList::OnActivated(wxTreeEvent& event)
{
    const int column = GetEventColumn(event);
    // An activation outside the columns is passed on; one on a cell of a read-only list ends here
    // without effect.
    if (column < 0 || m_readOnly)
    {
        event.Skip(column < 0);
        return;
    }
    const std::vector<zemModbusEntry*>& records = m_map.GetRecords();
    const auto it = std::find(records.begin(), records.end(), RecordOf(event.GetItem()));
    if (it == records.end())
        return;
    const int row = int(it - records.begin());
    if (column == 0)
    {
        // The "#" column has no menu: activating it switches the block end on or off. The number
        // of rows stays the same, so an update is enough.
        m_map.ToggleBlockEnd(size_t(row));
        RefreshRows(REFRESH_UPDATE);
        return;
    }
    ShowCellMenu(column, row, MenuPlace(column, event.GetItem()));
}

int zemModbusList::GetCurrentIndex() const
{
    const zemModbusEntry* current = RecordOf(GetCurrentItem());
    const std::vector<zemModbusEntry*>& records = m_map.GetRecords();
    const auto it = std::find(records.begin(), records.end(), current);
    // Without a current row the pointer is null and the result is -1, as it is for a record the
    // map does not hold.
    return current && it != records.end() ? int(it - records.begin()) : -1;
}

std::vector<size_t> zemModbusList::GetSelectedIndices() const
{
    std::vector<size_t> rows;
    wxTreeItemIdValue cookie;
    size_t index = 0;
    for (wxTreeItemId r = GetFirstChild(GetRootItem(), cookie); r.IsOk(); r = GetNextChild(GetRootItem(), cookie))
    {
        if (IsSelected(r))
            rows.push_back(index);
        ++index;
    }
    return rows;
}

void zemModbusList::Apply(zemModbusMap::Scope scope, zemModbusMap::Kind kind, int64_t value, uint16_t latchAddress)
{
    if (m_readOnly)
        return;
    // An open cell menu decides the row, even if another row is the current one.
    const int current = m_menuRow >= 0 ? m_menuRow : GetCurrentIndex();
    const std::vector<size_t> rows = m_map.CollectRows(scope, current, GetSelectedIndices());
    if (rows.empty())
        return;
    const wxString message = m_map.ChangeType(rows, kind, value, latchAddress);
    // Refreshed before the message opens, so the rows already show the outcome while the user
    // reads it.
    RefreshRows(REFRESH_UPDATE);
    if (!message.empty())
        zemMessageBox(message, zemTranslate("Message"), wxOK, this);
}

void zemModbusList::LongOrders(bool longOrders[3]) const
{
    const int current = GetCurrentIndex();
    // The order of the scopes fixes the meaning of the three flags, so the menus must read them in
    // the same order.
    const zemModbusMap::Scope scopes[3] = {zemModbusMap::SCOPE_ALL, zemModbusMap::SCOPE_BLOCK,
                                           zemModbusMap::SCOPE_SELECTION};
    for (int i = 0; i < 3; ++i)
    {
        // A flag stays true only while all rows in the scope hold 8-byte values; sizes 8 and 4
        // together give false. A scope without rows also gives true.
        longOrders[i] = true;
        for (size_t row : m_map.CollectRows(scopes[i], current, GetSelectedIndices()))
            longOrders[i] = longOrders[i] && zemModbusMap::GetValueSize(*m_map.GetRecord(row)) == 8;
    }
}

wxPoint zemModbusList::MenuPlace(int column, const wxTreeItemId& row) const
{
    // Scrolled with the view.
    int x = GetMainWindow()->CalcScrolledPosition(wxPoint(0, 0)).x;
    // Adds up the columns to the left: unscrolled, with widths 5 and 50 in front, column 2 starts
    // at x = 55.
    for (int c = 0; c < column; ++c)
        x += GetColumnWidth(c);
    wxRect rect;
    int y = 0;
    // Without a visible row y stays 0, the top of the list.
    if (row.IsOk() && GetBoundingRect(row, rect))
        y = rect.GetBottom();
    return wxPoint(x, y);
}

void zemModbusList::ShowMenu(const zemModbusMenu& entries, const wxPoint& at)
{
    if (entries.empty())
        return;
    // Held in a std::function and captured by reference because it calls itself for submenus.
    std::function<void(wxMenu&, const zemModbusMenu&)> fill = [&fill](wxMenu& menu, const zemModbusMenu& items) {
        for (const zemModbusMenuEntry& e : items)
        {
            if (e.separator)
                menu.AppendSeparator();
            else if (!e.submenu.empty())
            {
                auto* sub = new wxMenu;
                fill(*sub, e.submenu);
                // From here on the parent menu owns the submenu and deletes it.
                menu.AppendSubMenu(sub, e.label);
            }
            else
            {
                wxMenuItem* item = menu.Append(e.id, e.label, wxString(), e.checkable ? wxITEM_CHECK : wxITEM_NORMAL);
                if (e.checkable)
                    item->Check(e.checked);
                item->Enable(e.enabled);
            }
        }
    };
    wxMenu menu;
    fill(menu, entries);
    // A popup function that has been set receives the finished menu instead of the screen. The
    // menu is a local object, so it must not be kept after the call.
    if (m_popup)
        m_popup(menu, at);
    else
        PopupMenu(&menu, at);
}

void zemModbusList::OnColumnClick(wxListEvent& event)
{
    // A read-only list offers no menu that changes the map.
    if (m_readOnly)
        return;
    bool longOrders[3];
    LongOrders(longOrders);
    // Header commands belong to no single row; those that need one fall back on the current row.
    m_menuRow = -1;
    // At the column's left edge, directly below the header.
    const wxWindow* header = GetHeaderWindow();
    ShowMenu(zemModbusCommands::HeaderMenu(event.GetColumn(), longOrders),
             wxPoint(MenuPlace(event.GetColumn(), wxTreeItemId()).x, header ? header->GetSize().y : 0));
}

void zemModbusList::OnItemRightClick(wxTreeEvent& event)
{
    const int column = GetEventColumn(event);
    // The "#" column and places outside the columns have no menu.
    if (m_readOnly || column <= 0)
        return;
    if (column == 1)
        SelectItem(event.GetItem());
    bool longOrders[3];
    LongOrders(longOrders);
    m_menuRow = -1;
    ShowMenu(zemModbusCommands::RowMenu(column, longOrders), MenuPlace(column, event.GetItem()));
}

void zemModbusList::ShowCellMenu(int column, int row, const wxPoint& at)
{
    using namespace zemModbusCommands;
    zemModbusEntry& record = *m_map.GetRecord(size_t(row));
    zemFCIdManager* ids = m_map.GetUnit() ? m_map.GetUnit()->GetIdManager() : nullptr;
    zemIdType* id = ids ? ids->FindById(record.id.GetIdNumber(), record.id.GetElementIndex()) : nullptr;
    // An empty id is replaced by the manager's null id. Without an id manager the pointer can stay
    // null, so the uses below test it.
    if (zemIdType::IsEmptyId(id) && ids)
        id = ids->GetNullId();
    // Set while the menu or a prompt is open, so that Apply and OnCommand change this row. It is
    // put back to -1 at the end.
    m_menuRow = row;
    zemModbusMenu menu;
    switch (column)
    {
    case 1: {
        int value = 0;
        // The address column asks directly. The menu stays empty, and ShowMenu then does nothing.
        if (AskNumber("Enter an address...", "Address:", record.addr, 0, 65535, value))
            ChangeAddressFrom(row, value);
        break;
    }
    case 2: {
        zemModbusMenuEntry index;
        index.id = ID_ID_INDEX + OFFSET_ROW;
        index.label = zemTranslate("Change ID Index");
        menu.push_back(index);
        const std::vector<zemIdTypeMember> parts = zemIdTypeMember::GetTypeMembers(id ? id->GetType() : 0);
        if (!parts.empty())
        {
            zemModbusMenuEntry separator;
            separator.separator = true;
            menu.push_back(separator);
            zemModbusMenuEntry whole;
            // Member 0 stands for the whole structure, so the plain base id serves for it. Part 3
            // gets ID_MEMBER + 3, and OnCommand subtracts the base again.
            whole.id = ID_MEMBER;
            whole.label = zemTranslate("Entire Structure");
            whole.checkable = true;
            whole.checked = record.member == 0;
            menu.push_back(whole);
            menu.push_back(separator);
            for (const zemIdTypeMember& part : parts)
            {
                zemModbusMenuEntry e;
                e.id = ID_MEMBER + part.number;
                e.label = wxString::Format(zemTranslate("Member: %s"), part.caption);
                e.checkable = true;
                e.checked = record.member == part.number;
                menu.push_back(e);
            }
        }
        break;
    }
    case 3:
        menu = TypeMenu(OFFSET_ROW, &record, m_map.GetNaturalType(record));
        break;
    case 4:
        menu = SizeMenu(OFFSET_ROW, &record);
        break;
    case 5:
        menu = OrderMenu(OFFSET_ROW, zemModbusMap::GetValueSize(record) == 8, &record);
        break;
    case 6:
        menu = LatchMenu(OFFSET_ROW, &record);
        break;
    case 7:
        menu = AccessMenu(OFFSET_ROW, &record, id ? id->GetFlags() : 0);
        break;
    case 8: {
        // Only log rows have a record number; on other rows the cell does nothing.
        if (!zemModbusMap::IsLogRow(record))
            break;
        const zemLogDataInfo* log = m_map.GetLog(record.logRef);
        if (!log)
        {
            zemMessageBox(zemTranslate("Log not found. Record is invalid!"), zemTranslate("Message"), wxOK, this);
            break;
        }
        int value = 0;
        // The limit is capped before the conversion to int: 3000000000 records would otherwise
        // turn negative, and become 2147483647 here.
        if (AskNumber("Enter the log record number...", "Record:", int(record.logRec), 0,
                      int(std::min<uint32_t>(log->numberOfRecords, 0x7FFFFFFF)), value))
            Apply(zemModbusMap::SCOPE_ROW, zemModbusMap::KIND_LOG_RECORD, value);
        break;
    }
    default:
        break;
    }
    ShowMenu(menu, at);
    m_menuRow = -1;
}

bool zemModbusList::AskNumber(const char* title, const char* label, int initial, int minimum, int maximum, int& value)
{
    zemAddressPromptDlg prompt(this, initial, zemTranslate(title), zemTranslate(label), minimum, maximum);
    // On cancel the caller's value stays as it was.
    if (prompt.ShowModal() != wxID_OK)
        return false;
    value = prompt.GetValue();
    return true;
}

void zemModbusList::ChangeAddressFrom(int row, int value)
{
    const int answer = zemMessageBox(zemTranslate("Automatically fill down all addresses?"), zemTranslate("Message"),
                                     wxYES_NO | wxCANCEL, this);
    // Apply takes its row from m_menuRow, so it is set for the call and restored afterwards, which
    // lets this work from a cell menu as well as from a command. Yes fills from this row to the
    // end of its block, No changes this row alone, and Cancel changes nothing.
    const int saved = m_menuRow;
    m_menuRow = row;
    if (answer == wxYES)
        Apply(zemModbusMap::SCOPE_REST_OF_BLOCK, zemModbusMap::KIND_ADDRESS, value);
    else if (answer == wxNO)
        Apply(zemModbusMap::SCOPE_ROW, zemModbusMap::KIND_ADDRESS, value);
    m_menuRow = saved;
}

void zemModbusList::DuplicateRecords()
{
    zemModbusMap::DuplicateGroup group;
    wxString message;
    // The check fills in the group and its largest number of copies, or the message that tells why
    // the selection cannot be duplicated.
    if (!m_map.CheckDuplicate(GetSelectedIndices(), group, message))
    {
        zemMessageBox(message, zemTranslate("Message"), wxOK, this);
        return;
    }
    int copies = 0;
    if (!AskNumber("Enter number of records...", "Number of records to generate:", 1, 0,
                   int(std::min<uint32_t>(group.maxCopies, 0x7FFFFFFF)), copies))
        return;
    m_map.Duplicate(group, uint32_t(copies));
    // New records need new rows, which only a rebuild creates.
    RefreshRows(REFRESH_REBUILD);
}

void zemModbusList::OnCommand(wxCommandEvent& event)
{
    using namespace zemModbusCommands;
    if (m_readOnly)
        return;
    const int id = event.GetId();
    const std::vector<zemModbusEntry*>& records = m_map.GetRecords();
    // The same choice of row as in Apply, so a starting address read here comes from the row that
    // is then changed.
    const int current = m_menuRow >= 0 ? m_menuRow : GetCurrentIndex();
    Property property;
    int value = 0;
    // Command ids encode their meaning as base plus offset. Ranges that open a prompt are tested
    // first; what remains is left to DecodeProperty at the end.
    if (id >= ID_MEMBER && id < ID_START_ADDRESS)
        Apply(zemModbusMap::SCOPE_ROW, zemModbusMap::KIND_MEMBER, id - ID_MEMBER);
    else if (id == ID_START_ADDRESS)
    {
        if (AskNumber("Enter an address...", "Address:", records.empty() ? 0 : records[0]->addr, 0, 65535, value) &&
            zemMessageBox(zemTranslate("Automatically fill down all addresses?"), zemTranslate("Message"), wxYES_NO,
                          this) == wxYES)
            Apply(zemModbusMap::SCOPE_ALL, zemModbusMap::KIND_ADDRESS, value);
    }
    else if (id == ID_CHANGE_ADDRESS)
    {
        if (current >= 0 &&
            AskNumber("Enter an address...", "Address:", records[size_t(current)]->addr, 0, 65535, value))
            ChangeAddressFrom(current, value);
    }
    else if (id == ID_AUTO_FILL_ALL)
        Apply(zemModbusMap::SCOPE_ALL, zemModbusMap::KIND_ADDRESS, records.empty() ? 0 : records[0]->addr);
    else if (id == ID_AUTO_FILL_BLOCK)
    {
        if (current >= 0)
            Apply(zemModbusMap::SCOPE_REST_OF_BLOCK, zemModbusMap::KIND_ADDRESS, records[size_t(current)]->addr);
    }
    else if (id == ID_DELETE_SELECTION)
        DeleteSelection();
    else if (id == ID_DUPLICATE)
        DuplicateRecords();
    else if (id >= ID_LOG_RECORD && id < ID_ID_INDEX)
    {
        // The rows may belong to different logs, so no single log's size can serve as the limit
        // here.
        if (AskNumber("Enter the log record number...", "Record:", 1, 0, 2147483647, value))
            Apply(ScopeOf(id - ID_LOG_RECORD), zemModbusMap::KIND_LOG_RECORD, value);
    }
    else if (id >= ID_ID_INDEX && id < ID_TYPE)
    {
        // Entered from 1, kept from 0.
        if (AskNumber("Enter a new index...", "Index:", 1, 1, 65536, value))
            Apply(ScopeOf(id - ID_ID_INDEX), zemModbusMap::KIND_ID_INDEX, value - 1);
    }
    else if (id >= ID_LATCH && id < ID_ACCESS)
    {
        // The value 1 turns the latch on, and the address travels in its own argument.
        if (AskNumber("Enter a latch address...", "Address:", 65535, 0, 65535, value))
            Apply(ScopeOf(id - ID_LATCH), zemModbusMap::KIND_LATCH, 1, uint16_t(value));
    }
    else if (DecodeProperty(id, property))
        Apply(property.scope, property.kind, property.value);
}
