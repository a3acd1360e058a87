/*
 * Tests the rules behind the custom statistics page: the check of the configured items, the limit
 * on adding, the printed report and the cell colours. The messages and the report show id labels,
 * so the fixture seeds four custom ids and links the unit's text source back to the setup that
 * stores their names. Check is fed small item lists and judged by its result: ok, the row to
 * select, the error text and the warnings. The colour test needs no fixture, as it works on plain
 * numbers.
 */
#include <memory>

#include <gtest/gtest.h>

#include "ids/zemFCIdManager.h"
#include "report/zemReport.h"
#include "setup/zemCustomIdTextBlock.h"
#include "setup/zemCustomStatsRules.h"
#include "setup/zemSetupData.h"
#include "zemCustomIdSeed.h"
#include "zemDictionaryTestUnit.h"
#include "zemTestSupport.h"

namespace
{
using namespace zemCustomStatsRules;

// Id labels come from the setup's text block, as the unit gives them.
struct SetupTexts : zemIdTextSource
{
    wxString GetTranslatedText(uint32_t textId) override
    {
        // Until SetUp has set the pointer, or when the setup has no text block, the label is
        // empty.
        auto* texts = setup ? dynamic_cast<zemCustomIdTextBlock*>(setup->FindBlock(zemMakeTag("TEXT"))) : nullptr;
        return texts ? texts->GetText(textId) : wxString();
    }
    bool GetCustomText(uint32_t textId, wxString& text) override
    {
        text = GetTranslatedText(textId);
        return true;
    }
    // Set after construction because the objects refer to each other in a ring: the unit takes
    // this source, the setup takes the unit, and this source reads the setup.
    zemSetupData* setup = nullptr;
};

// Custom ids 6102 "in", 6103 "other", 6104 "out", 6105 "out2" registered through the
// custom id model.
class CustomStatsRulesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        texts.setup = &setup;
        // The names get consecutive ids starting at 6102, in list order. The next line proves this
        // for the third one and shows that labels are found through the text block.
        ASSERT_TRUE(zemSeedCustomIds(setup, *unit.manager, {"in", "other", "out", "out2"}));
        ASSERT_EQ(Name(zemIdReference(6104, 0)), "out");
    }
    wxString Name(const zemIdReference& ref) { return ref.GetId(*unit.manager)->GetFullName(); }
    // Outputs are given as pairs of slot and id, where the slot is the flat index 0 to 19.
    static zemCustomStatItem Item(uint16_t input, std::vector<std::pair<int, uint16_t>> outputs)
    {
        zemCustomStatItem item;
        item.input = zemIdReference(input, 0);
        for (auto [slot, id] : outputs)
            item.outputs[size_t(slot)] = zemIdReference(id, 0);
        return item;
    }

    zemMessageRecorder boxes;
    SetupTexts texts;
    // Member order matters: the unit takes the address of texts, and setup takes the address of
    // the unit.
    zemDictionaryTestUnit unit{false, &texts};
    zemSetupData setup{&unit};
};

TEST_F(CustomStatsRulesTest, Check_FindsTheFirstFaultAndTheRowToSelect)
{
    // Slot 2 * 4 + 0 = 8, and the daily average below is slot 3 * 4 + 2 = 14.
    const int hourlyMin = zemCustomStatItem::OutputIndex(2, 0);
    const int dailyAvg = zemCustomStatItem::OutputIndex(3, 2);
    struct Case
    {
        const char* what;
        std::vector<zemCustomStatItem> items;
        // Index of the item to select, or -1 when the list passes. The expected ok flag is derived
        // from it.
        int row;
        const char* error;
    };
    // When an input is used as an output, the row and the message name the item that holds the
    // output, not the one that owns the input: in the second case that is row 1, "other". For a
    // shared output the row is the first of the two items.
    const Case cases[] = {
        {"an input that is its own output",
         {Item(6103, {}), Item(6102, {{dailyAvg, 6102}})},
         1,
         "Error, Input ID: \"in\" is also configured as an Output ID for Input Statistic: \"in\""},
        {"an input that is another item's output",
         {Item(6102, {{hourlyMin, 6104}}), Item(6103, {{dailyAvg, 6102}})},
         1,
         "Error, Input ID: \"in\" is also configured as an Output ID for Input Statistic: \"other\""},
        {"a shared output names both inputs",
         {Item(6102, {{hourlyMin, 6104}}), Item(6103, {{dailyAvg, 6104}})},
         0,
         "Error, Duplicate Output ID! The ID \"out\" has been configured\nas an output for input statistics: "
         "\"in\" & \"other\"."},
        {"one item using one output twice names its input twice",
         {Item(6102, {{0, 6104}, {19, 6104}})},
         0,
         "Error, Duplicate Output ID! The ID \"out\" has been configured\nas an output for input statistics: "
         "\"in\" & \"in\"."},
        {"distinct outputs pass", {Item(6102, {{hourlyMin, 6104}}), Item(6103, {{dailyAvg, 6105}})}, -1, ""},
    };
    for (const Case& c : cases)
    {
        const Result r = Check(c.items, *unit.manager);
        EXPECT_EQ(r.ok, c.row < 0) << c.what;
        EXPECT_EQ(r.selectRow, c.row) << c.what;
        EXPECT_EQ(r.error, c.error) << c.what;
    }
}

