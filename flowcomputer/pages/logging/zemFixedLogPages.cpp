/*
 * Shared base and four concrete pages for setup blocks that hold a list of ids and two access
 * levels. CreateControls builds the controls, Extract fills them from the block found by the
 * page's tag, Validate parses the levels and refuses when a needed block would not fit, and Store
 * writes the block; Validate has to pass before Store. The audit and power pages add their block
 * when they need it and keep it, while the two alarm pages treat an empty list as no block and
 * remove it. Import works from block to block between two setups and leaves the controls as they
 * are.
 */
#include "pages/logging/zemFixedLogPages.h"

#include <memory>

#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/plugin/zemPageClassInfo.h"
#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "pages/logging/zemFixedLogRules.h"
#include "pages/logging/zemLogSlots.h"
#include "report/zemReport.h"
#include "setup/zemAlarmLogBlocks.h"
#include "setup/zemAuditBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "ui/idwidgets/zemIDList.h"
#include "ui/idwidgets/zemIDTree.h"
#include "ui/statusbits/zemStatusBitTree.h"
#include "unit/zemFlowComputer.h"

namespace
{
const wxColour kWhite(255, 255, 255);

// Writes one cell per text, in the order given. Cells are closed before the next one opens, and
// the row after the last.
void Row(zemReport* report, std::initializer_list<wxString> cells)
{
    report->BeginRow(kWhite);
    for (const wxString& text : cells)
    {
        report->BeginCell(kWhite);
        report->AddText(text);
        report->EndCell();
    }
    report->EndRow();
}

// One cell with a span of 3, the number of cells PrintIdTable writes for an id, so the text runs
// across the whole width of that table.
void SpanRow(zemReport* report, const wxString& text)
{
    report->BeginRow(kWhite);
    report->BeginCell(kWhite, 3);
    report->AddText(text);
    report->EndCell();
    report->EndRow();
}

// The entries of an 'ALIS' or 'ADET' block up to the first without an id.
std::vector<zemIdReference> EntriesOf(const zemAlarmLogBlock& block)
{
    // Id 0 ends the list even if later slots are filled: slots holding 5, 9, 0, 7 give two
    // references and the 7 is not reached.
    std::vector<zemIdReference> ids;
    for (uint32_t i = 0; i < block.GetSlotCount() && block.GetId(i) != 0; ++i)
        ids.push_back(zemIdReference(block.GetId(i), block.GetIdElement(i)));
    return ids;
}

// Ids beyond the block's slots are dropped without a message: 25 ids for a block of 20 slots store
// the first 20 and a count of 20. Slots past the count are not written here.
void WriteEntries(zemAlarmLogBlock& block, const std::vector<zemIdReference>& ids)
{
    const size_t count = std::min<size_t>(ids.size(), block.GetSlotCount());
    block.SetIdCount(uint16_t(count));
    for (size_t i = 0; i < count; ++i)
    {
        block.SetId(uint32_t(i), ids[i].GetIdNumber());
        block.SetIdElement(uint32_t(i), ids[i].GetElementIndex());
    }
}

// Goes over all slots of the target, not just the counted ones, so the source's empty slots
// overwrite ids the target held before. The same index is read from the source, so both blocks
// should be of the same kind.
void CopyEntries(const zemAlarmLogBlock& from, zemAlarmLogBlock& to)
{
    to.SetIdCount(from.GetIdCount());
    for (uint32_t i = 0; i < to.GetSlotCount(); ++i)
    {
        to.SetId(i, from.GetId(i));
        to.SetIdElement(i, from.GetIdElement(i));
    }
    to.SetReadAccess(from.GetReadAccess());
    to.SetWriteAccess(from.GetWriteAccess());
}
} // namespace

// --- the shared part -----------------------------------------------------------

zemFixedLogPage::zemFixedLogPage(int maxIds, const char* initialRead, const char* initialWrite, uint32_t tag)
    : m_tag(tag), m_maxIds(maxIds), m_initialRead(initialRead), m_initialWrite(initialWrite)
{
}

