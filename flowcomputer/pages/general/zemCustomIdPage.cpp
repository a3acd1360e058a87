/*
 * Edits a flow computer's custom ids as a tree of groups and ids, with a panel for the fields of
 * the selection. Extract builds the tree from the model; the items then own the id objects and
 * alarm definitions, the panel's handlers change these in place, and Store hands the tree back
 * through Nodes. Tree commands also change the model's working copy of the index, addressed by
 * item position, so the two must stay in step. OnTreeSelChanged chooses what the panel shows, and
 * m_ready keeps the filling of the panel from being taken for user edits.
 */
#include "pages/general/zemCustomIdPage.h"

#include <algorithm>
#include <map>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/html/zemHtmlStaticText.h"
#include "common/plugin/zemPageClassInfo.h"
#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "report/zemReport.h"
#include "setup/zemCustomIdEditRules.h"
#include "setup/zemCustomIdModel.h"
#include "setup/zemCustomIdReport.h"
#include "setup/zemCustomIdTextBlock.h"
#include "setup/zemSetupData.h"
#include "ui/idwidgets/zemIDList.h"
#include "ui/idwidgets/zemIDTree.h"
#include "unit/zemFlowComputer.h"

namespace
{
constexpr uint16_t NONE = zemCustomIdIndexCopy::NONE;
constexpr int TYPE_COUNT = 6;
// Shares its index with TYPE_NAMES: the row chosen in the type box is the index of the stored
// code, so both arrays must change in step.
const uint16_t TYPE_CODES[TYPE_COUNT] = {1, 2, 4, 5, 7, 8};
const char* const TYPE_NAMES[TYPE_COUNT] = {"Double", "Float", "UINT16", "UINT32", "INT16", "INT32"};
// The index is the alarm type stored in a bit, so the order is part of the data: 0 is Fault, 4 is
// None.
const char* const ALARM_TYPES[] = {"Fault", "Accountable", "Non Accountable", "Warning", "None"};

// An id item owns its id object and alarm definition; both go with the item.
class IdItemData : public wxTreeItemData
{
public:
    IdItemData(std::unique_ptr<zemIdEditType> id, const zemCustomAlarm& alarm) : id(std::move(id)), alarm(alarm) {}
    std::unique_ptr<zemIdEditType> id;
    zemCustomAlarm alarm;
};

// A code outside the table shows as row 0, "Double"; the id keeps its own code until a type is
// chosen.
int TypeIndex(uint16_t code)
{
    for (int i = 0; i < TYPE_COUNT; ++i)
        if (TYPE_CODES[i] == code)
            return i;
    return 0;
}
} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(zemCustomIdPage, zemBasePage)
    EVT_MENU_RANGE(zemCustomIdPage::ID_CUT, zemCustomIdPage::ID_PASTE_AFTER, zemCustomIdPage::OnMenu)
    EVT_TEXT(zemCustomIdPage::ID_DISPLAY_NAME, zemCustomIdPage::OnDisplayName)
    EVT_TEXT(zemCustomIdPage::ID_UNIQUE_NAME, zemCustomIdPage::OnUniqueName)
    EVT_COMBOBOX(zemCustomIdPage::ID_TYPE, zemCustomIdPage::OnType)
    EVT_CHECKBOX(zemCustomIdPage::ID_ARRAY, zemCustomIdPage::OnArray)
    EVT_TEXT(zemCustomIdPage::ID_ELEMENTS, zemCustomIdPage::OnElements)
    EVT_CHECKBOX(zemCustomIdPage::ID_BATTERY, zemCustomIdPage::OnBattery)
    EVT_CHECKBOX(zemCustomIdPage::ID_ALARM, zemCustomIdPage::OnAlarm)
    EVT_TEXT(zemCustomIdPage::ID_BIT_NAME, zemCustomIdPage::OnBitName)
    EVT_COMBOBOX(zemCustomIdPage::ID_BIT_TYPE, zemCustomIdPage::OnBitType)
    EVT_BUTTON(zemCustomIdPage::ID_BIT_ADD, zemCustomIdPage::OnBitAdd)
    EVT_BUTTON(zemCustomIdPage::ID_BIT_DELETE, zemCustomIdPage::OnBitDelete)
    EVT_TREE_ITEM_RIGHT_CLICK(zemCustomIdPage::ID_TREE, zemCustomIdPage::OnTreeRightClick)
    EVT_TREE_SEL_CHANGED(zemCustomIdPage::ID_TREE, zemCustomIdPage::OnTreeSelChanged)
    EVT_TREE_DELETE_ITEM(zemCustomIdPage::ID_TREE, zemCustomIdPage::OnTreeItemDeleted)
    EVT_TREE_KEY_DOWN(zemCustomIdPage::ID_TREE, zemCustomIdPage::OnTreeKeyDown)
wxEND_EVENT_TABLE()
// clang-format on

zemCustomIdPage::zemCustomIdPage() = default;

zemCustomIdPage::~zemCustomIdPage()
{
    // The items own their ids; the tree goes with the window.
    m_clipboard.clear();
}

// A null result also serves as the test for a folder, since groups and the top item carry no
// IdItemData. The item keeps ownership, so the pointer ends with the item.
zemIdEditType* zemCustomIdPage::IdOf(const wxTreeItemId& item) const
{
    auto* data = item.IsOk() && m_tree ? dynamic_cast<IdItemData*>(m_tree->GetItemData(item)) : nullptr;
    return data ? data->id.get() : nullptr;
}

// Points into the item's own data: the bit handlers edit the definition in place and Nodes passes
// it on to Store.
zemCustomAlarm* zemCustomIdPage::AlarmOf(const wxTreeItemId& item) const
{
    auto* data = item.IsOk() && m_tree ? dynamic_cast<IdItemData*>(m_tree->GetItemData(item)) : nullptr;
    return data ? &data->alarm : nullptr;
}

void zemCustomIdPage::Message(const wxString& text, const wxString& caption)
{
    zemMessageBox(text, caption, wxOK | wxCENTRE);
}

