#pragma once

// wx, and a message seam that answers every box with OK, once per process:
// a reader under fuzzing may tell its refusal in a box.

#include <wx/init.h>

#include "common/threads/zemMessageSeam.h"

inline void zemFuzzQuiet()
{
    static wxInitializer init;
    static const zemMessageHandler quiet =
        zemSetMessageHandler([](const wxString&, const wxString&, long) { return wxOK; });
    (void)quiet;
}
