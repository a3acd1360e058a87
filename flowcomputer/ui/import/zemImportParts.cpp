/*
 * Builds the entries of the import dialog's trees and copies the chosen parts from one setup into
 * another. AddToImportTree adds a part's entry and returns the parts made beneath it, AttachSource
 * records where a dropped part gets its data, and Import does the copying, so a part needs a
 * source before it can import. Most parts keep a reference to their own place, one to the source,
 * and m_effective, which says which of the two the entry shows. Preset values are written to the
 * working values of the own dictionary, while logs, reports and languages are rewritten in their
 * setup blocks. An Import may fail after it has changed something, so its caller has to be able to
 * restore the setup.
 */
#include "ui/import/zemImportParts.h"

#include <algorithm>
#include <numeric>

#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/plugin/zemMainCallback.h"
#include "common/plugin/zemPageClassInfo.h"
#include "common/widgets/zemTreeListCtrl.h"
#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdType.h"
#include "setup/zemActiveDataReportBlock.h"
#include "setup/zemAdditionalDataBlock.h"
#include "setup/zemListMove.h"
#include "setup/zemLogBlock.h"
#include "setup/zemPresetDataBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "setup/zemTextBlock.h"
#include "ui/controls/zemProgressBar.h"
#include "ui/controls/zemResourceBitmap.h"
#include "ui/import/zemImportDialog.h"
#include "ui/page/zemPageList.h"
#include "ui/page/zemStreamPageTable.h"
#include "unit/zemFlowComputer.h"

namespace
{
// Setup blocks are found and created by these tags. A block found by tag is still cast to its
// class before use, and one of another class is passed over or treated as absent.
const uint32_t TAG_PRST = zemMakeTag("PRST");
const uint32_t TAG_ADDD = zemMakeTag("ADDD");
const uint32_t TAG_LOGS = zemMakeTag("LOGS");
const uint32_t TAG_ACTD = zemMakeTag("ACTD");
const uint32_t TAG_LANG = zemMakeTag("LANG");

zemPresetDataBlock* Presets(zemSetupData* setup)
{
    return setup ? dynamic_cast<zemPresetDataBlock*>(setup->FindBlock(TAG_PRST)) : nullptr;
}

// A preset value of the setup as it is now: for the unit's own setup the
// working value its pages edit (its block keeps what was last exchanged with
// the unit), for a source the value its file or image gave. Null for an id
// that is no preset.
zemIdValue* PresetValueNow(zemSetupData* setup, zemIdType* id)
{
    zemPresetDataBlock* presets = Presets(setup);
    zemIdValue* stored = presets && id ? presets->GetValue(id) : nullptr;
    zemFlowComputer* unit = zemImportUnit(setup);
    // The working value is given only when the block holds the id too, so an id that is no preset
    // yields null for the unit's own setup as well.
    if (stored && unit && unit->GetSetupData() == setup)
        return id->GetValue();
    return stored;
}

// A preset value of the setup as an int; 0 when the dictionary or the block
// has none. An element is named "name[element]".
int PresetInt(zemSetupData* setup, const wxString& uniqueName, int element = -1)
{
    // The dictionary belongs to the unit, not to the setup, so a setup without a flow computer
    // reads as 0 throughout.
    zemFlowComputer* unit = zemImportUnit(setup);
    zemFCIdManager* ids = unit ? unit->GetIdManager() : nullptr;
    if (!ids)
        return 0;
    zemIdType* id = ids->FindByName(uniqueName, false);
    // The default element of -1 reads the id itself; 0 and up pick one element, so element 0 is
    // the first stream's value.
    if (element >= 0)
        id = zemIdType::SelectElement(id, uint16_t(element));
    zemIdValue* value = PresetValueNow(setup, id);
    return value ? value->GetInt() : 0;
}

// Adds a block the part made; a setup without a free slot refuses it, and
// then the block goes and the part fails.
bool AddNewBlock(zemSetupData* setup, zemSetupBlock* block)
{
    // On success the setup owns the block. A null block, as a failed cast in the caller gives,
    // counts as a refusal too. After false the caller's pointer must not be used again.
    if (block && setup->AddBlock(block))
        return true;
    delete block;
    return false;
}

wxStaticText* RightLabel(wxWindow* parent, const wxString& text)
{
    return new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT);
}

// A page the user sees read-only or not at all takes no import.
bool IsPageBarred(zemSetupData* setup, int pageNumber)
{
    zemFlowComputer* unit = zemImportUnit(setup);
    return unit && (unit->IsItemLocked(uint32_t(pageNumber)) || unit->IsItemHidden(uint32_t(pageNumber)));
}

