#include "report/zemSaveAsPath.h"

#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>

#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"

wxString zemSaveFilter(const std::vector<zemSaveFileType>& types)
{
    wxString filter;
    for (const zemSaveFileType& type : types)
        filter << (filter.empty() ? "" : "|") << type.label << "|" << type.patterns;
    return filter;
}

wxString zemWithChosenExtension(const wxString& path, int typeIndex, const std::vector<zemSaveFileType>& types)
{
    if (path.empty() || !wxFileName(path).GetExt().empty() || typeIndex < 0 || size_t(typeIndex) >= types.size() ||
        !*types[size_t(typeIndex)].extension)
        return path;
    // "name." has an empty extension: the chosen one completes it.
    return (path.EndsWith(".") ? path : path + ".") + types[size_t(typeIndex)].extension;
}

bool zemIsReportName(const wxString& path)
{
    const wxString extension = wxFileName(path).GetExt().Lower();
    for (const char* report : {"pdf", "htm", "html", "rtf", "txt", "xls", "csv", "tab"})
        if (extension == report)
            return true;
    return false;
}

wxString zemChooseSavePath(wxWindow* parent, const std::vector<zemSaveFileType>& types)
{
    wxFileDialog dialog(parent, zemTranslate("Save as..."), wxString(), wxString(), zemSaveFilter(types),
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return wxString();
    const wxString path = zemWithChosenExtension(dialog.GetPath(), dialog.GetFilterIndex(), types);
    // The dialog asked about the name as typed, not the completed one.
    if (path != dialog.GetPath() && wxFileExists(path) &&
        zemMessageBox(wxString::Format(zemTranslate("%s already exists.\nDo you want to replace it?"), path),
                      zemTranslate("Save as..."), wxYES_NO | wxICON_QUESTION, parent) != wxYES)
        return wxString();
    return path;
}
