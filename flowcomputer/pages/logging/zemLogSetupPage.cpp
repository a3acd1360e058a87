/*
 * Edits one data log at a time, with the controls holding the only copy of unsaved changes.
 * SelectLog drives the cycle: StoreCurrent writes the fields into the page's slot m_current,
 * LoadSlot fills them from the next slot, and OnValueChanged then recomputes the sizes and the
 * enabled state. An empty id list stands for an empty slot throughout. StoreCurrent does not
 * report text it cannot parse, so ValidateFields has to run before it if the user is to be told.
 */
#include "pages/logging/zemLogSetupPage.h"

#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/html/zemHtmlStaticText.h"
#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "pages/logging/zemLogSetupList.h"
#include "pages/logging/zemLoggingPage.h"
#include "ui/controls/zemIntervalControl.h"
#include "ui/controls/zemLimitedTextCtrl.h"
#include "ui/idwidgets/zemIDComboBox.h"
#include "ui/idwidgets/zemIDList.h"
#include "ui/idwidgets/zemIDTree.h"
#include "ui/setupwindow/zemSetupSummary.h"
#include "unit/zemFlowComputer.h"

namespace
{
// Ids a data log may record.
constexpr uint64_t kLoggable = 0x8000;
constexpr uint32_t kNoneFirst = 1;
} // namespace

zemLogSetupPage::zemLogSetupPage(zemFlowComputer* unit, zemLoggingPage* page)
    : wxPanel(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSUNKEN_BORDER | wxTAB_TRAVERSAL), m_unit(unit),
      m_page(page)
{
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    // The unit may be null; the id tree and the change combo box then stay unfilled.
    zemFCIdManager* dictionary = unit ? unit->GetIdManager() : nullptr;

    m_tree = new zemIDTree(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTR_HIDE_ROOT | zemTR_SPAN_COLUMN);
    m_ids = new zemIDList(this, ID_IDS, wxDefaultPosition, wxDefaultSize,
                          wxTR_HIDE_ROOT | wxTR_NO_LINES | wxTR_MULTIPLE | zemTR_SPAN_COLUMN, false, false, false);
    m_ids->SetMaxItems(MAX_IDS);
    m_tree->SetSingleSelection(false);
    m_tree->EnableDrag(true);
    m_tree->SetDropTarget(m_ids);
    // Uses the same mask as the Fill call below, so the tree offers just the ids the list is
    // registered to receive.
    m_tree->AddReciever(zemTranslate("ID List"), m_ids, false, kLoggable, 0);

    auto* upper = new wxFlexGridSizer(2, 5, 5);
    upper->AddGrowableCol(0);
    upper->AddGrowableCol(1);
    upper->AddGrowableRow(0);
    upper->Add(m_tree, 1, wxEXPAND);
    upper->Add(m_ids, 1, wxEXPAND);

    auto* lower = new wxFlexGridSizer(2, 7, 5);
    lower->AddGrowableCol(0);
    lower->AddGrowableCol(1);
    m_read = new wxTextCtrl(this, ID_READ_ACCESS);
    AddRow(lower, zemTranslate("Read Access Level:"), m_read);
    m_write = new wxTextCtrl(this, ID_WRITE_ACCESS);
    AddRow(lower, zemTranslate("Write Access Level:"), m_write);
    m_name = new zemLimitedTextCtrl(this, ID_NAME, 49);
    AddRow(lower, zemTranslate("Setup Name:"), m_name);
    m_size = new wxTextCtrl(this, ID_SIZE);
    m_size->Disable();
    AddRow(lower, zemTranslate("Setup size:"), m_size);
    m_cycleTotal = new wxTextCtrl(this, ID_CYCLE_TOTAL);
    m_cycleTotal->Disable();
    // This label is kept because UpdateCycleTotal turns it red when the limit is exceeded.
    m_cycleLabel = AddRow(lower, zemTranslate("Total cycle log size:"), m_cycleTotal);
    m_interval = new zemIntervalControl(this, ID_INTERVAL, 0);
    AddRow(lower, zemTranslate("Log Every "), m_interval);
    m_records = new wxTextCtrl(this, ID_RECORDS);
    AddRow(lower, zemTranslate("Num. Records:"), m_records);
    m_onChange = new zemIDComboBox(this, ID_ON_CHANGE);
    AddRow(lower, zemTranslate("Log on change of:"), m_onChange);

    auto* sizer = new wxFlexGridSizer(1, 0, 0);
    sizer->AddGrowableCol(0);
    sizer->AddGrowableRow(0);
    sizer->Add(upper, 1, wxEXPAND | wxALL, 10);
    sizer->Add(lower, 0, wxEXPAND | wxTOP | wxLEFT | wxBOTTOM, 10);
    SetSizer(sizer);

    if (dictionary)
    {
        m_tree->Fill(*dictionary, kLoggable, 0);
        m_onChange->Fill(*dictionary, ~uint64_t(0), 0, kNoneFirst);
    }
    m_interval->FillIntervals(0);

    // The record count and the id list both feed ComputeSizes, so a change to either refreshes the
    // displayed sizes.
    Bind(wxEVT_TEXT, &zemLogSetupPage::OnValueChanged, this, ID_RECORDS);
    Bind(zemEVT_ID_LIST_CHANGED, &zemLogSetupPage::OnValueChanged, this, ID_IDS);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        Layout();
        event.Skip();
    });
    Layout();
}

