// Opening the "Custom Calculations" tab on a setup holding a 10,000-cell
// sheet, as the setup window opens it (factory, controls, read-only state,
// values, then the grid's load of the sheet), until the grid has painted it;
// beside a bare wxGrid of the same size filled with the same texts and
// painted. ratio_to_bare is ours over the bare grid's (goal at most 2). The
// trees of the tab are in it (the id tree alone has its own benchmark);
// sheet_ratio_to_bare leaves the page's building out.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/grid.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include "common/plugin/zemPageClassInfo.h"
#include "common/widgets/zemPageContainer.h"
#include "customcalc/sheet/zemCustomCalc.h"
#include "customcalc/sheet/zemCustomCalcGrid.h"
#include "customcalc/sheet/zemCustomCalcSetupPage.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "zemBenchPaint.h"
#include "zemPageTestSupport.h"

namespace
{
constexpr int kSide = 100; // 100 x 100 cells

// Numbers in even columns, each odd column doubling its left neighbour.
wxString CellText(int row, int column)
{
    if (column % 2 == 0)
        return wxString::Format("%d", row * kSide + column);
    return "=" + zemCustomCalcTestMode::CellName(row, column - 1) + "*2";
}

void AddSheet(zemFlowComputer* unit)
{
    zemSetupData* data = unit->GetSetupData();
    auto* sheet = dynamic_cast<zemCustomCalcBlock*>(data->CreateBlock(zemMakeTag("CCAL")));
    sheet->name = "Big sheet";
    for (int r = 0; r < kSide; ++r)
        for (int c = 0; c < kSide; ++c)
        {
            zemCustomCalcCell cell;
            cell.row = uint16_t(r);
            cell.column = uint16_t(c);
            cell.kind = c % 2 == 0 ? zemCustomCalcCell::KIND_NUMBER : zemCustomCalcCell::KIND_FORMULA;
            cell.text = CellText(r, c);
            sheet->cells.push_back(cell);
        }
    data->AddBlock(sheet);
}

// The GUI thread's processor time: the wait's share that is spent idle.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}
} // namespace

