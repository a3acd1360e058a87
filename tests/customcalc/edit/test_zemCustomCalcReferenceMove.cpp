#include <gtest/gtest.h>

#include <random>

#include "customcalc/edit/zemCustomCalcReferenceMove.h"
#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "zemSheetCellsFixture.h"

namespace
{
// A sheet with its test mode and checker, and a move done the way the
// editing commands do it: cells taken from their old places, written at
// the new ones, then the references updated.
class ReferenceMove : public zemSheetCellsFixture
{
protected:
    void Move(const char* range, int rows, int columns)
    {
        const zemCustomCalcRange r = At(range);
        undo = zemCustomCalcUndoEntry();
        moved.clear();
        refreshed.clear();
        for (int row = r.firstRow; row <= r.lastRow; ++row)
            for (int column = r.firstColumn; column <= r.lastColumn; ++column)
            {
                zemCustomCalcCell* cell = sheet.GetCell(row, column);
                zemCustomCalcCell copy = cell ? *cell : zemCustomCalcSheet::DefaultCell();
                copy.row = uint16_t(row);
                copy.column = uint16_t(column);
                moved.push_back(copy);
                if (cell)
                    cell->Clear();
            }
        for (zemCustomCalcCell copy : moved)
        {
            copy.row = uint16_t(copy.row + rows);
            copy.column = uint16_t(copy.column + columns);
            sheet.PutCell(copy);
            undo.after.push_back(copy);
        }
        zemCustomCalcReferenceMove(sheet, testMode, validation, nullptr)
            .UpdateReferencesAfterMove(moved, undo.after, columns, rows, undo, &refreshed);
    }

    zemCustomCalcUndoEntry undo;
    std::vector<zemCustomCalcCell> moved;
    std::vector<uint32_t> refreshed;
};
} // namespace

TEST_F(ReferenceMove, SingleCellsFollowWithTheirMarks)
{
    Put("A1", "5");
    struct Case
    {
        const char* cell;
        const char* before;
        const char* after;
    } cases[] = {
        {"E1", "=A1*2", "=C3*2"},       {"E2", "=$A$1", "=$C$3"}, {"E3", "=A$1+$A1", "=C$3+$C3"},
        {"E4", "=a1 - A1", "=C3 - C3"}, {"E5", "=B1+1", "=B1+1"}, {"E6", "=A10+A1", "=A10+C3"},
    };
    Put("B1", "1");
    Put("A10", "1");
    for (const Case& c : cases)
        Put(c.cell, c.before);
    Move("A1", 2, 2);
    for (const Case& c : cases)
        EXPECT_EQ(Text(c.cell), c.after) << c.before;
    EXPECT_EQ(Text("C3"), "5");
    // Each changed cell that stayed put is recorded once before and once after.
    ASSERT_EQ(undo.before.size(), 7u); // E3 and E4 name A1 twice: two steps each
    EXPECT_EQ(undo.before[0].text, "=A1*2");
    EXPECT_EQ(undo.after[1].text, "=C3*2"); // after[0] is the moved A1
}

TEST_F(ReferenceMove, RangesFollowOnlyWhenEveryCellMoved)
{
    struct Case
    {
        const char* a2;
        const char* sum;
        const char* single;
    } cases[] = {
        {"2", "=SUM(A2:A4)", "=A2"},
        {"text", "=SUM(A1:A3)", "=A2"},
        {"", "=SUM(A1:A3)", "=A2"},
    };
    for (const Case& c : cases)
    {
        sheet.Clear();
        Put("A1", "1");
        if (*c.a2)
            Put("A2", c.a2);
        Put("A3", "3");
        Put("C1", "=SUM(A1:A3)");
        Put("C2", "=A1");
        Move("A1:A3", 1, 0);
        EXPECT_EQ(Text("C1"), c.sum) << "A2 " << c.a2;
        EXPECT_EQ(Text("C2"), c.single) << "A2 " << c.a2;
    }
}

