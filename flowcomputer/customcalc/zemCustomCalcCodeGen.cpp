// Statement generation of zemCustomCalcValidation: the Lua text of one
// compiled cell, with its optional invalid-value guards.
#include <memory>
#include <vector>

#include "customcalc/zemCustomCalcFunctionTable.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "customcalc/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcValidation.h"
#include "ids/zemFCIdManager.h"
#include "unit/zemFlowComputer.h"

extern "C"
{
#include <lauxlib.h>
#include <lua.h>
}

namespace
{
constexpr uint32_t GEN_ALLOWED = 0x29DF7F;

// Unsigned with automatic base ("4", "0x10", "010"); 0 when it does not convert.
uint32_t AutoBaseUnsigned(const wxString& token)
{
    std::string s;
    for (wxUniChar c : token)
    {
        if (c.GetValue() >= 0x80 || c.GetValue() == 0)
            return 0;
        s.push_back(char(c.GetValue()));
    }
    if (s.empty())
        return 0;
    int base = 10;
    size_t i = 0;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        base = 16, i = 2;
    else if (s.size() > 1 && s[0] == '0')
        base = 8, i = 1;
    uint64_t v = 0;
    for (; i < s.size(); ++i)
    {
        const char c = s[i];
        int d = -1;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        if (d < 0 || d >= base)
            return 0;
        v = v * uint64_t(base) + uint64_t(d);
        if (v > 0xFFFFFFFFull)
            return 0;
    }
    return uint32_t(v);
}

bool IsNumericConstant(const wxString& text)
{
    if (text == "TRUE" || text == "FALSE" || !zemCustomCalcValidation::IsValue(text))
        return false;
    return zemCustomCalcValidation::ToValue(text) != 1e38;
}
} // namespace

wxString zemCustomCalcValidation::LuaStringLiteral(const wxString& text)
{
    wxString out = "\"";
    for (wxUniChar c : text)
    {
        const wxUint32 v = c.GetValue();
        if (c == '\\')
            out += "\\\\";
        else if (c == '"')
            out += "\\\"";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (v < 0x20 || v == 0x7F)
            out += wxString::Format("\\%03u", unsigned(v));
        else
            out += c;
    }
    out += "\"";
    return out;
}

wxString zemCustomCalcValidation::CellTarget(int row, int column) const
{
    const zemCustomCalcCell* cell = m_genSheet ? m_genSheet->GetCell(row, column) : nullptr;
    // A validated, reference-checked formula names only compiled cells;
    // anything else reads as the invalid value rather than a nil global.
    if (!cell || !cell->inCompiledList)
        return "1e38";
    return wxString::Format("cc_tab[%u]", unsigned(cell->compiledIndex + 1));
}

void zemCustomCalcValidation::ResolveId(const wxString& name, uint16_t& idNumber, uint16_t& element)
{
    idNumber = element = 0;
    zemFCIdManager* ids = m_unit ? m_unit->GetIdManager() : nullptr;
    if (!ids)
        return;
    const zemIdReference ref = ids->GetReferenceByName(name, true);
    idNumber = ref.GetIdNumber();
    element = ref.GetElementIndex();
}

wxString zemCustomCalcValidation::ColumnNumberText(const wxString& label) const
{
    const int32_t column = ColumnFromLetters(label);
    if (column < 0 || label.empty())
        return "1e38";
    return wxString::Format("%lld", (long long)column + 1);
}

wxString zemCustomCalcValidation::CopyArgumentToken(const wxString& formula, int& position, const wxString& token)
{
    // "-B1" or "-SUM": validation read the minus as an operator.
    if (token.length() > 1 && token[0] == '-')
    {
        const wxString rest = token.Mid(1);
        zemCustomCalcValidation probe(nullptr);
        const int ref = probe.ParseCellReference(rest);
        if (ref == SINGLE_CELL || ref == CELL_RANGE || FindFunction(rest) >= 0)
            return "-" + CopyArgumentToken(formula, position, rest);
    }
    m_references.clear();
    const int ref = ParseCellReference(token);
    if (ref == SINGLE_CELL)
        return CellTarget(m_references[0].firstRow, m_references[0].firstColumn) + " ";
    if (ref == CELL_RANGE)
    {
        // Only list calls nested in an argument take ranges: their cells.
        wxString out;
        const zemCustomCalcRange r = m_references[0];
        for (int column = r.firstColumn; column <= r.lastColumn; ++column)
            for (int row = r.firstRow; row <= r.lastRow; ++row)
                out += CellTarget(row, column) + (row == r.lastRow && column == r.lastColumn ? " " : ", ");
        return out;
    }
    if (token == ";")
        return ",";
    const int function = FindFunction(token);
    if (function < 0)
        return token;
    if (token == "GETIDVAL")
        return GenerateIdValue(formula, position);
    if (token == "ISALARMSET")
        return GenerateAlarmState(formula, position);
    if (token == "COLINDX")
        return GenerateColumnIndex(formula, position);
    if (token == "LOOKUP")
        return GenerateLookupCall(formula, position);
    if (token == "INTPOL")
        return GenerateInterpolationCall(formula, position);
    return "CCALC." + token;
}

