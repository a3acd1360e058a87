#pragma once

#include <cstdio>

#include <wx/string.h>

// Reads one field of a CSV line from an 8-bit stream and appends it to `text`.
// A quoted field ends at its closing quote ("" inside stands for one quote);
// an unquoted one runs to "," or ";", or to the line end when it is the last
// field of its line (`lastField`). False when the file ends before the field
// starts, and, after a message box, when a quoted field is not followed by
// what must follow it. Bytes are UTF-8; a field that is not valid UTF-8 is
// taken as Windows-1252. Line ends may be LF or CR LF. A backslash and the
// byte after it stand for one character, in bare and quoted fields alike:
// \n, \r, \t, \' and \" for line feed, return, tab and the quotes, any
// other pair for a backslash; such a character never opens or ends a field.
// With `problem` given, the message goes there instead of into a box.
// Reads under the rule of setup/zemDataBlock.h.
bool ReadCsvField(FILE* file, bool lastField, wxString& text, wxString* problem = nullptr);
