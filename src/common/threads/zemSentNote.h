#pragma once

#include <wx/string.h>

// The note of what a changing command sends (zemProgressMonitor::NoteSent):
// what went to the unit ("The setup was sent to the unit") and what the unit
// may have made of it ("the unit may store it."). A run that stops after it
// ends with the note, worded for how it stopped: the wording is chosen here,
// once for every note.
wxString zemSentNote(const wxString& what, const wxString& mayHold);

// The note as the end of a run tells it: after the user's Abort "... before
// the abort, and ...", after the run's own failure "... before the failure,
// and ...". A note made otherwise is told as it is.
wxString zemSentNoteTold(const wxString& note, bool failed);
