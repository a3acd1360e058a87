#include "customcalc/formula/zemCustomCalcSheetCheck.h"

#include <utility>
#include <vector>

#include "common/zemCommon.h"
#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "customcalc/zemCustomCalcSheetView.h"

namespace
{
std::vector<zemCustomCalcCell*> UsedCells(zemCustomCalcSheet& sheet)
{
    std::vector<zemCustomCalcCell*> cells;
    cells.reserve(sheet.GetUsedCount());
    for (size_t i = 0; i < sheet.GetUsedCount(); ++i)
        cells.push_back(&sheet.GetUsedCell(i));
    return cells;
}

void RunCheck(zemCustomCalcCheckKind kind, zemCustomCalcSheet& sheet, zemCustomCalcTestMode& engine,
              zemCustomCalcCheckSteps& steps, const std::function<bool()>& stop, zemCustomCalcCheckOutcome& outcome)
{
    // Every check runs again below: the list then holds each error once.
    engine.ClearCellErrors();
    const bool store = kind == zemCustomCalcCheckKind::STORE;
    if (store)
        engine.SetCodeStale(true);
    else
        // Counted again as the cells' statements are made.
        for (zemCustomCalcEmuId& id : engine.EmulatedIds())
            id.referenceCount = 0;
    const std::vector<zemCustomCalcCell*> cells = UsedCells(sheet);
    outcome.cellsPassed = engine.ValidateCells(cells);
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
    if (!outcome.cellsPassed || !outcome.referencesPassed)
        return;
    // Programs are built only in emulation mode.
    const bool emulation = sheet.IsEmulationMode();
    sheet.SetEmulationMode(true);
    wxString program;
    if (store)
        engine.BuildStoredScript(program);
    else
        engine.BuildScript(&program);
    // Checked cells can still make a program that does not load.
    outcome.programLoads = engine.CheckScript(program, stop);
    sheet.SetEmulationMode(store ? false : emulation);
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
        return index >= 0 && size_t(index) < names.size() ? names[size_t(index)] : wxString();
    }
};
} // namespace

zemCustomCalcCheckOutcome zemCustomCalcCheckSheet(zemCustomCalcCheckKind kind, zemCustomCalcSheet& sheet,
                                                  zemCustomCalcTestMode& engine, zemCustomCalcCheckSteps& steps,
                                                  const std::function<bool()>& stop)
{
    zemCustomCalcCheckOutcome outcome;
    engine.SetStopCheck(stop);
    try
    {
        RunCheck(kind, sheet, engine, steps, stop, outcome);
    }
    catch (const zemCustomCalcTestMode::Stopped&)
    {
        outcome.stopped = true;
    }
    engine.SetStopCheck({});
    // A load that was stopped is no verdict on the program.
    if (stop && !outcome.stopped && stop())
        outcome.stopped = true;
    return outcome;
}

size_t zemCustomCalcCheckWork(const zemCustomCalcSheet& sheet)
{
    size_t work = 0;
    for (size_t i = 0; i < sheet.GetUsedCount(); ++i)
        work += 1 + sheet.GetUsedCell(i).text.length() / 16;
    return work;
}

struct zemCustomCalcCheckThread::Copy
{
    zemCustomCalcSheet sheet;
    zemCustomCalcTestMode engine{&sheet};
    zemCustomCalcValidation validation{&engine};
    NamesCopy names;
    int32_t currentSheet = -1;
    std::unique_ptr<MonitorView> view;
};

zemCustomCalcCheckThread::zemCustomCalcCheckThread(zemCustomCalcCheckKind kind, const zemCustomCalcSheet& sheet,
                                                   const zemCustomCalcTestMode& engine,
                                                   const zemCustomCalcValidation& validation,
                                                   const zemCustomCalcSheetNames* sheetNames, int32_t currentSheet)
    : m_copy(new Copy), m_kind(kind)
{
    Copy& copy = *m_copy;
    copy.sheet.CopyFrom(sheet);
    copy.engine.CopyCompileStateFrom(engine);
    copy.engine.SetUnit(engine.GetUnit());
    copy.engine.SetValidation(&copy.validation);
    copy.view.reset(new MonitorView(*this));
    copy.engine.SetView(copy.view.get());
    copy.validation.SetUnit(validation.GetUnit());
    copy.validation.SetCheckInvalidValues(validation.GetCheckInvalidValues());
    if (sheetNames)
    {
        for (int i = 0; i < sheetNames->GetSheetCount(); ++i)
            copy.names.names.push_back(sheetNames->GetSheetName(i));
        copy.validation.SetSheetList(&copy.names);
    }
    copy.currentSheet = currentSheet;
    copy.validation.SetCurrentSheetIndex(&copy.currentSheet);
}

zemCustomCalcCheckThread::~zemCustomCalcCheckThread() = default;

zemCustomCalcSheet& zemCustomCalcCheckThread::GetSheet()
{
    return m_copy->sheet;
}

zemCustomCalcTestMode& zemCustomCalcCheckThread::GetEngine()
{
    return m_copy->engine;
}

wxThread::ExitCode zemCustomCalcCheckThread::Work()
{
    m_ran = true;
    SetRange(unsigned(6 * m_copy->sheet.GetUsedCount()), true);
    SetStatus(zemTranslate("Validating Sheet..."), false);
    MonitorSteps steps(*this);
    m_outcome = zemCustomCalcCheckSheet(m_kind, m_copy->sheet, m_copy->engine, steps, [this] { return IsCancelled(); });
    m_checked = !m_outcome.stopped;
    return nullptr;
}

bool zemCustomCalcCheckThread::GiveResults(zemCustomCalcSheet& sheet, zemCustomCalcTestMode& engine)
{
    if (!m_checked || IsCancelled() || HasError() || !sheet.SwapRecordsWith(m_copy->sheet))
        return false;
    engine.SwapCompileState(m_copy->engine);
    return true;
}
