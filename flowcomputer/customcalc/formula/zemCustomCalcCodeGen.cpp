// Statement generation of zemCustomCalcValidation: the Lua text of one
// compiled cell, with its optional invalid-value guards.
#include <algorithm>
#include <cwchar>
#include <functional>
#include <set>
#include <vector>

#include "customcalc/formula/zemCustomCalcFunctionTable.h"
#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcSheet.h"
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
        if (i && i % zemCustomCalcValidation::LIST_CALL_DIRECT_VALUES == 0)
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
    using V = zemCustomCalcValidation;
    return V::IsToken(name, L"GETIDVAL") || V::IsToken(name, L"ISALARMSET") || V::IsToken(name, L"COLINDX");
}

// The calls whose value argument comes first and whose range (and label)
// the generator writes: their first separator ends the value.
bool IsRangeCall(const wxString& name)
{
    using V = zemCustomCalcValidation;
    return V::IsToken(name, L"LOOKUP") || V::IsToken(name, L"INTPOL");
}

} // namespace

bool zemCustomCalcValidation::IsTokenLoopCall(const zemCustomCalcFunctionDef& def)
{
    return (def.flags & CCF_RETURNS_VALUE) && !IsWholeValueCall(def.name) && !IsRangeCall(def.name);
}

wxString zemCustomCalcValidation::LuaStringLiteral(const wxString& text)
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

wxString zemCustomCalcValidation::CellTarget(int row, int column) const
{
    wxString target;
    AppendCellTarget(target, row, column);
    return target;
}

void zemCustomCalcValidation::AppendCellTarget(wxString& out, int row, int column) const
{
    // A cell read costs the interpreter what any other does.
    if (m_loadCheck)
    {
        out += L"cc_tab[1]";
        return;
    }
    const zemCustomCalcCell* cell = m_genSheet ? m_genSheet->GetCell(row, column) : nullptr;
    // A validated, reference-checked formula names only compiled cells;
    // anything else reads as the invalid value rather than a nil global.
    if (!cell || !cell->inCompiledList)
        out += L"1e38";
    else
        AppendNumbered(out, L"cc_tab[", cell->compiledIndex + 1ll, L"]");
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
        return L"1e38";
    return Numbered(L"", column + 1ll);
}

size_t zemCustomCalcValidation::CountCallValues(const wxString& formula, int position)
{
    size_t values = 0;
    int depth = 0;
    bool any = false;
    wxString token;
    for (;;)
    {
        GetNextToken(formula, position, false, true, token);
        if (token.empty())
            break;
        if (IsToken(token, L"("))
            ++depth;
        else if (IsToken(token, L")"))
        {
            if (--depth <= 0)
                break;
        }
        else if (depth == 1 && (IsToken(token, L";") || IsToken(token, L",")))
            ++values, any = false;
        else if (depth == 1 && !any)
        {
            any = true;
            ++values;
            zemCustomCalcRange r;
            if (ParseReference(token, &r) == CELL_RANGE)
            {
                values += size_t(r.lastRow - r.firstRow + 1) * size_t(r.lastColumn - r.firstColumn + 1) - 1;
            }
        }
    }
    return values;
}

bool zemCustomCalcValidation::CallValuesExceed(const wxString& formula, int position, size_t limit)
{
    const size_t n = formula.length();
    const wchar_t* text = formula.wx_str();
    size_t separators = 0;
    for (size_t i = position < 0 ? n : size_t(position); i < n; ++i)
    {
        if (text[i] == ':')
            return CountCallValues(formula, position) > limit;
        if (text[i] == ',' || text[i] == ';')
            ++separators;
    }
    return 2 * separators + 1 > limit && CountCallValues(formula, position) > limit;
}

