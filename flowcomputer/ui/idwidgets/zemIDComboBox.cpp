/*
 * Implements a combo box whose drop-down is a tree of ids. The popup holds the chosen row and id,
 * while the combo holds the id or stored reference that its text shows. A click in the tree marks
 * the row and dismisses the popup; the dismissal calls the combo, which compares the id with its
 * own and sends an event if the choice changed. When the dictionary's ids are replaced, the popup
 * saves the choices of both, drops the pointers, and finds them again afterwards.
 */
#include "ui/idwidgets/zemIDComboBox.h"

#include <algorithm>

#include <wx/settings.h>

#include "common/html/zemHtmlHelper.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdFormat.h"

namespace
{
constexpr long POPUP_STYLE =
    wxBORDER_SIMPLE | zemTR_HIDE_HEADER | zemTR_SPAN_COLUMN | wxTR_HIDE_ROOT | wxTR_LINES_AT_ROOT | wxTR_HAS_BUTTONS;
constexpr wxWindowID POPUP_ID = 1;

// The none id of a combo that has seen no dictionary yet.
zemIdType* FallbackNoneId()
{
    // Built at the first call and kept until the program ends, so the returned pointer stays
    // valid.
    static zemFCIdManager empty;
    return empty.GetNoneId();
}
} // namespace

wxBEGIN_EVENT_TABLE(TreeCtrlComboPopup, zemIDTree)
    EVT_MOTION(TreeCtrlComboPopup::OnPopupMotion)
    EVT_LEFT_DOWN(TreeCtrlComboPopup::OnLeftDown)
wxEND_EVENT_TABLE()

TreeCtrlComboPopup::TreeCtrlComboPopup(zemIDComboBox* owner) : m_owner(owner) {}

TreeCtrlComboPopup::~TreeCtrlComboPopup() = default;

void TreeCtrlComboPopup::Init()
{
    m_chosenId = nullptr;
}

bool TreeCtrlComboPopup::Create(wxWindow* parent)
{
    return zemTreeListCtrl::Create(parent, POPUP_ID, wxPoint(0, 0), wxDefaultSize, POPUP_STYLE, wxDefaultValidator,
                                   "treelistctrl");
}

void TreeCtrlComboPopup::OnPopup()
{
    // Forgets a pick from an earlier opening. The value recorded next is what OnPopupSelection
    // compares with when the combo itself holds no id.
    m_picked = false;
    m_valueAtOpen = GetSelectedId();
    if (!m_chosenItem.IsOk())
        return;
    EnsureVisible(m_chosenItem);
    SelectItem(m_chosenItem, wxTreeItemId(), true);
}

void TreeCtrlComboPopup::OnDismiss()
{
    if (m_owner)
        m_owner->OnPopupSelection();
}

void TreeCtrlComboPopup::SetStringValue(const wxString&)
{
    if (m_chosenItem.IsOk())
        SelectItem(m_chosenItem, wxTreeItemId(), true);
}

wxString TreeCtrlComboPopup::GetStringValue() const
{
    if (m_owner && m_owner->KeepsReference())
        return m_owner->GetShownText();
    return m_chosenId ? zemIdFormat::GetFullName(*m_chosenId) : wxString();
}

void TreeCtrlComboPopup::PaintComboControl(wxDC& dc, const wxRect& rect)
{
    m_combo->PrepareBackground(dc, rect, 0);
    if (!m_html)
        m_html = std::make_unique<zemHtmlHelper>();
    m_html->SetText(GetStringValue());
    m_html->SetColour(dc.GetTextForeground());
    m_html->Draw(dc, rect.x + m_combo->GetMargins().x, 0, rect.width);
}

wxSize TreeCtrlComboPopup::GetAdjustedSize(int minWidth, int, int maxHeight)
{
    // At least 300 wide and at most 250 high: a minimum width of 200 gives 300, a maximum height
    // of 600 gives 250.
    return wxSize(std::max(minWidth, 300), std::min(maxHeight, 250));
}

zemIdType* TreeCtrlComboPopup::NoneId() const
{
    // The tree's own dictionary comes first, then that of the chosen id; the static one serves a
    // combo that has neither.
    if (zemFCIdManager* manager = GetIdManager())
        return manager->GetNoneId();
    if (m_chosenId && m_chosenId->GetManager())
        return m_chosenId->GetManager()->GetNoneId();
    return FallbackNoneId();
}

