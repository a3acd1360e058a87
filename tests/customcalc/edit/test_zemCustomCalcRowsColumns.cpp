#include <gtest/gtest.h>

#include "customcalc/edit/zemCustomCalcRowsColumns.h"
#include "customcalc/edit/zemCustomCalcUndo.h"
#include "zemSheetEditFixture.h"
#include "zemTestSupport.h"

namespace
{
const char kShiftWarning[] = "Warning: Warning: Shifted cells will overwrite one or more immovable Log/RW Buffer "
                             "blocks.\nIf you continue, these Log/RW Buffer blocks will be deleted. Continue?";

class RowsColumns : public zemSheetEditFixture
{
protected:
    bool InsertRows(int row, const char* count)
    {
        host.countAnswers = {count};
        return InsertRowsOrColumns(target, row, -1);
    }
    bool InsertColumns(int column, const char* count)
    {
        host.countAnswers = {count};
        return InsertRowsOrColumns(target, -1, column);
    }
    bool DeleteRows(int row, const char* count)
    {
        host.countAnswers = {count};
        return DeleteRowsOrColumns(target, row, -1);
    }
    // A fresh check of the cell where it stands, as Validate Page makes it:
    // its validation, then, when that passed, its references and circles.
    bool CheckAfresh(zemCustomCalcCell* cell, wxString& message)
    {
        if (!validation.ValidateCell(cell, message))
            return false;
        return testMode.CheckCellReferences({cell});
    }
};
} // namespace

TEST_F(RowsColumns, InsertedRowsMoveCellsAndTheirReferences)
{
    Put("A4", "3");
    Put("A5", "10");
    Put("B1", "=A5+A4");
    const std::string start = StoredForm();
    zemMessageAnswers answers;
    // Two rows at the label "5".
    ASSERT_TRUE(InsertRows(4, "2"));
    EXPECT_EQ(host.questions, std::vector<wxString>{"Insert Rows...|Number to insert:"});
    EXPECT_EQ(Text("A4"), "3");
    EXPECT_EQ(Text("A5"), "");
    EXPECT_EQ(Text("A7"), "10");
    EXPECT_EQ(Text("B1"), "=A7+A4");
    EXPECT_TRUE(answers.shown.empty());
    ASSERT_EQ(sheet.GetUndoEntries().size(), 1u);
    EXPECT_EQ(sheet.GetUndoEntries()[0].kind, uint32_t(zemCustomCalcUndoEntry::KIND_ROWS_OR_COLUMNS));
    const std::string inserted = StoredForm();

    Undo(target);
    EXPECT_EQ(StoredForm(), start);
    Redo(target);
    EXPECT_EQ(StoredForm(), inserted);
}

// Regression: the stock count question opened a text entry dialog of its
// own, which a test could answer only through a dialog hook on a display.
TEST_F(RowsColumns, StockCountQuestionIsPutThroughTheQuestionSeam)
{
    zemCustomCalcSheetQuestions stock;
    target.view = nullptr;
    target.questions = &stock;
    Put("C3", "5");
    zemQuestionRecorder questions;
    questions.Reply("2");
    ASSERT_TRUE(InsertRowsOrColumns(target, -1, 1));
    EXPECT_EQ(Text("E3"), "5");
    EXPECT_FALSE(DeleteRowsOrColumns(target, 0, -1)) << "no reply left: Cancel";
    EXPECT_EQ(Text("E3"), "5");

    EXPECT_EQ(questions.Shown(),
              (std::vector<wxString>{"Insert Columns...|Number to insert:|1", "Delete Rows...|Number to delete:|1"}));
    EXPECT_EQ(questions.Asked().at(0).kind, zemQuestion::TEXT);
}

// Regression: the reference update records a formula once per rewritten
// reference, and undo restored the later copy: =A5+A6 came back as =A6+A6.
TEST_F(RowsColumns, UndoGivesBackAFormulaWithTwoMovedReferences)
{
    Put("A5", "1");
    Put("A6", "2");
    Put("C1", "=A5+A6");
    ASSERT_TRUE(InsertRows(3, "1"));
    EXPECT_EQ(Text("C1"), "=A6+A7");
    Undo(target);
    EXPECT_EQ(Text("C1"), "=A5+A6");
    Redo(target);
    EXPECT_EQ(Text("C1"), "=A6+A7");
}

