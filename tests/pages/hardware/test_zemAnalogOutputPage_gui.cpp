/*
 * Checks how the analogue output page loads, edits, stores and prints one output of the hardware
 * setup. Most tests set the output directly, open the page, change its controls and call Store(),
 * then read the output again. The rules at stake are that values the page cannot name, and numbers
 * the user did not type, survive a store unchanged, and that the id chooser offers only ids whose
 * unit class fits the stream's density unit.
 */
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/textctrl.h>

#include "pages/hardware/zemAnalogOutputPage.h"
#include "ui/idwidgets/zemIDComboBox.h"
#include "zemHardwarePagesFixture.h"

namespace
{
class zemAnalogOutputPageTest : public zemHardwarePagesFixture
{
protected:
    zemAnalogOutputPage* Open(bool readOnly = false)
    {
        return Host<zemAnalogOutputPage>(7, "zemAnalogOutputPage", "Analogue", readOnly);
    }
    // Looked up on each call and not kept, because reading the setup again replaces the block that
    // holds the output.
    zemAnalogueOutput& Output() { return *Stage().GetAnalogueOutput(); }
};

TEST_F(zemAnalogOutputPageTest, Cal_RangeAndAbsoluteShownAndStored)
{
    // Bit 0x80 is the absolute flag and the rest is the range code: 0x85 splits into absolute and
    // code 5, and the store must join them to 0x85 again.
    const struct
    {
        uint8_t stored;
        const char* range;
        bool absolute;
        uint8_t written;
    } cases[] = {{0x81, "4-20 mA", true, 0x81},
                 {0x00, "0-20 mA", false, 0x00},
                 {0x02, "2", false, 0x02}, // a code without a name is shown as its number and kept
                 {0x85, "5", true, 0x85}};
    for (const auto& c : cases)
    {
        Output().SetCal(c.stored);
        auto* page = Open();
        EXPECT_EQ(page->GetRangeChoice()->GetStringSelection(), c.range) << int(c.stored);
        EXPECT_EQ(page->GetAbsoluteBox()->GetValue(), c.absolute) << int(c.stored);
        EXPECT_TRUE(page->Validate());
        page->Store();
        EXPECT_EQ(Output().GetCal(), c.written) << int(c.stored);
        // The next pass needs a page that loads the newly stored value, so this one goes first.
        page->DestroyPage();
    }
}

TEST_F(zemAnalogOutputPageTest, Store_ReadsLeadingNumbersAndAcceptsMinimumAboveMaximum)
{
    zemIdType* flow = AddChoosable(7001, "id_test_flow", 0x1000);
    Output().SetMin(1.5);
    Output().SetMax(250);
    auto* page = Open();
    EXPECT_EQ(page->GetMinimumText()->GetValue(), "1.5");
    EXPECT_EQ(page->GetMaximumText()->GetValue(), "250");

    page->GetIdChooser()->SetSelectedId(flow);
    // Only the leading number counts: "12.5abc" gives 12.5, and "abc", which has none, gives 0.
    page->GetMinimumText()->SetValue("12.5abc");
    page->GetMaximumText()->SetValue("abc");
    page->GetRangeChoice()->SetSelection(1);
    page->GetAbsoluteBox()->SetValue(true);
    EXPECT_TRUE(page->Validate()); // nothing is refused
    page->Store();
    EXPECT_EQ(Output().GetMin(), 12.5);
    EXPECT_EQ(Output().GetMax(), 0.0); // above the maximum and still stored
    EXPECT_EQ(Output().GetCal(), 0x81);
    EXPECT_EQ(Output().GetId(), flow->GetReference());

    // An exponent is part of the number, so this is read as -300 and not as -3.
    page->GetMinimumText()->SetValue("-3e2");
    page->GetMaximumText()->SetValue("-400");
    page->Store();
    EXPECT_EQ(Output().GetMin(), -300.0);
    EXPECT_EQ(Output().GetMax(), -400.0);
}

TEST_F(zemAnalogOutputPageTest, UnknownId_ShownByItsNumberAndKeptUntilAnIdIsChosen)
{
    Output().SetId(zemIdReference(9999, 0));
    auto* page = Open();
    // The chooser reports the none id while its text still names 9999, so storing the bare
    // selection would wipe the stored reference.
    EXPECT_EQ(page->GetIdChooser()->GetSelectedId(), Ids().GetNoneId());
    EXPECT_EQ(page->GetIdChooser()->GetValue(), "ID 9999, element 0");
    page->Store();
    EXPECT_EQ(Output().GetId(), zemIdReference(9999, 0));
}

TEST_F(zemAnalogOutputPageTest, DensityUnit_SelectsTheStreamsUnitClass)
{
    const struct
    {
        int unit;
        uint64_t offered;
    } cases[] = {{0, zemMETRIC_ID_CLASS}, {1, zemIMPERIAL_ID_CLASS}, {2, 0}};
    for (const auto& c : cases)
    {
        Ids().FindById(zemID_DENSITY_UNIT, 0)->GetValue()->SetInt(c.unit);
        auto* page = Open();
        // A reference into the page's own tree, so it must not be used after DestroyPage().
        const zemIdTreeFilter::Pair& filter = page->GetIdChooser()->GetPopup()->GetFilter().streamFilter[0];
        EXPECT_EQ(filter.first, c.offered) << c.unit;
        // Both class bits stay in the second value whatever the unit. With unit 2 the first value
        // is 0, and ids of either class then drop out of the list, as the next test shows.
        EXPECT_EQ(filter.second, zemMETRIC_ID_CLASS | zemIMPERIAL_ID_CLASS) << c.unit;
        page->DestroyPage();
    }
}

TEST_F(zemAnalogOutputPageTest, DensityUnit_ChooserListsTheIdsOfThatClassOnly)
{
    // Regression: the page opened after another listed the first page's ids,
    // its unit class filter aside: recorded fills were kept under the masks.
    auto streamId = [this](uint32_t number, const std::string& name, uint64_t unitClass) {
        return t->AddIdWith(number, name, [&](zemIdDefinition& d) {
            d.flagsLow = 0x3 | 0x1000;
            // Only the upper half of the 64-bit class mask is passed on here.
            d.flagsHigh = uint32_t(unitClass >> 32);
            d.streamStride = 8;
            d.dimensionName = t->rows.Keep("MAX_STREAMS");
        });
    };
    // In a group of their own: a recorded fill keeps only ids inside groups.
    Ids().AddGroup("Density test");
    zemIdType* metric = streamId(7001, "id_test_metric_density", zemMETRIC_ID_CLASS);
    zemIdType* imperial = streamId(7002, "id_test_imperial_density", zemIMPERIAL_ID_CLASS);
    Ids().EndGroup();
    // Fills recorded before the two ids were added would lack them.
    Ids().ClearIdListCache();
    // Units come back on purpose: going 0, 1, 0 shows that a fill recorded for one class is not
    // reused for the other.
    const struct
    {
        int unit;
        bool metric, imperial;
    } cases[] = {{0, true, false}, {1, false, true}, {0, true, false}, {2, false, false}, {1, false, true}};
    for (const auto& c : cases)
    {
        Ids().FindById(zemID_DENSITY_UNIT, 0)->GetValue()->SetInt(c.unit);
        auto* page = Open();
        zemIDTree* tree = page->GetIdChooser()->GetPopup();
        EXPECT_EQ(tree->FindItem(metric).IsOk(), c.metric) << c.unit;
        EXPECT_EQ(tree->FindItem(imperial).IsOk(), c.imperial) << c.unit;
        page->DestroyPage();
    }
}

TEST_F(zemAnalogOutputPageTest, ReadOnly_StoreChangesNothing)
{
    Output().SetCal(0x01);
    Output().SetMin(4);
    auto* page = Open(true);
    // The controls are changed from code even though the page is read-only, so it is Store()
    // itself that has to hold back. Had it written, the minimum would be 99 and the code 0x00.
    page->GetMinimumText()->SetValue("99");
    page->GetRangeChoice()->SetSelection(0);
    page->Store();
    EXPECT_EQ(Output().GetMin(), 4.0);
    EXPECT_EQ(Output().GetCal(), 0x01);
}

TEST_F(zemAnalogOutputPageTest, Print_ListsTheStoredOutput)
{
    zemIdType* flow = AddChoosable(7001, "id_test_flow", 0x1000);
    Output().SetId(flow->GetReference());
    Output().SetMin(2);
    Output().SetMax(20.5);
    Output().SetCal(0x80);
    auto* page = Open();
    const wxString name = flow->GetFullName();
    using Rows = std::vector<std::vector<wxString>>;
    // Numbers print with six decimals, and 0x80 splits into the absolute mark and range code 0.
    EXPECT_EQ(Printed(page), (Rows{{"Analog Output"},
                                   {"Variable:", name, ""},
                                   {"Min:", "2.000000", ""},
                                   {"Max:", "20.500000", ""},
                                   {"Use Absolute:", "[X]", ""},
                                   {"Range:", "0-20 mA", ""},
                                   {" "}}));
    // The page stays open and its controls are not touched, so the print must read the output
    // itself. Code 5 has no name and prints as an empty cell, while the page's choice would show
    // "5".
    Output().SetCal(0x05);
    EXPECT_EQ(Printed(page)[5], (std::vector<wxString>{"Range:", "", ""}));
}
} // namespace

