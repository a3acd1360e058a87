// Querying a lane's interval tree beside a linear scan of the same
// activities, for 1/256, 1/16 and all of the recording (goals: 1/256 at least
// 10 times faster, all within 3 times), and the tree's bytes beside the list's.
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include "diagnostics/zemProcessMonData.h"
#include "diagnostics/zemProcessMonGraph.h"
#include "diagnostics/zemQuadTree.h"
#include "zemBenchTiming.h"

namespace
{
// At 3 ticks apiece the starts run from 0 to 299,997.
constexpr size_t ACTIVITIES = 100000;

struct Lane
{
    // Held by pointer so that an activity keeps its address while the vector grows; the tree is
    // given these raw addresses. Declared before the tree, so the tree is destroyed first.
    std::vector<std::unique_ptr<zemProcessThreadActivity>> activities;
    std::unique_ptr<zemQuadTree> tree;
    Lane()
    {
        // Short periods 3 ticks apart, the way a busy thread runs.
        for (size_t i = 0; i < ACTIVITIES; ++i)
        {
            auto a = std::make_unique<zemProcessThreadActivity>();
            a->start = uint32_t(i * 3);
            a->end = a->start + 2;
            activities.push_back(std::move(a));
        }
        tree = std::make_unique<zemQuadTree>(0.0, double(activities.back()->start));
        // The splits come before the inserts, so the activities go into a tree that is already
        // divided.
        for (int i = 0; i < 4; ++i)
            tree->Split();
        for (const auto& a : activities)
            tree->Insert(a.get());
    }
};
} // namespace

static void BM_ProcessMonQuery(benchmark::State& state)
{
    // Built once, on the first call, and shared by the runs of all three arguments; the library
    // may call this function several times for each.
    static Lane lane;
    const double span = double(lane.activities.back()->start);
    const double width = span / double(state.range(0));
    // A part of the recording is taken from its middle, the whole from 0. For 1/256 the span of
    // 299,997 gives 149,998.5 to about 151,170.4, which activities 49,999 to 50,390 touch: 392 of
    // them. For 1 the window is 0 to 299,997 and touches all 100,000.
    const double from = span * 0.5 - (state.range(0) == 1 ? span * 0.5 : 0);
    const double to = from + width;
    std::vector<const zemProcessThreadActivity*> result;
    // Room for every activity up front, and clear() keeps it, so the scan's push_back never
    // allocates inside its timed part.
    result.reserve(ACTIVITIES);
    double treeTime = 0, scanTime = 0;
    size_t found = 0;
    for (auto _ : state)
    {
        auto t0 = std::chrono::steady_clock::now();
        result.clear();
        lane.tree->Query(from, to, result);
        const double t = zemSecondsSince(t0);
        treeTime += t;
        found = result.size();
        benchmark::DoNotOptimize(result.data());

        t0 = std::chrono::steady_clock::now();
        result.clear();
        for (const auto& a : lane.activities)
            if (!(from > double(a->end) || double(a->start) > to))
                result.push_back(a.get());
        scanTime += zemSecondsSince(t0);
        benchmark::DoNotOptimize(result.data());
        // Only the tree's time is reported as the iteration's; the scan shows up in the ratio
        // alone.
        state.SetIterationTime(t);
    }
    state.counters["found"] = double(found);
    // Summed over all iterations; above 1 the tree is faster. The goals read as at least 10 for
    // 1/256 and at least about 0.33 for the whole.
    state.counters["scan_over_tree"] = treeTime > 0 ? scanTime / treeTime : 0;
    state.counters["tree_bytes_over_list"] =
        double(lane.tree->GetMemoryUse()) / double(ACTIVITIES * sizeof(zemProcessThreadActivity*));
}
BENCHMARK(BM_ProcessMonQuery)->Arg(256)->Arg(16)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Repainting a full ring (262,144 samples over 20 lanes) zoomed out and at
// about 1/100 of the recording, beside a bare wxDC drawing the same boxes as
// one polyline a lane (goal: within twice its time).

