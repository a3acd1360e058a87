#pragma once

#include <cstdint>

#include <wx/string.h>

// A whole decimal number, an optional "-" and digits only (no blanks, no
// "+", no letters), from `minimum` to `maximum`.
bool zemParseDecimalInRange(const wxString& text, int64_t minimum, int64_t maximum, int64_t& value);
// The "Modbus Id:" text of a slave page: 0 to 255.
bool zemParseModbusId(const wxString& text, uint16_t& id);
// What a save stores: the number typed, or the stored id when the text is
// none (a save without validation, on a change of the port's kind).
uint16_t zemModbusIdToStore(const wxString& text, uint16_t stored);