TEST_F(CustomStatsRulesTest, Check_WarnsOnceForMissingInputsAndOutputs)
{
    // The two items without input or outputs give one warning of each kind, not one per item.
    // Warnings leave ok true, unlike the errors above.
    const Result r = Check({Item(0, {}), Item(0, {}), Item(6102, {{3, 6104}})}, *unit.manager);
    EXPECT_TRUE(r.ok);
    ASSERT_EQ(r.warnings.size(), 2u);
    EXPECT_EQ(r.warnings[0], "Warning: Item(s) exist with no defined Input ID. These items will be ignored.");
    EXPECT_EQ(r.warnings[1], "Warning: Item(s) exist with no defined Output ID's. These items will be ignored.");

    // A reference to an id that no longer exists counts as not defined.
    const Result gone = Check({Item(6200, {{0, 6104}})}, *unit.manager);
    // One warning only, for the input: output 6104 is registered and counts as defined.
    ASSERT_EQ(gone.warnings.size(), 1u);
    EXPECT_TRUE(Check({}, *unit.manager).warnings.empty());
}

TEST_F(CustomStatsRulesTest, RefuseAdd_AtFortyItems)
{
    EXPECT_TRUE(RefuseAdd(39).empty());
    EXPECT_EQ(RefuseAdd(40), "Cannot add new items, 40 Custom Stat items maximum reached.");
    // The text names the limit and not the current number, so it stays the same above 40.
    EXPECT_EQ(RefuseAdd(120), RefuseAdd(40));
}

TEST_F(CustomStatsRulesTest, Print_FollowsTheSlotOrder)
{
    zemCustomStatItem item =
        Item(6102, {{zemCustomStatItem::OutputIndex(2, 0), 6104}, {zemCustomStatItem::OutputIndex(2, 1), 6103}});
    item.discard = 7; // unknown rules print as "No Discard"
    // Print hands over a raw report, and the holder frees it through zemReport::Delete.
    std::unique_ptr<zemReport, void (*)(zemReport*)> report(Print(nullptr, "zemCustomStatsPage", {item}, *unit.manager),
                                                            &zemReport::Delete);
    // Keeps the texts that are not empty, in report order. Elements of other kinds are skipped, so
    // the test does not depend on the drawing around them.
    std::vector<wxString> texts;
    for (int i = 0; i < report->GetElementCount(); ++i)
        if (report->GetElement(i).kind == zemRK_Text && !report->GetElement(i).text.empty())
            texts.push_back(report->GetElement(i).text);
    // The label of an empty reference. It has to be a visible text, because empty ones were
    // dropped above while the expected list counts this one in every unused cell.
    const wxString none = Name(zemIdReference());
    std::vector<wxString> expected{"zemCustomStatsPage", "Input ID:",   "in",       "Discard Option:",
                                   "No Discard",         "Output IDs:", "Minimum:", "Maximum:"};
    // The 20 outputs print as two tables of five periods by two statistics. This one holds minimum
    // and maximum, and only its hourly row has ids.
    for (const char* period : {"Minute:", "15 Minutes:", "Hourly:", "Daily:", "Variable:"})
    {
        expected.push_back(period);
        const bool hourly = wxString(period) == "Hourly:";
        expected.push_back(hourly ? wxString("out") : none);
        expected.push_back(hourly ? wxString("other") : none);
    }
    expected.push_back("Average:");
    expected.push_back("Std. Deviation:");
    for (const char* period : {"Minute:", "15 Minutes:", "Hourly:", "Daily:", "Variable:"})
    {
        expected.push_back(period);
        expected.push_back(none);
        expected.push_back(none);
    }
    EXPECT_EQ(texts, expected);
}

TEST(zemCustomStatsColours, RowsSelectionAndLetters)
{
    const wxColour highlight(50, 100, 200);
    struct Case
    {
        // Even rows have background 245 and odd rows 240, so row 2 repeats row 0.
        int row;
        bool selected;
        wxColour background, text, line, minute;
    };
    // 245 x 0.65 + 50 x 0.35 and so on; with the factor as a float 100 x 0.35 is 34.
    const Case cases[] = {
        {0, false, {245, 245, 245}, {0, 0, 0}, {150, 150, 150}, {240, 90, 90}},
        {1, false, {240, 240, 240}, {0, 0, 0}, {150, 150, 150}, {240, 90, 90}},
        {2, false, {245, 245, 245}, {0, 0, 0}, {150, 150, 150}, {240, 90, 90}},
        {0, true, {176, 194, 229}, {17, 34, 69}, {115, 132, 167}, {192, 92, 117}},
    };
    for (const Case& c : cases)
    {
        const CellColours colours = ColoursFor(c.row, c.selected, highlight);
        EXPECT_EQ(colours.background, c.background) << c.row << c.selected;
        EXPECT_EQ(colours.text, c.text) << c.row << c.selected;
        EXPECT_EQ(colours.line, c.line) << c.row << c.selected;
        // The period colours mix in less highlight than the rest. The expected values fit a factor
        // of 0.25: 240 x 0.75 + 50 x 0.25 = 192.5, cut to 192.
        EXPECT_EQ(colours.periods[0], c.minute) << c.row << c.selected;
        // The letters keep their grey on a selected row too.
        EXPECT_EQ(colours.letters, wxColour(80, 80, 80)) << c.row << c.selected;
    }
    // Truncation, not rounding: 100 x 0.5 + 1 x 0.5 = 50.5.
    EXPECT_EQ(BlendColour(wxColour(100, 0, 0), wxColour(1, 0, 0), 0.5).Red(), 50);
    // Index 2 is the hourly period, the same number that OutputIndex takes as its first argument.
    EXPECT_EQ(PeriodAt(2).letter, std::string("H"));
}
} // namespace