TEST_F(RowsColumns, ColumnsInsertedThroughALogBlockLeaveItWhereItIs)
{
    const uint32_t block = AddLogBlock(1, 1, 3, 3); // B2:D4
    Put("E2", "7");
    Put("E6", "8");
    ASSERT_TRUE(InsertColumns(2, "2"));
    EXPECT_EQ(host.questions, std::vector<wxString>{"Insert Columns...|Number to insert:"});
    EXPECT_EQ(sheet.LogBlocks()[block].anchorColumn, 1);
    for (int row = 1; row <= 3; ++row)
        for (int column = 1; column <= 3; ++column)
        {
            const zemCustomCalcCell* cell = sheet.GetCell(row, column);
            ASSERT_TRUE(cell);
            EXPECT_EQ(cell->kind, uint32_t(zemCustomCalcCell::KIND_LOG_DATA));
        }
    EXPECT_EQ(Text("G2"), "7");
    EXPECT_EQ(Text("G6"), "8");
    EXPECT_EQ(Text("E2"), "");
}

TEST_F(RowsColumns, RowsAboveABlockMoveItWithItsCells)
{
    const uint32_t block = AddLogBlock(5, 0, 2, 2);
    const std::string start = StoredForm();
    ASSERT_TRUE(InsertRows(2, "3"));
    EXPECT_EQ(sheet.LogBlocks()[block].anchorRow, 8);
    ASSERT_TRUE(sheet.GetCell(8, 0));
    EXPECT_EQ(sheet.GetCell(8, 0)->text, "Time/Date");
    EXPECT_EQ(sheet.GetCell(9, 1)->kind, uint32_t(zemCustomCalcCell::KIND_LOG_DATA));
    EXPECT_EQ(Text("A6"), "");
    Undo(target);
    EXPECT_EQ(sheet.LogBlocks()[block].anchorRow, 5);
    EXPECT_EQ(StoredForm(), start);
}

TEST_F(RowsColumns, DeleteShiftingCellsIntoABlockAsksFirst)
{
    const uint32_t block = AddLogBlock(2, 0, 3, 2); // rows 3..5 of the sheet
    Put("A6", "x");                                 // moves up into the block's last row
    const std::string start = StoredForm();
    {
        zemMessageAnswers answers(wxNO);
        EXPECT_FALSE(DeleteRows(3, "1"));
        EXPECT_EQ(answers.shown, std::vector<wxString>{kShiftWarning});
        EXPECT_EQ(StoredForm(), start);
        EXPECT_TRUE(sheet.GetUndoEntries().empty());
    }
    zemMessageAnswers answers(wxYES);
    ASSERT_TRUE(DeleteRows(3, "1"));
    EXPECT_EQ(answers.shown.size(), 1u);
    EXPECT_EQ(sheet.LogBlocks()[block].deleted, 1);
    for (int row = 2; row <= 4; ++row)
        EXPECT_FALSE(sheet.GetCell(row, 0) && sheet.GetCell(row, 0)->kind == zemCustomCalcCell::KIND_LOG_DATA);
    EXPECT_EQ(Text("A5"), "x");
    const std::string deleted = StoredForm();

    // Undo brings back the deleted cells, the moved ones and the block.
    Undo(target);
    EXPECT_EQ(sheet.LogBlocks()[block].deleted, 0);
    EXPECT_EQ(StoredForm(), start);
    Redo(target);
    EXPECT_EQ(StoredForm(), deleted);
}

TEST_F(RowsColumns, DeleteKeepsAStraddlingBlockWhenNothingShiftsIntoIt)
{
    const uint32_t block = AddLogBlock(2, 0, 3, 2);
    Put("C4", "in the deleted row");
    Put("C9", "moves up");
    zemMessageAnswers answers;
    ASSERT_TRUE(DeleteRows(3, "1"));
    EXPECT_TRUE(answers.shown.empty());
    EXPECT_EQ(sheet.LogBlocks()[block].deleted, 0);
    EXPECT_EQ(sheet.GetCell(3, 0)->kind, uint32_t(zemCustomCalcCell::KIND_LOG_DATA)) << "block cells stay";
    EXPECT_EQ(Text("C4"), "");
    EXPECT_EQ(Text("C8"), "moves up");
}

