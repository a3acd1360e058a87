/*
 * Checks how the cells of a read/write buffer become text and how text gets back into them, by
 * typing, by pasting and by importing a tab-separated file. The three ways meet in
 * zemRWStoreCellText, which parses by column type and reports whether the cell took the text.
 * Paste and import split their input into fields and hand each to a store callback with its row
 * and column, so the tests can record the order as well as the result. Small helper functions
 * build buffers with a known byte layout, and the expected values are worked out from those bytes.
 */
#include <cmath>
#include <cstring>
#include <memory>
#include <tuple>

#include <gtest/gtest.h>

#include "common/plugin/zemRWBuffer.h"
#include "views/zemRWBufferCells.h"
#include "zemTestSupport.h"

namespace
{
// One row of one column of the type, its cell zeroed.
std::unique_ptr<zemRWBuffer> OneCell(uint32_t type, uint32_t size)
{
    // Total size and row size are the same here because the single row consists of the single
    // cell.
    std::unique_ptr<zemRWBuffer> b(new zemRWBuffer(0, "One", size, 1, 1, size, 0));
    b->SetColumns({{"v", "", type, size}});
    std::vector<uint8_t> zero(size, 0);
    b->SetData(zero.data());
    return b;
}

std::vector<uint8_t> Bytes(const zemRWBuffer& b)
{
    return std::vector<uint8_t>(b.GetData(), b.GetData() + b.GetTotalSize());
}
} // namespace

TEST(zemRWBufferCells, TypedTextsParseAndClampByType)
{
    // A fraction is cut off, not rounded, so 12.9 gives 12 and -12.9 gives -12. Values out of
    // range stop at the type's limit, and the lower limit of INT8 and INT16 is the negated
    // maximum: -128 is shown as -127. For unsigned types a negative number gives the maximum.
    // Space before a number is accepted, but anything left after it, as in "5 " or "1,5", makes
    // the whole text invalid.
    struct Case
    {
        uint32_t type, size;
        const char* text;
        bool stored;
        const char* shown; // the cell's text form afterwards
    } cases[] = {
        {ZEM_RW_UINT8, 1, "300", true, "255"},
        {ZEM_RW_UINT8, 1, "-1", true, "255"},
        {ZEM_RW_UINT8, 1, "12.9", true, "12"},
        {ZEM_RW_UINT8, 1, "  7", true, "7"},
        {ZEM_RW_INT8, 1, "-128", true, "-127"},
        {ZEM_RW_INT8, 1, "-12.9", true, "-12"},
        {ZEM_RW_INT16, 2, "40000", true, "32767"},
        {ZEM_RW_INT16, 2, "-40000", true, "-32767"},
        {ZEM_RW_UINT16, 2, "65536", true, "65535"},
        {ZEM_RW_INT32, 4, "1e3", true, "1000"},
        {ZEM_RW_INT32, 4, "99999999999999999999", true, "2147483647"},
        {ZEM_RW_INT32, 4, "-1e999", true, "-2147483648"}, // an infinity clamps
        {ZEM_RW_UINT32, 4, "1e999", true, "4294967295"},
        {ZEM_RW_UINT32, 4, "4294967295", true, "4294967295"},
        {ZEM_RW_DOUBLE, 8, "-2.5", true, "-2.500000"},
        {ZEM_RW_FLOAT, 4, "0.1", true, "0.100000"},
        // Rejected: the cell keeps its 0.
        {ZEM_RW_INT32, 4, "abc", false, "0"},
        {ZEM_RW_UINT8, 1, "5 ", false, "0"},
        {ZEM_RW_DOUBLE, 8, "1.5 ", false, "0.000000"},
        {ZEM_RW_DOUBLE, 8, "", false, "0.000000"},
        {ZEM_RW_INT16, 2, "nan", false, "0"},
        {ZEM_RW_UINT16, 2, "nan", false, "0"},
        {ZEM_RW_DOUBLE, 8, "0x", false, "0.000000"},
        {ZEM_RW_DOUBLE, 8, "inf x", false, "0.000000"},
        // Every text strtod reads whole is a number. These were refused on
        // purpose once, while the view itself wrote "inf" and "nan".
        {ZEM_RW_DOUBLE, 8, "nan", true, "nan"},
        {ZEM_RW_DOUBLE, 8, "inf", true, "inf"},
        {ZEM_RW_DOUBLE, 8, "0x10", true, "16.000000"},
        {ZEM_RW_DOUBLE, 8, "-inf", true, "-inf"},
        {ZEM_RW_DOUBLE, 8, "0x1p3", true, "8.000000"},
        {ZEM_RW_DOUBLE, 8, "Infinity", true, "inf"},
        {ZEM_RW_DOUBLE, 8, "\n 2", true, "2.000000"},
        {ZEM_RW_FLOAT, 4, "INF", true, "inf"},
        {ZEM_RW_FLOAT, 4, "nan", true, "nan"},
        {ZEM_RW_FLOAT, 4, "1e39", true, "inf"},
        {ZEM_RW_INT16, 2, "0x10", true, "16"},
        {ZEM_RW_UINT32, 4, "0xFFFFFFFF", true, "4294967295"},
        {ZEM_RW_INT32, 4, "inf", true, "2147483647"},
        {ZEM_RW_INT8, 1, "-inf", true, "-127"},
        {ZEM_RW_UINT8, 1, "-inf", true, "255"}, // a negative takes the maximum
        {ZEM_RW_FLOAT, 4, "1,5", false, "0.000000"},
        {ZEM_RW_TIME, 8, "12", false, ""},
        {9, 4, "12", false, ""},
    };
    for (const Case& c : cases)
    {
        // A fresh zeroed cell per case: a rejected text must show the zero form, not a value left
        // by the case before.
        auto b = OneCell(c.type, c.size);
        EXPECT_EQ(c.stored, zemRWStoreCellText(b.get(), 0, 0, c.text)) << c.type << " " << c.text;
        EXPECT_EQ(c.shown, zemRWCellText(b.get(), 0, 0)) << c.type << " " << c.text;
    }
}

