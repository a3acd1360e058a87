#include <chrono>
#include <iostream>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/timer.h>

#include "common/plugin/zemUnitType.h"
#include "common/threads/zemProgressWindow.h"
#include "comms/zemEthernetConnectionMethod.h"
#include "comms/zemUnitManager.h"
#include "zemConnectionFixtures.h"
#include "zemFakeMainCallback.h"
#include "zemProgressWindowDriver.h"
#include "zemSimHostilePeer.h"
#include "zemSimUdpResponder.h"
#include "zemTestSupport.h"

namespace
{
using Clock = std::chrono::steady_clock;

// Presses the progress window's Abort once the window has been up for a while.
class AbortLater : public zemProgressWindowDriver
{
public:
    explicit AbortLater(int afterMs)
        : zemProgressWindowDriver(
              [this](zemProgressWindow& w) {
                  if (w.GetAbortButton())
                  {
                      pressedAt = Clock::now();
                      pressed = true;
                      zemPressProgressButton(w);
                  }
                  return false;
              },
              afterMs, true)
    {
    }
    Clock::time_point pressedAt;
    bool pressed = false;
};
} // namespace

TEST(zemHostilePeerGui, DiscoveringWindowsAbortEndsTheSearchWithinASecond)
{
    ZEM_REQUIRE_GUI();
    // Regression: a host that answered discovery with the unit type and then
    // stayed busy kept "Discovering..." up, whatever the user pressed.
    zemFakeMainCallback callback;
    zemScopedMainCallback scoped{&callback};
    zemUnitManager::Shutdown();
    zemUnitManager::RegisterConnectionMethod(new zemEthernetConnectionMethod);
    zemUnitType* type = zemUnitManager::RegisterUnitType("Flow computer", "zemFC", 0x0042);
    type->AddVersion("0.9", zemVersionNumber(0x00090000), new zemFixtureCreator);

    zemSimHostilePeer peer;
    ASSERT_TRUE(peer.Start());
    peer.Turn(zemSimHostilePeer::Way::BusyForever);
    zemSimUdpResponder responder(peer.unit);
    ASSERT_TRUE(responder.Start());
    zemSimUdpResponder::Identity identity;
    identity.typeId = 0x0042;
    identity.name = u"Busy";
    identity.tcpPort = peer.Port();
    responder.SetIdentity(identity);
    callback.config["communications/broadcast_address"] = "127.0.0.1";
    callback.config["communications/udp_port"] = wxString::Format("%u", unsigned(responder.Port()));

    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "main");
    frame->Show();
    {
        AbortLater user(500);
        zemUnitManager manager;
        const std::vector<zemUnitInfo*> found = manager.Discover(frame, nullptr);
        const Clock::time_point end = Clock::now();
        ASSERT_TRUE(user.pressed);
        const long took = long(std::chrono::duration_cast<std::chrono::milliseconds>(end - user.pressedAt).count());
        EXPECT_TRUE(found.empty());
        EXPECT_LT(took, 1000);
        EXPECT_GE(peer.Server().Accepted(), 1);
        std::cout << "[ measured ] Discovering... window, busy for ever, Abort: " << took << " ms\n";
    }
    frame->Destroy();
    responder.Stop();
    zemUnitManager::Shutdown();
}