uint32_t zemCustomCalcValidation::ReadMask(const wxString& formula, int& position, uint16_t idNumber,
                                           uint16_t element, bool& unterminated)
{
    unterminated = false;
    const wxString token = GetNextToken(formula, position, false, true);
    if (token == "\"")
    {
        const size_t close = position < 0 ? wxString::npos : formula.find('"', size_t(position));
        if (close == wxString::npos)
        {
            unterminated = true;
            position = END;
            return 0;
        }
        const wxString name = formula.Mid(size_t(position), close - size_t(position));
        position = int(close + 1);
        return FindStatusMask(idNumber, element, name);
    }
    if (token == ",")
    {
        // An empty mask slot: the comma behind it is this one.
        position -= 1;
        return 0;
    }
    return IsValue(token) ? AutoBaseUnsigned(token) : 0;
}

wxString zemCustomCalcValidation::GenerateIdValue(const wxString& formula, int& position)
{
    GetNextToken(formula, position, false, true); // "("
    const wxString name = GetNextToken(formula, position, false, true);
    GetNextToken(formula, position, false, true); // ")"
    zemCustomCalcEmuId record;
    ResolveId(name, record.idNumber, record.element);
    const int index = m_testMode ? m_testMode->AddEmulatedId(record) : 0;
    return wxString::Format("cc_idval[%d] ", index);
}

bool zemCustomCalcValidation::ReadAlarm(const wxString& formula, int& position, uint16_t& idNumber,
                                        uint16_t& element, uint32_t& mask)
{
    GetNextToken(formula, position, false, true); // "("
    const wxString name = GetNextToken(formula, position, false, true);
    GetNextToken(formula, position, false, true); // ","
    ResolveId(name, idNumber, element);
    bool unterminated = false;
    mask = ReadMask(formula, position, idNumber, element, unterminated);
    return !unterminated;
}

wxString zemCustomCalcValidation::GenerateAlarmState(const wxString& formula, int& position)
{
    uint16_t idNumber = 0, element = 0;
    uint32_t mask = 0;
    if (!ReadAlarm(formula, position, idNumber, element, mask))
        return "0 ";
    GetNextToken(formula, position, false, true); // ")"
    const int index = m_testMode ? m_testMode->AddEmulatedAlarm(idNumber, element, mask) : 0;
    return wxString::Format("cc_alarmval[%d] ", index);
}

wxString zemCustomCalcValidation::GenerateColumnIndex(const wxString& formula, int& position)
{
    GetNextToken(formula, position, false, true); // "("
    const wxString label = GetNextToken(formula, position, false, true);
    GetNextToken(formula, position, false, true); // ")"
    return ColumnNumberText(label);
}

bool zemCustomCalcValidation::CopyValueAndRange(const wxString& formula, int& position, wxString& out,
                                                zemCustomCalcRange& range)
{
    GetNextToken(formula, position, false, true); // "("
    // The value up to its comma (outside brackets), then the range.
    int depth = 0;
    for (;;)
    {
        const wxString token = GetNextToken(formula, position, false, true);
        if (token.empty())
            return false;
        out += CopyArgumentToken(formula, position, token);
        if (token == "(")
            ++depth;
        else if (token == ")")
            --depth;
        else if (token == "," && depth <= 0)
            break;
    }
    // The check accepts the range in brackets, "(A1:A9)": they are not copied.
    wxString text = GetNextToken(formula, position, false, true);
    int brackets = 0;
    while (text == "(")
    {
        ++brackets;
        text = GetNextToken(formula, position, false, true);
    }
    m_references.clear();
    range = {-1, -1, -1, -1};
    if (ParseCellReference(text) == CELL_RANGE)
        range = m_references[0];
    // Whatever else stands in those brackets (the check lets a value in)
    // is skipped with them.
    while (brackets > 0 && !text.empty())
    {
        text = GetNextToken(formula, position, false, true);
        if (text == "(")
            ++brackets;
        else if (text == ")")
            --brackets;
    }
    return true;
}

