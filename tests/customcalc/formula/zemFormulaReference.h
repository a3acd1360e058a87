#pragma once

// A reference evaluator of sheet formulas, written from the plain meaning of
// the notation and the definitions of the sheet library, apart from the
// product's checker and generator (it shares no code with them):
//   formula   = "=" expr | IF
//   IF        = "IF" condition "THEN" "=" expr [ "ELSE" [ IF | "=" expr ] ]
//   condition = and { "OR" and };  and = not { "AND" not }
//   not       = "NOT" not | "(" condition ")" | expr compare expr
//   expr      = term { ("+" | "-") term };  term = factor { ("*" | "/") factor }
//   factor    = number | cell | "(" expr ")" | name "(" arguments ")"
// "*" and "/" bind before "+" and "-", both left to right; a minus sign that
// starts an operand belongs to its number ("-5"). Comparisons are "<", ">",
// "<=", ">=", "=" and "!=". List functions (SUM, AVERAGE, MEDIAN, STDEV, MIN,
// MAX) take ";"-separated values and ranges, their cells column by column;
// MOD, FMOD and POWER take two values separated by ","; ABS, SQRT, EXP and
// the trigonometric and hyperbolic functions one. A failed IF condition
// without ELSE gives the invalid value 1e38; an ELSE with nothing behind it
// at the end of the formula leaves the cell as it was. Parts stand apart on
// blanks, tabs, line ends and form feeds, and on nothing else.
//
// With the invalid-value check on, three rules change the value, and
// nothing else does:
// - an arithmetic operator that takes the value 1e38, whatever gave it (a
//   cell, a number, a call, a bracket), gives 1e38;
// - an argument of a list function that is one cell on its own (in brackets
//   or not) and holds 1e38 makes the call 1e38, wherever it stands in the
//   list; the cells of a range, and values computed first, are skipped
//   when invalid, as with the check off;
// - comparisons compare the values as they are, and a branch that is one
//   cell assigns it as it is.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class zemFormulaReference
{
public:
    static constexpr double INVALID = 1e38;
    using Cells = std::function<double(int row, int column)>;

    struct Result
    {
        bool parsed = false; // the whole text is a formula of the notation above
        double value = 0;    // its value, with the invalid-value check as asked
        // MEDIAN of a value that is not a number has no rank to give, and a
        // cell left as it was by an empty ELSE has no value of the
        // formula's: the value is then left open.
        bool defined = true;
    };

    static Result Evaluate(const std::string& formula, const Cells& cells, bool check = false)
    {
        zemFormulaReference r(formula, cells, check);
        Result out;
        r.Blank();
        double value = 0;
        bool ok = false;
        if (r.Take("="))
            ok = r.Expr(value);
        else if (r.Keyword("IF"))
        {
            bool keeps = false;
            ok = r.If(value, keeps);
            r.m_defined = r.m_defined && !keeps;
        }
        r.Blank();
        out.parsed = ok && r.m_at == r.m_text.size();
        out.value = value;
        out.defined = r.m_defined;
        return out;
    }

    // Column letters as the sheet counts them: A is 0, Z 25, AA 26.
    static int ColumnOf(const std::string& letters)
    {
        int column = 0;
        for (char c : letters)
            column = column * 26 + (std::toupper(static_cast<unsigned char>(c)) - 'A' + 1);
        return column - 1;
    }

private:
    zemFormulaReference(const std::string& text, const Cells& cells, bool check)
        : m_text(text), m_cells(cells), m_check(check)
    {
    }

    void Blank()
    {
        while (m_at < m_text.size() && (m_text[m_at] == ' ' || m_text[m_at] == '\t' || m_text[m_at] == '\r' ||
                                        m_text[m_at] == '\n' || m_text[m_at] == '\f'))
            ++m_at;
    }
    bool Take(const char* piece)
    {
        Blank();
        const size_t n = std::strlen(piece);
        if (m_text.compare(m_at, n, piece) != 0)
            return false;
        m_at += n;
        return true;
    }
    // A keyword stands apart from a following letter or digit.
    bool Keyword(const char* word)
    {
        const size_t at = m_at;
        if (!Take(word))
            return false;
        if (m_at < m_text.size() && std::isalnum(static_cast<unsigned char>(m_text[m_at])))
        {
            m_at = at;
            return false;
        }
        return true;
    }
    // An arithmetic operator: with the check on, 1e38 when it takes 1e38.
    double Operate(char op, double a, double b) const
    {
        if (m_check && (a == INVALID || b == INVALID))
            return INVALID;
        return op == '+' ? a + b : op == '-' ? a - b : op == '*' ? a * b : a / b;
    }

    // keeps: the branch taken is an empty ELSE, which leaves the cell as it was.
    bool If(double& value, bool& keeps)
    {
        bool condition = false;
        double then = 0, otherwise = INVALID;
        if (!Condition(condition) || !Keyword("THEN") || !Take("=") || !Expr(then))
            return false;
        bool keepsOtherwise = false;
        if (Keyword("ELSE"))
        {
            Blank();
            keepsOtherwise = m_at == m_text.size();
            const bool ok =
                keepsOtherwise || (Keyword("IF") ? If(otherwise, keepsOtherwise) : (Take("=") && Expr(otherwise)));
            if (!ok)
                return false;
        }
        keeps = !condition && keepsOtherwise;
        value = condition ? then : otherwise;
        return true;
    }

    bool Condition(bool& value)
    {
        if (!And(value))
            return false;
        while (Keyword("OR"))
        {
            bool right = false;
            if (!And(right))
                return false;
            value = value || right;
        }
        return true;
    }
    bool And(bool& value)
    {
        if (!Not(value))
            return false;
        while (Keyword("AND"))
        {
            bool right = false;
            if (!Not(right))
                return false;
            value = value && right;
        }
        return true;
    }
    bool Not(bool& value)
    {
        if (Keyword("NOT"))
        {
            if (!Not(value))
                return false;
            value = !value;
            return true;
        }
        // A bracket opens a condition, or the first operand of a comparison:
        // the one reading that takes the text to its closing bracket wins.
        const size_t at = m_at;
        if (Take("("))
        {
            if (Condition(value) && Take(")"))
                return true;
            m_at = at;
        }
        return Comparison(value);
    }
    bool Comparison(bool& value)
    {
        double left = 0, right = 0;
        if (!Expr(left))
            return false;
        Blank();
        static const char* const ops[] = {"<=", ">=", "!=", "<", ">", "="};
        for (const char* op : ops)
            if (Take(op))
            {
                if (!Expr(right))
                    return false;
                const std::string o = op;
                value = o == "<="   ? left <= right
                        : o == ">=" ? left >= right
                        : o == "!=" ? !(left == right)
                        : o == "<"  ? left < right
                        : o == ">"  ? left > right
                                    : left == right;
                return true;
            }
        return false;
    }

    bool Expr(double& value)
    {
        if (!Term(value))
            return false;
        for (;;)
        {
            Blank();
            const char op = m_at < m_text.size() ? m_text[m_at] : 0;
            if (op != '+' && op != '-')
                return true;
            ++m_at;
            double right = 0;
            if (!Term(right))
                return false;
            value = Operate(op, value, right);
        }
    }
    bool Term(double& value)
    {
        if (!Factor(value))
            return false;
        for (;;)
        {
            Blank();
            const char op = m_at < m_text.size() ? m_text[m_at] : 0;
            if (op != '*' && op != '/')
                return true;
            ++m_at;
            double right = 0;
            if (!Factor(right))
                return false;
            value = Operate(op, value, right);
        }
    }
    bool Factor(double& value)
    {
        Blank();
        if (Number(value))
            return true;
        int row = 0, column = 0;
        const size_t at = m_at;
        if (Cell(row, column))
        {
            Blank();
            if (m_at < m_text.size() && m_text[m_at] == ':')
                return false; // a range is no value
            value = m_cells(row, column);
            return true;
        }
        m_at = at;
        if (Take("("))
            return Expr(value) && Take(")");
        return Call(value);
    }
    bool Number(double& value)
    {
        size_t i = m_at;
        const bool negative = i < m_text.size() && m_text[i] == '-';
        if (negative)
            ++i;
        auto digit = [this](size_t k) {
            return k < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[k]));
        };
        if (i + 1 < m_text.size() && m_text[i] == '0' && (m_text[i + 1] == 'x' || m_text[i + 1] == 'X'))
        {
            size_t j = i + 2;
            double v = 0;
            while (j < m_text.size() && std::isxdigit(static_cast<unsigned char>(m_text[j])))
            {
                const char c = char(std::tolower(static_cast<unsigned char>(m_text[j++])));
                v = v * 16 + (c <= '9' ? c - '0' : c - 'a' + 10);
            }
            if (j == i + 2)
                return false;
            m_at = j;
            value = negative ? -v : v;
            return true;
        }
        const size_t start = i;
        size_t digits = 0;
        while (digit(i))
            ++i, ++digits;
        if (i < m_text.size() && m_text[i] == '.')
            for (++i; digit(i); ++i)
                ++digits;
        if (digits == 0)
            return false;
        if (i < m_text.size() && (m_text[i] == 'e' || m_text[i] == 'E'))
        {
            size_t j = i + 1;
            if (j < m_text.size() && (m_text[j] == '+' || m_text[j] == '-'))
                ++j;
            if (digit(j))
            {
                while (digit(j))
                    ++j;
                i = j;
            }
        }
        const double v = std::strtod(m_text.substr(start, i - start).c_str(), nullptr);
        m_at = i;
        value = negative ? -v : v;
        return true;
    }
    // [$]letters[$]digits, the row counted from 1.
    bool Cell(int& row, int& column)
    {
        Blank();
        size_t i = m_at;
        if (i < m_text.size() && m_text[i] == '$')
            ++i;
        const size_t letters = i;
        while (i < m_text.size() && std::isalpha(static_cast<unsigned char>(m_text[i])))
            ++i;
        if (i == letters)
            return false;
        const std::string name = m_text.substr(letters, i - letters);
        if (i < m_text.size() && m_text[i] == '$')
            ++i;
        const size_t digits = i;
        while (i < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[i])))
            ++i;
        if (i == digits ||
            (i < m_text.size() && (std::isalnum(static_cast<unsigned char>(m_text[i])) || m_text[i] == '(')))
            return false;
        column = ColumnOf(name);
        row = std::atoi(m_text.substr(digits, i - digits).c_str()) - 1;
        m_at = i;
        return true;
    }

    bool Call(double& value)
    {
        Blank();
        size_t i = m_at;
        while (i < m_text.size() && std::isalpha(static_cast<unsigned char>(m_text[i])))
            ++i;
        const std::string name = m_text.substr(m_at, i - m_at);
        m_at = i;
        if (name.empty() || !Take("("))
            return false;
        std::vector<double> args;
        if (IsList(name))
        {
            bool invalidCell = false;
            do
            {
                if (!ListItem(args, invalidCell))
                    return false;
            } while (Take(";"));
            if (!Take(")"))
                return false;
            if (!List(name, args, value))
                return false;
            if (m_check && invalidCell)
                value = INVALID;
            return true;
        }
        const int count = name == "MOD" || name == "FMOD" || name == "POWER" ? 2 : 1;
        for (int k = 0; k < count; ++k)
        {
            double v = 0;
            if ((k > 0 && !Take(",")) || !Expr(v))
                return false;
            args.push_back(v);
        }
        if (!Take(")"))
            return false;
        return count == 2 ? Two(name, args[0], args[1], value) : One(name, args[0], value);
    }
    static bool IsList(const std::string& name)
    {
        for (const char* list : {"SUM", "AVERAGE", "MEDIAN", "STDEV", "MIN", "MAX"})
            if (name == list)
                return true;
        return false;
    }
    // A range's cells column by column, or one value. invalidCell: the item
    // is one cell on its own, in brackets or not, and holds 1e38.
    bool ListItem(std::vector<double>& args, bool& invalidCell)
    {
        const size_t at = m_at;
        int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
        if (Cell(r1, c1) && Take(":") && Cell(r2, c2))
        {
            for (int c = std::min(c1, c2); c <= std::max(c1, c2); ++c)
                for (int r = std::min(r1, r2); r <= std::max(r1, r2); ++r)
                    args.push_back(m_cells(r, c));
            return true;
        }
        m_at = at;
        int brackets = 0;
        while (Take("("))
            ++brackets;
        bool single = Cell(r1, c1);
        while (single && brackets > 0 && Take(")"))
            --brackets;
        Blank();
        single = single && brackets == 0 && m_at < m_text.size() && (m_text[m_at] == ';' || m_text[m_at] == ')');
        m_at = at;
        if (single && m_cells(r1, c1) == INVALID)
            invalidCell = true;
        double v = 0;
        if (!Expr(v))
            return false;
        args.push_back(v);
        return true;
    }

    bool List(const std::string& name, const std::vector<double>& args, double& value)
    {
        std::vector<double> valid;
        for (double v : args)
            if (v != INVALID)
                valid.push_back(v);
        const size_t n = valid.size();
        if (n == 0)
        {
            value = INVALID;
            return true;
        }
        double sum = 0;
        for (double v : valid)
            sum += v;
        if (name == "SUM")
            value = sum;
        else if (name == "AVERAGE")
            value = sum / double(n);
        else if (name == "MIN" || name == "MAX")
        {
            value = valid[0];
            for (double v : valid)
                if (name == "MIN" ? v < value : v > value)
                    value = v;
        }
        else if (name == "MEDIAN")
        {
            for (double v : valid)
                m_defined = m_defined && !std::isnan(v);
            std::vector<double> sorted = valid;
            std::sort(sorted.begin(), sorted.end());
            value = n % 2 ? sorted[(n - 1) / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
        }
        else
        {
            const double mean = sum / double(n);
            double squares = 0;
            for (double v : valid)
                squares += (v - mean) * (v - mean);
            value = std::sqrt(squares / double(n));
        }
        return true;
    }
    bool One(const std::string& name, double x, double& value)
    {
        if (x == INVALID)
        {
            value = INVALID;
            return true;
        }
        if (name == "ABS")
            value = x >= 0 ? x : 0 - x;
        else if (name == "SQRT")
            value = std::sqrt(x);
        else if (name == "EXP")
            value = std::exp(x);
        else if (name == "SIN")
            value = std::sin(x);
        else if (name == "ASIN")
            value = std::asin(x);
        else if (name == "SINH")
            value = std::sinh(x);
        else if (name == "COS")
            value = std::cos(x);
        else if (name == "ACOS")
            value = std::acos(x);
        else if (name == "COSH")
            value = std::cosh(x);
        else if (name == "TAN")
            value = std::tan(x);
        else if (name == "ATAN")
            value = std::atan(x);
        else if (name == "TANH")
            value = std::tanh(x);
        else
            return false;
        return true;
    }
    bool Two(const std::string& name, double a, double b, double& value)
    {
        if (a == INVALID || b == INVALID)
        {
            value = INVALID;
            return true;
        }
        if (name == "MOD")
        {
            // Both truncated to 32-bit integers, the remainder with the sign
            // of a. A divisor of -1 leaves no remainder; a divisor of 0 and
            // operands no 32-bit integer holds are left to the library.
            if (!(a > -2147483649.0 && a < 2147483648.0) || !(b > -2147483649.0 && b < 2147483648.0) ||
                std::trunc(b) == 0)
                value = INVALID;
            else if (std::trunc(b) == -1)
                value = 0;
            else
                value = double(int64_t(std::trunc(a)) % int64_t(std::trunc(b)));
        }
        else if (name == "FMOD")
            value = std::fmod(a, b);
        else if (name == "POWER")
            value = std::pow(a, b);
        else
            return false;
        return true;
    }

    const std::string& m_text;
    const Cells& m_cells;
    const bool m_check;
    size_t m_at = 0;
    bool m_defined = true;
};
