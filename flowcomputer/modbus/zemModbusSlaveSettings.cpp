#include "modbus/zemModbusSlaveSettings.h"

bool zemParseModbusId(const wxString& text, uint16_t& id)
{
    if (text.empty() || text.length() > 3)
        return false;
    unsigned value = 0;
    for (wxUniChar c : text)
    {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + unsigned(c.GetValue() - '0');
    }
    if (value > 255)
        return false;
    id = uint16_t(value);
    return true;
}

uint16_t zemModbusIdToStore(const wxString& text, uint16_t stored)
{
    uint16_t id = stored;
    return zemParseModbusId(text, id) ? id : stored;
}
