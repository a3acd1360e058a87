// Random sequences of the sheet's editing commands on a seeded random sheet
// are undone to the start and redone to the end; every step must give back
// exactly the stored form the sheet had at that point of the history.
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "customcalc/zemCustomCalcEdits.h"
#include "customcalc/zemCustomCalcUndo.h"
#include "zemSheetEditFixture.h"

namespace
{
constexpr int AREA = 14; // rows and columns the random cells use

// Every draw goes through the one generator, so adding, removing or reordering a Random call
// changes the sheet and all commands that follow for a given seed.
class UndoProperty : public zemSheetEditFixture
{
protected:
    // Both bounds are included: Random(0, 3) has four outcomes.
    int Random(int low, int high) { return std::uniform_int_distribution<int>(low, high)(generator); }

    // One draw in four is absolute, one is a range and two are plain, such as $C$5, C5:A2 and C5.
    // The corners of a range are drawn independently, so the second may lie above or left of the
    // first.
    wxString RandomReference()
    {
        const wxString column = zemCustomCalcTestMode::ColumnLabel(Random(0, AREA - 1));
        // Labels count rows from 1 while cell indices start at 0, so 1 to 14 names the rows with
        // indices 0 to 13.
        const wxString row = wxString::Format("%d", Random(1, AREA));
        switch (Random(0, 3))
        {
        case 0:
            return "$" + column + "$" + row;
        case 1:
            return column + row + ":" + zemCustomCalcTestMode::ColumnLabel(Random(0, AREA - 1)) +
                   wxString::Format("%d", Random(1, AREA));
        default:
            return column + row;
        }
    }
    wxString RandomText()
    {
        switch (Random(0, 5))
        {
        case 0:
            return wxString::Format("%d", Random(-50, 50));
        case 1:
            return "label " + wxString::Format("%d", Random(0, 9));
        case 2:
            return "";
        case 3:
            return "=SUM(" + RandomReference() + ")";
        default:
            return "=" + RandomReference() + "+" + RandomReference() + "*2";
        }
    }

    // Cells, two Log Data blocks and some sizes.
    void MakeSheet()
    {
        // 98 draws over 196 positions; a position can be drawn twice, so fewer than 98 cells may
        // result.
        for (int i = 0; i < AREA * AREA / 2; ++i)
        {
            const int row = Random(0, AREA - 1), column = Random(0, AREA - 1);
            zemCustomCalcCell* cell = sheet.CreateCell(row, column);
            cell->text = RandomText();
            cell->formatFlags = uint8_t(Random(0, 1) ? 0x05 : 0x4F);
        }
        AddLogBlock(Random(AREA, AREA + 3), Random(0, 4), 3, 2);
        AddLogBlock(Random(0, 3), Random(AREA, AREA + 3), 2, 3);
        // Validation waits until all texts are in place, since a formula may refer to a cell made
        // after it. The message is dropped: a random formula that does not validate stays in the
        // sheet.
        for (size_t i = 0; i < sheet.GetUsedCount(); ++i)
        {
            wxString message;
            validation.ValidateCell(&sheet.GetUsedCell(i), message);
        }
        for (int i = 0; i < 5; ++i)
        {
            sheet.ColumnWidths()[size_t(Random(0, AREA))] = uint32_t(Random(20, 150));
            sheet.RowHeights()[size_t(Random(0, AREA))] = uint32_t(Random(15, 60));
        }
    }

    // The commands built so far, each picked with its arguments at random.
    void RandomCommand()
    {
        // Indices up to 18 reach beyond the random cells, so commands also meet empty positions
        // and the Log Data blocks.
        const int row = Random(0, AREA + 4), column = Random(0, AREA + 4);
        switch (Random(0, 3))
        {
        case 0:
        case 1: {
            const zemCustomCalcCell* cell = sheet.GetCell(row, column);
            const wxString before = cell ? cell->text : wxString();
            // Access cells are not edited in place.
            if (cell && cell->kind >= zemCustomCalcCell::KIND_LOG_DATA)
                return;
            // One edit in six commits the text the cell already has, to exercise a command that
            // may record nothing.
            CommitCellEdit(target, row, column, EscapeCellText(Random(0, 5) ? RandomText() : before), before);
            break;
        }
        case 2:
            CommitColumnWidth(target, column, Random(20, 150));
            break;
        default:
            CommitRowHeight(target, row, Random(15, 60));
            break;
        }
    }

    std::mt19937 generator;
};
} // namespace

TEST_F(UndoProperty, UndoToTheStartAndRedoToTheEndGiveBackEveryStoredForm)
{
    for (unsigned seed = 1; seed <= 6; ++seed)
    {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        // All seeds share one fixture, so cells and sizes of the previous round must go before the
        // next sheet is built.
        sheet.Clear();
        sheet.ColumnWidths().assign(sheet.ColumnWidths().size(), 0);
        sheet.RowHeights().assign(sheet.RowHeights().size(), 0);
        generator.seed(seed);
        MakeSheet();
        // forms[k]: the stored form with k entries in effect.
        std::vector<std::string> forms{StoredForm()};
        for (int step = 0; step < 40; ++step)
        {
            const size_t entries = sheet.GetUndoEntries().size();
            RandomCommand();
            const std::string now = StoredForm();
            if (sheet.GetUndoEntries().size() == entries)
                ASSERT_EQ(now, forms.back()) << "a command that records nothing changes nothing (step " << step << ")";
            else
            {
                ASSERT_EQ(sheet.GetUndoEntries().size(), entries + 1) << "one entry per command";
                forms.push_back(now);
            }
        }
        // With 30 entries forms holds 31 items: k runs from 30 to 1 and the undos are compared
        // with forms[29] down to forms[0].
        for (size_t k = forms.size() - 1; k > 0; --k)
        {
            ASSERT_TRUE(Undo(target));
            ASSERT_EQ(StoredForm(), forms[k - 1]) << "undo to " << k - 1;
        }
        // The history must now be used up, which also requires that MakeSheet left no entry of its
        // own.
        EXPECT_FALSE(Undo(target));
        for (size_t k = 1; k < forms.size(); ++k)
        {
            ASSERT_TRUE(Redo(target));
            ASSERT_EQ(StoredForm(), forms[k]) << "redo to " << k;
        }
        EXPECT_FALSE(Redo(target));
    }
}
