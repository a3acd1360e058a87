/*
 * Shows the FAT items of a setup as a two-level tree and edits them in a working list, m_items.
 * Extract fills that list with clones from the setup, the buttons and double-clicks change it, and
 * Store writes it back. Tree rows carry a bare item pointer and a pair position, while m_rows
 * leads from an item back to its row; RefreshItemRow brings the rows in line after an addition or
 * an edit. Print reads the working list, so it includes edits not yet stored, whereas Import goes
 * straight from one setup to another.
 */
#include "pages/general/zemFATCheckPage.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/sizer.h>

#include "common/plugin/zemPageClassInfo.h"
#include "common/threads/zemClock.h"
#include "common/widgets/zemTreeDataPtr.h"
#include "common/zemCommon.h"
#include "pages/general/zemEditFATItemDlg.h"
#include "report/zemReport.h"
#include "setup/zemSetupData.h"
#include "unit/zemFlowComputer.h"

namespace
{
using RowData = zemTreeDataPtr<zemFatCheckItem*>;
} // namespace

// The handlers sit on the page and are picked by id, so they can be bound before the controls
// exist; the events travel up from the child windows.
zemFATCheckPage::zemFATCheckPage()
{
    Bind(wxEVT_BUTTON, &zemFATCheckPage::OnNew, this, ID_NEW);
    Bind(wxEVT_BUTTON, &zemFATCheckPage::OnEdit, this, ID_EDIT);
    Bind(wxEVT_BUTTON, &zemFATCheckPage::OnDelete, this, ID_DELETE);
    Bind(wxEVT_TREE_ITEM_ACTIVATED, &zemFATCheckPage::OnItemActivated, this, ID_TABLE);
}

void zemFATCheckPage::CreateControls()
{
    auto* buttons = new wxFlexGridSizer(5, 5, 5);
    buttons->Add(new wxButton(this, ID_NEW, zemTranslate("New")), 1, wxEXPAND);
    buttons->Add(new wxButton(this, ID_EDIT, zemTranslate("Edit")), 1, wxEXPAND);
    buttons->Add(new wxButton(this, ID_DELETE, zemTranslate("Delete")), 1, wxEXPAND);
    m_table = new zemTreeListCtrl(this, ID_TABLE, wxDefaultPosition, wxDefaultSize,
                                  wxTR_HAS_BUTTONS | wxTR_HIDE_ROOT | wxTR_FULL_ROW_HIGHLIGHT, wxDefaultValidator,
                                  "treelistctrl");
    m_table->AddColumn("Item", 100);
    m_table->AddColumn("Value", 100);
    m_table->AddRoot("ROOT");
    auto* grid = new wxFlexGridSizer(1, 5, 5);
    grid->AddGrowableCol(0);
    grid->AddGrowableRow(1);
    grid->Add(buttons, 1, wxEXPAND);
    grid->Add(m_table, 1, wxEXPAND);
    SetSizer(grid);
    DoLayout();
}

wxString zemFATCheckPage::MomentText(const zemFatCheckItem& item)
{
    zemFlowComputer* unit = GetUnit();
    return unit ? zemFormatDateTime(zemFatItemMoment(*unit, item), unit->GetDateTimeFormat()) : wxString();
}

// Item rows carry position 0 and pair rows count from 1, so position 2 means item->values[1]. An
// invalid row, or one without data such as the root, gives a null item.
std::pair<zemFatCheckItem*, int> zemFATCheckPage::GetRowData(const wxTreeItemId& row) const
{
    auto* data = row.IsOk() ? dynamic_cast<RowData*>(m_table->GetItemData(row)) : nullptr;
    return data ? std::make_pair(data->GetPtr(), data->GetValue()) : std::make_pair(nullptr, 0);
}

wxTreeItemId zemFATCheckPage::GetItemRow(zemFatCheckItem* item) const
{
    auto it = m_rows.find(item);
    return it == m_rows.end() ? wxTreeItemId() : it->second.Get();
}

// Serves new and existing items alike: an item with no live row gets one appended at the end, any
// other keeps its place and has its texts replaced.
void zemFATCheckPage::RefreshItemRow(zemFatCheckItem* item)
{
    wxTreeItemId row = GetItemRow(item);
    if (!row.IsOk())
    {
        row = m_table->AppendItem(m_table->GetRootItem(), MomentText(*item), -1, -1, new RowData(item, 0));
        m_rows[item] = row;
    }
    else
        m_table->SetItemText(row, 0, MomentText(*item));
    m_table->SetItemText(row, 1, zemFatItemSummary(*item));
    // The pair rows are built anew so that their positions match item->values again. After the
    // second of three pairs is deleted, the former third must become position 2.
    m_table->DeleteChildren(row);
    int position = 0;
    for (const auto& pair : item->values)
    {
        const wxTreeItemId child = m_table->AppendItem(row, pair->id ? pair->id->GetFullName() : wxString(), -1, -1,
                                                       new RowData(item, ++position));
        m_table->SetItemText(child, 1, zemFatValueText(*pair));
    }
}

void zemFATCheckPage::Extract()
{
    zemSetupData* setup = GetUnit() ? GetUnit()->GetSetupData() : nullptr;
    // The keys are pointers to the items that the next line replaces, so the map is emptied along
    // with them.
    m_rows.clear();
    m_items = setup ? zemLoadFatItems(*setup) : zemFatItemList();
    // The items are loaded even before CreateControls has made the table; just the display is
    // skipped.
    if (!m_table)
        return;
    // The old rows still point at replaced items, so the whole tree is dropped before new rows are
    // added.
    m_table->DeleteRoot();
    m_table->AddRoot("ROOT");
    for (const auto& item : m_items)
        RefreshItemRow(item.get());
}

