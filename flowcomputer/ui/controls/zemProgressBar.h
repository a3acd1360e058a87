#pragma once

#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/longlong.h>
#include <wx/timer.h>
#include <wx/window.h>

// The arithmetic of the delayed progress bar, timed by the injectable clock:
// nothing shows during the first 300 ms; after that the bar shows the
// fraction of the work that remained, redrawn at most every 40 ms.
class zemProgressBarModel
{
public:
    static constexpr long FIRST_PHASE_MS = 300;
    static constexpr long REDRAW_MS = 40;
    static constexpr int FADE_STEPS = 20;

    enum FinishKind
    {
        FINISH_NOTHING, // not running
        FINISH_QUIET,   // quicker than the first phase: nothing shown
        FINISH_FADE,    // full bar, then the fade
    };

    void Start(double total);
    // The filled width to draw now, or -1 for no drawing.
    int Step(double amount, int clientWidth);
    FinishKind Finish(bool showAnyway);
    // The colour of the next fade step; false after the last one (the bar
    // then stops running).
    bool NextFadeColour(const wxColour& bar, const wxColour& background, wxColour* colour);

    bool IsRunning() const { return m_running; }
    bool IsFirstPhase() const { return m_firstPhase; }
    double GetTotal() const { return m_total; }
    double GetDone() const { return m_done; }

private:
    long long Elapsed() const;
    void Restart();

    double m_total = 100.0;
    double m_done = 0;
    bool m_running = false;
    bool m_firstPhase = true;
    int m_lastWidth = -1;
    int m_fadeStep = 0;
    long long m_watchStart = 0;
};

// A thin bar for short operations on the GUI thread; it draws straight onto
// its window during Step and Finish and fades out when the work ends.
class zemProgressBar : public wxWindow
{
public:
    enum
    {
        ID_FADE_TIMER = 9999,
    };

    zemProgressBar(wxWindow* parent, wxWindowID id);

    void Start(double total) { m_model.Start(total); }
    void Step(double amount);
    void Finish(bool showAnyway);
    void OnFadeTimer(wxTimerEvent& event);
    // One step of the fade, as the timer runs it every 40 ms.
    void FadeStep();

    const zemProgressBarModel& GetModel() const { return m_model; }
    bool IsFading() const { return m_timer.IsRunning(); }
    // The colour last painted over the whole bar (tests read the fade).
    wxColour GetLastFill() const { return m_lastFill; }

private:
    void Fill(const wxColour& colour, int width);

    zemProgressBarModel m_model;
    wxTimer m_timer;
    wxColour m_barColour;
    wxColour m_lastFill;
};

// Where a dialog goes: centred on the window when at least 16 pixels of it
// (15 at the left and top) lie on that window's display, else centred on the
// display. Without a window, on the display given (the primary one).
wxPoint zemCentredDialogPosition(const wxRect* window, const wxRect& display, const wxSize& dialog);

// Places a dialog right after it is created, at zemCentredDialogPosition
// kept inside the work area; it changes only the position.
void CenterDialogOnParent(wxWindow* dialog);
