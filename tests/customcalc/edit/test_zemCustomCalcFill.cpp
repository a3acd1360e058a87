/*
 * Checks how a cell is filled into its neighbours in two stages. BuildFillTemplate swaps the parts
 * of a text that change for placeholders and lists a step record for each, and ApplyFillTemplate
 * then writes the n-th value of each record into its placeholder. Most tables go through
 * ExpectFill, which runs both stages; the other tests read the records themselves, the limit on
 * the result's length, and the scanners that take one reference apart.
 */
#include <gtest/gtest.h>

#include "customcalc/edit/zemCustomCalcFill.h"
#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/zemCustomCalcCell.h"

namespace
{
struct FillCase
{
    const char* text;
    uint32_t kind;
    bool vertical;
    bool forward;
    const char* templateText;
    std::vector<const char*> filled; // n = 1, 2, ...
};

// Builds the cell's fill template and fills n = 1, 2, ... from it: the
// template and each filled text as the case gives them.
void ExpectFill(const FillCase& c)
{
    zemCustomCalcValidation validation(nullptr);
    zemCustomCalcCell cell;
    cell.kind = c.kind;
    cell.text = wxString::FromUTF8(c.text);
    std::vector<zemCustomCalcFillStep> steps;
    const wxString templateText = BuildFillTemplate(validation, cell, steps, c.vertical);
    EXPECT_TRUE(validation.GetReferenceList().empty())
        << c.text << ": the validator's reference list is left as it was";
    EXPECT_EQ(templateText, wxString::FromUTF8(c.templateText)) << c.text;
    // The same template and records serve each n, so a result is counted from the source cell and
    // not from the previous fill: "=B5" filled down by n=2 has to come from 5 + 2.
    for (size_t n = 1; n <= c.filled.size(); ++n)
        EXPECT_EQ(ApplyFillTemplate(templateText, steps, int(n), c.forward), wxString::FromUTF8(c.filled[n - 1]))
            << c.text << " n=" << n;
}

constexpr uint32_t FORMULA = zemCustomCalcCell::KIND_FORMULA;
constexpr uint32_t TEXT = zemCustomCalcCell::KIND_TEXT;
constexpr uint32_t NUMBER = zemCustomCalcCell::KIND_NUMBER;
} // namespace

TEST(zemCustomCalcFill, SeriesOfReferencesAndNumbers)
{
    // Only relative parts step. Filled down, "=A1+$B$2+C$3" moves just A1's row; filled right, it
    // moves columns A and C and keeps the digits. A formula without a relative reference steps its
    // number instead, so "=$A$1*2" gives *3. Going left from B1, n=2 passes column A, and the
    // marker replaces the column while the row digit stays: "#BADREF1".
    const FillCase cases[] = {
        {"=A1+$B$2+C$3", FORMULA, true, true, "=A%d+$B$2+C$3", {"=A2+$B$2+C$3", "=A3+$B$2+C$3"}},
        {"=A1+$B$2+C$3", FORMULA, false, true, "=%ls1+$B$2+%ls$3", {"=B1+$B$2+D$3", "=C1+$B$2+E$3"}},
        {"=SUM(A5:A9)", FORMULA, true, false, "=SUM(A%d:A%d)", {"=SUM(A4:A8)", "=SUM(A3:A7)"}},
        {"=B1", FORMULA, false, false, "=%ls1", {"=A1", "=#BADREF1"}},
        {"=$A$1*2", FORMULA, true, true, "=$A$1*%d", {"=$A$1*3", "=$A$1*4"}},
        {"Item 7", TEXT, true, true, "Item %d", {"Item 8", "Item 9"}},
        {"Item 7", TEXT, false, false, "Item %d", {"Item 6"}},
        {"1.50", NUMBER, true, true, "%0.02f", {"2.50", "3.50"}},
        // A number with an exponent stops the search; numbers before it still count.
        {"1e5", NUMBER, true, true, "1e5", {"1e5", "1e5"}},
        {"Run 4 at 2e3", TEXT, true, true, "Run %d at 2e3", {"Run 5 at 2e3"}},
        {"no numbers here", TEXT, true, true, "no numbers here", {"no numbers here"}},
        // Horizontal fills move columns only; a text's row digits are no step.
        {"=C5*10", FORMULA, false, true, "=%ls5*10", {"=D5*10"}},
        {"=AZ3", FORMULA, false, true, "=%ls3", {"=BA3"}},
    };
    for (const FillCase& c : cases)
        ExpectFill(c);
}

