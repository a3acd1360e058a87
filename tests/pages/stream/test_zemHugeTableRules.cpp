/*
 * Checks the rules behind an editable table page without opening a window: how many samples are
 * shown, what a field's text means, how a title is cut into pieces and how the table is printed. A
 * zemTableField keeps the loaded number and a remembered text, while the caller keeps the text on
 * show and passes it back with each question. The print test writes a filled zemTablePrint into a
 * report and reads its tables back.
 */
#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "pages/stream/zemHugeTableRules.h"
#include "report/zemReport.h"
#include "zemReportTables.h"

namespace
{
// The text a field shows for no value, stored as 1e38.
const char* const kDashes = "--------";

TEST(zemTableShape, CountsShowTheirFieldsAndOnlyTheFourCornersRefuseNoValue)
{
    struct Case
    {
        // A stored count is one less than the number of samples, so 0 means one sample and 9 means
        // ten.
        int storedRows, storedColumns;
        int shownCells, corners;
    };
    // For stored counts 2 and 3 the table shows 3 by 4 samples, which gives 12 cells with four
    // different corners. With a single sample on an axis, corners fall together and are counted
    // once.
    const Case cases[] = {
        {0, 0, 1, 1},   // one sample each: the single cell is every corner
        {9, 9, 100, 4}, // all ten
        {0, 3, 4, 2},   // one row-axis sample: two corners
        {2, 3, 12, 4},
    };
    for (const Case& c : cases)
    {
        const zemTableShape shape(10, 10, zemTableShape::ClampCount(c.storedRows, 10) + 1,
                                  zemTableShape::ClampCount(c.storedColumns, 10) + 1);
        int shown = 0, corners = 0;
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 10; ++j)
                if (shape.CellShown(i, j))
                {
                    ++shown;
                    // Corners are counted among the shown cells only, so a corner that lay outside
                    // the shown part would be missed and fail the count.
                    corners += shape.IsCorner(i, j) ? 1 : 0;
                }
        EXPECT_EQ(shown, c.shownCells) << c.storedRows << "/" << c.storedColumns;
        EXPECT_EQ(corners, c.corners) << c.storedRows << "/" << c.storedColumns;
        // Axis indexes start at 0, so the stored count is itself the index of the last shown
        // sample. For 9 the next index, 10, is already past the table.
        EXPECT_TRUE(shape.RowAxisShown(c.storedRows));
        EXPECT_FALSE(shape.RowAxisShown(c.storedRows + 1));
    }
}

