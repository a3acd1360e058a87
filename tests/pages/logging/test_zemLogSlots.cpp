/*
 * Checks the sizes, texts, access levels and storing behind a setup's data logs without opening a
 * page. The storing tests share one path: a zemLoggingTestUnit is given ids and log blocks, Load
 * reads the blocks into numbered slots, the test edits the slots, and Store writes them back.
 * Store also takes an order, a vector whose index is a row and whose value is the slot that row
 * shows; a stored log gets its row as its reference. The remaining tests are mostly tables of
 * inputs with the expected result, run through free functions.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "common/threads/zemMessageSeam.h"
#include "pages/logging/zemLogSlots.h"
#include "ui/idwidgets/zemGridRules.h"
#include "zemLoggingTestUnit.h"
#include "zemTestSupport.h"

namespace
{
// Gives the order in which row n shows slot n, for every slot the table has. Passed to Store it
// leaves the numbering alone, and tests that need another order start from it and swap entries.
std::vector<int> Identity()
{
    std::vector<int> order(zemLogSlots::SLOT_COUNT);
    std::iota(order.begin(), order.end(), 0);
    return order;
}

// A record costs 16 bytes plus the width of its columns, and the total is then rounded up to whole
// memory blocks. Two ids of 8 bytes make 32 bytes a record, so 100 records take 3,200 bytes and
// occupy one block of 67,584.
TEST(zemLogSlots, Sizes_ColumnBytesPlusSixteenPerRecordInWholeBlocks)
{
    zemLoggingTestUnit t;
    t.Add(9001);
    t.Add(9002);
    t.Add(9101, ZEM_TYPE_ULONG);
    const zemLogGeometry offline = zemLogGeometryOf(t.unit);
    // The table's figures hold only for this geometry, so the test stops here if it differs. The
    // memory is exactly 218 blocks: 218 x 67,584 = 14,733,312.
    ASSERT_EQ(14733312u, offline.memory);
    ASSERT_EQ(67584u, offline.block);
    const struct
    {
        // A rounded value of 0 or an empty text means the loop skips that check for the row; bytes
        // and exceeded are compared in every row.
        std::vector<zemIdReference> ids;
        uint32_t records;
        uint64_t bytes, rounded;
        const char* text;
        bool exceeded;
    } cases[] = {
        {{{9001, 0}, {9002, 0}}, 100, 3200, 67584, "3.125 KB", false},
        {{{9101, 0}}, 67584 / 20 + 1, 20 * (67584 / 20 + 1), 2 * 67584, "66.016 KB", false},
        // Ids the dictionary does not hold count nothing: no bytes whatever the records.
        {{{0xFFF0, 0}, {0xFFF1, 0}}, 5000, 0, 0, "0 Bytes", false},
        {{}, 5000, 0, 0, "0 Bytes", false},
        // More than 32 bits do not wrap round to a small size.
        {{{9001, 0}, {9002, 0}}, 0xFFFFFFFFu, 32ull * 0xFFFFFFFFull, 0, "", true},
    };
    for (const auto& c : cases)
    {
        zemLogDataInfo log;
        log.ids = c.ids;
        log.numberOfRecords = c.records;
        const uint64_t bytes = zemLogBytes(log, t.unit->GetIdManager());
        EXPECT_EQ(c.bytes, bytes) << c.records;
        // The raw byte count goes in and the rounding happens inside. The 9101 row shows the edge:
        // 67,584 / 20 + 1 = 3,380 records of 20 bytes are 67,600 bytes, 16 more than a block, so
        // two blocks are taken while the text still gives the unrounded 66.016 KB.
        const zemLogSizes sizes = zemMeasureLog(bytes, offline);
        if (c.rounded)
        {
            EXPECT_EQ(c.rounded, sizes.rounded) << c.records;
        }
        if (*c.text)
        {
            EXPECT_EQ(c.text, sizes.sizeText) << c.records;
        }
        EXPECT_EQ(c.exceeded, sizes.exceeded) << c.records;
        // Free memory turns negative exactly when the log does not fit, so the minus sign of the
        // text must agree with the exceeded flag.
        EXPECT_EQ(c.exceeded, sizes.freeText.StartsWith("-")) << c.records;
    }
    // 14,733,312 / 1,048,576 = 14.051. In the next check one block is gone, though the log has
    // just 3,200 bytes: 14,665,728 / 1,048,576 = 13.986.
    EXPECT_EQ("14.051 MB", zemMeasureLog(0, offline).totalText);
    EXPECT_EQ("13.986 MB", zemMeasureLog(3200, offline).freeText); // the log takes a whole block
}

// The option's meaning depends on the code. For 15 it is an hour, with 24 standing for the
// contract time; for 16 a weekday counted from Sunday = 1; for 17 to 19 a day of the month, where
// 29, 30 and 31 count back from the month's end. A weekday of 0 and the code 20 give an empty
// text.
TEST(zemLogSlots, IntervalTexts_ByCodeAndOption)
{
    const struct
    {
        uint8_t code, option;
        const char* text;
    } cases[] = {
        {0, 0, "None"},
        {1, 0, "Every Cycle"},
        {13, 0, "8 Hours"},
        {14, 0, "12 Hours"},
        {15, 7, "Daily at 07:00"},
        {15, 24, "Daily at contract time"},
        {16, 0, ""},
        {16, 1, "Weekly on Sunday"},
        {16, 7, "Weekly on Saturday"},
        {17, 22, "Monthly on the 22nd day of the month"},
        {17, 12, "Monthly on the 12th day of the month"},
        {17, 21, "Monthly on the 21st day of the month"},
        {17, 13, "Monthly on the 13th day of the month"},
        {17, 3, "Monthly on the 3rd day of the month"},
        {17, 29, "Monthly on the last day"},
        {17, 30, "Monthly on the penultimate day"},
        {17, 31, "Monthly on the antepenultimate day"},
        {18, 1, "Quarterly on the 1st day of the month"},
        {19, 30, "Yearly on the penultimate day"},
        {20, 0, ""},
    };
    // The casts to int make a failure print numbers; a uint8_t would be written to the stream as a
    // character.
    for (const auto& c : cases)
        EXPECT_EQ(c.text, zemLogIntervalText(c.code, c.option)) << int(c.code) << "/" << int(c.option);
}

// Used to build the texts from translated pieces, so a catalogue's whole texts were never looked up.
TEST(zemLogSlots, IntervalTexts_TheCatalogueTranslatesTheWholeTexts)
{
    // "Tuesday" and "Monthly" are in the catalogue as a trap: a text put together from translated
    // pieces would contain "Di" or "Mo" and fail. The day patterns are looked up with their
    // English ending in place, so 22 finds the "%dnd" entry and 5 the "%dth" one, and the
    // translation is free to drop the ending.
    zemScopedCatalog catalog({{"Weekly on Tuesday", "Dienstags"},
                              {"Monthly on the %dnd day of the month", "Monatlich am %d."},
                              {"Quarterly on the last day", "Quartalsweise am letzten Tag"},
                              {"Yearly on the %dth day of the month", "Jaehrlich am %d. Tag"},
                              {"Tuesday", "Di"},
                              {"Monthly", "Mo"}});
    EXPECT_EQ("Dienstags", zemLogIntervalText(16, 3));
    EXPECT_EQ("Monatlich am 22.", zemLogIntervalText(17, 22));
    EXPECT_EQ("Quartalsweise am letzten Tag", zemLogIntervalText(18, 29));
    EXPECT_EQ("Jaehrlich am 5. Tag", zemLogIntervalText(19, 5));
    EXPECT_EQ("Weekly on Monday", zemLogIntervalText(16, 2)) << "a text the catalogue lacks stays whole";
}

// The parser takes plain digits and nothing else: signs, blanks on either side, fractions and hex
// prefixes are refused, even where the value itself would fit.
TEST(zemLogSlots, AccessLevels_UnsignedDecimalOnlyUpTo65535)
{
    const struct
    {
        const char* text;
        bool accepted;
        uint16_t level;
    } cases[] = {{"0", true, 0},
                 {"100", true, 100},
                 {"70000", false, 0},
                 {"65535", true, 65535},
                 {"", false, 0},
                 {"abc", false, 0},
                 {"1.5", false, 0},
                 {"+5", false, 0},
                 {"-1", false, 0},
                 {" 5", false, 0},
                 {"5 ", false, 0},
                 {"0x10", false, 0},
                 {"99999999999999999999", false, 0}};
    for (const auto& c : cases)
    {
        // The start value is one that no row expects, so the second check proves that a refused
        // text leaves the caller's variable untouched.
        uint16_t level = 0xEEEE;
        EXPECT_EQ(c.accepted, zemParseAccessLevel(c.text, level)) << c.text;
        EXPECT_EQ(c.accepted ? c.level : 0xEEEE, level) << c.text;
    }

    zemMessageRecorder boxes;
    // Four calls follow but three boxes are expected, since the accepted pair shows none. The
    // boxes are recorded in call order, which the indexes below rely on.
    uint16_t read = 1, write = 2;
    EXPECT_FALSE(zemValidateAccessLevels("abc", "0", read, write));
    EXPECT_FALSE(zemValidateAccessLevels("5", "", read, write));
    EXPECT_FALSE(zemValidateAccessLevels("70000", "7", read, write)); // would be stored as 4464
    EXPECT_TRUE(zemValidateAccessLevels("65535", "7", read, write));
    ASSERT_EQ(3u, boxes.Boxes().size());
    EXPECT_EQ("Read access is not an integer.", boxes.Boxes()[0].message);
    EXPECT_EQ("Non-integral read access", boxes.Boxes()[0].caption);
    EXPECT_EQ("Write access is not an integer.", boxes.Boxes()[1].message);
    EXPECT_EQ("Non-integral write access", boxes.Boxes()[1].caption);
    EXPECT_EQ("Read access is not between 0 and 65535.", boxes.Boxes()[2].message);
    EXPECT_EQ(65535, read);
    EXPECT_EQ(7, write);
}

// Moves the last of six logs to the top and expects the references to follow the rows: L5 becomes
// 0 and L0 to L4 each go up by one.
TEST(zemLogSlots, Store_NumbersEachLogByTheRowThatShowsIt)
{
    zemLoggingTestUnit t;
    t.Add(9001);
    for (uint16_t n = 0; n < 6; ++n)
        t.AddLog(n, wxString::Format("L%u", n), {{9001, 0}});
    zemLogSlots slots;
    slots.Load(t.Setup());
    ASSERT_EQ(6, slots.CountLogs());

    // Row 5 moved up five times, as the list's up button does.
    std::vector<int> order = Identity();
    zemGridSelection selection;
    // The selection must span all rows before one is marked. It travels with the moved row, so
    // five calls carry slot 5 from row 5 to row 0 and the order becomes 5, 0, 1, 2, 3, 4, 6 and so
    // on.
    selection.Reset(order.size());
    selection.Set(5, true);
    int current = -1;
    for (int i = 0; i < 5; ++i)
        zemGridMoveUp(
            selection, [&](int a, int b) { std::swap(order[size_t(a)], order[size_t(b)]); }, current);
    ASSERT_EQ(5, order[0]);

    EXPECT_TRUE(slots.Store(t.Setup(), order));
    EXPECT_EQ(0, t.LogNamed("L5")->reference);
    EXPECT_EQ(1, t.LogNamed("L0")->reference);
    EXPECT_EQ(5, t.LogNamed("L4")->reference);
    EXPECT_EQ(6u, t.Logs().size());
    // The slots follow the new numbers: storing them again in their own order changes nothing.
    EXPECT_EQ("L5", slots.Get(0)->setupName);
    // Storing has renumbered the slots themselves, so slot 0 now holds L5 and the plain order is
    // the right one. Had the slots kept their old places, this second store would undo the move.
    EXPECT_TRUE(slots.Store(t.Setup(), Identity()));
    EXPECT_EQ(6u, t.Logs().size());
    EXPECT_EQ(0, t.LogNamed("L5")->reference);
    EXPECT_EQ(1, t.LogNamed("L0")->reference);
}

// One store covers three cases at once: a changed log is written into its block, a slot set to
// null has its block removed, and a log without a block gets a new one.
TEST(zemLogSlots, Store_WritesChangesAddsNewLogsAndRemovesEmptiedOnes)
{
    zemLoggingTestUnit t;
    t.Add(9001);
    t.AddLog(0, "Kept", {{9001, 0}});
    t.AddLog(1, "Emptied", {{9001, 0}});
    zemLogSlots slots;
    slots.Load(t.Setup());
    slots.Get(0)->numberOfRecords = 77;
    slots.Set(1, nullptr);
    std::unique_ptr<zemLogDataInfo> added(new zemLogDataInfo());
    // The reference is set to the number of the slot the log goes into. Set takes over ownership,
    // so the pointer is not used after the move.
    added->reference = 9;
    added->setupName = "New";
    added->ids = {{9001, 0}};
    slots.Set(9, std::move(added));
    // Only the log in slot 9 counts as new; "Kept" has a block already and the emptied slot holds
    // nothing. After the store the new log has its block too and the count falls to 0.
    EXPECT_EQ(1, slots.CountNewLogs(t.Setup()));

    EXPECT_TRUE(slots.Store(t.Setup(), Identity()));
    ASSERT_EQ(2u, t.Logs().size());
    EXPECT_EQ(77u, t.LogNamed("Kept")->numberOfRecords);
    EXPECT_EQ(nullptr, t.LogNamed("Emptied"));
    ASSERT_NE(nullptr, t.LogNamed("New"));
    EXPECT_EQ(9, t.LogNamed("New")->reference);
    EXPECT_EQ(0, slots.CountNewLogs(t.Setup()));
}

// Regression: a block numbered 60 or more indexed past the slot table, and of two
// blocks with one number the earlier was overwritten with the later one's log.
TEST(zemLogSlots, Store_LeavesBlocksNoSlotShowsAsTheyWere)
{
    // The last argument of AddLog is the number of records. The values 5, 6 and 7 differ so that a
    // log written into the wrong block is noticed.
    zemLoggingTestUnit t;
    t.Add(9001);
    zemLogBlock* outside = t.AddLog(75, "Outside", {{9001, 0}}, 5);
    zemLogBlock* earlier = t.AddLog(3, "Earlier", {{9001, 0}}, 6);
    zemLogBlock* later = t.AddLog(3, "Later", {{9001, 0}}, 7);
    zemLogSlots slots;
    slots.Load(t.Setup());
    // Three blocks give one log: 75 lies beyond the slots, and of the two blocks numbered 3 the
    // later one holds the slot.
    ASSERT_EQ(1, slots.CountLogs());
    EXPECT_EQ("Later", slots.Get(3)->setupName);
    slots.Get(3)->numberOfRecords = 70;
    std::vector<int> order = Identity();
    std::swap(order[2], order[3]);

    // Row 2 now shows slot 3, so "Later" must become number 2 with its 70 records, while "Earlier"
    // keeps the number 3 and its own data although it shared that number before.
    EXPECT_TRUE(slots.Store(t.Setup(), order));
    ASSERT_EQ(3u, t.Logs().size());
    EXPECT_EQ(75, outside->reference);
    EXPECT_EQ(5u, outside->numberOfRecords);
    EXPECT_EQ("Earlier", earlier->setupName);
    EXPECT_EQ(6u, earlier->numberOfRecords);
    EXPECT_EQ(3, earlier->reference);
    EXPECT_EQ("Later", later->setupName);
    EXPECT_EQ(70u, later->numberOfRecords);
    EXPECT_EQ(2, later->reference);
}

// A file's log keeps more ids than the image's 30; an unchanged store keeps them all.
TEST(zemLogSlots, Store_KeepsALogOfMoreIdsThanTheImageCarries)
{
    zemLoggingTestUnit t;
    std::vector<zemIdReference> ids;
    for (uint16_t n = 0; n < 35; ++n)
        ids.push_back(zemIdReference(t.Add(9001u + n)));
    t.AddLog(0, "Wide", ids);
    zemLogSlots slots;
    slots.Load(t.Setup());
    EXPECT_TRUE(slots.Store(t.Setup(), Identity()));
    // Compares the whole vector, so a lost id, a changed id or another order would all fail.
    EXPECT_EQ(ids, t.LogNamed("Wide")->ids);
}

TEST(zemLogSlots, NewLogs_CountedAgainstTheBlocksTheSetupCanTake)
{
    zemLoggingTestUnit t;
    zemSetupData& setup = t.Setup();
    std::vector<zemSetupBlock*> fillers;
    // Fills the setup until a single block is free, so that two new logs are one too many.
    while (zemFreeBlockCount(setup) > 1)
    {
        zemSetupBlock* block = setup.CreateBlock(zemMakeTag("LOGS"));
        ASSERT_TRUE(setup.AddBlock(block));
        dynamic_cast<zemLogBlock*>(block)->reference = 100; // no slot shows it
    }
    zemLogSlots slots;
    slots.Load(setup);
    for (int n : {0, 1})
    {
        std::unique_ptr<zemLogDataInfo> log(new zemLogDataInfo());
        log->reference = uint16_t(n);
        slots.Set(n, std::move(log));
    }
    // The count does not depend on the room left: two logs are new although one block is free. A
    // caller has to compare the two numbers before storing.
    EXPECT_EQ(2, slots.CountNewLogs(setup));
    EXPECT_EQ(1, zemFreeBlockCount(setup));
    // The count is right: the setup takes one more and refuses the other.
    EXPECT_FALSE(slots.Store(setup, Identity()));
    // A failed store is not rolled back. The log that fitted has taken the last block, and the
    // other stays in its slot and is still counted as new.
    EXPECT_EQ(0, zemFreeBlockCount(setup));
    EXPECT_EQ(1, slots.CountNewLogs(setup));
}

TEST(zemLogSlots, CycleBytes_OnlyEveryCycleLogsAndNotTheOneLeftOut)
{
    zemLoggingTestUnit t;
    t.Add(9001);
    zemLogSlots slots;
    // Puts a fresh log into a slot and replaces whatever was there, which the later calls for
    // slots 0 and 1 use.
    auto put = [&](int slot, uint32_t records, uint8_t interval) {
        std::unique_ptr<zemLogDataInfo> log(new zemLogDataInfo());
        log->ids = {{9001, 0}};
        log->numberOfRecords = records;
        log->intervalType = interval;
        slots.Set(slot, std::move(log));
    };
    put(0, 25000, zemINTERVAL_EVERY_CYCLE); // (8 + 16) x 25,000 = 600,000
    put(1, 25000, zemINTERVAL_EVERY_CYCLE);
    // Many records but another interval: they must add nothing to the sum of 1,200,000.
    put(2, 99999, 9);
    zemFCIdManager* ids = t.unit->GetIdManager();
    EXPECT_EQ(1200000u, slots.CycleBytes(ids));
    EXPECT_GT(slots.CycleBytes(ids), zemCYCLE_LOG_LIMIT);
    // The second argument names a slot to leave out, here slot 1, which leaves the 600,000 bytes
    // of slot 0.
    EXPECT_EQ(600000u, slots.CycleBytes(ids, 1));
    put(1, 0, 9);
    // The division gives 43,690 records, so the log takes 43,690 x 24 = 1,048,560 bytes. The
    // single record put into slot 3 would add 24 and is emptied again, so it must not count.
    put(0, 1048576 / 24, zemINTERVAL_EVERY_CYCLE);
    put(3, 1, zemINTERVAL_EVERY_CYCLE);
    slots.Set(3, nullptr);
    EXPECT_LE(slots.CycleBytes(ids), zemCYCLE_LOG_LIMIT);
}

// The result is the inverse of the order. With {1, 2, 0} row 0 shows slot 1, row 1 slot 2 and row
// 2 slot 0, so slot 0 is at row 2, slot 1 at row 0 and slot 2 at row 1.
TEST(zemLogSlots, Positions_TheRowOfEachSlot)
{
    EXPECT_EQ((std::vector<int>{2, 0, 1}), zemLogPositions({1, 2, 0}));
    EXPECT_EQ((std::vector<int>{0, 1}), zemLogPositions({0, 1}));
}
} // namespace

namespace
{
// Regression: the slots held the blocks they were read from; an upload reads
// the setup again into new blocks, and the next store added every log twice.
TEST(zemLogSlots, Store_AfterTheSetupWasReadAgainFindsEachLogsNewBlock)
{
    // The first store already swaps the two logs, so the slots must find the new blocks by the
    // numbers B = 0 and A = 1, not by those they were loaded with.
    zemLoggingTestUnit t;
    t.Add(9001);
    t.AddLog(0, "A", {{9001, 0}});
    t.AddLog(1, "B", {{9001, 0}});
    zemLogSlots slots;
    slots.Load(t.Setup());
    std::vector<int> order = Identity();
    std::swap(order[0], order[1]);
    ASSERT_TRUE(slots.Store(t.Setup(), order));
    for (zemLogBlock* old : t.Logs())
    {
        auto* copy = dynamic_cast<zemLogBlock*>(t.Setup().CreateBlock(zemMakeTag("LOGS")));
        // Assigning through the data base class copies the log's contents into the new block and
        // leaves the block's own part alone.
        static_cast<zemLogDataInfo&>(*copy) = *old;
        t.Setup().RemoveBlock(old);
        // The old block is really deleted, so a pointer kept in a slot would now dangle.
        delete old;
        ASSERT_TRUE(t.Setup().AddBlock(copy));
    }
    slots.Get(0)->numberOfRecords = 99;
    // Both logs must be recognised in the new blocks; a count of 2 would mean that the next store
    // adds them again.
    EXPECT_EQ(0, slots.CountNewLogs(t.Setup()));
    ASSERT_TRUE(slots.Store(t.Setup(), Identity()));
    ASSERT_EQ(2u, t.Logs().size());
    EXPECT_EQ(0, t.LogNamed("B")->reference);
    EXPECT_EQ(99u, t.LogNamed("B")->numberOfRecords);
    EXPECT_EQ(1, t.LogNamed("A")->reference);
}
} // namespace

// What each refused access level text says, for the read and the write level.
TEST(zemLogSlots, AccessLevels_ARefusalSaysWhetherTheTextIsNoIntegerOrOutOfRange)
{
    // Each text is tried once as the read and once as the write level. "-1" and the 20-digit
    // number are integers, so they are reported as out of range, whereas " 5" and "0x10" are
    // reported as no integers.
    const struct
    {
        const char* text;
        const char* read; // message, then caption
        const char* readCaption;
        const char* write;
        const char* writeCaption;
    } cases[] = {
        {"abc", "Read access is not an integer.", "Non-integral read access", "Write access is not an integer.",
         "Non-integral write access"},
        {"", "Read access is not an integer.", "Non-integral read access", "Write access is not an integer.",
         "Non-integral write access"},
        {"1.5", "Read access is not an integer.", "Non-integral read access", "Write access is not an integer.",
         "Non-integral write access"},
        {"0x10", "Read access is not an integer.", "Non-integral read access", "Write access is not an integer.",
         "Non-integral write access"},
        {" 5", "Read access is not an integer.", "Non-integral read access", "Write access is not an integer.",
         "Non-integral write access"},
        // Regression: an integer out of range was said to be no integer.
        {"70000", "Read access is not between 0 and 65535.", "Read access out of range",
         "Write access is not between 0 and 65535.", "Write access out of range"},
        {"65536", "Read access is not between 0 and 65535.", "Read access out of range",
         "Write access is not between 0 and 65535.", "Write access out of range"},
        {"-1", "Read access is not between 0 and 65535.", "Read access out of range",
         "Write access is not between 0 and 65535.", "Write access out of range"},
        {"99999999999999999999", "Read access is not between 0 and 65535.", "Read access out of range",
         "Write access is not between 0 and 65535.", "Write access out of range"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Created anew for each row, so the box indexes start at 0 every time.
        zemMessageRecorder boxes;
        uint16_t read = 1, write = 2;
        // The other level is a valid "0" in both calls, so each call yields exactly one box, about
        // the bad text.
        EXPECT_FALSE(zemValidateAccessLevels(c.text, "0", read, write));
        EXPECT_FALSE(zemValidateAccessLevels("0", c.text, read, write));
        ASSERT_EQ(2u, boxes.Boxes().size());
        EXPECT_EQ(c.read, boxes.Boxes()[0].message);
        EXPECT_EQ(c.readCaption, boxes.Boxes()[0].caption);
        EXPECT_EQ(c.write, boxes.Boxes()[1].message);
        EXPECT_EQ(c.writeCaption, boxes.Boxes()[1].caption);
        // A refusal leaves both levels as they were, including the one whose text was valid:
        // neither has become 0.
        EXPECT_EQ(1, read);
        EXPECT_EQ(2, write);
    }
}
