/*
 * Checks four settings pages whose rows each bind one id to a text, number, checkbox or choice
 * control. The usual path is to host a page, change a control, call Validate(), which may refuse
 * the entry, and then Store(), which moves the entries into the ids; Extract() goes the other way
 * and refills the controls. What was stored is read from a clone of the PRST block, and several
 * tests compare the printed rows too. Rows are addressed by index, so the tests also pin the order
 * of the rows.
 */
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/ctrlsub.h>
#include <wx/gbsizer.h>

#include "common/html/zemHtmlHelper.h"
#include "pages/general/zemSimpleGeneralPages.h"
#include "setup/zemPresetDataBlock.h"
#include "zemGeneralPagesFixture.h"

namespace
{
using Page = zemGenericPage;

class zemSimpleGeneralPagesTest : public zemGeneralPagesFixture
{
protected:
    zemIdType* Id(uint16_t number) { return t->Ids().FindById(number, 0); }
    // What the PRST block holds for the id once it has been written out and read back.
    double Stored(zemIdType* id)
    {
        std::unique_ptr<zemSetupBlock> copy(Find<zemPresetDataBlock>("PRST")->Clone());
        zemIdValue* value = dynamic_cast<zemPresetDataBlock*>(copy.get())->GetValue(id);
        // -1 stands for an id without a value in the block. No test expects -1, so a missing value
        // fails the comparison.
        return value ? value->GetDouble() : -1;
    }
    static wxTextCtrl* Field(GenericPageRow* row) { return dynamic_cast<wxTextCtrl*>(row->valueControl); }
};

TEST_F(zemSimpleGeneralPagesTest, CustomStrings_RowsBindTheirOwnIdsAndStoreIntoThePresets)
{
    auto* page = Host<zemCustomStringsPage>(76, "zemCustomStringsPage");
    ASSERT_EQ(page->GetRows().size(), 20u);
    for (int r = 0; r < 20; ++r)
        EXPECT_EQ(page->GetRows()[r]->id, Id(uint16_t(r + 1))) << "row " << r;

    // Row 3 is bound to id 4, since rows count from 0 and ids from 1; the text is read back from
    // id 4 below.
    Field(page->GetRows()[3])->ChangeValue("pump house");
    ASSERT_TRUE(page->Validate());
    page->Store();
    const auto rows = PrintedRows(page);
    ASSERT_EQ(rows.size(), 20u);
    EXPECT_EQ(rows[3][1], "pump house");
    char16_t units[ZEM_ID_STRING_UNITS] = {};
    std::unique_ptr<zemSetupBlock> copy(Find<zemPresetDataBlock>("PRST")->Clone());
    dynamic_cast<zemPresetDataBlock*>(copy.get())->GetValue(Id(4))->GetString(units);
    EXPECT_EQ(std::u16string(units), u"pump house");
}

TEST_F(zemSimpleGeneralPagesTest, Settings_ShowsTheChoiceTextAndRefusesANonNumber)
{
    // The id holds the number 2 while the control shows the text "2 Hz". Storing the page must
    // write 2 back, which the check of id 61 below confirms.
    Id(61)->GetValue()->SetUInt(2);
    auto* page = Host<zemGeneralSettingsPage>(10, "zemGeneralSettingsPage");
    ASSERT_EQ(page->GetRows().size(), 2u);
    EXPECT_EQ(page->GetRows()[0]->GetControl()->GetText(), "2 Hz");

    wxTextCtrl* rollover = Field(page->GetRows()[1]);
    {
        // The recorder lives only in this block, so the single box it counts comes from this one
        // refused Validate().
        zemMessageRecorder boxes;
        rollover->ChangeValue("abc");
        EXPECT_FALSE(page->Validate());
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].message, "Please enter a valid number!");
    }

    rollover->ChangeValue("5000");
    ASSERT_TRUE(page->Validate());
    page->Store();
    EXPECT_EQ(Stored(Id(64)), 5000);
    EXPECT_EQ(Stored(Id(61)), 2);
    const auto rows = PrintedRows(page);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][1], "2 Hz");
    EXPECT_EQ(rows[1][1], "5000");
}

