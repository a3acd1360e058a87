#include <memory>

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

#include "diagnostics/zemProcessMonGraph.h"
#include "zemTestSupport.h"

namespace
{
constexpr int W = 800, H = 400;

class zemProcessMonGraphTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZEM_REQUIRE_GUI();
        frame = new wxFrame(nullptr, wxID_ANY, "graph", wxDefaultPosition, wxSize(W + 250, H + 60));
        graph = new zemProcessMonGraph(frame, wxID_ANY, wxPoint(200, 0), wxSize(W, H));
        names = new zemProcessMonPanel(frame, graph, wxID_ANY, wxPoint(0, 0), wxSize(200, H));
        frame->Show();
        wxYield();
    }
    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        wxYield();
    }
    wxImage Paint(wxWindow* which)
    {
        wxBitmap bitmap(W, H);
        {
            wxMemoryDC dc(bitmap);
            if (which == graph)
                graph->Render(dc, wxSize(W, H));
            else
                names->Render(dc, wxSize(200, H));
        }
        return bitmap.ConvertToImage();
    }
    static wxString At(const wxImage& image, int x, int y)
    {
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)).GetAsString(wxC2S_HTML_SYNTAX);
    }
    static int CountRow(const wxImage& image, int y, const wxColour& colour)
    {
        int n = 0;
        for (int x = 0; x < image.GetWidth(); ++x)
            n += At(image, x, y) == colour.GetAsString(wxC2S_HTML_SYNTAX);
        return n;
    }
    void Mouse(wxEventType type, int x)
    {
        wxMouseEvent event(type);
        event.SetEventObject(graph);
        event.m_x = x;
        event.m_y = 200;
        graph->GetEventHandler()->ProcessEvent(event);
    }

    wxFrame* frame = nullptr;
    zemProcessMonGraph* graph = nullptr;
    zemProcessMonPanel* names = nullptr;
};
const wxColour BOX(255, 224, 224);
const wxString YELLOW = "#FFFF80", EDGE = "#808000", MARKER = "#008000", WHITE = "#FFFFFF";
} // namespace

TEST_F(zemProcessMonGraphTest, Paint_BuiltInRecordingShowsBoxesAndLanes)
{
    const wxImage image = Paint(graph);
    EXPECT_EQ(WHITE, At(image, 0, 2));
    // Lane 0 is "RT clock": short boxes all along; lane 1 "SOAP" barely any width.
    EXPECT_GT(CountRow(image, 60, BOX) + CountRow(image, 60, *wxRED), 50);
    EXPECT_GT(CountRow(image, 48 + 24, *wxRED), W / 2); // the baseline
    EXPECT_EQ(0.0 + W / 377979.0, graph->GetView().GetScale());
    EXPECT_EQ("RT clock", graph->GetRecording().GetThreads()[0]->name);
    // The name column has a row per lane from the first visible one.
    const wxImage column = Paint(names);
    EXPECT_EQ("#E0E0FF", At(column, 100, 100));
    EXPECT_EQ("#000000", At(column, 100, 16 + 88));
}

TEST_F(zemProcessMonGraphTest, Selection_BandMultipliesAndIsClippedToTheWindow)
{
    Paint(graph);
    Mouse(wxEVT_LEFT_DOWN, 100);
    Mouse(wxEVT_MOTION, 300);
    Mouse(wxEVT_LEFT_UP, 300);
    ASSERT_TRUE(graph->GetView().selectionShown);
    wxImage image = Paint(graph);
    EXPECT_EQ(YELLOW, At(image, 200, H - 3));
    EXPECT_EQ(WHITE, At(image, 50, H - 3));
    EXPECT_EQ(EDGE, At(image, 100, H - 3));
    EXPECT_EQ(EDGE, At(image, 299, H - 3));
    // A left click while a selection shows does nothing.
    Mouse(wxEVT_LEFT_DOWN, 500);
    Mouse(wxEVT_LEFT_UP, 500);
    EXPECT_EQ(YELLOW, At(Paint(graph), 200, H - 3));

    // Zoomed far in, a selection dragged past the right edge still paints
    // only the window's part.
    graph->ClearSelection();
    for (int i = 0; i < 24; ++i)
        graph->ZoomIn();
    Mouse(wxEVT_LEFT_DOWN, 700);
    Mouse(wxEVT_MOTION, 2000000000);
    Mouse(wxEVT_LEFT_UP, 2000000000);
    image = Paint(graph);
    EXPECT_EQ(YELLOW, At(image, 750, H - 3));
    EXPECT_EQ(WHITE, At(image, 600, H - 3));
}