// Regression: the range was replaced as a substring, so "AA1:A3" became "AA2:A4".
TEST_F(ReferenceMove, WholeTokensOnlyAndRepeatsChangeTogether)
{
    Put("A1", "1");
    Put("A2", "2");
    Put("A3", "3");
    Put("C1", "=SUM(AA1:A3)+SUM(A1:A3)");
    Put("C2", "=SUM(A1:A3)+MAX(A1:A3)");
    Put("C3", "=SUM($A$1:A3)");
    Move("A1:A3", 1, 0);
    EXPECT_EQ(Text("C1"), "=SUM(AA1:A3)+SUM(A2:A4)");
    EXPECT_EQ(Text("C2"), "=SUM(A2:A4)+MAX(A2:A4)");
    EXPECT_EQ(Text("C3"), "=SUM($A$2:A4)");
    // One rewrite of C2 changed both: one before and one after copy for it.
    int c2Copies = 0;
    for (const zemCustomCalcCell& cell : undo.before)
        c2Copies += cell.row == 1 && cell.column == 2;
    EXPECT_EQ(c2Copies, 1);
}

TEST_F(ReferenceMove, MovedFormulaKeepsItsRecordWithoutExtraCopies)
{
    Put("A1", "5");
    Put("B1", "=A1*2");
    Put("D1", "=B1+A1");
    Move("A1:B1", 2, 0);
    EXPECT_EQ(Text("B3"), "=A3*2");
    EXPECT_EQ(Text("D1"), "=B3+A3");
    ASSERT_EQ(undo.after.size(), 2u + 2u);
    EXPECT_EQ(undo.after[1].text, "=A3*2"); // the new record, refreshed in place
    for (const zemCustomCalcCell& cell : undo.before)
        EXPECT_EQ(cell.column, 3) << "only D1 stayed put";
}

TEST(ReferenceMoveParts, ReadTheTwoHalves)
{
    struct Case
    {
        const char* text;
        int start;
        bool absColumn;
        int column;
        int afterColumn;
        bool absRow;
        int row;
        int afterRow;
    } cases[] = {
        {"A1 ", 0, false, 0, 1, false, 0, 3},
        {"$AB$12:C3", 0, true, 27, 3, true, 11, 7},
        {"ALL1000", 0, false, 999, 3, false, 999, -1},
        {"a$$1", 0, false, 0, 1, true, -1, 2}, // a second "$" stops the row on it
        {"$$A1", 0, true, -1, 1, true, -1, 3}, // a second "$" stops the column
        {"B2", 1, false, -1, 1, false, 1, -1}, // digits only: no column
    };
    for (const Case& c : cases)
    {
        int position = c.start;
        bool absolute = !c.absColumn;
        int32_t column = 7, row = 7;
        zemCustomCalcReferenceMove::ParseColumnPart(c.text, position, absolute, column);
        EXPECT_EQ(absolute, c.absColumn) << c.text;
        EXPECT_EQ(column, c.column) << c.text;
        EXPECT_EQ(position, c.afterColumn) << c.text;
        absolute = !c.absRow;
        zemCustomCalcReferenceMove::ParseRowPart(c.text, position, absolute, row);
        EXPECT_EQ(absolute, c.absRow) << c.text;
        EXPECT_EQ(row, c.row) << c.text;
        EXPECT_EQ(position, c.afterRow) << c.text;
    }
}