// Regression: an emptied field was refused as no number, and these ids offer
// no Invalidate, so "not set" could not be stored at all.
TEST_F(zemSimpleGeneralPagesTest, SettingsAndMeterStats_AnEmptiedFieldStoresNotSet)
{
    // The rollover is a double and holds "not set" (1e38); the period is an
    // unsigned short, which turns 1e38 into 0 like any value it cannot hold.
    const struct
    {
        const char* page;
        uint16_t id;
        size_t row;
        const char* text;
        double stored;
        const char* shownAgain;
    } cases[] = {
        {"zemGeneralSettingsPage", 64, 1, "", 1e38, "--------"},
        {"zemGeneralSettingsPage", 64, 1, "  ", 1e38, "--------"},
        {"zemVariableMeterStatsPage", 41, 0, "", 0, "0"},
        {"zemVariableMeterStatsPage", 41, 0, " ", 0, "0"},
    };
    // Each case clears the field, stores, refills the field from the id and stores again. For id
    // 64 that runs from "" to 1e38 to "--------" and back to 1e38; for id 41 it runs from "" to 0
    // to "0" and back to 0.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(wxString::Format("%s '%s'", c.page, c.text));
        // 250 is none of the expected results, so a Store() that did nothing would be caught.
        Id(c.id)->GetValue()->SetDouble(250);
        // The two Host calls return pointers to different page types. Casting one branch to the
        // common base gives the conditional a single type.
        zemGenericPage* page = wxString(c.page) == "zemGeneralSettingsPage"
                                   ? static_cast<zemGenericPage*>(Host<zemGeneralSettingsPage>(10, c.page))
                                   : Host<zemVariableMeterStatsPage>(10, c.page);
        auto* field = dynamic_cast<Page::zemGenericNumEdit*>(page->GetRows()[c.row]->valueControl);
        ASSERT_NE(field, nullptr);
        EXPECT_FALSE(field->MayInvalidate()) << "clearing is the only way to \"not set\" here";
        field->ChangeValue(c.text);
        zemMessageRecorder boxes;
        ASSERT_TRUE(page->Validate());
        EXPECT_TRUE(boxes.Boxes().empty());
        page->Store();
        EXPECT_EQ(Stored(Id(c.id)), c.stored);

        // Shown again as the id now holds it; left as it is, it stays so.
        page->Extract();
        EXPECT_EQ(field->wxTextCtrl::GetValue(), c.shownAgain);
        // The dashes are no number, yet they must pass Validate() and not turn into another value
        // when stored.
        ASSERT_TRUE(page->Validate());
        page->Store();
        EXPECT_EQ(Stored(Id(c.id)), c.stored);
    }
}

// Regression: the fields of a read-only page took typing under its red banner.
TEST_F(zemSimpleGeneralPagesTest, ReadOnly_NumberAndTextFieldsTakeNoTyping)
{
    // The writable pass is the control case: it proves that the same key does change the field
    // when typing is permitted.
    for (bool readOnly : {false, true})
    {
        SCOPED_TRACE(readOnly);
        auto* settings = Host<zemGeneralSettingsPage>(10, "zemGeneralSettingsPage", "Page", readOnly);
        auto* strings = Host<zemCustomStringsPage>(76, "zemCustomStringsPage", "Page", readOnly);
        for (wxTextCtrl* field : {Field(settings->GetRows()[1]), Field(strings->GetRows()[0])})
            EXPECT_EQ(field->IsEditable(), !readOnly);
        // A "not set" number stays so under a key or a click, and its menu offers no edit.
        Id(64)->GetValue()->SetDouble(1e38);
        settings->Extract();
        auto* rollover = dynamic_cast<Page::zemGenericNumEdit*>(settings->GetRows()[1]->valueControl);
        // The key test needs a field that shows "not set"; otherwise IsInvalid() would be false
        // from the start and prove nothing.
        ASSERT_TRUE(rollover->IsInvalid());
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = '7';
        key.SetEventObject(rollover);
        rollover->GetEventHandler()->ProcessEvent(key);
        // The 7 ends the "not set" state on the writable page and leaves it on the read-only one,
        // so IsInvalid() equals readOnly in both passes.
        EXPECT_EQ(rollover->IsInvalid(), readOnly);
        if (readOnly)
            EXPECT_EQ(rollover->GetMenuEntries(), Page::zemGenericNumEdit::EditMenuEntries());
        settings->DestroyPage();
        strings->DestroyPage();
    }
}