TEST_F(zemProcessMonGraphTest, Selection_EmptyBandDrawsNothing)
{
    Paint(graph);
    Mouse(wxEVT_LEFT_DOWN, 100);
    Mouse(wxEVT_MOTION, 100);
    Mouse(wxEVT_LEFT_UP, 100);
    const wxImage image = Paint(graph);
    EXPECT_EQ(0, CountRow(image, H - 3, YELLOW));
    EXPECT_EQ(0, CountRow(image, H - 3, EDGE));
    graph->ZoomIn(); // zooms as without a selection
    EXPECT_EQ(2, graph->GetView().GetZoom());
}

TEST_F(zemProcessMonGraphTest, CaptureLost_UndoesAPan)
{
    Paint(graph);
    graph->ZoomIn();
    graph->ZoomIn();
    const int before = graph->GetView().Horizontal().position;
    Mouse(wxEVT_RIGHT_DOWN, 500);
    Mouse(wxEVT_MOTION, 300);
    EXPECT_GT(graph->GetView().Horizontal().position, before);
    // The system takes the capture away, then tells the graph.
    if (graph->HasCapture())
        graph->ReleaseMouse();
    wxMouseCaptureLostEvent lost(graph->GetId());
    lost.SetEventObject(graph);
    graph->GetEventHandler()->ProcessEvent(lost);
    EXPECT_EQ(before, graph->GetView().Horizontal().position);
    // The pan is over: motion scrolls no more.
    Mouse(wxEVT_MOTION, 100);
    EXPECT_EQ(before, graph->GetView().Horizontal().position);
}

TEST_F(zemProcessMonGraphTest, Markers_LinesInTheirPeriod)
{
    // A fresh graph whose first paint sees a capture of 1000 ticks.
    auto* fresh = new zemProcessMonGraph(frame, wxID_ANY, wxPoint(200, 0), wxSize(W, H));
    fresh->SetThreads({{"a", 1}});
    fresh->ClearData();
    fresh->AddData(0, zemProcessRecording::KIND_START, 1, 0);
    for (uint16_t t : {100, 101, 102, 500})
        fresh->AddData(t, zemProcessRecording::KIND_MARKER, 1, 1);
    fresh->AddData(1000, zemProcessRecording::KIND_STOP, 1, 0);
    fresh->Recalc();
    wxBitmap bitmap(W, H);
    {
        wxMemoryDC dc(bitmap);
        fresh->Render(dc, wxSize(W, H));
    }
    const wxImage image = bitmap.ConvertToImage();
    int lines = 0;
    for (int x = 0; x < W; ++x)
        lines += At(image, x, 48 + 30) == MARKER; // below the box, above the time labels
    EXPECT_GE(lines, 4);
    EXPECT_EQ(MARKER, At(image, 400, 48 + 30));
}

TEST_F(zemProcessMonGraphTest, Boxes_EdgesTopFillAndBaselineWhereTheyShow)
{
    // Two periods of a 1000-tick capture, 0.8 pixels a tick at the first paint:
    // [100, 300] at x 80..240 and [500, 700] at x 400..560. Zoomed in once the
    // view shows ticks 250..750 at 1.6 pixels a tick: the first period runs in
    // from the left (no left edge) and ends at x 80; the second spans 400..720.
    auto* fresh = new zemProcessMonGraph(frame, wxID_ANY, wxPoint(200, 0), wxSize(W, H));
    fresh->SetThreads({{"a", 1}});
    fresh->ClearData();
    for (uint16_t t : {0, 100, 300, 500, 700, 1000})
        fresh->AddData(t,
                       t == 0 || t == 1000  ? zemProcessRecording::KIND_MARKER
                       : (t / 100) % 4 == 1 ? zemProcessRecording::KIND_START
                                            : zemProcessRecording::KIND_STOP,
                       1, 0);
    fresh->Recalc();
    auto paint = [&] {
        wxBitmap bitmap(W, H);
        {
            wxMemoryDC dc(bitmap);
            fresh->Render(dc, wxSize(W, H));
        }
        return bitmap.ConvertToImage();
    };
    const wxString RED = "#FF0000", FILL = BOX.GetAsString(wxC2S_HTML_SYNTAX);
    constexpr int TOP = 48, MIDDLE = 48 + 12, BASE = 48 + 24;
    // A red line of two pixels covers its own column or the one before.
    auto redNear = [&](const wxImage& image, int x, int y) {
        return At(image, x, y) == RED || At(image, x - 1, y) == RED;
    };
    struct Case
    {
        int zoomIns;
        int x, y;
        const char* what; // "red", "fill", "white"
    } cases[] = {
        {0, 40, BASE, "red"},      {0, 40, MIDDLE, "white"},  {0, 80, MIDDLE, "red"},   {0, 160, MIDDLE, "fill"},
        {0, 160, TOP, "red"},      {0, 240, MIDDLE, "red"},   {0, 320, BASE, "red"},    {0, 320, MIDDLE, "white"},
        {0, 400, MIDDLE, "red"},   {0, 560, MIDDLE, "red"},   {0, 700, BASE, "red"},    {0, 700, TOP, "white"},
        {1, 1, MIDDLE, "fill"},    {1, 40, TOP, "red"},       {1, 80, MIDDLE, "red"},   {1, 200, BASE, "red"},
        {1, 200, MIDDLE, "white"}, {1, 400, MIDDLE, "red"},   {1, 560, MIDDLE, "fill"}, {1, 720, MIDDLE, "red"},
        {1, 770, BASE, "red"},     {1, 770, MIDDLE, "white"},
    };
    wxImage image = paint();
    int zoomed = 0;
    for (const Case& c : cases)
    {
        for (; zoomed < c.zoomIns; ++zoomed)
        {
            fresh->ZoomIn();
            image = paint();
        }
        const wxString what = c.what;
        if (what == "red")
            EXPECT_TRUE(redNear(image, c.x, c.y)) << c.zoomIns << ": " << c.x << "," << c.y;
        else
            EXPECT_EQ(what == "fill" ? FILL : WHITE, At(image, c.x, c.y)) << c.zoomIns << ": " << c.x << "," << c.y;
    }
}

