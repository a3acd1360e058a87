// Cell validation of zemCustomCalcValidation: the state machine around the
// token and call checks, the IF statement and the final checks.
#include <algorithm>

#include "common/zemCommon.h"
#include "customcalc/formula/zemCustomCalcFunctionTable.h"
#include "customcalc/formula/zemCustomCalcValidation.h"

namespace
{
// Whole decimal number or whole integer with automatic base, as a cell's
// only token; the hexadecimal form is the only integer a decimal is not.
// Texts of the paths every valid cell takes are wide: a narrow one is
// converted through the locale at each use, which costs more than the check.
bool IsDecimalNumber(const wxString& token)
{
    using V = zemCustomCalcValidation;
    return V::IsValue(token) && !V::IsToken(token, L"TRUE") && !V::IsToken(token, L"FALSE") &&
           token.Lower().Find(L"0x") == wxNOT_FOUND;
}

bool IsHexNumber(const wxString& token)
{
    using V = zemCustomCalcValidation;
    return V::IsValue(token) && !V::IsToken(token, L"TRUE") && !V::IsToken(token, L"FALSE") && !IsDecimalNumber(token);
}

wxString InFunctionCall(const wxString& name)
{
    return wxString::Format(zemTranslate(L" In function call (%s)."), name);
}

// The most brackets open at once, quoted ones counted too.
int BracketDepth(const wxString& text)
{
    int depth = 0, most = 0;
    const wchar_t* const begin = text.wx_str();
    for (const wchar_t* c = begin; c != begin + text.length(); ++c)
        if (*c == '(')
            most = std::max(most, ++depth);
        else if (*c == ')')
            --depth;
    return most;
}
} // namespace

bool zemCustomCalcValidation::IsStatementFunction(const wxString& token) const
{
    for (const zemCustomCalcFunctionDef* def : m_statementStart)
        if (def->name == token)
            return true;
    return false;
}

bool zemCustomCalcValidation::CheckSelfReference(const zemCustomCalcCell* cell, wxString& message) const
{
    if (!cell)
        return false;
    for (const zemCustomCalcRange& range : m_references)
        if (range.Contains(cell->row, cell->column))
        {
            message = zemTranslate(L"Error: Cell contains self reference.");
            return true;
        }
    return false;
}

bool zemCustomCalcValidation::ValidateCell(zemCustomCalcCell* cell, wxString& message)
{
    return ValidateCell(cell, message, true);
}

