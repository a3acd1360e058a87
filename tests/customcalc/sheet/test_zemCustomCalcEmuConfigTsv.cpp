/*
 * Checks the text form of the emulation window's read/write buffer table without opening a window.
 * An emulated buffer is wrapped in a grid table and then in an export table, ExportTsv turns that
 * into UTF-16 bytes, DecodeTsv turns bytes back into text, and ImportTsv writes the cells of such
 * a text into a buffer's initial values. The cell reader underneath is checked on its own, cell by
 * cell. The tables are built on a pointer to the buffer, so each buffer here is declared before
 * its table and outlives it.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "customcalc/sheet/zemCustomCalcEmuConfigTable.h"
#include "customcalc/sheet/zemGTabBase.h"
#include "customcalc/zemCustomCalcRecords.h"

using namespace zemEmuConfigRules;

namespace
{
// Writes each code unit low byte first, so 'a' becomes 0x61 0x00. No byte-order mark is added: a
// case that wants one has it in its text.
std::vector<uint8_t> Utf16(const std::u16string& text)
{
    std::vector<uint8_t> bytes;
    for (char16_t u : text)
    {
        bytes.push_back(uint8_t(u));
        bytes.push_back(uint8_t(u >> 8));
    }
    return bytes;
}

// For input that has to decode. A refusal is reported as a failure, but the caller still gets
// whatever text was left.
wxString Decoded(const std::vector<uint8_t>& bytes)
{
    wxString text;
    EXPECT_TRUE(DecodeTsv(bytes, text));
    return text;
}

// Two columns (double, int32) of two rows.
zemCustomCalcEmuRWBuffer TwoByTwo()
{
    zemCustomCalcEmuRWBuffer buffer;
    buffer.columns = {{"Level", 1}, {"Count", 8}};
    // The outer list runs over columns and the inner one over rows, so -2.5 is column 0, row 1.
    buffer.initialValues = {{1.234567, -2.5}, {7, -3}};
    buffer.usedValues = buffer.initialValues;
    return buffer;
}
} // namespace

TEST(zemCustomCalcEmuConfigTsv, CellReader_DelimitersRowsColumnsAndTheEnd)
{
    struct Cell
    {
        const char* text;
        int row, column; // of the cell read
        TsvCellReader::Ending ending;
        bool end;
    };
    using E = TsvCellReader::Ending;
    // A lone CR ends a cell without moving the position: in "a\rb\tc" both a and b are read at row
    // 0, column 0, and c at column 1. A delimiter at the very end opens no further cell, so "a\t"
    // holds one.
    const struct
    {
        const char* name;
        std::u16string text;
        std::vector<Cell> cells;
    } cases[] = {
        {"tab and lf",
         u"a\tb\nc",
         {{"a", 0, 0, E::ENDED_BY_TAB, false},
          {"b", 0, 1, E::ENDED_BY_LF, false},
          {"c", 1, 0, E::ENDED_BY_NOTHING, true}}},
        {"cr lf", u"a\r\nb\r\n", {{"a", 0, 0, E::ENDED_BY_LF, false}, {"b", 1, 0, E::ENDED_BY_LF, true}}},
        {"cr then another",
         u"a\rb\tc",
         {{"a", 0, 0, E::ENDED_BY_NOTHING, false},
          {"b", 0, 0, E::ENDED_BY_TAB, false},
          {"c", 0, 1, E::ENDED_BY_NOTHING, true}}},
        // The byte-order mark is no field's text.
        {"bom dropped", u"\xFEFFx\ty", {{"x", 0, 0, E::ENDED_BY_TAB, false}, {"y", 0, 1, E::ENDED_BY_NOTHING, true}}},
        {"last delimiter", u"a\t", {{"a", 0, 0, E::ENDED_BY_TAB, true}}},
        {"empty", u"", {{"", 0, 0, E::ENDED_BY_NOTHING, true}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const wxString text = Decoded(Utf16(c.text));
        TsvCellReader reader(text);
        for (const Cell& cell : c.cells)
        {
            // The first cell is exempt because the empty text still yields one empty cell,
            // although nothing is left to read.
            ASSERT_FALSE(reader.AtEnd() && &cell != &c.cells.front());
            // The position has to be asked before Read, which moves on to the next cell.
            EXPECT_EQ(cell.row, reader.GetRow());
            EXPECT_EQ(cell.column, reader.GetColumn());
            TsvCellReader::Ending ending;
            EXPECT_EQ(wxString::FromUTF8(cell.text), reader.Read(&ending));
            EXPECT_EQ(cell.ending, ending);
            EXPECT_EQ(cell.end, reader.AtEnd());
        }
    }
}

TEST(zemCustomCalcEmuConfigTsv, Decode_OddLastByteDroppedAndLoneSurrogateReplaced)
{
    EXPECT_EQ("ab", Decoded({'a', 0, 'b', 0, 'c'}));
    EXPECT_EQ(wxString(wxUniChar(0xFFFD)) + "a", Decoded({0x00, 0xD8, 'a', 0}));
    // Regression: a file of 8-bit or UTF-8 text was read as UTF-16.
    EXPECT_EQ("1\t2\n", Decoded({'1', '\t', '2', '\n'}));
    // Filled beforehand, so that the check below shows a refused decode empties the output.
    wxString text = "kept?";
    EXPECT_FALSE(DecodeTsv({'1', '\t', 0xB0, '\n'}, text)) << "Windows-1252 is neither";
    EXPECT_EQ("", text);
}

TEST(zemCustomCalcEmuConfigTsv, Export_BytesOfABufferAndOfNone)
{
    zemCustomCalcEmuRWBuffer buffer = TwoByTwo();
    buffer.columns[1].name = "Co\tu\r\nnt"; // texts never break the layout
    zemGTabBase withBuffer(&buffer);
    zemCustomCalcEmuConfigTable table(withBuffer);
    // A tab in a name becomes a space and a CR LF pair a single one, so "Co\tu\r\nnt" is written
    // "Co u nt". The double column is rounded to six significant digits here, 1.234567 to 1.23457,
    // and the integer column has no decimals.
    EXPECT_EQ(Utf16(u"Row Index\t0: Level\t1: Co u nt\n0\t1.23457\t7\n1\t-2.50000\t-3\n"), ExportTsv(table));

    // Without a buffer the table is five by five blank cells, headed by bare column numbers.
    zemGTabBase none(nullptr);
    zemCustomCalcEmuConfigTable empty(none);
    EXPECT_EQ(Utf16(u"Row Index\t0\t1\t2\t3\t4\n0\t\t\t\t\t\n1\t\t\t\t\t\n2\t\t\t\t\t\n3\t\t\t\t\t\n4\t\t\t\t\t\n"),
              ExportTsv(empty));
}

TEST(zemCustomCalcEmuConfigTsv, Import_RoundTripWithBothSkipsAndShiftedWithout)
{
    zemCustomCalcEmuRWBuffer source = TwoByTwo();
    zemGTabBase sourceTable(&source);
    zemCustomCalcEmuConfigTable exported(sourceTable);
    const wxString text = Decoded(ExportTsv(exported));

    zemCustomCalcEmuRWBuffer target = TwoByTwo();
    // Zeroed, so that the values checked below can only have come from the text.
    for (auto& column : target.initialValues)
        for (double& v : column)
            v = 0;
    zemGTabBase targetTable(&target);
    zemCustomCalcEmuConfigTable imported(targetTable);
    ImportTsv(imported, text, true, true);
    EXPECT_DOUBLE_EQ(1.23457, target.initialValues[0][0]); // five decimals
    EXPECT_DOUBLE_EQ(-2.5, target.initialValues[0][1]);
    EXPECT_EQ(7, target.initialValues[1][0]);
    EXPECT_EQ(-3, target.initialValues[1][1]);

    // Neither skip: the header changes nothing, every line lands a row lower
    // and its row index goes into column 0.
    zemCustomCalcEmuRWBuffer shifted = TwoByTwo();
    zemGTabBase shiftedTable(&shifted);
    zemCustomCalcEmuConfigTable shiftedTsv(shiftedTable);
    // The line "0\t1.23457\t7" lands in row 1, giving 0 to column 0 and 1 to the integer column.
    // The line after it would be row 2, which a table of two rows does not have.
    ImportTsv(shiftedTsv, text, false, false);
    EXPECT_DOUBLE_EQ(1.234567, shifted.initialValues[0][0]);
    EXPECT_EQ(7, shifted.initialValues[1][0]);
    EXPECT_DOUBLE_EQ(0, shifted.initialValues[0][1]); // row index "0"
    EXPECT_EQ(1, shifted.initialValues[1][1]);        // "1.23457" in an integer column
    EXPECT_EQ(source.usedValues, shifted.usedValues); // only the shown set changes
}