wxString zemCustomCalcValidation::SkipToCallEnd(const wxString& formula, int& position, bool stopAtComma)
{
    int depth = 0;
    for (;;)
    {
        const wxString token = GetNextToken(formula, position, false, true);
        if (token.empty() || (token == ")" && depth == 0) || (stopAtComma && token == "," && depth == 0))
            return token;
        if (token == "(")
            ++depth;
        else if (token == ")")
            --depth;
    }
}

wxString zemCustomCalcValidation::GenerateLookupCall(const wxString& formula, int& position)
{
    wxString out = "CCALC.LOOKUP(";
    zemCustomCalcRange r;
    if (!CopyValueAndRange(formula, position, out, r))
        return out;
    SkipToCallEnd(formula, position, false);
    return out + wxString::Format("%d,%d,%d,%d)", r.firstColumn + 1, r.firstRow + 1, r.lastColumn + 1, r.lastRow + 1);
}

wxString zemCustomCalcValidation::GenerateInterpolationCall(const wxString& formula, int& position)
{
    wxString out = "CCALC.INTPOL(";
    zemCustomCalcRange r;
    if (!CopyValueAndRange(formula, position, out, r))
        return out;
    wxString label;
    if (SkipToCallEnd(formula, position, true) == ",")
    {
        label = GetNextToken(formula, position, false, true);
        SkipToCallEnd(formula, position, false);
    }
    return out + wxString::Format("%d,%d,%d,%d,%s)", r.firstColumn + 1, r.firstRow + 1, r.lastColumn + 1,
                                  r.lastRow + 1, ColumnNumberText(label));
}

wxString zemCustomCalcValidation::GenerateSetAlarmCall(const wxString& formula, int& position)
{
    uint16_t idNumber = 0, element = 0;
    uint32_t mask = 0;
    if (!ReadAlarm(formula, position, idNumber, element, mask))
        return "0 ";
    GetNextToken(formula, position, false, true); // ","
    const int index = m_testMode ? m_testMode->AddEmulatedAlarm(idNumber, element, mask) : 0;
    wxString out = wxString::Format("CCALC.SETALARM(%d,%d,cc_alarmval[%d],0x%x,", idNumber, element, index, mask);
    // Up to the first ")": what follows it passes through the token loop.
    for (;;)
    {
        const wxString token = GetNextToken(formula, position, false, true);
        if (token.empty())
            break;
        out += CopyArgumentToken(formula, position, token);
        if (token == ")")
            break;
    }
    return out;
}

wxString zemCustomCalcValidation::GenerateRWBufferCellCall(const wxString& formula, int& position)
{
    return GenerateCellColourCall(formula, position, "SETRWBUFCELL");
}

wxString zemCustomCalcValidation::GenerateCellColourCall(const wxString& formula, int& position, const wxString& name)
{
    GetNextToken(formula, position, false, true); // "("
    wxString out = "CCALC." + name + "(";
    // Arguments end at a comma outside brackets; the call at its own ")".
    int depth = 0;
    for (;;)
    {
        const wxString token = GetNextToken(formula, position, false, true);
        if (token.empty())
            break;
        out += CopyArgumentToken(formula, position, token);
        if (token == "(")
            ++depth;
        else if (token == ")" && --depth < 0)
            break;
    }
    return out;
}

wxString zemCustomCalcValidation::GenerateDebugCellCall(const wxString& formula, int& position)
{
    GetNextToken(formula, position, false, true); // "("
    const wxString reference = GetNextToken(formula, position, false, true);
    GetNextToken(formula, position, false, true); // ")"
    m_references.clear();
    wxString index = "1e38";
    if (ParseCellReference(reference) == SINGLE_CELL)
    {
        const zemCustomCalcCell* cell =
            m_genSheet ? m_genSheet->GetCell(m_references[0].firstRow, m_references[0].firstColumn) : nullptr;
        if (cell && cell->inCompiledList)
            index = wxString::Format("%u ", unsigned(cell->compiledIndex + 1));
    }
    return "CCALC.DEBUGCELL(" + LuaStringLiteral(reference) + ", " + index + ")";
}

// One GenerateCellCode call: the token loop over expression frames.
class zemCustomCalcValidation::CodeGen
{
public:
    struct Frame
    {
        int depth = 0;
        wxString text;
        std::vector<wxString> guards;
        std::vector<std::unique_ptr<Frame>> children;
        Frame* parent = nullptr;
        wxString target;
        bool operatorMark = false;
    };

