// The cells a formula names when rows or columns are inserted or deleted:
// the rewrite of the texts against an oracle that keeps the sheet's lines
// as a list of who they were, and the commands on a sheet that computes.
#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "customcalc/edit/zemCustomCalcReferenceMove.h"
#include "customcalc/edit/zemCustomCalcRowsColumns.h"
#include "customcalc/edit/zemCustomCalcUndo.h"
#include "customcalc/formula/zemCustomCalcRecheck.h"
#include "zemSheetEditFixture.h"

namespace
{
std::string Letters(int column)
{
    std::string out;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        out.insert(out.begin(), char('A' + (c - 1) % 26));
    return out;
}

// The sheet's lines (rows or columns) after the command, each as the line
// it was before, or -1 for an inserted one: who a reference named is found
// again by looking for it, not by arithmetic.
std::vector<int> LinesAfter(const zemCustomCalcShift& shift, int lines)
{
    std::vector<int> after;
    for (int line = 0; line < lines; ++line)
    {
        if (shift.insert && line == shift.line)
            after.insert(after.end(), size_t(shift.count), -1);
        if (!shift.insert && line >= shift.line && line < shift.line + shift.count)
            continue;
        after.push_back(line);
    }
    after.resize(std::min<size_t>(after.size(), size_t(lines)));
    return after;
}

// Where the line that was `old` stands now; none when it is gone.
std::optional<int> Now(const std::vector<int>& after, int old)
{
    const auto it = std::find(after.begin(), after.end(), old);
    return it == after.end() ? std::nullopt : std::optional<int>(int(it - after.begin()));
}

// One thing a formula names: a cell, a range of two corners as written, or
// a call's label column.
struct Named
{
    enum Kind
    {
        CELL,
        RANGE,
        LABEL
    } kind;
    int row1, column1, row2, column2;
    bool absolute;

    std::string Corner(int row, int column) const
    {
        return (absolute ? "$" : "") + Letters(column) + (absolute ? "$" : "") + std::to_string(row + 1);
    }
    std::string Text() const
    {
        switch (kind)
        {
        case CELL:
            return Corner(row1, column1);
        case RANGE:
            return Corner(row1, column1) + ":" + Corner(row2, column2);
        default:
            return Letters(column1);
        }
    }
    // The same after the command, by the plain meaning: a cell is where its
    // line went; a range spans from the first of its lines that remains to
    // the last; a label is where its column went. Gone: the deleted form.
    std::string After(const zemCustomCalcShift& shift, int lines) const
    {
        const std::vector<int> after = LinesAfter(shift, lines);
        const std::string gone = zemCustomCalcReferenceMove::DeletedReference(Text()).utf8_string();
        Named moved = *this;
        if (kind == LABEL)
        {
            if (shift.rows)
                return Text();
            const std::optional<int> now = Now(after, column1);
            if (!now)
                return gone;
            moved.column1 = *now;
            return moved.Text();
        }
        int& a = shift.rows ? moved.row1 : moved.column1;
        int& b = shift.rows ? moved.row2 : moved.column2;
        if (kind == CELL)
        {
            const std::optional<int> now = Now(after, a);
            if (!now)
                return gone;
            a = b = *now;
            return moved.Text();
        }
        std::optional<int> first, last;
        for (int line = std::min(a, b); line <= std::max(a, b); ++line)
            if (const std::optional<int> now = Now(after, line))
            {
                if (!first)
                    first = now;
                last = now;
            }
        if (!first)
            return gone;
        // Written either way round, it stays so.
        if (a <= b)
            a = *first, b = *last;
        else
            a = *last, b = *first;
        return moved.Text();
    }
};
} // namespace

