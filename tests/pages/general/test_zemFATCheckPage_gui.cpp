#include <gtest/gtest.h>
#include <wx/calctrl.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/generic/calctrlg.h>
#include <wx/modalhook.h>
#include <wx/textdlg.h>

#include <functional>

#include "pages/general/zemEditFATItemDlg.h"
#include "pages/general/zemFATCheckPage.h"
#include "pages/zemPageSupport.h"
#include "ui/idwidgets/zemIdDragEvent.h"
#include "zemDecimalCommaLocale.h"
#include "zemGeneralPagesFixture.h"

namespace
{
// Plays the user of the item dialog and of the value prompts.
class FatAnswers : public wxModalDialogHook
{
public:
    // What to do in an item dialog; OK when it returns true.
    std::vector<std::function<bool(zemEditFATItemDlg&)>> items;
    // Answers of the value prompts in turn; empty cancels.
    std::vector<wxString> values;
    size_t itemDialogs = 0, prompts = 0;
    std::vector<wxString> promptDefaults;

    FatAnswers() { Register(); }
    ~FatAnswers() override { Unregister(); }

protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* item = dynamic_cast<zemEditFATItemDlg*>(dialog))
        {
            const size_t n = itemDialogs++;
            const bool ok = n < items.size() && items[n](*item);
            return ok && item->Validate() ? wxID_OK : wxID_CANCEL;
        }
        if (auto* prompt = dynamic_cast<wxTextEntryDialog*>(dialog))
        {
            const size_t n = prompts++;
            promptDefaults.push_back(prompt->GetValue());
            if (n >= values.size() || values[n].empty())
                return wxID_CANCEL;
            prompt->SetValue(values[n]);
            return wxID_OK;
        }
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

class zemFATCheckPageTest : public zemGeneralPagesFixture
{
protected:
    zemFATCheckPage* Open() { return Host<zemFATCheckPage>(52, "zemFATCheckPage", "FAT Check"); }
    zemIdType* Id(uint16_t number) { return t->Ids().FindById(number, 0); }
    static void Press(zemFATCheckPage* page, int id)
    {
        wxCommandEvent click(wxEVT_BUTTON, id);
        wxWindow* button = page->FindWindow(id);
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }
    static void DropOn(zemIdValueList* list, const std::vector<zemIdType*>& ids)
    {
        zemIdDragEvent drop(zemEVT_ID_DROP, zemEditFATItemDlg::ID_TREE);
        drop.SetIds(ids);
        list->GetEventHandler()->ProcessEvent(drop);
    }
    static void DeleteKey(zemIdValueList* list, const wxTreeItemId& row)
    {
        wxTreeEvent key(wxEVT_TREE_KEY_DOWN, list->GetId());
        wxKeyEvent deleteKey(wxEVT_KEY_DOWN);
        deleteKey.m_keyCode = WXK_DELETE;
        key.SetKeyEvent(deleteKey);
        key.SetItem(row);
        list->GetEventHandler()->ProcessEvent(key);
    }
    static wxTreeItemId Child(zemTreeListCtrl* table, const wxTreeItemId& parent, size_t n)
    {
        wxTreeItemIdValue cookie;
        wxTreeItemId row = table->GetFirstChild(parent, cookie);
        while (n-- && row.IsOk())
            row = table->GetNextChild(parent, cookie);
        return row;
    }
    // An item in the setup with `pairs` pairs of ids 61.. and values 1..
    void AddStoredItem(size_t pairs)
    {
        zemFatItemList items = zemLoadFatItems(Current());
        items.push_back(std::make_unique<zemFatCheckItem>());
        zemSetFatItemMoment(*items.back(), wxDateTime(3, wxDateTime::Aug, 2026, 12, 0, 0));
        for (size_t i = 0; i < pairs; ++i)
        {
            auto pair = std::make_unique<zemIdValuePair>();
            pair->id = Id(uint16_t(61 + i));
            pair->value.SetDouble(double(i + 1));
            items.back()->values.push_back(std::move(pair));
        }
        zemStoreFatItems(Current(), items);
    }
};

TEST_F(zemFATCheckPageTest, New_StartsNowThenAddsAnHourThenTheLastInterval)
{
    zemTestClock clock;
    auto* page = Open();
    FatAnswers user;
    user.items = {[](zemEditFATItemDlg&) { return false; }};
    Press(page, zemFATCheckPage::ID_NEW);
    EXPECT_TRUE(page->GetItems().empty()); // a cancelled new item leaves nothing

    for (int i = 0; i < 3; ++i)
        user.items.push_back([](zemEditFATItemDlg&) { return true; });
    for (int i = 0; i < 3; ++i)
        Press(page, zemFATCheckPage::ID_NEW);
    ASSERT_EQ(page->GetItems().size(), 3u);
    wxDateTime now = clock.Now();
    now.SetMillisecond(0);
    wxDateTime moments[3];
    for (int i = 0; i < 3; ++i)
        moments[i] = zemFatItemMoment(*t->unit, *page->GetItems()[size_t(i)]);
    EXPECT_EQ(moments[0], now);
    EXPECT_EQ(moments[1], now + wxTimeSpan::Hour());
    EXPECT_EQ(moments[2], now + wxTimeSpan::Hours(2));
    EXPECT_TRUE(page->GetItems()[0]->checkYear);
    EXPECT_EQ(page->GetTable()->GetItemText(page->GetItemRow(page->GetItems()[2].get()), 0),
              page->MomentText(*page->GetItems()[2]));

    page->Store();
    ASSERT_NE(zemFindFatBlock(Current()), nullptr);
    EXPECT_EQ(zemFindFatBlock(Current())->GetFatItems().size(), 3u);
}

TEST_F(zemFATCheckPageTest, Dialog_TakesTheDatePairsAndFlagsOnlyOnOk)
{
    zemFatCheckItem item;
    zemSetFatItemMoment(item, wxDateTime(1, wxDateTime::Jan, 2026, 7, 8, 9));
    item.timeDate[7] = 10; // no entry offers 100 ms: it is shown and kept as it is
    Open();
    {
        zemEditFATItemDlg dialog(t->frame, t->unit, &item);
        EXPECT_EQ(dialog.GetMillisecondChoice()->GetStringSelection(), "10");
        EXPECT_EQ(dialog.GetHourChoice()->GetStringSelection(), "07");
        FatAnswers user;
        user.values = {"1.5", "", "abc", "4"};
        zemMessageRecorder boxes;
        zemIdValueList* list = dialog.GetValueList();
        DropOn(list, {Id(61), Id(62), Id(64)}); // the second is cancelled: the third is not offered
        ASSERT_EQ(list->GetPairs().size(), 1u);
        DropOn(list, {Id(61), Id(64)}); // a listed id asks nothing; "abc" is refused and asked again
        ASSERT_EQ(list->GetPairs().size(), 2u);
        EXPECT_EQ(user.prompts, 4u);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].message, "Invalid value!");
        EXPECT_EQ(list->GetPairs()[1]->value.GetDouble(), 4);

