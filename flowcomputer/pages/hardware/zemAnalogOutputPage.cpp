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
    m_id = new zemIDComboBox(this, wxID_ANY);
    grid->Add(m_id);
    grid->AddSpacer(0);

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
    m_range = new wxComboBox(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr, wxCB_READONLY);
    for (size_t code = 0; code < zemAnalogueRangeNames().size(); ++code)
        m_range->Append(zemTranslate(zemAnalogueRangeNames()[code]), reinterpret_cast<void*>(code));
    grid->Add(m_range, 0, wxEXPAND);
    grid->AddSpacer(0);

    SetSizer(grid);
    DoLayout();
}

void zemAnalogOutputPage::Extract()
{
    zemHardwareBlock* block = zemFindHardwareBlock(GetUnit());
    if (!block || !m_id || !GetUnit() || !GetUnit()->GetIdManager())
        return;
    zemFillHardwareIdChooser(*m_id, *GetUnit(), 0x1000);
    m_output = block->GetStage()->GetAnalogueOutput();
    if (!m_output)
        return;
    m_id->SetSelectedId(m_output->GetId().GetId(*GetUnit()->GetIdManager()));
    m_min->SetValue(zemIdFormat::CFormat("%g", m_output->GetMin()));
    m_max->SetValue(zemIdFormat::CFormat("%g", m_output->GetMax()));
    m_absolute->SetValue((m_output->GetCal() & zemAnalogueOutput::CAL_ABSOLUTE) != 0);
    m_range->SetSelection(0);
    for (unsigned i = 0; i < m_range->GetCount(); ++i)
        if (reinterpret_cast<uintptr_t>(m_range->GetClientData(i)) == uintptr_t(m_output->GetCal() & 0x7F))
            m_range->SetSelection(int(i));
}

void zemAnalogOutputPage::Store()
{
    if (!m_output || IsReadOnly())
        return;
    const int selection = m_range->GetSelection();
    uint8_t cal = 0;
    if (selection != wxNOT_FOUND)
        cal = uint8_t(reinterpret_cast<uintptr_t>(m_range->GetClientData(unsigned(selection))));
    if (m_absolute->GetValue())
        cal |= zemAnalogueOutput::CAL_ABSOLUTE;
    m_output->SetId(m_id->GetSelectedId()->GetReference());
    m_output->SetMin(zemNumberText::LeadingValue(m_min->GetValue()));
    m_output->SetMax(zemNumberText::LeadingValue(m_max->GetValue()));
    m_output->SetCal(cal);
}

void zemAnalogOutputPage::Print(zemReport* report, wxProgressDialog*)
{
    if (!report || !m_output || !GetUnit() || !GetUnit()->GetIdManager())
        return;
    zemIdType* id = m_output->GetId().GetId(*GetUnit()->GetIdManager());
    auto row = [&](const wxString& a, const wxString& b, const wxString& c) { zemReportTextRow(*report, {a, b, c}); };
    report->BeginTable(*wxWHITE, 0);
    zemReportWideRow(*report, zemTranslate("Analog Output"), true);
    row(zemTranslate("Variable:"), id->GetFullName(), wxString());
    row(zemTranslate("Min:"), zemIdFormat::CFormat("%f", m_output->GetMin()), zemIdFormat::GetUnitText(*id));
    row(zemTranslate("Max:"), zemIdFormat::CFormat("%f", m_output->GetMax()), zemIdFormat::GetUnitText(*id));
    row(zemTranslate("Use Absolute:"), (m_output->GetCal() & zemAnalogueOutput::CAL_ABSOLUTE) ? "[X]" : "[ ]",
        wxString());
    row(zemTranslate("Range:"), zemAnalogueRangeText(m_output->GetCal()), wxString());
    zemReportWideRow(*report, " ", false);
    report->EndTable();
}