TEST(zemCustomCalcFill, StepRecordsFollowThePlaceholders)
{
    zemCustomCalcValidation validation(nullptr);
    zemCustomCalcCell cell;
    cell.kind = FORMULA;
    cell.text = "=SUM(A5:A9)+1.25";
    // Three records go in beforehand, so a builder that merely appended would end with five
    // instead of two.
    std::vector<zemCustomCalcFillStep> steps(3);
    BuildFillTemplate(validation, cell, steps, true);
    ASSERT_EQ(steps.size(), 2u) << "the list is emptied first; the number is no step beside references";
    EXPECT_EQ(steps[0].kind, zemCustomCalcFillStep::INTEGER);
    // The start is the row number as written, 5, not the zero-based index 4.
    EXPECT_EQ(steps[0].start, 5);
    EXPECT_EQ(steps[1].start, 9);
    EXPECT_EQ(steps[1].step, 1);

    cell.kind = NUMBER;
    cell.text = "1.50";
    BuildFillTemplate(validation, cell, steps, true);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].kind, zemCustomCalcFillStep::REAL);
    EXPECT_DOUBLE_EQ(steps[0].realStart, 1.5);
    // The step is a whole 1 however many decimals the text has: 1.50 goes to 2.50, not 1.51.
    EXPECT_DOUBLE_EQ(steps[0].realStep, 1.0);
}

// Regression: the template was instantiated as a printf format, so a "%" of
// the cell's own text read (or, with %n, wrote) memory.
TEST(zemCustomCalcFill, PercentOfTheCellTextIsCopiedNotFormatted)
{
    // In "%s%n%d%ls 3" the text's own %d at offset 4 looks just like the placeholder at offset 10,
    // so only the step record can tell them apart.
    const FillCase cases[] = {
        {"50% of A1", TEXT, true, true, "50% of A1", {"50% of A1", "50% of A1"}},
        {"50% of 7", TEXT, true, true, "50% of %d", {"50% of 8", "50% of 9"}},
        {"%s%n%d%ls 3", TEXT, true, true, "%s%n%d%ls %d", {"%s%n%d%ls 4"}},
        {"=A1+B1 \"%n%x\"", FORMULA, true, true, "=A%d+B%d \"%n%x\"", {"=A2+B2 \"%n%x\""}},
    };
    for (const FillCase& c : cases)
        ExpectFill(c);
}

TEST(zemCustomCalcFill, ResultLengthIsBounded)
{
    // Records that do not match the template fill nothing beyond what they name.
    std::vector<zemCustomCalcFillStep> steps(1);
    // Offset 10 lies past the four characters of "=A%d", so the record has nothing to replace and
    // the template comes back unchanged.
    steps[0].position = 10;
    steps[0].length = 2;
    EXPECT_EQ(ApplyFillTemplate("=A%d", steps, 1, true), "=A%d");

    zemCustomCalcValidation validation(nullptr);
    zemCustomCalcCell cell;
    cell.kind = NUMBER;
    // The text has 62 characters but its template "%0.60f" only 6. Twice that is 12, so the 50
    // decides and the filled number is cut to 49.
    cell.text = "1." + wxString('0', 60);
    const wxString templateText = BuildFillTemplate(validation, cell, steps, true);
    EXPECT_EQ(templateText, "%0.60f");
    const wxString filled = ApplyFillTemplate(templateText, steps, 1, true);
    EXPECT_EQ(filled.length(), 49u) << "at most max(50, twice the template) - 1 characters";
    EXPECT_TRUE(filled.StartsWith("2.000"));
}

TEST(zemCustomCalcFill, ScanPiecesOfOneReference)
{
    struct Case
    {
        const char* text;
        bool templated;
        const char* columnPiece;
        bool columnAbsolute;
        int column;
        const char* rowPiece;
        bool rowAbsolute;
        // The row is the number as written while the column counts from zero: A5 gives column 0
        // and row 5.
        int row;
        int positionAfter;
    };
    // The row piece takes the character after the digits with it, so "A5:B9" yields "%d:" and
    // leaves the position at 3, on the B. Where the text ends after the row, the position becomes
    // -1.
    const Case cases[] = {
        {"A5:B9", true, "%ls", false, 0, "%d:", false, 5, 3},
        {"$AB$12", true, "$AB", true, -1, "$12", true, -1, -1},
        {"c7", false, "c", false, -1, "7", false, -1, -1},
    };
    for (const Case& c : cases)
    {
        // Both scans share this position: the row scan starts where the column scan stopped, so
        // their order matters.
        int position = 0, column = -1, row = -1;
        bool absolute = false;
        EXPECT_EQ(ScanColumnTemplate(c.text, position, absolute, c.templated, column), c.columnPiece) << c.text;
        EXPECT_EQ(absolute, c.columnAbsolute) << c.text;
        EXPECT_EQ(column, c.column) << c.text;
        EXPECT_EQ(ScanRowTemplate(c.text, position, absolute, c.templated, row), c.rowPiece) << c.text;
        EXPECT_EQ(absolute, c.rowAbsolute) << c.text;
        EXPECT_EQ(row, c.row) << c.text;
        EXPECT_EQ(position, c.positionAfter) << c.text;
    }
}
