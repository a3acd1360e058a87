#include <gtest/gtest.h>

#include <random>
#include <string>

#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "zemCalcCheckFixture.h"
#include "zemRandomFormula.h"

namespace
{
class CellCheck : public zemCalcCheckFixture
{
protected:
    struct Result
    {
        bool passed;
        wxString message;
        zemCustomCalcCell cell;
    };
    Result Validate(const wxString& text, int row = 9, int column = 9, uint32_t kind = 0, bool describe = true)
    {
        Result r{false, "unchanged", zemCustomCalcCell()};
        r.cell.text = text;
        r.cell.row = uint16_t(row);
        r.cell.column = uint16_t(column);
        r.cell.kind = kind;
        r.cell.status = 0xEE; // shows where validation leaves the status alone
        r.passed = validation.ValidateCell(&r.cell, r.message, describe);
        return r;
    }
};

constexpr uint8_t KEPT = 0xEE;
} // namespace

TEST_F(CellCheck, ValidateCell_KindsStatusAndMessages)
{
    const struct
    {
        const char* text;
        bool passed;
        uint32_t kind;
        uint8_t status;
        const char* message;
    } cases[] = {
        // Text and numbers keep their status.
        {"", true, 0, KEPT, "unchanged"},
        {"5", true, 1, KEPT, "Numerical Value : 5"},
        {"-1.5e-3", true, 1, KEPT, "Numerical Value : -1.5e-3"},
        {"0x1F", true, 1, KEPT, "Numerical Value (HEX): 0x1F"},
        {"5 kg", true, 0, KEPT, "Text Cell."},
        {"TRUE", true, 0, KEPT, "Text Cell. : TRUE"},
        {"nan", true, 0, KEPT, "Text Cell. : nan"},
        {"inf", true, 0, KEPT, "Text Cell. : inf"},
        {"1,5", true, 0, KEPT, "Text Cell."},
        {"Flow rate", true, 0, KEPT, "Text Cell. : Flow"},
        // Formulas.
        {"=", false, 0, 0x01, "Error: Unexpected end of equation."},
        {"=A1 +", false, 4, 0x01, "Error: Unexpected end of equation."},
        {"=(A1", false, 4, 0x01, "Error, Missing ')'"},
        {"=A1)", false, 4, 0x01, "Error, expected  \"\"+ - * /\", ';'\", but found \")\"."},
        {"=A1 + B1 * 2", true, 4, 0x10, "Equation Cell. : = Cell Validated, No Errors."},
        {"=(A1 + 2) * -3", true, 4, 0x10, "Equation Cell. : = Cell Validated, No Errors."},
        {"=A1-B1", true, 4, 0x10, "Equation Cell. : = Cell Validated, No Errors."},
        {"=1.5e-3*A1", true, 4, 0x10, "Equation Cell. : = Cell Validated, No Errors."},
        {"=MOD(A1)", false, 4, 0x01, "Error: Expecting 2 parameters. In function call (MOD)."},
        {"=MOD(ABS(), 2)", false, 4, 0x01,
         "Error: No Parameters passed. In function call (ABS). In function call (MOD)."},
        {"=CHKADV(A1,1,2,3,4,5)", false, 4, 0x01, "Error: Incorrect number of parameters. In function call (CHKADV)."},
        {"=SUM(A1:B3; 4.5) / 2", true, 4, 0x10, "Equation Cell. : = Cell Validated, No Errors."},
        {"=GETIDVAL( id_tpv_cycle_time ) + ISALARMSET( id_calc_alarm, 1 )", true, 2, 0x10,
         "Equation Cell. : = Cell Validated, No Errors."},
        {"SETIDVAL( id_tpv_cycle_time, A1 )", true, 3, 0x10, "Equation Cell. : SETIDVAL Cell Validated, No Errors."},
        {"ISALARMSET( id_calc_alarm, 1 )", false, 4, 0x01,
         "Error: Expected Function that does NOT return a value, not 'ISALARMSET'."},
        {"=SETIDVAL( id_tpv_cycle_time, 1 )", false, 4, 0x01,
         "Error: Expected Function that returns a Value, not 'SETIDVAL'."},
        {"TRIGGER_CCALC(\"Sheet 2\")", false, 4, 0x01,
         "Error: Attempt to trigger Custom Calculation Page from Itself.\"Sheet 2\" In function call (TRIGGER_CCALC)."},
        // IF statements.
        {"IF (A1 > 1) THEN =1 ELSE =2", true, 4, 0x10, " Cell Validated, No Errors."},
        {"IF (A1 > 1) THEN =1 ELSE", true, 4, 0x10, " Cell Validated, No Errors."},
        {"IF ((A1 >= 1)) AND (B1 != 2) THEN =A1 * 2", true, 4, 0x10, " Cell Validated, No Errors."},
        {"IF NOT (A1 <= B1) THEN SETIDVAL(id_tpv_cycle_time, 1)", true, 3, 0x10, " Cell Validated, No Errors."},
        {"IF (A1 > 1) THEN =1 ELSE IF (A1 < 0) THEN =2 ELSE =3", true, 4, 0x10, " Cell Validated, No Errors."},
        {"IF A1 > 1 THEN =1", false, 4, 0x01, "Error, expected  \"'(', NOT\", but found \"A1\"."},
        {"IF (A1 > 1) THEN", false, 4, 0x01, "Error: IF Statement incomplete."},
        {"IF (A1 > 1 THEN =1", false, 4, 0x01, "Error Mising \")\""},
        {"IF (A1 > 1) THEN =(2", false, 4, 0x01, "Error, Missing ')'"},
        {"IF (A1 + (2 > 1)) THEN =1", false, 4, 0x01, "Error, Brackets unresolved."},
        {"IF (A1 > 1) THEN IF (B1 > 1) THEN =2", false, 4, 0x01,
         "Error, expected  \"'=', or a Function Call with NO return value\", but found \"IF\"."},
        {"IF (A1 > 1)) THEN =1", false, 4, 0x01, "Error: Missing '('."},
        {"IF (()A1 > 1) THEN =1", false, 4, 0x01, "3 Error: Found ')' but expecting '('"},
        {"IF (A1 > (1) THEN =1", false, 4, 0x01, "Error Mising \")\""},
        {"IF ((A1 > 1) THEN =1", false, 4, 0x01, "Error Mising \")\""},
        {"IF (A1 > (1 + 2) + (3 THEN =1", false, 4, 0x01, "Error Mising \")\""},
        {"IF (GETIDVAL(id_tpv_cycle_time) > 1) THEN SETIDVAL(id_tpv_cycle_time, 2)", false, 4, 0x01,
         "Error: Illegal mix of Input and Output Functions called from this cell."},
    };
    for (const auto& c : cases)
    {
        const Result r = Validate(c.text);
        EXPECT_EQ(r.passed, c.passed) << c.text;
        EXPECT_EQ(r.cell.kind, c.kind) << c.text;
        EXPECT_EQ(r.cell.status, c.status) << c.text;
        EXPECT_EQ(r.message, c.message) << c.text;
        // The sheet's checks ask for no description: the same verdict and
        // failure message, and a valid cell leaves the message alone.
        const Result quiet = Validate(c.text, 9, 9, 0, false);
        EXPECT_EQ(quiet.passed, c.passed) << c.text;
        EXPECT_EQ(quiet.cell.kind, c.kind) << c.text;
        EXPECT_EQ(quiet.cell.status, c.status) << c.text;
        EXPECT_EQ(quiet.message, c.passed ? "unchanged" : c.message) << c.text;
    }
}

