#pragma once

#include <functional>

#include <wx/string.h>

class wxWindow;
class zemComms;
class zemUnit;

// How a device operation of a host window ended.
enum class zemChannelOutcome
{
    NoChannel, // the unit gave no channel
    NotOpened, // the channel did not open (or the worker could not run)
    Failed,    // a step failed
    Cancelled, // the user aborted: nothing to tell
    Done,
};

// One device operation on a channel of its own: a new channel from the unit
// information, opened, used by `steps` and closed in a worker under the host's
// progress window, and released on the GUI thread on every path. The GUI
// thread never waits on the device itself. Steps return false on a failure;
// after the user's Abort the run is Cancelled, whatever the steps made of it.
zemChannelOutcome zemRunOnChannel(zemUnit* unit, wxWindow* parent, const wxString& title,
                                  const std::function<bool(zemComms& channel)>& steps);
