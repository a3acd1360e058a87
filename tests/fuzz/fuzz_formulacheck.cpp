// Formulas as a sheet cell may hold them (typed, from setup files or the
// clipboard): both tokenizers, the reference parser and cell validation
// read arbitrary text against the dictionary and setup of a real unit.
// Every formula that validates gives a statement that loads in Lua 5.1,
// with the invalid-value check on and off.
#include <cstdint>
#include <cstring>

#include <wx/init.h>

#include "common/zemMessageSeam.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "customcalc/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcValidation.h"
#include "zemCalcTestUnit.h"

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
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static wxInitializer init;
    static const bool quiet = (zemSetMessageHandler(&Quiet), true);
    (void)quiet;
    static zemCalcTestUnit unit;
    static Sheets sheets;
    static int32_t current = 1;
    if (size < 1 || size > 1 << 16)
        return 0;

    // The first byte picks the cell's position and kind; the rest is its text.
    const uint8_t pick = data[0];
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    wxString text = wxString::FromUTF8(bytes, size - 1);
    if (text.empty() && size > 1)
        text = wxString::From8BitData(bytes, size - 1);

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
        const std::string chunk =
            "local cc_tab, cc_idval, cc_alarmval\n" + std::string(generator.GenerateCellCode(cell, sheet).utf8_str());
        if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "statement") != 0)
        {
            fprintf(stderr, "%s\n%s\n", static_cast<const char*>(text.utf8_str()), lua_tostring(L, -1));
            __builtin_trap();
        }
        lua_settop(L, 0);
    }
    return 0;
}
