#pragma once

#include <wx/string.h>

class wxWindow;

// What the sheet's commands ask the user. The defaults ask through the
// question and message seams (which tests answer), so the off-screen sheet
// and tests use this class as it is; the sheet page answers with its own
// dialogs.
class zemCustomCalcSheetQuestions
{
public:
    virtual ~zemCustomCalcSheetQuestions() = default;

    // The parent of the questions' dialogs; null for the top window.
    virtual wxWindow* GetDialogParent() { return nullptr; }
    // Asks for a number as a line of text (default "1"); false on Cancel.
    virtual bool AskCount(const wxString& title, const wxString& prompt, wxString& answer);
};
