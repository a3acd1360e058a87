#include <vector>

#include <gtest/gtest.h>

#include "customcalc/zemCustomCalcSheet.h"

TEST(zemCustomCalcSheet, EmptyPositions_ReadAsTheDefaultCell)
{
    zemCustomCalcSheet sheet;
    EXPECT_EQ(sheet.GetCell(0, 0), nullptr);
    EXPECT_EQ(sheet.GetCell(999, 999), nullptr);
    const zemCustomCalcCell& d = zemCustomCalcSheet::DefaultCell();
    EXPECT_EQ(d.kind, 0u);
    EXPECT_TRUE(d.text.empty());
    EXPECT_EQ(d.formatFlags, 0x05);
    EXPECT_EQ(d.borderWidth, 1);
    EXPECT_EQ(d.borderEdges, 0);
    EXPECT_EQ(d.cellColour[0] + d.cellColour[1] + d.cellColour[2], 3 * 255);
    EXPECT_EQ(d.textColour[0] + d.textColour[1] + d.textColour[2], 0);
    EXPECT_EQ(d.value, 1e38);
    EXPECT_EQ(sheet.GetUsedRows(), -1);
    // An empty sheet holds kilobytes, not a table of a million pointers.
    EXPECT_LT(sheet.GetStorageBytes(), 16u * 1024);
}

TEST(zemCustomCalcSheet, Corners_AddressTheirOwnRecordsAndTheExtentGrows)
{
    zemCustomCalcSheet sheet;
    zemCustomCalcCell* last = sheet.CreateCell(999, 999);
    zemCustomCalcCell* first = sheet.CreateCell(0, 0);
    ASSERT_TRUE(last && first);
    EXPECT_EQ(sheet.GetCell(999, 999), last);
    EXPECT_EQ(sheet.GetCell(0, 0), first);
    EXPECT_EQ(last->row, 999);
    EXPECT_EQ(last->column, 999);
    EXPECT_EQ(sheet.CreateCell(999, 999), last); // never a second record
    EXPECT_EQ(sheet.GetUsedCount(), 2u);
    EXPECT_EQ(&sheet.GetUsedCell(0), last);
    EXPECT_EQ(sheet.GetUsedRows(), 999);
    EXPECT_EQ(sheet.GetUsedColumns(), 999);
    EXPECT_EQ(sheet.GetCell(998, 999), nullptr);
    EXPECT_EQ(sheet.GetCell(999, 998), nullptr);
}

TEST(zemCustomCalcSheet, OffSheetCells_NeverEnterTheTable)
{
    // A cell from a file, the clipboard or an undo entry may name any 16-bit
    // position; row x 1000 + column used to index past the table.
    zemCustomCalcSheet sheet;
    const struct
    {
        int row, column;
    } cases[] = {{1000, 0}, {0, 1000}, {65535, 65535}, {999, 1000}};
    for (const auto& c : cases)
    {
        zemCustomCalcCell cell;
        cell.row = uint16_t(c.row);
        cell.column = uint16_t(c.column);
        cell.text = "=A1";
        EXPECT_FALSE(sheet.PutCell(cell)) << c.row << "," << c.column;
        EXPECT_EQ(sheet.CreateCell(c.row, c.column), nullptr);
        EXPECT_EQ(sheet.GetCell(c.row, c.column), nullptr);
    }
    EXPECT_EQ(sheet.CreateCell(-1, 0), nullptr);
    EXPECT_EQ(sheet.GetUsedCount(), 0u);
    EXPECT_EQ(sheet.GetUsedRows(), -1);

    // A record whose position was rewritten off the sheet stays out of the table.
    zemCustomCalcCell* cell = sheet.CreateCell(5, 5);
    cell->row = 1200;
    sheet.RebuildTable();
    EXPECT_EQ(sheet.GetCell(5, 5), nullptr);
    EXPECT_EQ(sheet.GetUsedCount(), 1u);
}

