/*
 * Checks that the installed channel gate is asked when a TCP or USB channel opens, and that the
 * text it returns refuses the opening and ends up in the channel's last error. Simulated units
 * keep a list of requests, which shows that nothing reached them.
 */
#include <gtest/gtest.h>
#include <wx/socket.h>

#include "comms/zemChannelGate.h"
#include "comms/zemNetworkComms.h"
#include "zemSimTcpServer.h"
#include "zemSimUnit.h"
#include "zemUsbFixture.h"

namespace
{
// Installs a gate for the test's lifetime.
struct ScopedGate
{
    // zemSetChannelGate hands back the gate it replaces, which is kept so that the destructor can
    // restore it.
    explicit ScopedGate(zemChannelGate gate) : before(zemSetChannelGate(std::move(gate))) {}
    ~ScopedGate() { zemSetChannelGate(std::move(before)); }
    zemChannelGate before;
};

const wxString kNo = "The right \"Connect\" is missing.";

using zemChannelGateUsbTest = zemUsbFixture;
} // namespace

TEST(zemChannelGate, ARefusedTcpChannelReachesNothingAndSaysWhy)
{
    zemSimUnit sim;
    zemSimTcpServer server{sim};
    ASSERT_TRUE(server.Start());
    wxIPV4address address;
    address.Hostname("127.0.0.1");
    zemNetworkComms channel(address, "Sim", server.Port());
    bool refuse = true;
    // The lambda holds refuse by reference, so changing the variable later changes the answer of
    // the gate already installed.
    ScopedGate gate([&refuse]() { return refuse ? kNo : wxString(); });

    EXPECT_FALSE(channel.Open());
    EXPECT_EQ("(zemNetworkComms::Open) " + kNo, channel.GetLastError());
    uint8_t switches = 0;
    EXPECT_FALSE(channel.GetSecuritySwitches(&switches));
    EXPECT_TRUE(sim.Requests().empty());

    // The gate is asked at every open.
    refuse = false;
    ASSERT_TRUE(channel.Open()) << channel.GetLastError();
    EXPECT_TRUE(channel.GetSecuritySwitches(&switches));
    EXPECT_EQ(1u, sim.Requests().size());
    channel.Close();
}

TEST_F(zemChannelGateUsbTest, ARefusedUsbChannelIsNeverOpened)
{
    std::vector<zemComms*> found = Find(0xB510, 0xA512);
    ASSERT_EQ(1u, found.size());
    // Finding a device opens it too, so the refused Open is measured against this count and not
    // against zero.
    const int opensWhileFinding = fake->CallCount("usb_open"); // the search reads the names
    ScopedGate gate([]() { return kNo; });
    EXPECT_FALSE(found[0]->Open());
    EXPECT_EQ("(CWin32UsbDevice::Open) " + kNo, found[0]->GetLastError());
    EXPECT_EQ(opensWhileFinding, fake->CallCount("usb_open"));
    EXPECT_TRUE(unit.Requests().empty());
}