// Seeded formulas of cells, ranges (either way round) and labels, under
// row and column inserts and deletes near and across what they name.
TEST(ReferenceShift, FormulasFollowTheLinesTheyName)
{
    constexpr int LINES = 1000;
    std::mt19937 generator(20260101);
    auto random = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(generator); };
    for (int round = 0; round < 4000; ++round)
    {
        zemCustomCalcShift shift;
        shift.rows = random(0, 1) == 1;
        shift.insert = random(0, 1) == 1;
        shift.line = random(0, 12);
        shift.count = random(1, 4);
        std::vector<Named> named;
        const int parts = random(1, 3);
        std::string text = "=", expected = "=";
        for (int p = 0; p < parts; ++p)
        {
            const int row1 = random(0, 14), column1 = random(0, 14);
            Named n{Named::CELL, row1, column1, row1, column1, random(0, 3) == 0};
            std::string call, close;
            switch (random(0, 3))
            {
            case 0:
                break;
            case 1:
                n.kind = Named::RANGE;
                n.row2 = random(0, 14);
                n.column2 = random(0, 14);
                call = "SUM(", close = ")";
                break;
            case 2: {
                // INTPOL's range, then its label.
                n.kind = Named::RANGE;
                n.column2 = n.column1;
                n.row2 = std::min(14, n.row1 + random(0, 4));
                const Named label{Named::LABEL, 0, random(0, 14), 0, 0, false};
                text += (p ? " + " : "") + std::string("INTPOL(1.5, ") + n.Text() + ", " + label.Text() + ")";
                expected += (p ? " + " : "") + std::string("INTPOL(1.5, ") + n.After(shift, LINES) + ", " +
                            label.After(shift, LINES) + ")";
                continue;
            }
            default:
                n.kind = Named::LABEL;
                call = "COLINDX(", close = ")";
                break;
            }
            text += (p ? " + " : "") + call + n.Text() + close;
            expected += (p ? " + " : "") + call + n.After(shift, LINES) + close;
        }
        wxString rewritten = wxString::FromUTF8(text);
        const bool changed = zemCustomCalcReferenceMove::ShiftReferences(rewritten, shift);
        ASSERT_EQ(expected, rewritten.utf8_string())
            << text << (shift.rows ? ", rows " : ", columns ") << (shift.insert ? "inserted at " : "deleted from ")
            << shift.line << " x" << shift.count;
        EXPECT_EQ(changed, text != expected) << text;
    }
}

TEST(ReferenceShift, DeletedFormsAreRefusedNamingTheOldReference)
{
    zemCalcTestUnit unit;
    zemCustomCalcSheet sheet;
    zemCustomCalcTestMode testMode{&sheet};
    zemCustomCalcValidation validation{&testMode};
    validation.SetUnit(unit.Get());
    for (const char* reference : {"A2", "$B$7", "A1:C1"})
    {
        zemCustomCalcCell cell;
        cell.text = "=SUM(" + zemCustomCalcReferenceMove::DeletedReference(reference) + ") * 2";
        wxString message;
        EXPECT_FALSE(validation.ValidateCell(&cell, message)) << reference;
        EXPECT_NE(message.Find(reference), wxNOT_FOUND) << message;
    }
    zemCustomCalcCell call;
    call.text = "=INTPOL(1.5, A1:A3, " + zemCustomCalcReferenceMove::DeletedReference("C") + ")";
    wxString message;
    EXPECT_FALSE(validation.ValidateCell(&call, message));
    EXPECT_NE(message.Find("#REF_C"), wxNOT_FOUND) << message;
}

namespace
{
class ShiftRoads : public zemSheetEditFixture
{
protected:
    void Check()
    {
        sheet.SetEmulationMode(true);
        zemCustomCalcRecheckSheet(sheet, &testMode);
    }
    double Value(const char* name)
    {
        const auto [row, column] = At(name);
        return sheet.GetCell(row, column)->value;
    }
    wxString Error(const char* name)
    {
        const auto [row, column] = At(name);
        for (const auto& e : testMode.GetCellErrors())
            if (e.row == row && e.column == column)
                return e.message;
        return wxString();
    }
};
} // namespace

