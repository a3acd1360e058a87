// The function-call check of zemCustomCalcValidation: each argument, their count and separators.
#include <cstdlib>
#include <string>

#include "common/zemCommon.h"
#include "customcalc/formula/zemCustomCalcFunctionTable.h"
#include "customcalc/formula/zemCustomCalcValidation.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdType.h"
#include "unit/zemFlowComputer.h"

namespace
{
// The signature of a catalogue entry, decided by the first rule whose flags match.
enum Signature
{
    SIG_ID_VALUE,
    SIG_VALUE,
    SIG_CELL,
    SIG_CHK,
    SIG_CHKADV,
    SIG_BWCHKADV,
    SIG_BWCHK,
    SIG_LOGICCHK,
    SIG_LOGICCHKADV,
    SIG_NONE,
    SIG_COLUMN_RANGE,
    SIG_COLUMN,
    SIG_LIST,
    SIG_TWO_VALUES,
    SIG_ID,
    SIG_ALARM_OUTPUT,
    SIG_ALARM,
    SIG_TEXT,
    SIG_COLOUR,
    SIG_RANGE,
    SIG_RWBUF,
    SIG_NOTHING,
};

// The order of the tests matters: a combination of flags has to be tested before its single flags.
// An entry with CCF_SIG_ID and CCF_SIG_VALUE would otherwise end as SIG_VALUE and lose its ID
// argument. The same holds for COLUMN with RANGE and for ALARM with CCF_OUTPUT. The count,
// separator and kinds below are all derived from this result, so a new signature needs a case in
// each of them.
Signature SignatureOf(int function)
{
    if (function < 0 || function >= zemCustomCalcFunctionTable::ENTRY_COUNT)
        return SIG_NOTHING;
    const uint32_t f = zemCustomCalcFunctionTable::Get()[function].flags;
    // True only when all the given bits are set, so a combined mask does not match an entry with
    // one of them.
    auto has = [f](uint32_t bits) { return (f & bits) == bits; };
    if (has(CCF_SIG_ID | CCF_SIG_VALUE))
        return SIG_ID_VALUE;
    if (has(CCF_SIG_VALUE))
        return SIG_VALUE;
    if (has(CCF_SIG_CELL))
        return SIG_CELL;
    if (has(CCF_SIG_CHK))
        return SIG_CHK;
    if (has(CCF_SIG_CHKADV))
        return SIG_CHKADV;
    if (has(CCF_SIG_BWCHKADV))
        return SIG_BWCHKADV;
    if (has(CCF_SIG_BWCHK))
        return SIG_BWCHK;
    if (has(CCF_SIG_LOGICCHK))
        return SIG_LOGICCHK;
    if (has(CCF_SIG_LOGICCHKADV))
        return SIG_LOGICCHKADV;
    if (has(CCF_SIG_NONE))
        return SIG_NONE;
    if (has(CCF_SIG_COLUMN | CCF_SIG_RANGE))
        return SIG_COLUMN_RANGE;
    if (has(CCF_SIG_COLUMN))
        return SIG_COLUMN;
    if (has(CCF_SIG_LIST))
        return SIG_LIST;
    if (has(CCF_SIG_TWO_VALUES))
        return SIG_TWO_VALUES;
    if (has(CCF_SIG_ID))
        return SIG_ID;
    if (has(CCF_SIG_ALARM | CCF_OUTPUT))
        return SIG_ALARM_OUTPUT;
    if (has(CCF_SIG_ALARM))
        return SIG_ALARM;
    // Any one of the three flags is enough here, unlike in has(). They share one quoted argument;
    // CheckFunctionCall looks at the flags again to decide what the text must name.
    if (f & (CCF_SIG_AUDIT_TEXT | CCF_SIG_LOG_SETUP | CCF_SIG_CALC_NAME))
        return SIG_TEXT;
    if (has(CCF_SIG_COLOUR))
        return SIG_COLOUR;
    if (has(CCF_SIG_RANGE))
        return SIG_RANGE;
    if (has(CCF_SIG_RWBUF))
        return SIG_RWBUF;
    // No rule matched. Unlike SIG_NONE, whose argument set holds the closing bracket, this
    // signature has an empty set, so not even "()" fits it.
    return SIG_NOTHING;
}
} // namespace

