#pragma once

// Whether a sheet function returned the invalid value in a test-mode run.
// With the invalid-value check on, a temporary that holds such a value is
// invalid and a list function skips it; without the check the arithmetic
// around it goes on with 1e38 as a number. Where no function gave 1e38 the
// check may only make a value invalid, never change it otherwise.
#include <cstdlib>
#include <set>
#include <string>

extern "C"
{
#include <lauxlib.h>
#include <lua.h>
}

// The names of the functions that returned 1e38 since the set was emptied.
inline std::set<std::string>& zemFuzzInvalidReturned()
{
    static std::set<std::string> names;
    return names;
}

// For the run-state hook: every function of CCALC but HasInvalidVal is
// wrapped to note an invalid first result.
inline void zemFuzzWatchInvalidReturns(lua_State* L)
{
    lua_pushcfunction(L, [](lua_State* state) {
        zemFuzzInvalidReturned().insert(luaL_checkstring(state, 1));
        return 0;
    });
    lua_setglobal(L, "zem_invalid_returned");
    static const char kWrap[] = "local note = zem_invalid_returned\n"
                                "local function pass(name, ...)\n"
                                "  if select('#', ...) > 0 and (...) == 1e38 then note(name) end\n"
                                "  return ...\n"
                                "end\n"
                                "for name, f in pairs(CCALC) do\n"
                                "  if name ~= 'HasInvalidVal' then\n"
                                "    CCALC[name] = function(...) return pass(name, f(...)) end\n"
                                "  end\n"
                                "end\n";
    if (luaL_dostring(L, kWrap) != 0)
        abort();
}
