/*
 * Shows, stores, prints and imports the start values of a unit's counters. The rows come from
 * looking up composed id names in the unit's dictionary, once per page, and each row joins an id
 * to its text field and check box. Extract fills the fields from the setup's preset block,
 * Validate checks their text, and Store writes every row back, making the block if there is none.
 * Import copies entries from a source setup's block and needs no controls. The setup worked on is
 * the one given to SetTargetSetup, or else the unit's own.
 */
#include "pages/logging/zemPresetCounterPage.h"

#include <memory>

#include <wx/checkbox.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

#include "common/html/zemHtmlStaticText.h"
#include "common/plugin/zemPageClassInfo.h"
#include "common/threads/zemMessageSeam.h"
#include "common/widgets/zemAutoLayoutWnd.h"
#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdFormat.h"
#include "ids/zemIdType.h"
#include "report/zemReport.h"
#include "setup/zemAdditionalDataBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "ui/import/zemImportParts.h"
#include "ui/page/zemGenericPageRules.h"
#include "unit/zemFlowComputer.h"

const zemCounterState zemCounterStates[zemCOUNTER_STATE_COUNT] = {
    {"Positive Unhaltable", "pos_uV_"},   {"Positive Normal", "pos_nV_"},       {"Positive Error", "pos_eV_"},
    {"Positive Maintenance", "pos_mmV_"}, {"Negative Unhaltable", "neg_uV_"},   {"Negative Normal", "neg_nV_"},
    {"Negative Error", "neg_eV_"},        {"Negative Maintenance", "neg_mmV_"},
};

const char* const zemCounterQuantities[zemCOUNTER_QUANTITY_COUNT] = {"pulses", "line", "monitor", "bc", "bc_pt",
                                                                     "N",      "E",    "co2",     "M",  "Mc"};

namespace
{
const uint32_t TAG_ADDD = zemMakeTag("ADDD");
// The cast comes before the shift because moving a 32-bit value by 32 bits is undefined; the
// result is 0x2FF1000000000000.
constexpr uint64_t STREAM_KIND_BITS = uint64_t(0x2FF10000) << 32;

// Linear search by id reference. The block keeps ownership of the item; since items sit behind
// unique_ptr, the pointer stays good when the list grows.
zemIdValuePair* FindItem(zemAdditionalDataBlock* block, zemIdType* id)
{
    for (const auto& item : block->GetCounters())
        if (item->id == zemIdReference(id))
            return item.get();
    return nullptr;
}

// Reuses the entry an id already has, so storing twice updates the preset instead of adding a
// second one for the same id.
zemIdValuePair* TakeItem(zemAdditionalDataBlock* block, zemIdType* id)
{
    if (zemIdValuePair* item = FindItem(block, id))
        return item;
    block->GetCounters().push_back(std::make_unique<zemIdValuePair>());
    block->GetCounters().back()->id = zemIdReference(id);
    return block->GetCounters().back().get();
}

// The setup's counter-preset block, made and added when it has none; null
// when the setup has no room for another block.
zemAdditionalDataBlock* FindOrAddPresets(zemSetupData* setup)
{
    if (zemAdditionalDataBlock* block = zemFindCounterPresets(setup))
        return block;
    if (!setup)
        return nullptr;
    auto* block = dynamic_cast<zemAdditionalDataBlock*>(setup->CreateBlock(TAG_ADDD));
    if (!block)
        return nullptr;
    block->SetDataType(zemAdditionalDataBlock::TYPE_COUNTERS);
    if (!setup->AddBlock(block))
    {
        // A block the setup refuses still belongs to this function, so it is freed here; after a
        // successful AddBlock it must not be.
        delete block;
        return nullptr;
    }
    return block;
}

// Formats zero by the id's own rules, so an untouched field looks like one filled by Extract.
wxString ZeroText(zemIdType* id)
{
    zemIdValue zero;
    zero.SetDouble(0);
    return zemIdFormat::FormatValue(*id, &zero);
}

wxString GroupTitle(const zemCounterSlot& counter)
{
    return zemTranslate(zemCounterStates[counter.state].title);
}
} // namespace