// Null when the page has no unit; callers test for that or pass the result to the block lookups
// below, which accept null. The cast lets const methods reach GetUnit.
zemSetupData* zemFixedLogPage::Setup() const
{
    zemFlowComputer* unit = const_cast<zemFixedLogPage*>(this)->GetUnit();
    return unit ? unit->GetSetupData() : nullptr;
}

// Null without a unit, in which case the id tree stays unfilled and ShowIds does nothing.
zemFCIdManager* zemFixedLogPage::Dictionary() const
{
    zemFlowComputer* unit = const_cast<zemFixedLogPage*>(this)->GetUnit();
    return unit ? unit->GetIdManager() : nullptr;
}

zemSetupBlock* zemFixedLogPage::FindOwnBlock(zemSetupData* setup) const
{
    return setup ? setup->FindBlock(m_tag) : nullptr;
}

// An existing block is reused, so a second one with the same tag is not added from here. Null
// means there is no setup, the block could not be created, or the setup did not take it.
zemSetupBlock* zemFixedLogPage::FindOrAddOwnBlock(zemSetupData* setup) const
{
    if (!setup)
        return nullptr;
    if (zemSetupBlock* block = setup->FindBlock(m_tag))
        return block;
    zemSetupBlock* block = setup->CreateBlock(m_tag);
    if (block && setup->AddBlock(block))
        return block;
    // The setup did not take the block, so it still belongs to this method. Deleting null is
    // harmless if CreateBlock gave nothing.
    delete block;
    return nullptr;
}

// Gives Extract a block to show. An editable page adds a missing block to the setup, while a
// read-only page must not change the setup and just looks. If neither yields a block, a new one
// with its starting values is shown from scratch without being added. The result may point into
// scratch, so the caller has to keep scratch alive while using it.
zemSetupBlock* zemFixedLogPage::FindOrShowOwnBlock(std::unique_ptr<zemSetupBlock>& scratch)
{
    zemSetupData* setup = Setup();
    if (!setup)
        return nullptr;
    if (zemSetupBlock* block = IsReadOnly() ? FindOwnBlock(setup) : FindOrAddOwnBlock(setup))
        return block;
    scratch.reset(setup->CreateBlock(m_tag));
    return scratch.get();
}

// The setup Import writes to: the one given to SetTargetSetup, or the unit's own when none was
// given. Store does not use it and writes to the unit's setup.
zemSetupData* zemFixedLogPage::TargetSetup() const
{
    return m_targetSetup ? m_targetSetup : Setup();
}

void zemFixedLogPage::CreateControls()
{
    m_tree = new zemIDTree(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTR_HIDE_ROOT | zemTR_SPAN_COLUMN);
    m_list = new zemIDList(this, ID_LIST, wxDefaultPosition, wxDefaultSize,
                           wxTR_HIDE_ROOT | wxTR_NO_LINES | wxTR_MULTIPLE | zemTR_SPAN_COLUMN, false, false, false);
    m_tree->AddReciever(zemTranslate("ID List"), m_list, false, ID_MASK, 0);
    m_tree->EnableDrag(true);
    m_tree->SetSingleSelection(false);
    m_tree->SetDropTarget(m_list);
    // The limit comes from the constructor: 10 ids for the audit and power logs, 20 for the alarm
    // list, 55 for the alarm details.
    m_list->SetMaxItems(m_maxIds);

    auto* access = new wxFlexGridSizer(2, 5, 5);
    access->AddGrowableCol(1);
    // These starting texts stay visible on the alarm pages while the setup has no block, because
    // their Extract then returns without touching the fields.
    m_read = new wxTextCtrl(this, wxID_ANY, zemTranslate(m_initialRead));
    m_write = new wxTextCtrl(this, wxID_ANY, zemTranslate(m_initialWrite));
    access->Add(new wxStaticText(this, wxID_ANY, zemTranslate("Read Access Level:")), 0, wxALIGN_CENTER_VERTICAL);
    access->Add(m_read, 1, wxEXPAND);
    access->Add(new wxStaticText(this, wxID_ANY, zemTranslate("Write Access Level:")), 0, wxALIGN_CENTER_VERTICAL);
    access->Add(m_write, 1, wxEXPAND);

    auto* column = new wxBoxSizer(wxVERTICAL);
    // The two hooks let a page place its own controls before the list and after the access fields.
    // They run inside CreateControls, so those controls exist by the time Extract uses them.
    AddControlsAboveList(column);
    column->Add(m_list, 1, wxEXPAND | wxBOTTOM, 5);
    column->Add(access, 0, wxEXPAND);
    AddControlsBelowAccess(column);

    auto* sides = new wxFlexGridSizer(2, 5, 5);
    sides->AddGrowableCol(0);
    sides->AddGrowableCol(1);
    sides->AddGrowableRow(0);
    sides->Add(m_tree, 1, wxEXPAND);
    sides->Add(column, 1, wxEXPAND);
    auto* border = new wxBoxSizer(wxVERTICAL);
    border->Add(sides, 1, wxEXPAND | wxALL, 5);
    SetSizer(border);
    SetMinSize(wxSize(450, 450));

    if (zemFCIdManager* ids = Dictionary())
        m_tree->Fill(*ids, ID_MASK, 0);
    DoLayout();
}

