/*
 * Edits named lists of ids, each kept in an ACTD block of the setup. Extract makes one ReportEntry
 * per block, and the combo box carries a bare pointer to each as client data. m_current is the
 * entry whose ids the list control shows. ReportSelected ties these together: it saves the list
 * into the old m_current before it shows the next one, so Validate and Store call it before they
 * read the entries. Store matches entries to blocks by uid and then updates, creates or removes
 * blocks. Import and the part functions work on setups directly.
 */
#include "pages/general/zemIdReportPage.h"

#include <algorithm>
#include <utility>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>

#include "common/plugin/zemPageClassInfo.h"
#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "report/zemReport.h"
#include "setup/zemActiveDataReportBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "setup/zemSetupUnit.h"
#include "ui/idwidgets/zemIDList.h"
#include "ui/idwidgets/zemIDTree.h"
#include "ui/import/zemImportDialog.h"
#include "ui/import/zemImportParts.h"
#include "unit/zemFlowComputer.h"

namespace
{
constexpr uint32_t kTag = zemMakeTag("ACTD");
// Ids whose active values the unit can report (bit 25 of the low flags).
constexpr uint64_t kInclude = 0x2000000;

// The vector is a snapshot of pointers the setup still owns. Callers can therefore remove blocks
// from the setup while they walk it.
std::vector<zemActiveDataReportBlock*> Reports(zemSetupData& setup)
{
    std::vector<zemActiveDataReportBlock*> reports;
    for (zemSetupBlock* block : setup.FindBlocks({kTag}))
        if (auto* report = dynamic_cast<zemActiveDataReportBlock*>(block))
            reports.push_back(report);
    return reports;
}

// wxGetTextFromUser returns an empty string for Cancel as well as for an empty text, so callers
// take both as "do nothing".
wxString AskName(wxWindow* parent, const char* message, const wxString& current)
{
    return wxGetTextFromUser(zemTranslate(message), zemTranslate("Input Text"), current, parent);
}
} // namespace

zemIdReportPage::zemIdReportPage()
{
    Bind(wxEVT_COMBOBOX, &zemIdReportPage::OnReportSelected, this, ID_REPORTS);
    Bind(wxEVT_BUTTON, &zemIdReportPage::OnNew, this, ID_NEW);
    Bind(wxEVT_BUTTON, &zemIdReportPage::OnRename, this, ID_RENAME);
    Bind(wxEVT_BUTTON, &zemIdReportPage::OnDelete, this, ID_DELETE);
}

zemIdReportPage::~zemIdReportPage() = default;

void zemIdReportPage::CreateControls()
{
    auto* top = new wxFlexGridSizer(5, 5, 5);
    top->AddGrowableCol(1);
    top->Add(new wxStaticText(this, wxID_ANY, zemTranslate("ID List:")), 0, wxALIGN_CENTER_VERTICAL);
    // Read-only, so the user can pick a report but not type a name; names change through New and
    // Rename.
    m_reports =
        new wxComboBox(this, ID_REPORTS, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr, wxCB_READONLY);
    top->Add(m_reports, 1, wxEXPAND);
    m_new = new wxButton(this, ID_NEW, zemTranslate("New"));
    m_rename = new wxButton(this, ID_RENAME, zemTranslate("Rename"));
    m_delete = new wxButton(this, ID_DELETE, zemTranslate("Delete"));
    top->Add(m_new);
    top->Add(m_rename);
    top->Add(m_delete);

    m_tree = new zemIDTree(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTR_HIDE_ROOT | zemTR_SPAN_COLUMN);
    m_list = new zemIDList(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                           wxTR_HIDE_ROOT | wxTR_NO_LINES | wxTR_MULTIPLE | zemTR_SPAN_COLUMN, false, false, false);
    m_list->SetMaxBytes(MAX_ID_BYTES);
    m_tree->EnableDrag(true);
    m_tree->SetSingleSelection(true);
    // Ids dragged from the tree land in the list itself. An entry receives them later, when
    // ReportSelected saves the list.
    m_tree->SetDropTarget(m_list);
    m_tree->AddReciever(zemTranslate("ID List"), m_list, false, ~uint64_t(0), 0);

    auto* lists = new wxFlexGridSizer(2, 5, 5);
    lists->AddGrowableCol(1);
    lists->AddGrowableRow(0);
    lists->Add(m_tree, 1, wxEXPAND);
    lists->Add(m_list, 1, wxEXPAND);

    auto* page = new wxFlexGridSizer(1, 5, 5);
    page->AddGrowableCol(0);
    page->AddGrowableRow(1);
    page->Add(top, 1, wxEXPAND);
    page->Add(lists, 1, wxEXPAND);
    auto* border = new wxBoxSizer(wxVERTICAL);
    border->Add(page, 1, wxEXPAND | wxALL, 10);
    SetSizer(border);

    if (GetUnit())
        m_tree->Fill(*GetUnit()->GetIdManager(), kInclude, 0);
    // Nothing is in the combo box yet, so this disables the controls that need a report.
    ReportSelected();
    DoLayout();
}

