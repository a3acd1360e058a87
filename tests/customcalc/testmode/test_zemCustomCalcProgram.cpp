/*
 * Builds small spreadsheets, compiles them, and checks the Lua program made from them in two ways:
 * its exact text and the values it leaves in the cells when run. A test fills cells with Put,
 * Build compiles them and returns the program, Compiles has luac5.1 parse it, and RunScript
 * computes the cell values. Expected text comes from Frame, which wraps statements in the fixed
 * parts of a program. For larger random sheets, PlainPasses works out the statement order by a
 * slow, simple method that the real builder must match. Cells must be in place before Build, since
 * a formula's slot numbers and order depend on the whole list.
 */
#include <algorithm>
#include <cstdlib>
#include <random>

#include <gtest/gtest.h>

#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/testmode/zemCustomCalcRun.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "zemCalcTestUnit.h"
#include "zemSheetCompile.h"
#include "zemTestSupport.h"

namespace
{
// Opens do_init and is left open: Frame appends the init statements and the closing end. The three
// locals are those of kLocals, so each of the three functions starts with the same names.
const char kFrameHead[] = "local function do_init()\n"
                          "  local cc_tab = gl_cc_tab\n"
                          "  local cc_idval = gl_ccidval\n"
                          "  local cc_alarmval = gl_ccalarmval\n";
const char kLocals[] = "  local cc_tab = gl_cc_tab\n"
                       "  local cc_idval = gl_ccidval\n"
                       "  local cc_alarmval = gl_ccalarmval\n";
// The calls fix the run order: init values first, then computed cells, then outputs that read
// them. The mix of tabs and spaces matters, because tests compare the program character by
// character.
const char kEntry[] = "\nfunction _lua_entry()\n"
                      "\tdo_init()\n"
                      "\tdo_main_processing()\n"
                      "\tdo_outputs()\n"
                      "  collectgarbage(\"collect\")\n"
                      "end\n\n";

// Each argument is a run of finished lines, indented and ending in a newline, because "end" is
// appended directly after it. An empty argument gives a function holding just its locals, which is
// what a blank sheet produces.
wxString Frame(const wxString& init, const wxString& main, const wxString& outputs)
{
    return wxString(kFrameHead) + init + "end\n\n" + "local function do_main_processing()\n" + kLocals + main +
           "end\n" + "\nlocal function do_outputs()\n" + kLocals + outputs + "end\n" + kEntry;
}

// A sheet compiled along the script compile thread's path.
class Program : public testing::Test
{
protected:
    // Connects the objects before any cell is compiled. Emulation mode has to be on, as
    // BuildScript leaves its output string alone without it. The check for invalid values starts
    // off, and tests that need both settings switch it themselves.
    Program()
    {
        validation.SetUnit(unit.Get());
        testMode.SetUnit(unit.Get());
        testMode.SetValidation(&validation);
        sheet.SetCheckInvalidValues(false);
        sheet.SetEmulationMode(true);
    }
    // Row and column count from 0, row first, so Put(0, 1, ...) is B1 and Put(3, 1, ...) is B4.
    // This stores text only; nothing is parsed until Build. The order of first Put calls matters,
    // since it decides each cell's cc_tab number.
    void Put(int row, int column, const wxString& text) { sheet.CreateCell(row, column)->text = text; }
    // Validation, compiling, statements, reference checks, the program.
    wxString Build()
    {
        zemCompileSheet(sheet, testMode);
        // A marker that no program equals, so a test can tell a BuildScript that wrote nothing
        // from one that wrote an empty text.
        wxString text = "untouched";
        testMode.BuildScript(&text);
        return text;
    }
    // luac5.1 accepts the text (the interpreter the unit runs).
    static bool Compiles(const wxString& text, wxString* output = nullptr)
    {
        zemTempDir dir;
        const wxString path = dir.File("sheet.lua");
        // The buffer is named so that its bytes stay alive while the vector copies them; the file
        // is written as UTF-8 whatever wxString uses inside.
        const wxScopedCharBuffer bytes = text.utf8_str();
        zemWriteBytes(path, std::vector<unsigned char>(bytes.data(), bytes.data() + bytes.length()));
        const wxString log = dir.File("luac.txt");
        // With -p luac only parses and writes no bytecode. Both output streams go to the log so
        // that the syntax error can be shown, and the quotes keep a path with spaces in one piece.
        const std::string command = "luac5.1 -p '" + path.ToStdString() + "' >'" + log.ToStdString() + "' 2>&1";
        // Zero means the text was accepted. A machine without luac5.1 also gives a nonzero status,
        // so the test then fails instead of passing unnoticed.
        const bool ok = std::system(command.c_str()) == 0;
        if (output)
        {
            const std::vector<unsigned char> got = zemReadBytes(log);
            *output = wxString::FromUTF8(reinterpret_cast<const char*>(got.data()), got.size());
        }
        return ok;
    }

