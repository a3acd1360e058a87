#pragma once

#include <cstdint>

#include <wx/string.h>

// Display texts of the serial line codes the serial Modbus blocks store. The
// one spelling: the serial settings of the port pages show these too.
namespace zemSerialSettingNames
{
// "%u bps" below 19200, else "%2.1f kbps" of the rate / 1000 in single
// precision (20050 is "20.0 kbps").
wxString GetBaudRateName(uint32_t rate);
wxString GetParityName(uint8_t code);
wxString GetStopBitsName(uint8_t code);
wxString GetWordSizeName(uint8_t code);
} // namespace zemSerialSettingNames
