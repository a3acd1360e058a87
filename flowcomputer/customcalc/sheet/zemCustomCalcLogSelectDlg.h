#pragma once

#include <vector>

#include <wx/dialog.h>

class wxChoice;
class zemLogBlock;

// "Select Replacement Log setup...": a Log Data block names a log setup that
// is gone; delete the block or let another log setup take its place. The
// answer is the list's selection once ShowModal has returned: 0 deletes,
// n >= 1 names the log setup n - 1 of the list given. Only OK ends it.
class zemCustomCalcLogSelectDlg : public wxDialog
{
public:
    zemCustomCalcLogSelectDlg(wxWindow* parent, const wxString& missingName, const std::vector<zemLogBlock*>& logs);
    ~zemCustomCalcLogSelectDlg() override;

    wxChoice* GetChoice() const { return m_choice; }
    int GetAnswer() const;

private:
    wxChoice* m_choice = nullptr;
};

// Builds either missing-reference dialog: the two texts, the choice list with
// its first entry selected, and the single OK button; a window-manager close
// is refused, Escape does nothing.
void zemBuildMissingReferenceDialog(wxDialog* dialog, const wxString& firstText, const wxString& secondText,
                                    wxChoice* choice);
