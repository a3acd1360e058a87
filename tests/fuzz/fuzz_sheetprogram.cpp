// Sheets built from formulas: a small grammar turns the input into cell
// texts (and mutated bytes reach them as typed); every cell that validates
// is compiled and generated, the program is assembled and must load in the
// interpreter the unit runs, with the invalid-value check on and off. Each
// program then runs in test mode with the sheet function library, where
// reading a global that nothing defines raises and stops the fuzzer; a
// cell the check leaves valid holds the value it has without the check.
#include "zemFuzzBudget.h"

#include <cstdint>
#include <string>
#include <vector>

#include <wx/init.h>

#include "common/threads/zemMessageSeam.h"
#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/testmode/zemCustomCalcRun.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "zemCalcTestUnit.h"
#include "zemFuzzInvalidReturns.h"
#include "zemSheetCompile.h"

extern "C"
{
#include <lauxlib.h>
#include <lua.h>
}

namespace
{
int Quiet(const wxString& message, const wxString&, long)
{
    if (message.Find("unknown global") != wxNOT_FOUND)
    {
        fprintf(stderr, "%s\n", static_cast<const char*>(message.utf8_str()));
        __builtin_trap();
    }
    return wxOK;
}

// The runner's id and alarm tables are absent when the sheet has none.
const char kStrictGlobals[] = "local absent = {gl_ccidval = true, gl_ccalarmval = true}\n"
                              "setmetatable(_G, {__index = function(_, name)\n"
                              "  if not absent[name] then error('unknown global ' .. tostring(name), 2) end\n"
                              "end})\n";

void StrictGlobals(lua_State* L)
{
    zemFuzzWatchInvalidReturns(L);
    if (luaL_dostring(L, kStrictGlobals) != 0)
        __builtin_trap();
}

class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool More() const { return m_at < m_size; }
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

const char* const kCells[] = {"A1", "B1", "C1", "A2", "B2", "$A$1", "C2"};
const char* const kCalls[] = {"SUM(", "ABS(", "MOD(", "SQRT(", "MAX(", "CHK(", "LOOKUP(", "INTPOL(", "CELLVAL("};

wxString Expression(Reader& in, int depth)
{
    const uint8_t pick = in.Byte();
    switch (depth > 3 ? pick % 3 : pick % 9)
    {
    case 0:
        return kCells[in.Byte() % 7];
    case 1:
        return wxString::Format("%d", in.Byte() % 50);
    case 2:
        return wxString::Format("%d.%de-%d", in.Byte() % 9, in.Byte() % 9, in.Byte() % 4);
    case 3:
        return Expression(in, depth + 1) + (in.Byte() & 1 ? "-" : " * ") + Expression(in, depth + 1);
    case 4:
        return "(" + Expression(in, depth + 1) + " + " + Expression(in, depth + 1) + ")";
    case 5:
        return "SUM(" + Expression(in, depth + 1) + "; A1:B2; " + Expression(in, depth + 1) + ")";
    case 6:
        return "GETIDVAL(id_tpv_cycle_time)";
    case 7:
        return wxString(kCalls[in.Byte() % 9]) + Expression(in, depth + 1) + ", " + Expression(in, depth + 1) + ")";
    default:
        return "ISALARMSET(id_calc_alarm, \"Hi flow\")";
    }
}

wxString Formula(Reader& in)
{
    const uint8_t pick = in.Byte();
    switch (pick % 8)
    {
    case 0:
        return "=" + Expression(in, 0);
    case 1:
        return "IF (" + Expression(in, 1) + " > " + Expression(in, 1) + ") THEN =" + Expression(in, 1) +
               (in.Byte() & 1 ? " ELSE =" + Expression(in, 1) : wxString());
    case 2:
        return "SETIDVAL(id_tpv_cycle_time, " + Expression(in, 0) + ")";
    case 3:
        return "SEND_AUDIT_MSG(\"" + wxString::Format("x\\%c\n", char('a' + in.Byte() % 26)) + "\")";
    case 4:
        return "SETALARM(id_calc_alarm, \"Lo flow\", " + Expression(in, 1) + ")";
    case 5: {
        // Bytes as typed.
        std::string raw;
        for (uint8_t n = in.Byte() % 40; n && in.More(); --n)
            raw.push_back(char(in.Byte()));
        return wxString::From8BitData(raw.data(), raw.size());
    }
    case 6:
        return wxString::Format("%d", in.Byte());
    default:
        return "SETRWBUFCELL(1, 0, 0, " + Expression(in, 1) + ")";
    }
}
} // namespace

