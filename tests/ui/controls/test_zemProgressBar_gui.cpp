/*
 * Checks the progress bar as a real window, and the centring of a dialog that has no parent. One
 * test stops the clock and steps the fade by hand to check its colours; another lets the bar's own
 * timer run the fade to its end. The last fill colour tells what the bar has drawn.
 */
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/stopwatch.h>

#include "ui/controls/zemProgressBar.h"
#include "zemTestSupport.h"

TEST(zemProgressBar, Finish_FadesFromTheBarColourToTheBackground)
{
    ZEM_REQUIRE_GUI();
    zemTestClock clock;
    // Time stands still from here on, so the first run counts as quick work. The clock is a local
    // and must be unhooked before the test returns.
    zemSetClock(&clock);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bar", wxDefaultPosition, wxSize(300, 100));
    auto* bar = new zemProgressBar(new wxPanel(frame), wxID_ANY);
    bar->SetSize(200, -1);
    bar->SetBackgroundColour(wxColour(255, 255, 255));
    frame->Show();
    EXPECT_EQ(bar->GetSize().y, 5);

    // Quick work shows nothing at all.
    bar->Start(10);
    bar->Step(3);
    bar->Finish(false);
    EXPECT_FALSE(bar->IsFading());
    EXPECT_FALSE(bar->GetLastFill().IsOk());

    bar->Start(10);
    bar->Finish(true);
    EXPECT_TRUE(bar->IsFading());
    EXPECT_EQ(bar->GetLastFill(), wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT));
    // As many steps as the fade has colours, both ends included; the last one leaves the
    // background colour.
    for (int i = 0; i < 21; ++i)
        bar->FadeStep();
    EXPECT_FALSE(bar->IsFading());
    EXPECT_FALSE(bar->GetModel().IsRunning());
    EXPECT_EQ(bar->GetLastFill(), wxColour(255, 255, 255));
    zemSetClock(nullptr);
    frame->Destroy();
}

TEST(CenterDialogOnParent, NoParent_CentreOfThePrimaryDisplay)
{
    ZEM_REQUIRE_GUI();
    wxDialog* dialog = new wxDialog(nullptr, wxID_ANY, "d", wxPoint(0, 0), wxSize(200, 100));
    CenterDialogOnParent(dialog);
    const wxRect display = wxDisplay(0u).GetGeometry();
    const wxSize size = dialog->GetSize();
    EXPECT_EQ(dialog->GetPosition(),
              wxPoint(display.x + display.width / 2 - size.x / 2, display.y + display.height / 2 - size.y / 2));
    dialog->Destroy();
}

TEST(zemProgressBar, Fade_RunsOnTheRealTimerToTheEnd)
{
    ZEM_REQUIRE_GUI();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bar", wxDefaultPosition, wxSize(300, 100));
    auto* bar = new zemProgressBar(new wxPanel(frame), wxID_ANY);
    bar->SetSize(200, -1);
    frame->Show();
    bar->Start(10);
    bar->Finish(true);
    wxStopWatch watch;
    // The timer fires only while events are dispatched, hence the wxYield. The 5-second limit
    // turns a stuck fade into a failure instead of a hang.
    while (bar->IsFading() && watch.Time() < 5000)
    {
        wxYield();
        wxMilliSleep(10);
    }
    EXPECT_FALSE(bar->IsFading());
    EXPECT_FALSE(bar->GetModel().IsRunning());
    EXPECT_EQ(bar->GetLastFill(), bar->GetBackgroundColour());
    frame->Destroy();
}
