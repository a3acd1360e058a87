/*
 * Checks the logic of a generic page without opening a window: conditions on id values, the
 * disabling and hiding of rows, the checking and formatting of typed numbers, the building of
 * choice lists and the sorting of key presses. Most tests walk a table of inputs with expected
 * results, so a new case is usually one more row. The condition tests build their conditions once
 * or per check, then change the ids and ask again, because a condition refers to its id instead of
 * holding a copy of the value. The tests share no state beyond the small Condition helper.
 */
#include <cstdio>
#include <locale.h>

#include <gtest/gtest.h>

#include "ids/zemIdType.h"
#include "ui/page/zemGenericPageRules.h"

namespace
{
using C = GenericPageCondition;

// Keeps the address of id, so the id must outlive the condition. A later SetDouble on the id
// changes what Holds returns, without building the condition again.
C Condition(zemIdType& id, double value, uint8_t comparison)
{
    C c;
    c.id = &id;
    c.value = value;
    c.comparison = comparison;
    return c;
}
} // namespace

TEST(GenericPageCondition, Compare_EachCodeAgainstTheStoredValue)
{
    struct Case
    {
        uint8_t code;
        bool below, equal, above; // stored value 1, 2, 3 against 2
    };
    // The last two rows use codes outside the six named comparisons. Such a code never holds,
    // whatever the stored value is.
    const Case cases[] = {
        {C::EQUAL, false, true, false},   {C::NOT_EQUAL, true, false, true},
        {C::GREATER, false, false, true}, {C::GREATER_OR_EQUAL, false, true, true},
        {C::LESS, true, false, false},    {C::LESS_OR_EQUAL, true, true, false},
        {6, false, false, false},         {255, false, false, false},
    };
    zemIdType id;
    for (const Case& c : cases)
    {
        // Stored values run from 1 to 3, so stored - 1 is the index: with LESS, stored 1 reads
        // expected[0], which is true because 1 < 2.
        const bool expected[3] = {c.below, c.equal, c.above};
        for (int stored = 1; stored <= 3; ++stored)
        {
            id.GetValue()->SetDouble(stored);
            EXPECT_EQ(Condition(id, 2, c.code).Holds(), expected[stored - 1])
                << "code " << int(c.code) << " stored " << stored;
        }
    }
    // The invalid value compares as the number it is.
    id.GetValue()->SetDouble(1e38);
    EXPECT_TRUE(Condition(id, 100, C::GREATER).Holds());
}

TEST(GenericPageCondition, Lists_AllAndAnyModes)
{
    zemIdType x, y;
    // Built once before the loop. Each row only sets x and y, and both conditions see the new
    // values through their pointers.
    const std::vector<C> both = {Condition(x, 1, C::EQUAL), Condition(y, 1, C::EQUAL)};
    struct Case
    {
        double x, y;
        bool allHolds, allFails, anyHolds, anyFails;
    };
    const Case cases[] = {
        {1, 1, true, false, true, false},
        {1, 0, false, true, true, false},
        {0, 1, false, true, true, false},
        {0, 0, false, true, false, true},
    };
    for (const Case& c : cases)
    {
        x.GetValue()->SetDouble(c.x);
        y.GetValue()->SetDouble(c.y);
        EXPECT_EQ(C::ListHolds(both, C::MODE_ALL), c.allHolds) << c.x << c.y;
        EXPECT_EQ(C::ListFails(both, C::MODE_ALL), c.allFails) << c.x << c.y;
        EXPECT_EQ(C::ListHolds(both, C::MODE_ANY), c.anyHolds) << c.x << c.y;
        EXPECT_EQ(C::ListFails(both, C::MODE_ANY), c.anyFails) << c.x << c.y;
    }
    for (int mode : {C::MODE_ALL, C::MODE_ANY})
    {
        // An empty list neither holds nor fails, in both modes. ListFails is therefore not the
        // plain negation of ListHolds, and replacing one with the other would make a row without
        // rules react as if it had some.
        EXPECT_FALSE(C::ListHolds({}, mode));
        EXPECT_FALSE(C::ListFails({}, mode));
    }
}

