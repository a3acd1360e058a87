#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/testmode/CMinStdRand.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "ids/zemFCIdManager.h"
#include "zemCalcTestUnit.h"

namespace
{
// A sheet with its test mode and validator on a unit the plug-in makes.
class TestMode : public testing::Test
{
protected:
    TestMode()
    {
        validation.SetUnit(unit.Get());
        testMode.SetUnit(unit.Get());
        testMode.SetValidation(&validation);
    }
    // Writes the text at a cell name ("B7") and validates it.
    zemCustomCalcCell* Put(const char* name, const wxString& text)
    {
        zemCustomCalcValidation parser(nullptr);
        EXPECT_EQ(parser.ParseCellReference(name), 1) << name;
        const zemCustomCalcRange at = parser.GetReferenceList().at(0);
        zemCustomCalcCell* cell = sheet.CreateCell(at.firstRow, at.firstColumn);
        cell->text = text;
        wxString message;
        validation.ValidateCell(cell, message);
        return cell;
    }
    std::vector<zemCustomCalcCell*> Used()
    {
        std::vector<zemCustomCalcCell*> cells;
        for (size_t i = 0; i < sheet.GetUsedCount(); ++i)
            cells.push_back(&sheet.GetUsedCell(i));
        return cells;
    }
    std::vector<wxString> Messages() const
    {
        std::vector<wxString> out;
        for (const auto& e : testMode.GetCellErrors())
            out.push_back(e.cellName + ": " + e.message);
        return out;
    }

    zemCalcTestUnit unit;
    zemCustomCalcSheet sheet;
    zemCustomCalcTestMode testMode{&sheet};
    zemCustomCalcValidation validation{&testMode};
};
} // namespace

TEST(CMinStdRand, MinimalStandardSequence)
{
    CMinStdRand g;
    EXPECT_EQ(g.Next(), 16807u);
    EXPECT_EQ(g.Next(), 282475249u);
    EXPECT_EQ(g.Next(), 1622650073u);
    g.Seed(0);
    EXPECT_EQ(g.GetSeed(), 1u);
    // The reference recurrence, computed with 64-bit division, for states
    // across the whole range.
    for (uint32_t seed : {2u, 12345u, 0x7FFFu, 0x10000u, 0x7FFFFFFEu, 1043618065u})
    {
        g.Seed(seed);
        EXPECT_EQ(g.Next(), uint32_t(uint64_t(seed) * 16807u % 2147483647u)) << seed;
    }
    g.Seed(1);
    const float f = g.NextFloat();
    EXPECT_FLOAT_EQ(f, float(16807.0 / 2147483647.0));
}

namespace
{
// Moving value settings and a value to step.
struct StepCase
{
    const char* what;
    double value;
    bool integer;
    uint8_t stepMode, limitMode;
    double stepHigh, stepLow, upper, lower;
    double expected = 0; // after one step, where the case says
};

zemCustomCalcEmuValueSettings Moving(const StepCase& c)
{
    zemCustomCalcEmuValueSettings s;
    s.isStatic = false;
    s.integer = c.integer;
    s.stepMode = c.stepMode;
    s.limitMode = c.limitMode;
    s.stepHigh = c.stepHigh;
    s.stepLow = c.stepLow;
    s.upperLimit = c.upper;
    s.lowerLimit = c.lower;
    return s;
}
} // namespace

TEST(CMinStdRand, Discard_MovesOnAsThatManyDraws)
{
    // States of the whole 32-bit range: 0 and 2^31 - 1 stay put, states
    // above fold back in with their first draw.
    const uint32_t seeds[] = {1u, 83354896u, 0x7FFFFFFEu, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};
    for (uint32_t seed : seeds)
        for (uint64_t count : {0u, 1u, 2u, 3u, 1000u, 65537u})
        {
            CMinStdRand drawn, jumped;
            drawn.Seed(seed);
            jumped.Seed(seed);
            for (uint64_t i = 0; i < count; ++i)
                drawn.Next();
            jumped.Discard(count);
            EXPECT_EQ(drawn.GetSeed(), jumped.GetSeed()) << seed << " x " << count;
        }
    // The generator's period: 2^31 - 2 draws come back to the start.
    CMinStdRand g;
    g.Seed(12345);
    g.Discard(2147483646u);
    EXPECT_EQ(g.GetSeed(), 12345u);
}

