#pragma once

#include <functional>
#include <vector>

#include <wx/listbox.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include "common/threads/zemProgressWindow.h"
#include "views/zemSDCardDialog.h"

// Plays the user at the SD-card options: picks a card row, lets `prepare`
// set the rest of the dialog up and presses OK; answers the plug-in's boxes,
// which go past the host's message seam, and lets progress windows run their
// workers to the end without a user closing them (or, with `runProgress`,
// leaves them to whoever plays the user there).
class zemCardOptionsAnswers : public wxModalDialogHook
{
public:
    int cardRow = 0; // -1: cancel the options
    bool runProgress = false;
    std::function<void(zemSDCardDialog&)> prepare;
    std::vector<wxString> cardRows;
    wxRect cardDialogPlace;
    std::vector<wxString> pluginBoxes;
    // The title of the window each of those boxes stood over.
    std::vector<wxString> boxOwners;
    std::vector<wxString> progressTitles;
    // The options dialog's return code after its OK was pressed.
    int okResult = wxID_NONE;

    zemCardOptionsAnswers() { Register(); }
    ~zemCardOptionsAnswers() override { Unregister(); }

    static void Click(zemSDCardDialog& dialog, int id)
    {
        wxWindow* control = dialog.FindWindow(id);
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(control);
        control->GetEventHandler()->ProcessEvent(click);
    }

protected:
    int Enter(wxDialog* dialog) override
    {
        if (dynamic_cast<zemProgressWindow*>(dialog))
        {
            progressTitles.push_back(dialog->GetTitle());
            return runProgress ? wxID_NONE : wxID_OK;
        }
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog))
        {
            pluginBoxes.push_back(box->GetMessage());
            wxWindow* owner = box->GetParentForModalDialog();
            boxOwners.push_back(owner ? owner->GetLabel() : wxString());
            return wxID_OK;
        }
        auto* cards = dynamic_cast<zemSDCardDialog*>(dialog);
        if (!cards)
            return wxID_NONE;
        const wxArrayString rows = cards->GetCardList()->GetStrings();
        cardRows.assign(rows.begin(), rows.end());
        cardDialogPlace = wxRect(cards->GetPosition(), cards->GetSize());
        if (cardRow < 0)
            return wxID_CANCEL;
        cards->GetCardList()->SetSelection(cardRow);
        if (prepare)
            prepare(*cards);
        // On the screen while OK is handled, as a dialog the user answers is.
        cards->Show();
        Click(*cards, wxID_OK);
        cards->Hide();
        okResult = cards->GetReturnCode();
        return okResult == wxID_OK ? wxID_OK : wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};