namespace
{
// Regression: the page kept the output of the HARD block it was opened on;
// a read of the setup replaced and freed that block, and the next store
// wrote into freed memory.
TEST_F(zemAnalogOutputPageTest, SetupReadAgainWhileShown_TheStoreReachesTheNewBlock)
{
    ReadSetupBack();
    auto* page = Open();
    Output().SetMax(300); // changed on another PC
    ReadSetupBack();
    page->GetMinimumText()->SetValue("7.25");
    page->Store();
    // Output() finds the block that came with the second read, so a store into the earlier one
    // would not be seen here.
    EXPECT_EQ(Output().GetMin(), 7.25);
}

// Regression: the fields showed "%g" of the stored numbers and stored what
// they showed, so opening and leaving the page rounded 1234567.5 to 1234570.
TEST_F(zemAnalogOutputPageTest, Store_NumbersNotTypedStayExactlyAsStored)
{
    Output().SetMin(1234567.5);
    // This sum is not exactly the double 0.3. Shown with "%g" it reads "0.3", and parsing that
    // back would give a different number, which the exact comparison below catches.
    Output().SetMax(0.1 + 0.2);
    auto* page = Open();
    EXPECT_EQ(page->GetMinimumText()->GetValue(), "1.23457e+06");
    page->Store();
    EXPECT_EQ(Output().GetMin(), 1234567.5);
    EXPECT_EQ(Output().GetMax(), 0.1 + 0.2);
    // Only the maximum is typed, so the minimum must keep 1234567.5 although its field reads
    // "1.23457e+06".
    page->GetMaximumText()->SetValue("0.25");
    page->Store();
    EXPECT_EQ(Output().GetMin(), 1234567.5);
    EXPECT_EQ(Output().GetMax(), 0.25);
}
} // namespace
