// Statement generation of zemCustomCalcValidation: the Lua text of one
// compiled cell, with its optional invalid-value guards.
#include <algorithm>
#include <memory>
#include <optional>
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

// Two minus signs side by side start a Lua comment ("A1 - -5" would read
// as A1): outside string literals a blank goes between them.
void SeparateMinusSigns(wxString& statement)
{
    // Without two signs side by side there is nothing to separate.
    if (statement.find(L"--") == wxString::npos)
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
    do
        *--p = wchar_t(L'0' + v % 10);
    while (v /= 10);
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

bool IsNumericConstant(const wxString& text)
{
    using V = zemCustomCalcValidation;
    if (V::IsToken(text, L"TRUE") || V::IsToken(text, L"FALSE") || !V::IsValue(text))
        return false;
    return zemCustomCalcValidation::ToValue(text) != 1e38;
}
} // namespace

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

wxString zemCustomCalcValidation::CopyArgumentToken(const wxString& formula, int& position, const wxString& token)
{
    // "-B1" or "-SUM": validation read the minus as an operator.
    if (token.length() > 1 && token[0] == '-')
    {
        const wxString rest = token.Mid(1);
        const int ref = ParseReference(rest);
        if (ref == SINGLE_CELL || ref == CELL_RANGE || FindFunction(rest) >= 0)
            return L"-" + CopyArgumentToken(formula, position, rest);
    }
    m_references.clear();
    const int ref = ParseCellReference(token);
    if (ref == SINGLE_CELL)
        return CellTarget(m_references[0].firstRow, m_references[0].firstColumn) + L" ";
    if (ref == CELL_RANGE)
    {
        // Only list calls nested in an argument take ranges: their cells.
        wxString out;
        const zemCustomCalcRange r = m_references[0];
        for (int column = r.firstColumn; column <= r.lastColumn; ++column)
            for (int row = r.firstRow; row <= r.lastRow; ++row)
                out += CellTarget(row, column) + (row == r.lastRow && column == r.lastColumn ? L" " : L", ");
        return out;
    }
    if (IsToken(token, L";"))
        return L",";
    const int function = FindFunction(token);
    if (function < 0)
        return token;
    if ((zemCustomCalcFunctionTable::Get()[function].flags & CCF_SIG_LIST) &&
        CallValuesExceed(formula, position, LIST_CALL_DIRECT_VALUES))
    {
        GetNextToken(formula, position, false, true); // "("
        wxString out = L"CCALC." + token + L"(unpack({";
        int depth = 0;
        for (;;)
        {
            const wxString inner = GetNextToken(formula, position, false, true);
            if (inner.empty() || (IsToken(inner, L")") && depth == 0))
                break;
            if (IsToken(inner, L"("))
                ++depth;
            else if (IsToken(inner, L")"))
                --depth;
            out += CopyArgumentToken(formula, position, inner);
        }
        return out + L"}))";
    }
    if (IsToken(token, L"GETIDVAL"))
        return GenerateIdValue(formula, position);
    if (IsToken(token, L"ISALARMSET"))
        return GenerateAlarmState(formula, position);
    if (IsToken(token, L"COLINDX"))
        return GenerateColumnIndex(formula, position);
    if (IsToken(token, L"LOOKUP"))
        return GenerateLookupCall(formula, position);
    if (IsToken(token, L"INTPOL"))
        return GenerateInterpolationCall(formula, position);
    return L"CCALC." + token;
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
    const wxString token = GetNextToken(formula, position, false, true);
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
    GetNextToken(formula, position, false, true); // "("
    const wxString name = GetNextToken(formula, position, false, true);
    GetNextToken(formula, position, false, true); // ")"
    zemCustomCalcEmuId record;
    ResolveId(name, record.idNumber, record.element);
    const int index = m_testMode ? m_testMode->AddEmulatedId(record) : 0;
    return Numbered(L"cc_idval[", index, L"] ");
}

