/*
 * Moves the four settings of an ultrasonic master between its parameters and the texts being
 * edited, and checks those texts. Save does not call Check, so a caller that wants the limits kept
 * runs Check first.
 */
#include "modbus/zemUltrasonicForm.h"

#include <climits>

#include "common/zemCommon.h"
#include "setup/zemModbusMasterBase.h"

namespace
{
// The range of int is tested because a long can be 64 bits wide and SaveInt narrows the value.
bool ReadInt(const wxString& text, long& value)
{
    return text.ToLong(&value, 10) && value >= INT_MIN && value <= INT_MAX;
}

void SaveInt(zemModbusMasterBase& master, const char* name, const wxString& text)
{
    long value = 0;
    if (ReadInt(text, value))
        master.SetParameterInt(name, int(value));
}
} // namespace

void zemUltrasonicForm::Load(const zemModbusMasterBase& master)
{
    auto text = [&](const char* name, long fallback) {
        return wxString::Format("%d", int(master.GetParameterLong(name, fallback)));
    };
    interpacketDelay = text("INTERPACKET_DELAY", 100);
    timeout = text("TIMEOUT", 2000);
    retries = text("RETRIES", 3);
    modbusId = text("MODBUS_ID", 1);
}

void zemUltrasonicForm::Save(zemModbusMasterBase& master) const
{
    SaveInt(master, "TIMEOUT", timeout);
    SaveInt(master, "RETRIES", retries);
    SaveInt(master, "INTERPACKET_DELAY", interpacketDelay);
    SaveInt(master, "MODBUS_ID", modbusId);
}

// Stops at the first failure. Zero is accepted for timeout, retries and delay, but not for the id.
wxString zemUltrasonicForm::Check() const
{
    long value = 0;
    if (!ReadInt(timeout, value) || value < 0)
        return zemTranslate("Timeout must be a number greater or equal to zero");
    if (!ReadInt(retries, value) || value < 0)
        return zemTranslate("Retries must be a number greater or equal to zero");
    if (!ReadInt(interpacketDelay, value) || value < 0)
        return zemTranslate("Interpacket delay must be a number greater or equal to zero");
    if (!ReadInt(modbusId, value) || value < 1 || value > 255)
        return zemTranslate("Modbus ID must be between 1 and 255!");
    return wxString();
}
