/*
 * Enter() runs from the wx modal hook before a dialog would show, and its return value stands for
 * the button pressed. The object registers itself on construction and unregisters on destruction,
 * so a test keeps it alive around the code that asks. Set `row` before the dialog opens and read
 * `asked` afterwards.
 */
#pragma once

#include <vector>

#include <wx/arrstr.h>
#include <wx/choicdlg.h>
#include <wx/listbox.h>
#include <wx/modalhook.h>
#include <wx/stattext.h>

// Answers the single-choice dialogs: records message, caption, choices and
// the preselected row, then picks `row` (or cancels when it is negative).
class zemChoiceAnswer : public wxModalDialogHook
{
public:
    struct Asked
    {
        wxString message, caption;
        wxArrayString choices;
        int preselected;
    };
    int row = 0;
    std::vector<Asked> asked;

    zemChoiceAnswer() { Register(); }
    ~zemChoiceAnswer() override { Unregister(); }

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* choice = dynamic_cast<wxSingleChoiceDialog*>(dialog);
        // wxID_NONE lets a dialog of another class show as usual.
        if (!choice)
            return wxID_NONE;
        Asked a{wxString(), choice->GetTitle(), {}, choice->GetSelection()};
        for (wxWindow* child : choice->GetChildren())
        {
            if (auto* list = dynamic_cast<wxListBox*>(child))
                a.choices = list->GetStrings();
            else if (auto* text = dynamic_cast<wxStaticText*>(child))
                a.message += text->GetLabel();
        }
        // Recorded before the cancel check, so cancelled dialogs are listed too.
        asked.push_back(a);
        if (row < 0)
            return wxID_CANCEL;
        choice->SetSelection(row);
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};
