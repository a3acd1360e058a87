// Formulas against a reference evaluator written apart from the checker and
// the generator: what the sheet computes in the embedded interpreter, with
// the invalid-value check off and on, is what the notation means.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "common/threads/zemMessageSeam.h"
#include "customcalc/formula/zemCustomCalcFunctionTable.h"
#include "customcalc/formula/zemCustomCalcLibrary.h"
#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/testmode/zemCustomCalcEmuData.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "zemCalcTestUnit.h"
#include "zemFormulaReference.h"
#include "zemRandomFormula.h"
#include "zemSheetCompile.h"

namespace
{
constexpr int POOL_COLUMNS = 5;                    // A to E
constexpr int FORMULA_ROW = 9, FORMULA_COLUMN = 7; // H10, beside the pool

// The interpreter keeps one constant for 0 and -0 in a function and folds
// 0 * -3 to -0, so which sign a division by a zero written in a formula
// gives depends on the constants before it: infinities agree on either sign.
bool SameValue(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b)) || (std::isinf(a) && std::isinf(b));
}

// A formula as a failure shows it: control characters as escapes.
std::string Shown(const std::string& formula)
{
    std::string out;
    for (unsigned char c : formula)
    {
        char escape[8];
        snprintf(escape, sizeof escape, "\\x%02x", c);
        out += c < 0x20 || c == 0x7F ? escape : std::string(1, char(c));
    }
    return out;
}

std::string Text(double v)
{
    if (v == zemFormulaReference::INVALID)
        return "1e38";
    char text[32];
    snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// A sheet of number cells in columns A to E, row by row (values[row * 5 +
// column]), and one formula cell, compiled and run as emulation does; what
// the run reports is caught, not shown.
class FormulaValues : public testing::Test
{
protected:
    FormulaValues()
    {
        previous = zemSetMessageHandler([this](const wxString& message, const wxString&, long) {
            errors += message.utf8_string() + "\n";
            return wxOK;
        });
        validation.SetUnit(unit.Get());
        testMode.SetUnit(unit.Get());
        testMode.SetValidation(&validation);
        sheet.SetEmulationMode(true);
    }
    ~FormulaValues() override { zemSetMessageHandler(previous); }

    struct Outcome
    {
        bool valid = false;
        bool formula = false; // valid, and a formula (not a text)
        std::string message;  // validation's, when the formula fails it
        double value = 0;
        std::string statement;
        std::string errors; // what the run reported
    };

    Outcome Run(const std::string& formula, const std::vector<double>& values, bool check)
    {
        sheet.Clear();
        testMode.ClearCellErrors();
        errors.clear();
        for (size_t i = 0; i < values.size(); ++i)
            sheet.CreateCell(int(i / POOL_COLUMNS), int(i % POOL_COLUMNS))->text = Text(values[i]);
        zemCustomCalcCell* cell = sheet.CreateCell(FORMULA_ROW, FORMULA_COLUMN);
        cell->text = wxString::FromUTF8(formula);
        sheet.SetCheckInvalidValues(check);
        Outcome out;
        wxString message;
        zemCustomCalcCell probe = *cell;
        out.valid = validation.ValidateCell(&probe, message);
        out.formula = out.valid && probe.kind >= zemCustomCalcCell::KIND_INPUT_FORMULA &&
                      probe.kind <= zemCustomCalcCell::KIND_FORMULA;
        out.message = message.utf8_string();
        if (!out.valid)
            return out;
        zemCompileSheet(sheet, testMode);
        const std::vector<zemCustomCalcCell>& compiled = testMode.GetCompiledCells();
        for (size_t k = 0; k < compiled.size(); ++k)
            if (compiled[k].row == FORMULA_ROW && compiled[k].column == FORMULA_COLUMN)
                out.statement = testMode.GetStatements()[k].utf8_string();
        wxString program;
        testMode.BuildScript(&program);
        if (freshRandom)
            zemResetCCALCState();
        testMode.RunScript(program);
        out.value = cell->value;
        out.errors = errors;
        return out;
    }

    // One formula over one set of cell values, the check off and on, against
    // the reference: accepted exactly where the reference reads it, and
    // then its value; a failure names the formula, the values and the text.
    struct Counts
    {
        int formulas = 0;
        int parsed = 0;  // formulas of the notation
        int changed = 0; // of them, those the check gives another value
        int invalid = 0; // of them, those the check makes invalid
    };
    testing::AssertionResult Agrees(const std::string& formula, const std::vector<double>& values,
                                    Counts* counts = nullptr)
    {
        const auto cells = [&values](int row, int column) {
            const size_t i = size_t(row) * POOL_COLUMNS + size_t(column);
            return column < POOL_COLUMNS && i < values.size() ? values[i] : zemFormulaReference::INVALID;
        };
        if (counts)
        {
            const zemFormulaReference::Result off = zemFormulaReference::Evaluate(formula, cells, false);
            const zemFormulaReference::Result on = zemFormulaReference::Evaluate(formula, cells, true);
            ++counts->formulas;
            counts->parsed += on.parsed;
            counts->changed += on.parsed && !SameValue(on.value, off.value);
            counts->invalid += on.parsed && on.value == zemFormulaReference::INVALID && off.value != on.value;
        }
        for (bool check : {false, true})
        {
            const zemFormulaReference::Result reference = zemFormulaReference::Evaluate(formula, cells, check);
            const Outcome got = Run(formula, values, check);
            if (!reference.parsed)
            {
                if (got.formula)
                    return testing::AssertionFailure() << Shown(formula) << "\naccepted, which is no formula\n"
                                                       << got.errors << got.statement;
                continue;
            }
            if (!got.formula)
                return testing::AssertionFailure() << Shown(formula) << "\nrefused: " << got.message;
            const double expected = reference.value;
            const bool known = reference.defined;
            if (!got.errors.empty() || (known && !SameValue(got.value, expected)))
            {
                std::string pool;
                for (double v : values)
                    pool += Text(v) + " ";
                return testing::AssertionFailure()
                       << Shown(formula) << "\n"
                       << (check ? "check on: " : "check off: ") << Text(got.value) << " where the reference gives "
                       << (known ? Text(expected) : "no value") << "\ncells from A1, row by row: " << pool << "\n"
                       << got.errors << got.statement;
            }
        }
        return testing::AssertionSuccess();
    }

    zemCalcTestUnit unit;
    zemCustomCalcSheet sheet;
    zemCustomCalcTestMode testMode{&sheet};
    zemCustomCalcValidation validation{&testMode};
    zemMessageHandler previous;
    std::string errors;
    // Every run starts the RND generator from its load state.
    bool freshRandom = false;
};

constexpr int POOL_ROWS = 6; // A1 to E6 for the random formulas

// Small whole numbers and halves; in a third of the pools a few cells hold
// the invalid value.
std::vector<double> RandomPool(std::mt19937& random)
{
    std::vector<double> values(POOL_ROWS * POOL_COLUMNS);
    for (double& v : values)
        v = double(int(random() % 19) - 9) / (random() % 4 ? 1 : 2);
    if (random() % 3 == 0)
        for (uint32_t n = 1 + random() % 3; n > 0; --n)
            values[random() % values.size()] = zemFormulaReference::INVALID;
    return values;
}
} // namespace

TEST_F(FormulaValues, CallBehindAnOperator_TheOperatorsAfterItStayOutside)
{
    // With the check on, the operators behind such a call used to go into
    // its temporary: A2 - SQRT(A5) + 1 gave 5.
    std::vector<double> values(POOL_ROWS * POOL_COLUMNS, 1);
    values[1 * POOL_COLUMNS] = 8; // A2
    values[2 * POOL_COLUMNS] = 3; // A3
    values[4 * POOL_COLUMNS] = 4; // A5
    values[5 * POOL_COLUMNS] = 5; // A6
    const struct
    {
        const char* formula;
        double value;
    } cases[] = {
        {"=A2 - SQRT(A5) + 1", 7},
        {"=A2 / SQRT(A5) * 4", 16},
        {"=A6 - ABS(A3 - 10) - 1", -3},
        {"=A2 - SQRT(A5) - 1", 5},
        {"=A2 - MOD(A6, A3) * 2 + SUM(A5; A3) / 7", 5},
        {"IF (A2 - SQRT(A5) + 1 = 7) THEN =A2 - ABS(A3) - 1 ELSE =0", 4},
    };
    for (const auto& c : cases)
    {
        for (bool check : {false, true})
            EXPECT_EQ(Run(c.formula, values, check).value, c.value) << c.formula << (check ? " check on" : "");
        EXPECT_TRUE(Agrees(c.formula, values));
    }
}

