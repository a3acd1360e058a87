#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "common/threads/zemMessageSeam.h"
#include "customcalc/formula/zemCustomCalcLibrary.h"
#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/testmode/zemCustomCalcEmuData.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "zemBenchPeakHeap.h"
#include "zemCalcTestUnit.h"

extern "C"
{
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace
{
constexpr int CELLS = 10000;

wxString Name(int k)
{
    return zemCustomCalcTestMode::CellName(k % 1000, k / 1000);
}

// Every used cell validated, compiled, its statement made and its
// references checked, as a run's start does.
void PrepareCells(zemCustomCalcTestMode& testMode, zemCustomCalcSheet& sheet)
{
    std::vector<zemCustomCalcCell*> cells;
    for (size_t i = 0; i < sheet.GetUsedCount(); ++i)
        cells.push_back(&sheet.GetUsedCell(i));
    testMode.ValidateCells(cells);
    testMode.CompileAllCells();
    testMode.RegenerateCellCode();
    testMode.CheckCellReferences(cells);
}

// 10,000 cells: a start value, then each cell adds 1 to the one before or
// sums the two before, check-invalid-values off (so the program fits the
// instruction limit). SUM separates its arguments with ";": with "," every
// sum failed validation and every other cell read a bad cell, so the
// program held two statements. cell_errors stays 0 when the sheet is sound.
struct RunSheet
{
    RunSheet()
    {
        for (int i = 0; i < CELLS; ++i)
        {
            wxString text;
            if (i < 2)
                text = "1";
            else if (i % 2)
                text = "=" + Name(i - 1) + " + 1";
            else
                text = "=SUM(" + Name(i - 1) + "; " + Name(i - 2) + ")";
            texts.push_back(text);
        }
        validation.SetUnit(unit.Get());
        testMode.SetUnit(unit.Get());
        testMode.SetValidation(&validation);
        testMode.SetEmuData(&emu);
        sheet.SetEmulationMode(true);
        sheet.SetCheckInvalidValues(false);
        emu.SetTimeStepOptions(true, false, 60, zemCustomCalcEmuData::STEP_SECONDS);
        zemSetMessageHandler([this](const wxString&, const wxString&, long) {
            ++errors;
            return wxOK;
        });
    }
    // From the texts: every cell validated, compiled, its statement made, the
    // references checked, the program built and run.
    void CompileAndRun()
    {
        sheet.Clear();
        testMode.ClearCellErrors();
        for (int i = 0; i < CELLS; ++i)
            sheet.CreateCell(i % 1000, i / 1000)->text = texts[size_t(i)];
        PrepareCells(testMode, sheet);
        testMode.BuildScript(nullptr, true);
    }

    zemCalcTestUnit unit;
    zemCustomCalcSheet sheet;
    zemCustomCalcTestMode testMode{&sheet};
    zemCustomCalcValidation validation{&testMode};
    zemCustomCalcEmuData emu{&testMode};
    std::vector<wxString> texts;
    int errors = 0;
};

RunSheet& TheRunSheet()
{
    static RunSheet sheet;
    return sheet;
}

// The same cells written by hand: one table, one statement per cell.
std::string HandWritten()
{
    std::string text = "local c = {}\nc[1] = 1\nc[2] = 1\n";
    for (int i = 2; i < CELLS; ++i)
        text += i % 2 ? "c[" + std::to_string(i + 1) + "] = c[" + std::to_string(i) + "] + 1\n"
                      : "c[" + std::to_string(i + 1) + "] = c[" + std::to_string(i) + "] + c[" + std::to_string(i - 1) +
                            "]\n";
    return text + "result = c\n";
}

int LoadAndCall(lua_State* L, const std::string& text)
{
    if (luaL_loadbuffer(L, text.data(), text.size(), "bench") != 0)
        return -1;
    return lua_pcall(L, 0, 0, 0);
}

// The bare interpreter calls on a sheet's program text: a state, the
// library, the value table, the chunk and _lua_entry. Seconds taken.
double BareProgramRun(const std::string& text)
{
    const auto start = std::chrono::steady_clock::now();
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    zemRegisterCCALC(L);
    lua_settop(L, 0);
    lua_createtable(L, CELLS, 0);
    for (int i = 1; i <= CELLS; ++i)
    {
        lua_pushnumber(L, 1e38);
        lua_rawseti(L, -2, i);
    }
    lua_setglobal(L, "gl_cc_tab");
    benchmark::DoNotOptimize(LoadAndCall(L, text));
    lua_getglobal(L, "_lua_entry");
    benchmark::DoNotOptimize(lua_pcall(L, 0, 0, 0));
    lua_close(L);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string ProgramText(zemCustomCalcTestMode& testMode)
{
    wxString program;
    testMode.BuildScript(&program);
    return std::string(program.utf8_str());
}
} // namespace

// Compiling and running 10,000 cells from their texts beside the interpreter
// loading and running hand-written Lua for the same cells; x_bare is our
// time over that (goal at most 3). The program our cells make has the
// shape the unit runs (a call per sum, cells by their list index, the
// run-time tables): interpreter_x_bare is the bare interpreter on that text
// over the hand-written run, the part of x_bare no checking or generating
// can cut.
static void BM_CustomCalcCompileAndRunSheet(benchmark::State& state)
{
    RunSheet& s = TheRunSheet();
    const std::string bare = HandWritten();
    s.CompileAndRun();
    const std::string program = ProgramText(s.testMode);
    double ours = 0, baseline = 0, interpreter = 0;
    for (auto _ : state)
    {
        interpreter += BareProgramRun(program);
        auto start = std::chrono::steady_clock::now();
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        benchmark::DoNotOptimize(LoadAndCall(L, bare));
        lua_close(L);
        auto middle = std::chrono::steady_clock::now();
        s.CompileAndRun();
        auto end = std::chrono::steady_clock::now();
        baseline += std::chrono::duration<double>(middle - start).count();
        ours += std::chrono::duration<double>(end - middle).count();
    }
    state.counters["x_bare"] = baseline > 0 ? ours / baseline : 0;
    state.counters["interpreter_x_bare"] = baseline > 0 ? interpreter / baseline : 0;
    state.counters["errors"] = s.errors;
    state.counters["cell_errors"] = double(s.testMode.GetCellErrors().size());
}
// Five runs whatever the minimum time: with the one or two that 50 ms allows,
// a single pause of the machine sets the figure.
BENCHMARK(BM_CustomCalcCompileAndRunSheet)->Iterations(5)->Unit(benchmark::kMillisecond);

// One emulation run with the program current beside the bare interpreter
// calls on its text: a state, the library, the value table, the chunk and
// _lua_entry; x_bare is our time over that (goal at most 2).
static void BM_CustomCalcEmulationRun(benchmark::State& state)
{
    RunSheet& s = TheRunSheet();
    s.CompileAndRun();
    const std::string text = ProgramText(s.testMode);
    double ours = 0, baseline = 0;
    for (auto _ : state)
    {
        baseline += BareProgramRun(text);
        const auto start = std::chrono::steady_clock::now();
        s.testMode.RunEmulationStep();
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["x_bare"] = baseline > 0 ? ours / baseline : 0;
    state.counters["errors"] = s.errors;
}
BENCHMARK(BM_CustomCalcEmulationRun)->Unit(benchmark::kMillisecond);

namespace
{
// A sheet of `cells` cells that each colour every position of the sheet,
// or (the baseline) each make one library call that colours nothing.
struct ColourSheet
{
    ColourSheet(int cells, bool colour)
    {
        validation.SetUnit(unit.Get());
        testMode.SetUnit(unit.Get());
        testMode.SetValidation(&validation);
        sheet.SetEmulationMode(true);
        sheet.SetCheckInvalidValues(false);
        for (int i = 0; i < cells; ++i)
            sheet.CreateCell(i % 1000, i / 1000)->text =
                colour ? "SETCELLBGCOL(255,0,0, 1, 1, 1000, 1000)" : "SETRWBUFCELL(1, 0, 0, 1)";
        PrepareCells(testMode, sheet);
    }
    // One run as a tick of the run timer makes it; seconds taken.
    double Run()
    {
        zemSetMessageHandler([this](const wxString&, const wxString&, long) {
            ++errors;
            return wxOK;
        });
        const auto start = std::chrono::steady_clock::now();
        testMode.BuildScript(nullptr, true);
        testMode.ApplyOutputs();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    zemCalcTestUnit unit;
    zemCustomCalcSheet sheet;
    zemCustomCalcTestMode testMode{&sheet};
    zemCustomCalcValidation validation{&testMode};
    int errors = 0;
};
} // namespace

// A run of a sheet whose every cell asks for SETCELLBGCOL over the whole
// sheet beside a run of the same sheet whose cells make a call that colours
// nothing; x_bare is the first over the second, peak_MB what the colour
// run allocates at its highest, saved_MB the colours it keeps to restore
// at the next run. 1,000 cells ask for 1,000,000 colourings, as
// many as one run may; 9,000 ask for more and the run is refused
// (refused = 1). Each used to walk 1,000,000 positions a request: 9.6 s and
// 190 MB a run for 1,000 cells, 124 s and 2.9 GB for 9,000.
static void BM_CustomCalcColourRun(benchmark::State& state)
{
    const int cells = int(state.range(0));
    ColourSheet colour(cells, true), plain(cells, false);
    colour.Run();
    plain.Run();
    colour.errors = plain.errors = 0;
    double ours = 0, baseline = 0;
    long long peak = 0;
    for (auto _ : state)
    {
        baseline += plain.Run();
        zemPeakHeapMark mark;
        ours += colour.Run();
        peak = std::max(peak, mark.Peak());
    }
    state.counters["x_bare"] = baseline > 0 ? ours / baseline : 0;
    state.counters["peak_MB"] = double(peak) / (1 << 20);
    state.counters["saved_MB"] =
        double(colour.testMode.SavedColours().capacity() * sizeof(zemCustomCalcColourRequest)) / (1 << 20);
    state.counters["refused"] = colour.errors > 0 ? 1 : 0;
    state.counters["plain_errors"] = plain.errors;
}
BENCHMARK(BM_CustomCalcColourRun)->Arg(1000)->Arg(9000)->Iterations(5)->Unit(benchmark::kMillisecond);