TEST(zemRowConditions, Combined_EnabledOnlyWhenNoRuleForbidsIt)
{
    zemIdType x, y;
    zemRowConditions row;
    EXPECT_FALSE(row.IsDisabled());
    EXPECT_FALSE(row.IsHidden());

    // Enabled only while x is 1; disabled whenever y is above 5.
    row.enableAll.push_back(Condition(x, 1, C::EQUAL));
    row.disableAny.push_back(Condition(y, 5, C::GREATER));
    // y has not been set yet, so the check with x at 1 also relies on a fresh id not being above
    // 5.
    x.GetValue()->SetDouble(0);
    EXPECT_TRUE(row.IsDisabled());
    x.GetValue()->SetDouble(1);
    EXPECT_FALSE(row.IsDisabled());
    // x is still 1, so the enable rule holds and the disable rule alone turns the row off.
    y.GetValue()->SetDouble(6);
    EXPECT_TRUE(row.IsDisabled());
    EXPECT_FALSE(row.IsHidden()); // the hide rules are separate

    zemRowConditions always;
    always.hideAlways = true;
    // x is 1 here, so this show condition holds, and hideAlways still wins over it.
    always.showAny.push_back(Condition(x, 1, C::EQUAL));
    EXPECT_TRUE(always.IsHidden());
    EXPECT_FALSE(always.IsDisabled());
}

TEST(zemNumberText, CheckText_LimitsAndNumbersAsTheUserTypesThem)
{
    struct Case
    {
        const char* text;
        zemNumberText::Check check;
    };
    // The limits are 0 and 100, both inclusive, and -0.0 equals 0, so it is not below the minimum.
    // A leading blank is accepted but a trailing one is not. Numbers too large or too small for a
    // normal double count as no number: 1e999 gives NOT_A_NUMBER, not ABOVE_MAXIMUM, and 1e-310 is
    // refused although a subnormal double could hold it.
    const Case cases[] = {
        {"100", zemNumberText::OK},
        {"0", zemNumberText::OK},
        {"-0.0", zemNumberText::OK},
        {"1e2", zemNumberText::OK},
        {" 42", zemNumberText::OK},
        {"100.5", zemNumberText::ABOVE_MAXIMUM},
        {"-1", zemNumberText::BELOW_MINIMUM},
        {"abc", zemNumberText::NOT_A_NUMBER},
        {"", zemNumberText::NOT_A_NUMBER},
        {"12abc", zemNumberText::NOT_A_NUMBER},
        {"1,5", zemNumberText::NOT_A_NUMBER},
        {"nan", zemNumberText::NOT_A_NUMBER},
        {"inf", zemNumberText::NOT_A_NUMBER},
        {"0x10", zemNumberText::NOT_A_NUMBER},
        {"1e999", zemNumberText::NOT_A_NUMBER},
        {"1e-400", zemNumberText::NOT_A_NUMBER},
        {"1e-310", zemNumberText::NOT_A_NUMBER},
        {"5 ", zemNumberText::NOT_A_NUMBER},
        {"12\u00B0", zemNumberText::NOT_A_NUMBER},
        {"\u0663", zemNumberText::NOT_A_NUMBER},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zemNumberText::CheckText(wxString::FromUTF8(c.text), 0, 100), c.check) << c.text;
    // NO_LIMIT has to switch a check off. Taken as an ordinary bound on both sides, it would let
    // through only that one number.
    EXPECT_EQ(zemNumberText::CheckText("-1e30", zemNumberText::NO_LIMIT, zemNumberText::NO_LIMIT), zemNumberText::OK);
}

