#include <gtest/gtest.h>

#include "ui/controls/zemLinearCorrDlg.h"

using Row = zemLinearCorrection::Row;

TEST(zemLinearCorrection, InitialRow_ShowsSetValuesAndTheirReferenceFlow)
{
    const Row point = zemLinearCorrection::InitialRow(50, 2, 100);
    EXPECT_EQ(point.referenceFlow, "49.019607843137"); // 50 / 100 * 100 / 1.02
    EXPECT_EQ(point.error, "2");
    EXPECT_EQ(point.result, "50");

    const Row noY = zemLinearCorrection::InitialRow(50, 1e38, 100);
    EXPECT_EQ(noY.result, "50");
    EXPECT_EQ(noY.error, "");
    EXPECT_EQ(noY.referenceFlow, "");
    // The marker as a single-precision block holds it.
    const Row noX = zemLinearCorrection::InitialRow(double(1e38f), 2, 100);
    EXPECT_EQ(noX.result, "");
    EXPECT_EQ(noX.referenceFlow, "");
}

TEST(zemLinearCorrection, Conversions_BothWaysAndTheirRefusals)
{
    Row row{"", "2", "50"};
    zemLinearCorrection::ResultToReference(row, 100);
    EXPECT_EQ(row.referenceFlow, "49.019607843137");
    row.result = "";
    EXPECT_TRUE(zemLinearCorrection::ReferenceToResult(row, 100));
    EXPECT_EQ(row.result, "50");

    Row zeros{"0", "0", "7"};
    EXPECT_FALSE(zemLinearCorrection::ReferenceToResult(zeros, 100));
    EXPECT_EQ(zeros.result, "") << "a row of zeros is emptied";

    Row noError{"40", "", "7"};
    EXPECT_FALSE(zemLinearCorrection::ReferenceToResult(noError, 100));
    EXPECT_EQ(noError.result, "");

    // The other way nothing is emptied, and zeros give a reference flow of 0.
    Row keep{"12", "abc", "7"};
    zemLinearCorrection::ResultToReference(keep, 100);
    EXPECT_EQ(keep.referenceFlow, "12");
    Row zeroPoint{"12", "0", "0"};
    zemLinearCorrection::ResultToReference(zeroPoint, 100);
    EXPECT_EQ(zeroPoint.referenceFlow, "0");
}

TEST(zemLinearCorrection, Point_WhatOkKeeps)
{
    const struct
    {
        Row row;
        bool valid;
        double x, y;
    } cases[] = {
        {{"", "0", "25"}, true, 25, 0},    {{"", "0", "0"}, false, 0, 0},    {{"9", "", "25"}, false, 0, 0},
        {{"", "1.5", "12a"}, false, 0, 0}, {{"", "-3", "80"}, true, 80, -3},
    };
    for (const auto& c : cases)
    {
        double x = -1, y = -1;
        EXPECT_EQ(zemLinearCorrection::Point(c.row, &x, &y), c.valid) << c.row.error << "/" << c.row.result;
        if (c.valid)
        {
            EXPECT_EQ(x, c.x);
            EXPECT_EQ(y, c.y);
        }
    }
}

// Regression: a QMax of 0 or of no value, or an error of -100 %, put "inf",
// "nan" or meaningless flows into the cells, and OK wrote them into the ids.
TEST(zemLinearCorrection, DivisorsOfZero_LeaveTheCellEmptyAndTheRowInvalid)
{
    const struct
    {
        const char* name;
        double maxFlow;
        Row row; // Q ref, error, result
    } cases[] = {
        {"QMax 0", 0, {"500", "2", ""}},
        {"QMax not set", 1e38, {"500", "2", ""}},
    };
    for (const auto& c : cases)
    {
        Row row = c.row;
        EXPECT_FALSE(zemLinearCorrection::ReferenceToResult(row, c.maxFlow)) << c.name;
        EXPECT_EQ(row.result, "") << c.name;
        double x = 0, y = 0;
        EXPECT_FALSE(zemLinearCorrection::Point(row, &x, &y)) << c.name;
        EXPECT_EQ(zemLinearCorrection::InitialRow(50, 2, c.maxFlow).referenceFlow, "") << c.name;
        EXPECT_EQ(zemLinearCorrection::InitialRow(50, 2, c.maxFlow).result, "50") << c.name;
    }
    // An error of -100 %: no reference flow, in either direction.
    EXPECT_EQ(zemLinearCorrection::InitialRow(50, -100, 1000).referenceFlow, "");
    Row minus{"", "-100", "50"};
    zemLinearCorrection::ResultToReference(minus, 1000);
    EXPECT_EQ(minus.referenceFlow, "");
    // QMax 1000, X 50, Y 0: Q ref 500, and back.
    Row plain = zemLinearCorrection::InitialRow(50, 0, 1000);
    EXPECT_EQ(plain.referenceFlow, "500");
    plain.result.clear();
    EXPECT_TRUE(zemLinearCorrection::ReferenceToResult(plain, 1000));
    EXPECT_EQ(plain.result, "50");
}