bool zemCustomCalcValidation::ReadAlarm(const wxString& formula, int& position, uint16_t& idNumber, uint16_t& element,
                                        uint32_t& mask)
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
        return L"0 ";
    GetNextToken(formula, position, false, true); // ")"
    const int index = m_testMode ? m_testMode->AddEmulatedAlarm(idNumber, element, mask) : 0;
    return Numbered(L"cc_alarmval[", index, L"] ");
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
        if (IsToken(token, L"("))
            ++depth;
        else if (IsToken(token, L")"))
            --depth;
        else if (IsToken(token, L",") && depth <= 0)
            break;
    }
    // The check accepts the range in brackets, "(A1:A9)": they are not copied.
    wxString text = GetNextToken(formula, position, false, true);
    int brackets = 0;
    while (IsToken(text, L"("))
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
        if (IsToken(text, L"("))
            ++brackets;
        else if (IsToken(text, L")"))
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
        if (token.empty() || (IsToken(token, L")") && depth == 0) ||
            (stopAtComma && IsToken(token, L",") && depth == 0))
            return token;
        if (IsToken(token, L"("))
            ++depth;
        else if (IsToken(token, L")"))
            --depth;
    }
}

wxString zemCustomCalcValidation::GenerateLookupCall(const wxString& formula, int& position)
{
    wxString out = L"CCALC.LOOKUP(";
    zemCustomCalcRange r;
    if (!CopyValueAndRange(formula, position, out, r))
        return out;
    SkipToCallEnd(formula, position, false);
    return out + wxString::Format(L"%d,%d,%d,%d)", r.firstColumn + 1, r.firstRow + 1, r.lastColumn + 1, r.lastRow + 1);
}

wxString zemCustomCalcValidation::GenerateInterpolationCall(const wxString& formula, int& position)
{
    wxString out = L"CCALC.INTPOL(";
    zemCustomCalcRange r;
    if (!CopyValueAndRange(formula, position, out, r))
        return out;
    wxString label;
    if (IsToken(SkipToCallEnd(formula, position, true), L","))
    {
        label = GetNextToken(formula, position, false, true);
        SkipToCallEnd(formula, position, false);
    }
    return out + wxString::Format(L"%d,%d,%d,%d,%s)", r.firstColumn + 1, r.firstRow + 1, r.lastColumn + 1,
                                  r.lastRow + 1, ColumnNumberText(label));
}

wxString zemCustomCalcValidation::GenerateSetAlarmCall(const wxString& formula, int& position)
{
    uint16_t idNumber = 0, element = 0;
    uint32_t mask = 0;
    if (!ReadAlarm(formula, position, idNumber, element, mask))
        return L"0 ";
    GetNextToken(formula, position, false, true); // ","
    const int index = m_testMode ? m_testMode->AddEmulatedAlarm(idNumber, element, mask) : 0;
    wxString out = wxString::Format(L"CCALC.SETALARM(%d,%d,cc_alarmval[%d],0x%x,", idNumber, element, index, mask);
    // Up to the first ")": what follows it passes through the token loop.
    for (;;)
    {
        const wxString token = GetNextToken(formula, position, false, true);
        if (token.empty())
            break;
        out += CopyArgumentToken(formula, position, token);
        if (IsToken(token, L")"))
            break;
    }
    return out;
}

wxString zemCustomCalcValidation::GenerateRWBufferCellCall(const wxString& formula, int& position)
{
    return GenerateCellColourCall(formula, position, L"SETRWBUFCELL");
}

