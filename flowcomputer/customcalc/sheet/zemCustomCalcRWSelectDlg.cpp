/*
 * Asks what to do about a missing buffer and returns the choice as a number. The order in which
 * the constructor fills the list is the answer code that GetAnswer reads back.
 */
#include "customcalc/sheet/zemCustomCalcRWSelectDlg.h"

#include <wx/choice.h>

#include "common/zemCommon.h"
#include "customcalc/sheet/zemCustomCalcLogSelectDlg.h"

zemCustomCalcRWSelectDlg::zemCustomCalcRWSelectDlg(wxWindow* parent, const wxString& missingName, bool canReplace)
    : wxDialog(parent, wxID_ANY, zemTranslate("Select Replacement RW Buffer setup..."), wxDefaultPosition,
               wxDefaultSize, wxCAPTION | wxSYSTEM_MENU)
{
    m_choice = new wxChoice(this, wxID_ANY);
    m_choice->Append(zemTranslate("Delete RW Buffer"));
    // Without this entry the list holds only position 0, so the answer cannot be 1.
    if (canReplace)
        m_choice->Append(zemTranslate("Replace RW Buffer"));
    zemBuildMissingReferenceDialog(
        this, wxString::Format(zemTranslate("Cannot find the referenced RW Buffer \"%s\"."), missingName),
        zemTranslate("Choose to remove or replace with another RW Buffer reference."), m_choice);
}

zemCustomCalcRWSelectDlg::~zemCustomCalcRWSelectDlg() = default;

int zemCustomCalcRWSelectDlg::GetAnswer() const
{
    // With nothing selected wxChoice reports -1, which counts as 0.
    return m_choice->GetSelection() < 0 ? 0 : m_choice->GetSelection();
}