TEST_F(FormulaValues, RandomFormulas_AgreeWithTheReference)
{
    // The seeds of a run; a failure names its seed, so a fixed range makes
    // it again.
    const uint32_t count = 2000;
    int failures = 0;
    Counts counts;
    for (uint32_t seed = 1; seed <= count && failures < 10; ++seed)
    {
        std::mt19937 random(seed);
        zemRandomFormula writer([&random](uint32_t n) { return uint32_t(random() % n); }, POOL_COLUMNS, POOL_ROWS);
        const std::string formula = writer.Formula();
        const testing::AssertionResult result = Agrees(formula, RandomPool(random), &counts);
        if (!result)
        {
            ++failures;
            ADD_FAILURE() << "seed " << seed << ": " << result.message();
        }
    }
    printf("%d formulas, %d of the notation; the check changes %d values, %d of them to 1e38\n", counts.formulas,
           counts.parsed, counts.changed, counts.invalid);
    // The rule is exercised, not only the plain values.
    EXPECT_GT(counts.changed, int(count) / 20);
}

TEST_F(FormulaValues, LongFormulas_LoadAndRunAtEveryLength)
{
    // With the check on, 246 or more cells named on their own used to make
    // a guard call the interpreter refuses, and the whole program with it.
    for (const size_t operands : {1, 2, 3, 199, 200, 201, 245, 246, 260, 401, 1000, 1500})
    {
        std::vector<double> values(operands);
        for (size_t i = 0; i < operands; ++i)
            values[i] = double(i % 7) - 3;
        std::string chain = "=", list = "=SUM(";
        for (size_t i = 0; i < operands; ++i)
        {
            const std::string name =
                zemCustomCalcTestMode::CellName(int(i / POOL_COLUMNS), int(i % POOL_COLUMNS)).utf8_string();
            chain += (i ? (i % 3 ? " + " : " - ") : "") + name;
            list += (i ? "; " : "") + name;
        }
        list += ")";
        for (const std::string& formula : {chain, list})
        {
            EXPECT_TRUE(Agrees(formula, values)) << operands << " operands";
            // The last cell invalid: the check gives the invalid value.
            std::vector<double> invalid = values;
            invalid.back() = zemFormulaReference::INVALID;
            const Outcome got = Run(formula, invalid, true);
            EXPECT_EQ(got.value, zemFormulaReference::INVALID) << operands << " operands\n" << got.errors;
            EXPECT_EQ(got.errors, "");
        }
    }
}

TEST_F(FormulaValues, DeepFormulas_RefusedOrLoaded)
{
    // Deep brackets and calls, and list calls that keep many values pending,
    // used to pass the check and stop the interpreter from loading the
    // whole program.
    std::string values49;
    for (int i = 0; i < 49; ++i)
        values49 += zemCustomCalcTestMode::CellName(i / POOL_COLUMNS, i % POOL_COLUMNS).utf8_string() + ";";
    const std::vector<double> values(10 * POOL_COLUMNS, 2);
    for (const int depth : {5, 20, 21, 60, 99, 100, 150, 199, 200, 250})
    {
        const auto nest = [depth](const std::string& open, const std::string& close) {
            std::string out = "=";
            for (int i = 0; i < depth; ++i)
                out += open;
            out += "A1";
            for (int i = 0; i < depth; ++i)
                out += close;
            return out;
        };
        for (const std::string& formula :
             {nest("(", ")"), nest("A1 - (", ")"), nest("ABS(", ")"), nest("A1 - ABS(", ")"), nest("SUM(A1; ", ")"),
              nest("SUM(" + values49 + " ", ")")})
        {
            const Outcome got = Run(formula, values, false);
            if (got.valid)
                EXPECT_TRUE(Agrees(formula, values)) << depth;
            else
                EXPECT_EQ(got.message.substr(0, 33), "Error: Formula nested too deeply.") << formula;
        }
    }
    // Shallow ones pass.
    EXPECT_TRUE(Run("=" + std::string(20, '(') + "A1" + std::string(20, ')'), values, true).valid);
}

TEST_F(FormulaValues, AcceptedFormulas_LoadAndRun)
{
    // Random formulas, each with a few pieces put in, taken out or doubled:
    // whatever the check accepts must give statements that load and run,
    // with the check off and on.
    static const char* const pieces[] = {
        "(",          ")",
        "A1",         "B2:C3",
        "5",          "-3",
        "+",          "-",
        "*",          "/",
        ";",          ",",
        "=",          ">",
        "<=",         "AND",
        "OR",         "NOT",
        "IF",         "THEN",
        "ELSE",       "ABS(",
        "SUM(",       "MOD(",
        " ",          "CELLVAL(1, 1)",
        "COLINDX(B)", "0x1F",
        "1.5e-3",     ")(",
        "((",
    };
    int accepted = 0, failures = 0;
    for (uint32_t seed = 1; seed <= 1500 && failures < 10; ++seed)
    {
        std::mt19937 random(seed);
        zemRandomFormula writer([&random](uint32_t n) { return uint32_t(random() % n); }, POOL_COLUMNS, POOL_ROWS);
        std::string formula = writer.Expression(1);
        formula = (random() % 3 ? "=" : "IF (A1 > 1) THEN =") + formula;
        for (uint32_t n = 1 + random() % 3; n > 0; --n)
        {
            const size_t at = random() % (formula.size() + 1);
            switch (random() % 3)
            {
            case 0:
                formula.insert(at, pieces[random() % (sizeof pieces / sizeof pieces[0])]);
                break;
            case 1:
                formula.erase(at, 1 + random() % 3);
                break;
            default:
                formula.insert(at, formula.substr(at, random() % 8));
            }
        }
        std::vector<double> values = RandomPool(random);
        for (double& v : values)
            v = v == zemFormulaReference::INVALID ? 1 : v;
        for (bool check : {false, true})
        {
            const Outcome got = Run(formula, values, check);
            if (!got.valid)
                break;
            accepted += check;
            if (!got.errors.empty())
            {
                ++failures;
                ADD_FAILURE() << "seed " << seed << ": " << formula << (check ? "\ncheck on: " : "\ncheck off: ")
                              << got.errors << got.statement;
            }
        }
    }
    EXPECT_GT(accepted, 100) << "the pieces should leave many formulas whole";
}

TEST_F(FormulaValues, PartsOnLinesOfTheirOwn_ComputedAsTyped_ASecondElseRefused)
{
    // An IF with a second ELSE used to pass the check and give a Lua if
    // with two else parts: the whole program did not load.
    std::vector<double> values(POOL_ROWS * POOL_COLUMNS, 1);
    values[0] = 2; // A1
    values[1] = 3; // B1
    const struct
    {
        const char* formula;
        bool accepted;
        double value;
    } cases[] = {
        {"IF (A7 - -5 > -1) THEN =A1\r-1 ELSE =-1\r-1 ELSE =-22", false, 0},
        {"IF (A1 > 1) THEN =1 ELSE =2 ELSE =3", false, 0},
        {"IF (A1 > 1) THEN =1 ELSE =2 ELSE IF (A1 > 0) THEN =3", false, 0},
        {"IF (A1 > 1) THEN =1 ELSE IF (A1 > 0) THEN =3 ELSE =4 ELSE =5", false, 0},
        {"IF (A1 > 1) THEN SEND_AUDIT_MSG(\"a\") ELSE SEND_AUDIT_MSG(\"b\") ELSE SEND_AUDIT_MSG(\"c\")", false, 0},
        {"IF (A1 > 1) THEN =(1) ELSE =(2) ELSE =3", false, 0},
        {"IF (A1 > 1) THEN =1 ELSE ELSE =2", false, 0},
        {"IF (A1 > 1) THEN =1 THEN =2", false, 0},
        {"IF (A1 > 1) ELSE =1", false, 0},
        {"IF (A1 > 1) =1", false, 0},
        // Line ends, tabs and form feeds stand between parts as blanks do;
        // other control characters are no white space.
        {"IF (A1 > 1) THEN =A1\r-1 ELSE =-1\r-1", true, 1},
        {"IF\r\n(A1\n>\t1)\nTHEN\f=\rA1\r\n-\nB1\r\nELSE\r\n=2", true, -1},
        {"IF (A1 < 1) THEN =1 ELSE\r\nIF (B1 > 2)\tTHEN =\n2 * B1 ELSE\n=3", true, 6},
        {"=\r\nSUM(A1;\rB1)\n*\tMOD(B1,\r\nA1)\f", true, 5},
        {"=A1\v+ B1", false, 0},
        {"=A1 +\x01 B1", false, 0},
        {"IF (A1 >\x1b 1) THEN =A1", false, 0},
        {"IF (A1 > 1) THEN\x7f=A1", false, 0},
    };
    for (const auto& c : cases)
        for (bool check : {false, true})
        {
            const Outcome got = Run(c.formula, values, check);
            EXPECT_EQ(got.valid, c.accepted) << c.formula << "\n" << got.message;
            if (!got.valid)
                continue;
            EXPECT_EQ(got.errors, "") << c.formula;
            EXPECT_EQ(got.value, c.value) << c.formula << (check ? " check on" : "") << "\n" << got.statement;
        }
}