wxString zemCustomCalcValidation::GenerateCellColourCall(const wxString& formula, int& position, const wxString& name)
{
    GetNextToken(formula, position, false, true); // "("
    wxString out = L"CCALC." + name + L"(";
    // Arguments end at a comma outside brackets; the call at its own ")".
    int depth = 0;
    for (;;)
    {
        const wxString token = GetNextToken(formula, position, false, true);
        if (token.empty())
            break;
        out += CopyArgumentToken(formula, position, token);
        if (IsToken(token, L"("))
            ++depth;
        else if (IsToken(token, L")") && --depth < 0)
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

    // The texts and frames of one statement. A sheet's statements are made
    // one after the other by the thousand: the first generator on a thread
    // takes the storage the one before it left (texts emptied, one frame),
    // so they are not allocated anew for every cell.
    struct Storage
    {
        // Declared, so an optional one can be made inside this class.
        Storage() : inUse(false) {}

        wxString token;
        wxString self;
        wxString pending;
        std::vector<std::unique_ptr<Frame>> tops;
        bool inUse;
    };

    // check: the statement gets its invalid-value guards; names: the cells
    // it reads are listed (GetCellNames).
    // storage: a text whose room the first frame takes (emptied).
    CodeGen(zemCustomCalcValidation& v, const zemCustomCalcCell& cell, const wxString& formula, bool check,
            bool names = false, wxString* storage = nullptr)
        : v(v), formula(formula), store(Take(own)), token(store.token), self(store.self), check(check), names(names),
          pending(store.pending), tops(store.tops)
    {
        AppendNumbered(self, L"cc_tab[", cell.compiledIndex + 1ll, L"]");
        // Room for the usual statement, so it is not grown piece by piece;
        // asked only when the room kept from the cell before is too small
        // (a reserve is a library call even when it has nothing to do).
        const size_t room = 2 * formula.length() + 32;
        if (pending.capacity() < room)
            pending.reserve(room);
        if (tops.empty())
            tops.emplace_back(new Frame());
        current = tops.back().get();
        if (storage)
        {
            current->text.swap(*storage);
            current->text.clear();
        }
        // The first frame ends as the statement: sized once too.
        if (current->text.capacity() < room)
            current->text.reserve(room);
    }
    ~CodeGen()
    {
        // Left as the next generator takes it: empty texts, one empty frame.
        token.clear();
        self.clear();
        pending.clear();
        tops.resize(1);
        Frame& top = *tops[0];
        top.depth = 0;
        top.text.clear();
        top.guards.clear();
        top.children.clear();
        top.parent = nullptr;
        top.target.clear();
        top.operatorMark = false;
        store.inUse = false;
    }
    CodeGen(const CodeGen&) = delete;
    CodeGen& operator=(const CodeGen&) = delete;

    // The statement into `out`, whose former text goes.
    void Run(wxString& out);
    // The cell every branch assigns, empty for an output statement.
    wxString GetTarget() const { return tops.back()->target; }
    const std::vector<wxString>& GetCellNames() const { return cellNames; }

private:
    enum Rule
    {
        RULE_A,
        RULE_B
    };

    // Operands that guards may name; only guarded statements keep them.
    void NoteOperand(const wxString& text)
    {
        if (check)
            recent.push_back(text);
    }
    void AddGuardOperand(Frame* frame, const wxString& text)
    {
        if (text.empty() || IsToken(text, L"TRUE") || IsToken(text, L"FALSE") || IsNumericConstant(text))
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
        const wxString name = Numbered(L"subval", subvalues);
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
        const wxString name = Numbered(L"subval", subvalues++);
        frame->text += name;
        return AddChildFrame(frame, name);
    }

    // The next token into `token`, whose storage every token reuses.
    void Next(bool terms)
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
        if (terms)
            token = v.GetNextTerm(formula, position, false);
        else
            v.GetNextToken(formula, position, false, true, token);
        // "-B1" and "-SUM" stand where validation read the minus as an
        // operator; the name is read again as a token of its own.
        if (token.length() > 1 && token[0] == '-')
        {
            const wxString rest = token.Mid(1);
            const int ref = zemCustomCalcValidation::ParseReference(rest);
            if ((ref == SINGLE_CELL || ref == CELL_RANGE || FindFunction(rest) >= 0) && position >= 0)
            {
                position -= int(rest.length());
                token = L"-";
            }
        }
    }
    wxString Peek()
    {
        int copy = position;
        return v.GetNextToken(formula, copy, false, true);
    }
    void ScanConditionGroups();
    void Cells(const zemCustomCalcRange& r, bool single);
    void Quote();
    void ClosingBracket();
    void FunctionWithValue(const wxString& name);
    void FunctionWithoutValue(const wxString& name);
    void Comparison(const wxString& token, bool comparisonAllowed);
    wxString Assemble();

    // The thread's storage, or `own` while another generator holds it
    // (made only then: most generators never need it).
    static Storage& Take(std::optional<Storage>& own)
    {
        thread_local Storage shared;
        Storage& store = shared.inUse ? own.emplace() : shared;
        store.inUse = true;
        return store;
    }

    zemCustomCalcValidation& v;
    const wxString& formula;
    std::optional<Storage> own;
    Storage& store;
    int position = 0;
    wxString& token;
    wxString& self;
    bool check;
    bool names;
    uint32_t allowed = GEN_ALLOWED;
    wxString& pending;
    std::vector<wxString> recent;
    bool operatorFlag = false;
    int counter = 0;
    int subvalues = 1;
    std::vector<std::unique_ptr<Frame>>& tops; // finished ones first, the current last
    Frame* current = nullptr;
    bool first = true;
    bool ifSeen = false, elseSeen = false, elseIfPending = false, inCondition = false;
    size_t clauseIndex = 0;
    int openedInClause = 0;
    std::vector<int> groups;
    std::vector<wxString> cellNames; // every single cell written, ranges aside
    int nesting = 0;                 // brackets open in the text written
    std::vector<int> tableCloses;    // nesting at which a table call closes
};