TEST(zemNumberText, Message_TheLimitInTheText)
{
    EXPECT_EQ(zemNumberText::Message(zemNumberText::ABOVE_MAXIMUM, 0, 100),
              "Please enter a value less than or equal to 100!");
    EXPECT_EQ(zemNumberText::Message(zemNumberText::BELOW_MINIMUM, 0.5, 100),
              "Please enter a value greater than or equal to 0.5!");
    EXPECT_EQ(zemNumberText::Message(zemNumberText::NOT_A_NUMBER, 0, 100), "Please enter a valid number!");
    EXPECT_EQ(zemNumberText::Message(zemNumberText::OK, 0, 100), "");
}

TEST(zemNumberText, ReadAndFormat_LeadingPartAndTheInvalidValue)
{
    EXPECT_DOUBLE_EQ(zemNumberText::LeadingValue("12.5abc"), 12.5);
    // Text without a leading number gives 0, the same as a typed 0. Only CheckText tells the two
    // apart.
    EXPECT_DOUBLE_EQ(zemNumberText::LeadingValue("abc"), 0);
    EXPECT_DOUBLE_EQ(zemNumberText::LeadingValue("-3e2x"), -300);
    EXPECT_DOUBLE_EQ(zemNumberText::LeadingValue(wxString::FromUTF8("12.5\u00B0C")), 12.5);
    // 1e38 is the invalid value and is shown as dashes whatever the format asks for.
    EXPECT_EQ(zemNumberText::Format("%.14g", 1e38), "--------");
    EXPECT_EQ(zemNumberText::Format("%.14g", 0.1), "0.1");
    EXPECT_EQ(zemNumberText::Format("%.14g", 100.5), "100.5");
}

TEST(zemNumberText, Format_WritesWhatPrintfWritesInTheCLocale)
{
    // Includes both ends of the double range, a negative zero and a rounding carry:
    // 99999999999999.5 with %.14g rounds up to 1e+14 and so switches to exponent form. 1e37 must
    // still print as a number, unlike the invalid value 1e38.
    const double values[] = {0.0,
                             -0.0,
                             16.043,
                             -0.00001234,
                             1.0 / 3,
                             123456789012345.0,
                             99999999999999.5,
                             1e15,
                             5e-324,
                             1.7976931348623157e308,
                             1e37,
                             -2.5e-8};
    const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    // uselocale changes the locale of the calling thread only and returns the previous one, which
    // is needed to restore it below.
    const locale_t old = uselocale(c);
    for (const char* format : {"%.14g", "%.6g", "%.17g", "%.0g", "%.3f", "%g", "%.14g kg"})
        for (double v : values)
        {
            // The longest result is the largest double with %.3f: 309 digits, a point and 3
            // decimals, 313 characters plus the terminator.
            char expected[512];
            std::snprintf(expected, sizeof expected, format, v);
            EXPECT_EQ(zemNumberText::Format(format, v), wxString::FromAscii(expected)) << format << " " << v;
        }
    // The old locale must be back in use before c is freed, since freeing a locale that is still
    // in use is undefined.
    uselocale(old);
    freelocale(c);
}

TEST(zemChoiceItems, ChoiceTexts_GapsCountAsPositions)
{
    // 0 ends the table and uint32_t(-1) marks a gap. The gap makes no item but uses up position 1,
    // so text 503 gets value 2.
    const uint32_t texts[] = {501, uint32_t(-1), 503, 0};
    const std::vector<zemChoiceItem> items = zemChoiceItems::FromChoiceTexts(texts);
    // ASSERT leaves the test on a wrong size, so the indexing below cannot run past the end.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].textId, 501u);
    EXPECT_EQ(items[0].value, 0);
    EXPECT_EQ(items[1].textId, 503u);
    EXPECT_EQ(items[1].value, 2);
    // A value no item carries selects no item: the list shows it as an entry of its own.
    EXPECT_EQ(zemChoiceItems::SelectionFor(items, 1), -1);
    EXPECT_EQ(zemChoiceItems::SelectionFor(items, 2), 1);
    EXPECT_TRUE(zemChoiceItems::FromChoiceTexts(nullptr).empty());
}

