#pragma once

// While it lives, the desktop's double-click time is `ms`: a loaded machine
// delivers a hand's two clicks further apart than the default 400 ms, and a
// test of what a double-click does would then see two single clicks. The
// toolkit the program already runs on is reached at run time, so the tests
// need none of its headers.
class zemDoubleClickTime
{
public:
    explicit zemDoubleClickTime(int ms);
    ~zemDoubleClickTime();
    zemDoubleClickTime(const zemDoubleClickTime&) = delete;
    zemDoubleClickTime& operator=(const zemDoubleClickTime&) = delete;

private:
    int m_held = -1;
};