TEST_F(RowsColumns, DeletingAWholeBlockNeedsNoWarning)
{
    const uint32_t block = AddLogBlock(2, 1, 2, 2);
    const uint32_t below = AddLogBlock(8, 1, 2, 2);
    Put("A10", "=B9");
    zemMessageAnswers answers;
    const std::string start = StoredForm();
    ASSERT_TRUE(DeleteRows(1, "4"));
    EXPECT_TRUE(answers.shown.empty());
    EXPECT_EQ(sheet.LogBlocks()[block].deleted, 1);
    EXPECT_EQ(sheet.LogBlocks()[below].deleted, 0);
    EXPECT_EQ(sheet.LogBlocks()[below].anchorRow, 4);
    EXPECT_EQ(sheet.GetCell(4, 1)->text, "Time/Date");
    EXPECT_EQ(Text("A6"), "=B5");
    Undo(target);
    EXPECT_EQ(StoredForm(), start);
    EXPECT_EQ(sheet.LogBlocks()[below].anchorRow, 8);
}

TEST_F(RowsColumns, CountsThatCannotWorkChangeNothing)
{
    Put("A999", "12");
    Put("B1", "=A999");
    const std::string start = StoredForm();
    struct Case
    {
        bool insert;
        const char* answer;
        const char* message; // empty: no message
    };
    const Case cases[] = {
        {true, "<cancel>", ""},
        {true, "abc", "Invalid number entered. Insert cancelled."},
        {true, "2.5", "Invalid number entered. Insert cancelled."},
        {true, "0", "Invalid number entered. Insert cancelled."},
        {true, "-3", "Invalid number entered. Insert cancelled."},
        // Row 999 of the sheet would move past the last row.
        {true, "2", "Invalid number entered. Insert cancelled."},
        {true, "99999999999999999999", "Invalid number entered. Insert cancelled."},
        {false, "<cancel>", ""},
        {false, "x1", "Invalid number entered. Delete cancelled."},
        {false, "0", "Invalid number entered. Delete cancelled."},
    };
    for (const Case& c : cases)
    {
        zemMessageAnswers answers;
        host.countAnswers = {c.answer};
        const bool changed = c.insert ? InsertRowsOrColumns(target, 0, -1) : DeleteRowsOrColumns(target, 0, -1);
        EXPECT_FALSE(changed) << c.answer;
        // The box has the standard caption.
        if (*c.message)
        {
            ASSERT_EQ(answers.shown.size(), 1u) << c.answer;
            EXPECT_EQ(answers.shown[0].AfterFirst(':'), wxString(" ") + c.message) << c.answer;
        }
        else
            EXPECT_TRUE(answers.shown.empty()) << c.answer;
        EXPECT_EQ(StoredForm(), start) << c.answer;
        EXPECT_TRUE(sheet.GetUndoEntries().empty()) << c.answer;
    }
    EXPECT_EQ(host.questions.back(), "Delete Rows...|Number to delete:");
    // One row still fits.
    EXPECT_TRUE(InsertRows(0, "1"));
    EXPECT_EQ(Text("A1000"), "12");
    EXPECT_EQ(Text("B2"), "=A1000");
}

// Regression: empty records beside a block that stays were moved into it,
// so two records named one position and undo lost the block's cells.
TEST_F(RowsColumns, EmptyRecordsNeverMoveIntoABlockThatStays)
{
    const uint32_t block = AddLogBlock(1, 0, 3, 4); // A2:D4
    sheet.CreateCell(1, 4);                         // E2, an empty record
    Put("F3", "9");
    const std::string start = StoredForm();
    host.countAnswers = {"1"};
    zemMessageAnswers answers;
    ASSERT_TRUE(DeleteRowsOrColumns(target, -1, 0));
    EXPECT_TRUE(answers.shown.empty());
    EXPECT_EQ(sheet.LogBlocks()[block].deleted, 0);
    ASSERT_TRUE(sheet.GetCell(1, 3));
    EXPECT_EQ(sheet.GetCell(1, 3)->kind, uint32_t(zemCustomCalcCell::KIND_LOG_DATA));
    EXPECT_EQ(Text("E3"), "9");
    size_t atD2 = 0;
    for (size_t i = 0; i < sheet.GetUsedCount(); ++i)
        atD2 += sheet.GetUsedCell(i).row == 1 && sheet.GetUsedCell(i).column == 3;
    EXPECT_EQ(atD2, 1u);
    Undo(target);
    EXPECT_EQ(StoredForm(), start);
}