TEST(zemRWBufferCells, RawTextIsRightAlignedWindows1252BytesCutToTheCell)
{
    auto b = OneCell(ZEM_RW_RAW, 8);
    EXPECT_EQ("", zemRWCellText(b.get(), 0, 0)) << "all zero bytes";
    ASSERT_TRUE(zemRWStoreCellText(b.get(), 0, 0, "ab"));
    // Two characters in eight bytes leave six zero bytes in front, and the text form leaves those
    // out again.
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 'a', 'b'}), Bytes(*b));
    EXPECT_EQ("ab", zemRWCellText(b.get(), 0, 0));
    EXPECT_EQ("0 bytes used", zemRWCellShownText(b.get(), 0, 0, 0));

    // One byte per character, whatever the character: never past the cell.
    ASSERT_TRUE(zemRWStoreCellText(b.get(), 0, 0, wxString::FromUTF8("\xC3\xA9\xF0\x9F\x98\x80xyz1234")));
    EXPECT_EQ((std::vector<uint8_t>{0xE9, '?', 'x', 'y', 'z', '1', '2', '3'}), Bytes(*b));
    EXPECT_EQ(wxString::FromUTF8("\xC3\xA9?xyz123"), zemRWCellText(b.get(), 0, 0));
}

TEST(zemRWBufferCells, ABufferShorterThanItsRowsHasNoCellsPastItsBytes)
{
    // Two rows of UINT32 + double (12 bytes each) but only 20 bytes from the unit.
    zemRWBuffer b(1, "Short", 20, 2, 2, 12, 0);
    b.SetColumns({{"n", "", ZEM_RW_UINT32, 4}, {"x", "", ZEM_RW_DOUBLE, 8}});
    std::vector<uint8_t> bytes(20, 0);
    b.SetData(bytes.data()); // exactly 20 bytes: ASan sees any step past them
    EXPECT_NE(nullptr, b.GetCell(1, 0));
    EXPECT_EQ(nullptr, b.GetCell(1, 1)) << "bytes 16 to 23 are not all there";
    EXPECT_EQ("#Error", zemRWCellText(&b, 1, 1));
    EXPECT_EQ("#Error", zemRWCellShownText(&b, 1, 1, 0));
    EXPECT_FALSE(zemRWStoreCellText(&b, 1, 1, "1.5"));
    EXPECT_TRUE(zemRWStoreCellText(&b, 1, 0, "7"));
    // One step outside the grid on each side: row -1, column -1, row 2 and column 2.
    for (const auto& cell : std::vector<std::pair<int, int>>{{-1, 0}, {0, -1}, {2, 0}, {0, 2}})
        EXPECT_EQ(nullptr, b.GetCell(cell.first, cell.second));
    // Swapping must leave out the cut double of row 1, since reversing its eight bytes would reach
    // past byte 19.
    b.SwapBytes();
    b.SwapBytes();

    // The write copy takes what the buffer holds and no more; the shown buffer keeps its size.
    std::unique_ptr<zemRWBuffer> copy(b.MakeWriteCopy());
    EXPECT_EQ(20u, copy->GetTotalSize());
    EXPECT_EQ(20u, b.GetTotalSize());
    EXPECT_EQ(Bytes(b), Bytes(*copy));
    EXPECT_EQ(12u, copy->GetRowSize());
    EXPECT_TRUE(copy->GetChangedRows().empty());

    // The buffer claims 24 bytes but SetData is not called, so a declared size alone must not
    // yield a cell.
    zemRWBuffer empty(1, "None", 24, 2, 2, 12, 0);
    empty.SetColumns(b.GetColumns());
    EXPECT_EQ(nullptr, empty.GetCell(0, 0)) << "no data block";
    EXPECT_EQ("#Error", zemRWCellText(&empty, 0, 0));
}