bool zemCounterShown(uint64_t flags, uint64_t include)
{
    // An id with only bit 48 set is hidden under a mask of 0 and shown once the mask has bit 48
    // too; an id with none of the kind bits passes at the first test.
    return !(flags & STREAM_KIND_BITS) || (flags & include);
}

std::vector<zemCounterSlot> zemCollectCounters(zemFCIdManager& ids, const wxString& metricPrefix,
                                               const wxString& metricSuffix, const wxString& imperialPrefix,
                                               const wxString& imperialSuffix, uint64_t include)
{
    std::vector<zemCounterSlot> counters;
    for (bool imperial : {false, true})
        for (int state = 0; state < zemCOUNTER_STATE_COUNT; ++state)
            for (const char* quantity : zemCounterQuantities)
            {
                // For the stream page the first name is "id_sbv_metric_ctr_" + "pos_uV_" +
                // "pulses". Two unit systems, eight states and ten quantities give 160 names to
                // try.
                const wxString name = (imperial ? imperialPrefix : metricPrefix) + zemCounterStates[state].code +
                                      quantity + (imperial ? imperialSuffix : metricSuffix);
                zemIdType* id = ids.FindByName(name, true);
                // The empty test has to come first, as GetFlags is called on the id that was
                // found.
                if (zemIdType::IsEmptyId(id) || !zemCounterShown(id->GetFlags(), include))
                    continue;
                counters.push_back({id, state, imperial});
            }
    return counters;
}

// --- page ---------------------------------------------------------------------

zemPresetCounterPage::~zemPresetCounterPage() {}

const std::vector<zemPresetCounterPage::Row>& zemPresetCounterPage::Counters()
{
    // The flag, not an empty list, marks the work as done, so a dictionary without matches is
    // searched once. Building again would also add the rows twice and leave the new ones without
    // windows.
    if (m_haveRows)
        return m_rows;
    // Set before the unit is looked at, so the page needs its unit before the first call;
    // otherwise the list stays empty.
    m_haveRows = true;
    zemFCIdManager* ids = GetUnit() ? GetUnit()->GetIdManager() : nullptr;
    if (!ids)
        return m_rows;
    uint64_t include = 0;
    GetCounterFilter(include, nullptr);
    for (const zemCounterSlot& counter : zemCollectCounters(*ids, GetMetricPrefix(), GetMetricSuffix(),
                                                            GetImperialPrefix(), GetImperialSuffix(), include))
    {
        Row row;
        row.counter = counter;
        m_rows.push_back(row);
    }
    return m_rows;
}

// A setup given by SetTargetSetup wins over the unit's. Null when there is neither, which
// FindOrAddPresets turns into a null block.
zemSetupData* zemPresetCounterPage::Target()
{
    return m_target ? m_target : (GetUnit() ? GetUnit()->GetSetupData() : nullptr);
}

