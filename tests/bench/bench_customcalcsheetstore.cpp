// The sheet page storing a 1,000 x 200 sheet (every cell but the first
// column's a formula reading an id and its left neighbour), as Store and
// every road that stores the sheet run it: the check, the compile and the
// program's load, then the block written. blocked_ms is how long the
// window's thread is held: all of it when the check runs there (0, the
// road as it was: 1.4 to 4.2 s), the copies, the hand-back and the block's
// writing when it runs on a worker under the progress window, whose time
// the window's thread spends serving events (1). With an Abort that share
// (in %) of the bare check's time into it (2: in the checks, the
// statements, the program's load), abort_ms is the time from the Abort to
// the worker's end (goal below 100).
// The bare side is the same check of the same cells off the page;
// blocked_ratio is blocked_ms over it (goal at most 0.15 on the worker).
// Measured: 2.3 to 3.5 s blocked on the window's thread (ratio 1.0 to 1.5),
// 0.14 to 0.26 s on the worker (0.06 to 0.12), the whole store as long as
// before once the gauge took its steps a thousand at a time (a step each
// made it 1.5 s longer); an Abort ended the worker within 1 ms in every
// step.
#include <chrono>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/utils.h>

#include "common/threads/zemMessageSeam.h"
#include "customcalc/formula/zemCustomCalcSheetCheck.h"
#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/sheet/rules/zemCustomCalcPageRules.h"
#include "customcalc/sheet/zemCustomCalcSetupPage.h"
#include "customcalc/testmode/zemCustomCalcEmuData.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "customcalc/zemCustomCalcEngine.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "zemBenchTiming.h"
#include "zemCalcTestUnit.h"
#include "zemRunningCallback.h"

namespace
{
zemCustomCalcBlock* AddSheet(zemSetupData& setup, const wxString& name, int rows)
{
    auto* sheet = dynamic_cast<zemCustomCalcBlock*>(setup.CreateBlock(zemMakeTag("CCAL")));
    sheet->name = name;
    for (uint16_t row = 0; row < rows; ++row)
        for (uint16_t column = 0; column < 200; ++column)
        {
            zemCustomCalcCell cell;
            cell.row = row;
            cell.column = column;
            cell.kind = column ? zemCustomCalcCell::KIND_INPUT_FORMULA : zemCustomCalcCell::KIND_NUMBER;
            cell.text = column ? "=GETIDVAL(id_tpv_cycle_time)+" + zemCustomCalcTestMode::CellName(row, column - 1)
                               : wxString::Format("%d", row);
            sheet->cells.push_back(cell);
        }
    setup.AddBlock(sheet);
    return sheet;
}

// Runs the worker to its end and times it: the program's progress window
// serves the window's events meanwhile, so that is the thread's free time.
class TimingHost : public zemRunningCallback
{
public:
    double workerSeconds = 0;
    bool RunWithProgress(wxWindow* parent, wxString title, zemProgressThread* thread, int style) override
    {
        const auto from = std::chrono::steady_clock::now();
        const bool ok = zemRunningCallback::RunWithProgress(parent, title, thread, style);
        workerSeconds += zemSecondsSince(from);
        return ok;
    }
};

// The store's check of the sheet's cells off the page.
double BareCheckSeconds(zemFlowComputer* unit, zemCustomCalcBlock& block)
{
    zemCustomCalcEngine owner(unit);
    zemCustomCalcTestMode& engine = owner.TestMode();
    zemCustomCalcEmuData emu(&engine);
    engine.SetEmuData(&emu);
    zemCustomCalcViewState view;
    zemCustomCalcLoadSheet(block, owner.Sheet(), &engine, view);
    zemCustomCalcCheckSteps steps;
    const auto from = std::chrono::steady_clock::now();
    const zemCustomCalcCheckOutcome outcome = zemCustomCalcCheckSheet(zemCustomCalcCheckKind::STORE, owner, steps);
    benchmark::DoNotOptimize(outcome.program.length());
    return zemSecondsSince(from);
}
} // namespace

static void BM_CustomCalcSheetStore(benchmark::State& state)
{
    if (!zemBenchHasDisplay(state))
        return;
    const int mode = int(state.range(0));
    zemCalcTestUnit unit;
    zemSetupData& setup = *unit.Get()->GetSetupData();
    zemCustomCalcBlock* sheet = AddSheet(setup, "Large", 1000);
    AddSheet(setup, "Other", 1);
    TimingHost host;
    host.rights = 0xFFFFFFFFu;
    zemScopedMainCallback installed(&host);
    zemMessageHandler previous = zemSetMessageHandler([](const wxString&, const wxString&, long) { return wxOK; });
    zemCustomCalcSetupPage::SetCheckWorkerWork(mode == 0 ? SIZE_MAX : 0);
    // The Abort comes that share of the bare check's time into the check.
    host.cancelAfterMs = mode == 2 ? int(BareCheckSeconds(unit.Get(), *sheet) * 10 * double(state.range(1))) : -1;

    auto* frame = new wxFrame(nullptr, wxID_ANY, "store", wxPoint(0, 0), wxSize(1000, 700));
    auto* page = dynamic_cast<zemCustomCalcSetupPage*>(zemCustomCalcSetupPage::Create());
    page->SetUnit(unit.Get());
    page->CreatePageWindow(frame);
    page->CreateControls();
    page->Extract();
    page->SetSize(frame->GetClientSize());
    frame->Show();
    for (int i = 0; i < 2000 && page->IsOpeningPending(); ++i)
    {
        wxMilliSleep(5);
        wxYield();
    }

    double total = 0, blocked = 0, bare = 0, work = 0;
    long abortMs = -1;
    for (auto _ : state)
    {
        host.workerSeconds = 0;
        const auto from = std::chrono::steady_clock::now();
        page->Store();
        const double took = zemSecondsSince(from);
        total += took;
        blocked += took - host.workerSeconds;
        abortMs = host.cancelledToEndMs;
        work = double(zemCustomCalcCheckWork(page->GetSheetModel()));
        state.PauseTiming();
        bare += BareCheckSeconds(unit.Get(), *sheet);
        state.ResumeTiming();
    }
    const double n = double(std::max<int64_t>(1, int64_t(state.iterations())));
    state.counters["store_s"] = total / n;
    state.counters["blocked_ms"] = 1e3 * blocked / n;
    state.counters["bare_ms"] = 1e3 * bare / n;
    state.counters["blocked_ratio"] = bare > 0 ? blocked / bare : 0;
    state.counters["check_work"] = work;
    if (mode == 2)
        state.counters["abort_ms"] = double(abortMs);
    state.counters["stored"] = page->StoreRefused() ? 0 : 1;

    zemCustomCalcSetupPage::SetCheckWorkerWork(0);
    page->DestroyPage();
    frame->Destroy();
    wxTheApp->ProcessIdle();
    zemSetMessageHandler(previous);
}
BENCHMARK(BM_CustomCalcSheetStore)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 10})
    ->Args({2, 50})
    ->Args({2, 90})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
