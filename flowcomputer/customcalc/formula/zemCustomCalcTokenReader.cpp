/*
 * Splits the text of a sheet formula into tokens and terms and decides what each one is: a cell
 * reference, number, function, operator, id or alarm mask. GetNextToken and GetNextTerm only cut
 * text; ReadToken and ReadTerm carry state from call to call, since NoteRead remembers whether the
 * last token ended a value, which makes a following "-" an operator, and keeps its parsed
 * reference. ParseCellReference and CallKind reuse that parse. CheckTokenKind tries the kinds a
 * caller allows in a fixed order, and an alarm id must be checked before its mask.
 */
#include "customcalc/formula/zemCustomCalcTokenReader.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "common/zemCommon.h"
#include "customcalc/formula/zemCustomCalcFunctionTable.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdType.h"
#include "ids/zemStatusBits.h"
#include "setup/zemLogBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "unit/zemFlowComputer.h"

namespace
{
using Characters = zemCustomCalcCharacterTable;

bool IsWhite(wchar_t c)
{
    // CharacterTables gives one bit for each table, so a character can belong to several tables
    // and one look tests them together.
    return zemCustomCalcTokenReader::CharacterTables(c) & Characters::WHITE_SPACE;
}

bool IsDigit(wchar_t c)
{
    // Only the ASCII digits count, so c - '0' is the digit's value wherever this said yes.
    return c >= '0' && c <= '9';
}

bool IsLetter(wchar_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A whole decimal floating-point number in C form: sign, digits, point,
// exponent, over the characters of s (wide or narrow: any character outside
// that form refuses it). Overflow gives an infinity and underflow 0, as
// strtod does.
template <typename C> bool ParseDecimal(const C* s, size_t n, double* value)
{
    size_t i = 0;
    const bool negative = i < n && s[i] == '-';
    if (i < n && (s[i] == '+' || s[i] == '-'))
        ++i;
    // The number proper starts behind the sign: from_chars takes no "+", and the minus is put back
    // at the end.
    const size_t start = i;
    size_t digits = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9')
        ++i, ++digits;
    if (i < n && s[i] == '.')
    {
        ++i;
        while (i < n && s[i] >= '0' && s[i] <= '9')
            ++i, ++digits;
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, "." and "-" do not.
    if (digits == 0)
        return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E'))
    {
        size_t j = i + 1;
        if (j < n && (s[j] == '+' || s[j] == '-'))
            ++j;
        size_t exponentDigits = 0;
        while (j < n && s[j] >= '0' && s[j] <= '9')
            ++j, ++exponentDigits;
        // An exponent without digits refuses the whole text: "1e+" is not read as 1 with something
        // left over.
        if (exponentDigits == 0)
            return false;
        i = j;
    }
    if (i != n)
        return false;
    // With a null value only the form is checked, which spares the copy and the conversion;
    // IsValue and GetNextToken ask this way.
    if (value)
    {
        // Every character is ASCII now.
        std::string body(s + start, s + n);
        // The body has at least one character here, because a digit was counted above.
        if (body[0] == '.')
            body.insert(body.begin(), '0');
        double v = 0;
        const auto result = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::general);
        // from_chars leaves v unchanged when the result does not fit, so the value is chosen here:
        // "1e999" gives infinity, "1e-999" gives 0.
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
template <typename C> bool ParseHex(const C* s, size_t n, double* value)
{
    size_t i = 0;
    const bool negative = i < n && s[i] == '-';
    if (i < n && (s[i] == '+' || s[i] == '-'))
        ++i;
    // The two prefix characters must be there before they are looked at. "-0x1F" passes and gives
    // -31; "1F" without the prefix is refused.
    if (i + 2 > n || s[i] != '0' || (s[i + 1] != 'x' && s[i + 1] != 'X'))
        return false;
    i += 2;
    // The prefix alone is no number.
    if (i == n)
        return false;
    uint64_t v = 0;
    bool saturated = false;
    for (; i < n; ++i)
    {
        const C c = s[i];
        int d;
        if (c >= '0' && c <= '9')
            d = int(c - '0');
        else if (c >= 'a' && c <= 'f')
            d = int(c - 'a') + 10;
        else if (c >= 'A' && c <= 'F')
            d = int(c - 'A') + 10;
        else
            return false;
        // The test comes before the shift, so v never passes LLONG_MAX: 0x7FFFFFFFFFFFFFFF still
        // fits, while 0x8000000000000000 saturates at its sixteenth digit. The loop runs on after
        // that, since a later character can still refuse the text.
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

// The range means something only when the result is SINGLE_CELL or CELL_RANGE; otherwise it is as
// constructed.
struct ReferenceParse
{
    int result = zemCustomCalcTokenReader::NOT_A_REFERENCE;
    zemCustomCalcRange range;
};

// The column as ColumnFromLetters counts it and the row number, both
// saturating far above the sheet.
constexpr int64_t FAR_OFF = INT32_MAX;

// The rectangle of one or two corners read, or OUT_OF_SHEET.
ReferenceParse Corners(const int64_t (&columns)[2], const int64_t (&numbers)[2], int corners)
{
    ReferenceParse out;
    int32_t rows[2] = {0, 0}, cols[2] = {0, 0};
    for (int k = 0; k < corners; ++k)
    {
        // Rows are written from 1 and kept from 0: "B12" gives row 11, and "B0" gives -1, which is
        // out of the sheet.
        const int64_t row = numbers[k] - 1;
        if (columns[k] < 0 || columns[k] >= zemCustomCalcCell::SHEET_COLUMNS || row < 0 ||
            row >= zemCustomCalcCell::SHEET_ROWS)
        {
            out.result = zemCustomCalcTokenReader::OUT_OF_SHEET;
            return out;
        }
        cols[k] = int32_t(columns[k]);
        rows[k] = int32_t(row);
    }
    if (corners == 1)
    {
        out.range = {rows[0], cols[0], rows[0], cols[0]};
        out.result = zemCustomCalcTokenReader::SINGLE_CELL;
    }
    else
    {
        // The corners may be written in any order: "C5:A2" gives the same rectangle as "A2:C5",
        // rows 1 to 4, so first is never behind last.
        out.range = {std::min(rows[0], rows[1]), std::min(cols[0], cols[1]), std::max(rows[0], rows[1]),
                     std::max(cols[0], cols[1])};
        out.result = zemCustomCalcTokenReader::CELL_RANGE;
    }
    return out;
}

// Any reference: "$" marks, a range's second corner, ";" passed over.
ReferenceParse ParseRectangleWalk(const wchar_t* text, size_t n)
{
    ReferenceParse out;
    // lettersExpected holds until a corner's letters begin and inDigits from where its row begins;
    // the colon sets both back for the second corner.
    bool lettersExpected = true;
    bool inDigits = false;
    bool colonSeen = false;
    int64_t columns[2] = {-1, -1}, numbers[2] = {0, 0};
    for (size_t i = 0; i < n; ++i)
    {
        const wchar_t c = text[i];
        const int corner = colonSeen ? 1 : 0;
        if (c == '$')
        {
            if (lettersExpected)
            {
                // Looking one character ahead allows a "$" only directly before the letters or the
                // row: "$B$12" passes, while "$$B1" and "B$" are refused.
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
            // A colon needs a complete first corner and may come once, so "A:B" and "A1:B2:C3" are
            // no references.
            if (colonSeen || !inDigits)
                return out;
            colonSeen = true;
            inDigits = false;
            lettersExpected = true;
        }
        else if (IsLetter(c))
        {
            // Letters behind a row, as in "A1B", make the text something else than a reference.
            if (inDigits)
                return out;
            columns[corner] = zemCustomCalcTokenReader::AddColumnLetter(columns[corner], c);
            lettersExpected = false;
        }
        else if (IsDigit(c))
        {
            if (lettersExpected)
                return out;
            inDigits = true;
            // Cut off at every digit, the number stays small enough for the next multiplication by
            // 10 however long the text is, and FAR_OFF still lies outside the sheet.
            numbers[corner] = std::min(numbers[corner] * 10 + (c - '0'), FAR_OFF);
        }
        else if (c != ';')
            return out;
    }
    // The last corner must have a row: "$B" and "A1:" end here.
    if (!inDigits)
        return out;
    return Corners(columns, numbers, colonSeen ? 2 : 1);
}

// Every token of every formula comes here, in validation and again in
// statement generation: the corners' column and row are counted as the
// characters come, without texts of their own. Nearly every reference is
// letters then digits ("B12"): counted in two short loops; anything else
// takes the general walk from the start.
inline ReferenceParse ParseRectangle(const wchar_t* text, size_t n)
{
    size_t at = 0;
    int64_t columns[2] = {-1, -1}, numbers[2] = {0, 0};
    for (; at < n && IsLetter(text[at]); ++at)
        columns[0] = zemCustomCalcTokenReader::AddColumnLetter(columns[0], text[at]);
    const size_t letters = at;
    for (; at < n && IsDigit(text[at]); ++at)
        numbers[0] = std::min(numbers[0] * 10 + (text[at] - '0'), FAR_OFF);
    // Both loops found something and together used up the text: for "B12" letters is 1 and at is
    // 3, the whole length. "B12:C14" stops at the colon and goes on to the walk, which starts
    // again from the first character.
    if (letters > 0 && at > letters && at == n)
    {
        ReferenceParse out;
        const int64_t row = numbers[0] - 1;
        if (columns[0] >= zemCustomCalcCell::SHEET_COLUMNS || row < 0 || row >= zemCustomCalcCell::SHEET_ROWS)
            out.result = zemCustomCalcTokenReader::OUT_OF_SHEET;
        else
        {
            out.range = {int32_t(row), int32_t(columns[0]), int32_t(row), int32_t(columns[0])};
            out.result = zemCustomCalcTokenReader::SINGLE_CELL;
        }
        return out;
    }
    // Letters alone (a function's name) name no row.
    if (letters == n)
        return ReferenceParse();
    // A reference starts with a letter or "$" (a ";" is passed over):
    // operators, brackets and numbers are refused by their first character.
    if (n == 0 || (!IsLetter(text[0]) && text[0] != '$' && text[0] != ';'))
        return ReferenceParse();
    return ParseRectangleWalk(text, n);
}

ReferenceParse ParseRectangle(const wxString& token)
{
    return ParseRectangle(token.wx_str(), token.length());
}

wxString Quoted(const wxString& token)
{
    return " \"" + token + "\".";
}
} // namespace

// Leaves position on a character that is not white space or at END, so a caller needs to test only
// for END before it indexes the formula. A position just behind the last character, as a read at
// the end of the text leaves it, becomes END here.
void zemCustomCalcTokenReader::SkipWhiteSpace(const wxString& formula, int& position)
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

// On entry comparisonCheck says whether "<" may be a comparison; on return it is true only if it
// was one, and position then still stands on the "<". After a tag, position is behind its ">".
void zemCustomCalcTokenReader::SkipMarkupTag(const wxString& formula, int& position, bool& comparisonCheck)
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
        // Only "<=" and a "<" with white space behind it count as comparisons: "< 5" is one, "<5"
        // is taken for a tag.
        if (next == '=' || IsWhite(next))
        {
            comparisonCheck = true;
            return;
        }
    }
    // A tag that is never closed swallows the rest of the formula.
    const size_t close = formula.find('>', size_t(position + 1));
    position = close == wxString::npos ? END : int(close + 1);
}

wxString zemCustomCalcTokenReader::GetNextToken(const wxString& formula, int& position, bool minusIsOperator,
                                                bool skipTags)
{
    wxString token;
    GetNextToken(formula, position, minusIsOperator, skipTags, token);
    return token;
}

void zemCustomCalcTokenReader::GetNextToken(const wxString& formula, int& position, bool minusIsOperator, bool skipTags,
                                            wxString& token)
{
    token.clear();
    SkipWhiteSpace(formula, position);
    if (position == END)
        return;
    const wchar_t* text = formula.wx_str();
    if (skipTags)
    {
        // SkipWhiteSpace has left position inside the text, so the index is valid. As check is
        // false, each "<" opens a tag here; telling comparisons apart is left to GetNextTerm.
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
    int at = start;
    for (;;)
    {
        // Most characters end nothing: passed over by one look each.
        constexpr uint8_t stops =
            Characters::WHITE_SPACE | Characters::SEPARATOR | Characters::DELIMITER | Characters::ARITHMETIC;
        while (at < n && !(CharacterTables(text[at]) & stops))
            ++at;
        if (at >= n)
            break;
        const wchar_t c = text[at];
        const uint8_t tables = CharacterTables(c);
        // White space ends the token; there is at least one character in it, because the white
        // space before it was skipped.
        if (tables & Characters::WHITE_SPACE)
            break;
        const bool delimiter =
            (tables & (Characters::SEPARATOR | Characters::DELIMITER)) || (c == '-' && minusIsOperator);
        if (delimiter)
        {
            // A delimiter is a token of its own when it comes first; behind other characters it
            // ends their token and is left for the next call.
            if (at == start)
                ++at;
            break;
        }
        if (c == '-' && at > start)
        {
            // The sign of an exponent, as in 1.5e-3, stays in the token.
            const int len = at - start;
            const wchar_t last = text[at - 1];
            // At the "-" of "1.5e-3" len is 4, and the three characters before the "e" parse as
            // 1.5, so the sign belongs to the number. A name that ends in "e" fails this parse and
            // is cut off before the "-".
            if (len >= 2 && (last == 'e' || last == 'E') && ParseDecimal(text + start, size_t(len - 1), nullptr))
            {
                ++at;
                continue;
            }
            break;
        }
        // A "-" in first place comes here when it is no operator and becomes the sign, so "-3" is
        // one token.
        ++at;
    }
    // This may be the length of the text; the next SkipWhiteSpace turns that into END.
    position = at;
    // A token is a few characters nearly always.
    zemAppendShort(token, text + start, size_t(at - start));
}

// Cuts more coarsely than GetNextToken: only white space, brackets and "-" end a term, so "A1+B2"
// comes back in one piece.
wxString zemCustomCalcTokenReader::GetNextTerm(const wxString& formula, int& position, bool minusIsOperator)
{
    SkipWhiteSpace(formula, position);
    if (position == END)
        return wxString();
    // Only the first "<" may be a comparison; after a tag every "<" is one.
    bool check = true;
    while (position != END && formula[size_t(position)] == '<')
    {
        SkipMarkupTag(formula, position, check);
        // SkipMarkupTag found a comparison and did not move, so the "<" becomes the first
        // character of the term.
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
            // A bracket or an operator "-" is a whole term when it comes first; otherwise it ends
            // the term and stays unread.
            if (first)
            {
                term += c;
                ++position;
            }
            break;
        }
        // A "-" that is no operator can only be the sign in front: "3-4" gives "3" and leaves "-4"
        // for the next call.
        if (c == '-' && !first)
            break;
        term += c;
        ++position;
        first = false;
    }
    return term;
}

namespace
{
// Whether a "-" behind the token is an operator; parsed tells whether the
// token was parsed as a reference, with the parse in reference.
bool EndsValueParsing(const wxString& token, ReferenceParse& reference, bool& parsed)
{
    using V = zemCustomCalcTokenReader;
    parsed = false;
    if (token.empty())
        return false;
    const wchar_t first = token.wx_str()[0];
    // The closing bracket ends the value of the brackets or call before it, so the "-" in "(A1)-2"
    // subtracts.
    if (first == ')')
        return token.length() == 1;
    // A number starts with a digit, a point or a sign, and no reference
    // does; TRUE and FALSE are values too.
    if (IsDigit(first) || first == '.' || first == '+' || first == '-')
        return V::IsValue(token);
    if (V::IsToken(token, L"TRUE") || V::IsToken(token, L"FALSE"))
        return true;
    // A reference outside the sheet ends no value, but its parse still counts as made, so NoteRead
    // can keep the OUT_OF_SHEET result.
    reference = ParseRectangle(token);
    parsed = true;
    return reference.result == V::SINGLE_CELL || reference.result == V::CELL_RANGE;
}
} // namespace

// Gives the answer NoteRead works out, but for any token and without touching the reader's state.
bool zemCustomCalcTokenReader::EndsValue(const wxString& token)
{
    ReferenceParse reference;
    bool parsed = false;
    return EndsValueParsing(token, reference, parsed);
}

void zemCustomCalcTokenReader::NoteRead(const wxString& token)
{
    // A length of 0 says that no parse is kept. It is set before the early returns, as the parse
    // of an earlier token would otherwise stay behind.
    m_readReference.length = 0;
    // Of one character only a digit and ")" end a value (a letter alone has
    // no row): most tokens are one.
    if (token.length() == 1)
    {
        const wchar_t c = token.wx_str()[0];
        m_afterValue = IsDigit(c) || c == ')';
        return;
    }
    // Function names are parsed too: the token check asks whether they are cells.
    ReferenceParse reference;
    bool parsed = false;
    m_afterValue = EndsValueParsing(token, reference, parsed);
    // A token that is too long for the buffer or was settled without a parse is not kept;
    // ParseCellReference then parses it when asked.
    if (!parsed || token.length() > ReadReference::MAX_LENGTH)
        return;
    m_readReference.result = reference.result;
    m_readReference.range = reference.range;
    m_readReference.length = uint32_t(token.length());
    // No terminator is copied: length tells how much of the buffer counts.
    std::copy(token.wx_str(), token.wx_str() + token.length(), m_readReference.text);
}

// The read uses what the token before left in m_afterValue, and NoteRead then sets it for the next
// one, so a formula's tokens have to be read in order. After "5" a "-" is an operator; after "("
// it is the sign of the number behind it.
void zemCustomCalcTokenReader::ReadToken(const wxString& formula, int& position, wxString& token)
{
    GetNextToken(formula, position, m_afterValue, true, token);
    NoteRead(token);
}

wxString zemCustomCalcTokenReader::ReadToken(const wxString& formula, int& position)
{
    wxString token;
    ReadToken(formula, position, token);
    return token;
}

// Shares its state with ReadToken, so both can be used in turn on one formula.
wxString zemCustomCalcTokenReader::ReadTerm(const wxString& formula, int& position)
{
    const wxString term = GetNextTerm(formula, position, m_afterValue);
    NoteRead(term);
    return term;
}

bool zemCustomCalcTokenReader::IsInTable(const wxString& text, Table table)
{
    // Indexed by the Table value, so the entries must stay in the order of that enum.
    static const uint8_t bits[] = {Characters::WHITE_SPACE, Characters::SEPARATOR, Characters::DELIMITER,
                                   Characters::ARITHMETIC, Characters::COMPARISON};
    if (text.length() == 1)
        return CharacterTables(text.wx_str()[0]) & bits[table];
    // The comparison operators of two characters.
    return table == COMPARISON_OPERATORS && (IsToken(text, L"<=") || IsToken(text, L">=") || IsToken(text, L"!="));
}

// True for exactly the texts that ToValue converts; the two must be changed together, or a token
// could pass the check and then give INVALID_VALUE.
bool zemCustomCalcTokenReader::IsValue(const wxString& token)
{
    // A number starts with a sign, a digit or a point: most tokens are
    // refused by their first character.
    const wchar_t first = token.empty() ? 0 : token.wx_str()[0];
    if (!IsDigit(first) && first != '.' && first != '+' && first != '-')
        return IsToken(token, L"TRUE") || IsToken(token, L"FALSE");
    const wchar_t* text = token.wx_str();
    const size_t n = token.length();
    return ParseDecimal(text, n, nullptr) || ParseHex(text, n, nullptr);
}

// Tries the decimal form first: it refuses "0x10" at the "x", and ParseHex then gives 16. A text
// in neither form that is not TRUE or FALSE gives INVALID_VALUE.
double zemCustomCalcTokenReader::ToValue(const wxString& token)
{
    const wchar_t* text = token.wx_str();
    const size_t n = token.length();
    double value = 0;
    if (ParseDecimal(text, n, &value) || ParseHex(text, n, &value))
        return value;
    if (token == "TRUE")
        return 1;
    if (token == "FALSE")
        return 0;
    return zemCustomCalcCell::INVALID_VALUE;
}

// Counts from 0, with -1 as the state before the first letter and also as the answer for a text
// with any other character. An empty text gives 0.
int32_t zemCustomCalcTokenReader::ColumnFromLetters(const wxString& letters)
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

// Tests the form alone, letters of either case.
bool zemCustomCalcTokenReader::IsColumnLabel(const wxString& token)
{
    return ColumnFromLetters(token) >= 0;
}

// Besides the answer, this adds the range to m_references when the token is a reference within the
// sheet, so each call for such a token records it once more. ParseReference gives the same answer
// without recording.
int zemCustomCalcTokenReader::ParseCellReference(const wxString& token)
{
    // The token the reader has just read, nearly always: its parse is kept.
    if (IsTokenJustRead(token))
    {
        if (m_readReference.result == SINGLE_CELL || m_readReference.result == CELL_RANGE)
            m_references.push_back(m_readReference.range);
        return m_readReference.result;
    }
    const ReferenceParse parse = ParseRectangle(token);
    if (parse.result == SINGLE_CELL || parse.result == CELL_RANGE)
        m_references.push_back(parse.range);
    return parse.result;
}

// The range may be null, and it is written only for a reference within the sheet; a caller that
// reuses one must look at the result first.
int zemCustomCalcTokenReader::ParseReference(const wxString& token, zemCustomCalcRange* range)
{
    const ReferenceParse parse = ParseRectangle(token);
    if (range && (parse.result == SINGLE_CELL || parse.result == CELL_RANGE))
        *range = parse.range;
    return parse.result;
}

// Both corners must lie in one column: "B2:B9" passes, "B2:C9" does not, and a single cell is no
// range.
bool zemCustomCalcTokenReader::IsColumnRange(const wxString& token)
{
    const ReferenceParse parse = ParseRectangle(token);
    return parse.result == CELL_RANGE && parse.range.firstColumn == parse.range.lastColumn;
}

// Gives the index in the function table, or -1. The comparison is exact, upper and lower case
// included, and of entries with equal names the first in the table wins.
int zemCustomCalcTokenReader::FindFunction(const wxString& name)
{
    const zemCustomCalcFunctionTable& table = zemCustomCalcFunctionTable::Get();
    // The entries by their name's first letter, in table order: a token is
    // compared with the few that share it. Names and order are the
    // catalogue's, the same in every table built.
    struct Index
    {
        std::vector<int> byLetter[27]; // the last: names of another first character
    };
    // Built once, at the first call; a local static is initialised by one thread while others
    // wait, so a check on a worker can share it with the window's thread.
    static const Index index = [&table] {
        Index built;
        for (int i = 0; table[i].kind != zemCustomCalcFunctionDef::KIND_TERMINATOR; ++i)
        {
            const wxString& entry = table[i].name;
            const wchar_t first = entry.empty() ? 0 : entry.wx_str()[0];
            // Entries of category 0 are left out of the index, so they are never found by name.
            if (table[i].category != 0)
                built.byLetter[first >= 'A' && first <= 'Z' ? first - 'A' : 26].push_back(i);
        }
        return built;
    }();
    const size_t n = name.length();
    const wchar_t first = n ? name.wx_str()[0] : 0;
    for (int i : index.byLetter[first >= 'A' && first <= 'Z' ? first - 'A' : 26])
        if (table[i].name.length() == n && std::equal(name.wx_str(), name.wx_str() + n, table[i].name.wx_str()))
            return i;
    return -1;
}

bool zemCustomCalcTokenReader::IsIdName(const wxString& token)
{
    zemFCIdManager* ids = m_unit ? m_unit->GetIdManager() : nullptr;
    zemIdType* id = ids ? ids->FindByName(token, true) : nullptr;
    // An id numbered 0 counts as unknown even though the lookup found it.
    return id && id->GetIdNumber() != 0;
}

bool zemCustomCalcTokenReader::IsAlarmIdName(const wxString& token)
{
    zemFCIdManager* ids = m_unit ? m_unit->GetIdManager() : nullptr;
    // Kept for the mask that follows: CheckTokenKind tests a numeric mask against this id, and the
    // messages name it. A failed lookup clears it, so no earlier alarm stays behind.
    m_currentAlarmId = ids ? ids->FindByName(token, true) : nullptr;
    return m_currentAlarmId && m_currentAlarmId->GetIdNumber() != 0;
}

wxString zemCustomCalcTokenReader::CurrentAlarmName() const
{
    return m_currentAlarmId ? m_currentAlarmId->GetUniqueName() : wxString();
}

namespace
{
// The described bits of a status id, released when it goes out of scope.
struct StatusMasks
{
    // A null id gives an empty list, so callers can pass the result of a lookup untested.
    explicit StatusMasks(zemIdType* id) : bits(id ? zemStatusMask::GetStatusMasks(id) : std::vector<zemStatusMask*>())
    {
    }
    ~StatusMasks()
    {
        for (zemStatusMask* bit : bits)
            delete bit;
    }
    // A copy would delete the same masks a second time.
    StatusMasks(const StatusMasks&) = delete;
    StatusMasks& operator=(const StatusMasks&) = delete;
    std::vector<zemStatusMask*> bits;
};
} // namespace

bool zemCustomCalcTokenReader::IsStatusMask(zemIdType* id, uint32_t mask)
{
    StatusMasks masks(id);
    // One common bit is enough: a mask of 6 matches an id that describes only bit 2. A mask of 0
    // never matches.
    for (zemStatusMask* bit : masks.bits)
        if (bit->GetMask() & mask)
            return true;
    return false;
}

// Gives 0 when there is no unit, the id is not found or no bit carries the text, so 0 always means
// that no mask was found.
uint32_t zemCustomCalcTokenReader::FindStatusMask(uint16_t idNumber, uint16_t element, const wxString& text)
{
    zemFCIdManager* ids = m_unit ? m_unit->GetIdManager() : nullptr;
    if (!ids)
        return 0;
    StatusMasks masks(ids->FindById(idNumber, element));
    // The unit is not null here, since the id manager came from it.
    for (zemStatusMask* bit : masks.bits)
        if (m_unit->GetTranslatedText(bit->GetTextId(), false) == text)
            return bit->GetMask();
    return 0;
}

bool zemCustomCalcTokenReader::CheckAlarmMask(zemIdType* id, const wxString& maskText, wxString& message)
{
    StatusMasks masks(id);
    for (zemStatusMask* bit : masks.bits)
        if (m_unit && m_unit->GetTranslatedText(bit->GetTextId(), false) == maskText)
            return true;
    // With described bits the id is usable and only the mask text is wrong; without any, the id
    // itself is reported.
    if (!masks.bits.empty())
        message = wxString::Format("%s (ID \"%s\") Mask \"%s\".", zemTranslate("Error: Unknown Alarm ID Mask"),
                                   CurrentAlarmName(), maskText);
    else
        message = wxString::Format("%s \"%s\".", zemTranslate("Error: Unknown/Bad Alarm ID"), CurrentAlarmName());
    return false;
}

bool zemCustomCalcTokenReader::IsLogSetupName(const wxString& name)
{
    zemSetupData* setup = m_unit ? m_unit->GetSetupData() : nullptr;
    if (!setup)
        return false;
    for (zemSetupBlock* block : setup->FindBlocks({zemMakeTag("LOGS")}))
    {
        // Blocks of another type under the same tag are passed over instead of being read as log
        // setups.
        auto* log = dynamic_cast<zemLogBlock*>(block);
        if (log && log->setupName == name)
            return true;
    }
    return false;
}

// Reads a decimal or "0x" number of at most 32 bits, so "0x1F" gives 31. The mask is written only
// on success.
bool zemCustomCalcTokenReader::ToUnsignedMask(const wxString& token, uint32_t& mask)
{
    std::string ascii;
    for (wxUniChar c : token)
    {
        // Anything beyond ASCII is refused before the narrowing to char could turn it into some
        // other character.
        if (c.GetValue() >= 0x80 || c.GetValue() == 0)
            return false;
        ascii.push_back(char(c.GetValue()));
    }
    if (ascii.empty() || ascii[0] == '-' || ascii[0] == '+')
        return false;
    // At least one digit must follow the prefix: "0x" alone is taken as decimal and fails at the
    // "x".
    const bool hex = ascii.size() > 2 && ascii[0] == '0' && (ascii[1] == 'x' || ascii[1] == 'X');
    const size_t start = hex ? 2 : 0;
    uint64_t v = 0;
    for (size_t i = start; i < ascii.size(); ++i)
    {
        const char c = ascii[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        v = v * (hex ? 16 : 10) + uint64_t(d);
        // Tested after each digit, so v cannot overflow 64 bits however long the text is:
        // 4294967295 passes, 4294967296 is refused.
        if (v > 0xFFFFFFFFull)
            return false;
    }
    mask = uint32_t(v);
    return true;
}

// Recognises a function call from the parse NoteRead has kept, without building a message. A
// result of 0 says only that no call was recognised here, not that the token is wrong.
uint32_t zemCustomCalcTokenReader::CallKind(const wxString& token, uint32_t allowed) const
{
    // Column labels are left out because a function's name is often letters only and would pass as
    // one; a reference is left out because CheckTokenKind tries cells before functions. The kept
    // result may be read only after IsTokenJustRead has said yes.
    if (!(allowed & (CCT_FUNCTION_VALUE | CCT_FUNCTION_NO_VALUE)) || (allowed & CCT_COLUMN_LABEL) ||
        !IsTokenJustRead(token) || m_readReference.result != NOT_A_REFERENCE)
        return 0;
    const int function = FindFunction(token);
    if (function < 0)
        return 0;
    const bool returnsValue = (zemCustomCalcFunctionTable::Get()[function].flags & CCF_RETURNS_VALUE) != 0;
    if ((allowed & CCT_FUNCTION_VALUE) && returnsValue)
        return CCT_FUNCTION_VALUE;
    if ((allowed & CCT_FUNCTION_NO_VALUE) && !returnsValue)
        return CCT_FUNCTION_NO_VALUE;
    return 0;
}

// The bits of allowed are the kinds that fit at this place. The first that matches, in the order
// below, is returned as a single bit; 0 means an error, with the message filled in. The order
// matters, since some kinds refuse the token at once and the later ones are then not tried.
uint32_t zemCustomCalcTokenReader::CheckTokenKind(const wxString& token, uint32_t allowed, wxString& message)
{
    // What was expected, put into words only when nothing matched: most
    // tokens match, and the words cost more than the checks.
    struct Expected
    {
        const char* text;
        bool function;
    };
    Expected expectedList[16];
    size_t expectedCount = 0;
    auto expect = [&](const char* text, bool function = false) {
        // When the list is full, further phrases are missing from the message, but their kinds are
        // still checked.
        if (expectedCount < sizeof expectedList / sizeof expectedList[0])
            expectedList[expectedCount++] = {text, function};
    };

    // 1. Cells.
    if (allowed & (CCT_SINGLE_CELL | CCT_CELL_RANGE))
    {
        // A reference that is written correctly but does not fit is an error at once: no later
        // kind could use it. Only a token that is no reference goes on.
        switch (ParseCellReference(token))
        {
        case SINGLE_CELL:
            // A single cell is accepted even where only a range was allowed.
            return CCT_SINGLE_CELL;
        case CELL_RANGE:
            if (allowed & CCT_CELL_RANGE)
                return CCT_CELL_RANGE;
            message = zemTranslate("Error: Expected Single Cell reference, but found Multiple Cell reference") +
                      Quoted(token);
            return 0;
        case OUT_OF_SHEET:
            message = zemTranslate("Error: Cell Reference out of valid range: ") + Quoted(token);
            return 0;
        default:
            expect(allowed & CCT_CELL_RANGE ? "Single/Multiple Cell reference" : "Single Cell reference");
        }
    }
    // 2. Column range.
    if (allowed & CCT_COLUMN_RANGE)
    {
        // With cells allowed too, only a token that is no reference gets this far, so its range is
        // not recorded twice.
        switch (ParseCellReference(token))
        {
        case SINGLE_CELL:
            message =
                zemTranslate("Error: Expected Column Range reference, but found Single Cell reference") + Quoted(token);
            return 0;
        case CELL_RANGE:
            if (IsColumnRange(token))
                return CCT_COLUMN_RANGE;
            message = zemTranslate("Error: Invalid Column Range found:") + Quoted(token);
            return 0;
        case OUT_OF_SHEET:
            message = zemTranslate("Error: Column Cell Reference out of valid range: ") + Quoted(token);
            return 0;
        default:
            break;
        }
    }
    // 3. Number and brackets.
    if (allowed & CCT_NUMBER)
    {
        if (IsValue(token))
            return CCT_NUMBER;
        expect("Number");
    }
    if (allowed & CCT_OPEN)
    {
        if (IsToken(token, L"("))
            return CCT_OPEN;
        expect("'('");
    }
    if (allowed & CCT_CLOSE)
    {
        if (IsToken(token, L")"))
            return CCT_CLOSE;
        expect("')'");
    }
    // 4. A column label decides at once.
    if (allowed & CCT_COLUMN_LABEL)
    {
        if (IsColumnLabel(token))
            return CCT_COLUMN_LABEL;
        message = zemTranslate("Error: Expected Column Label, but found ") + "\"" + token + "\"";
        return 0;
    }
    // 5. Operators, separators and keywords.
    struct Simple
    {
        // Each entry pairs a kind with its test and the words for the message. The tests are
        // lambdas without captures, so they can be plain function pointers in a static table.
        uint32_t kind;
        bool (*matches)(const wxString&);
        const char* list;
    };
    static const Simple simple[] = {
        {CCT_OPERATOR, [](const wxString& t) { return IsInTable(t, ARITHMETIC_OPERATORS); }, "\"+ - * /\""},
        {CCT_SEMICOLON, [](const wxString& t) { return IsToken(t, L";"); }, "';'"},
        {CCT_COMMA, [](const wxString& t) { return IsToken(t, L","); }, "','"},
        {CCT_AND_OR, [](const wxString& t) { return IsToken(t, L"AND") || IsToken(t, L"OR"); }, "AND or OR"},
        {CCT_NOT, [](const wxString& t) { return IsToken(t, L"NOT"); }, "NOT"},
        {CCT_IF, [](const wxString& t) { return IsToken(t, L"IF"); }, "IF"},
        {CCT_COMPARISON, [](const wxString& t) { return IsInTable(t, COMPARISON_OPERATORS); }, "\"<= >= < > =\""},
        {CCT_ASSIGNMENT, [](const wxString& t) { return IsToken(t, L"="); }, "'='"},
        {CCT_ELSE, [](const wxString& t) { return IsToken(t, L"ELSE"); }, "ELSE"},
        {CCT_THEN, [](const wxString& t) { return IsToken(t, L"THEN"); }, "THEN"},
    };
    // Tried in the order of the table: when a token fits two allowed kinds, the earlier entry
    // wins.
    for (const Simple& s : simple)
    {
        if (!(allowed & s.kind))
            continue;
        if (s.matches(token))
            return s.kind;
        expect(s.list);
    }
    // 6, 7. Function calls.
    const int function = (allowed & (CCT_FUNCTION_VALUE | CCT_FUNCTION_NO_VALUE)) ? FindFunction(token) : -1;
    // The table is indexed only after the search found something, because a failed one gives -1.
    const bool returnsValue =
        function >= 0 && (zemCustomCalcFunctionTable::Get()[function].flags & CCF_RETURNS_VALUE) != 0;
    if (allowed & CCT_FUNCTION_VALUE)
    {
        if (function >= 0 && returnsValue)
            return CCT_FUNCTION_VALUE;
        // When both sorts of function are allowed, a function without a value is not refused here
        // but matched by the next block.
        if (function >= 0 && !(allowed & CCT_FUNCTION_NO_VALUE))
        {
            message = zemTranslate("Error: Expected Function that returns a Value, not") + " '" + token + "'.";
            return 0;
        }
        expect("a Function Call with return value", true);
    }
    if (allowed & CCT_FUNCTION_NO_VALUE)
    {
        if (function >= 0 && !returnsValue)
            return CCT_FUNCTION_NO_VALUE;
        // A function that is found here returns a value, and that kind was not allowed, or the
        // block above would have taken it.
        if (function >= 0)
        {
            message = zemTranslate("Error: Expected Function that does NOT return a value, not") + " '" + token + "'.";
            return 0;
        }
        expect("a Function Call with NO return value", true);
    }
    // 8. Names that decide at once.
    if (allowed & CCT_ID_NAME)
    {
        // Names decide at once like column labels: whatever is not found is reported as an unknown
        // name, so kinds further down are not tried.
        if (IsIdName(token))
            return CCT_ID_NAME;
        message = zemTranslate("Error: Unknown ID name") + "\"" + token + "\"";
        return 0;
    }
    if (allowed & CCT_LOG_SETUP)
    {
        if (IsLogSetupName(token))
            return CCT_LOG_SETUP;
        message = zemTranslate("Error: Unkown Log Setup name") + "\"" + token + "\"";
        return 0;
    }
    // 9. Quote.
    if (allowed & CCT_QUOTE)
    {
        if (IsToken(token, L"\""))
            return CCT_QUOTE;
        expect("' \" '");
    }
    // 10. Alarms.
    if (allowed & CCT_ALARM_ID)
    {
        // Also sets the current alarm id, which the mask check below relies on when the mask is
        // read.
        if (IsAlarmIdName(token))
            return CCT_ALARM_ID;
        message = zemTranslate("Error: Unknown Alarm ID ") + "\"" + token + "\"";
        return 0;
    }
    if (allowed & CCT_ALARM_MASK)
    {
        if (IsValue(token))
        {
            uint32_t mask = 0;
            // A numeric mask must fit in 32 bits and share a bit with the current alarm id. A
            // negative, fractional or TRUE token is a value too, but is refused here with the mask
            // message.
            if (ToUnsignedMask(token, mask) && IsStatusMask(m_currentAlarmId, mask))
                return CCT_ALARM_MASK;
            message = wxString::Format("%s (ID \"%s\") Mask \"%s\".", zemTranslate("Error: Bad Alarm ID Mask"),
                                       CurrentAlarmName(), token);
            return 0;
        }
        // A quote opens a mask given by its text. Only the quote is looked at here; comparing the
        // text with the id's bits is the work of CheckAlarmMask.
        if (IsToken(token, L"\""))
            return CCT_ALARM_MASK;
        expect("' \" '");
    }
    // 11. Nothing matched.
    wxString expected;
    for (size_t i = 0; i < expectedCount; ++i)
    {
        // Function phrases are joined by "or", the others by a comma.
        if (i)
            expected += zemTranslate(expectedList[i].function ? ", or " : ", ");
        expected += expectedList[i].text;
    }
    message = wxString::Format("%s \"%s\", %s \"%s\".", zemTranslate("Error, expected "), expected,
                               zemTranslate("but found"), token);
    return 0;
}

// Counts what a call takes between its brackets: one for each separator, one for each argument
// and, for an argument that starts with a range, one for each of its cells. "F(A1:B3;2)" gives 6 +
// 1 + 1 = 8. position is a copy, so the caller's reading place does not move.
size_t zemCustomCalcTokenReader::CountCallValues(const wxString& formula, int position)
{
    size_t values = 0;
    int depth = 0;
    bool any = false;
    wxString token;
    for (;;)
    {
        // Uses the plain GetNextToken, which leaves m_afterValue and the kept reference of a
        // reader alone.
        GetNextToken(formula, position, false, true, token);
        if (token.empty())
            break;
        if (IsToken(token, L"("))
            ++depth;
        else if (IsToken(token, L")"))
        {
            // Ends at the bracket that closes the call, or at a ")" that comes before any "(".
            if (--depth <= 0)
                break;
        }
        else if (depth == 1 && (IsToken(token, L";") || IsToken(token, L",")))
            ++values, any = false;
        else if (depth == 1 && !any)
        {
            // Only the first token of an argument counts; the rest of an expression and whatever
            // stands in inner brackets, at depth 2 or more, add nothing.
            any = true;
            ++values;
            zemCustomCalcRange r;
            if (ParseReference(token, &r) == CELL_RANGE)
            {
                // The range was already counted as one argument, hence the - 1: "A1:B3" adds 3 * 2
                // - 1 = 5 to that 1.
                values += size_t(r.lastRow - r.firstRow + 1) * size_t(r.lastColumn - r.firstColumn + 1) - 1;
            }
        }
    }
    return values;
}

// Answers most calls by a plain look at the characters and counts tokens only when the limit might
// be passed.
bool zemCustomCalcTokenReader::CallValuesExceed(const wxString& formula, int position, size_t limit)
{
    const size_t n = formula.length();
    const wchar_t* text = formula.wx_str();
    size_t separators = 0;
    // A negative position starts the loop at the end, so nothing is scanned.
    for (size_t i = position < 0 ? n : size_t(position); i < n; ++i)
    {
        // Only a range can stand for more than one value, and a range needs a colon; without one
        // the bound below holds.
        if (text[i] == ':')
            return CountCallValues(formula, position) > limit;
        if (text[i] == ',' || text[i] == ';')
            ++separators;
    }
    // With s separators there are at most s + 1 arguments, so the count is at most 2 * s + 1:
    // three separators give no more than 7, and a limit of 10 needs no tokens read. The scan also
    // takes in text behind the call, which can only raise the bound, and the exact count then
    // decides.
    return 2 * separators + 1 > limit && CountCallValues(formula, position) > limit;
}
