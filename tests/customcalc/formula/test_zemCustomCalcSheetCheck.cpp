// The sheet's two checks run on a worker over copies give the sheet and its
// engine exactly what the same check run on them gives; a stopped one
// gives nothing and leaves both as they were.
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "customcalc/formula/zemCustomCalcSheetCheck.h"
#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/testmode/zemCustomCalcRun.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcEngine.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "zemCalcSheetCells.h"
#include "zemCalcTestUnit.h"
#include "zemRunningCallback.h"

// Named: the helpers share a unit with other files' unnamed ones.
namespace zemSheetCheckTest
{
// A sheet with its test mode and checker, as the page holds them.
struct Sheet
{
    // The owner is built first and the references are then bound to the parts it returns. Members
    // are initialised in declaration order, so owner must stay declared above the three
    // references.
    explicit Sheet(zemFlowComputer* unit)
        : owner(unit), sheet(owner.Sheet()), engine(owner.TestMode()), validation(owner.Validation())
    {
    }
    // Copying this struct would leave the copy's references pointing into the first one's owner,
    // so it is passed by reference.
    zemCustomCalcEngine owner;
    zemCustomCalcSheet& sheet;
    zemCustomCalcTestMode& engine;
    zemCustomCalcValidation& validation;
};

// Everything a check reads or writes, as text: each record, the compiled
// list with its dependencies, the errors, the emulated ids and alarms, the
// generator's next number and the regenerate flag.
std::vector<wxString> State(Sheet& s)
{
    // One line per item, in the lists' own order, so two states are equal only if the order of the
    // compiled cells agrees too, and a mismatch prints readable lines.
    std::vector<wxString> out;
    for (size_t i = 0; i < s.sheet.GetUsedCount(); ++i)
    {
        const zemCustomCalcCell& c = s.sheet.GetUsedCell(i);
        // The cell's text is joined on after formatting, so a percent sign in a formula is never
        // read as a conversion.
        out.push_back(wxString::Format("cell %d,%d k%u s%u c%d i%u r%zu:", c.row, c.column, c.kind, c.status,
                                       int(c.inCompiledList), c.compiledIndex, c.references.size()) +
                      c.text);
    }
    const auto& compiled = s.engine.GetCompiledCells();
    for (size_t k = 0; k < compiled.size(); ++k)
    {
        wxString line = wxString::Format("entry %d,%d:", compiled[k].row, compiled[k].column) + compiled[k].text;
        // Statements and dependency lists share the index of the compiled list. The size tests
        // here and below let a state be taken when either list is shorter than the compiled one.
        if (k < s.engine.GetStatements().size())
            line += " => " + s.engine.GetStatements()[k];
        if (k < s.engine.GetDependencyLists().size())
            for (uint32_t d : s.engine.GetDependencyLists()[k])
                line += wxString::Format(" %u", d);
        out.push_back(line);
    }
    for (const auto& e : s.engine.GetCellErrors())
        out.push_back("error " + e.cellName + ": " + e.message);
    for (const zemCustomCalcEmuId& id : s.engine.EmulatedIds())
        out.push_back(wxString::Format("id %u.%u x%u", id.idNumber, id.element, id.referenceCount));
    for (const zemCustomCalcEmuAlarm& a : s.engine.EmulatedAlarms())
        out.push_back(wxString::Format("alarm %u %x x%u", a.idNumber, a.mask, a.referenceCount));
    // Without this line, a check that gave the same cells but left another seed or flag behind
    // would still compare as equal.
    out.push_back(wxString::Format("seed %u stale %d", s.engine.Generator().GetSeed(), int(s.engine.IsCodeStale())));
    return out;
}

// Flattens an outcome to strings so that a single EXPECT_EQ compares the flags and the whole
// program text. A field added to the outcome goes unchecked until it is added here.
std::vector<wxString> Outcome(const zemCustomCalcCheckOutcome& o)
{
    return {wxString::Format("cells %d references %d compiled %d loads %d stopped %d", int(o.cellsPassed),
                             int(o.referencesPassed), int(o.compiled), int(o.programLoads), int(o.stopped)),
            o.program};
}

class zemCustomCalcSheetCheckTest : public testing::Test
{
protected:
    // The cells loaded and compiled as a shown sheet has them, the engine's
    // lists holding an id no formula reads any more.
    void Fill(Sheet& s, const std::vector<zemCustomCalcCell>& cells)
    {
        for (const zemCustomCalcCell& cell : cells)
            s.sheet.PutCell(cell);
        // The id goes in before the compile, with a count of 1 although no cell names it. State
        // lists the ids with their counts, so a check that treats such a leftover differently on
        // the worker shows up.
        zemCustomCalcEmuId unused;
        unused.idNumber = 2;
        unused.referenceCount = 1;
        s.engine.EmulatedIds().push_back(unused);
        s.engine.CompileAllCells();
    }
    // GoogleTest builds a new fixture for each test, but the passes of a loop inside one test
    // share this unit and host. That is why the last entry of the host's errors is read after a
    // run.
    zemCalcTestUnit unit;
    zemRunningCallback host;
};

// Runs four sheets through both kinds of check. Two equal sheets are made each time: one is
// checked directly, the other through the thread, and then outcomes and states must agree.
TEST_F(zemCustomCalcSheetCheckTest, OnCopies_TheSheetAndEngineTakeWhatTheCheckOnThemGives)
{
    // The cells form a chain over both rows: A1 feeds B1, C1 sums the two and B2 doubles C1. A2
    // adds an alarm, so ids, alarms and dependencies all have something to compare.
    const std::vector<zemCustomCalcCell> valid = {
        zemNumberCell(0, 0, "5"), zemInputFormulaCell(0, 1, "=GETIDVAL(id_tpv_cycle_time)+A1"),
        zemTypedSheetCell(0, 2, "=SUM(A1:B1)"), zemTypedSheetCell(1, 0, "=ISALARMSET(id_calc_alarm, \"Hi flow\")"),
        zemTypedSheetCell(1, 1, "=C1*2")};
    // Each variant adds one cell at A3 to the valid sheet, so a changed result can only come from
    // that cell.
    std::vector<zemCustomCalcCell> badCell = valid, badReference = valid, brokenStatement = valid;
    badCell.push_back(zemTypedSheetCell(2, 0, "=A1*"));
    badReference.push_back(zemTypedSheetCell(2, 0, "=Z99+1"));
    brokenStatement.push_back(zemTypedSheetCell(2, 0, "=A1*3"));
    const struct
    {
        const char* name;
        const std::vector<zemCustomCalcCell>& cells;
        bool cellsPass, referencesPass, loads;
    } sheets[] = {
        {"valid", valid, true, true, true},
        {"a cell in error", badCell, false, true, false},
        {"a reference to a blank cell", badReference, true, false, false},
        {"a statement that does not load", brokenStatement, true, true, false},
    };
    // The hook spoils only the statement made from "=A1*3". The formula itself stays correct, so
    // both checks pass and the failure appears first when the program is loaded.
    zemCustomCalcStatementHook before =
        zemSetCustomCalcStatementHook([](const zemCustomCalcCell& cell, wxString& statement) {
            if (cell.text == "=A1*3")
                statement += " end";
        });
    for (const auto& s : sheets)
        for (zemCustomCalcCheckKind kind : {zemCustomCalcCheckKind::VALIDATE, zemCustomCalcCheckKind::STORE})
        {
            SCOPED_TRACE(std::string(s.name) + (kind == zemCustomCalcCheckKind::STORE ? ", store" : ", validate"));
            Sheet here(unit.Get()), there(unit.Get());
            Fill(here, s.cells);
            Fill(there, s.cells);
            // Equal starting points are required here; otherwise the comparison at the end would
            // say nothing about the check.
            ASSERT_EQ(State(here), State(there));
            zemCustomCalcCheckSteps steps;
            const zemCustomCalcCheckOutcome expected = zemCustomCalcCheckSheet(kind, here.owner, steps);
            // For the sheet with a cell in error, validating expects the references to pass, as
            // true && (false || true). Storing expects false, as true && (false || false), since
            // it never gets that far.
            const bool store = kind == zemCustomCalcCheckKind::STORE;
            EXPECT_EQ(s.cellsPass, expected.cellsPassed);
            // The store stops at the first check that fails.
            EXPECT_EQ(s.referencesPass && (s.cellsPass || !store), expected.referencesPassed);
            EXPECT_EQ(s.loads, expected.programLoads);
            // Loading plays no part in this: storing the sheet whose statement does not load still
            // yields a program text, with programLoads false.
            EXPECT_EQ(store && s.cellsPass && s.referencesPass, !expected.program.empty());

            zemCustomCalcCheckThread thread(kind, there.owner, nullptr, -1);
            ASSERT_TRUE(host.RunWithProgress(nullptr, "check", &thread, 0));
            EXPECT_TRUE(thread.HasRun());
            EXPECT_TRUE(thread.HasChecked());
            EXPECT_TRUE(host.errors.back().empty()) << host.errors.back();
            // This call hands the worker's findings to the second sheet, so it has to come before
            // the states are compared.
            ASSERT_TRUE(thread.GiveResults(there.owner));
            EXPECT_EQ(Outcome(expected), Outcome(thread.GetOutcome()));
            EXPECT_EQ(State(here), State(there));
        }
    // The hook outlives the test unless the previous one is put back, and would then alter
    // statements compiled by later tests.
    zemSetCustomCalcStatementHook(std::move(before));
}

TEST_F(zemCustomCalcSheetCheckTest, Stopped_GivesNothingAndLeavesTheSheetAsItWas)
{
    std::vector<zemCustomCalcCell> cells;
    // Makes 800 cells: 40 rows that start with the number 1, where each later cell adds 1 to its
    // left neighbour. D1, for example, holds "=C1+1".
    for (uint16_t row = 0; row < 40; ++row)
        for (uint16_t column = 0; column < 20; ++column)
            cells.push_back(
                column ? zemTypedSheetCell(row, column, "=" + zemCustomCalcTestMode::CellName(row, column - 1) + "+1")
                       : zemNumberCell(row, 0, "1"));
    for (zemCustomCalcCheckKind kind : {zemCustomCalcCheckKind::VALIDATE, zemCustomCalcCheckKind::STORE})
    {
        SCOPED_TRACE(kind == zemCustomCalcCheckKind::STORE ? "store" : "validate");
        Sheet sheet(unit.Get());
        Fill(sheet, cells);
        // Taken after Fill, because compiling already changes what State reports.
        const std::vector<wxString> before = State(sheet);
        zemCustomCalcCheckThread thread(kind, sheet.owner, nullptr, -1);
        host.cancelFirst = true;
        // The return value is not used; the thread itself is asked below how the run ended.
        host.RunWithProgress(nullptr, "check", &thread, 0);
        host.cancelFirst = false;
        // Having run and having checked are separate answers: the thread's work did start and end,
        // but without a finished check to hand over.
        EXPECT_TRUE(thread.HasRun());
        EXPECT_FALSE(thread.HasChecked());
        EXPECT_TRUE(thread.GetOutcome().stopped);
        EXPECT_TRUE(host.AbortedOnce()) << host.Dump();
        EXPECT_FALSE(thread.GiveResults(sheet.owner));
        EXPECT_EQ(before, State(sheet));
    }
}

TEST_F(zemCustomCalcSheetCheckTest, Work_ACellAndEverySixteenCharactersOfItsText)
{
    zemCustomCalcSheet sheet;
    EXPECT_EQ(0u, zemCustomCalcCheckWork(sheet));
    sheet.PutCell(zemNumberCell(0, 0, "5"));                    // 1
    sheet.PutCell(zemTypedSheetCell(0, 1, "=A1+A1+A1+A1+A1+")); // 16 characters: 2
    sheet.PutCell(zemTypedSheetCell(0, 2, wxString('1', 47)));  // 47: 1 + 2
    // The parts are 1 + 2 + 3. The division rounds down: 47 characters hold two full sixteens, and
    // one more character would raise the total to 7.
    EXPECT_EQ(6u, zemCustomCalcCheckWork(sheet));
}
} // namespace zemSheetCheckTest