bool zemCustomCalcValidation::ValidateCell(zemCustomCalcCell* cell, wxString& message, bool describe)
{
    if (!cell)
        return true;
    // The flag follows the text: the checks of the calls set it again.
    cell->usesCellVal = false;
    m_validatedCell = cell;
    m_manyValues = false;
    m_readsAlike = true;
    struct Leave
    {
        zemCustomCalcCell*& validated;
        ~Leave() { validated = nullptr; }
    } leave{m_validatedCell};
    m_references.clear();
    m_labelReferences.clear();
    m_nesting = 0;
    SetReaderState(false);
    cell->ClearReferences();
    const wxString& text = cell->text;
    if (text.empty())
    {
        cell->kind = zemCustomCalcCell::KIND_TEXT;
        return true;
    }
    // What a valid cell is, for the cell's information line.
    auto describeAs = [&](const wchar_t* what, const wxString& token) {
        if (!describe)
            return;
        message = zemTranslate(what);
        message += token;
    };
    if (cell->kind == zemCustomCalcCell::KIND_LOG_DATA || cell->kind == zemCustomCalcCell::KIND_RW_BUFFER)
    {
        if (cell->kind == zemCustomCalcCell::KIND_LOG_DATA)
            describeAs(L"Log Data Cell.", wxString());
        else if (describe)
            message = L"RW Buffer Cell.";
        cell->status = zemCustomCalcCell::STATUS_COMPILED;
        return true;
    }

    int position = 0;
    // The token's storage is the validator's: a cell's tokens would
    // otherwise take an allocation for each cell.
    wxString& token = m_cellToken;
    GetNextToken(text, position, false, true, token);
    uint32_t allowed = 0;
    bool operandExpected = false;
    if (!IsToken(token, L"="))
    {
        if (IsStatementFunction(token))
        {
            describeAs(L"Equation Cell. : ", token);
            position = 0;
            SetReaderState(false);
            m_readsAlike = false;
            allowed = CCT_IF | CCT_FUNCTION_NO_VALUE;
        }
        else
        {
            if (IsDecimalNumber(token))
                describeAs(L"Numerical Value : ", token);
            else if (IsHexNumber(token))
                describeAs(L"Numerical Value (HEX): ", token);
            else
            {
                describeAs(L"Text Cell. : ", token);
                cell->kind = zemCustomCalcCell::KIND_TEXT;
                return true;
            }
            if (!GetNextToken(text, position, false, true).empty())
            {
                cell->kind = zemCustomCalcCell::KIND_TEXT;
                describeAs(L"Text Cell.", wxString());
            }
            else
                cell->kind = zemCustomCalcCell::KIND_NUMBER;
            return true;
        }
    }
    else
    {
        if (IsToken(text, L"="))
        {
            message = zemTranslate(L"Error: Unexpected end of equation.");
            cell->status = zemCustomCalcCell::STATUS_VALIDATION_ERROR;
            return false;
        }
        describeAs(L"Equation Cell. : ", token);
        allowed = CCT_NUMBER | CCT_SINGLE_CELL | CCT_OPEN | CCT_FUNCTION_VALUE;
        operandExpected = true;
    }

    cell->kind = zemCustomCalcCell::KIND_FORMULA;
    cell->status = 0;
    int brackets = 0;
    bool inputSeen = false, outputSeen = false;
    auto fail = [&](const wxString& text) {
        message = text;
        cell->status = zemCustomCalcCell::STATUS_VALIDATION_ERROR;
        return false;
    };
    auto finish = [&](bool atEnd) {
        // The cells a call reads beside the named ones follow them; only the
        // named ones can be the cell itself.
        cell->references = m_references;
        cell->references.reserve(m_references.size() + m_labelReferences.size());
        for (const zemCustomCalcRange& read : m_labelReferences)
            cell->references.push_back(read);
        cell->impliedReferences = uint32_t(m_labelReferences.size());
        wxString selfMessage;
        if (CheckSelfReference(cell, selfMessage))
        {
            message = selfMessage;
            cell->status = atEnd
                               ? zemCustomCalcCell::STATUS_VALIDATION_ERROR | zemCustomCalcCell::STATUS_REFERENCE_ERROR
                               : zemCustomCalcCell::STATUS_VALIDATION_ERROR;
            return false;
        }
        if (!atEnd && operandExpected)
            return fail(zemTranslate(L"Error: Unexpected end of equation."));
        if (inputSeen && outputSeen)
            return fail(zemTranslate(L"Error: Illegal mix of Input and Output Functions called from this cell."));
        cell->kind = outputSeen  ? zemCustomCalcCell::KIND_OUTPUT_FORMULA
                     : inputSeen ? zemCustomCalcCell::KIND_INPUT_FORMULA
                                 : zemCustomCalcCell::KIND_FORMULA;
        // The generator copies no token it cannot place: a formula it would
        // not read whole is refused here, so no program holds a part of it.
        // One that it reads as validation did places every token (see
        // m_readsAlike), so only the others are generated to find out.
        wxString unread;
        if (!m_readsAlike && !StatementReadsEveryToken(*cell, unread))
            return fail(zemTranslate(L"Error: Unexpected token in equation: ") + L"\"" + unread + L"\"");
        // Brackets past the depth take more characters than that.
        const bool deep = text.length() > size_t(LOAD_CHECK_DEPTH) && BracketDepth(text) > LOAD_CHECK_DEPTH;
        if ((m_manyValues || deep) && !StatementsLoad(*cell))
            return fail(zemTranslate(L"Error: Formula nested too deeply."));
        cell->status = zemCustomCalcCell::STATUS_VALIDATED;
        return true;
    };

    bool statementDone = false;
    for (;;)
    {
        ReadToken(text, position, token);
        // An output call is a whole Lua statement: anything behind it
        // ("SETIDVAL(a, 5)+3", "SETIDVAL(a, 5), 3") gives a program that
        // does not load.
        if (statementDone && !token.empty())
            return fail(zemTranslate(L"Error: Nothing may follow an output function call: ") + L"\"" + token + L"\"");
        if (token.empty())
        {
            if (brackets > 0)
                return fail(zemTranslate(L"Error, Missing ')'"));
            if (describe)
                message += zemTranslate(L" Cell Validated, No Errors.");
            return finish(false);
        }
        wxString tokenMessage;
        const uint32_t kind = CheckToken(token, allowed, tokenMessage);
        const uint32_t close = brackets > 0 ? CCT_CLOSE : 0;
        switch (kind)
        {
        case 0:
            return fail(tokenMessage);
        case CCT_NUMBER:
            operandExpected = false;
            allowed = CCT_OPERATOR | close;
            break;
        case CCT_SINGLE_CELL:
            operandExpected = false;
            allowed = CCT_OPERATOR | CCT_SEMICOLON | close;
            break;
        case CCT_OPEN:
            // Not ")": "A1 * () * 2" gives a program that does not load.
            ++brackets;
            allowed = CCT_OPERAND_NO_CLOSE;
            break;
        case CCT_CLOSE:
            if (--brackets < 0)
                return fail(zemTranslate(L"Error: Missing '('."));
            allowed = CCT_OPERATOR | CCT_SEMICOLON | (brackets > 0 ? CCT_CLOSE : 0);
            break;
        case CCT_OPERATOR:
            operandExpected = true;
            allowed = CCT_OPERAND_NO_CLOSE;
            break;
        case CCT_SEMICOLON:
            // Outside a call ";" is written as a Lua list separator, so "A1;",
            // "A1; + 2" or "(A1;)" gave statements that do not load.
            CheckToken(token, allowed & ~CCT_SEMICOLON, tokenMessage);
            return fail(tokenMessage);
        case CCT_IF: {
            m_readsAlike = false;
            wxString ifMessage = message;
            if (!CheckIfStatement(text, position, allowed, ifMessage, inputSeen, outputSeen))
                return fail(ifMessage);
            if (describe)
                message = ifMessage;
            allowed = 0;
            break;
        }
        case CCT_FUNCTION_VALUE:
        case CCT_FUNCTION_NO_VALUE: {
            const int function = FindFunction(token);
            const zemCustomCalcFunctionDef& def = zemCustomCalcFunctionTable::Get()[function];
            wxString callMessage;
            if (!CheckFunctionCall(text, position, function, allowed, callMessage))
                return fail(callMessage + InFunctionCall(def.name));
            inputSeen = inputSeen || (def.flags & CCF_INPUT);
            outputSeen = outputSeen || (def.flags & CCF_OUTPUT);
            m_readsAlike = m_readsAlike && kind == CCT_FUNCTION_VALUE;
            if (kind == CCT_FUNCTION_VALUE)
            {
                // Not "(": the program would call the call's value.
                operandExpected = false;
                allowed = CCT_OPERATOR | close;
            }
            else
            {
                allowed |= close;
                statementDone = brackets == 0;
            }
            break;
        }
        case CCT_COLUMN_LABEL:
            m_readsAlike = false;
            allowed = CCT_CLOSE;
            break;
        default:
            // Kinds no set of this loop allows.
            return fail(tokenMessage);
        }
        if (position == END)
            return finish(true);
    }
}

