#include "zemSimTcpServer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// How long the long form of "KP" may trail its first 7 bytes. The host sends
// each request in one write, so on loopback the rest is there at once.
const int kTrailMs = 20;

// Moves all `length` bytes, one `step(done)` at a time, through interruptions;
// false when the peer closes or the socket fails.
template <typename Step> bool Whole(size_t length, Step step)
{
    size_t done = 0;
    while (done < length)
    {
        const ssize_t n = step(done);
        if (n > 0)
            done += size_t(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            return false;
    }
    return true;
}

bool ReadFull(int fd, uint8_t* data, size_t length)
{
    return Whole(length, [&](size_t done) { return ::recv(fd, data + done, length - done, 0); });
}

bool WriteFull(int fd, const uint8_t* data, size_t length)
{
    return Whole(length, [&](size_t done) { return ::send(fd, data + done, length - done, MSG_NOSIGNAL); });
}
} // namespace

zemSimTcpServer::zemSimTcpServer(zemSimUnit& unit) : m_unit(unit) {}

bool zemSimTcpServer::Trickle(int fd, const std::vector<uint8_t>& bytes, unsigned delayMs)
{
    bool first = true;
    for (uint8_t b : bytes)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        if (first && m_unit.onSlowReply)
            m_unit.onSlowReply();
        first = false;
        // A peer that has gone, or a stop, ends the trickle at the next byte.
        if (m_stop || !WriteFull(fd, &b, 1))
            return false;
    }
    return true;
}

zemSimTcpServer::~zemSimTcpServer()
{
    Stop();
}

bool zemSimTcpServer::Start(uint16_t port)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0)
        return false;
    int one = 1;
    setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(m_listen, 16) != 0 ||
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    {
        ::close(m_listen);
        m_listen = -1;
        return false;
    }
    m_port = ntohs(addr.sin_port);
    m_stop = false;
    m_acceptThread = std::thread([this] { AcceptLoop(); });
    return true;
}

void zemSimTcpServer::Stop()
{
    if (m_listen < 0)
        return;
    m_stop = true;
    ::shutdown(m_listen, SHUT_RDWR);
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    ::close(m_listen);
    m_listen = -1;
    CloseConnections();
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        threads.swap(m_threads);
    }
    for (std::thread& t : threads)
        t.join();
}

size_t zemSimTcpServer::OpenConnections()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_clients.size();
}

void zemSimTcpServer::CloseConnections()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int fd : m_clients)
        ::shutdown(fd, SHUT_RDWR);
}

void zemSimTcpServer::AcceptLoop()
{
    while (!m_stop)
    {
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
        {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        ++m_accepted;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_clients.push_back(fd);
        m_threads.emplace_back([this, fd] { Serve(fd); });
    }
}

void zemSimTcpServer::Serve(int fd)
{
    std::vector<uint8_t> request;
    for (;;)
    {
        // The host sends one request and waits for its reply, so whatever has
        // arrived belongs to one request: take up to a memory head at once.
        request.assign(14, 0);
        size_t got = 0;
        while (got < 2)
        {
            const ssize_t n = ::recv(fd, request.data() + got, 14 - got, 0);
            if (n > 0)
                got += size_t(n);
            else if (!(n < 0 && errno == EINTR))
                break;
        }
        if (got < 2)
            break;
        const bool kp = request[0] == 'K' && request[1] == 'P';
        // More than 7 bytes of "KP" already here: its long form.
        const uint32_t length = zemSimUnit::RequestLength(request.data(), kp && got > 7);
        if (length == 0 || got > length)
        {
            request.resize(got);
            m_unit.Handle(request); // recorded; the stream cannot be followed
            break;
        }
        request.resize(length);
        if (!ReadFull(fd, request.data() + got, length - got))
            break;
        if (kp && length == 7)
        {
            // Only the long form has more bytes behind the first seven.
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, kTrailMs) > 0 && (p.revents & POLLIN))
            {
                request.resize(19);
                if (!ReadFull(fd, request.data() + 7, 12))
                    break;
            }
        }
        const uint32_t data = zemSimUnit::DataLength(request.data(), uint32_t(request.size()));
        if (data > zemSimUnit::kMaxChunk)
        {
            m_unit.Handle(request);
            break;
        }
        if (data)
        {
            request.resize(request.size() + data);
            if (!ReadFull(fd, request.data() + length, data))
                break;
        }
        const zemSimUnit::Reply reply = m_unit.Handle(request);
        if (reply.action == zemSimUnit::Reply::Close)
            break;
        if (reply.action == zemSimUnit::Reply::Send && reply.byteDelayMs)
        {
            if (!Trickle(fd, reply.bytes, reply.byteDelayMs))
                break;
        }
        else if (reply.action == zemSimUnit::Reply::Send && !WriteFull(fd, reply.bytes.data(), reply.bytes.size()))
            break;
        if (reply.resetAfter)
        {
            // A close without lingering resets the connection.
            linger abort{1, 0};
            setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof(abort));
            break;
        }
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clients.erase(std::remove(m_clients.begin(), m_clients.end(), fd), m_clients.end());
    ::close(fd);
}
