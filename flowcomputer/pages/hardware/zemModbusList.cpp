#include "pages/hardware/zemModbusList.h"

#include <algorithm>

#include <wx/wupdlock.h>

#include "common/zemCommon.h"
#include "common/zemTreeDataPtr.h"
#include "ids/zemIdType.h"
#include "ids/zemStatusBits.h"
#include "setup/zemModbusSlaveBase.h"
#include "ui/zemIDTree.h"
#include "ui/zemLogTree.h"
#include "ui/zemStatusBitTree.h"

namespace
{
using RowData = zemTreeDataPtr<zemModbusEntry*>;

const struct
{
    const char* title;
    int width;
} kColumns[zemModbusMap::COLUMN_COUNT] = {
    {"#", 5},     {"Address", 50}, {"Variable", 100}, {"Type", 50},   {"Size", 50},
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
        m_list.ReceiveFromTree(m_logTree, ids, m_list.m_map.GetCount());
        return true;
    }

private:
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
    AddRoot("HIDDEN");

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
}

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
    m_mark = wxTreeItemId();
    m_map.SetEntries(records);
    RefreshRows(REFRESH_REBUILD);
}

wxTreeItemId zemModbusList::GetRow(size_t index) const
{
    wxTreeItemIdValue cookie;
    wxTreeItemId row = GetFirstChild(GetRootItem(), cookie);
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
    SetItemLineBelow(row, (record.flags & zemModbusEntry::SEPARATOR) != 0, *wxBLACK, 1);
}

void zemModbusList::UpdateRow(const wxTreeItemId& row, const zemModbusEntry& record)
{
    const std::vector<zemModbusEntry*>& records = m_map.GetRecords();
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
    if (mode == REFRESH_REBUILD)
    {
        zemModbusEntry* firstShown = RecordOf(GetFirstVisibleItem());
        m_mark = wxTreeItemId();
        DeleteAllItems();
        AddRoot("HIDDEN");
        wxTreeItemId show;
        for (size_t i = 0; i < records.size(); ++i)
        {
            const wxTreeItemId row = AppendItem(GetRootItem(), wxString(), -1, -1, new RowData(records[i]));
            for (int column = 0; column < zemModbusMap::COLUMN_COUNT; ++column)
                SetItemText(row, column, m_map.GetText(i, column));
            SetBlockLine(row, *records[i]);
            if (records[i] == firstShown)
                show = row;
        }
        if (show.IsOk())
            EnsureVisible(show);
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
                if (index < records.size() && RecordOf(row) == records[index])
                    ++index;
                else
                {
                    if (row == m_mark)
                        m_mark = wxTreeItemId();
                    Delete(row);
                }
            }
            else if (index < records.size())
            {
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
    m_map.RebuildAddressMap();
}

void zemModbusList::InsertLogSelection(size_t position)
{
    if (!m_logTree)
        return;
    for (zemIdTreeData* item : m_logTree->GetSelectedItemData())
    {
        const zemIdType* id = item ? dynamic_cast<const zemIdType*>(item->GetPtr()) : nullptr;
        if (!id)
            continue;
        position = m_map.InsertLogField(position, m_map.LogFieldId(id), item->GetValue()) + 1;
    }
}

void zemModbusList::ReceiveFromTree(bool logTree, const std::vector<zemIdType*>& ids, size_t position)
{
    if (m_readOnly)
        return;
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
    if (!m_idTree && !m_logTree)
        return true;
    return source && (source == static_cast<wxObject*>(m_idTree) || source == static_cast<wxObject*>(m_logTree));
}

size_t zemModbusList::DropPosition(const wxPoint& screen) const
{
    const wxTreeItemId row = HitTest(ScreenToClient(screen));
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
    if (m_map.GetCount() == 0)
        return;
    wxTreeItemId row = HitTest(ScreenToClient(screen));
    const bool below = !row.IsOk();
    if (below)
        row = GetLastChild(GetRootItem());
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
            if (const zemModbusEntry* record = RecordOf(m_mark))
                SetBlockLine(m_mark, *record);
        }
        else
            SetItemLineAbove(m_mark, false);
    }
    m_mark = wxTreeItemId();
    m_markBelow = false;
}

void zemModbusList::OnIdDrag(zemIdDragEvent& event)
{
    if (!AcceptsIdSource(event.GetEventObject()))
        return;
    const wxEventType type = event.GetEventType();
    if (type == zemEVT_ID_DRAG_BEGIN)
    {
        event.Allow();
        m_mark = wxTreeItemId();
    }
    else if (type == zemEVT_ID_DRAG_OVER)
    {
        event.Allow();
        MarkDropPosition(event.GetPosition());
    }
    else if (type == zemEVT_ID_DROP)
    {
        ClearDropMark();
        event.Allow();
        const bool fromLog = m_logTree && event.GetEventObject() == static_cast<wxObject*>(m_logTree);
        ReceiveFromTree(fromLog, event.GetIds(), DropPosition(event.GetPosition()));
    }
    else
        ClearDropMark();
}

void zemModbusList::OnStatusDrag(zemStatusDragEvent& event)
{
    if (m_readOnly)
        return;
    const wxEventType type = event.GetEventType();
    if (type == zemEVT_STATUS_DRAG_BEGIN)
    {
        event.Allow();
        m_mark = wxTreeItemId();
    }
    else if (type == zemEVT_STATUS_DRAG_OVER)
    {
        event.Allow();
        MarkDropPosition(event.GetPosition());
    }
    else if (type == zemEVT_STATUS_DROP)
    {
        ClearDropMark();
        event.Allow();
        size_t position = DropPosition(event.GetPosition());
        for (const zemStatusMask* bit : event.GetBits())
            if (bit)
                position = m_map.InsertStatusBit(position, *bit) + 1;
        RefreshRows(REFRESH_REBUILD);
    }
    else
        ClearDropMark();
}

void zemModbusList::DeleteSelection()
{
    if (m_readOnly)
        return;
    std::vector<size_t> rows;
    wxTreeItemIdValue cookie;
    size_t index = 0;
    for (wxTreeItemId r = GetFirstChild(GetRootItem(), cookie); r.IsOk(); r = GetNextChild(GetRootItem(), cookie))
    {
        if (IsSelected(r))
            rows.push_back(index);
        ++index;
    }
    if (rows.empty())
        return;
    m_map.DeleteRows(rows);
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
    if (GetEventColumn(event) != 0)
    {
        event.Skip();
        return;
    }
    if (m_readOnly)
        return;
    const std::vector<zemModbusEntry*>& records = m_map.GetRecords();
    const auto it = std::find(records.begin(), records.end(), RecordOf(event.GetItem()));
    if (it == records.end())
        return;
    m_map.ToggleBlockEnd(size_t(it - records.begin()));
    RefreshRows(REFRESH_UPDATE);
}