// Each cell is checked once, at its new place; a formula whose references
// were rewritten afterwards ends as a fresh check of its new text would
// leave it (its references and circles too), also when the rewrite makes or
// mends a self reference.
TEST_F(RowsColumns, RewrittenFormulasEndAsAFreshCheckLeavesThem)
{
    const struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, const char*>> cells;
        const char* at; // the formula after one row inserted at row 5
        const char* text;
        bool valid;
    } cases[] = {
        {"a self reference moves with its cell", {{"A5", "=A5+1"}}, "A6", "=A6+1", false},
        {"the move names the cell itself until the rewrite", {{"A6", "=A7"}, {"A7", "=1"}}, "A7", "=A8", true},
        {"an unmoved formula rewritten", {{"A2", "=A5*2"}, {"A5", "=1"}}, "A2", "=A6*2", true},
        // The rows INTPOL reads beside its range follow the range: they kept
        // their old places.
        {"the cells a call reads beside its range",
         {{"A2", "=INTPOL(1.5, D5:D6, E)"}, {"D5", "1"}, {"D6", "2"}},
         "A2",
         "=INTPOL(1.5, D6:D7, E)",
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        sheet.Clear();
        for (const auto& [name, text] : c.cells)
            Put(name, text);
        ASSERT_TRUE(InsertRows(4, "1"));
        const auto [row, column] = At(c.at);
        zemCustomCalcCell* cell = sheet.GetCell(row, column);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->text, c.text);
        const zemCustomCalcCell left = *cell;
        wxString message;
        EXPECT_EQ(CheckAfresh(cell, message), c.valid) << message;
        EXPECT_EQ(left.status, cell->status);
        EXPECT_EQ(left.kind, cell->kind);
        EXPECT_EQ(left.references.size(), cell->references.size());
        EXPECT_EQ(left.impliedReferences, cell->impliedReferences);
        for (size_t k = 0; k < cell->references.size() && k < left.references.size(); ++k)
            EXPECT_TRUE(left.references[k] == cell->references[k]) << k;
    }
}

// A written formula waits for its check with the reference list its record
// brought along (a paste's or an undo's copy): rows inserted or deleted
// read what its text names, and leave it as a fresh check does.
TEST_F(RowsColumns, AFormulaWaitingForItsCheckFollowsWhatItsTextNames)
{
    for (const bool insert : {true, false})
    {
        SCOPED_TRACE(insert ? "insert" : "delete");
        sheet.Clear();
        Put("A9", "1");
        Put("A10", "2");
        zemCustomCalcCell* formula = Put("B2", "=A1");
        formula->text = "=A10";
        formula->status = 0;
        ASSERT_TRUE(insert ? InsertRows(4, "1") : DeleteRows(4, "1"));
        zemCustomCalcCell* cell = sheet.GetCell(1, 1);
        ASSERT_NE(nullptr, cell);
        EXPECT_EQ(insert ? "=A11" : "=A9", cell->text);
        const zemCustomCalcCell left = *cell;
        wxString message;
        EXPECT_TRUE(CheckAfresh(cell, message)) << message;
        EXPECT_EQ(cell->status, left.status);
        ASSERT_EQ(1u, left.references.size());
        EXPECT_TRUE(cell->references[0] == left.references[0]);
    }
}

