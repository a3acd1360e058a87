/*
 * Offers the parts of a setup as a tree of ticks and keeps the choice in the parts themselves. The
 * dialog's constructor puts its own title and contents parts first; AddPart then walks each given
 * part depth first, leaves out those for which Prints finds nothing to write, and files the rest
 * both in the tree and in m_shown. A click on a tick reaches ToggleItem, which changes the parts
 * first and then sets the entries' images from them. Nothing is copied when the dialog closes: a
 * caller reads the ticks from the parts.
 */
#include "ui/setupwindow/zemPrintSelectDialog.h"

#include <wx/imaglist.h>
#include <wx/sizer.h>

#include "common/plugin/zemMainCallback.h"
#include "common/plugin/zemPageClassInfo.h"
#include "common/zemCommon.h"
#include "ui/controls/zemProgressBar.h"
#include "ui/setupwindow/zemPrintable.h"

namespace
{
constexpr int kTickSize = 13;

wxBitmap TickBitmap(const char* entry)
{
    // A bitmap of another size is turned down because the image list is made for kTickSize
    // squares. The fallback still gives the list an image, so the two state indices stay 0 and 1.
    if (zemMainCallback* host = zemGetMainCallback())
        if (wxBitmap* bitmap = host->GetResourceBitmap(entry))
            if (bitmap->IsOk() && bitmap->GetWidth() == kTickSize && bitmap->GetHeight() == kTickSize)
                return *bitmap;
    wxBitmap blank(kTickSize, kTickSize);
    return blank;
}
} // namespace

// --- zemPrintCheckTree ---------------------------------------------------------

zemPrintCheckTree::zemPrintCheckTree(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                     long style)
    : zemTreeListCtrl(parent, id, pos, size, style)
{
    auto* images = new wxImageList(kTickSize, kTickSize, true);
    // The order fixes the indices that UpdateImage uses: 0 for unticked, 1 for ticked.
    images->Add(TickBitmap("unticked.gif"));
    images->Add(TickBitmap("ticked.gif"));
    AssignStateImageList(images);
    Bind(wxEVT_LEFT_UP, &zemPrintCheckTree::OnMouseEvent, this);
}

zemPrintable* zemPrintCheckTree::GetPart(const wxTreeItemId& item) const
{
    // Null for an invalid item and for one without part data, such as the hidden root; callers
    // rely on that to pass over such items.
    auto* data = item.IsOk() ? dynamic_cast<zemPrintPartData*>(GetItemData(item)) : nullptr;
    return data ? data->GetPtr() : nullptr;
}

void zemPrintCheckTree::UpdateImage(const wxTreeItemId& item)
{
    if (zemPrintable* part = GetPart(item))
        SetItemState(item, part->GetTick() ? 1 : 0);
}

void zemPrintCheckTree::SetSubtreeSelected(const wxTreeItemId& item, bool selected)
{
    // Works on the descendants only; the item itself is left to the caller. Each child's part is
    // set before its image, since UpdateImage reads the tick back from the part.
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = GetFirstChild(item, cookie); child.IsOk(); child = GetNextChild(item, cookie))
    {
        if (zemPrintable* part = GetPart(child))
            part->SetSelected(selected);
        UpdateImage(child);
        SetSubtreeSelected(child, selected);
    }
}

void zemPrintCheckTree::ToggleItem(const wxTreeItemId& item)
{
    zemPrintable* part = GetPart(item);
    if (!part)
        return;
    // The new state is the opposite of this entry's own tick, whatever its descendants show, and
    // the whole subtree then takes that state.
    const bool selected = !part->GetTick();
    part->SetSelected(selected);
    UpdateImage(item);
    SetSubtreeSelected(item, selected);
    if (selected)
    {
        // Two chains are climbed in step, the part's parents and the tree's items, so the tree
        // must nest as the parts do. With A > B > C all unticked, ticking C ticks B and A but none
        // of their other children; unticking C again leaves A and B ticked.
        zemPrintable* up = part->GetParent();
        for (wxTreeItemId entry = GetItemParent(item); up && entry.IsOk(); entry = GetItemParent(entry))
        {
            up->SetSelected(true);
            UpdateImage(entry);
            up = up->GetParent();
        }
    }
    Refresh();
}

