/*
 * Asks for one whole number in a dialog with a single text field. Validate holds the text against
 * the limits when OK is pressed, and GetValue parses the same field again for the caller, so no
 * parsed number is kept in between.
 */
#include "pages/hardware/zemAddressPromptDlg.h"

#include <climits>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "modbus/zemModbusSlaveSettings.h"
#include "ui/controls/zemProgressBar.h"

zemAddressPromptDlg::zemAddressPromptDlg(wxWindow* parent, int initial, const wxString& title, const wxString& label,
                                         int minimum, int maximum)
    : wxDialog(parent, wxID_ANY, title), m_minimum(minimum), m_maximum(maximum)
{
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    grid->Add(new wxStaticText(this, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT), 0,
              wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    m_number = new wxTextCtrl(this, wxID_ANY, wxString::Format("%d", initial));
    grid->Add(m_number, 1, wxEXPAND);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxALL | wxEXPAND, 10);
    if (wxSizer* buttons = CreateStdDialogButtonSizer(wxOK | wxCANCEL))
        sizer->Add(buttons, 0, wxALL | wxEXPAND, 5);
    SetSizerAndFit(sizer);
    CenterDialogOnParent(this);
    m_number->SetFocus();
}

zemAddressPromptDlg::~zemAddressPromptDlg() = default;

// wxWidgets calls this on OK, and false keeps the dialog open. With limits 1 and 247, an entry of
// 300 brings up the message and the user can correct it.
bool zemAddressPromptDlg::Validate()
{
    if (!wxDialog::Validate())
        return false;
    int64_t value = 0;
    if (zemParseDecimalInRange(m_number->GetValue(), m_minimum, m_maximum, value))
        return true;
    zemMessageBox(
        wxString::Format(zemTranslate("Please enter a valid number between %d and %d!"), m_minimum, m_maximum),
        zemTranslate("Message"), wxOK, this);
    return false;
}

int zemAddressPromptDlg::GetValue() const
{
    int64_t value = 0;
    // Parses against the full int range and not the dialog's limits, so the cast cannot cut the
    // value.
    return zemParseDecimalInRange(m_number->GetValue(), INT_MIN, INT_MAX, value) ? int(value) : 0;
}
