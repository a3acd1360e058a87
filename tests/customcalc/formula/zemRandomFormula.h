#pragma once

// Random sheet formulas of the notation zemFormulaReference evaluates:
// operators, nested calls of the numeric and list functions, brackets,
// negative numbers, the invalid value 1e38 as a number, ranges and IF
// statements, from one operand to several hundred, over the cells of a
// small block (A1 to E5 by default), their parts apart on blanks, tabs,
// line ends and form feeds. Some are damaged
// as typing damages them: a character that is no white space between two
// parts, or an IF with a part too many or too few (a second ELSE, no THEN,
// THEN twice, no value behind "=", an ELSE with nothing behind it); the
// reference reads exactly those that are still formulas. Every choice
// comes from the given source, so a seed (or a fuzzer's bytes) gives the
// formula again.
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
        m_strays = Pick(12) == 0 ? 1 : 0;
        m_ifDamage = Pick(3) == 0 ? int(Pick(IF_DAMAGES)) : -1;
        m_damageDepth = int(Pick(2));
        std::string out = Pick(6) ? std::string() : Space();
        switch (Pick(10))
        {
        case 0:
            out += "=" + LongChain(50 + Pick(600));
            break;
        case 1:
            out += "=" + LongList(50 + Pick(400));
            break;
        case 2:
        case 3:
        case 4:
            out += If(0);
            break;
        default:
            out += "=" + Space() + Expression(0);
        }
        return out + (Pick(6) ? std::string() : Space());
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
    // Nothing or white space between two parts.
    std::string Space() { return Pick(2) ? Blank() : ""; }
    // White space where parts must stand apart: mostly one blank, else any
    // of the sheet's white space; where a stray is due, a character that is
    // none of it (a control character, a no-break space).
    std::string Blank()
    {
        static constexpr const char* kStrays[] = {"\v", "\x01", "\x1b", "\x1f", "\x7f", "\xc2\xa0", "\xe2\x80\xa8"};
        if (m_strays > 0 && Pick(6) == 0)
        {
            --m_strays;
            return kStrays[Pick(7)];
        }
        return White();
    }
    std::string White()
    {
        static constexpr const char* kWhite[] = {"\t", "\r", "\n", "\r\n", "\f", "  ", " \r\n\t"};
        return Pick(3) ? " " : kWhite[Pick(7)];
    }
    // Where a comparison may follow, the checker reads terms that only
    // white space and brackets end: an operator there stands apart from
    // what follows it.
    std::string After() { return m_terms ? Blank() : Space(); }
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
        // Now and then the invalid value, in one of its spellings.
        static constexpr const char* kInvalid[] = {"1e38", "1E38", "1.0e38", "100000000000000000000000000000000000000"};
        if (Pick(40) == 0)
            return kInvalid[Pick(4)];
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
        const std::string compare = kCompare[Pick(6)];
        // A "<" that anything but white space follows opens a mark-up tag,
        // which the checker skips up to the next ">".
        return out + Blank() + compare + (compare == "<" ? White() : Blank()) + Expression(depth + 2);
    }
    // A clause that opens a bracket group may not start with NOT.
    std::string Clause(int depth, bool mayNegate = true)
    {
        switch (depth < 2 ? Pick(6) : Pick(3))
        {
        case 0:
            if (!mayNegate)
                return "(" + Comparison(depth) + ")";
            return "NOT" + Space() + "(" + Comparison(depth) + ")";
        case 1:
        case 2:
            return "(" + Comparison(depth) + ")";
        case 3:
            return "((" + Comparison(depth) + "))";
        default:
            return "(" + Clause(depth + 1, false) + Logic() + Clause(depth + 1) + ")";
        }
    }
    std::string Condition(int depth)
    {
        std::string out = Clause(depth);
        for (uint32_t n = Pick(3); n > 0; --n)
            out += Logic() + Clause(depth);
        return out;
    }
    std::string Logic() { return Blank() + (Pick(2) ? "AND" : "OR") + Blank(); }
    // The ways an IF is damaged: a part too many or too few.
    enum IfDamage
    {
        SECOND_ELSE,          // "ELSE =2 ELSE =3"
        SECOND_ELSE_IF,       // "ELSE =2 ELSE IF ..."
        EMPTY_ELSE,           // "ELSE" and nothing behind it: still a formula
        NO_THEN,              // "IF (A1 > 1) =2"
        THEN_TWICE,           // "THEN THEN =2"
        BRANCH_TWICE,         // "THEN =2 THEN =3"
        NO_ASSIGNMENT,        // "THEN 2"
        NO_VALUE,             // "THEN =" and the rest
        ELSE_TWICE,           // "ELSE ELSE =3"
        NO_CONDITION,         // "IF THEN =2"
        UNCLOSED,             // "IF (A1 > 1 THEN =2"
        IF_WITHOUT_STATEMENT, // "ELSE IF" and nothing behind it
        IF_DAMAGES
    };
    std::string If(int depth)
    {
        const int damage = depth == m_damageDepth ? m_ifDamage : -1;
        std::string condition = damage == NO_CONDITION ? std::string() : Condition(0);
        if (damage == UNCLOSED && !condition.empty())
            condition.pop_back();
        std::string out = "IF" + Blank() + condition;
        if (damage != NO_THEN)
            out += Blank() + "THEN";
        if (damage == THEN_TWICE)
            out += Blank() + "THEN";
        out += Blank();
        if (damage != NO_ASSIGNMENT)
            out += "=" + Space();
        if (damage != NO_VALUE)
            out += Expression(1);
        if (damage == BRANCH_TWICE)
            out += Blank() + "THEN" + Blank() + "=" + Space() + Expression(1);
        const std::string otherwise = Blank() + "ELSE" + Blank() + (damage == ELSE_TWICE ? "ELSE" + Blank() : "");
        const bool elseBranch = damage == SECOND_ELSE || damage == SECOND_ELSE_IF;
        const bool noElse = damage == EMPTY_ELSE || damage == IF_WITHOUT_STATEMENT;
        switch (elseBranch ? 1 : noElse ? 0 : depth < 3 ? Pick(3) : Pick(2))
        {
        case 0:
            break;
        case 1:
            out += otherwise + "=" + Space() + Expression(1);
            break;
        default:
            out += otherwise + If(depth + 1);
        }
        if (damage == SECOND_ELSE)
            out += Blank() + "ELSE" + Blank() + "=" + Space() + Expression(1);
        else if (damage == SECOND_ELSE_IF)
            out += Blank() + "ELSE" + Blank() + If(depth + 1);
        else if (damage == EMPTY_ELSE)
            out += Blank() + "ELSE";
        else if (damage == IF_WITHOUT_STATEMENT)
            out += Blank() + "ELSE" + Blank() + "IF";
        return out;
    }

    Choose m_choose;
    int m_columns;
    int m_rows;
    bool m_terms = false;
    bool m_endsWithCall = false;
    int m_strays = 0;    // characters that are no white space still to place
    int m_ifDamage = -1; // what the IF at m_damageDepth lacks or has too many
    int m_damageDepth = 0;
};
