/*
 * Edits and prints one digital output, whose mode decides which controls exist. Reload fills the
 * type list, selects the stored mode and calls OnTypeSelected, which rebuilds the lower panel and
 * loads it from the output. CommitAndRefresh goes the other way, writing the controls to the
 * output and then reloading, so the page ends up showing what was stored. The id chooser and alarm
 * picker live only as long as their panel, and the code reads a null pointer as that control not
 * being there.
 */
#include "pages/hardware/zemDigitalOutputPage.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/wupdlock.h>

#include "common/html/zemHtmlStaticText.h"
#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdFormat.h"
#include "ids/zemStatusBits.h"
#include "pages/hardware/zemHardwarePageSupport.h"
#include "report/zemReport.h"
#include "setup/zemHardwareBlock.h"
#include "ui/idwidgets/zemIDComboBox.h"
#include "unit/zemFlowComputer.h"

zemDigitalOutputPage::zemDigitalOutputPage()
{
    // Selecting an entry from code sends no combobox event, so this binding serves the user's
    // choices and Reload calls the handler itself.
    Bind(wxEVT_COMBOBOX, &zemDigitalOutputPage::OnTypeSelected, this, ID_TYPE);
}

namespace
{
// Shown as they stand: the unit's own names of the modes.
const struct
{
    const char* text;
    zemDigitalOutputPage::TypeEntry entry;
} kTypes[] = {{"Off", {0, 1}}, {"Alarm", {1, 1}}, {"State", {2, 1}}};
} // namespace

zemDigitalOutputPage::~zemDigitalOutputPage() = default;

void zemDigitalOutputPage::CreateControls()
{
    m_outer = new wxFlexGridSizer(3, 1, 5, 5);
    m_outer->AddGrowableCol(0);
    m_outer->Add(new wxStaticText(this, wxID_ANY, zemTranslate("Configure Output")), 1);
    auto* row = new wxFlexGridSizer(1, 3, 5, 5);
    row->Add(zemHardwareLabel(this, "Type:"), 1);
    m_type = new zemCodedChoice(this, ID_TYPE);
    row->Add(m_type, 1);
    m_invert = new wxCheckBox(this, wxID_ANY, zemTranslate("Invert"));
    row->Add(m_invert, 1);
    m_outer->Add(row, 1);
    SetSizer(m_outer);
    DoLayout();
}

// Clearing the list also drops the selection, so SelectMode has to follow.
void zemDigitalOutputPage::FillTypeList()
{
    wxWindowUpdateLocker frozen(m_type);
    m_type->Clear();
    for (const auto& type : kTypes)
        m_type->AppendCode(type.text, type.entry.mode);
}

void zemDigitalOutputPage::SelectMode(uint8_t mode)
{
    m_type->ShowCode(mode);
}

zemDigitalOutputPage::TypeEntry zemDigitalOutputPage::SelectedEntry() const
{
    // Without a choice control, or with no code to read from it, the mode falls back to 0, the
    // "Off" entry.
    const uint8_t mode = uint8_t(m_type ? m_type->GetCode(0) : 0);
    for (const auto& type : kTypes)
        if (type.entry.mode == mode)
            return type.entry;
    // An unlisted mode comes back under its own number, so a commit writes the same mode again
    // instead of turning it into "Off".
    return {mode, 1};
}

void zemDigitalOutputPage::OnTypeSelected(wxCommandEvent&)
{
    const TypeEntry entry = SelectedEntry();
    {
        wxWindowUpdateLocker frozen(this);
        if (m_panel)
        {
            // The outer sizer must let go of the panel before it is deleted, or its next layout
            // would use a dangling pointer. Detach deletes nothing; Clear(true) then destroys the
            // child windows, which deleting the sizer alone would leave on the page.
            m_outer->Detach(m_panel);
            m_panel->Clear(true);
            delete m_panel;
            m_panel = nullptr;
        }
        // Both pointed at windows that went with the old panel; a commit takes a non-null pointer
        // as a control to read.
        m_id = nullptr;
        m_alarms = nullptr;
        m_invert->Enable(entry.invertAllowed != 0);
        const uint8_t mode = entry.mode;
        if (mode == zemDigitalOutput::MODE_ALARMS)
        {
            m_panel = new wxFlexGridSizer(2, 5, 5);
            m_panel->AddGrowableCol(1);
            m_panel->Add(zemHardwareLabel(this, "Alarms:"), 1, wxALIGN_RIGHT);
            const zemAlarmBitPickerMaker maker = zemGetAlarmBitPickerMaker();
            // With no maker installed the panel holds just its label and m_alarms stays null,
            // which makes a commit leave the stored alarms alone.
            if (maker && GetUnit())
                m_alarms = maker(this, GetUnit());
            if (m_alarms)
                m_panel->Add(m_alarms->GetPickerWindow(), 1, wxEXPAND);
        }
        else if (mode == zemDigitalOutput::MODE_ID && GetUnit())
        {
            m_panel = new wxFlexGridSizer(2, 5, 5);
            m_panel->Add(zemHardwareLabel(this, "Variable:"), 1, wxALIGN_RIGHT);
            m_id = new zemIDComboBox(this, wxID_ANY);
            m_panel->Add(m_id, 1);
            zemFillHardwareIdChooser(*m_id, *GetUnit(), 0x2000);
        }
        LoadModeControls();
    }
    // "Off" and unlisted modes build no panel, so nothing is added below the type row.
    if (m_panel)
        m_outer->Add(m_panel, 1, wxEXPAND);
    DoLayout();
}