TEST_F(zemProcessMonGraphTest, CycleLabels_StayInsideTheWindow)
{
    // Cycle marks at both edges of a 1000-tick capture (0.8 pixels a tick):
    // centred on their lines, the labels of the marks at x 4.8 and 796.8
    // would run past the window's sides.
    auto* fresh = new zemProcessMonGraph(frame, wxID_ANY, wxPoint(200, 0), wxSize(W, H));
    fresh->SetThreads({{"a", 1}});
    fresh->ClearData();
    fresh->AddData(0, zemProcessRecording::KIND_START, 1, 0);
    for (uint16_t t : {2, 6, 500, 996})
        fresh->AddData(t, zemProcessRecording::KIND_CYCLE, 1, 0);
    fresh->AddData(1000, zemProcessRecording::KIND_STOP, 1, 0);
    fresh->Recalc();
    // Drawn 100 pixels in from the sides of a grey bitmap: whatever lands
    // outside the window's own area shows on the grey.
    constexpr int MARGIN = 100;
    wxBitmap bitmap(W + 2 * MARGIN, H);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(wxColour(128, 128, 128)));
        dc.Clear();
        dc.SetDeviceOrigin(MARGIN, 0);
        fresh->Render(dc, wxSize(W, H));
    }
    const wxImage image = bitmap.ConvertToImage();
    int inkLeft = 0, inkRight = 0, outside = 0;
    for (int y = 0; y < 16; ++y) // the axis row
        for (int x = 0; x < image.GetWidth(); ++x)
        {
            const wxString colour = At(image, x, y);
            if (x < MARGIN || x >= MARGIN + W)
                outside += colour != "#808080";
            else if (colour != WHITE)
                (x < MARGIN + W / 2 ? inkLeft : inkRight) += 1;
        }
    // Regression: the first label showed only its last letters ("ns").
    EXPECT_EQ(0, outside);
    EXPECT_GT(inkLeft, 0);
    EXPECT_GT(inkRight, 0);
}

TEST_F(zemProcessMonGraphTest, CycleMarks_FirstUnlabelledOthersCentredOnTheirLine)
{
    // Regression: the first mark was labelled too, with its time since the
    // recording began. Marks at ticks 100, 400 and 700 of a 1000-tick capture
    // (0.8 pixels a tick) stand at x 80, 320 and 560.
    auto* fresh = new zemProcessMonGraph(frame, wxID_ANY, wxPoint(200, 0), wxSize(W, H));
    fresh->SetThreads({{"a", 1}});
    fresh->ClearData();
    fresh->AddData(0, zemProcessRecording::KIND_START, 1, 0);
    for (uint16_t t : {100, 400, 700})
        fresh->AddData(t, zemProcessRecording::KIND_CYCLE, 1, 0);
    fresh->AddData(1000, zemProcessRecording::KIND_STOP, 1, 0);
    fresh->Recalc();
    wxBitmap bitmap(W, H);
    {
        wxMemoryDC dc(bitmap);
        fresh->Render(dc, wxSize(W, H));
    }
    const wxImage image = bitmap.ConvertToImage();
    struct Mark
    {
        int x;
        bool labelled;
    } marks[] = {{80, false}, {320, true}, {560, true}};
    for (const Mark& m : marks)
    {
        // The ink above the axis within 60 pixels of the line, beside the
        // line's own columns (its wide pen reaches above the axis).
        int left = W, right = -1;
        for (int y = 0; y < 16; ++y)
            for (int x = m.x - 60; x <= m.x + 60; ++x)
                if (std::abs(x - m.x) > 2 && At(image, x, y) != WHITE)
                {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        if (!m.labelled)
        {
            EXPECT_EQ(-1, right) << m.x;
            continue;
        }
        ASSERT_GE(right, left) << m.x;
        EXPECT_LE(std::abs((left + right) / 2 - m.x), 3) << m.x << ": " << left << ".." << right;
    }
}