TEST_F(CellCheck, ValidateCell_RefusesWhatNoProgramCouldRun)
{
    // These used to pass and gave programs that did not load.
    const struct
    {
        const char* text;
        const char* message;
    } refused[] = {
        {"SETIDVAL( id_tpv_cycle_time, 5 )+3", "Error: Nothing may follow an output function call: \"+\""},
        {"SETIDVAL( id_tpv_cycle_time, 5 ), 3", "Error: Nothing may follow an output function call: \",\""},
        {"SEND_AUDIT_MSG( \"Hi\" ) 3", "Error: Nothing may follow an output function call: \"3\""},
        {"IF (A1 > 1) THEN (5)", "Error, expected  \"'=', or a Function Call with NO return value\", but found \"(\"."},
        {"IF (A1 > 1) THEN =1 ELSE (5)",
         "Error, expected  \"IF, '=', or a Function Call with NO return value\", but found \"(\"."},
        // An ELSE branch's "=" with no value passed as the THEN branch had
        // completed the statement.
        {"IF (A1 > 1) THEN =1 ELSE =", "Error: IF Statement incomplete."},
        {"IF (A1 > 1) THEN SETIDVAL(id_tpv_cycle_time, 2) ELSE = ", "Error: IF Statement incomplete."},
        // A second ELSE passed and gave a Lua if with two else parts.
        {"IF (A1 > 1) THEN =1 ELSE =2 ELSE =3", "Error, expected  \"\"+ - * /\"\", but found \"ELSE\"."},
        {"IF (A1 > 1) THEN =1 ELSE IF (B1 > 1) THEN =2 ELSE =A1 ELSE IF (B1 > 2) THEN =3",
         "Error, expected  \"\"+ - * /\"\", but found \"ELSE\"."},
        {"IF (A1 > 1) THEN SETIDVAL(id_tpv_cycle_time, 2) ELSE SETIDVAL(id_tpv_cycle_time, 3) ELSE =1",
         "Error, expected  \"\", but found \"ELSE\"."},
        {"=SUM( A1:J750; 1 )", "Error: More than 7500 values in one function call. In function call (SUM)."},
        {"=A1 + MAX( 2; A1:ALL1000 )", "Error: More than 7500 values in one function call. In function call (MAX)."},
        // A ";" outside a call was taken and written as a list separator.
        {"=A1;", "Error, expected  \"\"+ - * /\"\", but found \";\"."},
        {"=A1; + 2", "Error, expected  \"\"+ - * /\"\", but found \";\"."},
        {"=(A1;)", "Error, expected  \"')', \"+ - * /\"\", but found \";\"."},
    };
    for (const auto& c : refused)
    {
        const Result r = Validate(c.text);
        EXPECT_FALSE(r.passed) << c.text;
        EXPECT_EQ(r.cell.status, 0x01) << c.text;
        EXPECT_EQ(r.message, c.message) << c.text;
    }
    for (const char* text : {"=SUM( A1:J750 )", "=AVERAGE( A1:A300; B1 ) * 2", "SETIDVAL( id_tpv_cycle_time, 5 )"})
        EXPECT_TRUE(Validate(text, 999, 999).passed) << text;
}