    CodeGen(zemCustomCalcValidation& v, const zemCustomCalcCell& cell, bool check) : v(v), cell(cell), check(check)
    {
        self = wxString::Format("cc_tab[%u]", unsigned(cell.compiledIndex + 1));
        tops.emplace_back(new Frame());
        current = tops.back().get();
    }

    wxString Run();
    // The cell every branch assigns, empty for an output statement.
    wxString GetTarget() const { return tops.back()->target; }
    const std::vector<wxString>& GetCellNames() const { return cellNames; }

private:
    enum Rule
    {
        RULE_A,
        RULE_B
    };

    void AddGuardOperand(Frame* frame, const wxString& text)
    {
        if (text.empty() || text == "TRUE" || text == "FALSE" || IsNumericConstant(text))
            return;
        frame->guards.push_back(text);
    }
    void NoteOperator(Frame* frame)
    {
        if (operatorFlag)
            frame->operatorMark = true;
        operatorFlag = false;
    }
    void FlushPending(Frame* frame, int depth, Rule rule)
    {
        if (operatorFlag || (rule == RULE_B && !frame->parent))
            for (const wxString& o : recent)
                AddGuardOperand(frame, o);
        frame->text += pending;
        frame->depth = depth;
        pending.clear();
        recent.clear();
        NoteOperator(frame);
    }
    Frame* CloseFrame(Frame* frame, int& counter)
    {
        if (operatorFlag)
            for (const wxString& o : recent)
                AddGuardOperand(frame, o);
        recent.clear();
        NoteOperator(frame);
        frame->depth = counter;
        frame->text += pending;
        pending.clear();
        if (frame->parent)
        {
            counter = frame->parent->depth;
            return frame->parent;
        }
        return frame;
    }
    Frame* AddChildFrame(Frame* frame, const wxString& name)
    {
        if (!check)
            return frame;
        frame->children.emplace_back(new Frame());
        Frame* child = frame->children.back().get();
        child->target = name;
        child->parent = frame;
        return child;
    }
    Frame* OpenSubvalue(Frame* frame, int depth)
    {
        if (!check)
        {
            frame->text += pending;
            pending.clear();
            return frame;
        }
        const wxString name = wxString::Format("subval%d", subvalues);
        if (operatorFlag)
        {
            for (const wxString& o : recent)
                AddGuardOperand(frame, o);
            AddGuardOperand(frame, name);
        }
        recent.clear();
        NoteOperator(frame);
        ++subvalues;
        frame->text += pending;
        frame->text += name;
        frame->depth = depth;
        pending.clear();
        return AddChildFrame(frame, name);
    }
    Frame* ReferenceSubvalue(Frame* frame)
    {
        if (!check)
            return frame;
        const wxString name = wxString::Format("subval%d", subvalues++);
        frame->text += name;
        return AddChildFrame(frame, name);
    }

    wxString Next(bool terms)
    {
        // In a condition, terms only where a comparison operator stands, as
        // validation read them: elsewhere tokens, so numbers such as 8.1e-3
        // and the arguments of calls come out whole and split as checked.
        if (terms)
        {
            int at = position;
            zemCustomCalcValidation::SkipWhiteSpace(formula, at);
            const wxUniChar c = at >= 0 ? formula[size_t(at)] : wxUniChar(' ');
            terms = c == '<' || c == '>' || c == '=' || c == '!';
        }
        wxString token = terms ? v.GetNextTerm(formula, position, false) : v.GetNextToken(formula, position, false, true);
        // "-B1" and "-SUM" stand where validation read the minus as an
        // operator; the name is read again as a token of its own.
        if (token.length() > 1 && token[0] == '-')
        {
            const wxString rest = token.Mid(1);
            zemCustomCalcValidation probe(nullptr);
            const int ref = probe.ParseCellReference(rest);
            if ((ref == SINGLE_CELL || ref == CELL_RANGE || FindFunction(rest) >= 0) && position >= 0)
            {
                position -= int(rest.length());
                token = "-";
            }
        }
        return token;
    }
    wxString Peek()
    {
        int copy = position;
        return v.GetNextToken(formula, copy, false, true);
    }
    void ScanConditionGroups();
    void Cells(const wxString& token, bool single);
    void Quote();
    void ClosingBracket();
    void FunctionWithValue(const wxString& name);
    void FunctionWithoutValue(const wxString& name);
    void Comparison(const wxString& token, bool comparisonAllowed);
    wxString Assemble();