// Returns the label so that a caller can recolour it later; the control must already be a child of
// this panel.
zemHtmlStaticText* zemLogSetupPage::AddRow(wxFlexGridSizer* grid, const wxString& label, wxWindow* control)
{
    auto* text = new zemHtmlStaticText(this, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT);
    grid->Add(text, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
    grid->Add(control, 1, wxEXPAND);
    return text;
}

zemLogSizes zemLogSetupPage::ComputeSizes() const
{
    zemFCIdManager* dictionary = m_unit ? m_unit->GetIdManager() : nullptr;
    // The sizes come from the controls rather than the stored log, so they follow edits that have
    // not been stored yet. The ids give the bytes per record set, the record count scales them,
    // and the unit's geometry turns the result into the final measure.
    const uint64_t columns = zemLogColumnBytes(m_ids->GetIdReferences(), dictionary);
    const uint64_t bytes = zemLogBytesNeeded(columns, zemLeadingCount(m_records->GetValue()));
    return zemMeasureLog(bytes, zemLogGeometryOf(m_unit));
}

uint64_t zemLogSetupPage::UpdateCycleTotal()
{
    uint64_t total = 0;
    // The shown log is counted from its fields, and only if it logs on every cycle; with another
    // interval it adds nothing here.
    if (m_interval->GetInterval() == zemINTERVAL_EVERY_CYCLE)
        total += ComputeSizes().bytes;
    total += m_page->GetSlots().CycleBytes(m_unit ? m_unit->GetIdManager() : nullptr, m_current);
    m_cycleTotal64 = total;
    // A total exactly at the limit is still accepted; only a larger one turns the label red.
    if (total > zemCYCLE_LOG_LIMIT)
        m_cycleLabel->SetTextColourAndPaint(*wxRED);
    else
        m_cycleLabel->ResetTextColour();
    return total;
}

void zemLogSetupPage::OnValueChanged(wxCommandEvent& event)
{
    const uint64_t total = UpdateCycleTotal();
    // ChangeValue sends no text event, so writing the results cannot start this handler again.
    m_cycleTotal->ChangeValue(wxString::Format(zemTranslate("%lu"), (unsigned long)total));
    m_size->ChangeValue(ComputeSizes().sizeText);
    UpdateEnableState();
    // The box appears only for the event SelectLog builds when it is not quiet. While the user
    // types, the red label is the only sign, so no message interrupts each keystroke.
    if (total > zemCYCLE_LOG_LIMIT && event.GetId() == ID_SELECTED)
        zemMessageBox(zemCycleLimitText(), zemCycleLimitCaption(), wxOK);
}

void zemLogSetupPage::UpdateEnableState()
{
    // Without ids the slot is stored as empty and the other settings would be lost, so they are
    // locked. The tree and the id list stay enabled, as adding an id is the way to unlock them.
    const bool on = !m_ids->IsEmpty();
    for (wxWindow* control :
         std::initializer_list<wxWindow*>{m_interval, m_records, m_name, m_onChange, m_read, m_write})
        control->Enable(on);
}

// Needs m_current to be a real slot; SelectLog checks for -1 before calling.
void zemLogSetupPage::StoreCurrent()
{
    zemLogSlots& slots = m_page->GetSlots();
    if (m_ids->IsEmpty())
    {
        // Removing the last id and storing deletes the whole log, including its name, interval and
        // access levels.
        slots.Set(m_current, nullptr);
    }
    else
    {
        // An existing log is updated in place, which is what lets a number that fails to parse
        // fall back to its earlier value.
        zemLogDataInfo* log = slots.Get(m_current);
        if (!log)
        {
            slots.Set(m_current, std::unique_ptr<zemLogDataInfo>(new zemLogDataInfo()));
            // Ownership has moved into the slots, so the pointer is fetched again from there.
            log = slots.Get(m_current);
            log->reference = uint16_t(m_current);
        }
        log->setupName = m_name->GetValueToStore();
        log->intervalType = m_interval->GetInterval();
        log->intervalOption = m_interval->GetOffset();
        // A count that is no number keeps what the log had; ValidateFields tells the user.
        zemParseUnsigned32(m_records->GetValue(), log->numberOfRecords);
        log->ids = m_ids->GetIdReferences();
        log->onChangeId = m_onChange->GetSelectedReference();
        // A level that is no number keeps what the log had; Validate tells the user.
        zemParseAccessLevel(m_read->GetValue(), log->readAccess);
        zemParseAccessLevel(m_write->GetValue(), log->writeAccess);
    }
    // The list may not be attached yet. The row is looked up because moved rows no longer match
    // their slot numbers.
    if (m_list)
        m_list->UpdateRowLabel(m_list->RowOfSlot(m_current));
}

void zemLogSetupPage::LoadSlot(int slot)
{
    m_current = slot;
    // The interval choices are filled before either branch below selects one of them.
    m_interval->FillIntervals(0);
    zemFCIdManager* dictionary = m_unit ? m_unit->GetIdManager() : nullptr;
    if (const zemLogDataInfo* log = m_page->GetSlots().Get(slot))
    {
        m_name->ShowStored(log->setupName);
        m_records->ChangeValue(wxString::Format("%u", log->numberOfRecords));
        m_interval->SetValue(log->intervalType, log->intervalOption);
        if (dictionary)
        {
            m_ids->SetIds(log->ids, *dictionary);
            m_onChange->SetSelectedReference(log->onChangeId, *dictionary);
        }
        m_read->ChangeValue(wxString::Format(zemTranslate("%hu"), log->readAccess));
        m_write->ChangeValue(wxString::Format(zemTranslate("%hu"), log->writeAccess));
    }
    else
    {
        // These are only proposals on screen: the slot stays empty until an id is listed and
        // StoreCurrent runs. Slot 0 is offered as "Log (SD) 1".
        m_name->ChangeValue(wxString::Format(zemTranslate("Log (SD) %d"), slot + 1));
        m_records->ChangeValue(wxString::Format("%u", unsigned(DEFAULT_RECORDS)));
        m_interval->SetValue(DEFAULT_INTERVAL, 0);
        m_ids->Clear();
        m_onChange->SetSelectedId(dictionary ? dictionary->GetNoneId() : nullptr);
        m_read->ChangeValue(zemTranslate("100"));
        m_write->ChangeValue(zemTranslate("0"));
    }
}

void zemLogSetupPage::SelectLog(int slot, bool quiet)
{
    // Before the first log is loaded m_current is -1 and there is nothing to store. Selecting the
    // slot already shown is harmless to edits, because they are stored before being read back.
    if (m_current != -1)
        StoreCurrent();
    // Passing -1 just stores the shown log and leaves it on screen.
    if (slot == -1)
        return;
    LoadSlot(slot);
    Layout();
    // The made-up event carries ID_SELECTED only when a warning is wanted; id 0 refreshes the same
    // fields silently.
    wxCommandEvent changed(wxEVT_TEXT, quiet ? 0 : ID_SELECTED);
    OnValueChanged(changed);
    UpdateEnableState();
}

bool zemLogSetupPage::ValidateFields()
{
    // With no ids StoreCurrent drops the log, so whatever the other fields contain does not
    // matter.
    if (m_current == -1 || m_ids->IsEmpty())
        return true;
    wxTextCtrl* bad = nullptr;
    uint32_t records = 0;
    uint16_t read = 0, write = 0;
    // Checks stop at the first failure, so the user gets one message at a time and the focus goes
    // to the field it concerns.
    if (!zemParseUnsigned32(m_records->GetValue(), records))
    {
        zemMessageBox(zemTranslate("Num. Records is not an integer."), zemTranslate("Non-integral record count"),
                      wxOK | wxCENTRE);
        bad = m_records;
    }
    else if (!zemValidateAccessLevels(m_read->GetValue(), m_write->GetValue(), read, write))
        bad = zemParseAccessLevel(m_read->GetValue(), read) ? m_write : m_read;
    if (!bad)
        return true;
    // Selecting the whole text lets the next keystroke replace the rejected value.
    bad->SetFocus();
    bad->SelectAll();
    return false;
}

void zemLogSetupPage::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    // The banner is built once; a repeated call must not wrap the layout a second time.
    if (!readOnly || m_banner)
        return;
    wxFont bold = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    bold.SetWeight(wxFONTWEIGHT_BOLD);
    m_banner =
        new wxStaticText(this, wxID_ANY, zemTranslate("This page is readonly, any changes made will be ignored!"),
                         wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
    m_banner->SetBackgroundColour(wxColour(255, 0, 0));
    m_banner->SetForegroundColour(wxColour(255, 255, 255));
    m_banner->SetFont(bold);
    wxSizer* old = GetSizer();
    // The false detaches the old sizer without deleting it. By default it would be destroyed here,
    // yet it is placed below the banner in the new outer sizer.
    SetSizer(nullptr, false);
    auto* outer = new wxFlexGridSizer(1, 0, 0);
    outer->AddGrowableCol(0);
    // Row 0 holds the banner at its natural height, and row 1, the former layout, takes the
    // remaining space.
    outer->AddGrowableRow(1);
    outer->Add(m_banner, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    outer->Add(old, 1, wxEXPAND);
    SetSizer(outer);
    Layout();
}
