/*
 * Answers discovery datagrams on the loopback address from a background thread. Start binds the
 * socket and launches Loop, which checks each datagram against the expected request and sends back
 * the extra replies, the identity replies and then any timed follow-ups. The setters may be called
 * while it runs: they share m_mutex with Loop, which takes a fresh copy of the settings for each
 * request.
 */
#include "zemSimUdpResponder.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// Fifteen characters and the terminating zero: a request must carry all 16 bytes to match.
const char kRequest[16] = "ANYTHING THERE?";
}

zemSimUdpResponder::zemSimUdpResponder(zemSimUnit& unit) : m_unit(unit) {}

zemSimUdpResponder::~zemSimUdpResponder()
{
    Stop();
}

bool zemSimUdpResponder::Start(uint16_t port)
{
    // Ends an earlier run first, since assigning to a std::thread that is still joinable
    // terminates the program.
    Stop();
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // With port 0 the system picks the port, so the bound address is read back to learn it.
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    m_port = ntohs(address.sin_port);
    // Must be cleared before the thread starts, because Stop leaves it set and Loop would return
    // at once.
    m_stop = false;
    m_thread = std::thread(&zemSimUdpResponder::Loop, this);
    return true;
}

void zemSimUdpResponder::Stop()
{
    m_stop = true;
    // Joining before the close keeps Loop from using a closed descriptor.
    if (m_thread.joinable())
        m_thread.join();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void zemSimUdpResponder::SetIdentity(const Identity& identity)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_identity = identity;
}

void zemSimUdpResponder::AddExtraReply(const std::vector<uint8_t>& bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_extra.push_back(bytes);
}

void zemSimUdpResponder::SetFollowUp(const std::vector<uint8_t>& bytes, int everyMs, int count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_followUp = bytes;
    m_followUpEveryMs = everyMs;
    m_followUpCount = count;
}

std::vector<uint8_t> zemSimUdpResponder::BuildReply(const Identity& identity)
{
    // At least 69 bytes are allocated so the fixed offsets below stay in range; the final resize
    // cuts the reply to the requested length, so 10 yields a truncated reply.
    std::vector<uint8_t> bytes(std::max<size_t>(identity.length, 69), 0);
    bytes[0] = uint8_t(identity.typeId >> 8);
    bytes[1] = uint8_t(identity.typeId);
    // Name units go low byte first, unlike the type id and port: 'A' becomes 41 00. At most 32
    // units fill bytes 2 to 65.
    for (size_t i = 0; i < identity.name.size() && i < 32; ++i)
    {
        bytes[2 + 2 * i] = uint8_t(identity.name[i]);
        bytes[3 + 2 * i] = uint8_t(identity.name[i] >> 8);
    }
    bytes[66] = identity.sendPort ? 2 : 0;
    bytes[67] = uint8_t(identity.tcpPort >> 8);
    bytes[68] = uint8_t(identity.tcpPort);
    bytes.resize(identity.length);
    return bytes;
}

void zemSimUdpResponder::Loop()
{
    while (!m_stop)
    {
        pollfd p{m_fd, POLLIN, 0};
        // The 20 ms timeout lets the loop notice m_stop when no requests arrive.
        if (::poll(&p, 1, 20) <= 0)
            continue;
        uint8_t request[512];
        sockaddr_in from{};
        socklen_t fromLength = sizeof(from);
        const ssize_t n =
            ::recvfrom(m_fd, request, sizeof(request), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n != ssize_t(sizeof(kRequest)) || std::memcmp(request, kRequest, sizeof(kRequest)) != 0)
            continue;
        ++m_requests;
        std::vector<std::vector<uint8_t>> datagrams;
        std::vector<uint8_t> followUp;
        int everyMs = 0, count = 0;
        bool forged = false;
        {
            // Copying under the lock leaves the setters free during the sends and sleeps below.
            std::lock_guard<std::mutex> lock(m_mutex);
            forged = m_identity.forgedSender;
            datagrams = m_extra;
            const std::vector<uint8_t> reply = BuildReply(m_identity);
            for (int i = 0; i < m_identity.copies; ++i)
                datagrams.push_back(reply);
            followUp = m_followUp;
            everyMs = m_followUpEveryMs;
            count = m_followUpCount;
        }
        // A second, unbound socket gives the replies a different source port; if it cannot be
        // created, they leave from m_fd.
        const int other = forged ? ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0) : -1;
        const int sender = other >= 0 ? other : m_fd;
        {
            // The unit's own lock: a reply reflects one consistent moment of its state.
            std::lock_guard<std::recursive_mutex> unitLock(m_unit.Lock());
            for (const std::vector<uint8_t>& datagram : datagrams)
                ::sendto(sender, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&from), fromLength);
        }
        if (other >= 0)
            ::close(other);
        // Follow-ups leave from the bound socket even when the replies did not. New requests wait
        // until this loop ends, and Stop takes effect between two sends.
        for (int i = 0; i < count && !m_stop; ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(everyMs));
            ::sendto(m_fd, followUp.data(), followUp.size(), 0, reinterpret_cast<sockaddr*>(&from), fromLength);
        }
    }
}
