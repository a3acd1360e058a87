/*
 * Checks how the validator reads formula text: splitting it into tokens and terms, turning tokens
 * into numbers, columns and cell references, and counting the values of a call. The cases are
 * mostly tables of input and expected result, run on static functions or on a validator made
 * without a unit. The tokenizers keep no place of their own here: the caller passes the same
 * position back in until an empty text comes out and the position is END. The number test also
 * switches the numeric locale of the whole process and puts it back before it ends.
 */
#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "customcalc/formula/zemCustomCalcValidation.h"
#include "zemTestSupport.h"

namespace
{
// Collects tokens by passing the same position back in until an empty one is returned. The bound
// of 100 turns a tokenizer that never ends into a failed comparison instead of a hang, so a case
// must stay below 100 tokens.
std::vector<wxString> Tokens(const wxString& text, bool minusIsOperator, bool skipTags, int* end = nullptr)
{
    zemCustomCalcValidation v(nullptr);
    std::vector<wxString> out;
    int position = 0;
    for (int guard = 0; guard < 100; ++guard)
    {
        const wxString t = v.GetNextToken(text, position, minusIsOperator, skipTags);
        if (t.empty())
            break;
        out.push_back(t);
    }
    if (end)
        *end = position;
    return out;
}

// The same loop for terms. There is no tag argument here, yet a tag at the start is passed over,
// as the "<i>x</i> < 2" case shows.
std::vector<wxString> Terms(const wxString& text, bool minusIsOperator)
{
    zemCustomCalcValidation v(nullptr);
    std::vector<wxString> out;
    int position = 0;
    for (int guard = 0; guard < 100; ++guard)
    {
        const wxString t = v.GetNextTerm(text, position, minusIsOperator);
        if (t.empty())
            break;
        out.push_back(t);
    }
    return out;
}

using List = std::vector<wxString>;
} // namespace