// The grids fill cell by cell, so the order of the Add calls is the layout, and empty() holds a
// cell without a control. The event table finds the controls by the ids given here.
void zemCustomIdPage::CreateControls()
{
    auto* page = new wxFlexGridSizer(1, 2, 5, 5);
    page->AddGrowableCol(1);
    page->AddGrowableRow(0);
    m_tree = new zemIDTree(this, ID_TREE, wxDefaultPosition, wxSize(250, 300),
                           wxTR_HIDE_ROOT | wxTR_HAS_BUTTONS | zemTR_HIDE_HEADER);
    m_tree->SetUnit(GetUnit());
    m_tree->SetSingleSelection(false);
    m_tree->SetParentHandlesMenu(true);
    if (m_tree->GetColumnCount() == 0)
        m_tree->AddColumn(wxString(), 240);
    page->Add(m_tree, 1, wxEXPAND);

    auto* editor = new wxFlexGridSizer(14, 2, 5, 5);
    editor->AddGrowableCol(1);
    // Row 10, counted from 0, holds the list of alarm bits; a row added above it changes this
    // number and the 14.
    editor->AddGrowableRow(10);
    auto label = [this](const wxString& text) { return new wxStaticText(this, wxID_ANY, text); };
    auto empty = [&] { editor->Add(label(wxString()), 0, wxEXPAND); };
    m_nameLabel = label(zemTranslate("Display Name:"));
    editor->Add(m_nameLabel, 0, wxEXPAND);
    m_nameText = new zemHtmlStaticText(this, wxID_ANY, wxString());
    editor->Add(m_nameText, 0, wxEXPAND);
    empty();
    m_displayName = new wxTextCtrl(this, ID_DISPLAY_NAME);
    editor->Add(m_displayName, 0, wxEXPAND);
    editor->Add(label(zemTranslate("Unique Name:")), 0, wxEXPAND);
    m_uniqueStatic = label(wxString());
    editor->Add(m_uniqueStatic, 0, wxEXPAND);
    empty();
    m_uniqueField = new wxTextCtrl(this, ID_UNIQUE_NAME);
    editor->Add(m_uniqueField, 0, wxEXPAND);
    editor->Add(label(zemTranslate("Set as Alarm ID:")), 0, wxEXPAND);
    m_alarm = new wxCheckBox(this, ID_ALARM, wxString());
    editor->Add(m_alarm, 0, wxEXPAND);
    editor->Add(label(zemTranslate("Data Type:")), 0, wxEXPAND);
    m_type = new wxComboBox(this, ID_TYPE, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr, wxCB_READONLY);
    editor->Add(m_type, 0, wxEXPAND);
    empty();
    m_array = new wxCheckBox(this, ID_ARRAY, zemTranslate("Array of values"));
    editor->Add(m_array, 0, wxEXPAND);
    editor->Add(label(zemTranslate("Number of Elements:")), 0, wxEXPAND);
    m_elements = new wxTextCtrl(this, ID_ELEMENTS, "1");
    editor->Add(m_elements, 0, wxEXPAND);
    empty();
    empty();
    empty();
    m_battery = new wxCheckBox(this, ID_BATTERY, zemTranslate("Battery Backup ID"), wxDefaultPosition, wxDefaultSize,
                               wxCHK_3STATE);
    editor->Add(m_battery, 0, wxEXPAND);
    empty();
    // An id list in alarm mode: each bit's row carries its alarm type's
    // status-bit icon.
    m_bits = new zemIDList(this, ID_BIT_LIST, wxDefaultPosition, wxSize(-1, 120),
                           wxTR_HIDE_ROOT | wxTR_NO_LINES | wxTR_FULL_ROW_HIGHLIGHT | wxTR_SINGLE, false, false, true);
    m_bits->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent& event) {
        OnBitSelected(event);
        event.Skip();
    });
    editor->Add(m_bits, 1, wxEXPAND);
    m_bitNameLabel = label(zemTranslate("Alarm Name:"));
    editor->Add(m_bitNameLabel, 0, wxEXPAND);
    m_bitName = new wxTextCtrl(this, ID_BIT_NAME);
    editor->Add(m_bitName, 0, wxEXPAND);
    m_bitTypeLabel = label(zemTranslate("Alarm Type:"));
    editor->Add(m_bitTypeLabel, 0, wxEXPAND);
    m_bitType = new zemCodedChoice(this, ID_BIT_TYPE);
    int alarmType = 0;
    for (const char* t : ALARM_TYPES)
        m_bitType->AppendCode(zemTranslate(t), alarmType++);
    m_bitType->SetSelection(2);
    editor->Add(m_bitType, 0, wxEXPAND);
    empty();
    auto* buttons = new wxFlexGridSizer(1, 2, 5, 5);
    buttons->AddGrowableCol(0);
    buttons->AddGrowableCol(1);
    m_bitAdd = new wxButton(this, ID_BIT_ADD, zemTranslate("Add"));
    m_bitDelete = new wxButton(this, ID_BIT_DELETE, zemTranslate("Delete"));
    buttons->Add(m_bitAdd, 0, wxEXPAND);
    buttons->Add(m_bitDelete, 0, wxEXPAND);
    editor->Add(buttons, 0, wxEXPAND);
    page->Add(editor, 1, wxEXPAND);

    ShowBitControls(false);
    FillTypes(false);
    SetSizer(page);
    // Must follow the creation of the controls, which it writes to. It leaves the fields disabled
    // until something is selected.
    ShowSelection(NO_SELECTION, wxTreeItemId());
    DoLayout();
}

// Resets the choice to row 0, so callers set the selection afterwards. "Mixed Types" becomes row
// 6, one past TYPE_CODES, which OnType refuses.
void zemCustomIdPage::FillTypes(bool mixed)
{
    m_type->Clear();
    for (const char* name : TYPE_NAMES)
        m_type->Append(zemTranslate(name));
    if (mixed)
        m_type->Append(zemTranslate("Mixed Types"));
    m_type->SetSelection(0);
}

void zemCustomIdPage::ShowBitControls(bool show)
{
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_bits, m_bitNameLabel, m_bitName, m_bitTypeLabel, m_bitType,
                                                        m_bitAdd, m_bitDelete})
        w->Show(show);
}

// Row i of the list is bit i of the alarm of m_current; `id` only decides whether anything is
// listed, so m_current must be set first. A null id, an item without an alarm or missing texts
// give an empty list.
void zemCustomIdPage::FillBits(zemIdEditType* id, int select)
{
    zemCustomAlarm* alarm = AlarmOf(m_current);
    std::vector<zemIdListEntry> entries;
    std::vector<int> types;
    if (id && alarm && m_model->Texts())
        for (size_t i = 0; i < alarm->bits.size(); ++i)
        {
            entries.push_back({uint16_t(i), m_model->Texts()->GetText(alarm->bits[i].textId)});
            // The list has an icon for each known type; another shows "None".
            types.push_back(int(std::min<uint32_t>(alarm->bits[i].alarmType, 4)));
        }
    m_bits->SetEntriesWithData(entries, types);
    if (select >= 0 && select < int(entries.size()))
        m_bits->SelectIndex(select);
    // Called directly so that the name and type fields fit the new list even when no row could be
    // selected.
    wxCommandEvent none;
    OnBitSelected(none);
}

