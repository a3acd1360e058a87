#pragma once

#include <functional>

#include <wx/string.h>

// Whether a channel to a unit may open now: every transport asks before it
// opens. The program installs a gate that lets only a user who may reach
// units through; without one (the layers' own tests) every channel opens.
// The gate answers with the refusal, empty when the channel may open; it is
// asked on the GUI thread and on workers while the GUI thread waits.
using zemChannelGate = std::function<wxString()>;
// Returns the gate installed before.
zemChannelGate zemSetChannelGate(zemChannelGate gate);
// Empty when a channel may open, else why not.
wxString zemChannelRefusal();
