/*
 * Runs the validation and compile steps of a calculation sheet, either directly on an engine or on
 * a worker thread that owns a private copy of one. Both ways go through zemCustomCalcCheckSheet,
 * which installs the stop check, lets RunCheck take the steps in order and turns a Stopped
 * exception into a flag of the outcome. The thread's constructor fills the copy, Work checks it,
 * and GiveResults hands the records and the compile state over only after a complete run.
 */
#include "customcalc/formula/zemCustomCalcSheetCheck.h"

#include <utility>
#include <vector>

#include "common/zemCommon.h"
#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcEngine.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "customcalc/zemCustomCalcSheetView.h"

namespace
{
// The outcome is filled as the steps go, so when a step throws Stopped, the fields already set
// still tell how far the run got. A step that was not reached leaves its flag false.
void RunCheck(zemCustomCalcCheckKind kind, zemCustomCalcEngine& owner, zemCustomCalcCheckSteps& steps,
              const std::function<bool()>& stop, zemCustomCalcCheckOutcome& outcome)
{
    zemCustomCalcSheet& sheet = owner.Sheet();
    zemCustomCalcTestMode& engine = owner.TestMode();
    // Every check runs again below: the list then holds each error once.
    engine.ClearCellErrors();
    const bool store = kind == zemCustomCalcCheckKind::STORE;
    if (store)
        engine.SetCodeStale(true);
    else
        // Counted again as the cells' statements are made.
        for (zemCustomCalcEmuId& id : engine.EmulatedIds())
            id.referenceCount = 0;
    const std::vector<zemCustomCalcCell*> cells = sheet.UsedCells();
    outcome.cellsPassed = engine.ValidateCells(cells);
    // VALIDATE goes on after a failure, so that the errors of both checks end up in one list;
    // STORE leaves with compiled and programLoads still false.
    if (!outcome.cellsPassed)
    {
        steps.OnCheckFailed();
        if (store)
            return;
    }
    outcome.referencesPassed = engine.CheckCellReferences(cells);
    if (!outcome.referencesPassed)
    {
        steps.OnCheckFailed();
        if (store)
            return;
    }
    steps.OnStep(store ? zemTranslate("Compiling LUA script...") : zemTranslate("Compiling LUA Script..."));
    engine.CompileAllCells();
    engine.RegenerateCellCode();
    engine.UpdateAlarmStates();
    outcome.compiled = true;
    steps.OnCompiled();
    // VALIDATE can get here with a failed check: its cells are compiled, but no program is built
    // from them.
    if (!outcome.cellsPassed || !outcome.referencesPassed)
        return;
    wxString program = store ? owner.ProgramForUnit() : owner.Program();
    // Checked cells can still make a program that does not load.
    outcome.programLoads = engine.CheckScript(program, stop);
    // The program is handed over whatever programLoads says, so a caller has to ask Passed()
    // before using it.
    if (store)
        outcome.program = std::move(program);
}

// The engine's progress steps move the gauge of the worker's window, some
// thousand at a time: a step each cell takes the monitor's lock a million
// times on a large sheet, which made the check half as slow again.
class MonitorView : public zemCustomCalcSheetView
{
public:
    explicit MonitorView(zemProgressMonitor& monitor) : m_monitor(monitor) {}
    void StepProgress(int count) override
    {
        // Three steps of 2000 reach the monitor as one AddPos(6000): 2000 and 4000 are held back,
        // 6000 is past the limit.
        m_pending += count;
        if (m_pending < 4096)
            return;
        m_monitor.AddPos(m_pending);
        m_pending = 0;
    }
    // The progress window is the bar: the checks open none of their own.
    bool IsProgressShown() const override { return true; }

private:
    zemProgressMonitor& m_monitor;
    int m_pending = 0;
};

class MonitorSteps : public zemCustomCalcCheckSteps
{
public:
    explicit MonitorSteps(zemProgressMonitor& monitor) : m_monitor(monitor) {}
    void OnStep(const wxString& text) override { m_monitor.SetStatus(text, false); }

private:
    zemProgressMonitor& m_monitor;
};

// The page's sheet names as they were when the thread was made.
class NamesCopy : public zemCustomCalcSheetNames
{
public:
    std::vector<wxString> names;
    int GetSheetCount() const override { return int(names.size()); }
    wxString GetSheetName(int index) const override
    {
        // The sign is tested before the cast, as -1 would turn into a huge size_t; an index
        // outside the names gives an empty text.
        return index >= 0 && size_t(index) < names.size() ? names[size_t(index)] : wxString();
    }
};
} // namespace