namespace
{
std::vector<zemCustomCalcRange> Ranges(const zemCustomCalcCell& cell)
{
    return std::vector<zemCustomCalcRange>(cell.references.begin(), cell.references.end());
}
} // namespace

TEST_F(CellCheck, ValidateCell_ReferencesAndSelfReference)
{
    Result r = Validate("=A1 + SUM(B2:C4; D5) * $E$6", 9, 9);
    ASSERT_TRUE(r.passed) << r.message;
    ASSERT_EQ(r.cell.references.size(), 4u);
    EXPECT_EQ(r.cell.references[1], (zemCustomCalcRange{1, 1, 3, 2}));
    EXPECT_EQ(r.cell.references[3], (zemCustomCalcRange{5, 4, 5, 4}));

    r = Validate("=A1 * 2", 0, 0);
    EXPECT_FALSE(r.passed);
    EXPECT_EQ(r.message, "Error: Cell contains self reference.");
    EXPECT_EQ(r.cell.status, 0x01);
    EXPECT_EQ(r.cell.references.size(), 1u);

    // Inside a range, and after a look-ahead check consumed the text.
    r = Validate("=SUM(A1:C3)", 1, 1);
    EXPECT_EQ(r.message, "Error: Cell contains self reference.");
    r = Validate("IF (B2 > 1) THEN =1", 1, 1);
    EXPECT_FALSE(r.passed);
    EXPECT_EQ(r.message, "Error: Cell contains self reference.");

    // INTPOL reads its label column in the rows of its range and the row
    // below it, and its search column in that row: those cells are
    // references of the call, after the ones the text names (moves rewrite
    // the named ones by their place in the list). The label column used to
    // add none, so its cells were computed after the call; the row below
    // was added nowhere.
    r = Validate("=INTPOL(2.5, D1:D3, E) + F9", 0, 2);
    ASSERT_TRUE(r.passed) << r.message;
    EXPECT_EQ(Ranges(r.cell),
              (std::vector<zemCustomCalcRange>{{0, 3, 2, 3}, {8, 5, 8, 5}, {0, 4, 3, 4}, {3, 3, 3, 3}}));
    EXPECT_EQ(r.cell.impliedReferences, 2u);
    r = Validate("=LOOKUP(INTPOL(1, (B5:B2), C), A1:A3)", 0, 5);
    ASSERT_TRUE(r.passed) << r.message;
    EXPECT_EQ(Ranges(r.cell),
              (std::vector<zemCustomCalcRange>{{1, 1, 4, 1}, {0, 0, 2, 0}, {1, 2, 5, 2}, {5, 1, 5, 1}}));
    r = Validate("=COLINDX( C ) + INTPOL(1, A1:A3, ZZZZ)", 0, 5);
    ASSERT_TRUE(r.passed) << r.message;
    EXPECT_EQ(Ranges(r.cell), (std::vector<zemCustomCalcRange>{{0, 0, 2, 0}, {3, 0, 3, 0}}))
        << "a label off the sheet names no cells";
    // The last row of the sheet has none below it.
    r = Validate("=INTPOL(1.5, A999:A1000, C)", 0, 3);
    ASSERT_TRUE(r.passed) << r.message;
    EXPECT_EQ(Ranges(r.cell), (std::vector<zemCustomCalcRange>{{998, 0, 999, 0}, {998, 2, 999, 2}}));
    EXPECT_EQ(r.cell.impliedReferences, 1u);
    // A call may read itself there (it gets its start value); a range it
    // names may not hold it.
    r = Validate("=INTPOL(2.5, D1:D3, C)", 1, 2);
    EXPECT_TRUE(r.passed) << r.message;
    EXPECT_EQ(r.cell.impliedReferences, 2u);
    EXPECT_EQ(r.cell.NamedReferenceCount(), 1u);
    r = Validate("=INTPOL(2.5, C1:C3, D)", 3, 2);
    EXPECT_TRUE(r.passed) << r.message;
    r = Validate("=INTPOL(2.5, C1:C3, D)", 1, 2);
    EXPECT_FALSE(r.passed);
    EXPECT_EQ(r.message, "Error: Cell contains self reference.");

    // The references of an earlier cell never leak into the next one.
    r = Validate("=Z9", 0, 0);
    ASSERT_TRUE(r.passed);
    ASSERT_EQ(r.cell.references.size(), 1u);
    EXPECT_EQ(r.cell.references[0], (zemCustomCalcRange{8, 25, 8, 25}));
}