    // The declaration order is needed: testMode is built from the sheet's address and validation
    // from testMode's, and destruction runs the other way round.
    zemCalcTestUnit unit;
    zemCustomCalcSheet sheet;
    zemCustomCalcTestMode testMode{&sheet};
    zemCustomCalcValidation validation{&testMode};
};
} // namespace

TEST_F(Program, EmptySheet_TheFrameAlone)
{
    const wxString text = Build();
    EXPECT_EQ(text, Frame("", "", ""));
    EXPECT_TRUE(Compiles(text));
}

TEST_F(Program, OutOfEmulationMode_TextUntouched)
{
    Put(0, 0, "5");
    sheet.SetEmulationMode(false);
    EXPECT_EQ(Build(), "untouched");
}

TEST_F(Program, Order_InitMainOutputsAndCellValLast)
{
    Put(0, 0, "5");                                 // A1 -> cc_tab[1], no dependencies
    Put(0, 1, "=A1 * 2");                           // B1 -> cc_tab[2]
    Put(0, 2, "SETIDVAL( id_tpv_cycle_time, B1 )"); // C1 -> outputs, though it reads B1
    Put(0, 3, "=CELLVAL( 1, 1 )");                  // D1 -> after every other cell
    Put(0, 4, "=D1 + 1");                           // E1 -> reads the CELLVAL cell
    // The statement holds the id's number, not its name, so the expected text looks the number up
    // instead of fixing it here.
    const wxString id =
        wxString::Format("%d", unit.Get()->GetIdManager()->FindByName("id_tpv_cycle_time", true)->GetIdNumber());
    const wxString text = Build();
    // The numbers in cc_tab follow the order in which the cells were put, A1 to E1. CELLVAL's two
    // arguments are plain numbers and make no dependency, so D1 stands in the init text after A1,
    // while E1, which names D1, stands in the main text after B1. C1 appears only among the
    // outputs.
    EXPECT_EQ(text, Frame("  cc_tab[1] = 5 \n  cc_tab[4] = CCALC.CELLVAL(1, 1) \n",
                          "  cc_tab[2] = cc_tab[1] *2 \n  cc_tab[5] = cc_tab[4] +1 \n",
                          "  CCALC.SETIDVAL(" + id + ",0,cc_tab[2] ) \n"));
    EXPECT_TRUE(Compiles(text));
}

TEST_F(Program, CellValInsideIf_PlacedAfterEveryOtherCell)
{
    // Such a cell used to be placed by its other references only and read
    // C1 before C1 was computed: 1e38 where 81 is right.
    Put(0, 3, "IF (A1 > 0) THEN =CELLVAL(3, 1) + A1 ELSE =0"); // D1
    Put(0, 0, "1");                                            // A1
    Put(0, 2, "=B4 * 2");                                      // C1
    Put(3, 1, "40");                                           // B4
    const wxString text = Build();
    // "*2" occurs in C1's statement, so this compares the place of D1's CELLVAL call with the
    // place of the cell it reads.
    EXPECT_GT(text.Find("CCALC.CELLVAL"), text.Find("*2")) << text;
    testMode.RunScript(text);
    // CELLVAL takes the column first: (3, 1) is C1. B4 is 40, so C1 is 80, and as A1 is above 0,
    // D1 becomes 80 + 1 = 81.
    EXPECT_EQ(sheet.GetCell(0, 3)->value, 81) << text;
}

TEST_F(Program, LabelColumn_ComputedBeforeTheCallThatReadsIt)
{
    // INTPOL read its data column before it was computed: 1e38 where 25 is
    // right. The call, alone, nested and in a condition, is listed after
    // its search column and before its data column.
    for (int row = 0; row < 3; ++row)
        Put(row, 3, wxString::Format("%d", row + 1));             // D1..D3
    // 2.5 lies halfway between D2 = 2 and D3 = 3, so the result lies halfway between E2 = 20 and
    // E3 = 30, which is 25. The third argument names just a column, so the E cells must be found
    // as dependencies without being written out in the formula.
    Put(0, 2, "=INTPOL(2.5, D1:D3, E)");                          // C1
    Put(1, 2, "=LOOKUP(INTPOL(2.5, D1:D3, E), E1:E3)");           // C2: 25 lies above E2's 20
    Put(2, 2, "IF (INTPOL(2.5, D1:D3, E) > 20) THEN =1 ELSE =0"); // C3
    for (int row = 0; row < 3; ++row)
        Put(row, 4, wxString::Format("=D%d * 10", row + 1)); // E1..E3
    for (bool check : {false, true})
    {
        // The second round compiles the same cells again with the check on; the statements may
        // differ but the values may not.
        sheet.SetCheckInvalidValues(check);
        const wxString text = Build();
        EXPECT_TRUE(testMode.GetCellErrors().empty());
        EXPECT_TRUE(Compiles(text)) << text;
        testMode.RunScript(text);
        EXPECT_EQ(sheet.GetCell(0, 2)->value, 25) << text;
        // LOOKUP gets 25 from the inner call and answers with a position: the second cell of E1:E3
        // is the last one not above 25.
        EXPECT_EQ(sheet.GetCell(1, 2)->value, 2) << text;
        EXPECT_EQ(sheet.GetCell(2, 2)->value, 1) << text;
    }
}

