#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "zemSimUnit.h"

// Serves a simulated unit over TCP on 127.0.0.1, one thread per connection,
// raw frames as a real unit's Ethernet port carries them.
class zemSimTcpServer
{
public:
    explicit zemSimTcpServer(zemSimUnit& unit);
    ~zemSimTcpServer();

    // Listens on 127.0.0.1; port 0 lets the system choose one.
    bool Start(uint16_t port = 0);
    void Stop();
    uint16_t Port() const { return m_port; }
    // Connections accepted so far, and those still open.
    int Accepted() const { return m_accepted.load(); }
    size_t OpenConnections();
    // Drops every open connection (the unit goes away).
    void CloseConnections();

private:
    void AcceptLoop();
    void Serve(int fd);
    bool Trickle(int fd, const std::vector<uint8_t>& bytes, unsigned delayMs);

    zemSimUnit& m_unit;
    int m_listen = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_accepted{0};
    std::thread m_acceptThread;
    std::mutex m_mutex;
    std::vector<int> m_clients;
    std::vector<std::thread> m_threads;
};
