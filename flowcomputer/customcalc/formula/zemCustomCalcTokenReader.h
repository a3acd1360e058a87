#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "customcalc/zemCustomCalcCell.h"

class zemFlowComputer;
class zemIdType;

// Short pieces (tokens, operators, brackets, separators) go in one character
// at a time, inline: the library's general append costs more than copying a
// few characters.
inline void zemAppendShort(wxString& out, const wchar_t* piece, size_t n)
{
    if (n > 8)
    {
        out.append(piece, n);
        return;
    }
    for (size_t k = 0; k < n; ++k)
        out += piece[k];
}

inline void zemAppendShort(wxString& out, const wxString& piece)
{
    zemAppendShort(out, piece.wx_str(), piece.length());
}

template <size_t N> void zemAppendShort(wxString& out, const wchar_t (&piece)[N])
{
    zemAppendShort(out, piece, N - 1);
}

// Token kinds, one bit each; a set of them says what may come next.
constexpr uint32_t CCT_NUMBER = 0x1;
constexpr uint32_t CCT_SINGLE_CELL = 0x2;
constexpr uint32_t CCT_CELL_RANGE = 0x4;
constexpr uint32_t CCT_OPEN = 0x8;
constexpr uint32_t CCT_CLOSE = 0x10;
constexpr uint32_t CCT_OPERATOR = 0x20;
constexpr uint32_t CCT_SEMICOLON = 0x40;
constexpr uint32_t CCT_COMPARISON = 0x80;
constexpr uint32_t CCT_AND_OR = 0x100;
constexpr uint32_t CCT_NOT = 0x200;
constexpr uint32_t CCT_IF = 0x400;
constexpr uint32_t CCT_ELSE = 0x800;
constexpr uint32_t CCT_FUNCTION_VALUE = 0x1000;
constexpr uint32_t CCT_ID_NAME = 0x2000;
constexpr uint32_t CCT_COMMA = 0x4000;
constexpr uint32_t CCT_THEN = 0x8000;
constexpr uint32_t CCT_FUNCTION_NO_VALUE = 0x10000;
constexpr uint32_t CCT_ALARM_ID = 0x20000;
constexpr uint32_t CCT_ALARM_MASK = 0x40000;
constexpr uint32_t CCT_QUOTE = 0x80000;
constexpr uint32_t CCT_LOG_SETUP = 0x100000;
constexpr uint32_t CCT_ASSIGNMENT = 0x200000;
constexpr uint32_t CCT_COLUMN_LABEL = 0x400000;
constexpr uint32_t CCT_COLUMN_RANGE = 0x800000;

constexpr uint32_t CCT_OPERAND = CCT_NUMBER | CCT_SINGLE_CELL | CCT_OPEN | CCT_CLOSE | CCT_FUNCTION_VALUE;
constexpr uint32_t CCT_OPERAND_NO_CLOSE = CCT_NUMBER | CCT_SINGLE_CELL | CCT_OPEN | CCT_FUNCTION_VALUE;
constexpr uint32_t CCT_LIST_ITEM = CCT_NUMBER | CCT_CELL_RANGE | CCT_OPEN | CCT_CLOSE | CCT_FUNCTION_VALUE;

// The one table of the formula's characters: the token tables each ASCII
// character is in, and the kind a token of that character alone has first
// where it is allowed (otherKind where kind is not: "=" compares where a
// comparison may stand, and assigns elsewhere). Other characters are in
// no table and decide no kind.
struct zemCustomCalcCharacterTable
{
    enum : uint8_t
    {
        WHITE_SPACE = 0x01,
        SEPARATOR = 0x02,
        DELIMITER = 0x04,
        ARITHMETIC = 0x08,
        COMPARISON = 0x10,       // a comparison operator of one character
        COMPARISON_START = 0x20, // the first character of a comparison operator
    };
    constexpr zemCustomCalcCharacterTable()
    {
        for (char c : {' ', '\n', '\r', '\t', '\f'})
            tables[size_t(c)] |= WHITE_SPACE;
        for (char c : {',', ';', ')', '"'})
            tables[size_t(c)] |= SEPARATOR;
        for (char c : {'=', '+', '*', '/', '(', ')'})
            tables[size_t(c)] |= DELIMITER;
        for (char c : {'+', '-', '*', '/'})
        {
            tables[size_t(c)] |= ARITHMETIC;
            kind[size_t(c)] = CCT_OPERATOR;
        }
        for (char c : {'=', '<', '>'})
        {
            tables[size_t(c)] |= COMPARISON;
            kind[size_t(c)] = CCT_COMPARISON;
        }
        for (char c : {'<', '>', '=', '!'})
            tables[size_t(c)] |= COMPARISON_START;
        otherKind[size_t('=')] = CCT_ASSIGNMENT;
        kind[size_t('(')] = CCT_OPEN;
        kind[size_t(')')] = CCT_CLOSE;
        kind[size_t(';')] = CCT_SEMICOLON;
        kind[size_t(',')] = CCT_COMMA;
        for (char c = '0'; c <= '9'; ++c)
            kind[size_t(c)] = CCT_NUMBER;
    }
    uint8_t tables[128] = {};
    uint32_t kind[128] = {};
    uint32_t otherKind[128] = {};
};
inline constexpr zemCustomCalcCharacterTable zemCustomCalcCharacters;

