#pragma once

#include <set>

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
// A decimal number as Lua 5.1 reads it in the C locale: an optional minus,
// digits, fraction, exponent; no plus sign in front (Lua 5.1 has no unary
// plus), no hex, no "inf" or "nan", no blanks.
bool zemIsLuaNumberText(const wxString& text);
// A name Lua 5.1 accepts on the left of "=": letters, digits, "_", not
// starting with a digit, no keyword.
bool zemIsLuaIdentifier(const wxString& text);
// A global that every script relies on: Lua 5.1's own library and the names
// the unit's script interface installs. A parameter of that name would
// replace it.
bool zemIsLuaReservedName(const wxString& name);
// The names a script defines as functions of its own ("function name(" and
// "name = function"), the first part of a dotted name.
std::set<wxString> zemLuaFunctionNames(const wxString& code);

// Whether a script loads with Lua 5.1: empty when it does, else the parser's
// message. Lua is linked above this floor; the layer that has it installs the
// check, and without one every script counts as loading.
using zemLuaLoadCheck = wxString (*)(const wxString& script);
void zemSetLuaLoadCheck(zemLuaLoadCheck check);
wxString zemLuaLoadMessage(const wxString& script);