TEST(zemChoiceItems, Pairs_SeparatorsGiveNoItemAndTheLastMatchWins)
{
    // Text id and value alternate until a text id of 0. The 0 after -1 is the value of the
    // separator and does not end the table. Value 10 belongs to items 0 and 2, and the selection
    // is the later one, 2.
    const int32_t pairs[] = {601, 10, -1, 0, 602, 20, 603, 10, 0};
    const std::vector<zemChoiceItem> items = zemChoiceItems::FromPairs(pairs);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1].textId, 602u);
    EXPECT_EQ(items[1].value, 20);
    EXPECT_EQ(zemChoiceItems::SelectionFor(items, 10), 2);

    zemIdType plain; // not a choice id: only given pairs make items
    EXPECT_TRUE(zemChoiceItems::ForId(plain, nullptr).empty());
    EXPECT_EQ(zemChoiceItems::ForId(plain, pairs).size(), 3u);
}

TEST(zemNumberTextKeys, KeyChangesText_OnlyKeysThatTypeCutPasteOrDelete)
{
    // The character alone does not decide. Ctrl+X and Ctrl+V arrive as control codes 24 and 22 and
    // change the text, while Ctrl+C, Tab and Return also carry control codes and do not. Alt+F
    // carries a printable 'f' but types nothing. Insert counts only with Shift, where it pastes;
    // alone or with Ctrl it leaves the text as it is.
    const struct
    {
        int key, character;
        bool control, alt, shift, changes;
    } keys[] = {
        {'7', '7', false, false, false, true},
        {'7', 0, false, false, false, true}, // an event without its character
        {'A', 'A', false, false, true, true},
        {' ', ' ', false, false, false, true},
        {WXK_NUMPAD5, 0, false, false, false, true},
        {WXK_NUMPAD_DECIMAL, 0, false, false, false, true},
        {WXK_DELETE, 127, false, false, false, true},
        {WXK_DELETE, 127, false, false, true, true},
        {WXK_NUMPAD_DELETE, 0, false, false, false, true},
        {WXK_BACK, 8, false, false, false, true},
        {'X', 24, true, false, false, true},
        {'V', 22, true, false, false, true},
        {WXK_INSERT, 0, false, false, true, true},
        {WXK_INSERT, 0, false, false, false, false},
        {WXK_INSERT, 0, true, false, false, false},
        {'C', 3, true, false, false, false},
        {'A', 1, true, false, false, false},
        {'Z', 26, true, false, false, false},
        {WXK_TAB, 9, false, false, false, false},
        {WXK_TAB, 9, false, false, true, false},
        {WXK_RETURN, 13, false, false, false, false},
        {WXK_NUMPAD_ENTER, 0, false, false, false, false},
        {WXK_ESCAPE, 27, false, false, false, false},
        {WXK_SHIFT, 0, false, false, true, false},
        {WXK_CONTROL, 0, true, false, false, false},
        {WXK_ALT, 0, false, true, false, false},
        {'F', 'f', false, true, false, false},
        {WXK_LEFT, 0, false, false, true, false},
        {WXK_HOME, 0, false, false, false, false},
        {WXK_PAGEDOWN, 0, false, false, false, false},
        {WXK_MENU, 0, false, false, false, false},
        {WXK_WINDOWS_MENU, 0, false, false, false, false},
        {WXK_F5, 0, false, false, false, false},
    };
    for (const auto& k : keys)
        EXPECT_EQ(zemNumberText::KeyChangesText(k.key, k.character, k.control, k.alt, k.shift), k.changes)
            << k.key << " control " << k.control << " alt " << k.alt << " shift " << k.shift;
}
