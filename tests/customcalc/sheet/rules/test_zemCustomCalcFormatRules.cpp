#include <gtest/gtest.h>

#include "customcalc/sheet/rules/zemCustomCalcFormatRules.h"
#include "customcalc/zemCustomCalcSheet.h"

namespace
{
using C = zemCustomCalcFormatChoice;
using F = zemCustomCalcFormatRules;

zemCustomCalcRange Block(int r0, int c0, int r1, int c1)
{
    return {r0, c0, r1, c1};
}

zemCustomCalcCell* Put(zemCustomCalcSheet& sheet, int row, int column, const char* text)
{
    zemCustomCalcCell* cell = sheet.CreateCell(row, column);
    cell->text = text;
    return cell;
}

uint8_t Edges(const zemCustomCalcSheet& sheet, int row, int column)
{
    const zemCustomCalcCell* cell = sheet.GetCell(row, column);
    return cell ? cell->borderEdges : 0;
}
} // namespace

TEST(zemCustomCalcFormatRules, Load_UndeterminedAndMixedAreKeptByApply)
{
    zemCustomCalcSheet sheet;
    zemCustomCalcCell* a1 = Put(sheet, 0, 0, "a");
    a1->formatFlags = 0x40 | 0x01 | 0x04; // bold, left, top
    a1->borderWidth = 1;
    zemCustomCalcCell* b2 = Put(sheet, 1, 1, "b");
    b2->formatFlags = 0x02 | 0x04; // right, top
    b2->borderWidth = 3;
    const std::vector<zemCustomCalcRange> sel = {Block(0, 0, 1, 1)};

    const C choice = F::Load(sheet, sel);
    EXPECT_EQ(C::UNDETERMINED, choice.bold);
    EXPECT_EQ(C::UNCHECKED, choice.italic);
    EXPECT_EQ(C::MIXED, choice.horizontal); // left, right and the empty positions' left
    EXPECT_EQ(0x04, choice.vertical);       // top everywhere
    EXPECT_EQ(C::MIXED, choice.width);
    EXPECT_TRUE(choice.setTextColour);

    // OK untouched: nothing changes, so no record and no undo entry.
    EXPECT_FALSE(F::Apply(sheet, sel, choice));
    EXPECT_EQ(0x40 | 0x01 | 0x04, a1->formatFlags);
    EXPECT_EQ(0x02 | 0x04, b2->formatFlags);
    EXPECT_EQ(1, a1->borderWidth);
    EXPECT_EQ(3, b2->borderWidth);
    EXPECT_EQ(2u, sheet.GetUsedCount());
    EXPECT_EQ(-1, sheet.GetUndoPosition());
}

TEST(zemCustomCalcFormatRules, Apply_OutlineAndAllPerBlockInOneUndoEntry)
{
    zemCustomCalcSheet sheet;
    Put(sheet, 1, 1, "centre")->borderEdges = 0x10 | 0x20; // inner lines to be removed
    C choice = F::Load(sheet, {Block(0, 0, 2, 2)});
    F::ApplyPreset(F::PRESET_OUTLINE, choice);
    ASSERT_TRUE(F::Apply(sheet, {Block(0, 0, 2, 2)}, choice));
    EXPECT_EQ(0x01 | 0x04, Edges(sheet, 0, 0)); // left, top
    EXPECT_EQ(0x02 | 0x08, Edges(sheet, 2, 2)); // right, bottom
    EXPECT_EQ(0x04, Edges(sheet, 0, 1));
    EXPECT_EQ(0, Edges(sheet, 1, 1));
    ASSERT_EQ(0, sheet.GetUndoPosition());
    const zemCustomCalcUndoEntry& entry = sheet.GetUndoEntries()[0];
    EXPECT_EQ(zemCustomCalcUndoEntry::KIND_FORMAT, entry.kind);
    EXPECT_EQ(9u, entry.after.size()); // the centre lost its lines, the others gained edges
    EXPECT_EQ(0x30, entry.before[4].borderEdges);

    // Two blocks are outlined apart: each gets its own corners.
    zemCustomCalcSheet two;
    C outline;
    F::ApplyPreset(F::PRESET_OUTLINE, outline);
    ASSERT_TRUE(F::Apply(two, {Block(0, 0, 0, 1), Block(3, 3, 4, 3)}, outline));
    EXPECT_EQ(0x01 | 0x04 | 0x08, Edges(two, 0, 0));
    EXPECT_EQ(0x02 | 0x04 | 0x08, Edges(two, 0, 1));
    EXPECT_EQ(0x01 | 0x02 | 0x04, Edges(two, 3, 3));
    EXPECT_EQ(0x01 | 0x02 | 0x08, Edges(two, 4, 3));
    EXPECT_EQ(0, two.GetUndoPosition());

    C all;
    F::ApplyPreset(F::PRESET_ALL, all);
    zemCustomCalcSheet full;
    ASSERT_TRUE(F::Apply(full, {Block(0, 0, 2, 2)}, all));
    EXPECT_EQ(0x01 | 0x04 | 0x10 | 0x20, Edges(full, 0, 0));
    EXPECT_EQ(0x10 | 0x20, Edges(full, 1, 1));
    EXPECT_EQ(0x02 | 0x08, Edges(full, 2, 2));
    EXPECT_EQ(0x02 | 0x10, Edges(full, 1, 2)); // last column: no inner vertical line
}