void zemPresetCounterPage::CreateControls()
{
    // Called to fill m_rows, which the loops below walk. They keep window pointers in those rows,
    // so the list must not be rebuilt afterwards.
    Counters();
    auto* notebook = new wxNotebook(this, wxID_ANY);
    for (bool imperial : {false, true})
    {
        auto* tab = new zemAutoLayoutWnd(notebook, wxID_ANY);
        // GTK has no notebook theme colour to ask for: the page's background
        // serves, and the labels drawn by us match it.
        tab->SetBackgroundColour(GetBackgroundColour());
        // Four columns put the eight states in two lines, the positive ones (0 to 3) above the
        // negative ones (4 to 7).
        auto* outer = new wxFlexGridSizer(4, 5, 5);
        for (int state = 0; state < zemCOUNTER_STATE_COUNT; ++state)
        {
            auto* box = new wxStaticBoxSizer(wxVERTICAL, tab, zemTranslate(zemCounterStates[state].title));
            wxWindow* boxWindow = box->GetStaticBox();
            // The four columns are name, value, check box and units. Each row must add exactly
            // four items in that order, or all later rows shift sideways.
            auto* inner = new wxFlexGridSizer(4, 5, 5);
            // Each of the 16 boxes picks its own rows out of the full list. The reference matters:
            // the windows made here are kept in m_rows for Extract, Validate, Store and Print.
            for (Row& row : m_rows)
            {
                if (row.counter.imperial != imperial || row.counter.state != state)
                    continue;
                zemIdType* id = row.counter.id;
                // Names and unit texts carry markup (m<sup>3</sup>).
                // Centred on their fields rather than stretched, which would show
                // the labels' own background as a box.
                auto* name = new zemHtmlStaticText(boxWindow, wxID_ANY, zemIdFormat::GetFullName(*id),
                                                   wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT);
                name->SetBackgroundColour(tab->GetBackgroundColour());
                inner->Add(name, 1, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
                row.value = new wxTextCtrl(boxWindow, wxID_ANY, ZeroText(id));
                // A counter holds up to 15 digits; the field stays that wide in a small window.
                row.value->SetMinSize(row.value->GetSizeFromTextSize(row.value->GetTextExtent("000000000000000")));
                inner->Add(row.value, 1, wxEXPAND);
                row.set = new wxCheckBox(boxWindow, wxID_ANY, wxString());
                inner->Add(row.set, 1, wxALIGN_CENTER_VERTICAL);
                auto* units = new zemHtmlStaticText(boxWindow, wxID_ANY, zemIdFormat::GetUnitText(*id));
                units->SetBackgroundColour(tab->GetBackgroundColour());
                inner->Add(units, 1, wxALIGN_CENTER_VERTICAL);
            }
            box->Add(inner, 1, wxEXPAND | wxALL, 10);
            outer->Add(box, 1, wxEXPAND);
        }
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(outer, 1, wxEXPAND | wxALL, 5);
        tab->SetSizer(sizer);
        notebook->AddPage(tab, zemTranslate(imperial ? "Imperial" : "Metric"));
    }
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(notebook, 1, wxEXPAND);
    SetSizer(sizer);
}

// Only rows with an entry in the block are touched; the others keep what their field shows, which
// is zero on a fresh page.
void zemPresetCounterPage::Extract()
{
    zemAdditionalDataBlock* block = zemFindCounterPresets(Target());
    if (!block)
        return;
    for (Row& row : m_rows)
        if (zemIdValuePair* item = FindItem(block, row.counter.id))
        {
            if (row.set)
                row.set->SetValue(item->set);
            if (row.value)
                row.shown.Show(row.value, item->value.GetDouble(),
                               zemIdFormat::FormatValue(*row.counter.id, &item->value));
        }
}

// Stops at the first field that does not parse and puts the focus there, so the user meets one
// message at a time. Rows without a field pass.
bool zemPresetCounterPage::Validate()
{
    for (Row& row : m_rows)
    {
        double value = 0;
        if (row.value && !zemNumberText::Parse(row.value->GetValue(), &value))
        {
            zemMessageBox(zemTranslate("Please enter a valid number!"), wxMessageBoxCaptionStr, wxOK | wxCENTRE, this);
            row.value->SetFocus();
            return false;
        }
    }
    return true;
}

void zemPresetCounterPage::Store()
{
    // Leaving on an empty list also keeps a page with no counters from adding an empty preset
    // block to the setup.
    if (IsReadOnly() || m_rows.empty())
        return;
    zemAdditionalDataBlock* block = FindOrAddPresets(Target());
    if (!block)
    {
        // Regression: the values went into a block the setup never took, and were lost.
        zemMessageBox(zemTranslate("The setup has no room for the preset counters; they were not stored."),
                      wxMessageBoxCaptionStr, wxOK | wxICON_ERROR | wxCENTRE, this);
        return;
    }
    // Every row gets an entry, ticked or not, so clearing a check box is stored as well and the
    // value beside it is kept.
    for (Row& row : m_rows)
    {
        zemIdValuePair* item = TakeItem(block, row.counter.id);
        item->set = row.set && row.set->GetValue();
        double value = 0;
        // Text that does not parse counts as 0 here without a message; telling the user is
        // Validate's part, so it belongs before Store.
        if (!row.value || !zemNumberText::Parse(row.value->GetValue(), &value))
            value = 0;
        item->value.SetDouble(row.value ? row.shown.Read(row.value, value) : value);
    }
}

// Prints what the fields hold at the moment, not what the setup has stored. A row without windows
// prints a formatted zero and an empty box.
void zemPresetCounterPage::Print(zemReport* report, wxProgressDialog*)
{
    if (!report)
        return;
    report->PushFont(wxString(), 2);
    report->BeginTable(*wxWHITE, 0);
    auto cells = [report](std::initializer_list<wxString> texts) {
        report->BeginRow(*wxWHITE);
        for (const wxString& text : texts)
        {
            report->BeginCell(*wxWHITE);
            report->AddText(text);
            report->EndCell();
        }
        report->EndRow();
    };
    cells({" ", zemTranslate("Name:"), zemTranslate("Value:"), zemTranslate("Units:"), zemTranslate("Set:"), " "});
    wxString group;
    for (const Row& row : m_rows)
    {
        const wxString title = GroupTitle(row.counter);
        // Rows arrive sorted by unit system and state, so a change of title is enough to start a
        // new group. Metric and imperial groups bear the same titles; the units column tells them
        // apart.
        if (title != group)
        {
            group = title;
            report->BeginRow(*wxWHITE);
            report->BeginCell(*wxWHITE);
            report->AddText(title);
            report->EndCell();
            report->BeginCell(*wxWHITE, 5);
            report->AddText(" ");
            report->EndCell();
            report->EndRow();
        }
        zemIdType* id = row.counter.id;
        cells({" ", zemIdFormat::GetFullName(*id), row.value ? row.value->GetValue() : ZeroText(id),
               zemIdFormat::GetUnitText(*id), row.set && row.set->GetValue() ? "[X]" : "[ ]", " "});
    }
    report->EndTable();
    report->AddText(" ");
    report->AddLineBreak();
    report->PopFont();
}

// --- import -------------------------------------------------------------------

wxString zemPresetCounterPage::GetClassName()
{
    return GetClassInfo() ? GetClassInfo()->GetClassName() : wxString();
}

// Drops the element chosen for an earlier target, so it has to be called before AttachSource, or
// the user's choice is lost and Import copies to the same elements.
void zemPresetCounterPage::SetTargetSetup(zemSetupData* setup)
{
    m_target = setup;
    m_indexChange = -1;
}

// Takes only a page of the same class name. On a mismatch or a cancelled dialog it returns false
// and leaves the recorded source as it was.
bool zemPresetCounterPage::AttachSource(zemImportBlock* dragged, wxWindow* window)
{
    auto* source = dynamic_cast<zemPresetCounterPage*>(dragged);
    if (!source || !IsSameAs(dragged))
        return false;
    m_indexChange = -1;
    if (window && source->GetClassName() == "zemPresetCountersStream")
    {
        zemImportChangeIndexDlg dialog(window, zemTranslate("Change ID Index..."));
        if (dialog.ShowModal() != wxID_OK)
            return false;
        m_indexChange = dialog.GetIndexChange();
    }
    // Only the pointer is kept, so the source setup must stay alive until Import has run.
    m_source = source->Target();
    m_attached = true;
    return true;
}

bool zemPresetCounterPage::Import()
{
    zemAdditionalDataBlock* from = zemFindCounterPresets(m_source);
    // A source without presets is a success with nothing to copy, and the target gains no empty
    // block. False is kept for a target that has no room.
    if (!from)
        return true;
    zemAdditionalDataBlock* into = FindOrAddPresets(Target());
    if (!into)
        return false;
    // Goes through Counters because an import can run on a page whose controls were never made.
    // Entries in the source for ids this page does not offer are not copied.
    for (const Row& row : Counters())
    {
        zemIdValuePair* item = FindItem(from, row.counter.id);
        if (!item)
            continue;
        zemIdType* target = row.counter.id;
        // With an index change of 2 the preset read from the row's id is written to element 2 of
        // that id; with -1 it goes to the id itself.
        if (m_indexChange >= 0)
            target = zemIdType::SelectElement(target, uint16_t(m_indexChange));
        const zemIdValue value = item->value;
        const bool set = item->set;
        zemIdValuePair* copy = TakeItem(into, target);
        copy->set = set;
        copy->value = value;
    }
    return true;
}

// The masks stay as the caller set them when there is no unit. A page without a record counts as
// stream 0.
void zemPresetCountersStream::GetCounterFilter(uint64_t& include, uint64_t* exclude)
{
    const int stream = GetClassInfo() ? GetClassInfo()->GetValue() : 0;
    if (GetUnit())
        GetUnit()->GetStreamIdFilterMasks(stream, &include, exclude);
}
