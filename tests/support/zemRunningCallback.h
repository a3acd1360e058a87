#pragma once

#include <chrono>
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
    // Cancels each thread this long after it starts, as the user's Abort
    // does; negative for never.
    int cancelAfterMs = -1;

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
        std::thread user;
        if (cancelAfterMs >= 0)
            user = std::thread([thread, after = cancelAfterMs] {
                std::this_thread::sleep_for(std::chrono::milliseconds(after));
                thread->Cancel();
            });
        thread->Wait();
        if (user.joinable())
            user.join();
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
    std::string Dump() const
    {
        std::string s;
        for (const auto& m : messages)
            s += std::to_string(m.first) + " " + m.second.ToStdString() + "\n";
        return s;
    }
};