TEST_F(Program, LabelColumn_BlankTextOrMissingCellsGiveTheInvalidValueNotAnError)
{
    // A blank or text cell in INTPOL's data column used to refuse the call
    // ("Error: Referencing Blank Cell (B3)") and leave it uncomputed; the
    // call only reads those cells, as the invalid value where no value is.
    const double I = 1e38;
    // Each case fills the listed cells and puts the formula in H1. In the first, 1.5 needs only B1
    // and B2, so the absent B3 does no harm. In the third, A9 = 15 falls between B1 and B2, and
    // the absent A2 makes the result invalid. In the last, 3 hits D3 exactly, so the text in E2
    // plays no part and the result is 30 + 1.
    const struct
    {
        std::vector<std::pair<const char*, const char*>> cells; // name, text
        const char* formula;                                    // in H1
        double value;
    } cases[] = {
        {{{"A1", "1"}, {"A2", "2"}, {"A3", "3"}, {"B1", "10"}, {"B2", "20"}}, "=INTPOL(1.5, A1:A3, B)", 15},
        {{{"A999", "1"}, {"A1000", "2"}}, "=INTPOL(1.5, A999:A1000, C)", I},
        {{{"A1", "5"}, {"A9", "15"}, {"B1", "10"}, {"B2", "20"}, {"B3", "30"}, {"B4", "40"}},
         "=INTPOL(A9, B1:B4, A)",
         I},
        // A data column shorter than the search column.
        {{{"D1", "1"}, {"D2", "2"}, {"D3", "3"}, {"D4", "4"}, {"D5", "5"}, {"E1", "10"}, {"E2", "20"}, {"E3", "30"}},
         "=INTPOL(2.5, D1:D5, E)",
         25},
        {{{"D1", "1"}, {"D2", "2"}, {"D3", "3"}, {"D4", "4"}, {"D5", "5"}, {"E1", "10"}, {"E2", "20"}, {"E3", "30"}},
         "=INTPOL(3.5, D1:D5, E)",
         I},
        {{{"D1", "1"}, {"D2", "2"}, {"D3", "3"}, {"E1", "10"}, {"E2", "kg"}, {"E3", "30"}},
         "=INTPOL(1.5, D1:D3, E)",
         I},
        {{{"D1", "1"}, {"D2", "2"}, {"D3", "3"}, {"E1", "10"}, {"E2", "kg"}, {"E3", "30"}},
         "=INTPOL(3, D1:D3, E) + 1",
         31},
    };
    for (const auto& c : cases)
        for (bool check : {false, true})
        {
            // Cells and errors of the case before must both go: a leftover cell could fill a gap
            // the next case relies on, and a leftover error would be reported against the wrong
            // formula.
            sheet.Clear();
            testMode.ClearCellErrors();
            sheet.SetCheckInvalidValues(check);
            for (const auto& [name, text] : c.cells)
            {
                zemCustomCalcRange at;
                // A result of 1 is required here as the sign that the name was read as a
                // reference. The assertion ends the test before a range that was not filled in is
                // used as a position.
                ASSERT_EQ(zemCustomCalcValidation::ParseReference(name, &at), 1);
                Put(at.firstRow, at.firstColumn, text);
            }
            Put(0, 7, c.formula);
            const wxString text = Build();
            for (const auto& e : testMode.GetCellErrors())
                ADD_FAILURE() << c.formula << ": " << e.cellName << ": " << e.message;
            EXPECT_TRUE(Compiles(text)) << text;
            testMode.RunScript(text);
            EXPECT_EQ(sheet.GetCell(0, 7)->value, c.value) << c.formula << (check ? " check on\n" : "\n") << text;
        }
}

