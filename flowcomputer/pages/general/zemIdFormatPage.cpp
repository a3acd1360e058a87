/*
 * Edits a unit's display formats on a working copy. Extract copies the entries of the IDFM block
 * into m_entries, the drop, edit and delete handlers change that copy together with the list rows,
 * and Store writes it back. m_entries owns the entries while the rows hold bare pointers to them,
 * so a row has to be removed or pointed elsewhere whenever its entry goes. The dialog writes
 * straight into the entry it is given, but only once both numbers have passed. Import goes from
 * block to block and leaves the working copy alone.
 */
#include "pages/general/zemIdFormatPage.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/plugin/zemPageClassInfo.h"
#include "common/threads/zemMessageSeam.h"
#include "common/widgets/zemTreeDataPtr.h"
#include "common/widgets/zemTreeListCtrl.h"
#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdFormat.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "ui/idwidgets/zemIDTree.h"
#include "ui/idwidgets/zemIdDragEvent.h"
#include "unit/zemFlowComputer.h"

namespace
{
constexpr uint32_t kTag = zemMakeTag("IDFM");
// Ids shown to the user (bit 16 of the low flags).
constexpr uint64_t kInclude = 0x10000;

using RowData = zemTreeDataPtr<zemIdFormatEntry*>;

// Puts the id number in the high 16 bits and the element in the low 16, so one integer comparison
// orders by both. Id number 3 with element 2 gives 3 * 65536 + 2 = 196610. This relies on both
// parts fitting 16 bits.
uint32_t SortKey(const zemIdFormatEntry& e)
{
    const uint32_t element = e.affectAll ? zemIdFormatModule::ALL_ELEMENTS : e.id.GetElementIndex();
    return uint32_t(e.id.GetIdNumber()) << 16 | element;
}

// Leaves *value untouched on failure. The limits must lie within 0 to 255, since the result is
// narrowed to one byte.
bool ReadNumber(const wxString& text, long minimum, long maximum, uint8_t* value)
{
    long v = 0;
    // The range is tested on the long, before the cast: 300 is refused here, whereas the cast
    // alone would turn it into 44. ToLong also fails on empty text and on text with anything after
    // the digits.
    if (!text.ToLong(&v, 10) || v < minimum || v > maximum)
        return false;
    *value = uint8_t(v);
    return true;
}
} // namespace

// Two entries for the same id and element compare as equal, so the stable sort in SortList keeps
// them in the order they were added.
bool zemIdFormatLess(const zemIdFormatEntry& a, const zemIdFormatEntry& b)
{
    return SortKey(a) < SortKey(b);
}

// ---------------------------------------------------------------------------

zemIdFormatEditDlg::zemIdFormatEditDlg(wxWindow* parent, bool showAffectAll, zemIdFormatEntry* entry)
    : wxDialog(parent, wxID_ANY, zemTranslate("Change formatting options...")), m_entry(entry)
{
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    grid->Add(new wxStaticText(this, wxID_ANY, zemTranslate("Width:")), 0, wxALIGN_CENTER_VERTICAL);
    m_width = new wxTextCtrl(this, wxID_ANY, wxString::Format("%d", int(entry->sigFigs)));
    grid->Add(m_width, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, zemTranslate("Decimal Places:")), 0, wxALIGN_CENTER_VERTICAL);
    m_decimals = new wxTextCtrl(this, wxID_ANY, wxString::Format("%d", int(entry->decPlaces)));
    grid->Add(m_decimals, 1, wxEXPAND);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(grid, 0, wxEXPAND);
    // For other ids the box is not made and m_affectAll stays null, which Validate counts as
    // unticked.
    if (showAffectAll)
    {
        m_affectAll = new wxCheckBox(this, wxID_ANY, zemTranslate("Affect All Indexes"));
        m_affectAll->SetValue(entry->affectAll);
        column->Add(m_affectAll, 0, wxTOP, 5);
    }
    column->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxTOP, 5);
    auto* border = new wxBoxSizer(wxVERTICAL);
    border->Add(column, 1, wxEXPAND | wxALL, 10);
    SetSizerAndFit(border);
}