        dialog.GetCalendar()->SetDate(wxDateTime(29, wxDateTime::Feb, 2028));
        dialog.GetCheckBoxes()[6]->SetValue(false);
        dialog.GetResumeBox()->SetValue(true);
        // Not yet OK: the item is untouched.
        EXPECT_TRUE(item.values.empty());
        ASSERT_TRUE(dialog.Validate());
    }
    EXPECT_EQ(item.timeDate, (std::array<uint8_t, 8>{9, 8, 7, 2, 29, 2, 28, 10}));
    ASSERT_EQ(item.values.size(), 2u);
    EXPECT_EQ(item.values[0]->id, Id(61));
    EXPECT_EQ(item.values[0]->value.GetDouble(), 1.5);
    EXPECT_FALSE(item.checkYear);
    EXPECT_TRUE(item.resume);

    // Delete key, then Cancel: the item keeps its pairs.
    {
        zemEditFATItemDlg dialog(t->frame, t->unit, &item);
        zemIdValueList* list = dialog.GetValueList();
        wxTreeItemIdValue cookie;
        DeleteKey(list, list->GetFirstChild(list->GetRootItem(), cookie));
        EXPECT_EQ(list->GetPairs().size(), 1u);
    }
    EXPECT_EQ(item.values.size(), 2u);
}

TEST_F(zemFATCheckPageTest, PairRows_FollowADeletionAndEditTheRightPair)
{
    AddStoredItem(3);
    auto* page = Open();
    zemTreeListCtrl* table = page->GetTable();
    const wxTreeItemId itemRow = page->GetItemRow(page->GetItems()[0].get());
    table->SelectItem(Child(table, itemRow, 1));
    Press(page, zemFATCheckPage::ID_DELETE); // no confirmation
    ASSERT_EQ(page->GetItems()[0]->values.size(), 2u);

    table->SelectItem(Child(table, itemRow, 1)); // the former third pair
    EXPECT_EQ(page->GetRowData(table->GetSelection()).second, 2);
    FatAnswers user;
    user.values = {"9.25"};
    Press(page, zemFATCheckPage::ID_EDIT);
    ASSERT_EQ(user.promptDefaults.size(), 1u);
    EXPECT_EQ(user.promptDefaults[0], "3");
    EXPECT_EQ(page->GetItems()[0]->values[1]->id, Id(63));
    EXPECT_EQ(page->GetItems()[0]->values[1]->value.GetDouble(), 9.25);
    EXPECT_EQ(table->GetItemText(Child(table, itemRow, 1), 1), "9.25");

    // Deleting the item and storing removes the FAT block.
    table->SelectItem(itemRow);
    Press(page, zemFATCheckPage::ID_DELETE);
    EXPECT_TRUE(page->GetItems().empty());
    page->Store();
    EXPECT_EQ(zemFindFatBlock(Current()), nullptr);
}

