/*
 * Cuts a wait into slices against a fixed monotonic deadline, checking the stop condition before
 * each slice.
 */
#include "common/threads/zemCancellableWait.h"

#include <algorithm>

#include "common/threads/zemClock.h"
#include "common/threads/zemProgressMonitor.h"

namespace zemCancellableWait
{
bool Cancelled(zemProgressMonitor* monitor)
{
    return monitor && monitor->IsCancelled();
}

bool Sleep(zemProgressMonitor* monitor, unsigned long ms)
{
    return SleepUnless([monitor]() { return Cancelled(monitor); }, ms);
}

bool SleepUnless(const std::function<bool()>& stop, unsigned long ms)
{
    zemClock& clock = zemGetClock();
    const wxLongLong end = clock.MonotonicMs() + wxLongLong(ms);
    for (;;)
    {
        // Checked before the time left, so a stop wins even when ms is 0.
        if (stop())
            return false;
        const unsigned long left = Left(end);
        if (left == 0)
            return true;
        // 250 ms sleeps as 100, 100 and 50 when each sleep is exact.
        clock.SleepMs(std::min(left, kSliceMs));
    }
}

unsigned long Left(wxLongLong deadline)
{
    const wxLongLong left = deadline - zemGetClock().MonotonicMs();
    // A negative rest would turn into a huge unsigned wait.
    return left > 0 ? (unsigned long)left.ToLong() : 0;
}
} // namespace zemCancellableWait
