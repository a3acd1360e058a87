/*
 * Tests the parts of the translation list that work without a window: the rows with their filter,
 * selection and commit, the entry of characters by code while Alt is held, and the test for a
 * second click. Rows are added first and filtered next; selection and commit then act on the shown
 * rows. The Alt entry is fed key by key and hands over a character when Alt is released.
 */
#include <gtest/gtest.h>

#include "pages/general/zemLanguagePageList.h"

namespace
{
// Ids start at 1 and indices at 0, so shown row i has id i + 1, and Rows(10) ends at index 9.
zemTranslationRows Rows(size_t count)
{
    zemTranslationRows rows;
    for (uint32_t id = 1; id <= count; ++id)
        rows.AddText(id, wxString::Format("Text %u", id));
    rows.SetFilter(wxString());
    return rows;
}

TEST(zemTranslationRows, Filter_MatchesOriginalsIgnoringCaseOnly)
{
    zemTranslationRows rows;
    rows.AddText(1, "Flow Rate");
    rows.AddText(2, "Pressure\nline");
    rows.AddText(3, "Temperature");
    rows.SetTranslation(3, "flowing");
    rows.SetFilter("FLOW");
    ASSERT_EQ(rows.GetShownCount(), 1u); // the translation "flowing" is not searched
    EXPECT_EQ(rows.GetShown(0).textId, 1u);
    rows.SetFilter("e\\nl"); // originals are searched in their escaped form
    ASSERT_EQ(rows.GetShownCount(), 1u);
    EXPECT_EQ(rows.GetShown(0).original, "Pressure\\nline");
    rows.SetFilter("nothing");
    EXPECT_EQ(rows.GetShownCount(), 0u);
    EXPECT_EQ(rows.GetSelected(), nullptr);
    // With no row shown there is no selection, so moving and committing must do nothing; text 1
    // stays untranslated.
    rows.MoveSelection(1);
    rows.Commit("x");
    EXPECT_EQ(rows.GetTranslation(1), "");
}

TEST(zemTranslationRows, Commit_KeepsTypedTextAndDropsTheOriginalOrNothing)
{
    struct Case
    {
        const char* typed;
        // Typed backslash n is stored as a line feed, while two backslashes and n are stored as
        // one backslash and n. Text equal to the original leaves no translation.
        const char* translation;
    } cases[] = {{"Durchfluss", "Durchfluss"}, {"Text 1", ""}, {"", ""}, {"a\\nb", "a\nb"}, {"a\\\\nb", "a\\nb"},
                 {"tab\\there", "tab\there"}};
    for (const Case& c : cases)
    {
        zemTranslationRows rows = Rows(3);
        // Set beforehand, so that an empty result shows the old translation was removed.
        rows.SetTranslation(1, "before");
        rows.Commit(c.typed);
        EXPECT_EQ(rows.GetTranslation(1), c.translation) << c.typed;
    }
}

TEST(zemTranslationRows, MoveSelection_StopsAtTheEnds)
{
    struct Case
    {
        // With rows 0 to 9, 7 + 5 = 12 stops at 9 and 3 - 5 = -2 stops at 0.
        int from, by, to;
    } cases[] = {{0, -1, 0}, {3, -5, 0}, {9, 1, 9}, {7, 5, 9}, {2, 5, 7}};
    for (const Case& c : cases)
    {
        zemTranslationRows rows = Rows(10);
        rows.SetSelectedIndex(c.from);
        rows.MoveSelection(c.by);
        EXPECT_EQ(rows.GetSelectedIndex(), c.to) << c.from << " by " << c.by;
    }
}

TEST(zemAltCodeEntry, Codes_DecimalFromTheKeypadOrHexadecimal)
{
    struct Key
    {
        int code;
        wxChar unicode;
    };
    // Keypad digits count as decimal, 233 being 0xE9; E9 from the main keys is hexadecimal and
    // gives the same character. 70000 is above 65535 and inserts nothing.
    struct Case
    {
        const char* what;
        std::vector<Key> keys; // typed while Alt is held, after Alt itself
        bool inserts;
        wxChar character;
    } cases[] = {
        {"keypad 233", {{WXK_NUMPAD2, 0}, {WXK_NUMPAD3, 0}, {WXK_NUMPAD3, 0}}, true, wxChar(0xE9)},
        {"main keys E9", {{'E', 'E'}, {'9', '9'}}, true, wxChar(0xE9)},
        {"decimal above 65535",
         {{WXK_NUMPAD7, 0}, {WXK_NUMPAD0, 0}, {WXK_NUMPAD0, 0}, {WXK_NUMPAD0, 0}, {WXK_NUMPAD0, 0}},
         false,
         0},
        {"auto-repeat of Alt adds nothing", {{WXK_ALT, 0}, {WXK_NUMPAD6, 0}, {WXK_NUMPAD5, 0}}, true, wxChar('A')},
        {"no code", {}, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        zemAltCodeEntry entry;
        EXPECT_FALSE(entry.KeyDown('x', wxMOD_NONE, 'x')); // no Alt: ordinary typing
        EXPECT_TRUE(entry.KeyDown(WXK_ALT, wxMOD_ALT, 0));
        for (const Key& key : c.keys)
            EXPECT_TRUE(entry.KeyDown(key.code, wxMOD_ALT, key.unicode));
        wxChar character = 0;
        EXPECT_FALSE(entry.KeyUp(wxMOD_ALT, &character)); // a digit released with Alt still down
        EXPECT_TRUE(entry.IsActive());
        EXPECT_EQ(entry.KeyUp(wxMOD_NONE, &character), c.inserts);
        if (c.inserts)
        {
            EXPECT_EQ(character, c.character);
        }
        EXPECT_FALSE(entry.IsActive());
    }
}
} // namespace

TEST(zemLanguagePageList, SecondClick_WithinTheIntervalAndTheDistanceOfTheFirst)
{
    // The first click is at time 1000 and (100, 50). The limits count as inside: 1400 is 400 later
    // and passes, 1401 fails. 5 across and 4 down pass, but x = 106 is 6 across and y = 45 is 5
    // up, and both fail. An earlier time, 999, fails too.
    const wxSize distance(5, 4);
    const struct
    {
        long time;
        wxPoint at;
        bool second;
    } cases[] = {
        {1000, {100, 50}, true},  {1400, {105, 54}, true},  {1401, {100, 50}, false}, {999, {100, 50}, false},
        {1100, {106, 50}, false}, {1100, {100, 45}, false}, {1100, {95, 46}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, zemIsSecondClick(1000, wxPoint(100, 50), c.time, c.at, 400, distance))
            << c.time << " at " << c.at.x << "," << c.at.y;
}
