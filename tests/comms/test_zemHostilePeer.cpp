#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "common/plugin/zemSystemInfoBlock.h"
#include "common/plugin/zemUnitType.h"
#include "common/threads/zemProgressThread.h"
#include "comms/zemCommandLayer.h"
#include "comms/zemEthernetConnectionMethod.h"
#include "comms/zemNetworkComms.h"
#include "comms/zemUnitManager.h"
#include "zemConnectionFixtures.h"
#include "zemFakeMainCallback.h"
#include "zemSimHostilePeer.h"
#include "zemSimUdpResponder.h"
#include "zemTestSupport.h"

// A unit, or any host that answers discovery with the unit type, may answer
// busy for ever, not at all, or a byte at a time: none of it holds the user
// past the Abort, and every wait ends by itself at its limit.

namespace
{
using Clock = std::chrono::steady_clock;
using Way = zemSimHostilePeer::Way;

// Stands for the progress window's worker: only its cancel is used.
class Monitor : public zemProgressThread
{
public:
    ExitCode Work() override { return nullptr; }
};

wxIPV4address Loopback()
{
    wxIPV4address address;
    address.Hostname("127.0.0.1");
    return address;
}

long MsSince(Clock::time_point start)
{
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Runs `work` while `stop` comes from another thread after `afterMs` real
// milliseconds; the real time from the stop to the end of the work, or -1
// when the work ended first.
long StopToEndMs(const std::function<void()>& work, const std::function<void()>& stop, int afterMs = 300)
{
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false, fired = false;
    Clock::time_point stoppedAt;
    std::thread user([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (ended.wait_for(lock, std::chrono::milliseconds(afterMs), [&] { return done; }))
            return;
        stoppedAt = Clock::now();
        fired = true;
        lock.unlock();
        stop();
    });
    work();
    const Clock::time_point end = Clock::now();
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    ended.notify_all();
    user.join();
    return fired ? long(std::chrono::duration_cast<std::chrono::milliseconds>(end - stoppedAt).count()) : -1;
}

constexpr auto Name = &zemSimHostilePeer::Name;
} // namespace

TEST(zemHostilePeer, CancelOrAbort_EndsTheSystemInformationReadWithinASecond)
{
    // Regression: the status poll ran without looking at the cancel, so a unit
    // that answered busy with a moving progress word was waited for without
    // end; Abort on a network channel set a flag nothing read.
    for (const Way way : {Way::BusyForever, Way::FrozenBusy, Way::Silent, Way::OneByteAtATime})
        for (const bool abort : {false, true})
        {
            SCOPED_TRACE(std::string(Name(way)) + (abort ? ", Abort" : ", cancel"));
            zemSimHostilePeer peer;
            ASSERT_TRUE(peer.Start());
            zemNetworkComms comms(Loopback(), "Hostile", peer.Port());
            ASSERT_TRUE(comms.Open()) << comms.GetLastError();
            Monitor monitor;
            comms.SetProgressMonitor(&monitor);
            peer.Turn(way);
            bool read = true;
            const long took = StopToEndMs(
                [&] {
                    zemSystemInfoBlock info;
                    read = info.ReadFromUnit(&comms);
                },
                [&] { abort ? comms.Abort() : monitor.Cancel(); });
            EXPECT_FALSE(read);
            EXPECT_GE(took, 0);
            EXPECT_LT(took, 1000);
            std::cout << "[ measured ] system information, " << Name(way) << (abort ? ", Abort: " : ", cancel: ")
                      << took << " ms\n";
            comms.SetProgressMonitor(nullptr);
        }
}

TEST(zemHostilePeer, WaitForMemoryReady_EndsAfterTenMinutesOfMovingProgress)
{
    // Regression: a progress word that kept moving restarted the 60 s
    // time-out for ever.
    zemTestClock clock;
    zemSimHostilePeer peer;
    ASSERT_TRUE(peer.Start());
    zemNetworkComms comms(Loopback(), "Hostile", peer.Port());
    ASSERT_TRUE(comms.Open());
    zemMemoryHandle* block = comms.Allocate(16);
    ASSERT_NE(nullptr, block);
    peer.Turn(Way::BusyForever);
    const wxLongLong start = clock.MonotonicMs();
    EXPECT_FALSE(comms.WaitForMemoryReady(block, nullptr));
    EXPECT_EQ(wxString("(zemNetworkComms::WaitForMemoryReady) waited for 600 seconds (timeout)"), comms.GetLastError());
    const long waited = (clock.MonotonicMs() - start).ToLong();
    EXPECT_GE(waited, long(zemCommandLayer::kReadyLimitMs));
    // The polls keep their one-second pace up to the limit.
    EXPECT_LT(waited, long(zemCommandLayer::kReadyLimitMs) + 2 * long(zemCommandLayer::kReadyPollMs));
    delete block;
}

TEST(zemHostilePeer, CancelledFreeing_OfASilentUnitTakesAQuarterSecond)
{
    // After a cancel a block is still polled and freed, but a unit that answers
    // neither holds the user no longer than the grace.
    zemSimHostilePeer peer;
    ASSERT_TRUE(peer.Start());
    zemNetworkComms comms(Loopback(), "Hostile", peer.Port());
    ASSERT_TRUE(comms.Open());
    zemMemoryHandle* block = comms.Allocate(16);
    ASSERT_NE(nullptr, block);
    Monitor monitor;
    comms.SetProgressMonitor(&monitor);
    monitor.Cancel();
    peer.Turn(Way::Silent);
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(comms.WaitForMemoryReady(block, nullptr));
    EXPECT_FALSE(comms.Deallocate(block));
    EXPECT_EQ(wxString("Aborted!"), comms.GetLastError());
    const long took = MsSince(start);
    EXPECT_GE(took, 2 * long(zemCommandLayer::kCancelGraceMs) - 50);
    EXPECT_LT(took, 2 * long(zemCommandLayer::kCancelGraceMs) + 400);
    comms.SetProgressMonitor(nullptr);
    delete block;
}

TEST(zemHostilePeer, Open_HostNameLookupEndsAtCancelOrTimeOut)
{
    // Regression: a saved connection's host name was looked up with no
    // deadline and no cancel.
    zemSimHostilePeer peer;
    ASSERT_TRUE(peer.Start());
    std::atomic<int> lookups{0};
    zemNetworkComms::SetResolver([&lookups](const std::string& host, in_addr& ip) {
        ++lookups;
        if (host == "meter.local")
            return inet_pton(AF_INET, "127.0.0.1", &ip) == 1;
        // A resolver that never comes back in time.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        return false;
    });

    {
        zemNetworkComms comms(wxString("meter.local"), "Named", peer.Port());
        EXPECT_TRUE(comms.Open()) << comms.GetLastError();
        uint32_t size = 0;
        EXPECT_TRUE(comms.GetSystemInfo(&size));
    }
    {
        SCOPED_TRACE("cancel");
        zemNetworkComms comms(wxString("hangs.example"), "Hanging", peer.Port());
        Monitor monitor;
        comms.SetProgressMonitor(&monitor);
        bool opened = true;
        const long took = StopToEndMs([&] { opened = comms.Open(); }, [&] { monitor.Cancel(); });
        EXPECT_FALSE(opened);
        EXPECT_EQ(wxString("Aborted!"), comms.GetLastError());
        EXPECT_GE(took, 0);
        EXPECT_LT(took, 1000);
        std::cout << "[ measured ] host name lookup, cancel: " << took << " ms\n";
        comms.SetProgressMonitor(nullptr);
    }
    {
        SCOPED_TRACE("time-out");
        zemTestClock clock;
        zemNetworkComms comms(wxString("hangs.example"), "Hanging", peer.Port());
        const Clock::time_point start = Clock::now();
        EXPECT_FALSE(comms.Open());
        EXPECT_EQ(wxString("(zemNetworkComms::Open[Ctrl]) Error: The timeout for this operation expired"),
                  comms.GetLastError());
        EXPECT_GE(clock.MonotonicMs(), wxLongLong(zemNetworkComms::kTimeoutMs));
        EXPECT_LT(MsSince(start), 2900);
    }
    EXPECT_EQ(3, lookups.load());
    zemNetworkComms::SetResolver(nullptr);
}

namespace
{
class zemHostileDiscoveryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        zemUnitManager::Shutdown();
        zemEthernetConnectionMethod::SetIdentifier(nullptr);
        zemUnitManager::RegisterConnectionMethod(new zemEthernetConnectionMethod);
        callback.config["communications/broadcast_address"] = "127.0.0.1";
        zemUnitType* type = zemUnitManager::RegisterUnitType("Flow computer", "zemFC", 0x0042);
        type->AddVersion("0.9", zemVersionNumber(0x00090000), new zemFixtureCreator);
    }
    void TearDown() override { zemUnitManager::Shutdown(); }