TEST_F(Program, RowBelowTheRange_ComputedBeforeTheCallThatReadsIt)
{
    // INTPOL reads the row below its range, in its search and its data
    // column; a cell there was no dependency, so E3 typed after C1 was
    // computed after it: 1e38 where 25 is right.
    for (bool check : {false, true})
        for (bool typedAfter : {false, true})
        {
            sheet.Clear();
            testMode.ClearCellErrors();
            sheet.SetCheckInvalidValues(check);
            // The range is D1:D2, yet 2.5 lies above D2 = 2. The result needs the row below: D3 =
            // 2 + 1 = 3 and E3 = 2 * 15 = 30, which gives 25 between 20 and 30.
            Put(0, 3, "1");                      // D1
            Put(1, 3, "2");                      // D2
            Put(0, 4, "10");                     // E1
            Put(1, 4, "20");                     // E2
            Put(2, 3, "=D2 + 1");                // D3, the search column's row below
            Put(0, 2, "=INTPOL(2.5, D1:D2, E)"); // C1
            if (!typedAfter)
                Put(2, 4, "=D2 * 15"); // E3
            // When E3 is typed later, this first program is built without it and replaced below.
            wxString text = Build();
            if (typedAfter)
            {
                // As the formula box enters it: the sheet is in emulation.
                Put(2, 4, "=D2 * 15");
                // Only the edited cell is updated, without compiling the sheet again. C1 must
                // therefore come to depend on E3 although E3 did not exist when C1 was compiled.
                testMode.UpdateCell(sheet.GetCell(2, 4), true);
                testMode.BuildScript(&text);
            }
            for (const auto& e : testMode.GetCellErrors())
                ADD_FAILURE() << e.cellName << ": " << e.message;
            EXPECT_TRUE(Compiles(text)) << text;
            testMode.RunScript(text);
            EXPECT_EQ(sheet.GetCell(0, 2)->value, 25)
                << (check ? "check on" : "check off") << (typedAfter ? ", typed after\n" : "\n") << text;
        }
}

TEST_F(Program, CellsReadBesideTheNamedOnes_OrderButLeaveNoCellOut)
{
    // A cell INTPOL reads in its data column or below its range that reads
    // the call itself makes a circle of both, refused like any other (it
    // used to build, the call reading the other's start value). The call
    // comes after what its text names; a call may read itself, and then
    // no cell loses its statement.
    const struct
    {
        // The first three cases close a circle through E2, D3 and E3, cells that C1's formula does
        // not name. The others read themselves: D3 gets 15 + 1 = 16, and E2 gets 10 + 1 = 11,
        // because a search for 1 hits D1 exactly. In the last, B1 is listed first but must wait
        // for E2 to reach 22.
        std::vector<std::pair<const char*, const char*>> cells; // beside D1 = 1, D2 = 2, E1 = 10
        std::vector<std::pair<const char*, double>> values;
        std::vector<wxString> refused; // the cells with the circle's message
    } cases[] = {
        {{{"C1", "=INTPOL(1.5, D1:D2, E)"}, {"E2", "=C1 * 0 + 20"}}, {}, {"C1", "E2"}},
        {{{"C1", "=INTPOL(2.5, D1:D2, E)"}, {"E2", "20"}, {"E3", "30"}, {"D3", "=C1 * 0 + 3"}}, {}, {"C1", "D3"}},
        {{{"C1", "=INTPOL(2.5, D1:D2, E)"}, {"E2", "20"}, {"D3", "3"}, {"E3", "=C1 * 0 + 30"}}, {}, {"C1", "E3"}},
        // Below its own range, and in its own data column.
        {{{"E2", "20"}, {"D3", "=INTPOL(1.5, D1:D2, E) + 1"}}, {{"D3", 16}}, {}},
        {{{"E2", "=INTPOL(1, D1:D2, E) + 1"}}, {{"E2", 11}}, {}},
        {{{"B1", "=E2 * 2"}, {"E2", "=INTPOL(1, D1:D2, E) + 1"}}, {{"E2", 11}, {"B1", 22}}, {}},
    };
    // EXPECT is used because the lambda returns a value, and googletest's ASSERT macros work only
    // where the function returns void.
    const auto at = [](const char* name) {
        zemCustomCalcRange r;
        EXPECT_EQ(zemCustomCalcValidation::ParseReference(name, &r), 1) << name;
        return r;
    };
    for (const auto& c : cases)
    {
        sheet.Clear();
        testMode.ClearCellErrors();
        Put(0, 3, "1");  // D1
        Put(1, 3, "2");  // D2
        Put(0, 4, "10"); // E1
        for (const auto& [name, text] : c.cells)
            Put(at(name).firstRow, at(name).firstColumn, text);
        const wxString text = Build();
        const wxString first = c.cells[0].second;
        std::vector<wxString> refused;
        for (const auto& e : testMode.GetCellErrors())
        {
            EXPECT_EQ(e.message, "Error: Contains Circular Dependency") << first << ": " << e.cellName;
            refused.push_back(e.cellName);
        }
        // The order in which errors are reported is not part of the check, so the names are sorted
        // to match the lists above, which are in alphabetical order.
        std::sort(refused.begin(), refused.end());
        EXPECT_EQ(refused, c.refused) << first;
        if (!c.refused.empty())
            continue;
        // The 3 stands for D1, D2 and E1, which every case shares.
        EXPECT_EQ(testMode.GetCompiledCells().size(), c.cells.size() + 3) << first;
        // Statements and compiled cells run in parallel, one index for both. Looking for each
        // statement in the program catches a cell that compiled without error but was dropped
        // while the order was made.
        for (size_t k = 0; k < testMode.GetCompiledCells().size(); ++k)
            EXPECT_NE(text.find(testMode.GetStatements()[k]), wxString::npos)
                << first << ": no statement for " << testMode.GetCompiledCells()[k].text;
        EXPECT_TRUE(Compiles(text)) << text;
        testMode.RunScript(text);
        for (const auto& [name, value] : c.values)
            EXPECT_EQ(sheet.GetCell(at(name).firstRow, at(name).firstColumn)->value, value)
                << first << ": " << name << "\n"
                << text;
    }
}