TEST_F(FormulaValues, WorkedCases_TheValueTheNotationAndTheLibraryGive)
{
    // Each value worked out by hand from the notation, the IF statement and
    // the library's definitions, with the invalid-value check off and on:
    // with it on, an operator that takes the invalid value gives it, a list
    // call is invalid where an argument that is one cell is, and
    // comparisons compare values as they are.
    const double I = zemFormulaReference::INVALID;
    const double NaN = std::nan("");
    const double inf = HUGE_VAL;
    const std::vector<double> values = {
        2, 3,  -4,  0.5, 10,   // A1:E1
        8, -1, 0,   7,   I,    // A2:E2
        1, 4,  5,   7,   -7,   // A3:E3
        6, 6,  2.5, 100, 3,    // A4:E4
        1, 10, 3,   4,   5,    // A5:E5
        2, 20, 30,  40,  3.5,  // A6:E6
        3, 30, 6,   7,   0,    // A7:E7
        4, 40, I,   16,  0.25, // A8:E8
    };
    const struct
    {
        const char* formula;
        double off, on;
    } cases[] = {
        // Precedence, left to right, brackets, signs, number forms.
        {"=A1 + B1 * C1", -10, -10},
        {"=(A1 + B1) * C1", -20, -20},
        {"=A2 / A1 / C1", -1, -1},
        {"=A2 - B3 - A3", 3, 3},
        {"=A1 * -3", -6, -6},
        {"=A1 - -3", 5, 5},
        {"=A1-B1", -1, -1},
        {"=A1 -5", -3, -3},
        {"=2 * 0x1F", 62, 62},
        {"=1.5e-3 * 1000", 1.5e-3 * 1000, 1.5e-3 * 1000},
        {"=$A$1 + a1 + A$1", 6, 6},
        {"=((A1))", 2, 2},
        {"=-5 + A1", -3, -3},
        {"=A1 * -0x10", -32, -32},
        {"=0 / 0", NaN, NaN},
        {"=A1 + 1 \r\n", 3, 3},
        {"=5. + .5 + 0X1F + 010", 5.5 + 31 + 10, 5.5 + 31 + 10},
        {"<b>=A1 + 1 </b>", 3, 3},
        {"=E1 / C2", inf, inf},
        // An invalid cell: the check makes the value invalid.
        {"=E2 * 0", 0, I},
        {"=C8 / C8 + A1", 3, I},
        {"=E2", I, I},
        // List functions skip invalid values; ranges in column order.
        {"=SUM(A1:B2; 4.56; C3)", 2.0 + 8 + 3 - 1 + 4.56 + 5, 2.0 + 8 + 3 - 1 + 4.56 + 5},
        {"=SUM(E1:E3)", 3, 3},
        {"=SUM(E2; A1)", 2, I},
        {"=SUM(E1:E3) * E2", 3e38, I},
        {"=MAX(A1 * 2; E2)", 4, I},
        {"=AVERAGE(A5:E5)", 23.0 / 5, 23.0 / 5},
        {"=MEDIAN(A5:E5; 10)", 4.5, 4.5},
        {"=MEDIAN(C1; A1; B1)", 2, 2},
        {"=STDEV(2; 4; 4; 4; 5; 5; 7; 9)", 2, 2},
        {"=MIN(A1:E1)", -4, -4},
        {"=MAX(A3:E4)", 100, 100},
        {"=MIN(E2:E2)", I, I},
        {"=STDEV(A1) + MEDIAN(B1) + AVERAGE(A1:E1)", 0 + 3 + (2 + 3 - 4 + 0.5 + 10) / 5.0,
         0 + 3 + (2 + 3 - 4 + 0.5 + 10) / 5.0},
        {"=SUM(B2:A1) + SUM($A$1:B$2)", 24, 24},
        {"=AVERAGE(E2; E2)", I, I},
        {"=SUM(A1; SUM(B1; C1) + 1)", 2, 2},
        // Functions of one and two values.
        {"=ABS(C1) + ABS(3)", 7, 7},
        {"=SQRT(B3 * B3 + 9)", 5, 5},
        {"=SQRT(C1)", NaN, NaN},
        {"=EXP(0) + SIN(0) + COS(0) + TAN(0) + ATAN(0)", 2, 2},
        {"=SINH(0) + COSH(0) + TANH(0) + ACOS(1)", 1, 1},
        {"=ASIN(2)", NaN, NaN},
        {"=ABS(E2)", I, I},
        {"=MOD(-7, 3)", -1, -1},
        {"=MOD(7, -3)", 1, 1},
        {"=MOD(A1 * 3.6, 5)", 2, 2},
        {"=MOD(-2147483648, -1)", 0, 0},
        {"=MOD(E2, 3)", I, I},
        {"=FMOD(-7.5, 2)", -1.5, -1.5},
        {"=POWER(A1, 10) + POWER(2, -1)", 1024.5, 1024.5},
        // Calls behind operators.
        {"=A2 - SQRT(D8) + 1", 5, 5},
        {"=A2 / ABS(C1) * 3", 6, 6},
        {"=A1 + MOD(A2, B1 + 4) * 2", 4, 4},
        {"=A1 + CELLVAL(5, 2) * 0", 2, I},
        // IF statements.
        {"IF (A1 > B1) THEN =A1 ELSE =B1", 3, 3},
        {"IF (A1 < B1) AND (C1 >= -4) THEN =A1 * 2", 4, 4},
        {"IF (A1 > 5) THEN =1", I, I},
        {"IF (A1 > 1) THEN =1 ELSE IF (A1 < 0) THEN =2 ELSE =3", 1, 1},
        {"IF (A1 > 5) THEN =1 ELSE IF (B1 = 3) THEN =2 ELSE =3", 2, 2},
        {"IF ((A1 > 2) OR (B1 < 3)) AND NOT (C1 = 0) THEN =1 ELSE =0", 0, 0},
        {"IF NOT (A1 != 2) THEN =10 ELSE =20", 10, 10},
        {"IF (A1 + 1 > B1) THEN =A1", I, I},
        {"IF (A1 + 2 >= B1 + 1) THEN =C3 - 1", 4, 4},
        {"IF (ABS(C1) = 4) THEN =SQRT(A4 + 10) ELSE =0", 4, 4},
        {"IF (SUM(A1:B1) > 4) THEN =1 ELSE =2", 1, 1},
        {"IF (A1 > 5) THEN =1 ELSE", I, I},
        {"IF NOT ((A1 > 1) AND (B1 > 5)) THEN =1 ELSE =0", 1, 1},
        {"IF (A1 > 5) AND (B1 > 2) OR (C1 < 0) THEN =1 ELSE =0", 1, 1},
        {"IF (C1 < 0) OR (A1 > 5) AND (B1 > 5) THEN =1 ELSE =0", 1, 1},
        {"IF (A1 * 2 = B1 + 1) THEN =1 ELSE =0", 1, 1},
        {"IF (MAX(A1; B1) > MIN(A1; B1)) THEN =1 ELSE =0", 1, 1},
        {"IF ((A1 + 1) * 2 > B2) THEN =1 ELSE =0", 1, 1},
        {"IF (A1 > 5) THEN =1 ELSE IF (A1 + B1 > 4) THEN =A1 * B1 ELSE =0", 6, 6},
        {"IF (A1 > 0) THEN =CELLVAL(1, 2) + A1 ELSE =0", 10, 10},
        {"IF (A1 > 5) THEN =1 ELSE IF (E2 > 0) THEN =2 ELSE =3", 2, 2},
        {"IF (SUM(E1:E3) = 3) THEN =1 ELSE =0", 1, 1},
        {"IF (A1 > 1)\r\nTHEN =A1\r\nELSE =B1", 2, 2},
        {"IF (E2 > 0) THEN =1 ELSE =2", 1, 1},
        {"IF (A1 > 1) OR (E2 > 0) THEN =5 ELSE =6", 5, 5},
        // Cells by position, lookups, the clock, ids, level checks.
        {"=COLINDX(C) + COLINDX(AA)", 30, 30},
        {"=CELLVAL(1, 2)", 8, 8},
        {"=CELLVAL(COLINDX(B), 3) * 2", 8, 8},
        {"=CELLVAL(0, 5)", I, I},
        {"=CELLVAL(8, 10)", I, I},
        {"=LOOKUP(3.5, A5:E5)", 3, 3},
        {"=LOOKUP(30, C5:C8)", 6, 6},
        {"=LOOKUP(5, C5:C8)", 5, 5},
        {"=LOOKUP(0.5, A5:A8)", I, I},
        {"=LOOKUP(30, B5:C8)", 7, 7},
        {"=LOOKUP(A1 + 1, C5:C8)", 5, 5},
        {"=LOOKUP(ABS(-30), C5:C8)", 6, 6},
        {"=LOOKUP(COLINDX(C), C5:C8)", 5, 5},
        {"=A1 + LOOKUP(30, C5:C8) * 2", 14, 14},
        {"=SUM(1; LOOKUP(30, C5:C8))", 7, 7},
        {"=LOOKUP(E2, A5:A8)", I, I},
        {"=INTPOL(A6 + 0.5, A5:A8, B)", 25, 25},
        {"=INTPOL(2.5, (A5:A8), B)", 25, 25},
        {"=CHK(A1 * 10, 20, 40, 0, 10, 20)", 10, 10},
        {"=MOD(SUM(A1:B1), 3) + ABS(SUM(C1; -1)) + POWER(SQRT(A4 + 3), 2)", 16, 16},
        {"=MAX(SUM(A1:E1) * 2; AVERAGE(A1; B1))", 23, 23},
        {"=GETHOUR() * 10000 + GETMIN() * 100 + GETSEC()", 134530, 134530},
        {"=GETYEAR() * 10000 + GETMON() * 100 + GETDAY()", 20991231, 20991231},
        {"=GETTIMEINSECS()", 2016429434, 2016429434}, // past 2^32 seconds since 1900
        {"=GETIDVAL(id_tpv_cycle_time) * 0 + A1", 2, 2},
        {"=A1 + ISALARMSET(id_calc_alarm, 1) * 0", 2, 2},
        {"=INTPOL(2.5, A5:A8, B)", 25, 25},
        {"=INTPOL(3, A5:A8, B)", 30, 30},
        {"=INTPOL(0.5, A5:A8, B)", I, I},
        {"=INTPOL(4.5, A5:A8, B)", I, I},
        {"=INTPOL(2.5, A5:A8, C)", 18, 18},
        {"=INTPOL(3.5, A5:A8, C)", I, I},
        {"=LOOKUP(3.5, E5:A5)", 3, 3},
        {"=CHK(30, 20, 40, 0, 10, 20)", 10, 10},
        {"=CHK(A1, 5, 1, 0, 10, 20)", 10, 10},
        {"=CHK(E2, 20, 40, 0, 10, 20)", I, I},
        {"=CHKADV(30, 40, 20, 25, 10)", 17.5, 17.5},
        {"=CHKADV(70, 20, 40, 10, 25, 0, 50)", 37.5, 37.5},
        {"=BWCHK(90, 0, 20, 80, 100, 0, 10, 20)", 10, 10},
        {"=BWCHK(50, 100, 80, 20, 0, 0, 10, 20)", 0, 0},
        {"=BWCHK(50, 30, 10, 90, 70, 0, 10, 20)", 20, 20},
        {"=BWCHKADV(50, 0, 20, 80, 100, 0, 40, 60, 80)", 50, 50},
        {"=LOGICCHK(2, 1, 11, 12, 13, 14, 15, 16, 17, 18, 19)", 12, 12},
        {"=LOGICCHK(0.49, 7, 11, 12, 13, 14, 15, 16, 17, 18, 19)", 17, 17},
        {"=LOGICCHK(1.5, 0.5, 11, 12, 13, 14, 15, 16, 17, 18, 19)", 12, 12},
        {"=LOGICCHKADV(25, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19)", 16, 16},
        {"=LOGICCHKADV(50, 20, 11, 12, 13, 14, 15, 16, 17, 18, 19, 60, 30)", 16, 16},
        {"=RND(5, 5)", 5, 5},
        // An invalid cell inside the arguments of lookups and checks.
        {"=LOOKUP(E2 * 0 + 3, C5:C8)", 5, I},
        {"=A1 + LOOKUP(E2 * 0 + 3, C5:C8)", 7, I},
        {"=LOOKUP(SUM(E2; 3), C5:C8)", 5, I},
        {"=INTPOL(E2 * 0 + 2.5, A5:A8, B)", 25, I},
        {"=INTPOL(2.5, A5:A8, B) * E2 * 0", 0, I},
        {"=CHK(E2 * 0 + 30, 20, 40, 0, 10, 20)", 10, I},
        {"=CHKADV(E2 * 0 + 30, 40, 20, 25, 10, 0, 100, 0, 100)", 17.5, I},
        {"=CELLVAL(E2 * 0 + 1, 2)", 8, I},
        {"=SUM(LOOKUP(30, C5:C8) + E2 * 0; 1)", 7, 1},
        {"=MAX(E2 * 0 + 1; 5)", 5, 5},
        {"=COLINDX(E) * E2", 5e38, I},
        // A cell alone as an argument of a check that gives one of its
        // values as it is: with the check on these gave 5.
        {"=LOGICCHK(A1, A1, 5, 6, 7, 8, 9, 10, 11, 12, E2)", 5, I},
        {"=LOGICCHKADV(50, 50, 1, 2, 3, 4, 5, 6, 7, 8, 9, E2, 10)", 5, I},
        {"IF (LOOKUP(E2 * 0 + 3, C5:C8) = 5) THEN =1 ELSE =0", 1, 0},
        {"IF (A1 > 1) THEN =LOOKUP(E2 * 0 + 3, C5:C8) ELSE =0", 5, I},
    };
    // The emulated clock stands at 13:45:30 on 31 December 2099.
    zemCustomCalcEmuData clock(&testMode);
    zemCustomCalcTimeDate at;
    at.hours = 13, at.minutes = 45, at.seconds = 30, at.day = 31, at.month = 12, at.year = 99;
    clock.SetTimeDate(at);
    testMode.SetEmuData(&clock);
    for (const auto& c : cases)
        for (bool check : {false, true})
        {
            const Outcome got = Run(c.formula, values, check);
            const double expected = check ? c.on : c.off;
            EXPECT_TRUE(got.valid && got.errors.empty() && SameValue(got.value, expected))
                << Shown(c.formula) << (check ? "\ncheck on: " : "\ncheck off: ") << Text(got.value) << " where "
                << Text(expected) << " is meant\n"
                << got.message << "\n"
                << got.errors << got.statement;
        }
    testMode.SetEmuData(nullptr);
}