// The pointer identifies the report, since names are not checked for duplicates. The entry must
// leave the combo box before it is freed.
void zemIdReportPage::AppendToChoice(ReportEntry* entry)
{
    m_reports->Append(entry->name, entry);
}

// Looks the kept ids up afresh on each call and skips those not found or empty, so the result can
// be shorter than entry.ids: three kept ids with one unknown give two. Without a unit it is empty.
std::vector<zemIdType*> zemIdReportPage::IdsOf(const ReportEntry& entry)
{
    std::vector<zemIdType*> ids;
    zemFCIdManager* dictionary = GetUnit() ? GetUnit()->GetIdManager() : nullptr;
    if (!dictionary)
        return ids;
    for (const zemKeptId& kept : entry.ids)
        if (zemIdType* id = kept.Find(*dictionary); !zemIdType::IsEmptyId(id))
            ids.push_back(id);
    return ids;
}

// The counterpart of IdsOf: wraps the ids of the list control so that they can be looked up again
// later.
std::vector<zemKeptId> zemIdReportPage::Keep(const std::vector<zemIdType*>& ids)
{
    std::vector<zemKeptId> kept;
    for (zemIdType* id : ids)
        kept.emplace_back(id);
    return kept;
}

// Brings m_current, the list and the enabled state in line with the combo box. If the list shows
// report A and the user adds an id and picks B, A receives the added id first and then B's ids are
// shown. Calling it with an unchanged selection just saves and reloads the same report.
void zemIdReportPage::ReportSelected()
{
    if (!m_reports)
        return;
    // This must come first, as the list still shows the old report's ids. m_current has to be null
    // or alive here, so code that frees an entry clears it beforehand.
    if (m_current)
        m_current->ids = Keep(m_list->GetIdTypes());
    int selection = m_reports->GetSelection();
    // With reports present but none selected, the first one is taken.
    if (selection < 0 && m_reports->GetCount() > 0)
    {
        selection = 0;
        m_reports->SetSelection(0);
    }
    m_current = selection >= 0 ? static_cast<ReportEntry*>(m_reports->GetClientData(unsigned(selection))) : nullptr;
    m_reports->Enable(m_reports->GetCount() > 0);
    const bool shown = m_current != nullptr;
    for (wxWindow* control : {static_cast<wxWindow*>(m_rename), static_cast<wxWindow*>(m_delete),
                              static_cast<wxWindow*>(m_tree), static_cast<wxWindow*>(m_list)})
        control->Enable(shown);
    if (m_current)
        m_list->SetIdTypes(IdsOf(*m_current));
    else
        m_list->Clear();
}

void zemIdReportPage::OnReportSelected(wxCommandEvent&)
{
    ReportSelected();
}

void zemIdReportPage::OnNew(wxCommandEvent&)
{
    const wxString name = AskName(this, "New setup name:", wxString());
    if (name.empty())
        return;
    m_entries.push_back(std::make_unique<ReportEntry>());
    m_entries.back()->name = name;
    AppendToChoice(m_entries.back().get());
    // Setting the selection from code raises no combo box event, so ReportSelected is called by
    // hand. With two reports before, the count is now 3 and the new one has index 2.
    m_reports->SetSelection(int(m_reports->GetCount()) - 1);
    ReportSelected();
}

void zemIdReportPage::OnRename(wxCommandEvent&)
{
    if (!m_current)
        return;
    const wxString name = AskName(this, "Rename setup:", m_current->name);
    if (name.empty())
        return;
    m_current->name = name;
    // Found by pointer, because another report may have the same name. The item is selected again
    // so that ReportSelected stays on the renamed report.
    for (unsigned i = 0; i < m_reports->GetCount(); ++i)
        if (m_reports->GetClientData(i) == m_current)
        {
            m_reports->SetString(i, name);
            m_reports->SetSelection(int(i));
        }
    ReportSelected();
}

// Frees the entry, so neither the combo box nor m_current may still point to it. It must be in
// m_entries, since erasing end() is undefined.
void zemIdReportPage::Forget(ReportEntry* entry)
{
    m_entries.erase(std::find_if(m_entries.begin(), m_entries.end(),
                                 [entry](const std::unique_ptr<ReportEntry>& e) { return e.get() == entry; }));
}

