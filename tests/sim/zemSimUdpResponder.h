#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "zemSimUnit.h"

// Answers the discovery request ("ANYTHING THERE?" and a zero byte) on
// 127.0.0.1 the way a unit does: type id, name and TCP port in one datagram.
class zemSimUdpResponder
{
public:
    struct Identity
    {
        uint16_t typeId = 0;
        std::u16string name;  // up to 32 units are sent
        uint16_t tcpPort = 0; // sent after the marker 2
        bool sendPort = true; // false: marker 0, the host takes its configured port
        size_t length = 69;   // datagram length; shorter ones are cut, longer ones zero-filled
        int copies = 1;       // datagrams per request
        // The replies come from a socket the request never went to, as a
        // forged sender's would.
        bool forgedSender = false;
    };

    explicit zemSimUdpResponder(zemSimUnit& unit);
    ~zemSimUdpResponder();

    // Port 0 lets the system choose one.
    bool Start(uint16_t port = 0);
    void Stop();
    uint16_t Port() const { return m_port; }

    void SetIdentity(const Identity& identity);
    // Extra datagrams sent before the reply to each request (short or foreign ones).
    void AddExtraReply(const std::vector<uint8_t>& bytes);
    int Requests() const { return m_requests.load(); }
    // After the replies to each request, `count` more copies of `bytes`,
    // `everyMs` apart: a network that keeps talking.
    void SetFollowUp(const std::vector<uint8_t>& bytes, int everyMs, int count);

    // The reply for an identity, byte for byte.
    static std::vector<uint8_t> BuildReply(const Identity& identity);

private:
    void Loop();

    zemSimUnit& m_unit;
    int m_fd = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::thread m_thread;
    std::mutex m_mutex;
    Identity m_identity;
    std::vector<std::vector<uint8_t>> m_extra;
    std::vector<uint8_t> m_followUp;
    int m_followUpEveryMs = 0;
    int m_followUpCount = 0;
};
