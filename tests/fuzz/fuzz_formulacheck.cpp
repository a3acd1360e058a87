// Formulas as a sheet cell may hold them (typed, from setup files or the
// clipboard): both tokenizers, the reference parser and cell validation
// read arbitrary text against the dictionary and setup of a real unit.
// Every formula that validates gives a statement that loads in Lua 5.1,
// with the invalid-value check on and off, and names nothing the program's
// frame or the library does not; run in a sheet of valid cells,
// both give the same value (the check adds only tests for 1e38), and where
// the reference evaluator reads the formula, the value it means. An input
// whose second byte is 0xFE (no byte of UTF-8 text) drives the random
// formula writer instead: its formulas are accepted exactly where the
// reference reads them.
#include "zemFuzzBudget.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include <wx/init.h>

#include "../customcalc/formula/zemFormulaReference.h"
#include "../customcalc/formula/zemRandomFormula.h"
#include "../customcalc/formula/zemStatementNames.h"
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
int Quiet(const wxString&, const wxString&, long)
{
    return wxOK;
}

class Sheets : public zemCustomCalcSheetNames
{
public:
    int GetSheetCount() const override { return 2; }
    wxString GetSheetName(int index) const override { return index ? "Sheet 2" : "Sheet 1"; }
};

// The cells A1:H8 of the sheet a formula runs in: small numbers, none invalid.
double PoolValue(int row, int column)
{
    return row < 8 && column < 8 ? double((row * 8 + column) % 13 - 6) / ((row + column) % 3 ? 1 : 2)
                                 : zemFormulaReference::INVALID;
}

// What the run reports, caught while a formula runs.
std::string g_runErrors;

int Collect(const wxString& message, const wxString&, long)
{
    g_runErrors += message.utf8_string() + "\n";
    return wxOK;
}

struct RunResult
{
    bool ran = false;             // the cell compiled: its references are to pool cells
    bool formula = false;         // and it is a formula, not a text
    bool invalidReturned = false; // a sheet function returned 1e38
    double value = 0;
};

// The formula in cell J10 beside the pool, compiled and run as emulation does.
RunResult RunInSheet(const wxString& text, bool check, zemFlowComputer* fc)
{
    zemCustomCalcSheet sheet;
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
            sheet.CreateCell(row, column)->text = wxString::Format("%.17g", PoolValue(row, column));
    zemCustomCalcCell* cell = sheet.CreateCell(9, 9);
    cell->text = text;
    sheet.SetEmulationMode(true);
    sheet.SetCheckInvalidValues(check);
    zemCustomCalcTestMode testMode(&sheet);
    zemCustomCalcValidation validation(&testMode);
    validation.SetUnit(fc);
    testMode.SetUnit(fc);
    testMode.SetValidation(&validation);
    zemCompileSheet(sheet, testMode);
    RunResult out;
    out.ran = !(cell->status & (zemCustomCalcCell::STATUS_VALIDATION_ERROR | zemCustomCalcCell::STATUS_REFERENCE_ERROR |
                                zemCustomCalcCell::STATUS_CIRCULAR_ERROR));
    out.formula =
        out.ran && cell->kind >= zemCustomCalcCell::KIND_INPUT_FORMULA && cell->kind <= zemCustomCalcCell::KIND_FORMULA;
    wxString program;
    testMode.BuildScript(&program);
    const zemMessageHandler previous = zemSetMessageHandler(&Collect);
    g_runErrors.clear();
    zemFuzzInvalidReturned().clear();
    testMode.RunScript(program);
    out.invalidReturned = !zemFuzzInvalidReturned().empty();
    zemSetMessageHandler(previous);
    if (!g_runErrors.empty())
    {
        fprintf(stderr, "%s\n%s\n%s\n", static_cast<const char*>(text.utf8_str()), g_runErrors.c_str(),
                static_cast<const char*>(program.utf8_str()));
        __builtin_trap();
    }
    out.value = cell->value;
    return out;
}