    zemCustomCalcValidation& v;
    const zemCustomCalcCell& cell;
    wxString formula;
    int position = 0;
    wxString self;
    bool check;
    uint32_t allowed = GEN_ALLOWED;
    wxString pending;
    std::vector<wxString> recent;
    bool operatorFlag = false;
    int counter = 0;
    int subvalues = 1;
    std::vector<std::unique_ptr<Frame>> tops; // finished ones first, the current last
    Frame* current = nullptr;
    bool first = true;
    bool ifSeen = false, elseSeen = false, elseIfPending = false, inCondition = false;
    size_t clauseIndex = 0;
    int openedInClause = 0;
    std::vector<int> groups;
    std::vector<wxString> cellNames; // every single cell written
};

void zemCustomCalcValidation::CodeGen::Cells(const wxString& token, bool single)
{
    v.m_references.clear();
    v.ParseCellReference(token);
    for (const zemCustomCalcRange& r : v.m_references)
        for (int column = r.firstColumn; column <= r.lastColumn; ++column)
            for (int row = r.firstRow; row <= r.lastRow; ++row)
            {
                const wxString name = v.CellTarget(row, column);
                pending += name + (row == r.lastRow && column == r.lastColumn ? " " : ", ");
                if (single)
                    recent.push_back(name);
                cellNames.push_back(name);
            }
}

void zemCustomCalcValidation::CodeGen::Quote()
{
    const int start = position;
    int end = -1;
    for (;;)
    {
        const wxString token = v.GetNextToken(formula, position, false, true);
        if (token.empty())
            break;
        if (token == "\"")
        {
            end = position - 1;
            break;
        }
    }
    const wxString text =
        start < 0 ? wxString() : formula.Mid(size_t(start), end < 0 ? wxString::npos : size_t(end - start));
    pending += LuaStringLiteral(text);
}

void zemCustomCalcValidation::CodeGen::ClosingBracket()
{
    const int d = current->depth + counter - 1;
    if (d >= 0)
    {
        if (operatorFlag && counter == 0)
        {
            int scratch = 0;
            current = CloseFrame(ReferenceSubvalue(current), scratch);
        }
        pending += ")";
        if (d > 0)
        {
            --counter;
            if (current->depth + counter == 0)
                current = CloseFrame(current, counter);
        }
        else
        {
            FlushPending(current, d, RULE_B);
            counter = 0;
        }
        return;
    }
    if (operatorFlag && counter == 1)
    {
        pending += ")";
        counter = 0;
        current = CloseFrame(ReferenceSubvalue(current), counter);
        return;
    }
    while (current->parent)
    {
        int saved = counter;
        current = CloseFrame(current, counter);
        counter = saved;
        if (current->depth + counter - 1 >= 0)
            break;
    }
    pending += ")";
    --counter;
}

void zemCustomCalcValidation::CodeGen::FunctionWithValue(const wxString& name)
{
    if (name == "GETIDVAL" || name == "ISALARMSET" || name == "LOOKUP" || name == "INTPOL")
    {
        const wxString text = name == "GETIDVAL"     ? v.GenerateIdValue(formula, position)
                              : name == "ISALARMSET" ? v.GenerateAlarmState(formula, position)
                              : name == "LOOKUP"     ? v.GenerateLookupCall(formula, position)
                                                     : v.GenerateInterpolationCall(formula, position);
        if (operatorFlag)
            current = OpenSubvalue(current, counter);
        pending += text;
        recent.push_back(text);
        return;
    }
    if (name == "COLINDX")
    {
        const wxString text = v.GenerateColumnIndex(formula, position);
        pending += text;
        recent.push_back(text);
        return;
    }
    v.GetNextToken(formula, position, false, true); // "("
    const wxString head = "CCALC." + name + "(";
    if (operatorFlag)
    {
        if (current->parent)
            current = ReferenceSubvalue(current);
        current = OpenSubvalue(current, current->depth + counter);
        current->depth = 1;
        counter = 0;
        current->text += head;
        return;
    }
    const int before = counter;
    pending += head;
    recent.push_back(head);
    FlushPending(current, current->depth + counter, RULE_A);
    counter = before + 1;
}