void zemCustomIdPage::Extract()
{
    zemFlowComputer* unit = GetUnit();
    if (!m_tree || !unit)
        return;
    // A second Extract (after an Upload) shows the setup again: the tree it
    // replaces goes first, so Store walks the only copy the user edits.
    if (m_top.IsOk())
    {
        // The panel and the saved item references let go of the old items before Delete destroys
        // them, so no field handler can reach an id that is gone.
        ShowSelection(NO_SELECTION, wxTreeItemId());
        m_selection.clear();
        m_target.Reset();
        m_current.Reset();
        m_tree->UnselectAll();
        const wxTreeItemId old = m_top;
        m_top.Reset();
        m_tree->Delete(old);
        // Cut slots name places of the index the store has renumbered.
        std::fill(m_cutSlots.begin(), m_cutSlots.end(), NONE);
    }
    // Leaving stores even an empty tree as both blocks: an editable page adds
    // them while it is shown, so that a visit alone is no edit. A printed
    // page is never left, so it adds nothing.
    m_model =
        std::make_unique<zemCustomIdModel>(unit->GetSetupData(), unit->GetIdManager(), !IsReadOnly() && !IsPrinting());
    m_top = m_tree->AddFolder(zemTranslate("Custom IDs"));
    zemCustomIdModel::Tree tree = m_model->Extract();
    // Relies on parents coming before their children in tree.nodes, as items[node.parent] must
    // already be filled. A parent below 0 puts the node under the top folder.
    std::vector<wxTreeItemId> items(tree.nodes.size());
    for (size_t n = 0; n < tree.nodes.size(); ++n)
    {
        const zemCustomIdNode& node = tree.nodes[n];
        const wxTreeItemId parent = node.parent < 0 ? m_top.Get() : items[size_t(node.parent)];
        if (node.group)
        {
            items[n] = m_tree->AppendItem(parent, node.groupName, zemIDTree::IMAGE_FOLDER, zemIDTree::IMAGE_FOLDER);
            m_tree->SetItemImage(items[n], zemIDTree::IMAGE_FOLDER_OPEN, wxTreeItemIcon_Expanded);
            m_tree->SetItemHasChildren(items[n], true);
            continue;
        }
        // The node holds a plain pointer and tree.ids the ownership, so the owner is looked up by
        // address and moved into the item. Each id node's pointer must therefore be present in
        // tree.ids.
        std::unique_ptr<zemIdEditType> id = std::move(tree.ids[size_t(
            std::find_if(tree.ids.begin(), tree.ids.end(), [&](const auto& p) { return p.get() == node.id; }) -
            tree.ids.begin())]);
        items[n] = AddIdItem(parent, m_tree->GetLastChild(parent), std::move(id), *node.alarm);
    }
    m_tree->Expand(m_top);
}

// Takes over the id and copies the alarm. Label, image and raw pointer are taken before the move,
// after which `id` is empty. Flag bit 63 selects the image of a writable id.
wxTreeItemId zemCustomIdPage::AddIdItem(const wxTreeItemId& parent, const wxTreeItemId& previous,
                                        std::unique_ptr<zemIdEditType> id, const zemCustomAlarm& alarm)
{
    const wxString label = id->GetLabel();
    const int image = (id->GetFlags() >> 63) ? zemIDTree::IMAGE_ID_WRITE : zemIDTree::IMAGE_ID;
    zemIdEditType* raw = id.get();
    auto* data = new IdItemData(std::move(id), alarm);
    const wxTreeItemId item = m_tree->InsertItem(parent, previous, label, image, image, data);
    m_tree->MapIdToItem(raw, item);
    return item;
}

// Flattens the tree parents first, so a parent's number is known when its children come. Group G
// holding id A and group H with id B, followed by id C, gives the parents -1, 0, 0, 2, -1. The
// nodes only point to ids and alarms the tree owns, so they must be used before the tree changes.
std::vector<zemCustomIdNode> zemCustomIdPage::Nodes() const
{
    std::vector<zemCustomIdNode> nodes;
    std::map<void*, int> index;
    if (!m_top.IsOk())
        return nodes;
    for (wxTreeItemId item = m_tree->GetNext(m_top); item.IsOk(); item = m_tree->GetNext(item))
    {
        zemCustomIdNode node;
        const wxTreeItemId parent = m_tree->GetItemParent(item);
        node.parent = parent == m_top ? -1 : index[parent.GetID()];
        if (auto* data = dynamic_cast<IdItemData*>(m_tree->GetItemData(item)))
        {
            node.id = data->id.get();
            node.alarm = &data->alarm;
        }
        else
        {
            node.group = true;
            node.groupName = m_tree->GetItemText(item);
        }
        index[item.GetID()] = int(nodes.size());
        nodes.push_back(node);
    }
    return nodes;
}

// Before the first Extract there is no model and nothing to write. A failure is shown only when
// the model gives a message for it.
void zemCustomIdPage::Store()
{
    if (!m_model)
        return;
    wxString message;
    if (!m_model->Store(Nodes(), &message) && !message.empty())
        Message(message, zemTranslate("Setup full"));
}

bool zemCustomIdPage::Validate()
{
    if (!m_model)
        return true;
    // Filled in step, so the numbers in the reported problem also index the items; folders are in
    // neither list.
    std::vector<wxTreeItemId> items;
    std::vector<wxString> names;
    for (wxTreeItemId item = m_top.IsOk() ? m_tree->GetNext(m_top) : wxTreeItemId(); item.IsOk();
         item = m_tree->GetNext(item))
        if (zemIdEditType* id = IdOf(item))
        {
            items.push_back(item);
            names.push_back(id->GetUniqueName());
        }
    const zemCustomIdEditRules::zemUniqueNameProblem problem = zemCustomIdEditRules::CheckUniqueNames(names);
    if (problem.first >= 0)
    {
        m_tree->UnselectAll();
        // `second` can be below 0, and then one item is marked. The last argument of SelectItem
        // keeps the first item selected while the second is added.
        for (int i : {problem.first, problem.second})
            if (i >= 0)
            {
                m_tree->EnsureVisible(items[size_t(i)]);
                m_tree->SelectItem(items[size_t(i)], wxTreeItemId(), false);
            }
        m_tree->Refresh();
        Message(problem.message, wxMessageBoxCaptionStr);
        return false;
    }
    // New blocks need free places in the setup: probe for them.
    zemSetupData* setup = GetUnit() ? GetUnit()->GetSetupData() : nullptr;
    if (setup && !IsReadOnly())
    {
        // Both probes stay in until each has been tried, because two missing blocks need two
        // places at once; testing them one by one would pass with a single free place. They are
        // taken out and deleted before the result is reported.
        std::vector<zemSetupBlock*> probes;
        bool room = true;
        for (uint32_t tag : {zemMakeTag("TEXT"), zemMakeTag("IDS ")})
            if (!setup->FindBlock(tag))
            {
                zemSetupBlock* probe = setup->CreateBlock(tag);
                room = room && probe && setup->AddBlock(probe);
                probes.push_back(probe);
            }
        for (zemSetupBlock* probe : probes)
        {
            setup->RemoveBlock(probe);
            delete probe;
        }
        if (!room)
        {
            Message(zemTranslate("The setup has no room for the custom ids. Remove other setup items first."),
                    zemTranslate("Setup full"));
            return false;
        }
    }
    return true;
}

