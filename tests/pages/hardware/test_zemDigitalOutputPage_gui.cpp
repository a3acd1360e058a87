/*
 * Checks how the digital output page loads an output, swaps its panel with the chosen type and
 * stores only what that type uses. A test fills the setup's output, opens the page, acts on its
 * controls and reads the same output back after Store. The alarm panel depends on a picker maker
 * registered outside the page: with none the stored alarms stay, with the fake one the test
 * scripts the ticks, and with the installed windows the real status-bit tree is used. A maker must
 * be in place before the page opens, and tear-down takes them all out again.
 */
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/panel.h>

#include "ids/zemStatusBits.h"
#include "pages/hardware/zemDigitalOutputPage.h"
#include "ui/idwidgets/zemIDComboBox.h"
#include "ui/idwidgets/zemIDTree.h"
#include "ui/page/zemGenericPage.h"
#include "ui/statusbits/zemStatusBitPicker.h"
#include "ui/zemUiWindows.h"
#include "unit/zemFlowComputerWindows.h"
#include "zemHardwarePagesFixture.h"

namespace
{
// Stands in for the status-bit tree: remembers what it was shown and
// answers with the ticks the test sets.
class FakePicker : public wxPanel, public zemAlarmBitPicker
{
public:
    // Static because the page creates the picker itself through the maker, so a test can set the
    // ticks before or after the page exists. TearDown empties both lists, or one test's ticks
    // would reach the next.
    static std::vector<std::pair<zemIdReference, uint32_t>> ticks;
    static std::vector<std::pair<zemIdReference, uint32_t>> shown;

    explicit FakePicker(wxWindow* parent) : wxPanel(parent) {}
    static zemAlarmBitPicker* Make(wxWindow* parent, zemFlowComputer*) { return new FakePicker(parent); }

