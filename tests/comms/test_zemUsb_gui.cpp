#include <cstring>
#include <memory>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/stopwatch.h>

#include "zemTestSupport.h"
#include "zemUsbFixture.h"

namespace
{
class PipeEvents : public zemUsbDeviceEvents
{
public:
    PipeEvents()
    {
        if (pipe(m_fds) != 0)
            m_fds[0] = m_fds[1] = -1;
        fcntl(m_fds[0], F_SETFL, O_NONBLOCK);
    }
    ~PipeEvents() override
    {
        close(m_fds[0]);
        close(m_fds[1]);
    }
    int GetFd() override { return m_fds[0]; }
    Event ReadEvent() override
    {
        char c = 0;
        if (read(m_fds[0], &c, 1) != 1)
            return None;
        return c == 'a' ? Arrival : c == 'r' ? Removal : None;
    }
    void Send(char event) { EXPECT_EQ(write(m_fds[1], &event, 1), 1); }

private:
    int m_fds[2];
};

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
    PipeEvents* events = new PipeEvents;
    service = CUsbInterface::Create(std::unique_ptr<zemUsbDeviceEvents>(events));
    ASSERT_NE(service, nullptr);
    ASSERT_TRUE(static_cast<CUsbInterface*>(service)->IsWatching());
    Listener listener;
    service->AddListener(&listener);

    events->Send('a');
    EXPECT_TRUE(Await(listener, "a")) << listener.log;
    events->Send('r');
    EXPECT_TRUE(Await(listener, "ar")) << listener.log;
    service->RemoveListener(&listener);
}
