// Reading unit memory over loopback TCP through the channel, against the floor
// of the protocol itself: the same 14-byte request / 3 + 896-byte reply pattern
// written on raw sockets without the channel.
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "comms/zemNetworkComms.h"
#include "zemSimTcpServer.h"
#include "zemSimUnit.h"

namespace
{
const uint32_t kTotal = 4u << 20;
// 4 MiB in steps of 896 bytes takes 4682 exchanges, the last one of 128 bytes.
const uint32_t kChunk = 896;

// Moves exactly n bytes, looping because a stream socket may take or give fewer per call. False on
// an error or once the other end has closed; MSG_NOSIGNAL turns a send to a closed peer into such
// an error instead of a SIGPIPE that would end the process.
bool Full(int fd, uint8_t* p, size_t n, bool write)
{
    while (n)
    {
        const ssize_t r = write ? ::send(fd, p, n, MSG_NOSIGNAL) : ::recv(fd, p, n, 0);
        if (r <= 0)
            return false;
        p += r;
        n -= size_t(r);
    }
    return true;
}

// Nagle's algorithm can hold a small segment back until earlier data is acknowledged, which would
// add waiting to the measured time.
void NoDelay(int fd)
{
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
}

// A peer that answers every 14-byte head with 'M','S',0 and the chunk's bytes.
class RawPeer
{
public:
    RawPeer()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(a);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        ::listen(m_listen, 1);
        // The port was left at 0 for bind, so the system picked a free one; it is read back here
        // for Port(). The socket already listens, so a client may connect before the thread
        // reaches accept.
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] {
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                return;
            NoDelay(fd);
            uint8_t head[14];
            std::vector<uint8_t> reply(3 + 65536, 0x5A);
            reply[0] = 'M';
            reply[1] = 'S';
            reply[2] = 0;
            while (Full(fd, head, 14, false))
            {
                // The length stands big-endian in bytes 10 to 13: 0, 0, 3, 0x80 is 896. The limit
                // below keeps the send inside the reply buffer.
                const uint32_t n =
                    (uint32_t(head[10]) << 24) | (uint32_t(head[11]) << 16) | (uint32_t(head[12]) << 8) | head[13];
                if (n > 65536 || !Full(fd, reply.data(), 3 + n, true))
                    break;
            }
            ::close(fd);
        });
    }
    // The shutdown wakes a thread still waiting in accept. A thread that is serving a connection
    // leaves its loop only when that connection ends, so the client must close its socket first or
    // the join waits forever.
    ~RawPeer()
    {
        ::shutdown(m_listen, SHUT_RDWR);
        m_thread.join();
        ::close(m_listen);
    }
    uint16_t Port() const { return m_port; }

private:
    int m_listen;
    uint16_t m_port;
    std::thread m_thread;
};

// Reads kTotal bytes into data, which must already be that large, with one request outstanding at
// a time. Gives the seconds taken, or -1 when a transfer breaks off.
double RawRead(int fd, std::vector<uint8_t>& data)
{
    const auto start = std::chrono::steady_clock::now();
    uint8_t head[14] = {'M', 'R', 0, 0x10, 0x20, 0};
    uint8_t reply[3];
    for (uint32_t done = 0; done < kTotal;)
    {
        const uint32_t n = std::min(kTotal - done, kChunk);
        for (int i = 0; i < 4; ++i)
        {
            // Offset and length go out high byte first: the second request, at offset 896, has 3
            // in head[8] and 0x80 in head[9].
            head[6 + i] = uint8_t(done >> (24 - 8 * i));
            head[10 + i] = uint8_t(n >> (24 - 8 * i));
        }
        if (!Full(fd, head, 14, true) || !Full(fd, reply, 3, false) || !Full(fd, data.data() + done, n, false))
            return -1;
        done += n;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int ConnectRaw(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    NoDelay(fd);
    return fd;
}

// The constructor starts the server before it asks for the port and opens the channel. Members are
// destroyed in reverse order, so the block goes before the channel that allocated it, and the
// channel before the server and the unit.
struct SimChannel
{
    SimChannel()
    {
        unit.SetRecording(false);
        server.Start();
        wxIPV4address address;
        address.Hostname("127.0.0.1");
        comms.reset(new zemNetworkComms(address, "Bench", server.Port()));
        comms->Open();
        block.reset(comms->Allocate(kTotal));
    }
    double Read(std::vector<uint8_t>& data)
    {
        const auto start = std::chrono::steady_clock::now();
        // A missing block counts as a failed read, so a setup that got none ends the benchmark
        // with an error instead of a time.
        if (!block || !comms->MemRead(block.get(), 0, kTotal, data.data(), nullptr))
            return -1;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    zemSimUnit unit;
    zemSimTcpServer server{unit};
    std::unique_ptr<zemNetworkComms> comms;
    std::unique_ptr<zemMemoryHandle> block;
};
} // namespace

// 4 MiB from a simulated block through zemNetworkComms, with the raw floor and
// the ratio channel/raw (1.0 = no cost beyond the protocol's own exchanges).
static void BM_CommsMemRead4MiB(benchmark::State& state)
{
    SimChannel sim;
    RawPeer peer;
    const int fd = ConnectRaw(peer.Port());
    std::vector<uint8_t> data(kTotal);
    double channel = 0, raw = 0;
    for (auto _ : state)
    {
        // Both reads run in every iteration, so a change in the machine's load tends to touch both
        // sides of the ratio.
        const double c = sim.Read(data);
        const double r = RawRead(fd, data);
        if (c < 0 || r < 0)
        {
            state.SkipWithError("transfer failed");
            break;
        }
        channel += c;
        raw += r;
        // Only the channel's time is reported as the iteration's; the raw read shows up in the
        // counters alone.
        state.SetIterationTime(c);
    }
    ::close(fd);
    const double mb = double(kTotal) * double(state.iterations()) / 1e6;
    state.counters["channel_MBps"] = channel > 0 ? mb / channel : 0;
    state.counters["raw_MBps"] = raw > 0 ? mb / raw : 0;
    // Both sides move the same bytes, so the ratio of speeds is the inverse ratio of times: raw
    // 0.10 s against channel 0.125 s gives 0.8. The zero checks cover a failure in the first
    // iteration, which leaves both sums at 0.
    state.counters["ratio"] = channel > 0 ? raw / channel : 0;
    state.SetBytesProcessed(int64_t(kTotal) * state.iterations());
}
BENCHMARK(BM_CommsMemRead4MiB)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