zemIdType* TreeCtrlComboPopup::GetSelectedId()
{
    if (m_chosenItem.IsOk())
        if (auto* data = dynamic_cast<zemIdTreeData*>(GetItemData(m_chosenItem)))
            if (data->GetPtr() && !data->GetPtr()->IsGroup())
                return static_cast<zemIdType*>(data->GetPtr());
    return NoneId();
}

void TreeCtrlComboPopup::MarkChosen(bool on)
{
    if (!m_chosenItem.IsOk())
        return;
    SetItemBold(m_chosenItem, on);
    SetItemBackgroundColour(m_chosenItem, wxSystemSettings::GetColour(on ? wxSYS_COLOUR_3DLIGHT : wxSYS_COLOUR_WINDOW));
}

void TreeCtrlComboPopup::ShowId(zemIdType* id)
{
    // The old row loses its mark before m_chosenItem changes; afterwards it could no longer be
    // reached and would stay bold.
    MarkChosen(false);
    m_chosenId = id ? id : NoneId();
    m_chosenItem = zemIDTree::FindItem(m_chosenId);
    // An id numbered 0 gets no row of its own. If the tree lacks it, no item is chosen and
    // GetSelectedId answers with the none id.
    if (!m_chosenItem.IsOk() && m_chosenId->GetIdNumber() != 0)
        m_chosenItem = AddId(m_chosenId, 0, wxTreeItemId());
    if (!m_chosenItem.IsOk())
        return;
    MarkChosen(true);
    SelectItem(m_chosenItem, wxTreeItemId(), true);
}

void TreeCtrlComboPopup::IdsReplacing()
{
    // Nothing chosen stays nothing chosen.
    auto keep = [](zemIdType* id) { return id ? zemKeptId(id) : zemKeptId(); };
    // Saved while the pointers still refer to live ids; everything below drops them before the
    // base class does its part.
    m_keptChosen = keep(m_chosenId);
    m_keptAtOpen = keep(m_valueAtOpen);
    m_keptOwnerChoice = keep(m_owner ? m_owner->m_chosenId : nullptr);
    m_chosenId = nullptr;
    m_valueAtOpen = nullptr;
    m_chosenItem.Reset();
    m_hoverItem.Reset();
    if (m_owner)
        m_owner->m_chosenId = nullptr;
    zemIDTree::IdsReplacing();
}

void TreeCtrlComboPopup::IdsReplaced()
{
    // The base class goes first because ShowId looks for its row in the tree.
    zemIDTree::IdsReplaced();
    zemFCIdManager* manager = GetListenedIds();
    if (!manager)
        return;
    // An id that went leaves the none id chosen.
    m_valueAtOpen = m_keptAtOpen.IsSet() ? m_keptAtOpen.Find(*manager) : nullptr;
    // An unset entry means nothing was chosen, which differs from a chosen id that is no longer
    // found: the latter gives null, and ShowId turns that into the none id.
    if (m_keptChosen.IsSet())
        ShowId(m_keptChosen.Find(*manager));
    if (m_owner && m_owner->m_keeps)
        // A kept reference stays; the dictionary may name it now.
        m_owner->SetSelectedReference(zemIdReference(m_owner->m_kept), *manager);
    else if (m_owner && m_keptOwnerChoice.IsSet())
    {
        zemIdType* choice = m_keptOwnerChoice.Find(*manager);
        m_owner->m_chosenId = choice ? choice : NoneId();
        m_owner->UpdateText();
    }
    m_keptChosen = m_keptAtOpen = m_keptOwnerChoice = zemKeptId();
}

void TreeCtrlComboPopup::OnPopupMotion(wxMouseEvent& event)
{
    event.Skip();
    const wxTreeItemId item = HitTest(event.GetPosition());
    // Selects only when the pointer reaches another row, not at each movement within the same one.
    if (item.IsOk() && item != m_hoverItem)
    {
        SelectItem(item, wxTreeItemId(), true);
        m_hoverItem = item;
    }
}

void TreeCtrlComboPopup::OnLeftDown(wxMouseEvent& event)
{
    event.Skip();
    const wxTreeItemId item = HitTest(event.GetPosition());
    // A row with children is no choice: the click goes on to the tree and the popup stays open.
    if (!item.IsOk() || GetChildrenCount(item, true) > 0)
        return;
    m_hoverItem = item;
    MarkChosen(false);
    // Must be set before GetSelectedId, which reads the id from this item.
    m_chosenItem = item;
    m_chosenId = GetSelectedId();
    MarkChosen(true);
    // Set before Dismiss, since the dismissal leads to OnPopupSelection, where the flag is read.
    m_picked = true;
    Dismiss();
}

