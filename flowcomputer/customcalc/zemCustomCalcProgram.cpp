// Program assembly of zemCustomCalcTestMode: statements in dependency order
// inside the fixed frame the unit runs.
#include <algorithm>
#include <utility>

#include "customcalc/zemCustomCalcRun.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "customcalc/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcValidation.h"

namespace
{
zemCustomCalcStatementHook& StatementHook()
{
    static zemCustomCalcStatementHook hook;
    return hook;
}
} // namespace

zemCustomCalcStatementHook zemSetCustomCalcStatementHook(zemCustomCalcStatementHook hook)
{
    zemCustomCalcStatementHook before = std::move(StatementHook());
    StatementHook() = std::move(hook);
    return before;
}

void zemCustomCalcTestMode::MakeStatement(zemCustomCalcCell& entry)
{
    wxString statement;
    if (m_validation && m_sheet)
        statement = m_validation->GenerateCellCode(entry, *m_sheet);
    if (StatementHook())
        StatementHook()(entry, statement);
    entry.text.swap(statement);
}

int zemCustomCalcTestMode::RegenerateCellCode()
{
    m_emuAlarms.clear();
    if (!m_sheet || !m_validation)
        return int(m_compiled.size());
    const int perCell = m_compiled.empty() ? 0 : int(m_sheet->GetUsedCount() / m_compiled.size());
    for (zemCustomCalcCell& entry : m_compiled)
    {
        Step(perCell);
        // The entry may already hold an older statement: start from the formula.
        if (const zemCustomCalcCell* cell = m_sheet->GetCell(entry.row, entry.column))
            entry.text = cell->text;
        MakeStatement(entry);
    }
    return int(m_compiled.size());
}

namespace
{
// The cells the passes place, and where: the passes visit the unplaced
// cells in list order again and again; a cell is placed in the first pass in
// which each cell it reads is placed before it is visited. That pass is
//   max(1, max over the cells d it reads of pass(d) + (d listed after it)),
// a longest path over the dependencies, computed once in topological order
// instead of repeating the passes (quadratic on chains listed backwards).
// pass: 0 for a cell not placed in the phase. fixed cells have their pass
// already (outputs and data cells: the first); earlier cells were placed in
// an earlier phase, before this phase's first pass.
void PlacePhase(const std::vector<std::vector<uint32_t>>& dependencies, const std::vector<bool>& eligible,
                const std::vector<int>& fixed, const std::vector<bool>& earlier, std::vector<int>& pass)
{
    const size_t n = dependencies.size();
    pass = fixed;
    std::vector<size_t> waiting(n, 0);
    // The cells waiting on each cell, in one array: d's from begin[d] to
    // begin[d + 1], in list order.
    auto waits = [&](size_t c, uint32_t d) { return eligible[c] && !earlier[d] && !fixed[d]; };
    std::vector<uint32_t> begin(n + 1, 0);
    for (size_t c = 0; c < n; ++c)
        for (uint32_t d : dependencies[c])
            if (waits(c, d))
                ++begin[d + 1];
    for (size_t d = 0; d < n; ++d)
        begin[d + 1] += begin[d];
    std::vector<uint32_t> dependents(begin[n]), fill(begin.begin(), begin.end() - 1);
    std::vector<uint32_t> ready;
    ready.reserve(n);
    for (size_t c = 0; c < n; ++c)
    {
        if (!eligible[c])
            continue;
        for (uint32_t d : dependencies[c])
            if (waits(c, d))
            {
                ++waiting[c];
                dependents[fill[d]++] = uint32_t(c);
            }
        if (waiting[c] == 0)
            ready.push_back(uint32_t(c));
    }
    // Worked in the order cells become ready; each cell enters once.
    for (size_t next = 0; next < ready.size(); ++next)
    {
        const uint32_t c = ready[next];
        int p = 1;
        for (uint32_t d : dependencies[c])
            if (!earlier[d])
                p = std::max(p, pass[d] + (d > c ? 1 : 0));
        pass[c] = p;
        for (uint32_t k = begin[c]; k < begin[c + 1]; ++k)
            if (--waiting[dependents[k]] == 0)
                ready.push_back(dependents[k]);
    }
}
} // namespace

void zemCustomCalcTestMode::BuildStoredScript(wxString& programText)
{
    m_codeStale = true;
    BuildScript(&programText);
    const size_t ids = m_emuIds.size(), alarms = m_emuAlarms.size();
    m_emuIds.erase(std::remove_if(m_emuIds.begin(), m_emuIds.end(),
                                  [](const zemCustomCalcEmuId& id) { return id.referenceCount == 0; }),
                   m_emuIds.end());
    m_emuAlarms.erase(std::remove_if(m_emuAlarms.begin(), m_emuAlarms.end(),
                                     [](const zemCustomCalcEmuAlarm& alarm) { return alarm.referenceCount == 0; }),
                      m_emuAlarms.end());
    if (m_emuIds.size() == ids && m_emuAlarms.size() == alarms)
        return;
    // The positions moved: every statement names them again.
    m_codeStale = true;
    BuildScript(&programText);
}

