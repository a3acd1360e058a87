#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include <wx/string.h>

#include "customcalc/formula/zemCustomCalcCodeGen.h"
#include "customcalc/formula/zemCustomCalcTokenReader.h"
#include "customcalc/zemCustomCalcCell.h"

class zemCustomCalcSheet;
class zemCustomCalcTestMode;
struct zemCustomCalcFunctionDef;

// The names of a page's calculation sheets, as the validator reads them:
// the page's sheet selector implements it.
class zemCustomCalcSheetNames
{
public:
    virtual ~zemCustomCalcSheetNames() = default;
    virtual int GetSheetCount() const = 0;
    virtual wxString GetSheetName(int index) const = 0;
};

// The formula checker of one calculation sheet: a token reader (tokens,
// cell references, token kinds) with the function-call checks and cell
// validation. Every check returns false (or 0) at the first error and
// writes one message for the user; none throws, whatever the text.
class zemCustomCalcValidation : public zemCustomCalcTokenReader
{
public:
    // Nested calls and IF statements deeper than this are refused, so no
    // typed text can exhaust the stack.
    static constexpr int MAX_NESTING = 200;
    // A list call of more values than the generator passes directly goes
    // through a table, which the interpreter unpacks onto a stack of at most
    // 8000 values: a call past this many is refused.
    static constexpr size_t LIST_CALL_MAX_VALUES = 7500;
    // The interpreter also refuses a statement nested past about 200
    // syntax levels, or one that keeps more than about 245 values pending
    // at once. Up to this many brackets open at once and this many values
    // in one list call a statement keeps far below both; a formula past
    // either is loaded once as validation ends, and refused if it does not.
    static constexpr int LOAD_CHECK_DEPTH = 20;
    static constexpr size_t LOAD_CHECK_VALUES = 40;

    // The test mode is the one the generator tells the ids and alarms its
    // statements read (may be null).
    explicit zemCustomCalcValidation(zemCustomCalcTestMode* testMode);
    virtual ~zemCustomCalcValidation();
    zemCustomCalcValidation(const zemCustomCalcValidation&) = delete;
    zemCustomCalcValidation& operator=(const zemCustomCalcValidation&) = delete;

    // Not owned; the sheet list and the current sheet index may stay null
    // (the script compile thread sets only the unit).
    void SetSheetList(const zemCustomCalcSheetNames* sheets) { m_sheetList = sheets; }
    void SetCurrentSheetIndex(const int32_t* index) { m_currentSheet = index; }
    zemCustomCalcTestMode* GetTestMode() const { return m_testMode; }
    void SetCheckInvalidValues(bool check) { m_checkInvalidValues = check; }
    bool GetCheckInvalidValues() const { return m_checkInvalidValues; }

    // Function calls.
    bool CheckFunctionCall(const wxString& formula, int& position, int function, uint32_t& allowed, wxString& message);
    static int GetParameterCount(int function);
    static void GetOptionalParameterCounts(int function, std::vector<int>& counts);
    static uint32_t GetArgumentSeparator(int function);
    static uint32_t GetParameterKinds(int function, int n);
    bool IsOtherSheetName(const wxString& name) const;

    // Cell validation: sets the cell's kind, status and references; a null
    // cell passes without a message.
    bool ValidateCell(zemCustomCalcCell* cell, wxString& message);
    // The same; without describe a valid cell leaves the message alone (the
    // sheet's checks keep only the messages of failures).
    bool ValidateCell(zemCustomCalcCell* cell, wxString& message, bool describe);
    bool CheckIfStatement(const wxString& text, int& position, uint32_t& allowed, wxString& message, bool& inputSeen,
                          bool& outputSeen);
    bool CheckSelfReference(const zemCustomCalcCell* cell, wxString& message) const;
    bool IsStatementFunction(const wxString& token) const;

    // Statement generation by the checker's generator, on its unit and for
    // its test mode: the Lua statement of one compiled cell of the sheet
    // (empty for Log Data and RW-buffer cells). The formula must have
    // passed validation and the reference checks.
    wxString GenerateCellCode(const zemCustomCalcCell& cell, const zemCustomCalcSheet& sheet);
    // The same from a formula held elsewhere (the sheet's record of a
    // compiled entry), in place of the cell's own text.
    wxString GenerateCellCode(const zemCustomCalcCell& cell, const wxString& formula, const zemCustomCalcSheet& sheet);
    // The same into statement, whose storage the statement is written in
    // (a sheet's statements are remade by the thousand: each entry's
    // statement takes its new text without an allocation).
    void GenerateCellCode(const zemCustomCalcCell& cell, const wxString& formula, const zemCustomCalcSheet& sheet,
                          wxString& statement);
    // Whether the generator reads every token of a validated cell (its
    // formula in the cell's text); else the first it does not, in unread.
    bool StatementReadsEveryToken(const zemCustomCalcCell& cell, wxString& unread);

private:
    // Reads the text of a quoted argument whose opening quote was just read.
    bool ReadQuotedText(const wxString& formula, int& position, wxString& text, wxString& message);
    bool IsCurrentSheetName(const wxString& name) const;
    // Whether the statements of a validated cell load as a program's do
    // (LOAD_CHECK_DEPTH); cells are named alike, nothing is emulated.
    bool StatementsLoad(const zemCustomCalcCell& cell);

    zemCustomCalcTestMode* m_testMode;
    const zemCustomCalcSheetNames* m_sheetList = nullptr;
    const int32_t* m_currentSheet = nullptr;
    std::vector<const zemCustomCalcFunctionDef*> m_statementStart;
    bool m_checkInvalidValues = true;
    int m_nesting = 0;
    // The cell ValidateCell checks: every CELLVAL call checked in it, at any
    // depth and inside IF statements too, marks it.
    zemCustomCalcCell* m_validatedCell = nullptr;
    // A list call of the validated cell passes more than LOAD_CHECK_VALUES.
    bool m_manyValues = false;
    // The validated cell is a formula of numbers, cells, operators,
    // brackets and token-loop calls alone: the generator reads its tokens
    // one by one as validation did, and every one of them has a kind it
    // places (a cell out of the sheet, the one kind it places nowhere, is
    // refused wherever a value may stand).
    bool m_readsAlike = false;
    // Cells a call reads beside those its text names: the label column of
    // INTPOL in the rows of its range. They follow the named references.
    std::vector<zemCustomCalcRange> m_labelReferences;
    struct lua_State* m_lua = nullptr; // made when first needed
    // Token storage of ValidateCell and of CheckFunctionCall per nesting level.
    wxString m_cellToken;
    std::deque<wxString> m_callTokens;
    // Reads the formulas with a reader of its own: generating, also from
    // within a check, leaves this reader's state alone.
    zemCustomCalcCodeGen m_generator;
};
