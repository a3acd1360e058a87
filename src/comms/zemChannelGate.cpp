/*
 * Keeps the program's one channel gate in a function-local static, built on first use, so even
 * static initialisers may install it.
 */
#include "comms/zemChannelGate.h"

#include <utility>

namespace
{
zemChannelGate& Gate()
{
    static zemChannelGate gate;
    return gate;
}
} // namespace

zemChannelGate zemSetChannelGate(zemChannelGate gate)
{
    zemChannelGate before = std::move(Gate());
    Gate() = std::move(gate);
    return before;
}

wxString zemChannelRefusal()
{
    const zemChannelGate& gate = Gate();
    return gate ? gate() : wxString();
}