// A result of zero or more is the exact number of arguments. Negative results are markers: -1 sets
// no fixed number, and -2 means that the numbers from GetOptionalParameterCounts apply. Callers
// must test for them before comparing.
int zemCustomCalcValidation::GetParameterCount(int function)
{
    switch (SignatureOf(function))
    {
    case SIG_ID_VALUE:
    case SIG_TWO_VALUES:
    case SIG_ALARM:
    case SIG_RANGE:
        return 2;
    case SIG_VALUE:
    case SIG_CELL:
    case SIG_COLUMN:
    case SIG_ID:
    case SIG_TEXT:
        return 1;
    case SIG_CHK:
        return 6;
    case SIG_CHKADV:
    case SIG_BWCHKADV:
    case SIG_LOGICCHKADV:
        return -2;
    case SIG_BWCHK:
        return 8;
    case SIG_LOGICCHK:
        return 11;
    case SIG_COLUMN_RANGE:
    case SIG_ALARM_OUTPUT:
        return 3;
    case SIG_LIST:
        return -1;
    case SIG_COLOUR:
        return 7;
    case SIG_RWBUF:
        return 4;
    case SIG_NONE:
    case SIG_NOTHING:
        break;
    }
    return 0;
}

// Returns a token kind that is ORed into the set of allowed tokens, so 0 adds nothing: a call with
// at most one argument has no place for a separator.
uint32_t zemCustomCalcValidation::GetArgumentSeparator(int function)
{
    switch (SignatureOf(function))
    {
    case SIG_LIST:
        return CCT_SEMICOLON;
    case SIG_VALUE:
    case SIG_CELL:
    case SIG_NONE:
    case SIG_COLUMN:
    case SIG_ID:
    case SIG_TEXT:
    case SIG_NOTHING:
        return 0;
    default:
        return CCT_COMMA;
    }
}

// n counts from 1. The result is the set of tokens that may start argument n. CCT_CLOSE in a set
// does not make the argument optional: it lets an early ")" reach the count check, which then
// reports the missing parameters.
uint32_t zemCustomCalcValidation::GetParameterKinds(int function, int n)
{
    if (n < 1)
        return 0;
    switch (SignatureOf(function))
    {
    case SIG_ID_VALUE:
        return n == 1 ? CCT_ID_NAME | CCT_CLOSE : n == 2 ? CCT_OPERAND : 0;
    case SIG_VALUE:
        return n == 1 ? CCT_OPERAND : 0;
    case SIG_CELL:
        return CCT_SINGLE_CELL;
    case SIG_COLUMN_RANGE:
        // The order is fixed: the search value, the range, then the label. The label's references
        // are worked out from the range, so the range has to be read first.
        return n == 1 ? CCT_OPERAND : n == 2 ? CCT_COLUMN_RANGE | CCT_OPEN | CCT_CLOSE : CCT_COLUMN_LABEL;
    case SIG_CHK:
    case SIG_BWCHK:
    case SIG_LOGICCHK:
    case SIG_LOGICCHKADV:
    case SIG_RWBUF:
        // The same set for any n: a surplus argument is found by the count at the closing bracket,
        // not here.
        return CCT_OPERAND;
    case SIG_CHKADV:
    case SIG_BWCHKADV:
        return CCT_OPERAND_NO_CLOSE;
    case SIG_COLUMN:
        return CCT_COLUMN_LABEL;
    case SIG_NONE:
        return CCT_CLOSE;
    case SIG_TWO_VALUES:
        // A third argument gets an empty set, so "(A1, 5, 2)" already fails at the token after the
        // second comma.
        return n <= 2 ? CCT_OPERAND : 0;
    case SIG_LIST:
        return CCT_LIST_ITEM;
    case SIG_ID:
        return n == 1 ? CCT_ID_NAME | CCT_CLOSE : 0;
    case SIG_ALARM_OUTPUT:
        // The comma in the second set lets the mask be left empty: "(id,,1)" still reaches n = 3,
        // and whether an argument was seen is tested only for the last one.
        return n == 1 ? CCT_ALARM_ID | CCT_CLOSE : n == 2 ? CCT_ALARM_MASK | CCT_COMMA : n == 3 ? CCT_OPERAND : 0;
    case SIG_ALARM:
        return n == 1 ? CCT_ALARM_ID | CCT_CLOSE : n == 2 ? CCT_ALARM_MASK | CCT_CLOSE : 0;
    case SIG_TEXT:
        return n == 1 ? CCT_QUOTE | CCT_CLOSE : 0;
    case SIG_COLOUR:
        return n <= 7 ? CCT_OPERAND : 0;
    case SIG_RANGE:
        return n == 1 ? CCT_OPERAND : n == 2 ? CCT_CELL_RANGE | CCT_OPEN | CCT_CLOSE : 0;
    case SIG_NOTHING:
        break;
    }
    return 0;
}