TEST_F(CellCheck, ValidateCell_AccessCellsAndCellValFlag)
{
    Result r = Validate("Time/Date", 0, 0, zemCustomCalcCell::KIND_LOG_DATA);
    EXPECT_TRUE(r.passed);
    EXPECT_EQ(r.message, "Log Data Cell.");
    EXPECT_EQ(r.cell.status, 0x80);
    EXPECT_EQ(r.cell.kind, 5u);
    r = Validate("---", 0, 0, zemCustomCalcCell::KIND_RW_BUFFER);
    EXPECT_EQ(r.message, "RW Buffer Cell.");
    EXPECT_EQ(r.cell.kind, 6u);

    r = Validate("=CELLVAL(1, 4) + 1");
    EXPECT_TRUE(r.passed) << r.message;
    EXPECT_TRUE(r.cell.usesCellVal);
    EXPECT_FALSE(Validate("=A1").cell.usesCellVal);

    EXPECT_TRUE(validation.ValidateCell(nullptr, r.message));
}

TEST_F(CellCheck, ValidateCell_RefusesWhatGivesNoProgram)
{
    // Each of these used to pass, and the sheet's program then did not
    // load, or stopped with an error on every run.
    std::string nested = "=";
    for (int i = 0; i < 100; ++i)
        nested += "A1 - (";
    nested += "A1" + std::string(100, ')');
    const struct
    {
        std::string text;
        bool passed;
    } cases[] = {
        {"=MOD(ABS(A1) 5, 2)", false}, // a value right behind a nested call
        {"=ABS(A1) (2)", false},       // a call of the call's value
        {"IF (ABS(A1) (2) > 1) THEN =1", false},
        {"IF (A1 > 1) THEN =ABS(A1) (2)", false},
        {"=ABS(A1 + ())", false},  // an empty bracket in an argument
        {"=A1 * () * 2", false},   // and outside one
        {"=SUM((A1; B1))", false}, // a separator inside a bracket
        {"=POWER((A1, 2))", false},
        {"IF (A1 > 1) - 3 THEN =1", false}, // arithmetic on a condition
        {"IF ((A1 > 1) + 1 > 2) THEN =1", false},
        {nested, false}, // past the interpreter's nesting
        // A value where DEBUGCELL names a cell: its statement did not load.
        {"DEBUGCELL(A1-3)", false},
        {"DEBUGCELL(A1 * B1)", false},
        {"IF (A1 > 1) THEN DEBUGCELL(A1 - 3)", false},
        {"IF (A1 > 1) THEN =((1 ELSE IF (A1 < 0) THEN =2", false}, // a branch left open
        // A clause without its comparison, closed by the bracket of one with it.
        {"IF ((A1 > 1) OR NOT(B1 - 2)) AND (B1 - MIN(A2; (5 * A3)) < 2) THEN =1", false},
        {"IF ((A1 > 1) OR (B1)) THEN =1", false},
        {"IF ((A1 > 1) OR NOT (B1 < 2)) AND ((A1 + 1) * 2 > B1) THEN =1", true},
        // A list call's range in a bracket: a Lua list in brackets.
        {"=SUM((A1:A3))", false},
        {"=STDEV(A1; (A1:B3 * -2))", false},
        {"IF (SUM((A1:A3)) > 1) THEN =1", false},
        // Still whole.
        {"=MOD(ABS(A1), 2)", true},
        {"=SUM(ABS(A1)+0; B1)", true},
        {"=LOOKUP(1, (A1:A3))", true},
        {"=GETHOUR()", true},
        {"DEBUGCELL( A1 )", true},
        {"=SUM((A1) * 2; A1:A3)", true},
        {"IF (A1 > 1) THEN DEBUGCELL(B1) ELSE DEBUGCELL(<b>C1)", true},
        {"IF ((A1 + 1) * 2 > B2) THEN =1", true},
        {"IF ((A1 > 1)) AND (B1 < 2) THEN =1", true},
        {"=" + std::string(20, '(') + "A1" + std::string(20, ')'), true},
    };
    for (const auto& c : cases)
    {
        const Result r = Validate(wxString::FromUTF8(c.text));
        EXPECT_EQ(r.passed, c.passed) << c.text << ": " << r.message;
    }
    EXPECT_EQ(Validate(wxString::FromUTF8(nested)).message, "Error: Formula nested too deeply.");
    EXPECT_EQ(Validate("=SUM((A1:A3))").message, "Error: Expected Single Cell reference, but found Multiple Cell "
                                                 "reference \"A1:A3\". In function call (SUM).");
}

