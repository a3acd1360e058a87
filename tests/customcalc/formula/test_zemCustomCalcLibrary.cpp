/*
 * Runs the CCALC functions inside a real Lua interpreter and checks their results, error texts and
 * recorded side effects. The fixture registers the library, lays out a few cells and connects a
 * test mode with an emulated clock; Call then evaluates one expression as a script would. A table
 * of calls covers return values and errors, while separate tests cover registration, the random
 * state and the outputs, which land in the lists of the test mode. The random state and the test
 * mode setting are kept outside the Lua state, so the fixture resets the library before and after
 * each test.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "customcalc/formula/zemCustomCalcLibrary.h"
#include "customcalc/testmode/zemCustomCalcEmuData.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "zemCalcEmuTime.h"

extern "C"
{
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace
{
// The marker for an invalid value, used both as an argument and as a result. List functions skip
// it: SUM(1, 1e38, 2) is 3, and a list with nothing valid in it gives the marker back.
constexpr double INVALID = 1e38;

// Cells of a program as RunScript lays them out: lookup_tab[column][row] is
// the position in gl_cc_tab. Column A 1..4, B 10..40, C 1 4 5 7, D 1 4 6 7,
// E 6 7 8, F 3 4 3.
const char kCells[] = "lookup_tab = {} gl_cc_tab = {}\n"
                      "local function col(c, values)\n"
                      "  lookup_tab[c] = {}\n"
                      "  for r, v in ipairs(values) do\n"
                      "    local p = #gl_cc_tab + 1\n"
                      "    gl_cc_tab[p] = v\n"
                      "    lookup_tab[c][r] = p\n"
                      "  end\n"
                      "end\n"
                      "col(1, {1, 2, 3, 4}) col(2, {10, 20, 30, 40}) col(3, {1, 4, 5, 7})\n"
                      "col(4, {1, 4, 6, 7}) col(5, {6, 7, 8}) col(6, {3, 4, 3})\n";

// A state with the library, the cells above and a test mode on an emulated clock.
class Library : public testing::Test
{
protected:
    // The reset comes first so that each test starts from the same random state, which the exact
    // RND numbers below depend on.
    Library()
    {
        zemResetCCALCState();
        L = luaL_newstate();
        luaL_openlibs(L);
        zemRegisterCCALC(L);
        // Registration may leave values on the stack. Call counts results by the stack height, so
        // the stack has to start empty.
        lua_settop(L, 0);
        // The cells give the lookups their numbers. Column 3 holds 1, 4, 5, 7, so looking up 5
        // gives position 3; column 4 holds 1, 4, 6, 7, so 5 falls between two cells and gives
        // position 2, the last one not above it. INTPOL of 2.5 lies halfway between 2 and 3 in
        // column 1, hence halfway between 20 and 30 in column 2, which is 25.
        EXPECT_EQ(luaL_dostring(L, kCells), 0);
        testMode.SetEmuData(&emu);
        // Year 0 is 2000 here. GETTIMEINSECS counts from the start of 1900: 36524 days to 2000 and
        // 60 more to 1 March make 36584 * 86400 = 3160857600.
        emu.SetTimeDate(zemEmuTime(0, 3, 1));
        zemSetCCALCTestMode(&testMode);
    }
    // This body runs before the members are destroyed, so the Lua state is closed and the library
    // reset while testMode and emu still exist.
    ~Library() override
    {
        lua_close(L);
        zemResetCCALCState();
    }

    struct Result
    {
        bool ok = false;
        int count = 0;
        double value = 0;
        std::string error;
    };
    // Calls one expression; the first result is kept.
    Result Call(const std::string& expression)
    {
        Result r;
        // The leading "return" hands the values of the expression back to the caller. It is also
        // part of the chunk name that Lua puts in front of argument errors, so changing it changes
        // the expected error texts.
        const std::string chunk = "return " + expression;
        if (luaL_loadstring(L, chunk.c_str()) != 0)
        {
            // The message is copied before the stack is cleared, because the pointer from
            // lua_tostring is only good while the string is on the stack.
            r.error = lua_tostring(L, -1);
            lua_settop(L, 0);
            return r;
        }
        // LUA_MULTRET keeps the true number of results. With a fixed count Lua would pad with nil,
        // and a function that returns nothing could not be told from one that returns a value.
        if (lua_pcall(L, 0, LUA_MULTRET, 0) != 0)
        {
            r.error = lua_tostring(L, -1);
            lua_settop(L, 0);
            return r;
        }
        r.ok = true;
        // The stack was empty on entry and lua_pcall removes the chunk, so its height is exactly
        // the number of results.
        r.count = lua_gettop(L);
        if (r.count > 0)
            r.value = lua_tonumber(L, 1);
        lua_settop(L, 0);
        return r;
    }

    lua_State* L = nullptr;
    zemCustomCalcTestMode testMode;
    // Takes the address of testMode, so it is declared after it and destroyed before it.
    zemCustomCalcEmuData emu{&testMode};
};

// NaN needs its own kind because it compares unequal even to itself. NO_RESULT means that the
// function returned no value at all, which differs from returning the invalid marker.
enum Expect
{
    VALUE,
    NAN_VALUE,
    NO_RESULT,
    ERROR,
};

// One row of the table: value is read only for VALUE, and error only for ERROR.
struct Case
{
    const char* call;
    Expect expect;
    double value;
    const char* error;
};

// Some expected values worked out. MEDIAN of 1, 2, 3, 4 is the mean of the middle two, 2.5. STDEV
// divides by the full count: the squared distances from the mean 5 add up to 32, 32 / 8 = 4, and
// the root is 2. MOD drops the fractions first, so 7.9 and 3.9 become 7 and 3 and leave 1, while a
// divisor of 0.5 becomes 0 and gives the invalid value. CHKADV(30, 40, 20, 25, 10) lies halfway
// between the points (40, 25) and (20, 10), giving 17.5.
const Case kCases[] = {
    // Registration and counts.
    {"CCALC.HasInvalidVal(1, 2)", NO_RESULT, 0, nullptr},
    {"CCALC.HasInvalidVal()", NO_RESULT, 0, nullptr},
    {"CCALC.HasInvalidVal(1, 1e38)", VALUE, 1, nullptr},
    {"CCALC.ABS(1, 2)", ERROR, 0, "ABS - parameters"},
    {"CCALC.TRIGGER_LOG_EVENT()", ERROR, 0, "TRIGGERLOGEVENT - parameters"},
    {"CCALC.CHKADV(1, 2, 3, 4, 5, 6)", ERROR, 0, "CHKADV - parameters"},
    {"CCALC.RND(1)", ERROR, 0, "RND - parameters"},
    // Lists.
    {"CCALC.SUM()", VALUE, INVALID, nullptr},
    {"CCALC.SUM(1, 1e38, 2)", VALUE, 3, nullptr},
    {"CCALC.SUM('2', 3)", VALUE, 5, nullptr},
    {"CCALC.AVERAGE(1e38, 4)", VALUE, 4, nullptr},
    {"CCALC.MIN(5, 1e38, 3)", VALUE, 3, nullptr},
    {"CCALC.MAX(1e38, 1e38)", VALUE, INVALID, nullptr},
    {"CCALC.MEDIAN(3, 1, 2)", VALUE, 2, nullptr},
    {"CCALC.MEDIAN(4, 1, 3, 2)", VALUE, 2.5, nullptr},
    {"CCALC.MEDIAN(1, 2, 2, 3)", VALUE, 2, nullptr},
    {"CCALC.STDEV(2, 4, 4, 4, 5, 5, 7, 9)", VALUE, 2, nullptr},
    {"CCALC.STDEV(5)", VALUE, 0, nullptr},
    // One and two values.
    {"CCALC.ABS(-1e38)", VALUE, INVALID, nullptr},
    {"CCALC.SQRT(-1)", NAN_VALUE, 0, nullptr},
    {"CCALC.MOD(7, 3)", VALUE, 1, nullptr},
    {"CCALC.MOD(-7, 3)", VALUE, -1, nullptr},
    {"CCALC.MOD(7.9, 3.9)", VALUE, 1, nullptr},
    {"CCALC.MOD(3, 1e38)", VALUE, INVALID, nullptr},
    // Regression: these trapped (SIGFPE) or converted out of range.
    {"CCALC.MOD(7, 0)", VALUE, INVALID, nullptr},
    {"CCALC.MOD(7, 0.5)", VALUE, INVALID, nullptr},
    // A divisor of -1 used to give the invalid value; it leaves no remainder.
    {"CCALC.MOD(-2147483648, -1)", VALUE, 0, nullptr},
    {"CCALC.MOD(2147483647, -1)", VALUE, 0, nullptr},
    {"CCALC.MOD(-7, -1.5)", VALUE, 0, nullptr},
    {"CCALC.MOD(7, -3)", VALUE, 1, nullptr},
    {"CCALC.MOD(1e10, 3)", VALUE, INVALID, nullptr},
    {"CCALC.MOD(0/0, 3)", VALUE, INVALID, nullptr},
    {"CCALC.FMOD(7, 0)", NAN_VALUE, 0, nullptr},
    {"CCALC.POWER(2, 10)", VALUE, 1024, nullptr},
    // The interpreter's own argument error, with the caller's position.
    {"CCALC.ABS('x')", ERROR, 0,
     "[string \"return CCALC.ABS('x')\"]:1: bad argument #1 to 'ABS' (number expected, got string)"},
    // An id out of range does not spare the element its check.
    {"CCALC.SETIDVAL(0/0, 'x', 1)", ERROR, 0,
     "[string \"return CCALC.SETIDVAL(0/0, 'x', 1)\"]:1: bad argument #2 to 'SETIDVAL' (number expected, got string)"},
    // Cells.
    {"CCALC.CELLVAL(0, 5)", VALUE, INVALID, nullptr},
    {"CCALC.CELLVAL(1001, 5)", VALUE, INVALID, nullptr},
    {"CCALC.CELLVAL(3, 1e38)", VALUE, INVALID, nullptr},
    {"CCALC.CELLVAL(1.9, 4)", VALUE, 4, nullptr},
    {"CCALC.CELLVAL(1e300, 1)", VALUE, INVALID, nullptr},
    {"CCALC.LOOKUP(5, 3, 1, 3, 4)", VALUE, 3, nullptr},
    {"CCALC.LOOKUP(5, 4, 1, 4, 4)", VALUE, 2, nullptr},
    {"CCALC.LOOKUP(5, 5, 1, 5, 3)", VALUE, INVALID, nullptr},
    {"CCALC.LOOKUP(3.5, 6, 1, 6, 3)", VALUE, 1, nullptr},
    {"CCALC.LOOKUP(5, 3, 4, 3, 1)", VALUE, 3, nullptr},
    {"CCALC.LOOKUP(5, 1e38, 1, 3, 4)", NO_RESULT, 0, nullptr},
    {"CCALC.LOOKUP(5, 3, -1e300, 3, 1e300)", VALUE, INVALID, nullptr},
    {"CCALC.LOOKUP(5, 3, -2e9, 3, 2e9)", VALUE, 3, nullptr},
    {"CCALC.INTPOL(2.5, 1, 1, 1, 4, 2)", VALUE, 25, nullptr},
    {"CCALC.INTPOL(3, 1, 1, 1, 4, 2)", VALUE, 30, nullptr},
    {"CCALC.INTPOL(0.5, 1, 1, 1, 4, 2)", VALUE, INVALID, nullptr},
    {"CCALC.INTPOL(2.5, 1, 1, 1, 4, 0/0)", VALUE, INVALID, nullptr},
    // Level checks.
    {"CCALC.CHK(30, 20, 40, 0, 10, 20)", VALUE, 10, nullptr},
    {"CCALC.CHK(40, 20, 40, 0, 10, 20)", VALUE, 20, nullptr},
    {"CCALC.CHK(30, 40, 20, 0, 10, 20)", VALUE, 10, nullptr},
    {"CCALC.CHK(50, 40, 20, 0, 10, 20)", VALUE, 0, nullptr},
    {"CCALC.CHKADV(30, 40, 20, 25, 10)", VALUE, 17.5, nullptr},
    {"CCALC.CHKADV(100, 40, 20, 25, 10)", VALUE, 100, nullptr},
    {"CCALC.CHKADV(0, 40, 20, 25, 10)", VALUE, 0, nullptr},
    // A segment of no width gives its first point (here (AL, AVal)).
    {"CCALC.CHKADV(100, 20, 100, 25, 90)", VALUE, 90, nullptr},
    {"CCALC.BWCHK(50, 0, 20, 80, 100, 0, 10, 20)", VALUE, 0, nullptr},
    {"CCALC.BWCHK(90, 0, 20, 80, 100, 0, 10, 20)", VALUE, 10, nullptr},
    {"CCALC.BWCHK(10, 0, 20, 80, 100, 0, 10, 20)", VALUE, 10, nullptr},
    {"CCALC.BWCHK(100, 0, 20, 80, 100, 0, 10, 20)", VALUE, 20, nullptr},
    {"CCALC.BWCHK(0, 0, 20, 80, 100, 0, 10, 20)", VALUE, 20, nullptr},
    {"CCALC.BWCHKADV(50, 0, 20, 80, 100, 0, 40, 60, 80)", VALUE, 50, nullptr},
    {"CCALC.BWCHKADV(120, 0, 20, 80, 100, 0, 40, 60, 80)", VALUE, 100, nullptr},
    {"CCALC.BWCHKADV(-5, 0, 20, 80, 100, 0, 40, 60, 80)", VALUE, 0, nullptr},
    {"CCALC.LOGICCHK(2, 2, 1, 2, 3, 4, 5, 6, 7, 8, 9)", VALUE, 1, nullptr},
    {"CCALC.LOGICCHK(0.49, 7, 1, 2, 3, 4, 5, 6, 7, 8, 9)", VALUE, 7, nullptr},
    {"CCALC.LOGICCHK(0.5, 1.5, 1, 2, 3, 4, 5, 6, 7, 8, 9)", VALUE, 4, nullptr},
    {"CCALC.LOGICCHK(0/0, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9)", VALUE, INVALID, nullptr},
    {"CCALC.LOGICCHKADV(50, 50, 1, 2, 3, 4, 5, 6, 7, 8, 9)", VALUE, 1, nullptr},
    {"CCALC.LOGICCHKADV(25, 10, 1, 2, 3, 4, 5, 6, 7, 8, 9)", VALUE, 6, nullptr},
    {"CCALC.LOGICCHKADV(25, 10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 30, 60)", VALUE, 1, nullptr},
    // The emulated clock stands at 00:00:00 on 1 March 2000.
    {"CCALC.GETTIMEINSECS()", VALUE, 3160857600.0, nullptr},
    {"CCALC.GETYEAR(1, 2, 3)", VALUE, 2000, nullptr},
    {"CCALC.GETMON()", VALUE, 3, nullptr},
    {"CCALC.GETDAY()", VALUE, 1, nullptr},
    // RND after the state's reset to its load value.
    {"CCALC.RND(5, 5)", VALUE, 5, nullptr},
    {"CCALC.RND(0, 1)", VALUE, 1565265.0 / 8388608.0, nullptr},
    {"CCALC.RND(1e38, 1)", VALUE, INVALID, nullptr},
    // Outputs return nothing.
    {"CCALC.SEND_AUDIT_MSG('hello')", NO_RESULT, 0, nullptr},
    {"CCALC.TRIGGER_CCALC('Other sheet')", NO_RESULT, 0, nullptr},
    {"CCALC.DEBUGCELL('A1', 1)", NO_RESULT, 0, nullptr},
    {"CCALC.DEBUGCELL(1)", ERROR, 0, "DEBUGCELL - parameters"},
};
} // namespace

TEST_F(Library, Functions_TableOfCalls)
{
    // All rows share one Lua state and one random state, so their order matters for RND. RND(5, 5)
    // draws nothing, which makes RND(0, 1) the first draw; a drawing call added above it would
    // change its number.
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.call);
        const Result r = Call(c.call);
        switch (c.expect)
        {
        case VALUE:
            // A failed ASSERT leaves the whole test, so the rows after it are not run; the EXPECT
            // checks let the loop go on.
            ASSERT_TRUE(r.ok) << r.error;
            ASSERT_EQ(r.count, 1);
            EXPECT_DOUBLE_EQ(r.value, c.value);
            break;
        case NAN_VALUE:
            ASSERT_TRUE(r.ok) << r.error;
            ASSERT_EQ(r.count, 1);
            EXPECT_TRUE(std::isnan(r.value));
            break;
        case NO_RESULT:
            ASSERT_TRUE(r.ok) << r.error;
            EXPECT_EQ(r.count, 0);
            break;
        case ERROR:
            EXPECT_FALSE(r.ok);
            // The whole text is compared. Errors about the parameter count carry no position,
            // whereas the interpreter's argument errors start with the chunk name and line.
            EXPECT_EQ(r.error, c.error);
            break;
        }
    }
}

TEST_F(Library, Registration_FortyEightFunctionsAndANameConflict)
{
    lua_getglobal(L, "CCALC");
    int count = 0;
    // A nil key starts the traversal. Each round pops only the value, because lua_next needs the
    // key to find the next entry.
    lua_pushnil(L);
    while (lua_next(L, -2))
    {
        EXPECT_EQ(lua_type(L, -1), LUA_TFUNCTION);
        ++count;
        lua_pop(L, 1);
    }
    lua_settop(L, 0);
    EXPECT_EQ(count, ZEM_CCALC_FUNCTION_COUNT);

    // A second state, so that the occupied name does not disturb the library registered by the
    // fixture.
    lua_State* other = luaL_newstate();
    lua_pushnumber(other, 5);
    lua_setglobal(other, "CCALC");
    // Registration raises a Lua error when the global CCALC is not a table. It has to run under
    // lua_pcall, since an error raised outside a protected call ends the process.
    lua_pushcfunction(other, zemRegisterCCALC);
    EXPECT_NE(lua_pcall(other, 0, 0, 0), 0);
    EXPECT_STREQ(lua_tostring(other, -1), "name conflict for module 'CCALC'");
    lua_close(other);
}

TEST_F(Library, Rnd_StateAdvancesOnlyWhenItDraws)
{
    // Equal limits are answered without a draw, so the state still has its load value.
    Call("CCALC.RND(4, 4)");
    EXPECT_EQ(zemGetCCALCRandomState(), 651435298u);
    // The result is taken from the upper 23 bits of the new state: 801415982 >> 9 is 1565265, and
    // divided by 8388608 that is the value the table of calls expects.
    Call("CCALC.RND(0, 1)");
    EXPECT_EQ(zemGetCCALCRandomState(), 801415982u);
    // Limits given in reverse order are accepted; the result still lies from the lower one up to,
    // but not including, the higher one.
    const Result high = Call("CCALC.RND(20, 10)");
    EXPECT_GE(high.value, 10);
    EXPECT_LT(high.value, 20);
}

TEST_F(Library, Outputs_RecordedWithTheUnitsConversions)
{
    // Regression: the stock integer conversion truncates on amd64, so 0.6
    // cleared the alarm and 3.6 named id 3.
    Call("CCALC.SETIDVAL(3.6, 1.4, 7.25)");
    // The id keeps only its low 16 bits, so 65537 names id 1. The last argument is rounded: 0.6
    // becomes 1 and sets the alarm, while 0.4 below becomes 0 and clears it.
    Call("CCALC.SETALARM(65537, 2, 5, 4, 0.6)");
    Call("CCALC.SETALARM(1, 2, 5, 4, 0.4)");
    // The alarm value is cut to 16 bits as well: 65536 leaves 0, so this clears the alarm.
    Call("CCALC.SETALARM(1, 2, 5, 4, 65536)");
    Call("CCALC.SETIDVAL(0/0, 1, 7)"); // no id: dropped
    // Five calls give four records, as the one with a NaN id is dropped.
    ASSERT_EQ(testMode.IdWrites().size(), 4u);
    const zemCustomCalcIdWrite& value = testMode.IdWrites()[0];
    EXPECT_EQ(value.kind, zemCustomCalcIdWrite::KIND_VALUE);
    EXPECT_EQ(value.idNumber, 4);
    EXPECT_EQ(value.element, 1);
    EXPECT_EQ(value.value, 7.25);
    EXPECT_EQ(testMode.IdWrites()[1].idNumber, 1) << "low 16 bits";
    EXPECT_EQ(testMode.IdWrites()[1].value, 1);
    EXPECT_EQ(testMode.IdWrites()[1].alarmWord, 5u);
    EXPECT_EQ(testMode.IdWrites()[1].mask, 4u);
    EXPECT_EQ(testMode.IdWrites()[2].value, 0);
    EXPECT_EQ(testMode.IdWrites()[3].value, 0);

    // Buffer positions are cut, not rounded: 1.9 names buffer 1, whereas an id of 3.6 above became
    // 4.
    Call("CCALC.SETRWBUFCELL(1.9, 2, 3, 15.3)");
    Call("CCALC.SETRWBUFCELL(1e300, 0, 0, 1)"); // dropped
    ASSERT_EQ(testMode.RWBufferWrites().size(), 1u);
    EXPECT_EQ(testMode.RWBufferWrites()[0].buffer, 1);
    EXPECT_EQ(testMode.RWBufferWrites()[0].column, 2);
    EXPECT_EQ(testMode.RWBufferWrites()[0].row, 3);

    // Colour parts are limited to 0..255, so 300 becomes 255 and -5 becomes 0; an invalid part
    // counts as 0. With no valid end cell the request covers just the start cell, column 2 and row
    // 3.
    Call("CCALC.SETCELLBGCOL(300, -5, 1e38, 2, 3, 1e38, 1e38)");
    Call("CCALC.SETCELLTXTCOL(1, 2, 3, 1e38, 3, 4, 4)"); // no start column: nothing
    ASSERT_EQ(testMode.ColourRequests().size(), 1u);
    const zemCustomCalcColourRequest& colour = testMode.ColourRequests()[0];
    EXPECT_EQ(colour.target, zemCustomCalcColourRequest::TARGET_CELL);
    EXPECT_EQ(int(colour.red), 255);
    EXPECT_EQ(int(colour.green), 0);
    EXPECT_EQ(int(colour.blue), 0);
    EXPECT_EQ(colour.startColumn, 2);
    EXPECT_EQ(colour.startRow, 3);
    EXPECT_EQ(colour.endColumn, 2);
    EXPECT_EQ(colour.endRow, 3);

    // Texts are Windows-1252 bytes: 0xE9 is e acute.
    Call("CCALC.SEND_AUDIT_MSG('caf\\233')");
    Call("CCALC.TRIGGER_LOG_EVENT(12)");
    ASSERT_EQ(testMode.AuditTexts().size(), 1u);
    EXPECT_EQ(testMode.AuditTexts()[0], wxString::FromUTF8("caf\xc3\xa9"));
    ASSERT_EQ(testMode.LogEvents().size(), 1u);
    // A number is accepted where a text is expected, and arrives as Lua writes it.
    EXPECT_EQ(testMode.LogEvents()[0], "12");

    // Without a running test mode the outputs go nowhere and the clock is unknown.
    zemSetCCALCTestMode(nullptr);
    Call("CCALC.SETIDVAL(1, 0, 1)");
    // The count is unchanged from above, so the call was dropped without an error.
    EXPECT_EQ(testMode.IdWrites().size(), 4u);
    EXPECT_EQ(Call("CCALC.GETHOUR()").value, INVALID);
}
