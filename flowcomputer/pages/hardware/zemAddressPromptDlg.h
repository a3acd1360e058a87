#pragma once

#include <wx/dialog.h>

class wxTextCtrl;

// Asks for one whole number within a range (an address, a record, an index,
// a count); OK is taken only for a decimal number in the range.
class zemAddressPromptDlg : public wxDialog
{
public:
    // Title and label come translated from the caller.
    zemAddressPromptDlg(wxWindow* parent, int initial, const wxString& title, const wxString& label, int minimum,
                        int maximum);
    ~zemAddressPromptDlg() override;

    bool Validate() override;
    // The text as a decimal number; 0 when it is none.
    int GetValue() const;
    wxTextCtrl* GetNumberField() const { return m_number; }

private:
    wxTextCtrl* m_number = nullptr;
    int m_minimum;
    int m_maximum;
};