    wxWindow* GetPickerWindow() override { return this; }
    void SetStatusIds(const std::vector<zemDigitalOutputAlarm*>& alarms) override
    {
        shown.clear();
        for (zemDigitalOutputAlarm* alarm : alarms)
            shown.emplace_back(alarm->GetId(), alarm->GetMask());
    }
    // Each call allocates new entries and the picker keeps no pointer to them, so they belong to
    // whoever receives them.
    std::vector<zemDigitalOutputAlarm*> GetTickedBits() override
    {
        std::vector<zemDigitalOutputAlarm*> result;
        for (const auto& tick : ticks)
            result.push_back(new zemDigitalOutputAlarm(tick.first, tick.second));
        return result;
    }
};
std::vector<std::pair<zemIdReference, uint32_t>> FakePicker::ticks;
std::vector<std::pair<zemIdReference, uint32_t>> FakePicker::shown;

class zemDigitalOutputPageTest : public zemHardwarePagesFixture
{
protected:
    void TearDown() override
    {
        // Reset after every test, whether or not it installed anything, because one test installs
        // the real windows and the makers would otherwise stay for the tests that expect none.
        zemSetAlarmBitPickerMaker(nullptr);
        zemSetIdChooserMaker(nullptr);
        zemIDTree::SetHtmlDragImageMaker(nullptr);
        zemStatusBitTree::SetHtmlDragImageMaker(nullptr);
        zemSetFlowComputerWindows(zemFlowComputerWindows());
        FakePicker::ticks.clear();
        FakePicker::shown.clear();
        zemHardwarePagesFixture::TearDown();
    }
    zemDigitalOutputPage* Open(bool readOnly = false)
    {
        return Host<zemDigitalOutputPage>(3, "zemDigitalOutputPage", "Digital Output", readOnly);
    }
    // Looked up on each call, so it gives the current output even after a new read has replaced
    // the block that held it.
    zemDigitalOutput& Output() { return *Stage().GetDigitalOutput(); }
    // An output with something in every field.
    void Fill(uint8_t mode, bool inverted)
    {
        Output().SetMode(mode);
        Output().SetInverted(inverted);
        Output().SetId(zemIdReference(1161, 0));
        Output().SetAlarms({new zemDigitalOutputAlarm(zemIdReference(1161, 0), 0x5)});
        // The times and the scale differ from the 0, 0 and 1.0 that a store writes, so a test can
        // tell a reset from a value left alone.
        Output().SetOnTime(5);
        Output().SetOffTime(7);
        Output().SetScale(2.5);
    }
    static void Choose(zemDigitalOutputPage* page, const wxString& type)
    {
        // Setting the selection from the program raises no event, so the handler that swaps the
        // panel is called by hand.
        page->GetTypeChoice()->SetStringSelection(type);
        wxCommandEvent event(wxEVT_COMBOBOX, zemDigitalOutputPage::ID_TYPE);
        page->OnTypeSelected(event);
    }
    // A built-in status id with its first bit and a bit none of its rows describes.
    const zemStatusBitTable* StatusTable()
    {
        size_t count = 0;
        const zemStatusBitTable* tables = zemStatusMask::GetBuiltInTables(count);
        for (size_t i = 0; i < count; ++i)
        {
            // Collects the bits the table describes: rows with masks 0x1 and 0x2 give 0x3, which
            // leaves the top bit free. A table is passed over when it has no rows, when it
            // describes the top bit, or when the unit does not have its id.
            uint32_t all = 0;
            for (size_t r = 0; r < tables[i].count; ++r)
                all |= tables[i].rows[r].mask;
            if (tables[i].count > 0 && !(all & 0x80000000u) &&
                Ids().FindById(tables[i].idNumber, 0) != Ids().GetNoneId())
                return &tables[i];
        }
        // Reached when no table fits; callers have to check for null.
        return nullptr;
    }
};

TEST_F(zemDigitalOutputPageTest, Store_ResetsTimesAndScaleAndKeepsWhatTheTypeUses)
{
    const struct
    {
        uint8_t mode;
        const char* shown;
        uint8_t written;
        bool keepsId, keepsAlarms;
    } cases[] = {{0, "Off", 0, false, false},
                 {2, "State", 2, true, false},
                 {3, "3", 3, true, true},       // a mode the choice lacks is kept with what drives it
                 {1, "Alarm", 1, false, true}}; // no status-bit tree yet: the alarms stay as stored
    for (const auto& c : cases)
    {
        // Filled anew in each round, because the store at the end of the round before has reset
        // parts of the output.
        Fill(c.mode, true);
        auto* page = Open();
        EXPECT_EQ(page->GetTypeChoice()->GetStringSelection(), c.shown) << int(c.mode);
        EXPECT_TRUE(page->GetInvertBox()->GetValue());
        // Only the State type has the chooser. Mode 3 has none either, yet its id must survive the
        // store.
        EXPECT_EQ(page->GetIdChooser() != nullptr, c.mode == 2) << int(c.mode);
        page->Store();
        EXPECT_EQ(Output().GetMode(), c.written) << int(c.mode);
        EXPECT_TRUE(Output().IsInverted());
        EXPECT_EQ(Output().GetOnTime(), 0);
        EXPECT_EQ(Output().GetOffTime(), 0);
        EXPECT_EQ(Output().GetScale(), 1.0);
        // A default reference means that the id was cleared because the type does not use it.
        EXPECT_EQ(Output().GetId(), c.keepsId ? zemIdReference(1161, 0) : zemIdReference()) << int(c.mode);
        EXPECT_EQ(Output().GetAlarms().size(), c.keepsAlarms ? 1u : 0u) << int(c.mode);
        page->DestroyPage();
    }
}

TEST_F(zemDigitalOutputPageTest, State_StoresTheChosenCounterAndReloadsFromTheOutput)
{
    zemIdType* counter = AddChoosable(7002, "id_test_counter", 0x2000);
    Fill(2, false);
    Output().SetId(counter->GetReference());
    auto* page = Open();
    ASSERT_NE(page->GetIdChooser(), nullptr);
    EXPECT_EQ(page->GetIdChooser()->GetSelectedId(), counter);
    // This choice is never stored, so it must be gone once the panel has been swapped away and
    // back.
    page->GetIdChooser()->SetSelectedId(Ids().GetNoneId());
    // The panels load from the output, not from the panel before.
    Choose(page, "Alarm");
    EXPECT_EQ(page->GetIdChooser(), nullptr);
    Choose(page, "State");
    EXPECT_EQ(page->GetIdChooser()->GetSelectedId(), counter);
    page->GetInvertBox()->SetValue(true);
    page->Store();
    EXPECT_EQ(Output().GetId(), counter->GetReference());
    EXPECT_EQ(Output().GetMode(), 2);
    EXPECT_TRUE(Output().IsInverted());
}

TEST_F(zemDigitalOutputPageTest, Alarm_ThePickerShowsTheEntriesAndStoresItsTicks)
{
    // Registered before Open, since the alarm panel is built while the page loads.
    zemSetAlarmBitPickerMaker(&FakePicker::Make);
    Fill(1, false);
    auto* page = Open();
    ASSERT_NE(page->GetAlarmPicker(), nullptr);
    EXPECT_EQ(FakePicker::shown, (std::vector<std::pair<zemIdReference, uint32_t>>{{zemIdReference(1161, 0), 0x5}}));
    // Set after loading and different from what was shown, so the store passes only if it asks the
    // picker again. The second id is new to the output.
    FakePicker::ticks = {{zemIdReference(1161, 0), 0x1}, {zemIdReference(1162, 1), 0x80}};
    page->Store();
    ASSERT_EQ(Output().GetAlarms().size(), 2u);
    EXPECT_EQ(Output().GetAlarms()[1]->GetId(), zemIdReference(1162, 1));
    EXPECT_EQ(Output().GetAlarms()[1]->GetMask(), 0x80u);
    EXPECT_EQ(Output().GetId(), zemIdReference());
}

TEST_F(zemDigitalOutputPageTest, Alarm_TheInstalledStatusBitTreeTicksTheEntriesAndStoresThem)
{
    zemInstallUiWindows();
    Fill(1, false);
    // SD card bits 0x1 and 0x2 with a bit no row describes; a stream the unit
    // does not have.
    Output().SetAlarms({new zemDigitalOutputAlarm(zemIdReference(2523, 0), 0x80000003u),
                        new zemDigitalOutputAlarm(zemIdReference(4455, 7), 0x1)});
    auto* page = Open();
    auto* tree = dynamic_cast<zemStatusBitPicker*>(page->GetAlarmPicker());
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->GetParent(), page);
    EXPECT_FALSE(tree->GetHideFlag());
    zemStatusGroup* sd = tree->GetModel().FindGroup(zemIdReference(2523, 0));
    ASSERT_NE(sd, nullptr);
    // Bits 0x1 and 0x2 are ticked but not the whole group, hence the middle state.
    EXPECT_EQ(sd->tickState, zemStatusGroup::PARTLY_TICKED);
    EXPECT_EQ(tree->GetItemState(sd->bits[0]->row), 1);