void zemCustomIdPage::Print(zemReport* report, wxProgressDialog*)
{
    zemFlowComputer* unit = GetUnit();
    if (!report || !unit || !unit->GetSetupData())
        return;
    // Reads the setup data and not the tree, so printing needs no Extract first.
    const wxString heading = GetClassInfo() ? GetClassInfo()->GetClassName() : wxString("zemCustomIdPage");
    zemPrintCustomIds(report, heading, *unit->GetSetupData(),
                      [unit](uint32_t textId) { return unit->GetTranslatedText(textId); });
}

// ---- tree editing

uint16_t zemCustomIdPage::Position(const wxTreeItemId& item) const
{
    // Read after an insertion and before a deletion: the number is the item's place in the tree as
    // it stands, and the working copy is addressed by it.
    return uint16_t(m_tree->GetItemIndex(item));
}

// Counts the records an item takes in the index: one for an id, and for a group two of its own
// plus those of its contents. A group with two ids and an empty group in it takes 2 + 1 + 1 + 2 =
// 6. Larger sums are cut to 65535.
uint16_t zemCustomIdPage::RecordCount(const wxTreeItemId& item) const
{
    if (IdOf(item))
        return 1;
    uint32_t count = 2;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = m_tree->GetFirstChild(item, cookie); child.IsOk();
         child = m_tree->GetNextChild(item, cookie))
        count += RecordCount(child);
    return uint16_t(std::min<uint32_t>(count, 0xFFFF));
}

// With Shift the new item goes after the target, except that the top folder takes it in. Without
// Shift a selected group takes it in too.
bool zemCustomIdPage::GoesInto(bool shift) const
{
    if (shift)
        return m_target == m_top;
    return m_kind == GROUP || m_target == m_top;
}

// Makes the item the target's first child or its next sibling, and the tree takes over `data`. The
// sibling form must not be used with the top folder as target, or the item would land outside it.
wxTreeItemId zemCustomIdPage::Insert(bool into, const wxString& text, wxTreeItemData* data, int image)
{
    if (into)
        return m_tree->InsertItem(m_target, size_t(0), text, image, image, data);
    return m_tree->InsertItem(m_tree->GetItemParent(m_target), m_target, text, image, image, data);
}

// The tree comes first, because the working copy is told the position read back from the new item.
// The group then becomes the target of the next command.
void zemCustomIdPage::NewGroup(bool into)
{
    const wxTreeItemId item = Insert(into, "New Group", nullptr, zemIDTree::IMAGE_FOLDER);
    m_tree->SetItemImage(item, zemIDTree::IMAGE_FOLDER_OPEN, wxTreeItemIcon_Expanded);
    m_tree->SetItemHasChildren(item, true);
    m_model->WorkingCopy().InsertGroup(Position(item));
    m_tree->EnsureVisible(item);
    m_tree->SelectItem(item);
    m_target = item;
}

// Pointer and label are taken before the id moves into its item. Tree, working copy and id map
// must all learn of the new id.
void zemCustomIdPage::NewId(bool into)
{
    std::unique_ptr<zemIdEditType> id = m_model->NewCustomId();
    zemIdEditType* raw = id.get();
    const wxString label = id->GetLabel();
    const wxTreeItemId item =
        Insert(into, label, new IdItemData(std::move(id), zemCustomAlarm()), zemIDTree::IMAGE_ID_WRITE);
    m_model->WorkingCopy().InsertId(Position(item));
    m_tree->MapIdToItem(raw, item);
    m_tree->EnsureVisible(item);
    m_tree->SelectItem(item);
    m_target = item;
}

// Positions are noted before the first deletion and used from the highest down, so a removal
// leaves the lower ones valid. With a folder at 3 and its only id at 4 both selected, the id goes
// first with one record, then the folder with two; the folder alone would take three.
void zemCustomIdPage::DeleteSelection()
{
    std::vector<std::pair<uint16_t, zemTreeItemRef>> doomed;
    for (const wxTreeItemId item : m_tree->GetSelectedItems())
        if (item.IsOk() && item != m_top)
            doomed.emplace_back(Position(item), item);
    // Deepest and last first, so no item is taken after its folder went.
    std::sort(doomed.begin(), doomed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [p, item] : doomed)
    {
        if (!item.IsOk())
            continue;
        // Counted while the children still exist; after Delete a group's size could no longer be
        // found.
        const uint16_t count = RecordCount(item);
        m_tree->Delete(item);
        m_model->WorkingCopy().Remove(p, count);
    }
    m_selection.clear();
    ShowSelection(NO_SELECTION, wxTreeItemId());
}

// Turns the selection into a flat list where kind 0 is an id, 1 opens a group and 2 closes it.
// Group G and its id A, then id C outside, give 1, 0, 2, 0. The entries are copies, so they
// survive the deletion of a cut. m_cutSlots gets one value per entry: an id's index slot, or NONE
// for a group's entries.
void zemCustomIdPage::CopySelection()
{
    m_clipboard.clear();
    m_cutSlots.clear();
    std::vector<wxTreeItemId> open;
    auto closeGroup = [&] {
        ClipEntry end;
        end.kind = 2;
        m_clipboard.push_back(std::move(end));
        m_cutSlots.push_back(NONE);
        open.pop_back();
    };
    for (const wxTreeItemId item : m_tree->GetSelectedItems())
    {
        if (!item.IsOk() || item == m_top)
            continue;
        // An item that is not directly in the innermost open group ends that group, so the
        // selection has to come in tree order, a folder before its contents.
        while (!open.empty() && open.back() != m_tree->GetItemParent(item))
            closeGroup();
        ClipEntry entry;
        if (auto* data = dynamic_cast<IdItemData*>(m_tree->GetItemData(item)))
        {
            entry.kind = 0;
            entry.id = std::make_unique<zemIdEditType>(*data->id);
            entry.alarm = data->alarm;
            m_cutSlots.push_back(m_model->WorkingCopy().SlotOf(Position(item)));
        }
        else
        {
            entry.kind = 1;
            entry.text = m_tree->GetItemText(item);
            m_cutSlots.push_back(NONE);
            open.push_back(item);
        }
        m_clipboard.push_back(std::move(entry));
    }
    while (!open.empty())
        closeGroup();
}

