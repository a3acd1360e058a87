#pragma once

#include <wx/string.h>

class wxConfigBase;

// The program's settings store over the settings file at `path`; the
// program's own file (the application's name in the home folder) when empty.
// The caller owns the result.
wxConfigBase* zemCreateSettings(const wxString& path = wxString());
