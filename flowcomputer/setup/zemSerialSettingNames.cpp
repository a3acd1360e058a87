/*
 * Turns stored serial codes into translated display texts: parity, stop bits and word size are
 * looked up in tables through NameOf, the baud rate is formatted as a number.
 */
#include "setup/zemSerialSettingNames.h"

#include "common/zemCommon.h"

namespace
{
template <size_t N> wxString NameOf(const char* const (&names)[N], uint8_t code)
{
    // N is the table's own length, so a code past its end (parity 5 with five names) gives
    // "Unknown".
    return zemTranslate(code < N ? names[code] : "Unknown");
}
} // namespace

wxString zemSerialSettingNames::GetBaudRateName(uint32_t rate)
{
    // 9600 gives "9600 bps", 19200 gives "19.2 kbps".
    if (rate < 19200)
        return wxString::Format(zemTranslate("%u bps"), unsigned(rate));
    return wxString::Format(zemTranslate("%2.1f kbps"), double(float(rate) / 1000.0f));
}

wxString zemSerialSettingNames::GetParityName(uint8_t code)
{
    static const char* const names[] = {"None", "Even", "Odd", "Mark", "Space"};
    return NameOf(names, code);
}

wxString zemSerialSettingNames::GetStopBitsName(uint8_t code)
{
    static const char* const names[] = {"1 Stop bit", "2 Stop bits"};
    return NameOf(names, code);
}

wxString zemSerialSettingNames::GetWordSizeName(uint8_t code)
{
    static const char* const names[] = {"7 bits", "8 bits"};
    return NameOf(names, code);
}