// Works on plain texts, so it needs no dialog. The width is tested first: when both texts are bad
// only its message is returned. With "12" and "25", *width already holds 12 when the decimals
// message comes back.
wxString zemIdFormatEditDlg::CheckValues(const wxString& widthText, const wxString& decimalsText, uint8_t* width,
                                         uint8_t* decimals)
{
    if (!ReadNumber(widthText, 1, 20, width))
        return zemTranslate("Width must be a value between 1 and 20");
    if (!ReadNumber(decimalsText, 0, 20, decimals))
        return zemTranslate("Decimal places must be a value between 0 and 20");
    return wxString();
}

// wxWidgets calls this when OK is pressed, and a false result keeps the dialog open for
// correction.
bool zemIdFormatEditDlg::Validate()
{
    if (!wxDialog::Validate())
        return false;
    // The numbers go into locals because CheckValues may fill the width and then refuse the
    // decimals; the entry must not be left half changed.
    uint8_t width = 0, decimals = 0;
    const wxString message = CheckValues(m_width->GetValue(), m_decimals->GetValue(), &width, &decimals);
    if (!message.empty())
    {
        zemMessageBox(message, wxMessageBoxCaptionStr, wxOK | wxCENTRE, this);
        return false;
    }
    m_entry->decPlaces = decimals;
    m_entry->sigFigs = width;
    m_entry->affectAll = m_affectAll && m_affectAll->GetValue();
    return true;
}

// ---------------------------------------------------------------------------

zemIdFormatPage::zemIdFormatPage()
{
    // The handlers are bound by control ID, as the controls do not exist before CreateControls.
    Bind(zemEVT_ID_DRAG_BEGIN, &zemIdFormatPage::OnDragStart, this, ID_TREE);
    Bind(zemEVT_ID_DRAG_OVER, &zemIdFormatPage::OnDragOver, this, ID_TREE);
    Bind(zemEVT_ID_DROP, &zemIdFormatPage::OnDrop, this, ID_TREE);
    Bind(wxEVT_BUTTON, &zemIdFormatPage::OnEdit, this, ID_EDIT);
    Bind(wxEVT_BUTTON, &zemIdFormatPage::OnDelete, this, ID_DELETE);
    Bind(wxEVT_TREE_ITEM_ACTIVATED, &zemIdFormatPage::OnItemActivated, this, ID_LIST);
    Bind(wxEVT_TREE_SEL_CHANGED, &zemIdFormatPage::OnSelectionChanged, this, ID_LIST);
    Bind(wxEVT_TREE_KEY_DOWN, &zemIdFormatPage::OnListKeyDown, this, ID_LIST);
}

void zemIdFormatPage::CreateControls()
{
    m_tree = new zemIDTree(this, ID_TREE, wxDefaultPosition, wxDefaultSize,
                           wxTR_HIDE_ROOT | wxTR_MULTIPLE | zemTR_SPAN_COLUMN);
    // The page itself is the drop target; the handlers use OverList to narrow that to the list.
    m_tree->SetDropTarget(this);

    auto* buttons = new wxFlexGridSizer(2, 5, 5);
    m_edit = new wxButton(this, ID_EDIT, zemTranslate("Edit"));
    m_delete = new wxButton(this, ID_DELETE, zemTranslate("Delete"));
    buttons->Add(m_edit);
    buttons->Add(m_delete);

    m_list = new zemTreeListCtrl(this, ID_LIST, wxDefaultPosition, wxDefaultSize,
                                 wxTR_HIDE_ROOT | wxTR_FULL_ROW_HIGHLIGHT | wxTR_NO_LINES);
    m_list->AddColumn(zemTranslate("ID"), 150);
    m_list->AddColumn(zemTranslate("Options"), 100);
    m_list->AddColumn(zemTranslate("Sig. Figs"), 75);
    m_list->AddColumn(zemTranslate("Dec. Places"), 75);
    // The root is hidden and each entry becomes a direct child of it, which the walk in SortList
    // depends on.
    m_list->AddRoot("ROOT");

    auto* right = new wxFlexGridSizer(1, 5, 5);
    right->AddGrowableCol(0);
    right->AddGrowableRow(1);
    right->Add(buttons);
    right->Add(m_list, 1, wxEXPAND);

    auto* grid = new wxFlexGridSizer(2, 5, 5);
    grid->AddGrowableRow(0);
    grid->AddGrowableCol(1);
    grid->Add(m_tree, 1, wxEXPAND);
    grid->Add(right, 1, wxEXPAND);
    SetSizer(grid);

    if (GetUnit())
        m_tree->Fill(*GetUnit()->GetIdManager(), kInclude, 0);
    UpdateButtons();
    DoLayout();
}

