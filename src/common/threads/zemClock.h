#pragma once

#include <wx/datetime.h>
#include <wx/longlong.h>

// "Now", elapsed time and sleeps that the system's polls and time-outs use.
// Tests install a clock of their own so time-outs run without waiting.
class zemClock
{
public:
    virtual ~zemClock() {}
    virtual wxDateTime Now() = 0;         // local time with milliseconds
    virtual wxLongLong MonotonicMs() = 0; // for measuring waits
    virtual void SleepMs(unsigned long ms) = 0;
};

zemClock& zemGetClock();
// Installs a clock (not owned); null restores the real one.
void zemSetClock(zemClock* clock);