namespace
{
// Pool positions of the cells the guard examples name.
constexpr size_t A1 = 0, B1 = 1, C1 = 2, A2 = 5, B2 = 6, A3 = 10, B3 = 11, A4 = 15, A5 = 20;
} // namespace

TEST_F(FormulaValues, GuardExamples_EachNamedCellInvalidInTurn)
{
    // The guarded statements of the generation examples, by value: with no
    // cell invalid, then with each cell they name holding 1e38 in turn, the
    // check off and on. SETIDVAL's value is the one its request carries.
    const double I = zemFormulaReference::INVALID;
    std::vector<double> pool(POOL_ROWS * POOL_COLUMNS, 1);
    pool[A1] = 3, pool[B1] = 2, pool[C1] = 6, pool[A2] = 6, pool[A3] = 7, pool[B2] = 3.5;
    const struct
    {
        const char* formula;
        std::vector<size_t> named;
        // Off and on: first with every cell valid, then one per named cell.
        std::vector<std::pair<double, double>> values;
    } cases[] = {
        {"=A1 + B1 * 2", {A1, B1}, {{7, 7}, {I, I}, {2e38, I}}},
        {"=(A1 + B1) * C1", {A1, B1, C1}, {{30, 30}, {6e38, I}, {6e38, I}, {5e38, I}}},
        {"=SUM( A1:A3; B2; 4.56 )",
         {A1, A2, A3, B2},
         {{0.0 + 3 + 6 + 7 + 3.5 + 4.56, 0.0 + 3 + 6 + 7 + 3.5 + 4.56},
          {0.0 + 6 + 7 + 3.5 + 4.56, 0.0 + 6 + 7 + 3.5 + 4.56},
          {0.0 + 3 + 7 + 3.5 + 4.56, 0.0 + 3 + 7 + 3.5 + 4.56},
          {0.0 + 3 + 6 + 3.5 + 4.56, 0.0 + 3 + 6 + 3.5 + 4.56},
          {0.0 + 3 + 6 + 7 + 4.56, I}}},
        {"=SQRT( A1 * 2 ) + B1",
         {A1, B1},
         {{std::sqrt(6.0) + 2, std::sqrt(6.0) + 2}, {std::sqrt(2e38) + 2, I}, {I, I}}},
        {"=A1 + SQRT( B1 * 2 )", {A1, B1}, {{5, 5}, {I, I}, {3 + std::sqrt(2e38), I}}},
        // B1 is a single-cell argument: it makes the call invalid wherever
        // it stands in the list, as B2 does in the SUM above.
        {"=MAX( A1 * 2; B1 )", {A1, B1}, {{6, 6}, {2e38, 2}, {6, I}}},
        {"SETIDVAL( id_tpv_cycle_time, A1 * 2 )", {A1}, {{6, 6}, {2e38, I}}},
        {"SETIDVAL( id_tpv_cycle_time, A1 )", {A1}, {{3, 3}, {I, I}}},
        {"IF (A1 > B2) THEN =A1 ELSE =B2", {A1, B2}, {{3.5, 3.5}, {I, I}, {I, I}}},
        {"IF (A1 < B2) AND (C1 >= B1) THEN =A1 * 2", {A1, B2, C1, B1}, {{6, 6}, {I, I}, {6, 6}, {6, 6}, {I, I}}},
        {"IF (A1 + 1 > B2) THEN =A1", {A1, B2}, {{3, 3}, {I, I}, {I, I}}},
        {"IF (A1 > 1) THEN SETIDVAL( id_tpv_cycle_time, 1 ) ELSE SETIDVAL( id_tpv_cycle_time, A1 * 2 )",
         {A1},
         {{1, 1}, {1, 1}}},
    };
    for (const auto& c : cases)
    {
        const bool output = std::string(c.formula).find("SETIDVAL") != std::string::npos;
        ASSERT_EQ(c.values.size(), c.named.size() + 1) << c.formula;
        for (size_t k = 0; k < c.values.size(); ++k)
        {
            std::vector<double> values = pool;
            if (k > 0)
                values[c.named[k - 1]] = I;
            for (bool check : {false, true})
            {
                testMode.IdWrites().clear();
                const Outcome got = Run(c.formula, values, check);
                ASSERT_TRUE(got.valid) << c.formula << ": " << got.message;
                const double value =
                    output ? (testMode.IdWrites().size() == 1 ? testMode.IdWrites()[0].value : -1) : got.value;
                const double expected = check ? c.values[k].second : c.values[k].first;
                EXPECT_TRUE(got.errors.empty() && SameValue(value, expected))
                    << c.formula << (k ? " with cell " + std::to_string(c.named[k - 1]) + " invalid" : "")
                    << (check ? ", check on: " : ", check off: ") << Text(value) << " where " << Text(expected)
                    << " is meant\n"
                    << got.errors << got.statement;
            }
        }
    }
    // An id read: its value is what the id holds at the run.
    for (const bool invalidA1 : {false, true})
        for (bool check : {false, true})
        {
            std::vector<double> values = pool;
            if (invalidA1)
                values[A1] = I;
            const double id = Run("=GETIDVAL( id_tpv_cycle_time )", values, check).value;
            const Outcome got = Run("=A1 + GETIDVAL( id_tpv_cycle_time )", values, check);
            EXPECT_EQ(got.value, invalidA1 && check ? I : values[A1] + id) << got.statement;
        }
}

