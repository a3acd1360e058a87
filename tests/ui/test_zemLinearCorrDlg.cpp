/*
 * Checks the text rows of a linear correction, where result = reference flow * (1 + error / 100).
 * Set values become a row, the row converts either way, and a point is read back from it. The
 * calls are static and work on Row values made in each test, so no test depends on another.
 */
#include <gtest/gtest.h>

#include "ui/zemLinearCorrDlg.h"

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
    // 1e38f widened to double is about 9.9999997e37, just below 1e38, so comparing with the double
    // 1e38 alone would miss it.
    EXPECT_EQ(noX.result, "");
    EXPECT_EQ(noX.referenceFlow, "");
}

TEST(zemLinearCorrection, Conversions_BothWaysAndTheirRefusals)
{
    // A Row lists reference flow, error, result.
    Row row{"", "2", "50"};
    zemLinearCorrection::ResultToReference(row, 100);
    EXPECT_EQ(row.referenceFlow, "49.019607843137");
    row.result = "";
    EXPECT_TRUE(zemLinearCorrection::ReferenceToResult(row, 100));
    // 49.019607843137 * 1.02 is 49.99999999999974, so "50" needs the result rounded.
    EXPECT_EQ(row.result, "50");

    Row zeros{"0", "0", "7"};
    EXPECT_FALSE(zemLinearCorrection::ReferenceToResult(zeros, 100));
    EXPECT_EQ(zeros.result, "") << "a row of zeros is emptied";

    Row noError{"40", "", "7"};
    EXPECT_FALSE(zemLinearCorrection::ReferenceToResult(noError, 100));
    EXPECT_EQ(noError.result, "");

    // The other way nothing is emptied, and zeros give a reference flow of 0.
    Row keep{"12", "abc", "7"};
    // "abc" is no number, so the old reference flow stays.
    zemLinearCorrection::ResultToReference(keep, 100);
    EXPECT_EQ(keep.referenceFlow, "12");
    Row zeroPoint{"12", "0", "0"};
    zemLinearCorrection::ResultToReference(zeroPoint, 100);
    EXPECT_EQ(zeroPoint.referenceFlow, "0");
}

TEST(zemLinearCorrection, Point_WhatOkKeeps)
{
    // x comes from the result and y from the error.
    const struct
    {
        Row row;
        bool valid;
        double x, y;
    } cases[] = {
        {{"", "0", "25"}, true, 25, 0},    {{"", "0", "0"}, false, 0, 0},  {{"9", "", "25"}, false, 0, 0},
        {{"", "1.5", "12a"}, false, 0, 0}, {{"", "-3", "80"}, true, 80, -3},
    };
    for (const auto& c : cases)
    {
        // No valid case expects -1, so an output left unset fails.
        double x = -1, y = -1;
        EXPECT_EQ(zemLinearCorrection::Point(c.row, &x, &y), c.valid) << c.row.error << "/" << c.row.result;
        if (c.valid)
        {
            EXPECT_EQ(x, c.x);
            EXPECT_EQ(y, c.y);
        }
    }
}
