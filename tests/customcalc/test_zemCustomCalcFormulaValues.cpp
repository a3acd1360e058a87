// Formulas against a reference evaluator written apart from the checker and
// the generator: what the sheet computes in the embedded interpreter, with
// the invalid-value check off and on, is what the notation means.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "common/zemMessageSeam.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "customcalc/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcValidation.h"
#include "zemCalcTestUnit.h"
#include "zemFormulaReference.h"
#include "zemRandomFormula.h"
#include "zemSheetCompile.h"

namespace
{
constexpr int POOL_COLUMNS = 5;                    // A to E
constexpr int FORMULA_ROW = 9, FORMULA_COLUMN = 7; // H10, beside the pool

bool SameValue(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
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
        for (const zemCustomCalcCell& entry : testMode.GetCompiledCells())
            if (entry.row == FORMULA_ROW && entry.column == FORMULA_COLUMN)
                out.statement = entry.text.utf8_string();
        wxString program;
        testMode.BuildScript(&program);
        testMode.RunScript(program);
        out.value = cell->value;
        out.errors = errors;
        return out;
    }

    // One formula over one set of cell values, the check off and on, against
    // the reference: accepted exactly where the reference reads it, and
    // then its value; a failure names the formula, the values and the text.
    testing::AssertionResult Agrees(const std::string& formula, const std::vector<double>& values)
    {
        const auto cells = [&values](int row, int column) {
            const size_t i = size_t(row) * POOL_COLUMNS + size_t(column);
            return column < POOL_COLUMNS && i < values.size() ? values[i] : zemFormulaReference::INVALID;
        };
        const zemFormulaReference::Result reference = zemFormulaReference::Evaluate(formula, cells);
        for (bool check : {false, true})
        {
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
            double expected = reference.value;
            const bool known =
                reference.defined && (!check || zemFormulaReference::CheckedValue(reference, cells, expected));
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
    for (uint32_t seed = 1; seed <= count && failures < 10; ++seed)
    {
        std::mt19937 random(seed);
        zemRandomFormula writer([&random](uint32_t n) { return uint32_t(random() % n); }, POOL_COLUMNS, POOL_ROWS);
        const std::string formula = writer.Formula();
        const testing::AssertionResult result = Agrees(formula, RandomPool(random));
        if (!result)
        {
            ++failures;
            ADD_FAILURE() << "seed " << seed << ": " << result.message();
        }
    }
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