void zemFATCheckPage::Store()
{
    if (zemSetupData* setup = GetUnit() ? GetUnit()->GetSetupData() : nullptr)
        zemStoreFatItems(*setup, m_items);
}

void zemFATCheckPage::OnNew(wxCommandEvent&)
{
    if (!GetUnit())
        return;
    // A new item starts as a clone of the last one and takes over its checks, flags and pairs;
    // only the moment is moved on. It stays outside m_items until OK, so Cancel simply discards
    // it.
    auto item = m_items.empty() ? std::make_unique<zemFatCheckItem>() : zemCloneFatItem(*m_items.back());
    zemSetFatItemMoment(*item, zemNextFatMoment(*GetUnit(), m_items, zemGetClock().Now()));
    zemEditFATItemDlg dialog(this, GetUnit(), item.get());
    if (dialog.ShowModal() != wxID_OK)
        return;
    m_items.push_back(std::move(item));
    RefreshItemRow(m_items.back().get());
}

// An item's own row opens the full dialog, a pair's row just the value prompt. Both change the
// item in m_items directly.
void zemFATCheckPage::EditRow(const wxTreeItemId& row)
{
    const auto data = GetRowData(row);
    zemFatCheckItem* item = data.first;
    if (!item)
        return;
    if (data.second == 0)
    {
        zemEditFATItemDlg dialog(this, GetUnit(), item);
        if (dialog.ShowModal() != wxID_OK)
            return;
    }
    else
    {
        // The position counts from 1, so it is checked against the size before 1 is taken off for
        // the index.
        if (size_t(data.second) > item->values.size() || !zemAskFatValue(this, *item->values[size_t(data.second) - 1]))
            return;
    }
    // For a pair's row this rebuilds the children, so `row` itself no longer exists afterwards.
    RefreshItemRow(item);
}

void zemFATCheckPage::OnEdit(wxCommandEvent&)
{
    EditRow(m_table->GetSelection());
}

void zemFATCheckPage::OnItemActivated(wxTreeEvent& event)
{
    EditRow(event.GetItem());
}

void zemFATCheckPage::OnDelete(wxCommandEvent&)
{
    const wxTreeItemId row = m_table->GetSelection();
    const auto data = GetRowData(row);
    zemFatCheckItem* item = data.first;
    if (!item)
        return;
    // Deleting a pair's row removes that pair alone; the item stays, even with no pairs left.
    if (data.second > 0)
    {
        if (size_t(data.second) <= item->values.size())
            item->values.erase(item->values.begin() + (data.second - 1));
        RefreshItemRow(item);
        return;
    }
    // The item is freed last: the map key and the row's data both point at it, and the search
    // below compares its address.
    m_rows.erase(item);
    m_table->Delete(row);
    m_items.erase(std::find_if(m_items.begin(), m_items.end(),
                               [item](const std::unique_ptr<zemFatCheckItem>& i) { return i.get() == item; }));
}

// Prints one table of three columns per item: the eight flags run down the first, the ids and
// values down the other two.
void zemFATCheckPage::Print(zemReport* report, wxProgressDialog*)
{
    if (!report)
        return;
    auto row = [report](const wxString& a, const wxString& b, const wxString& c) {
        report->BeginRow(*wxWHITE);
        for (const wxString& text : {a, b, c})
        {
            report->BeginCell(*wxWHITE);
            report->AddText(text);
            report->EndCell();
        }
        report->EndRow();
    };
    static const char* const labels[] = {"Check Hour", "Check Minute", "Check Second", "Check Millisecond",
                                         "Check Day",  "Check Month",  "Check Year",   "Resume Normal Operation"};
    for (const auto& item : m_items)
    {
        const bool flags[] = {item->checkHour, item->checkMinute, item->checkSecond, item->checkMillisecond,
                              item->checkDay,  item->checkMonth,  item->checkYear,   item->resume};
        report->BeginTable(*wxWHITE, 0);
        row(zemTranslate("Date / Time:") + " " + MomentText(*item), zemTranslate("ID:"), zemTranslate("Value:"));
        // Eight rows at least, to fit all flags. Three pairs still give eight rows, the last five
        // without id and value; eleven pairs give eleven, the last three with an empty first cell.
        const size_t count = std::max<size_t>(8, item->values.size());
        for (size_t r = 0; r < count; ++r)
        {
            const wxString first =
                r < 8 ? wxString(flags[r] ? "[X]" : "[ ]") + " " + zemTranslate(labels[r]) : wxString();
            const zemIdValuePair* pair = r < item->values.size() ? item->values[r].get() : nullptr;
            row(first, pair && pair->id ? pair->id->GetFullName() : wxString(),
                pair ? wxString::Format("%g", pair->value.GetDouble()) : wxString());
        }
        report->EndTable();
        report->AddLineBreak();
        report->AddLineBreak();
    }
}

wxString zemFATCheckPage::GetClassName()
{
    return GetClassInfo() ? GetClassInfo()->GetClassName() : wxString("zemFATCheckPage");
}

// Writes to the unit's setup and not to m_items, so the table shows the imported items only after
// the next Extract. False, with nothing changed, when the source or the target setup is absent.
bool zemFATCheckPage::Import()
{
    zemSetupData* target = Target(GetUnit());
    if (!m_source || !target)
        return false;
    zemImportFatItems(*m_source, *target);
    return true;
}
