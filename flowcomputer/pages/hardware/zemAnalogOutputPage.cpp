/*
 * Shows and edits the analogue output of the HARD block: its id, minimum, maximum, range and
 * absolute flag. Extract fills the controls from the output, and Store writes them back in one go.
 * Output() finds the object anew each time, so no pointer to it is held between calls. The range
 * code and the absolute flag share the output's cal byte, which Extract takes apart and Store puts
 * together.
 */
#include "pages/hardware/zemAnalogOutputPage.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "common/html/zemHtmlStaticText.h"
#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdFormat.h"
#include "pages/hardware/zemHardwarePageSupport.h"
#include "report/zemReport.h"
#include "setup/zemHardwareBlock.h"
#include "ui/idwidgets/zemIDComboBox.h"
#include "ui/page/zemGenericPageRules.h"
#include "unit/zemFlowComputer.h"

void zemAnalogOutputPage::CreateControls()
{
    auto* grid = new wxFlexGridSizer(5, 3, 5, 5);
    grid->Add(zemHardwareLabel(this, "Value:"), 0, wxALIGN_RIGHT);
    // Made before the number rows, because numberRow links each units text to this chooser.
    m_id = new zemIDComboBox(this, wxID_ANY);
    grid->Add(m_id);
    grid->AddSpacer(0);

    // Takes the member pointer by reference, so one helper creates both fields and sets m_min and
    // m_max.
    auto numberRow = [&](const char* label, wxTextCtrl*& text) {
        grid->Add(zemHardwareLabel(this, label), 0, wxALIGN_RIGHT);
        text = new wxTextCtrl(this, wxID_ANY, wxString());
        grid->Add(text, 0, wxEXPAND);
        auto* units = new zemHtmlStaticText(this, wxID_ANY, zemTranslate("(units)"));
        grid->Add(units);
        m_id->AddLinkedWindow(units);
    };
    numberRow("Minimum:", m_min);
    numberRow("Maximum:", m_max);

    grid->Add(zemHardwareLabel(this, "Use Absolute:"), 0, wxALIGN_RIGHT);
    m_absolute = new wxCheckBox(this, wxID_ANY, wxString());
    grid->Add(m_absolute, 0, wxEXPAND);
    grid->AddSpacer(0);

    grid->Add(zemHardwareLabel(this, "Range:"), 0, wxALIGN_RIGHT);
    m_range = new zemCodedChoice(this, wxID_ANY);
    // The code is the index in the list of range names, the same number that cal holds in its low
    // seven bits.
    for (size_t code = 0; code < zemAnalogueRangeNames().size(); ++code)
        m_range->AppendCode(zemTranslate(zemAnalogueRangeNames()[code]), int64_t(code));
    grid->Add(m_range, 0, wxEXPAND);
    grid->AddSpacer(0);

    SetSizer(grid);
    DoLayout();
}

// Null when the setup has no HARD block; Extract, Store and Print then do nothing.
zemAnalogueOutput* zemAnalogOutputPage::Output()
{
    zemHardwareBlock* block = zemFindHardwareBlock(*this);
    return block ? block->GetStage()->GetAnalogueOutput() : nullptr;
}

void zemAnalogOutputPage::Extract()
{
    if (!m_id || !GetUnit() || !GetUnit()->GetIdManager())
        return;
    zemAnalogueOutput* output = Output();
    if (!output)
        return;
    zemFillHardwareIdChooser(*m_id, *GetUnit(), 0x1000);
    m_id->SetSelectedReference(output->GetId(), *GetUnit()->GetIdManager());
    // "%g" keeps six significant digits, so 1234.5678 shows as 1234.57. The full value is
    // therefore handed over along with the text.
    m_shownMin.Show(m_min, output->GetMin(), zemIdFormat::CFormat("%g", output->GetMin()));
    m_shownMax.Show(m_max, output->GetMax(), zemIdFormat::CFormat("%g", output->GetMax()));
    m_absolute->SetValue((output->GetCal() & zemAnalogueOutput::CAL_ABSOLUTE) != 0);
    // The mask leaves the range code alone: a cal of 0x83 selects code 3.
    m_range->ShowCode(output->GetCal() & 0x7F);
}

void zemAnalogOutputPage::Store()
{
    // A read-only page is treated like a missing output, so nothing is written.
    zemAnalogueOutput* output = IsReadOnly() ? nullptr : Output();
    if (!output)
        return;
    // The byte is built from the two controls alone and not merged with the old one.
    uint8_t cal = uint8_t(m_range->GetCode(0) & 0x7F);
    if (m_absolute->GetValue())
        cal |= zemAnalogueOutput::CAL_ABSOLUTE;
    output->SetId(m_id->GetSelectedReference());
    output->SetMin(m_shownMin.Read(m_min, zemNumberText::LeadingValue(m_min->GetValue())));
    output->SetMax(m_shownMax.Read(m_max, zemNumberText::LeadingValue(m_max->GetValue())));
    output->SetCal(cal);
}

void zemAnalogOutputPage::Print(zemReport* report, wxProgressDialog*)
{
    zemAnalogueOutput* output = Output();
    if (!report || !output || !GetUnit() || !GetUnit()->GetIdManager())
        return;
    // The report reads the output and not the controls, so edits that were not stored do not
    // appear in it.
    zemIdType* id = output->GetId().GetId(*GetUnit()->GetIdManager());
    auto row = [&](const wxString& a, const wxString& b, const wxString& c) { zemReportTextRow(*report, {a, b, c}); };
    report->BeginTable(*wxWHITE, 0);
    zemReportWideRow(*report, zemTranslate("Analog Output"), true);
    row(zemTranslate("Variable:"), id->GetFullName(), wxString());
    // "%f" prints six decimals: a minimum of 4.5 reads 4.500000 here but 4.5 on the page.
    row(zemTranslate("Min:"), zemIdFormat::CFormat("%f", output->GetMin()), zemIdFormat::GetUnitText(*id));
    row(zemTranslate("Max:"), zemIdFormat::CFormat("%f", output->GetMax()), zemIdFormat::GetUnitText(*id));
    row(zemTranslate("Use Absolute:"), (output->GetCal() & zemAnalogueOutput::CAL_ABSOLUTE) ? "[X]" : "[ ]",
        wxString());
    row(zemTranslate("Range:"), zemAnalogueRangeText(output->GetCal()), wxString());
    zemReportWideRow(*report, " ", false);
    report->EndTable();
}
