/*
 * Builds a two-column tree in a shown frame and times painting its main window into a memory
 * bitmap of the same size, once without scrolling and once after a scroll in each iteration. Both
 * benchmarks check for a display before they build their own tree, since the constructor creates
 * real windows. The build stays outside the timed loops.
 */
#include <cstdlib>

#include <benchmark/benchmark.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include "common/widgets/zemTreeListCtrl.h"
#include "zemBenchTiming.h"

// A tree of 10,000 rows must repaint and scroll without visible delay: a paint
// touches only the rows in view.
namespace
{
struct BigTree
{
    BigTree()
    {
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(600, 700));
        tree = new zemTreeListCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                   wxTR_HAS_BUTTONS | wxTR_HIDE_ROOT | wxTR_FULL_ROW_HIGHLIGHT);
        tree->AddColumn("Name", 300);
        tree->AddColumn("Value", 200, wxALIGN_RIGHT);
        wxTreeItemId root = tree->AddRoot("ROOT");
        // 100 groups with 99 children each: 100 + 9,900 = 10,000 rows beneath the hidden root.
        for (int g = 0; g < 100; ++g)
        {
            wxTreeItemId group = tree->AppendItem(root, wxString::Format("Group %d", g));
            for (int i = 0; i < 99; ++i)
            {
                wxTreeItemId item = tree->AppendItem(group, wxString::Format("Stream %d flow rate %d", g, i));
                tree->SetItemText(item, 1, wxString::Format("%d.%02d m3/h", i * 7, g));
            }
            tree->Expand(group);
        }
        frame->Show();
        // No event loop runs before the callers read the client size, so the layout is asked for
        // here.
        frame->SendSizeEvent();
    }
    ~BigTree() { frame->Destroy(); }

    wxFrame* frame;
    zemTreeListCtrl* tree;
};
} // namespace

static void BM_TreeListFullRepaint(benchmark::State& state)
{
    if (!zemBenchHasDisplay(state))
        return;
    BigTree big;
    const wxSize size = big.tree->GetMainWindow()->GetClientSize();
    wxBitmap bitmap(size.x, size.y, 24);
    wxMemoryDC dc(bitmap);
    for (auto _ : state)
        big.tree->GetMainWindow()->Render(dc);
    state.counters["rows"] = (double)big.tree->GetCount();
}
BENCHMARK(BM_TreeListFullRepaint)->Unit(benchmark::kMillisecond);

static void BM_TreeListScrollAndRepaint(benchmark::State& state)
{
    if (!zemBenchHasDisplay(state))
        return;
    BigTree big;
    zemTreeListMainWindow* main = big.tree->GetMainWindow();
    const wxSize size = main->GetClientSize();
    wxBitmap bitmap(size.x, size.y, 24);
    wxMemoryDC dc(bitmap);
    int position = 0;
    for (auto _ : state)
    {
        // 37 and 9900 share no factor, so every position from 0 to 9899 comes up before one
        // repeats; after 9879 comes 9916 % 9900 = 16.
        position = (position + 37) % 9900;
        main->Scroll(-1, position);
        main->Render(dc);
    }
}
BENCHMARK(BM_TreeListScrollAndRepaint)->Unit(benchmark::kMillisecond);