// Rebuilds the flat list at the target and opens one place in the working copy for each entry, so
// a group takes two, as in RecordCount. The clipboard keeps its entries and can be pasted again.
void zemCustomIdPage::Paste(bool into)
{
    if (m_clipboard.empty() || !m_target.IsOk())
        return;
    zemCustomIdIndexCopy& copy = m_model->WorkingCopy();
    // Asked once before the loop, because the pasting itself changes the working copy.
    const bool restore = copy.IsRestore(m_cutSlots);
    // The innermost open folder is at the back. The first entry is the folder being pasted into
    // and is never popped.
    std::vector<wxTreeItemId> parents{into ? m_target.Get() : m_tree->GetItemParent(m_target)};
    wxTreeItemId previous = m_target;
    std::vector<wxTreeItemId> pasted;
    for (size_t e = 0; e < m_clipboard.size(); ++e)
    {
        const ClipEntry& entry = m_clipboard[e];
        const wxTreeItemId parent = parents.back();
        const wxTreeItemId after = m_tree->GetItemParent(previous) == parent ? previous : wxTreeItemId();
        if (entry.kind == 2)
        {
            if (parents.size() > 1)
            {
                // The closed group becomes the item to follow, so the next entry lands behind it
                // in the outer folder.
                previous = parents.back();
                parents.pop_back();
            }
            // The closing record has no tree item, so its place is counted from the last pasted
            // one.
            if (!pasted.empty())
                copy.Shift(uint16_t(Position(pasted.back()) + 1), 1);
            continue;
        }
        wxTreeItemId item;
        if (entry.kind == 1)
        {
            item = m_tree->InsertItem(parent, after, entry.text, zemIDTree::IMAGE_FOLDER, zemIDTree::IMAGE_FOLDER);
            copy.Shift(Position(item), 1);
            m_tree->SetItemImage(item, zemIDTree::IMAGE_FOLDER_OPEN, wxTreeItemIcon_Expanded);
            m_tree->SetItemHasChildren(item, true);
            parents.push_back(item);
        }
        else
        {
            std::unique_ptr<zemIdEditType> id = m_model->CreateItemFromId(*entry.id, true);
            item = AddIdItem(parent, after, std::move(id), entry.alarm);
            const uint16_t p = Position(item);
            copy.Shift(p, 1);
            // An id cut from slot 12 asks for 12 again on the first paste; in other cases NONE is
            // passed.
            const uint16_t slot = restore && e < m_cutSlots.size() ? m_cutSlots[e] : NONE;
            if (!copy.PlaceId(p, slot))
                Message("This shouldnt happen!", wxMessageBoxCaptionStr);
        }
        m_tree->EnsureVisible(item);
        previous = item;
        pasted.push_back(item);
    }
    m_tree->Refresh();
    for (const wxTreeItemId& item : pasted)
        m_tree->SelectItem(item, wxTreeItemId(), false);
    if (!pasted.empty())
        m_target = pasted.back();
    // The old slots have been handed out again, so another paste must not claim them a second
    // time.
    if (restore)
        std::fill(m_cutSlots.begin(), m_cutSlots.end(), NONE);
}

// Menu and keys meet here. Nothing happens before Extract or without a target. Cut, copy and
// delete act on the selection, the new and paste commands on m_target.
void zemCustomIdPage::DoTreeCommand(int command)
{
    if (!m_model || !m_target.IsOk())
        return;
    // An id never takes children: what would go into it goes after it, on
    // every road (the keys' rule looks at the selection, not the target).
    if (IdOf(m_target))
    {
        if (command == ID_NEW_ID_INTO)
            command = ID_NEW_ID_AFTER;
        else if (command == ID_NEW_GROUP_INTO)
            command = ID_NEW_GROUP_AFTER;
        else if (command == ID_PASTE_INTO)
            command = ID_PASTE_AFTER;
    }
    switch (command)
    {
    case ID_CUT:
        // Copying comes first: it reads the ids and their slots from items that the next call
        // deletes.
        CopySelection();
        DeleteSelection();
        break;
    case ID_COPY:
        CopySelection();
        break;
    case ID_DELETE:
        DeleteSelection();
        break;
    case ID_NEW_ID_INTO:
    case ID_NEW_ID_AFTER:
        NewId(command == ID_NEW_ID_INTO);
        break;
    case ID_NEW_GROUP_INTO:
    case ID_NEW_GROUP_AFTER:
        NewGroup(command == ID_NEW_GROUP_INTO);
        break;
    case ID_PASTE_INTO:
    case ID_PASTE_AFTER:
        Paste(command == ID_PASTE_INTO);
        break;
    default:
        break;
    }
}

// Receives the ids from ID_CUT to ID_PASTE_AFTER, so a new command needs a number inside that
// range and a case in DoTreeCommand.
void zemCustomIdPage::OnMenu(wxCommandEvent& event)
{
    DoTreeCommand(event.GetId());
}

// The top folder only takes items in, another folder takes them in or has them after it, and an id
// only has them after it. OnTreeKeyDown handles the keys named behind the tab and must agree with
// them. The caller owns the menu.
wxMenu* zemCustomIdPage::BuildMenu() const
{
    auto entry = [](const char* name, const char* keys) {
        return wxString::Format("%s\t%s", zemTranslate(name), keys);
    };
    auto* menu = new wxMenu;
    const bool top = m_target == m_top;
    const bool folder = !IdOf(m_target);
    auto* add = new wxMenu;
    if (top || folder)
    {
        add->Append(ID_NEW_GROUP_INTO, entry("New Group", "Ctrl+G"));
        add->Append(ID_NEW_ID_INTO, entry("New Custom ID", "Ctrl+I"));
    }
    else
    {
        add->Append(ID_NEW_GROUP_AFTER, entry("New Group", "Ctrl+G"));
        add->Append(ID_NEW_ID_AFTER, entry("New Custom ID", "Ctrl+I"));
    }
    menu->AppendSubMenu(add, zemTranslate(top || !folder ? "Add" : "Add Into"));
    if (folder && !top)
    {
        auto* after = new wxMenu;
        after->Append(ID_NEW_GROUP_AFTER, entry("New Group", "Ctrl+Shift+G"));
        after->Append(ID_NEW_ID_AFTER, entry("New Custom ID", "Ctrl+Shift+I"));
        menu->AppendSubMenu(after, zemTranslate("Add After"));
    }
    menu->AppendSeparator();
    menu->Append(ID_CUT, entry("Cut", "Ctrl+X"));
    menu->Append(ID_COPY, entry("Copy", "Ctrl+C"));
    menu->Append(ID_DELETE, entry("Delete", "Del"));
    if (!m_clipboard.empty())
    {
        if (top)
            menu->Append(ID_PASTE_INTO, entry("Paste", "Ctrl+V"));
        else if (folder)
        {
            menu->Append(ID_PASTE_INTO, entry("Paste Into", "Ctrl+V"));
            menu->Append(ID_PASTE_AFTER, entry("Paste After", "Ctrl+Shift+V"));
        }
        else
            menu->Append(ID_PASTE_AFTER, entry("Paste", "Ctrl+V"));
    }
    return menu;
}

