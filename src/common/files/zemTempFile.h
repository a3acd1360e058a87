#pragma once

#include <wx/string.h>

// A new, empty file in the system's temporary folder, name prefix "zem",
// mode 0600, unique. The caller removes it.
wxString zemTempFileName();