bool zemCustomCalcValidation::CheckIfStatement(const wxString& text, int& position, uint32_t& allowed,
                                               wxString& message, bool& inputSeen, bool& outputSeen)
{
    int brackets = 0;
    bool beforeFirstOperand = true;
    int a = 0, b = 0;
    std::vector<int> recordedA, recordedB;
    bool clauseHasComparison = false;
    // For each bracket open in the condition: whether a comparison stands in it.
    std::vector<bool> compared;
    bool inBranch = false;
    bool complete = false;
    // An IF has one ELSE: a second one ("THEN =1 ELSE =2 ELSE =3") gives a
    // Lua if with two else parts, which does not load. ELSE IF opens an IF
    // of its own, which has its own.
    bool elseSeen = false;
    auto record = [&] {
        recordedA.push_back(a);
        recordedB.push_back(b);
        a = b = 0;
    };

    allowed = CCT_OPEN | CCT_NOT;
    for (;;)
    {
        const wxString token = (allowed & CCT_COMPARISON) ? ReadTerm(text, position) : ReadToken(text, position);
        if (token.empty())
        {
            if (brackets > 0)
            {
                message = zemTranslate(L"Error, Missing ')'");
                return false;
            }
            if (complete)
            {
                message = zemTranslate(L" Cell Validated, No Errors.");
                return true;
            }
            message = zemTranslate(L"Error: IF Statement incomplete.");
            return false;
        }
        const uint32_t kind = CheckToken(token, allowed, message);
        const uint32_t close = brackets > 0 ? CCT_CLOSE : 0;
        switch (kind)
        {
        case 0:
            return false;
        case CCT_OPEN:
            complete = false;
            if (beforeFirstOperand)
                ++a;
            else
                ++b;
            ++brackets;
            compared.push_back(false);
            allowed = CCT_OPERAND;
            break;
        case CCT_NUMBER:
        case CCT_SINGLE_CELL:
            beforeFirstOperand = false;
            if (inBranch)
            {
                complete = true;
                allowed = CCT_ELSE | CCT_OPERATOR;
            }
            else
                allowed = clauseHasComparison ? CCT_THEN | CCT_AND_OR | CCT_OPERATOR : CCT_OPERATOR | CCT_COMPARISON;
            allowed |= close;
            break;
        case CCT_CLOSE:
            if (beforeFirstOperand)
            {
                message = zemTranslate(L"3 Error: Found ')' but expecting '('");
                return false;
            }
            // Nor does it close a clause still without its comparison:
            // "((A1 > 1) OR NOT (B1 - 2))" gave a guarded statement that does
            // not load.
            if (!compared.empty() && compared.back() && !clauseHasComparison)
            {
                CheckToken(token, allowed & ~CCT_CLOSE, message);
                return false;
            }
            --b;
            if (--brackets < 0)
            {
                message = zemTranslate(L"Error: Missing '('.");
                return false;
            }
            // A bracket around a comparison closes a condition: no value
            // goes on from it ("(A1 > 1) - 3" is no Lua condition).
            if (!compared.empty() && compared.back())
                allowed = (allowed & CCT_CLOSE) | CCT_THEN | CCT_AND_OR;
            if (!compared.empty())
                compared.pop_back();
            if (brackets > 0)
                allowed |= CCT_CLOSE;
            break;
        case CCT_OPERATOR:
            beforeFirstOperand = false;
            complete = false;
            allowed = CCT_OPERAND_NO_CLOSE;
            break;
        case CCT_COMPARISON:
            record();
            beforeFirstOperand = true;
            clauseHasComparison = true;
            compared.assign(compared.size(), true);
            allowed = CCT_OPERAND_NO_CLOSE;
            break;
        case CCT_AND_OR:
            record();
            beforeFirstOperand = true;
            clauseHasComparison = false;
            allowed = CCT_OPEN | CCT_NOT | CCT_OPERAND_NO_CLOSE;
            break;
        case CCT_NOT:
            allowed = CCT_OPEN;
            break;
        case CCT_THEN: {
            record();
            int sum = 0;
            for (size_t i = 0; i < recordedA.size(); ++i)
            {
                if (recordedB[i] > 0)
                {
                    message = L"Error, Brackets unresolved.";
                    return false;
                }
                sum += recordedA[i] + recordedB[i];
            }
            if (sum != 0)
            {
                message = L"Error Mising \")\"";
                return false;
            }
            recordedA.clear();
            recordedB.clear();
            a = b = 0;
            inBranch = true;
            // A branch is an assignment or an output call: "THEN (5)" is no
            // Lua statement.
            allowed = CCT_ASSIGNMENT | CCT_FUNCTION_NO_VALUE;
            break;
        }
        case CCT_ELSE:
            // The branch before it closes its brackets: "THEN =((1 ELSE"
            // gave a Lua if whose branch does not end.
            if (brackets > 0)
            {
                message = zemTranslate(L"Error, Missing ')'");
                return false;
            }
            inBranch = true;
            elseSeen = true;
            allowed = CCT_ASSIGNMENT | CCT_FUNCTION_NO_VALUE | CCT_IF;
            break;
        case CCT_IF:
            if (m_nesting >= MAX_NESTING)
            {
                message = zemTranslate(L"Error: Formula nested too deeply.");
                return false;
            }
            {
                ++m_nesting;
                const bool result = CheckIfStatement(text, position, allowed, message, inputSeen, outputSeen);
                --m_nesting;
                return result;
            }
        case CCT_ASSIGNMENT:
            // The value is still to come, whatever the branch before it
            // completed.
            complete = false;
            allowed = CCT_OPERAND_NO_CLOSE;
            break;
        case CCT_FUNCTION_VALUE:
        case CCT_FUNCTION_NO_VALUE: {
            const int function = FindFunction(token);
            const zemCustomCalcFunctionDef& def = zemCustomCalcFunctionTable::Get()[function];
            if (!CheckFunctionCall(text, position, function, allowed, message))
            {
                message += InFunctionCall(def.name);
                return false;
            }
            inputSeen = inputSeen || (def.flags & CCF_INPUT);
            outputSeen = outputSeen || (def.flags & CCF_OUTPUT);
            if (kind == CCT_FUNCTION_VALUE)
            {
                beforeFirstOperand = false;
                // Not "(", as in a formula.
                if (inBranch)
                {
                    complete = true;
                    allowed = CCT_ELSE | CCT_OPERATOR;
                }
                else
                    allowed =
                        clauseHasComparison ? CCT_THEN | CCT_AND_OR | CCT_OPERATOR : CCT_OPERATOR | CCT_COMPARISON;
                allowed |= close;
            }
            else
            {
                if (inBranch)
                    complete = true;
                allowed = CCT_ELSE | close;
            }
            break;
        }
        default:
            return false;
        }
        if (elseSeen)
            allowed &= ~CCT_ELSE;
        if (position == END)
        {
            if (complete && brackets == 0)
                return true;
            message = zemTranslate(L"Error: IF Statement incomplete.");
            return false;
        }
    }
}
