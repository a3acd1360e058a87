// Serves one simulated unit on 127.0.0.1 for trying the program by hand,
// holding the sample setup, records, buffers and values (zemSimSample.h).
// Usage: zemSimUnit [tcp port [udp port [type id]]]. The defaults are the flow
// computer's (tcp 50000, udp 5680, type 0xA512), so a bare start can be found
// and connected; tcp 0 takes a free port, udp 0 answers no discovery. Stops on
// Enter or EOF.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <wx/init.h>

#include "zemSimDebugLists.h"
#include "zemSimSample.h"
#include "zemSimSetup.h"
#include "zemSimTcpServer.h"
#include "zemSimUdpResponder.h"
#include "zemSimUnit.h"

int main(int argc, char** argv)
{
    const unsigned long port = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50000;
    const unsigned long udpPort = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 5680;
    const unsigned long typeId = argc > 3 ? std::strtoul(argv[3], nullptr, 0) : 0xA512;
    if (port > 65535 || udpPort > 65535 || typeId > 65535)
    {
        std::fprintf(stderr, "ports and type id must be 0-65535\n");
        return 2;
    }
    wxInitializer wx; // the plug-in's classes build the sample
    zemSimUnit unit;
    {
        std::lock_guard<std::recursive_mutex> lock(unit.Lock());
        unit.GetState().scriptDebug = "simulated unit\rscript started\rflow 12.5 m3/h\r";
        unit.GetState().memoryPools = zemSimDebugLists::Pools({{"System", 65536, 40960, 24576, 37.5, 3},
                                                               {"Lua", 262144, 131072, 131072, 50, 12},
                                                               {"Network", 32768, 0, 32768, 100, 1}});
        unit.GetState().threadStacks = zemSimDebugLists::Threads(
            {{"main", 8192, 2048, 25}, {"RT clock", 4096, 1024, 25}, {"Modbus", 4096, 3584, 87.5}});
        // The Process Monitor profiles the same threads.
        unit.GetState().threadTable = {3,   1,   'm', 'a', 'i', 'n', 0,   0,   0,   0,   2,   'R', 'T', ' ',
                                       'c', 'l', 'o', 'c', 'k', 3,   'M', 'o', 'd', 'b', 'u', 's', 0,   0};
        unit.GetState().profiler = true;
    }
    unit.SetBusyPolls(2);
    zemSimSetup setup(unit);
    if (!wx.IsOk() || !zemSimSample::Store(unit, setup))
    {
        std::fprintf(stderr, "zemSimUnit: the sample setup could not be built; serving an empty one\n");
        setup.StoreImage(zemSimSetup::EmptyImage());
    }
    zemSimTcpServer server(unit);
    if (!server.Start(uint16_t(port)))
    {
        std::perror("zemSimUnit: cannot listen");
        return 1;
    }
    std::printf("zemSimUnit listening on 127.0.0.1:%u\n", unsigned(server.Port()));
    zemSimUdpResponder responder(unit);
    if (udpPort != 0)
    {
        zemSimUdpResponder::Identity identity;
        identity.typeId = uint16_t(typeId);
        identity.name = u"Simulated unit";
        identity.tcpPort = server.Port();
        responder.SetIdentity(identity);
        if (responder.Start(uint16_t(udpPort)))
            std::printf("answering discovery on 127.0.0.1:%u (type id 0x%04lX)\n", unsigned(responder.Port()), typeId);
        else
            std::perror("zemSimUnit: no discovery answers");
    }
    std::fflush(stdout);
    std::getchar();
    responder.Stop();
    server.Stop();
    return 0;
}