TEST(zemCustomCalcTestModeSteps, NextIdValues_ManyStepsAtOnceAsStepByStep)
{
    // Each kind of settings, stepped one at a time and all at once.
    const StepCase cases[] = {
        {"counter", 100, false, 0, 0, 1, 1, 99999999, -99999999},
        {"counter to the clamp", 0, false, 0, 0, 3, 3, 1000, 0},
        {"counting down to the clamp", 50, false, 0, 0, -0.5, -0.5, 100, -20},
        {"started above the clamp", 500, false, 0, 0, -1, -1, 100, 0},
        {"roll over", 0, false, 0, 1, 1, 1, 10, 0},
        {"roll over down", 3, false, 0, 1, -0.25, -0.25, 4, -4},
        {"roll over by the whole span", 2, false, 0, 1, 10, 10, 10, 0},
        {"step wider than the span", 1, false, 0, 1, 25, 25, 10, 0},
        {"rolled back from far above", 1000, false, 0, 1, 1, 1, 10, 0},
        {"roll over, no span", 5, false, 0, 1, 2, 2, 5, 5},
        {"no limit handling", -7, false, 0, 2, 0.5, 0.5, 1, 0},
        {"whole numbers", 2.4, true, 0, 0, 1.6, 1.6, 99999999, -99999999},
        {"jump", 3, false, 1, 0, 7, 7, 5, 0},
        {"random jump", 3, true, 1, 1, 9, -9, 5, -5},
        {"no change, rolled back", 37, false, 2, 1, 1, 1, 10, 0},
        {"inverted step range", 2.6, true, 0, 0, 1, 2, 10, 0},
        {"lower limit above upper, clamp", 0, false, 0, 0, -1, -1, 0, 5},
        {"lower limit above upper, roll over", 1, false, 0, 1, 0, 0, 0, 5},
    };
    for (uint64_t count : {1u, 2u, 3u, 7u, 40u, 1001u})
        for (const StepCase& c : cases)
        {
            zemCustomCalcEmuValueSettings s = Moving(c);
            s.generator.Seed(4711);
            zemCustomCalcEmuValueSettings one = s, all = s;
            double stepped = c.value, atOnce = c.value;
            for (uint64_t i = 0; i < count; ++i)
                zemCustomCalcTestMode::NextIdValue(one, stepped);
            EXPECT_LE(zemCustomCalcTestMode::NextIdValues(all, atOnce, count), 2u) << c.what;
            EXPECT_DOUBLE_EQ(atOnce, stepped) << c.what << " x " << count;
            EXPECT_EQ(all.generator.GetSeed(), one.generator.GetSeed()) << c.what << " x " << count;
        }
}

TEST(zemCustomCalcTestModeSteps, NextIdValues_ARandomWalkMovesByItsMeanAndDrawsEveryStep)
{
    // Steps drawn anew each time have no closed form: all but the first and
    // last move by the mean step, rounded as the draws are. Whole-number
    // draws of -1 .. 1 round up from 0.5 and toward zero below 0, so they
    // climb by a quarter a step on average.
    const struct
    {
        bool integer;
        double low, high, mean;
    } cases[] = {{false, 0, 2, 1}, {false, -1, 1, 0}, {true, -1, 1, 0.25}, {true, 0, 4, 2}, {true, -3, -1, -1.5}};
    const uint64_t count = 31622400; // a year of seconds
    for (const auto& c : cases)
    {
        zemCustomCalcEmuValueSettings s;
        s.isStatic = false;
        s.integer = c.integer;
        s.stepLow = c.low;
        s.stepHigh = c.high;
        s.generator.Seed(99);
        CMinStdRand drawn;
        drawn.Seed(99);
        double value = 1000;
        EXPECT_EQ(zemCustomCalcTestMode::NextIdValues(s, value, count), 2u);
        drawn.Discard(count);
        EXPECT_EQ(s.generator.GetSeed(), drawn.GetSeed()) << "one draw a step";
        EXPECT_NEAR(value, 1000 + double(count) * c.mean, 2 * std::max(std::fabs(c.low), std::fabs(c.high)))
            << c.low << " .. " << c.high;
    }
    // A year of a fixed step is exact.
    zemCustomCalcEmuValueSettings counter;
    counter.isStatic = false;
    counter.stepHigh = counter.stepLow = 1;
    double value = 100;
    zemCustomCalcTestMode::NextIdValues(counter, value, count);
    EXPECT_EQ(value, 100.0 + double(count));
    counter.limitMode = zemCustomCalcEmuValueSettings::LIMIT_ROLL_OVER;
    counter.upperLimit = 7;
    counter.lowerLimit = 0;
    value = 0;
    zemCustomCalcTestMode::NextIdValues(counter, value, count);
    EXPECT_EQ(value, double((count - 1) % 7 + 1)) << "1 .. 7 over and over";
}

TEST_F(TestMode, EmulatedIds_SeedsValuesAndSharedPositions)
{
    zemFCIdManager* ids = unit.Get()->GetIdManager();
    zemIdType* cycle = ids->FindByName("id_tpv_cycle_time", true);
    ASSERT_NE(cycle->GetIdNumber(), 0);
    const uint32_t seeds[] = {786399228u, 1397461358u, 104396667u};
    for (uint16_t element = 0; element < 3; ++element)
    {
        zemCustomCalcEmuId record;
        record.idNumber = uint16_t(100 + element);
        record.element = element;
        EXPECT_EQ(testMode.AddEmulatedId(record), element + 1);
        EXPECT_EQ(testMode.EmulatedIds().back().settings.seed, seeds[element]);
        EXPECT_EQ(testMode.EmulatedIds().back().settings.generator.GetSeed(), seeds[element]);
    }
    zemCustomCalcEmuId again;
    again.idNumber = 101;
    again.element = 1;
    EXPECT_EQ(testMode.AddEmulatedId(again), 2);
    EXPECT_EQ(testMode.EmulatedIds()[1].referenceCount, 2);

    // A new id starts static at the dictionary's value.
    zemCustomCalcEmuId live;
    live.idNumber = cycle->GetIdNumber();
    const int at = testMode.AddEmulatedId(live);
    const zemCustomCalcEmuId& added = testMode.EmulatedIds()[size_t(at - 1)];
    EXPECT_EQ(added.value, cycle->GetValue()->GetDouble());
    EXPECT_TRUE(added.settings.isStatic);
    EXPECT_EQ(added.settings.upperLimit, 99999999);
    EXPECT_EQ(added.settings.stepLow, -1);
    const double before = added.value;
    testMode.StepIdValues();
    EXPECT_EQ(testMode.EmulatedIds()[size_t(at - 1)].value, before);

    // The constructor without a sheet leaves the generator at seed 1.
    zemCustomCalcTestMode bare;
    EXPECT_EQ(bare.Generator().Next(), 16807u);
}