TEST_F(FormulaValues, CheckOn_AnOperatorTakingAnInvalidValueGivesIt_ComparisonsCompareAsIs)
{
    // With the check on, every cell a formula named used to guard the whole
    // statement, while numbers and calls that stand first went untested:
    // IF (A1 > 1) THEN =5 gave 1e38, =A2 * 1e38 gave 3e38, a LOOKUP without
    // candidate times 10 gave 1e39.
    const double I = zemFormulaReference::INVALID;
    const struct
    {
        const char* formula;
        std::vector<std::pair<size_t, double>> cells; // the rest hold 1
        double off, on;
    } cases[] = {
        {"IF (A1 = 1e38) THEN =1 ELSE =0", {{A1, I}}, 1, 1},
        {"IF (A1 > 1) THEN =5 ELSE =6", {{A1, I}}, 5, 5},
        {"IF (A4 > 1) THEN =A4 ELSE IF (A5 > 1) THEN =A1 ELSE =0", {{A4, 7}, {A5, I}}, 7, 7},
        {"IF (A4 > 1) THEN =A4 * 2 ELSE =6", {{A4, I}}, 2e38, I},
        {"IF (A4 > 9) THEN =A4 * 2 ELSE =A1 + 6", {{A4, I}}, 2e38, I},
        {"IF (A4 < 9) THEN =A4 * 2 ELSE =A1 + 6", {{A4, I}}, 7, 7},
        {"IF (A1 * 2 > 5) THEN =1 ELSE =0", {{A1, I}}, 1, 1},
        {"IF (A1 * 0 = 0) THEN =1 ELSE =0", {{A1, I}}, 1, 0},
        {"=MAX(A1 * 2; 3)", {{A1, I}}, 2e38, 3},
        {"=SUM(3; A1 * 2)", {{A1, I}}, 2e38 + 3, 3},
        {"=SUM(A1; 3)", {{A1, I}}, 3, I},
        {"=SUM(3; A1)", {{A1, I}}, 3, I},
        {"=SUM(3; (A1))", {{A1, I}}, 3, I},
        {"=SUM(A1:A2; 3)", {{A1, I}}, 4, 4},
        {"=SUM(MAX(A1; 2); 3)", {{A1, I}}, 5, 3},
        {"=A2 * 1e38", {{A2, 3}}, 3e38, I},
        {"=1E38 / 10", {}, 1e37, I},
        {"=1e38 * 0", {}, 0, I},
        {"=1.0e38 * 2", {}, 2e38, I},
        {"=100000000000000000000000000000000000000 * 2", {}, 2e38, I},
        {"=1e38", {}, I, I},
        {"=(A2 + 1) * 1e38", {{A2, 3}}, 4e38, I},
        {"=A2 -1e38", {{A2, 3}}, 3 - 1e38, I},
        {"=SUM(B1:B2) -3e30", {{B1, I}, {B2, I}}, 1e38 - 3e30, I},
        {"=LOOKUP(1, B3:B3) * 10", {{B3, 4}}, 1e39, I},
        {"=CELLVAL(9, 9) * 10", {}, 1e39, I},
        {"=MAX(B1:B2) * 2", {{B1, I}, {B2, I}}, 2e38, I},
        {"=SUM(B1:B2) * 0", {{B1, I}, {B2, I}}, 0, I},
        {"=2 * SUM(B1:B2)", {{B1, I}, {B2, I}}, 2e38, I},
        {"=SQRT(SUM(B1:B2) * 4)", {{B1, I}, {B2, I}}, 2e19, I},
        {"=ABS(SUM(B1:B2)) * 2", {{B1, I}, {B2, I}}, 2e38, I},
        {"=MOD(7, 0) * 2", {}, 2e38, I},
        {"=ABS(A1) * 2", {{A1, -1e38}}, 2e38, I},
        {"=SQRT(A1) * 2", {{A1, I}}, 2e38, I},
        {"=A1 + 2", {{A1, 5}}, 7, 7},
        {"=MAX(A1 * 2; B1) + 1", {{A1, 5}, {B1, 3}}, 11, 11},
    };
    for (const auto& c : cases)
    {
        std::vector<double> values(POOL_ROWS * POOL_COLUMNS, 1);
        for (const auto& [at, value] : c.cells)
            values[at] = value;
        for (bool check : {false, true})
        {
            const Outcome got = Run(c.formula, values, check);
            const double expected = check ? c.on : c.off;
            EXPECT_TRUE(got.valid && got.errors.empty() && SameValue(got.value, expected))
                << c.formula << (check ? "\ncheck on: " : "\ncheck off: ") << Text(got.value) << " where "
                << Text(expected) << " is meant\n"
                << got.message << got.errors << got.statement;
        }
        const std::string typed = c.formula;
        if (typed.find("LOOKUP") == std::string::npos && typed.find("CELLVAL") == std::string::npos)
            EXPECT_TRUE(Agrees(c.formula, values)) << c.formula;
    }
}

