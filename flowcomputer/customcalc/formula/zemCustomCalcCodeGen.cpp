// The statement generator: the Lua text of one compiled cell, with its
// optional invalid-value guards.
#include "customcalc/formula/zemCustomCalcCodeGen.h"

#include <algorithm>
#include <cwchar>
#include <set>
#include <string>
#include <vector>

#include "customcalc/formula/zemCustomCalcFunctionTable.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "ids/zemFCIdManager.h"
#include "unit/zemFlowComputer.h"

namespace
{
// The kinds the token loop reads; comparisons only where a condition
// allows them, and "=" as an assignment elsewhere.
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

// Two minus signs side by side start a Lua comment ("A1 - -5" would read
// as A1): outside string literals a blank goes between them.
void SeparateMinusSigns(wxString& statement)
{
    // Without two signs side by side there is nothing to separate.
    const wchar_t* const end = statement.wx_str() + statement.length();
    const wchar_t* sign = statement.wx_str();
    while ((sign = std::wmemchr(sign, L'-', size_t(end - sign))) && sign + 1 < end && sign[1] != '-')
        ++sign;
    if (!sign || sign + 1 >= end)
        return;
    const wxString text = statement;
    wxString& out = statement;
    out.clear();
    out.reserve(text.length());
    bool inString = false;
    wxUniChar previous = ' ';
    for (size_t i = 0; i < text.length(); ++i)
    {
        const wxUniChar c = text[i];
        if (inString)
        {
            if (c == '\\' && i + 1 < text.length())
            {
                out += c;
                out += text[++i];
                previous = ' ';
                continue;
            }
            if (c == '"')
                inString = false;
        }
        else if (c == '"')
            inString = true;
        else if (c == '-' && previous == '-')
            out += ' ';
        out += c;
        previous = c;
    }
}

// prefix, the number, suffix appended to out: the names of cells, values
// and temporaries come by the thousand, and the general formatter (or a
// string grown piece by piece) costs more than the rest of a statement. The
// name is made back to front in one buffer and appended once.
template <size_t P, size_t S>
void AppendNumbered(wxString& out, const wchar_t (&prefix)[P], long long n, const wchar_t (&suffix)[S])
{
    wchar_t text[P + S + 24];
    wchar_t* const end = text + sizeof text / sizeof text[0];
    wchar_t* p = end - (S - 1);
    std::copy(suffix, suffix + S - 1, p);
    unsigned long long v = n < 0 ? 0ull - (unsigned long long)n : (unsigned long long)n;
    // Two digits a step: a division is most of a digit's cost.
    static constexpr char PAIRS[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                    "8081828384858687888990919293949596979899";
    while (v >= 100)
    {
        const unsigned pair = unsigned(v % 100) * 2;
        v /= 100;
        *--p = wchar_t(PAIRS[pair + 1]);
        *--p = wchar_t(PAIRS[pair]);
    }
    if (v >= 10)
    {
        *--p = wchar_t(PAIRS[v * 2 + 1]);
        *--p = wchar_t(PAIRS[v * 2]);
    }
    else
        *--p = wchar_t(L'0' + v);
    if (n < 0)
        *--p = L'-';
    p -= P - 1;
    std::copy(prefix, prefix + P - 1, p);
    out.append(p, size_t(end - p));
}

template <size_t P, size_t S = 1>
wxString Numbered(const wchar_t (&prefix)[P], long long n, const wchar_t (&suffix)[S] = L"")
{
    wxString out;
    AppendNumbered(out, prefix, n, suffix);
    return out;
}

// "if ", the invalid-value test of the operands and " then\n\t". A call
// passes at most LIST_CALL_DIRECT_VALUES of them, so a long list is tested
// by calls joined with "or".
void AppendGuardTest(wxString& out, const std::vector<wxString>& operands)
{
    out += L"if CCALC.HasInvalidVal(";
    for (size_t i = 0; i < operands.size(); ++i)
    {
        if (i && i % zemCustomCalcCodeGen::LIST_CALL_DIRECT_VALUES == 0)
            out += L") or CCALC.HasInvalidVal(";
        else if (i)
            out += L',';
        out += operands[i];
    }
    out += L") then\n\t";
}

// The value calls whose generators read them to their closing bracket: no
// token of theirs comes back to the token loop.
bool IsWholeValueCall(const wxString& name)
{
    using V = zemCustomCalcTokenReader;
    return V::IsToken(name, L"GETIDVAL") || V::IsToken(name, L"ISALARMSET") || V::IsToken(name, L"COLINDX");
}

// The calls whose value argument comes first and whose range (and label)
// the generator writes: their first separator ends the value.
bool IsRangeCall(const wxString& name)
{
    using V = zemCustomCalcTokenReader;
    return V::IsToken(name, L"LOOKUP") || V::IsToken(name, L"INTPOL");
}

} // namespace

zemCustomCalcCodeGen::zemCustomCalcCodeGen(zemCustomCalcTestMode* testMode) : m_testMode(testMode) {}

void zemCustomCalcCodeGen::Open(Node::Kind kind, int nestingAt)
{
    if (!m_check)
        return;
    Node node;
    node.kind = kind;
    node.afterOperator = m_afterOperator;
    node.parent = m_open.empty() ? -1 : m_open.back();
    node.nesting = nestingAt;
    node.start = At();
    m_open.push_back(int(m_nodes.size()));
    m_nodes.push_back(node);
}

void zemCustomCalcCodeGen::Close()
{
    if (!m_check || m_open.empty())
        return;
    m_nodes[size_t(m_open.back())].end = At();
    m_open.pop_back();
}

zemCustomCalcCodeGen::Node* zemCustomCalcCodeGen::Innermost(Node::Kind kind)
{
    if (m_open.empty() || m_nodes[size_t(m_open.back())].kind != kind)
        return nullptr;
    return &m_nodes[size_t(m_open.back())];
}

void zemCustomCalcCodeGen::NoteInvalidNumber(const wxString& number)
{
    double value = 0;
    if (m_check && number.ToCDouble(&value) && value == 1e38)
        m_cells.push_back({At(), number, Innermost(), true});
}

void zemCustomCalcCodeGen::NoteUnreadToken(const wxString& token)
{
    if (!m_unreadSeen)
        m_unread = token;
    m_unreadSeen = true;
}

void zemCustomCalcCodeGen::Next(bool terms)
{
    if (terms && m_calls.empty() && GetReaderState())
        m_token = ReadTerm(*m_formula, m_position);
    else
        ReadToken(*m_formula, m_position, m_token);
}

wxString zemCustomCalcCodeGen::Peek()
{
    int copy = m_position;
    const bool state = GetReaderState();
    const wxString next = ReadToken(*m_formula, copy);
    SetReaderState(state);
    return next;
}

void zemCustomCalcCodeGen::OpenSide()
{
    if (m_inCondition && m_side < 0 && m_check)
    {
        m_side = int(m_nodes.size());
        Open(Node::SIDE);
    }
}

void zemCustomCalcCodeGen::CloseSide()
{
    if (m_side >= 0)
    {
        while (!m_open.empty() && m_open.back() != m_side)
            Close();
        Close();
        m_side = -1;
    }
}

bool zemCustomCalcCodeGen::IsTokenLoopCall(const zemCustomCalcFunctionDef& def)
{
    return (def.flags & CCF_RETURNS_VALUE) && !IsWholeValueCall(def.name) && !IsRangeCall(def.name);
}

wxString zemCustomCalcCodeGen::LuaStringLiteral(const wxString& text)
{
    wxString out = L"\"";
    for (wxUniChar c : text)
    {
        const wxUint32 v = c.GetValue();
        if (c == '\\')
            out += L"\\\\";
        else if (c == '"')
            out += L"\\\"";
        else if (c == '\n')
            out += L"\\n";
        else if (c == '\r')
            out += L"\\r";
        else if (c == '\t')
            out += L"\\t";
        else if (v < 0x20 || v == 0x7F)
            out += wxString::Format(L"\\%03u", unsigned(v));
        else
            out += c;
    }
    out += L"\"";
    return out;
}

wxString zemCustomCalcCodeGen::CellTarget(int row, int column) const
{
    wxString target;
    AppendCellTarget(target, row, column);
    return target;
}

void zemCustomCalcCodeGen::AppendCellTarget(wxString& out, int row, int column) const
{
    // A cell read costs the interpreter what any other does.
    if (m_loadCheck)
    {
        out += L"cc_tab[1]";
        return;
    }
    const zemCustomCalcCell* cell = m_sheet ? m_sheet->GetCell(row, column) : nullptr;
    // A validated, reference-checked formula names only compiled cells;
    // anything else reads as the invalid value rather than a nil global.
    if (!cell || !cell->inCompiledList)
        out += L"1e38";
    else
        AppendNumbered(out, L"cc_tab[", cell->compiledIndex + 1ll, L"]");
}

void zemCustomCalcCodeGen::ResolveId(const wxString& name, uint16_t& idNumber, uint16_t& element)
{
    idNumber = element = 0;
    zemFCIdManager* ids = m_unit ? m_unit->GetIdManager() : nullptr;
    if (!ids)
        return;
    const zemIdReference ref = ids->GetReferenceByName(name, true);
    idNumber = ref.GetIdNumber();
    element = ref.GetElementIndex();
}

wxString zemCustomCalcCodeGen::ColumnNumberText(const wxString& label)
{
    const int32_t column = ColumnFromLetters(label);
    if (column < 0 || label.empty())
        return L"1e38";
    return Numbered(L"", column + 1ll);
}

uint32_t zemCustomCalcCodeGen::ReadMask(uint16_t idNumber, uint16_t element, bool& unterminated)
{
    const wxString& formula = *m_formula;
    int& position = m_position;
    unterminated = false;
    const wxString token = ReadNext();
    if (IsToken(token, L"\""))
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
    if (IsToken(token, L","))
    {
        // An empty mask slot: the comma behind it is this one.
        position -= 1;
        return 0;
    }
    return IsValue(token) ? AutoBaseUnsigned(token) : 0;
}

wxString zemCustomCalcCodeGen::GenerateIdValue()
{
    ReadNext(); // "("
    const wxString name = ReadNext();
    ReadNext(); // ")"
    zemCustomCalcEmuId record;
    ResolveId(name, record.idNumber, record.element);
    const int index = m_emulate && m_testMode ? m_testMode->AddEmulatedId(record) : 0;
    return Numbered(L"cc_idval[", index, L"] ");
}

bool zemCustomCalcCodeGen::ReadAlarm(uint16_t& idNumber, uint16_t& element, uint32_t& mask)
{
    ReadNext(); // "("
    const wxString name = ReadNext();
    ReadNext(); // ","
    ResolveId(name, idNumber, element);
    bool unterminated = false;
    mask = ReadMask(idNumber, element, unterminated);
    return !unterminated;
}

wxString zemCustomCalcCodeGen::GenerateAlarmState()
{
    uint16_t idNumber = 0, element = 0;
    uint32_t mask = 0;
    if (!ReadAlarm(idNumber, element, mask))
        return L"0 ";
    ReadNext(); // ")"
    const int index = m_emulate && m_testMode ? m_testMode->AddEmulatedAlarm(idNumber, element, mask) : 0;
    return Numbered(L"cc_alarmval[", index, L"] ");
}

wxString zemCustomCalcCodeGen::GenerateColumnIndex()
{
    ReadNext(); // "("
    const wxString label = ReadNext();
    ReadNext(); // ")"
    return ColumnNumberText(label);
}

wxString zemCustomCalcCodeGen::SkipToCallEnd(bool stopAtComma)
{
    int depth = 0;
    for (;;)
    {
        const wxString token = ReadNext();
        if (token.empty() || (IsToken(token, L")") && depth == 0) ||
            (stopAtComma && IsToken(token, L",") && depth == 0))
            return token;
        if (IsToken(token, L"("))
            ++depth;
        else if (IsToken(token, L")"))
            --depth;
    }
}

wxString zemCustomCalcCodeGen::GenerateLookupRange(bool label)
{
    // The check accepts the range in brackets, "(A1:A9)": they are not copied.
    wxString text = ReadNext();
    int brackets = 0;
    while (IsToken(text, L"("))
    {
        ++brackets;
        text = ReadNext();
    }
    m_references.clear();
    zemCustomCalcRange r{-1, -1, -1, -1};
    if (ParseCellReference(text) == CELL_RANGE)
        r = m_references[0];
    // Whatever else stands in those brackets (the check lets a value in)
    // is skipped with them.
    while (brackets > 0 && !text.empty())
    {
        text = ReadNext();
        if (IsToken(text, L"("))
            ++brackets;
        else if (IsToken(text, L")"))
            --brackets;
    }
    if (!label)
    {
        SkipToCallEnd(false);
        return wxString::Format(L"%d,%d,%d,%d)", r.firstColumn + 1, r.firstRow + 1, r.lastColumn + 1, r.lastRow + 1);
    }
    wxString column;
    if (IsToken(SkipToCallEnd(true), L","))
    {
        column = ReadNext();
        SkipToCallEnd(false);
    }
    return wxString::Format(L"%d,%d,%d,%d,%s)", r.firstColumn + 1, r.firstRow + 1, r.lastColumn + 1, r.lastRow + 1,
                            ColumnNumberText(column));
}

bool zemCustomCalcCodeGen::GenerateSetAlarmCall(wxString& head)
{
    uint16_t idNumber = 0, element = 0;
    uint32_t mask = 0;
    if (!ReadAlarm(idNumber, element, mask))
    {
        head = L"0 ";
        return false;
    }
    ReadNext(); // ","
    const int index = m_emulate && m_testMode ? m_testMode->AddEmulatedAlarm(idNumber, element, mask) : 0;
    head = wxString::Format(L"CCALC.SETALARM(%d,%d,cc_alarmval[%d],0x%x,", idNumber, element, index, mask);
    return true;
}

wxString zemCustomCalcCodeGen::GenerateDebugCellCall()
{
    ReadNext(); // "("
    const wxString reference = ReadNext();
    ReadNext(); // ")"
    m_references.clear();
    wxString index = L"1e38";
    if (ParseCellReference(reference) == SINGLE_CELL)
    {
        const zemCustomCalcCell* cell =
            m_sheet ? m_sheet->GetCell(m_references[0].firstRow, m_references[0].firstColumn) : nullptr;
        if (cell && cell->inCompiledList)
            index = Numbered(L"", cell->compiledIndex + 1ll, L" ");
    }
    return L"CCALC.DEBUGCELL(" + LuaStringLiteral(reference) + L", " + index + L")";
}

void zemCustomCalcCodeGen::Cells(const zemCustomCalcRange& r, bool single)
{
    for (int column = r.firstColumn; column <= r.lastColumn; ++column)
        for (int row = r.firstRow; row <= r.lastRow; ++row)
        {
            // The cells of a range are never guard operands: the list
            // calls that take ranges skip invalid values themselves.
            if (single && m_check)
                m_cells.push_back({At(), CellTarget(row, column), Innermost()});
            AppendCellTarget(m_pending, row, column);
            if (row == r.lastRow && column == r.lastColumn)
                m_pending += L' ';
            else
                zemAppendShort(m_pending, L", ");
        }
}

void zemCustomCalcCodeGen::Quote()
{
    const wxString& formula = *m_formula;
    int& position = m_position;
    const int start = position;
    int end = -1;
    for (;;)
    {
        const wxString token = GetNextToken(formula, position, false, true);
        if (token.empty())
            break;
        if (IsToken(token, L"\""))
        {
            end = position - 1;
            break;
        }
    }
    const wxString quoted =
        start < 0 ? wxString() : formula.Mid(size_t(start), end < 0 ? wxString::npos : size_t(end - start));
    m_pending += LuaStringLiteral(quoted);
    SetReaderState(false);
}

void zemCustomCalcCodeGen::OpeningBracket()
{
    ++m_nesting;
    if (m_inCondition)
    {
        // Brackets around the clauses of a condition belong to no side; the
        // first one past them opens the side it starts.
        const int g = m_clauseIndex < m_groups.size() ? m_groups[m_clauseIndex] : 0;
        if (m_side >= 0)
        {
            if (Innermost(Node::SIDE))
                ++m_nodes[size_t(m_side)].nesting;
        }
        else if (m_openedInClause < g)
        {
            ++m_openedInClause;
            m_pending += L'(';
            Flush();
            return;
        }
        else
        {
            ++m_openedInClause;
            OpenSide();
            if (m_side >= 0)
                m_nodes[size_t(m_side)].nesting = 1;
        }
    }
    m_pending += L'(';
}

void zemCustomCalcCodeGen::ClosingBracket()
{
    --m_nesting;
    const bool table = !m_tableCloses.empty() && m_tableCloses.back() == m_nesting;
    if (table)
        m_tableCloses.pop_back();
    if (!m_calls.empty() && m_calls.back() == m_nesting)
        m_calls.pop_back();
    if (!m_tightCalls.empty() && m_tightCalls.back() == m_nesting)
        m_tightCalls.pop_back();
    if (!m_rangeCalls.empty() && m_rangeCalls.back().first == m_nesting)
        m_rangeCalls.pop_back();
    const Node* argument = Innermost(Node::ARGUMENT);
    const bool call = argument && m_nodes[size_t(argument->parent)].nesting == m_nesting;
    const Node* value = Innermost(Node::VALUE);
    if (call || (value && value->nesting == m_nesting))
        Close(); // the argument or the value
    else if (m_side >= 0 && Innermost(Node::SIDE) && m_nodes[size_t(m_side)].nesting-- == 0)
        CloseSide(); // a bracket around its clause
    if (table)
        zemAppendShort(m_pending, L"}))");
    else
        m_pending += L')';
    if (call)
        Close();
}

void zemCustomCalcCodeGen::Separator()
{
    // The first separator of a LOOKUP or INTPOL of its own ends its value.
    if (!m_rangeCalls.empty() && m_rangeCalls.back().first == m_nesting - 1)
    {
        FinishRangeCall();
        return;
    }
    const bool argument = Innermost(Node::ARGUMENT) != nullptr;
    if (argument)
        Close();
    if (m_tightCalls.empty())
        zemAppendShort(m_pending, L", ");
    else
        m_pending += L',';
    Flush();
    if (argument)
        Open(Node::ARGUMENT);
}

void zemCustomCalcCodeGen::FinishRangeCall()
{
    const bool label = m_rangeCalls.back().second;
    m_rangeCalls.pop_back();
    m_calls.pop_back();
    m_tightCalls.pop_back();
    --m_nesting;
    if (Innermost(Node::ARGUMENT))
        Close();
    m_pending += L',';
    m_pending += GenerateLookupRange(label);
    if (Innermost(Node::CALL))
        Close();
    m_valueEnded = true;
}

void zemCustomCalcCodeGen::BeginCall(Node::Role role, bool tight)
{
    m_calls.push_back(m_nesting);
    if (tight)
        m_tightCalls.push_back(m_nesting);
    Open(Node::CALL, m_nesting);
    if (m_check)
    {
        m_nodes.back().role = role;
        m_nodes.back().head = m_nodes.back().start;
    }
    ++m_nesting;
    Flush();
}

void zemCustomCalcCodeGen::FunctionWithValue(const wxString& name)
{
    const wxString& formula = *m_formula;
    int& position = m_position;
    if (IsToken(name, L"COLINDX"))
    {
        const wxString column = GenerateColumnIndex();
        NoteInvalidNumber(column);
        m_pending += column;
        return;
    }
    if (IsWholeValueCall(name))
    {
        Open(Node::CALL);
        m_pending += IsToken(name, L"GETIDVAL") ? GenerateIdValue() : GenerateAlarmState();
        Close();
        return;
    }
    // A list call over many cells passes them through a table.
    const int function = FindFunction(name);
    const uint32_t flags = function >= 0 ? zemCustomCalcFunctionTable::Get()[function].flags : 0;
    const bool table = (flags & CCF_SIG_LIST) && CallValuesExceed(formula, position, LIST_CALL_DIRECT_VALUES);
    ReadNext(); // "("
    if (table)
        m_tableCloses.push_back(m_nesting);
    // LOOKUP and INTPOL: the value is written tight, the range (and label)
    // behind it by their own generator.
    const bool range = IsRangeCall(name);
    if (range)
        m_rangeCalls.emplace_back(m_nesting, IsToken(name, L"INTPOL"));
    // What the call's value is to the check (ABS gives the invalid value
    // for -1e38 too).
    const Node::Role role = !m_check                                             ? Node::OTHER
                            : (flags & CCF_SIG_LIST)                             ? Node::LIST
                            : IsToken(name, L"RND")                              ? Node::RANDOM
                            : (flags & CCF_SIG_VALUE) && !IsToken(name, L"ABS")  ? Node::ONE_VALUE
                            : (flags & (CCF_SIG_LOGICCHK | CCF_SIG_LOGICCHKADV)) ? Node::CHOICE
                                                                                 : Node::OTHER;
    BeginCall(role, range);
    // The call's head is written where it goes, not made as a text first.
    zemAppendShort(m_text, L"CCALC.");
    zemAppendShort(m_text, name);
    if (table)
        zemAppendShort(m_text, L"(unpack({");
    else
        m_text += L'(';
    Open(Node::ARGUMENT);
}

void zemCustomCalcCodeGen::FunctionWithoutValue(const wxString& name)
{
    // The values these take pass through the token loop, as every value a
    // formula computes does, written tight.
    if (IsToken(name, L"SETCELLBGCOL") || IsToken(name, L"SETCELLTXTCOL") || IsToken(name, L"SETRWBUFCELL"))
    {
        ReadNext(); // "("
        BeginCall(Node::OTHER, true);
        zemAppendShort(m_text, L"CCALC.");
        zemAppendShort(m_text, name);
        m_text += L'(';
        Open(Node::ARGUMENT);
    }
    else if (IsToken(name, L"SETALARM"))
    {
        wxString head;
        if (GenerateSetAlarmCall(head))
        {
            BeginCall(Node::OTHER, true);
            m_text += head;
            Open(Node::ARGUMENT);
        }
        else
            m_pending += head;
    }
    else if (IsToken(name, L"DEBUGCELL"))
        m_pending += GenerateDebugCellCall();
    else if (IsToken(name, L"SETIDVAL"))
    {
        ReadNext(); // "("
        const wxString id = ReadNext();
        ReadNext(); // ","
        uint16_t idNumber = 0, element = 0;
        ResolveId(id, idNumber, element);
        Flush();
        const size_t head = m_text.length();
        m_text += L"CCALC." + name + L"(" + wxString::Format(L"%d,%d,", idNumber, element);
        // The value always has a temporary of its own.
        Open(Node::VALUE, m_nesting++);
        if (m_check)
            m_nodes.back().head = head;
    }
    else
    {
        // SEND_AUDIT_MSG, TRIGGER_LOG_EVENT, TRIGGER_CCALC: the quoted
        // argument and the ")" pass through the token loop.
        ++m_nesting;
        ReadNext(); // "("
        Flush();
        m_text += L"CCALC." + name + L"( ";
    }
}

void zemCustomCalcCodeGen::Comparison(const wxString& token, bool comparisonAllowed)
{
    CloseSide();
    ++m_clauseIndex;
    m_openedInClause = 0;
    if (comparisonAllowed)
        m_allowed &= ~CCT_COMPARISON;
    m_allowed |= CCT_ASSIGNMENT;
    m_pending += IsToken(token, L"=") ? wxString(L"==") : IsToken(token, L"!=") ? wxString(L"~=") : token;
    Flush();
}

void zemCustomCalcCodeGen::SkipCall(int& scan)
{
    // By the tokens validation read: a bracket in a mark-up tag or in a
    // quoted status-bit name is none of the call's.
    const wxString& formula = *m_formula;
    int open = 0;
    wxString inner;
    for (;;)
    {
        ReadToken(formula, scan, inner);
        if (inner.empty())
            break;
        if (IsToken(inner, L"\""))
        {
            const size_t end = scan < 0 ? wxString::npos : formula.find('"', size_t(scan));
            scan = end == wxString::npos ? END : int(end + 1);
        }
        else if (IsToken(inner, L"("))
            ++open;
        else if (IsToken(inner, L")") && --open <= 0)
            break;
    }
}

void zemCustomCalcCodeGen::ScanConditionGroups()
{
    const wxString& formula = *m_formula;
    m_groups.clear();
    int scan = m_position;
    uint32_t kinds = 0x120B;
    int a = 0, b = 0, depth = 0;
    bool beforeFirst = true, hadComparison = false;
    wxString message;
    auto record = [&] {
        m_groups.push_back(std::max(0, a + b));
        a = b = 0;
    };
    // A look-ahead: the reader goes on from the IF afterwards.
    const bool state = GetReaderState();
    struct Restore
    {
        zemCustomCalcCodeGen& generator;
        bool state;
        ~Restore() { generator.SetReaderState(state); }
    } restore{*this, state};
    for (int guard = 0; guard <= int(formula.length()) + 1; ++guard)
    {
        const wxString token = (kinds & CCT_COMPARISON) ? ReadTerm(formula, scan) : ReadToken(formula, scan);
        if (token.empty())
            break;
        const uint32_t kind = CheckToken(token, kinds, message);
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
            SkipCall(scan);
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

void zemCustomCalcCodeGen::Start(const zemCustomCalcCell& cell, const wxString& formula, bool check, wxString* into)
{
    m_formula = &formula;
    m_position = 0;
    m_check = check;
    m_allowed = GEN_ALLOWED;
    m_afterOperator = m_afterOperand = false;
    m_first = true;
    m_ifSeen = m_elseSeen = m_inCondition = false;
    m_clauseIndex = 0;
    m_openedInClause = 0;
    m_nesting = 0;
    m_valueEnded = false;
    m_side = -1;
    m_token.clear();
    m_self.clear();
    m_pending.clear();
    m_text.clear();
    m_nodes.clear();
    m_cells.clear();
    m_groups.clear();
    m_tableCloses.clear();
    m_calls.clear();
    m_tightCalls.clear();
    m_rangeCalls.clear();
    m_open.clear();
    AppendNumbered(m_self, L"cc_tab[", cell.compiledIndex + 1ll, L"]");
    if (into)
    {
        m_text.swap(*into);
        m_text.clear();
    }
    // Room for the usual statement, so it is not grown piece by piece;
    // asked only when the room kept from the cell before is too small
    // (a reserve is a library call even when it has nothing to do).
    const size_t room = 2 * formula.length() + 32;
    if (m_pending.capacity() < room)
        m_pending.reserve(room);
    if (m_text.capacity() < room)
        m_text.reserve(room);
}

void zemCustomCalcCodeGen::Number()
{
    if (m_first)
    {
        m_pending << m_self << L" = ";
        Open(Node::EXPRESSION);
    }
    if (m_check && m_afterOperand && m_token.length() > 1 && m_token[0] == '-')
    {
        // "A1 -5": the sign is the operator Lua reads there.
        NoteOperator();
        NoteInvalidNumber(m_token.Mid(1));
    }
    else
        NoteInvalidNumber(m_token);
    zemAppendShort(m_pending, m_token);
}

void zemCustomCalcCodeGen::Reference(bool single)
{
    // The token check has just parsed the reference: its rectangle is the
    // last of the list, left alone there as a parse of its own would leave it.
    const zemCustomCalcRange r = m_references.back();
    m_references.assign(1, r);
    Cells(r, single);
}

void zemCustomCalcCodeGen::NoteOperator()
{
    if (m_check && !m_open.empty())
        m_nodes[size_t(m_open.back())].hasOperator = true;
}

void zemCustomCalcCodeGen::AndOr()
{
    CloseSide();
    ++m_clauseIndex;
    m_openedInClause = 0;
    m_allowed &= ~CCT_ASSIGNMENT;
    m_allowed |= CCT_COMPARISON;
    m_pending += IsToken(m_token, L"AND") ? L" and " : L" or ";
    Flush();
}

void zemCustomCalcCodeGen::BeginIf()
{
    m_ifSeen = m_inCondition = true;
    m_clauseIndex = 0;
    m_pending += L"if ";
    ScanConditionGroups();
    m_openedInClause = 0;
    m_allowed &= ~CCT_ASSIGNMENT;
    m_allowed |= CCT_COMPARISON;
}

void zemCustomCalcCodeGen::Then(bool comparisonAllowed)
{
    CloseSide();
    m_inCondition = false;
    if (comparisonAllowed)
        m_allowed &= ~CCT_COMPARISON;
    m_allowed |= CCT_ASSIGNMENT;
    m_pending += L" then\n\t";
    Flush();
}

void zemCustomCalcCodeGen::Else()
{
    while (!m_open.empty())
        Close();
    // ELSE IF: the IF that follows writes its own line.
    if (IsToken(Peek(), L"IF"))
        m_pending += L"\n  else";
    else
    {
        m_pending += L"\n  else\n\t";
        m_elseSeen = true;
    }
}

void zemCustomCalcCodeGen::ReadFormula()
{
    SetReaderState(false);
    do
    {
        const bool comparisonAllowed = (m_allowed & CCT_COMPARISON) != 0;
        Next(comparisonAllowed);
        wxString message;
        const uint32_t kind = m_token.empty() ? 0 : CheckToken(m_token, m_allowed, message);
        // In a condition every operand and operator lies in a side.
        constexpr uint32_t outsideSides = CCT_IF | CCT_OPEN | CCT_CLOSE | CCT_AND_OR | CCT_NOT | CCT_COMPARISON |
                                          CCT_THEN | CCT_ELSE | CCT_ASSIGNMENT | CCT_QUOTE;
        if (m_inCondition && !m_token.empty() && !(kind & outsideSides))
            OpenSide();
        switch (kind)
        {
        case 0:
            // Nothing is copied that was not read as a part of the formula;
            // the end of the text, the empty token, is written as a blank.
            if (m_token.empty())
                m_pending += L' ';
            else
                NoteUnreadToken(m_token);
            break;
        case CCT_NUMBER:
            Number();
            break;
        case CCT_SINGLE_CELL:
        case CCT_CELL_RANGE:
            Reference(kind == CCT_SINGLE_CELL);
            break;
        case CCT_OPEN:
            OpeningBracket();
            break;
        case CCT_CLOSE:
            ClosingBracket();
            break;
        case CCT_OPERATOR:
            zemAppendShort(m_pending, m_token);
            NoteOperator();
            break;
        case CCT_SEMICOLON:
        case CCT_COMMA:
            Separator();
            break;
        case CCT_COMPARISON:
            Comparison(m_token, comparisonAllowed);
            break;
        case CCT_AND_OR:
            AndOr();
            break;
        case CCT_NOT:
            m_pending += L" not ";
            Flush();
            break;
        case CCT_IF:
            BeginIf();
            break;
        case CCT_THEN:
            Then(comparisonAllowed);
            break;
        case CCT_ELSE:
            Else();
            break;
        case CCT_FUNCTION_VALUE:
            FunctionWithValue(m_token);
            break;
        case CCT_FUNCTION_NO_VALUE:
            FunctionWithoutValue(m_token);
            break;
        case CCT_QUOTE:
            Quote();
            break;
        case CCT_ASSIGNMENT:
            m_pending += m_self;
            zemAppendShort(m_pending, L" = ");
            Open(Node::EXPRESSION);
            break;
        default:
            NoteUnreadToken(m_token);
            break;
        }
        m_afterOperator = kind == CCT_OPERATOR;
        m_afterOperand = kind == CCT_NUMBER || kind == CCT_SINGLE_CELL || kind == CCT_CLOSE ||
                         (kind == CCT_FUNCTION_VALUE && IsWholeValueCall(m_token)) || m_valueEnded;
        m_valueEnded = false;
        m_first = false;
    } while (m_position != END);
}

void zemCustomCalcCodeGen::Finish(wxString& out)
{
    while (!m_open.empty())
        Close();
    // An IF without ELSE leaves the invalid value where its condition fails.
    if (m_ifSeen)
    {
        if (!m_elseSeen)
            m_pending += L"\n  else\n    " + m_self + L" = 1e38";
        m_pending += L"\n  end";
    }
    Flush();
    if (m_check)
        Assemble(out);
    else
    {
        // Handed over without a copy; the storage takes the old text's room.
        out.swap(m_text);
        m_text.clear();
    }
    out += L'\n';
}

void zemCustomCalcCodeGen::Run(const zemCustomCalcCell& cell, const wxString& formula, bool check, wxString* into,
                               wxString& out)
{
    Start(cell, formula, check, into);
    ReadFormula();
    Finish(out);
}

namespace
{
// The names once each, in the order first named.
std::vector<wxString> Unique(const std::vector<wxString>& names)
{
    std::vector<wxString> out;
    out.reserve(names.size());
    // A few are compared with each other; many go through a set.
    if (names.size() <= 16)
    {
        for (const wxString& name : names)
            if (std::find(out.begin(), out.end(), name) == out.end())
                out.push_back(name);
        return out;
    }
    std::set<wxString> seen;
    for (const wxString& name : names)
        if (seen.insert(name).second)
            out.push_back(name);
    return out;
}
} // namespace

void zemCustomCalcCodeGen::Assemble(wxString& out)
{
    // What the check adds, from the pieces of the plain statement: an
    // arithmetic operator that takes the invalid value gives it, whatever
    // gave it; a call is invalid when an argument that is one cell on its
    // own is (a list call wherever it stands, any other outside IF
    // conditions); comparisons and a value that stands alone take values as
    // they are. A guard tests the operands of a piece's operators, so every
    // value an operator takes is a cell, a number or a temporary: a call
    // there holds its value in a temporary, but for a function of one value
    // that stands first, whose argument the guard tests in its place (the
    // function gives the invalid value for it, and only for it). RND draws
    // in a temporary of its own unless it is the whole value, so the guards
    // skip no draw and the draws keep their order. The arguments of an
    // output call are values as SETIDVAL's is, and it has none to guard.
    // Temporaries of an IF branch are made in the branch, those of an
    // output's values in a branch there when they draw; the others before
    // the statement.
    const size_t n = m_nodes.size();
    if (!m_ifSeen && (n == 0 || (n == 1 && m_nodes[0].kind == Node::EXPRESSION)))
    {
        AssembleWholeValue(out);
        return;
    }
    SortItems();
    PlanGuards();
    NameTemporaries();
    MarkValues();
    CutTemporaries();
    JoinValues(out);
}

void zemCustomCalcCodeGen::AssembleWholeValue(wxString& out)
{
    // A value alone, or an output with no value: nothing to add. Cells and
    // numbers joined by operators: they are the guard.
    const size_t n = m_nodes.size();
    std::vector<wxString> operands;
    if (n == 1 && m_nodes[0].hasOperator)
        for (const Cell& cell : m_cells)
            if (cell.node == 0)
                operands.push_back(cell.name);
    if (operands.empty())
    {
        out.swap(m_text);
        m_text.clear();
        out += L'\n';
        return;
    }
    out.clear();
    AppendGuardTest(out, Unique(operands));
    out << m_self << L" = 1e38\nelse\n\t" << m_text << L"\nend\n";
}

void zemCustomCalcCodeGen::SortItems()
{
    // Each piece's cells and pieces in text order, and its outermost piece:
    // parents come before their pieces.
    const size_t n = m_nodes.size();
    Plan& plan = m_plan;
    plan.items.assign(n, std::vector<Item>());
    for (size_t i = 0; i < n; ++i)
        if (m_nodes[i].parent >= 0)
            plan.items[size_t(m_nodes[i].parent)].push_back({true, i, m_nodes[i].start});
    for (size_t i = 0; i < m_cells.size(); ++i)
        if (m_cells[i].node >= 0)
            plan.items[size_t(m_cells[i].node)].push_back({false, i, m_cells[i].at});
    for (std::vector<Item>& list : plan.items)
        std::stable_sort(list.begin(), list.end(), [](const Item& a, const Item& b) { return a.at < b.at; });
    plan.root.assign(n, 0);
    for (size_t i = 0; i < n; ++i)
        plan.root[i] = m_nodes[i].parent < 0 ? i : plan.root[size_t(m_nodes[i].parent)];
}

bool zemCustomCalcCodeGen::CellsGuardCall(size_t c) const
{
    // A call is invalid when an argument that is one cell on its own is: a
    // list call wherever it stands, any other outside IF conditions, whose
    // comparisons take values as they are. Other calls give the invalid
    // value for an invalid argument themselves; the checks that give one of
    // their values as it is test only some, so the guard tests the rest.
    return m_nodes[c].role == Node::LIST ||
           (m_nodes[c].role == Node::CHOICE && m_nodes[m_plan.root[c]].kind != Node::SIDE);
}

const zemCustomCalcCodeGen::Item* zemCustomCalcCodeGen::SingleCell(size_t argument) const
{
    // The cell an argument is made of, alone (brackets aside).
    const std::vector<Item>& list = m_plan.items[argument];
    if (m_nodes[argument].hasOperator || list.size() != 1 || list[0].node || m_cells[list[0].index].number)
        return nullptr;
    return &list[0];
}

bool zemCustomCalcCodeGen::CallGuarded(size_t c) const
{
    // The check changes the call's value: an invalid cell that is an
    // argument of its own.
    for (const Item& item : m_plan.items[c])
        if (!item.node || (CellsGuardCall(c) && SingleCell(item.index)))
            return true;
    return false;
}

void zemCustomCalcCodeGen::GuardOperands(size_t x, Guard& guard)
{
    // Everything in the piece is an operand of an operator.
    for (const Item& item : m_plan.items[x])
    {
        if (!item.node)
        {
            guard.push_back(item);
            continue;
        }
        const size_t c = item.index;
        if (m_nodes[c].afterOperator || m_nodes[c].role != Node::ONE_VALUE)
        {
            m_plan.temporary[c] = true;
            guard.push_back(item);
            GuardCall(c, m_plan.guards[c]);
        }
        else
            for (const Item& argument : m_plan.items[c])
                if (argument.node)
                    GuardOperands(argument.index, guard);
    }
}

void zemCustomCalcCodeGen::GuardSingle(size_t x, Guard& guard, bool guardable, bool whole)
{
    // A value that stands alone; guardable: its own guard may test for a
    // call in it, else such a call takes a temporary. whole: the value is
    // the whole of a statement, a side or SETIDVAL's value, so RND draws
    // where it stands.
    for (const Item& item : m_plan.items[x])
    {
        if (!item.node)
            continue;
        const size_t c = item.index;
        if ((m_nodes[c].role == Node::RANDOM && !whole) || (!guardable && CallGuarded(c)))
        {
            m_plan.temporary[c] = true;
            GuardCall(c, m_plan.guards[c]);
        }
        else
            GuardCall(c, guard);
    }
}

void zemCustomCalcCodeGen::GuardCall(size_t c, Guard& guard)
{
    // A call's own guard, and its arguments: one with an operator is a
    // temporary, computed first.
    Guard none;
    for (const Item& item : m_plan.items[c])
    {
        if (!item.node)
        {
            guard.push_back(item);
            continue;
        }
        const size_t a = item.index;
        if (m_nodes[a].hasOperator)
        {
            m_plan.temporary[a] = true;
            GuardOperands(a, m_plan.guards[a]);
            continue;
        }
        if (const Item* cell = SingleCell(a))
            if (CellsGuardCall(c))
                guard.push_back(*cell);
        GuardSingle(a, none, false, false);
    }
}

void zemCustomCalcCodeGen::PlanGuards()
{
    // Which pieces take a temporary, and what each guard tests, from each
    // outermost piece down.
    const size_t n = m_nodes.size();
    Plan& plan = m_plan;
    plan.temporary.assign(n, false);
    plan.guards.assign(n, Guard());
    for (size_t i = 0; i < n; ++i)
    {
        if (m_nodes[i].parent >= 0)
            continue;
        Guard none;
        const Node& node = m_nodes[i];
        if (node.kind == Node::CALL)
        {
            GuardCall(i, none);
            continue;
        }
        if (node.kind == Node::VALUE)
            plan.temporary[i] = true;
        else if (node.kind == Node::SIDE)
            plan.temporary[i] = node.hasOperator;
        const bool guardable = node.kind == Node::EXPRESSION || plan.temporary[i];
        if (node.hasOperator)
            GuardOperands(i, plan.guards[i]);
        else
            GuardSingle(i, guardable ? plan.guards[i] : none, guardable, true);
    }
}

void zemCustomCalcCodeGen::NameTemporaries()
{
    const size_t n = m_nodes.size();
    m_plan.names.assign(n, wxString());
    int number = 1;
    for (size_t i = 0; i < n; ++i)
        if (m_plan.temporary[i])
            m_plan.names[i] = Numbered(L"subval", number++);
}

std::vector<wxString> zemCustomCalcCodeGen::GuardText(const Guard& guard) const
{
    std::vector<wxString> texts;
    texts.reserve(guard.size());
    for (const Item& item : guard)
        texts.push_back(item.node ? m_plan.names[item.index] : m_cells[item.index].name);
    return Unique(texts);
}

void zemCustomCalcCodeGen::MarkValues()
{
    // Where each value an IF branch (or the statement) assigns lies: from
    // its target to its end.
    const size_t n = m_nodes.size();
    Plan& plan = m_plan;
    const size_t prefix = m_self.length() + 3; // "cc_tab[%d] = "
    plan.marks.clear();
    plan.host.assign(n, -1);
    plan.draws.assign(n, false);
    for (size_t i = n; i-- > 0;)
    {
        plan.draws[i] = plan.draws[i] || m_nodes[i].role == Node::RANDOM;
        if (m_nodes[i].parent >= 0 && plan.draws[i])
            plan.draws[size_t(m_nodes[i].parent)] = true;
    }
    for (size_t i = 0; i < n; ++i)
    {
        // An output's values are computed before the IF statement, unless
        // they draw: then where its call stands.
        const size_t root = plan.root[i];
        const Node::Kind rootKind = m_nodes[root].kind;
        if (rootKind == Node::EXPRESSION ||
            (m_ifSeen && (rootKind == Node::VALUE || rootKind == Node::CALL) && plan.draws[root]))
            plan.host[i] = int(root);
        if (m_nodes[i].parent < 0 && m_nodes[i].kind == Node::EXPRESSION)
        {
            plan.marks.push_back({m_nodes[i].start >= prefix ? m_nodes[i].start - prefix : 0, i, false});
            plan.marks.push_back({m_nodes[i].end, i, true});
        }
        else if (plan.host[i] == int(i))
            plan.marks.push_back({m_nodes[i].head, i, false});
    }
}

void zemCustomCalcCodeGen::CutTemporaries()
{
    // The plain text once from left to right: each temporary's text goes to
    // its own definition and its name where it stood.
    const size_t n = m_nodes.size();
    Plan& plan = m_plan;
    struct Piece
    {
        size_t node;
        wxString text;
    };
    std::vector<Piece> pieces(1);
    plan.definitions.assign(n, wxString());
    plan.before.clear();
    plan.marked.assign(plan.marks.size(), 0);
    size_t at = 0, nextNode = 0, nextMark = 0;
    const auto copyTo = [&](size_t to) {
        pieces.back().text.append(m_text, at, to - at);
        at = to;
    };
    for (;;)
    {
        while (nextNode < n && !plan.temporary[nextNode])
            ++nextNode;
        const size_t start = nextNode < n ? m_nodes[nextNode].start : wxString::npos;
        const size_t mark = nextMark < plan.marks.size() ? plan.marks[nextMark].at : wxString::npos;
        if (pieces.size() > 1 && m_nodes[pieces.back().node].end <= std::min(start, mark))
        {
            const size_t i = pieces.back().node;
            copyTo(m_nodes[i].end);
            wxString& into = plan.host[i] >= 0 ? plan.definitions[size_t(plan.host[i])] : plan.before;
            if (!plan.guards[i].empty())
            {
                AppendGuardTest(into, GuardText(plan.guards[i]));
                into << plan.names[i] << L" = 1e38\nelse\n\t" << plan.names[i] << L" = " << pieces.back().text
                     << L"\nend\n";
            }
            else
                into << plan.names[i] << L" = " << pieces.back().text << L'\n';
            pieces.pop_back();
            continue;
        }
        if (start == wxString::npos && mark == wxString::npos)
            break;
        if (mark <= start)
        {
            copyTo(mark);
            plan.marked[nextMark++] = pieces.back().text.length();
            continue;
        }
        copyTo(start);
        pieces.back().text += plan.names[nextNode];
        pieces.push_back({nextNode++, wxString()});
    }
    copyTo(m_text.length());
    plan.statement = std::move(pieces[0].text);
}

void zemCustomCalcCodeGen::JoinValues(wxString& out)
{
    // Each value with its temporaries and its guard, the last first so the
    // places marked before it stay where they are.
    Plan& plan = m_plan;
    wxString& statement = plan.statement;
    size_t to = statement.length();
    for (size_t k = plan.marks.size(); k-- > 0;)
    {
        const size_t i = plan.marks[k].root, from = plan.marked[k];
        if (plan.marks[k].end)
        {
            to = from;
            continue;
        }
        if (m_nodes[i].kind != Node::EXPRESSION)
        {
            statement.insert(from, plan.definitions[i]);
            continue;
        }
        wxString value = std::move(plan.definitions[i]);
        if (!plan.guards[i].empty())
        {
            AppendGuardTest(value, GuardText(plan.guards[i]));
            value << m_self << L" = 1e38\nelse\n\t";
            value.append(statement, from, to - from);
            value << L"\nend";
        }
        else
            value.append(statement, from, to - from);
        statement.replace(from, to - from, value);
    }
    out.clear();
    // An IF statement starts on a line of its own.
    if (m_ifSeen)
        out += L'\n';
    out << plan.before << statement << L'\n';
}

void zemCustomCalcCodeGen::Generate(const zemCustomCalcCell& cell, const wxString& formula,
                                    const zemCustomCalcSheet& sheet, wxString& statement)
{
    if (cell.kind == zemCustomCalcCell::KIND_LOG_DATA || cell.kind == zemCustomCalcCell::KIND_RW_BUFFER)
    {
        statement.clear();
        return;
    }
    m_sheet = &sheet;
    m_emulate = true;
    m_loadCheck = false;
    // The formula may be the very text the statement goes to.
    Run(cell, formula, sheet.GetCheckInvalidValues(), &formula == &statement ? nullptr : &statement, statement);
    SeparateMinusSigns(statement);
    m_sheet = nullptr;
}

void zemCustomCalcCodeGen::GenerateForLoadCheck(const zemCustomCalcCell& cell, bool check, wxString& statement)
{
    m_sheet = nullptr;
    m_emulate = false;
    m_loadCheck = true;
    Run(cell, cell.text, check, nullptr, statement);
    SeparateMinusSigns(statement);
    m_loadCheck = false;
}

bool zemCustomCalcCodeGen::ReadsEveryToken(const zemCustomCalcCell& cell, wxString& unread)
{
    // Every formula of a sheet comes here: the statement keeps its room
    // from one to the next.
    m_sheet = nullptr;
    m_emulate = false;
    m_loadCheck = true;
    m_unreadSeen = false;
    Run(cell, cell.text, false, &m_scratch, m_scratch);
    const bool whole = !m_unreadSeen;
    if (!whole)
        unread = m_unread;
    m_unreadSeen = false;
    m_loadCheck = false;
    return whole;
}