TEST_F(TestMode, EmulatedAlarms_OneEntryPerIdElementAndMask)
{
    zemIdType* alarm = unit.Get()->GetIdManager()->FindByName("id_calc_alarm", true);
    const uint16_t n = alarm->GetIdNumber();
    alarm->GetValue()->SetULong(0x5);
    EXPECT_EQ(testMode.AddEmulatedAlarm(n, 0, 0x4), 1); // as ISALARMSET
    EXPECT_EQ(testMode.AddEmulatedAlarm(n, 0, 0x4), 1); // as SETALARM
    EXPECT_EQ(testMode.AddEmulatedAlarm(n, 0, 0x2), 2);
    const auto& alarms = testMode.EmulatedAlarms();
    EXPECT_EQ(alarms[0].referenceCount, 2u);
    EXPECT_EQ(alarms[0].alarmWord, 0x5u);
    EXPECT_EQ(alarms[0].state, 1);
    EXPECT_EQ(alarms[1].state, 0);
    alarm->GetValue()->SetULong(0x2);
    testMode.UpdateAlarmStates();
    EXPECT_EQ(alarms[0].state, 0);
    EXPECT_EQ(alarms[1].state, 1);
}

TEST(zemCustomCalcTestModeSteps, NextIdValue_StepsLimitsAndRounding)
{
    const StepCase cases[] = {
        {"roll over", 10, false, 0, 1, 1, 1, 10, 0, 1},
        {"clamp", 10, false, 0, 0, 1, 1, 10, 0, 10},
        {"below, roll over", 0, false, 0, 1, -1, -1, 10, 0, 9},
        {"below, clamp", 0, false, 0, 0, -1, -1, 10, 0, 0},
        {"no limit handling", 10, false, 0, 2, 1, 1, 10, 0, 11},
        {"set", 3, false, 1, 0, 7, 7, 10, 0, 7},
        {"no change", 3, false, 2, 0, 7, 7, 10, 0, 3},
        {"inverted step range", 3, false, 0, 0, 1, 2, 10, 0, 3},
        {"round half up", 2.5, true, 2, 0, 0, 0, 10, -10, 3},
        {"round toward zero", -2.7, true, 2, 0, 0, 0, 10, -10, -2},
        {"integer step", 1, true, 0, 0, 1.6, 1.6, 10, -10, 3},
    };
    for (const StepCase& c : cases)
    {
        zemCustomCalcEmuValueSettings s = Moving(c);
        double value = c.value;
        zemCustomCalcTestMode::NextIdValue(s, value);
        EXPECT_DOUBLE_EQ(value, c.expected) << c.what;
    }
    // A random step lies in its range and comes from the settings' own generator.
    zemCustomCalcEmuValueSettings s;
    s.isStatic = false;
    s.stepHigh = 5;
    s.stepLow = 4;
    s.generator.Seed(1);
    double value = 0;
    zemCustomCalcTestMode::NextIdValue(s, value);
    EXPECT_DOUBLE_EQ(value, 4 + double(float(16807.0 / 2147483647.0)));
}

TEST_F(TestMode, CompileAllCells_EntersNumbersFormulasAndDataCells)
{
    Put("A1", "5");
    Put("B1", "=A1 * 2");
    Put("C1", "Label");
    Put("D1", "=A1 +"); // fails validation
    Put("E1", "=SUM(A1:B1; 3)");
    auto& logs = sheet.LogBlocks();
    logs.emplace_back();
    logs[0].anchorRow = 4;
    logs[0].anchorColumn = 0;
    for (int row = 4; row <= 5; ++row)
        for (int column = 0; column <= 1; ++column)
        {
            zemCustomCalcCell* c = sheet.CreateCell(row, column);
            c->kind = zemCustomCalcCell::KIND_LOG_DATA;
            c->text = "x";
        }
    testMode.CompileAllCells();

    const auto& compiled = testMode.GetCompiledCells();
    std::vector<wxString> names;
    for (const zemCustomCalcCell& c : compiled)
        names.push_back(zemCustomCalcTestMode::CellName(c.row, c.column));
    // Only the Log Data cell below and right of the block's anchor lines takes part.
    EXPECT_EQ(names, (std::vector<wxString>{"A1", "B1", "E1", "B6"}));
    for (size_t i = 0; i < compiled.size(); ++i)
    {
        const zemCustomCalcCell* cell = sheet.GetCell(compiled[i].row, compiled[i].column);
        EXPECT_EQ(cell->compiledIndex, i);
        EXPECT_TRUE(cell->inCompiledList);
        EXPECT_EQ(cell->status, 0xF0);
    }
    EXPECT_FALSE(sheet.GetCell(0, 2)->inCompiledList);
    EXPECT_FALSE(sheet.GetCell(0, 3)->inCompiledList);
    const auto& deps = testMode.GetDependencyLists();
    ASSERT_EQ(deps.size(), 4u);
    EXPECT_TRUE(deps[0].empty());
    EXPECT_EQ(deps[1], (std::vector<uint32_t>{0}));
    EXPECT_EQ(deps[2], (std::vector<uint32_t>{0, 1}));
}