TEST(zemRWBufferCells, TimeCellsThatNoCalendarHoldsAreInvalid)
{
    // The bytes run second, minute, hour, an entry the expected time does not depend on, day,
    // month and year counted from 2000. This gives 28 February 2026, 03:04:05.
    const uint8_t good[8] = {5, 4, 3, 2, 28, 2, 26, 0};
    EXPECT_EQ(wxDateTime(28, wxDateTime::Feb, 2026, 3, 4, 5), zemRWCellTime(good));
    // In order: month 0, 30 February, hour 24, second 60, and day 0 together with month 13.
    for (const auto& bad : std::vector<std::vector<uint8_t>>{{0, 0, 0, 0, 1, 0, 26, 0},
                                                             {0, 0, 0, 0, 30, 2, 26, 0},
                                                             {0, 0, 24, 0, 1, 1, 26, 0},
                                                             {60, 0, 0, 0, 1, 1, 26, 0},
                                                             {0, 0, 0, 0, 0, 13, 26, 0}})
        EXPECT_FALSE(zemRWCellTime(bad.data()).IsValid());
}

TEST(zemRWBufferCells, ColumnLabelsCarryUnitsSizeAndType)
{
    // The units go on a second line before the size. Without a name both the units and the line
    // break are dropped, without units the space before the bracket stays, and an unknown type
    // leaves its name empty.
    EXPECT_EQ("Flow\nm3/h (4 bytes, float)", zemRWColumnLabel({"Flow", "m3/h", ZEM_RW_FLOAT, 4}));
    EXPECT_EQ(" (4 bytes, float)", zemRWColumnLabel({"", "m3/h", ZEM_RW_FLOAT, 4}));
    EXPECT_EQ("T\n (8 bytes, TIME)", zemRWColumnLabel({"T", "", ZEM_RW_TIME, 8}));
    EXPECT_EQ("X\n (4 bytes, )", zemRWColumnLabel({"X", "", 9, 4}));
}

namespace
{
// Two rows: UINT8 "a", INT16 "b" in bar.
std::unique_ptr<zemRWBuffer> TwoByTwo()
{
    // Rows are 3 bytes long, so the INT16 starts at offset 1 of row 0 and offset 4 of row 1.
    std::unique_ptr<zemRWBuffer> b(new zemRWBuffer(0, "Small", 6, 2, 2, 3, 0));
    b->SetColumns({{"a", "", ZEM_RW_UINT8, 1}, {"b", "bar", ZEM_RW_INT16, 2}});
    const uint8_t bytes[6] = {1, 0xFE, 0xFF, 200, 0x10, 0x00}; // host order: -2, 16
    b->SetData(bytes);
    return b;
}

wxString TsvText(const std::vector<unsigned char>& bytes)
{
    wxString text;
    // A non-void function cannot use ASSERT_TRUE, so a failed conversion is recorded and the
    // caller carries on with whatever text there is.
    EXPECT_TRUE(zemRWTsvFromBytes(bytes, text));
    return text;
}

std::vector<unsigned char> Utf16LE(const std::u16string& text)
{
    std::vector<unsigned char> bytes;
    for (char16_t u : text)
    {
        // Low byte first and no byte-order mark; a test that wants the mark puts it in front
        // itself.
        bytes.push_back(uint8_t(u & 0xFF));
        bytes.push_back(uint8_t(u >> 8));
    }
    return bytes;
}
} // namespace