TEST_F(Program, ReverseListedChain_PlacedAfterWhatItReads)
{
    // C1 reads B1 reads A1, listed C1, B1, A1.
    Put(0, 2, "=B1 + 1");
    // Slots follow the order of the Put calls, so A1 is cc_tab[3], while the statements follow the
    // dependencies: A1 in the init text, then B1, then C1.
    Put(0, 1, "=A1 + 1");
    Put(0, 0, "7");
    EXPECT_EQ(Build(), Frame("  cc_tab[3] = 7 \n", "  cc_tab[2] = cc_tab[3] +1 \n  cc_tab[1] = cc_tab[2] +1 \n", ""));
}

TEST_F(Program, Circle_GetsNoStatement)
{
    Put(0, 0, "=B1 + 1");
    Put(0, 1, "=A1 + 1");
    Put(0, 2, "3");
    // The two refused cells keep slots 1 and 2 though nothing is written for them, so C1 is still
    // cc_tab[3].
    EXPECT_EQ(Build(), Frame("  cc_tab[3] = 3 \n", "", ""));
    EXPECT_EQ(testMode.GetCellErrors().size(), 2u);
}

TEST_F(Program, EveryProgramCompilesWithTheCheckOnAndOff)
{
    // The formulas name only A1, B1 and column B, so none depends on another formula by name and
    // each one can be refused or accepted by itself.
    const char* formulas[] = {
        "=A1 + B1 * 2",
        "=(A1 + B1) * 3",
        "=SUM( A1:B1; 4.56 )",
        "=SQRT( A1 * 2 ) + B1",
        "=A1 + SQRT( B1 * 2 )",
        "=MAX( A1 * 2; B1 )",
        "=A1 + GETIDVAL( id_tpv_cycle_time )",
        "SETIDVAL( id_tpv_cycle_time, A1 * 2 )",
        "IF (A1 + 1 > B1) THEN =A1",
        "IF (A1 > 1) THEN =1 ELSE IF (A1 < 0) THEN =2 ELSE =3",
        "IF ((A1 > 2) OR (B1 < 3)) AND NOT (A1 = 0) THEN =1",
        "=LOOKUP( A1, A1:B1 )",
        "=INTPOL( B1, A1:A1, B )",
        "=ISALARMSET( id_calc_alarm, \"Hi flow\" ) * 2",
        "SETALARM( id_calc_alarm, , A1 )",
        "SEND_AUDIT_MSG( \"a \\ b\" )",
        "=CHKADV( A1, 40, 20, 25, 10 )",
        "=A1-B1",
        "=MOD(ABS(A1)-B1, 2)",
        "IF (A1 > 1) THEN SETIDVAL( id_tpv_cycle_time, 1 ) ELSE SETIDVAL( id_tpv_cycle_time, A1 * 2 )",
        "TRIGGER_LOG_EVENT( \"Hourly Log\" )",
        "DEBUGCELL( B1 )",
        "SETCELLTXTCOL(1,2,3, A1, 1, 2, 2)",
        "SETRWBUFCELL(1, 0, A1 - 1, MAX(A1 * 3; B1))",
        "SETCELLBGCOL(A1 * 2, SUM(A1; B1), 0, 1, 1, ABS(B1 - 5), 1)",
        "SETALARM( id_calc_alarm, 1, A1 * 0 + 1 )",
        "IF (A1 > 1) THEN SETRWBUFCELL(1, 0, 0, RND(0, 1) * A1) ELSE SETCELLTXTCOL(1, 2, 3, A1 - 1, 1, 1, 1)",
        "=LOOKUP(MAX(A1 * 3; B1), A1:B1) + INTPOL(SUM(A1 * 0; 1.5), A1:A1, B)",
        "IF (LOOKUP(A1 - 1, A1:A1) > INTPOL(B1 * 2, (A1:A1), B)) THEN =1 ELSE =2",
        "=LOGICCHK(A1, B1, 1, 2, 3, 4, 5, 6, 7, 8, B1) + LOGICCHKADV(50, 50, 1, 2, 3, 4, 5, 6, 7, 8, 9, A1, 10)",
    };
    for (bool check : {false, true})
    {
        sheet.Clear();
        sheet.SetCheckInvalidValues(check);
        Put(0, 0, "1");
        Put(0, 1, "2");
        // Formulas start at A3. Row 2 stays empty, as it is the row INTPOL reads below the range
        // A1:A1.
        int row = 2;
        for (const char* f : formulas)
            Put(row++, 0, f);
        const wxString text = Build();
        for (const auto& e : testMode.GetCellErrors())
            ADD_FAILURE() << e.cellName << ": " << e.message;
        testMode.ClearCellErrors();
        wxString output;
        EXPECT_TRUE(Compiles(text, &output)) << output << "\n" << text;
        // The two number cells plus one entry for each formula: a formula left out of the compiled
        // list fails here even if the program parses.
        EXPECT_EQ(testMode.GetCompiledCells().size(), 2u + sizeof formulas / sizeof formulas[0]);
    }
}

