#pragma once

#include <cstdint>

struct lua_State;
class zemCustomCalcTestMode;

// The sheet function library: the table CCALC that a sheet's program calls
// in test mode. Its time and output functions act on the current test mode,
// a process-wide value like the state of its RND generator; both are used
// only by the thread that runs test-mode programs.

// The test mode whose program runs; null when none runs (outputs are then
// dropped and the time functions give 1e38).
void zemSetCCALCTestMode(zemCustomCalcTestMode* testMode);
zemCustomCalcTestMode* zemGetCCALCTestMode();

// Finds or creates the module table of that name, registered under
// "_LOADED", and leaves it on top of the stack. A global of that name that
// is not a table raises "name conflict for module '<name>'".
void zemOpenLuaModule(lua_State* L, const char* name, int sizeHint);

// Fills CCALC with the 48 library functions; leaves the table on the stack.
int zemRegisterCCALC(lua_State* L);
// How many functions zemRegisterCCALC registers.
constexpr int ZEM_CCALC_FUNCTION_COUNT = 48;

// The RND generator's state; it starts at its load value and is never
// reseeded by the library. The reset is for tests: it also clears the
// current test mode.
uint32_t zemGetCCALCRandomState();
void zemResetCCALCState();
