#include "comms/zemNetworkComms.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "common/plugin/zemMainCallback.h"
#include "common/threads/zemClock.h"
#include "common/zemCommon.h"
#include "comms/zemChannelGate.h"

namespace
{
// Real time of one poll; a stalled peer is noticed within this much of the time-out.
const int kPollSliceMs = 50;
// When the clock does not see a slice pass (a test clock), it is moved on by this much.
const unsigned long kTestClockStepMs = 250;

void StepClockThatStoodStill(zemClock& clock, wxLongLong before, int slice)
{
    if (clock.MonotonicMs() - before < slice / 2)
        clock.SleepMs(kTestClockStepMs);
}

bool LookUp(const std::string& host, in_addr& ip)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return false;
    ip = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    ::freeaddrinfo(found);
    return true;
}

std::mutex s_resolverMutex;
zemNetworkComms::Resolver s_resolver;

// One lookup, shared by the channel and its thread: whichever lets go last frees it.
struct Lookup
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool found = false;
    in_addr ip{};
};
} // namespace

void zemNetworkComms::SetResolver(Resolver resolver)
{
    std::lock_guard<std::mutex> lock(s_resolverMutex);
    s_resolver = std::move(resolver);
}

zemNetworkComms::zemNetworkComms(const wxIPV4address& address, const wxString& name, uint16_t port)
    : zemCommandChannel<zemComms>(static_cast<zemFrameTransport&>(*this)), m_name(name), m_host(address.IPAddress()),
      m_port(port)
{
}

zemNetworkComms::zemNetworkComms(const wxString& addressText, const wxString& name, uint16_t port)
    : zemCommandChannel<zemComms>(static_cast<zemFrameTransport&>(*this)), m_name(name), m_host(addressText),
      m_port(port)
{
}

zemNetworkComms::~zemNetworkComms()
{
    Close();
}

zemComms* zemNetworkComms::Clone()
{
    // The text itself, so an address that did not resolve never becomes 0.0.0.0.
    return new zemNetworkComms(m_host, m_name, m_port);
}

wxString zemNetworkComms::GetDescription()
{
    return wxString::Format("IP %s:%d", m_host, int(m_port));
}

void zemNetworkComms::Abort()
{
    m_abortRequest = true;
    m_aborted = false;
}

uint16_t zemNetworkComms::ConfiguredPort()
{
    zemMainCallback* callback = zemGetMainCallback();
    const int port = callback ? callback->ReadConfigLong("communications/tcp_port", 50000) : 50000;
    return uint16_t(unsigned(port) & 0xFFFF);
}

wxString zemNetworkComms::SocketErrorText(int code)
{
    static const char* const texts[] = {
        "No error happened",
        "Error: Invalid operation",
        "Error: Input/Output error",
        "Error: Invalid address passed to socket",
        "Error: Invalid socket (uninitialized)",
        "Error: No corresponding host",
        "Error: Invalid port",
        "Error: The socket is non-blocking and the operation would block",
        "Error: The timeout for this operation expired",
        "Error: Memory exhausted",
    };
    if (code < 0 || code >= int(sizeof(texts) / sizeof(texts[0])))
        return zemTranslate("Error: Unknown");
    return zemTranslate(texts[code]);
}

zemCommandDialect zemNetworkComms::FrameDialect()
{
    return zemCommandDialect{{'A', 'p'}, 0, 4, 0, true};
}

bool zemNetworkComms::Open()
{
    m_commands.Opened();
    m_abortRequest = false;
    m_aborted = false;
    m_cancelled = false;
    m_outOfStep = false;
    Close();
    const wxString refused = zemChannelRefusal();
    if (!refused.empty())
    {
        m_commands.LastError() = "(zemNetworkComms::Open) " + refused;
        return false;
    }
    return Connect();
}