static void BM_ProcessMonPaint(benchmark::State& state)
{
    constexpr int W = 1200, H = 1000, LANES = 20;
    constexpr uint32_t SAMPLES = 262144;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(W + 40, H + 40));
    auto* graph = new zemProcessMonGraph(frame, wxID_ANY, wxDefaultPosition, wxSize(W, H));
    zemMapStringToInt names;
    for (int i = 0; i < LANES; ++i)
        names[wxString::Format("thread %02d", i)] = i;
    graph->SetThreads(names);
    graph->ClearData();
    // Each thread runs in turn for a few ticks: start, stop.
    uint16_t stamp = 0;
    // Each pass adds two samples and 4 ticks, so 131,072 passes cover 524,288 ticks and the 16-bit
    // stamp wraps every 16,384 passes. A given thread runs again after 80 ticks.
    for (uint32_t i = 0; i < SAMPLES / 2; ++i)
    {
        const uint8_t thread = uint8_t(i % LANES);
        graph->AddData(stamp, zemProcessRecording::KIND_START, thread, 0);
        stamp = uint16_t(stamp + 3);
        graph->AddData(stamp, zemProcessRecording::KIND_STOP, thread, 0);
        stamp = uint16_t(stamp + 1);
    }
    graph->Recalc();
    wxBitmap bitmap(W, H);
    wxMemoryDC dc(bitmap);
    graph->Render(dc, wxSize(W, H)); // the first paint fixes the scale
    for (int i = 0; i < state.range(0); ++i)
        graph->ZoomIn();
    const zemProcessMonView& view = graph->GetView();

    // The boxes a paint shows, as the bare drawing gets them.
    const double from = view.Horizontal().position;
    // The width in pixels divided by pixels per tick gives the ticks in view, cut off at the end
    // of the recording.
    const double to =
        std::min(from + W / view.GetScale() / view.GetZoom(), double(graph->GetRecording().GetLatestTime()));
    const double perTick = view.GetScale() * view.GetZoom();
    std::vector<std::vector<wxPoint>> lines;
    const auto& threads = graph->GetRecording().GetThreads();
    // Lanes 0 to 11 pass the test (11 * 88 = 968), 12 * 88 = 1056 does not.
    for (size_t lane = 0; lane < threads.size() && int(lane) * 88 < H; ++lane)
    {
        const int y = 48 + 88 * int(lane);
        std::vector<wxPoint> line{{0, y + 24}};
        for (const auto& a : threads[lane]->activities)
        {
            // An activity that only partly overlaps the view is kept whole, so its x may lie left
            // of 0 or right of W.
            if (a->end < from || a->start > to)
                continue;
            const int x1 = int((a->start - from) * perTick), x2 = int((a->end - from) * perTick);
            // Up, across and down again; the next box joins on along the base line, which keeps a
            // lane to one DrawLines call. The points are made before the loop, so only drawing is
            // timed.
            line.insert(line.end(), {{x1, y + 24}, {x1, y}, {x2, y}, {x2, y + 24}});
        }
        line.push_back({W, y + 24});
        lines.push_back(std::move(line));
    }

    double graphTime = 0, bareTime = 0;
    for (auto _ : state)
    {
        auto t0 = std::chrono::steady_clock::now();
        graph->Render(dc, wxSize(W, H));
        const double t = zemSecondsSince(t0);
        graphTime += t;
        t0 = std::chrono::steady_clock::now();
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.SetPen(*wxWHITE_PEN);
        dc.DrawRectangle(0, 0, W, H);
        dc.SetPen(wxPen(*wxRED, 2));
        for (const auto& line : lines)
            dc.DrawLines(int(line.size()), line.data());
        bareTime += zemSecondsSince(t0);
        state.SetIterationTime(t);
    }
    // The view is a reference into the graph, so it is read before the frame goes.
    state.counters["zoom"] = view.GetZoom();
    state.counters["graph_over_bare"] = bareTime > 0 ? graphTime / bareTime : 0;
    dc.SelectObject(wxNullBitmap);
    frame->Destroy();
    // Destroy() only queues a top-level window for deletion; with no event loop running here, this
    // idle pass deletes it together with the graph.
    wxTheApp->ProcessIdle();
}
BENCHMARK(BM_ProcessMonPaint)->Arg(0)->Arg(7)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
