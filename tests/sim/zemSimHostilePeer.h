#pragma once

#include <cstdint>

#include "zemSimSetup.h"
#include "zemSimTcpServer.h"
#include "zemSimUnit.h"

// A host on loopback that answers as a unit and then holds whoever talks to
// it: each way a unit (or anything that answers discovery with a unit's type)
// can keep a reader waiting or make it reserve memory. Until it turns, it is
// the simulated unit with its setup side.
class zemSimHostilePeer
{
public:
    enum class Way
    {
        BusyForever,    // every status poll answers busy, the progress word moving each time
        FrozenBusy,     // every status poll answers busy with the same progress word
        Silent,         // no request is answered; the connection stays open
        OneByteAtATime, // every reply trickles, one byte every 20 ms
        HugeSetup,      // the setup area and its image claim almost 4 GiB, and every byte of it reads
    };

    // The way as a test's trace and figures name it.
    static const char* Name(Way way)
    {
        switch (way)
        {
        case Way::BusyForever:
            return "busy for ever";
        case Way::FrozenBusy:
            return "busy, frozen progress";
        case Way::Silent:
            return "silent";
        case Way::OneByteAtATime:
            return "one byte at a time";
        default:
            return "huge setup";
        }
    }

    zemSimHostilePeer();
    bool Start() { return m_server.Start(); }
    uint16_t Port() const { return m_server.Port(); }
    zemSimTcpServer& Server() { return m_server; }

    // From the request after `skip` matching ones on (status polls for the
    // busy ways, any request for Silent and OneByteAtATime).
    void Turn(Way way, int skip = 0) { Turn(unit, setup, way, skip); }
    // The same for a simulated unit of one's own.
    static void Turn(zemSimUnit& unit, zemSimSetup& setup, Way way, int skip = 0);

    // The image size HugeSetup's header claims.
    static constexpr uint32_t kHugeSize = 0xFFFFFF00u;

    zemSimUnit unit;
    zemSimSetup setup{unit};

private:
    zemSimTcpServer m_server{unit};
};
