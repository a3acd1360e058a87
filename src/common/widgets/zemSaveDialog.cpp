/*
 * Turns a pick into a path to write: the dialog's answer may be completed by a callback, is
 * confirmed again if that changed it, then goes through the link resolution that names picked
 * elsewhere use directly.
 */
#include "common/widgets/zemSaveDialog.h"

#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/msgdlg.h>

#include "common/files/zemSaveFile.h"
#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"

wxString zemAskSaveTarget(wxWindow* parent, const wxString& title, const wxString& filter, const wxString& defaultName,
                          const zemSaveNameCompleter& complete)
{
    wxFileDialog dialog(parent, title, wxString(), defaultName, filter, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return wxString();
    const wxString typed = dialog.GetPath();
    // An empty std::function tests false, so without a completer the typed path is used as it is.
    const wxString path = complete ? complete(typed, dialog.GetFilterIndex()) : typed;
    // The dialog asked about the name as typed, not the completed one.
    if (path != typed && wxFileExists(path) &&
        zemMessageBox(wxString::Format(zemTranslate("%s already exists.\nDo you want to replace it?"), path), title,
                      wxYES_NO | wxICON_QUESTION, parent) != wxYES)
        return wxString();
    return zemSaveTargetFor(parent, path);
}

wxString zemSaveTargetFor(wxWindow* parent, const wxString& picked)
{
    wxString target;
    // An empty pick returns the still empty target without a message; a failed resolution goes on
    // to the error box.
    if (picked.empty() || zemSaveTargetOf(picked, target))
        return target;
    zemMessageBox(wxString::Format(zemTranslate("%s was not saved: it is a symbolic link, and its links lead to no "
                                                "file."),
                                   picked),
                  "Error", wxOK | wxICON_ERROR | wxCENTRE, parent);
    return wxString();
}