bool zemNetworkComms::Connect()
{
    m_cancelled = false;
    // The lookup and the connect share one time-out.
    const wxLongLong deadline = Deadline();
    in_addr ip{};
    if (!Resolve(ip, deadline))
    {
        m_commands.LastError() =
            m_cancelled ? wxString("Aborted!") : "(zemNetworkComms::Open[Ctrl]) " + SocketErrorText(m_socketError);
        return false;
    }
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_fd < 0)
    {
        m_socketError = wxSOCKET_IOERR;
        m_commands.LastError() = "(zemNetworkComms::Open[Ctrl]) " + SocketErrorText(m_socketError);
        return false;
    }
    // One small request and one small reply at a time: Nagle would stall each.
    int one = 1;
    setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));

    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(m_port);
    peer.sin_addr = ip;
    bool ok = ::connect(m_fd, reinterpret_cast<sockaddr*>(&peer), sizeof(peer)) == 0;
    if (!ok && errno == EINPROGRESS)
    {
        m_socketError = wxSOCKET_IOERR;
        if (Wait(POLLOUT, deadline))
        {
            int error = 0;
            socklen_t len = sizeof(error);
            ok = getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
            if (!ok)
                m_socketError = wxSOCKET_IOERR;
        }
    }
    else if (!ok)
        m_socketError = wxSOCKET_IOERR;
    if (!ok)
    {
        ::close(m_fd);
        m_fd = -1;
        m_commands.LastError() =
            m_cancelled ? wxString("Aborted!") : "(zemNetworkComms::Open[Ctrl]) " + SocketErrorText(m_socketError);
        return false;
    }
    m_socketError = wxSOCKET_NOERROR;
    return true;
}

bool zemNetworkComms::Resolve(in_addr& ip, wxLongLong deadline)
{
    m_socketError = wxSOCKET_NOHOST;
    if (m_host.empty())
        return false;
    const std::string host(m_host.utf8_str().data());
    if (inet_pton(AF_INET, host.c_str(), &ip) == 1)
        return true;
    Resolver resolver;
    {
        std::lock_guard<std::mutex> lock(s_resolverMutex);
        resolver = s_resolver;
    }
    if (!resolver)
        resolver = &LookUp;
    auto lookup = std::make_shared<Lookup>();
    try
    {
        std::thread([lookup, host, resolver]() {
            in_addr found{};
            const bool ok = resolver(host, found);
            std::lock_guard<std::mutex> lock(lookup->mutex);
            lookup->found = ok;
            lookup->ip = found;
            lookup->finished = true;
            lookup->done.notify_all();
        }).detach();
    }
    catch (const std::system_error&)
    {
        return false;
    }
    zemClock& clock = zemGetClock();
    for (;;)
    {
        const wxLongLong before = clock.MonotonicMs();
        {
            std::unique_lock<std::mutex> lock(lookup->mutex);
            if (lookup->done.wait_for(lock, std::chrono::milliseconds(kPollSliceMs),
                                      [&lookup]() { return lookup->finished; }))
            {
                ip = lookup->ip;
                return lookup->found;
            }
        }
        // A lookup that hangs is left to finish on its own thread.
        if (StopRequested())
            return false;
        if (clock.MonotonicMs() >= deadline)
        {
            m_socketError = wxSOCKET_TIMEDOUT;
            return false;
        }
        StepClockThatStoodStill(clock, before, kPollSliceMs);
    }
}

bool zemNetworkComms::StopRequested()
{
    if (m_abortRequest)
        m_aborted = true;
    else if (!m_commands.CancelRequested())
        return false;
    m_cancelled = true;
    return true;
}

void zemNetworkComms::Close()
{
    // A channel its user closed touches the unit no more until it is opened.
    m_outOfStep = false;
    CloseSocket();
}

void zemNetworkComms::CloseSocket()
{
    if (m_fd >= 0)
    {
        ::close(m_fd);
        m_fd = -1;
    }
}

wxLongLong zemNetworkComms::Deadline() const
{
    return zemGetClock().MonotonicMs() + wxLongLong(m_timeoutMs);
}

bool zemNetworkComms::Wait(short events, wxLongLong deadline)
{
    zemClock& clock = zemGetClock();
    for (;;)
    {
        // Asked between partial transfers as well, so a unit that trickles
        // its bytes never outlasts the user's cancel.
        if (StopRequested())
            return false;
        const wxLongLong left = deadline - clock.MonotonicMs();
        if (left <= 0)
        {
            m_socketError = wxSOCKET_TIMEDOUT;
            return false;
        }
        const int slice = int(std::min<wxLongLong>(left, kPollSliceMs).ToLong());
        const wxLongLong before = clock.MonotonicMs();
        pollfd p{m_fd, events, 0};
        const int rc = ::poll(&p, 1, slice);
        if (rc > 0)
            return true; // errors and hang-ups show in the read or write that follows
        if (rc < 0 && errno != EINTR)
        {
            m_socketError = wxSOCKET_IOERR;
            return false;
        }
        if (rc == 0)
            StepClockThatStoodStill(clock, before, slice);
    }
}