zemDigitalOutput* zemDigitalOutputPage::Output()
{
    zemHardwareBlock* block = zemFindHardwareBlock(*this);
    return block ? block->GetStage()->GetDigitalOutput() : nullptr;
}

void zemDigitalOutputPage::LoadModeControls()
{
    zemDigitalOutput* output = Output();
    if (!output || !GetUnit() || !GetUnit()->GetIdManager())
        return;
    if (m_id)
        m_id->SetSelectedReference(output->GetId(), *GetUnit()->GetIdManager());
    if (m_alarms)
        m_alarms->SetStatusIds(output->GetAlarms());
}

void zemDigitalOutputPage::Reload()
{
    zemDigitalOutput* output = Output();
    if (!output)
        return;
    // The order matters: the list must be filled before a mode can be selected, and the handler
    // reads the mode back from the choice.
    FillTypeList();
    SelectMode(output->GetMode());
    wxCommandEvent event(wxEVT_COMBOBOX, ID_TYPE);
    OnTypeSelected(event);
    m_invert->SetValue(output->IsInverted());
}

void zemDigitalOutputPage::Extract()
{
    // Before CreateControls has run there is nothing to fill.
    if (m_type)
        Reload();
}

void zemDigitalOutputPage::CommitAndRefresh()
{
    const TypeEntry entry = SelectedEntry();
    // A read-only page, missing controls or an empty selection leave the output untouched, yet the
    // reload below still runs and discards what was entered.
    zemDigitalOutput* output = IsReadOnly() || !m_type || m_type->GetSelection() < 0 ? nullptr : Output();
    if (output)
    {
        // A mode the page cannot show keeps what it drives the output by.
        const bool kept = ShowsKeptMode();
        // Modes without the chooser store an empty reference. Going from "Alarm" to "State", for
        // example, stores the chooser's id here and empties the alarm list below.
        if (!kept)
            output->SetId(m_id ? m_id->GetSelectedReference() : zemIdReference());
        output->SetMode(entry.mode);
        output->SetInverted(entry.invertAllowed != 0 && m_invert->GetValue());
        if (m_alarms)
            output->SetAlarms(m_alarms->GetTickedBits());
        else if (entry.mode != zemDigitalOutput::MODE_ALARMS && !kept)
            output->SetAlarms({});
        // An "Alarm" output without the picker keeps its stored entries.
        output->SetOnTime(0);
        // Like the on time and scale, this is reset on every commit, for a kept mode too.
        output->SetOffTime(0);
        output->SetScale(1.0);
    }
    Reload();
}

void zemDigitalOutputPage::Store()
{
    if (!IsReadOnly())
        CommitAndRefresh();
}

// Reads the stored output and not the controls, so edits that are not yet committed don't appear
// in the report.
void zemDigitalOutputPage::Print(zemReport* report, wxProgressDialog*)
{
    zemDigitalOutput* output = Output();
    if (!report || !output || !GetUnit() || !GetUnit()->GetIdManager())
        return;
    zemFCIdManager& ids = *GetUnit()->GetIdManager();
    const uint8_t mode = output->GetMode();
    const bool inverted = output->IsInverted();
    wxString type;
    switch (mode)
    {
    case zemDigitalOutput::MODE_FIXED:
        // Inverting a fixed output simply means "On", so the "(Invert)" remark below is left out
        // for mode 0.
        type = zemTranslate(inverted ? "On" : "Off");
        break;
    case zemDigitalOutput::MODE_ALARMS:
        type = zemTranslate("Alarm");
        break;
    case zemDigitalOutput::MODE_ID:
        type = zemTranslate("State");
        break;
    default:
        break;
    }
    report->BeginTable(*wxWHITE, 1);
    zemReportTextRow(*report,
                     {zemTranslate("Type:"), type, inverted && mode != 0 ? zemTranslate("(Invert)") : wxString()});
    report->EndTable();
    report->AddLineBreak();

    if (mode == zemDigitalOutput::MODE_ALARMS)
    {
        report->BeginTable(*wxWHITE, 1);
        zemReportTextRow(*report, {zemTranslate("Alarm Group:"), zemTranslate("Alarm Name:")});
        report->BeginRow(*wxWHITE);
        report->BeginCell(*wxWHITE, 2);
        report->EndCell();
        report->EndRow();
        for (zemDigitalOutputAlarm* alarm : output->GetAlarms())
        {
            zemIdType* id = alarm->GetId().GetId(ids);
            std::vector<zemAlarmBitText> bits;
            for (zemStatusMask* bit : zemStatusMask::GetStatusMasks(id))
            {
                // The loop owns the mask objects, so the value and text are copied out before each
                // is deleted.
                bits.push_back({bit->GetMask(), GetUnit()->GetTranslatedText(bit->GetTextId())});
                delete bit;
            }
            for (const auto& row : zemAlarmEntryRows(id->GetFullName(), alarm->GetMask(), bits))
                zemReportTextRow(*report, {row.first, row.second});
        }
        report->EndTable();
    }
    else if (mode == zemDigitalOutput::MODE_ID)
    {
        report->BeginTable(*wxWHITE, 1);
        zemReportTextRow(*report, {wxString(), zemTranslate("Variable"), wxString(), wxString(), wxString()});
        report->EndTable();
        zemIdType* id = output->GetId().GetId(ids);
        report->BeginTable(*wxWHITE, 1);
        zemReportTextRow(*report, {zemTranslate("Variable:"), id->GetFullName(), zemIdFormat::GetUnitText(*id)});
        report->EndTable();
    }
}
