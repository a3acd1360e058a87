#pragma once

#include <wx/dialog.h>

class wxChoice;

// "Select Replacement RW Buffer setup...": an RW-buffer block names a buffer
// that is gone; delete the block or, when the setup has a buffer, replace it.
// The answer: 0 deletes, 1 replaces. Only OK ends it.
class zemCustomCalcRWSelectDlg : public wxDialog
{
public:
    zemCustomCalcRWSelectDlg(wxWindow* parent, const wxString& missingName, bool canReplace);
    ~zemCustomCalcRWSelectDlg() override;

    wxChoice* GetChoice() const { return m_choice; }
    int GetAnswer() const;

private:
    wxChoice* m_choice = nullptr;
};