    // A responder that names the unit type and the peer's port, from a
    // socket the request never went to.
    void Answer(zemSimUdpResponder& responder, uint16_t tcpPort)
    {
        zemSimUdpResponder::Identity identity;
        identity.typeId = 0x0042;
        identity.name = u"Not a unit";
        identity.tcpPort = tcpPort;
        identity.forgedSender = true;
        responder.SetIdentity(identity);
        callback.config["communications/udp_port"] = wxString::Format("%u", unsigned(responder.Port()));
    }

    zemFakeMainCallback callback;
    zemScopedMainCallback scoped{&callback};
};
} // namespace

TEST_F(zemHostileDiscoveryTest, Identification_EndsAtTheUsersCancelWithinASecond)
{
    // Regression: the search's 30 s limit was looked at only between replies,
    // so one host that kept the identification busy held the discovery.
    for (const Way way : {Way::BusyForever, Way::Silent, Way::OneByteAtATime})
    {
        SCOPED_TRACE(Name(way));
        zemSimHostilePeer peer;
        ASSERT_TRUE(peer.Start());
        peer.Turn(way);
        zemSimUdpResponder responder(peer.unit);
        ASSERT_TRUE(responder.Start());
        Answer(responder, peer.Port());

        zemUnitManager manager;
        Monitor monitor;
        const long took = StopToEndMs([&] { manager.DoDiscover(&monitor); }, [&] { monitor.Cancel(); }, 500);
        EXPECT_GE(took, 0);
        EXPECT_LT(took, 1000);
        EXPECT_GE(peer.Server().Accepted(), 1); // the identification had begun
        std::cout << "[ measured ] discovery, " << Name(way) << ", cancel: " << took << " ms\n";
        responder.Stop();
    }
}

TEST_F(zemHostileDiscoveryTest, Identification_EndsAtTheSearchLimitWithoutACancel)
{
    zemTestClock clock;
    zemSimHostilePeer peer;
    ASSERT_TRUE(peer.Start());
    peer.Turn(Way::BusyForever);
    zemSimUdpResponder responder(peer.unit);
    ASSERT_TRUE(responder.Start());
    Answer(responder, peer.Port());

    zemEthernetConnectionMethod ethernet;
    const Clock::time_point start = Clock::now();
    const std::vector<zemUnitInfo*> units = ethernet.FindBroadcastUnits(zemUnitManager::GetUnitTypes());
    EXPECT_TRUE(units.empty());
    EXPECT_GE(clock.MonotonicMs(), wxLongLong(zemEthernetConnectionMethod::kSearchLimitMs));
    EXPECT_LT(clock.MonotonicMs(), wxLongLong(zemEthernetConnectionMethod::kSearchLimitMs + 3000));
    EXPECT_LT(MsSince(start), 10000);
    responder.Stop();
}
