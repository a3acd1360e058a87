/*
 * Reports a cancel once the source does or the deadline arrives.
 */
#include "comms/zemIdentifyMonitor.h"

#include "common/threads/zemClock.h"

bool zemIdentifyMonitor::IsCancelled()
{
    return (m_source && m_source->IsCancelled()) || zemGetClock().MonotonicMs() >= m_deadline;
}
