#include "customcalc/formula/zemCustomCalcValidation.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "common/zemCommon.h"
#include "customcalc/formula/zemCustomCalcFunctionTable.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemStatusBits.h"
#include "setup/zemLogBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "unit/zemFlowComputer.h"

extern "C"
{
#include <lauxlib.h>
#include <lua.h>
}

namespace
{
using Characters = zemCustomCalcCharacterTable;

bool IsWhite(wchar_t c)
{
    return zemCustomCalcValidation::CharacterTables(c) & Characters::WHITE_SPACE;
}

bool IsDigit(wchar_t c)
{
    return c >= '0' && c <= '9';
}

bool IsLetter(wchar_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The token as plain ASCII; false when it holds anything else.
bool ToAscii(const wxString& token, std::string& out)
{
    out.clear();
    out.reserve(token.length());
    for (wxUniChar c : token)
    {
        if (c.GetValue() >= 0x80 || c.GetValue() == 0)
            return false;
        out.push_back(char(c.GetValue()));
    }
    return true;
}

// A whole decimal floating-point number in C form: sign, digits, point,
// exponent. Overflow gives an infinity and underflow 0, as strtod does.
bool ParseDecimal(const std::string& s, double* value)
{
    size_t i = 0;
    const bool negative = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    const size_t start = i;
    size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        ++i, ++digits;
    if (i < s.size() && s[i] == '.')
    {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E'))
    {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            ++j;
        size_t exponentDigits = 0;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9')
            ++j, ++exponentDigits;
        if (exponentDigits == 0)
            return false;
        i = j;
    }
    if (i != s.size())
        return false;
    if (value)
    {
        std::string body = s.substr(start);
        if (body[0] == '.')
            body.insert(body.begin(), '0');
        double v = 0;
        const auto result = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::general);
        if (result.ec == std::errc::result_out_of_range)
        {
            // Decide between overflow and underflow by the exponent's sign
            // and size: a mantissa of digits only overflows with a large
            // positive exponent.
            const size_t e = body.find_first_of("eE");
            const bool negativeExponent = e != std::string::npos && e + 1 < body.size() && body[e + 1] == '-';
            v = negativeExponent ? 0.0 : HUGE_VAL;
        }
        *value = negative ? -v : v;
    }
    return true;
}

// A whole signed hexadecimal integer with its "0x" prefix; saturates as strtol.
bool ParseHex(const std::string& s, double* value)
{
    size_t i = 0;
    const bool negative = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    if (i + 2 > s.size() || s[i] != '0' || (s[i + 1] != 'x' && s[i + 1] != 'X'))
        return false;
    i += 2;
    if (i == s.size())
        return false;
    uint64_t v = 0;
    bool saturated = false;
    for (; i < s.size(); ++i)
    {
        const char c = s[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        if (v > (uint64_t(LLONG_MAX) >> 4))
            saturated = true;
        else
            v = (v << 4) | uint64_t(d);
    }
    if (value)
    {
        if (saturated || v > uint64_t(LLONG_MAX))
            *value = negative ? double(LLONG_MIN) : double(LLONG_MAX);
        else
            *value = negative ? -double(v) : double(v);
    }
    return true;
}

struct ReferenceParse
{
    int result = zemCustomCalcValidation::NOT_A_REFERENCE;
    zemCustomCalcRange range;
};

// Every token of every formula comes here, in validation and again in
// statement generation: the corners' column and row are counted as the
// characters come, without texts of their own.
ReferenceParse ParseRectangle(const wxString& token)
{
    ReferenceParse out;
    bool lettersExpected = true;
    bool inDigits = false;
    bool colonSeen = false;
    // The column as ColumnFromLetters counts it and the row number, both
    // saturating far above the sheet.
    constexpr int64_t FAR_OFF = INT32_MAX;
    int64_t columns[2] = {-1, -1}, numbers[2] = {0, 0};
    const wchar_t* text = token.wx_str();
    const size_t n = token.length();
    // Nearly every reference is letters then digits ("B12"): counted in two
    // short loops; anything else takes the general walk from the start.
    size_t at = 0;
    for (; at < n && IsLetter(text[at]); ++at)
        columns[0] = zemCustomCalcValidation::AddColumnLetter(columns[0], text[at]);
    const size_t letters = at;
    for (; at < n && IsDigit(text[at]); ++at)
        numbers[0] = std::min(numbers[0] * 10 + (text[at] - '0'), FAR_OFF);
    const bool plain = letters > 0 && at > letters && at == n;
    if (!plain)
    {
        columns[0] = -1;
        numbers[0] = 0;
    }
    inDigits = plain;
    // A plain one goes straight to the classification below.
    for (size_t i = plain ? n : 0; i < n; ++i)
    {
        const wchar_t c = text[i];
        const int corner = colonSeen ? 1 : 0;
        if (c == '$')
        {
            if (lettersExpected)
            {
                if (i + 1 >= n || !IsLetter(text[i + 1]))
                    return out;
                lettersExpected = false;
            }
            else
            {
                if (inDigits || i + 1 >= n || !IsDigit(text[i + 1]))
                    return out;
                inDigits = true;
            }
        }
        else if (c == ':')
        {
            if (colonSeen || !inDigits)
                return out;
            colonSeen = true;
            inDigits = false;
            lettersExpected = true;
        }
        else if (IsLetter(c))
        {
            if (inDigits)
                return out;
            columns[corner] = zemCustomCalcValidation::AddColumnLetter(columns[corner], c);
            lettersExpected = false;
        }
        else if (IsDigit(c))
        {
            if (lettersExpected)
                return out;
            inDigits = true;
            numbers[corner] = std::min(numbers[corner] * 10 + (c - '0'), FAR_OFF);
        }
        else if (c != ';')
            return out;
    }
    if (!inDigits)
        return out;
    int32_t rows[2] = {0, 0}, cols[2] = {0, 0};
    const int corners = colonSeen ? 2 : 1;
    for (int k = 0; k < corners; ++k)
    {
        const int64_t row = numbers[k] - 1;
        if (columns[k] < 0 || columns[k] >= zemCustomCalcCell::SHEET_COLUMNS || row < 0 ||
            row >= zemCustomCalcCell::SHEET_ROWS)
        {
            out.result = zemCustomCalcValidation::OUT_OF_SHEET;
            return out;
        }
        cols[k] = int32_t(columns[k]);
        rows[k] = int32_t(row);
    }
    if (!colonSeen)
    {
        out.range = {rows[0], cols[0], rows[0], cols[0]};
        out.result = zemCustomCalcValidation::SINGLE_CELL;
    }
    else
    {
        out.range = {std::min(rows[0], rows[1]), std::min(cols[0], cols[1]), std::max(rows[0], rows[1]),
                     std::max(cols[0], cols[1])};
        out.result = zemCustomCalcValidation::CELL_RANGE;
    }
    return out;
}
} // namespace

zemCustomCalcValidation::zemCustomCalcValidation(zemCustomCalcTestMode* testMode) : m_testMode(testMode)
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

void zemCustomCalcValidation::SkipWhiteSpace(const wxString& formula, int& position)
{
    if (position == END)
        return;
    const int n = int(formula.length());
    if (position < 0 || position >= n)
    {
        position = END;
        return;
    }
    const wchar_t* text = formula.wx_str();
    while (position < n && IsWhite(text[position]))
        ++position;
    if (position >= n)
        position = END;
}

void zemCustomCalcValidation::SkipMarkupTag(const wxString& formula, int& position, bool& comparisonCheck)
{
    const bool check = comparisonCheck;
    comparisonCheck = false;
    const int n = int(formula.length());
    if (position < 0 || position >= n)
    {
        position = END;
        return;
    }
    if (formula[size_t(position)] != '<')
        return;
    if (check && position + 1 < n)
    {
        const wxUniChar next = formula[size_t(position + 1)];
        if (next == '=' || IsWhite(next))
        {
            comparisonCheck = true;
            return;
        }
    }
    const size_t close = formula.find('>', size_t(position + 1));
    position = close == wxString::npos ? END : int(close + 1);
}

wxString zemCustomCalcValidation::GetNextToken(const wxString& formula, int& position, bool minusIsOperator,
                                               bool skipTags)
{
    wxString token;
    GetNextToken(formula, position, minusIsOperator, skipTags, token);
    return token;
}

void zemCustomCalcValidation::GetNextToken(const wxString& formula, int& position, bool minusIsOperator, bool skipTags,
                                           wxString& token)
{
    token.clear();
    SkipWhiteSpace(formula, position);
    if (position == END)
        return;
    const wchar_t* text = formula.wx_str();
    if (skipTags)
    {
        while (text[position] == '<')
        {
            bool check = false;
            SkipMarkupTag(formula, position, check);
            SkipWhiteSpace(formula, position);
            if (position == END)
                return;
        }
    }
    // The token's extent first, then the token made once.
    const int n = int(formula.length());
    const int start = position;
    for (;;)
    {
        // Most characters end nothing: passed over by one look each.
        constexpr uint8_t stops =
            Characters::WHITE_SPACE | Characters::SEPARATOR | Characters::DELIMITER | Characters::ARITHMETIC;
        while (position < n && !(CharacterTables(text[position]) & stops))
            ++position;
        if (position >= n)
            break;
        const wchar_t c = text[position];
        const uint8_t tables = CharacterTables(c);
        if (tables & Characters::WHITE_SPACE)
            break;
        const bool delimiter =
            (tables & (Characters::SEPARATOR | Characters::DELIMITER)) || (c == '-' && minusIsOperator);
        if (delimiter)
        {
            if (position == start)
                ++position;
            break;
        }
        if (c == '-' && position > start)
        {
            // The sign of an exponent, as in 1.5e-3, stays in the token.
            const int len = position - start;
            const wchar_t last = text[position - 1];
            std::string mantissa;
            if (len >= 2 && (last == 'e' || last == 'E') &&
                ToAscii(wxString(text + start, size_t(len - 1)), mantissa) && ParseDecimal(mantissa, nullptr))
            {
                ++position;
                continue;
            }
            break;
        }
        ++position;
    }
    // A token is a few characters nearly always.
    zemAppendShort(token, text + start, size_t(position - start));
}

wxString zemCustomCalcValidation::GetNextTerm(const wxString& formula, int& position, bool minusIsOperator)
{
    SkipWhiteSpace(formula, position);
    if (position == END)
        return wxString();
    // Only the first "<" may be a comparison; after a tag every "<" is one.
    bool check = true;
    while (position != END && formula[size_t(position)] == '<')
    {
        SkipMarkupTag(formula, position, check);
        if (check)
            break;
        SkipWhiteSpace(formula, position);
    }
    if (position == END)
        return wxString();
    const int n = int(formula.length());
    wxString term;
    bool first = true;
    while (position < n)
    {
        const wxUniChar c = formula[size_t(position)];
        if (IsWhite(c))
            break;
        if (c == '(' || c == ')' || (c == '-' && minusIsOperator))
        {
            if (first)
            {
                term += c;
                ++position;
            }
            break;
        }
        if (c == '-' && !first)
            break;
        term += c;
        ++position;
        first = false;
    }
    return term;
}

bool zemCustomCalcValidation::EndsValue(const wxString& token)
{
    if (token.empty())
        return false;
    const wchar_t first = token.wx_str()[0];
    if (first == ')')
        return token.length() == 1;
    if (IsValue(token))
        return true;
    const int reference = ParseReference(token);
    return reference == SINGLE_CELL || reference == CELL_RANGE;
}

void zemCustomCalcValidation::ReadToken(const wxString& formula, int& position, wxString& token)
{
    GetNextToken(formula, position, m_afterValue, true, token);
    m_afterValue = EndsValue(token);
}

wxString zemCustomCalcValidation::ReadToken(const wxString& formula, int& position)
{
    wxString token;
    ReadToken(formula, position, token);
    return token;
}

wxString zemCustomCalcValidation::ReadTerm(const wxString& formula, int& position)
{
    const wxString term = GetNextTerm(formula, position, m_afterValue);
    m_afterValue = EndsValue(term);
    return term;
}

bool zemCustomCalcValidation::IsInTable(const wxString& text, Table table)
{
    static const uint8_t bits[] = {Characters::WHITE_SPACE, Characters::SEPARATOR, Characters::DELIMITER,
                                   Characters::ARITHMETIC, Characters::COMPARISON};
    if (text.length() == 1)
        return CharacterTables(text.wx_str()[0]) & bits[table];
    // The comparison operators of two characters.
    return table == COMPARISON_OPERATORS && (IsToken(text, L"<=") || IsToken(text, L">=") || IsToken(text, L"!="));
}

bool zemCustomCalcValidation::IsValue(const wxString& token)
{
    // A number starts with a sign, a digit or a point: most tokens are
    // refused by their first character.
    const wchar_t first = token.empty() ? 0 : token.wx_str()[0];
    if (!IsDigit(first) && first != '.' && first != '+' && first != '-')
        return IsToken(token, L"TRUE") || IsToken(token, L"FALSE");
    std::string ascii;
    if (!ToAscii(token, ascii))
        return false;
    return ParseDecimal(ascii, nullptr) || ParseHex(ascii, nullptr);
}

double zemCustomCalcValidation::ToValue(const wxString& token)
{
    std::string ascii;
    double value = 0;
    if (ToAscii(token, ascii) && (ParseDecimal(ascii, &value) || ParseHex(ascii, &value)))
        return value;
    if (token == "TRUE")
        return 1;
    if (token == "FALSE")
        return 0;
    return zemCustomCalcCell::INVALID_VALUE;
}

int32_t zemCustomCalcValidation::ColumnFromLetters(const wxString& letters)
{
    const wchar_t* text = letters.wx_str();
    int64_t result = -1;
    for (size_t i = 0; i < letters.length(); ++i)
    {
        if (!IsLetter(text[i]))
            return -1;
        result = AddColumnLetter(result, text[i]);
    }
    return letters.empty() ? 0 : int32_t(result);
}

bool zemCustomCalcValidation::IsColumnLabel(const wxString& token)
{
    return ColumnFromLetters(token) >= 0;
}

int zemCustomCalcValidation::ParseCellReference(const wxString& token)
{
    const ReferenceParse parse = ParseRectangle(token);
    if (parse.result == SINGLE_CELL || parse.result == CELL_RANGE)
        m_references.push_back(parse.range);
    return parse.result;
}

int zemCustomCalcValidation::ParseReference(const wxString& token, zemCustomCalcRange* range)
{
    const ReferenceParse parse = ParseRectangle(token);
    if (range && (parse.result == SINGLE_CELL || parse.result == CELL_RANGE))
        *range = parse.range;
    return parse.result;
}

bool zemCustomCalcValidation::IsColumnRange(const wxString& token)
{
    const ReferenceParse parse = ParseRectangle(token);
    return parse.result == CELL_RANGE && parse.range.firstColumn == parse.range.lastColumn;
}

int zemCustomCalcValidation::FindFunction(const wxString& name)
{
    const zemCustomCalcFunctionTable& table = zemCustomCalcFunctionTable::Get();
    for (int i = 0; table[i].kind != zemCustomCalcFunctionDef::KIND_TERMINATOR; ++i)
        if (table[i].category != 0 && table[i].name == name)
            return i;
    return -1;
}

bool zemCustomCalcValidation::IsIdName(const wxString& token)
{
    zemFCIdManager* ids = m_unit ? m_unit->GetIdManager() : nullptr;
    zemIdType* id = ids ? ids->FindByName(token, true) : nullptr;
    return id && id->GetIdNumber() != 0;
}

bool zemCustomCalcValidation::IsAlarmIdName(const wxString& token)
{
    zemFCIdManager* ids = m_unit ? m_unit->GetIdManager() : nullptr;
    m_currentAlarmId = ids ? ids->FindByName(token, true) : nullptr;
    return m_currentAlarmId && m_currentAlarmId->GetIdNumber() != 0;
}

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

wxString zemCustomCalcValidation::CurrentAlarmName() const
{
    return m_currentAlarmId ? m_currentAlarmId->GetUniqueName() : wxString();
}

namespace
{
// The described bits of a status id, released when it goes out of scope.
struct StatusMasks
{
    explicit StatusMasks(zemIdType* id) : bits(id ? zemStatusMask::GetStatusMasks(id) : std::vector<zemStatusMask*>())
    {
    }
    ~StatusMasks()
    {
        for (zemStatusMask* bit : bits)
            delete bit;
    }
    StatusMasks(const StatusMasks&) = delete;
    StatusMasks& operator=(const StatusMasks&) = delete;
    std::vector<zemStatusMask*> bits;
};
} // namespace

bool zemCustomCalcValidation::IsStatusMask(zemIdType* id, uint32_t mask)
{
    StatusMasks masks(id);
    for (zemStatusMask* bit : masks.bits)
        if (bit->GetMask() & mask)
            return true;
    return false;
}

uint32_t zemCustomCalcValidation::FindStatusMask(uint16_t idNumber, uint16_t element, const wxString& text)
{
    zemFCIdManager* ids = m_unit ? m_unit->GetIdManager() : nullptr;
    if (!ids)
        return 0;
    StatusMasks masks(ids->FindById(idNumber, element));
    for (zemStatusMask* bit : masks.bits)
        if (m_unit->GetTranslatedText(bit->GetTextId(), false) == text)
            return bit->GetMask();
    return 0;
}

bool zemCustomCalcValidation::CheckAlarmMask(zemIdType* id, const wxString& maskText, wxString& message)
{
    StatusMasks masks(id);
    for (zemStatusMask* bit : masks.bits)
        if (m_unit && m_unit->GetTranslatedText(bit->GetTextId(), false) == maskText)
            return true;
    if (!masks.bits.empty())
        message = wxString::Format("%s (ID \"%s\") Mask \"%s\".", zemTranslate("Error: Unknown Alarm ID Mask"),
                                   CurrentAlarmName(), maskText);
    else
        message = wxString::Format("%s \"%s\".", zemTranslate("Error: Unknown/Bad Alarm ID"), CurrentAlarmName());
    return false;
}

bool zemCustomCalcValidation::IsLogSetupName(const wxString& name)
{
    zemSetupData* setup = m_unit ? m_unit->GetSetupData() : nullptr;
    if (!setup)
        return false;
    for (zemSetupBlock* block : setup->FindBlocks({zemMakeTag("LOGS")}))
    {
        auto* log = dynamic_cast<zemLogBlock*>(block);
        if (log && log->setupName == name)
            return true;
    }
    return false;
}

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
