/*
 * Holds the window-free rules of the web server page: formatting of rows and sizes, checks of
 * entered text, and the printed listing. The small functions work on their arguments alone and
 * keep no state. Printing goes through three nested helpers for table, row and cell, so each begin
 * call on the report is paired with its end.
 */
#include "setup/zemWebServerRules.h"

#include <vector>

#include "common/zemCommon.h"
#include "report/zemReport.h"
#include "setup/zemSilverlightBlock.h"

wxString zemWebUserRow(const wxString& name, unsigned accessLevel)
{
    return wxString::Format("name:%s password: %s access:%3u", name, "********", accessLevel);
}

wxString zemWebFileRow(const wxString& sourceName, const wxString& webPath)
{
    return wxString::Format("%s , web path: %s", sourceName, webPath);
}

bool zemIsDefaultPageCandidate(const wxString& fileName)
{
    // No dot is required: "INDEX.HTML" and "a.xhtml" both match, while "index.htm" does not,
    // because its last four characters are ".htm".
    return fileName.length() >= 4 && fileName.Right(4).Lower() == "html";
}

wxString zemWebSizeText(uint64_t size)
{
    // The limits themselves stay in the smaller unit: 1024 gives "1024 Bytes", 1536 gives "1.500
    // KB" and 1048576 gives "1024.000 KB". FromCDouble writes a decimal point whatever the locale.
    if (size > 1048576)
        return wxString::FromCDouble(double(size) / 1048576.0, 3) + " MB";
    if (size > 1024)
        return wxString::FromCDouble(double(size) / 1024.0, 3) + " KB";
    return wxString::Format("%d Bytes", int(size));
}

bool zemParseWebAccessLevel(const wxString& text, uint16_t* level)
{
    *level = 0;
    // Digits only: any other text would be stored as another level.
    if (text.empty() || text.find_first_not_of("0123456789") != wxString::npos)
        return false;
    unsigned long long value = 0;
    // Conversion fails for digits beyond 64 bits, and the range test catches the rest, so 65535
    // passes and 65536 is refused instead of wrapping to 0 in the cast.
    if (!text.ToULongLong(&value, 10) || value > 0xFFFF)
        return false;
    *level = uint16_t(value);
    return true;
}

wxString zemSafeSaveName(const wxString& fileName)
{
    // Both separators count on every platform, so "web\img/a.png" gives "a.png". A path ending in
    // a separator gives an empty name.
    const size_t cut = fileName.find_last_of("/\\");
    wxString name = cut == wxString::npos ? fileName : fileName.substr(cut + 1);
    if (name == "." || name == "..")
        name.clear();
    return name;
}

namespace
{
void Cell(zemReport& report, const wxString& text)
{
    report.BeginCell(*wxWHITE);
    report.AddPlainText(text);
    report.EndCell();
}

void Row(zemReport& report, const std::vector<wxString>& cells)
{
    report.BeginRow(*wxWHITE);
    for (const wxString& text : cells)
        Cell(report, text);
    report.EndRow();
}

void Table(zemReport& report, const std::vector<std::vector<wxString>>& rows)
{
    report.BeginTable(*wxWHITE, 1);
    for (const auto& row : rows)
        Row(report, row);
    report.EndTable();
}
} // namespace

void zemPrintWebServer(zemReport& report, const zemSilverlightBlock& block)
{
    // Headings and lists are separate tables because their column counts differ: four cells here,
    // three in the lists below.
    Table(report, {{zemTranslate("Web Users:"), "", "", ""}});
    if (block.GetUserCount() == 0)
        Table(report, {{"", zemTranslate("No web users configured."), "", ""}});
    else
    {
        std::vector<std::vector<wxString>> rows = {
            {zemTranslate("User name"), zemTranslate("Password"), zemTranslate("Access Level")}};
        for (int i = 0; i < block.GetUserCount(); ++i)
            rows.push_back(
                {block.GetUserName(i), "********", wxString::Format("%d", int(block.GetUserAccessLevel(i)))});
        Table(report, rows);
    }
    Table(report, {{zemTranslate("Files:"), "", "", ""}});
    if (block.GetFileCount() == 0)
        Table(report, {{"", zemTranslate("No files configured."), "", ""}});
    else
    {
        std::vector<std::vector<wxString>> rows = {
            {zemTranslate("File name"), zemTranslate("Web path"), zemTranslate("Size")}};
        for (int i = 0; i < block.GetFileCount(); ++i)
        {
            wxString size = zemWebSizeText(block.GetFileSize(i));
            if (block.IsDefaultHtmlFile(i))
                size += zemTranslate("  (Default HTML file)");
            rows.push_back({block.GetFileName(i), block.GetFileWebPath(i), size});
        }
        Table(report, rows);
    }
}
