#pragma once

#include <wx/datetime.h>

// What the write asks of the setup's date/time block ('TIME').
class zemSetupClockSource
{
public:
    virtual ~zemSetupClockSource() = default;
    // 0 leave the unit's clock, 1 set it to the PC's clock, 2 to GetClockDateTime().
    virtual int GetClockSource() const = 0;
    virtual wxDateTime GetClockDateTime() const = 0;
};