TEST_F(CellCheck, ValidateCell_CellValFlagWhereverCellValIsCalled)
{
    // Inside an IF statement the call used to leave the flag clear.
    const struct
    {
        const char* text;
        bool usesCellVal;
    } cases[] = {
        {"IF (A1 > 0) THEN =CELLVAL(3, 1) + A1 ELSE =0", true},
        {"IF (CELLVAL(3, 1) > 0) THEN =1", true},
        {"IF (A1 > 0) THEN =1 ELSE IF (A1 < 0) THEN =ABS(CELLVAL(3, 1)) ELSE =0", true},
        {"=ABS(CELLVAL(3, 1))", true},
        {"=SUM(A1; MOD(CELLVAL(1, 1), 2))", true},
        {"SETIDVAL( id_tpv_cycle_time, CELLVAL(1, 1) )", true},
        {"IF (A1 > 0) THEN =COLINDX(C) ELSE =0", false},
        {"=SUM(A1:B2)", false},
    };
    zemCustomCalcCell cell;
    for (const auto& c : cases)
    {
        // One cell through all: the flag follows its text.
        cell.text = c.text;
        cell.row = cell.column = 9;
        wxString message;
        EXPECT_TRUE(validation.ValidateCell(&cell, message)) << c.text << ": " << message;
        EXPECT_EQ(cell.usesCellVal, c.usesCellVal) << c.text;
    }
}