// Many moved cells go through a table of every sheet position and one mark
// per position for the undo lists, a few through sorted lists: both ways
// rewrite, undo and redo alike. B1 names one moved cell twice, so the undo
// lists hold two copies of it, of which undo takes the first and redo the last.
TEST_F(RowsColumns, ManyMovedCellsFollowAsFewDo)
{
    for (const int rows : {1, 100}) // 50 and 5,000 numbers moved
    {
        SCOPED_TRACE(rows);
        sheet.Clear();
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < 50; ++c)
            {
                zemCustomCalcCell* cell = sheet.CreateCell(10 + r, c);
                cell->text = "1";
                wxString message;
                validation.ValidateCell(cell, message);
            }
        Put("A1", "=A11+" + zemCustomCalcTestMode::CellName(10 + rows - 1, 49) + "+SUM(B11:C11)");
        Put("B1", "=A11*A11");
        const std::string start = StoredForm();
        ASSERT_TRUE(InsertRows(10, "1"));
        EXPECT_EQ(Text("A1"), "=A12+" + zemCustomCalcTestMode::CellName(10 + rows, 49) + "+SUM(B12:C12)");
        EXPECT_EQ(Text("B1"), "=A12*A12");
        EXPECT_EQ(Text("A11"), "");
        EXPECT_EQ(Text("AX12"), "1");
        const std::string inserted = StoredForm();
        Undo(target);
        EXPECT_EQ(StoredForm(), start);
        Redo(target);
        EXPECT_EQ(StoredForm(), inserted);
    }
}

// The entry's copies at the new places are the records as the command
// wrote them: a rewritten formula as its rewrite left it (checked at its new
// place), any other moved cell as it was moved, before that check (so a mark
// the check would clear stays), every field alike.
TEST_F(RowsColumns, EntryHoldsEachCellAsTheCommandWroteIt)
{
    const struct Case
    {
        const char* name;
        bool insert;
        int row;
        int by; // rows the cells below move
        std::vector<std::pair<const char*, const char*>> cells;
        std::vector<std::pair<const char*, const char*>> texts; // afterwards
    } cases[] = {
        {"one row inserted above",
         true,
         4,
         1,
         {{"A5", "=1"}, {"A6", "=A5+2"}, {"A7", "7"}, {"A2", "=A6*2"}},
         {{"A7", "=A6+2"}, {"A2", "=A7*2"}}},
        {"an empty row deleted above",
         false,
         2,
         -1,
         {{"A4", "=1"}, {"A6", "=A4+2"}, {"A7", "7"}, {"A2", "=A6*2"}},
         {{"A5", "=A3+2"}, {"A2", "=A5*2"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        sheet.Clear();
        for (const auto& [name, text] : c.cells)
            Put(name, text);
        std::vector<zemCustomCalcCell> was;
        for (size_t i = 0; i < sheet.GetUsedCount(); ++i)
        {
            zemCustomCalcCell& cell = sheet.GetUsedCell(i);
            cell.status |= zemCustomCalcCell::STATUS_COMPILED;
            cell.compiledIndex = uint32_t(10 + i);
            cell.inCompiledList = true;
            cell.value = 100.0 + double(i);
            was.push_back(cell);
        }
        ASSERT_TRUE(c.insert ? InsertRows(c.row, "1") : DeleteRows(c.row, "1"));
        for (const auto& [name, text] : c.texts)
            EXPECT_EQ(Text(name), text) << name;
        ASSERT_EQ(sheet.GetUndoEntries().size(), 1u);
        const zemCustomCalcUndoEntry& entry = sheet.GetUndoEntries()[0];
        ASSERT_EQ(entry.after.size(), was.size());
        for (const zemCustomCalcCell& old : was)
        {
            const int row = old.row >= c.row ? old.row + c.by : old.row;
            SCOPED_TRACE(zemCustomCalcTestMode::CellName(row, old.column));
            const zemCustomCalcCell* now = sheet.GetCell(row, old.column);
            ASSERT_NE(now, nullptr);
            zemCustomCalcCell expected = old;
            expected.row = uint16_t(row);
            if (now->text != old.text)
                expected = *now;
            const auto copy = std::find_if(entry.after.begin(), entry.after.end(), [&](const zemCustomCalcCell& a) {
                return a.row == row && a.column == old.column;
            });
            ASSERT_NE(copy, entry.after.end());
            EXPECT_TRUE(*copy == expected);
            EXPECT_EQ(copy->status, expected.status);
            EXPECT_EQ(copy->references.size(), expected.references.size());
            for (size_t k = 0; k < copy->references.size() && k < expected.references.size(); ++k)
                EXPECT_TRUE(copy->references[k] == expected.references[k]) << k;
            EXPECT_EQ(copy->compiledIndex, expected.compiledIndex);
            EXPECT_EQ(copy->inCompiledList, expected.inCompiledList);
            EXPECT_EQ(copy->value, old.value);
            EXPECT_EQ(copy->usesCellVal, expected.usesCellVal);
        }
    }
}
