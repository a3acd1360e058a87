/*
 * Shows a unit's status ids as a tree of groups and bits, with a context menu, dragging and, in
 * the derived class, tick boxes. BuildGroups drives it: it feeds the unit's data to m_model, which
 * calls back through the row sink to append rows, and the rows carry untyped pointers into the
 * model. Rows must therefore go before the model is cleared. When the dictionary's ids are
 * exchanged, IdsReplacing saves the ticks and empties both, then IdsReplaced builds and ticks
 * again. Menu, drag and click handlers turn rows back into records through GetBit and GetGroup.
 */
#include "ui/statusbits/zemStatusBitTree.h"

#include <algorithm>

#include <wx/utils.h>

#include "common/widgets/zemMenu.h"
#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdFormat.h"
#include "setup/zemCustomIdsBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "ui/idwidgets/zemIDTree.h"
#include "unit/zemFlowComputer.h"

namespace
{
// Tags stored beside the untyped row pointer; GetGroup and GetBit need them to know which type to
// cast back to.
constexpr int GROUP_ROW = 1;
constexpr int BIT_ROW = 0;

// Shared by all trees; while it is null, CreateDragImage gives no image.
zemStatusBitTree::HtmlDragImageMaker s_dragImageMaker = nullptr;

// "Name: %s" to "Unique ID: %s" for the status id a group shows.
void AppendStatusIdLines(wxMenu& menu, const zemStatusGroup& group, const wxString& fullName)
{
    // The lines only inform: they are disabled and cannot be picked, so they need no ids of their
    // own.
    auto line = [&menu](const wxString& text) { menu.Append(wxID_ANY, text)->Enable(false); };
    // Dereferenced unchecked: CreateItemMenu returns early for a group without a status id.
    const zemIdType& id = *group.statusId;
    const wxString units = zemIdFormat::GetUnitText(id);
    line(wxString::Format(zemTranslate("Name: %s"), fullName));
    line(wxString::Format(zemTranslate("Units: %s"), units.empty() ? zemTranslate("(none)") : units));
    line(wxString::Format(zemTranslate("Type: %s"), id.GetTypeName()));
    line(wxString::Format(zemTranslate("Size: %d"), (int)id.GetSize()));
    if (group.IsElement())
        line(wxString::Format(zemTranslate("Number: %d  [%d]"), (int)id.GetIdNumber(), (int)group.element));
    else
        line(wxString::Format(zemTranslate("Number: %d"), (int)id.GetIdNumber()));
    line(wxString::Format(zemTranslate("Unique ID: %s"), group.key));
}
} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(zemStatusBitTree, zemTreeListCtrl)
    EVT_TREE_ITEM_EXPANDED(wxID_ANY, zemStatusBitTree::OnItemExpanded)
    EVT_TREE_ITEM_COLLAPSED(wxID_ANY, zemStatusBitTree::OnItemExpanded)
    EVT_TREE_ITEM_RIGHT_CLICK(wxID_ANY, zemStatusBitTree::ShowItemMenu)
    EVT_TREE_BEGIN_DRAG(wxID_ANY, zemStatusBitTree::OnBeginDrag)
    EVT_MOTION(zemStatusBitTree::OnMouseMotion)
    EVT_TREE_END_DRAG(wxID_ANY, zemStatusBitTree::OnEndDrag)
    EVT_MENU_RANGE(zemStatusBitTree::ID_RECEIVER_FIRST, zemStatusBitTree::ID_RECEIVER_LAST,
                   zemStatusBitTree::OnReceiverMenu)
wxEND_EVENT_TABLE()
// clang-format on