TEST(zemCustomCalcSheet, PutCell_ReplacesInPlaceAndRebuildFindsMovedRecords)
{
    zemCustomCalcSheet sheet;
    zemCustomCalcCell* b2 = sheet.CreateCell(1, 1);
    zemCustomCalcCell loaded;
    loaded.row = 1;
    loaded.column = 1;
    loaded.text = "=A1*2";
    loaded.formatFlags = 0x4F;
    ASSERT_TRUE(sheet.PutCell(loaded));
    EXPECT_EQ(sheet.GetCell(1, 1), b2);
    EXPECT_EQ(b2->text, "=A1*2");
    EXPECT_EQ(b2->formatFlags, 0x4F);

    b2->row = 7; // as an inserted row would move it
    sheet.RebuildTable();
    EXPECT_EQ(sheet.GetCell(1, 1), nullptr);
    EXPECT_EQ(sheet.GetCell(7, 1), b2);
}

TEST(zemCustomCalcSheet, Rows_GrowToTheirLastColumnAndKeepWhatTheyHeld)
{
    // A row's table grows as cells further right are made: each grow must
    // keep the entries already there, in any order of columns.
    zemCustomCalcSheet sheet;
    const int columns[] = {3, 0, 15, 16, 700, 17, 999, 64, 998};
    std::vector<zemCustomCalcCell*> made;
    for (int column : columns)
        made.push_back(sheet.CreateCell(5, column));
    for (size_t k = 0; k < made.size(); ++k)
    {
        ASSERT_NE(made[k], nullptr);
        EXPECT_EQ(sheet.GetCell(5, columns[k]), made[k]) << columns[k];
        EXPECT_EQ(made[k]->column, columns[k]);
    }
    for (int column : {1, 14, 18, 63, 65, 699, 701, 997})
        EXPECT_EQ(sheet.GetCell(5, column), nullptr) << column;
    EXPECT_EQ(sheet.GetCell(4, 3), nullptr);
    EXPECT_EQ(sheet.GetCell(6, 999), nullptr);

    // Rebuilt from the records, and cleared, the table says the same.
    sheet.RebuildTable();
    for (size_t k = 0; k < made.size(); ++k)
        EXPECT_EQ(sheet.GetCell(5, columns[k]), made[k]) << columns[k];
    sheet.Clear();
    for (int column : columns)
        EXPECT_EQ(sheet.GetCell(5, column), nullptr) << column;
    EXPECT_LT(sheet.GetStorageBytes(), 16u * 1024);

    // A row holds about as many entries as its last column needs.
    zemCustomCalcSheet narrow, wide;
    narrow.CreateCell(0, 9);
    wide.CreateCell(0, 999);
    EXPECT_LT(narrow.GetStorageBytes() + 900 * sizeof(zemCustomCalcCell*), wide.GetStorageBytes());
}

TEST(zemCustomCalcSheet, Records_KeepTheirAddressesOver100000Appends)
{
    zemCustomCalcSheet sheet;
    zemCustomCalcCell* first = sheet.CreateCell(0, 0);
    first->text = "anchor";
    std::vector<zemCustomCalcCell*> sample;
    for (int i = 1; i < 100000; ++i)
    {
        zemCustomCalcCell* c = sheet.CreateCell(i / 1000, i % 1000);
        if (i % 9973 == 0)
            sample.push_back(c);
    }
    EXPECT_EQ(sheet.GetUsedCount(), 100000u);
    EXPECT_EQ(sheet.GetCell(0, 0), first);
    EXPECT_EQ(first->text, "anchor");
    for (zemCustomCalcCell* c : sample)
        EXPECT_EQ(sheet.GetCell(c->row, c->column), c);
    sheet.Clear();
    EXPECT_EQ(sheet.GetUsedCount(), 0u);
    EXPECT_EQ(sheet.GetCell(0, 0), nullptr);
}