TEST_F(zemSimpleGeneralPagesTest, Maintenance_BoxesStoreOneOrZeroAndTheChoiceSpansTwoColumns)
{
    // Starts from 0, so the 1 read back at the end can only come from the ticked box.
    Id(54)->GetValue()->SetUInt(0);
    auto* page = Host<zemMaintenancePage>(51, "zemMaintenancePage");
    ASSERT_EQ(page->GetRows().size(), 7u);
    // The rows do not follow the id order: 59 comes before 58, which makes the choice of id 58 the
    // last row.
    const uint16_t ids[] = {53, 54, 55, 56, 57, 59, 58};
    for (size_t r = 0; r < 7; ++r)
        EXPECT_EQ(page->GetRows()[r]->id, Id(ids[r])) << "row " << r;

    auto* grid = dynamic_cast<wxGridBagSizer*>(page->GetRows()[6]->valueControl->GetContainingSizer());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetItemSpan(page->GetRows()[6]->valueControl).GetColspan(), 2);
    EXPECT_EQ(grid->GetItemSpan(page->GetRows()[1]->valueControl).GetColspan(), 1);
    EXPECT_EQ(grid->GetItemPosition(page->GetRows()[1]->valueControl).GetCol(), 0);

    auto* box = dynamic_cast<Page::zemGenericCheckbox*>(page->GetRows()[1]->valueControl);
    ASSERT_NE(box, nullptr);
    box->SetValue(true);
    page->Store();
    EXPECT_EQ(Stored(Id(54)), 1);
    EXPECT_EQ(PrintedRows(page)[1][1], "[X]");
}

TEST_F(zemSimpleGeneralPagesTest, MeterStats_StoresThePeriodIntoThePresets)
{
    auto* page = Host<zemVariableMeterStatsPage>(10, "zemVariableMeterStatsPage");
    ASSERT_EQ(page->GetRows().size(), 1u);
    EXPECT_EQ(Field(page->GetRows()[0])->GetValue(), "300"); // the default setup's period
    Field(page->GetRows()[0])->ChangeValue("600");
    ASSERT_TRUE(page->Validate());
    page->Store();
    EXPECT_EQ(Stored(Id(41)), 600);
    EXPECT_EQ(PrintedRows(page)[0][1], "600");
}

TEST_F(zemSimpleGeneralPagesTest, Labels_ReadTheTextsOfTheirPages)
{
    // Regression: Maintenance showed "Use other data" for "Use maintenance flow" and
    // Custom Strings "custom string2" for "string 2".
    auto label = [](GenericPageRow* row) { return row->firstWindow ? row->firstWindow->GetLabel() : wxString(); };
    // The label helper gives an empty string for a row with no first window, so a missing label
    // fails as a wrong text and does not crash.
    auto* strings = Host<zemCustomStringsPage>(76, "zemCustomStringsPage");
    for (int r = 0; r < 20; ++r)
        EXPECT_EQ(label(strings->GetRows()[size_t(r)]), wxString::Format("string %d:", r + 1)) << "row " << r;

    auto* settings = Host<zemGeneralSettingsPage>(10, "zemGeneralSettingsPage");
    EXPECT_EQ(label(settings->GetRows()[0]), "Cycle time:");
    EXPECT_EQ(label(settings->GetRows()[1]), "Counter rollover limit:");

    auto* maintenance = Host<zemMaintenancePage>(51, "zemMaintenancePage");
    const char* const boxes[] = {"Maintenance requires LoQ",
                                 "Use maintenance flow",
                                 "Use maintenance totals",
                                 "Inhibit maintenance acc alarms",
                                 "Inhibit maintenance non-acc alarms",
                                 "Maintenance restore data"};
    for (size_t r = 0; r < 6; ++r)
    {
        // Checkbox rows carry their text in the box itself, so it is read from the box's label
        // renderer and not through the label helper.
        auto* box = dynamic_cast<Page::zemGenericCheckbox*>(maintenance->GetRows()[r]->valueControl);
        ASSERT_NE(box, nullptr) << "row " << r;
        EXPECT_EQ(box->GetLabelRenderer().GetText(), boxes[r]) << "row " << r;
    }
    EXPECT_EQ(label(maintenance->GetRows()[6]), "Use maintenance 4-20mA output:");
    auto* outputs = dynamic_cast<wxItemContainer*>(maintenance->GetRows()[6]->valueControl);
    // wxItemContainer is a base that wxChoice and wxComboBox share, so the entries can be read
    // without naming the control's exact class.
    ASSERT_NE(outputs, nullptr);
    ASSERT_EQ(outputs->GetCount(), 3u);
    EXPECT_EQ(outputs->GetString(0) + "|" + outputs->GetString(1) + "|" + outputs->GetString(2), "Yes|Minimum|Maximum");

    auto* stats = Host<zemVariableMeterStatsPage>(10, "zemVariableMeterStatsPage");
    EXPECT_EQ(label(stats->GetRows()[0]), "Meter Stats. period:");
}
} // namespace
