/*
 * Drives a delayed progress bar and places dialogs on the screen. The model decides from elapsed
 * time what to draw, and the window only paints the widths and colours it returns. Start must come
 * first, since Step and Finish do nothing on a model that is not running; after Finish a timer
 * fades the full bar into the background. Dialog placement is separate: it finds a parent on a
 * display, centres on it and fits the result into the work area.
 */
#include "ui/controls/zemProgressBar.h"

#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/settings.h>

#include "common/threads/zemClock.h"
#include "common/widgets/zemWindowPlace.h"

long long zemProgressBarModel::Elapsed() const
{
    // One watch serves both phases: it measures the initial delay first, then the time since the
    // last redraw check.
    return zemGetClock().MonotonicMs().GetValue() - m_watchStart;
}

void zemProgressBarModel::Restart()
{
    m_watchStart = zemGetClock().MonotonicMs().GetValue();
}

void zemProgressBarModel::Start(double total)
{
    m_done = 0;
    m_firstPhase = true;
    m_running = true;
    m_lastWidth = -1;
    m_total = total;
    Restart();
}

int zemProgressBarModel::Step(double amount, int clientWidth)
{
    if (!m_running)
        return -1;
    // Work is added before any early return, so steps that draw nothing still count.
    m_done += amount;
    if (m_firstPhase)
    {
        // With a total of 100 and 40 done when the delay ends, the total becomes 60 and the count
        // restarts; 30 more then fill half the bar.
        if (Elapsed() < FIRST_PHASE_MS)
            return -1;
        // From now on the bar shows the share of what was left.
        m_total -= m_done;
        m_done = 0;
        m_lastWidth = -1;
        m_firstPhase = false;
        Restart();
        return -1;
    }
    if (Elapsed() < REDRAW_MS)
        return -1;
    Restart();
    // Adding 0.5 rounds to the nearest pixel. If the delay already used up the announced total,
    // nothing remains to divide by and the bar is full.
    const int width = m_total > 0 ? int(clientWidth * (m_done / m_total) + 0.5) : clientWidth;
    if (width == m_lastWidth)
        return -1;
    m_lastWidth = width;
    return width;
}

zemProgressBarModel::FinishKind zemProgressBarModel::Finish(bool showAnyway)
{
    if (!m_running)
        return FINISH_NOTHING;
    if (m_firstPhase && !showAnyway)
    {
        m_done = 0;
        m_total = 100.0;
        m_firstPhase = true;
        m_running = false;
        return FINISH_QUIET;
    }
    // The model stays running here, because NextFadeColour works only while it does and clears the
    // flag itself.
    m_fadeStep = 0;
    return FINISH_FADE;
}

bool zemProgressBarModel::NextFadeColour(const wxColour& bar, const wxColour& background, wxColour* colour)
{
    if (!m_running)
        return false;
    // Step 0 gives the pure bar colour, step 10 an even mix (0 and 200 give 100) and step 20 the
    // background, so a fade has 21 colours.
    const float x = 1.0f - float(m_fadeStep) * 0.05f;
    auto mix = [x](unsigned char a, unsigned char b) { return (unsigned char)(int(a * x + b * (1.0f - x))); };
    *colour = wxColour(mix(bar.Red(), background.Red()), mix(bar.Green(), background.Green()),
                       mix(bar.Blue(), background.Blue()));
    ++m_fadeStep;
    if (m_fadeStep > FADE_STEPS)
        m_running = false;
    return true;
}

// ---------------------------------------------------------------------------

zemProgressBar::zemProgressBar(wxWindow* parent, wxWindowID id)
    : wxWindow(parent, id, wxDefaultPosition, wxSize(-1, 5), wxBORDER_NONE), m_timer(this, ID_FADE_TIMER),
      m_barColour(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT))
{
    Bind(wxEVT_TIMER, &zemProgressBar::OnFadeTimer, this, ID_FADE_TIMER);
}

void zemProgressBar::Fill(const wxColour& colour, int width)
{
    m_lastFill = colour;
    {
        wxClientDC dc(this);
        dc.SetBrush(wxBrush(colour));
        dc.SetPen(wxPen(colour, 1));
        dc.DrawRectangle(0, 0, width, GetClientSize().y);
    }
    Refresh(false);
}

void zemProgressBar::Step(double amount)
{
    const int width = m_model.Step(amount, GetClientSize().x);
    if (width >= 0)
        Fill(m_barColour, width);
}

void zemProgressBar::Finish(bool showAnyway)
{
    if (m_model.Finish(showAnyway) != zemProgressBarModel::FINISH_FADE)
        return;
    // The full bar is painted at once; the first timer tick repaints the same colour before the
    // fade becomes visible.
    Fill(m_barColour, GetClientSize().x);
    m_timer.Start(40, wxTIMER_CONTINUOUS);
}

void zemProgressBar::OnFadeTimer(wxTimerEvent&)
{
    FadeStep();
}

void zemProgressBar::FadeStep()
{
    wxColour colour;
    if (m_model.NextFadeColour(m_barColour, GetBackgroundColour(), &colour))
        Fill(colour, GetClientSize().x);
    // The call that delivers the last colour also ends the run, so the timer stops in the same
    // tick, after that colour is painted.
    if (!m_model.IsRunning())
        m_timer.Stop();
}

// ---------------------------------------------------------------------------

wxPoint zemCentredDialogPosition(const wxRect* window, const wxRect& display, const wxSize& dialog)
{
    const wxPoint onDisplay(display.x + display.width / 2 - dialog.x / 2,
                            display.y + display.height / 2 - dialog.y / 2);
    if (!window)
        return onDisplay;
    const wxPoint candidate(window->x + window->width / 2 - dialog.x / 2,
                            window->y + window->height / 2 - dialog.y / 2);
    // For a display 1920 wide at 0 and a dialog 400 wide, x may lie from -385 to 1903; beyond that
    // the display's centre is used.
    const bool fits = candidate.x < display.x + display.width - 16 && candidate.x + dialog.x >= display.x + 15 &&
                      candidate.y < display.y + display.height - 16 && candidate.y + dialog.y >= display.y + 15;
    return fits ? candidate : onDisplay;
}

void CenterDialogOnParent(wxWindow* dialog)
{
    if (!dialog)
        return;
    wxWindow* anchor = dialog->GetParent();
    int index = wxNOT_FOUND;
    // A parent that lies on no display is passed over for its own parent; anchor ends null when
    // none qualifies.
    for (; anchor; anchor = anchor->GetParent())
    {
        index = wxDisplay::GetFromWindow(anchor);
        if (index != wxNOT_FOUND)
            break;
    }
    const wxSize size = dialog->GetSize();
    // Whatever stays visible of it, a dialog is kept inside the work area.
    const wxRect area = zemWorkAreaOf(anchor);
    if (!anchor)
    {
        const wxPoint at = zemCentredDialogPosition(nullptr, wxDisplay(0u).GetGeometry(), size);
        // Only the position of the fitted rectangle is used, so a dialog larger than the work area
        // keeps its size.
        zemSetWindowRect(dialog, wxRect(zemFitIntoArea(wxRect(at, size), area).GetPosition(), size));
        return;
    }
    const wxRect window(anchor->GetScreenPosition(), anchor->GetSize());
    const wxPoint at = zemCentredDialogPosition(&window, wxDisplay(unsigned(index)).GetGeometry(), size);
    zemSetWindowRect(dialog, wxRect(zemFitIntoArea(wxRect(at, size), area).GetPosition(), size));
}