TEST_F(FormulaValues, CheckOn_RandomNumbersDrawnAsWithTheCheckOff)
{
    // With the check on, a call behind an operator was computed first, so
    // RND(0, 1) - RND(0, 1) drew the right call before the left one.
    const double I = zemFormulaReference::INVALID;
    // The first two draws from the load state, as the library defines them.
    uint32_t state = 651435298u;
    const auto draw = [&state] {
        state *= 16807u;
        return double(state >> 9) / 8388608.0;
    };
    const double first = draw(), second = draw();
    freshRandom = true;
    std::vector<double> values(POOL_ROWS * POOL_COLUMNS, 1);
    EXPECT_EQ(Run("=RND(0, 1) - RND(0, 1)", values, false).value, first - second);
    EXPECT_EQ(Run("=RND(0, 1) - RND(0, 1)", values, true).value, first - second);
    for (const char* formula : {
             "=RND(0, 1) - RND(0, 1)",
             "=A1 * RND(0, 1) - RND(0, 2)",
             "=RND(0, 1) * A1 - RND(0, 2)",
             "=SQRT(RND(0, 1)) - RND(0, 2) * A1",
             "=SUM(RND(0, 1); RND(0, 2) * 2; A1)",
             "=MAX(RND(0, 1) + A1; RND(0, 2)) - RND(3, 4)",
             "IF (A2 > 0) THEN =RND(0, 1) * A1 ELSE =RND(0, 2) * 2",
             "IF (A2 < 0) THEN =RND(0, 1) * A1 ELSE =RND(0, 2) * 2 - RND(0, 3)",
             "SETIDVAL( id_tpv_cycle_time, RND(0, 1) - RND(0, 2) * A1 )",
             "IF (A1 > 0) THEN =1 ELSE IF (RND(0, 1) > 0.5) THEN =RND(0, 2) ELSE =RND(0, 3) * A2",
             "IF (A2 > 0) THEN SETIDVAL( id_tpv_cycle_time, RND(0, 1) * A1 ) ELSE SETIDVAL( id_tpv_cycle_time, "
             "RND(0, 2) )",
             "IF (A2 < 0) THEN SETIDVAL( id_tpv_cycle_time, RND(0, 1) * A1 ) ELSE SETIDVAL( id_tpv_cycle_time, "
             "RND(0, 2) )",
             "SETRWBUFCELL(RND(1, 2), 0, RND(0, 1) * A1, RND(0, 2))",
             "IF (A2 > 0) THEN SETRWBUFCELL(1, 0, 0, RND(0, 1) * A1) ELSE SETRWBUFCELL(1, 0, 0, RND(0, 2))",
             "IF (A2 < 0) THEN SETCELLBGCOL(RND(0, 1) * A1, 0, 0, 1, 1, 1, 1) ELSE SETCELLTXTCOL(RND(0, 2), "
             "RND(0, 3) + A1, 0, 1, 1, 1, 1)",
             "SETALARM(id_calc_alarm, 1, RND(0, 1) * A1 - RND(0, 2))",
             "=LOOKUP(RND(0, 1) * A1 + RND(0, 2), A1:A3) - RND(0, 3)",
             "=INTPOL(MAX(RND(0, 1); RND(0, 2) * A1), A1:A3, B) + RND(0, 3)",
         })
        for (const double a1 : {1.0, I})
        {
            values[A1] = a1;
            const Outcome off = Run(formula, values, false);
            const uint32_t drawnOff = zemGetCCALCRandomState();
            const Outcome on = Run(formula, values, true);
            EXPECT_EQ(zemGetCCALCRandomState(), drawnOff) << formula << " A1 = " << Text(a1) << "\n" << on.statement;
            if (a1 != I)
                EXPECT_EQ(on.value, off.value) << formula << "\n" << on.statement;
        }
}

namespace
{
// What a run left: the formula cell's value, or what its output call
// recorded ("nothing" when it recorded nothing).
std::string Left(zemCustomCalcTestMode& testMode, double value, bool output)
{
    if (!output)
        return Text(value);
    std::string out;
    for (const zemCustomCalcIdWrite& w : testMode.IdWrites())
        out += (w.kind == zemCustomCalcIdWrite::KIND_ALARM ? "alarm " : "id ") + Text(w.value) + ";";
    for (const zemCustomCalcRWBufWrite& w : testMode.RWBufferWrites())
        out += "rw " + std::to_string(w.buffer) + "," + std::to_string(w.column) + "," + std::to_string(w.row) + "=" +
               Text(w.value) + ";";
    for (const zemCustomCalcColourRequest& c : testMode.ColourRequests())
        out += "colour " + std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue) + " " +
               std::to_string(c.startColumn) + "," + std::to_string(c.startRow) + "-" + std::to_string(c.endColumn) +
               "," + std::to_string(c.endRow) + ";";
    return out.empty() ? "nothing" : out;
}

bool IsOutputCall(const std::string& name)
{
    for (const char* output : {"SETIDVAL", "SETALARM", "SETRWBUFCELL", "SETCELLBGCOL", "SETCELLTXTCOL", "DEBUGCELL"})
        if (name == output)
            return true;
    return false;
}
} // namespace

namespace
{
// A call of every function of the catalogue that takes a value: its
// arguments, numbers but where "@" marks one that takes no value; per
// place, what the call gives (or records) with the check off when the
// argument there is the cell A9 holding 1e38, and with the check on 'I'
// for 1e38 or '=' for the same.
struct CallCase
{
    const char* name;
    std::vector<const char*> args;
    std::vector<const char*> off;
    const char* on;
};
const CallCase kCallCases[] = {
    {"SUM", {"4", "2"}, {"2", "4"}, "II"},
    {"AVERAGE", {"4", "2"}, {"2", "4"}, "II"},
    {"MEDIAN", {"4", "2"}, {"2", "4"}, "II"},
    {"STDEV", {"4", "2"}, {"0", "0"}, "II"},
    {"MIN", {"4", "2"}, {"2", "4"}, "II"},
    {"MAX", {"4", "2"}, {"2", "4"}, "II"},
    {"ABS", {"0.5"}, {"1e38"}, "I"},
    {"SQRT", {"0.5"}, {"1e38"}, "I"},
    {"EXP", {"0.5"}, {"1e38"}, "I"},
    {"SIN", {"0.5"}, {"1e38"}, "I"},
    {"ASIN", {"0.5"}, {"1e38"}, "I"},
    {"SINH", {"0.5"}, {"1e38"}, "I"},
    {"COS", {"0.5"}, {"1e38"}, "I"},
    {"ACOS", {"0.5"}, {"1e38"}, "I"},
    {"COSH", {"0.5"}, {"1e38"}, "I"},
    {"TAN", {"0.5"}, {"1e38"}, "I"},
    {"ATAN", {"0.5"}, {"1e38"}, "I"},
    {"TANH", {"0.5"}, {"1e38"}, "I"},
    {"MOD", {"7", "3"}, {"1e38", "1e38"}, "II"},
    {"FMOD", {"7", "3"}, {"1e38", "1e38"}, "II"},
    {"POWER", {"2", "3"}, {"1e38", "1e38"}, "II"},
    {"CELLVAL", {"1", "1"}, {"1e38", "1e38"}, "II"},
    {"RND", {"1", "2"}, {"1e38", "1e38"}, "II"},
    {"LOOKUP", {"2.5", "@B1:B3"}, {"1e38"}, "I"},
    {"INTPOL", {"2.5", "@B1:B3", "@C"}, {"1e38"}, "I"},
    {"CHK", {"30", "20", "40", "0", "10", "20"}, {"1e38", "1e38", "1e38", "1e38", "1e38", "1e38"}, "IIIIII"},
    {"CHKADV",
     {"30", "40", "20", "25", "10", "0", "100", "0", "100"},
     {"1e38", "1e38", "1e38", "1e38", "1e38", "1e38", "1e38", "1e38", "1e38"},
     "IIIIIIIII"},
    {"BWCHK",
     {"50", "0", "20", "80", "100", "0", "10", "20"},
     {"1e38", "1e38", "1e38", "1e38", "1e38", "1e38", "1e38", "1e38"},
     "IIIIIIII"},
    {"BWCHKADV",
     {"50", "0", "20", "80", "100", "0", "40", "60", "80", "0", "100", "0", "100"},
     {"1e38", "1e38", "1e38", "1e38", "1e38", "1e38", "1e38", "1e38", "1e38", "1e38", "1e38", "1e38", "1e38"},
     "IIIIIIIIIIIII"},
    {"LOGICCHK",
     {"2", "2", "11", "12", "13", "14", "15", "16", "17", "18", "19"},
     {"1e38", "1e38", "1e38", "11", "11", "11", "11", "11", "11", "11", "11"},
     "IIIIIIIIIII"},
    {"LOGICCHKADV",
     {"50", "50", "11", "12", "13", "14", "15", "16", "17", "18", "19", "25", "10", "25", "10"},
     {"1e38", "1e38", "1e38", "11", "11", "11", "11", "11", "11", "11", "11", "14", "14", "12", "12"},
     "IIIIIIIIIIIIIII"},
    {"SETIDVAL", {"@id_tpv_cycle_time", "5"}, {"id 1e38;"}, "="},
    {"SETALARM", {"@id_calc_alarm", "@1", "1"}, {"nothing"}, "="},
    {"SETRWBUFCELL", {"1", "0", "0", "5"}, {"nothing", "nothing", "nothing", "rw 1,0,0=1e38;"}, "===="},
    {"SETCELLBGCOL",
     {"10", "20", "30", "2", "3", "4", "5"},
     {"colour 0,20,30 2,3-4,5;", "colour 10,0,30 2,3-4,5;", "colour 10,20,0 2,3-4,5;", "nothing", "nothing",
      "colour 10,20,30 2,3-2,5;", "colour 10,20,30 2,3-4,3;"},
     "======="},
    {"SETCELLTXTCOL",
     {"10", "20", "30", "2", "3", "4", "5"},
     {"colour 0,20,30 2,3-4,5;", "colour 10,0,30 2,3-4,5;", "colour 10,20,0 2,3-4,5;", "nothing", "nothing",
      "colour 10,20,30 2,3-2,5;", "colour 10,20,30 2,3-4,3;"},
     "======="},
    {"DEBUGCELL", {"5"}, {"nothing"}, "="},
};

bool IsListCall(const std::string& name)
{
    for (const char* list : {"SUM", "AVERAGE", "MEDIAN", "STDEV", "MIN", "MAX"})
        if (name == list)
            return true;
    return false;
}

// The call with `value` in place of the argument at k.
std::string CallWith(const CallCase& c, size_t k, const std::string& value)
{
    std::string formula = std::string(IsOutputCall(c.name) ? "" : "=") + c.name + "(";
    for (size_t j = 0; j < c.args.size(); ++j)
        formula += std::string(j ? (IsListCall(c.name) ? "; " : ", ") : "") + (j == k                ? value
                                                                               : c.args[j][0] == '@' ? c.args[j] + 1
                                                                                                     : c.args[j]);
    return formula + ")";
}

// The pool of the call tables: A1 = 7, which CELLVAL(1, 1) reads; A9 =
// 1e38; B1:B3 = 1, 2, 3 and C1:C3 = 10, 20, 30 for the lookups.
std::vector<double> CallPool()
{
    std::vector<double> values(9 * POOL_COLUMNS, 1);
    values[0] = 7;
    values[8 * POOL_COLUMNS] = zemFormulaReference::INVALID;
    for (int row = 0; row < 3; ++row)
    {
        values[size_t(row) * POOL_COLUMNS + 1] = row + 1;
        values[size_t(row) * POOL_COLUMNS + 2] = 10 * row + 10;
    }
    return values;
}
} // namespace