TEST(ReferenceMoveRewrite, CountsReferencesAndLeavesOthers)
{
    const auto At = &zemSheetCellsFixture::At;
    zemCustomCalcValidation validation(nullptr);
    struct Case
    {
        const char* text;
        const char* old;
        const char* newFirst;
        const char* newLast;
        int n;
        const char* after;
    } cases[] = {
        {"=B1+A1", "A1", "C3", "C3", 1, "=B1+C3"},
        {"=A1+A1", "A1", "C3", "C3", 1, "=A1+C3"},                               // only the n-th single cell
        {"=B1+A1", "A1", "C3", "C3", 0, "=B1+A1"},                               // the n-th names another cell
        {"=DEBUGCELL(\"A1\")+A1", "A1", "B1", "B1", 0, "=DEBUGCELL(\"A1\")+B1"}, // quoted text is no reference
        {"=-A1", "A1", "B1", "B1", 0, "=-B1"},
        {"=A3:A1", "A1:A3", "B2", "B4", 0, "=B4:B2"}, // corners written the other way round
        {"=A1:A3+A1:A3", "A1:A3", "A2", "A4", 1, "=A2:A4+A2:A4"},
        {"=A2>A1", "A1", "C3", "C3", 1, "=A2>C3"}, // a comparison sign splits a token
        {"=AB12>A1", "AB12", "C3", "C3", 0, "=C3>A1"},
        {"=A1>AB12<A1", "AB12", "B7", "B7", 1, "=A1>B7<A1"},
    };
    for (const Case& c : cases)
    {
        zemCustomCalcCell cell;
        cell.text = c.text;
        const zemCustomCalcRange old = At(c.old), first = At(c.newFirst), last = At(c.newLast);
        zemCustomCalcReferenceMove::RewriteReference(validation, cell, old, first.firstRow, first.firstColumn,
                                                     last.firstRow, last.firstColumn, c.n);
        EXPECT_EQ(cell.text, c.after) << c.text;
    }
    EXPECT_TRUE(validation.GetReferenceList().empty());
}

// The indexed update gives what the plain walk over every moved cell, used
// cell and reference gives, on random sheets and moves.
TEST_F(ReferenceMove, SameTextsAsThePlainWalk)
{
    std::mt19937 random(7);
    auto name = [&](int row, int column) { return zemCustomCalcTestMode::CellName(row, column); };
    for (int round = 0; round < 20; ++round)
    {
        sheet.Clear();
        for (int row = 0; row < 6; ++row)
            for (int column = 0; column < 4; ++column)
                if (random() % 4)
                    Put(name(row, column).c_str(), wxString::Format("%d", int(random() % 9)));
        for (int i = 0; i < 12; ++i)
        {
            const int r = int(random() % 6), c = int(random() % 4);
            const wxString text = wxString::Format("=%s+SUM(%s:%s)+%s", name(r, c), name(r, c),
                                                   name(std::min(5, r + 1), std::min(3, c + 1)),
                                                   name(int(random() % 6), int(random() % 4)));
            Put(name(10 + i, 6).c_str(), text);
        }
        const int top = int(random() % 3), left = int(random() % 2);
        const wxString range = name(top, left) + ":" + name(top + 2, left + 1);

        // The plain walk, on a copy of the formulas.
        std::vector<zemCustomCalcCell> formulas;
        for (int i = 0; i < 12; ++i)
            formulas.push_back(*sheet.GetCell(10 + i, 6));
        std::vector<zemCustomCalcCell> moved;
        for (int row = top; row <= top + 2; ++row)
            for (int column = left; column <= left + 1; ++column)
            {
                const zemCustomCalcCell* cell = sheet.GetCell(row, column);
                if (cell && cell->kind != zemCustomCalcCell::KIND_TEXT)
                {
                    moved.push_back(*cell);
                }
            }
        for (zemCustomCalcCell& y : formulas)
        {
            std::vector<bool> marks(y.references.size(), false);
            for (const zemCustomCalcCell& m : moved)
                for (size_t k = 0; k < y.references.size(); ++k)
                {
                    const zemCustomCalcRange r = y.references[k];
                    if (marks[k])
                        continue;
                    int inside = 0;
                    for (const zemCustomCalcCell& o : moved)
                        inside += r.Contains(o.row, o.column);
                    const bool corner = (m.row == r.firstRow && m.column == r.firstColumn) ||
                                        (m.row == r.lastRow && m.column == r.lastColumn);
                    const bool single = r.firstRow == r.lastRow && r.firstColumn == r.lastColumn;
                    if (!corner ||
                        (!single && inside != (r.lastRow - r.firstRow + 1) * (r.lastColumn - r.firstColumn + 1)))
                        continue;
                    std::vector<int> changed;
                    zemCustomCalcReferenceMove::RewriteReference(validation, y, r, r.firstRow + 3, r.firstColumn + 1,
                                                                 r.lastRow + 3, r.lastColumn + 1, int(k), &marks,
                                                                 &changed);
                    marks[k] = true;
                    for (int j : changed)
                    {
                        marks[size_t(j)] = true;
                        y.references[size_t(j)] = {r.firstRow + 3, r.firstColumn + 1, r.lastRow + 3, r.lastColumn + 1};
                    }
                }
        }
        Move(range.c_str(), 3, 1);
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(sheet.GetCell(10 + i, 6)->text, formulas[size_t(i)].text) << "round " << round;
    }
}