// Without a dictionary the list keeps what it showed before.
void zemFixedLogPage::ShowIds(const std::vector<zemIdReference>& ids)
{
    if (zemFCIdManager* dictionary = Dictionary())
        m_list->SetIds(ids, *dictionary);
}

std::vector<zemIdReference> zemFixedLogPage::ListedIds() const
{
    return m_list->GetIdReferences();
}

// ChangeValue, unlike SetValue, sends no text event, so filling the fields does not look like an
// edit by the user.
void zemFixedLogPage::ShowLevels(uint16_t read, uint16_t write)
{
    m_read->ChangeValue(wxString::Format("%u", unsigned(read)));
    m_write->ChangeValue(wxString::Format("%u", unsigned(write)));
}

// The parse results are not looked at here, so this relies on Validate having accepted both texts.
void zemFixedLogPage::ReadLevels(uint16_t& read, uint16_t& write) const
{
    zemParseAccessLevel(m_read->GetValue(), read);
    zemParseAccessLevel(m_write->GetValue(), write);
}

// Passes when the controls were never created. On success the parsed numbers are left in
// m_readLevel and m_writeLevel, which HoldsFixedLogSettings compares afterwards.
bool zemFixedLogPage::Validate()
{
    if (!m_read)
        return true;
    if (zemValidateAccessLevels(m_read->GetValue(), m_write->GetValue(), m_readLevel, m_writeLevel))
        return true;
    // Finds the field to put the cursor in: if the read text parses, the write field is taken as
    // the bad one. With both bad, the read field is corrected first.
    uint16_t level = 0;
    wxTextCtrl* bad = zemParseAccessLevel(m_read->GetValue(), level) ? m_write : m_read;
    bad->SetFocus();
    bad->SelectAll();
    return false;
}

// For the alarm pages, where an empty list needs no block and so cannot run out of room, whatever
// the access levels say.
bool zemFixedLogPage::RefuseNewBlockWithoutRoom()
{
    return RefuseNewBlockWithoutRoom(!m_list->IsEmpty());
}

// Tells whether the page holds something that would be lost without a block: a listed id, or an
// access level that differs from a new block's. The new block serves just for the comparison and
// is freed on return. The levels are those of the last Validate, so the base Validate has to run
// first.
bool zemFixedLogPage::HoldsFixedLogSettings() const
{
    if (!m_list->IsEmpty())
        return true;
    zemSetupData* setup = Setup();
    std::unique_ptr<zemSetupBlock> fresh(setup ? setup->CreateBlock(m_tag) : nullptr);
    auto* block = dynamic_cast<zemFixedLogBlock*>(fresh.get());
    return block && (block->m_readAccess != m_readLevel || block->m_writeAccess != m_writeLevel);
}

