/*
 * Checks a simulated unit's binary protocol, both over a loopback TCP socket and by handing
 * request bytes straight to the unit. Requests open with a two-letter code, and the replies
 * checked here carry a status in their third byte, with any payload after it. The memory tests
 * first allocate a block, take its address from the reply and patch that address into later
 * requests, so the order of the calls matters.
 */
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "zemSimTcpServer.h"
#include "zemSimUnit.h"

namespace
{
typedef std::vector<uint8_t> Bytes;

int Connect(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning void;
    // after a failed connect the caller still gets the descriptor.
    EXPECT_EQ(0, ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)));
    return fd;
}

// Loops because TCP may deliver a reply in pieces. A result shorter than n means the peer closed
// or recv failed; while the connection stays open, it blocks until n bytes arrive.
Bytes Receive(int fd, size_t n)
{
    Bytes b(n);
    size_t done = 0;
    while (done < n)
    {
        const ssize_t r = ::recv(fd, b.data() + done, n - done, 0);
        if (r <= 0)
            break;
        done += size_t(r);
    }
    b.resize(done);
    return b;
}
} // namespace

TEST(zemSimUnit, TcpServer_TellsTheTwoFormsOfKPApart)
{
    zemSimUnit unit;
    zemSimTcpServer server(unit);
    ASSERT_TRUE(server.Start());
    const int fd = Connect(server.Port());
    // Short form in one write, then the long form split across two writes.
    const Bytes shortForm = {'K', 'P', 0, 0, 0, 0, 1};
    const Bytes longForm = {'K', 'P', 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 6};
    ASSERT_EQ(7, ::send(fd, shortForm.data(), 7, 0));
    EXPECT_EQ((Bytes{'K', 'S', 1}), Receive(fd, 3)); // no block at address 0
    ASSERT_EQ(9, ::send(fd, longForm.data(), 9, 0));
    // The pause makes it likely that the first 9 bytes are read on their own. They already exceed
    // the 7 of the short form, so a server that misjudged the form would answer too early.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(10, ::send(fd, longForm.data() + 9, 10, 0));
    EXPECT_EQ((Bytes{'K', 'S', 1}), Receive(fd, 3));
    // The split request must be recorded as one entry of 19 bytes.
    EXPECT_EQ((std::vector<Bytes>{shortForm, longForm}), unit.Requests());

    // A code the unit does not know ends the connection.
    ASSERT_EQ(2, ::send(fd, "ZZ", 2, 0));
    EXPECT_TRUE(Receive(fd, 1).empty());
    ::close(fd);
}

TEST(zemSimUnit, RequestLengths_MatchTheCommandSet)
{
    struct Case
    {
        const char* code;
        uint32_t length;
    };
    const Case cases[] = {{"MA", 6},  {"MW", 14}, {"Mr", 18}, {"Lg", 20}, {"KG", 19}, {"Kd", 7}, {"CC", 5}, {"TW", 10},
                          {"Ap", 10}, {"AP", 10}, {"PI", 2},  {"ET", 10}, {"Ki", 3},  {"YC", 3}, {"KP", 7}, {"ZZ", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(c.length, zemSimUnit::RequestLength(reinterpret_cast<const uint8_t*>(c.code))) << c.code;
    // The code alone gives the short length, 7; the flag selects the long form.
    EXPECT_EQ(19u, zemSimUnit::RequestLength(reinterpret_cast<const uint8_t*>("KP"), true));
}

TEST(zemSimUnit, Memory_BoundsAreCheckedAndBlocksFreed)
{
    zemSimUnit unit;
    auto reply = unit.Handle({'M', 'A', 0, 0, 0, 16});
    ASSERT_EQ(7u, reply.bytes.size());
    const uint32_t address = zemSimUnit::Get32(reply.bytes.data() + 3);
    Bytes read = {'M', 'R', 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 9};
    zemSimUnit::Put32(read, 2, address);
    EXPECT_EQ((Bytes{'M', 'S', 2}), unit.Handle(read).bytes); // 8 + 9 > 16
    // Now 8 + 8 = 16 just fits, and the reply is 3 header bytes plus 8 of data.
    read[13] = 8;
    EXPECT_EQ(11u, unit.Handle(read).bytes.size());
    Bytes free = {'M', 'D', 0, 0, 0, 0};
    zemSimUnit::Put32(free, 2, address);
    EXPECT_EQ((Bytes{'M', 'S', 0}), unit.Handle(free).bytes);
    EXPECT_EQ((Bytes{'M', 'S', 1}), unit.Handle(free).bytes);
    EXPECT_EQ(0u, unit.BlockCount());
}

TEST(zemSimUnit, DebugLists_FillTheBlockAndScriptClearEmptiesTheText)
{
    zemSimUnit unit;
    const Bytes pools = {0, 0, 0, 1, 'p'}, threads = {0, 0, 0, 2, 't'};
    unit.GetState().memoryPools = pools;
    unit.GetState().threadStacks = threads;
    unit.GetState().scriptDebug = "x\r";
    // The size is sent high byte first: 8 * 256 = 2048 bytes.
    auto reply = unit.Handle({'M', 'A', 0, 0, 8, 0});
    const uint32_t address = zemSimUnit::Get32(reply.bytes.data() + 3);
    const struct
    {
        char code;
        Bytes list;
    } cases[] = {{'M', pools}, {'T', threads}};
    for (const auto& c : cases)
    {
        Bytes request = {'D', uint8_t(c.code), 0, 0, 0, 0};
        zemSimUnit::Put32(request, 2, address);
        EXPECT_EQ((Bytes{'D', 'S', 0}), unit.Handle(request).bytes) << c.code;
        const Bytes block = unit.BlockData(address);
        EXPECT_EQ(2048u, block.size());
        EXPECT_EQ(c.list, Bytes(block.begin(), block.begin() + 5)) << c.code;
        // An address inside the block, but not its start, must be refused.
        zemSimUnit::Put32(request, 2, address + 1);
        EXPECT_EQ((Bytes{'D', 'S', 1}), unit.Handle(request).bytes) << "no such block";
    }
    EXPECT_EQ((Bytes{'S', 'S', 0}), unit.Handle({'S', 'C'}).bytes);
    EXPECT_EQ("", unit.GetState().scriptDebug);
}
