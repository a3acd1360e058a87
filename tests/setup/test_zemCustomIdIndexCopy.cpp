/*
 * Exercises the list that ties custom id numbers to record positions: the slot stands for the
 * number, the entry is the position, and NONE marks a free number. Table cases cover single edits,
 * while the other tests follow cut, copy and paste, where a slot read before the removal lets an
 * id take its old number again. A paste first shifts the entries from the target position on and
 * then places the id.
 */
#include <gtest/gtest.h>

#include "setup/zemCustomIdIndexCopy.h"

namespace
{
constexpr uint16_t F = zemCustomIdIndexCopy::NONE;
using V = std::vector<uint16_t>;

zemCustomIdIndexCopy Copy(const V& v)
{
    zemCustomIdIndexCopy c;
    c.Assign(v);
    return c;
}

struct EditCase
{
    const char* what;
    V before;
    void (*edit)(zemCustomIdIndexCopy&);
    V after;
};

TEST(zemCustomIdIndexCopy, Edits_MoveTheNumbersWithTheirRecords)
{
    // A group takes two records, a start and an end, hence the step of 2. Remove takes a position
    // and a number of records.
    const EditCase cases[] = {
        {"new group at 2: entries from 2 up move by 2",
         {0, 1, 2, 5, F},
         [](zemCustomIdIndexCopy& c) { c.InsertGroup(2); },
         {0, 1, 4, 7, F}},
        {"new id at 1: later entries move by 1 and 1 gets the next number",
         {0, 1, 3, F},
         [](zemCustomIdIndexCopy& c) { c.InsertId(1); },
         {0, 2, 4, F, 1}},
        {"deleting the id at 1 frees its number and lowers later ones",
         {0, 1, 2, 4},
         [](zemCustomIdIndexCopy& c) { c.Remove(1, 1); },
         {0, F, 1, 3}},
        // A folder at 1 holding the ids at 2 and 3, its end record at 4.
        {"deleting a folder frees the ids inside it",
         {0, 2, 3, 5, 6},
         [](zemCustomIdIndexCopy& c) { c.Remove(1, 4); },
         {0, F, F, 1, 2}},
        {"free entries never move", {F, 3}, [](zemCustomIdIndexCopy& c) { c.Shift(0, 5); }, {F, 8}},
    };
    for (const EditCase& c : cases)
    {
        zemCustomIdIndexCopy copy = Copy(c.before);
        c.edit(copy);
        EXPECT_EQ(copy.Entries(), c.after) << c.what;
    }
}

TEST(zemCustomIdIndexCopy, CutAndPaste_GivesTheOldNumbersBack)
{
    // Ids at 0, 1, 2 with numbers 6102, 6103, 6104; the first is moved to the end.
    zemCustomIdIndexCopy copy = Copy({0, 1, 2});
    // The slot has to be read before Remove, which frees the entry and so loses the link to
    // position 0.
    const std::vector<uint16_t> slots{copy.SlotOf(0)};
    EXPECT_EQ(slots, V{0});
    copy.Remove(0, 1);
    EXPECT_EQ(copy.Entries(), (V{F, 0, 1}));
    ASSERT_TRUE(copy.IsRestore(slots));
    // The shift comes first: done after PlaceId, it would also move the new entry from 2 to 3.
    copy.Shift(2, 1);
    EXPECT_TRUE(copy.PlaceId(2, slots[0]));
    EXPECT_EQ(copy.Entries(), (V{2, 0, 1}));

    // The slots are used once: a second paste of the same entries appends.
    EXPECT_FALSE(copy.IsRestore(slots));
    copy.Shift(3, 1);
    EXPECT_TRUE(copy.PlaceId(3, F));
    EXPECT_EQ(copy.Entries(), (V{2, 0, 1, 3}));
}

TEST(zemCustomIdIndexCopy, CopyAndPaste_AppendsNewNumbers)
{
    zemCustomIdIndexCopy copy = Copy({0, 1});
    const std::vector<uint16_t> slots{copy.SlotOf(1)};
    EXPECT_FALSE(copy.IsRestore(slots)) << "the copied id still holds its number";
    // {0, 1} becomes {1, 2}, and the pasted id is appended in slot 2.
    copy.Shift(0, 1);
    EXPECT_TRUE(copy.PlaceId(0, F));
    EXPECT_EQ(copy.Entries(), (V{1, 2, 0}));
}

TEST(zemCustomIdIndexCopy, PlaceId_ReportsATakenSlotAndTakesItAnyway)
{
    zemCustomIdIndexCopy copy = Copy({4, F});
    // Slot 0 still holds 4, so the result is false, yet 7 replaces it.
    EXPECT_FALSE(copy.PlaceId(7, 0));
    EXPECT_EQ(copy.Entries(), (V{7, F}));
    EXPECT_EQ(copy.SlotOf(9), F);
}
} // namespace