// Null without a unit or when the lookup finds nothing. IdText then gives an empty text, and Edit
// offers no "Affect All Indexes".
zemIdType* zemIdFormatPage::Resolve(const zemIdFormatEntry& entry)
{
    return GetUnit() ? entry.id.GetId(*GetUnit()->GetIdManager()) : nullptr;
}

wxString zemIdFormatPage::IdText(const zemIdFormatEntry& entry)
{
    zemIdType* id = Resolve(entry);
    return id ? zemIdFormat::GetLabelWithUnit(*id, "%s (%s)") : wxString();
}

// The checked cast gives null for a row that carries no RowData, such as the root, so callers can
// pass any selection, even an invalid one.
zemIdFormatEntry* zemIdFormatPage::GetRowEntry(const wxTreeItemId& row) const
{
    auto* data = row.IsOk() ? dynamic_cast<RowData*>(m_list->GetItemData(row)) : nullptr;
    return data ? data->GetPtr() : nullptr;
}

void zemIdFormatPage::FillRow(const wxTreeItemId& row, zemIdFormatEntry* entry)
{
    m_list->SetItemText(row, 0, IdText(*entry));
    m_list->SetItemText(row, 1, entry->affectAll ? zemTranslate("Affects all indexes") : wxString());
    m_list->SetItemText(row, 2, wxString::Format("%d", int(entry->sigFigs)));
    m_list->SetItemText(row, 3, wxString::Format("%d", int(entry->decPlaces)));
}

// The row only borrows the entry, which must already be in m_entries. "DUMMY" is a placeholder
// that FillRow overwrites at once.
void zemIdFormatPage::AddRow(zemIdFormatEntry* entry)
{
    const wxTreeItemId row = m_list->AppendItem(m_list->GetRootItem(), "DUMMY", -1, -1, new RowData(entry));
    FillRow(row, entry);
}

// Deleting the root takes all rows with it, so a new root must be there before AddRow can append.
void zemIdFormatPage::RebuildList()
{
    m_list->DeleteRoot();
    m_list->AddRoot("ROOT");
    for (const auto& entry : m_entries)
        AddRow(entry.get());
}

// Sorts the entries, then points the existing rows at them from top to bottom instead of building
// new rows. If the rows showed ids 5 and 3, the first row now stands for 3 and the second for 5. A
// selection belongs to the row, so it may afterwards stand for another entry.
void zemIdFormatPage::SortList()
{
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const std::unique_ptr<zemIdFormatEntry>& a, const std::unique_ptr<zemIdFormatEntry>& b) {
                         return zemIdFormatLess(*a, *b);
                     });
    wxTreeItemIdValue cookie;
    wxTreeItemId row = m_list->GetFirstChild(m_list->GetRootItem(), cookie);
    for (const auto& entry : m_entries)
    {
        // There are fewer rows than entries, so the rows cannot be reused one for one.
        if (!row.IsOk())
        {
            RebuildList();
            return;
        }
        m_list->SetItemData(row, new RowData(entry.get()));
        FillRow(row, entry.get());
        row = m_list->GetNextChild(m_list->GetRootItem(), cookie);
    }
}

