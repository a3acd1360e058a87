// Program assembly of zemCustomCalcTestMode: statements in dependency order
// inside the fixed frame the unit runs.
#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <string>
#include <utility>

#include "common/files/zemTextCodec.h"
#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/testmode/zemCustomCalcRun.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcSheet.h"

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

void zemCustomCalcTestMode::MakeStatement(size_t index)
{
    MakeStatement(index, m_compiled[index].text);
}

void zemCustomCalcTestMode::MakeStatement(size_t index, const wxString& formula)
{
    const zemCustomCalcCell& entry = m_compiled[index];
    wxString& statement = m_statements[index];
    if (m_validation && m_sheet)
        m_validation->GenerateCellCode(entry, formula, *m_sheet, statement);
    else
        statement.clear();
    if (!StatementHook())
        return;
    if (&formula == &entry.text)
    {
        StatementHook()(entry, statement);
        return;
    }
    // The hook reads the formula from the cell it is given.
    zemCustomCalcCell named = entry;
    named.text = formula;
    StatementHook()(named, statement);
}

void zemCustomCalcTestMode::RemakeStatement(size_t index)
{
    // The formula as the sheet keeps it now, rather than the entry's copy.
    const zemCustomCalcCell& entry = m_compiled[index];
    const zemCustomCalcCell* cell = m_sheet ? m_sheet->GetCell(entry.row, entry.column) : nullptr;
    MakeStatement(index, cell ? cell->text : entry.text);
}

int zemCustomCalcTestMode::RegenerateCellCode()
{
    m_emuAlarms.clear();
    if (!m_sheet || !m_validation)
        return int(m_compiled.size());
    const int perCell = m_compiled.empty() ? 0 : int(m_sheet->GetUsedCount() / m_compiled.size());
    for (size_t k = 0; k < m_compiled.size(); ++k)
    {
        Step(perCell);
        RemakeStatement(k);
    }
    m_statementsDue = false;
    return int(m_compiled.size());
}

namespace
{
// The program as wide text.
struct ProgramText
{
    void reserve(size_t n) { text.reserve(n); }
    void Add(const wchar_t* piece) { text += piece; }
    void Add(const wxString& piece) { text += piece; }
    wxString text;
};

// The program as the Windows-1252 bytes the interpreter loads, each
// character converted as zemToCp1252 converts it (one character at a time
// gives the same bytes: the mapping has no state).
struct ProgramBytes
{
    // Written up to `used` in storage sized at once: a resize for each of
    // the thousands of pieces cost more than narrowing them.
    void reserve(size_t n) { bytes.resize(n); }
    void Add(const wchar_t* piece) { Add(piece, std::wcslen(piece)); }
    void Add(const wxString& piece) { Add(piece.wx_str(), piece.length()); }
    void Add(const wchar_t* piece, size_t n)
    {
        if (used + n > bytes.size())
            bytes.resize(std::max(2 * bytes.size(), used + n));
        char* out = &bytes[used];
        used += n;
        // Statements are plain ASCII nearly always: such a piece is
        // narrowed in one loop without a test per character.
        wchar_t any = 0;
        for (size_t k = 0; k < n; ++k)
            any |= piece[k];
        if (uint32_t(any) < 0x80)
        {
            for (size_t k = 0; k < n; ++k)
                out[k] = char(piece[k]);
            return;
        }
        for (size_t k = 0; k < n; ++k)
        {
            const char32_t c = char32_t(piece[k]);
            out[k] = c < 0x80 || (c >= 0xA0 && c <= 0xFF) ? char(c) : zemToCp1252(wxString(piece[k]))[0];
        }
    }
    std::string& Text()
    {
        bytes.resize(used);
        return bytes;
    }
    std::string bytes;
    size_t used = 0;
};

// The cells the passes place, and where: the passes visit the unplaced
// cells in list order again and again; a cell is placed in the first pass in
// which each cell it reads is placed before it is visited. That pass is
//   max(1, max over the cells d it reads of pass(d) + (d listed after it)),
// a longest path over the dependencies, computed once in topological order
// instead of repeating the passes (quadratic on chains listed backwards).
// pass: 0 for a cell not placed in the phase. fixed cells have their pass
// already (outputs and data cells: the first); earlier cells were placed in
// an earlier phase, before this phase's first pass. The marks are bytes, not
// bits: every dependency of every cell reads them.
void PlacePhase(const std::vector<std::vector<uint32_t>>& dependencies, const std::vector<uint8_t>& eligible,
                const std::vector<int>& fixed, const std::vector<uint8_t>& earlier, std::vector<int>& pass)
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

// Lua 5.1 holds at most 262,143 constants in one function, and the run
// allows each entry into the interpreter ZEM_CCALC_INSTRUCTION_LIMIT
// instructions. Generated statements neither loop nor call back, and their
// text holds more characters than instructions and than twice its
// constants: a function of at most this many characters of statements is
// below both. A program whose statements are longer runs them in parts of
// this size, each part a function of its own; smaller programs keep their
// single functions. Test mode runs each part as an entry of its own
// (cc_run_part); elsewhere a part is a plain call.
constexpr size_t PART_CHARACTERS = 60000;
// Running a part costs its caller about 15 instructions: a function of more
// parts than this runs them in groups, each group a part itself.
constexpr size_t PARTS_PER_GROUP = 1000;

// Runs one part; an error in it ends the program with its own message.
const wchar_t PART_RUNNER[] = L"local cc_part = cc_run_part or function(statements)\n"
                              L"  statements()\n"
                              L"end\n\n";
} // namespace