void zemCustomCalcTestMode::BuildScript(wxString* programText, bool run)
{
    if (!m_sheet || !m_sheet->IsEmulationMode())
        return;
    if (m_codeStale)
    {
        for (zemCustomCalcEmuId& id : m_emuIds)
            id.referenceCount = 0;
        for (zemCustomCalcEmuAlarm& alarm : m_emuAlarms)
            alarm.referenceCount = 0;
        for (zemCustomCalcCell& entry : m_compiled)
        {
            Step(10);
            if (const zemCustomCalcCell* cell = m_sheet->GetCell(entry.row, entry.column))
                entry.text = cell->text;
            MakeStatement(entry);
        }
        m_codeStale = false;
    }

    if (run && m_logBlockHooks.refresh)
        m_logBlockHooks.refresh();

    const size_t n = m_compiled.size();
    m_dependencies.resize(n);
    for (std::vector<uint32_t>& list : m_dependencies)
        list.erase(std::remove_if(list.begin(), list.end(), [n](uint32_t d) { return d >= n; }), list.end());

    // Phase 1: outputs and data cells in the first pass, the others unless
    // they call CELLVAL. Phase 2, after a pass that placed nothing: the rest.
    std::vector<int> immediate(n, 0), firstPhase, secondPhase;
    std::vector<bool> eligible(n, false), noneEarlier(n, false);
    for (size_t c = 0; c < n; ++c)
    {
        const zemCustomCalcCell& e = m_compiled[c];
        if (e.kind == zemCustomCalcCell::KIND_OUTPUT_FORMULA || e.kind == zemCustomCalcCell::KIND_LOG_DATA ||
            e.kind == zemCustomCalcCell::KIND_RW_BUFFER)
            immediate[c] = 1;
        else
            eligible[c] = !e.usesCellVal;
    }
    PlacePhase(m_dependencies, eligible, immediate, noneEarlier, firstPhase);
    std::vector<bool> rest(n, false), placedFirst(n, false);
    for (size_t c = 0; c < n; ++c)
    {
        placedFirst[c] = firstPhase[c] != 0;
        rest[c] = !placedFirst[c];
    }
    PlacePhase(m_dependencies, rest, std::vector<int>(n, 0), placedFirst, secondPhase);

    struct Slot
    {
        int phase;
        int pass;
        size_t index;
    };
    std::vector<Slot> order;
    for (size_t c = 0; c < n; ++c)
    {
        if (firstPhase[c])
            order.push_back({1, firstPhase[c], c});
        else if (secondPhase[c])
            order.push_back({2, secondPhase[c], c});
    }
    std::sort(order.begin(), order.end(), [](const Slot& a, const Slot& b) {
        return a.phase != b.phase ? a.phase < b.phase : a.pass != b.pass ? a.pass < b.pass : a.index < b.index;
    });
    // Which function each placed statement goes to (data cells: none). The
    // program is one text sized once, each function's statements appended
    // in order (a narrow "  " would be converted, and a sum copied, once
    // per statement).
    enum Function : uint8_t
    {
        INIT,
        MAIN,
        OUTPUTS,
        NONE,
    };
    std::vector<Function> to(order.size(), NONE);
    size_t length = 0;
    for (size_t k = 0; k < order.size(); ++k)
    {
        const zemCustomCalcCell& e = m_compiled[order[k].index];
        if (e.kind == zemCustomCalcCell::KIND_OUTPUT_FORMULA)
            to[k] = OUTPUTS;
        else if (e.kind != zemCustomCalcCell::KIND_LOG_DATA && e.kind != zemCustomCalcCell::KIND_RW_BUFFER)
            to[k] = m_dependencies[order[k].index].empty() ? INIT : MAIN;
        if (to[k] != NONE)
            length += e.text.length() + 2;
        Step(10);
    }
    // Cells that never become placeable (a circle) get no statement.
    Step(10 * int(n - order.size()));

    const wchar_t* const locals = L"  local cc_tab = gl_cc_tab\n"
                                  L"  local cc_idval = gl_ccidval\n"
                                  L"  local cc_alarmval = gl_ccalarmval\n";
    wxString program;
    program.reserve(length + 512);
    auto statements = [&](Function f) {
        for (size_t k = 0; k < order.size(); ++k)
            if (to[k] == f)
            {
                program.append(2, L' ');
                program += m_compiled[order[k].index].text;
            }
    };
    program << L"local function do_init()\n" << locals;
    statements(INIT);
    program << L"end\n\n" << L"local function do_main_processing()\n" << locals;
    statements(MAIN);
    program << L"end\n" << L"\nlocal function do_outputs()\n" << locals;
    statements(OUTPUTS);
    program << L"end\n"
               L"\nfunction _lua_entry()\n"
               L"\tdo_init()\n"
               L"\tdo_main_processing()\n"
               L"\tdo_outputs()\n"
               L"  collectgarbage(\"collect\")\n"
               L"end\n\n";
    if (run)
    {
        RunScript(program);
        ApplyCellColours();
    }
    else if (programText)
        programText->swap(program);
}
