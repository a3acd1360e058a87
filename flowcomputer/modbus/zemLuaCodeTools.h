#pragma once

#include <functional>
#include <vector>

#include <wx/string.h>

class zemReport;

// The names of the unit's script interface that the code editor completes
// after a dot, group by group in their order.
struct zemScriptApiGroup
{
    const char* name;
    std::vector<const char*> members;
};
const std::vector<zemScriptApiGroup>& zemScriptApiTable();

// What the editor offers after a "." typed at `caret` (the position after
// the dot): the count of characters already entered and the entries, each
// followed by one blank. `count` is 0 when nothing is offered. `idNames`
// gives the unique names of the unit's ids, asked only after "ids.".
struct zemCompletion
{
    int entered = 0;
    wxString list;
    int count = 0;
};
zemCompletion zemCompleteAfterDot(const wxString& text, long caret,
                                  const std::function<std::vector<wxString>()>& idNames);

// Compiles the script with the linked Lua without running it. Empty when it
// compiles, else the compiler's message with its chunk name given as
// "Line ". The script goes in as the unit gets it: Windows-1252 bytes.
wxString zemCheckLuaSyntax(const wxString& script);
// The same, asking `stop` now and then while it compiles: once that says so
// the compile ends early with a message (the caller, who asked, knows it is
// no verdict on the script).
wxString zemCheckLuaSyntax(const wxString& script, const std::function<bool()>& stop);

// A message of zemCheckLuaSyntax in the lines of the user's code, which
// starts after `codeStart` lines of the script and has `codeLines` lines:
// "Line N:" and "at line N" are counted from the code's first line, and a
// line past the code (where a missing "end" is found) is its last line.
// *line gets the code's line of "Line N:", 0 when that is not in the code.
wxString zemUserCodeMessage(const wxString& message, int codeStart, int codeLines, int* line);

// The code as a borderless table of one line per row; a last line without a
// line end is printed too.
void zemPrintCodeTable(zemReport& report, const wxString& code);
