#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "common/threads/zemMessageSeam.h"
#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "zemCalcTestUnit.h"

extern "C"
{
#include <lauxlib.h>
#include <lua.h>
}

namespace
{
// A sheet over the test unit's dictionary, in emulation once its cells are made.
struct ValidatedSheet
{
    // Validates every cell made, as the test mode does before a run.
    void Validate()
    {
        validation.SetUnit(unit.Get());
        testMode.SetValidation(&validation);
        sheet.SetEmulationMode(true);
        for (size_t i = 0; i < sheet.GetUsedCount(); ++i)
            cells.push_back(&sheet.GetUsedCell(i));
        testMode.ValidateCells(cells);
    }
    zemCalcTestUnit unit;
    zemCustomCalcSheet sheet;
    zemCustomCalcTestMode testMode{&sheet};
    zemCustomCalcValidation validation{&testMode};
    std::vector<zemCustomCalcCell*> cells;
};

// 10,000 cells: a chain listed backwards (each reads the next one) beside
// sums of two earlier cells, validated once.
struct Sheet : ValidatedSheet
{
    Sheet()
    {
        const int n = 10000;
        for (int i = 0; i < n; ++i)
        {
            wxString text;
            auto name = [](int k) { return zemCustomCalcTestMode::CellName(k % 1000, k / 1000); };
            if (i >= n - 2)
                text = "1";
            else if (i % 3)
                text = "=" + name(i + 1) + " + 1";
            else
                text = "=" + name(i + 1) + " * " + name(i + 2);
            sheet.CreateCell(i % 1000, i / 1000)->text = text;
        }
        Validate();
    }
};

Sheet& TheSheet()
{
    static Sheet sheet;
    return sheet;
}

// The bare work: a topological sort and a cycle check of the same graph,
// the edges read from the cells' references.
size_t BareSortAndCycleCheck(const zemCustomCalcSheet& sheet)
{
    const size_t n = sheet.GetUsedCount();
    std::vector<std::vector<uint32_t>> dependents(n);
    std::vector<uint32_t> waiting(n, 0);
    for (size_t i = 0; i < n; ++i)
        for (const zemCustomCalcRange& r : sheet.GetUsedCell(i).references)
            for (int column = r.firstColumn; column <= r.lastColumn; ++column)
                for (int row = r.firstRow; row <= r.lastRow; ++row)
                    if (const zemCustomCalcCell* c = sheet.GetCell(row, column))
                    {
                        dependents[sheet.GetUsedIndex(c)].push_back(uint32_t(i));
                        ++waiting[i];
                    }
    std::deque<uint32_t> ready;
    for (size_t i = 0; i < n; ++i)
        if (!waiting[i])
            ready.push_back(uint32_t(i));
    size_t sorted = 0;
    while (!ready.empty())
    {
        const uint32_t c = ready.front();
        ready.pop_front();
        ++sorted;
        for (uint32_t d : dependents[c])
            if (--waiting[d] == 0)
                ready.push_back(d);
    }
    return n - sorted; // cells on or behind a circle
}
} // namespace

// CompileAllCells and CheckCellReferences of 10,000 cells beside a bare
// topological sort and cycle check of the same graph; x_bare is our time
// over the bare one's (goal at most 2).
static void BM_CustomCalcCompileAndCheck(benchmark::State& state)
{
    Sheet& s = TheSheet();
    double ours = 0, baseline = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(BareSortAndCycleCheck(s.sheet));
        auto middle = std::chrono::steady_clock::now();
        s.testMode.CompileAllCells();
        benchmark::DoNotOptimize(s.testMode.CheckCellReferences(s.cells));
        auto end = std::chrono::steady_clock::now();
        s.testMode.ClearCellErrors();
        baseline += std::chrono::duration<double>(middle - start).count();
        ours += std::chrono::duration<double>(end - middle).count();
    }
    state.counters["x_bare"] = baseline > 0 ? ours / baseline : 0;
}
BENCHMARK(BM_CustomCalcCompileAndCheck)->Unit(benchmark::kMillisecond);

