#pragma once

#include <cstdint>

#include <wx/string.h>

// The "Modbus Id:" text of a slave page: a whole decimal number from 0 to
// 255, nothing else (no sign, no blanks, no letters).
bool zemParseModbusId(const wxString& text, uint16_t& id);
// What a save stores: the number typed, or the stored id when the text is
// none (a save without validation, on a change of the port's kind).
uint16_t zemModbusIdToStore(const wxString& text, uint16_t stored);