// The interpreter keeps one constant for 0 and -0 in a function and folds
// 0 * -3 to -0, so which sign a division by a zero written in a formula
// gives depends on the constants before it: infinities agree on either sign.
bool Same(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b)) || (std::isinf(a) && std::isinf(b));
}

// A number in the text that is the invalid value, however written.
bool WritesInvalidNumber(const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i)
        if (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.')
        {
            size_t j = i;
            while (j < text.size() &&
                   (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '.' ||
                    ((text[j] == '+' || text[j] == '-') && (text[j - 1] == 'e' || text[j - 1] == 'E'))))
                ++j;
            if (std::strtod(text.substr(i, j - i).c_str(), nullptr) == zemFormulaReference::INVALID)
                return true;
            i = j;
        }
    return false;
}

// The value of an accepted formula with the check off and on, against each
// other and against the reference evaluator where it reads the formula.
// written: the text is the random writer's, which the check accepts
// exactly where the reference reads it.
void CheckValues(const wxString& text, zemFlowComputer* fc, bool written)
{
    const RunResult off = RunInSheet(text, false, fc);
    const RunResult on = RunInSheet(text, true, fc);
    if (written)
    {
        const bool parsed = zemFormulaReference::Evaluate(text.utf8_string(), &PoolValue).parsed;
        if (parsed != off.formula || parsed != on.formula)
        {
            fprintf(stderr, "%s\n%s by the check, %s by the reference\n", static_cast<const char*>(text.utf8_str()),
                    off.formula ? "accepted" : "refused", parsed ? "read" : "not read");
            __builtin_trap();
        }
    }
    if (!off.ran || !on.ran)
        return;
    // No cell is invalid: the check changes a value only to 1e38, unless
    // some call gave 1e38 or the formula writes it as a number; the
    // reference gives both values where it reads the formula.
    const std::string typed = text.utf8_string();
    const zemFormulaReference::Result reference = zemFormulaReference::Evaluate(typed, &PoolValue);
    const zemFormulaReference::Result checked = zemFormulaReference::Evaluate(typed, &PoolValue, true);
    const bool invalidGiven = off.invalidReturned || on.invalidReturned || WritesInvalidNumber(typed);
    bool wrong = !Same(off.value, on.value) && on.value != zemFormulaReference::INVALID && !invalidGiven;
    if (reference.parsed && reference.defined)
        wrong = wrong || !Same(off.value, reference.value) || (checked.defined && !Same(on.value, checked.value));
    if (wrong)
    {
        fprintf(stderr, "%s\ncheck off %.17g, on %.17g, reference %.17g\n", static_cast<const char*>(text.utf8_str()),
                off.value, on.value, reference.parsed ? reference.value : 0.0);
        __builtin_trap();
    }
}
} // namespace

