#include <gtest/gtest.h>

#include "customcalc/sheet/zemGTabBase.h"
#include "customcalc/zemCustomCalcRecords.h"

namespace
{
// Three columns (double, int32, raw) of two rows, by column; used and
// initial values differ.
zemCustomCalcEmuRWBuffer MakeBuffer()
{
    zemCustomCalcEmuRWBuffer buffer;
    buffer.columns = {{"Flow", 1}, {"Count", 8}, {"Blob", 0}};
    buffer.usedValues = {{15.3, -2.5}, {15.7, -0.4}, {1, 2}};
    buffer.initialValues = {{1, 4}, {2, 5}, {3, 6}};
    return buffer;
}
} // namespace

TEST(zemGTabBase, WithoutBuffer_FiveByFiveEmptyCellsNumberedLabels)
{
    zemGTabBase table(nullptr);
    EXPECT_EQ(5, table.GetNumberRows());
    EXPECT_EQ(5, table.GetNumberCols());
    for (int c = 0; c < 5; ++c)
    {
        EXPECT_EQ(wxString::Format("%d", c), table.GetColLabelValue(c));
        EXPECT_EQ("", table.GetValue(0, c));
    }
    EXPECT_EQ("3", table.GetRowLabelValue(3));
    table.SetValue(0, 0, "7"); // nothing to store into
    EXPECT_EQ("", table.GetValue(0, 0));
}

TEST(zemGTabBase, Values_FormattedByColumnTypeFromTheShownSet)
{
    zemCustomCalcEmuRWBuffer buffer = MakeBuffer();
    zemGTabBase table(&buffer);
    EXPECT_EQ(2, table.GetNumberRows());
    EXPECT_EQ(3, table.GetNumberCols());
    EXPECT_TRUE(table.IsEmptyCell(0, 0));

    EXPECT_TRUE(table.GetShowInitialValues());
    EXPECT_EQ("1.00000", table.GetValue(0, 0));
    table.SetShowInitialValues(false);
    const struct
    {
        int row, col;
        const char* text;
    } cases[] = {
        {0, 0, "15.30000"}, {0, 1, "15"},    {0, 2, "RAW DATA"}, {1, 0, "-2.50000"},
        {1, 1, "0"},        {2, 0, "ERROR"}, {0, 3, "ERROR"},    {-1, 0, "ERROR"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, table.GetValue(c.row, c.col)) << c.row << "," << c.col;

    EXPECT_EQ("0: Flow", table.GetColLabelValue(0));
    EXPECT_EQ("2: Blob", table.GetColLabelValue(2));
    EXPECT_EQ("Error", table.GetColLabelValue(3));
}

TEST(zemGTabBase, SetValue_StoresIntoTheShownSetByType)
{
    zemCustomCalcEmuRWBuffer buffer = MakeBuffer();
    zemGTabBase table(&buffer);
    table.SetValue(0, 1, "2.9"); // initial values, integer column
    EXPECT_EQ(2.0, buffer.initialValues[1][0]);
    EXPECT_EQ(15.7, buffer.usedValues[1][0]);
    table.SetValue(0, 0, " 2.25 ");
    EXPECT_EQ(2.25, buffer.initialValues[0][0]);
    table.SetValue(0, 2, "9"); // raw data: ignored
    EXPECT_EQ(3.0, buffer.initialValues[2][0]);
    // A number too large for a value is refused as "inf" is: it would be
    // shown and exported as a text no import takes back.
    for (const char* bad : {"abc", "nan", "inf", "1,5", "", "1e325", "-1e400"})
    {
        table.SetValue(1, 0, bad);
        EXPECT_EQ(4.0, buffer.initialValues[0][1]) << bad;
    }
    table.SetValue(5, 0, "1"); // outside: nothing
    table.SetShowInitialValues(false);
    table.SetValue(1, 0, "8.5");
    EXPECT_EQ(8.5, buffer.usedValues[0][1]);
    EXPECT_EQ(4.0, buffer.initialValues[0][1]);
}

TEST(zemGTabBase, BufferWithoutColumns_HasNoRows)
{
    // Reading the first column of a buffer without columns used to read past the list.
    zemCustomCalcEmuRWBuffer buffer;
    zemGTabBase table(&buffer);
    EXPECT_EQ(0, table.GetNumberRows());
    EXPECT_EQ(0, table.GetNumberCols());
    EXPECT_EQ("ERROR", table.GetValue(0, 0));

    // Initial values shorter than the used ones: outside the shown set.
    zemCustomCalcEmuRWBuffer ragged = MakeBuffer();
    ragged.initialValues[0].resize(1);
    zemGTabBase shown(&ragged);
    EXPECT_EQ("ERROR", shown.GetValue(1, 0));
    shown.SetValue(1, 0, "3");
    EXPECT_EQ(-2.5, ragged.usedValues[0][1]);
}
