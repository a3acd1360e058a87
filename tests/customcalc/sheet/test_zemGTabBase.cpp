#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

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
    // The sheet's words TRUE and FALSE are no floating-point numbers.
    for (const char* bad : {"abc", "1,5", "", "TRUE", "1.5x", "0x"})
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

// Regression: "inf", "-inf" and "nan", which the cells show for a run's 1/0
// and 0/0, were refused, so such a buffer typed or imported back held 0.
TEST(zemGTabBase, SetValue_TakesEveryTextTheCReaderReadsWhole)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        const char* text;
        double floatColumn, integerColumn; // NaN: a NaN is stored
    } cases[] = {
        {"inf", inf, inf},      {"-inf", -inf, -inf}, {"Infinity", inf, inf}, {"nan", NAN, NAN},
        {"-nan", NAN, NAN},     {"1e999", inf, inf}, // past a double: an infinity, as strtod gives it
        {"-1e400", -inf, -inf}, {"0x10", 16, 16},     {" -2.9 ", -2.9, -2},   {"1e-400", 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        zemCustomCalcEmuRWBuffer buffer = MakeBuffer();
        zemGTabBase table(&buffer);
        table.SetValue(0, 0, c.text);
        table.SetValue(0, 1, c.text);
        for (const auto& [stored, expected] : {std::pair{buffer.initialValues[0][0], c.floatColumn},
                                               std::pair{buffer.initialValues[1][0], c.integerColumn}})
        {
            if (std::isnan(expected))
                EXPECT_TRUE(std::isnan(stored)) << stored;
            else
                EXPECT_EQ(expected, stored);
        }
    }
}

// Every text the table shows, and so exports, is taken back by the SetValue
// that typing and the import share, for every column type, in either value
// set, whatever the double: what is shown again is what was shown.
TEST(zemGTabBase, EveryTextItShows_ReadsBackToTheSameText)
{
    std::vector<double> values = {0.0,
                                  -0.0,
                                  15.3,
                                  -0.4,
                                  2.5,
                                  1e300,
                                  -1e300,
                                  std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::lowest(),
                                  std::numeric_limits<double>::denorm_min(),
                                  9007199254740993.0,
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN(),
                                  -std::numeric_limits<double>::quiet_NaN()};
    std::mt19937_64 random(140);
    for (int i = 0; i < 150; ++i)
    {
        // Every bit pattern: NaNs with payloads, subnormals, any exponent.
        const uint64_t bits = random();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        values.push_back(v);
        values.push_back(std::ldexp(double(int64_t(random() >> 11)) - double(1LL << 52), int(random() % 80) - 60));
    }
    // Types raw, floating point and integers, one past the descriptions.
    const int kinds[] = {0, 1, 2, 3, 8, 9, 255, -1};
    for (const bool initial : {true, false})
        for (const int kind : kinds)
            for (const double v : values)
            {
                zemCustomCalcEmuRWBuffer buffer;
                if (kind >= 0)
                    buffer.columns = {{"c", uint32_t(kind)}};
                buffer.usedValues = {{v}};
                buffer.initialValues = {{v}};
                zemGTabBase table(&buffer);
                table.SetShowInitialValues(initial);
                const wxString shown = table.GetValue(0, 0);
                const double other = shown == "0.25000" ? -3.0 : 0.25;
                buffer.usedValues = {{other}};
                buffer.initialValues = {{other}};
                table.SetValue(0, 0, shown);
                const wxString back = table.GetValue(0, 0);
                ASSERT_EQ(shown, back) << "type " << kind << (initial ? ", initial" : ", used");
                EXPECT_EQ(other, initial ? buffer.usedValues[0][0] : buffer.initialValues[0][0]);
            }
}
