/*
 * Supplies the process-wide clock, the real one until another is installed through an atomic
 * pointer.
 */
#include "common/threads/zemClock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
class RealClock : public zemClock
{
public:
    wxDateTime Now() override { return wxDateTime::UNow(); }
    wxLongLong MonotonicMs() override
    {
        using namespace std::chrono;
        // The steady clock does not jump when the system time is set, so measured waits stay
        // right.
        return wxLongLong(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    void SleepMs(unsigned long ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

RealClock g_realClock;
std::atomic<zemClock*> g_clock{&g_realClock};
} // namespace

zemClock& zemGetClock()
{
    return *g_clock.load();
}

void zemSetClock(zemClock* clock)
{
    // An installed clock must outlive its use.
    g_clock.store(clock ? clock : &g_realClock);
}
