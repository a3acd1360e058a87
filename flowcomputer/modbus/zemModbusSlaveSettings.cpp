/*
 * Turns the texts typed for a slave page into numbers, refusing what does not fit instead of
 * trimming or clamping it, and leaves the output untouched on failure.
 */
#include "modbus/zemModbusSlaveSettings.h"

bool zemParseDecimalInRange(const wxString& text, int64_t minimum, int64_t maximum, int64_t& value)
{
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        i = 1;
    // Beyond 18 digits the number could not be held; no range here is that wide.
    if (i == text.length() || text.length() - i > 18)
        return false;
    int64_t n = 0;
    for (; i < text.length(); ++i)
    {
        const wxUniChar c = text[i];
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + int64_t(c.GetValue() - '0');
    }
    if (negative)
        n = -n;
    if (n < minimum || n > maximum)
        return false;
    value = n;
    return true;
}

bool zemParseModbusId(const wxString& text, uint16_t& id)
{
    int64_t value = 0;
    if (!zemParseDecimalInRange(text, 0, 255, value))
        return false;
    id = uint16_t(value);
    return true;
}

// With 5 stored, "17" gives 17, while "300", "1x" and an empty text give 5.
uint16_t zemModbusIdToStore(const wxString& text, uint16_t stored)
{
    uint16_t id = stored;
    return zemParseModbusId(text, id) ? id : stored;
}