// The sheets of the faults: formulas read what they name after the
// command, or are refused naming what was deleted; Undo brings the texts back.
TEST_F(ShiftRoads, CommandsKeepWhatFormulasRead)
{
    const struct
    {
        const char* name;
        std::vector<std::pair<const char*, const char*>> cells;
        bool rows, insert;
        int line;
        const char* at; // the formula after the command
        const char* text;
        double value;        // what it computes, when it does
        const char* refused; // what its message names, when refused
    } cases[] = {
        // The label column used to stay C while the data column moved to D: 150.
        {"a label column follows its column",
         {{"A1", "1"},
          {"A2", "2"},
          {"A3", "3"},
          {"B1", "100"},
          {"B2", "200"},
          {"B3", "300"},
          {"C1", "10"},
          {"C2", "20"},
          {"C3", "30"},
          {"A5", "=INTPOL(1.5, A1:A3, C)"}},
         false,
         true,
         0,
         "B5",
         "=INTPOL(1.5, B1:B3, D)",
         15,
         nullptr},
        {"COLINDX's letter follows its column",
         {{"A1", "1"}, {"E1", "=COLINDX(C) * 1"}},
         false,
         true,
         1,
         "F1",
         "=COLINDX(D) * 1",
         4,
         nullptr},
        // A deleted cell used to leave its reference reading the cell below.
        {"a deleted cell refuses its reader",
         {{"A1", "1"}, {"A2", "2"}, {"A3", "3"}, {"B5", "=A2 * 100"}},
         true,
         false,
         1,
         "B4",
         "=#REF_A2 * 100",
         0,
         "#REF_A2"},
        // The range kept reading D1 once column B went: 304.
        {"a range loses a deleted column",
         {{"A1", "1"}, {"B1", "2"}, {"C1", "3"}, {"D1", "300"}, {"A5", "=SUM(A1:C1)"}},
         false,
         false,
         1,
         "A5",
         "=SUM(A1:B1)",
         4,
         nullptr},
        {"a range loses its deleted last row",
         {{"A1", "1"}, {"A2", "2"}, {"A3", "3"}, {"A4", "4"}, {"A5", "5"}, {"A6", "600"}, {"B1", "=SUM(A1:A5)"}},
         true,
         false,
         4,
         "B1",
         "=SUM(A1:A4)",
         10,
         nullptr},
        {"a range deleted whole refuses its reader",
         {{"A1", "1"}, {"A2", "2"}, {"C9", "=SUM(A1:A2) + 1"}},
         true,
         false,
         0,
         "C7",
         "=SUM(#REF_A1:A2) + 1",
         0,
         "#REF_A1:A2"},
        // A formula refused for its own text follows as well.
        {"a failed formula follows its cell", {{"A2", "2"}, {"B5", "=A2 *"}}, true, true, 0, "B6", "=A3 *", 0, "Error"},
        {"a deleted label column refuses its call",
         {{"A1", "1"}, {"A2", "2"}, {"C1", "5"}, {"C2", "6"}, {"E5", "=INTPOL(1.5, A1:A2, C)"}},
         false,
         false,
         2,
         "D5",
         "=INTPOL(1.5, A1:A2, #REF_C)",
         0,
         "#REF_C"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        sheet.Clear();
        testMode.ClearCellErrors();
        sheet.SetEmulationMode(false);
        for (const auto& [name, text] : c.cells)
            Put(name, text);
        const std::string before = StoredForm();
        Check();
        // Two rows go where a whole range goes.
        host.countAnswers = {std::string(c.text).find("#REF_A1:A2") == std::string::npos ? "1" : "2"};
        const bool done =
            c.insert ? (c.rows ? InsertRowsOrColumns(target, c.line, -1) : InsertRowsOrColumns(target, -1, c.line))
                     : (c.rows ? DeleteRowsOrColumns(target, c.line, -1) : DeleteRowsOrColumns(target, -1, c.line));
        ASSERT_TRUE(done);
        EXPECT_EQ(Text(c.at), c.text);
        if (c.refused)
            EXPECT_NE(Error(c.at).Find(c.refused), wxNOT_FOUND) << Error(c.at);
        else
        {
            EXPECT_EQ(Error(c.at), wxString());
            EXPECT_DOUBLE_EQ(Value(c.at), c.value);
        }
        ASSERT_TRUE(Undo(target));
        EXPECT_EQ(StoredForm(), before);
    }
}

TEST_F(ShiftRoads, ARangeGrowsByARowInsertedInsideIt)
{
    // The range used to stay A1:A3, refused for the blank row and, once that
    // was filled, leaving its old last row out.
    Put("A1", "1");
    Put("A2", "2");
    Put("A3", "3");
    Put("B1", "=SUM(A1:A3)");
    Check();
    host.countAnswers = {"1"};
    ASSERT_TRUE(InsertRowsOrColumns(target, 1, -1));
    EXPECT_EQ(Text("B1"), "=SUM(A1:A4)");
    EXPECT_NE(Error("B1").Find("A2"), wxNOT_FOUND) << Error("B1");
    Put("A2", "10");
    Check();
    EXPECT_DOUBLE_EQ(Value("B1"), 16);
}