// BuildScript of that sheet (statements already made) beside the
// interpreter parsing the text it makes; x_bare is our time over the
// parse's (goal at most 3).
static void BM_CustomCalcBuildScript(benchmark::State& state)
{
    Sheet& s = TheSheet();
    s.testMode.CompileAllCells();
    s.testMode.RegenerateCellCode();
    wxString program;
    s.testMode.BuildScript(&program);
    const std::string text(program.utf8_str());
    double ours = 0, baseline = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        lua_State* L = luaL_newstate();
        benchmark::DoNotOptimize(luaL_loadbuffer(L, text.data(), text.size(), "sheet"));
        lua_close(L);
        auto middle = std::chrono::steady_clock::now();
        wxString built;
        s.testMode.BuildScript(&built);
        benchmark::DoNotOptimize(built.length());
        auto end = std::chrono::steady_clock::now();
        baseline += std::chrono::duration<double>(middle - start).count();
        ours += std::chrono::duration<double>(end - middle).count();
    }
    state.counters["x_bare"] = baseline > 0 ? ours / baseline : 0;
}
BENCHMARK(BM_CustomCalcBuildScript)->Unit(benchmark::kMillisecond);

namespace
{
// A sheet of the given number of cells, 1,000 to a column, with the check on:
// in each row a number every fourth column, then a sum, a list call and an
// IF over the cells before it. Statements made once.
struct WholeSheet : ValidatedSheet
{
    explicit WholeSheet(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            const int row = i % 1000, column = i / 1000;
            const wxString left = zemCustomCalcTestMode::CellName(row, column - 1);
            wxString text;
            switch (column % 4)
            {
            case 0:
                text = wxString::Format("%d", row + column);
                break;
            case 1:
                text = "=" + left + " + 1";
                break;
            case 2:
                text = "=SUM(" + left + "; " + zemCustomCalcTestMode::CellName(row, column - 2) + ")";
                break;
            default:
                text = "IF (" + left + " > 1000) THEN =" + left + " ELSE =0";
            }
            sheet.CreateCell(row, column)->text = text;
        }
        Validate();
        testMode.CompileAllCells();
        testMode.CheckCellReferences(cells);
    }
};
} // namespace

// The whole 1,000 x 1,000 sheet beside 10,000 cells of the same mix: making
// the statements (statements_ms), assembling the program (assembly_ms) and
// the embedded interpreter loading its text (load_ms, also the bare
// baseline); x_bare is statements and assembly over the load (goal at most
// 3). run_ms is one emulation run of the program (assembly, load and run),
// program_MB the text's size, parts the functions it runs in, errors the
// message boxes (0 when every run went through).
static void BM_CustomCalcWholeSheetProgram(benchmark::State& state)
{
    WholeSheet s(int(state.range(0)));
    int errors = 0;
    const zemMessageHandler before = zemSetMessageHandler([&errors](const wxString&, const wxString&, long) {
        ++errors;
        return wxOK;
    });
    double statements = 0, assembly = 0, load = 0, run = 0;
    std::string text;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        s.testMode.RegenerateCellCode();
        auto made = std::chrono::steady_clock::now();
        wxString program;
        s.testMode.BuildScript(&program);
        auto built = std::chrono::steady_clock::now();
        text = std::string(program.utf8_str());
        auto loading = std::chrono::steady_clock::now();
        lua_State* L = luaL_newstate();
        benchmark::DoNotOptimize(luaL_loadbuffer(L, text.data(), text.size(), "sheet"));
        lua_close(L);
        auto end = std::chrono::steady_clock::now();
        s.testMode.BuildScript(nullptr, true);
        auto ran = std::chrono::steady_clock::now();
        statements += std::chrono::duration<double>(made - start).count();
        assembly += std::chrono::duration<double>(built - made).count();
        load += std::chrono::duration<double>(end - loading).count();
        run += std::chrono::duration<double>(ran - end).count();
    }
    zemSetMessageHandler(before);
    const double n = double(state.iterations());
    state.counters["statements_ms"] = 1000 * statements / n;
    state.counters["assembly_ms"] = 1000 * assembly / n;
    state.counters["load_ms"] = 1000 * load / n;
    state.counters["run_ms"] = 1000 * run / n;
    state.counters["x_bare"] = load > 0 ? (statements + assembly) / load : 0;
    state.counters["errors"] = errors;
    state.counters["program_MB"] = double(text.size()) / 1e6;
    size_t parts = 0;
    for (size_t at = text.find("cc_part(function()"); at != std::string::npos;
         at = text.find("cc_part(function()", at + 1))
        ++parts;
    state.counters["parts"] = double(parts);
}
BENCHMARK(BM_CustomCalcWholeSheetProgram)->Arg(10000)->Arg(1000000)->Iterations(3)->Unit(benchmark::kMillisecond);
