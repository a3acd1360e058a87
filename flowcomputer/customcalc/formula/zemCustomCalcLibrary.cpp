/*
 * Implements the functions that sheet formulas call from Lua and registers them in the global
 * table CCALC. A call takes its numbers from the Lua stack through Arg, works on doubles and
 * returns how many results it pushed. The value 1e38 stands for "invalid" and is tested before any
 * arithmetic, so that it passes from one function to the next. Cells are found in two steps
 * through Lua globals: lookup_tab turns a column and row into a program index, and gl_cc_tab turns
 * that index into a value. The clock and the outputs go through g_testMode; while it is null,
 * outputs are dropped and times read 1e38. That pointer and the random state are shared by every
 * Lua state in the process.
 */
#include "customcalc/formula/zemCustomCalcLibrary.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <wx/string.h>

#include "common/files/zemTextCodec.h"
#include "customcalc/testmode/zemCustomCalcEmuData.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"

// Lua's headers set no C linkage themselves, so without this block the calls would not link
// against a library built as C.
extern "C"
{
#include <lauxlib.h>
#include <lua.h>
}

namespace
{
// Recognised by exact comparison, so it must be caught before it is calculated with: half of it,
// 5e37, would pass as an ordinary value.
constexpr double INVALID = 1e38;
// RND starts from this state and zemResetCCALCState returns to it, which makes a sequence
// repeatable.
constexpr uint32_t RND_LOAD_STATE = 651435298u;

zemCustomCalcTestMode* g_testMode = nullptr;
uint32_t g_rndState = RND_LOAD_STATE;

// Raises the library's count error; no position prefix.
int ParameterError(lua_State* L, const char* name)
{
    lua_pushfstring(L, "%s - parameters", name);
    // lua_error does not return; its int result just lets callers write "return
    // ParameterError(...)".
    return lua_error(L);
}

bool CountIs(lua_State* L, std::initializer_list<int> accepted)
{
    // The stack top equals the number of arguments only until something is pushed, so the count
    // has to be checked first.
    const int n = lua_gettop(L);
    return std::find(accepted.begin(), accepted.end(), n) != accepted.end();
}

double Arg(lua_State* L, int index)
{
    // A missing or non-numeric argument raises a Lua error here and leaves the calling function at
    // once; a string that reads as a number is converted.
    return double(luaL_checknumber(L, index));
}

int Push(lua_State* L, double value)
{
    lua_pushnumber(L, lua_Number(value));
    return 1;
}

// Toward zero; false for NaN and values no 64-bit integer holds, so that a
// conversion never meets undefined behaviour.
bool Truncated(double value, int64_t& out)
{
    // The negated form also refuses NaN, which fails both comparisons. The limit 9.2e18 lies just
    // under 2^63 (about 9.22e18), and 1e38 is refused with the rest.
    if (!(value > -9.2e18 && value < 9.2e18))
        return false;
    out = int64_t(std::trunc(value));
    return true;
}

// To nearest, as the unit's interpreter converts (the stock one truncates on amd64).
bool Rounded(double value, int64_t& out)
{
    if (!(value > -9.2e18 && value < 9.2e18))
        return false;
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    out = int64_t(std::nearbyint(value));
    return true;
}

// A sheet position (1 .. 1000) from a number; 0 when it is none.
int Position(double value)
{
    int64_t n = 0;
    // The fraction is dropped before the range test, so 1000.9 is position 1000 while 0.9 becomes
    // 0 and counts as none.
    if (value == INVALID || !Truncated(value, n) || n < 1 || n > 1000)
        return 0;
    return int(n);
}

// Reads table[key] from a global table without metamethods. `found` separates a stored 0 from a
// missing entry, and the pops leave the stack as it was, so the caller's argument indexes still
// hold.
lua_Number GlobalTableField(lua_State* L, const char* table, int key, bool& found)
{
    found = false;
    lua_pushstring(L, table);
    lua_rawget(L, LUA_GLOBALSINDEX);
    lua_Number value = 0;
    if (lua_istable(L, -1))
    {
        lua_rawgeti(L, -1, key);
        // lua_type is strict where lua_isnumber is not: a string such as "5" is not taken for a
        // value.
        if (lua_type(L, -1) == LUA_TNUMBER)
        {
            value = lua_tonumber(L, -1);
            found = true;
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return value;
}

// Reads lookup_tab[column][row], the program index of the cell. A position off the sheet, a
// missing table and an entry that is not a positive number all give 1e38, which CellValueAt passes
// on.
double ProgramIndex(lua_State* L, double column, double row)
{
    const int c = Position(column), r = Position(row);
    if (!c || !r)
        return INVALID;
    lua_pushstring(L, "lookup_tab");
    lua_rawget(L, LUA_GLOBALSINDEX);
    double index = INVALID;
    if (lua_istable(L, -1))
    {
        lua_rawgeti(L, -1, c);
        if (lua_istable(L, -1))
        {
            lua_rawgeti(L, -1, r);
            if (lua_type(L, -1) == LUA_TNUMBER && lua_tonumber(L, -1) > 0)
                index = lua_tonumber(L, -1);
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return index;
}

double CellValueAt(lua_State* L, double index)
{
    int64_t p = 0;
    // lua_rawgeti takes an int key, hence the upper limit of 0x7FFFFFFF. A fraction is dropped, so
    // 7.9 reads slot 7.
    if (index == INVALID || !Truncated(index, p) || p <= 0 || p > 0x7FFFFFFF)
        return INVALID;
    bool found = false;
    const lua_Number value = GlobalTableField(L, "gl_cc_tab", int(p), found);
    return found ? double(value) : INVALID;
}

double CellValue(lua_State* L, double column, double row)
{
    return CellValueAt(L, ProgramIndex(L, column, row));
}

// ---- numeric functions ----

int HasInvalidVal(lua_State* L)
{
    const int n = lua_gettop(L);
    bool invalid = false;
    // Arg stands left of the "||" so that every argument is still checked after an invalid one was
    // found; a text further on raises its error either way.
    for (int i = 1; i <= n; ++i)
        invalid = Arg(L, i) == INVALID || invalid;
    if (!invalid)
        return 0; // no result: false in a condition, where 0 would be true
    return Push(L, 1);
}

// Collects the arguments that are not 1e38, so the statistics ignore invalid inputs instead of
// failing on them. The result is empty when there are no arguments or all are invalid, and callers
// must test for that before they divide or take the first element.
std::vector<double> ValidValues(lua_State* L)
{
    const int n = lua_gettop(L);
    std::vector<double> values;
    values.reserve(size_t(n));
    for (int i = 1; i <= n; ++i)
    {
        const double v = Arg(L, i);
        if (v != INVALID)
            values.push_back(v);
    }
    return values;
}

double Sum(const std::vector<double>& values)
{
    double sum = 0;
    for (double v : values)
        sum += v;
    return sum;
}

int SumFn(lua_State* L)
{
    const std::vector<double> v = ValidValues(L);
    return Push(L, v.empty() ? INVALID : Sum(v));
}

int AverageFn(lua_State* L)
{
    const std::vector<double> v = ValidValues(L);
    // Divides by the number of valid values, not of arguments: AVERAGE(4, 1e38, 8) is 12 / 2 = 6.
    return Push(L, v.empty() ? INVALID : Sum(v) / double(v.size()));
}

int MinFn(lua_State* L)
{
    const std::vector<double> v = ValidValues(L);
    if (v.empty())
        return Push(L, INVALID);
    double best = v[0];
    for (double x : v)
        if (x < best)
            best = x;
    return Push(L, best);
}

int MaxFn(lua_State* L)
{
    const std::vector<double> v = ValidValues(L);
    if (v.empty())
        return Push(L, INVALID);
    double best = v[0];
    for (double x : v)
        if (x > best)
            best = x;
    return Push(L, best);
}

int MedianFn(lua_State* L)
{
    std::vector<double> v = ValidValues(L);
    const size_t n = v.size();
    if (n == 0)
        return Push(L, INVALID);
    const size_t upper = n / 2;
    // A full sort is not needed: nth_element puts the upper middle value in its place with nothing
    // greater before it. For 7, 1, 5, 3 that is 5 at index 2, the largest value before it is 3,
    // and the median is 4.
    std::nth_element(v.begin(), v.begin() + ptrdiff_t(upper), v.end());
    if (n % 2)
        return Push(L, v[upper]);
    const double lower = *std::max_element(v.begin(), v.begin() + ptrdiff_t(upper));
    return Push(L, (lower + v[upper]) / 2);
}

int StdevFn(lua_State* L)
{
    const std::vector<double> v = ValidValues(L);
    if (v.empty())
        return Push(L, INVALID);
    const double mean = Sum(v) / double(v.size());
    double squares = 0;
    for (double x : v)
        squares += (x - mean) * (x - mean);
    // The squares are divided by the count itself, not by one less: for 2 and 4 the mean is 3, the
    // squares add up to 2, and the result is 1.
    return Push(L, std::sqrt(squares / double(v.size())));
}

// Checks the count, lets 1e38 through untouched and applies F to anything else. A value outside
// the domain of F follows <cmath>: SQRT(-1) gives NaN, which is not the 1e38 marker.
template <double (*F)(double)> int OneValue(lua_State* L, const char* name)
{
    if (lua_gettop(L) != 1)
        return ParameterError(L, name);
    const double x = Arg(L, 1);
    return Push(L, x == INVALID ? INVALID : F(x));
}

double Abs(double x)
{
    return x >= 0 ? x : 0 - x;
}
double Sqrt(double x)
{
    return std::sqrt(x);
}
double Exp(double x)
{
    return std::exp(x);
}
// Angles are in radians, as <cmath> takes them; the inverse functions return radians too.
double Sin(double x)
{
    return std::sin(x);
}
double Asin(double x)
{
    return std::asin(x);
}
double Sinh(double x)
{
    return std::sinh(x);
}
double Cos(double x)
{
    return std::cos(x);
}
double Acos(double x)
{
    return std::acos(x);
}
double Cosh(double x)
{
    return std::cosh(x);
}
double Tan(double x)
{
    return std::tan(x);
}
double Atan(double x)
{
    return std::atan(x);
}
double Tanh(double x)
{
    return std::tanh(x);
}

// Lua calls a C function with nothing but the state, so each of these wrappers fixes the operation
// and the name shown in the count error.
int AbsFn(lua_State* L)
{
    return OneValue<Abs>(L, "ABS");
}
int SqrtFn(lua_State* L)
{
    return OneValue<Sqrt>(L, "SQRT");
}
int ExpFn(lua_State* L)
{
    return OneValue<Exp>(L, "EXP");
}
int SinFn(lua_State* L)
{
    return OneValue<Sin>(L, "SIN");
}
int AsinFn(lua_State* L)
{
    return OneValue<Asin>(L, "ASIN");
}
int SinhFn(lua_State* L)
{
    return OneValue<Sinh>(L, "SINH");
}
int CosFn(lua_State* L)
{
    return OneValue<Cos>(L, "COS");
}
int AcosFn(lua_State* L)
{
    return OneValue<Acos>(L, "ACOS");
}
int CoshFn(lua_State* L)
{
    return OneValue<Cosh>(L, "COSH");
}
int TanFn(lua_State* L)
{
    return OneValue<Tan>(L, "TAN");
}
int AtanFn(lua_State* L)
{
    return OneValue<Atan>(L, "ATAN");
}
int TanhFn(lua_State* L)
{
    return OneValue<Tanh>(L, "TANH");
}

// Truncated to 32-bit integers; a divisor of 0 and operands no 32-bit
// integer holds give 1e38. A divisor of -1 leaves no remainder: asked of
// the processor, INT_MIN by -1 traps on amd64.
double Mod(double a, double b)
{
    // The limits are open and lie one below the smallest and one above the largest integer,
    // because the fraction goes first: -2147483648.5 still truncates to a 32-bit value. NaN fails
    // the comparisons and is refused too.
    if (!(a > -2147483649.0 && a < 2147483648.0) || !(b > -2147483649.0 && b < 2147483648.0))
        return INVALID;
    const int32_t ia = int32_t(std::trunc(a)), ib = int32_t(std::trunc(b));
    if (ib == 0)
        return INVALID;
    if (ib == -1)
        return 0;
    // The remainder takes the sign of the dividend: MOD(-7, 3) is -1, and MOD(7.9, 3.9) is 7 % 3 =
    // 1.
    return double(ia % ib);
}
double Fmod(double a, double b)
{
    // Keeps the fractions that Mod drops: FMOD(7.5, 2) is 1.5. A divisor of 0 gives NaN here, not
    // 1e38.
    return std::fmod(a, b);
}
double Power(double a, double b)
{
    return std::pow(a, b);
}

template <double (*F)(double, double)> int TwoValues(lua_State* L, const char* name)
{
    if (lua_gettop(L) != 2)
        return ParameterError(L, name);
    // Both arguments are read before either is tested, so a text in second place raises an error
    // even if the first is 1e38.
    const double a = Arg(L, 1), b = Arg(L, 2);
    return Push(L, a == INVALID || b == INVALID ? INVALID : F(a, b));
}

int ModFn(lua_State* L)
{
    return TwoValues<Mod>(L, "MOD");
}
int FmodFn(lua_State* L)
{
    return TwoValues<Fmod>(L, "FMOD");
}
int PowerFn(lua_State* L)
{
    return TwoValues<Power>(L, "POWER");
}

// ---- cells of the program ----

int CellValFn(lua_State* L)
{
    if (lua_gettop(L) != 2)
        return ParameterError(L, "CELLVAL");
    const double column = Arg(L, 1), row = Arg(L, 2);
    if (column == INVALID || row == INVALID)
        return Push(L, INVALID);
    return Push(L, CellValue(L, column, row));
}

// Two corners of a block of cells, c for the columns and r for the rows. The values are whole
// numbers but may lie off the sheet; Search limits them.
struct Range
{
    int64_t c1, r1, c2, r2;
};

// The corners as LOOKUP and INTPOL read them: -1 no result, 0 invalid, 1 done.
int ReadRange(lua_State* L, Range& range)
{
    const double c1 = Arg(L, 2), r1 = Arg(L, 3);
    double c2 = Arg(L, 4), r2 = Arg(L, 5);
    if (c1 == INVALID || r1 == INVALID)
        return -1;
    // A missing second corner falls back to the first, coordinate by coordinate, which leaves a
    // single cell, row or column.
    if (c2 == INVALID)
        c2 = c1;
    if (r2 == INVALID)
        r2 = r1;
    if (!Truncated(c1, range.c1) || !Truncated(r1, range.r1) || !Truncated(c2, range.c2) || !Truncated(r2, range.r2))
        return 0;
    // Columns and rows change places together, so corners given crosswise stay crosswise: columns
    // 3 to 1 with rows 2 to 5 become columns 1 to 3 with rows 5 to 2. Callers must therefore not
    // count on r1 <= r2; Search finds nothing in such a span.
    if (range.c1 > range.c2 || range.r1 > range.r2)
    {
        std::swap(range.c1, range.c2);
        std::swap(range.r1, range.r2);
    }
    return 1;
}

// The first exact match along a line of cells, else the closest value below
// the search value (the first of equally close ones); 0 when none. `exact`
// tells which it was. Positions off the sheet hold no cell, so the walk
// stays inside 1 .. 1000.
int64_t Search(lua_State* L, double value, bool alongColumn, int64_t fixed, int64_t from, int64_t to, bool& exact)
{
    exact = false;
    int64_t best = 0;
    double bestDiff = 0;
    for (int64_t i = std::max<int64_t>(from, 1); i <= std::min<int64_t>(to, 1000); ++i)
    {
        // `fixed` is the column when the walk goes down a column, and the row when it goes along
        // one.
        const double index =
            alongColumn ? ProgramIndex(L, double(fixed), double(i)) : ProgramIndex(L, double(i), double(fixed));
        if (index == INVALID)
            continue;
        const double v = CellValueAt(L, index);
        if (v == INVALID)
            continue;
        if (v == value)
        {
            exact = true;
            return i;
        }
        // Positions start at 1, so a best of 0 means nothing was found yet. The strict "<" keeps
        // the first of equal candidates: searching 5 in the cells 2, 4, 4, 9 from position 1 gives
        // 2.
        if (value > v && (best == 0 || value - v < bestDiff))
        {
            best = i;
            bestDiff = value - v;
        }
    }
    return best;
}

int LookupFn(lua_State* L)
{
    if (lua_gettop(L) != 5)
        return ParameterError(L, "LOOKUP");
    const double value = Arg(L, 1);
    Range r{};
    const int read = ReadRange(L, r);
    // With an invalid first corner no result is pushed at all, which a formula sees as nil and not
    // as 1e38.
    if (read < 0)
        return 0;
    if (read == 0 || value == INVALID)
        return Push(L, INVALID);
    bool exact = false;
    int64_t found = 0;
    // A single row is searched from left to right and the answer is a column number. Any other
    // range is searched down its first column alone, and the answer is a row number.
    if (r.c1 == r.c2 || r.r1 != r.r2)
        found = Search(L, value, true, r.c1, r.r1, r.r2, exact);
    else if (r.c1 < r.c2)
        found = Search(L, value, false, r.r1, r.c1, r.c2, exact);
    return Push(L, found ? double(found) : INVALID);
}

int IntpolFn(lua_State* L)
{
    if (lua_gettop(L) != 6)
        return ParameterError(L, "INTPOL");
    const double value = Arg(L, 1);
    Range r{};
    const int read = ReadRange(L, r);
    // Read before the early return, so that a sixth argument of the wrong type raises its error
    // even when the first corner is invalid.
    const double dataColumn = Arg(L, 6);
    if (read < 0)
        return 0;
    int64_t m = 0;
    if (read == 0 || value == INVALID || !Truncated(dataColumn, m))
        return Push(L, INVALID);
    // The search runs down a column, so a range of one row and several columns is refused, as is
    // one whose rows are still reversed after ReadRange.
    if ((r.c1 != r.c2 && r.r1 == r.r2) || r.r1 > r.r2)
        return Push(L, INVALID);
    bool exact = false;
    const int64_t row = Search(L, value, true, r.c1, r.r1, r.r2, exact);
    if (!row)
        return Push(L, INVALID);
    const double dm = double(m), dc = double(r.c1), dr = double(row);
    if (exact)
        return Push(L, CellValue(L, dm, dr));
    // The search column gives t at the found row and u one row below; the data column gives b and
    // c at the same rows. The lower row is read even where it lies past the end of the range, and
    // without a value there the result is 1e38.
    const double t = CellValue(L, dc, dr), u = CellValue(L, dc, dr + 1);
    const double b = CellValue(L, dm, dr), c = CellValue(L, dm, dr + 1);
    if (t == INVALID || u == INVALID || b == INVALID || c == INVALID)
        return Push(L, INVALID);
    // An inexact match lies below the search value, so value - t is above 0. With t = 10, u = 20,
    // b = 100, c = 200 and a value of 15, w is 10 / 5 = 2 and the result 100 + 100 / 2 = 150.
    const double w = std::fabs(u - t) / (value - t);
    return Push(L, c > b ? b + (c - b) / w : b - std::fabs(b - c) / w);
}

// ---- level checks ----

bool AnyInvalid(lua_State* L, int count, double* out)
{
    bool invalid = false;
    for (int i = 0; i < count; ++i)
    {
        // Each argument is read, even after an invalid one, so type errors do not depend on the
        // values. Elements of `out` from `count` on are left alone, which lets callers preset
        // defaults for optional arguments.
        out[i] = Arg(L, i + 1);
        invalid = invalid || out[i] == INVALID;
    }
    return invalid;
}

int ChkFn(lua_State* L)
{
    if (lua_gettop(L) != 6)
        return ParameterError(L, "CHK");
    double a[6];
    if (AnyInvalid(L, 6, a))
        return Push(L, INVALID);
    const double iv = a[0], wl = a[1], al = a[2];
    // The order of the two levels sets the direction of the check. A value exactly on a level has
    // reached it: with levels 40 and 60, an input of 40 gives the fifth argument and 60 the sixth;
    // with levels 60 and 40, an input of 60 gives the fifth.
    if (wl <= al)
        return Push(L, iv < wl ? a[3] : iv < al ? a[4] : a[5]);
    return Push(L, iv > wl ? a[3] : iv > al ? a[4] : a[5]);
}

// Along the line through two points; a segment of no width gives its first point.
double Along(double x, double x0, double y0, double x1, double y1)
{
    if (x1 == x0)
        return y0;
    return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
}

int ChkAdvFn(lua_State* L)
{
    if (!CountIs(L, {5, 7, 9}))
        return ParameterError(L, "CHKADV");
    const int n = lua_gettop(L);
    // The optional arguments come in pairs: the sixth and seventh limit the result, the eighth and
    // ninth limit the input. Both ranges are 0 to 100 when left out.
    double a[9] = {0, 0, 0, 0, 0, 0, 100, 0, 100};
    if (AnyInvalid(L, n, a))
        return Push(L, INVALID);
    double iv = a[0];
    const double wl = a[1], al = a[2], wv = a[3], av = a[4];
    double mnV = a[5], mxV = a[6], mnL = a[7], mxL = a[8];
    const bool risingLevels = wl <= al, risingValues = wv <= av;
    if (mnL > mxL)
        std::swap(mnL, mxL);
    if (mnV > mxV)
        std::swap(mnV, mxV);
    // The limits are widened until both levels, and below both values, lie inside them; otherwise
    // an outer segment would run backwards. The input is clamped only after that, and the swaps
    // above keep each minimum at or below its maximum, as std::clamp requires.
    if (risingLevels)
    {
        mnL = std::min(mnL, wl);
        mxL = std::max(mxL, al);
    }
    else
    {
        mxL = std::max(mxL, wl);
        mnL = std::min(mnL, al);
    }
    if (risingValues)
    {
        mnV = std::min(mnV, wv);
        mxV = std::max(mxV, av);
    }
    else
    {
        mxV = std::max(mxV, wv);
        mnV = std::min(mnV, av);
    }
    iv = std::clamp(iv, mnL, mxL);
    // The result starts from `normal` at the outer end before the first level and reaches `far` at
    // the end beyond the second.
    const double normal = risingValues ? mnV : mxV, far = risingValues ? mxV : mnV;
    double result;
    if (risingLevels)
    {
        // CHKADV(30, 40, 60, 50, 80) lies before the first level, on the line from (0, 0) to (40,
        // 50), and gives 37.5. An input of 50 lies between the levels and gives 50 + 30 * 10 / 20
        // = 65.
        if (iv < wl)
            result = Along(iv, mnL, normal, wl, wv);
        else if (iv < al)
            result = Along(iv, wl, wv, al, av);
        else
            result = Along(iv, al, av, mxL, far);
    }
    else
    {
        if (iv > wl)
            result = Along(iv, mxL, normal, wl, wv);
        else if (iv > al)
            result = Along(iv, wl, wv, al, av);
        else
            result = Along(iv, al, av, mnL, far);
    }
    return Push(L, std::clamp(result, mnV, mxV));
}

int BwChkFn(lua_State* L)
{
    if (lua_gettop(L) != 8)
        return ParameterError(L, "BWCHK");
    double a[8];
    if (AnyInvalid(L, 8, a))
        return Push(L, INVALID);
    const double iv = a[0];
    double lal = a[1], lwl = a[2], hwl = a[3], hal = a[4], nv = a[5], wv = a[6], av = a[7];
    if (lwl > hwl)
        std::swap(lwl, hwl);
    if (lal > hal)
        std::swap(lal, hal);
    // When the outer pair of levels lies inside the inner pair, the pairs trade roles and the
    // first and last result values trade with them. BWCHK(50, 40, 20, 80, 60, 1, 2, 3) thus works
    // with levels 20, 40, 60, 80 and gives 3 in the middle.
    if (lal > lwl && hwl > hal)
    {
        std::swap(lal, lwl);
        std::swap(hal, hwl);
        std::swap(nv, av);
    }
    if (lwl < iv && iv < hwl)
        return Push(L, nv);
    // An input exactly on lwl or hwl already gets the middle value, and one on lal or hal the
    // outer one.
    if ((hwl <= iv && iv < hal) || (lal < iv && iv <= lwl))
        return Push(L, wv);
    if (iv >= hal || iv <= lal)
        return Push(L, av);
    // Only NaN arrives here; any number meets one of the three tests above.
    return Push(L, INVALID);
}

double Zone(double iv, double lf, double vf, double lt, double vt)
{
    // The division is nested so that iv equal to lf gives an infinite quotient and hence a step of
    // 0, which leaves vf. From (0, 0) to (10, 50) an input of 5 gives 50 / (10 / 5) = 25.
    if (vt > vf && lt > lf)
        return vf + (vt - vf) / ((lt - lf) / (iv - lf));
    return vf - std::fabs(vt - vf) / (std::fabs(lt - lf) / (iv - lf));
}

int BwChkAdvFn(lua_State* L)
{
    if (!CountIs(L, {9, 11, 13}))
        return ParameterError(L, "BWCHKADV");
    const int n = lua_gettop(L);
    // The default limits are 0 to 100, first for the result and then for the input, and apply when
    // the last one or two pairs are left out.
    double a[13] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 0, 100};
    if (AnyInvalid(L, n, a))
        return Push(L, INVALID);
    const double iv = a[0], lal = a[1], lwl = a[2], hwl = a[3], hal = a[4];
    const double lav = a[5], lwv = a[6], hwv = a[7], hav = a[8], mnV = a[9], mxV = a[10], mnL = a[11], mxL = a[12];
    struct Segment
    {
        double low, high, lf, vf, lt, vt;
    };
    // The first five zones serve levels in rising order; the other five join the same points with
    // the bounds turned round for falling levels. A zone whose low is not below its high matches
    // nothing, so the table needs no test of direction.
    const Segment zones[] = {
        {mnL, lal, mnL, mnV, lal, lav}, {lal, lwl, lal, lav, lwl, lwv}, {lwl, hwl, lwl, lwv, hwl, hwv},
        {hwl, hal, hwl, hwv, hal, hav}, {hal, mxL, hal, hav, mxL, mxV}, {lal, mnL, mnL, mnV, lal, lav},
        {lwl, lal, lal, lav, lwl, lwv}, {hwl, lwl, lwl, lwv, hwl, hwv}, {hal, hwl, hwl, hwv, hal, hav},
        {mxL, hal, hal, hav, mxL, mxV},
    };
    // The first match wins, and an input on a boundary belongs to the zone that starts there.
    // BWCHKADV(50, 10, 20, 80, 90, 5, 30, 70, 95) falls into the third zone and gives 30 + 40 /
    // (60 / 30) = 50.
    for (const Segment& z : zones)
        if (z.low <= iv && iv < z.high)
            return Push(L, Zone(iv, z.lf, z.vf, z.lt, z.vt));
    if (iv >= hal && iv >= mxL && iv >= mnL)
        return Push(L, mxV);
    if (iv < mnL && iv < mxL)
        return Push(L, mnV);
    return Push(L, INVALID);
}

int LogicChkFn(lua_State* L)
{
    if (lua_gettop(L) != 11)
        return ParameterError(L, "LOGICCHK");
    const double va = Arg(L, 1), vb = Arg(L, 2);
    // NaN has to be refused here, because it would pass through the clamp and its conversion to
    // int is undefined.
    if (va == INVALID || vb == INVALID || std::isnan(va) || std::isnan(vb))
        return Push(L, INVALID);
    // Limits the input to 0 .. 2 and rounds halves upwards, so 1.5 counts as 2 and anything
    // negative as 0.
    const int a = int(std::floor(std::clamp(va, 0.0, 2.0) + 0.5));
    const int b = int(std::floor(std::clamp(vb, 0.0, 2.0) + 0.5));
    // The nine results run from state 2/2 in argument 3 to 0/0 in argument 11: inputs of 1 and 2
    // pick argument 3 + 3 + 0 = 6. Just the chosen one is read and type-checked.
    return Push(L, Arg(L, 3 + 3 * (2 - a) + (2 - b)));
}

int LevelClass(double x, double warning, double alarm)
{
    x = std::clamp(x, 0.0, 100.0);
    // A value on a level stays in the lower class when levels rise but moves on when they fall or
    // are equal: with 25 and 10, an input of 30 is class 0, 25 is class 1 and 10 is class 2.
    if (alarm > warning)
        return x <= warning ? 0 : x <= alarm ? 1 : 2;
    return x > warning ? 0 : x > alarm ? 1 : 2;
}

int LogicChkAdvFn(lua_State* L)
{
    if (!CountIs(L, {11, 13, 15}))
        return ParameterError(L, "LOGICCHKADV");
    const int n = lua_gettop(L);
    const double va = Arg(L, 1), vb = Arg(L, 2);
    if (va == INVALID || vb == INVALID || std::isnan(va) || std::isnan(vb))
        return Push(L, INVALID);
    double aw = 25, aa = 10;
    if (n >= 13)
    {
        aw = Arg(L, 12);
        aa = Arg(L, 13);
    }
    // The second input shares the levels of the first unless all 15 arguments are given.
    double bw = aw, ba = aa;
    if (n == 15)
    {
        bw = Arg(L, 14);
        ba = Arg(L, 15);
    }
    const int p = LevelClass(va, aw, aa), q = LevelClass(vb, bw, ba);
    // Class 0 comes first here, unlike LOGICCHK, where state 2 does. With the default levels,
    // inputs of 30 and 5 are classes 0 and 2 and pick argument 3 + 0 + 2 = 5.
    return Push(L, Arg(L, 3 + 3 * p + q));
}

// ---- emulated clock ----

bool Clock(zemCustomCalcTimeDate& td)
{
    zemCustomCalcEmuData* emu = g_testMode ? g_testMode->GetEmuData() : nullptr;
    if (!emu)
        return false;
    td = emu->GetTimeDate();
    return true;
}

// The template parameter yields a separate plain function for each clock field, as Lua's function
// type needs. The number of arguments is not checked.
template <int Field> int TimeFn(lua_State* L)
{
    zemCustomCalcTimeDate td;
    if (!Clock(td))
        return Push(L, INVALID);
    switch (Field)
    {
    case 0:
        return Push(L, td.hours);
    case 1:
        return Push(L, td.minutes);
    case 2:
        return Push(L, td.seconds);
    case 3:
        return Push(L, td.day);
    case 4:
        return Push(L, td.month);
    case 5:
        // The clock counts its years from 2000, so a stored 24 is returned as 2024.
        return Push(L, td.year + 2000.0);
    default:
        return Push(L, double(zemCustomCalcEmuData::SecondsSince1900(td)));
    }
}

// ---- outputs ----

int SetIdValFn(lua_State* L)
{
    if (lua_gettop(L) != 3)
        return ParameterError(L, "SETIDVAL");
    int64_t id = 0, element = 0;
    // Both arguments are checked, even when the first is out of range.
    const double idArg = Arg(L, 1);
    const double elementArg = Arg(L, 2);
    const bool ok = Rounded(idArg, id) && Rounded(elementArg, element);
    const double value = Arg(L, 3);
    // Just the low 16 bits of id and element are kept: 40000 arrives as -25536 and 65537 as 1. The
    // value itself is not tested, so 1e38 is handed on like any other.
    if (ok && g_testMode)
        g_testMode->OnSetIdValue(int16_t(uint16_t(id)), int16_t(uint16_t(element)), value);
    return 0;
}

int SetAlarmFn(lua_State* L)
{
    if (lua_gettop(L) != 5)
        return ParameterError(L, "SETALARM");
    int64_t v[5];
    bool ok = true;
    // Arg is evaluated before "&& ok", so all five arguments are type-checked even when an early
    // one cannot be converted.
    for (int i = 0; i < 5; ++i)
        ok = Rounded(Arg(L, i + 1), v[i]) && ok;
    // The last argument is a switch judged after rounding and on its low 16 bits: 0.4 and 65536
    // both count as off.
    if (ok && g_testMode)
        g_testMode->OnSetAlarm(int16_t(uint16_t(v[0])), int16_t(uint16_t(v[1])), uint32_t(v[2]), uint32_t(v[3]),
                               uint16_t(v[4]) != 0);
    return 0;
}

int SetRWBufCellFn(lua_State* L)
{
    if (lua_gettop(L) != 4)
        return ParameterError(L, "SETRWBUFCELL");
    int64_t v[3];
    bool ok = true;
    // These three are truncated, not rounded as in SETIDVAL: 2.7 means 2 here and 3 there.
    for (int i = 0; i < 3; ++i)
        ok = Truncated(Arg(L, i + 1), v[i]) && ok;
    const double value = Arg(L, 4);
    if (ok && g_testMode)
        g_testMode->OnSetRWBufCell(int16_t(uint16_t(v[0])), int16_t(uint16_t(v[1])), int16_t(uint16_t(v[2])), value);
    return 0;
}

uint32_t Component(double c)
{
    // The negated test also sends NaN to 0, since converting it to an integer would be undefined.
    if (c == INVALID || !(c >= 0))
        return 0;
    return c > 255 ? 255 : uint32_t(c);
}

int CellColour(lua_State* L, const char* name, uint8_t target)
{
    if (lua_gettop(L) != 7)
        return ParameterError(L, name);
    double a[7];
    for (int i = 0; i < 7; ++i)
        a[i] = Arg(L, i + 1);
    // The first component goes into the lowest byte: 255, 128, 0 packs to 0x0080FF.
    const uint32_t colour = Component(a[0]) | Component(a[1]) << 8 | Component(a[2]) << 16;
    if (a[3] == INVALID || a[4] == INVALID)
        return 0;
    // Without a second corner the first one is used again, so a single cell is coloured.
    if (a[5] == INVALID)
        a[5] = a[3];
    if (a[6] == INVALID)
        a[6] = a[4];
    int64_t corner[4];
    // Corners are checked for fitting 32 bits and nothing more; reversed corners and positions off
    // the sheet are passed on as given.
    for (int i = 0; i < 4; ++i)
        if (!Truncated(a[3 + i], corner[i]) || corner[i] < INT32_MIN || corner[i] > INT32_MAX)
            return 0;
    if (g_testMode)
        g_testMode->OnSetCellColour(target, colour, int32_t(corner[0]), int32_t(corner[1]), int32_t(corner[2]),
                                    int32_t(corner[3]));
    return 0;
}

int SetCellBgColFn(lua_State* L)
{
    return CellColour(L, "SETCELLBGCOL", 0);
}
int SetCellTxtColFn(lua_State* L)
{
    return CellColour(L, "SETCELLTXTCOL", 1);
}

// Program texts are Windows-1252 bytes.
wxString TextArg(lua_State* L, int index)
{
    size_t length = 0;
    // The length is taken along because a Lua string may contain zero bytes, at which a plain C
    // string would end.
    const char* bytes = luaL_checklstring(L, index, &length);
    return zemFromCp1252(bytes, length);
}

int SendAuditMsgFn(lua_State* L)
{
    if (lua_gettop(L) != 1)
        return ParameterError(L, "SEND_AUDIT_MSG");
    const wxString text = TextArg(L, 1);
    if (g_testMode)
        g_testMode->OnSendAuditMsg(text);
    return 0;
}

int TriggerLogEventFn(lua_State* L)
{
    if (lua_gettop(L) != 1)
        return ParameterError(L, "TRIGGERLOGEVENT");
    const wxString name = TextArg(L, 1);
    if (g_testMode)
        g_testMode->OnTriggerLogEvent(name);
    return 0;
}

// Running another sheet is not emulated.
int TriggerCcalcFn(lua_State* L)
{
    if (lua_gettop(L) != 1)
        return ParameterError(L, "TRIGGER_CCALC");
    // Called for its check alone: an argument that is neither text nor number still raises an
    // error.
    luaL_checkstring(L, 1);
    return 0;
}

// The line is built as the unit builds it; test mode shows it nowhere.
int DebugCellFn(lua_State* L)
{
    if (lua_gettop(L) != 2)
        return ParameterError(L, "DEBUGCELL");
    const wxString name = TextArg(L, 1);
    // The second argument is already a program index, not a column or row, so lookup_tab is
    // bypassed.
    const double value = CellValueAt(L, Arg(L, 2));
    const wxString line = value == INVALID ? wxString::Format("(%s) = #INVALID\n", name)
                                           : wxString::Format("(%s) = %0.5f\n", name, value);
    (void)line;
    return 0;
}

int RndFn(lua_State* L)
{
    if (lua_gettop(L) != 2)
        return ParameterError(L, "RND");
    const double a = Arg(L, 1), b = Arg(L, 2);
    if (a == INVALID || b == INVALID)
        return Push(L, INVALID);
    const double lo = std::min(a, b), hi = std::max(a, b);
    // Equal bounds return before the generator is stepped, so such a call does not shift the
    // sequence of later numbers.
    if (lo == hi)
        return Push(L, lo);
    // The unsigned product wraps modulo 2^32, which is part of the generator. The top 23 bits
    // divided by 2^23 give a fraction from 0 to just below 1; 0.5 with bounds 10 and 20 gives 15.
    g_rndState *= 16807u;
    const double r = double(g_rndState >> 9) / 8388608.0;
    return Push(L, r * (hi - lo) + lo);
}

// The names are the keys formulas use, and Lua compares them case-sensitively. No null row closes
// the list, so it must be walked by its size and not handed to luaL_register.
const luaL_Reg kFunctions[] = {
    {"HasInvalidVal", HasInvalidVal},
    {"SUM", SumFn},
    {"AVERAGE", AverageFn},
    {"ABS", AbsFn},
    {"SQRT", SqrtFn},
    {"MOD", ModFn},
    {"FMOD", FmodFn},
    {"POWER", PowerFn},
    {"EXP", ExpFn},
    {"MEDIAN", MedianFn},
    {"STDEV", StdevFn},
    {"MIN", MinFn},
    {"MAX", MaxFn},
    {"SIN", SinFn},
    {"ASIN", AsinFn},
    {"SINH", SinhFn},
    {"COS", CosFn},
    {"ACOS", AcosFn},
    {"COSH", CoshFn},
    {"TAN", TanFn},
    {"ATAN", AtanFn},
    {"TANH", TanhFn},
    {"SETIDVAL", SetIdValFn},
    {"SETALARM", SetAlarmFn},
    {"SETRWBUFCELL", SetRWBufCellFn},
    {"CELLVAL", CellValFn},
    {"LOOKUP", LookupFn},
    {"INTPOL", IntpolFn},
    {"CHK", ChkFn},
    {"CHKADV", ChkAdvFn},
    {"BWCHK", BwChkFn},
    {"BWCHKADV", BwChkAdvFn},
    {"LOGICCHK", LogicChkFn},
    {"LOGICCHKADV", LogicChkAdvFn},
    {"GETHOUR", TimeFn<0>},
    {"GETMIN", TimeFn<1>},
    {"GETSEC", TimeFn<2>},
    {"GETDAY", TimeFn<3>},
    {"GETMON", TimeFn<4>},
    {"GETYEAR", TimeFn<5>},
    {"GETTIMEINSECS", TimeFn<6>},
    {"TRIGGER_LOG_EVENT", TriggerLogEventFn},
    {"TRIGGER_CCALC", TriggerCcalcFn},
    {"SEND_AUDIT_MSG", SendAuditMsgFn},
    {"DEBUGCELL", DebugCellFn},
    {"SETCELLBGCOL", SetCellBgColFn},
    {"SETCELLTXTCOL", SetCellTxtColFn},
    {"RND", RndFn},
};
static_assert(sizeof(kFunctions) / sizeof(kFunctions[0]) == ZEM_CCALC_FUNCTION_COUNT, "the library's 48 functions");
} // namespace

// The pointer is borrowed: it has to be set to null or replaced before the object is destroyed, or
// the next output or clock call would follow a dangling pointer.
void zemSetCCALCTestMode(zemCustomCalcTestMode* testMode)
{
    g_testMode = testMode;
}

zemCustomCalcTestMode* zemGetCCALCTestMode()
{
    return g_testMode;
}

// Leaves the module's table on top of the stack. A table already registered under the name is
// reused, so a second registration writes into the same one; otherwise the global is found or
// created and recorded in _LOADED, where require looks.
void zemOpenLuaModule(lua_State* L, const char* name, int sizeHint)
{
    luaL_findtable(L, LUA_REGISTRYINDEX, "_LOADED", 1);
    lua_getfield(L, -1, name);
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        // luaL_findtable returns null on success and otherwise the part of the name already taken
        // by something that is not a table.
        if (luaL_findtable(L, LUA_GLOBALSINDEX, name, sizeHint) != nullptr)
            luaL_error(L, "name conflict for module '%s'", name);
        // lua_setfield pops the value it stores, so a copy is pushed to keep the table itself;
        // _LOADED is then at -3.
        lua_pushvalue(L, -1);
        lua_setfield(L, -3, name);
    }
    lua_remove(L, -2);
}

int zemRegisterCCALC(lua_State* L)
{
    // The 15 is merely a size hint; the table grows as the functions are added.
    zemOpenLuaModule(L, "CCALC", 15);
    for (const luaL_Reg& f : kFunctions)
    {
        lua_pushcfunction(L, f.func);
        lua_setfield(L, -2, f.name);
    }
    // The CCALC table stays on the stack as the single result, so the caller has to pop it when
    // calling this directly.
    return 1;
}

uint32_t zemGetCCALCRandomState()
{
    return g_rndState;
}

void zemResetCCALCState()
{
    g_testMode = nullptr;
    g_rndState = RND_LOAD_STATE;
}
