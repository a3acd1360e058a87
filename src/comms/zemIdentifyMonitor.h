#pragma once

#include <wx/longlong.h>

#include "common/threads/zemProgressMonitor.h"

// What a channel is lent while discovery identifies a unit through it: the
// discovery's cancel (the source, may be null) and a deadline on
// zemGetClock(), after which the identification counts as cancelled, so a
// unit that answers busy for ever or never answers holds the search no longer.
// Nothing else passes: the identification's transfers must not move the
// discovery's progress.
class zemIdentifyMonitor : public zemCancelOnlyMonitor
{
public:
    // Longest identification of one unit.
    static constexpr unsigned long kLimitMs = 30000;

    zemIdentifyMonitor(zemProgressMonitor* source, wxLongLong deadline) : m_source(source), m_deadline(deadline) {}

    bool IsCancelled() override;

private:
    zemProgressMonitor* m_source;
    wxLongLong m_deadline;
};
