/*
 * Compares what CheckText, Program and ProgramForUnit return with the sheet in edit mode and in
 * test mode, and checks that they leave no trace. A helper sheet compiles three linked formulas,
 * the test records the compiled texts and the error count, makes the calls, and looks at the same
 * state again. The results of both modes are kept side by side and compared at the end.
 */
#include <gtest/gtest.h>

#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcEngine.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "zemCalcTestUnit.h"
#include "zemSheetCompile.h"

namespace
{
struct Sheet
{
    Sheet()
    {
        // The formulas are linked: A2 reads A1 and the id, and A3 writes A2 into that same id, so
        // the program has one emulated id, not two.
        Put(0, 0, "=2");
        Put(1, 0, "=A1 * 3 + GETIDVAL(id_tpv_cycle_time)");
        Put(2, 0, "SETIDVAL(id_tpv_cycle_time, A2)");
        EXPECT_TRUE(zemCompileSheet(engine.Sheet(), engine.TestMode()));
    }
    void Put(int row, int column, const char* text)
    {
        zemCustomCalcCell* cell = engine.Sheet().CreateCell(row, column);
        // ASSERT returns from Put alone; the constructor goes on with the next cell.
        ASSERT_NE(nullptr, cell);
        cell->text = text;
    }
    zemCalcTestUnit unit;
    // Built from the unit, so it stays declared after it and is destroyed first.
    zemCustomCalcEngine engine{unit.Get()};
};

// Joins cells and statements in one list, so a single comparison notices a change in either.
std::vector<wxString> CompiledTexts(const zemCustomCalcTestMode& testMode)
{
    std::vector<wxString> texts;
    for (const zemCustomCalcCell& cell : testMode.GetCompiledCells())
        texts.push_back(cell.text);
    for (const wxString& statement : testMode.GetStatements())
        texts.push_back(statement);
    return texts;
}
} // namespace

// The engine's operations were reached by switching the sheet into or out of
// test mode around a call. Each now gives the same in both modes and leaves
// the mode, the compiled program and the error list as they were.
TEST(zemCustomCalcEngine, EachOperationGivesTheSameInEitherModeAndLeavesTheModeAlone)
{
    struct Seen
    {
        wxString checkGood, checkBad, program, unitProgram;
    };
    Seen seen[2];
    for (const bool emulation : {false, true})
    {
        SCOPED_TRACE(emulation ? "test mode" : "edit mode");
        Sheet s;
        zemCustomCalcSheet& sheet = s.engine.Sheet();
        zemCustomCalcTestMode& testMode = s.engine.TestMode();
        sheet.SetEmulationMode(emulation);
        const std::vector<wxString> compiled = CompiledTexts(testMode);
        // Without this, two empty lists would compare equal below and a sheet that never compiled
        // would pass.
        ASSERT_EQ(6u, compiled.size()) << "three formulas and their statements";
        const size_t errors = testMode.GetCellErrors().size();
        // The bool is the index: 0 holds edit mode, 1 test mode.
        Seen& now = seen[emulation];

        // A text typed over A2, checked without entering the program.
        now.checkGood = s.engine.CheckText(*sheet.GetCell(1, 0), "=A1 + 1");
        now.checkBad = s.engine.CheckText(*sheet.GetCell(1, 0), "=A1 +");
        EXPECT_EQ(emulation, sheet.IsEmulationMode());
        EXPECT_EQ(compiled, CompiledTexts(testMode));
        EXPECT_EQ(errors, testMode.GetCellErrors().size());
        EXPECT_EQ("=A1 * 3 + GETIDVAL(id_tpv_cycle_time)", sheet.GetCell(1, 0)->text);

        now.program = s.engine.Program();
        now.unitProgram = s.engine.ProgramForUnit();
        EXPECT_EQ(emulation, sheet.IsEmulationMode());
        EXPECT_FALSE(now.program.empty());
        EXPECT_NE(wxNOT_FOUND, now.unitProgram.Find("do_main_processing"));
        EXPECT_EQ(1u, testMode.EmulatedIds().size()) << "the one id the program reads";
    }
    EXPECT_EQ(seen[0].checkGood, seen[1].checkGood);
    EXPECT_EQ(seen[0].checkBad, seen[1].checkBad);
    // The equalities above would also hold for a check that answers the same to everything; this
    // rules that out.
    EXPECT_NE(seen[0].checkGood, seen[0].checkBad);
    EXPECT_EQ(seen[0].program, seen[1].program);
    EXPECT_EQ(seen[0].unitProgram, seen[1].unitProgram);
}