TEST_F(TestMode, CompileAllCells_AgainAfterEditsEqualsAFirstCompile)
{
    // A compile over an earlier one writes its entries and lists over the
    // old ones: nothing of the earlier list may show through.
    Put("A1", "5");
    Put("B1", "=A1 * 2");
    Put("C1", "=SUM(A1:B1; 3)");
    Put("D1", "=B1 + C1 + A1");
    testMode.CompileAllCells();
    Put("B1", "now a label");
    Put("C1", "=A1 + 1");
    Put("E1", "=D1 - C1");
    Put("A2", "7");
    testMode.CompileAllCells();

    zemCustomCalcTestMode fresh(&sheet);
    fresh.CompileAllCells();
    const auto& again = testMode.GetCompiledCells();
    const auto& first = fresh.GetCompiledCells();
    ASSERT_EQ(again.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i)
    {
        EXPECT_TRUE(again[i] == first[i]) << i;
        EXPECT_EQ(again[i].references, first[i].references) << i;
        EXPECT_EQ(again[i].compiledIndex, i);
    }
    EXPECT_EQ(testMode.GetDependencyLists(), fresh.GetDependencyLists());
    EXPECT_EQ(testMode.GetDependencyLists()[1], (std::vector<uint32_t>{0}));
}

TEST_F(TestMode, CompileAllCells_AProgramBuiltAfterItTakesNoEarlierStatement)
{
    // The statements are made after a compile: a program built before they
    // are makes them, rather than take those an earlier compile left at the
    // entries' places.
    sheet.SetEmulationMode(true);
    Put("A1", "5");
    Put("B1", "=A1 * 2");
    Put("C1", "=B1 - A1");
    testMode.CompileAllCells();
    testMode.RegenerateCellCode();
    Put("A1", "=C2 + 1");
    Put("C2", "7");
    Put("C1", "=A1 * A1");
    testMode.CompileAllCells();
    wxString program;
    testMode.BuildScript(&program);

    zemCustomCalcTestMode fresh(&sheet);
    zemCustomCalcValidation freshValidation(&fresh);
    freshValidation.SetUnit(unit.Get());
    fresh.SetUnit(unit.Get());
    fresh.SetValidation(&freshValidation);
    fresh.CompileAllCells();
    fresh.RegenerateCellCode();
    wxString expected;
    fresh.BuildScript(&expected);
    EXPECT_EQ(program, expected);
    EXPECT_EQ(testMode.GetStatements(), fresh.GetStatements());
}

TEST_F(TestMode, CompileAllCells_RWBufferAnchorLineAndCorner)
{
    // A horizontal and a vertical block with both index options: the
    // anchor line and the corner cell stay out.
    for (uint8_t layout : {zemCustomCalcRWBufBlock::LAYOUT_HORIZONTAL, zemCustomCalcRWBufBlock::LAYOUT_VERTICAL})
    {
        zemCustomCalcSheet s;
        zemCustomCalcTestMode t(&s);
        zemCustomCalcRWBufBlock block;
        block.anchorRow = 2;
        block.anchorColumn = 3;
        block.rowIndexColumn = block.columnIndexRow = 1;
        block.layout = layout;
        s.RWBufBlocks().push_back(block);
        for (int line = 0; line < 3; ++line)
            for (int position = 0; position < 2; ++position)
            {
                const bool vertical = layout == zemCustomCalcRWBufBlock::LAYOUT_VERTICAL;
                zemCustomCalcCell* c = s.CreateCell(2 + (vertical ? position : line), 3 + (vertical ? line : position));
                c->kind = zemCustomCalcCell::KIND_RW_BUFFER;
            }
        t.CompileAllCells();
        // 6 cells: the 2 of the anchor line and the corner are left out.
        EXPECT_EQ(t.GetCompiledCells().size(), 3u) << int(layout);
    }
}

