#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

#include <wx/string.h>

class zemSetupData;
class zemTextBlock;
class zemTextTable;

// Translation files: one custom language of the unit's built-in texts, one
// "symbol,text" record a line after a "LANGUAGE,name" header. Texts are
// written in an escaped form (\\ \" \' \n \r \t) that the readers decode.
// The readers keep the rule of setup/zemDataBlock.h.

wxString EscapeCsvText(const wxString& text);
// The exact inverse of EscapeCsvText; a backslash before any other sign is kept.
wxString UnescapeCsvText(const wxString& text);

// One field of a translation file from an 8-bit stream opened "rb"; bytes are
// Windows-1252. A field that is not the last of its record ends at ',' or
// ';', the last one at the line end (one or two of CR and LF). Escapes are
// decoded before anything else, so an escaped quote or separator is text.
// False at the end of the file, and, after a message box, for a quoted field
// that is cut off or not followed by what must follow it.
bool ReadTranslationCsvField(FILE* file, bool lastField, wxString& text);
// The same over 16-bit units, read little-endian; `swap` reads big-endian.
// The unit 0xFFFF counts as the end of the file.
bool ReadCsvFieldWide(FILE* file, bool lastField, wxString& text, bool swap);

// A new LANG block of `setup` (not added to it) holding the language of the
// file, 8-bit or UTF-16 (FF FE little-endian; FE FF or no mark big-endian).
// Null, without a message, when the file cannot be opened or does not begin
// with a "LANGUAGE" record. Unknown symbols, "#NAME?" and texts equal to the
// built-in one are skipped; a later record for a symbol replaces an earlier one.
zemTextBlock* ImportTranslationCsv(zemSetupData& setup, const wxString& path);

// The bytes of a translation file: FF FE, then UTF-16LE, the header and one
// line for each text id from 1 to the table's last, all ended by LF alone.
std::vector<unsigned char> zemTranslationCsvBytes(const wxString& languageName, const zemTextTable& table,
                                                  const std::function<wxString(uint32_t textId)>& textOf);
// Writes them through a temporary file; false when the file cannot be written.
bool zemWriteTranslationCsv(const wxString& path, const wxString& languageName, const zemTextTable& table,
                            const std::function<wxString(uint32_t textId)>& textOf);
