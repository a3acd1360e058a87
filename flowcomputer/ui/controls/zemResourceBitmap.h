#pragma once

#include <wx/bitmap.h>
#include <wx/string.h>

// A picture from the host's resource archives; a blank one of `fallback`
// size (none when it is empty) while the host or the picture is missing.
wxBitmap zemResourceBitmap(const wxString& name, const wxSize& fallback = wxSize());