void zemIdFormatPage::UpdateButtons()
{
    const bool selected = GetRowEntry(m_list->GetSelection()) != nullptr;
    m_edit->Enable(selected);
    m_delete->Enable(selected);
}

// The list's client area starts at (0, 0), so the screen point is converted first. In an area 400
// wide, x = 399 is inside and x = 400 is not.
bool zemIdFormatPage::OverList(const wxPoint& screen) const
{
    return wxRect(m_list->GetClientSize()).Contains(m_list->ScreenToClient(screen));
}

void zemIdFormatPage::OnDragStart(zemIdDragEvent& event)
{
    event.Allow();
}

void zemIdFormatPage::OnDragOver(zemIdDragEvent& event)
{
    if (OverList(event.GetPosition()))
        event.Allow();
}

// Asks for the formats of each dropped id in turn. Entries confirmed before a Cancel stay in the
// list.
void zemIdFormatPage::OnDrop(zemIdDragEvent& event)
{
    if (OverList(event.GetPosition()))
    {
        for (zemIdType* id : event.GetIds())
        {
            auto entry = std::make_unique<zemIdFormatEntry>();
            entry->id = id->GetReference();
            // An element id starts with "Affect All Indexes" ticked, and the id's current display
            // width and decimals are the proposed values.
            entry->affectAll = id->IsElement();
            entry->sigFigs = uint8_t(id->GetDisplayWords()->fieldWidth);
            entry->decPlaces = uint8_t(id->GetDisplayWords()->decimals);
            zemIdFormatEditDlg dialog(this, id->IsElement(), entry.get());
            // Cancel drops this id and the ones after it.
            if (dialog.ShowModal() != wxID_OK)
                break;
            // After the move the local pointer is empty, hence back(). Growing the vector moves
            // the unique_ptrs but not the entries, so the pointers held by earlier rows stay
            // valid.
            m_entries.push_back(std::move(entry));
            AddRow(m_entries.back().get());
        }
    }
    UpdateButtons();
    SortList();
}

// Hands the live entry to the dialog without a copy, because Cancel or refused values leave it
// unchanged.
void zemIdFormatPage::Edit()
{
    zemIdFormatEntry* entry = GetRowEntry(m_list->GetSelection());
    if (!entry)
        return;
    zemIdType* id = Resolve(*entry);
    zemIdFormatEditDlg dialog(this, id && id->IsElement(), entry);
    if (dialog.ShowModal() != wxID_OK)
        return;
    FillRow(m_list->GetSelection(), entry);
    // Changing "Affect All Indexes" changes the sort key, so the entry may now belong in another
    // row.
    SortList();
}

void zemIdFormatPage::Delete()
{
    const wxTreeItemId row = m_list->GetSelection();
    zemIdFormatEntry* entry = GetRowEntry(row);
    if (!entry)
        return;
    if (zemMessageBox(zemTranslate("Are you sure you wish to delete this item?"), zemTranslate("Confirm"), wxYES_NO,
                      this) != wxYES)
        return;
    // The row goes first, while the entry it points to is still alive. The search below must find
    // the entry, since erasing end() is undefined; it does because rows are made from m_entries.
    m_list->Delete(row);
    m_entries.erase(std::find_if(m_entries.begin(), m_entries.end(),
                                 [entry](const std::unique_ptr<zemIdFormatEntry>& e) { return e.get() == entry; }));
    UpdateButtons();
}

void zemIdFormatPage::OnEdit(wxCommandEvent&)
{
    Edit();
}

void zemIdFormatPage::OnDelete(wxCommandEvent&)
{
    Delete();
}

void zemIdFormatPage::OnItemActivated(wxTreeEvent& event)
{
    // Edit works on the selection and not on the event's item, so the activated row has to be
    // selected first.
    m_list->SelectItem(event.GetItem());
    Edit();
}