bool zemNetworkComms::WriteAll(const uint8_t* data, size_t length)
{
    m_cancelled = false;
    if (m_abortRequest)
    {
        m_aborted = true;
        m_cancelled = true;
        return false;
    }
    // What is left of a reply cut off, or of a request that did not go whole,
    // would be read as part of this exchange: it goes over a new connection.
    if (m_fd < 0 && m_outOfStep)
    {
        m_outOfStep = false;
        if (!Connect())
            return false;
    }
    if (m_fd < 0)
    {
        m_socketError = wxSOCKET_INVSOCK;
        return false;
    }
    // The time-out bounds the whole count, however the peer takes it in.
    const wxLongLong deadline = Deadline();
    size_t done = 0;
    while (done < length)
    {
        const ssize_t n = ::send(m_fd, data + done, length - done, MSG_NOSIGNAL);
        if (n > 0)
        {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        {
            if (!Wait(POLLOUT, deadline))
                return LoseStep();
            continue;
        }
        m_socketError = wxSOCKET_IOERR;
        return LoseStep();
    }
    return true;
}

bool zemNetworkComms::ReadAll(uint8_t* data, size_t length, bool waitFirst)
{
    m_cancelled = false;
    if (m_fd < 0)
    {
        m_socketError = wxSOCKET_INVSOCK;
        return false;
    }
    const wxLongLong deadline = Deadline();
    // A reply is seldom there the moment its request has gone: poll before the
    // first recv rather than after a failed one.
    if (waitFirst && length && !Wait(POLLIN, deadline))
        return LoseStep();
    size_t done = 0;
    while (done < length)
    {
        const ssize_t n = ::recv(m_fd, data + done, length - done, 0);
        if (n > 0)
        {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        {
            if (!Wait(POLLIN, deadline))
                return LoseStep();
            continue;
        }
        // 0: the unit closed the connection; otherwise it failed.
        m_socketError = wxSOCKET_IOERR;
        return LoseStep();
    }
    return true;
}

bool zemNetworkComms::LoseStep()
{
    // A cancel, a time-out, a closed or failed connection: the unit may still
    // answer on it, or already dropped it. The next request goes over a new
    // connection, so a block it holds can still be given back.
    CloseSocket();
    m_outOfStep = true;
    return false;
}

void zemNetworkComms::Fail(wxString& lastError, const char* op, const char* where)
{
    if (m_cancelled)
    {
        lastError = "Aborted!";
        return;
    }
    lastError = wxString::Format("(zemNetworkComms::%s[%s]) ", op, where) + SocketErrorText(m_socketError);
}

bool zemNetworkComms::SendRequest(const char* op, const uint8_t* request, uint32_t length, wxString& lastError)
{
    if (WriteAll(request, length))
        return true;
    Fail(lastError, op, "Ctrl-W");
    return false;
}

bool zemNetworkComms::ReadReply(const char* op, uint8_t* reply, uint32_t length, wxString& lastError)
{
    if (ReadAll(reply, length, true))
        return true;
    Fail(lastError, op, "Ctrl-R");
    return false;
}

bool zemNetworkComms::MemWriteChunk(const uint8_t* head, const uint8_t* data, uint32_t length, uint8_t* reply,
                                    wxString& lastError)
{
    uint8_t frame[14 + kChunk];
    length = std::min(length, kChunk);
    std::memcpy(frame, head, 14);
    std::memcpy(frame + 14, data, length);
    if (!WriteAll(frame, 14 + length))
    {
        Fail(lastError, "MemWrite", "Ctrl-W");
        return false;
    }
    return ReadReply("MemWrite", reply, 3, lastError);
}

bool zemNetworkComms::MemReadData(uint8_t* data, uint32_t length, wxString& lastError)
{
    if (ReadAll(data, length, false))
        return true;
    Fail(lastError, "MemRead", "Bulk-R");
    return false;
}
