/*
 * Builds the filter of a save dialog from a table of file types and turns the dialog's answer into
 * a full path. The filter index the dialog reports is used as an index into that same table, so
 * filter and table must keep one order.
 */
#include "report/zemSaveAsPath.h"

#include <wx/filename.h>

#include "common/widgets/zemSaveDialog.h"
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
    // The range is tested before the table is read, and the sign before the cast, which would turn
    // -1 into a huge size_t.
    if (path.empty() || !wxFileName(path).GetExt().empty() || typeIndex < 0 || size_t(typeIndex) >= types.size() ||
        !*types[size_t(typeIndex)].extension)
        return path;
    // "name." has an empty extension: the chosen one completes it.
    return (path.EndsWith(".") ? path : path + ".") + types[size_t(typeIndex)].extension;
}

bool zemIsReportName(const wxString& path)
{
    // Only the last extension counts: "a.pdf.bak" yields "bak" and is refused, while "A.PDF"
    // passes.
    const wxString extension = wxFileName(path).GetExt().Lower();
    for (const char* report : {"pdf", "htm", "html", "rtf", "txt", "xls", "csv", "tab"})
        if (extension == report)
            return true;
    return false;
}

wxString zemChooseSavePath(wxWindow* parent, const std::vector<zemSaveFileType>& types)
{
    return zemAskSaveTarget(
        parent, zemTranslate("Save as..."), zemSaveFilter(types), wxString(),
        [&types](const wxString& typed, int filterIndex) { return zemWithChosenExtension(typed, filterIndex, types); });
}