// The page whose lock or hidden state decides whether the whole log folder of the current tree
// takes imports.
constexpr int LOGGING_PAGE = 4;

// Whether a page of the stream (index from 0) is locked or hidden.
bool IsStreamBarred(zemSetupData* setup, int stream)
{
    // One barred page bars the whole stream, because importing a stream writes its values in one
    // go and cannot leave out those of a single page.
    for (const zemStreamPageEntry& page : zemStreamPageEntries)
        if (IsPageBarred(setup, int(zemStreamPageNumber(stream, page.code))))
            return true;
    return false;
}
} // namespace

// Offers "No Change" and the numbers 1 to 16, with the result stored as client data plus shift.
// With shift 0, "No Change" holds -1 and "1" to "16" hold 0 to 15; with shift 1 they hold 0 and 1
// to 16. zemImportChosenIndex must be given the same shift to undo it.
wxComboBox* zemImportIndexChoice(wxWindow* parent, int shift)
{
    auto* choice =
        new wxComboBox(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr, wxCB_READONLY);
    choice->Append(zemTranslate("No Change"), reinterpret_cast<void*>(intptr_t(-1 + shift)));
    for (int i = 1; i <= 16; ++i)
        choice->Append(wxString::Format(zemTranslate("%d"), i), reinterpret_cast<void*>(intptr_t(i - 1 + shift)));
    choice->SetSelection(0);
    return choice;
}

// Returns an element index from 0, or -1 for no change, whatever the shift. For example, "3" in a
// list built with shift 1 holds 3 and gives 2, and "No Change" holds 0 and gives -1. No selection
// at all also counts as no change.
int zemImportChosenIndex(wxComboBox* choice, int shift)
{
    const int selected = choice->GetSelection();
    if (selected == wxNOT_FOUND)
        return -1;
    return int(reinterpret_cast<intptr_t>(choice->GetClientData(unsigned(selected)))) - shift;
}