static void BM_CustomCalcTabOpen(benchmark::State& state)
{
    if (!zemBenchHasDisplay(state))
        return;
    zemPageTestUnit t;
    t.unit->NewOffline(zemVersionNumber(0x00090000, 0));
    AddSheet(t.unit);
    zemRegisterCustomCalcPageFactories();
    zemPageRecord record(8, &zemCustomCalc::Create, "zemCustomCalc", "Custom Calculations");
    t.frame->SetSize(1280, 1000);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    t.frame->SetSizer(sizer);
    t.frame->Show();

    bool shown = true;
    // Where the time of an opening goes: building the page and its trees;
    // the wait for the grid's timer tick (the events of the showing are
    // handled meanwhile); the grid's load of the sheet, until its paint
    // begins; the paint and what it leaves for idle time.
    double building = 0, waiting = 0, waitingIdle = 0, loading = 0, painting = 0;
    // The tab as the setup window shows it; the grid once it painted the sheet.
    auto open = [&]() {
        auto* container = new zemPageContainer(t.frame, false, false);
        sizer->Add(container, 1, wxEXPAND);
        t.frame->Layout();
        auto phase = std::chrono::steady_clock::now();
        zemBasePage* page = zemCreatePageFor(record.info, t.unit, container);
        page->CreateControls();
        page->SetReadOnly(t.unit->IsItemLocked(uint32_t(record.info->GetPageNumber())));
        page->Extract();
        container->SetPage(page);
        zemCustomCalcSetupPage* sheets = static_cast<zemCustomCalc*>(page)->GetSheetPage();
        zemCustomCalcGrid* grid = sheets->GetGrid();
        building += zemSecondsSince(phase);
        // The sheet shows once the grid has painted it unlocked. That paint
        // may come while the opening's events are handled; one forced after
        // it would count the sheet twice, where the bare grid paints once.
        bool sheetPainted = false;
        std::chrono::steady_clock::time_point paintBegan;
        auto seen = [&](wxPaintEvent& event) {
            if (!sheetPainted && !grid->IsSheetLocked() && !sheets->IsOpeningPending())
            {
                sheetPainted = true;
                paintBegan = std::chrono::steady_clock::now();
            }
            event.Skip();
        };
        grid->GetGridWindow()->Bind(wxEVT_PAINT, seen);
        // The grid loads the sheet at the first tick of its timer after the
        // opening began; until then it waits.
        std::chrono::steady_clock::time_point tick;
        bool ticked = false;
        double busyUntilTick = 0;
        auto onTick = [&](wxTimerEvent& event) {
            if (!ticked && sheets->IsOpeningPending())
            {
                ticked = true;
                tick = std::chrono::steady_clock::now();
                busyUntilTick = ThreadSeconds();
            }
            event.Skip();
        };
        grid->Bind(wxEVT_TIMER, onTick, zemCustomCalcGrid::ID_TIMER);
        phase = std::chrono::steady_clock::now();
        const double busyAtPhase = ThreadSeconds();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (sheets->IsOpeningPending() && std::chrono::steady_clock::now() < until)
        {
            wxTheApp->Yield(true);
            wxMilliSleep(1);
        }
        const double loadPhase = zemSecondsSince(phase);
        const double wait = ticked ? std::max(0.0, std::chrono::duration<double>(tick - phase).count()) : 0.0;
        const double paintedMeanwhile =
            sheetPainted
                ? std::max(0.0, std::chrono::duration<double>(std::chrono::steady_clock::now() - paintBegan).count())
                : 0.0;
        waiting += wait;
        waitingIdle += ticked ? std::max(0.0, wait - (busyUntilTick - busyAtPhase)) : 0.0;
        loading += std::max(0.0, loadPhase - wait - paintedMeanwhile);
        painting += std::min(loadPhase - wait, paintedMeanwhile);
        grid->Unbind(wxEVT_TIMER, onTick, zemCustomCalcGrid::ID_TIMER);
        phase = std::chrono::steady_clock::now();
        bool painted = sheetPainted;
        if (painted)
            // What the paint left for idle time belongs to it, as in zemPaintNow.
            for (int i = 0; i < 100 && wxTheApp->ProcessIdle(); ++i)
            {
            }
        else
            painted = zemPaintNow(grid->GetGridWindow());
        grid->GetGridWindow()->Unbind(wxEVT_PAINT, seen);
        painting += zemSecondsSince(phase);
        shown = painted && shown && !sheets->IsOpeningPending() && grid->GetNumberRows() >= kSide &&
                grid->GetNumberCols() >= kSide && sheets->GetSheetModel().GetUsedCount() == size_t(kSide * kSide);
        return container;
    };
    auto openBare = [&]() {
        auto* grid = new wxGrid(t.frame, wxID_ANY);
        sizer->Add(grid, 1, wxEXPAND);
        t.frame->Layout();
        grid->CreateGrid(kSide, kSide);
        for (int r = 0; r < kSide; ++r)
            for (int c = 0; c < kSide; ++c)
                grid->SetCellValue(r, c, CellText(r, c));
        shown = zemPaintNow(grid->GetGridWindow()) && shown;
        return grid;
    };
    auto close = [&](wxWindow* window) {
        sizer->Detach(window);
        window->Destroy();
        wxTheApp->ProcessIdle();
    };

    // One opening of each first pays for fonts and the dictionary's caches.
    close(open());
    close(openBare());
    building = waiting = waitingIdle = loading = painting = 0;

    double ours = 0, bare = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        wxWindow* tab = open();
        const double o = zemSecondsSince(start);
        state.SetIterationTime(o);
        ours += o;
        close(tab);

        start = std::chrono::steady_clock::now();
        wxWindow* grid = openBare();
        bare += zemSecondsSince(start);
        close(grid);
    }
    if (!shown)
        state.SkipWithError("the sheet did not show");
    const double n = std::max<double>(1, double(state.iterations()));
    state.counters["cells"] = kSide * kSide;
    state.counters["ours_ms"] = 1000 * ours / n;
    state.counters["bare_ms"] = 1000 * bare / n;
    state.counters["build_ms"] = 1000 * building / n;
    state.counters["wait_ms"] = 1000 * waiting / n;
    state.counters["wait_idle_ms"] = 1000 * waitingIdle / n;
    state.counters["load_ms"] = 1000 * loading / n;
    state.counters["paint_ms"] = 1000 * painting / n;
    state.counters["ratio_to_bare"] = bare > 0 ? ours / bare : 0;
    // The sheet's part alone (load and paint, without the page and its trees).
    state.counters["sheet_ratio_to_bare"] = bare > 0 ? (waiting + loading + painting) / bare : 0;
}
BENCHMARK(BM_CustomCalcTabOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