void zemCustomCalcTestMode::BuildStoredScript(wxString& programText)
{
    m_codeStale = true;
    AssembleProgram(&programText);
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
    AssembleProgram(&programText);
}

void zemCustomCalcTestMode::BuildScript(wxString* programText, bool run)
{
    if (m_sheet && m_sheet->IsEmulationMode())
        AssembleProgram(programText, run);
}

void zemCustomCalcTestMode::AssembleProgram(wxString* programText, bool run)
{
    if (!m_sheet)
        return;
    if (m_codeStale || m_statementsDue)
    {
        for (zemCustomCalcEmuId& id : m_emuIds)
            id.referenceCount = 0;
        for (zemCustomCalcEmuAlarm& alarm : m_emuAlarms)
            alarm.referenceCount = 0;
        for (size_t k = 0; k < m_compiled.size(); ++k)
        {
            Step(10);
            RemakeStatement(k);
        }
        m_codeStale = false;
        m_statementsDue = false;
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
    std::vector<uint8_t> eligible(n, 0), noneEarlier(n, 0);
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
    std::vector<uint8_t> rest(n, 0), placedFirst(n, 0);
    for (size_t c = 0; c < n; ++c)
    {
        placedFirst[c] = firstPhase[c] != 0;
        rest[c] = !placedFirst[c];
    }
    PlacePhase(m_dependencies, rest, std::vector<int>(n, 0), placedFirst, secondPhase);
    // Phase 3: the cells a call reads beside the named ones may wait on the
    // call in turn (a data cell that reads the call). Such cells, and those
    // waiting on them, come last, ordered by their named references alone:
    // a call may read a cell computed after it, as it reads any such cell.
    std::vector<int> thirdPhase(n, 0);
    {
        std::vector<uint8_t> waiting(n, 0), placed(n, 0);
        bool any = false;
        for (size_t c = 0; c < n; ++c)
        {
            placed[c] = firstPhase[c] || secondPhase[c];
            waiting[c] = !placed[c];
            any = any || (waiting[c] && m_compiled[c].impliedReferences);
        }
        if (any)
        {
            std::vector<std::vector<uint32_t>> named(n);
            for (size_t c = 0; c < n; ++c)
                if (waiting[c])
                {
                    zemCustomCalcCell entry = m_compiled[c];
                    entry.references.resize(entry.NamedReferenceCount());
                    entry.impliedReferences = 0;
                    BuildDependencyList(entry, named[c]);
                }
            PlacePhase(named, waiting, std::vector<int>(n, 0), placed, thirdPhase);
        }
    }

    // Placed cells by phase, pass and list position: a counting sort over
    // the passes, which keeps list order within each (a comparison sort of
    // every cell cost more than placing them).
    int lastPass = 0;
    for (size_t c = 0; c < n; ++c)
        lastPass = std::max({lastPass, firstPhase[c], secondPhase[c], thirdPhase[c]});
    const size_t passes = size_t(lastPass) + 1;
    constexpr size_t UNPLACED = SIZE_MAX;
    auto bucket = [&](size_t c) {
        return firstPhase[c]    ? size_t(firstPhase[c])
               : secondPhase[c] ? passes + size_t(secondPhase[c])
               : thirdPhase[c]  ? 2 * passes + size_t(thirdPhase[c])
                                : UNPLACED;
    };
    std::vector<uint32_t> start(3 * passes + 1, 0);
    for (size_t c = 0; c < n; ++c)
        if (bucket(c) != UNPLACED)
            ++start[bucket(c) + 1];
    for (size_t b = 0; b + 1 < start.size(); ++b)
        start[b + 1] += start[b];
    std::vector<uint32_t> order(start.back());
    for (size_t c = 0; c < n; ++c)
        if (bucket(c) != UNPLACED)
            order[start[bucket(c)]++] = uint32_t(c);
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
    // Each placed statement's size with its indent, read once: the parts
    // are cut by them.
    std::vector<uint32_t> sizes(order.size(), 0);
    size_t length = 0;
    for (size_t k = 0; k < order.size(); ++k)
    {
        const zemCustomCalcCell& e = m_compiled[order[k]];
        if (e.kind == zemCustomCalcCell::KIND_OUTPUT_FORMULA)
            to[k] = OUTPUTS;
        else if (e.kind != zemCustomCalcCell::KIND_LOG_DATA && e.kind != zemCustomCalcCell::KIND_RW_BUFFER)
            to[k] = m_dependencies[order[k]].empty() ? INIT : MAIN;
        if (to[k] != NONE)
        {
            sizes[k] = uint32_t(m_statements[order[k]].length() + 2);
            length += sizes[k];
        }
        Step(10);
    }
    // Cells that never become placeable (a circle) get no statement.
    Step(10 * int(n - order.size()));

    // A run loads Windows-1252 bytes: they are written at once, in one
    // pass, in place of the wide text and a conversion of all of it.
    auto write = [&](auto& program) {
        const wchar_t* const locals = L"  local cc_tab = gl_cc_tab\n"
                                      L"  local cc_idval = gl_ccidval\n"
                                      L"  local cc_alarmval = gl_ccalarmval\n";
        const bool parted = length > PART_CHARACTERS;
        program.reserve(length + 512 + (parted ? (length / PART_CHARACTERS + 3) * 256 : 0));
        auto statements = [&](Function f) {
            auto add = [&](size_t k) {
                if (to[k] == f)
                {
                    program.Add(L"  ");
                    program.Add(m_statements[order[k]]);
                }
            };
            if (!parted)
            {
                for (size_t k = 0; k < order.size(); ++k)
                    add(k);
                return;
            }
            // Where each part begins; a statement longer than a part is a
            // part alone.
            std::vector<size_t> begins;
            size_t inPart = 0;
            for (size_t k = 0; k < order.size(); ++k)
                if (to[k] == f)
                {
                    const size_t size = sizes[k];
                    if (begins.empty() || inPart + size > PART_CHARACTERS)
                    {
                        begins.push_back(k);
                        inPart = 0;
                    }
                    inPart += size;
                }
            const bool grouped = begins.size() > PARTS_PER_GROUP;
            for (size_t p = 0; p < begins.size(); ++p)
            {
                if (grouped && p % PARTS_PER_GROUP == 0)
                    program.Add(L"  cc_part(function()\n");
                program.Add(L"  cc_part(function()\n");
                program.Add(locals);
                const size_t end = p + 1 < begins.size() ? begins[p + 1] : order.size();
                for (size_t k = begins[p]; k < end; ++k)
                    add(k);
                program.Add(L"  end)\n");
                if (grouped && (p % PARTS_PER_GROUP == PARTS_PER_GROUP - 1 || p + 1 == begins.size()))
                    program.Add(L"  end)\n");
            }
        };
        if (parted)
            program.Add(PART_RUNNER);
        program.Add(L"local function do_init()\n");
        program.Add(locals);
        statements(INIT);
        program.Add(L"end\n\nlocal function do_main_processing()\n");
        program.Add(locals);
        statements(MAIN);
        program.Add(L"end\n\nlocal function do_outputs()\n");
        program.Add(locals);
        statements(OUTPUTS);
        program.Add(L"end\n"
                    L"\nfunction _lua_entry()\n"
                    L"\tdo_init()\n"
                    L"\tdo_main_processing()\n"
                    L"\tdo_outputs()\n"
                    L"  collectgarbage(\"collect\")\n"
                    L"end\n\n");
    };
    if (run)
    {
        ProgramBytes program;
        write(program);
        if (RunProgram(program.Text()))
            ApplyCellColours();
        return;
    }
    ProgramText program;
    write(program);
    if (programText)
        programText->swap(program.text);
}