void zemIdReportPage::OnDelete(wxCommandEvent&)
{
    if (!m_current)
        return;
    ReportEntry* gone = m_current;
    // The mark makes Validate and Print pass over the entry, while Store can still use its uid to
    // find the block to remove.
    gone->deleted = true;
    for (unsigned i = 0; i < m_reports->GetCount(); ++i)
        if (m_reports->GetClientData(i) == gone)
        {
            m_reports->Delete(i);
            break;
        }
    // A report the setup never had goes at once; one with a block waits for Store.
    m_current = nullptr;
    if (!gone->stored)
        Forget(gone);
    if (m_reports->GetCount() > 0)
        m_reports->SetSelection(0);
    // m_current is null by now, so the removed report's ids, still in the list, are not saved into
    // the report shown next.
    ReportSelected();
}

void zemIdReportPage::Extract()
{
    // Cleared before the entries are freed; otherwise ReportSelected below would save the list
    // into a dead entry.
    m_current = nullptr;
    m_entries.clear();
    if (!m_reports)
        return;
    m_reports->Clear();
    if (zemSetupData* setup = GetUnit() ? GetUnit()->GetSetupData() : nullptr)
        for (zemActiveDataReportBlock* block : Reports(*setup))
        {
            m_entries.push_back(std::make_unique<ReportEntry>());
            // The entry lives on the heap, so its address in the combo box stays good while
            // m_entries grows.
            ReportEntry& entry = *m_entries.back();
            // References that this unit cannot resolve are left out of the entry, and so also out
            // of what Store writes back.
            for (const zemIdReference& ref : block->ids)
                if (zemIdType* id = ref.GetId(*GetUnit()->GetIdManager()); !zemIdType::IsEmptyId(id))
                    entry.ids.emplace_back(id);
            entry.name = block->setupName;
            // These two fields tie the entry to its block when Store looks for it.
            entry.stored = true;
            entry.uid = block->uid;
            AppendToChoice(&entry);
        }
    if (m_reports->GetCount() > 0)
        m_reports->SetSelection(0);
    ReportSelected();
}

// Refuses a report without a single id that can be resolved. The search runs from the newest entry
// back, so if the second and third reports are both empty, the message names the third.
bool zemIdReportPage::Validate()
{
    ReportSelected();
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
        if (!(*it)->deleted && IdsOf(**it).empty())
        {
            zemMessageBox(wxString::Format(zemTranslate("Please add some IDs to setup \"%s\""), (*it)->name),
                          wxMessageBoxCaptionStr, wxOK | wxCENTRE, this);
            return false;
        }
    return true;
}

void zemIdReportPage::Store()
{
    zemSetupData* setup = GetUnit() ? GetUnit()->GetSetupData() : nullptr;
    if (!setup)
        return;
    // Takes over what the list shows now; the ids of the current report would otherwise be those
    // of the last selection change.
    ReportSelected();
    // Each block serves one entry, should two reports share a UID.
    std::vector<zemActiveDataReportBlock*> reports = Reports(*setup);
    // Gives out the block with the entry's uid and empties its slot in the vector. With two blocks
    // of uid 7, the first call gets the first block and the second call the other. An entry not
    // yet stored gets null.
    auto blockOf = [&reports](const ReportEntry& entry) -> zemActiveDataReportBlock* {
        if (entry.stored)
            for (zemActiveDataReportBlock*& block : reports)
                if (block && block->uid == entry.uid)
                    return std::exchange(block, nullptr);
        return nullptr;
    };
    // Runs from the end so that erasing entry i does not shift those still to be visited. The test
    // before the decrement ends the loop after index 0 without wrapping the unsigned counter. New
    // blocks are thus added in reverse order of the entries.
    for (size_t i = m_entries.size(); i-- > 0;)
    {
        ReportEntry* entry = m_entries[i].get();
        zemActiveDataReportBlock* block = blockOf(*entry);
        if (entry->deleted)
        {
            if (block)
            {
                setup->RemoveBlock(block);
                delete block;
            }
            m_entries.erase(m_entries.begin() + long(i));
            continue;
        }
        if (!block)
        {
            block = dynamic_cast<zemActiveDataReportBlock*>(setup->CreateBlock(kTag));
            // A full setup takes no more blocks; the report then stays on the page only.
            if (!block || !setup->AddBlock(block))
            {
                // Covers both failures: a refused block is still ours to free, and deleting null
                // does nothing.
                delete block;
                entry->stored = false;
                continue;
            }
            // From now on the entry is found by this uid, so the next Store updates the block
            // instead of adding a second one.
            entry->stored = true;
            entry->uid = block->uid;
        }
        // Name and ids are rewritten in full, whether the block is new or was found.
        block->setupName = entry->name;
        block->ids.clear();
        for (zemIdType* id : IdsOf(*entry))
            block->ids.push_back(id->GetReference());
    }
}