    // What the tree has ticked is what the page stores, one entry per id.
    page->Store();
    // Two entries went in and one comes back: the entry for the missing stream has no row to tick,
    // and 0x80000003 loses its undescribed top bit and becomes 0x3.
    ASSERT_EQ(Output().GetAlarms().size(), 1u);
    EXPECT_EQ(Output().GetAlarms()[0]->GetId(), zemIdReference(2523, 0));
    EXPECT_EQ(Output().GetAlarms()[0]->GetMask(), 0x3u);
    EXPECT_EQ(Output().GetMode(), 1);
}

TEST_F(zemDigitalOutputPageTest, ReadOnly_LoadingAndStoringLeaveTheOutputAsStored)
{
    // Mode 3 uses both the id and the alarms, so a write by either the type change or the store
    // would show in the checks below.
    Fill(3, true);
    auto* page = Open(true);
    Choose(page, "State");
    page->Store();
    EXPECT_EQ(Output().GetMode(), 3);
    EXPECT_EQ(Output().GetOnTime(), 5);
    EXPECT_EQ(Output().GetScale(), 2.5);
    EXPECT_EQ(Output().GetId(), zemIdReference(1161, 0));
    EXPECT_EQ(Output().GetAlarms().size(), 1u);
}

TEST_F(zemDigitalOutputPageTest, Print_TypeInvertAndAlarmBits)
{
    using Rows = std::vector<std::vector<wxString>>;
    Fill(0, true);
    auto* page = Open();
    // Off with the invert flag prints as On, so the third column needs no note.
    EXPECT_EQ(Printed(page), (Rows{{"Type:", "On", ""}}));
    page->DestroyPage();

    const zemStatusBitTable* table = StatusTable();
    ASSERT_NE(table, nullptr);
    zemIdType* status = Ids().FindById(table->idNumber, 0);
    Output().SetMode(1);
    // One bit that a row describes and one that none does, to get a named row and an unknown row
    // in the printout.
    Output().SetAlarms({new zemDigitalOutputAlarm(status->GetReference(), table->rows[0].mask | 0x80000000u)});
    page = Open();
    const Rows rows = Printed(page);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], (std::vector<wxString>{"Type:", "Alarm", "(Invert)"}));
    EXPECT_EQ(rows[1], (std::vector<wxString>{"Alarm Group:", "Alarm Name:"}));
    EXPECT_EQ(rows[3],
              (std::vector<wxString>{status->GetFullName(), t->unit->GetTranslatedText(table->rows[0].textId)}));
    // The second bit of the same id leaves the group column blank instead of repeating the name.
    EXPECT_EQ(rows[4], (std::vector<wxString>{" ", "Unknown: 0x80000000"}));
}
} // namespace

namespace
{
// Regression: the page kept the output of the HARD block it was opened on;
// a read of the setup replaced and freed that block, and the next choice of
// a type or store wrote into freed memory.
TEST_F(zemDigitalOutputPageTest, SetupReadAgainWhileShown_TheStoreReachesTheNewBlock)
{
    Fill(0, false);
    ReadSetupBack();
    auto* page = Open();
    Output().SetOnTime(9); // changed on another PC
    // The block the page was opened on is replaced here and the page is not told, as no Extract
    // follows. It has to look the output up again when the type is chosen and when it stores.
    ReadSetupBack();
    page->GetInvertBox()->SetValue(true);
    Choose(page, "State");
    page->Store();
    EXPECT_EQ(Output().GetMode(), 2);
    EXPECT_TRUE(Output().IsInverted());
}
} // namespace
