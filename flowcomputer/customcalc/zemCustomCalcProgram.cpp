// Program assembly of zemCustomCalcTestMode: statements in dependency order
// inside the fixed frame the unit runs.
#include <algorithm>
#include <deque>

#include "customcalc/zemCustomCalcSheet.h"
#include "customcalc/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcValidation.h"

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
        entry.text = m_validation->GenerateCellCode(entry, *m_sheet);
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
    std::vector<std::vector<uint32_t>> dependents(n);
    std::deque<uint32_t> ready;
    for (size_t c = 0; c < n; ++c)
    {
        if (!eligible[c])
            continue;
        for (uint32_t d : dependencies[c])
            if (!earlier[d] && !fixed[d])
            {
                ++waiting[c];
                dependents[d].push_back(uint32_t(c));
            }
        if (waiting[c] == 0)
            ready.push_back(uint32_t(c));
    }
    while (!ready.empty())
    {
        const uint32_t c = ready.front();
        ready.pop_front();
        int p = 1;
        for (uint32_t d : dependencies[c])
            if (!earlier[d])
                p = std::max(p, pass[d] + (d > c ? 1 : 0));
        pass[c] = p;
        for (uint32_t dependent : dependents[c])
            if (--waiting[dependent] == 0)
                ready.push_back(dependent);
    }
}
} // namespace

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
            entry.text = m_validation ? m_validation->GenerateCellCode(entry, *m_sheet) : wxString();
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
    wxString init, main, outputs;
    for (const Slot& slot : order)
    {
        const zemCustomCalcCell& e = m_compiled[slot.index];
        Step(10);
        if (e.kind == zemCustomCalcCell::KIND_OUTPUT_FORMULA)
            outputs += "  " + e.text;
        else if (e.kind == zemCustomCalcCell::KIND_LOG_DATA || e.kind == zemCustomCalcCell::KIND_RW_BUFFER)
            continue;
        else if (m_dependencies[slot.index].empty())
            init += "  " + e.text;
        else
            main += "  " + e.text;
    }
    // Cells that never become placeable (a circle) get no statement.
    Step(10 * int(n - order.size()));

    const wxString locals = "  local cc_tab = gl_cc_tab\n"
                            "  local cc_idval = gl_ccidval\n"
                            "  local cc_alarmval = gl_ccalarmval\n";
    wxString program = "local function do_init()\n" + locals + init + "end\n\n" +
                       "local function do_main_processing()\n" + locals + main + "end\n" +
                       "\nlocal function do_outputs()\n" + locals + outputs + "end\n" +
                       "\nfunction _lua_entry()\n"
                       "\tdo_init()\n"
                       "\tdo_main_processing()\n"
                       "\tdo_outputs()\n"
                       "  collectgarbage(\"collect\")\n"
                       "end\n\n";
    if (run)
    {
        RunScript(program);
        ApplyCellColours();
    }
    else if (programText)
        *programText = program;
}
