#pragma once

#include <string>

#include <sys/types.h>

// A window manager (openbox) on the test's display while it lives, so that
// windows are placed, framed and mapped as on a desktop; the virtual
// displays of the test command have none. A test that needs it starts it
// before its first window.
class zemWindowManager
{
public:
    zemWindowManager() = default;
    zemWindowManager(const zemWindowManager&) = delete;
    zemWindowManager& operator=(const zemWindowManager&) = delete;
    ~zemWindowManager();

    // Whether openbox can be run here.
    static bool Installed();
    // Whether a test may not do without it: ZEM_REQUIRE_WM or CI is set (the
    // test command sets ZEM_REQUIRE_WM, and installs openbox).
    static bool Required();
    // Starts it and waits until it manages the screen; false, with the
    // reason, when it does not.
    bool Start(std::string* why = nullptr);
    // Ends it and waits for its end, so that the display has none again.
    void Stop();
    bool IsRunning() const { return m_pid > 0; }

private:
    pid_t m_pid = -1;
    std::string m_dir;
};

// Starts `manager` (a zemWindowManager) for the test; without openbox the
// test is skipped, or fails where one is required.
#define ZEM_START_WINDOW_MANAGER(manager)                                                                              \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!zemWindowManager::Installed())                                                                            \
        {                                                                                                              \
            if (zemWindowManager::Required())                                                                          \
                FAIL() << "openbox is not installed, and ZEM_REQUIRE_WM or CI asks for a window manager";              \
            GTEST_SKIP() << "openbox is not installed";                                                                \
        }                                                                                                              \
        std::string whyNot;                                                                                            \
        ASSERT_TRUE((manager).Start(&whyNot)) << whyNot;                                                               \
    } while (0)