TEST(zemCustomCalcValidation, Tokenizers_SplitAsTheChecksRead)
{
    // The minus flag decides whether "5-3" gives "5" and "-3" or three tokens. An exponent's minus
    // stays inside a number such as "1.5e-3", but a plus does not, so "1e+3" splits in three.
    // Two-character comparisons come out as two tokens.
    const struct
    {
        const char* text;
        bool minus;
        bool tags;
        List tokens;
    } cases[] = {
        {"=A1+B1", false, true, {"=", "A1", "+", "B1"}},
        {"A1 >= B1", false, true, {"A1", ">", "=", "B1"}},
        {"-5", false, true, {"-5"}},
        {"-A1", false, true, {"-A1"}},
        {"5-3", false, true, {"5", "-3"}},
        {"5-3", true, true, {"5", "-", "3"}},
        {"1.5e-3", false, true, {"1.5e-3"}},
        {"-1E-3*2", false, true, {"-1E-3", "*", "2"}},
        {"1e+3", false, true, {"1e", "+", "3"}},
        {"Ae-3", false, true, {"Ae", "-3"}}, // "A" is no number, so no exponent
        {"SUM(A1;B2,\"x\")", false, true, {"SUM", "(", "A1", ";", "B2", ",", "\"", "x", "\"", ")"}},
        {"<b>A1 + B1", false, true, {"A1", "+", "B1"}},
        {"A1</b>", false, true, {"A1<", "/", "b>"}},
        {"<b>A1", false, false, {"<b>A1"}},
        {"<unterminated A1", false, true, {}},
        {" \t\r\n\f", false, true, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tokens(c.text, c.minus, c.tags), c.tokens) << c.text;

    // Text of nothing but blanks must end at END, not at its length of 3, so that a caller can
    // tell there is nothing left.
    int end = 0;
    EXPECT_TRUE(Tokens("   ", false, true, &end).empty());
    EXPECT_EQ(end, zemCustomCalcValidation::END);

    // Terms are coarser than tokens: ">=" is kept whole, and "a,b" stays one term where the
    // tokenizer would split it at the comma.
    const struct
    {
        const char* text;
        bool minus;
        List terms;
    } terms[] = {
        {"A1 >= B1", false, {"A1", ">=", "B1"}},
        {"(A1 <= B1)", false, {"(", "A1", "<=", "B1", ")"}},
        {"A1 < B1", false, {"A1", "<", "B1"}},
        {"<i>x</i> < 2", false, {"x</i>", "<", "2"}}, // a "<" inside a term is part of it
        {"A1-B1", false, {"A1", "-B1"}},
        {"A1-B1", true, {"A1", "-", "B1"}},
        {"f(a,b)", false, {"f", "(", "a,b", ")"}},
    };
    for (const auto& c : terms)
        EXPECT_EQ(Terms(c.text, c.minus), c.terms) << c.text;
}

TEST(zemCustomCalcValidation, TokenTables_TheirEntriesAndNoOtherText)
{
    using V = zemCustomCalcValidation;
    const struct
    {
        V::Table table;
        std::vector<std::wstring> entries;
    } tables[] = {
        {V::WHITE_SPACE, {L" ", L"\n", L"\r", L"\t", L"\f"}},
        {V::SEPARATORS, {L",", L";", L")", L"\""}},
        {V::DELIMITERS, {L"=", L"+", L"*", L"/", L"(", L")"}},
        {V::ARITHMETIC_OPERATORS, {L"+", L"-", L"*", L"/"}},
        {V::COMPARISON_OPERATORS, {L"<=", L">=", L"=", L"<", L">", L"!="}},
    };
    for (const auto& t : tables)
    {
        // Tries each single character from 1 to 0xFFFF, so an entry too many in a table is caught
        // as well as one left out. The null character is not tried.
        for (uint32_t c = 1; c < 0x10000; ++c)
        {
            const std::wstring text(1, wchar_t(c));
            const bool entry = std::find(t.entries.begin(), t.entries.end(), text) != t.entries.end();
            // An ASSERT, because one wrong table could otherwise print thousands of failures.
            ASSERT_EQ(V::IsInTable(wxString(text), t.table), entry) << c << " in table " << t.table;
        }
        // Pairs such as "==", "=<" and "--" are built from characters that are entries themselves,
        // so a lookup that matched only part of the text would fail here.
        for (const wchar_t* two : {L"<=", L">=", L"!=", L"==", L"=<", L"--", L"  ", L"+="})
            EXPECT_EQ(V::IsInTable(two, t.table),
                      std::find(t.entries.begin(), t.entries.end(), std::wstring(two)) != t.entries.end())
                << two << " in table " << t.table;
        EXPECT_FALSE(V::IsInTable("", t.table));
        // Begins with the entry "<=", so a lookup that compared only the first two characters
        // would wrongly accept it.
        EXPECT_FALSE(V::IsInTable("<==", t.table));
    }
}

TEST(zemCustomCalcValidation, Tokenizers_EndPositionAndTagSkipping)
{
    zemCustomCalcValidation v(nullptr);
    // A position already at END stays a valid argument: both tokenizers must answer with an empty
    // text even though there is text to read.
    int position = zemCustomCalcValidation::END;
    EXPECT_EQ(v.GetNextToken("A1", position, false, true), "");
    EXPECT_EQ(v.GetNextTerm("A1", position, false), "");

    // The token at the end leaves the position there; the next call ends it.
    position = 0;
    EXPECT_EQ(v.GetNextToken("A1", position, false, true), "A1");
    EXPECT_EQ(position, 2);
    EXPECT_EQ(v.GetNextToken("A1", position, false, true), "");
    EXPECT_EQ(position, zemCustomCalcValidation::END);

    // A "<" before "=" or white space is a comparison only when asked.
    bool check = true;
    position = 0;
    zemCustomCalcValidation::SkipMarkupTag("<= 3", position, check);
    EXPECT_TRUE(check);
    EXPECT_EQ(position, 0);
    check = false;
    // With the flag off, the same "<=" is skipped as a tag: its ">" is at index 4, so the position
    // moves to 5, the "x".
    zemCustomCalcValidation::SkipMarkupTag("<= 3>x", position, check);
    EXPECT_FALSE(check);
    EXPECT_EQ(position, 5);
    // A start beyond the end of the three-character text must give END and not read past it.
    position = 40;
    zemCustomCalcValidation::SkipMarkupTag("<b>", position, check);
    EXPECT_EQ(position, zemCustomCalcValidation::END);
}

TEST(zemCustomCalcValidation, Values_CConventionsInEveryLocale)
{
    // Text that is no value must convert to 1e38. Size does not make a number invalid: "1e999" is
    // a value and becomes infinity, "1e-999" becomes 0. Hexadecimal integers count, but
    // hexadecimal with a binary exponent does not, and TRUE and FALSE count only in capitals.
    const struct
    {
        const char* token;
        bool value;
        double number;
    } cases[] = {
        {"5", true, 5},         {"-5", true, -5},         {"1.5", true, 1.5},        {".5", true, 0.5},
        {"5.", true, 5},        {"1.5e-3", true, 1.5e-3}, {"+2E2", true, 200},       {"0x1F", true, 31},
        {"0X1f", true, 31},     {"-0x10", true, -16},     {"TRUE", true, 1},         {"FALSE", true, 0},
        {"true", false, 1e38},  {"nan", false, 1e38},     {"inf", false, 1e38},      {"-infinity", false, 1e38},
        {"0x1p3", false, 1e38}, {"1,5", false, 1e38},     {"1e", false, 1e38},       {"1e+", false, 1e38},
        {"", false, 1e38},      {"-", false, 1e38},       {".", false, 1e38},        {"0x", false, 1e38},
        {" 5", false, 1e38},    {"5 ", false, 1e38},      {"1e999", true, HUGE_VAL}, {"1e-999", true, 0},
    };
    // Under a locale with a decimal comma nothing changes.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because a later setlocale call may overwrite the string that the query
    // returned.
    const std::string saved = previous ? previous : "C";
    bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    zemTempDir dir;
    if (!german)
    {
        // Not installed here: compile it into a directory of the test's own.
        const wxString target = dir.File("de_DE.UTF-8");
        const std::string command = "localedef -i de_DE -f UTF-8 '" + target.ToStdString() + "' >/dev/null 2>&1";
        // Only exit status 0 counts as a built locale. Otherwise the cases still run, and the skip
        // at the end reports that the comma was not covered.
        if (std::system(command.c_str()) == 0)
        {
            // The C library looks for locales in LOCPATH, so it has to be set before setlocale is
            // tried again.
            setenv("LOCPATH", dir.Path().ToStdString().c_str(), 1);
            german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
        }
    }
    if (german)
    {
        // The C locale would stop at the comma and give 1, so 1.5 proves that the first pass below
        // really runs with a decimal comma.
        EXPECT_EQ(std::strtod("1,5", nullptr), 1.5); // the locale is really in effect
    }
    // The first pass uses the locale set up above; the line at its end switches to "C" for the
    // second.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (const auto& c : cases)
        {
            EXPECT_EQ(zemCustomCalcValidation::IsValue(c.token), c.value) << c.token;
            EXPECT_EQ(zemCustomCalcValidation::ToValue(c.token), c.number) << c.token;
        }
        std::setlocale(LC_NUMERIC, "C");
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
    unsetenv("LOCPATH");
    // Comes after the cleanup because GTEST_SKIP returns from the test. The comparisons above have
    // already run and can still fail it.
    if (!german)
        GTEST_SKIP() << "de_DE.UTF-8 is not installed; checked in the C locale only";
}

TEST(zemCustomCalcValidation, ColumnFromLetters_BaseTwentySixWithoutOverflow)
{
    // Letters count as digits from A = 1 in base 26, less one at the end: "ALL" is 1*676 + 12*26 +
    // 12 - 1 = 999. Empty text gives 0, any other character -1, and a label too long for the type
    // stops at INT32_MAX instead of wrapping.
    const struct
    {
        const char* letters;
        int32_t column;
    } cases[] = {{"A", 0},
                 {"Z", 25},
                 {"AA", 26},
                 {"AZ", 51},
                 {"BA", 52},
                 {"ZZ", 701},
                 {"AAA", 702},
                 {"ALL", 999},
                 {"ALM", 1000},
                 {"aB", 27},
                 {"", 0},
                 {"A1", -1},
                 {"ZZZZZZZZZZZZZZZZZZZZ", INT32_MAX},
                 {"ÄB", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(zemCustomCalcValidation::ColumnFromLetters(wxString::FromUTF8(c.letters)), c.column) << c.letters;
    // Only the characters matter for a label: "ZZZZ" passes although it lies far beyond the
    // columns that a reference may use.
    EXPECT_TRUE(zemCustomCalcValidation::IsColumnLabel("ZZZZ"));
    EXPECT_FALSE(zemCustomCalcValidation::IsColumnLabel("A1"));
}

TEST(zemCustomCalcValidation, ParseCellReference_ResultsAndRectangles)
{
    // The results are 1 for a cell, 2 for a range, 3 for a well-formed reference outside the 1000
    // rows and columns, and 0 for anything else. A range holds first row, first column, last row
    // and last column from zero, with the corners sorted: "$a$007:B2" has rows 6 and 1, which
    // become 1 to 6.
    const struct
    {
        const char* token;
        int result;
        zemCustomCalcRange range;
    } cases[] = {
        {"A1", 1, {0, 0, 0, 0}},
        {"a1", 1, {0, 0, 0, 0}},
        {"$B$2", 1, {1, 1, 1, 1}},
        {"B$2", 1, {1, 1, 1, 1}},
        {"A1;", 1, {0, 0, 0, 0}},
        {"ALL1000", 1, {999, 999, 999, 999}},
        {"A1:B5", 2, {0, 0, 4, 1}},
        {"B5:A1", 2, {0, 0, 4, 1}},
        {"B1:A5", 2, {0, 0, 4, 1}},
        {"$A$1:$C$3", 2, {0, 0, 2, 2}},
        {"A0", 3, {}},
        {"A1001", 3, {}},
        {"ALM1", 3, {}},
        {"A1:A99999999999999999999", 3, {}},
        {"ZZZZZZZZZZZZZ1", 3, {}},
        {"1A", 0, {}},
        {"A1$", 0, {}},
        {"A:B", 0, {}},
        {"A1:", 0, {}},
        {"A1B2", 0, {}},
        {"$1", 0, {}},
        {"A$$1", 0, {}},
        {"A1:B2:C3", 0, {}},
        {"A", 0, {}},
        {"", 0, {}},
        {"A-1", 0, {}},
        // Leading zeros, letters of either case, the ";" that is passed over
        // and columns of three and seven letters.
        {"A01", 1, {0, 0, 0, 0}},
        {"aB3", 1, {2, 27, 2, 27}},
        {"A;1", 1, {0, 0, 0, 0}},
        {"$a$007:B2", 2, {1, 0, 6, 1}},
        {"AAAAAAA1", 3, {}},
        {"A0001000", 1, {999, 0, 999, 0}},
        {"b2:$a$1", 2, {0, 0, 1, 1}},
        {"AAA7", 1, {6, 702, 6, 702}},
    };
    for (const auto& c : cases)
    {
        // A new validator for each case, so a rectangle found in its list can only come from this
        // token.
        zemCustomCalcValidation v(nullptr);
        EXPECT_EQ(v.ParseCellReference(c.token), c.result) << c.token;
        if (c.result == 1 || c.result == 2)
        {
            // An ASSERT, since the next line reads the first entry. Results 0 and 3 must leave the
            // list empty.
            ASSERT_EQ(v.GetReferenceList().size(), 1u) << c.token;
            EXPECT_EQ(v.GetReferenceList()[0], c.range) << c.token;
        }
        else
            EXPECT_TRUE(v.GetReferenceList().empty()) << c.token;
    }
    zemCustomCalcValidation v(nullptr);
    // The corners may come in either order, but both must lie in one column, and a single cell is
    // no range. Asking must not record a reference, as the empty list afterwards shows.
    EXPECT_TRUE(v.IsColumnRange("B2:B9"));
    EXPECT_TRUE(v.IsColumnRange("C10:C2"));
    EXPECT_FALSE(v.IsColumnRange("B2:C9"));
    EXPECT_FALSE(v.IsColumnRange("B2"));
    EXPECT_TRUE(v.GetReferenceList().empty());
}

TEST(zemCustomCalcValidation, CallValuesExceed_AgreesWithTheCount)
{
    // The quick answer from the characters must be the count's answer.
    wxString many = "SUM(";
    // Builds 150 ones with 149 semicolons between them, a call far longer than the other formulas.
    for (int i = 0; i < 150; ++i)
        many += i ? "; 1" : "1";
    many += ")";
    const wxString formulas[] = {
        "SUM(A1; A2)", "SUM( A1:B3; 4 )",      "SUM(<b>A1</b>; 2, 3)",     "MAX(ABS(A1; B1); C1)", "SUM(1)", "SUM()",
        many,          "SUM(A1; \"x,y\"; B2)", "SUM(A1; B1) + SUM(C1:C9)",
    };
    for (const wxString& f : formulas)
    {
        const int position = f.Find('(');
        const size_t count = zemCustomCalcValidation::CountCallValues(f, position);
        // The limits count - 1 and count sit on either side of the point where the answer changes.
        // Should a count be 0, count - 1 wraps to the largest size_t, and the answer must still be
        // no.
        for (size_t limit : {size_t(0), size_t(1), size_t(2), size_t(3), count - 1, count, size_t(200), size_t(7500)})
            EXPECT_EQ(count > limit, zemCustomCalcValidation::CallValuesExceed(f, position, limit))
                << f << " limit " << limit << " count " << count;
    }
    // The count takes in separators as well as values: 150 + 149 = 299. Position 3 is the opening
    // bracket after "SUM".
    EXPECT_EQ(299u, zemCustomCalcValidation::CountCallValues(many, 3));
}

TEST(zemCustomCalcValidation, StatementStartGroup_TheElevenStatementNames)
{
    // The names are matched by case, so "IF" is found and "if" is not; "THEN" is a keyword that
    // begins no statement of its own.
    zemCustomCalcValidation v(nullptr);
    for (const char* name : {"IF", "SETIDVAL", "SETRWBUFCELL", "ISALARMSET", "SETALARM", "SEND_AUDIT_MSG",
                             "TRIGGER_LOG_EVENT", "TRIGGER_CCALC", "DEBUGCELL", "SETCELLBGCOL", "SETCELLTXTCOL"})
        EXPECT_TRUE(v.IsStatementFunction(name)) << name;
    for (const char* name : {"GETIDVAL", "SUM", "if", "THEN", ""})
        EXPECT_FALSE(v.IsStatementFunction(name)) << name;
    EXPECT_TRUE(v.GetCheckInvalidValues());
}