// Regression: a pair's value was shown with the locale's "%g" and read back in
// the C locale, so under a decimal comma 2.5 showed "2,5" and OK on the
// prompt as it came said "Invalid value!".
TEST_F(zemFATCheckPageTest, PairValues_OneNumberFormBothWaysUnderADecimalComma)
{
    AddStoredItem(2);
    zemFatItemList items = zemLoadFatItems(Current());
    items[0]->values[1]->value.SetDouble(2.5);
    zemStoreFatItems(Current(), items);
    const zemDecimalCommaLocale comma;
    auto* page = Open();
    zemTreeListCtrl* table = page->GetTable();
    const wxTreeItemId itemRow = page->GetItemRow(page->GetItems()[0].get());
    EXPECT_EQ(table->GetItemText(Child(table, itemRow, 1), 1), "2.5");

    table->SelectItem(Child(table, itemRow, 1));
    FatAnswers user;
    user.values = {"2.75"};
    Press(page, zemFATCheckPage::ID_EDIT);
    ASSERT_EQ(user.promptDefaults.size(), 1u);
    EXPECT_EQ(user.promptDefaults[0], "2.5");
    EXPECT_EQ(page->GetItems()[0]->values[1]->value.GetDouble(), 2.75);
    EXPECT_EQ(table->GetItemText(Child(table, itemRow, 1), 1), "2.75");

    // The item dialog's own list of pairs.
    zemEditFATItemDlg dialog(t->frame, t->unit, page->GetItems()[0].get());
    zemIdValueList* list = dialog.GetValueList();
    std::vector<wxString> listed;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId row = list->GetFirstChild(list->GetRootItem(), cookie); row.IsOk();
         row = list->GetNextChild(list->GetRootItem(), cookie))
        listed.push_back(list->GetItemText(row, 1));
    EXPECT_EQ(listed, (std::vector<wxString>{"1", "2.75"}));
    if (!comma.Active())
        GTEST_SKIP() << "de_DE.UTF-8 is not installed; checked in the C locale only";
}

TEST_F(zemFATCheckPageTest, Print_ShowsAtLeastEightDetailRowsPerItem)
{
    AddStoredItem(3);
    AddStoredItem(10);
    auto* page = Open();
    page->GetItems()[0]->checkMinute = false;
    const auto rows = PrintedRows(page);
    ASSERT_EQ(rows.size(), 1u + 8u + 1u + 10u);
    EXPECT_EQ(rows[0],
              (std::vector<wxString>{"Date / Time: " + page->MomentText(*page->GetItems()[0]), "ID:", "Value:"}));
    EXPECT_EQ(rows[1], (std::vector<wxString>{"[X] Check Hour", Id(61)->GetFullName(), "1"}));
    EXPECT_EQ(rows[2][0], "[ ] Check Minute");
    EXPECT_EQ(rows[8], (std::vector<wxString>{"[ ] Resume Normal Operation", "", ""}));
    EXPECT_EQ(rows[19], (std::vector<wxString>{"", Id(70)->GetFullName(), "10"}));
}

TEST_F(zemFATCheckPageTest, Import_CopiesTheSourceItemsWithItsPriority)
{
    zemPageTestUnit other;
    other.unit->NewOffline(zemVersionNumber(0x00090000, 0));
    zemFatItemList theirs;
    theirs.push_back(std::make_unique<zemFatCheckItem>());
    theirs.back()->resume = true;
    zemStoreFatItems(*other.unit->GetSetupData(), theirs);
    zemFATCheckPage target, dragged;
    EXPECT_EQ(target.GetPriority(), 110);
    target.SetTargetSetup(&Current());
    dragged.SetTargetSetup(other.unit->GetSetupData());
    ASSERT_TRUE(target.AttachSource(&dragged, nullptr));
    EXPECT_TRUE(target.Import());
    ASSERT_NE(zemFindFatBlock(Current()), nullptr);
    EXPECT_TRUE(zemFindFatBlock(Current())->GetFatItems()[0]->resume);
}
} // namespace