// The token reader the formula checker and the statement generator share,
// so both read a formula's tokens, references and kinds alike: the
// tokenizers, the reference parser, the token-kind check and the names of
// the unit's dictionary it reads (ids, alarms and their masks, log setups).
// Each reader keeps its own state: what its last token ends, the
// references it parsed and the alarm id it read last.
class zemCustomCalcTokenReader
{
public:
    static constexpr int END = -1; // a position past the end of the formula

    // Positions the reference parser gives.
    enum ReferenceResult
    {
        NOT_A_REFERENCE = 0,
        SINGLE_CELL = 1,
        CELL_RANGE = 2,
        OUT_OF_SHEET = 3,
    };

    // Not owned.
    void SetUnit(zemFlowComputer* unit) { m_unit = unit; }
    zemFlowComputer* GetUnit() const { return m_unit; }

    // Tokens. A position of END makes every tokenizer return the empty text.
    static wxString GetNextToken(const wxString& formula, int& position, bool minusIsOperator, bool skipTags);
    // The same into token, whose storage a loop over tokens reuses.
    static void GetNextToken(const wxString& formula, int& position, bool minusIsOperator, bool skipTags,
                             wxString& token);
    static wxString GetNextTerm(const wxString& formula, int& position, bool minusIsOperator);
    // The reader the checks and the generator take a formula's tokens with,
    // so both read the same ones: "-" is an operator behind a value (a
    // number, a cell or range, ")") and the sign of what follows elsewhere;
    // mark-up tags are skipped. The value behind is the last token read;
    // a look-ahead keeps it (ReaderState) and puts it back.
    void ReadToken(const wxString& formula, int& position, wxString& token);
    wxString ReadToken(const wxString& formula, int& position);
    // A term, where a comparison may follow.
    wxString ReadTerm(const wxString& formula, int& position);
    // Whether a "-" behind the token is an operator.
    static bool EndsValue(const wxString& token);
    bool GetReaderState() const { return m_afterValue; }
    void SetReaderState(bool afterValue) { m_afterValue = afterValue; }
    static void SkipWhiteSpace(const wxString& formula, int& position);
    static void SkipMarkupTag(const wxString& formula, int& position, bool& comparisonCheck);

    enum Table
    {
        WHITE_SPACE,
        SEPARATORS,
        DELIMITERS,
        ARITHMETIC_OPERATORS,
        COMPARISON_OPERATORS,
    };
    static bool IsInTable(const wxString& text, Table table);
    // Whether a token is exactly the text. Every token is compared with many
    // texts, and nearly all differ in their first character: those are
    // refused without a call.
    static bool IsToken(const wxString& token, const wchar_t* text)
    {
        const size_t n = token.length();
        const wchar_t* t = token.wx_str();
        for (size_t i = 0; i < n; ++i)
            if (text[i] == 0 || text[i] != t[i])
                return false;
        return text[n] == 0;
    }

    // Numbers follow the C conventions in every locale: "nan", "inf", hex
    // floats and decimal commas are no numbers.
    static bool IsValue(const wxString& token);
    static double ToValue(const wxString& token);
    // Column letters; -1 when a character is no letter. Labels too long for
    // 32 bits give INT32_MAX, never a column of the sheet.
    static int32_t ColumnFromLetters(const wxString& letters);
    // The column a label reaches with one more letter (A-Z or a-z), from -1
    // before its first: every reader of column letters counts this way.
    static int64_t AddColumnLetter(int64_t column, wchar_t letter)
    {
        const int64_t value = letter >= 'a' ? letter - 'a' : letter - 'A';
        return column < 0 ? value : std::min<int64_t>(column * 26 + 26 + value, INT32_MAX);
    }
    static bool IsColumnLabel(const wxString& token);
    // Results 1 and 2 append the rectangle to the reference list.
    int ParseCellReference(const wxString& token);
    // The same without the list: the rectangle goes to range when given.
    static int ParseReference(const wxString& token, zemCustomCalcRange* range = nullptr);
    bool IsColumnRange(const wxString& token);
    static int FindFunction(const wxString& name);

