#pragma once

// Plays the user of the progress windows shown modally while it lives: `step`
// sees the window every `everyMs` ms (or once, `everyMs` after it shows) until
// it returns false. Counts the windows shown.

#include <functional>
#include <utility>

#include <wx/button.h>
#include <wx/modalhook.h>
#include <wx/timer.h>

#include "common/threads/zemProgressWindow.h"

// Presses the window's Abort button, which reads Close once the run has ended.
inline void zemPressProgressButton(zemProgressWindow& w)
{
    wxCommandEvent click(wxEVT_BUTTON, ZEM_ID_PROGRESS_ABORT);
    click.SetEventObject(w.GetAbortButton());
    w.GetAbortButton()->GetEventHandler()->ProcessEvent(click);
}

inline bool zemProgressEnded(zemProgressWindow& w)
{
    return w.GetAbortButton() && w.GetAbortButton()->GetLabel() == "Close";
}

class zemProgressWindowDriver : public wxModalDialogHook, public wxTimer
{
public:
    using Step = std::function<bool(zemProgressWindow&)>;
    explicit zemProgressWindowDriver(Step step = {}, int everyMs = 20, bool once = false)
        : m_step(std::move(step)), m_everyMs(everyMs), m_once(once)
    {
        Register();
    }
    int shown = 0;

protected:
    int Enter(wxDialog* dialog) override
    {
        m_window = dynamic_cast<zemProgressWindow*>(dialog);
        if (m_window)
        {
            ++shown;
            if (m_step)
                Start(m_everyMs, m_once);
        }
        return wxID_NONE;
    }
    void Exit(wxDialog*) override
    {
        Stop();
        m_window = nullptr;
    }
    void Notify() override
    {
        if (m_window && m_step && !m_step(*m_window))
            Stop();
    }

private:
    Step m_step;
    int m_everyMs;
    bool m_once;
    zemProgressWindow* m_window = nullptr;
};
