/*
 * Checks the progress bar's arithmetic and the placement of centred dialogs without creating a
 * window. The model takes its time from a test clock, so the Advance calls alone decide which
 * steps fall into the quiet first phase and which are drawn. Step gives the new bar width in
 * pixels, or -1 when there is nothing to draw.
 */
#include <gtest/gtest.h>

#include "ui/controls/zemProgressBar.h"
#include "zemTestSupport.h"

namespace
{
// Unhooks the clock before the member is destroyed. Declare it ahead of the model, so that the
// clock outlives the model.
struct ClockScope
{
    ClockScope() { zemSetClock(&clock); }
    ~ClockScope() { zemSetClock(nullptr); }
    zemTestClock clock;
};
} // namespace

TEST(zemProgressBarModel, Steps_NothingForThreeHundredMsThenTheRemainingShare)
{
    ClockScope time;
    zemProgressBarModel bar;
    bar.Start(10);
    for (int i = 0; i < 3; ++i)
    {
        time.clock.Advance(100);
        EXPECT_EQ(bar.Step(1, 200), -1) << "step " << i;
    }
    // Three of ten were done in the first phase: seven remain.
    EXPECT_FALSE(bar.IsFirstPhase());
    EXPECT_DOUBLE_EQ(bar.GetTotal(), 7);
    EXPECT_DOUBLE_EQ(bar.GetDone(), 0);
    time.clock.Advance(100);
    // One of the seven remaining: 200 / 7 = 28.57, rounded to 29 pixels.
    EXPECT_EQ(bar.Step(1, 200), int(200 * (1.0 / 7) + 0.5));
    // Within 40 ms: no drawing; a step that does not move the width draws nothing.
    time.clock.Advance(10);
    EXPECT_EQ(bar.Step(1, 200), -1);
    time.clock.Advance(50);
    // The undrawn step still counted, so three of seven are done: 85.7, rounded to 86 pixels.
    EXPECT_EQ(bar.Step(1, 200), int(200 * (3.0 / 7) + 0.5));
    time.clock.Advance(50);
    EXPECT_EQ(bar.Step(0, 200), -1);
}

TEST(zemProgressBarModel, Finish_QuickWorkShowsNothingAndFadeEndsOnTheBackground)
{
    ClockScope time;
    zemProgressBarModel bar;
    bar.Start(10);
    time.clock.Advance(100);
    bar.Step(5, 200);
    EXPECT_EQ(bar.Finish(false), zemProgressBarModel::FINISH_QUIET);
    EXPECT_FALSE(bar.IsRunning());
    EXPECT_DOUBLE_EQ(bar.GetTotal(), 100);
    EXPECT_EQ(bar.Finish(false), zemProgressBarModel::FINISH_NOTHING);

    bar.Start(10);
    EXPECT_EQ(bar.Finish(true), zemProgressBarModel::FINISH_FADE);
    const wxColour blue(0, 0, 200), white(255, 255, 255);
    std::vector<wxColour> fade;
    wxColour colour;
    while (bar.NextFadeColour(blue, white, &colour))
        fade.push_back(colour);
    // Both end colours plus the steps between: entry 10 is halfway, where 127.5 and 227.5 are cut
    // to 127 and 227.
    ASSERT_EQ(fade.size(), 21u);
    EXPECT_EQ(fade.front(), blue);
    EXPECT_EQ(fade.back(), white);
    EXPECT_EQ(fade[10], wxColour(127, 127, 227));
    EXPECT_FALSE(bar.IsRunning());
    EXPECT_EQ(bar.Step(1, 200), -1);
}

TEST(zemCentredDialogPosition, Placement_OverTheWindowOnlyWhileEnoughStaysOnItsDisplay)
{
    const wxRect display(0, 0, 1000, 800);
    const wxSize dialog(200, 100);
    struct Case
    {
        wxRect window;
        wxPoint expected;
    };
    const Case cases[] = {
        {wxRect(100, 100, 400, 300), wxPoint(200, 200)},
        // Near the right edge: the dialog's left side must stay 16 pixels inside.
        {wxRect(983, 300, 200, 200), wxPoint(983, 350)},
        {wxRect(984, 300, 200, 200), wxPoint(400, 350)},
        // At the left and top edges 15 pixels are enough.
        {wxRect(-185, 300, 200, 200), wxPoint(-185, 350)},
        {wxRect(-186, 300, 200, 200), wxPoint(400, 350)},
        {wxRect(300, -300, 200, 200), wxPoint(400, 350)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zemCentredDialogPosition(&c.window, display, dialog), c.expected) << c.window.x << "," << c.window.y;
    // Without a window the display's centre is used, including its origin: 1920 + 640 - 100 = 2460
    // and 512 - 50 = 462.
    EXPECT_EQ(zemCentredDialogPosition(nullptr, wxRect(1920, 0, 1280, 1024), dialog), wxPoint(2460, 462));
}