    std::vector<zemCustomCalcRange>& GetReferenceList() { return m_references; }

    // Token kinds and function calls. Most tokens are one character. None of
    // those is a cell, a range or a number but a digit, so where a column
    // label is not asked for (it decides at once), an allowed kind of one
    // character is the one the full check returns first: decided here,
    // without a call.
    // A cell or range the reader has just parsed decides as the first
    // step of the full check does, where cells are allowed.
    uint32_t CheckToken(const wxString& token, uint32_t allowed, wxString& message)
    {
        if (token.length() == 1 && !(allowed & CCT_COLUMN_LABEL))
        {
            const uint32_t kind = SingleCharacterKind(token.wx_str()[0], allowed);
            if (kind & allowed)
                return kind;
        }
        if ((allowed & (CCT_SINGLE_CELL | CCT_CELL_RANGE)) && IsTokenJustRead(token))
        {
            const int result = m_readReference.result;
            if (result == SINGLE_CELL || (result == CELL_RANGE && (allowed & CCT_CELL_RANGE)))
            {
                m_references.push_back(m_readReference.range);
                return result == SINGLE_CELL ? CCT_SINGLE_CELL : CCT_CELL_RANGE;
            }
        }
        if (const uint32_t kind = CallKind(token, allowed))
            return kind;
        return CheckTokenKind(token, allowed, message);
    }
    // The full check of a token, which CheckToken's paths answer alike
    // where they decide.
    uint32_t CheckTokenKind(const wxString& token, uint32_t allowed, wxString& message);
    // The kind a token of this one character has first where it is allowed;
    // 0 for a character no check of one character decides.
    static uint32_t SingleCharacterKind(wchar_t c, uint32_t allowed)
    {
        if (uint32_t(c) >= 128)
            return 0;
        const uint32_t kind = zemCustomCalcCharacters.kind[size_t(c)];
        const uint32_t other = zemCustomCalcCharacters.otherKind[size_t(c)];
        return (kind & allowed) || !other ? kind : other;
    }
    // The token tables a character is in (zemCustomCalcCharacterTable).
    static uint8_t CharacterTables(wchar_t c)
    {
        return uint32_t(c) < 128 ? zemCustomCalcCharacters.tables[size_t(c)] : 0;
    }
    bool IsIdName(const wxString& token);
    bool IsAlarmIdName(const wxString& token);
    zemIdType* GetCurrentAlarmId() const { return m_currentAlarmId; }

    // Alarm masks and log setups.
    bool IsStatusMask(zemIdType* id, uint32_t mask);
    uint32_t FindStatusMask(uint16_t idNumber, uint16_t element, const wxString& text);
    bool CheckAlarmMask(zemIdType* id, const wxString& maskText, wxString& message);
    bool IsLogSetupName(const wxString& name);
    // A number that converts whole to an unsigned 32-bit integer (decimal or
    // with its "0x" prefix).
    static bool ToUnsignedMask(const wxString& token, uint32_t& mask);

    // The values a call passes, its ranges counted cell by cell; position
    // is at the "(" behind the function's name.
    static size_t CountCallValues(const wxString& formula, int position);
    // CountCallValues(formula, position) > limit. A call counts at most two
    // values per separator and one more unless it holds a range: a formula
    // with few separators and no ":" behind the position is answered from
    // its characters, without reading the call.
    static bool CallValuesExceed(const wxString& formula, int position, size_t limit);

protected:
    wxString CurrentAlarmName() const;

    zemFlowComputer* m_unit = nullptr;
    std::vector<zemCustomCalcRange> m_references;
    zemIdType* m_currentAlarmId = nullptr;

private:
    // The last token ReadToken or ReadTerm read ends a value.
    bool m_afterValue = false;
    // That token's reference parse, for the token check that follows it:
    // every cell would otherwise be parsed twice.
    struct ReadReference
    {
        static constexpr size_t MAX_LENGTH = 24;
        int result = NOT_A_REFERENCE;
        zemCustomCalcRange range;
        uint32_t length = 0; // 0: none kept
        wchar_t text[MAX_LENGTH];
    };
    ReadReference m_readReference;
    void NoteRead(const wxString& token);
    // A function's name the reader has just read where a call of its kind
    // may stand, decided as the full check decides it: no step before the
    // calls takes a name of the catalogue that is no cell, but a column
    // label (then 0, as for anything else).
    uint32_t CallKind(const wxString& token, uint32_t allowed) const;
    // Whether the token is the one whose parse is kept.
    bool IsTokenJustRead(const wxString& token) const
    {
        const size_t n = token.length();
        return m_readReference.length && n == m_readReference.length &&
               std::equal(m_readReference.text, m_readReference.text + n, token.wx_str());
    }
};