void zemCustomIdPage::OnTreeRightClick(wxTreeEvent& event)
{
    m_target = event.GetItem();
    if (!m_target.IsOk())
        return;
    const bool extend = wxGetKeyState(WXK_SHIFT) || wxGetKeyState(WXK_CONTROL);
    // A selected item leaves the selection alone, so the menu can act on several. An unselected id
    // replaces the selection, or joins it with Shift or Ctrl held; a folder clicked without these
    // keys only becomes the target.
    if (!m_tree->IsSelected(m_target) && (extend || IdOf(m_target)))
        m_tree->SelectItem(m_target, wxTreeItemId(), !extend);
    std::unique_ptr<wxMenu> menu(BuildMenu());
    PopupMenu(menu.get());
}

void zemCustomIdPage::OnTreeKeyDown(wxTreeEvent& event)
{
    const wxKeyEvent& key = event.GetKeyEvent();
    const int code = key.GetKeyCode();
    if (key.ControlDown())
    {
        const bool shift = key.ShiftDown();
        // Ctrl with a letter is accepted as its control code or as the letter in either case. The
        // control code is the letter minus 64, so C is 3 and V is 22; the second number is 32
        // above that.
        auto is = [code](int control, int other, char letter) {
            return code == control || code == other || code == letter || code == letter + 32;
        };
        if (is(3, 35, 'C'))
            DoTreeCommand(ID_COPY);
        else if (is(24, 56, 'X'))
            DoTreeCommand(ID_CUT);
        else if (is(7, 39, 'G'))
            DoTreeCommand(GoesInto(shift) ? ID_NEW_GROUP_INTO : ID_NEW_GROUP_AFTER);
        else if (is(9, 41, 'I'))
            DoTreeCommand(GoesInto(shift) ? ID_NEW_ID_INTO : ID_NEW_ID_AFTER);
        else if (is(22, 54, 'V'))
            DoTreeCommand(GoesInto(shift) ? ID_PASTE_INTO : ID_PASTE_AFTER);
        else
            event.Skip();
        return;
    }
    if (code == 127 || code == WXK_DELETE)
    {
        DoTreeCommand(ID_DELETE);
        return;
    }
    if (code >= WXK_LEFT && code <= WXK_DOWN)
    {
        event.Skip();
        return;
    }
    // Typing renames the current item through the display-name field.
    if (m_displayName && m_displayName->IsEnabled())
    {
        // Focus and caret move first, so the emulated key is added at the end of the name; the
        // text event that follows lets OnDisplayName rename the item.
        m_displayName->SetFocus();
        m_displayName->SetInsertionPointEnd();
        m_displayName->EmulateKeyPress(key);
    }
}

void zemCustomIdPage::OnTreeItemDeleted(wxTreeEvent& event)
{
    // The item data owns the id object and its alarm definition.
    event.Skip();
}

// Sets the target and the cached selection, then picks the panel's mode from the first selected
// item. A group there gives GROUP whatever follows; an id gives SINGLE_ID or MULTIPLE_IDS by the
// number of ids, so an id followed by a group counts as one id. An empty selection, or one with
// the top folder in it, leaves nothing to edit.
void zemCustomIdPage::OnTreeSelChanged(wxTreeEvent& event)
{
    if (event.GetItem().IsOk())
        m_target = event.GetItem();
    m_selection.clear();
    for (const wxTreeItemId item : m_tree->GetSelectedItems())
        m_selection.push_back(item);
    Kind kind = NO_SELECTION;
    wxTreeItemId current;
    const bool hasTop = std::find(m_selection.begin(), m_selection.end(), m_top) != m_selection.end();
    if (!m_selection.empty() && !hasTop)
    {
        const wxTreeItemId first = m_selection.front();
        if (!IdOf(first))
        {
            kind = GROUP;
            current = first;
        }
        else
        {
            const size_t ids = SelectedIdItems().size();
            kind = ids == 1 ? SINGLE_ID : MULTIPLE_IDS;
            current = first;
        }
    }
    ShowSelection(kind, current);
}

// Filters the list cached at the last selection event, which is why Extract and DeleteSelection
// clear m_selection once its items are gone.
std::vector<wxTreeItemId> zemCustomIdPage::SelectedIdItems() const
{
    std::vector<wxTreeItemId> ids;
    for (const wxTreeItemId& item : m_selection)
        if (IdOf(item))
            ids.push_back(item);
    return ids;
}

// ---- editor panel

