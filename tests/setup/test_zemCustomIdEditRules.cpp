/*
 * Checks the rules that correct what a user types into the custom id fields, and the comparison of
 * the finished names. A field check takes the typed text and returns whether it was changed, the
 * text the field must show, and a message with its caption. The element count check also hands the
 * number back through a reference. Field checks see one text alone, so blanks and duplicates are
 * left to a separate pass over the list of names.
 */
#include <gtest/gtest.h>

#include "setup/zemCustomIdEditRules.h"

namespace
{
using namespace zemCustomIdEditRules;

TEST(zemCustomIdEditRules, DisplayName_CutsTheFortiethCharacter)
{
    const wxString name39(wxUniChar('a'), 39);
    EXPECT_FALSE(CheckDisplayName(name39).corrected);

    const zemCustomIdFieldCheck check = CheckDisplayName(name39 + "b");
    EXPECT_TRUE(check.corrected);
    EXPECT_EQ(check.text, name39);
    EXPECT_EQ(check.message, "Display name is too long, truncating to 39 characters.");
    EXPECT_EQ(check.caption, "Too long");

    // A character outside the BMP takes two of the 39 units and is never split.
    const wxString wide = wxString(wxUniChar('a'), 38) + wxString(wxUniChar(0x1F600));
    // 38 letters and two units make 40. A cut at 39 would leave half a pair, so the whole
    // character goes and 38 units remain.
    EXPECT_EQ(CheckDisplayName(wide).text, wxString(wxUniChar('a'), 38));
}

TEST(zemCustomIdEditRules, UniqueName_TypingRules)
{
    struct Case
    {
        const char* typed;
        bool corrected;
        const char* text;
        const char* message;
        const char* caption;
    };
    // Replacing a character keeps the length, so only the last case, with 26 letters and 6 digits,
    // is over the limit and loses its '5'. An empty field passes here.
    const Case cases[] = {
        {"Flow_2", false, "Flow_2", "", ""},
        {"", false, "", "", ""},
        {"ab-cd", true, "ab0cd",
         "Found character: '-' (reset to '0'). Only characters '_', a-z, A-Z and 0-9 are permitted.",
         "Illegal character"},
        {"a b", true, "a0b",
         "Found character: ' ' (reset to '0'). Only characters '_', a-z, A-Z and 0-9 are permitted.",
         "Illegal character"},
        {"abcdefghijklmnopqrstuvwxyz012345", true, "abcdefghijklmnopqrstuvwxyz01234",
         "id name is too long, truncating to 31 characters.", "Too long"},
    };
    for (const Case& c : cases)
    {
        const zemCustomIdFieldCheck check = CheckUniqueName(c.typed);
        EXPECT_EQ(check.corrected, c.corrected) << c.typed;
        EXPECT_EQ(check.text, c.text) << c.typed;
        EXPECT_EQ(check.message, c.message) << c.typed;
        EXPECT_EQ(check.caption, c.caption) << c.typed;
    }
    // The corrected field passes and gives a name of at most 39 characters.
    const wxString cut = CheckUniqueName("abcdefghijklmnopqrstuvwxyz012345").text;
    EXPECT_FALSE(CheckUniqueName(cut).corrected);
    // The prefix "cust_id_" has 8 characters, so 31 typed ones give 8 + 31 = 39.
    EXPECT_EQ(UniqueNameOf(cut).length(), 39u);
    EXPECT_EQ(UniqueNameOf(""), "cust_id_");
}

TEST(zemCustomIdEditRules, ElementCount_Limits)
{
    struct Case
    {
        const char* typed;
        uint32_t count;
        bool corrected;
        const char* text;
        const char* message;
    };
    // Too large a number is cut to the limit with a message, even one of 20 digits that no 64-bit
    // integer can hold. Text that is not a count becomes 1 without a message, while 0 is accepted.
    const Case cases[] = {
        {"4", 4, false, "4", ""},
        {"0", 0, false, "0", ""},
        {"65535", 65535, false, "65535", ""},
        {"70000", 65535, true, "65535", "Maximum array size is 65535."},
        {"99999999999999999999", 65535, true, "65535", "Maximum array size is 65535."},
        {"abc", 1, true, "1", ""},
        {"-3", 1, true, "1", ""},
        {"", 1, true, "1", ""},
    };
    for (const Case& c : cases)
    {
        // No case expects this start value, so the check must write the count each time, also for
        // rejected input.
        uint32_t count = 12345;
        const zemCustomIdFieldCheck check = CheckElementCount(c.typed, count);
        EXPECT_EQ(count, c.count) << c.typed;
        EXPECT_EQ(check.corrected, c.corrected) << c.typed;
        EXPECT_EQ(check.text, c.text) << c.typed;
        EXPECT_EQ(check.message, c.message) << c.typed;
        if (*c.message)
        {
            EXPECT_EQ(check.caption, "Array size limit reached.");
        }
    }
}

TEST(zemCustomIdEditRules, UniqueNames_BlankAndDuplicates)
{
    struct Case
    {
        std::vector<wxString> names;
        // Positions in names, -1 where there is none; a blank name sets first alone.
        int first, second;
        const char* message;
    };
    // Upper and lower case differ. In the second case the blank at 1 is reported although 0 and 2
    // are equal, so blanks go before duplicates.
    const Case cases[] = {
        {{"cust_id_Flow", "cust_id_flow"}, -1, -1, ""},
        {{"cust_id_a", "cust_id_", "cust_id_a"}, 1, -1, "Error blank unique name found."},
        {{"cust_id_a", "cust_id_b", "cust_id_b"}, 1, 2, "Error duplicate unique names found."},
        // Only the part after the prefix counts.
        {{"cust_id_x", "other___x"}, 0, 1, "Error duplicate unique names found."},
        {{}, -1, -1, ""},
    };
    for (const Case& c : cases)
    {
        const zemUniqueNameProblem p = CheckUniqueNames(c.names);
        EXPECT_EQ(p.first, c.first);
        EXPECT_EQ(p.second, c.second);
        EXPECT_EQ(p.message, c.message);
    }
}
} // namespace