TEST(zemCustomCalcFormatRules, Apply_EmptyPositionGetsARecordOnlyWhenItsFormatChanges)
{
    zemCustomCalcSheet sheet;
    const std::vector<zemCustomCalcRange> sel = {Block(4, 4, 4, 4)};
    C choice = F::Load(sheet, sel);
    EXPECT_EQ(0x01, choice.horizontal);
    EXPECT_EQ(1, choice.width);
    EXPECT_FALSE(F::Apply(sheet, sel, choice));
    EXPECT_EQ(0u, sheet.GetUsedCount());
    EXPECT_EQ(-1, sheet.GetUndoPosition());

    choice.bold = C::CHECKED;
    choice.horizontal = 0x03; // "Center"
    choice.width = 4;
    choice.cellColour[0] = 10;
    std::vector<zemCustomCalcRange> changed;
    ASSERT_TRUE(F::Apply(sheet, sel, choice, &changed));
    ASSERT_EQ(1u, sheet.GetUsedCount());
    const zemCustomCalcCell* cell = sheet.GetCell(4, 4);
    ASSERT_NE(nullptr, cell);
    EXPECT_EQ(0x40 | 0x03 | 0x04, cell->formatFlags);
    EXPECT_EQ(4, cell->borderWidth);
    EXPECT_EQ(10, cell->cellColour[0]);
    EXPECT_EQ(4, sheet.GetUsedRows());
    ASSERT_EQ(1u, changed.size());
    const zemCustomCalcUndoEntry& entry = sheet.GetUndoEntries().at(0);
    EXPECT_EQ(zemCustomCalcSheet::DefaultCell().formatFlags, entry.before[0].formatFlags);
    EXPECT_EQ(4, entry.before[0].row);

    // A colour whose option is off is not written; blocks off the sheet are skipped.
    choice.setCellColour = false;
    choice.cellColour[0] = 99;
    EXPECT_FALSE(F::Apply(sheet, {Block(4, 4, 4, 4), Block(-1, -1, -1, -1)}, choice));
    EXPECT_EQ(10, cell->cellColour[0]);
}

// Alignment bits no entry names (0) and widths past the list were loaded as
// the first entries and written over the cells by an OK without an edit.
TEST(zemCustomCalcFormatRules, Load_ValuesNoEntryOffersAreTakenAsTheyAreAndApplyKeepsThem)
{
    zemCustomCalcSheet sheet;
    for (int row = 0; row < 2; ++row)
    {
        zemCustomCalcCell* cell = Put(sheet, row, 0, "x");
        cell->formatFlags = 0x40; // bold, no alignment bits
        cell->borderWidth = 9;
    }
    const std::vector<zemCustomCalcRange> sel = {Block(0, 0, 1, 0)};
    const C choice = F::Load(sheet, sel);
    EXPECT_EQ(0, choice.horizontal);
    EXPECT_EQ(0, choice.vertical);
    EXPECT_EQ(9, choice.width);
    EXPECT_FALSE(F::Apply(sheet, sel, choice));
    EXPECT_EQ(0x40, sheet.GetCell(1, 0)->formatFlags);
    EXPECT_EQ(9, sheet.GetCell(1, 0)->borderWidth);

    // No alignment beside left is two values: left as each cell has it.
    sheet.GetCell(1, 0)->formatFlags = 0x01;
    EXPECT_EQ(C::MIXED, F::Load(sheet, sel).horizontal);
}
