// A sheet in emulation mode on a unit the plug-in makes, run by the test
// mode's program: a row inserted above the inputs of formulas leaves every
// value as it was once the sheet is checked again, and one Undo gives the
// sheet back as it was.
#include <map>
#include <utility>

#include <gtest/gtest.h>

#include "customcalc/edit/zemCustomCalcClear.h"
#include "customcalc/edit/zemCustomCalcRowsColumns.h"
#include "customcalc/edit/zemCustomCalcUndo.h"
#include "customcalc/formula/zemCustomCalcLibrary.h"
#include "customcalc/formula/zemCustomCalcRecheck.h"
#include "customcalc/testmode/zemCustomCalcEmuData.h"
#include "zemSheetEditFixture.h"

namespace
{
class EmulatedRows : public zemSheetEditFixture
{
protected:
    EmulatedRows()
    {
        zemResetCCALCState();
        testMode.SetEmuData(&emu);
        sheet.SetCheckInvalidValues(false);
        sheet.SetEmulationMode(true);
    }
    ~EmulatedRows() override { zemResetCCALCState(); }

    // Every compiled cell's value by position.
    std::map<std::pair<int, int>, double> Values()
    {
        std::map<std::pair<int, int>, double> values;
        for (size_t i = 0; i < sheet.GetUsedCount(); ++i)
        {
            const zemCustomCalcCell& cell = sheet.GetUsedCell(i);
            if (cell.status & zemCustomCalcCell::STATUS_COMPILED)
                values[{cell.row, cell.column}] = cell.value;
        }
        return values;
    }

    zemCustomCalcEmuData emu{&testMode};
};
} // namespace

TEST_F(EmulatedRows, InsertedRowAboveTheInputsKeepsEveryValueAndUndoGivesTheSheetBack)
{
    zemMessageAnswers answers(wxOK);
    Put("A2", "=GETIDVAL(id_tpv_cycle_time)");
    Put("A3", "4");
    Put("B5", "=A2*A3");
    Put("C5", "=SUM(A2:A3)+B5");
    Put("D1", "=C5/2");
    ASSERT_TRUE(zemCustomCalcRecheckSheet(sheet, &testMode));
    ASSERT_TRUE(testMode.GetCellErrors().empty()) << testMode.GetCellErrors()[0].message.utf8_string();
    const std::map<std::pair<int, int>, double> before = Values();
    ASSERT_EQ(before.size(), 5u);
    const double id = before.at({1, 0});
    EXPECT_NE(id, zemCustomCalcCell::INVALID_VALUE);
    EXPECT_DOUBLE_EQ(before.at({4, 2}), id + 4 + id * 4);
    const std::string start = StoredForm();

    // A row at the label "2": A2, A3, B5 and C5 move down, D1 stays.
    host.countAnswers = {"1"};
    ASSERT_TRUE(InsertRowsOrColumns(target, 1, -1));
    EXPECT_EQ(host.syncs, 1);
    EXPECT_EQ(Text("D1"), "=C6/2");
    EXPECT_EQ(Text("C6"), "=SUM(A3:A4)+B6");
    std::map<std::pair<int, int>, double> expected;
    for (const auto& [at, value] : before)
        expected[{at.first >= 1 ? at.first + 1 : at.first, at.second}] = value;
    EXPECT_EQ(Values(), expected);
    EXPECT_TRUE(testMode.GetCellErrors().empty());
    EXPECT_TRUE(answers.shown.empty()) << answers.shown[0].utf8_string();

    ASSERT_TRUE(Undo(target));
    EXPECT_EQ(host.syncs, 2);
    EXPECT_EQ(StoredForm(), start);
    EXPECT_EQ(Values(), before);
    EXPECT_TRUE(testMode.GetCellErrors().empty());
}