// ---- the combo

zemIDComboBox::zemIDComboBox(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxComboCtrl(parent, id, wxEmptyString, pos, size, style | wxCB_READONLY, wxDefaultValidator, wxComboBoxNameStr)
{
    m_popup = new TreeCtrlComboPopup(this);
    m_popup->EnableDrag(false);
    UseAltPopupWindow();
    // The combo takes ownership of the popup here, so m_popup is never deleted by this class.
    SetPopupControl(m_popup);
}

zemIDComboBox::~zemIDComboBox()
{
    // The popup still exists at this point; the base class destroys it after this body has run.
    m_popup->DetachOwner();
}

void zemIDComboBox::Fill(zemFCIdManager& manager, uint64_t include, uint64_t exclude, uint32_t options, uint32_t extra)
{
    // Without this a second Fill would add to the rows of the first.
    m_popup->DeleteRoot();
    m_popup->Fill(manager, include, exclude, options, extra);
}

void zemIDComboBox::SetIdFilter(int slot, uint64_t require, uint64_t condition)
{
    m_popup->SetIdFilter(slot, require, condition);
}

void zemIDComboBox::SetSelectedId(zemIdType* id)
{
    // An id set directly replaces a kept reference, so GetSelectedReference answers with the id's
    // own again.
    m_keeps = false;
    m_chosenId = id;
    m_popup->ShowId(id);
    UpdateText();
}

zemIdType* zemIDComboBox::GetSelectedId()
{
    return m_popup->GetSelectedId();
}

void zemIDComboBox::SetSelectedReference(const zemIdReference& reference, zemFCIdManager& manager)
{
    zemIdType* id = reference.GetId(manager);
    // The reference is kept only if the dictionary cannot name it as it stands. m_kept is stored
    // either way but read only while m_keeps is set.
    m_keeps = !zemIdFormat::NamesReference(reference, manager);
    m_kept = reference;
    m_chosenId = id;
    m_popup->ShowId(id);
    UpdateText();
}

zemIdReference zemIDComboBox::GetSelectedReference()
{
    return m_keeps ? m_kept : GetSelectedId()->GetReference();
}

wxString zemIDComboBox::GetShownText() const
{
    if (m_keeps && m_chosenId && m_chosenId->GetManager())
        return zemIdFormat::GetReferenceText(m_kept, *m_chosenId->GetManager());
    return m_chosenId ? zemIdFormat::GetFullName(*m_chosenId) : wxString();
}

void zemIDComboBox::UpdateText()
{
    // With no id the text and the linked labels stay as they were.
    if (!m_chosenId)
        return;
    const wxString units = zemIdFormat::GetUnitText(*m_chosenId);
    for (wxWindow* window : m_linked)
    {
        window->SetLabel(units);
        // The unit text may have another width, so the cached size is dropped before the parent
        // lays out its children again.
        window->InvalidateBestSize();
    }
    if (!m_linked.empty() && GetParent())
        GetParent()->Layout();
    SetText(GetShownText());
    Refresh();
}

void zemIDComboBox::OnPopupSelection()
{
    zemIdType* id = m_popup->GetSelectedId();
    // A combo set to null shows the none id; closing it unpicked changes
    // nothing. Picking the id a kept reference finds makes it that id.
    zemIdType* current = m_chosenId ? m_chosenId : m_popup->GetValueAtOpen();
    // Taken before the early return, so the pick is forgotten even if nothing changes.
    const bool picked = m_popup->TakePicked();
    if (id == current && !(picked && m_keeps))
        return;
    m_keeps = false;
    m_chosenId = id;
    UpdateText();
    // Sent last, so a handler that asks the combo already gets the new id and text. SetSelectedId
    // sends no such event.
    wxCommandEvent event(wxEVT_COMBOBOX, GetId());
    event.SetClientData(m_chosenId);
    event.SetEventObject(this);
    GetEventHandler()->ProcessEvent(event);
}

void zemIDComboBox::SetLinkedWindow(wxWindow* window)
{
    // Replaces all linked windows, and null leaves none; AddLinkedWindow keeps the earlier ones.
    m_linked.clear();
    if (window)
        m_linked.push_back(window);
}

void zemIDComboBox::AddLinkedWindow(wxWindow* window)
{
    if (window)
        m_linked.push_back(window);
}

bool zemIDComboBox::Enable(bool enable)
{
    const bool changed = wxComboCtrl::Enable(enable);
    Refresh();
    return changed;
}