// True means the store must be refused, and the user has been told. It is false when the block
// already exists, since Store reuses it and needs no room, when there is nothing to keep, or when
// at least one block is free.
bool zemFixedLogPage::RefuseNewBlockWithoutRoom(bool holdsSettings)
{
    zemSetupData* setup = Setup();
    if (!setup || FindOwnBlock(setup) || !holdsSettings || zemFreeBlockCount(*setup) > 0)
        return false;
    zemMessageBox(wxString::Format(zemTranslate("The setup has no room for the %s settings. Remove other setup "
                                                "items first."),
                                   GetClassInfo() ? GetClassInfo()->GetTitle() : wxString()),
                  zemTranslate("Setup full"), wxOK | wxICON_WARNING);
    return true;
}

// Prints the ids listed on the page, not those of the stored block. Call it between BeginTable and
// EndTable; the blank outer cells put each id in the middle column.
void zemFixedLogPage::PrintIdTable(zemReport* report)
{
    SpanRow(report, zemTranslate("IDs:"));
    for (size_t i = 0; i < m_list->GetIdTypes().size(); ++i)
        Row(report, {" ", m_list->GetIdText(i), " "});
}

wxString zemFixedLogPage::GetClassName()
{
    return GetClassInfo() ? GetClassInfo()->GetClassName() : wxString();
}

bool zemFixedLogPage::IsSameAs(zemImportBlock* other)
{
    return other && other->GetClassName() == GetClassName();
}

// Also drops the active mark of an earlier source, so AttachSource has to follow before the next
// import. Null goes back to the unit's setup.
void zemFixedLogPage::SetTargetSetup(zemSetupData* setup)
{
    m_targetSetup = setup;
    m_sourceActive = false;
}

// Accepts a page of any of the four kinds, because Import looks for its own tag in the source
// setup. What is kept is the dragged page's setup, not the page; that setup must still exist when
// Import runs.
bool zemFixedLogPage::AttachSource(zemImportBlock* dragged, wxWindow*)
{
    auto* source = dynamic_cast<zemFixedLogPage*>(dragged);
    if (!source)
        return false;
    m_sourceSetup = source->TargetSetup();
    m_sourceActive = true;
    return true;
}

// --- audit log -------------------------------------------------------------------

zemAuditLogPage::zemAuditLogPage() : zemFixedLogPage(10, "0", "0", zemMakeTag("AUD ")) {}

namespace
{
// In the order the page shows them, with their mask bits.
const struct
{
    const char* label;
    const char* printed;
    uint32_t bit;
    // Place of the box in m_boxes, which differs from the order shown: Faults comes last on the
    // page but sits at 0.
    int index;
} kClasses[] = {
    {"Accountable Alarms", "Accountable Alarms:", zemAuditBlock::MASK_ACCOUNTABLE, 1},
    {"Non-Accountable Alarms", "Non-Accountable Alarms:", zemAuditBlock::MASK_NON_ACCOUNTABLE, 2},
    {"Warnings", "Warnings:", zemAuditBlock::MASK_WARNINGS, 3},
    {"Faults", "Faults:", zemAuditBlock::MASK_FAULTS, 0},
};
} // namespace

void zemAuditLogPage::AddControlsAboveList(wxSizer* column)
{
    for (const auto& c : kClasses)
    {
        m_boxes[c.index] = new wxCheckBox(this, wxID_ANY, zemTranslate(c.label));
        column->Add(m_boxes[c.index], 0, wxBOTTOM, 5);
    }
}

void zemAuditLogPage::Extract()
{
    // Declared before the lookup because block may point into it until the last value is shown.
    std::unique_ptr<zemSetupBlock> scratch;
    auto* block = dynamic_cast<zemAuditBlock*>(FindOrShowOwnBlock(scratch));
    if (!block)
        return;
    for (const auto& c : kClasses)
        m_boxes[c.index]->SetValue((block->m_mask & c.bit) != 0);
    ShowLevels(block->m_readAccess, block->m_writeAccess);
    ShowIds(block->m_ids);
}