zemCustomCalcCheckOutcome zemCustomCalcCheckSheet(zemCustomCalcCheckKind kind, zemCustomCalcEngine& engine,
                                                  zemCustomCalcCheckSteps& steps, const std::function<bool()>& stop)
{
    zemCustomCalcCheckOutcome outcome;
    engine.TestMode().SetStopCheck(stop);
    try
    {
        RunCheck(kind, engine, steps, stop, outcome);
    }
    catch (const zemCustomCalcTestMode::Stopped&)
    {
        outcome.stopped = true;
    }
    // The stop function may refer to the caller's objects, as the lambda in Work captures the
    // thread, so the engine must not keep it past this call.
    engine.TestMode().SetStopCheck({});
    // A load that was stopped is no verdict on the program.
    if (stop && !outcome.stopped && stop())
        outcome.stopped = true;
    return outcome;
}

size_t zemCustomCalcCheckWork(const zemCustomCalcSheet& sheet)
{
    size_t work = 0;
    // A text of 40 characters counts 1 + 40 / 16 = 3 and one of 15 counts 1, so many short cells
    // weigh as much as a few long ones.
    for (size_t i = 0; i < sheet.GetUsedCount(); ++i)
        work += 1 + sheet.GetUsedCell(i).text.length() / 16;
    return work;
}

// The engine is given the addresses of the names, the sheet index and the view, so they live
// beside it in one heap object and keep their place while it is used.
struct zemCustomCalcCheckThread::Copy
{
    explicit Copy(zemFlowComputer* unit) : engine(unit) {}
    zemCustomCalcEngine engine;
    NamesCopy names;
    int32_t currentSheet = -1;
    std::unique_ptr<MonitorView> view;
};

zemCustomCalcCheckThread::zemCustomCalcCheckThread(zemCustomCalcCheckKind kind, const zemCustomCalcEngine& engine,
                                                   const zemCustomCalcSheetNames* sheetNames, int32_t currentSheet)
    : m_copy(new Copy(engine.TestMode().GetUnit())), m_kind(kind)
{
    Copy& copy = *m_copy;
    copy.engine.Sheet().CopyFrom(engine.Sheet());
    zemCustomCalcTestMode& testMode = copy.engine.TestMode();
    testMode.CopyCompileStateFrom(engine.TestMode());
    copy.view.reset(new MonitorView(*this));
    testMode.SetView(copy.view.get());
    zemCustomCalcValidation& validation = copy.engine.Validation();
    validation.SetCheckInvalidValues(engine.Validation().GetCheckInvalidValues());
    if (sheetNames)
        for (int i = 0; i < sheetNames->GetSheetCount(); ++i)
            copy.names.names.push_back(sheetNames->GetSheetName(i));
    copy.currentSheet = currentSheet;
    copy.engine.SetSheetNames(sheetNames ? &copy.names : nullptr, &copy.currentSheet);
}

// Defined here because the unique_ptr can only delete Copy where the struct is complete; the
// header just declares it.
zemCustomCalcCheckThread::~zemCustomCalcCheckThread() = default;

zemCustomCalcEngine& zemCustomCalcCheckThread::GetEngine()
{
    return m_copy->engine;
}

wxThread::ExitCode zemCustomCalcCheckThread::Work()
{
    m_ran = true;
    SetRange(unsigned(6 * m_copy->engine.Sheet().GetUsedCount()), true);
    SetStatus(zemTranslate("Validating Sheet..."), false);
    MonitorSteps steps(*this);
    m_outcome = zemCustomCalcCheckSheet(m_kind, m_copy->engine, steps, [this] { return IsCancelled(); });
    // Reached only when the check returns: any exception that leaves it keeps m_checked false, and
    // GiveResults then refuses.
    m_checked = !m_outcome.stopped;
    return nullptr;
}

bool zemCustomCalcCheckThread::GiveResults(zemCustomCalcEngine& engine)
{
    // The record swap comes last in the condition because it changes the sheet; the compile state
    // follows only once the records were taken, so the two stay matched.
    if (!m_checked || IsCancelled() || HasError() || !engine.Sheet().SwapRecordsWith(m_copy->engine.Sheet()))
        return false;
    engine.TestMode().SwapCompileState(m_copy->engine.TestMode());
    return true;
}
