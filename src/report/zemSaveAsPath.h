#pragma once

#include <vector>

#include <wx/string.h>

class wxWindow;

// One file type of a "Save as..." dialog: its entry in the dialog's filter
// and the extension a name typed without one takes under it ("" for none,
// as "All Files").
struct zemSaveFileType
{
    const char* label;    // "PDF File (*.pdf)"
    const char* patterns; // "*.pdf"
    const char* extension;
};

// The dialog's filter: "label|patterns|label|patterns...".
wxString zemSaveFilter(const std::vector<zemSaveFileType>& types);

// The name typed, completed with the extension of the type chosen (its
// index in the filter) when it has none; "name." has an empty one. A name
// with an extension, a type without one and an index out of range leave
// the name as it is.
wxString zemWithChosenExtension(const wxString& path, int typeIndex, const std::vector<zemSaveFileType>& types);

// Whether the name ends in an extension a report is written in by its name:
// .pdf, .htm, .html, .rtf, .txt, .xls, .csv or .tab, in any case. A report
// saved under any other name would be plain text without a word.
bool zemIsReportName(const wxString& path);

// Asks for the path with the "Save as..." dialog (zemAskSaveTarget) and
// completes it with the chosen type's extension; a symbolic link is written
// where it points. Empty when the user cancels or keeps the file.
wxString zemChooseSavePath(wxWindow* parent, const std::vector<zemSaveFileType>& types);