void zemLayOutImportOptions(wxDialog* dialog, wxFlexGridSizer* grid)
{
    auto* outer = new wxFlexGridSizer(1, 5, 5);
    outer->Add(grid, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    outer->Add(dialog->CreateButtonSizer(wxOK | wxCANCEL), 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    // Fitting measures the controls, so both the grid and the buttons must be in the sizer by now,
    // and the dialog is centred only once it has its final size.
    dialog->SetSizerAndFit(outer);
    CenterDialogOnParent(dialog);
}

// The position in this list is the index by which a language part names its language, so the same
// setup must be listed the same way when the entry is labelled and when it is imported.
std::vector<zemTextBlock*> zemImportLanguages(zemSetupData* setup)
{
    std::vector<zemTextBlock*> found;
    if (!setup)
        return found;
    for (zemSetupBlock* block : setup->FindBlocks({TAG_LANG}))
        if (auto* language = dynamic_cast<zemTextBlock*>(block))
            found.push_back(language);
    return found;
}

zemActiveDataReportBlock* zemFindReport(zemSetupData* setup, int uid)
{
    // A negative uid stands for no report. It has to be caught here because the cast below would
    // turn -1 into a large unsigned number that could be compared with real uids.
    if (!setup || uid < 0)
        return nullptr;
    for (zemSetupBlock* block : setup->FindBlocks({TAG_ACTD}))
        if (auto* report = dynamic_cast<zemActiveDataReportBlock*>(block))
            if (report->uid == uint32_t(uid))
                return report;
    return nullptr;
}

// Gives null for a null setup and for a unit of another class, so callers check this one result
// instead of both cases.
zemFlowComputer* zemImportUnit(zemSetupData* setup)
{
    return setup ? dynamic_cast<zemFlowComputer*>(setup->GetUnit()) : nullptr;
}

// Collects the ids of one stream's presets, in the order of the block's entries, by the "id_spv_"
// prefix of their base name. Only stream 0 has such a list; any other index gives an empty one,
// which zemImportStreams::Import takes as a failure.
std::vector<zemIdType*> zemPresetStreamIds(zemPresetDataBlock* presets, int stream)
{
    std::vector<zemIdType*> ids;
    if (!presets || stream != 0)
        return ids;
    // The entries are built before they are counted, as the loop reads nothing but this list.
    presets->BuildEntries();
    for (size_t i = 0; i < presets->GetEntryCount(); ++i)
    {
        zemIdType* id = presets->GetEntry(i).id;
        if (id && id->GetBaseName().StartsWith("id_spv_"))
            ids.push_back(id);
    }
    return ids;
}

zemAdditionalDataBlock* zemFindCounterPresets(zemSetupData* setup)
{
    if (!setup)
        return nullptr;
    // Blocks with this tag can hold other data as well, so the first one that is a counter preset
    // table is taken rather than simply the first one.
    for (zemSetupBlock* block : setup->FindBlocks({TAG_ADDD}))
        if (auto* data = dynamic_cast<zemAdditionalDataBlock*>(block))
            if (data->IsCounterPresetTable())
                return data;
    return nullptr;
}

// Finds a log by its slot number, which counts from 0, and not by its position among the blocks.
// Null means that the slot is free.
zemLogBlock* zemFindLog(zemSetupData* setup, int number)
{
    if (!setup)
        return nullptr;
    for (zemSetupBlock* block : setup->FindBlocks({TAG_LOGS}))
        if (auto* log = dynamic_cast<zemLogBlock*>(block))
            if (log->reference == number)
                return log;
    return nullptr;
}

// --- page groups ------------------------------------------------------------

zemImportPageGroup::~zemImportPageGroup()
{
    // Gives back the reference AddPage kept for each page it accepted; for a rejected page AddPage
    // has released the record already.
    for (zemPageClassInfo* info : m_records)
        info->Release();
}

// Makes the page for a record and returns its part followed by the parts the page adds beneath
// itself, which keeps the list in tree order. It takes over the caller's reference to the record
// in every case. An empty result means that there is no factory, that the page is no import part,
// or that the page is barred in the current tree.
std::vector<zemImportBlock*> zemImportPageGroup::AddPage(zemPageClassInfo* info, zemSetupData* own,
                                                         zemSetupData* source, bool inCurrentTree)
{
    zemPageFactory factory = info->GetFactory();
    zemBasePage* page = factory ? factory() : nullptr;
    auto* part = dynamic_cast<zemImportBlock*>(page);
    // Only the current tree refuses barred pages, since only its parts are written to; a source
    // may still show them. The page can be null here, which the delete below allows.
    if (!part || (inCurrentTree && IsPageBarred(own, info->GetPageNumber())))
    {
        delete page;
        info->Release();
        return {};
    }
    page->SetClassInfo(info);
    page->SetUnit(zemImportUnit(own));
    // The page keeps pointing at its record: the group releases it last.
    m_records.push_back(info);
    // The windows and setups must be in place before AddToImportTree runs further down, as the
    // part may need them to build its entry.
    part->SetWindows(GetDialog(), GetTree());
    if (auto* importable = dynamic_cast<zemImportSetupPage*>(part))
    {
        importable->SetTargetSetup(own);
        if (source)
            importable->SetSourceSetup(source);
    }
    std::vector<zemImportBlock*> parts{part};
    for (zemImportBlock* sub : part->AddToImportTree(GetTreeItem(), inCurrentTree))
        parts.push_back(sub);
    return parts;
}

std::vector<zemImportBlock*> zemImportGeneral::AddToImportTree(const wxTreeItemId& parent, bool inCurrentTree)
{
    // The pages are put under GetTreeItem(), so the folder's own entry has to be made first.
    AppendEntry(parent, zemTranslate("General"));
    zemMainCallback* host = zemGetMainCallback();
    zemFlowComputer* unit = zemImportUnit(m_own);
    const unsigned int rights = host ? host->GetUserRights() : 0;
    // A setup without a unit is treated as offline, with no security switches set; without a host
    // the user has no rights. The list of pages is chosen from these three values.
    const bool offline = !unit || unit->IsOffline();
    const uint8_t switches = unit ? unit->GetSecuritySwitches() : 0;
    std::vector<zemImportBlock*> parts;
    for (const zemGeneralPageEntry& entry : zemGeneralPageEntries(rights, offline, switches))
    {
        zemPageClassInfo* info =
            CPageClassInfo::Create(entry.pageNumber, zemFindPageFactory(entry.className), entry.className,
                                   zemTranslate(entry.title), zemResourceBitmap(entry.icon), wxString(), 0, false);
        // These pages get no source here, because the folder has none of its own to pass on.
        for (zemImportBlock* part : AddPage(info, m_own, nullptr, inCurrentTree))
            parts.push_back(part);
    }
    return parts;
}

// --- streams -----------------------------------------------------------------

std::vector<zemImportBlock*> zemImportStream::AddToImportTree(const wxTreeItemId& parent, bool inCurrentTree)
{
    // The type comes from the effective reference but the number from the own one. Once a source
    // is attached, an entry built again shows the dropped stream's type under the number of the
    // stream it will replace.
    const int type = PresetInt(m_effective->setup, "id_spv_stream_type", m_effective->index);
    AppendEntry(parent, wxString::Format(zemTranslate("Stream %d: %s"), m_own.index + 1,
                                         zemFlowComputer::GetStreamTypeName(uint8_t(type))));
    std::vector<zemImportBlock*> parts;
    m_barred = inCurrentTree && IsStreamBarred(m_own.setup, m_own.index);
    // A stream of type 0, or a barred one, keeps its entry but gets no pages. Since m_barred stays
    // set, AttachSource refuses drops on it later.
    if (type == 0 || m_barred)
        return parts;
    const int s = m_effective->index;
    // Every import page, whatever the selections: a dropped stream may need a
    // page this setup's folder hides now (GPA 2145 for another relative
    // density source). The selections only decide which entries start checked.
    zemFlowComputer* unit = zemImportUnit(m_effective->setup);
    zemFCIdManager* ids = unit ? unit->GetIdManager() : nullptr;
    // Each selection is read by id number for this stream's element; a missing dictionary, id or
    // value reads as 0.
    const zemStreamPageNeeds needs = zemStreamPagesNeeded(zemReadStreamSelections([&](uint16_t number) -> uint16_t {
        zemIdValue* value = ids ? PresetValueNow(m_effective->setup, ids->FindById(number, uint16_t(s))) : nullptr;
        return value ? value->GetUShort() : 0;
    }));
    for (const zemStreamPageEntry& page : zemStreamPageEntries)
    {
        zemPageClassInfo* info = CPageClassInfo::Create(
            int(zemStreamPageNumber(s, page.code)), zemFindPageFactory(page.className), page.className,
            zemTranslate(page.title), zemResourceBitmap(page.icon), wxString(), s, zemIsStreamPageHidden(page, needs));
        // The page always writes to the own setup, and is given the source setup only when a
        // stream has been dropped here.
        for (zemImportBlock* part : AddPage(info, m_own.setup, HasSource() ? m_source.setup : nullptr, inCurrentTree))
            parts.push_back(part);
    }
    return parts;
}

// Copies the dragged stream's reference and keeps no pointer to the part itself.
// zemImportStreams::AttachSource relies on this when it passes a part that lives only for the
// length of the call.
bool zemImportStream::AttachSource(zemImportBlock* dragged, wxWindow*)
{
    auto* other = dynamic_cast<zemImportStream*>(dragged);
    if (!other || m_barred)
        return false;
    m_source = other->m_own;
    m_effective = &m_source;
    return true;
}

// Replaces the counter presets of stream "to" in the target with those of stream "from" in the
// source. Entries of other streams stay. When the source has no table nothing is touched, so the
// target keeps what it had for that stream.
void zemImportStream::CopyCounterPresets(zemSetupData* source, int from, zemSetupData* target, int to)
{
    zemAdditionalDataBlock* sourcePresets = zemFindCounterPresets(source);
    if (!sourcePresets || !target)
        return;
    zemAdditionalDataBlock* targetPresets = zemFindCounterPresets(target);
    if (!targetPresets)
    {
        // The target has no table yet, so one is made and marked as holding counters before the
        // setup takes it. If there is no free slot, AddNewBlock deletes it and the presets are
        // skipped without failing the import.
        targetPresets = dynamic_cast<zemAdditionalDataBlock*>(target->CreateBlock(TAG_ADDD));
        if (!targetPresets)
            return;
        targetPresets->SetDataType(zemAdditionalDataBlock::TYPE_COUNTERS);
        if (!AddNewBlock(target, targetPresets))
            return;
    }
    auto& entries = targetPresets->GetCounters();
    // Runs from the end because erasing moves the later entries down; going forward would skip the
    // one after each erased entry. An empty list never enters the loop.
    for (size_t i = entries.size(); i-- > 0;)
    {
        zemIdType* id = entries[i]->id;
        if (id && id->IsElement() && id->GetElementIndex() == to)
            entries.erase(entries.begin() + long(i));
    }
    for (const auto& entry : sourcePresets->GetCounters())
    {
        zemIdType* id = entry->id;
        if (!id || !id->IsElement() || id->GetElementIndex() != from)
            continue;
        auto copy = std::make_unique<zemIdValuePair>();
        // The copy names the same counter but for the target's stream, so the element index is the
        // only part of the id that changes.
        copy->id = zemIdType::SelectElement(id, uint16_t(to));
        copy->value = entry->value;
        copy->set = entry->set;
        entries.push_back(std::move(copy));
    }
}

// Copies the source stream's presets into the working values of the own stream. It needs a preset
// block on both sides, and both streams must have index 0.
bool zemImportStream::Import()
{
    zemPresetDataBlock* own = Presets(m_own.setup);
    zemPresetDataBlock* source = Presets(m_source.setup);
    if (!own || !source || m_own.index != 0 || m_source.index != 0)
        return false;
    // Both lists are built from the own block, so position j is the same preset in each. The
    // source is then asked for its value by the own id; where it has none, the current value
    // stays.
    const std::vector<zemIdType*> from = zemPresetStreamIds(own, m_source.index);
    const std::vector<zemIdType*> to = zemPresetStreamIds(own, m_own.index);
    for (size_t j = 0; j < from.size() && j < to.size(); ++j)
        if (zemIdValue* value = source->GetValue(from[j]))
            to[j]->GetValue()->CopyFrom(*value);
    CopyCounterPresets(m_source.setup, m_source.index, m_own.setup, m_own.index);
    // This reads the setup, so it has to follow the copying of the values.
    if (zemFlowComputer* unit = zemImportUnit(m_own.setup))
        unit->SetMachineTypeFromSetup();
    return true;
}

// A single stream matches the folder only while the folder has no streams beneath it; otherwise it
// has to be dropped on one of them. Another streams folder matches in either case. A barred folder
// matches nothing.
bool zemImportStreams::IsSameAs(zemImportBlock* other)
{
    if (!other || m_barred)
        return false;
    if (other->GetClassName() == "zemImportStream")
        return !GetTree() || !GetTree()->HasChildren(GetTreeItem());
    return other->GetClassName() == GetClassName();
}

std::vector<zemImportBlock*> zemImportStreams::AddToImportTree(const wxTreeItemId& parent, bool inCurrentTree)
{
    AppendEntry(parent, zemTranslate("Streams"));
    // The count comes from the source once one is attached, so the folder then shows as many
    // streams as the import will bring.
    const int count = PresetInt(Effective(), "id_tpv_num_streams");
    std::vector<zemImportBlock*> parts;
    // A unit without streams would take a dropped stream as stream 1.
    for (int b = 0; inCurrentTree && b < std::max(count, 1) && !m_barred; ++b)
        m_barred = IsStreamBarred(m_own, b);
    if (m_barred)
        return parts;
    for (int b = 0; b < count; ++b)
    {
        auto* stream = new zemImportStream(m_own, b);
        stream->SetWindows(GetDialog(), GetTree());
        parts.push_back(stream);
        for (zemImportBlock* sub : stream->AddToImportTree(GetTreeItem(), inCurrentTree))
            parts.push_back(sub);
    }
    return parts;
}

// A dropped folder becomes the source of this one and discards single streams added before. A
// dropped single stream instead gets a new part of its own, and this folder's source is left
// alone.
bool zemImportStreams::AttachSource(zemImportBlock* dragged, wxWindow*)
{
    if (m_barred)
        return false;
    if (auto* group = dynamic_cast<zemImportStreams*>(dragged))
    {
        m_added.clear();
        m_source = group->m_own;
        m_hasSource = true;
        return true;
    }
    auto* stream = dynamic_cast<zemImportStream*>(dragged);
    if (!stream)
        return false;
    zemFlowComputer* unit = zemImportUnit(m_own);
    const int streams = unit ? unit->GetStreamCount() : 0;
    // Allows one stream in total. With no streams and none added, 0 + 0 + 1 is 1 and the drop is
    // taken; a second drop gives 0 + 1 + 1 = 2 and is refused, as is a first drop on a unit that
    // already has a stream.
    if (streams + int(m_added.size()) + 1 > 1)
        return false;
    m_added.push_back(stream->GetOwn());
    const int index = GetTree() ? int(GetTree()->GetChildrenCount(GetTreeItem(), false)) : 0;
    auto* added = new zemImportStream(m_own, index);
    added->SetWindows(GetDialog(), GetTree());
    // A stand-alone copy of the dragged stream's reference is enough here, since AttachSource
    // reads only that and does not keep the pointer.
    zemImportStream from(stream->GetOwn().setup, stream->GetOwn().index);
    added->AttachSource(&from, nullptr);
    // The dialog takes the new part and marks it as chosen. Without a dialog nobody would hold it,
    // so it is deleted.
    if (GetDialog())
        GetDialog()->MarkBlock(this, added, dragged->GetColour());
    else
        delete added;
    // False even though the stream was taken: the new part carries the source, and the folder
    // itself has gained none.
    return false;
}

// Brings over the source's stream count and first stream, then appends the added streams and
// stores the new total. Failure in the middle leaves copied values behind, which the dialog undoes
// by restoring the setup.
bool zemImportStreams::Import()
{
    zemFlowComputer* unit = zemImportUnit(m_own);
    zemFCIdManager* ids = unit ? unit->GetIdManager() : nullptr;
    zemPresetDataBlock* own = Presets(m_own);
    zemPresetDataBlock* source = Presets(m_source);
    if (!ids || !own || !source)
        return false;
    zemIdType* streamCount = ids->FindByName("id_tpv_num_streams", false);
    zemIdValue* sourceCount = source->GetValue(streamCount);
    int count = sourceCount ? sourceCount->GetInt() : 0;
    const std::vector<zemIdType*> first = zemPresetStreamIds(own, 0);
    for (zemIdType* id : first)
        if (zemIdValue* value = source->GetValue(id))
            id->GetValue()->CopyFrom(*value);
    for (const zemImportRef& added : m_added)
    {
        zemPresetDataBlock* addedPresets = Presets(added.setup);
        if (!addedPresets || added.index != 0)
            return false;
        // The next free stream is the one numbered by the count so far. With a source count of 0
        // the first added stream goes to stream 0 and the count becomes 1; with a count of 1 there
        // are no ids for stream 1 and the import fails.
        const std::vector<zemIdType*> to = zemPresetStreamIds(own, count);
        if (to.empty())
            return false;
        for (size_t j = 0; j < first.size() && j < to.size(); ++j)
            if (zemIdValue* value = addedPresets->GetValue(first[j]))
                to[j]->GetValue()->CopyFrom(*value);
        zemImportStream::CopyCounterPresets(added.setup, 0, m_own, count);
        ++count;
    }
    // Written last, so that the total includes the added streams.
    if (streamCount && !zemIdType::IsEmptyId(streamCount))
        streamCount->GetValue()->SetInt(count);
    unit->SetMachineTypeFromSetup();
    return true;
}

// --- logs --------------------------------------------------------------------

std::vector<zemImportBlock*> zemImportLogging::AddToImportTree(const wxTreeItemId& parent, bool inCurrentTree)
{
    AppendEntry(parent, zemTranslate("Logging"));
    std::vector<zemImportBlock*> parts;
    std::vector<int> numbers;
    // The current tree lists every slot, free ones included, so that a log can be dropped on an
    // empty slot. A source lists only the logs it has. Without a unit 60 slots are shown.
    if (inCurrentTree)
    {
        if (IsPageBarred(m_own, LOGGING_PAGE))
            return parts;
        zemFlowComputer* unit = zemImportUnit(m_own);
        const int slots = unit ? unit->GetMaxLogCount() : 60;
        for (int i = 0; i < slots; ++i)
            numbers.push_back(i);
    }
    else
    {
        for (zemSetupBlock* block : m_own ? m_own->FindBlocks({TAG_LOGS}) : std::vector<zemSetupBlock*>())
            if (auto* log = dynamic_cast<zemLogBlock*>(block))
                numbers.push_back(log->reference);
    }
    for (int number : numbers)
    {
        auto* log = new zemImportLog(m_own, number);
        log->SetWindows(GetDialog(), GetTree());
        parts.push_back(log);
        // The result can be dropped because a log never has parts beneath it.
        log->AddToImportTree(GetTreeItem(), inCurrentTree);
    }
    return parts;
}

std::vector<zemImportBlock*> zemImportLog::AddToImportTree(const wxTreeItemId& parent, bool)
{
    // A log without a name keeps its number.
    wxString label = wxString::Format(zemTranslate("Log (SD) %d"), m_own.index + 1);
    zemLogBlock* log = zemFindLog(m_effective->setup, m_effective->index);
    if (log && !log->setupName.empty())
        label = log->setupName;
    AppendEntry(parent, label);
    return {};
}

// Asks for the new name, starting from the dragged log's, and for the index change. Options and
// source are stored only after OK, so Cancel leaves an earlier drop on this slot as it was.
bool zemImportLog::AttachSource(zemImportBlock* dragged, wxWindow* window)
{
    auto* other = dynamic_cast<zemImportLog*>(dragged);
    zemLogBlock* log = other ? zemFindLog(other->m_own.setup, other->m_own.index) : nullptr;
    if (!log)
        return false;
    zemImportLogDialog dialog(window, log->setupName);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    SetOptions(dialog.GetLogName(), dialog.GetIndexChange());
    SetSource(other->m_own);
    return true;
}

// Overwrites the log in the own slot, or makes one there, and then adjusts what refers to it
// elsewhere in the setup. The old name and ids must be saved before the copy, as they are needed
// to find and map those references.
bool zemImportLog::Import()
{
    zemLogBlock* source = zemFindLog(m_source.setup, m_source.index);
    if (!source || !m_own.setup)
        return false;
    zemLogBlock* target = zemFindLog(m_own.setup, m_own.index);
    if (!target)
    {
        target = dynamic_cast<zemLogBlock*>(m_own.setup->CreateBlock(TAG_LOGS));
        if (!AddNewBlock(m_own.setup, target))
            return false;
        // The log rows that named the free slot named no log: they still name none.
        std::vector<int> numbers(zemFlowComputer::MAX_LOG_COUNT);
        // Each slot maps to itself except the one just filled, which maps to -1, meaning no log.
        // For slot 2 the list starts 0, 1, -1, 3.
        std::iota(numbers.begin(), numbers.end(), 0);
        if (m_own.index >= 0 && m_own.index < zemFlowComputer::MAX_LOG_COUNT)
            numbers[size_t(m_own.index)] = -1;
        zemListChange slots;
        slots.move = zemListMove::FromTargets(numbers, numbers.size());
        zemFollowListChanges(*m_own.setup, {slots});
    }
    // A sheet that reads the log by its name keeps reading the ids it read.
    zemListChange ids;
    ids.list = zemListChange::List::LogIds;
    ids.name = target->setupName;
    const std::vector<zemIdReference> before = target->ids;
    // Names can occur twice. Only when a lookup by the old name finds this very log do sheets
    // using that name read it, so only then are they adjusted.
    const bool first = zemFindLogNamed(m_own.setup, ids.name) == target;
    // Copies just the shared base part, leaving the rest of the target block as it is.
    static_cast<zemLogDataInfo&>(*target) = static_cast<const zemLogDataInfo&>(*source);
    // Set after the copy so that the log stays in its own slot, whichever slot the source used.
    target->reference = uint16_t(m_own.index);
    if (!m_name.empty())
        target->setupName = m_name;
    zemFlowComputer* unit = zemImportUnit(m_own.setup);
    // Points every id at the chosen element, so picking "3" in the dialog gives index 2 here; -1
    // keeps the ids as copied.
    if (m_indexChange != -1 && unit && unit->GetIdManager())
        for (zemIdReference& id : target->ids)
            id = zemIdReference::ForElement(id, uint16_t(m_indexChange), *unit->GetIdManager());
    if (first)
    {
        // Compares the saved ids with the final ones, so it must come after the index change.
        ids.move = zemListMove::ByValue(before, target->ids);
        ids.ids = target->ids;
        zemFollowListChanges(*m_own.setup, {ids});
    }
    return true;
}

// --- id reports and languages --------------------------------------------------

std::vector<zemImportBlock*> zemImportIdReport::AddToImportTree(const wxTreeItemId& parent, bool)
{
    zemActiveDataReportBlock* report = zemFindReport(m_effective->setup, m_effective->index);
    AppendEntry(parent, report ? report->setupName : zemTranslate("Undefined!"));
    return {};
}

// The cast accepts any named part; comparing class names then limits the drop to the same kind, so
// that Import can look up the index it receives in the right list.
bool zemImportNamedPart::AttachSource(zemImportBlock* dragged, wxWindow*)
{
    auto* other = dynamic_cast<zemImportNamedPart*>(dragged);
    if (!other || other->GetClassName() != GetClassName())
        return false;
    m_source = other->m_own;
    m_effective = &m_source;
    return true;
}

bool zemImportIdReport::Import()
{
    zemActiveDataReportBlock* source = zemFindReport(m_source.setup, m_source.index);
    if (!source || !m_own.setup)
        return false;
    // An own index of -1 finds nothing, which is how a part for a new report arrives at the
    // creation below.
    zemActiveDataReportBlock* target = zemFindReport(m_own.setup, m_own.index);
    if (!target)
    {
        target = dynamic_cast<zemActiveDataReportBlock*>(m_own.setup->CreateBlock(TAG_ACTD));
        // A part for a new report makes one on every import: after a failed
        // OK the setup is restored without it.
        if (!AddNewBlock(m_own.setup, target))
            return false;
    }
    // A name given for the part wins; without one the report takes the source's name.
    target->setupName = m_own.name.empty() ? source->setupName : m_own.name;
    // The ids are taken by number from the own dictionary: a loaded file's
    // custom ids go when the open setup's are registered again.
    zemFlowComputer* unit = zemImportUnit(m_own.setup);
    zemFCIdManager* ids = unit ? unit->GetIdManager() : nullptr;
    target->ids.clear();
    for (zemIdType* id : source->ids)
    {
        zemIdType* mine = ids ? zemIdReference(id).GetId(*ids) : id;
        // An id the own dictionary does not know is left out, so the report may end up shorter
        // than its source.
        if (zemIdType::IsEmptyId(mine))
            continue;
        if (m_own.indexChange != -1)
            mine = zemIdType::SelectElement(mine, uint16_t(m_own.indexChange));
        target->ids.push_back(mine);
    }
    return true;
}

std::vector<zemImportBlock*> zemImportLanguage::AddToImportTree(const wxTreeItemId& parent, bool)
{
    const std::vector<zemTextBlock*> languages = zemImportLanguages(m_effective->setup);
    const int index = m_effective->index;
    AppendEntry(parent, index >= 0 && size_t(index) < languages.size() ? languages[size_t(index)]->GetLanguageName()
                                                                       : zemTranslate("Undefined!"));
    return {};
}

// Copies a language's name and built-in texts over an existing language, or into a new one when
// the own index is -1.
bool zemImportLanguage::Import()
{
    const std::vector<zemTextBlock*> sources = zemImportLanguages(m_source.setup);
    if (m_source.index < 0 || size_t(m_source.index) >= sources.size() || !m_own.setup)
        return false;
    zemTextBlock* source = sources[size_t(m_source.index)];
    zemTextBlock* target = nullptr;
    if (m_own.index == -1)
    {
        target = dynamic_cast<zemTextBlock*>(m_own.setup->CreateBlock(TAG_LANG));
        if (!AddNewBlock(m_own.setup, target))
            return false;
    }
    else
    {
        const std::vector<zemTextBlock*> targets = zemImportLanguages(m_own.setup);
        // The cast turns a negative index into a very large one, so this single test refuses both
        // ends of the range.
        if (size_t(m_own.index) >= targets.size())
            return false;
        target = targets[size_t(m_own.index)];
    }
    target->SetLanguageName(m_own.name.empty() ? source->GetLanguageName() : m_own.name);
    // Cleared first because empty source texts are skipped below; otherwise the old language's
    // wording would remain in those places.
    target->ClearTexts();
    // Text ids start at 1, and only those up to the last built-in text are copied.
    for (uint32_t textId = 1; textId <= LAST_BUILT_IN_TEXT; ++textId)
    {
        const wxString text = source->GetText(textId);
        if (!text.empty())
            target->SetText(textId, text);
    }
    return true;
}

// --- option dialogs ------------------------------------------------------------

zemImportNameDialog::zemImportNameDialog(wxWindow* parent, const wxString& caption, const wxString& nameLabel,
                                         const wxString& name, int shift)
    : wxDialog(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_shift(shift)
{
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    grid->AddGrowableCol(1, 1);
    grid->Add(RightLabel(this, nameLabel), 0, wxEXPAND);
    m_nameCtrl = new wxTextCtrl(this, wxID_ANY, name);
    grid->Add(m_nameCtrl, 1, wxEXPAND);
    grid->Add(RightLabel(this, zemTranslate("Change ID Indexes:")), 0, wxEXPAND);
    m_indexCtrl = zemImportIndexChoice(this, shift);
    grid->Add(m_indexCtrl, 1, wxEXPAND);
    zemLayOutImportOptions(this, grid);
}

// Runs when the user presses OK and stores the entries, so the getters give the user's choice only
// after the dialog has closed with OK. The index is read with the shift the list was built with.
bool zemImportNameDialog::Validate()
{
    if (!wxDialog::Validate())
        return false;
    m_name = m_nameCtrl->GetValue();
    m_indexChange = zemImportChosenIndex(m_indexCtrl, m_shift);
    return true;
}

zemImportLogDialog::zemImportLogDialog(wxWindow* parent, const wxString& name)
    : zemImportNameDialog(parent, zemTranslate("Change Log Options..."), zemTranslate("Log Name:"), name, 0)
{
}

zemImportChangeIndexDlg::zemImportChangeIndexDlg(wxWindow* parent, const wxString& title)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    grid->AddGrowableCol(1, 1);
    grid->Add(RightLabel(this, zemTranslate("Change ID Indexes:")), 0, wxEXPAND);
    // This dialog's entries count from 0 for "No Change".
    m_indexCtrl = zemImportIndexChoice(this, 1);
    grid->Add(m_indexCtrl, 1, wxEXPAND);
    zemLayOutImportOptions(this, grid);
}

// Takes the choice over on OK, undoing the shift of 1 so that callers get -1 for no change, just
// as from the name dialog.
bool zemImportChangeIndexDlg::Validate()
{
    if (!wxDialog::Validate())
        return false;
    m_indexChange = zemImportChosenIndex(m_indexCtrl, 1);
    return true;
}