// Every record maps back to its used-cell index across many chunks, after
// records are removed (chunks dropped) and after a clear; addresses that
// are no record of the sheet give the used count.
TEST(zemCustomCalcSheet, GetUsedIndex_FindsEveryRecordAfterAppendsRemovalsAndClear)
{
    zemCustomCalcSheet sheet;
    zemCustomCalcSheet other;
    const zemCustomCalcCell* foreign = other.CreateCell(0, 0);
    const zemCustomCalcCell outside;
    auto checkAll = [&]() {
        const size_t n = sheet.GetUsedCount();
        for (size_t i = 0; i < n; ++i)
            ASSERT_EQ(i, sheet.GetUsedIndex(&sheet.GetUsedCell(i))) << i;
        EXPECT_EQ(n, sheet.GetUsedIndex(foreign));
        EXPECT_EQ(n, sheet.GetUsedIndex(&outside));
        EXPECT_EQ(n, sheet.GetUsedIndex(nullptr));
    };
    for (int i = 0; i < 5000; ++i)
        sheet.CreateCell(i / 100, i % 100);
    checkAll();
    // A slot of a chunk that holds no record yet is none of the sheet's.
    const zemCustomCalcCell* last = &sheet.GetUsedCell(sheet.GetUsedCount() - 1);
    EXPECT_EQ(sheet.GetUsedCount(), sheet.GetUsedIndex(last + 1));

    std::vector<bool> remove(sheet.GetUsedCount(), false);
    for (size_t i = 1200; i < remove.size(); ++i)
        remove[i] = i % 7 != 0;
    remove[3] = true;
    sheet.RemoveRecords(remove);
    EXPECT_EQ(1199u + (5000u - 1200u + 6u) / 7u, sheet.GetUsedCount());
    checkAll();
    for (int i = 0; i < 3000; ++i)
        sheet.CreateCell(200 + i / 100, i % 100);
    checkAll();

    sheet.Clear();
    checkAll();
    sheet.CreateCell(5, 5);
    checkAll();
}

TEST(zemCustomCalcSheet, CreateCell_HandsOutDefaultRecordsAfterRemovalsAndClear)
{
    // A record handed out is a default cell at its position, whatever an
    // earlier record at the same place in storage held.
    zemCustomCalcSheet sheet;
    auto fill = [&sheet](int count) {
        for (int i = 0; i < count; ++i)
        {
            zemCustomCalcCell* cell = sheet.CreateCell(i % 100, i / 100);
            cell->kind = zemCustomCalcCell::KIND_FORMULA;
            cell->text = "=SUM(A1; B2)";
            cell->status = zemCustomCalcCell::STATUS_VALIDATED;
            cell->references.push_back({0, 0, 1, 1});
            cell->usesCellVal = true;
            cell->compiledIndex = uint32_t(i);
            cell->value = 4.5;
            cell->inCompiledList = true;
            cell->formatFlags = 0x22;
            cell->blockIndex = 3;
        }
    };
    auto expectDefault = [](const zemCustomCalcCell* cell, int row, int column) {
        ASSERT_NE(cell, nullptr);
        const zemCustomCalcCell& d = zemCustomCalcSheet::DefaultCell();
        EXPECT_EQ(cell->row, row);
        EXPECT_EQ(cell->column, column);
        EXPECT_EQ(cell->kind, d.kind);
        EXPECT_TRUE(cell->text.empty());
        EXPECT_EQ(cell->status, 0);
        EXPECT_TRUE(cell->references.empty());
        EXPECT_FALSE(cell->usesCellVal);
        EXPECT_EQ(cell->compiledIndex, 0u);
        EXPECT_EQ(cell->value, d.value);
        EXPECT_FALSE(cell->inCompiledList);
        EXPECT_EQ(cell->formatFlags, d.formatFlags);
        EXPECT_EQ(cell->blockIndex, 0u);
    };
    // Past a chunk's end, so removal leaves records behind in a kept chunk.
    fill(2500);
    std::vector<bool> remove(2500, false);
    for (size_t i = 0; i < remove.size(); ++i)
        remove[i] = i % 3 == 0 || i >= 1500;
    sheet.RemoveRecords(remove);
    const size_t kept = sheet.GetUsedCount();
    for (int i = 0; i < 1200; ++i)
        expectDefault(sheet.CreateCell(500 + i % 100, i / 100), 500 + i % 100, i / 100);
    EXPECT_EQ(sheet.GetUsedCount(), kept + 1200);

    fill(2500);
    sheet.Clear();
    for (int i = 0; i < 2500; ++i)
        expectDefault(sheet.CreateCell(i % 100, i / 100), i % 100, i / 100);
}