int zemFuzzOneInput(const uint8_t* data, size_t size)
{
    static wxInitializer init;
    static const bool quiet =
        (zemSetMessageHandler(&Quiet), zemSetCustomCalcRunStateHook(&zemFuzzWatchInvalidReturns), true);
    (void)quiet;
    static zemCalcTestUnit unit;
    static Sheets sheets;
    static int32_t current = 1;
    if (size < 1 || size > 1 << 16)
        return 0;

    // The first byte picks the cell's position and kind; the rest is its text.
    const uint8_t pick = data[0];
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const bool written = size >= 2 && data[1] == 0xFE;
    wxString text;
    if (written)
    {
        // The bytes behind the mark are the writer's choices, 0 once they end.
        size_t at = 2;
        zemRandomFormula writer([&](uint32_t n) {
            uint32_t choice = 0;
            for (uint32_t range = 1; range < n && range < 1u << 24; range <<= 8)
                choice = choice << 8 | (at < size ? data[at++] : 0);
            return choice;
        });
        const std::string formula = writer.Formula();
        zemFuzzBudgetRead(formula.size());
        text = wxString::FromUTF8(formula);
    }
    else
    {
        text = wxString::FromUTF8(bytes, size - 1);
        if (text.empty() && size > 1)
            text = wxString::From8BitData(bytes, size - 1);
    }

    zemCustomCalcValidation validation(nullptr);
    validation.SetUnit(unit.Get());
    if (pick & 0x80)
    {
        validation.SetSheetList(&sheets);
        validation.SetCurrentSheetIndex(&current);
    }
    for (int mode = 0; mode < 4; ++mode)
    {
        int position = 0;
        for (size_t guard = 0; guard <= text.length() + 1; ++guard)
        {
            const wxString token = mode < 3 ? validation.GetNextToken(text, position, mode & 1, mode & 2)
                                            : validation.GetNextTerm(text, position, pick & 1);
            if (token.empty())
                break;
            validation.ParseCellReference(token);
            validation.IsColumnRange(token);
            zemCustomCalcValidation::ToValue(token);
            zemCustomCalcValidation::ColumnFromLetters(token);
        }
        if (position != zemCustomCalcValidation::END)
            __builtin_trap(); // every walk ends at the end of the text
    }

    zemCustomCalcCell cell;
    cell.row = uint16_t((pick >> 3) & 7);
    cell.column = uint16_t(pick & 7);
    cell.kind = (pick & 0x40) ? zemCustomCalcCell::KIND_FORMULA : zemCustomCalcCell::KIND_TEXT;
    cell.text = text;
    wxString message;
    const bool passed = validation.ValidateCell(&cell, message);
    // The writer's cells are the pool's: the cell beside the pool runs them.
    if (written)
        CheckValues(text, unit.Get(), true);
    // One message, and a passing formula carries a formula kind and status.
    if (!passed && message.empty())
        __builtin_trap();
    if (passed && cell.status == zemCustomCalcCell::STATUS_VALIDATED && cell.kind > zemCustomCalcCell::KIND_FORMULA)
        __builtin_trap();
    if (!passed || cell.kind == zemCustomCalcCell::KIND_TEXT)
        return 0;

    // The statement, inside the frame the program gives it, must load.
    static lua_State* L = luaL_newstate();
    zemCustomCalcSheet sheet;
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
        {
            zemCustomCalcCell* other = sheet.CreateCell(row, column);
            other->text = "1";
            other->kind = zemCustomCalcCell::KIND_NUMBER;
            other->inCompiledList = true;
            other->compiledIndex = uint32_t(row * 8 + column);
        }
    cell.inCompiledList = true;
    cell.compiledIndex = 64;
    for (bool check : {false, true})
    {
        zemCustomCalcTestMode testMode(&sheet);
        testMode.SetUnit(unit.Get());
        zemCustomCalcValidation generator(&testMode);
        generator.SetUnit(unit.Get());
        sheet.SetCheckInvalidValues(check);
        const std::string statement(generator.GenerateCellCode(cell, sheet).utf8_str());
        // Every piece is one the program's frame or the library names: the
        // generator copies nothing it did not read as a part of the formula.
        const std::string unnamed = zemUnnamedInStatement(statement);
        if (!unnamed.empty())
        {
            fprintf(stderr, "%s\n%s\nnot named: %s\n", static_cast<const char*>(text.utf8_str()), statement.c_str(),
                    unnamed.c_str());
            __builtin_trap();
        }
        const std::string chunk = "local cc_tab, cc_idval, cc_alarmval\n" + statement;
        if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "statement") != 0)
        {
            fprintf(stderr, "%s\n%s\n", static_cast<const char*>(text.utf8_str()), lua_tostring(L, -1));
            __builtin_trap();
        }
        lua_settop(L, 0);
    }
    if (!written)
        CheckValues(text, unit.Get(), false);
    return 0;
}