TEST_F(TestMode, CheckReferences_MessagesNameTheCell)
{
    zemCustomCalcCell* a1 = Put("A1", "=B1 + 1");
    wxString message;
    EXPECT_FALSE(testMode.CheckReferences(a1, message));
    EXPECT_EQ(message, "Error: Referencing Blank Cell (B1)");
    EXPECT_EQ(a1->status & 0x22, 0x02);

    Put("B1", "");
    EXPECT_FALSE(testMode.CheckReferences(a1, message));
    EXPECT_EQ(message, "Error: Referencing Blank Cell (B1)");
    Put("B1", "flow");
    EXPECT_FALSE(testMode.CheckReferences(a1, message));
    EXPECT_EQ(message, "Error: Referencing Text Cell (B1)");
    Put("B1", "=C1 +");
    EXPECT_FALSE(testMode.CheckReferences(a1, message));
    EXPECT_EQ(message, "Error: Referencing Bad Cell (B1)");
    Put("B1", "4")->status = 0; // a number keeps its status; the editor's recompile resets it
    EXPECT_TRUE(testMode.CheckReferences(a1, message));
    EXPECT_EQ(a1->status & 0x22, 0x20);

    // A reference that reaches the cell itself, read before validation refused it.
    a1->references = {{0, 0, 1, 1}};
    EXPECT_FALSE(testMode.CheckReferences(a1, message));
    EXPECT_EQ(message, "Error: Cell contains self reference.");

    // Anchor lines of data blocks cannot be read; their data cells can.
    auto& logs = sheet.LogBlocks();
    logs.emplace_back();
    logs[0].anchorRow = 9;
    logs[0].anchorColumn = 9;
    for (int row = 9; row <= 10; ++row)
        for (int column = 9; column <= 10; ++column)
            sheet.CreateCell(row, column)->kind = zemCustomCalcCell::KIND_LOG_DATA;
    const struct
    {
        const char* formula;
        const char* message;
    } cases[] = {{"=J10", "Error: Referencing Log Data Header Cell (J10)"},
                 {"=K10", "Error: Referencing Log Data Header Cell (K10)"},
                 {"=J11", "Error: Referencing Log Data Time/Date Cell (J11)"},
                 {"=K11", ""}};
    for (const auto& c : cases)
    {
        zemCustomCalcCell* cell = Put("Z1", c.formula);
        message.clear();
        EXPECT_EQ(testMode.CheckReferences(cell, message), !*c.message) << c.formula;
        EXPECT_EQ(message, c.message) << c.formula;
    }
}

TEST_F(TestMode, CheckCellReferences_CirclesRecordOneErrorPerOrigin)
{
    Put("A1", "=B1 + 1");
    Put("B1", "=A1 * 2");
    Put("C1", "=A1 + B1");
    EXPECT_FALSE(testMode.CheckCellReferences(Used()));
    EXPECT_EQ(Messages(), (std::vector<wxString>{"A1: Error: Contains Circular Dependency",
                                                 "B1: Error: Contains Circular Dependency"}));
    EXPECT_EQ(sheet.GetCell(0, 0)->status & 0x04, 0x04);
    EXPECT_EQ(sheet.GetCell(0, 2)->status & 0x04, 0);
}

TEST_F(TestMode, CheckCellReferences_ACircleBesideABadReferenceIsReportedToo)
{
    // The circle search used to be skipped when any reference failed: A1
    // and B1 showed #INVALID with no message.
    Put("A1", "=B1 + 7");
    Put("B1", "=A1 - 7");
    Put("C1", "=Q50 * 2");
    Put("D1", "=Z9 + A1"); // a bad reference on a circle's cell too
    EXPECT_FALSE(testMode.CheckCellReferences(Used()));
    EXPECT_EQ(Messages(), (std::vector<wxString>{
                              "C1: Error: Referencing Blank Cell (Q50)", "D1: Error: Referencing Blank Cell (Z9)",
                              "A1: Error: Contains Circular Dependency", "B1: Error: Contains Circular Dependency"}));
    for (const char* name : {"A1", "B1"})
    {
        const zemCustomCalcCell* cell = sheet.GetCell(0, name[0] - 'A');
        EXPECT_EQ(cell->status & zemCustomCalcCell::STATUS_CIRCULAR_ERROR, zemCustomCalcCell::STATUS_CIRCULAR_ERROR)
            << name;
    }
}

TEST_F(TestMode, LabelColumnOfACall_ReadAsItIsRefusedOnlyOnACircle)
{
    // A blank or text cell in the data column INTPOL reads refused the
    // call: the call only reads those cells (a cell without a value as
    // 1e38). A cell there that reads the call orders it and makes a circle.
    const struct
    {
        const char* data; // E2
        std::vector<wxString> messages;
    } cases[] = {
        {"=D2 * 10", {}},
        {"", {}},
        {"kg", {}},
        {"=C1 + 1", {"C1: Error: Contains Circular Dependency", "E2: Error: Contains Circular Dependency"}},
    };
    for (const auto& c : cases)
    {
        testMode.ClearCellErrors();
        sheet.Clear();
        Put("C1", "=INTPOL(2.5, D1:D3, E) * 2");
        for (const char* name : {"D1", "D2", "D3"})
            Put(name, wxString(name + 1));
        Put("E1", "=D1 * 10");
        if (*c.data)
            Put("E2", c.data);
        Put("E3", "=D3 * 10");
        EXPECT_EQ(testMode.CheckCellReferences(Used()), c.messages.empty()) << c.data;
        EXPECT_EQ(Messages(), c.messages) << c.data;
    }
}