// The base check comes first, as HoldsFixedLogSettings needs its parsed levels. A ticked class is
// reason enough for a block even with an empty id list.
bool zemAuditLogPage::Validate()
{
    if (!zemFixedLogPage::Validate())
        return false;
    bool ticked = false;
    for (wxCheckBox* box : m_boxes)
        ticked = ticked || (box && box->GetValue());
    return !RefuseNewBlockWithoutRoom(ticked || HoldsFixedLogSettings());
}

void zemAuditLogPage::Store()
{
    auto* block = dynamic_cast<zemAuditBlock*>(FindOrAddOwnBlock(Setup()));
    if (!block)
        return;
    block->m_ids = ListedIds();
    // Rebuilt from zero so that classes since unticked lose their bit; bits no box stands for go
    // as well.
    block->m_mask = 0;
    for (const auto& c : kClasses)
        if (m_boxes[c.index]->GetValue())
            block->m_mask |= c.bit;
    ReadLevels(block->m_readAccess, block->m_writeAccess);
}

// Prints the boxes and ids as they stand on the page, stored or not.
void zemAuditLogPage::Print(zemReport* report, wxProgressDialog*)
{
    if (!report)
        return;
    report->BeginTable(kWhite, 0);
    for (const auto& c : kClasses)
        Row(report, {zemTranslate(c.printed), m_boxes[c.index]->GetValue() ? "[X]" : "[ ]"});
    SpanRow(report, " ");
    PrintIdTable(report);
    report->EndTable();
}

// The source is looked up before the target, so a setup without an audit block does not cause an
// empty one to be added to the target. False means nothing was copied.
bool zemAuditLogPage::Import()
{
    auto* source = SourceSetup() ? dynamic_cast<zemAuditBlock*>(SourceSetup()->FindBlock(m_tag)) : nullptr;
    if (!source)
        return false;
    auto* target = dynamic_cast<zemAuditBlock*>(FindOrAddOwnBlock(TargetSetup()));
    if (!target)
        return false;
    target->m_ids = source->m_ids;
    target->m_mask = source->m_mask;
    target->m_readAccess = source->m_readAccess;
    target->m_writeAccess = source->m_writeAccess;
    return true;
}

// --- power log -------------------------------------------------------------------

zemPowerLogPage::zemPowerLogPage() : zemFixedLogPage(10, "0", "0", zemMakeTag("POW ")) {}

void zemPowerLogPage::Extract()
{
    std::unique_ptr<zemSetupBlock> scratch;
    auto* block = dynamic_cast<zemPowerBlock*>(FindOrShowOwnBlock(scratch));
    if (!block)
        return;
    ShowLevels(block->m_readAccess, block->m_writeAccess);
    ShowIds(block->m_ids);
}

// The order matters: the short circuit keeps the room check from running on levels that did not
// parse.
bool zemPowerLogPage::Validate()
{
    return zemFixedLogPage::Validate() && !RefuseNewBlockWithoutRoom(HoldsFixedLogSettings());
}

void zemPowerLogPage::Store()
{
    auto* block = dynamic_cast<zemPowerBlock*>(FindOrAddOwnBlock(Setup()));
    if (!block)
        return;
    block->m_ids = ListedIds();
    ReadLevels(block->m_readAccess, block->m_writeAccess);
}

void zemPowerLogPage::Print(zemReport* report, wxProgressDialog*)
{
    if (!report)
        return;
    report->BeginTable(kWhite, 0);
    PrintIdTable(report);
    report->EndTable();
}

// As on the audit page, the target block is added only once the source is known to have one.
bool zemPowerLogPage::Import()
{
    auto* source = SourceSetup() ? dynamic_cast<zemPowerBlock*>(SourceSetup()->FindBlock(m_tag)) : nullptr;
    if (!source)
        return false;
    auto* target = dynamic_cast<zemPowerBlock*>(FindOrAddOwnBlock(TargetSetup()));
    if (!target)
        return false;
    target->m_ids = source->m_ids;
    target->m_readAccess = source->m_readAccess;
    target->m_writeAccess = source->m_writeAccess;
    return true;
}