TEST(zemRWBufferCells, TsvExportIsUtf16LEWithLineFeedsAndImportsBack)
{
    auto b = TwoByTwo();
    const std::vector<unsigned char> bytes = zemRWTsvBytes(zemRWBuildTsv(*b));
    // The line break inside a column label becomes a space, which is why "a" is followed by two
    // spaces and "b" and "bar" share a line. The index column counts rows from 1, while the store
    // callback gets them from 0.
    EXPECT_EQ(Utf16LE(u"Row Index\ta  (1 bytes, UINT8)\tb bar (2 bytes, INT16)\n"
                      u"1\t1\t-2\n"
                      u"2\t200\t16\n"),
              bytes);

    auto target = TwoByTwo();
    // Two cells are made to differ from the source first, so equal bytes at the end prove that the
    // import wrote them.
    ASSERT_TRUE(zemRWStoreCellText(target.get(), 0, 0, "9"));
    ASSERT_TRUE(zemRWStoreCellText(target.get(), 1, 1, "-300"));
    std::vector<std::pair<int, int>> stored;
    // The two true flags say that the text has a header line and an index column, and both are
    // skipped. The numbers after them are the rows and columns of the grid.
    const bool complete = zemRWImportText(TsvText(bytes), true, true, 2, 2, [&](int r, int c, const wxString& field) {
        stored.emplace_back(r, c);
        return zemRWStoreCellText(target.get(), r, c, field);
    });
    EXPECT_TRUE(complete);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}), stored);
    EXPECT_EQ(Bytes(*b), Bytes(*target));

    // CR LF line ends import as line feeds do; a last odd byte is ignored.
    std::vector<unsigned char> crlf = Utf16LE(u"Row Index\ta\tb\r\n1\t3\t4\r\n2\t5\t6\r\n");
    crlf.push_back('x');
    ASSERT_TRUE(zemRWImportText(TsvText(crlf), true, true, 2, 2, [&](int r, int c, const wxString& f) {
        return zemRWStoreCellText(target.get(), r, c, f);
    }));
    EXPECT_EQ("3", zemRWCellText(target.get(), 0, 0));
    EXPECT_EQ("6", zemRWCellText(target.get(), 1, 1));
}

// Regression: a UTF-16 file saved with its byte-order mark (a Windows editor's
// "Unicode") put the mark into the first field, which then stored as no number.
TEST(zemRWBufferCells, ImportReadsTheSameCellsWithOrWithoutAByteOrderMark)
{
    const std::u16string tsv = u"1\t2\r\n3\t4\r\n";
    std::vector<unsigned char> utf8 = {'1', '\t', '2', '\r', '\n', '3', '\t', '4', '\r', '\n'};
    std::vector<unsigned char> utf8Marked = {0xEF, 0xBB, 0xBF};
    utf8Marked.insert(utf8Marked.end(), utf8.begin(), utf8.end());
    std::vector<unsigned char> utf16Marked = {0xFF, 0xFE};
    const std::vector<unsigned char> utf16 = Utf16LE(tsv);
    utf16Marked.insert(utf16Marked.end(), utf16.begin(), utf16.end());
    const struct
    {
        const char* what;
        std::vector<unsigned char> bytes;
    } cases[] = {{"UTF-16LE", utf16},
                 {"UTF-16LE with its mark", utf16Marked},
                 {"UTF-8", utf8},
                 {"UTF-8 with its mark", utf8Marked}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto b = TwoByTwo();
        // The fields are kept as they arrive, because a mark stuck to the first one would show
        // here directly. Exactly four also means that the last line end adds no empty field.
        std::vector<wxString> fields;
        EXPECT_TRUE(zemRWImportText(TsvText(c.bytes), false, false, 2, 2, [&](int r, int col, const wxString& f) {
            fields.push_back(f);
            return zemRWStoreCellText(b.get(), r, col, f);
        }));
        EXPECT_EQ((std::vector<wxString>{"1", "2", "3", "4"}), fields);
        EXPECT_EQ("1", zemRWCellText(b.get(), 0, 0));
        EXPECT_EQ("4", zemRWCellText(b.get(), 1, 1));
    }
}

