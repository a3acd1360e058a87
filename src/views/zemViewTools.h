#pragma once

#include <wx/bitmap.h>
#include <wx/string.h>

// A tool bitmap from the host's resource archives ("png_24/normal/Help24.png");
// a small placeholder when no archive holds it.
wxBitmap zemToolBitmap(const wxString& entryName);
