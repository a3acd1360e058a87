// Serves one simulated unit on 127.0.0.1 for trying the program by hand.
// Usage: zemSimUnit [port]   (0 or none: a free port). Stops on Enter or EOF.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "zemSimTcpServer.h"
#include "zemSimUnit.h"

int main(int argc, char** argv)
{
    const unsigned long port = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 0;
    if (port > 65535)
    {
        std::fprintf(stderr, "port must be 0-65535\n");
        return 2;
    }
    zemSimUnit unit;
    {
        std::lock_guard<std::recursive_mutex> lock(unit.Lock());
        unit.GetState().systemInfo.assign(256, 0);
        unit.GetState().scriptDebug = "simulated unit";
    }
    unit.SetBusyPolls(2);
    zemSimTcpServer server(unit);
    if (!server.Start(uint16_t(port)))
    {
        std::perror("zemSimUnit: cannot listen");
        return 1;
    }
    std::printf("zemSimUnit listening on 127.0.0.1:%u\n", unsigned(server.Port()));
    std::fflush(stdout);
    std::getchar();
    server.Stop();
    return 0;
}