void zemPrintCheckTree::OnMouseEvent(wxMouseEvent& event)
{
    int flags = 0;
    const wxTreeItemId item = HitTest(event.GetPosition(), flags);
    if (!item.IsOk() || !(flags & wxTREE_HITTEST_ONITEMSTATEICON))
    {
        // Clicks beside a tick go on to the tree's normal handling.
        event.Skip();
        return;
    }
    ToggleItem(item);
}

// --- zemPrintSelectDialog ------------------------------------------------------

zemPrintSelectDialog::zemPrintSelectDialog(wxWindow* parent, std::vector<zemPrintable*> parts, zemFlowComputer* unit,
                                           bool save)
    : wxDialog(parent, wxID_ANY,
               save ? zemTranslate("Select parts to save...") : zemTranslate("Select parts to print..."),
               wxDefaultPosition, wxSize(300, 500), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    CenterDialogOnParent(this);
    m_title = new zemPrintTitlePage;
    m_contents = new zemPrintContentsPage;
    for (zemPrintable* part : {m_title, m_contents})
    {
        part->SetSelected(true);
        part->SetUnit(unit);
    }

    m_tree = new zemPrintCheckTree(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                   wxTR_HIDE_ROOT | wxTR_NO_LINES | zemTR_HIDE_HEADER | zemTR_SPAN_COLUMN);
    m_tree->AddColumn(wxString(), 100, wxALIGN_LEFT, -1, true, false);

    auto* grid = new wxFlexGridSizer(1, 5, 5);
    grid->AddGrowableCol(0);
    grid->AddGrowableRow(0);
    grid->Add(m_tree, 1, wxEXPAND);
    grid->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 1, wxEXPAND);
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(grid, 1, wxEXPAND | wxALL, 10);
    SetSizer(box);
    Layout();

    const wxTreeItemId root = m_tree->AddRoot("ROOT");
    // These two skip the Prints test and are always shown, ahead of the caller's parts. They were
    // ticked above, before UpdateImage reads the tick.
    for (zemPrintable* part : {m_title, m_contents})
    {
        const wxTreeItemId item = m_tree->AppendItem(root, part->GetCaption(), -1, -1, new zemPrintPartData(part));
        m_tree->UpdateImage(item);
        m_shown.push_back(part);
    }
    for (zemPrintable* part : parts)
        if (part)
            AddPart(part, root);
    m_tree->ExpandAll(root);
}

zemPrintSelectDialog::~zemPrintSelectDialog()
{
    // The tree's entries point at the parts: the tree goes first.
    if (m_tree)
        m_tree->DeleteAllItems();
    // m_shown holds these two as well, so a list from GetSelectedParts must not be used for a
    // report once the dialog is gone.
    delete m_title;
    delete m_contents;
}

// Whether the part, switched on, writes anything: its own page prints, or
// one of its sub-parts does. Pages that are not built yet print nothing.
bool zemPrintSelectDialog::Prints(zemPrintable* part)
{
    if (zemPageClassInfo* info = part->GetClassInfo())
    {
        // Apply runs before IsChecked is read. A page that is switched off ends the search here,
        // even if its sub-parts could print.
        info->Apply();
        if (!info->IsChecked())
            return false;
    }
    if (part->IsEnabled())
        return true;
    for (zemPrintable* sub : part->Expand())
        if (Prints(sub))
            return true;
    return false;
}

void zemPrintSelectDialog::AddPart(zemPrintable* part, const wxTreeItemId& parent)
{
    // An entry that prints nothing would be ticked and then skipped without a word.
    if (!Prints(part))
    {
        // The tick is cleared so that a part left out of the tree does not stay selected out of
        // the user's sight.
        part->SetSelected(false);
        return;
    }
    // Added before its sub-parts, which gives m_shown the parent-first order of the tree. If a
    // page has sub-parts X and Y and only Y prints, the list gets the page and then Y.
    m_shown.push_back(part);
    part->SetSelected(true);
    const wxString caption = zemPrintedTitle(part->GetCaption());
    const wxTreeItemId item = m_tree->AppendItem(parent, caption, -1, -1, new zemPrintPartData(part));
    m_tree->UpdateImage(item);
    for (zemPrintable* sub : part->Expand())
        AddPart(sub, item);
}