namespace
{
// The passes as written: visit the unplaced cells in list order until all
// are placed, CELLVAL cells only once a pass placed nothing.
wxString PlainPasses(const std::vector<zemCustomCalcCell>& compiled, const std::vector<wxString>& statements,
                     std::vector<std::vector<uint32_t>> deps)
{
    const size_t n = compiled.size();
    std::vector<bool> placed(n, false);
    size_t count = 0;
    // Once set it stays set, so cells using CELLVAL take part in every later pass in their normal
    // list order.
    bool forced = false;
    wxString init, main, outputs;
    while (count < n)
    {
        size_t before = count;
        for (size_t c = 0; c < n; ++c)
        {
            if (placed[c])
                continue;
            const zemCustomCalcCell& e = compiled[c];
            // These kinds are placed at once, whatever they depend on. Kind 3 adds its statement
            // to the outputs, which run after all computed cells; kinds 5 and 6 add no text but
            // still count as placed, so cells that depend on them are not held up.
            if (e.kind == 3 || e.kind == 5 || e.kind == 6)
            {
                if (e.kind == 3)
                    outputs += "  " + statements[c];
                placed[c] = true;
                ++count;
                continue;
            }
            if (e.usesCellVal && !forced)
                continue;
            // A cell placed earlier in the same pass already counts, so a list in reading order is
            // finished in one pass and a reversed chain places one cell per pass.
            bool ready = true;
            for (uint32_t d : deps[c])
                ready = ready && placed[d];
            if (!ready)
                continue;
            (deps[c].empty() ? init : main) += "  " + statements[c];
            placed[c] = true;
            ++count;
        }
        // The first pass without progress lets the CELLVAL cells in. After that, an idle pass
        // means the remaining cells wait on each other for good; raising the count without placing
        // anything ends the loop and leaves them without a statement.
        if (count == before)
        {
            if (forced)
                ++count;
            forced = true;
        }
    }
    return Frame(init, main, outputs);
}
} // namespace

TEST_F(Program, Order_SameAsThePlainPassesOnRandomSheets)
{
    // The fixed seed repeats the same sheets on every run, so a failing round number can be
    // reproduced.
    std::mt19937 random(20261216);
    for (int round = 0; round < 30; ++round)
    {
        sheet.Clear();
        const int cells = 5 + int(random() % 40);
        for (int i = 0; i < cells; ++i)
        {
            const int row = i % 7, column = i / 7;
            const int kind = int(random() % 10);
            // The pick may be a later cell, the cell itself or part of a circle. That is intended,
            // so the errors Build reports are not checked here, only cleared at the end of the
            // round.
            auto other = [&] {
                const int j = int(random() % cells);
                return zemCustomCalcTestMode::CellName(j % 7, j / 7);
            };
            wxString text;
            if (kind < 2)
                text = wxString::Format("%d", int(random() % 100));
            else if (kind == 2)
                text = "=CELLVAL( 1, 1 ) + " + other();
            else if (kind == 3)
                text = "SETIDVAL( id_tpv_cycle_time, " + other() + " )";
            else
                text = "=" + other() + " + " + other();
            Put(row, column, text);
        }
        Build();
        // Built a second time from the unchanged sheet, so the comparison also covers a repeated
        // call of BuildScript.
        wxString ours;
        testMode.BuildScript(&ours);
        EXPECT_EQ(ours,
                  PlainPasses(testMode.GetCompiledCells(), testMode.GetStatements(), testMode.GetDependencyLists()))
            << "round " << round;
        testMode.ClearCellErrors();
    }
}

