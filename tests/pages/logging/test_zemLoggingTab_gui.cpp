/*
 * Checks the folder that holds the logging pages: which page buttons it offers, which page it
 * shows, and what happens to the shown page when another is asked for. The tests host the folder,
 * then switch either by a simulated button click or by a direct SelectPage call, and compare the
 * pressed buttons with the child page. A click stores the shown page and builds the next one,
 * unless the shown page refuses; then page, edits and pressed button stay as they were.
 */
#include <gtest/gtest.h>

#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include "common/widgets/zemPageContainer.h"
#include "pages/logging/zemBuffersPage.h"
#include "pages/logging/zemLogSetupPage.h"
#include "pages/logging/zemLoggingPage.h"
#include "pages/logging/zemLoggingTab.h"
#include "pages/zemPageSupport.h"
#include "setup/zemWindowsSecuityBlock.h"
#include "ui/page/zemPageList.h"
#include "zemLoggingPagesFixture.h"

namespace
{
class zemLoggingTabTest : public zemLoggingPagesFixture
{
protected:
    zemLoggingTab* HostFolder() { return Host<zemLoggingTab>(4, "zemLoggingTab", "Logging"); }
    static std::vector<int> ButtonIds(zemLoggingTab* folder)
    {
        std::vector<int> ids;
        for (wxToggleButton* button : folder->GetButtons())
            ids.push_back(button->GetId());
        return ids;
    }
    // Returns a list rather than a single id, so a second button left down by mistake would show
    // in the comparison.
    static std::vector<int> ButtonsDown(zemLoggingTab* folder)
    {
        std::vector<int> ids;
        for (wxToggleButton* button : folder->GetButtons())
            if (button->GetValue())
                ids.push_back(button->GetId());
        return ids;
    }
    static void Click(zemLoggingTab* folder, int id)
    {
        auto* button = dynamic_cast<wxToggleButton*>(folder->FindWindow(id));
        ASSERT_NE(nullptr, button) << id;
        button->SetValue(!button->GetValue()); // as GTK does before it tells the folder
        wxCommandEvent click(wxEVT_TOGGLEBUTTON, id);
        click.SetEventObject(button);
        // ProcessEvent runs the handler before it returns, so callers can check the outcome right
        // after the click.
        button->GetEventHandler()->ProcessEvent(click);
    }
};

TEST_F(zemLoggingTabTest, Offline_EveryPageHasItsButtonAndDataLogsShowsFirst)
{
    zemMessageRecorder boxes;
    zemLoggingTab* folder = HostFolder();
    EXPECT_EQ((std::vector<int>{6000, 6001, 6002, 6003, 6004, 6005}), ButtonIds(folder));
    std::vector<wxString> titles;
    for (wxToggleButton* button : folder->GetButtons())
        titles.push_back(button->GetLabel());
    EXPECT_EQ(
        (std::vector<wxString>{"Data Logs", "Audit Log", "Power Log", "R/W Buffers", "Alarm Details", "Alarm List"}),
        titles);
    EXPECT_EQ((std::vector<int>{6000}), ButtonsDown(folder));
    ASSERT_NE(nullptr, folder->GetChildPage());
    EXPECT_EQ("zemLoggingPage", folder->GetChildPage()->GetClassInfo()->GetClassName());
    ASSERT_NE(nullptr, folder->FindPageInfo(7));
    EXPECT_EQ("Audit Log", folder->FindPageInfo(7)->GetTitle());
    EXPECT_EQ(nullptr, folder->FindPageInfo(99));
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(zemLoggingTabTest, HiddenAuditPages_LoseTheirButtonsAndTheOthersKeepTheirIds)
{
    {
        // This recorder lives in its own scope to take the boxes Connect raises, which keeps them
        // out of the one used for the folder.
        zemMessageRecorder quiet; // no channel to read the setup through
        t->unit->Connect();
    }
    ASSERT_FALSE(t->unit->IsOffline());
    t->unit->SetSecuritySwitches(0x04);
    auto* security = dynamic_cast<zemWindowsSecuityBlock*>(zemFindOrAddBlock(&Current(), zemMakeTag("SECU")));
    ASSERT_NE(nullptr, security);
    // The access is set before the folder is hosted, because the checks below expect the buttons
    // to be right from the start.
    security->SetPageAccess(7, 2);
    zemMessageRecorder boxes;
    zemLoggingTab* folder = HostFolder();
    // "Audit Log" (6001) and "Power Log" (6002) are gone, but "R/W Buffers" is still 6003: ids
    // follow the place in the full list, not among the visible buttons.
    EXPECT_EQ((std::vector<int>{6000, 6003, 6004, 6005}), ButtonIds(folder));
    EXPECT_FALSE(folder->FindPageInfo(7)->IsChecked());
    EXPECT_TRUE(folder->FindPageInfo(16)->IsChecked());
    // Asked for a hidden page, the folder stays where it is.
    zemPage* shown = folder->GetChildPage();
    ASSERT_NE(nullptr, shown);
    folder->SelectPage(folder->FindPageInfo(7));
    EXPECT_EQ(shown, folder->GetChildPage());
    EXPECT_EQ((std::vector<int>{6000}), ButtonsDown(folder));
    // Asked for another page, the shown one is left first: never two at once.
    folder->SelectPage(folder->FindPageInfo(3));
    ASSERT_NE(nullptr, folder->GetChildPage());
    EXPECT_EQ("zemBuffersPage", folder->GetChildPage()->GetClassInfo()->GetClassName());
    // The count is taken without a yield, so the old page must already be out of the container
    // when SelectPage returns.
    EXPECT_EQ(1u, folder->GetContainer()->GetChildren().size());
    EXPECT_EQ((std::vector<int>{6003}), ButtonsDown(folder));
    folder->SelectPage(folder->FindPageInfo(16));
    ASSERT_NE(nullptr, folder->GetChildPage());
    EXPECT_EQ(1u, folder->GetContainer()->GetChildren().size());
}

TEST_F(zemLoggingTabTest, Buttons_StoreTheShownPageAndARefusingPageStaysWithItsEdits)
{
    AddLog(0, "Fast", LoggableIds(9001, 2), 18750, 1); // 600,000 bytes every cycle
    zemMessageRecorder boxes;
    zemLoggingTab* folder = HostFolder();
    auto* page = static_cast<zemLoggingPage*>(folder->GetChildPage());
    ASSERT_NE(nullptr, page);

    // The page already shown is stored and made again.
    page->GetEditor()->GetNameField()->ChangeValue("Renamed");
    Click(folder, 6000);
    EXPECT_EQ((std::vector<int>{6000}), ButtonsDown(folder));
    EXPECT_NE(nullptr, LogNamed("Renamed"));
    // The pointer has to be fetched again, since the click replaced the page and the old one must
    // not be used any more.
    page = static_cast<zemLoggingPage*>(folder->GetChildPage());
    ASSERT_NE(nullptr, page);

    // Over the cycle limit the page refuses to be left: the click is undone.
    page->GetEditor()->GetRecordsField()->ChangeValue("40000");
    // Two ids make 32 bytes a record, and 32 x 40,000 = 1,280,000 is above the 1,048,576 allowed;
    // with 18,750 records the log was within it.
    page->GetEditor()->GetNameField()->ChangeValue("Too big");
    const size_t before = boxes.Boxes().size();
    Click(folder, 6003);
    ASSERT_EQ(before + 1, boxes.Boxes().size());
    EXPECT_EQ("Cycle log size exceeded", boxes.Boxes().back().caption);
    // The same pointer as before shows that the page was kept, not rebuilt with the old values.
    EXPECT_EQ(page, folder->GetChildPage());
    EXPECT_EQ((std::vector<int>{6000}), ButtonsDown(folder));
    EXPECT_EQ("Too big", page->GetEditor()->GetNameField()->GetValue());
    EXPECT_EQ(nullptr, LogNamed("Too big"));

    // Within the limit it is stored and the "R/W Buffers" page is shown.
    page->GetEditor()->GetRecordsField()->ChangeValue("100");
    Click(folder, 6003);
    EXPECT_EQ((std::vector<int>{6003}), ButtonsDown(folder));
    ASSERT_NE(nullptr, folder->GetChildPage());
    EXPECT_EQ("zemBuffersPage", folder->GetChildPage()->GetClassInfo()->GetClassName());
    ASSERT_NE(nullptr, LogNamed("Too big"));
    // A single click has checked the page, stored it and changed to the next one; the 100 records
    // come from the setup, as the edited page is gone.
    EXPECT_EQ(100u, LogNamed("Too big")->numberOfRecords);
}

TEST_F(zemLoggingTabTest, Factories_RegisteredUnderTheirClassNames)
{
    // Pages are looked up by class name, so each name must lead to the Create function of its own
    // class.
    zemRegisterLoggingPageFactories();
    EXPECT_EQ(&zemLoggingTab::Create, zemFindPageFactory("zemLoggingTab"));
    EXPECT_EQ(&zemLoggingPage::Create, zemFindPageFactory("zemLoggingPage"));
    EXPECT_EQ(&zemBuffersPage::Create, zemFindPageFactory("zemBuffersPage"));
}
} // namespace