TEST_F(TestMode, CirclesThroughTheCellsACallReadsBesideItsRange)
{
    // A circle through a call's label column or the row below its range
    // showed #INVALID in both cells without a message; a result placed
    // under its own table is no circle.
    const struct
    {
        const char* at;
        const char* call;
        const char* reader; // B2, or none
        std::vector<wxString> messages;
    } cases[] = {
        {"C1",
         "=INTPOL(1.5, A1:A3, B)",
         "=C1 + 1",
         {"B2: Error: Contains Circular Dependency", "C1: Error: Contains Circular Dependency"}},
        {"C1", "=INTPOL(1.5, A1:A3, B)", "", {}},
        {"B4", "=INTPOL(2.5, A1:A3, B)", "", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.call + std::string(" in ") + c.at);
        for (bool whole : {true, false})
        {
            testMode.ClearCellErrors();
            sheet.Clear();
            sheet.SetEmulationMode(false);
            for (int row = 0; row < 3; ++row)
                Put(zemCustomCalcTestMode::CellName(row, 0).c_str(), wxString::Format("%d", row + 1));
            Put("B1", "100");
            Put("B2", *c.reader ? wxString(c.reader) : wxString("200"));
            Put("B3", "300");
            zemCustomCalcCell* call = Put(c.at, c.call);
            if (whole)
                // The sheet's check: every cell, the circles in one pass.
                testMode.CheckCellReferences(Used());
            else
                // One cell's check, as typing gives it: the search from the call.
                testMode.UpdateCell(call, true);
            std::vector<wxString> messages = Messages();
            if (!whole && !c.messages.empty())
            {
                // The search from the call names the call alone.
                ASSERT_EQ(messages.size(), 1u);
                EXPECT_EQ(messages[0], c.messages[1]);
            }
            else
                EXPECT_EQ(messages, c.messages) << whole;
        }
    }
    // The result under its table computes: between 200 and 300.
    sheet.SetEmulationMode(true);
    testMode.ClearCellErrors();
    testMode.CheckCellReferences(Used());
    testMode.CompileAllCells();
    testMode.SetCodeStale(true);
    testMode.BuildScript(nullptr, true);
    EXPECT_TRUE(testMode.GetCellErrors().empty());
    EXPECT_DOUBLE_EQ(sheet.GetCell(3, 1)->value, 250.0);
}

TEST_F(TestMode, FindDependents_AgainAfterTheSheetChanged)
{
    // A call outside an update kept its index of readers: the next call
    // read the records of a cleared sheet.
    Put("A1", "=B1 * 2");
    const zemCustomCalcCell* b1 = Put("B1", "1");
    EXPECT_EQ(testMode.FindDependents(b1), (std::vector<std::pair<int, int>>{{0, 0}}));
    sheet.Clear();
    Put("C2", "=D2 + 1");
    Put("E2", "=SUM(D1:D3)");
    const zemCustomCalcCell* d2 = Put("D2", "1");
    EXPECT_EQ(testMode.FindDependents(d2), (std::vector<std::pair<int, int>>{{1, 2}, {1, 4}}));
}

TEST_F(TestMode, CellsACallReads_WhichChecksReadThem)
{
    // The readers of a cell's references, for the cells a lookup names and
    // those it reads beside them. Each column puts the subject in turn: a
    // text there (reference check), the call there itself (self
    // reference), a cell reading the call (circle search), a number (the
    // call's dependency list in emulation, and the cells the number's edit
    // reaches). Search column D1:D3 = 1, 2, 3; data column E1:E3 = 10, 20, 30.
    const struct
    {
        const char* call;    // in C1
        const char* subject; // where the subject stands
        bool checked, self, circle, orders, reaches;
    } cases[] = {
        {"=INTPOL(2.5, D1:D3, E) * 2", "D2", true, true, true, true, true}, // named in the range
        // A cell the call reads beside its range, reading the call, makes a
        // circle: the search used to pass over those cells without a word.
        {"=INTPOL(2.5, D1:D3, E) * 2", "E2", false, false, true, true, true},    // the data column
        {"=INTPOL(2.5, D1:D3, E) * 2", "E4", false, false, true, true, true},    // below it
        {"=INTPOL(2.5, D1:D3, E) * 2", "D4", false, false, true, true, true},    // below the range
        {"=INTPOL(2.5, D1:D3, E) * 2", "F9", false, false, false, false, false}, // not read
        {"=LOOKUP(2.5, D1:D3) * 2", "D2", true, true, true, true, true},
        {"=LOOKUP(2.5, D1:D3) * 2", "D4", false, false, false, false, false},
        {"=LOOKUP(2.5, D1:D3) * 2", "E2", false, false, false, false, false},
    };
    const auto at = [](const char* name) {
        zemCustomCalcRange r;
        EXPECT_EQ(zemCustomCalcValidation::ParseReference(name, &r), 1) << name;
        return r;
    };
    // The sheet with the subject's text, C1's call unless the subject holds it.
    const auto sheetWith = [&](const char* call, const char* subject, const wxString& text) {
        testMode.ClearCellErrors();
        sheet.Clear();
        sheet.SetEmulationMode(false);
        for (int row = 0; row < 3; ++row)
        {
            Put(zemCustomCalcTestMode::CellName(row, 3).c_str(), wxString::Format("%d", row + 1));
            Put(zemCustomCalcTestMode::CellName(row, 4).c_str(), wxString::Format("%d", 10 * row + 10));
        }
        Put(subject, text);
        if (text != call)
            Put("C1", call);
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.call) + ", " + c.subject);
        const zemCustomCalcRange s = at(c.subject);
        const wxString name = c.subject;
        sheetWith(c.call, c.subject, "kg");
        testMode.CheckCellReferences(Used());
        const std::vector<wxString> text = {"C1: Error: Referencing Text Cell (" + name + ")"};
        EXPECT_EQ(Messages() == text, c.checked) << (Messages().empty() ? wxString() : Messages()[0]);

        sheetWith(c.call, c.subject, c.call);
        wxString message;
        EXPECT_EQ(!validation.ValidateCell(sheet.GetCell(s.firstRow, s.firstColumn), message), c.self) << message;
        EXPECT_EQ(message == "Error: Cell contains self reference.", c.self) << message;

        sheetWith(c.call, c.subject, "=C1 + 1");
        testMode.CheckCellReferences(Used());
        const std::vector<wxString> circle = {name + ": Error: Contains Circular Dependency",
                                              "C1: Error: Contains Circular Dependency"};
        EXPECT_EQ(Messages() == circle, c.circle);
        if (!c.circle)
            EXPECT_TRUE(Messages().empty()) << Messages()[0];

        sheetWith(c.call, c.subject, "5");
        sheet.SetEmulationMode(true);
        testMode.CompileAllCells();
        const zemCustomCalcCell* call = sheet.GetCell(0, 2);
        const zemCustomCalcCell* subject = sheet.GetCell(s.firstRow, s.firstColumn);
        ASSERT_TRUE(call->inCompiledList && subject->inCompiledList);
        const std::vector<uint32_t>& list = testMode.GetDependencyLists()[call->compiledIndex];
        EXPECT_EQ(std::count(list.begin(), list.end(), subject->compiledIndex), c.orders ? 1 : 0);
        const auto dependents = testMode.FindDependents(subject);
        EXPECT_EQ(std::count(dependents.begin(), dependents.end(), std::make_pair(0, 2)), c.reaches ? 1 : 0);
    }
}

