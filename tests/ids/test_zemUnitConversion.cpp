/*
 * Checks the conversion of values between the units of a selector id, where a unit is a small
 * index into that selector's table of functions. Known values and round trips cover Convert, the
 * table test covers the function cells, and the last test takes the target unit from an id's
 * stored value. A pair without a conversion gives the value back unchanged, and so does the value
 * 1e38.
 */
#include <gtest/gtest.h>

#include "ids/zemFCIdManager.h"
#include "ids/zemUnitConversion.h"
#include "zemIdTestDictionary.h"

TEST(zemUnitConversion, Convert_KnownValues)
{
    // For 1165 from unit 0 to unit 1, 25 becomes 25 * 1.8 + 32 = 77. The last three rows expect 5
    // back, the final one because unit 255 lies outside the three units of 1165.
    const struct
    {
        uint16_t selector;
        uint8_t from, to;
        double value, expected;
    } cases[] = {
        {1165, 0, 1, 25, 77},        {1165, 1, 2, 77, 298.15},     {1165, 2, 0, 0, -273.15},
        {1165, 1, 0, 212, 100},      {1165, 2, 1, 273.15, 32},     {1165, 0, 2, -273.15, 0},
        {1162, 0, 3, 1, 14.5037738}, {1162, 1, 2, 100, 1.0197162}, {1162, 3, 0, 14.5037738, 1},
        {1162, 4, 1, 1, 1000},       {1162, 0, 5, 10, 1e6},        {1162, 5, 0, 1e6, 10},
        {1161, 0, 1, 1, 0.062428},   {1161, 1, 0, 0.062428, 1},    {1161, 1, 1, 3, 3},
        {1160, 0, 1, 5, 5},          {1163, 2, 7, 5, 5},           {1165, 0, 255, 5, 5},
    };
    // Pa used to convert nothing: 10 bar gave 10 Pa and 10 Pa gave 10 bar.
    for (const auto& c : cases)
        EXPECT_NEAR(zemUnitConversion::Convert(c.selector, c.from, c.to, c.value), c.expected, 1e-9)
            << c.selector << " " << int(c.from) << "->" << int(c.to);

    // The formulas are evaluated in the order written (kPa to psi via bar).
    EXPECT_EQ(zemUnitConversion::Convert(1162, 1, 3, 250), 250 / 100.0 * 14.5037738);
    // Exact equality needs the same operations in the same order, as another order could differ in
    // the last bits.
    EXPECT_EQ(zemUnitConversion::Convert(1165, 1, 2, 77), (77 - 32) / 1.8 + 273.15);
}

// Every pressure unit to every other and back gives the value again.
TEST(zemUnitConversion, Convert_PressureRoundTrips)
{
    for (uint8_t from = 0; from < 6; ++from)
        for (uint8_t to = 0; to < 6; ++to)
        {
            const double there = zemUnitConversion::Convert(1162, from, to, 1.01325);
            EXPECT_NEAR(zemUnitConversion::Convert(1162, to, from, there), 1.01325, 1e-12)
                << int(from) << "->" << int(to);
        }
    // A wrong factor used in both directions would survive the round trips, so two fixed points
    // follow: 1.01325 bar is 101325 Pa, which is 101.325 kPa.
    EXPECT_NEAR(zemUnitConversion::Convert(1162, 0, 5, 1.01325), 101325, 1e-9);
    EXPECT_NEAR(zemUnitConversion::Convert(1162, 5, 1, 101325), 101.325, 1e-9);
}

TEST(zemUnitConversion, Convert_InvalidValueStays)
{
    // Converted from unit 0 to unit 5 of 1162, 1e38 would become 1e43, so the exact comparison
    // shows that the value passes through untouched.
    for (uint16_t selector : {1161, 1162, 1165, 42})
        for (uint8_t from = 0; from < 6; ++from)
            for (uint8_t to = 0; to < 6; ++to)
                EXPECT_EQ(zemUnitConversion::Convert(selector, from, to, 1e38), 1e38);
}

TEST(zemUnitConversion, Tables_CellsOutsideTheUnitsAreEmpty)
{
    const struct
    {
        uint16_t selector;
        int32_t units;
    } tables[] = {{1161, 2}, {1162, 6}, {1165, 3}, {1, 1}, {1164, 1}};
    for (const auto& t : tables)
    {
        const zemConversionTable* table = zemUnitConversion::GetTable(t.selector);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->unitCount, t.units);
        for (int from = 0; from < zemConversionTable::MAX_UNITS; ++from)
            for (int to = 0; to < zemConversionTable::MAX_UNITS; ++to)
            {
                // A cell is filled just where both indexes are below the unit count, and the
                // diagonal holds Identity.
                const bool inside = from < t.units && to < t.units;
                EXPECT_EQ(table->cells[from][to] != nullptr, inside) << t.selector << " " << from << " " << to;
                if (from == to && inside)
                {
                    EXPECT_EQ(table->cells[from][to], &zemUnitConversion::Identity);
                }
            }
    }
    // A null table and a unit beyond the table's six both yield Identity, so the caller gets a
    // callable function in either case.
    EXPECT_EQ(zemUnitConversion::GetFunction(nullptr, 0, 1), &zemUnitConversion::Identity);
    EXPECT_EQ(zemUnitConversion::GetFunction(zemUnitConversion::GetTable(1162), 0, 19), &zemUnitConversion::Identity);
}

TEST(zemUnitConversion, ConvertToSelected_UsesTheSelectorsValue)
{
    zemIdRows rows;
    zemFCIdManager m;
    m.AddId(rows.Row(1165, "id_spv_temperature_unit", ZEM_TYPE_USHORT));
    zemIdType* selector = m.FindById(1165, 0);
    selector->GetValue()->SetULong(1);
    EXPECT_NEAR(zemUnitConversion::ConvertToSelected(*selector, 0, 25), 77, 1e-12);
    // 0x101 is 257, whose low byte is 1, so the target is still unit 1. Taken whole, 257 would be
    // no unit of the table and 25 would come back.
    selector->GetValue()->SetULong(0x101); // only the 8-bit form counts
    EXPECT_NEAR(zemUnitConversion::ConvertToSelected(*selector, 0, 25), 77, 1e-12);
}