void zemCustomCalcValidation::CodeGen::FunctionWithoutValue(const wxString& name)
{
    if (name == "SETCELLBGCOL" || name == "SETCELLTXTCOL")
        pending += v.GenerateCellColourCall(formula, position, name);
    else if (name == "SETALARM")
        pending += v.GenerateSetAlarmCall(formula, position);
    else if (name == "SETRWBUFCELL")
        pending += v.GenerateRWBufferCellCall(formula, position);
    else if (name == "DEBUGCELL")
        pending += v.GenerateDebugCellCall(formula, position);
    else if (name == "SETIDVAL")
    {
        ++counter;
        v.GetNextToken(formula, position, false, true); // "("
        const wxString id = v.GetNextToken(formula, position, false, true);
        v.GetNextToken(formula, position, false, true); // ","
        uint16_t idNumber = 0, element = 0;
        v.ResolveId(id, idNumber, element);
        current->text += pending;
        pending.clear();
        current->text += "CCALC." + name + "(" + wxString::Format("%d,%d,", idNumber, element);
        current->depth = counter;
        FlushPending(current, counter, RULE_B);
        current = OpenSubvalue(current, counter);
        counter = 0;
        current->depth = 0;
    }
    else
    {
        // SEND_AUDIT_MSG, TRIGGER_LOG_EVENT, TRIGGER_CCALC: the quoted
        // argument and the ")" pass through the token loop.
        v.GetNextToken(formula, position, false, true); // "("
        current->text += pending;
        pending.clear();
        current->text += "CCALC." + name + "( ";
    }
}

void zemCustomCalcValidation::CodeGen::Comparison(const wxString& token, bool comparisonAllowed)
{
    if (operatorFlag && !current->parent)
        current = ReferenceSubvalue(current);
    while (current->parent)
    {
        current = CloseFrame(current, counter);
        counter = 0;
    }
    ++clauseIndex;
    openedInClause = 0;
    if (comparisonAllowed)
        allowed &= ~CCT_COMPARISON;
    allowed |= CCT_ASSIGNMENT;
    pending += token == "=" ? wxString("==") : token == "!=" ? wxString("~=") : token;
    FlushPending(current, current->depth + counter, RULE_A);
    counter = 0;
}

void zemCustomCalcValidation::CodeGen::ScanConditionGroups()
{
    groups.clear();
    int scan = position;
    uint32_t kinds = 0x120B;
    int a = 0, b = 0, depth = 0;
    bool beforeFirst = true, hadComparison = false;
    wxString message;
    auto record = [&] {
        groups.push_back(std::max(0, a + b));
        a = b = 0;
    };
    for (int guard = 0; guard <= int(formula.length()) + 1; ++guard)
    {
        const bool minus = (kinds & CCT_OPERATOR) != 0;
        const wxString token = (kinds & CCT_COMPARISON) ? v.GetNextTerm(formula, scan, minus)
                                                        : v.GetNextToken(formula, scan, minus, true);
        if (token.empty())
            break;
        const uint32_t kind = v.CheckToken(token, kinds, message);
        const uint32_t close = depth > 0 ? CCT_CLOSE : 0;
        if (kind == CCT_AND_OR)
        {
            record();
            beforeFirst = true;
            hadComparison = false;
            kinds = 0x120B;
        }
        else if (kind == CCT_OPEN)
        {
            if (beforeFirst)
                ++a;
            else
                ++b;
            ++depth;
            kinds = 0x101B;
        }
        else if (kind == CCT_CLOSE)
        {
            --b;
            --depth;
            if (depth > 0)
                kinds |= CCT_CLOSE;
        }
        else if (kind == CCT_NUMBER || kind == CCT_SINGLE_CELL)
        {
            beforeFirst = false;
            kinds = (hadComparison ? 0x8120 : 0xA0) | close;
        }
        else if (kind == CCT_FUNCTION_VALUE)
        {
            beforeFirst = false;
            // Skip the call: every bracket character counts, quoted ones too.
            int open = 0;
            const int n = int(formula.length());
            while (scan >= 0 && scan < n)
            {
                const wxUniChar c = formula[size_t(scan++)];
                if (c == '(')
                    ++open;
                else if (c == ')' && --open <= 0)
                    break;
            }
            kinds = (hadComparison ? 0x8128 : 0xA8) | close;
        }
        else if (kind == CCT_OPERATOR)
        {
            beforeFirst = false;
            kinds = 0x100B;
        }
        else if (kind == CCT_NOT || kind == CCT_ASSIGNMENT)
            kinds = 0x100B;
        else if (kind == CCT_COMPARISON)
        {
            record();
            beforeFirst = true;
            hadComparison = true;
            kinds = 0x100B;
        }
        else if (kind == CCT_THEN)
        {
            record();
            break;
        }
        else
            break;
    }
}