TEST_F(TestMode, CheckCellReferences_InputFormulasInACircle)
{
    // Two GETIDVAL cells reading each other used to pass without a message.
    Put("A1", "=GETIDVAL(id_tpv_cycle_time) + B1");
    Put("B1", "=GETIDVAL(id_tpv_cycle_time) + A1");
    ASSERT_EQ(sheet.GetCell(0, 0)->kind, zemCustomCalcCell::KIND_INPUT_FORMULA);
    EXPECT_FALSE(testMode.CheckCellReferences(Used()));
    EXPECT_EQ(Messages().size(), 2u);
}

TEST_F(TestMode, CheckCircular_ChainOf100000CellsWithoutRecursion)
{
    // A(n) reads A(n + 1) .. and the last reads the first: one circle of
    // 100,000 cells, searched from the first.
    const int n = 100000;
    for (int i = 0; i < n; ++i)
    {
        zemCustomCalcCell* c = sheet.CreateCell(i % 1000, i / 1000);
        c->kind = zemCustomCalcCell::KIND_FORMULA;
        const int next = (i + 1) % n;
        c->references = {{next % 1000, next / 1000, next % 1000, next / 1000}};
    }
    EXPECT_TRUE(testMode.CheckCircular(sheet.GetCell(0, 0)));
    EXPECT_EQ(Messages(), (std::vector<wxString>{"A1: Error: Contains Circular Dependency"}));
    // Broken at the end: no circle.
    sheet.GetCell((n - 1) % 1000, (n - 1) / 1000)->references.clear();
    testMode.ClearCellErrors();
    EXPECT_FALSE(testMode.CheckCircular(sheet.GetCell(0, 0)));
    EXPECT_TRUE(Messages().empty());
}

TEST_F(TestMode, CellErrorsAndCellInfo)
{
    zemCustomCalcCell* a1 = Put("A1", "5");
    zemCustomCalcCell* b1 = Put("B1", "=A1");
    zemCustomCalcCell* c1 = Put("C1", "text");
    zemCustomCalcCell* d1 = sheet.CreateCell(0, 3);
    d1->kind = zemCustomCalcCell::KIND_RW_BUFFER;
    d1->text = "---";
    EXPECT_EQ(testMode.GetCellInfo(a1), "Numerical Cell.");
    EXPECT_EQ(testMode.GetCellInfo(b1), "Valid Formula.");
    EXPECT_EQ(testMode.GetCellInfo(c1), "Text Cell.");
    EXPECT_EQ(testMode.GetCellInfo(d1), "");
    testMode.AddCellError(1, 0, "first");
    testMode.AddCellError(1, 0, "second");
    testMode.AddCellError(2, 0, "other");
    EXPECT_EQ(testMode.GetCellInfo(b1), "first");
    testMode.RemoveCellError(1, 0);
    EXPECT_EQ(Messages(), (std::vector<wxString>{"C1: other"}));
    EXPECT_EQ(zemCustomCalcTestMode::CellName(999, 999), "ALL1000");
    EXPECT_EQ(zemCustomCalcTestMode::CellName(6, 27), "AB7");
}

