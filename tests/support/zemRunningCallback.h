#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/threads/zemProgressThread.h"
#include "zemFakeMainCallback.h"

// Host services that run a worker at once on its own thread and keep what
// it reported.
class zemRunningCallback : public zemFakeMainCallback
{
public:
    std::vector<wxString> titles;
    std::vector<int> styles;
    std::vector<std::pair<int, wxString>> messages;
    wxString error;
    zemProgressThread* current = nullptr;
    // Every run's error text, in run order.
    std::vector<wxString> errors;
    // Cancels each thread before it starts, as an Abort at once would.
    bool cancelFirst = false;
    // Cancels each thread this many real milliseconds after it starts, as a
    // user's Abort would (-1: never), and measures the real time from that
    // cancel to the thread's end (-1 when it ended first).
    int cancelAfterMs = -1;
    long cancelledToEndMs = -1;
    // Cancels each thread once this holds (asked every millisecond or so
    // from its start), as a user's Abort when the unit holds the work would;
    // so a test says the same on a loaded machine. Measures as above. When
    // it has not held within 20 s the thread is cancelled anyway and
    // `cancelWhenMissed` is set.
    std::function<bool()> cancelWhen;
    bool cancelWhenMissed = false;
    // The last run's progress position when it ended.
    unsigned lastPosition = 0;

    bool RunWithProgress(wxWindow*, wxString title, zemProgressThread* thread, int style) override
    {
        titles.push_back(title);
        styles.push_back(style);
        messages.clear();
        current = thread;
        if (cancelFirst)
            thread->Cancel();
        if (thread->Run() != wxTHREAD_NO_ERROR)
            return false;
        cancelledToEndMs = -1;
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        std::chrono::steady_clock::time_point cancelledAt;
        bool fired = false;
        std::thread user;
        if (cancelAfterMs >= 0)
            user = std::thread([&] {
                std::unique_lock<std::mutex> lock(mutex);
                if (ended.wait_for(lock, std::chrono::milliseconds(cancelAfterMs), [&] { return done; }))
                    return;
                cancelledAt = std::chrono::steady_clock::now();
                fired = true;
                thread->Cancel();
            });
        else if (cancelWhen)
            user = std::thread([&] {
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                std::unique_lock<std::mutex> lock(mutex);
                while (!cancelWhen())
                {
                    if (ended.wait_for(lock, std::chrono::milliseconds(1), [&] { return done; }))
                        return;
                    if (std::chrono::steady_clock::now() > until)
                    {
                        cancelWhenMissed = true;
                        break;
                    }
                }
                cancelledAt = std::chrono::steady_clock::now();
                fired = true;
                thread->Cancel();
            });
        thread->Wait();
        const auto end = std::chrono::steady_clock::now();
        lastPosition = thread->GetPos();
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        ended.notify_all();
        if (user.joinable())
            user.join();
        if (fired)
            cancelledToEndMs = long(std::chrono::duration_cast<std::chrono::milliseconds>(end - cancelledAt).count());
        current = nullptr;
        for (zemProgressMessage* m : thread->TakeMessages())
        {
            messages.emplace_back(m->type, m->text);
            delete m;
        }
        error = thread->GetErrorText();
        errors.push_back(error);
        return true;
    }
    bool Has(int type, const wxString& text) const
    {
        for (const auto& m : messages)
            if (m.first == type && m.second == text)
                return true;
        return false;
    }
    int Count(const wxString& text) const
    {
        int n = 0;
        for (const auto& m : messages)
            n += m.second == text;
        return n;
    }
    // The last run ended as a cancel does: "Aborted!" once, no error and no
    // ERR line.
    bool AbortedOnce() const
    {
        for (const auto& m : messages)
            if (m.first == ZEM_MSG_ERR)
                return false;
        return error.empty() && Count("Aborted!") == 1 && Has(ZEM_MSG_INFO, "Aborted!");
    }
    std::string Dump() const
    {
        std::string s;
        for (const auto& m : messages)
            s += std::to_string(m.first) + " " + m.second.ToStdString() + "\n";
        return s;
    }
};
