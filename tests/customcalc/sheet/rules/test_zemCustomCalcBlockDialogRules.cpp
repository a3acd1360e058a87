/*
 * Checks the rules behind the dialogs for log blocks and RW blocks without opening a dialog. Text
 * typed in a field is corrected to a usable number and, where needed, a replacement text to show.
 * Such numbers and the block's columns give an extent, which is tested against the sheet's edge
 * and against cells of other blocks. Column lists go both ways, from stored places to ticked rows
 * and back.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "customcalc/sheet/rules/zemCustomCalcBlockDialogRules.h"
#include "customcalc/zemCustomCalcSheet.h"

namespace
{
using Log = zemCustomCalcLogBlockRules;
using RW = zemCustomCalcRWBlockRules;
using Block = zemCustomCalcBlockRules;

// Puts the access cells of a block of `kind` and `index` over an area.
void PlaceAccessCells(zemCustomCalcSheet& sheet, uint32_t kind, uint32_t index, int row, int column, int rows,
                      int columns)
{
    for (int r = row; r < row + rows; ++r)
        for (int c = column; c < column + columns; ++c)
        {
            zemCustomCalcCell* cell = sheet.CreateCell(r, c);
            cell->kind = kind;
            cell->blockIndex = index;
        }
}
} // namespace

// Text that does not read as a number, even "12x", falls back to 5, and a number below 1 is raised
// to 1; the result is then cut to the log's count and to 500. So "abc" gives 5 with 100 log
// records but 3 with 3, and an empty log gives 0.
TEST(zemCustomCalcLogBlockRules, CorrectRecords_KeepsOneToTheSmallerOfLogAnd500)
{
    struct Case
    {
        uint32_t logRecords;
        const char* entry;
        uint16_t records;
        const char* shown; // "" when the field keeps the entry
    } cases[] = {
        {100, "abc", 5, "5"},
        {100, "0", 1, "1"},
        {100, "-3", 1, "1"},
        {100, "150", 100, "100"},
        {100, "42", 42, ""},
        {3, "abc", 3, "3"},
        {1000, "700", 500, "500"},
        // Regression: a value above both limits used to take the log's count, 1000 here.
        {1000, "2000", 500, "500"},
        {100, "99999999999999999999", 100, "100"},
        {100, "12x", 5, "5"},
        {0, "-1", 0, "0"},
        {0, "abc", 0, "0"},
    };
    for (const Case& c : cases)
    {
        wxString shown;
        EXPECT_EQ(c.records, Log::CorrectRecords(c.entry, c.logRecords, &shown)) << c.logRecords << " " << c.entry;
        EXPECT_EQ(wxString(c.shown), shown) << c.logRecords << " " << c.entry;
    }
    EXPECT_EQ(100, Log::LimitRecords(150, 100));
    EXPECT_EQ(500, Log::LimitRecords(65535, 2000));
}

// Rows are the records plus a header row; columns are the log columns plus one for the time, and
// one more when the flag is true. With no log columns the time column remains.
TEST(zemCustomCalcLogBlockRules, Extent_HeaderRowTimeColumnAndIdentifier)
{
    EXPECT_EQ((zemCustomCalcBlockExtent{6, 3}), Log::GetExtent(2, false, 5));
    EXPECT_EQ((zemCustomCalcBlockExtent{6, 4}), Log::GetExtent(2, true, 5));
    EXPECT_EQ((zemCustomCalcBlockExtent{6, 1}), Log::GetExtent(0, false, 5));
}

TEST(zemCustomCalcBlockRules, FitsOnSheet_EndsAtRowAndColumn999)
{
    // Row indexes start at 0 and 999 is the last allowed. From row 990, 10 records and a header
    // end at row 1000 and are refused, while 9 records end at 999.
    EXPECT_FALSE(Block::FitsOnSheet(990, 0, Log::GetExtent(1, false, 10)));
    EXPECT_TRUE(Block::FitsOnSheet(990, 0, Log::GetExtent(1, false, 9)));
    EXPECT_TRUE(Block::FitsOnSheet(0, 998, Log::GetExtent(1, false, 9)));
    EXPECT_FALSE(Block::FitsOnSheet(0, 999, Log::GetExtent(1, false, 9)));

    zemCustomCalcRWBufBlock rw;
    rw.addAllRows = 1;
    rw.rowIndexColumn = 1;
    rw.columnIndexRow = 1;
    rw.columnList = {0, 1, 2, 3};
    EXPECT_TRUE(Block::FitsOnSheet(988, 0, RW::GetExtent(rw, 10)));
    EXPECT_FALSE(Block::FitsOnSheet(989, 0, RW::GetExtent(rw, 10)));

    // Regression: 0xFFFFFFFF rows plus the header lines wrapped to 1 in 32 bits and fitted.
    rw.addAllRows = 0;
    rw.rowCount = 0xFFFFFFFF;
    // The block's own row count is taken as it stands, not cut to the 10 rows of the buffer, and
    // 4294967295 + 2 needs more than 32 bits.
    EXPECT_EQ(0x100000001ull, RW::GetExtent(rw, 10).rows);
    EXPECT_FALSE(Block::FitsOnSheet(0, 0, RW::GetExtent(rw, 10)));
    // The largest 64-bit count must fail as well; converted to a signed number it would be -1 and
    // slip under an upper limit.
    EXPECT_FALSE(Block::FitsOnSheet(0, 0, {uint64_t(-1), 1}));
}

// An access cell inside the extent counts unless it belongs to the block being placed, so a block
// may grow or move over its own cells. Plain cells and empty positions do not count.
TEST(zemCustomCalcBlockRules, OverwritesAccessCells_OthersOnlyAndNeverOwnCells)
{
    zemCustomCalcSheet sheet;
    PlaceAccessCells(sheet, zemCustomCalcCell::KIND_LOG_DATA, 0, 2, 2, 3, 3);   // log block 0 at C3:E5
    PlaceAccessCells(sheet, zemCustomCalcCell::KIND_RW_BUFFER, 1, 10, 2, 2, 2); // RW block 1 at C11:D12
    sheet.CreateCell(0, 0)->text = "plain";
    // From row 2 this covers rows 2 to 6 and meets only the log block; from row 8 it covers rows 8
    // to 12 and meets only the RW block.
    const zemCustomCalcBlockExtent big{5, 5};
    struct Case
    {
        Block::BlockKind kind;
        int index;
        uint32_t row, column;
        bool asks;
    } cases[] = {
        {Block::LOG_DATA_BLOCK, 0, 2, 2, false},     // own cells, growing
        {Block::LOG_DATA_BLOCK, -1, 2, 2, true},     // a new block over them
        {Block::LOG_DATA_BLOCK, 1, 2, 2, true},      // another log block
        {Block::LOG_DATA_BLOCK, 0, 8, 2, true},      // an RW block's cells
        {Block::RW_BUFFER_BLOCK, 1, 8, 2, false},    // the RW block's own cells
        {Block::RW_BUFFER_BLOCK, 1, 0, 0, true},     // over the log block
        {Block::RW_BUFFER_BLOCK, -1, 20, 20, false}, // empty cells
        {Block::LOG_DATA_BLOCK, -1, 0, 0, true},     // a plain cell is no reason, the log cells are
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.asks, Block::OverwritesAccessCells(sheet, c.kind, c.index, c.row, c.column, big))
            << c.kind << " " << c.index << " " << c.row << "," << c.column;
    EXPECT_FALSE(Block::OverwritesAccessCells(sheet, Block::LOG_DATA_BLOCK, -1, 0, 0, {1, 1}));
    // An extent reaching past the sheet is cut at its edge.
    EXPECT_TRUE(Block::OverwritesAccessCells(sheet, Block::LOG_DATA_BLOCK, -1, 4, 4, {uint64_t(-1), uint64_t(-1)}));
}

// The lists work with places in the log, counted from 0, not with the ids themselves.
// BuildColumnList ticks the block's places in their stored order and appends the rest unticked;
// StoreIds turns a ticked list of ids back into places.
TEST(zemCustomCalcLogBlockRules, ColumnList_BlockIdsFirstThenTheOthers)
{
    const std::vector<int> logIds{100, 101, 102, 103, 104, 105, 106, 107};
    std::vector<size_t> rows;
    std::vector<bool> ticks;
    Log::BuildColumnList({5, 2}, logIds, rows, ticks);
    EXPECT_EQ((std::vector<size_t>{5, 2, 0, 1, 3, 4, 6, 7}), rows);
    EXPECT_EQ((std::vector<bool>{true, true, false, false, false, false, false, false}), ticks);

    // Entries from a file past the log's ids, or repeated, are dropped.
    Log::BuildColumnList({9, 5, 8, 5, 65535}, logIds, rows, ticks);
    EXPECT_EQ((std::vector<size_t>{5, 0, 1, 2, 3, 4, 6, 7}), rows);
    EXPECT_EQ(1, std::count(ticks.begin(), ticks.end(), true));

    // Stored in list order, ticked rows only, by their first place in the log.
    const std::vector<int> listed{102, 105, 100, 101};
    EXPECT_EQ((std::vector<uint16_t>{2, 5, 1}), Log::StoreIds(listed, {true, true, false, true}, logIds));
    EXPECT_TRUE(Log::StoreIds(listed, {false, false, false, false}, logIds).empty());
    EXPECT_EQ((std::vector<uint16_t>{0}), Log::StoreIds(std::vector<int>{999, 100}, {true, true}, logIds));

    // An id the log holds twice keeps the place the block gave it, while that
    // place still holds the id; it used to move to the first place.
    const std::vector<int> twice{100, 101, 102, 101};
    // 101 lies at places 1 and 3; the earlier place 3 is passed as the last argument and wins over
    // 1.
    EXPECT_EQ((std::vector<uint16_t>{3, 0}), Log::StoreIds(std::vector<int>{101, 100}, {true, true}, twice, {3}));
    // Here place 3 holds 103 and place 9 is past the end, so neither can be kept and 101 takes its
    // first place, 1.
    EXPECT_EQ((std::vector<uint16_t>{1}), Log::StoreIds(std::vector<int>{101}, {true}, logIds, {3, 9}));
}

// What the option means depends on the type. For 15 it is an hour, with 24 for the contract time;
// for 16 a weekday counted from 1, so 0 has no text; for 17 a day of the month, where 29 to 31
// count back from the month's end. Days 11 to 13 take "th" although 21 to 23 do not.
TEST(zemCustomCalcLogBlockRules, LogFrequencyText_IntervalsAndOrdinals)
{
    struct Case
    {
        uint32_t type, option;
        const char* text;
    } cases[] = {
        {0, 0, "None"},
        {9, 0, "Hour"},
        {14, 0, "12 Hours"},
        {15, 24, "Daily at contract time"},
        {15, 7, "Daily at 07:00"},
        {16, 1, "Weekly on Sunday"},
        {16, 7, "Weekly on Saturday"},
        {16, 0, ""},
        {17, 1, "Monthly on the 1st day of the month"},
        {17, 11, "Monthly on the 11th day of the month"},
        {17, 12, "Monthly on the 12th day of the month"},
        {17, 13, "Monthly on the 13th day of the month"},
        {17, 21, "Monthly on the 21st day of the month"},
        {17, 22, "Monthly on the 22nd day of the month"},
        {17, 23, "Monthly on the 23rd day of the month"},
        {17, 29, "Monthly on the last day"},
        {17, 30, "Monthly on the penultimate day"},
        {17, 31, "Monthly on the antepenultimate day"},
        {18, 0, "Quarterly"},
        {19, 0, "Year"},
        {20, 0, ""},
        {255, 3, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wxString(c.text), Log::GetLogFrequencyText(c.type, c.option)) << c.type << "/" << c.option;
}

TEST(zemCustomCalcLogBlockRules, RetrievalModes_TableListsAndStoredIndexes)
{
    EXPECT_EQ(wxString("Specified Week"), Log::GetRetrievalMode(4).label);
    // A mode from a file outside 0..5 opens at the first row.
    EXPECT_EQ(0u, Log::GetRetrievalMode(6).mode);
    EXPECT_EQ(0u, Log::GetRetrievalMode(0xFFFFFFFF).mode);
    EXPECT_TRUE(Log::GetRetrievalHelp(3).EndsWith("the most recent will be used and any others ignored."));

    const std::vector<wxString> counts = Log::GetCountList(Log::GetRetrievalMode(4).periodsBack);
    ASSERT_EQ(55u, counts.size());
    EXPECT_EQ(wxString("Current"), counts[0]);
    EXPECT_EQ(wxString("Current -54"), counts[54]);
    EXPECT_EQ(24u, Log::GetCountList(Log::GetRetrievalMode(2).periodsBack).size());
    EXPECT_EQ(32u, Log::GetCountList(Log::GetRetrievalMode(3).periodsBack).size());
    EXPECT_EQ(13u, Log::GetCountList(Log::GetRetrievalMode(5).periodsBack).size());

    // Here the contract time is entry 0 and hour h is entry h + 1, unlike the frequency option
    // above, where 7 is 07:00 and 24 the contract time. The two numbers cannot be exchanged.
    const std::vector<wxString> hours = Log::GetHourList();
    ASSERT_EQ(25u, hours.size());
    EXPECT_EQ(wxString("Contract Time"), hours[0]);
    EXPECT_EQ(wxString("23:00"), hours[24]);
    const std::vector<wxString> days = Log::GetDayOfMonthList();
    ASSERT_EQ(31u, days.size());
    EXPECT_EQ(wxString("22nd"), days[21]);
    EXPECT_EQ(wxString("Last Day - 2"), days[30]);
    EXPECT_EQ(wxString("Saturday"), Log::GetWeekdayList()[6]);
    EXPECT_TRUE(Log::GetSecondList(2).empty());
    EXPECT_EQ(7u, Log::GetSecondList(4).size());
    EXPECT_EQ(25u, Log::GetThirdList(5).size());
}

// The buffer's 10 rows count only when all rows are added: with a column header and an index line
// they make 12. The vertical layout swaps rows and columns. With both index lines off, one header
// line is still added, so 3 rows take 4.
TEST(zemCustomCalcRWBlockRules, Extent_LayoutAndIndexLines)
{
    zemCustomCalcRWBufBlock block;
    block.addAllRows = 1;
    block.rowIndexColumn = 1;
    block.columnIndexRow = 1;
    block.columnList = {0, 1, 2, 3};
    EXPECT_EQ((zemCustomCalcBlockExtent{12, 5}), RW::GetExtent(block, 10));
    block.layout = zemCustomCalcRWBufBlock::LAYOUT_VERTICAL;
    EXPECT_EQ((zemCustomCalcBlockExtent{5, 12}), RW::GetExtent(block, 10));
    block.layout = zemCustomCalcRWBufBlock::LAYOUT_HORIZONTAL;
    block.addAllRows = 0;
    block.rowCount = 3;
    block.rowIndexColumn = 0;
    block.columnIndexRow = 0;
    EXPECT_EQ((zemCustomCalcBlockExtent{4, 4}), RW::GetExtent(block, 10));
}

// The first row is held between 0 and the last buffer row, the row count between 1 and what
// remains from there; unreadable text gives 0 and all that remains. With 10 rows, "25" becomes 9,
// which leaves one row, so "3" becomes 1.
TEST(zemCustomCalcRWBlockRules, RowFields_StayInsideTheBuffer)
{
    struct Case
    {
        uint32_t bufferRows;
        const char* first;
        const char* rows;
        uint32_t firstRow, rowCount;
    } cases[] = {
        {10, "8", "3", 8, 2},
        {10, "25", "3", 9, 1},
        {10, "x", "x", 0, 10},
        {10, "-1", "0", 0, 1},
        {10, "2", "-5", 2, 1},
        {10, "0", "10", 0, 10},
        {10, "4", "6", 4, 6},
        {10, "3", "99999999999999999999", 3, 7},
        // A buffer without rows leaves nothing to show.
        {0, "5", "5", 0, 0},
        {0, "x", "x", 0, 0},
    };
    for (const Case& c : cases)
    {
        // The corrected first row goes into the second call, since the number of rows left depends
        // on it; nullptr asks for the number alone.
        const uint32_t first = RW::CorrectFirstRow(c.first, c.bufferRows, nullptr);
        EXPECT_EQ(c.firstRow, first) << c.bufferRows << " " << c.first;
        EXPECT_EQ(c.rowCount, RW::CorrectRows(c.rows, first, c.bufferRows, nullptr))
            << c.bufferRows << " " << c.first << " " << c.rows;
    }
    wxString shown;
    RW::CorrectFirstRow("25", 10, &shown);
    EXPECT_EQ(wxString("9"), shown);
    // shown still holds "9" here, so this also checks that an accepted entry empties the string.
    RW::CorrectRows("4", 2, 10, &shown);
    EXPECT_EQ(wxString(), shown);
    RW::CorrectRows("abc", 2, 10, &shown);
    EXPECT_EQ(wxString("8"), shown);

    std::vector<uint16_t> rows;
    std::vector<bool> ticks;
    RW::BuildColumnList({3, 1, 7}, 4, rows, ticks);
    EXPECT_EQ((std::vector<uint16_t>{3, 1, 0, 2}), rows);
    EXPECT_EQ((std::vector<bool>{true, true, false, false}), ticks);
    // A buffer index is shown one higher, while a column number is shown as it is passed.
    EXPECT_EQ(wxString("1: Batch"), RW::GetBufferEntry(0, "Batch"));
    EXPECT_EQ(wxString("2: Volume"), RW::GetColumnEntry(2, "Volume"));
}
