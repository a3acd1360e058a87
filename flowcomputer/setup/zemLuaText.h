#pragma once

#include <wx/string.h>

// Splicing outside texts into generated Lua. A value from a file or a unit
// image must never change what the script does, only the data it holds.

// The body of a Lua string literal (no quotes): \\ \" and line ends escaped,
// other control bytes as \ddd; everything else as it is.
wxString zemLuaStringBody(const wxString& text);
// The same, quoted.
inline wxString zemLuaStringLiteral(const wxString& text)
{
    return "\"" + zemLuaStringBody(text) + "\"";
}
// A decimal number in the C locale: sign, digits, fraction, exponent; no hex,
// no "inf" or "nan", no blanks.
bool zemIsLuaNumberText(const wxString& text);
// A name Lua 5.1 accepts on the left of "=": letters, digits, "_", not
// starting with a digit, no keyword.
bool zemIsLuaIdentifier(const wxString& text);
