#pragma once

// Device events for the USB service that a test sends through a pipe:
// 'a' an arrival, 'r' a removal.

#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "comms/CUsbInterface.h"

class zemUsbPipeEvents : public zemUsbDeviceEvents
{
public:
    zemUsbPipeEvents()
    {
        if (pipe(m_fds) != 0)
            m_fds[0] = m_fds[1] = -1;
        fcntl(m_fds[0], F_SETFL, O_NONBLOCK);
    }
    ~zemUsbPipeEvents() override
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
    void Send(const char* events) { EXPECT_EQ(write(m_fds[1], events, strlen(events)), ssize_t(strlen(events))); }

private:
    int m_fds[2];
};
