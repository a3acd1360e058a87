/*
 * Checks the page that binds twenty slots, ids 21 to 40, to ids picked from a tree. Where a test
 * needs a slot filled, it sets the slot's value first and then opens the page. Drags and clicks
 * are hand-made events sent to the window handlers, with no real mouse. Results are read from the
 * page's choice and its html window, from the printed rows, and from the PRST block or the slot's
 * live value.
 */
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/html/htmlwin.h>

#include "common/html/zemHtmlStaticText.h"
#include "pages/general/zemMinMaxIDsPage.h"
#include "setup/zemPresetDataBlock.h"
#include "ui/idwidgets/zemIDTree.h"
#include "ui/idwidgets/zemIdDragEvent.h"
#include "zemGeneralPagesFixture.h"

namespace
{
class zemMinMaxIDsPageTest : public zemGeneralPagesFixture
{
protected:
    zemMinMaxIDsPage* Open(bool readOnly = false)
    {
        return Host<zemMinMaxIDsPage>(79, "zemMinMaxIDsPage", "Min/Max IDs", readOnly);
    }
    zemIdType* Id(uint16_t number) { return t->Ids().FindById(number, 0); }
    zemIdType* None() { return t->Ids().GetNoneId(); }
    // Slots count from 0 and their ids from 21, so slot 4 is id 25 and the last slot, 19, is id
    // 40.
    zemIdType* Slot(int slot) { return Id(uint16_t(21 + slot)); }
    static wxPoint CentreOf(wxWindow* window)
    {
        const wxSize size = window->GetClientSize();
        return window->ClientToScreen(wxPoint(size.x / 2, size.y / 2));
    }
    // Sends a drag event of the tree to the page, as the tree does; true when allowed.
    static bool Drag(zemMinMaxIDsPage* page, wxEventType type, const std::vector<zemIdType*>& ids,
                     const wxPoint& screen)
    {
        zemIdDragEvent event(type, zemMinMaxIDsPage::ID_TREE);
        event.SetIds(ids);
        event.SetPosition(screen);
        // The event starts out vetoed, so IsAllowed() turns true only if a handler of the page
        // allows it; a drag the page ignores reads as refused.
        event.Veto();
        page->GetEventHandler()->ProcessEvent(event);
        return event.IsAllowed();
    }
    static void Click(zemMinMaxIDsPage* page, int id)
    {
        auto* button = dynamic_cast<wxButton*>(page->FindWindow(id));
        ASSERT_NE(button, nullptr);
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(button);
        // Handing the event to the button's handler skips the native press, so the click arrives
        // even where a user could not press the button. A read-only page therefore has to turn it
        // down itself.
        button->GetEventHandler()->ProcessEvent(click);
    }
    // What the setup carries for a slot once the presets are written out.
    zemIdType* Stored(int slot)
    {
        // The cloned block is freed on return. The id handed back is compared with the unit's own
        // ids, so it has to be one of those.
        std::unique_ptr<zemSetupBlock> copy(Find<zemPresetDataBlock>("PRST")->Clone());
        return dynamic_cast<zemPresetDataBlock*>(copy.get())->GetValue(Slot(slot))->GetId();
    }
};

TEST_F(zemMinMaxIDsPageTest, Page_ShowsTheChoicesWithNoneForAnEmptySlotAndPrintsThem)
{
    Slot(2)->GetValue()->SetId(Id(64));
    auto* page = Open();
    EXPECT_EQ(page->GetChoice(0), None());
    EXPECT_EQ(page->GetChoice(2), Id(64));
    EXPECT_EQ(page->GetChoiceWindow(0)->GetName(), "htmlWindow");
    EXPECT_EQ(page->GetChoiceWindow(0)->ToText().Trim().Trim(false), "< None >");
    EXPECT_EQ(page->GetChoiceWindow(2)->ToText().Trim().Trim(false), Id(64)->GetFullName());

    const auto rows = PrintedRows(page);
    ASSERT_EQ(rows.size(), 20u);
    // The printed row carries the text as html, with the angle brackets escaped, whereas ToText()
    // above gives them plain.
    EXPECT_EQ(rows[0], (std::vector<wxString>{Slot(0)->GetFullName() + " :", "&lt; None &gt;"}));
    EXPECT_EQ(rows[2], (std::vector<wxString>{Slot(2)->GetFullName() + " :", Id(64)->GetFullName()}));
    EXPECT_EQ(rows[19][0], Slot(19)->GetFullName() + " :");
}

TEST_F(zemMinMaxIDsPageTest, Drop_OnASlotSetsTheFirstIdOnlyAndOutsideChangesNothing)
{
    auto* page = Open();
    // Slot 4 is the target; the values of its neighbours 3 and 5 are noted first to show that a
    // drop hits one slot alone.
    zemIdType* before[] = {Stored(3), Stored(5)};
    const wxPoint fifth = CentreOf(page->GetChoiceWindow(4));
    EXPECT_TRUE(Drag(page, zemEVT_ID_DRAG_BEGIN, {Id(64)}, fifth));
    EXPECT_TRUE(Drag(page, zemEVT_ID_DRAG_OVER, {Id(64)}, fifth));
    const wxPoint outside = page->GetTree()->ClientToScreen(wxPoint(5, 5));
    EXPECT_FALSE(Drag(page, zemEVT_ID_DRAG_OVER, {Id(64)}, outside));

    Drag(page, zemEVT_ID_DROP, {Id(64), Id(61), Id(62)}, fifth);
    EXPECT_EQ(page->GetChoice(4), Id(64));
    EXPECT_EQ(page->GetChoiceWindow(4)->ToText().Trim().Trim(false), Id(64)->GetFullName());
    EXPECT_EQ(Stored(4), Id(64)); // in the setup at once, without leaving the page
    EXPECT_EQ(Stored(3), before[0]);
    EXPECT_EQ(Stored(5), before[1]);

    Drag(page, zemEVT_ID_DROP, {Id(61)}, outside);
    // A drop on the slot with no ids must leave the 64 in place and not clear it.
    Drag(page, zemEVT_ID_DROP, {}, fifth);
    EXPECT_EQ(Stored(4), Id(64));
}

TEST_F(zemMinMaxIDsPageTest, Clear_ResetsOnlyItsOwnSlot)
{
    Slot(18)->GetValue()->SetId(Id(61));
    Slot(19)->GetValue()->SetId(Id(64));
    auto* page = Open();
    // The clear buttons run from 6001 for slot 0, so 6020 belongs to slot 19.
    Click(page, 6020);
    EXPECT_EQ(page->GetChoice(19), None());
    EXPECT_EQ(Slot(19)->GetValue()->GetId(), None());
    EXPECT_EQ(Slot(18)->GetValue()->GetId(), Id(61));
    EXPECT_EQ(PrintedRows(page)[19][1], "&lt; None &gt;");
}

TEST_F(zemMinMaxIDsPageTest, ReadOnly_TakesNoDropAndNoClear)
{
    Slot(0)->GetValue()->SetId(Id(64));
    auto* page = Open(true);
    Drag(page, zemEVT_ID_DROP, {Id(61)}, CentreOf(page->GetChoiceWindow(0)));
    Click(page, 6001);
    EXPECT_EQ(Slot(0)->GetValue()->GetId(), Id(64));
    EXPECT_EQ(page->GetChoice(0), Id(64));
}

TEST_F(zemMinMaxIDsPageTest, Tree_LeavesOutTheSlotIdsAndTheRecordedValues)
{
    auto* page = Open();
    zemIDTree* tree = page->GetTree();
    // An empty tree would pass the absence checks below, so the test first makes sure that the
    // tree is well filled.
    EXPECT_GT(tree->GetCount(), 100u);
    for (uint16_t number = 21; number <= 40; ++number)
        EXPECT_FALSE(tree->FindItem(Id(number)).IsOk()) << number;
    for (uint16_t number = 1228; number <= 1239; ++number)
    {
        ASSERT_NE(Id(number), nullptr) << number;
        EXPECT_FALSE(tree->FindItem(Id(number)).IsOk()) << number;
    }
}

TEST_F(zemMinMaxIDsPageTest, Labels_CountTheSlotsFromOne)
{
    // Regression: the labels read "minmax id1" ... from the spelt symbols.
    auto* page = Open();
    std::vector<wxString> shown;
    std::vector<wxWindow*> open{page};
    // Walks the windows depth first with a stack. Children are pushed last to first so that the
    // first is popped next, which collects the labels in child order, as the ordered comparison
    // needs.
    while (!open.empty())
    {
        wxWindow* w = open.back();
        open.pop_back();
        if (auto* text = dynamic_cast<zemHtmlStaticText*>(w))
            shown.push_back(text->GetLabel());
        const wxWindowList& children = w->GetChildren();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            open.push_back(*it);
    }
    std::vector<wxString> expected;
    for (int i = 1; i <= 20; ++i)
        expected.push_back(wxString::Format("Min/Max ID%d", i));
    EXPECT_EQ(shown, expected);
}
} // namespace
