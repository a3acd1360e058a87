#include <cstdlib>
#include <ctime>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/frame.h>
#include <wx/imaglist.h>
#include <wx/treectrl.h>

#include "ids/zemFCIdManager.h"
#include "ids/zemIdLists.h"
#include "ui/idwidgets/zemIDTree.h"
#include "unit/zemFlowComputer.h"
#include "zemBenchTiming.h"
#include "zemFakeMainCallback.h"

// Filling the id tree with the unit's 6,101 ids (every id shown; ids
// without the write icon as the unit's masks let them through; the cached
// fill of every id replayed) must stay within twice the
// time of a bare wxTreeCtrl given the same rows, filled beside it in the same
// run. The unit has two gas-ultrasonic streams.
namespace
{
constexpr uint64_t WRITE_ICON_BIT = uint64_t(1) << 63;

// CPU time of this thread: both fills are timed alike on a busy machine.
double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct Row
{
    int parent; // index into the rows, -1 for the top level
    wxString text;
    int image;
};

struct Bench
{
    explicit Bench(bool showAll) : unit(new zemFlowComputer()), manager(*unit->GetIdManager()), scoped(&host)
    {
        unit->SetStreamConfiguration(0x0101, 0);
        host.config["Debug/ShowAllIds"] = showAll ? "1" : "0";
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(500, 700));
        tree = new zemIDTree(frame, wxID_ANY, wxDefaultPosition, wxSize(240, 700),
                             wxTR_HIDE_ROOT | wxTR_HAS_BUTTONS | wxTR_MULTIPLE);
        bare = new wxTreeCtrl(frame, wxID_ANY, wxPoint(250, 0), wxSize(240, 700),
                              wxTR_HIDE_ROOT | wxTR_HAS_BUTTONS | wxTR_MULTIPLE);
        images = zemCreateIdImageList({"id.gif", "id_wr.gif", "fold_cl.gif", "fold_op.gif"}, 16);
        bare->SetImageList(images);
        frame->Show();
    }
    ~Bench()
    {
        frame->Destroy();
        delete images;
        unit->Release();
    }
    // The rows of the id tree as they stand, for the bare control.
    std::vector<Row> Capture()
    {
        std::vector<Row> rows;
        std::vector<std::pair<wxTreeItemId, int>> stack;
        for (wxTreeItemId i = tree->GetNext(tree->GetRootItem()); i.IsOk(); i = tree->GetNext(i))
        {
            const wxTreeItemId parent = tree->GetItemParent(i);
            while (!stack.empty() && stack.back().first != parent)
                stack.pop_back();
            rows.push_back({stack.empty() ? -1 : stack.back().second, tree->GetItemText(i, 0), tree->GetItemImage(i)});
            if (tree->HasChildren(i))
                stack.push_back({i, (int)rows.size() - 1});
        }
        return rows;
    }
    double FillBare(const std::vector<Row>& rows)
    {
        bare->DeleteAllItems();
        const double start = CpuSeconds();
        bare->Freeze();
        const wxTreeItemId root = bare->AddRoot("ROOT");
        std::vector<wxTreeItemId> items(rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
        {
            const Row& r = rows[i];
            items[i] = bare->AppendItem(r.parent < 0 ? root : items[r.parent], r.text, r.image, r.image);
        }
        bare->Thaw();
        return CpuSeconds() - start;
    }
    template <class F> double Time(F&& fill)
    {
        tree->DeleteRoot();
        const double start = CpuSeconds();
        fill();
        return CpuSeconds() - start;
    }

    zemFlowComputer* unit;
    zemFCIdManager& manager;
    zemFakeMainCallback host;
    zemScopedMainCallback scoped;
    wxFrame* frame;
    zemIDTree* tree;
    wxTreeCtrl* bare;
    wxImageList* images;
};

void RunFill(benchmark::State& state, bool showAll, uint64_t exclude, bool replay)
{
    if (!zemBenchHasDisplay(state))
        return;
    Bench bench(showAll);
    zemIdLists& lists = bench.manager.GetIdLists();
    bench.tree->Fill(bench.manager, ~uint64_t(0), exclude);
    const std::vector<Row> rows = bench.Capture();
    double ours = 0, bare = 0;
    for (auto _ : state)
    {
        if (!replay)
            lists.ClearIdListCache();
        const double t = bench.Time([&] { bench.tree->Fill(bench.manager, ~uint64_t(0), exclude); });
        state.SetIterationTime(t);
        ours += t;
        bare += bench.FillBare(rows);
    }
    state.counters["rows"] = (double)rows.size();
    state.counters["bare_ms"] = 1000 * bare / std::max<double>(1, (double)state.iterations());
    state.counters["ratio_to_bare"] = bare > 0 ? ours / bare : 0;
}
} // namespace

static void BM_IdTreeFillAll(benchmark::State& state)
{
    RunFill(state, true, 0, false);
}
BENCHMARK(BM_IdTreeFillAll)->UseManualTime()->Unit(benchmark::kMillisecond);

static void BM_IdTreeFillFiltered(benchmark::State& state)
{
    RunFill(state, false, WRITE_ICON_BIT, false);
}
BENCHMARK(BM_IdTreeFillFiltered)->UseManualTime()->Unit(benchmark::kMillisecond);

static void BM_IdTreeFillReplay(benchmark::State& state)
{
    RunFill(state, true, 0, true);
}
BENCHMARK(BM_IdTreeFillReplay)->UseManualTime()->Unit(benchmark::kMillisecond);