void zemCustomIdPage::ShowSelection(Kind kind, const wxTreeItemId& current)
{
    // Keeps the handlers that test m_ready from storing the values written below into an id. It
    // turns true again only after the last field is set.
    m_ready = false;
    FillTypes(false);
    m_kind = kind;
    m_current = current;
    zemIdEditType* id = kind == SINGLE_ID || kind == MULTIPLE_IDS ? IdOf(current) : nullptr;
    const bool isAlarm = id && id->GetFlagBit3();
    ShowBitControls(false);
    switch (kind)
    {
    case NO_SELECTION:
        m_nameLabel->SetLabel(wxString());
        m_nameText->SetLabel(zemTranslate("(No Valid Selection)"));
        m_displayName->ChangeValue(zemTranslate("(No Valid Selection)"));
        break;
    case GROUP:
        m_nameLabel->SetLabel(zemTranslate("Group Name:"));
        m_nameText->SetLabel(m_tree->GetItemText(current));
        m_displayName->ChangeValue(m_tree->GetItemText(current));
        break;
    case SINGLE_ID:
        m_nameLabel->SetLabel(zemTranslate("Display Name:"));
        m_nameText->SetLabel(m_tree->GetItemText(current));
        m_displayName->ChangeValue(m_tree->GetItemText(current));
        break;
    case MULTIPLE_IDS:
        m_nameLabel->SetLabel(zemTranslate("Display Name:"));
        m_nameText->SetLabel(zemTranslate("(Multiple Items Selected)"));
        m_displayName->ChangeValue(zemTranslate("(Multiple Items Selected)"));
        break;
    }
    m_uniqueStatic->SetLabel(kind == SINGLE_ID && id ? id->GetUniqueName() : wxString());
    // The field leaves out the first eight characters of the unique name, and OnUniqueName makes
    // the full name with UniqueNameOf, so the two must agree on the prefix.
    m_uniqueField->ChangeValue(kind == SINGLE_ID && id ? id->GetUniqueName().Mid(8) : wxString());
    const bool array = id && id->GetElementCount() > 1;
    m_array->SetValue(array);
    m_elements->ChangeValue(id ? wxString::Format("%d", int(id->GetElementCount())) : wxString("1"));
    m_battery->Set3StateValue(wxCHK_UNCHECKED);
    m_alarm->SetValue(isAlarm);
    if (kind == SINGLE_ID && id)
    {
        m_type->SetSelection(TypeIndex(id->GetType()));
        // Keeps the rule that an alarm id has no battery bit, here for an id that arrives with
        // both set.
        if (isAlarm)
            id->SetFlagBit0(false);
        m_battery->Set3StateValue(id->GetFlagBit0() ? wxCHK_CHECKED : wxCHK_UNCHECKED);
        if (isAlarm)
        {
            ShowBitControls(true);
            FillBits(id, 0);
        }
    }
    else if (kind == MULTIPLE_IDS)
    {
        // Holds at least two items, because OnTreeSelChanged chooses this kind only then; the uses
        // of items[0] rely on it.
        const std::vector<wxTreeItemId> items = SelectedIdItems();
        bool sameType = true, sameBattery = true;
        for (const wxTreeItemId& item : items)
        {
            sameType = sameType && IdOf(item)->GetType() == IdOf(items[0])->GetType();
            sameBattery = sameBattery && IdOf(item)->GetFlagBit0() == IdOf(items[0])->GetFlagBit0();
        }
        if (sameType)
            m_type->SetSelection(TypeIndex(IdOf(items[0])->GetType()));
        else
        {
            m_type->Append(zemTranslate("Mixed Types"));
            m_type->SetSelection(TYPE_COUNT);
        }
        m_battery->Set3StateValue(!sameBattery ? wxCHK_UNDETERMINED
                                               : (IdOf(items[0])->GetFlagBit0() ? wxCHK_CHECKED : wxCHK_UNCHECKED));
    }
    const bool single = kind == SINGLE_ID;
    m_nameText->Enable(kind == GROUP || single);
    m_displayName->Enable(kind == GROUP || single);
    m_uniqueStatic->Enable(single);
    m_uniqueField->Enable(single);
    m_type->Enable(single || kind == MULTIPLE_IDS);
    m_array->Enable(single);
    m_elements->Enable(single && m_array->GetValue());
    m_battery->Enable((single && !isAlarm) || kind == MULTIPLE_IDS);
    m_alarm->Enable(single);
    // An alarm's type is fixed by OnAlarm. With several ids selected the tick follows the first of
    // them, so that one decides here.
    if (m_alarm->GetValue())
        m_type->Enable(false);
    m_ready = true;
    m_alarm->Refresh();
    Layout();
}

// The name goes to the tree item and, for an id, also into its label. A group's name is held by
// the item's text alone, and Nodes reads it from there.
void zemCustomIdPage::OnDisplayName(wxCommandEvent&)
{
    if (!m_ready || (m_kind != GROUP && m_kind != SINGLE_ID) || !m_current.IsOk())
        return;
    const zemCustomIdFieldCheck check = zemCustomIdEditRules::CheckDisplayName(m_displayName->GetValue());
    if (check.corrected)
    {
        Message(check.message, check.caption);
        m_displayName->SetValue(check.text); // repeats the update with the shortened text
        return;
    }
    m_nameText->SetLabel(check.text);
    m_tree->SetItemText(m_current, check.text);
    if (zemIdEditType* id = IdOf(m_current))
        id->SetLabel(check.text);
}

// Checks this text by itself; names are compared across ids in Validate. SetValue sends the event
// again, so a corrected text is stored by the second run.
void zemCustomIdPage::OnUniqueName(wxCommandEvent&)
{
    zemIdEditType* id = IdOf(m_current);
    if (!m_ready || m_kind != SINGLE_ID || !id)
        return;
    const zemCustomIdFieldCheck check = zemCustomIdEditRules::CheckUniqueName(m_uniqueField->GetValue());
    if (check.corrected)
    {
        Message(check.message, check.caption);
        m_uniqueField->SetValue(check.text);
        return;
    }
    const wxString name = zemCustomIdEditRules::UniqueNameOf(check.text);
    m_uniqueStatic->SetLabel(name);
    id->SetUniqueName(name);
    Layout();
}

// Ignores the "Mixed Types" row, whose index has no entry in TYPE_CODES. In a multiple selection
// alarm ids are passed over, since their type must stay ALARM_TYPE.
void zemCustomIdPage::OnType(wxCommandEvent&)
{
    const int choice = m_type->GetSelection();
    if (!m_ready || choice < 0 || choice >= TYPE_COUNT)
        return;
    if (m_kind == SINGLE_ID && IdOf(m_current))
        IdOf(m_current)->SetType(TYPE_CODES[choice]);
    else if (m_kind == MULTIPLE_IDS)
    {
        for (const wxTreeItemId& item : SelectedIdItems())
            if (!IdOf(item)->GetFlagBit3())
                IdOf(item)->SetType(TYPE_CODES[choice]);
    }
    else
        return;
    // Drops a "Mixed Types" row that no longer applies; the refill resets the choice, so it is set
    // again.
    FillTypes(false);
    m_type->SetSelection(choice);
}

void zemCustomIdPage::OnArray(wxCommandEvent&)
{
    zemIdEditType* id = IdOf(m_current);
    if (!m_ready || m_kind != SINGLE_ID || !id)
        return;
    m_elements->Enable(m_array->GetValue());
    id->SetElementCount(1);
}

void zemCustomIdPage::OnElements(wxCommandEvent&)
{
    zemIdEditType* id = IdOf(m_current);
    if (!m_ready || m_kind != SINGLE_ID || !id)
        return;
    uint32_t count = 1;
    const zemCustomIdFieldCheck check = zemCustomIdEditRules::CheckElementCount(m_elements->GetValue(), count);
    // Stored before the message is shown. A corrected text then goes in by ChangeValue, which
    // sends no event, because the count is already in the id.
    id->SetElementCount(count);
    if (!check.message.empty())
        Message(check.message, check.caption);
    if (check.corrected)
        m_elements->ChangeValue(check.text);
}