// --- alarm list ------------------------------------------------------------------

zemAlarmListPage::zemAlarmListPage() : zemFixedLogPage(20, "100", "0", zemMakeTag("ALIS")) {}

// Looks without adding, unlike the audit and power pages: a missing block stands for an empty
// list, and showing the page must not create one.
void zemAlarmListPage::Extract()
{
    auto* block = dynamic_cast<zemAlarmListBlock*>(FindOwnBlock(Setup()));
    if (!block)
        return;
    ShowLevels(block->GetReadAccess(), block->GetWriteAccess());
    ShowIds(EntriesOf(*block));
}

bool zemAlarmListPage::Validate()
{
    return zemFixedLogPage::Validate() && !RefuseNewBlockWithoutRoom();
}

// The block exists only while ids are listed, so emptying the list deletes it together with its
// access levels.
void zemAlarmListPage::Store()
{
    zemSetupData* setup = Setup();
    if (GetIdList()->IsEmpty())
    {
        if (zemSetupBlock* block = FindOwnBlock(setup))
        {
            // Taken out of the setup before it is deleted, so the setup is not left holding a
            // dangling pointer.
            setup->RemoveBlock(block);
            delete block;
        }
        return;
    }
    auto* block = dynamic_cast<zemAlarmListBlock*>(FindOrAddOwnBlock(setup));
    if (!block)
        return;
    WriteEntries(*block, ListedIds());
    block->SetReadAccess(GetReadLevel());
    block->SetWriteAccess(GetWriteLevel());
}

void zemAlarmListPage::Print(zemReport* report, wxProgressDialog*)
{
    if (!report)
        return;
    report->BeginTable(kWhite, 0);
    PrintIdTable(report);
    report->EndTable();
}

bool zemAlarmListPage::Import()
{
    auto* source = SourceSetup() ? dynamic_cast<zemAlarmListBlock*>(SourceSetup()->FindBlock(m_tag)) : nullptr;
    if (!source)
        return false;
    auto* target = dynamic_cast<zemAlarmListBlock*>(FindOrAddOwnBlock(TargetSetup()));
    if (!target)
        return false;
    CopyEntries(*source, *target);
    return true;
}

// --- alarm details ---------------------------------------------------------------

zemAlarmDetailsPage::zemAlarmDetailsPage() : zemFixedLogPage(55, "100", "0", zemMakeTag("ADET")) {}

void zemAlarmDetailsPage::AddControlsBelowAccess(wxSizer* column)
{
    column->Add(new wxStaticText(this, wxID_ANY, zemTranslate("Select Trigger Alarms:")), 0, wxTOP | wxBOTTOM, 5);
    m_triggers = new zemCheckStatusBitTree(this, wxID_ANY, wxDefaultPosition, wxSize(-1, 150),
                                           wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT);
    // Set up before BuildGroups so that the tree has its flag and unit when the groups are made.
    m_triggers->SetHideFlag(true);
    m_triggers->SetUnit(GetUnit());
    m_triggers->BuildGroups();
    column->Add(m_triggers, 1, wxEXPAND);
}

void zemAlarmDetailsPage::Extract()
{
    auto* block = dynamic_cast<zemAlarmDetailsBlock*>(FindOwnBlock(Setup()));
    if (!block)
        return;
    ShowIds(EntriesOf(*block));
    ShowLevels(block->GetReadAccess(), block->GetWriteAccess());
    // owned keeps the selections alive for the call and frees them on return, while records is the
    // plain pointer view SetStatusIds takes. The tree must not hold on to those pointers.
    std::vector<std::unique_ptr<zemStatusBitSelection>> owned;
    std::vector<zemStatusBitSelection*> records;
    for (const zemAlarmTrigger* entry : block->GetAlarms())
    {
        owned.emplace_back(new zemStatusBitSelection(entry->reference, entry->mask));
        records.push_back(owned.back().get());
    }
    m_triggers->SetStatusIds(records);
}

