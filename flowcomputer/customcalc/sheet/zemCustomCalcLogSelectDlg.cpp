/*
 * Builds the dialog that asks what to do about a log setup that can no longer be found, and reads
 * its answer from a choice list. The frame with texts, list and OK button comes from a free
 * function, which works on whatever dialog and choice it is given. The caller fills the choice
 * first, because the builder selects its first entry.
 */
#include "customcalc/sheet/zemCustomCalcLogSelectDlg.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "common/zemCommon.h"
#include "setup/zemLogBlock.h"
#include "ui/controls/zemProgressBar.h"

void zemBuildMissingReferenceDialog(wxDialog* dialog, const wxString& firstText, const wxString& secondText,
                                    wxChoice* choice)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* texts = new wxBoxSizer(wxVERTICAL);
    texts->Add(new wxStaticText(dialog, wxID_ANY, firstText), 0, wxBOTTOM, 5);
    texts->Add(new wxStaticText(dialog, wxID_ANY, secondText), 0, wxBOTTOM, 5);
    choice->SetSelection(0);
    texts->Add(choice, 0, wxEXPAND);
    top->Add(texts, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(dialog, wxID_OK));
    // AddButton only registers the button; Realize puts it into the sizer in the platform's order.
    buttons->Realize();
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    dialog->SetSizer(top);
    // The user has to decide: Escape and the window manager's close would
    // end the dialog as if "Delete" had been chosen.
    dialog->SetEscapeId(wxID_NONE);
    // A close that cannot be vetoed, such as a forced one, is passed on so that the window can
    // still go away.
    dialog->Bind(wxEVT_CLOSE_WINDOW, [](wxCloseEvent& event) {
        if (event.CanVeto())
            event.Veto();
        else
            event.Skip();
    });
    dialog->Layout();
    dialog->Fit();
    // Placed at its final size, so that none of it lies off the screen.
    CenterDialogOnParent(dialog);
}

// The style leaves out wxCLOSE_BOX, so the caption offers no close button. Entry 0 is the
// deletion, and the names of the log setups follow it in the order given.
zemCustomCalcLogSelectDlg::zemCustomCalcLogSelectDlg(wxWindow* parent, const wxString& missingName,
                                                     const std::vector<zemLogBlock*>& logs)
    : wxDialog(parent, wxID_ANY, zemTranslate("Select Replacement Log setup..."), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU)
{
    m_choice = new wxChoice(this, wxID_ANY);
    m_choice->Append(zemTranslate("Delete Log Reference"));
    for (const zemLogBlock* log : logs)
        if (log)
            m_choice->Append(log->setupName);
    zemBuildMissingReferenceDialog(
        this, wxString::Format(zemTranslate("Cannot find the Log data reference \"%s\"."), missingName),
        zemTranslate("Choose to remove or replace with another Log data reference."), m_choice);
}

zemCustomCalcLogSelectDlg::~zemCustomCalcLogSelectDlg() = default;

// A list without a selection reports -1, which is read as 0, the deletion.
int zemCustomCalcLogSelectDlg::GetAnswer() const
{
    return m_choice->GetSelection() < 0 ? 0 : m_choice->GetSelection();
}