TEST(zemRWBufferCells, ImportSkipsIndexOnlyLinesAndIgnoresFieldsOutsideTheGrid)
{
    auto b = TwoByTwo();
    auto store = [&](int r, int c, const wxString& f) { return zemRWStoreCellText(b.get(), r, c, f); };
    // Line "7" holds only its index: it neither stores nor moves to the next row.
    EXPECT_TRUE(zemRWImportText("h\th\th\n7\n1\t11\t12\t13\n2\t21\t22\n3\t31\t32\n", true, true, 2, 2, store));
    EXPECT_EQ("11", zemRWCellText(b.get(), 0, 0));
    EXPECT_EQ("12", zemRWCellText(b.get(), 0, 1));
    EXPECT_EQ("21", zemRWCellText(b.get(), 1, 0));
    EXPECT_EQ("22", zemRWCellText(b.get(), 1, 1));
    // A rejected field inside the grid makes the import incomplete; the rest is stored.
    EXPECT_FALSE(zemRWImportText("x\t5\n", false, false, 2, 2, store));
    EXPECT_EQ("5", zemRWCellText(b.get(), 0, 1));
}

TEST(zemRWBufferCells, PastePastTheLastRowStoresWhatFitsAndSaysSo)
{
    auto b = TwoByTwo();
    const std::vector<uint8_t> before = Bytes(*b);
    std::vector<std::pair<int, int>> asked;
    auto store = [&](int r, int c, const wxString& f) {
        asked.emplace_back(r, c);
        return zemRWStoreCellText(b.get(), r, c, f);
    };
    // A 3 x 3 block at the last row, first column.
    EXPECT_FALSE(zemRWPasteText("7\t8\t9\n1\t2\t3\n4\t5\t6", 1, 0, store));
    EXPECT_EQ(
        (std::vector<std::pair<int, int>>{{1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}, {3, 0}, {3, 1}, {3, 2}}),
        asked);
    EXPECT_EQ("7", zemRWCellText(b.get(), 1, 0));
    EXPECT_EQ("8", zemRWCellText(b.get(), 1, 1));
    // Row 0 is the first 3 bytes and lies above the paste position, so it must be unchanged.
    EXPECT_EQ(std::vector<uint8_t>(before.begin(), before.begin() + 3),
              std::vector<uint8_t>(b->GetData(), b->GetData() + 3));

    // An empty text is one empty field, which no numeric cell takes.
    asked.clear();
    EXPECT_FALSE(zemRWPasteText("", 0, 0, store));
    EXPECT_EQ(1u, asked.size());
    EXPECT_TRUE(zemRWPasteText("3", 0, 0, store));
}

TEST(zemRWBufferCells, TsvFieldsSplitAtTabsAndLineFeeds)
{
    // (field, row and column counters after it, end flag)
    using Step = std::tuple<std::string, int, int, bool>;
    std::vector<Step> steps;
    const wxString text = "a\tb\r\nc\rd";
    size_t position = 0;
    int row = 0, column = 0;
    bool end = false;
    // Position, row and column carry the state from one call to the next. The last field comes
    // back together with the end flag, so it is recorded before the loop stops.
    while (!end)
    {
        const wxString field = zemRWNextTsvField(text, position, row, column, end);
        steps.emplace_back(field.utf8_string(), row, column, end);
    }
    // A carriage return before text ends the field but keeps the cell.
    EXPECT_EQ((std::vector<Step>{{"a", 0, 1, false}, {"b", 1, 0, false}, {"c", 1, 0, false}, {"d", 1, 0, true}}),
              steps);
    // The tab and both line feeds turn into one space each, and the carriage return adds none.
    EXPECT_EQ("a b  c", zemRWCleanTsvField("a\tb\r\n\nc"));
}