TEST_F(FormulaValues, SingleCellArgumentInvalid_EveryFunctionAndPlace)
{
    // Every function of the catalogue that takes a value, with the cell A9
    // holding 1e38 as one argument and numbers as the others, at each place
    // in turn, the check off and on. The other functions of the catalogue
    // take no value from a cell: ids, alarms, column labels, texts, or
    // nothing.
    const std::vector<std::string> noValue = {"GETIDVAL",     "ISALARMSET",    "COLINDX",        "GETHOUR",
                                              "GETMIN",       "GETSEC",        "GETDAY",         "GETMON",
                                              "GETYEAR",      "GETTIMEINSECS", "SEND_AUDIT_MSG", "TRIGGER_LOG_EVENT",
                                              "TRIGGER_CCALC"};
    std::vector<std::string> named = noValue;
    for (const CallCase& c : kCallCases)
        named.push_back(c.name);
    const zemCustomCalcFunctionTable& table = zemCustomCalcFunctionTable::Get();
    size_t catalogue = 0;
    for (int i = 0; table[i].kind != zemCustomCalcFunctionDef::KIND_TERMINATOR; ++i)
        if (table[i].category != 0)
        {
            ++catalogue;
            EXPECT_EQ(std::count(named.begin(), named.end(), table[i].name.utf8_string()), 1) << table[i].name;
        }
    EXPECT_EQ(catalogue, named.size());

    const std::vector<double> values = CallPool();
    for (const CallCase& c : kCallCases)
    {
        const bool output = IsOutputCall(c.name);
        size_t place = 0;
        for (size_t k = 0; k < c.args.size(); ++k)
        {
            if (c.args[k][0] == '@')
                continue;
            const std::string formula = CallWith(c, k, "A9");
            ASSERT_LT(place, c.off.size()) << c.name;
            std::string off;
            for (bool check : {false, true})
            {
                testMode.ClearPendingOutputs();
                const Outcome got = Run(formula, values, check);
                ASSERT_TRUE(got.formula) << formula << ": " << got.message;
                EXPECT_EQ(got.errors, "") << formula;
                const std::string left = Left(testMode, got.value, output);
                if (!check)
                {
                    off = left;
                    EXPECT_EQ(left, c.off[place]) << formula << " check off\n" << got.statement;
                }
                else
                    EXPECT_EQ(left, c.on[place] == 'I' ? std::string("1e38") : off) << formula << " check on\n"
                                                                                    << got.statement;
            }
            ++place;
        }
        EXPECT_EQ(place, c.off.size()) << c.name;
        EXPECT_EQ(place, std::string(c.on).size()) << c.name;
    }
}

TEST_F(FormulaValues, ComputedArgumentInvalid_EveryFunctionAndPlaceTakesTheInvalidValue)
{
    // With the check on, an argument that an operator makes invalid reaches
    // its call as 1e38, whichever call takes it: the call gives, or records,
    // what it does with 1e38 written there. The arguments the outputs and
    // lookups copied used to reach them as computed, 2e38 or a number.
    const std::vector<double> values = CallPool();
    for (const CallCase& c : kCallCases)
    {
        if (std::string(c.name) == "DEBUGCELL") // it names a cell, it takes no value
            continue;
        const bool output = IsOutputCall(c.name);
        for (size_t k = 0; k < c.args.size(); ++k)
        {
            if (c.args[k][0] == '@')
                continue;
            testMode.ClearPendingOutputs();
            const std::string written = CallWith(c, k, "1e38");
            const Outcome plain = Run(written, values, false);
            ASSERT_TRUE(plain.formula) << written << ": " << plain.message;
            const std::string expected = Left(testMode, plain.value, output);
            testMode.ClearPendingOutputs();
            const std::string computed = CallWith(c, k, std::string("A9 * 0 + ") + c.args[k]);
            const Outcome got = Run(computed, values, true);
            ASSERT_TRUE(got.formula) << computed << ": " << got.message;
            EXPECT_EQ(got.errors, "") << computed;
            EXPECT_EQ(Left(testMode, got.value, output), expected) << computed << "\n" << got.statement;
        }
    }
}

