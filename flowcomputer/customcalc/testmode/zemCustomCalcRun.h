#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>

#include <wx/string.h>

struct lua_State;
class zemCustomCalcCell;

// The reader record through which a program's text reaches the interpreter.
struct TSTStreamInfo
{
    static constexpr size_t BUFFER_SIZE = 4096;
    std::istream* in = nullptr;
    char* buf = nullptr;
    size_t size = BUFFER_SIZE;
};

// The chunk reader of test-mode runs: up to the buffer's size per call, no
// data (size 0) at the end of the stream.
const char* TSTreadStreamChunk(lua_State* L, void* udata, size_t* size);

// Each virtual-machine instruction beyond this many, per call into the
// interpreter, raises "Infinite loop protection triggered!".
constexpr int ZEM_CCALC_INSTRUCTION_LIMIT = 100001;
// Bytes a run's program may allocate beyond the sheet's tables, besides 16
// per byte of its text; past them the run fails with "not enough memory".
constexpr size_t ZEM_CCALC_MEMORY_LIMIT = size_t(16) << 20;
// Cells the colour requests of one run may cover together (a request counts
// the cells of its rectangle, or all the sheet's cells when they are
// fewer); a run that asks for more fails and colours nothing.
constexpr uint64_t ZEM_CCALC_COLOUR_LIMIT = 1000000;
// A protected call with the instruction limit armed for it.
int zemCustomCalcProtectedCall(lua_State* L, int nargs, int nresults);

// Called in every test-mode run once the program's globals are set, before
// the program runs: a checker can make reading an unknown global raise
// there. An empty hook removes it; returns the one installed before.
using zemCustomCalcRunStateHook = std::function<void(lua_State*)>;
zemCustomCalcRunStateHook zemSetCustomCalcRunStateHook(zemCustomCalcRunStateHook hook);

// Called on every statement test mode makes, with the compiled cell (its
// formula) and the statement made for it, before the statement is kept
// (tests make one that does not load). An empty hook removes it; returns
// the one installed before.
using zemCustomCalcStatementHook = std::function<void(const zemCustomCalcCell& cell, wxString& statement)>;
zemCustomCalcStatementHook zemSetCustomCalcStatementHook(zemCustomCalcStatementHook hook);