TEST_F(CellCheck, ValidateCell_MessagesAreTranslatedBeforeTokensAreAdded)
{
    zemScopedCatalog catalog({{"Numerical Value : ", "Zahlenwert : "},
                              {"Error: Expecting %d parameters.", "Fehler: %d Parameter erwartet."},
                              {" In function call (%s).", " Im Aufruf (%s)."},
                              {"RW Buffer Cell.", "never used"}});
    EXPECT_EQ(Validate("5").message, "Zahlenwert : 5");
    EXPECT_EQ(Validate("=MOD(A1)").message, "Fehler: 2 Parameter erwartet. Im Aufruf (MOD).");
    // This text is not passed through the catalogue.
    EXPECT_EQ(Validate("x", 0, 0, zemCustomCalcCell::KIND_RW_BUFFER).message, "RW Buffer Cell.");
}

// Passes over whole sheets check without the texts that describe a cell
// that passes: the check leaves every cell as the full one does, and the
// test mode still records the full message of a cell that fails.
TEST_F(CellCheck, ValidateCell_WithoutTextsLeavesTheCellAsTheFullCheck)
{
    const struct
    {
        const char* text;
        uint32_t kind;
    } cases[] = {
        {"", 0},
        {"5", 0},
        {"0x1F", 0},
        {"5 kg", 0},
        {"Flow rate", 0},
        {"=A1 + B1 * 2", 0},
        {"=SUM(A1:B3; 4.5) / 2", 0},
        {"=CELLVAL(1, 4) + 1", 0},
        {"=J10*2", 0}, // names the cell itself
        {"=(A1", 0},
        {"=MOD(ABS(), 2)", 0},
        {"SETIDVAL( id_tpv_cycle_time, A1 )", 0},
        {"IF (A1 > 1) THEN =1 ELSE =2", 0},
        {"IF (A1 > 1) THEN =(2", 0},
        {"IF (GETIDVAL(id_tpv_cycle_time) > 1) THEN SETIDVAL(id_tpv_cycle_time, 2)", 0},
        {"x", zemCustomCalcCell::KIND_LOG_DATA},
        {"x", zemCustomCalcCell::KIND_RW_BUFFER},
    };
    for (const auto& c : cases)
    {
        const Result full = Validate(c.text, 9, 9, c.kind);
        zemCustomCalcCell cell;
        cell.text = c.text;
        cell.row = cell.column = 9;
        cell.kind = c.kind;
        cell.status = KEPT;
        wxString message;
        EXPECT_EQ(validation.ValidateCell(&cell, message, false), full.passed) << c.text;
        EXPECT_EQ(cell.kind, full.cell.kind) << c.text;
        EXPECT_EQ(cell.status, full.cell.status) << c.text;
        EXPECT_EQ(cell.references, full.cell.references) << c.text;
        EXPECT_EQ(cell.usesCellVal, full.cell.usesCellVal) << c.text;
    }
    EXPECT_EQ(Validate("5").message, "Numerical Value : 5") << "the full check describes again";

    zemCustomCalcSheet sheet;
    zemCustomCalcTestMode testMode(&sheet);
    testMode.SetValidation(&validation);
    zemCustomCalcCell* good = sheet.CreateCell(0, 0);
    good->text = "=B1*2";
    zemCustomCalcCell* bad = sheet.CreateCell(1, 2);
    bad->text = "=MOD(ABS(), 2)";
    EXPECT_FALSE(testMode.ValidateCells({good, bad}));
    ASSERT_EQ(testMode.GetCellErrors().size(), 1u);
    EXPECT_EQ(testMode.GetCellErrors()[0].cellName, "C2");
    EXPECT_EQ(testMode.GetCellErrors()[0].message,
              "Error: No Parameters passed. In function call (ABS). In function call (MOD).");
}

