/*
 * Drives the hardware folder page in a real frame and checks which toggle buttons it offers, which
 * child page each click opens and when a child may be replaced. Tests open the page through
 * Open(), send clicks with Click() and read the result from the buttons, the child page and the
 * staged setup blocks. Secure() writes access levels into the setup's SECU block and is called
 * before Open(), so that the page is built with them. The page factories are registered for each
 * test and reset after it.
 */
#include <gtest/gtest.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include "pages/hardware/zemAnalogOutputPage.h"
#include "pages/hardware/zemEthernetSetup.h"
#include "pages/hardware/zemHardwarePageFactories.h"
#include "pages/hardware/zemHartLoopPage.h"
#include "pages/hardware/zemIOPage.h"
#include "pages/hardware/zemSerialPortSetupPage.h"
#include "pages/hardware/zemSilverlightPage.h"
#include "pages/zemPageSupport.h"
#include "setup/zemWindowsSecuityBlock.h"
#include "ui/page/zemPageList.h"
#include "zemHardwarePagesFixture.h"

namespace
{
// The helpers look buttons up by id, not by position, because a hidden page takes its button away:
// with page number 16 hidden, the first button is 6001 instead of 6000.
class zemIOPageTest : public zemHardwarePagesFixture
{
protected:
    void SetUp() override
    {
        zemHardwarePagesFixture::SetUp();
        zemRegisterHardwarePageFactories();
        // Room for the nine buttons side by side.
        t->frame->SetSize(1200, 700);
    }
    void TearDown() override
    {
        // The factory reset comes last, so that no registration, such as the null factory one test
        // puts in, carries over to the next test.
        zemHardwarePagesFixture::TearDown();
        zemResetPageFactories();
    }
    zemIOPage* Open() { return Host<zemIOPage>(2, "zemIOPage", "Hardware"); }
    // A connected unit with one security switch set: the SECU levels apply.
    void Secure(std::initializer_list<std::pair<uint32_t, uint32_t>> levels)
    {
        zemMessageRecorder quiet; // no channel to read the setup through
        t->unit->Connect();
        // A failed ASSERT leaves only this helper; the calling test goes on, with the levels not
        // set.
        ASSERT_FALSE(t->unit->IsOffline());
        t->unit->SetSecuritySwitches(0x04);
        auto* secu = dynamic_cast<zemWindowsSecuityBlock*>(zemFindOrAddBlock(&Current(), zemMakeTag("SECU")));
        ASSERT_NE(secu, nullptr);
        for (const auto& level : levels)
            secu->SetPageAccess(level.first, level.second);
    }
    static std::vector<int> ButtonIds(zemIOPage* page)
    {
        std::vector<int> ids;
        for (wxToggleButton* button : page->GetButtons())
            ids.push_back(button->GetId());
        return ids;
    }
    // Mimics a user's click: the button's value flips first and the event follows, since
    // SetValue() sends none. Clicking a pressed button therefore reaches the page with that button
    // up, and the page has to press it again.
    static void Click(zemIOPage* page, int id)
    {
        for (wxToggleButton* button : page->GetButtons())
            if (button->GetId() == id)
            {
                button->SetValue(!button->GetValue());
                wxCommandEvent event(wxEVT_TOGGLEBUTTON, id);
                event.SetEventObject(button);
                button->GetEventHandler()->ProcessEvent(event);
                return;
            }
        ADD_FAILURE() << "no button " << id;
    }
    // A missing button counts as not pressed, so a false result does not prove that the button
    // exists.
    static bool Pressed(zemIOPage* page, int id)
    {
        for (wxToggleButton* button : page->GetButtons())
            if (button->GetId() == id)
                return button->GetValue();
        return false;
    }
};

TEST_F(zemIOPageTest, AllVisible_ButtonsInOrderAndTheHartLoopsShown)
{
    auto* page = Open();
    EXPECT_EQ(ButtonIds(page), (std::vector<int>{6000, 6001, 6002, 6003, 6004, 6005, 6006, 6007, 6008}));
    std::vector<wxString> titles;
    for (wxToggleButton* button : page->GetButtons())
        titles.push_back(button->GetLabel());
    EXPECT_EQ(titles, (std::vector<wxString>{"Hart Loops", "Analogue", "Digital Output", "Meter", "Serial Port 2",
                                             "Serial Port 3", "Ethernet Port 1", "Ethernet Port 2", "Web Server"}));
    EXPECT_NE(dynamic_cast<zemHartLoopPage*>(page->GetChildPage()), nullptr);
    EXPECT_TRUE(Pressed(page, 6000));
    EXPECT_FALSE(Pressed(page, 6001));

    // Number 32 is shared by the pages of buttons 6003 to 6007, and the search returns the first
    // of them.
    zemPageClassInfo* meter = page->FindPageInfo(32);
    ASSERT_NE(meter, nullptr);
    EXPECT_EQ(meter->GetTitle(), "Meter"); // the first of the five port pages
    EXPECT_EQ(meter->GetValue(), 0);
    EXPECT_EQ(page->FindPageInfo(99), nullptr);
    EXPECT_EQ(page->GetPageInfos().size(), 9u);

    std::unique_ptr<zemReport, void (*)(zemReport*)> report(zemReport::Create(), &zemReport::Delete);
    page->Print(report.get(), nullptr);
    EXPECT_EQ(report->GetElementCount(), 0); // the children print themselves
    EXPECT_TRUE(page->CanPrint());
}

TEST_F(zemIOPageTest, Buttons_ChildReplacedOnlyAfterItValidatedAndStored)
{
    auto* page = Open();
    auto* hart = dynamic_cast<zemHartLoopPage*>(page->GetChildPage());
    ASSERT_NE(hart, nullptr);
    // 16 is one above the highest count allowed, the smallest number that is refused.
    hart->GetRetriesText()->SetValue("16");
    {
        zemMessageRecorder messages;
        Click(page, 6001);
        ASSERT_EQ(messages.Boxes().size(), 1u);
        EXPECT_EQ(messages.Boxes()[0].message, "Please enter a number between 0 and 15!");
    }
    EXPECT_EQ(page->GetChildPage(), hart); // refused: it stays
    // Click() had already flipped 6001 down, so a refusal has to release it as well as keep 6000
    // pressed.
    EXPECT_TRUE(Pressed(page, 6000));
    EXPECT_FALSE(Pressed(page, 6001));
    {
        zemMessageRecorder messages;
        EXPECT_FALSE(page->Validate()); // the folder asks the child
    }

    hart->GetRetriesText()->SetValue("7");
    Click(page, 6001);
    EXPECT_EQ(Stage().GetHartLoop()->GetRetries(), 7);
    auto* analogue = dynamic_cast<zemAnalogOutputPage*>(page->GetChildPage());
    ASSERT_NE(analogue, nullptr);
    EXPECT_TRUE(Pressed(page, 6001));
    EXPECT_FALSE(Pressed(page, 6000));

    // The folder's Store reaches the child; so does a click on its own button.
    analogue->GetMinimumText()->SetValue("3.5");
    page->Store();
    EXPECT_EQ(Stage().GetAnalogueOutput()->GetMin(), 3.5);
    analogue->GetMinimumText()->SetValue("8");
    Click(page, 6001);
    EXPECT_EQ(Stage().GetAnalogueOutput()->GetMin(), 8.0);
    // Fetched again, because the click loads the page anew and the earlier pointer need not be the
    // shown child any more.
    analogue = dynamic_cast<zemAnalogOutputPage*>(page->GetChildPage());
    ASSERT_NE(analogue, nullptr);
    EXPECT_EQ(analogue->GetMinimumText()->GetValue(), "8"); // loaded afresh
    EXPECT_TRUE(Pressed(page, 6001));

    // Regression: a child's own toggle button with a folder id used to switch the folder's page.
    auto* own = new wxToggleButton(analogue, zemIOPage::ID_FIRST_BUTTON + 2, "own");
    wxCommandEvent foreign(wxEVT_TOGGLEBUTTON, own->GetId());
    foreign.SetEventObject(own);
    own->GetEventHandler()->ProcessEvent(foreign);
    EXPECT_EQ(page->GetChildPage(), analogue);

    // The Ethernet port buttons open the port page with their port.
    Click(page, 6007);
    auto* ethernet = dynamic_cast<zemEthernetSetup*>(page->GetChildPage());
    ASSERT_NE(ethernet, nullptr);
    // Ports count from zero: button 6007 reads "Ethernet Port 2" and opens port 1.
    EXPECT_EQ(ethernet->GetPort(), 1);

    Click(page, 6008);
    EXPECT_NE(dynamic_cast<zemSilverlightPage*>(page->GetChildPage()), nullptr);

    // A page class without a factory shows nothing; its button is still pressed.
    zemRegisterPageFactory("zemSilverlightPage", nullptr);
    page = Open();
    Click(page, 6008);
    EXPECT_EQ(page->GetChildPage(), nullptr);
    EXPECT_TRUE(Pressed(page, 6008));
}

TEST_F(zemIOPageTest, Security_HiddenPagesHaveNoButtonAndLockedOnesOpenReadOnly)
{
    // Level 2 removes a page's button, level 1 opens the page read-only and level 0 leaves the
    // button in place. Here, ids lists the buttons that remain and first is the title of the child
    // that opens by itself. Hiding 32 takes away 6003 to 6007 together.
    const struct
    {
        uint32_t pageNumber;
        std::vector<int> ids;
        const char* first;
    } cases[] = {{16, {6001, 6002, 6003, 6004, 6005, 6006, 6007, 6008}, "Analogue"},
                 {32, {6000, 6001, 6002, 6008}, "Hart Loops"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pageNumber);
        // Both levels go back to 0 first, or page 16 would still be hidden from the first case
        // when the second one runs.
        Secure({{16, 0}, {32, 0}});
        Secure({{c.pageNumber, 2}});
        auto* page = Open();
        EXPECT_EQ(ButtonIds(page), c.ids);
        ASSERT_NE(page->GetChildRecord(), nullptr);
        EXPECT_EQ(page->GetChildRecord()->GetTitle(), c.first);
        // A hidden page keeps its info and can still be found; only its check mark is gone.
        EXPECT_FALSE(page->FindPageInfo(c.pageNumber)->IsChecked());
        EXPECT_TRUE(page->FindPageInfo(7)->IsChecked());
        page->DestroyPage();
    }

    Secure({{16, 0}, {32, 1}});
    auto* page = Open();
    Click(page, 6004);
    auto* port = dynamic_cast<zemSerialPortSetupPage*>(page->GetChildPage());
    ASSERT_NE(port, nullptr);
    EXPECT_TRUE(port->IsReadOnly());
    EXPECT_EQ(port->GetPort(), 1);
    EXPECT_FALSE(page->HandleCommand(5003)); // a read-only child gets no commands
    Click(page, 6000);
    EXPECT_NE(dynamic_cast<zemHartLoopPage*>(page->GetChildPage()), nullptr);
}
} // namespace

TEST_F(zemIOPageTest, Buttons_WrapSoThatEveryOneStaysInReachOfANarrowWindow)
{
    // Regression: at 1000 pixels "Web Server" was cut off and could not be clicked.
    for (const int width : {1000, 600})
    {
        t->frame->SetSize(width, 700);
        auto* page = Open();
        // Button positions mean something only after the frame is shown, laid out and its pending
        // events are handled.
        t->frame->Show();
        t->frame->Layout();
        page->Layout();
        wxYield();
        // front() and back() below need at least one button, and the loop would pass unnoticed on
        // an empty list.
        ASSERT_FALSE(page->GetButtons().empty());
        const int right = page->GetClientSize().x;
        for (wxToggleButton* button : page->GetButtons())
            EXPECT_LE(button->GetRect().GetRight(), right) << button->GetLabel() << " at " << width;
        // The last button sits lower than the first, which shows that the row wrapped and was not
        // just squeezed.
        EXPECT_GT(page->GetButtons().back()->GetPosition().y, page->GetButtons().front()->GetPosition().y) << width;
    }
}