int zemFuzzOneInput(const uint8_t* data, size_t size)
{
    static wxInitializer init;
    static const bool quiet = (zemSetMessageHandler(&Quiet), zemSetCustomCalcRunStateHook(&StrictGlobals), true);
    (void)quiet;
    static zemCalcTestUnit unit;
    if (size > 4096)
        return 0;
    Reader in(data, size);
    zemCustomCalcSheet sheet;
    for (int i = 0; i < 6 && in.More(); ++i)
        sheet.CreateCell(i % 2, i / 2)->text = Formula(in);
    sheet.SetEmulationMode(true);
    std::vector<double> values; // each cell's, the check off
    zemFuzzInvalidReturned().clear();
    for (bool check : {false, true})
    {
        sheet.SetCheckInvalidValues(check);
        zemCustomCalcTestMode testMode(&sheet);
        zemCustomCalcValidation validation(&testMode);
        validation.SetUnit(unit.Get());
        testMode.SetUnit(unit.Get());
        testMode.SetValidation(&validation);
        for (zemCustomCalcCell* cell : zemUsedCells(sheet))
            cell->status = 0;
        zemCompileSheet(sheet, testMode);
        wxString program;
        testMode.BuildScript(&program);
        lua_State* L = luaL_newstate();
        const std::string text(program.utf8_str());
        if (luaL_loadbuffer(L, text.data(), text.size(), "sheet") != 0)
        {
            fprintf(stderr, "%s\n%s\n", lua_tostring(L, -1), text.c_str());
            __builtin_trap();
        }
        lua_close(L);
        testMode.RunScript(program);
        if (!check)
            for (size_t i = 0; i < sheet.GetUsedCount(); ++i)
                values.push_back(sheet.GetUsedCell(i).value);
    }
    // The check changes nothing where nothing is invalid: a cell it leaves
    // valid holds the value it has without the check, unless what it reads
    // differs or is invalid (an operator then gives 1e38, which a comparison
    // takes as it is and a list call around it skips), or a function it
    // calls gave 1e38, which a list function skips only with the check.
    // What the check makes of invalid inputs the formula check's oracle says.
    const auto callsInvalid = [](const zemCustomCalcCell& cell) {
        for (const std::string& name : zemFuzzInvalidReturned())
            if (cell.text.Contains(wxString::FromUTF8(name + "(")))
                return true;
        return false;
    };
    const auto same = [](double a, double b) { return a == b || (a != a && b != b); };
    for (size_t i = 0; i < sheet.GetUsedCount(); ++i)
    {
        const zemCustomCalcCell& cell = sheet.GetUsedCell(i);
        if (cell.value == 1e38 || same(cell.value, values[i]) || cell.usesCellVal || callsInvalid(cell))
            continue;
        bool inputsDiffer = false, inputInvalid = false;
        for (const zemCustomCalcRange& r : cell.references)
            for (int row = r.firstRow; row <= r.lastRow; ++row)
                for (int column = r.firstColumn; column <= r.lastColumn; ++column)
                    if (const zemCustomCalcCell* input = sheet.GetCell(row, column))
                    {
                        const double before = values[sheet.GetUsedIndex(input)];
                        inputsDiffer = inputsDiffer || !same(input->value, before);
                        inputInvalid = inputInvalid || input->value == 1e38 || before == 1e38;
                    }
                    else
                        inputInvalid = true; // an empty cell reads as the invalid value
        if (!inputsDiffer && !inputInvalid)
        {
            fprintf(stderr, "%s: check off %.17g, on %.17g\n", static_cast<const char*>(cell.text.utf8_str()),
                    values[i], cell.value);
            __builtin_trap();
        }
    }
    return 0;
}