// A stored count outside the list used to select no item, and the page then
// read the client data of no item and crashed.
TEST(zemTableShape, StoredCountsOutsideTheListAreClamped)
{
    const struct
    {
        double stored;
        // Fractions are cut off, so 3.7 gives 3. NaN and 1e38 fit no int, and converting them
        // directly is undefined in C++, so they need a defined result: 0 and 9.
        int count;
    } cases[] = {{12, 9}, {-1, 0}, {3.7, 3}, {9, 9}, {0, 0}, {1e38, 9}, {std::nan(""), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(zemTableShape::ClampCount(c.stored, 10), c.count) << c.stored;
}

TEST(zemTableField, NoValueShowsDashesAndStoresItselfUnlessItBecomesACorner)
{
    zemTableField inner;
    wxString shown = inner.Load(1e38);
    EXPECT_EQ(shown, kDashes);
    EXPECT_EQ(inner.LookOf(shown), zemTableField::NO_VALUE);
    // False means that the text on show can stay: a cell that may be invalid keeps its dashes.
    EXPECT_FALSE(inner.SetCanInvalidate(true));
    EXPECT_EQ(inner.Value(shown), 1e38);

    zemTableField corner;
    shown = corner.Load(1e38);
    // True tells the caller that the dashes are no longer allowed and that it has to show the
    // remembered text, which is 0 here because no number was ever loaded.
    ASSERT_TRUE(corner.SetCanInvalidate(false));
    shown = corner.Remembered();
    EXPECT_EQ(shown, "0");
    EXPECT_EQ(corner.Value(shown), 0);
    EXPECT_EQ(corner.LookOf(shown), zemTableField::PLAIN);

    // Invalidate keeps the text that "Set to default" brings back.
    zemTableField cell;
    shown = cell.Load(2.5);
    EXPECT_EQ(shown, "2.5");
    EXPECT_EQ(cell.LookOf(shown), zemTableField::INVALIDATABLE);
    // The text passed in is what gets remembered, so the edited 7.25 comes back and not the loaded
    // 2.5.
    shown = cell.Invalidate("7.25");
    EXPECT_EQ(cell.Value(shown), 1e38);
    EXPECT_EQ(cell.SetToDefault(), "7.25");
    EXPECT_FALSE(cell.IsInvalid());
}

TEST(zemTableField, OnlyWholeNumbersInTheCLocaleAreValid)
{
    zemTableField field;
    // A number is loaded first because a field in the no value state accepts any text and would
    // hide the wrong ones.
    field.Load(1);
    const struct
    {
        const char* text;
        bool valid;
    } cases[] = {{"1..2", false}, {"", false},      {"nan", false},   {"inf", false}, {"0x10", false},
                 {"1,5", false},  {"12abc", false}, {"-1.5e3", true}, {"1.25", true}, {" 3", true}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(field.IsValid(c.text), c.valid) << c.text;
        EXPECT_EQ(field.LookOf(c.text) == zemTableField::WRONG, !c.valid) << c.text;
    }
    EXPECT_EQ(field.Value("1.25"), 1.25);
    field.Invalidate("1..2");
    EXPECT_TRUE(field.IsValid(kDashes)) << "no value is valid whatever the text";
}

TEST(zemTitlePieces, TheTitleRunsDownTheRowsInEqualPieces)
{
    const struct
    {
        const char* title;
        int pieces;
        // The piece length is rounded up: 8 letters in 3 pieces gives 3, 3 and 2. With 10 pieces
        // each takes one letter and the last two stay empty, so there is a piece for every row.
        std::vector<wxString> expected;
    } cases[] = {
        {"Pressure", 3, {"Pre", "ssu", "re"}},
        {"Pressure", 1, {"Pressure"}},
        {"Pressure", 10, {"P", "r", "e", "s", "s", "u", "r", "e", "", ""}},
        {"", 2, {"", ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zemTitlePieces(c.title, c.pieces), c.expected) << c.title << " " << c.pieces;
}

TEST(zemWriteTablePrint, TwoTablesOfTheShownSamplesWithTheTitleDownTheSide)
{
    zemTablePrint print;
    print.pageTitle = "Z Table";
    print.rowCountLabel = "Temperature Samples";
    print.rowCountText = "2";
    print.columnCountLabel = "Pressure Samples";
    print.columnCountText = "3";
    print.rowAxisTitle = "Temperature";
    print.columnAxisTitle = "Pressure";
    print.rowAxis = {"10", "20"};
    print.columnAxis = {"1", "2", "3"};
    // Cells are indexed by row-axis sample first. The print swaps the two, so the dashes at row
    // sample 10, column sample 2 appear in the line of 2 under 10.
    print.cells = {{"0.91", kDashes, "0.93"}, {"0.94", "0.95", "0.96"}};

    for (bool own : {false, true})
    {
        std::unique_ptr<zemReport, void (*)(zemReport*)> report(zemReport::Create(), &zemReport::Delete);
        zemWriteTablePrint(*report, print, own);
        const auto tables = zemReportTables(*report);
        ASSERT_EQ(tables.size(), 2u);
        EXPECT_EQ(tables[0].rows,
                  (std::vector<std::vector<wxString>>{{"Temperature Samples", "2"}, {"Pressure Samples", "3"}}));
        EXPECT_EQ(tables[1].rows, (std::vector<std::vector<wxString>>{{"", "Temperature"},
                                                                      {"", "", "10", "20"},
                                                                      {"Pre", "1", "0.91", "0.94"},
                                                                      {"ssu", "2", kDashes, "0.95"},
                                                                      {"re", "3", "0.93", "0.96"}}));
        // The row-axis title spans the shown samples; own reports start with the page title.
        int spans = 0;
        // An extent of 2 matches the two row-axis samples, and exactly one cell may have it.
        for (int k = 0; k < report->GetElementCount(); ++k)
            if (report->GetElement(k).kind == zemRK_CellBegin && report->GetElement(k).extent == 2)
                ++spans;
        EXPECT_EQ(spans, 1);
        // The count is tested first so that element 2 is read only when it exists.
        const bool titled = report->GetElementCount() > 2 && report->GetElement(2).kind == zemRK_Text &&
                            report->GetElement(2).text == "Z Table";
        EXPECT_EQ(titled, own);
        const int last = report->GetElementCount() - 1;
        EXPECT_EQ(report->GetElement(last).kind, uint32_t(zemRK_FontEnd));
        // A text of one blank has to come shortly before the final font end, with or without a
        // page title.
        EXPECT_EQ(report->GetElement(last - 2).text, " ");
    }
}
} // namespace

namespace
{
// Regression: a cell stored the number its "%.14g" text showed, so opening
// and leaving a table page rounded every value that needs more digits.
TEST(zemTableField, TheTextAsLoadedGivesTheLoadedNumberExactly)
{
    zemTableField field;
    // The sum is slightly more than 0.3, but fourteen digits show it as 0.3. Reading the text back
    // would therefore store a different number.
    const double stored = 0.1 + 0.2;
    const wxString shown = field.Load(stored);
    EXPECT_EQ(shown, "0.3");
    EXPECT_EQ(field.Value(shown), stored);
    // A text that differs from the loaded one is parsed as typed.
    EXPECT_EQ(field.Value("0.25"), 0.25);
    field.Invalidate(shown);
    // The link between the text and the loaded number has to survive a change to no value and
    // back.
    EXPECT_EQ(field.Value(field.SetToDefault()), stored);
}
} // namespace