// Expects the position just behind the opening quote and leaves it behind the closing one. The
// text is cut from the formula itself, not joined from the tokens. With the opening quote at index
// 4 and the text ab, start is 5 and the position ends at 8, so 8 - 1 - 5 = 2 characters are taken.
bool zemCustomCalcValidation::ReadQuotedText(const wxString& formula, int& position, wxString& text, wxString& message)
{
    const int start = position;
    for (;;)
    {
        const wxString token = GetNextToken(formula, position, false, true);
        if (token.empty())
        {
            message = zemTranslate("Error: Expected \" to terminate string.");
            return false;
        }
        if (IsToken(token, L"\""))
            break;
    }
    // The closing quote is the character before the position.
    text = formula.Mid(size_t(start), size_t(position - 1 - start));
    // The state ValidateCell starts a cell with; the caller goes on reading ordinary tokens behind
    // the quote.
    SetReaderState(false);
    return true;
}

// Starts behind the function's name and ends behind its closing bracket. Each token must be in the
// allowed set, and its kind chooses the set for the next one. On success, allowed is still the set
// that admitted the last ")"; callers replace or extend it. On failure, position and allowed stay
// where the check stopped.
bool zemCustomCalcValidation::CheckFunctionCall(const wxString& formula, int& position, int function, uint32_t& allowed,
                                                wxString& message)
{
    // Keeps the table index in range, also for the result of FindFunction on a nested name.
    if (function < 0 || function >= zemCustomCalcFunctionTable::ENTRY_COUNT)
    {
        message = zemTranslate("Error: No Parameters passed.");
        return false;
    }
    const zemCustomCalcFunctionDef& def = zemCustomCalcFunctionTable::Get()[function];
    // Can only turn the flag off: one call that does not qualify makes ValidateCell generate the
    // statement to see whether every token is read.
    m_readsAlike = m_readsAlike && zemCustomCalcCodeGen::IsTokenLoopCall(def);
    // The cell's value depends on what CELLVAL reads at run time.
    if (m_validatedCell && IsToken(def.name, L"CELLVAL"))
        m_validatedCell->usesCellVal = true;
    // The program could not pass more to the call. A call within the
    // smaller count is within the larger one.
    static_assert(LOAD_CHECK_VALUES < LIST_CALL_MAX_VALUES, "the load check's count is the smaller");
    const bool manyValues = (def.flags & CCF_SIG_LIST) && CallValuesExceed(formula, position, LOAD_CHECK_VALUES);
    if (manyValues && CallValuesExceed(formula, position, LIST_CALL_MAX_VALUES))
    {
        message = wxString::Format(zemTranslate("Error: More than %d values in one function call."),
                                   int(LIST_CALL_MAX_VALUES));
        return false;
    }
    // Stays set for the rest of the cell, so ValidateCell test-loads its statements at the end.
    if (manyValues && m_validatedCell)
        m_manyValues = true;
    const int count = GetParameterCount(function);
    std::vector<int> accepted;
    GetOptionalParameterCounts(function, accepted);
    auto isAccepted = [&accepted](int n) {
        for (int c : accepted)
            if (c == n)
                return true;
        return false;
    };
    const uint32_t separator = GetArgumentSeparator(function);
    // depth counts the open brackets, n is the number of the current argument, and argumentSeen
    // tells whether that argument has a value yet. For "(A1, 5)", n goes from 1 to 2 at the comma,
    // argumentSeen is cleared there and set again by the 5, and the call closes with n = 2.
    int depth = 0;
    int n = 0;
    bool argumentSeen = false;
    // The range the call names, for the label column that reads its rows.
    bool rangeSeen = false;
    zemCustomCalcRange range{};

    allowed = CCT_OPEN;
    // Nested calls run one nesting level deeper: each level keeps its token
    // storage from cell to cell.
    while (m_callTokens.size() <= size_t(m_nesting))
        m_callTokens.emplace_back();
    // The reference is used again after a nested call, which may append to m_callTokens. The
    // container must therefore keep its elements in place when it grows, as a deque does and a
    // vector does not.
    wxString& token = m_callTokens[size_t(m_nesting)];
    for (;;)
    {
        ReadToken(formula, position, token);
        if (token.empty())
        {
            message = depth > 0 ? zemTranslate("Error, Missing ')'") : zemTranslate("Error: No Parameters passed.");
            return false;
        }
        // Arguments are separated only directly inside the call: within a
        // bracket of an argument ("SUM((A1; B1))") the separator would be
        // no Lua.
        if (depth > 1)
            allowed &= ~(CCT_SEMICOLON | CCT_COMMA);
        const uint32_t kind = CheckToken(token, allowed, message);
        switch (kind)
        {
        case 0:
            return false;
        case CCT_OPEN:
            // Only the call's own bracket starts the first argument; in "((A1), 5)" the inner one
            // leaves n at 1.
            if (n == 0)
                n = 1;
            ++depth;
            allowed = GetParameterKinds(function, n);
            // A bracket inside an argument holds a value: "ABS(A1 + ())"
            // gives a program that does not load.
            if (depth > 1)
                allowed &= ~CCT_CLOSE;
            // Nor is a list call's range a value there: "SUM((A1:A3))" gave
            // a Lua list in brackets. A single cell stays one.
            if (depth > 1 && (def.flags & CCF_SIG_LIST) && (allowed & CCT_CELL_RANGE))
                allowed = (allowed & ~CCT_CELL_RANGE) | CCT_SINGLE_CELL;
            break;
        case CCT_NUMBER:
        case CCT_SINGLE_CELL:
        case CCT_CELL_RANGE:
        case CCT_COLUMN_RANGE:
            if ((kind == CCT_CELL_RANGE || kind == CCT_COLUMN_RANGE) && !m_references.empty())
            {
                // Kept because the label comes in a later argument, when the range's token is
                // gone.
                range = m_references.back();
                rangeSeen = true;
            }
            // DEBUGCELL names a cell, it takes no value: "DEBUGCELL(A1-3)"
            // gave a statement that does not load.
            if (def.flags & CCF_SIG_CELL)
                allowed = depth > 0 ? CCT_CLOSE : 0;
            else
                allowed = separator | CCT_OPERATOR | (depth > 0 ? CCT_CLOSE : 0);
            argumentSeen = true;
            break;
        case CCT_OPERATOR:
            // argumentSeen is still true from the left operand, so only this set without ")" stops
            // "(A1 + )".
            allowed = CCT_OPERAND_NO_CLOSE;
            break;
        case CCT_SEMICOLON:
        case CCT_COMMA:
            ++n;
            argumentSeen = false;
            allowed = GetParameterKinds(function, n);
            break;
        case CCT_CLOSE:
            --depth;
            // The bracket closed was one inside an argument, which goes on. The separator offered
            // here is taken out again on the next pass if another inner bracket is still open.
            if (depth > 0)
            {
                allowed = separator | CCT_OPERATOR | CCT_CLOSE;
                break;
            }
            if (argumentSeen)
            {
                if (count == -2 && !isAccepted(n))
                {
                    message = zemTranslate("Error: Incorrect number of parameters.");
                    return false;
                }
                // A count of -1 passes both tests, which leaves a list call limited only by the
                // check on the number of values above.
                if (count >= 0 && n != count)
                {
                    message = wxString::Format(zemTranslate("Error: Expecting %d parameters."), count);
                    return false;
                }
            }
            else if (count == -2)
            {
                if (!isAccepted(n - 1))
                {
                    message = zemTranslate("Error: Incorrect number of parameters.");
                    return false;
                }
            }
            else if (n <= 1)
            {
                // The call is "()", which only a signature without parameters accepts.
                if (count != 0)
                {
                    message = zemTranslate("Error: No Parameters passed.");
                    return false;
                }
            }
            else
            {
                // The call ends in a separator, so n is one more than the arguments given. With
                // two expected, "(A1,)" has n = 2 and 1 < 2 asks for two parameters; six arguments
                // and a trailing comma where six are expected give n = 7, and the last one is
                // reported as missing.
                message = n - 1 < count ? wxString::Format(zemTranslate("Error: Expecting %d parameters."), count)
                                        : zemTranslate("Error: Missing parameter.");
                return false;
            }
            return true;
        case CCT_ID_NAME:
            // No operator: an ID is a name here, not a value to calculate with.
            allowed = separator | (depth > 0 ? CCT_CLOSE : 0);
            argumentSeen = true;
            break;
        case CCT_COLUMN_LABEL:
            // The call reads the label's column in the rows of its range and
            // the row below it, and its search column in that row too, where
            // the sheet has it.
            if (rangeSeen && (def.flags & CCF_SIG_RANGE) && (def.flags & CCF_SIG_COLUMN))
            {
                // For a range in rows 2 to 5 starting at column 0 and a label for column 3, this
                // adds rows 2 to 6 of column 3 and the cell at row 6, column 0. When row 5 is the
                // sheet's last, it adds only rows 2 to 5 of column 3. They go to a list of their
                // own because the self-reference check reads m_references alone.
                const int32_t column = ColumnFromLetters(token);
                const int32_t below = range.lastRow + 1;
                const bool belowOnSheet = below < zemCustomCalcCell::SHEET_ROWS;
                if (column >= 0 && column < zemCustomCalcCell::SHEET_COLUMNS)
                    m_labelReferences.push_back({range.firstRow, column, belowOnSheet ? below : range.lastRow, column});
                if (belowOnSheet)
                    m_labelReferences.push_back({below, range.firstColumn, below, range.firstColumn});
            }
            allowed = separator | CCT_CLOSE;
            argumentSeen = true;
            break;
        case CCT_ALARM_ID:
            if (def.name == "SETALARM")
            {
                // Without a unit or its ID manager nothing can be looked up, and SETALARM is
                // refused. The ID found is kept in a member because the mask, the next argument,
                // is checked against it.
                zemFCIdManager* ids = m_unit ? m_unit->GetIdManager() : nullptr;
                m_currentAlarmId = ids ? ids->FindByName(token, true) : nullptr;
                if (!m_currentAlarmId || m_currentAlarmId->GetIdNumber() < 6102)
                {
                    message = zemTranslate("Error: SETALARM Can only be called for Custom Alarms.");
                    return false;
                }
            }
            // No closing bracket: both alarm signatures have at least one more argument after the
            // ID.
            allowed = separator;
            argumentSeen = true;
            break;
        case CCT_ALARM_MASK:
            if (IsToken(token, L"\""))
            {
                // A negative position means that no text is left; converted to size_t it would be
                // a huge offset.
                const size_t close = position < 0 ? wxString::npos : formula.find('"', size_t(position));
                if (close == wxString::npos)
                {
                    message = zemTranslate("Error: Expected \" to terminate string.");
                    return false;
                }
                const wxString name = formula.Mid(size_t(position), close - size_t(position));
                position = int(close + 1);
                if (!CheckAlarmMask(m_currentAlarmId, name, message))
                    return false;
            }
            else
            {
                // An unquoted mask is a number, and it must convert and also be a status mask of
                // the current alarm.
                uint32_t mask = 0;
                if (!ToUnsignedMask(token, mask) || !IsStatusMask(m_currentAlarmId, mask))
                {
                    message = wxString::Format("%s (ID \"%s\") Mask \"%s\".", zemTranslate("Error: Bad Alarm ID Mask"),
                                               CurrentAlarmName(), token);
                    return false;
                }
            }
            argumentSeen = true;
            // With two parameters the mask is the last; with three, a value must follow.
            allowed = count == 2 ? CCT_CLOSE : separator;
            break;
        case CCT_QUOTE: {
            wxString text;
            if (!ReadQuotedText(formula, position, text, message))
                return false;
            // Text for an entry with neither of these two flags is accepted whatever it says.
            if ((def.flags & CCF_SIG_LOG_SETUP) && !IsLogSetupName(text))
            {
                message = zemTranslate("Error: Unkown Log Setup name") + "\"" + text + "\"";
                return false;
            }
            if ((def.flags & CCF_SIG_CALC_NAME) && !IsOtherSheetName(text))
            {
                message = (IsCurrentSheetName(text)
                               ? zemTranslate("Error: Attempt to trigger Custom Calculation Page from Itself.")
                               : zemTranslate("Error: Unkown Custom Calculation Page name")) +
                          "\"" + text + "\"";
                return false;
            }
            argumentSeen = true;
            allowed = CCT_CLOSE;
            break;
        }
        case CCT_FUNCTION_VALUE: {
            const int nested = FindFunction(token);
            if (m_nesting >= MAX_NESTING)
            {
                message = zemTranslate("Error: Formula nested too deeply.");
                return false;
            }
            // Gives the nested call its own token storage and limits the recursion, together with
            // the nested IFs that use the same counter. It is lowered before the result is looked
            // at, so a failed call restores it too.
            ++m_nesting;
            const bool passed = CheckFunctionCall(formula, position, nested, allowed, message);
            --m_nesting;
            if (!passed)
            {
                // Each level adds the name of the call it was checking, so the message lists the
                // calls from the innermost outwards.
                message += wxString::Format(zemTranslate(" In function call (%s)."), token);
                return false;
            }
            argumentSeen = true;
            // What may follow a nested call: what its own check left, a
            // closing bracket and, while the caller still needs arguments,
            // the caller's separator and an operator. Not the start of a
            // value: "MOD(ABS(A1) 5, 2)" gives a program that does not load.
            allowed |= CCT_CLOSE;
            // With two parameters, a nested call as the first argument (1 < 2) may be followed by
            // the separator or an operator. As the second it gets neither from here, only what its
            // own check left.
            const uint32_t more = separator | CCT_OPERATOR;
            if (count >= 0 && n < count)
                allowed |= more;
            else if (count == -2 && isAccepted(n))
                allowed |= more | CCT_CLOSE;
            break;
        }
        default:
            // A kind no argument set allows (the sets come from the rules above).
            message = wxString::Format("%s \"\", %s \"%s\".", zemTranslate("Error, expected "),
                                       zemTranslate("but found"), token);
            return false;
        }
    }
}