void zemIdFormatPage::OnSelectionChanged(wxTreeEvent&)
{
    UpdateButtons();
}

void zemIdFormatPage::OnListKeyDown(wxTreeEvent& event)
{
    if (event.GetKeyCode() == WXK_DELETE)
        Delete();
    else
        event.Skip();
}

// Discards unsaved edits. The entries are loaded even before the controls exist, so that Print can
// work without them; only the rows need the list.
void zemIdFormatPage::Extract()
{
    // Until RebuildList runs, the old rows point to entries that are gone and must not be
    // followed.
    m_entries.clear();
    zemSetupData* setup = GetUnit() ? GetUnit()->GetSetupData() : nullptr;
    if (auto* block = setup ? dynamic_cast<zemIdFormatModule*>(setup->FindBlock(kTag)) : nullptr)
        for (const zemIdFormatEntry& entry : block->GetFormats())
            m_entries.push_back(std::make_unique<zemIdFormatEntry>(entry));
    if (!m_list)
        return;
    RebuildList();
    UpdateButtons();
}

// Writes the working copy over the block's formats as a whole; nothing from the old list is
// merged.
void zemIdFormatPage::Store()
{
    zemSetupData* setup = GetUnit() ? GetUnit()->GetSetupData() : nullptr;
    if (!setup)
        return;
    if (m_entries.empty())
    {
        // An empty list leaves no block behind.
        if (zemSetupBlock* block = setup->FindBlock(kTag))
        {
            // The block is detached from the setup before it is freed, so the setup is not left
            // holding a dead pointer.
            setup->RemoveBlock(block);
            delete block;
        }
        return;
    }
    auto* block = dynamic_cast<zemIdFormatModule*>(zemFindOrAddBlock(setup, kTag));
    if (!block)
        return;
    block->GetFormats().clear();
    for (const auto& entry : m_entries)
        block->GetFormats().push_back(*entry);
}

// Prints the working copy, so edits not yet stored appear too. An id that cannot be resolved
// leaves its name cell empty but keeps its numbers.
void zemIdFormatPage::Print(zemReport* report, wxProgressDialog*)
{
    if (!report)
        return;
    std::vector<std::vector<wxString>> rows;
    if (m_entries.empty())
        rows.push_back({zemTranslate("Non Configured")});
    else
    {
        rows.push_back({zemTranslate("ID Name:"), zemTranslate("Sig. Figs"), zemTranslate("Dec. Places")});
        for (const auto& entry : m_entries)
            rows.push_back({IdText(*entry), wxString::Format("%d", int(entry->sigFigs)),
                            wxString::Format("%d", int(entry->decPlaces))});
    }
    zemPrintTextTable(report, rows);
}

wxString zemIdFormatPage::GetClassName()
{
    return GetClassInfo() ? GetClassInfo()->GetClassName() : wxString("zemIdFormatPage");
}

// Changes the target setup only; m_entries takes up the new formats at the next Extract. False
// means there is no source, no target or no block to write to.
bool zemIdFormatPage::Import()
{
    zemSetupData* target = Target(GetUnit());
    if (!m_source || !target)
        return false;
    auto* source = dynamic_cast<zemIdFormatModule*>(m_source->FindBlock(kTag));
    if (!source)
    {
        if (zemSetupBlock* block = target->FindBlock(kTag))
        {
            target->RemoveBlock(block);
            delete block;
        }
        return true;
    }
    // Source and target are the same block, so there is nothing to copy.
    if (source == target->FindBlock(kTag))
        return true;
    auto* block = dynamic_cast<zemIdFormatModule*>(zemFindOrAddBlock(target, kTag));
    if (!block)
        return false;
    // The id references are copied as they stand and are resolved later through the target unit's
    // own id manager.
    block->GetFormats() = source->GetFormats();
    return true;
}