// Validation leaves the generator's reading out for formulas of numbers,
// cells, operators, brackets and calls whose arguments pass through the
// generator's token loop: it reads them as validation does. Every formula
// validation accepts, of those and of the others, is one the generator
// reads whole.
TEST_F(CellCheck, ValidateCell_AcceptsOnlyFormulasTheGeneratorReadsWhole)
{
    std::vector<std::string> texts = {
        "=A1 + B1 * 2 - -5",
        "=-A1 + (B2 - 3) / ($C$3 * 1.5e-3)",
        "=0x1F * TRUE - FALSE",
        "=<b>A1</b> + 1",
        "=ALL1000 + A1000",
        "=SUM(A1:B3; 4.5; $D$7) / 2",
        "=AVERAGE(A1:A9) + MEDIAN(A1; A2; A3) - STDEV(B1:B4) * MIN(C1; 2) / MAX(D1:D2)",
        "=ABS(A1) + SQRT(A2) + EXP(A3) + SIN(A4) + ASIN(A5) + SINH(A6)",
        "=COS(A1) + ACOS(A2) + COSH(A3) + TAN(A4) + ATAN(A5) + TANH(A6)",
        "=MOD(A1, 3) + FMOD(A2, B2) + POWER(A3, 2) + RND(1, 9)",
        "=CELLVAL(1, 4) + CELLVAL(COLINDX(B), 3)",
        "=CHK(A1, 20, 40, 0, 10, 20)",
        "=CHKADV(A1, 40, 20, 25, 10, 0, 100, 0, 100)",
        "=BWCHK(A1, 0, 20, 80, 100, 0, 10, 20)",
        "=BWCHKADV(A1, 0, 20, 80, 100, 0, 40, 60, 80)",
        "=LOGICCHK(A1, A2, 2, 1, 0, 2, 2, 1, 2, 2, 2)",
        "=LOGICCHKADV(A1, A2, 2, 1, 0, 2, 2, 1, 2, 2, 2, 5, 6, 7, 8)",
        "=GETHOUR() + GETMIN() * GETSEC() - GETDAY() + GETMON() + GETYEAR() + GETTIMEINSECS()",
        "=ABS(MOD(SUM(A1:A3; ABS(B1)), 2)) * (((A1)))",
        "=GETIDVAL(id_tpv_cycle_time) + LOOKUP(A1, B1:B9) + INTPOL(A1, B1:B9, C)",
        "=ISALARMSET(id_calc_alarm, \"Hi flow\") + COLINDX(C)",
        "IF (A1 > 1) AND NOT (B1 <= 2) THEN =SUM(A1:A3) ELSE =-A2",
        "SETIDVAL(id_tpv_cycle_time, A1 * 2)",
        "SETRWBUFCELL(1, 0, 1, A1 - 2)",
        "SETALARM(id_calc_alarm, \"Hi flow\", A1)",
        "SEND_AUDIT_MSG(\"a (b) \\\" c\")",
        "DEBUGCELL(A1)",
    };
    std::mt19937 random(126);
    zemRandomFormula writer([&random](uint32_t n) { return uint32_t(random() % n); });
    for (int k = 0; k < 2000; ++k)
        texts.push_back(writer.Formula());
    int formulas = 0;
    for (const std::string& text : texts)
    {
        Result r = Validate(wxString::FromUTF8(text));
        if (!r.passed || r.cell.kind < zemCustomCalcCell::KIND_INPUT_FORMULA ||
            r.cell.kind > zemCustomCalcCell::KIND_FORMULA)
            continue;
        ++formulas;
        wxString unread;
        EXPECT_TRUE(validation.StatementReadsEveryToken(r.cell, unread)) << text << ": \"" << unread << "\"";
    }
    EXPECT_GT(formulas, 700) << "most of the formulas validate";
}