// The undetermined state counts as off. The selected ids get the same value, except that an alarm
// id is always given false: ticking the box for a plain id and an alarm sets only the plain one.
void zemCustomIdPage::OnBattery(wxCommandEvent&)
{
    if (!m_ready)
        return;
    const bool on = m_battery->Get3StateValue() == wxCHK_CHECKED;
    std::vector<wxTreeItemId> items;
    if (m_kind == SINGLE_ID)
        items.push_back(m_current);
    else if (m_kind == MULTIPLE_IDS)
        items = SelectedIdItems();
    for (const wxTreeItemId& item : items)
        if (zemIdEditType* id = IdOf(item))
            id->SetFlagBit0(on && !id->GetFlagBit3());
}

void zemCustomIdPage::OnAlarm(wxCommandEvent&)
{
    zemIdEditType* id = IdOf(m_current);
    zemCustomAlarm* alarm = AlarmOf(m_current);
    if (!m_ready || m_kind != SINGLE_ID || !id || !alarm)
        return;
    // Unticking clears the flag but keeps the bits and the type, so ticking again brings the same
    // bits back.
    if (!m_alarm->GetValue())
    {
        m_type->Enable(true);
        id->SetFlagBit3(false);
        m_battery->Enable(true);
        ShowBitControls(false);
        Layout();
        return;
    }
    // An alarm id has a fixed type, at least one bit and no battery flag. The first bit must be
    // there before FillBits lists them.
    id->SetType(zemCustomIdModel::ALARM_TYPE);
    m_type->SetSelection(TypeIndex(zemCustomIdModel::ALARM_TYPE));
    m_type->Enable(false);
    if (alarm->bits.empty())
        alarm->bits.push_back(m_model->NewAlarmBit());
    id->SetFlagBit3(true);
    id->SetFlagBit0(false);
    m_battery->Set3StateValue(wxCHK_UNCHECKED);
    m_battery->Enable(false);
    ShowBitControls(true);
    FillBits(id, 0);
    Layout();
}

// FillBits also calls this with an empty event, so the row is read from the list and not from the
// event. Without a valid row the name, type and delete controls are disabled.
void zemCustomIdPage::OnBitSelected(wxEvent&)
{
    const long row = m_bits->GetSelectedIndex();
    zemCustomAlarm* alarm = AlarmOf(m_current);
    const bool any = row >= 0 && alarm && size_t(row) < alarm->bits.size();
    m_bitDelete->Enable(any);
    m_bitType->Enable(any);
    m_bitName->Enable(any);
    // Put back at the end rather than set to true, because ShowSelection comes here through
    // FillBits while it is still filling the panel.
    const bool ready = m_ready;
    m_ready = false;
    if (any)
    {
        m_bitName->ChangeValue(m_model->Texts() ? m_model->Texts()->GetText(alarm->bits[size_t(row)].textId)
                                                : wxString());
        m_bitType->ShowCode(alarm->bits[size_t(row)].alarmType);
    }
    else
        m_bitName->ChangeValue(wxString());
    m_ready = ready;
}

void zemCustomIdPage::OnBitName(wxCommandEvent&)
{
    zemCustomAlarm* alarm = AlarmOf(m_current);
    const long row = m_bits->GetSelectedIndex();
    if (!m_ready || !alarm || !m_alarm->GetValue() || row < 0 || size_t(row) >= alarm->bits.size() || !m_model->Texts())
        return;
    const wxString text = m_bitName->GetValue();
    const uint32_t textId = alarm->bits[size_t(row)].textId;
    // A name has 39 characters at most; a longer one is refused as a whole and the stored text
    // comes back. ChangeValue sends no event, so this handler is not run again.
    if (text.length() >= 40)
    {
        m_bitName->ChangeValue(m_model->Texts()->GetText(textId));
        return;
    }
    m_model->Texts()->SetText(textId, text);
    // The row follows; refilling the list would move the caret of the field.
    if (m_bits->GetSelection().IsOk())
        m_bits->SetItemText(m_bits->GetSelection(), text);
}

void zemCustomIdPage::OnBitType(wxCommandEvent&)
{
    zemCustomAlarm* alarm = AlarmOf(m_current);
    const long row = m_bits->GetSelectedIndex();
    if (!alarm || !m_alarm->GetValue() || row < 0 || size_t(row) >= alarm->bits.size())
        return;
    alarm->bits[size_t(row)].alarmType = uint32_t(m_bitType->GetCode(alarm->bits[size_t(row)].alarmType));
    // The refill gives the row the icon of its new type and selects it again.
    FillBits(IdOf(m_current), int(row));
}

void zemCustomIdPage::OnBitAdd(wxCommandEvent&)
{
    zemCustomAlarm* alarm = AlarmOf(m_current);
    if (!alarm || !IdOf(m_current) || !m_alarm->GetValue() ||
        alarm->bits.size() >= zemCustomIdEditRules::MAX_ALARM_BITS)
        return;
    const long row = m_bits->GetSelectedIndex();
    // With three bits and row 0 selected, the new bit becomes number 1 and the later two move up
    // by one; with no selection it is added at the end as number 3. FillBits then selects it.
    const size_t at = row >= 0 ? size_t(row) + 1 : alarm->bits.size();
    alarm->bits.insert(alarm->bits.begin() + long(std::min(at, alarm->bits.size())), m_model->NewAlarmBit());
    FillBits(IdOf(m_current), int(std::min(at, alarm->bits.size() - 1)));
}

void zemCustomIdPage::OnBitDelete(wxCommandEvent&)
{
    zemCustomAlarm* alarm = AlarmOf(m_current);
    if (!alarm || !IdOf(m_current) || !m_alarm->GetValue())
        return;
    if (alarm->bits.size() <= 1)
    {
        Message(zemTranslate("Cannot Delete, At least 1 Alarm must be defined."), wxMessageBoxCaptionStr);
        return;
    }
    const long row = m_bits->GetSelectedIndex();
    if (row < 0 || size_t(row) >= alarm->bits.size())
        return;
    alarm->bits.erase(alarm->bits.begin() + row);
    // Selects the bit that moved into the gap, or the new last one: deleting row 2 of three
    // selects row 1.
    FillBits(IdOf(m_current), int(std::min<size_t>(size_t(row), alarm->bits.size() - 1)));
}
