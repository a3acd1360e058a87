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
    zemClock& clock = zemGetClock();
    const wxLongLong end = clock.MonotonicMs() + wxLongLong(ms);
    for (;;)
    {
        if (Cancelled(monitor))
            return false;
        const wxLongLong left = end - clock.MonotonicMs();
        if (left <= 0)
            return true;
        clock.SleepMs((unsigned long)std::min<wxLongLong>(left, wxLongLong(kSliceMs)).ToLong());
    }
}

unsigned long Left(wxLongLong deadline)
{
    const wxLongLong left = deadline - zemGetClock().MonotonicMs();
    return left > 0 ? (unsigned long)left.ToLong() : 0;
}

wxLongLong After(unsigned long ms)
{
    return zemGetClock().MonotonicMs() + wxLongLong(ms);
}
} // namespace zemCancellableWait