zemStatusBitTree::zemStatusBitTree(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : zemTreeListCtrl(parent, id, pos, size, style | EXTRA_STYLE, wxDefaultValidator, "treelistctrl")
{
    // A row per bit of every status id, thousands in all: HTML is measured
    // only for rows in view.
    SetMeasureVisibleOnly(true);
    // The model makes its rows through this object, so the sink must be set before the first
    // build.
    m_model.SetRowSink(this);
}

zemStatusBitTree::~zemStatusBitTree()
{
    // Rows name the model's groups and bits: they go first.
    DeleteRoot();
    while (!m_receivers.empty())
        m_receivers.pop_back();
}

void zemStatusBitTree::SetHtmlDragImageMaker(HtmlDragImageMaker maker)
{
    s_dragImageMaker = maker;
}

void zemStatusBitTree::SetSingleSelection(bool single)
{
    m_singleSelection = single;
    // Only the wxTR_MULTIPLE bit changes; the other style bits, EXTRA_STYLE among them, are kept.
    const long style = GetWindowStyleFlag();
    SetWindowStyleFlag(single ? style & ~long(wxTR_MULTIPLE) : style | wxTR_MULTIPLE);
}

void zemStatusBitTree::AddReciever(const wxString& menuText, zemStatusReciever* target, bool singleBit,
                                   uint64_t include, uint64_t exclude)
{
    auto entry = std::make_unique<zemStatusRecieverEntry>();
    entry->target = target;
    entry->include = include;
    entry->exclude = exclude;
    entry->text = menuText;
    entry->singleBit = singleBit;
    // The position in this list becomes the menu id offset, so entries are only appended while the
    // tree lives.
    m_receivers.push_back(std::move(entry));
}

// ---- building

void zemStatusBitTree::RefreshUnitInfo()
{
    // Cleared first so that a tree without a unit does not keep the masks of an earlier one.
    m_unitInclude = 0;
    m_unitExclude = 0;
    if (m_unit)
        m_unit->GetIdFilterMasks(&m_unitInclude, &m_unitExclude);
    m_model.SetUnitMasks(m_unitInclude, m_unitExclude);
}

// The order matters: listening moves to the current unit's id manager, old rows are deleted while
// the groups they point at still exist, and the model gets its masks, dictionary and stream count
// before it makes the outline. Without a unit it gets a null dictionary and zero streams.
void zemStatusBitTree::BuildGroups()
{
    ListenToIds(m_unit ? m_unit->GetIdManager() : nullptr);
    m_built = true;
    // Remembered apart from m_hide, which SetHideFlag may change later without a rebuild;
    // IdsReplaced needs the value these rows were made with.
    m_builtHidden = m_hide;
    RefreshUnitInfo();
    DeleteRoot();
    m_model.Clear();
    m_model.SetDictionary(m_unit ? m_unit->GetIdManager() : nullptr);
    m_model.SetStreamCount(m_unit ? m_unit->GetStreamCount() : 0);
    m_model.BuildOutline();
    FillTree(m_hide);
}

void zemStatusBitTree::FillTree(bool hide)
{
    wxBusyCursor busy;
    // Freezes only when nobody else has, so the Thaw at the end matches a Freeze made here and
    // leaves an outer freeze alone.
    const bool freeze = !IsFrozen();
    if (freeze)
        Freeze();
    if (GetColumnCount() == 0)
        AddColumn(zemTranslate("Select Id"), 100, wxALIGN_LEFT, -1, true, false);
    // A file's position in this list is its image index, so the order must agree with the model's
    // IMAGE_ constants. The list is created once and kept across rebuilds.
    if (!GetImageList())
        AssignImageList(zemCreateIdImageList({"sbit-acc.gif", "sbit-fault.gif", "fold_cl.gif", "fold_op.gif",
                                              "sbit-nacc.gif", "sbit-warn.gif", "sbit-none.gif"},
                                             16));
    if (!GetRootItem().IsOk())
        AddRoot("Hidden");
    zemSetupData* setup = m_unit ? m_unit->GetSetupData() : nullptr;
    // The setup's custom alarms join the model after the outline but before MakeRows, so that they
    // get rows in the same pass. A missing setup or block just skips them.
    if (auto* custom = setup ? dynamic_cast<zemCustomIdsBlock*>(setup->FindBlock(zemMakeTag("IDS "))) : nullptr)
        m_model.AddCustomAlarms(custom->Entries());
    m_model.MakeRows(GetRootItem(), hide);
    if (freeze)
        Thaw();
}

wxTreeItemId zemStatusBitTree::AppendGroupRow(const wxTreeItemId& parent, zemStatusGroup& group, const wxString& text)
{
    const wxTreeItemId row = AppendItem(parent, text, zemStatusBitModel::IMAGE_FOLDER, zemStatusBitModel::IMAGE_FOLDER,
                                        new zemStatusTreeData(&group, GROUP_ROW));
    // State 0 is the unticked box. The plain tree has no state images and leaves the state unset.
    if (GetStateImageList())
        SetItemState(row, 0);
    return row;
}

wxTreeItemId zemStatusBitTree::AppendBitRow(const wxTreeItemId& parent, zemStatusBit& bit, const wxString& text,
                                            int image)
{
    const wxTreeItemId row = AppendItem(parent, text, image, image, new zemStatusTreeData(&bit, BIT_ROW));
    if (GetStateImageList())
        SetItemState(row, 0);
    return row;
}

zemStatusGroup* zemStatusBitTree::GetGroup(const wxTreeItemId& item) const
{
    auto* data = item.IsOk() ? dynamic_cast<zemStatusTreeData*>(GetItemData(item)) : nullptr;
    // The pointer went in as a zemStatusGroup and must come out as exactly that type, since a void
    // pointer allows no checked cast. An invalid item, a row without data or a bit row gives null.
    return data && data->GetValue() == GROUP_ROW ? static_cast<zemStatusGroup*>(data->GetPtr()) : nullptr;
}

zemStatusBit* zemStatusBitTree::GetBit(const wxTreeItemId& item) const
{
    auto* data = item.IsOk() ? dynamic_cast<zemStatusTreeData*>(GetItemData(item)) : nullptr;
    return data && data->GetValue() == BIT_ROW ? static_cast<zemStatusBit*>(data->GetPtr()) : nullptr;
}

void zemStatusBitTree::OnItemExpanded(wxTreeEvent& event)
{
    const wxTreeItemId item = event.GetItem();
    if (!item.IsOk() || !HasChildren(item))
        return;
    // Serves both the expanded and the collapsed event, so the image follows the row's present
    // state rather than the event type.
    const int image = IsExpanded(item) ? zemStatusBitModel::IMAGE_FOLDER_OPEN : zemStatusBitModel::IMAGE_FOLDER;
    SetItemImage(item, image, wxTreeItemIcon_Normal);
    SetItemImage(item, image, wxTreeItemIcon_Selected);
}

// ---- selections and ticks

std::vector<zemStatusBitSelection*> zemStatusBitTree::GetCheckedBits()
{
    return {};
}

std::vector<zemStatusMask*> zemStatusBitTree::GetSelectedBits()
{
    std::vector<zemStatusMask*> bits;
    wxArrayTreeItemIds items;
    GetSelections(items);
    // Selected folders contribute nothing, not even the bits below them. The pointers stay owned
    // by the model and are valid until it is cleared.
    for (const wxTreeItemId item : items)
        if (!HasChildren(item))
            if (zemStatusBit* bit = GetBit(item))
                bits.push_back(bit);
    return bits;
}

// Walks the subtree of the selected row with an explicit stack and collects the data of its
// childless rows. A group without child rows counts as such, so callers must look at the value tag
// before casting the pointer.
std::vector<zemStatusTreeData*> zemStatusBitTree::GetCurrentBits()
{
    std::vector<zemStatusTreeData*> out;
    const wxTreeItemId selected = GetSelection();
    if (!selected.IsOk())
        return out;
    std::vector<wxTreeItemId> stack{selected};
    while (!stack.empty())
    {
        const wxTreeItemId item = stack.back();
        stack.pop_back();
        if (!HasChildren(item))
        {
            if (auto* data = dynamic_cast<zemStatusTreeData*>(GetItemData(item)))
                out.push_back(data);
            continue;
        }
        std::vector<wxTreeItemId> children;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = GetFirstChild(item, cookie); child.IsOk(); child = GetNextChild(item, cookie))
            children.push_back(child);
        // Pushed in reverse so that rows come off in display order: children A, B, C are pushed as
        // C, B, A, and A is popped first.
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return out;
}

void zemStatusBitTree::IdsReplacing()
{
    // The ticks are copied by value, since the model's groups and bits are about to go; the
    // records handed over by the model are freed here.
    m_keptTicks.clear();
    for (zemStatusBitSelection* ticked : m_model.GetCheckedBits())
    {
        m_keptTicks.push_back(*ticked);
        delete ticked;
    }
    DeleteRoot();
    m_model.Clear();
}

void zemStatusBitTree::IdsReplaced()
{
    // A tree that was never built stays empty after an exchange.
    if (!m_built)
        return;
    // Rebuilds with the flag of the last build, then restores the caller's. After FillTreeAllTypes
    // on a hiding tree, for example, m_hide is true but m_builtHidden is false, so the rebuilt
    // tree again has every bit.
    const bool hide = m_hide;
    m_hide = m_builtHidden;
    BuildGroups();
    m_hide = hide;
    if (m_keptTicks.empty())
        return;
    std::vector<zemStatusBitSelection*> records;
    for (zemStatusBitSelection& ticked : m_keptTicks)
        records.push_back(&ticked);
    // The records point into m_keptTicks, so that list is cleared only after the call.
    m_model.SetStatusIds(records);
    m_keptTicks.clear();
}

void zemStatusBitTree::SetStatusIds(std::vector<zemStatusBitSelection*> records)
{
    wxBusyCursor busy;
    m_model.SetStatusIds(records);
}

// ---- context menu and receivers

bool zemStatusBitTree::Accepts(const zemStatusRecieverEntry& entry, const zemStatusMask& bit) const
{
    // A bit without an id is refused before its flags are read.
    return bit.GetId() && zemMeetsFlags(bit.GetId()->GetFlags(), entry.include, entry.exclude);
}

wxMenu* zemStatusBitTree::CreateItemMenu(const wxTreeItemId& item) const
{
    if (zemStatusBit* bit = GetBit(item))
    {
        const zemStatusGroup* group = bit->GetGroup();
        if (!group || !group->statusId)
            return nullptr;
        auto* menu = new zemMenu();
        menu->Append(wxID_ANY, wxString::Format(zemTranslate("Mask: 0x%08X"), bit->GetMask()))->Enable(false);
        menu->Append(wxID_ANY, wxString::Format(zemTranslate("Alarm Type: %d"), bit->GetAlarmType()))->Enable(false);
        menu->AppendSeparator();
        AppendStatusIdLines(*menu, *group, m_model.GetGroupText(*group));
        // With at most 100 receivers on offer the ids run from 6000 to 6099, inside the range the
        // event table routes to OnReceiverMenu. Later receivers get no menu entry.
        const size_t count = std::min(m_receivers.size(), MAX_MENU_RECEIVERS);
        bool separated = false;
        for (size_t i = 0; i < count; ++i)
        {
            if (!Accepts(*m_receivers[i], *bit))
                continue;
            // The separator appears once, before the first accepted receiver, and not at all when
            // none accepts the bit.
            if (!separated)
                menu->AppendSeparator();
            separated = true;
            // The id comes from the receiver's index, not from its place in the menu: if only
            // receivers 0 and 2 accept the bit, their ids are 6000 and 6002, and picking the
            // latter leads back to index 2.
            menu->Append(ID_RECEIVER_FIRST + int(i),
                         wxString::Format(zemTranslate("Place in \"%s\""), m_receivers[i]->text));
        }
        return menu;
    }
    const zemStatusGroup* group = GetGroup(item);
    if (!group || !group->statusId)
        return nullptr;
    auto* menu = new zemMenu();
    AppendStatusIdLines(*menu, *group, m_model.GetGroupText(*group));
    return menu;
}

void zemStatusBitTree::ShowPopup(wxMenu& menu)
{
    PopupMenu(&menu);
}

void zemStatusBitTree::ShowItemMenu(wxTreeEvent& event)
{
    std::unique_ptr<wxMenu> menu(CreateItemMenu(event.GetItem()));
    if (menu)
        ShowPopup(*menu);
}

void zemStatusBitTree::OnReceiverMenu(wxCommandEvent& event)
{
    const int index = event.GetId() - ID_RECEIVER_FIRST;
    if (index < 0 || index >= (int)m_receivers.size())
        return;
    const zemStatusRecieverEntry& entry = *m_receivers[size_t(index)];
    std::vector<zemStatusMask*> kept;
    // The menu was made for the clicked row, but the selected bits are handed over, so each is
    // tested again. A single-bit receiver gets the first accepted one; the list may also be empty.
    for (zemStatusMask* bit : GetSelectedBits())
    {
        if (!Accepts(entry, *bit))
            continue;
        kept.push_back(bit);
        if (entry.singleBit)
            break;
    }
    if (entry.target)
        entry.target->ReceiveStatusBits(kept, this);
}

// ---- drag

wxDragImage* zemStatusBitTree::CreateDragImage(wxTreeEvent& event)
{
    if (!m_htmlDragImage || !s_dragImageMaker || !event.GetItem().IsOk())
        return nullptr;
    return s_dragImageMaker(GetItemText(event.GetItem(), 0));
}

bool zemStatusBitTree::FillDragEvent(zemStatusDragEvent& event)
{
    // Without selected bits the event stays unfilled, and false tells m_drag so.
    const std::vector<zemStatusMask*> bits = GetSelectedBits();
    if (bits.empty())
        return false;
    event.SetBits(bits);
    return true;
}

void zemStatusBitTree::OnBeginDrag(wxTreeEvent& event)
{
    m_drag.OnBeginDrag(event);
}

void zemStatusBitTree::OnMouseMotion(wxMouseEvent& event)
{
    // Passed on: the control moves the drag image itself.
    event.Skip();
    m_drag.OnMouseMotion(event);
}

void zemStatusBitTree::OnEndDrag(wxTreeEvent& event)
{
    m_drag.OnEndDrag(event);
}

// ---- zemCheckStatusBitTree

zemCheckStatusBitTree::zemCheckStatusBitTree(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                             long style)
    : zemStatusBitTree(parent, id, pos, size, style)
{
    // The file order must match STATE_UNTICKED, STATE_TICKED and STATE_HALF_TICKED, as states
    // index this list. It has to be in place before rows are made, because the append methods set
    // a state only when it exists.
    AssignStateImageList(zemCreateIdImageList({"unticked.gif", "ticked.gif", "halfticked.gif"}, 13));
    Bind(wxEVT_LEFT_UP, &zemCheckStatusBitTree::OnMouse, this);
}

std::vector<zemStatusBitSelection*> zemCheckStatusBitTree::GetCheckedBits()
{
    return m_model.GetCheckedBits();
}

void zemCheckStatusBitTree::FillTreeAllTypes()
{
    // A second fill over the rows made would add every row twice: the
    // groups and rows are built anew with the hide flag clear.
    const bool hide = GetHideFlag();
    SetHideFlag(false);
    BuildGroups();
    SetHideFlag(hide);
}

void zemCheckStatusBitTree::OnMouse(wxMouseEvent& event)
{
    int flags = 0;
    const wxTreeItemId item = event.LeftUp() ? HitTest(event.GetPosition(), flags) : wxTreeItemId();
    // Only a release on the tick box is handled here. Other clicks are skipped, so the control
    // still does its own selecting and expanding.
    if (!item.IsOk() || !(flags & wxTREE_HITTEST_ONITEMSTATEICON))
    {
        event.Skip();
        return;
    }
    // The click goes to the model, not to the row: the model keeps the ticks and shows them
    // through ShowTick.
    if (zemStatusGroup* group = GetGroup(item))
        m_model.ClickGroup(group);
    else if (zemStatusBit* bit = GetBit(item))
        m_model.ClickBit(bit);
    else
    {
        event.Skip();
        return;
    }
    Refresh();
}