TEST_F(Program, LongReverseChain_100000Cells)
{
    // Cell i reads cell i + 1, listed first to last: the passes would run
    // 100,000 times over the list.
    const int n = 100000;
    for (int i = 0; i < n; ++i)
    {
        // Cell i has slot i + 1 and the last one holds the number 1, so cc_tab[100000] has to be
        // written first and cc_tab[1] last.
        const int next = i + 1;
        Put(i % 1000, i / 1000,
            next < n ? "=" + zemCustomCalcTestMode::CellName(next % 1000, next / 1000) + " + 1" : wxString("1"));
    }
    const wxString text = Build();
    EXPECT_TRUE(testMode.GetCellErrors().empty());
    const size_t init = text.find("cc_tab[100000] = 1 \n");
    const size_t last = text.find("  cc_tab[1] = cc_tab[2] +1 \n");
    ASSERT_NE(init, wxString::npos);
    ASSERT_NE(last, wxString::npos);
    EXPECT_LT(text.find("  cc_tab[99999] = cc_tab[100000] +1 \n"), text.find("  cc_tab[99998] = cc_tab[99999] +1 \n"));
    EXPECT_GT(last, init);
}

namespace
{
// The 1,000 x 1,000 sheet: in each row a number every fourth column, then a
// sum, a list call and an IF over the cells before it.
wxString WholeSheetCell(int row, int column)
{
    const wxString left = zemCustomCalcTestMode::CellName(row, column - 1);
    switch (column % 4)
    {
    case 0:
        return wxString::Format("%d", row + column);
    case 1:
        return "=" + left + " + 1";
    case 2:
        return "=SUM(" + left + "; " + zemCustomCalcTestMode::CellName(row, column - 2) + ")";
    default:
        return "IF (" + left + " > 1000) THEN =" + left + " ELSE =0";
    }
}

// Works out the same cells without the sheet. Taking away column % 4 gives the number that starts
// the group of four. For row 123, column 455 that is 123 + 455 - 3 = 575; the next cell is 576,
// the sum 1151, and as this is above 1000 the IF cell shows 1151. In row 0, column 3 the sum is 1,
// so the IF gives 0.
double WholeSheetValue(int row, int column)
{
    const double number = row + column - column % 4;
    const double sum = 2 * number + 1;
    switch (column % 4)
    {
    case 0:
        return number;
    case 1:
        return number + 1;
    case 2:
        return sum;
    default:
        return sum > 1000 ? sum : 0;
    }
}
} // namespace

TEST_F(Program, WholeSheet_LoadsWithLuacAndRuns)
{
    // A sheet of 140,000 number cells made one function of more than
    // 262,143 constants: "constant table overflow", every cell 1e38.
    zemMessageRecorder boxes;
    sheet.SetCheckInvalidValues(true);
    // Filled column by column, so each formula reads cells to its left that are already in the
    // list.
    for (int column = 0; column < 1000; ++column)
        for (int row = 0; row < 1000; ++row)
            Put(row, column, WholeSheetCell(row, column));
    const wxString text = Build();
    EXPECT_TRUE(testMode.GetCellErrors().empty());
    ASSERT_EQ(testMode.GetCompiledCells().size(), 1000000u);
    wxString output;
    EXPECT_TRUE(Compiles(text, &output)) << output.utf8_string();

    const int probes[][2] = {{0, 0}, {0, 3}, {499, 2}, {250, 501}, {999, 996}, {999, 999}, {123, 455}};
    for (bool stored : {true, false})
    {
        // No probe expects -1, so a run that computes nothing cannot pass on values left by the
        // run before.
        for (const auto& probe : probes)
            sheet.GetCell(probe[0], probe[1])->value = -1;
        // Two ways to the same values: running the text built above, or having BuildScript run the
        // program itself without handing out any text.
        if (stored)
            testMode.RunScript(text);
        else
            testMode.BuildScript(nullptr, true);
        for (const zemMessageRecorder::Box& box : boxes.Boxes())
            ADD_FAILURE() << box.message.utf8_string();
        for (const auto& probe : probes)
            EXPECT_EQ(sheet.GetCell(probe[0], probe[1])->value, WholeSheetValue(probe[0], probe[1]))
                << probe[0] << ", " << probe[1] << (stored ? " stored" : " run");
    }
}