TEST(zemCustomCalcCell, ClearAssignAndIsSameAs)
{
    zemCustomCalcCell cell;
    cell.kind = zemCustomCalcCell::KIND_FORMULA;
    cell.row = 3;
    cell.text = "=B1";
    cell.compiledIndex = 7;
    cell.value = 2.5;
    cell.status = 0x10;
    cell.Clear();
    EXPECT_EQ(cell.kind, 0u);
    EXPECT_EQ(cell.row, 0);
    EXPECT_TRUE(cell.text.empty());
    EXPECT_EQ(cell.status, 0);
    EXPECT_EQ(cell.compiledIndex, 7u); // kept
    EXPECT_EQ(cell.value, 2.5);        // kept

    zemCustomCalcCell other;
    other.text = "x";
    other.value = 9;
    cell.Assign(other);
    EXPECT_EQ(cell.text, "x");
    EXPECT_EQ(cell.value, 2.5);

    // Change detection: text is case-sensitive, status is not compared, the
    // block index counts only for access cells.
    zemCustomCalcCell a, b;
    a.text = b.text = "abc";
    b.status = 0x10;
    b.blockIndex = 3;
    EXPECT_TRUE(a.IsSameAs(b));
    b.text = "ABC";
    EXPECT_FALSE(a.IsSameAs(b));
    b.text = "abc";
    a.kind = b.kind = zemCustomCalcCell::KIND_LOG_DATA;
    EXPECT_FALSE(a.IsSameAs(b));
    b.blockIndex = 0;
    b.borderColour[2] = 1;
    EXPECT_FALSE(a.IsSameAs(b));
}

namespace
{
std::vector<zemCustomCalcRange> Ranges(int count, int from = 0)
{
    std::vector<zemCustomCalcRange> ranges;
    for (int i = 0; i < count; ++i)
        ranges.push_back({from + i, 2 * i, from + i + 1, 2 * i + 3});
    return ranges;
}

zemCustomCalcRangeList ListOf(const std::vector<zemCustomCalcRange>& ranges)
{
    zemCustomCalcRangeList list;
    for (const zemCustomCalcRange& r : ranges)
        list.push_back(r);
    return list;
}

::testing::AssertionResult Holds(const zemCustomCalcRangeList& list, const std::vector<zemCustomCalcRange>& expected)
{
    if (list.size() != expected.size() || list.empty() != expected.empty())
        return ::testing::AssertionFailure() << "size " << list.size() << ", expected " << expected.size();
    for (size_t i = 0; i < expected.size(); ++i)
        if (!(list[i] == expected[i]) || !(list.begin()[i] == expected[i]))
            return ::testing::AssertionFailure() << "range " << i << " differs";
    if (!expected.empty() && !(list.back() == expected.back()))
        return ::testing::AssertionFailure() << "back differs";
    return ::testing::AssertionSuccess();
}
} // namespace