void zemCustomCalcValidation::CodeGen::Cells(const zemCustomCalcRange& r, bool single)
{
    for (int column = r.firstColumn; column <= r.lastColumn; ++column)
        for (int row = r.firstRow; row <= r.lastRow; ++row)
        {
            const bool last = row == r.lastRow && column == r.lastColumn;
            auto separate = [this, last] {
                if (last)
                    pending += L' ';
                else
                    zemAppendShort(pending, L", ");
            };
            // The cells of a range are never guard operands: the list
            // calls that take ranges skip invalid values themselves.
            if (!single || (!check && !names))
            {
                v.AppendCellTarget(pending, row, column);
                separate();
                continue;
            }
            const wxString name = v.CellTarget(row, column);
            pending += name;
            separate();
            NoteOperand(name);
            if (names)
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
        if (IsToken(token, L"\""))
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
    --nesting;
    const bool table = !tableCloses.empty() && tableCloses.back() == nesting;
    if (table)
        tableCloses.pop_back();
    const wxString close = table ? L"}))" : L")";
    const int d = current->depth + counter - 1;
    if (d >= 0)
    {
        if (operatorFlag && counter == 0)
        {
            int scratch = 0;
            current = CloseFrame(ReferenceSubvalue(current), scratch);
        }
        zemAppendShort(pending, close);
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
        zemAppendShort(pending, close);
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
    zemAppendShort(pending, close);
    --counter;
}

void zemCustomCalcValidation::CodeGen::FunctionWithValue(const wxString& name)
{
    if (IsToken(name, L"GETIDVAL") || IsToken(name, L"ISALARMSET") || IsToken(name, L"LOOKUP") ||
        IsToken(name, L"INTPOL"))
    {
        const wxString text = IsToken(name, L"GETIDVAL")     ? v.GenerateIdValue(formula, position)
                              : IsToken(name, L"ISALARMSET") ? v.GenerateAlarmState(formula, position)
                              : IsToken(name, L"LOOKUP")     ? v.GenerateLookupCall(formula, position)
                                                             : v.GenerateInterpolationCall(formula, position);
        if (operatorFlag)
            current = OpenSubvalue(current, counter);
        pending += text;
        NoteOperand(text);
        return;
    }
    if (IsToken(name, L"COLINDX"))
    {
        const wxString text = v.GenerateColumnIndex(formula, position);
        pending += text;
        NoteOperand(text);
        return;
    }
    // A list call over many cells passes them through a table.
    const int function = zemCustomCalcValidation::FindFunction(name);
    const bool table = function >= 0 && (zemCustomCalcFunctionTable::Get()[function].flags & CCF_SIG_LIST) &&
                       zemCustomCalcValidation::CallValuesExceed(formula, position, LIST_CALL_DIRECT_VALUES);
    v.GetNextToken(formula, position, false, true); // "("
    // The call's head is written where it goes, not made as a text first.
    auto appendHead = [&](wxString& out) {
        zemAppendShort(out, L"CCALC.");
        zemAppendShort(out, name);
        if (table)
            zemAppendShort(out, L"(unpack({");
        else
            out += L'(';
    };
    if (table)
        tableCloses.push_back(nesting);
    ++nesting;
    if (operatorFlag)
    {
        if (current->parent)
            current = ReferenceSubvalue(current);
        current = OpenSubvalue(current, current->depth + counter);
        current->depth = 1;
        counter = 0;
        appendHead(current->text);
        return;
    }
    const int before = counter;
    const size_t at = pending.length();
    appendHead(pending);
    if (check)
        NoteOperand(pending.Mid(at));
    FlushPending(current, current->depth + counter, RULE_A);
    counter = before + 1;
}

void zemCustomCalcValidation::CodeGen::FunctionWithoutValue(const wxString& name)
{
    if (IsToken(name, L"SETCELLBGCOL") || IsToken(name, L"SETCELLTXTCOL"))
        pending += v.GenerateCellColourCall(formula, position, name);
    else if (IsToken(name, L"SETALARM"))
        pending += v.GenerateSetAlarmCall(formula, position);
    else if (IsToken(name, L"SETRWBUFCELL"))
        pending += v.GenerateRWBufferCellCall(formula, position);
    else if (IsToken(name, L"DEBUGCELL"))
        pending += v.GenerateDebugCellCall(formula, position);
    else if (IsToken(name, L"SETIDVAL"))
    {
        ++counter;
        ++nesting;
        v.GetNextToken(formula, position, false, true); // "("
        const wxString id = v.GetNextToken(formula, position, false, true);
        v.GetNextToken(formula, position, false, true); // ","
        uint16_t idNumber = 0, element = 0;
        v.ResolveId(id, idNumber, element);
        current->text += pending;
        pending.clear();
        current->text += L"CCALC." + name + L"(" + wxString::Format(L"%d,%d,", idNumber, element);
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
        ++nesting;
        v.GetNextToken(formula, position, false, true); // "("
        current->text += pending;
        pending.clear();
        current->text += L"CCALC." + name + L"( ";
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
    pending += IsToken(token, L"=") ? wxString(L"==") : IsToken(token, L"!=") ? wxString(L"~=") : token;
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
        const wxString token =
            (kinds & CCT_COMPARISON) ? v.GetNextTerm(formula, scan, minus) : v.GetNextToken(formula, scan, minus, true);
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

void zemCustomCalcValidation::CodeGen::Run(wxString& out)
{
    position = 0;
    do
    {
        const bool comparisonAllowed = (allowed & CCT_COMPARISON) != 0;
        Next(comparisonAllowed);
        wxString message;
        const uint32_t kind = token.empty() ? 0 : v.CheckToken(token, allowed, message);
        switch (kind)
        {
        case 0:
            if (IsToken(token, L"\""))
            {
                pending.Trim(true);
                pending += L"\"";
            }
            else
            {
                zemAppendShort(pending, token);
                pending += L' ';
            }
            break;
        case CCT_NUMBER:
            if (first)
            {
                pending << self << L" = " << token;
                current->target = self;
            }
            else
                zemAppendShort(pending, token);
            NoteOperand(token);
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
            ++nesting;
            if (!inCondition)
            {
                pending += L'(';
                ++counter;
            }
            else
            {
                const int g = clauseIndex < groups.size() ? groups[clauseIndex] : 0;
                if (openedInClause < g)
                {
                    pending += L'(';
                    ++counter;
                    ++openedInClause;
                    FlushPending(current, counter, RULE_B);
                }
                else if (openedInClause == g)
                {
                    current = openedInClause == 0 ? OpenSubvalue(current, counter) : ReferenceSubvalue(current);
                    pending += L'(';
                    ++counter;
                    ++openedInClause;
                }
                else
                {
                    pending += L'(';
                    ++counter;
                }
            }
            break;
        case CCT_CLOSE:
            ClosingBracket();
            break;
        case CCT_OPERATOR:
            zemAppendShort(pending, token);
            operatorFlag = true;
            break;
        case CCT_SEMICOLON:
        case CCT_COMMA:
            if (operatorFlag)
            {
                current = CloseFrame(ReferenceSubvalue(current), counter);
                counter = 0;
                zemAppendShort(pending, L", ");
                FlushPending(current, current->depth, RULE_B);
            }
            else
            {
                zemAppendShort(pending, L", ");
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
            pending += IsToken(token, L"AND") ? L" and " : L" or ";
            FlushPending(current, current->depth + counter, RULE_A);
            counter = 0;
            break;
        case CCT_NOT:
            pending += L" not ";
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
            pending += L"if ";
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
            pending += L" then\n\t";
            FlushPending(current, current->depth + counter, RULE_A);
            counter = 0;
            break;
        case CCT_ELSE:
            while (current->parent)
                current = CloseFrame(current, counter);
            if (IsToken(Peek(), L"IF"))
            {
                pending += L"\n  else";
                elseIfPending = true;
            }
            else
            {
                pending += L"\n  else\n";
                elseSeen = true;
                counter = 0;
                pending += L"\t";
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
            current->target = self;
            break;
        default:
            pending << token << L' ';
            break;
        }
        first = false;
    } while (position != END);

    if (ifSeen)
    {
        if (!elseSeen)
            pending += L"\n  else\n    " + self + L" = 1e38";
        pending += L"\n  end";
    }
    current = CloseFrame(current, counter);
    if (check)
    {
        wxString made = Assemble();
        out.swap(made);
    }
    else
    {
        // Handed over without a copy; the frame takes the old text's room.
        out.swap(tops.back()->text);
        tops.back()->text.clear();
    }
    out += L'\n';
}

wxString zemCustomCalcValidation::CodeGen::Assemble()
{
    // Each frame after its children, depth first, without recursion.
    wxString out;
    auto write = [&out](const Frame& f, bool top) {
        const bool guarded = !f.guards.empty();
        if (guarded)
        {
            out += L"if CCALC.HasInvalidVal(";
            for (size_t i = 0; i < f.guards.size(); ++i)
                out << (i ? L"," : L"") << f.guards[i];
            out << L") then\n\t" << f.target << L" = 1e38\nelse\n\t";
        }
        if (!top)
            out << f.target << L" = ";
        out << f.text << L'\n';
        if (guarded)
            out += L"end\n";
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
    // The emulated lists must count each statement once, whichever form it takes.
    const size_t ids = m_testMode ? m_testMode->EmulatedIds().size() : 0;
    const size_t alarms = m_testMode ? m_testMode->EmulatedAlarms().size() : 0;
    std::vector<int32_t> idCounts;
    std::vector<uint32_t> alarmCounts;
    // Only a guarded statement can fall back (below), so only it keeps the
    // counts: copying every count for every cell is quadratic in the ids.
    if (m_testMode && m_checkInvalidValues)
    {
        for (const zemCustomCalcEmuId& id : m_testMode->EmulatedIds())
            idCounts.push_back(id.referenceCount);
        for (const zemCustomCalcEmuAlarm& alarm : m_testMode->EmulatedAlarms())
            alarmCounts.push_back(alarm.referenceCount);
    }
    // The formula may be the very text the statement goes to.
    CodeGen guarded(*this, cell, formula, m_checkInvalidValues, false, &formula == &statement ? nullptr : &statement);
    wxString& text = statement;
    guarded.Run(text);
    SeparateMinusSigns(text);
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
        CodeGen plain(*this, cell, formula, false, true);
        wxString plainStatement;
        plain.Run(plainStatement);
        SeparateMinusSigns(plainStatement);
        const wxString target = plain.GetTarget();
        if (target.empty() || plain.GetCellNames().empty())
            text = plainStatement + L"\n";
        else
        {
            text = L"if CCALC.HasInvalidVal(";
            for (size_t i = 0; i < plain.GetCellNames().size(); ++i)
                text += (i ? L"," : L"") + plain.GetCellNames()[i];
            text += L") then\n\t" + target + L" = 1e38\nelse\n\t" + plainStatement + L"end\n\n";
        }
    }
    m_genSheet = nullptr;
}