TEST_F(TestMode, RemoveCompiledCell_RenumbersListCellsAndDependencies)
{
    // Ten cells, each after the first reading the one before it.
    Put("A1", "1");
    for (int i = 1; i < 10; ++i)
        Put(zemCustomCalcTestMode::CellName(i, 0).c_str(), "=" + zemCustomCalcTestMode::CellName(i - 1, 0) + " + 1");
    // Cell 5 reads A1 as well, across the removed one.
    Put("A6", "=A5 + A1");
    sheet.SetEmulationMode(true);
    testMode.CompileAllCells();
    ASSERT_EQ(testMode.GetCompiledCells().size(), 10u);

    zemCustomCalcCell* removed = sheet.GetCell(3, 0);
    removed->text.clear();
    removed->status = 0; // as the editor leaves a changed cell
    testMode.UpdateCell(removed, true);

    const auto& compiled = testMode.GetCompiledCells();
    // A4 is out; A5 .. A10 read a cell that no longer computes and leave too.
    ASSERT_EQ(compiled.size(), 3u);
    for (size_t n = 0; n < compiled.size(); ++n)
    {
        EXPECT_EQ(compiled[n].compiledIndex, n);
        EXPECT_EQ(sheet.GetCell(compiled[n].row, compiled[n].column)->compiledIndex, n);
    }
    EXPECT_EQ(testMode.GetDependencyLists()[1], (std::vector<uint32_t>{0}));
    EXPECT_EQ(testMode.GetDependencyLists()[2], (std::vector<uint32_t>{1}));
    EXPECT_FALSE(removed->inCompiledList);
    EXPECT_FALSE(sheet.GetCell(5, 0)->inCompiledList);
    EXPECT_EQ(testMode.GetCellInfo(sheet.GetCell(4, 0)), "Error: Referencing Blank Cell (A4)");
    EXPECT_TRUE(testMode.IsCodeStale());
}

TEST_F(TestMode, RemoveCompiledCell_MiddleOfTenIndependentCells)
{
    for (int i = 0; i < 10; ++i)
        Put(zemCustomCalcTestMode::CellName(0, i).c_str(),
            i == 9 ? wxString("=A1 + J1 * 0") : wxString::Format("%d", i));
    Put("J1", "=A1 + I1"); // index 9 reads 0 and 8
    sheet.SetEmulationMode(true);
    testMode.CompileAllCells();
    testMode.RemoveCompiledCell(sheet.GetCell(0, 3));
    const auto& compiled = testMode.GetCompiledCells();
    ASSERT_EQ(compiled.size(), 9u);
    for (size_t n = 0; n < 9; ++n)
        EXPECT_EQ(sheet.GetCell(compiled[n].row, compiled[n].column)->compiledIndex, n);
    EXPECT_EQ(testMode.GetDependencyLists()[8], (std::vector<uint32_t>{0, 7}));
}

TEST_F(TestMode, UpdateCell_DependentsCompiledAgainWhenTheirReferenceIsFixed)
{
    sheet.SetEmulationMode(true);
    sheet.SetCheckInvalidValues(false);
    zemCustomCalcCell* a1 = Put("A1", "=B1 * 2");
    testMode.UpdateCell(a1, true);
    EXPECT_FALSE(a1->inCompiledList);
    EXPECT_EQ(testMode.GetCellInfo(a1), "Error: Referencing Blank Cell (B1)");

    zemCustomCalcCell* b1 = sheet.CreateCell(0, 1);
    b1->text = "4";
    testMode.UpdateCell(b1, true);
    EXPECT_TRUE(b1->inCompiledList);
    EXPECT_TRUE(a1->inCompiledList);
    EXPECT_EQ(testMode.GetCellInfo(a1), "Valid Formula.");
    EXPECT_EQ(a1->status & 0x80, 0x80);
    EXPECT_EQ(testMode.GetStatements()[a1->compiledIndex],
              wxString::Format("cc_tab[%u] = cc_tab[%u] *2 \n", a1->compiledIndex + 1, b1->compiledIndex + 1));
}

TEST_F(TestMode, UpdateCell_LongChainWithoutRecursion)
{
    // A1 reads A2 reads A3 ... ; the last cell gets its value last, and
    // every cell above it is compiled again through the queue.
    const int n = 2000;
    for (int i = 0; i < n - 1; ++i)
        Put(zemCustomCalcTestMode::CellName(i % 1000, i / 1000).c_str(),
            "=" + zemCustomCalcTestMode::CellName((i + 1) % 1000, (i + 1) / 1000) + " + 1");
    // As after a load: every cell failed its reference check.
    for (size_t i = 0; i < sheet.GetUsedCount(); ++i)
        sheet.GetUsedCell(i).status |= zemCustomCalcCell::STATUS_REFERENCE_ERROR;
    sheet.SetEmulationMode(true);
    EXPECT_TRUE(testMode.GetCompiledCells().empty());
    zemCustomCalcCell* last = sheet.CreateCell((n - 1) % 1000, (n - 1) / 1000);
    last->text = "1";
    testMode.UpdateCell(last, true);
    EXPECT_EQ(testMode.GetCompiledCells().size(), size_t(n));
    EXPECT_TRUE(sheet.GetCell(0, 0)->inCompiledList);
}
