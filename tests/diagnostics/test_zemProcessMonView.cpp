/*
 * Checks the arithmetic that maps recording ticks to window pixels, along with zoom and scroll
 * limits, without opening a window. A view needs its client size and content first; the first
 * BeginPaint then fixes the scale so that the recording fills the width, and later zooms multiply
 * that scale. Scrollbar ranges and positions follow from scale, zoom and content, and horizontal
 * positions are in ticks while vertical ones are in lanes.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "diagnostics/zemProcessMonView.h"

namespace
{
// A view of 1000 x 400 pixels over 100,000 ticks and 10 lanes, painted once.
zemProcessMonView Painted()
{
    zemProcessMonView v;
    v.SetClient(1000, 400);
    v.SetContent(100000, 10);
    double from, to;
    // This call sets the scale, 1000 pixels / 100,000 ticks = 0.01, which the tests below build
    // on.
    v.BeginPaint(from, to);
    return v;
}
} // namespace

TEST(zemProcessMonView, FirstPaint_FitsTheRecordingAndKeepsTheScale)
{
    zemProcessMonView v = Painted();
    EXPECT_DOUBLE_EQ(0.01, v.GetScale());
    EXPECT_FALSE(v.Horizontal().shown);
    // 400 / 88 = 4 lanes fit; 10 lanes need a vertical bar of 7.
    EXPECT_TRUE(v.Vertical().shown);
    EXPECT_EQ(7, v.Vertical().range);
    // A later, longer capture keeps the first paint's scale.
    v.SetContent(200000, 10);
    double from, to;
    EXPECT_FALSE(v.BeginPaint(from, to));
    EXPECT_DOUBLE_EQ(0.01, v.GetScale());
    EXPECT_EQ(0, from);
    // The window still spans 1000 / 0.01 = 100,000 ticks, so only the first half of the longer
    // capture is visible.
    EXPECT_EQ(100000, to);
}

TEST(zemProcessMonView, EmptyCapture_LeavesTheScaleUnsetAndFinite)
{
    // Regression: a capture with latest time 0 made the scale infinite.
    zemProcessMonView v;
    v.SetClient(1000, 400);
    v.SetContent(0, 3);
    double from, to;
    v.BeginPaint(from, to);
    // A scale of 0 stands for "not set yet"; zooming must leave the zoom at 1 and conversions must
    // not divide by it.
    EXPECT_EQ(0, v.GetScale());
    EXPECT_EQ(0, to);
    v.ZoomIn();
    v.ZoomOut();
    EXPECT_EQ(1, v.GetZoom());
    EXPECT_TRUE(std::isfinite(v.TickAt(500)));
    EXPECT_FALSE(v.UpdateScrollbars() && v.Horizontal().shown);
    EXPECT_EQ(0, zemProcessMonView::ToPixel(v.ToX(1e9, 0)));
}

TEST(zemProcessMonView, UpdateScrollbars_RangesFollowZoom)
{
    zemProcessMonView v = Painted();
    v.ZoomIn(); // zoom 2: content 2000 px
    EXPECT_EQ(2, v.GetZoom());
    ASSERT_TRUE(v.Horizontal().shown);
    // The range is in ticks: 1010 pixels / 0.02 pixels a tick = 50,500, the 10 being spare pixels
    // past the end.
    EXPECT_EQ(int((2000.0 - 1000 + 10) / 0.02), v.Horizontal().range);
    // Zooming keeps the middle in place: 50,000 ticks are now visible, from 25,000 to 75,000,
    // still centred on 50,000.
    EXPECT_EQ(25000, v.Horizontal().position); // a quarter of the 100,000 visible before
    // Lanes that all fit hide the vertical bar.
    v.SetContent(100000, 4);
    EXPECT_TRUE(v.UpdateScrollbars()); // it disappeared
    EXPECT_FALSE(v.Vertical().shown);
    // A smaller zoom-out range limits the position.
    v.ZoomOut();
    EXPECT_EQ(1, v.GetZoom());
    EXPECT_FALSE(v.Horizontal().shown);
    EXPECT_EQ(0, v.Horizontal().position);
}

TEST(zemProcessMonView, ZoomIn_FitsTheSelectionOnce)
{
    zemProcessMonView v = Painted();
    v.selectionShown = true;
    // The anchor lies after the moving end, as in a drag from right to left; the view must start
    // at the smaller of the two.
    v.anchor = 30000;
    v.moving = 20000;
    v.ZoomIn();
    // The selection covers 10,000 of 100,000 ticks, so a zoom of 10 makes it fill the window
    // exactly.
    EXPECT_DOUBLE_EQ(10, v.GetZoom());
    EXPECT_EQ(20000, v.Horizontal().position);
    EXPECT_TRUE(v.selectionShown);
    v.ZoomIn(); // the same view
    EXPECT_DOUBLE_EQ(10, v.GetZoom());
    EXPECT_EQ(20000, v.Horizontal().position);
    double from, to;
    v.BeginPaint(from, to);
    EXPECT_EQ(20000, from);
    EXPECT_EQ(30000, to);
}

TEST(zemProcessMonView, ZoomIn_ZeroWidthSelectionZoomsAsWithoutOne)
{
    // Regression: a selection of equal times divided by zero.
    zemProcessMonView v = Painted();
    v.selectionShown = true;
    v.anchor = v.moving = 40000;
    v.ZoomIn();
    EXPECT_EQ(2, v.GetZoom());
    // Same result as a plain zoom in: the position comes from the middle of the view, not from the
    // selection at 40,000.
    EXPECT_EQ(25000, v.Horizontal().position);
}

TEST(zemProcessMonView, Zoom_StaysFiniteAtAnyDepth)
{
    zemProcessMonView v = Painted();
    // Unlimited doubling would overflow a double after about 1024 steps, so 3000 steps prove that
    // the zoom has an upper limit.
    for (int i = 0; i < 3000; ++i)
        v.ZoomIn();
    EXPECT_TRUE(std::isfinite(v.GetZoom()));
    EXPECT_GE(v.Horizontal().range, v.Horizontal().position);
    const int x = zemProcessMonView::ToPixel(v.ToX(100000, 0));
    EXPECT_GT(x, 0); // limited, not wrapped round
    // Twice as many steps out pass the starting zoom by far; without a lower limit the zoom would
    // reach 0 and TickAt would divide by it.
    for (int i = 0; i < 6000; ++i)
        v.ZoomOut();
    EXPECT_GT(v.GetZoom(), 0);
    EXPECT_TRUE(std::isfinite(v.TickAt(999)));
    EXPECT_EQ(0, v.Horizontal().position);
}

TEST(zemProcessMonView, Scroll_StepsAndLimits)
{
    zemProcessMonView v = Painted();
    v.ZoomIn();
    // ZoomIn left the position at 25,000; the table below starts from 0.
    v.SetHorizontalPosition(0);
    using V = zemProcessMonView;
    const int range = v.Horizontal().range;
    struct Case
    {
        // Rows depend on their order: each starts where the one before left its bar. Horizontal
        // steps are 16 ticks a line and 160 a page, vertical ones 1 lane and 5 lanes; the thumb
        // rows take their target from eventPosition.
        bool vertical;
        V::ScrollKind kind;
        int eventPosition;
        int start, expected;
        bool changed;
    } cases[] = {
        {false, V::SCROLL_LINE_DOWN, 0, 0, 16, true},
        {false, V::SCROLL_PAGE_DOWN, 0, 16, 176, true},
        {false, V::SCROLL_LINE_UP, 0, 176, 160, true},
        {false, V::SCROLL_PAGE_UP, 0, 160, 0, true},
        {false, V::SCROLL_LINE_UP, 0, 0, 0, false},
        {false, V::SCROLL_THUMB, 1, 0, 1, true},
        {false, V::SCROLL_LINE_UP, 0, 1, 0, true}, // below 1 becomes 0
        {false, V::SCROLL_THUMB, range + 99, 0, range, true},
        {false, V::SCROLL_OTHER, 0, range, range, false},
        {true, V::SCROLL_LINE_DOWN, 0, 0, 1, true},
        {true, V::SCROLL_PAGE_DOWN, 0, 1, 6, true},
        {true, V::SCROLL_PAGE_DOWN, 0, 6, 7, true}, // limited to the range
        {true, V::SCROLL_THUMB, -5, 7, 0, true},
    };
    for (const auto& c : cases)
    {
        const int before = c.vertical ? v.Vertical().position : v.Horizontal().position;
        // Stops at once if a row has broken the chain, since later rows would then fail for the
        // wrong reason.
        ASSERT_EQ(c.start, before);
        EXPECT_EQ(c.changed, v.Scroll(c.vertical, c.kind, c.eventPosition));
        EXPECT_EQ(c.expected, c.vertical ? v.Vertical().position : v.Horizontal().position);
    }
}

TEST(zemProcessMonView, TickAt_LimitedToTheRecording)
{
    zemProcessMonView v = Painted();
    EXPECT_DOUBLE_EQ(50000, v.TickAt(500));
    // Unlimited, pixel -30 would be tick -3000 and pixel 5000 tick 500,000; both are held to the
    // recording's ends.
    EXPECT_DOUBLE_EQ(0, v.TickAtLimited(-30));
    EXPECT_DOUBLE_EQ(100000, v.TickAtLimited(5000));
}