namespace
{
// The program with its parts taken out: the runner, each part's opening
// line with its locals, each group's opening line and every closing line.
wxString WithoutParts(const wxString& text)
{
    const wxString runner = "local cc_part = cc_run_part or function(statements)\n"
                            "  statements()\n"
                            "end\n\n";
    wxString out = text;
    // StartsWith puts what follows the runner into out. Without the runner, the returned words
    // match no program, so the caller's comparison fails and shows why.
    if (!out.StartsWith(runner, &out))
        return "no part runner";
    // The opening line with its locals must go first. If the bare line were removed before it, the
    // locals of each part would stay behind in the text.
    out.Replace(wxString("  cc_part(function()\n") + kLocals, "");
    out.Replace("  cc_part(function()\n", "");
    out.Replace("  end)\n", "");
    return out;
}

// Cells of random formulas over each other, numbers and outputs,
// in 100 rows.
void PutRandomSheet(zemCustomCalcSheet& sheet, std::mt19937& random, int cells)
{
    sheet.Clear();
    for (int i = 0; i < cells; ++i)
    {
        auto other = [&] {
            // Any cell may be picked, including the cell itself, so these sheets contain circles
            // too and callers must expect cell errors.
            const int j = int(random() % unsigned(cells));
            return zemCustomCalcTestMode::CellName(j % 100, j / 100);
        };
        const int kind = int(random() % 10);
        wxString text;
        if (kind < 3)
            text = wxString::Format("%d", int(random() % 100));
        else if (kind == 3)
            text = "SETIDVAL( id_tpv_cycle_time, " + other() + " )";
        else if (kind == 4)
            text = "IF (" + other() + " > 50) THEN =" + other() + " * 2 ELSE =SUM(" + other() + "; 3)";
        else if (kind == 5)
            text = "=CELLVAL( 1, 1 ) + " + other();
        else
            text = "=" + other() + " + " + other() + " / 4";
        sheet.CreateCell(i % 100, i / 100)->text = text;
    }
}
} // namespace

TEST_F(Program, LongProgram_PartsHoldTheStatementsInOrderAndChangeNoValue)
{
    // One generator serves both rounds, so the check is tried on and off with two different
    // sheets.
    std::mt19937 random(20261219);
    for (bool check : {false, true})
    {
        sheet.SetCheckInvalidValues(check);
        PutRandomSheet(sheet, random, 5000);
        const wxString text = Build();
        testMode.ClearCellErrors();
        const wxString whole =
            PlainPasses(testMode.GetCompiledCells(), testMode.GetStatements(), testMode.GetDependencyLists());
        // Guards the test itself: a program too short to be split would make the comparisons below
        // prove nothing about parts.
        ASSERT_GT(whole.length(), 120000u) << "the sheet makes several parts";
        EXPECT_EQ(WithoutParts(text), whole) << "check " << check;
        wxString output;
        EXPECT_TRUE(Compiles(text, &output)) << output.utf8_string();

        // The same sheet run whole and in parts.
        zemMessageRecorder boxes;
        std::vector<double> values[2];
        // The comparison used as an index is 0 for the whole program and 1 for the one in parts,
        // so each run fills its own list, in the order of the compiled cells.
        for (const wxString* program : {&whole, &text})
        {
            testMode.RunScript(*program);
            for (const zemCustomCalcCell& entry : testMode.GetCompiledCells())
                values[program == &text].push_back(entry.value);
        }
        EXPECT_TRUE(boxes.Boxes().empty());
        EXPECT_EQ(values[0], values[1]) << "check " << check;
    }
}

TEST_F(Program, ErrorInAPart_EndsTheRunWithItsOwnMessage)
{
    // The statement of the cell in row 2 fails as it runs.
    const struct
    {
        const char* statement;
        const char* message;
    } cases[] = {
        {"CCALC.ABS(1, 2)\n", "LUA Error:\nABS - parameters"},
        {"while true do end\n", "LUA Error:\nInfinite loop protection triggered!"},
    };
    // Ten cells make a program without parts and 5000 one with them; the same failure must give
    // the same message in both.
    for (const auto& c : cases)
        for (int cells : {10, 5000})
        {
            const wxString statement = c.statement;
            // The hook swaps the statement of one cell while the sheet compiles. The call returns
            // the hook that was set before, which is put back right after Build so that later
            // sheets are not altered.
            const zemCustomCalcStatementHook before =
                zemSetCustomCalcStatementHook([statement](const zemCustomCalcCell& cell, wxString& made) {
                    if (cell.row == 2 && cell.column == 0)
                        made = statement;
                });
            sheet.Clear();
            for (int i = 0; i < cells; ++i)
                Put(i % 1000, i / 1000, wxString::Format("%d", i));
            const wxString text = Build();
            zemSetCustomCalcStatementHook(before);
            EXPECT_EQ(text.Find("cc_part") != wxNOT_FOUND, cells > 10);
            zemMessageRecorder boxes;
            testMode.RunScript(text);
            // Exactly one box: after the failure no later part may run on and report again. The
            // assertion also protects the access to the first box below.
            ASSERT_EQ(boxes.Boxes().size(), 1u) << cells;
            EXPECT_EQ(boxes.Boxes()[0].message, c.message) << cells;
        }
}