wxString zemCustomCalcValidation::CodeGen::Run()
{
    formula = cell.text;
    position = 0;
    do
    {
        const bool comparisonAllowed = (allowed & CCT_COMPARISON) != 0;
        const wxString token = Next(comparisonAllowed);
        wxString message;
        const uint32_t kind = token.empty() ? 0 : v.CheckToken(token, allowed, message);
        switch (kind)
        {
        case 0:
            if (token == "\"")
            {
                pending.Trim(true);
                pending += "\"";
            }
            else
                pending += token + " ";
            break;
        case CCT_NUMBER:
            if (first)
            {
                pending += self + " = " + token;
                current->target = self;
            }
            else
                pending += token;
            recent.push_back(token);
            break;
        case CCT_SINGLE_CELL:
        case CCT_CELL_RANGE:
            Cells(token, kind == CCT_SINGLE_CELL);
            break;
        case CCT_OPEN:
            if (!inCondition)
            {
                pending += "(";
                ++counter;
            }
            else
            {
                const int g = clauseIndex < groups.size() ? groups[clauseIndex] : 0;
                if (openedInClause < g)
                {
                    pending += "(";
                    ++counter;
                    ++openedInClause;
                    FlushPending(current, counter, RULE_B);
                }
                else if (openedInClause == g)
                {
                    current = openedInClause == 0 ? OpenSubvalue(current, counter) : ReferenceSubvalue(current);
                    pending += "(";
                    ++counter;
                    ++openedInClause;
                }
                else
                {
                    pending += "(";
                    ++counter;
                }
            }
            break;
        case CCT_CLOSE:
            ClosingBracket();
            break;
        case CCT_OPERATOR:
            pending += token;
            operatorFlag = true;
            break;
        case CCT_SEMICOLON:
        case CCT_COMMA:
            if (operatorFlag)
            {
                current = CloseFrame(ReferenceSubvalue(current), counter);
                counter = 0;
                pending += ", ";
                FlushPending(current, current->depth, RULE_B);
            }
            else
            {
                pending += ", ";
                FlushPending(current, current->depth + counter, RULE_B);
                counter = 0;
            }
            break;
        case CCT_COMPARISON:
            Comparison(token, comparisonAllowed);
            break;
        case CCT_AND_OR:
            if (operatorFlag)
                current = CloseFrame(ReferenceSubvalue(current), counter);
            ++clauseIndex;
            openedInClause = 0;
            allowed &= ~CCT_ASSIGNMENT;
            allowed |= CCT_COMPARISON;
            pending += token == "AND" ? " and " : " or ";
            FlushPending(current, current->depth + counter, RULE_A);
            counter = 0;
            break;
        case CCT_NOT:
            pending += " not ";
            FlushPending(current, current->depth + counter, RULE_A);
            counter = 0;
            break;
        case CCT_IF:
            ifSeen = inCondition = true;
            clauseIndex = 0;
            counter = 0;
            if (elseIfPending)
                elseIfPending = false;
            else
            {
                tops.emplace_back(new Frame());
                current = tops.back().get();
            }
            pending += "if ";
            ScanConditionGroups();
            openedInClause = 0;
            allowed &= ~CCT_ASSIGNMENT;
            allowed |= CCT_COMPARISON;
            break;
        case CCT_THEN:
            if (operatorFlag)
                current = CloseFrame(ReferenceSubvalue(current), counter);
            while (current->parent)
                current = CloseFrame(current, counter);
            inCondition = false;
            if (comparisonAllowed)
                allowed &= ~CCT_COMPARISON;
            allowed |= CCT_ASSIGNMENT;
            pending += " then\n\t";
            FlushPending(current, current->depth + counter, RULE_A);
            counter = 0;
            break;
        case CCT_ELSE:
            while (current->parent)
                current = CloseFrame(current, counter);
            if (Peek() == "IF")
            {
                pending += "\n  else";
                elseIfPending = true;
            }
            else
            {
                pending += "\n  else\n";
                elseSeen = true;
                counter = 0;
                pending += "\t";
            }
            break;
        case CCT_FUNCTION_VALUE:
            FunctionWithValue(token);
            break;
        case CCT_FUNCTION_NO_VALUE:
            FunctionWithoutValue(token);
            break;
        case CCT_QUOTE:
            Quote();
            break;
        case CCT_ASSIGNMENT:
            pending += self + " = ";
            current->target = self;
            break;
        default:
            pending += token + " ";
            break;
        }
        first = false;
    } while (position != END);

    if (ifSeen)
    {
        if (!elseSeen)
            pending += "\n  else\n    " + self + " = 1e38";
        pending += "\n  end";
    }
    current = CloseFrame(current, counter);
    if (!check)
        return tops.back()->text + "\n";
    return Assemble() + "\n";
}

