/*
 * Collects the functions flagged as statements, resolves sheet names and hands formulas to the
 * member generator for Lua text. Each path into the generator first passes it this checker's unit.
 * A trial load compiles generated statements in a private Lua state, which is created on first
 * use, reused afterwards and closed by the destructor.
 */
#include "customcalc/formula/zemCustomCalcValidation.h"

#include <string>

#include "customcalc/formula/zemCustomCalcFunctionTable.h"
#include "customcalc/zemCustomCalcSheet.h"

extern "C"
{
#include <lauxlib.h>
#include <lua.h>
}

zemCustomCalcValidation::zemCustomCalcValidation(zemCustomCalcTestMode* testMode)
    : m_testMode(testMode), m_generator(testMode)
{
    const zemCustomCalcFunctionTable& table = zemCustomCalcFunctionTable::Get();
    for (int i = 0; table[i].kind != zemCustomCalcFunctionDef::KIND_TERMINATOR; ++i)
        if (table[i].flags & CCF_STATEMENT)
            m_statementStart.push_back(&table[i]);
}

zemCustomCalcValidation::~zemCustomCalcValidation()
{
    if (m_lua)
        lua_close(m_lua);
}

// The first sheet with this name decides, so a later duplicate is not looked at. Without a sheet
// list every name passes; with a list but no current index, any listed name counts as another
// sheet.
bool zemCustomCalcValidation::IsOtherSheetName(const wxString& name) const
{
    if (!m_sheetList)
        return true;
    const int count = m_sheetList->GetSheetCount();
    for (int i = 0; i < count; ++i)
        if (m_sheetList->GetSheetName(i) == name)
            return !m_currentSheet || i != *m_currentSheet;
    return false;
}

bool zemCustomCalcValidation::IsCurrentSheetName(const wxString& name) const
{
    if (!m_sheetList || !m_currentSheet)
        return false;
    const int index = *m_currentSheet;
    return index >= 0 && index < m_sheetList->GetSheetCount() && m_sheetList->GetSheetName(index) == name;
}

// Leaves the list empty for an index outside the table or a function with none of these flags; the
// first matching flag wins.
void zemCustomCalcValidation::GetOptionalParameterCounts(int function, std::vector<int>& counts)
{
    counts.clear();
    const zemCustomCalcFunctionTable& table = zemCustomCalcFunctionTable::Get();
    if (function < 0 || function >= zemCustomCalcFunctionTable::ENTRY_COUNT)
        return;
    const uint32_t flags = table[function].flags;
    if (flags & CCF_SIG_CHKADV)
        counts = {5, 7, 9};
    else if (flags & CCF_SIG_BWCHKADV)
        counts = {9, 11, 13};
    else if (flags & CCF_SIG_LOGICCHKADV)
        counts = {11, 13, 15};
}

wxString zemCustomCalcValidation::GenerateCellCode(const zemCustomCalcCell& cell, const zemCustomCalcSheet& sheet)
{
    return GenerateCellCode(cell, cell.text, sheet);
}

wxString zemCustomCalcValidation::GenerateCellCode(const zemCustomCalcCell& cell, const wxString& formula,
                                                   const zemCustomCalcSheet& sheet)
{
    wxString statement;
    GenerateCellCode(cell, formula, sheet, statement);
    return statement;
}

void zemCustomCalcValidation::GenerateCellCode(const zemCustomCalcCell& cell, const wxString& formula,
                                               const zemCustomCalcSheet& sheet, wxString& statement)
{
    // Log data and RW-buffer cells leave the flag as the last other cell set it.
    if (cell.kind != zemCustomCalcCell::KIND_LOG_DATA && cell.kind != zemCustomCalcCell::KIND_RW_BUFFER)
        m_checkInvalidValues = sheet.GetCheckInvalidValues();
    // SetUnit on this checker does not reach the generator, so the unit is passed on before each
    // use.
    m_generator.SetUnit(m_unit);
    m_generator.Generate(cell, formula, sheet, statement);
}

bool zemCustomCalcValidation::StatementReadsEveryToken(const zemCustomCalcCell& cell, wxString& unread)
{
    m_generator.SetUnit(m_unit);
    return m_generator.ReadsEveryToken(cell, unread);
}

bool zemCustomCalcValidation::StatementsLoad(const zemCustomCalcCell& cell)
{
    if (!m_lua)
        m_lua = luaL_newstate();
    // Without a Lua state nothing can be tested, and the cell is accepted rather than refused.
    if (!m_lua)
        return true;
    m_generator.SetUnit(m_unit);
    bool loads = true;
    wxString statement;
    // Both variants, without and with the check, must load.
    for (bool check : {false, true})
    {
        m_generator.GenerateForLoadCheck(cell, check, statement);
        // As the program holds it: in a function, beside the tables.
        const std::string chunk = "local function statement()\n"
                                  "  local cc_tab = gl_cc_tab\n"
                                  "  local cc_idval = gl_ccidval\n"
                                  "  local cc_alarmval = gl_ccalarmval\n  " +
                                  std::string(statement.utf8_str()) + "end\n";
        // Loading only compiles the chunk and runs nothing, so the gl_ tables need not exist here.
        // After one failure the second variant is not loaded.
        loads = loads && luaL_loadbuffer(m_lua, chunk.data(), chunk.size(), "statement") == 0;
        // A load leaves either the function or an error message on the stack; clearing it keeps
        // the reused state from growing.
        lua_settop(m_lua, 0);
    }
    return loads;
}
