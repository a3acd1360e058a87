#pragma once

#include <functional>

#include <wx/longlong.h>

class zemProgressMonitor;

// Waits that a user's Abort ends. Every wait on a unit or a host sleeps
// through these, on zemGetClock(), so the progress monitor's cancel is seen
// within a slice whatever the wait's length.
namespace zemCancellableWait
{
// Longest sleep between two looks at the cancel.
constexpr unsigned long kSliceMs = 100;

// True once the monitor (may be null) is cancelled.
bool Cancelled(zemProgressMonitor* monitor);
// Sleeps ms in slices; false as soon as the monitor is cancelled, before or
// during the sleep (then it returns within one slice).
bool Sleep(zemProgressMonitor* monitor, unsigned long ms);
// The same for any reason to stop: false as soon as `stop` returns true.
bool SleepUnless(const std::function<bool()>& stop, unsigned long ms);
// Milliseconds on zemGetClock() from now to `deadline`; 0 once it has passed.
unsigned long Left(wxLongLong deadline);
} // namespace zemCancellableWait
