#pragma once

#include <cstdint>

#include <wx/string.h>

// Display texts of the serial line codes the serial Modbus blocks store; the
// serial settings of the port pages show the same texts.
namespace zemSerialSettingNames
{
// "%u bps" below 19200, else "%2.1f kbps".
wxString GetBaudRateName(uint32_t rate);
wxString GetParityName(uint8_t code);
wxString GetStopBitsName(uint8_t code);
wxString GetWordSizeName(uint8_t code);
} // namespace zemSerialSettingNames
