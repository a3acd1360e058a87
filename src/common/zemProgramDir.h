#pragma once

#include <wx/string.h>

// The program directory and the files beside the executable.

// Removes a last directory named "release" (any case) from the file name's path.
void StripReleaseDir(wxString& fileName);
// The directory of the executable, without a trailing separator.
wxString GetProgramDir();
// That file in the program directory.
wxString GetResourcePath(const wxString& fileName);
// Overrides the program directory (tests; a null string restores the executable's).
void zemSetProgramDirForTests(const wxString& dir);
