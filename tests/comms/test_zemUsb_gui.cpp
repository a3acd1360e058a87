/*
 * Sends an arrival and a removal through a pipe into a USB service and checks that a registered
 * listener hears them in that order while the GUI loop is pumped. The listener adds one letter per
 * callback, and each wait compares the whole log, hence "ar" after the second event.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/stopwatch.h>

#include "zemTestSupport.h"
#include "zemUsbFixture.h"
#include "zemUsbPipeEvents.h"

namespace
{
struct Listener : zemUsbListener
{
    void OnDeviceArrival() override { log += 'a'; }
    void OnDeviceRemovePending() override {}
    void OnDeviceRemoved() override { log += 'r'; }
    bool OnQueryRemove() override { return false; }
    std::string log;
};

// Runs the GUI loop until the listener has heard `expected` (real time, bounded).
bool Await(Listener& listener, const std::string& expected)
{
    wxStopWatch watch;
    while (listener.log != expected && watch.Time() < 5000)
    {
        wxTheApp->Yield(true);
        wxMilliSleep(5);
    }
    return listener.log == expected;
}
} // namespace

TEST_F(zemUsbFixture, DeviceEvents_ReachListenersThroughTheGuiLoop)
{
    ZEM_REQUIRE_GUI();
    service->Release();
    // The unique_ptr takes ownership; this raw pointer is kept only so the test can call Send.
    zemUsbPipeEvents* events = new zemUsbPipeEvents;
    service = CUsbInterface::Create(std::unique_ptr<zemUsbDeviceEvents>(events));
    ASSERT_NE(service, nullptr);
    ASSERT_TRUE(static_cast<CUsbInterface*>(service)->IsWatching());
    Listener listener;
    service->AddListener(&listener);

    events->Send("a");
    EXPECT_TRUE(Await(listener, "a")) << listener.log;
    events->Send("r");
    EXPECT_TRUE(Await(listener, "ar")) << listener.log;
    service->RemoveListener(&listener);
}