TEST_F(FormulaValues, CallWithAnInvalidCell_InEveryPlaceACallStands)
{
    // A call one of whose arguments is the cell A9 holding 1e38, alone,
    // behind and before an operator, in a list call and in another call,
    // in an IF branch and its condition, as the value an output takes and
    // as a lookup's search value; the check off and on. B1:B3 = 1, 2, 3.
    const struct
    {
        const char* context; // # stands for the call
        std::string off, onLogic, onList;
    } cases[] = {
        {"=#", "11|3", "1e38", "1e38"},
        {"=# + 1", "12|4", "1e38", "1e38"},
        {"=1 + #", "12|4", "1e38", "1e38"},
        {"=SUM(3; #)", "14|6", "3", "3"},
        {"=LOGICCHK(2, 2, 5, #, 0, 0, 0, 0, 0, 0, 0)", "5|5", "5", "5"},
        {"IF (B1 > 0) THEN =# ELSE =0", "11|3", "1e38", "1e38"},
        {"IF (# > 3) THEN =1 ELSE =0", "1|0", "1", "1"},
        {"SETIDVAL(id_tpv_cycle_time, #)", "id 11;|id 3;", "id 1e38;", "id 1e38;"},
        {"SETRWBUFCELL(1, 0, 0, #)", "rw 1,0,0=11;|rw 1,0,0=3;", "rw 1,0,0=1e38;", "rw 1,0,0=1e38;"},
        {"=LOOKUP(#, B1:B3)", "3|3", "1e38", "1e38"},
    };
    const char* const calls[] = {"LOGICCHK(2, 2, 11, A9, 13, 14, 15, 16, 17, 18, 19)", "SUM(A9; 3)"};
    std::vector<double> values(9 * POOL_COLUMNS, 1);
    values[8 * POOL_COLUMNS] = zemFormulaReference::INVALID; // A9
    for (int row = 0; row < 3; ++row)
        values[size_t(row) * POOL_COLUMNS + 1] = row + 1; // B1:B3
    for (const auto& c : cases)
        for (size_t k = 0; k < 2; ++k)
        {
            std::string formula = c.context;
            formula.replace(formula.find('#'), 1, calls[k]);
            const bool output = formula.find("SET") == 0;
            const size_t bar = c.off.find('|');
            const std::string off = k == 0 ? c.off.substr(0, bar) : c.off.substr(bar + 1);
            for (bool check : {false, true})
            {
                testMode.ClearPendingOutputs();
                const Outcome got = Run(formula, values, check);
                ASSERT_TRUE(got.formula) << formula << ": " << got.message;
                EXPECT_EQ(got.errors, "") << formula;
                EXPECT_EQ(Left(testMode, got.value, output), check ? (k == 0 ? c.onLogic : c.onList) : off)
                    << formula << (check ? " check on\n" : " check off\n") << got.statement;
            }
        }
}

TEST_F(FormulaValues, OutputArguments_FollowTheCheckAsEveryValueDoes)
{
    // With the check on, the arguments of SETRWBUFCELL, SETCELLBGCOL,
    // SETCELLTXTCOL and SETALARM were copied as typed: the buffer got 2e38
    // or a number where the sheet's cells show #INVALID. D1 = 1e38, D2 = 5;
    // B1:B3 = 1, 2, 3 and C1:C3 = 10, 20, 30 for the lookups.
    const struct
    {
        const char* formula;
        const char *off, *on;
    } cases[] = {
        {"SETRWBUFCELL(1, 0, 1, D1 * 2)", "rw 1,0,1=2e+38;", "rw 1,0,1=1e38;"},
        {"SETRWBUFCELL(1, 0, 3, D1 * 0 + D2 * 3)", "rw 1,0,3=15;", "rw 1,0,3=1e38;"},
        {"SETRWBUFCELL(1, 0, 2, SUM(D1; D2))", "rw 1,0,2=5;", "rw 1,0,2=1e38;"},
        {"SETRWBUFCELL(1, 0, 3, MAX(D1 * 3; D2))", "rw 1,0,3=3.0000000000000001e+38;", "rw 1,0,3=5;"},
        {"SETCELLBGCOL(D1 * 2, D2 * 20, 0, 4, 2, 4, 2)", "colour 255,100,0 4,2-4,2;", "colour 0,100,0 4,2-4,2;"},
        // Every place of every output call.
        {"SETRWBUFCELL(D2 - 4, 0, 1, 7)", "rw 1,0,1=7;", "rw 1,0,1=7;"},
        {"SETRWBUFCELL(D1 * 0 + 1, 0, 1, 7)", "rw 1,0,1=7;", "nothing"},
        {"SETRWBUFCELL(1, D1 * 0, 1, 7)", "rw 1,0,1=7;", "nothing"},
        {"SETRWBUFCELL(1, 0, D1 * 0 + 1, 7)", "rw 1,0,1=7;", "nothing"},
        {"SETRWBUFCELL(1, 0, 1, D1)", "rw 1,0,1=1e38;", "rw 1,0,1=1e38;"},
        {"SETRWBUFCELL(1, 0, 1, (D2 * 2))", "rw 1,0,1=10;", "rw 1,0,1=10;"},
        {"SETRWBUFCELL(1, 0, 1, ABS(D1 * 0 - 5))", "rw 1,0,1=5;", "rw 1,0,1=1e38;"},
        {"SETRWBUFCELL(1, 0, 1, MOD(D2 * 3, 4) + SUM(D2; 1))", "rw 1,0,1=9;", "rw 1,0,1=9;"},
        {"SETRWBUFCELL(1, 0, 1, D1 * 0 * GETIDVAL(id_tpv_cycle_time))", "rw 1,0,1=0;", "rw 1,0,1=1e38;"},
        {"SETCELLBGCOL(1, 2, D1 * 0 + 3, 4, 2, 4, 2)", "colour 1,2,3 4,2-4,2;", "colour 1,2,0 4,2-4,2;"},
        {"SETCELLBGCOL(SUM(D1; D2), 0, 0, 1, 1, 1, 1)", "colour 5,0,0 1,1-1,1;", "colour 0,0,0 1,1-1,1;"},
        {"SETCELLTXTCOL(1, 2, 3, D1 * 0 + 4, 2, 4, 2)", "colour 1,2,3 4,2-4,2;", "nothing"},
        {"SETCELLTXTCOL(1, 2, 3, 4, D1 * 0 + 2, 4, 2)", "colour 1,2,3 4,2-4,2;", "nothing"},
        {"SETCELLTXTCOL(1, 2, 3, 4, 2, D1 * 0 + 5, 2)", "colour 1,2,3 4,2-5,2;", "colour 1,2,3 4,2-4,2;"},
        {"SETCELLTXTCOL(1, 2, 3, 4, 2, 4, D1 * 0 + 3)", "colour 1,2,3 4,2-4,3;", "colour 1,2,3 4,2-4,2;"},
        {"SETCELLTXTCOL(D2, D2 * 2, D2 * 3, 4, 2, 4, 2)", "colour 5,10,15 4,2-4,2;", "colour 5,10,15 4,2-4,2;"},
        {"SETALARM(id_calc_alarm, 1, D1 * 0 + 1)", "alarm 1;", "nothing"},
        {"SETALARM(id_calc_alarm, 1, D2 - 5)", "alarm 0;", "alarm 0;"},
        {"SETALARM(id_calc_alarm, \"Lo flow\", SUM(D1; 1))", "alarm 1;", "nothing"},
        {"SETIDVAL(id_tpv_cycle_time, D1 * 2)", "id 2e+38;", "id 1e38;"},
        {"SETIDVAL(id_tpv_cycle_time, MAX(D1 * 3; D2))", "id 3.0000000000000001e+38;", "id 5;"},
        {"IF (D2 > 1) THEN SETRWBUFCELL(1, 0, 1, D1 * 2) ELSE SETRWBUFCELL(1, 0, 1, 3)", "rw 1,0,1=2e+38;",
         "rw 1,0,1=1e38;"},
        {"IF (D2 < 1) THEN SETRWBUFCELL(1, 0, 1, 3) ELSE SETCELLBGCOL(D1 * 2, 0, 0, 1, 1, 1, 1)",
         "colour 255,0,0 1,1-1,1;", "colour 0,0,0 1,1-1,1;"},
        // A lookup's search value, computed the same way.
        {"=LOOKUP(MAX(D1 * 3; D2), B1:B3)", "1", "3"},
        {"=INTPOL(SUM(D1 * 0; 2.5), B1:B3, C)", "25", "25"},
        {"=LOOKUP(D1 * 0 + 2, B1:B3)", "2", "1e38"},
        {"=INTPOL(D2 - 2.5, B1:B3, C)", "25", "25"},
        {"=LOOKUP(D1, B1:B3) + INTPOL(D2 / 2, B1:B3, C)", "1e38", "1e38"},
    };
    std::vector<double> values(3 * POOL_COLUMNS, 1);
    values[3] = zemFormulaReference::INVALID; // D1
    values[POOL_COLUMNS + 3] = 5;             // D2
    for (int row = 0; row < 3; ++row)
    {
        values[size_t(row) * POOL_COLUMNS + 1] = row + 1;       // B1:B3
        values[size_t(row) * POOL_COLUMNS + 2] = 10 * row + 10; // C1:C3
    }
    for (const auto& c : cases)
    {
        const bool output = c.formula[0] != '=';
        for (bool check : {false, true})
        {
            testMode.ClearPendingOutputs();
            const Outcome got = Run(c.formula, values, check);
            ASSERT_TRUE(got.formula) << c.formula << ": " << got.message;
            EXPECT_EQ(got.errors, "") << c.formula;
            EXPECT_EQ(Left(testMode, got.value, output), check ? c.on : c.off)
                << c.formula << (check ? " check on\n" : " check off\n") << got.statement;
        }
    }
}