// Lists held in the record and on the heap, every way one becomes another:
// each must read as the plain list it was made from.
TEST(zemCustomCalcRangeList, CopiesMovesAndGrowthAcrossTheRecordsOwnRoom)
{
    for (int from = 0; from <= 5; ++from)
        for (int to = 0; to <= 5; ++to)
        {
            SCOPED_TRACE(testing::Message() << from << " ranges over " << to);
            const std::vector<zemCustomCalcRange> source = Ranges(from), target = Ranges(to, 100);
            const zemCustomCalcRangeList original = ListOf(source);
            ASSERT_TRUE(Holds(original, source));

            zemCustomCalcRangeList copied = ListOf(target);
            copied = original;
            EXPECT_TRUE(Holds(copied, source));
            EXPECT_TRUE(copied == original);

            zemCustomCalcRangeList moved = ListOf(target);
            zemCustomCalcRangeList giver = original;
            moved = std::move(giver);
            EXPECT_TRUE(Holds(moved, source));
            EXPECT_TRUE(giver.empty());
            giver.push_back({7, 7, 7, 7}); // a moved-from list is usable
            EXPECT_TRUE(Holds(giver, {{7, 7, 7, 7}}));

            zemCustomCalcRangeList built(std::move(moved));
            EXPECT_TRUE(Holds(built, source));

            zemCustomCalcRangeList fromVector = ListOf(target);
            fromVector = source;
            EXPECT_TRUE(Holds(fromVector, source));

            // Growing and shrinking keep the ranges before the cut.
            zemCustomCalcRangeList resized = original;
            resized.resize(size_t(to));
            std::vector<zemCustomCalcRange> expected = source;
            expected.resize(size_t(to));
            EXPECT_TRUE(Holds(resized, expected));

            zemCustomCalcRangeList filled = ListOf(target);
            filled.assign(size_t(from), {1, 2, 3, 4});
            EXPECT_TRUE(Holds(filled, std::vector<zemCustomCalcRange>(size_t(from), {1, 2, 3, 4})));

            EXPECT_EQ(ListOf(target) == original, from == to && from == 0);
        }

    // A list's own ranges given back to it, as the room moves to the heap.
    for (int count = 1; count <= 4; ++count)
    {
        SCOPED_TRACE(count);
        zemCustomCalcRangeList list = ListOf(Ranges(count));
        std::vector<zemCustomCalcRange> expected = Ranges(count);
        list.push_back(list[0]);
        expected.push_back(expected[0]);
        EXPECT_TRUE(Holds(list, expected));
        list.assign(3, list.back());
        EXPECT_TRUE(Holds(list, std::vector<zemCustomCalcRange>(3, expected.back())));
        zemCustomCalcRangeList& same = list;
        list = same;
        EXPECT_TRUE(Holds(list, std::vector<zemCustomCalcRange>(3, expected.back())));
    }
}

TEST(zemCustomCalcSheet, AddUndoEntry_DropsTheRedoTail)
{
    zemCustomCalcSheet sheet;
    auto entry = [](uint32_t kind, const char* text) {
        zemCustomCalcUndoEntry e;
        e.kind = kind;
        zemCustomCalcCell c;
        c.text = text;
        e.after.push_back(c);
        return e;
    };
    EXPECT_EQ(sheet.GetUndoPosition(), -1);
    sheet.AddUndoEntry(entry(1, "a"));
    sheet.AddUndoEntry(entry(2, "b"));
    sheet.AddUndoEntry(entry(4, "c"));
    EXPECT_EQ(sheet.GetUndoPosition(), 2);

    // Two steps undone, then a new edit: "b" and "c" are gone.
    std::vector<zemCustomCalcUndoEntry> history;
    const int position = sheet.GetUndoHistory(history);
    sheet.SetUndoHistory(history, position - 2);
    sheet.AddUndoEntry(entry(5, "d"));
    ASSERT_EQ(sheet.GetUndoEntries().size(), 2u);
    EXPECT_EQ(sheet.GetUndoEntries()[0].after[0].text, "a");
    EXPECT_EQ(sheet.GetUndoEntries()[1].kind, 5u);
    EXPECT_EQ(sheet.GetUndoPosition(), 1);

    // A position beyond the list is held to its last entry.
    sheet.SetUndoHistory(history, 40);
    EXPECT_EQ(sheet.GetUndoPosition(), 2);
    sheet.ClearUndoHistory();
    EXPECT_TRUE(sheet.GetUndoEntries().empty());
    EXPECT_EQ(sheet.GetUndoPosition(), -1);
}

TEST(zemCustomCalcBlocks, EqualityAndClipboardSizes)
{
    zemCustomCalcLogBlock a;
    a.name = "Hourly";
    a.ids = {1, 2, 3};
    zemCustomCalcLogBlock b = a;
    b.deleted = 1;
    b.emulatedLog = 4; // test-mode fields do not count
    EXPECT_TRUE(a == b);
    b.name = "hourly";
    EXPECT_FALSE(a == b);
    EXPECT_EQ(a.GetClipboardSize(), 2u * 6 + 2u * 3 + 38);

    zemCustomCalcRWBufBlock r;
    r.name = "Buf";
    r.columnList = {0, 4};
    zemCustomCalcRWBufBlock s = r;
    EXPECT_TRUE(r == s);
    s.layout = zemCustomCalcRWBufBlock::LAYOUT_VERTICAL;
    EXPECT_FALSE(r == s);
    EXPECT_EQ(r.GetClipboardSize(), 2u * 3 + 2u * 2 + 30);
}