wxString zemCustomCalcValidation::CodeGen::Assemble()
{
    // Each frame after its children, depth first, without recursion.
    wxString out;
    auto write = [&out](const Frame& f, bool top) {
        const bool guarded = !f.guards.empty();
        if (guarded)
        {
            out += "if CCALC.HasInvalidVal(";
            for (size_t i = 0; i < f.guards.size(); ++i)
                out += (i ? "," : "") + f.guards[i];
            out += ") then\n\t" + f.target + " = 1e38\nelse\n\t";
        }
        out += top ? f.text + "\n" : f.target + " = " + f.text + "\n";
        if (guarded)
            out += "end\n";
    };
    for (const auto& top : tops)
    {
        std::vector<std::pair<const Frame*, size_t>> stack{{top.get(), 0}};
        while (!stack.empty())
        {
            auto& [frame, next] = stack.back();
            if (next < frame->children.size())
            {
                const Frame* child = frame->children[next++].get();
                stack.emplace_back(child, 0);
                continue;
            }
            write(*frame, frame == top.get());
            stack.pop_back();
        }
    }
    return out;
}

bool zemCustomCalcValidation::StatementLoads(const wxString& statement)
{
    if (!m_lua)
        m_lua = luaL_newstate();
    if (!m_lua)
        return true;
    const std::string chunk = "local cc_tab, cc_idval, cc_alarmval\n" + std::string(statement.utf8_str());
    const bool loads = luaL_loadbuffer(m_lua, chunk.data(), chunk.size(), "statement") == 0;
    lua_settop(m_lua, 0);
    return loads;
}

wxString zemCustomCalcValidation::GenerateCellCode(const zemCustomCalcCell& cell, const zemCustomCalcSheet& sheet)
{
    if (cell.kind == zemCustomCalcCell::KIND_LOG_DATA || cell.kind == zemCustomCalcCell::KIND_RW_BUFFER)
        return wxString();
    m_checkInvalidValues = sheet.GetCheckInvalidValues();
    m_genSheet = &sheet;
    // The emulated lists must count each statement once, whichever form it takes.
    const size_t ids = m_testMode ? m_testMode->EmulatedIds().size() : 0;
    const size_t alarms = m_testMode ? m_testMode->EmulatedAlarms().size() : 0;
    std::vector<int32_t> idCounts;
    std::vector<uint32_t> alarmCounts;
    if (m_testMode)
    {
        for (const zemCustomCalcEmuId& id : m_testMode->EmulatedIds())
            idCounts.push_back(id.referenceCount);
        for (const zemCustomCalcEmuAlarm& alarm : m_testMode->EmulatedAlarms())
            alarmCounts.push_back(alarm.referenceCount);
    }
    CodeGen guarded(*this, cell, m_checkInvalidValues);
    wxString text = guarded.Run();
    if (m_checkInvalidValues && !StatementLoads(text))
    {
        // Some shapes (an operator behind a call inside an argument list)
        // do not fit the guarded frames: the plain statement under one
        // guard over every cell it reads computes the same, and loads.
        if (m_testMode)
        {
            m_testMode->EmulatedIds().resize(ids);
            m_testMode->EmulatedAlarms().resize(alarms);
            for (size_t i = 0; i < ids; ++i)
                m_testMode->EmulatedIds()[i].referenceCount = idCounts[i];
            for (size_t i = 0; i < alarms; ++i)
                m_testMode->EmulatedAlarms()[i].referenceCount = alarmCounts[i];
        }
        CodeGen plain(*this, cell, false);
        const wxString statement = plain.Run();
        const wxString target = plain.GetTarget();
        if (target.empty() || plain.GetCellNames().empty())
            text = statement + "\n";
        else
        {
            text = "if CCALC.HasInvalidVal(";
            for (size_t i = 0; i < plain.GetCellNames().size(); ++i)
                text += (i ? "," : "") + plain.GetCellNames()[i];
            text += ") then\n\t" + target + " = 1e38\nelse\n\t" + statement + "end\n\n";
        }
    }
    m_genSheet = nullptr;
    return text;
}