uint32_t zemCustomCalcValidation::ReadMask(const wxString& formula, int& position, uint16_t idNumber, uint16_t element,
                                           bool& unterminated)
{
    unterminated = false;
    const wxString token = ReadToken(formula, position);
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

wxString zemCustomCalcValidation::GenerateIdValue(const wxString& formula, int& position)
{
    ReadToken(formula, position); // "("
    const wxString name = ReadToken(formula, position);
    ReadToken(formula, position); // ")"
    zemCustomCalcEmuId record;
    ResolveId(name, record.idNumber, record.element);
    const int index = m_testMode ? m_testMode->AddEmulatedId(record) : 0;
    return Numbered(L"cc_idval[", index, L"] ");
}

bool zemCustomCalcValidation::ReadAlarm(const wxString& formula, int& position, uint16_t& idNumber, uint16_t& element,
                                        uint32_t& mask)
{
    ReadToken(formula, position); // "("
    const wxString name = ReadToken(formula, position);
    ReadToken(formula, position); // ","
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
        return L"0 ";
    ReadToken(formula, position); // ")"
    const int index = m_testMode ? m_testMode->AddEmulatedAlarm(idNumber, element, mask) : 0;
    return Numbered(L"cc_alarmval[", index, L"] ");
}

wxString zemCustomCalcValidation::GenerateColumnIndex(const wxString& formula, int& position)
{
    ReadToken(formula, position); // "("
    const wxString label = ReadToken(formula, position);
    ReadToken(formula, position); // ")"
    return ColumnNumberText(label);
}

wxString zemCustomCalcValidation::SkipToCallEnd(const wxString& formula, int& position, bool stopAtComma)
{
    int depth = 0;
    for (;;)
    {
        const wxString token = ReadToken(formula, position);
        if (token.empty() || (IsToken(token, L")") && depth == 0) ||
            (stopAtComma && IsToken(token, L",") && depth == 0))
            return token;
        if (IsToken(token, L"("))
            ++depth;
        else if (IsToken(token, L")"))
            --depth;
    }
}

wxString zemCustomCalcValidation::GenerateLookupRange(const wxString& formula, int& position, bool label)
{
    // The check accepts the range in brackets, "(A1:A9)": they are not copied.
    wxString text = ReadToken(formula, position);
    int brackets = 0;
    while (IsToken(text, L"("))
    {
        ++brackets;
        text = ReadToken(formula, position);
    }
    m_references.clear();
    zemCustomCalcRange r{-1, -1, -1, -1};
    if (ParseCellReference(text) == CELL_RANGE)
        r = m_references[0];
    // Whatever else stands in those brackets (the check lets a value in)
    // is skipped with them.
    while (brackets > 0 && !text.empty())
    {
        text = ReadToken(formula, position);
        if (IsToken(text, L"("))
            ++brackets;
        else if (IsToken(text, L")"))
            --brackets;
    }
    if (!label)
    {
        SkipToCallEnd(formula, position, false);
        return wxString::Format(L"%d,%d,%d,%d)", r.firstColumn + 1, r.firstRow + 1, r.lastColumn + 1, r.lastRow + 1);
    }
    wxString column;
    if (IsToken(SkipToCallEnd(formula, position, true), L","))
    {
        column = ReadToken(formula, position);
        SkipToCallEnd(formula, position, false);
    }
    return wxString::Format(L"%d,%d,%d,%d,%s)", r.firstColumn + 1, r.firstRow + 1, r.lastColumn + 1, r.lastRow + 1,
                            ColumnNumberText(column));
}

bool zemCustomCalcValidation::GenerateSetAlarmCall(const wxString& formula, int& position, wxString& head)
{
    uint16_t idNumber = 0, element = 0;
    uint32_t mask = 0;
    if (!ReadAlarm(formula, position, idNumber, element, mask))
    {
        head = L"0 ";
        return false;
    }
    ReadToken(formula, position); // ","
    const int index = m_testMode ? m_testMode->AddEmulatedAlarm(idNumber, element, mask) : 0;
    head = wxString::Format(L"CCALC.SETALARM(%d,%d,cc_alarmval[%d],0x%x,", idNumber, element, index, mask);
    return true;
}

wxString zemCustomCalcValidation::GenerateDebugCellCall(const wxString& formula, int& position)
{
    ReadToken(formula, position); // "("
    const wxString reference = ReadToken(formula, position);
    ReadToken(formula, position); // ")"
    m_references.clear();
    wxString index = L"1e38";
    if (ParseCellReference(reference) == SINGLE_CELL)
    {
        const zemCustomCalcCell* cell =
            m_genSheet ? m_genSheet->GetCell(m_references[0].firstRow, m_references[0].firstColumn) : nullptr;
        if (cell && cell->inCompiledList)
            index = Numbered(L"", cell->compiledIndex + 1ll, L" ");
    }
    return L"CCALC.DEBUGCELL(" + LuaStringLiteral(reference) + L", " + index + L")";
}

// The buffers statement generation works in. A sheet's statements are made
// one after the other by the thousand: each generator takes the buffers the
// one before it left, so their room is not allocated anew for every cell.
// Only buffers live here, and Reset empties every one: the state of a
// statement is its generator's own and starts afresh with it.
struct zemCustomCalcGenStorage
{
    // A piece of the plain statement that the guarded form may give a
    // temporary: an expression (a cell's value), a call, a call's argument,
    // one side of a comparison or the value SETIDVAL sets.
    struct Node
    {
        enum Kind : uint8_t
        {
            EXPRESSION,
            CALL,
            ARGUMENT,
            SIDE,
            VALUE
        };
        Kind kind = EXPRESSION;
        bool afterOperator = false; // a call that stands behind an operator
        bool hasOperator = false;   // an operator of the node's own expression
        // What a call's value is to the check: a list function's; one that
        // is the invalid value exactly when its only argument is; RND's,
        // drawn anew by every call; a check that gives one of its values as
        // it is, testing only some of them; any other.
        enum Role : uint8_t
        {
            OTHER,
            LIST,
            ONE_VALUE,
            RANDOM,
            CHOICE
        };
        Role role = OTHER;
        int parent = -1;  // the node it lies in, -1 for none
        int nesting = 0;  // calls, values: brackets open before theirs; sides: their own open ones
        size_t start = 0; // in the plain statement
        size_t end = 0;
        size_t head = 0; // SETIDVAL's value: where its call begins
    };
    // A cell named on its own, or a number that is the invalid value, at
    // its place in the plain statement, in the innermost piece holding it
    // (-1 for none).
    struct Cell
    {
        size_t at;
        wxString name;
        int node = -1;
        bool number = false;
    };

    wxString token;
    wxString self;
    wxString pending;
    wxString text;
    std::vector<Node> nodes;
    std::vector<Cell> cells;
    // The generator's stacks, by nesting.
    std::vector<int> groups;
    std::vector<int> tableCloses;
    std::vector<int> calls;
    std::vector<int> tightCalls;
    std::vector<std::pair<int, bool>> rangeCalls;
    std::vector<int> open;

    void Reset()
    {
        token.clear();
        self.clear();
        pending.clear();
        text.clear();
        nodes.clear();
        cells.clear();
        groups.clear();
        tableCloses.clear();
        calls.clear();
        tightCalls.clear();
        rangeCalls.clear();
        open.clear();
    }
};

void zemCustomCalcGenStorageDeleter::operator()(zemCustomCalcGenStorage* storage) const
{
    delete storage;
}

// One GenerateCellCode call: the token loop writes the plain statement;
// with the check on it notes the pieces a temporary may take, and the
// guarded form is cut from the plain text, so both compute the same.
class zemCustomCalcValidation::CodeGen
{
public:
    using Node = zemCustomCalcGenStorage::Node;

    // check: the statement gets its invalid-value guards. The storage is the
    // validator's, lent to one generator at a time. into: a text whose room
    // the statement takes (emptied).
    CodeGen(zemCustomCalcValidation& v, zemCustomCalcGenStorage& store, const zemCustomCalcCell& cell,
            const wxString& formula, bool check, wxString* into = nullptr)
        : v(v), formula(formula), token(store.token), self(store.self), pending(store.pending), text(store.text),
          nodes(store.nodes), cells(store.cells), groups(store.groups), tableCloses(store.tableCloses),
          calls(store.calls), tightCalls(store.tightCalls), rangeCalls(store.rangeCalls), open(store.open), check(check)
    {
        store.Reset();
        AppendNumbered(self, L"cc_tab[", cell.compiledIndex + 1ll, L"]");
        if (into)
        {
            text.swap(*into);
            text.clear();
        }
        // Room for the usual statement, so it is not grown piece by piece;
        // asked only when the room kept from the cell before is too small
        // (a reserve is a library call even when it has nothing to do).
        const size_t room = 2 * formula.length() + 32;
        if (pending.capacity() < room)
            pending.reserve(room);
        if (text.capacity() < room)
            text.reserve(room);
    }
    CodeGen(const CodeGen&) = delete;
    CodeGen& operator=(const CodeGen&) = delete;

    // The statement into `out`, whose former text goes.
    void Run(wxString& out);

private:
    size_t At() const { return text.length() + pending.length(); }
    void Flush()
    {
        text += pending;
        pending.clear();
    }
    // Pieces are noted only for the guarded form.
    void Open(Node::Kind kind, int nestingAt = 0)
    {
        if (!check)
            return;
        Node node;
        node.kind = kind;
        node.afterOperator = afterOperator;
        node.parent = open.empty() ? -1 : open.back();
        node.nesting = nestingAt;
        node.start = At();
        open.push_back(int(nodes.size()));
        nodes.push_back(node);
    }
    void Close()
    {
        if (!check || open.empty())
            return;
        nodes[size_t(open.back())].end = At();
        open.pop_back();
    }
    // The innermost open piece, if it is of the kind.
    Node* Innermost(Node::Kind kind)
    {
        if (open.empty() || nodes[size_t(open.back())].kind != kind)
            return nullptr;
        return &nodes[size_t(open.back())];
    }
    int Innermost() const { return open.empty() ? -1 : open.back(); }
    // A number that is the invalid value, however written, is an operand
    // the guards test.
    void NoteInvalidNumber(const wxString& number)
    {
        double value = 0;
        if (check && number.ToCDouble(&value) && value == 1e38)
            cells.push_back({At(), number, Innermost(), true});
    }

    // The next token into `token`, whose storage every token reuses: as
    // validation read it. A condition is read in terms where a comparison
    // may follow, behind a value outside the calls of the condition.
    void Next(bool terms)
    {
        if (terms && calls.empty() && v.GetReaderState())
            token = v.ReadTerm(formula, position);
        else
            v.ReadToken(formula, position, token);
    }
    wxString Peek()
    {
        int copy = position;
        const bool state = v.GetReaderState();
        const wxString next = v.ReadToken(formula, copy);
        v.SetReaderState(state);
        return next;
    }
    void ScanConditionGroups();
    void Cells(const zemCustomCalcRange& r, bool single);
    void Quote();
    void OpeningBracket();
    void ClosingBracket();
    void Separator();
    void FunctionWithValue(const wxString& name);
    void FunctionWithoutValue(const wxString& name);
    // A call whose arguments pass through the token loop: its head goes
    // into the text behind this, then its first argument opens. tight: its
    // separators, and those of calls inside it, are written without a blank
    // (the stored form of these calls' arguments).
    void BeginCall(Node::Role role, bool tight);
    void FinishRangeCall();
    void Comparison(const wxString& token, bool comparisonAllowed);
    // A side of a comparison opens at its first token and ends where its
    // clause or comparison does.
    void OpenSide()
    {
        if (inCondition && side < 0 && check)
        {
            side = int(nodes.size());
            Open(Node::SIDE);
        }
    }
    void CloseSide()
    {
        if (side >= 0)
        {
            while (!open.empty() && open.back() != side)
                Close();
            Close();
            side = -1;
        }
    }
    void Assemble(wxString& out);

    zemCustomCalcValidation& v;
    const wxString& formula;
    int position = 0;
    wxString& token;
    wxString& self;
    wxString& pending;
    wxString& text; // the statement so far, pending behind it
    std::vector<Node>& nodes;
    std::vector<zemCustomCalcGenStorage::Cell>& cells;
    std::vector<int>& groups;
    std::vector<int>& tableCloses;                 // nesting at which a table call closes
    std::vector<int>& calls;                       // nesting at which a call of the token loop closes
    std::vector<int>& tightCalls;                  // nesting at which a call written tight closes
    std::vector<std::pair<int, bool>>& rangeCalls; // LOOKUP, INTPOL: nesting, takes a label
    std::vector<int>& open;                        // the pieces open at this point, innermost last
    bool check;
    uint32_t allowed = GEN_ALLOWED;
    bool afterOperator = false; // the token before was an operator
    bool afterOperand = false;  // the token before ended an operand
    bool first = true;
    bool ifSeen = false, elseSeen = false, elseIfPending = false, inCondition = false;
    size_t clauseIndex = 0;
    int openedInClause = 0;
    int nesting = 0;         // brackets open in the text written
    bool valueEnded = false; // a range call's generator read its ")"
    int side = -1;           // the open side of a comparison
};

void zemCustomCalcValidation::CodeGen::Cells(const zemCustomCalcRange& r, bool single)
{
    for (int column = r.firstColumn; column <= r.lastColumn; ++column)
        for (int row = r.firstRow; row <= r.lastRow; ++row)
        {
            // The cells of a range are never guard operands: the list
            // calls that take ranges skip invalid values themselves.
            if (single && check)
                cells.push_back({At(), v.CellTarget(row, column), Innermost()});
            v.AppendCellTarget(pending, row, column);
            if (row == r.lastRow && column == r.lastColumn)
                pending += L' ';
            else
                zemAppendShort(pending, L", ");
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
        if (IsToken(token, L"\""))
        {
            end = position - 1;
            break;
        }
    }
    const wxString quoted =
        start < 0 ? wxString() : formula.Mid(size_t(start), end < 0 ? wxString::npos : size_t(end - start));
    pending += LuaStringLiteral(quoted);
    v.SetReaderState(false);
}

void zemCustomCalcValidation::CodeGen::OpeningBracket()
{
    ++nesting;
    if (inCondition)
    {
        // Brackets around the clauses of a condition belong to no side; the
        // first one past them opens the side it starts.
        const int g = clauseIndex < groups.size() ? groups[clauseIndex] : 0;
        if (side >= 0)
        {
            if (Innermost(Node::SIDE))
                ++nodes[size_t(side)].nesting;
        }
        else if (openedInClause < g)
        {
            ++openedInClause;
            pending += L'(';
            Flush();
            return;
        }
        else
        {
            ++openedInClause;
            OpenSide();
            if (side >= 0)
                nodes[size_t(side)].nesting = 1;
        }
    }
    pending += L'(';
}

void zemCustomCalcValidation::CodeGen::ClosingBracket()
{
    --nesting;
    const bool table = !tableCloses.empty() && tableCloses.back() == nesting;
    if (table)
        tableCloses.pop_back();
    if (!calls.empty() && calls.back() == nesting)
        calls.pop_back();
    if (!tightCalls.empty() && tightCalls.back() == nesting)
        tightCalls.pop_back();
    if (!rangeCalls.empty() && rangeCalls.back().first == nesting)
        rangeCalls.pop_back();
    const Node* argument = Innermost(Node::ARGUMENT);
    const bool call = argument && nodes[size_t(argument->parent)].nesting == nesting;
    const Node* value = Innermost(Node::VALUE);
    if (call || (value && value->nesting == nesting))
        Close(); // the argument or the value
    else if (side >= 0 && Innermost(Node::SIDE) && nodes[size_t(side)].nesting-- == 0)
        CloseSide(); // a bracket around its clause
    if (table)
        zemAppendShort(pending, L"}))");
    else
        pending += L')';
    if (call)
        Close();
}

void zemCustomCalcValidation::CodeGen::Separator()
{
    // The first separator of a LOOKUP or INTPOL of its own ends its value.
    if (!rangeCalls.empty() && rangeCalls.back().first == nesting - 1)
    {
        FinishRangeCall();
        return;
    }
    const bool argument = Innermost(Node::ARGUMENT) != nullptr;
    if (argument)
        Close();
    if (tightCalls.empty())
        zemAppendShort(pending, L", ");
    else
        pending += L',';
    Flush();
    if (argument)
        Open(Node::ARGUMENT);
}

void zemCustomCalcValidation::CodeGen::FinishRangeCall()
{
    const bool label = rangeCalls.back().second;
    rangeCalls.pop_back();
    calls.pop_back();
    tightCalls.pop_back();
    --nesting;
    if (Innermost(Node::ARGUMENT))
        Close();
    pending += L',';
    pending += v.GenerateLookupRange(formula, position, label);
    if (Innermost(Node::CALL))
        Close();
    valueEnded = true;
}

void zemCustomCalcValidation::CodeGen::BeginCall(Node::Role role, bool tight)
{
    calls.push_back(nesting);
    if (tight)
        tightCalls.push_back(nesting);
    Open(Node::CALL, nesting);
    if (check)
    {
        nodes.back().role = role;
        nodes.back().head = nodes.back().start;
    }
    ++nesting;
    Flush();
}

void zemCustomCalcValidation::CodeGen::FunctionWithValue(const wxString& name)
{
    if (IsToken(name, L"COLINDX"))
    {
        const wxString column = v.GenerateColumnIndex(formula, position);
        NoteInvalidNumber(column);
        pending += column;
        return;
    }
    if (IsWholeValueCall(name))
    {
        Open(Node::CALL);
        pending +=
            IsToken(name, L"GETIDVAL") ? v.GenerateIdValue(formula, position) : v.GenerateAlarmState(formula, position);
        Close();
        return;
    }
    // A list call over many cells passes them through a table.
    const int function = zemCustomCalcValidation::FindFunction(name);
    const uint32_t flags = function >= 0 ? zemCustomCalcFunctionTable::Get()[function].flags : 0;
    const bool table =
        (flags & CCF_SIG_LIST) && zemCustomCalcValidation::CallValuesExceed(formula, position, LIST_CALL_DIRECT_VALUES);
    v.ReadToken(formula, position); // "("
    if (table)
        tableCloses.push_back(nesting);
    // LOOKUP and INTPOL: the value is written tight, the range (and label)
    // behind it by their own generator.
    const bool range = IsRangeCall(name);
    if (range)
        rangeCalls.emplace_back(nesting, IsToken(name, L"INTPOL"));
    // What the call's value is to the check (ABS gives the invalid value
    // for -1e38 too).
    const Node::Role role = !check                                               ? Node::OTHER
                            : (flags & CCF_SIG_LIST)                             ? Node::LIST
                            : IsToken(name, L"RND")                              ? Node::RANDOM
                            : (flags & CCF_SIG_VALUE) && !IsToken(name, L"ABS")  ? Node::ONE_VALUE
                            : (flags & (CCF_SIG_LOGICCHK | CCF_SIG_LOGICCHKADV)) ? Node::CHOICE
                                                                                 : Node::OTHER;
    BeginCall(role, range);
    // The call's head is written where it goes, not made as a text first.
    zemAppendShort(text, L"CCALC.");
    zemAppendShort(text, name);
    if (table)
        zemAppendShort(text, L"(unpack({");
    else
        text += L'(';
    Open(Node::ARGUMENT);
}

void zemCustomCalcValidation::CodeGen::FunctionWithoutValue(const wxString& name)
{
    // The values these take pass through the token loop, as every value a
    // formula computes does, written tight.
    if (IsToken(name, L"SETCELLBGCOL") || IsToken(name, L"SETCELLTXTCOL") || IsToken(name, L"SETRWBUFCELL"))
    {
        v.ReadToken(formula, position); // "("
        BeginCall(Node::OTHER, true);
        zemAppendShort(text, L"CCALC.");
        zemAppendShort(text, name);
        text += L'(';
        Open(Node::ARGUMENT);
    }
    else if (IsToken(name, L"SETALARM"))
    {
        wxString head;
        if (v.GenerateSetAlarmCall(formula, position, head))
        {
            BeginCall(Node::OTHER, true);
            text += head;
            Open(Node::ARGUMENT);
        }
        else
            pending += head;
    }
    else if (IsToken(name, L"DEBUGCELL"))
        pending += v.GenerateDebugCellCall(formula, position);
    else if (IsToken(name, L"SETIDVAL"))
    {
        v.ReadToken(formula, position); // "("
        const wxString id = v.ReadToken(formula, position);
        v.ReadToken(formula, position); // ","
        uint16_t idNumber = 0, element = 0;
        v.ResolveId(id, idNumber, element);
        Flush();
        const size_t head = text.length();
        text += L"CCALC." + name + L"(" + wxString::Format(L"%d,%d,", idNumber, element);
        // The value always has a temporary of its own.
        Open(Node::VALUE, nesting++);
        if (check)
            nodes.back().head = head;
    }
    else
    {
        // SEND_AUDIT_MSG, TRIGGER_LOG_EVENT, TRIGGER_CCALC: the quoted
        // argument and the ")" pass through the token loop.
        ++nesting;
        v.ReadToken(formula, position); // "("
        Flush();
        text += L"CCALC." + name + L"( ";
    }
}

void zemCustomCalcValidation::CodeGen::Comparison(const wxString& token, bool comparisonAllowed)
{
    CloseSide();
    ++clauseIndex;
    openedInClause = 0;
    if (comparisonAllowed)
        allowed &= ~CCT_COMPARISON;
    allowed |= CCT_ASSIGNMENT;
    pending += IsToken(token, L"=") ? wxString(L"==") : IsToken(token, L"!=") ? wxString(L"~=") : token;
    Flush();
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
    // A look-ahead: the reader goes on from the IF afterwards.
    const bool state = v.GetReaderState();
    struct Restore
    {
        zemCustomCalcValidation& v;
        bool state;
        ~Restore() { v.SetReaderState(state); }
    } restore{v, state};
    for (int guard = 0; guard <= int(formula.length()) + 1; ++guard)
    {
        const wxString token = (kinds & CCT_COMPARISON) ? v.ReadTerm(formula, scan) : v.ReadToken(formula, scan);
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
            // Skip the call by the tokens validation read: a bracket in a
            // mark-up tag or in a quoted status-bit name is none of the call's.
            int open = 0;
            wxString inner;
            for (;;)
            {
                v.ReadToken(formula, scan, inner);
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

void zemCustomCalcValidation::CodeGen::Run(wxString& out)
{
    position = 0;
    v.SetReaderState(false);
    do
    {
        const bool comparisonAllowed = (allowed & CCT_COMPARISON) != 0;
        Next(comparisonAllowed);
        wxString message;
        const uint32_t kind = token.empty() ? 0 : v.CheckToken(token, allowed, message);
        // In a condition every operand and operator lies in a side.
        constexpr uint32_t outsideSides = CCT_IF | CCT_OPEN | CCT_CLOSE | CCT_AND_OR | CCT_NOT | CCT_COMPARISON |
                                          CCT_THEN | CCT_ELSE | CCT_ASSIGNMENT | CCT_QUOTE;
        if (inCondition && !token.empty() && !(kind & outsideSides))
            OpenSide();
        switch (kind)
        {
        case 0:
            // Nothing is copied that was not read as a part of the formula;
            // the end of the text, the empty token, is written as a blank.
            if (token.empty())
                pending += L' ';
            else
                v.NoteUnreadToken(token);
            break;
        case CCT_NUMBER:
            if (first)
            {
                pending << self << L" = ";
                Open(Node::EXPRESSION);
            }
            if (check && afterOperand && token.length() > 1 && token[0] == '-')
            {
                // "A1 -5": the sign is the operator Lua reads there.
                if (!open.empty())
                    nodes[size_t(open.back())].hasOperator = true;
                NoteInvalidNumber(token.Mid(1));
            }
            else
                NoteInvalidNumber(token);
            zemAppendShort(pending, token);
            break;
        case CCT_SINGLE_CELL:
        case CCT_CELL_RANGE: {
            // The token check has just parsed the reference: its rectangle
            // is the last of the list, left alone there as a parse of its
            // own would leave it.
            const zemCustomCalcRange r = v.m_references.back();
            v.m_references.assign(1, r);
            Cells(r, kind == CCT_SINGLE_CELL);
            break;
        }
        case CCT_OPEN:
            OpeningBracket();
            break;
        case CCT_CLOSE:
            ClosingBracket();
            break;
        case CCT_OPERATOR:
            zemAppendShort(pending, token);
            if (check && !open.empty())
                nodes[size_t(open.back())].hasOperator = true;
            break;
        case CCT_SEMICOLON:
        case CCT_COMMA:
            Separator();
            break;
        case CCT_COMPARISON:
            Comparison(token, comparisonAllowed);
            break;
        case CCT_AND_OR:
            CloseSide();
            ++clauseIndex;
            openedInClause = 0;
            allowed &= ~CCT_ASSIGNMENT;
            allowed |= CCT_COMPARISON;
            pending += IsToken(token, L"AND") ? L" and " : L" or ";
            Flush();
            break;
        case CCT_NOT:
            pending += L" not ";
            Flush();
            break;
        case CCT_IF:
            ifSeen = inCondition = true;
            clauseIndex = 0;
            elseIfPending = false;
            pending += L"if ";
            ScanConditionGroups();
            openedInClause = 0;
            allowed &= ~CCT_ASSIGNMENT;
            allowed |= CCT_COMPARISON;
            break;
        case CCT_THEN:
            CloseSide();
            inCondition = false;
            if (comparisonAllowed)
                allowed &= ~CCT_COMPARISON;
            allowed |= CCT_ASSIGNMENT;
            pending += L" then\n\t";
            Flush();
            break;
        case CCT_ELSE:
            while (!open.empty())
                Close();
            if (IsToken(Peek(), L"IF"))
            {
                pending += L"\n  else";
                elseIfPending = true;
            }
            else
            {
                pending += L"\n  else\n\t";
                elseSeen = true;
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
            pending += self;
            zemAppendShort(pending, L" = ");
            Open(Node::EXPRESSION);
            break;
        default:
            v.NoteUnreadToken(token);
            break;
        }
        afterOperator = kind == CCT_OPERATOR;
        afterOperand = kind == CCT_NUMBER || kind == CCT_SINGLE_CELL || kind == CCT_CLOSE ||
                       (kind == CCT_FUNCTION_VALUE && IsWholeValueCall(token)) || valueEnded;
        valueEnded = false;
        first = false;
    } while (position != END);

    while (!open.empty())
        Close();
    if (ifSeen)
    {
        if (!elseSeen)
            pending += L"\n  else\n    " + self + L" = 1e38";
        pending += L"\n  end";
    }
    Flush();
    if (check)
        Assemble(out);
    else
    {
        // Handed over without a copy; the storage takes the old text's room.
        out.swap(text);
        text.clear();
    }
    out += L'\n';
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

void zemCustomCalcValidation::CodeGen::Assemble(wxString& out)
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
    const size_t n = nodes.size();
    // A value alone, or an output with no value: nothing to add. Cells and
    // numbers joined by operators: they are the guard.
    if (!ifSeen && (n == 0 || (n == 1 && nodes[0].kind == Node::EXPRESSION)))
    {
        std::vector<wxString> operands;
        if (n == 1 && nodes[0].hasOperator)
            for (const zemCustomCalcGenStorage::Cell& cell : cells)
                if (cell.node == 0)
                    operands.push_back(cell.name);
        if (operands.empty())
        {
            out.swap(text);
            text.clear();
            out += L'\n';
            return;
        }
        out.clear();
        AppendGuardTest(out, Unique(operands));
        out << self << L" = 1e38\nelse\n\t" << text << L"\nend\n";
        return;
    }
    struct Item
    {
        bool node;
        size_t index;
        size_t at;
    };
    std::vector<std::vector<Item>> items(n);
    for (size_t i = 0; i < n; ++i)
        if (nodes[i].parent >= 0)
            items[size_t(nodes[i].parent)].push_back({true, i, nodes[i].start});
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i].node >= 0)
            items[size_t(cells[i].node)].push_back({false, i, cells[i].at});
    for (std::vector<Item>& list : items)
        std::stable_sort(list.begin(), list.end(), [](const Item& a, const Item& b) { return a.at < b.at; });

    using Guard = std::vector<Item>;
    std::vector<bool> temporary(n, false);
    std::vector<Guard> guards(n);
    // Each piece's outermost one: parents come before their pieces.
    std::vector<size_t> root(n);
    for (size_t i = 0; i < n; ++i)
        root[i] = nodes[i].parent < 0 ? i : root[size_t(nodes[i].parent)];
    // A call is invalid when an argument that is one cell on its own is: a
    // list call wherever it stands, any other outside IF conditions, whose
    // comparisons take values as they are. Other calls give the invalid
    // value for an invalid argument themselves; the checks that give one of
    // their values as it is test only some, so the guard tests the rest.
    const auto cellsGuardCall = [&](size_t c) {
        return nodes[c].role == Node::LIST || (nodes[c].role == Node::CHOICE && nodes[root[c]].kind != Node::SIDE);
    };
    // The cell an argument is made of, alone (brackets aside).
    const auto singleCell = [&](size_t argument) -> const Item* {
        const std::vector<Item>& list = items[argument];
        if (nodes[argument].hasOperator || list.size() != 1 || list[0].node || cells[list[0].index].number)
            return nullptr;
        return &list[0];
    };
    // The check changes the call's value: an invalid cell that is an
    // argument of its own.
    const auto callGuarded = [&](size_t c) {
        for (const Item& item : items[c])
            if (!item.node || (cellsGuardCall(c) && singleCell(item.index)))
                return true;
        return false;
    };
    std::function<void(size_t, Guard&)> operands, call;
    std::function<void(size_t, Guard&, bool, bool)> single;
    // Everything in the piece is an operand of an operator.
    operands = [&](size_t x, Guard& guard) {
        for (const Item& item : items[x])
        {
            if (!item.node)
            {
                guard.push_back(item);
                continue;
            }
            const size_t c = item.index;
            if (nodes[c].afterOperator || nodes[c].role != Node::ONE_VALUE)
            {
                temporary[c] = true;
                guard.push_back(item);
                call(c, guards[c]);
            }
            else
                for (const Item& argument : items[c])
                    if (argument.node)
                        operands(argument.index, guard);
        }
    };
    // A value that stands alone; guardable: its own guard may test for a
    // call in it, else such a call takes a temporary. whole: the value is
    // the whole of a statement, a side or SETIDVAL's value, so RND draws
    // where it stands.
    single = [&](size_t x, Guard& guard, bool guardable, bool whole) {
        for (const Item& item : items[x])
        {
            if (!item.node)
                continue;
            const size_t c = item.index;
            if ((nodes[c].role == Node::RANDOM && !whole) || (!guardable && callGuarded(c)))
            {
                temporary[c] = true;
                call(c, guards[c]);
            }
            else
                call(c, guard);
        }
    };
    // A call's own guard, and its arguments: one with an operator is a
    // temporary, computed first.
    call = [&](size_t c, Guard& guard) {
        Guard none;
        for (const Item& item : items[c])
        {
            if (!item.node)
            {
                guard.push_back(item);
                continue;
            }
            const size_t a = item.index;
            if (nodes[a].hasOperator)
            {
                temporary[a] = true;
                operands(a, guards[a]);
                continue;
            }
            if (const Item* cell = singleCell(a))
                if (cellsGuardCall(c))
                    guard.push_back(*cell);
            single(a, none, false, false);
        }
    };
    for (size_t i = 0; i < n; ++i)
    {
        if (nodes[i].parent >= 0)
            continue;
        Guard none;
        const Node& node = nodes[i];
        if (node.kind == Node::CALL)
        {
            call(i, none);
            continue;
        }
        if (node.kind == Node::VALUE)
            temporary[i] = true;
        else if (node.kind == Node::SIDE)
            temporary[i] = node.hasOperator;
        const bool guardable = node.kind == Node::EXPRESSION || temporary[i];
        if (node.hasOperator)
            operands(i, guards[i]);
        else
            single(i, guardable ? guards[i] : none, guardable, true);
    }

    std::vector<wxString> names(n);
    int number = 1;
    for (size_t i = 0; i < n; ++i)
        if (temporary[i])
            names[i] = Numbered(L"subval", number++);
    const auto guardText = [&](const Guard& guard) {
        std::vector<wxString> texts;
        texts.reserve(guard.size());
        for (const Item& item : guard)
            texts.push_back(item.node ? names[item.index] : cells[item.index].name);
        return Unique(texts);
    };

    // Where each value an IF branch (or the statement) assigns lies: from
    // its target to its end.
    const size_t prefix = self.length() + 3; // "cc_tab[%d] = "
    struct Mark
    {
        size_t at;
        size_t root;
        bool end;
    };
    std::vector<Mark> marks;
    std::vector<int> host(n, -1);      // the value whose temporaries these are
    std::vector<bool> draws(n, false); // a piece with RND in it
    for (size_t i = n; i-- > 0;)
    {
        draws[i] = draws[i] || nodes[i].role == Node::RANDOM;
        if (nodes[i].parent >= 0 && draws[i])
            draws[size_t(nodes[i].parent)] = true;
    }
    for (size_t i = 0; i < n; ++i)
    {
        // An output's values are computed before the IF statement, unless
        // they draw: then where its call stands.
        const Node::Kind rootKind = nodes[root[i]].kind;
        if (rootKind == Node::EXPRESSION ||
            (ifSeen && (rootKind == Node::VALUE || rootKind == Node::CALL) && draws[root[i]]))
            host[i] = int(root[i]);
        if (nodes[i].parent < 0 && nodes[i].kind == Node::EXPRESSION)
        {
            marks.push_back({nodes[i].start >= prefix ? nodes[i].start - prefix : 0, i, false});
            marks.push_back({nodes[i].end, i, true});
        }
        else if (host[i] == int(i))
            marks.push_back({nodes[i].head, i, false});
    }

    // The plain text once from left to right: each temporary's text goes to
    // its own definition and its name where it stood.
    struct Piece
    {
        size_t node;
        wxString text;
    };
    std::vector<Piece> pieces(1);
    std::vector<wxString> definitions(n);
    wxString before;
    std::vector<size_t> marked(marks.size(), 0);
    size_t at = 0, nextNode = 0, nextMark = 0;
    const auto copyTo = [&](size_t to) {
        pieces.back().text.append(text, at, to - at);
        at = to;
    };
    for (;;)
    {
        while (nextNode < n && !temporary[nextNode])
            ++nextNode;
        const size_t start = nextNode < n ? nodes[nextNode].start : wxString::npos;
        const size_t mark = nextMark < marks.size() ? marks[nextMark].at : wxString::npos;
        if (pieces.size() > 1 && nodes[pieces.back().node].end <= std::min(start, mark))
        {
            const size_t i = pieces.back().node;
            copyTo(nodes[i].end);
            wxString& into = host[i] >= 0 ? definitions[size_t(host[i])] : before;
            if (!guards[i].empty())
            {
                AppendGuardTest(into, guardText(guards[i]));
                into << names[i] << L" = 1e38\nelse\n\t" << names[i] << L" = " << pieces.back().text << L"\nend\n";
            }
            else
                into << names[i] << L" = " << pieces.back().text << L'\n';
            pieces.pop_back();
            continue;
        }
        if (start == wxString::npos && mark == wxString::npos)
            break;
        if (mark <= start)
        {
            copyTo(mark);
            marked[nextMark++] = pieces.back().text.length();
            continue;
        }
        copyTo(start);
        pieces.back().text += names[nextNode];
        pieces.push_back({nextNode++, wxString()});
    }
    copyTo(text.length());

    // Each value with its temporaries and its guard, the last first so the
    // places marked before it stay where they are.
    wxString statement = std::move(pieces[0].text);
    size_t to = statement.length();
    for (size_t k = marks.size(); k-- > 0;)
    {
        const size_t i = marks[k].root, from = marked[k];
        if (marks[k].end)
        {
            to = from;
            continue;
        }
        if (nodes[i].kind != Node::EXPRESSION)
        {
            statement.insert(from, definitions[i]);
            continue;
        }
        wxString value = std::move(definitions[i]);
        if (!guards[i].empty())
        {
            AppendGuardTest(value, guardText(guards[i]));
            value << self << L" = 1e38\nelse\n\t";
            value.append(statement, from, to - from);
            value << L"\nend";
        }
        else
            value.append(statement, from, to - from);
        statement.replace(from, to - from, value);
    }
    out.clear();
    // An IF statement starts on a line of its own.
    if (ifSeen)
        out += L'\n';
    out << before << statement << L'\n';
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
    if (cell.kind == zemCustomCalcCell::KIND_LOG_DATA || cell.kind == zemCustomCalcCell::KIND_RW_BUFFER)
    {
        statement.clear();
        return;
    }
    m_checkInvalidValues = sheet.GetCheckInvalidValues();
    m_genSheet = &sheet;
    if (!m_genStorage)
        m_genStorage.reset(new zemCustomCalcGenStorage());
    {
        // The formula may be the very text the statement goes to.
        CodeGen generator(*this, *m_genStorage, cell, formula, m_checkInvalidValues,
                          &formula == &statement ? nullptr : &statement);
        generator.Run(statement);
    }
    SeparateMinusSigns(statement);
    m_genSheet = nullptr;
}

bool zemCustomCalcValidation::StatementReadsEveryToken(const zemCustomCalcCell& cell, wxString& unread)
{
    // As the load check generates: the validated references stay aside,
    // nothing is counted. Every formula of a sheet comes here: the lists
    // and the statement keep their room from one to the next.
    m_genReferences.swap(m_references);
    m_references.clear();
    zemCustomCalcTestMode* const testMode = m_testMode;
    m_testMode = nullptr;
    m_loadCheck = true;
    m_genUnreadSeen = false;
    if (!m_genStorage)
        m_genStorage.reset(new zemCustomCalcGenStorage());
    {
        CodeGen generator(*this, *m_genStorage, cell, cell.text, false, &m_genScratch);
        generator.Run(m_genScratch);
    }
    const bool whole = !m_genUnreadSeen;
    if (!whole)
        unread = m_genUnread;
    m_genUnreadSeen = false;
    m_loadCheck = false;
    m_testMode = testMode;
    m_references.swap(m_genReferences);
    return whole;
}

bool zemCustomCalcValidation::StatementsLoad(const zemCustomCalcCell& cell)
{
    if (!m_lua)
        m_lua = luaL_newstate();
    if (!m_lua)
        return true;
    // Generation parses the references again and counts emulated ids and
    // alarms: the validated references stay, nothing is counted.
    const std::vector<zemCustomCalcRange> references = m_references;
    zemCustomCalcTestMode* const testMode = m_testMode;
    m_testMode = nullptr;
    m_loadCheck = true;
    if (!m_genStorage)
        m_genStorage.reset(new zemCustomCalcGenStorage());
    bool loads = true;
    for (bool check : {false, true})
    {
        wxString statement;
        {
            CodeGen generator(*this, *m_genStorage, cell, cell.text, check);
            generator.Run(statement);
        }
        SeparateMinusSigns(statement);
        // As the program holds it: in a function, beside the tables.
        const std::string chunk = "local function statement()\n"
                                  "  local cc_tab = gl_cc_tab\n"
                                  "  local cc_idval = gl_ccidval\n"
                                  "  local cc_alarmval = gl_ccalarmval\n  " +
                                  std::string(statement.utf8_str()) + "end\n";
        loads = loads && luaL_loadbuffer(m_lua, chunk.data(), chunk.size(), "statement") == 0;
        lua_settop(m_lua, 0);
    }
    m_loadCheck = false;
    m_testMode = testMode;
    m_references = references;
    return loads;
}