namespace
{
// One row of cells holding the values a unit or a typed 1e999 can leave.
struct SpecialCell
{
    const char* what;
    uint32_t type, size;
    double value;
};

const SpecialCell kSpecialCells[] = {
    {"double 1.5", ZEM_RW_DOUBLE, 8, 1.5},
    {"double inf", ZEM_RW_DOUBLE, 8, HUGE_VAL},
    {"double -inf", ZEM_RW_DOUBLE, 8, -HUGE_VAL},
    {"double nan", ZEM_RW_DOUBLE, 8, std::nan("")},
    {"float inf", ZEM_RW_FLOAT, 4, HUGE_VAL},
    {"float nan", ZEM_RW_FLOAT, 4, std::nan("")},
    {"int32 lowest", ZEM_RW_INT32, 4, -2147483648.0},
    {"uint32 highest", ZEM_RW_UINT32, 4, 4294967295.0},
};
constexpr size_t kSpecialCount = sizeof kSpecialCells / sizeof kSpecialCells[0];

// With filled false the row has the same columns but zero bytes, which makes it the empty target
// for the values of the filled one.
std::unique_ptr<zemRWBuffer> SpecialRow(bool filled)
{
    std::vector<zemRWBufferColumn> columns;
    uint32_t rowSize = 0;
    for (const SpecialCell& c : kSpecialCells)
    {
        columns.push_back({c.what, "", c.type, c.size});
        rowSize += c.size;
    }
    // Built after the loop because the row size is the sum of the cell sizes: four doubles and
    // four 4-byte cells make 48 bytes.
    std::unique_ptr<zemRWBuffer> b(new zemRWBuffer(0, "Special", rowSize, 1, uint32_t(columns.size()), rowSize, 0));
    b->SetColumns(columns);
    std::vector<uint8_t> bytes(rowSize, 0);
    uint8_t* cell = bytes.data();
    for (const SpecialCell& c : kSpecialCells)
    {
        if (filled)
        {
            if (c.type == ZEM_RW_DOUBLE)
                std::memcpy(cell, &c.value, 8);
            else if (c.type == ZEM_RW_FLOAT)
            {
                // Converted before copying, since the cell has 4 bytes and the value 8. Infinity
                // and nan survive the conversion.
                const float f = float(c.value);
                std::memcpy(cell, &f, 4);
            }
            else if (c.type == ZEM_RW_INT32)
            {
                const int32_t i = int32_t(c.value);
                std::memcpy(cell, &i, 4);
            }
            else
            {
                const uint32_t u = uint32_t(c.value);
                std::memcpy(cell, &u, 4);
            }
        }
        // Moves on for unfilled cells too and by the column's own size, so the offsets match the
        // column list.
        cell += c.size;
    }
    b->SetData(bytes.data());
    return b;
}
} // namespace

// Every road that turns a cell into text and back: the grid's text typed
// again, copy and paste, export and import. Each must give the cell its text.
// Regression: the texts "inf" and "nan" the view writes were refused on every
// road, and the cell kept its old value.
TEST(zemRWBufferCells, ExportImportCopyAndPasteAgreeOnEveryValue)
{
    const auto source = SpecialRow(true);
    enum Road
    {
        TYPED,
        PASTED,
        IMPORTED
    };
    // A cell's text, the clipboard's line of the row, the exported file.
    wxString copied;
    // A tab goes before each field except the first, as one after the last would add an empty
    // ninth field.
    for (size_t c = 0; c < kSpecialCount; ++c)
        copied << (c ? "\t" : "") << zemRWCleanTsvField(zemRWCellText(source.get(), 0, int(c)));
    // Goes through the file's bytes and back, so the encoding is part of the road being tested.
    const wxString exported = TsvText(zemRWTsvBytes(zemRWBuildTsv(*source)));
    for (Road road : {TYPED, PASTED, IMPORTED})
    {
        SCOPED_TRACE(road);
        // A new zeroed target for each road, otherwise a road that stores nothing could pass on
        // the values of the one before.
        auto target = SpecialRow(false);
        auto store = [&](int r, int c, const wxString& f) { return zemRWStoreCellText(target.get(), r, c, f); };
        bool all = true;
        // In the typed road, store stands before && so that it still runs for the remaining cells
        // after one has failed.
        if (road == TYPED)
            for (size_t c = 0; c < kSpecialCount; ++c)
                all = store(0, int(c), zemRWCellText(source.get(), 0, int(c))) && all;
        else if (road == PASTED)
            all = zemRWPasteText(copied, 0, 0, store);
        else
            all = zemRWImportText(exported, true, true, 1, int(kSpecialCount), store);
        EXPECT_TRUE(all);
        for (size_t c = 0; c < kSpecialCount; ++c)
        {
            // Texts are compared instead of numbers because a nan is not equal to itself, while
            // its text "nan" is.
            const wxString want = zemRWCellText(source.get(), 0, int(c));
            const wxString got = zemRWCellText(target.get(), 0, int(c));
            const SpecialCell& cell = kSpecialCells[c];
            EXPECT_EQ(want, got) << cell.what;
        }
    }
}
