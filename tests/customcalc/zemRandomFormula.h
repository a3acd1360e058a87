#pragma once

// Random sheet formulas of the notation zemFormulaReference evaluates:
// operators, nested calls of the numeric and list functions, brackets,
// negative numbers, ranges and IF statements, from one operand to several
// hundred, over the cells of a small block (A1 to E5 by default). Every
// choice comes from the given source, so a seed (or a fuzzer's bytes)
// gives the formula again.
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

class zemRandomFormula
{
public:
    // A number in [0, n).
    using Choose = std::function<uint32_t(uint32_t n)>;

    explicit zemRandomFormula(Choose choose, int columns = 5, int rows = 5)
        : m_choose(std::move(choose)), m_columns(columns), m_rows(rows)
    {
    }

    std::string Formula()
    {
        switch (Pick(10))
        {
        case 0:
            return "=" + LongChain(50 + Pick(600));
        case 1:
            return "=" + LongList(50 + Pick(400));
        case 2:
        case 3:
        case 4:
            return If(0);
        default:
            return "=" + Space() + Expression(0);
        }
    }

    std::string Expression(int depth)
    {
        std::string out = Operand(depth);
        for (uint32_t n = Pick(depth > 2 ? 2 : 4); n > 0; --n)
            out += Space() + Operator() + After() + Operand(depth);
        return out;
    }

    // One operand after another, mostly added and taken away.
    std::string LongChain(uint32_t operands)
    {
        std::string out = Operand(3);
        for (uint32_t i = 1; i < operands; ++i)
            out += Space() + (Pick(8) ? (Pick(2) ? "+" : "-") : Operator()) + After() + Operand(3);
        return out;
    }

    std::string LongList(uint32_t values)
    {
        std::string out = std::string(kLists[Pick(6)]) + "(";
        for (uint32_t i = 0; i < values; ++i)
            out += (i ? ";" + Space() : std::string()) + ListItem(Pick(4) ? Operand(3) : Range(), i + 1 == values);
        return out + ")";
    }

    std::string Cell()
    {
        const std::string letters(1, char((Pick(5) ? 'A' : 'a') + Pick(uint32_t(m_columns))));
        const std::string digits = std::to_string(1 + Pick(uint32_t(m_rows)));
        switch (Pick(8))
        {
        case 0:
            return "$" + letters + "$" + digits;
        case 1:
            return letters + "$" + digits;
        default:
            return letters + digits;
        }
    }

    std::string Range()
    {
        m_endsWithCall = false;
        return Cell() + ":" + Cell();
    }

private:
    static constexpr const char* kOne[] = {"ABS", "SQRT", "EXP",  "SIN", "ASIN", "SINH",
                                           "COS", "ACOS", "COSH", "TAN", "ATAN", "TANH"};
    static constexpr const char* kTwo[] = {"MOD", "FMOD", "POWER"};
    static constexpr const char* kLists[] = {"SUM", "AVERAGE", "MEDIAN", "STDEV", "MIN", "MAX"};
    static constexpr const char* kCompare[] = {"<", ">", "<=", ">=", "=", "!="};

    uint32_t Pick(uint32_t n) { return n ? m_choose(n) % n : 0; }
    std::string Space() { return Pick(2) ? " " : ""; }
    // Where a comparison may follow, the checker reads terms that only
    // blanks and brackets end: an operator there stands apart from what
    // follows it.
    std::string After() { return m_terms ? " " : Space(); }
    // The check takes nothing but ")" behind a call nested in a list call:
    // an item that ends in one, and is not the last, goes into brackets.
    std::string ListItem(const std::string& item, bool last)
    {
        const bool bracketed = !last && m_endsWithCall;
        m_endsWithCall = false;
        return bracketed ? "(" + item + ")" : item;
    }
    std::string Operator() { return std::string(1, "+-*/"[Pick(4)]); }

    std::string Number()
    {
        const bool negative = Pick(4) == 0;
        std::string digits;
        switch (Pick(8))
        {
        case 0:
            digits = std::to_string(Pick(10)) + "." + std::to_string(Pick(100));
            break;
        case 1:
            digits = std::to_string(1 + Pick(9)) + "." + std::to_string(Pick(10)) + "e-" + std::to_string(Pick(4));
            break;
        case 2:
            digits = "0x" + std::string(1, "0123456789abcdefABCDEF"[Pick(22)]) + "F";
            break;
        case 3:
            digits = "." + std::to_string(1 + Pick(9));
            break;
        default:
            digits = std::to_string(Pick(20));
        }
        // No minus before a zero: the interpreter keeps one constant for 0
        // and -0, so 1 / -0 comes out as 1 / 0 there.
        return (negative && std::strtod(digits.c_str(), nullptr) != 0 ? "-" : "") + digits;
    }

    std::string Operand(int depth)
    {
        const uint32_t kind = depth >= 4 ? Pick(2) : Pick(12);
        const std::string out = OperandOfKind(kind, depth);
        m_endsWithCall = kind >= 6 && kind <= 10;
        return out;
    }
    std::string OperandOfKind(uint32_t kind, int depth)
    {
        switch (kind)
        {
        case 0:
            return Number();
        case 1:
        case 2:
        case 3:
            return Cell();
        case 4:
        case 5:
            return "(" + Space() + Expression(depth + 1) + Space() + ")";
        case 6:
        case 7:
            return std::string(kOne[Pick(12)]) + "(" + Space() + Expression(depth + 1) + Space() + ")";
        case 8:
            return std::string(kTwo[Pick(3)]) + "(" + Expression(depth + 1) + "," + Space() + Expression(depth + 1) +
                   ")";
        case 9:
        case 10: {
            std::string out = std::string(kLists[Pick(6)]) + "(" + Space();
            for (uint32_t n = 1 + Pick(5), i = 0; i < n; ++i)
                out += (i ? ";" + Space() : std::string()) +
                       ListItem(Pick(3) ? Expression(depth + 1) : Range(), i + 1 == n);
            return out + Space() + ")";
        }
        default:
            return Cell();
        }
    }

    std::string Comparison(int depth)
    {
        m_terms = true;
        std::string out = Expression(depth + 2);
        m_terms = false;
        return out + " " + kCompare[Pick(6)] + " " + Expression(depth + 2);
    }
    // A clause that opens a bracket group may not start with NOT.
    std::string Clause(int depth, bool mayNegate = true)
    {
        switch (depth < 2 ? Pick(6) : Pick(3))
        {
        case 0:
            if (!mayNegate)
                return "(" + Comparison(depth) + ")";
            return "NOT (" + Comparison(depth) + ")";
        case 1:
        case 2:
            return "(" + Comparison(depth) + ")";
        case 3:
            return "((" + Comparison(depth) + "))";
        default:
            return "(" + Clause(depth + 1, false) + (Pick(2) ? " AND " : " OR ") + Clause(depth + 1) + ")";
        }
    }
    std::string Condition(int depth)
    {
        std::string out = Clause(depth);
        for (uint32_t n = Pick(3); n > 0; --n)
            out += (Pick(2) ? " AND " : " OR ") + Clause(depth);
        return out;
    }
    std::string If(int depth)
    {
        std::string out = "IF " + Condition(0) + " THEN =" + Space() + Expression(1);
        switch (depth < 3 ? Pick(3) : Pick(2))
        {
        case 0:
            return out;
        case 1:
            return out + " ELSE =" + Space() + Expression(1);
        default:
            return out + " ELSE " + If(depth + 1);
        }
    }

    Choose m_choose;
    int m_columns;
    int m_rows;
    bool m_terms = false;
    bool m_endsWithCall = false;
};
