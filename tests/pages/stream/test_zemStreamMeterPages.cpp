/*
 * Checks the two conversions between a stream's correction points and the rows of the correction
 * dialog, without opening a window. Row r stands for point last - r in both directions, so the
 * order is reversed on the way in and again on the way out. The way back also takes a validity
 * flag per row.
 */
#include <gtest/gtest.h>

#include "pages/stream/zemStreamMeterPages.h"

namespace
{
constexpr double kNoValue = 1e38;

// "4 Point": the dialog's row 1 holds point 3, its row 4 point 0.
TEST(zemStreamMeterPagesTest, CorrectionRows_ListTheShownPointsLastFirst)
{
    zemCorrectionTable points;
    for (int k = 0; k < zemCORRECTION_POINTS; ++k)
    {
        points.x[k] = 10.0 * k;
        points.y[k] = -0.1 * k;
    }
    const zemCorrectionTable rows = zemPointsToDialogRows(3, points);
    const double x[] = {30, 20, 10, 0};
    for (int r = 0; r < 4; ++r)
    {
        EXPECT_EQ(rows.x[r], x[r]) << r;
        EXPECT_EQ(rows.y[r], points.y[3 - r]) << r;
    }
    for (int r = 4; r < zemCORRECTION_POINTS; ++r)
        EXPECT_EQ(rows.x[r], 0.0) << "rows past the count stay empty";
}

// OK writes the valid rows back to their points and clears every other point.
TEST(zemStreamMeterPagesTest, CorrectionRows_OkWritesValidRowsAndClearsTheRest)
{
    zemCorrectionTable rows;
    for (int r = 0; r < zemCORRECTION_POINTS; ++r)
    {
        rows.x[r] = 100.0 - r;
        rows.y[r] = 0.5 * r;
    }
    const struct
    {
        const char* name;
        int last;
        // Counted from 0: "row 2" is index 1, which clears point 3 - 1 = 2.
        std::vector<int> invalidRows;
    } cases[] = {{"4 Point, all valid", 3, {}}, {"4 Point, row 2 invalid", 3, {1}}, {"20 Point", 19, {0, 19}}};
    for (const auto& c : cases)
    {
        uint8_t valid[zemCORRECTION_POINTS] = {};
        for (int r = 0; r <= c.last; ++r)
            valid[r] = 1;
        for (int r : c.invalidRows)
            valid[r] = 0;
        const zemCorrectionTable points = zemDialogRowsToPoints(c.last, rows, valid);
        for (int k = 0; k < zemCORRECTION_POINTS; ++k)
        {
            // With last = 3, point 0 comes from row 3. For k above last r is negative, so k must
            // be tested before valid[r] is read.
            const int r = c.last - k;
            const bool kept = k <= c.last && valid[r];
            EXPECT_EQ(points.x[k], kept ? rows.x[r] : kNoValue) << c.name << " point " << k;
            EXPECT_EQ(points.y[k], kept ? rows.y[r] : kNoValue) << c.name << " point " << k;
        }
    }
}
} // namespace