void zemIdReportPage::Print(zemReport* report, wxProgressDialog*)
{
    if (!report)
        return;
    // Rows have a cell of one column and a cell of two. The helpers keep each begin call paired
    // with its end call.
    auto cell = [report](const wxString& text, int span) {
        report->BeginCell(*wxWHITE, span);
        report->AddText(text);
        report->EndCell();
    };
    auto row = [&](const wxString& first, const wxString& second) {
        report->BeginRow(*wxWHITE);
        cell(first, 1);
        cell(second, 2);
        report->EndRow();
    };
    // Stays false when there are no entries or all are marked deleted, which then prints "Non
    // Configured".
    bool any = false;
    for (const auto& entry : m_entries)
    {
        if (entry->deleted)
            continue;
        any = true;
        report->BeginTable(*wxWHITE, 0);
        row(zemTranslate("Report Name:"), entry->name);
        report->EndTable();
        report->AddLineBreak();
        report->BeginTable(*wxWHITE, 0);
        row(zemTranslate("Report IDs:"), wxString());
        for (zemIdType* id : IdsOf(*entry))
            row(id->GetFullName(), wxString());
        report->EndTable();
        report->AddLineBreak();
        report->AddLineBreak();
    }
    if (!any)
    {
        report->BeginTable(*wxWHITE, 0);
        report->BeginRow(*wxWHITE);
        cell(zemTranslate("Non Configured"), 1);
        report->EndRow();
        report->EndTable();
    }
    report->AddText(" ");
    report->AddLineBreak();
}

wxString zemIdReportPage::GetClassName()
{
    return GetClassInfo() ? GetClassInfo()->GetClassName() : wxString("zemIdReportPage");
}

// Replaces all reports of the target by copies of the source's. The page's entries are not touched
// and follow at the next Extract.
bool zemIdReportPage::Import()
{
    zemSetupData* target = Target(GetUnit());
    if (!m_source || !target)
        return false;
    // This has to come before the removal below, which would otherwise delete the very blocks to
    // be copied.
    if (m_source == target)
        return true;
    zemSetupUnit* unit = target->GetUnit();
    zemFCIdManager* ids = unit ? unit->GetIdManager() : nullptr;
    // Checked before anything is removed, so a target without a dictionary keeps its reports.
    if (!ids)
        return false;
    for (zemActiveDataReportBlock* old : Reports(*target))
    {
        target->RemoveBlock(old);
        delete old;
    }
    for (zemActiveDataReportBlock* source : Reports(*m_source))
    {
        auto* copy = dynamic_cast<zemActiveDataReportBlock*>(target->CreateBlock(kTag));
        if (!copy)
            continue;
        copy->uid = source->uid;
        copy->setupName = source->setupName;
        // The source's ids belong to its own dictionary: take ours of the same number and element.
        for (const zemIdReference& ref : source->ids)
            if (zemIdType* mine = ref.GetId(*ids); !zemIdType::IsEmptyId(mine))
                copy->ids.push_back(mine->GetReference());
        // A copy the setup does not accept is still ours to free.
        if (!target->AddBlock(copy))
            delete copy;
    }
    return true;
}

zemImportNamedPart* zemIdReportPage::MakePart(const zemImportNamedRef& ref) const
{
    return new zemImportIdReport(ref);
}

wxString zemIdReportPage::GetPartClassName() const
{
    return "zemImportIdReport";
}

// The block's uid serves as the index of the part, so it names the same report even if the blocks
// change their order.
std::vector<int> zemIdReportPage::GetPartIndexes(zemSetupData* setup) const
{
    std::vector<int> uids;
    if (!setup)
        return uids;
    for (zemActiveDataReportBlock* block : Reports(*setup))
        uids.push_back(int(block->uid));
    return uids;
}

// Leaves copy untouched on Cancel. If the report is not found, the dialog still opens, with
// "Undefined!" as the proposed name.
bool zemIdReportPage::AskCopy(const zemImportNamedRef& from, wxWindow* window, zemImportNamedRef& copy)
{
    zemActiveDataReportBlock* block = zemFindReport(from.setup, from.index);
    zemImportReportDialog options(window, block ? block->setupName : zemTranslate("Undefined!"));
    if (options.ShowModal() != wxID_OK)
        return false;
    copy.name = options.GetReportName();
    copy.indexChange = options.GetIndexChange();
    return true;
}

zemImportReportDialog::zemImportReportDialog(wxWindow* parent, const wxString& name)
    // This dialog's entries count from 0 for "No Change".
    : zemImportNameDialog(parent, zemTranslate("Change Report Options..."), zemTranslate("Name:"), name, 1)
{
}
