/*
 * Tests the model behind equation editing against a real engine and sheet. The fixture builds an
 * engine on a test unit and the model on that engine, so what Apply writes can be read back from
 * the sheet and its undo list. SetCell chooses the target cell; CheckText then judges a text
 * without storing it, while Apply stores it.
 */
#include <gtest/gtest.h>

#include "customcalc/formula/zemCustomCalcFunctionTable.h"
#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/sheet/rules/zemCustomCalcEquationModel.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcEngine.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "zemCalcTestUnit.h"

namespace
{
class EquationModel : public testing::Test
{
protected:
    // GetListedFunctions gives indexes into the function table, turned into names here so that
    // failures are readable.
    std::vector<wxString> Listed() const
    {
        std::vector<wxString> names;
        for (int i : model.GetListedFunctions())
            names.push_back(zemCustomCalcFunctionTable::Get()[i].name);
        return names;
    }

    // Members are built in this order: the engine needs the unit, and the references and the model
    // need the engine.
    zemCalcTestUnit unit;
    zemCustomCalcEngine engine{unit.Get()};
    zemCustomCalcSheet& sheet = engine.Sheet();
    zemCustomCalcTestMode& testMode = engine.TestMode();
    zemCustomCalcValidation& validation = engine.Validation();
    zemCustomCalcEquationModel model{engine};
};
} // namespace

TEST_F(EquationModel, Categories_LogicalListsItsKeywordsInOrder)
{
    const std::vector<wxString> names = zemCustomCalcEquationModel::GetCategoryNames();
    ASSERT_EQ(10u, names.size());
    EXPECT_EQ("Logical", names[0]);
    EXPECT_EQ("Debug", names[9]);
    // No category is selected at first, so even category 0 counts as a change.
    EXPECT_TRUE(model.SelectCategory(0));
    EXPECT_EQ((std::vector<wxString>{"IF", "ELSE", "THEN", "AND", "OR", "NOT"}), Listed());
    EXPECT_FALSE(model.SelectCategory(0)); // the same again: no rebuild
    EXPECT_TRUE(model.SelectCategory(1));
    EXPECT_FALSE(Listed().empty());
}

TEST_F(EquationModel, Apply_OneUndoEntryOrNone)
{
    model.SetCell(6, 2);
    EXPECT_EQ("C7", model.GetCellName());
    EXPECT_EQ("", model.GetSnapshot().text);

    // OK without a change: no entry, no record.
    EXPECT_FALSE(model.Apply(""));
    // -1 means an empty undo list; otherwise the position is the index of the latest entry.
    EXPECT_EQ(-1, sheet.GetUndoPosition());
    EXPECT_EQ(0u, sheet.GetUsedCount());

    ASSERT_TRUE(model.Apply("=A1+1"));
    ASSERT_EQ(0, sheet.GetUndoPosition());
    const zemCustomCalcUndoEntry& entry = sheet.GetUndoEntries()[0];
    EXPECT_EQ(zemCustomCalcUndoEntry::KIND_REWRITTEN, entry.kind);
    // The cell did not exist yet, so its earlier state is recorded as an empty text with the
    // position filled in.
    ASSERT_EQ(1u, entry.before.size());
    EXPECT_EQ("", entry.before[0].text);
    EXPECT_EQ(6, entry.before[0].row);
    EXPECT_EQ(2, entry.before[0].column);
    EXPECT_EQ("=A1+1", entry.after.at(0).text);
    // Taken once checked, so a redo gives the cell back as a formula.
    EXPECT_EQ(sheet.GetCell(6, 2)->kind, entry.after.at(0).kind);
    EXPECT_NE(uint32_t(zemCustomCalcCell::KIND_TEXT), entry.after.at(0).kind);
    ASSERT_NE(nullptr, sheet.GetCell(6, 2));
    EXPECT_EQ("=A1+1", sheet.GetCell(6, 2)->text);
    // The value is the highest used row index, not a count.
    EXPECT_EQ(6, sheet.GetUsedRows());

    // The same text again is no change; an existing cell's old text goes before.
    EXPECT_FALSE(model.Apply("=A1+1"));
    ASSERT_TRUE(model.Apply("=A1+2"));
    EXPECT_EQ(1, sheet.GetUndoPosition());
    EXPECT_EQ("=A1+1", sheet.GetUndoEntries()[1].before.at(0).text);
    EXPECT_EQ(1u, sheet.GetUsedCount());
}

TEST_F(EquationModel, CheckText_ShowsTheErrorButLeavesTheSheet)
{
    zemCustomCalcCell* a1 = sheet.CreateCell(0, 0);
    a1->text = "5";
    wxString message;
    ASSERT_TRUE(validation.ValidateCell(a1, message)) << message;
    model.SetCell(0, 1);
    EXPECT_EQ("Error: Unexpected end of equation.", model.CheckText("="));
    EXPECT_EQ("Valid Formula.", model.CheckText("=A1*2"));
    EXPECT_EQ(nullptr, sheet.GetCell(0, 1));
    EXPECT_TRUE(testMode.GetCellErrors().empty());

    // A text with an error is written all the same.
    EXPECT_TRUE(model.Apply("=A1+"));
    EXPECT_EQ("=A1+", sheet.GetCell(0, 1)->text);
}
