#pragma once

#include <wx/string.h>

class zemModbusMasterBase;

// What the single-ultrasonic window edits, without the window: the four
// field texts, loaded from and saved to the master's parameters.
struct zemUltrasonicForm
{
    wxString interpacketDelay;
    wxString timeout;
    wxString retries;
    wxString modbusId;

    // Each parameter as a signed number with its default, "%d".
    void Load(const zemModbusMasterBase& master);
    // A text that is no number is not written (a type change saves without
    // validating first).
    void Save(zemModbusMasterBase& master) const;
    // The translated message of the first field that fails, else empty.
    wxString Check() const;
};