bool zemAlarmDetailsPage::Validate()
{
    return zemFixedLogPage::Validate() && !RefuseNewBlockWithoutRoom();
}

// A details block needs both an id and a trigger. An empty id list removes it at once; an empty
// set of triggers removes it at the end, along with the ids and levels just written.
void zemAlarmDetailsPage::Store()
{
    zemSetupData* setup = Setup();
    auto remove = [setup](zemSetupBlock* block) {
        setup->RemoveBlock(block);
        delete block;
    };
    zemSetupBlock* found = FindOwnBlock(setup);
    if (GetIdList()->IsEmpty())
    {
        if (found)
            remove(found);
        return;
    }
    auto* block = dynamic_cast<zemAlarmDetailsBlock*>(FindOrAddOwnBlock(setup));
    if (!block)
        return;
    WriteEntries(*block, ListedIds());
    block->SetReadAccess(GetReadLevel());
    block->SetWriteAccess(GetWriteLevel());

    // The returned selections belong to this method and are deleted once the merge has read them.
    // The test passed to the merge tells it which references the tree has a group for, so it can
    // distinguish stored triggers the tree can show from those it cannot.
    std::vector<zemStatusBitSelection*> ticked = m_triggers->GetCheckedBits();
    const zemStatusBitModel& model = m_triggers->GetModel();
    const std::vector<zemAlarmTrigger> merged = zemMergeTriggers(
        ticked, block->GetAlarms(), [&model](const zemIdReference& ref) { return model.FindGroup(ref) != nullptr; });
    for (zemStatusBitSelection* record : ticked)
        delete record;
    // The merged values are copies, so they do not depend on the block's old triggers. The new
    // objects are handed to the block through SetAlarms and are not deleted here.
    std::vector<zemAlarmTrigger*> entries;
    for (const zemAlarmTrigger& entry : merged)
        entries.push_back(new zemAlarmTrigger(entry));
    block->SetAlarms(entries);
    if (entries.empty())
        remove(block);
}

// Mixes two sources: the ids come from the page's list, the alarms from the stored block. Ticks
// not yet stored are therefore not printed, and without a block there is no output at all.
void zemAlarmDetailsPage::Print(zemReport* report, wxProgressDialog*)
{
    auto* block = dynamic_cast<zemAlarmDetailsBlock*>(FindOwnBlock(Setup()));
    zemFCIdManager* dictionary = Dictionary();
    if (!report || !block || !dictionary)
        return;
    report->BeginTable(kWhite, 0);
    PrintIdTable(report);
    report->EndTable();
    report->AddLineBreak();
    report->AddLineBreak();

    report->BeginTable(kWhite, 1);
    Row(report, {zemTranslate("Alarm Group:"), zemTranslate("Alarm Name:")});
    // An empty cell across both columns separates the headings from the alarms.
    report->BeginRow(kWhite);
    report->BeginCell(kWhite, 2);
    report->EndCell();
    report->EndRow();
    // Cannot be null here, since the block was found through this unit's setup.
    zemFlowComputer* unit = GetUnit();
    for (const zemAlarmTrigger* entry : block->GetAlarms())
        for (const auto& row : zemAlarmEntryRows(*entry, *dictionary,
                                                 [unit](uint32_t textId) { return unit->GetTranslatedText(textId); }))
            Row(report, {row.first, row.second});
    report->EndTable();
}

// Brings over ids and access levels. A target block that already exists keeps its own triggers.
bool zemAlarmDetailsPage::Import()
{
    auto* source = SourceSetup() ? dynamic_cast<zemAlarmDetailsBlock*>(SourceSetup()->FindBlock(m_tag)) : nullptr;
    if (!source)
        return false;
    auto* target = dynamic_cast<zemAlarmDetailsBlock*>(FindOrAddOwnBlock(TargetSetup()));
    if (!target)
        return false;
    CopyEntries(*source, *target); // the alarm entries are not copied
    return true;
}