// Many moved cells are found through the records at their new places, few
// through a sorted list; a cell that lands off the sheet has no record
// there. Either way the references follow as they do for a few cells.
TEST_F(ReferenceMove, ManyMovedCellsAndOnesOffTheSheetFollowAsFewDo)
{
    auto name = [](int row, int column) { return zemCustomCalcTestMode::CellName(row, column); };
    for (const int columns : {5, 1000}) // 25 and 5,000 cells moved
    {
        SCOPED_TRACE(columns);
        sheet.Clear();
        for (int row = 994; row < 999; ++row)
            for (int column = 0; column < columns; ++column)
                Put(name(row, column).c_str(), "1");
        // The last row moves off the sheet: what reads it stays as it is.
        const wxString offSheet = name(998, columns - 1);
        Put("A1", "=A995+" + offSheet + "+SUM(A995:B996)");
        Put("B1", "=" + name(996, columns - 1) + "*2");
        Move(("A995:" + offSheet).c_str(), 2, 0);
        EXPECT_EQ(Text("A1"), "=A997+" + offSheet + "+SUM(A997:B998)");
        EXPECT_EQ(Text("B1"), "=" + name(998, columns - 1) + "*2");
        EXPECT_EQ(Text("A997"), "1");
        EXPECT_EQ(Text("A995"), "");
    }
}

// The commands re-check only the moved records named as refreshed, so the
// list must name exactly those whose texts changed, in order and once each,
// for few moved cells as for many (a formula rewritten twice included).
TEST_F(ReferenceMove, RefreshedRecordsAreTheMovedOnesWhoseTextsChanged)
{
    for (const int columns : {4, 1000}) // 20 and 5,000 cells moved
    {
        SCOPED_TRACE(columns);
        sheet.Clear();
        for (int row = 1; row < 6; ++row)
            for (int column = 0; column < columns; ++column)
                Put(zemCustomCalcTestMode::CellName(row, column).c_str(), "1");
        Put("A2", "=B2+C2");      // moves, both references follow
        Put("B2", "=A20*2");      // moves, reads a cell that stays
        Put("C2", "=SUM(A2:B2)"); // moves, the range follows
        Put("A20", "=D2");        // stays, its reference follows
        const std::string last = zemCustomCalcTestMode::CellName(5, columns - 1).ToStdString();
        Move(("A2:" + last).c_str(), 3, 0);
        std::vector<uint32_t> changed;
        for (size_t i = 0; i < moved.size(); ++i)
            if (undo.after[i].text != moved[i].text)
                changed.push_back(uint32_t(i));
        EXPECT_EQ(refreshed, changed);
        EXPECT_EQ(refreshed, (std::vector<uint32_t>{0, 2}));
        EXPECT_EQ(Text("A5"), "=B5+C5");
        EXPECT_EQ(Text("B5"), "=A20*2");
        EXPECT_EQ(Text("C5"), "=SUM(A5:B5)");
        EXPECT_EQ(Text("A20"), "=D5");
    }
}
