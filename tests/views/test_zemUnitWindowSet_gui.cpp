// The real program with the real plug-in: the main window connects to the
// simulated unit over TCP and the unit window takes the unit over.
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/filefn.h>
#include <wx/modalhook.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/zemUnitInterfaces.h"
#include "common/zemUnitType.h"
#include "comms/zemNetworkComms.h"
#include "comms/zemUnitManager.h"
#include "host/zemConfigDialog.h"
#include "host/zemLogOnDialog.h"
#include "views/zemConnectionMenu.h"
#include "views/zemMeterRoutingDialog.h"
#include "views/zemTabFrameDialog.h"
#include "views/zemUnitWindowSet.h"
#include "zemSimSetup.h"
#include "zemSimTcpServer.h"
#include "zemSimUnit.h"
#include "zemTestProgram.h"
#include "zemTestSupport.h"
#include "zemViewsFixture.h"

namespace
{
// Plays the user: logs on as the super user and reads the meter routing
// dialog's state before pressing Done.
class UserAnswers : public wxModalDialogHook
{
public:
    std::vector<wxString> routingShown;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* logOn = dynamic_cast<zemLogOnDialog*>(dialog))
        {
            logOn->NameField()->ChangeValue("admin");
            logOn->PasswordField()->ChangeValue("secret");
            return wxID_OK;
        }
        if (auto* routing = dynamic_cast<zemMeterRoutingDialog*>(dialog))
        {
            routingShown.push_back(routing->GetStateLabel()->GetLabel());
            return wxID_OK;
        }
        return wxID_NONE; // progress windows run as they are
    }
    void Exit(wxDialog*) override {}
};

class zemUnitWindowSetEndToEnd : public testing::Test
{
protected:
    void SetUp() override
    {
        ZEM_REQUIRE_GUI();
        ::chmod(dir.Path().fn_str(), 0700);
        ASSERT_TRUE(wxCopyFile(wxString(ZEM_PLUGIN_DIR) + "/zemConfig-varQ-FC.so",
                               dir.Path() + "/zemConfig-varQ-FC.so"));
        program.reset(new zemTestProgram(dir));
        app = program->Get();
        boxes.reset(new zemMessageRecorder);
        answers.Register();

        sim.SetBusyPolls(2);
        setup.reset(new zemSimSetup(sim));
        setup->StoreImage(zemSimSetup::EmptyImage());
        ASSERT_TRUE(server.Start());
    }
    void TearDown() override
    {
        if (!program)
            return;
        answers.Unregister();
        program.reset(); // every window, and the units with them, go before the plug-in
        boxes.reset();
        server.Stop();
    }
    static zemConnectedDialog* UnitWindow()
    {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* unitWindow = dynamic_cast<zemConnectedDialog*>(window))
                if (!wxPendingDelete.Member(unitWindow))
                    return unitWindow;
        return nullptr;
    }
    std::vector<wxString> Texts() const
    {
        std::vector<wxString> texts;
        for (const auto& box : boxes->Boxes())
            texts.push_back(box.message);
        return texts;
    }
    static void Press(zemConnectionMenu* menu, int id)
    {
        wxWindow* button = menu->FindWindow(id);
        ASSERT_NE(nullptr, button) << id;
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }

    zemTempDir dir;
    std::unique_ptr<zemTestProgram> program;
    zemConfigApp* app = nullptr;
    UserAnswers answers;
    std::unique_ptr<zemMessageRecorder> boxes;
    zemSimUnit sim;
    std::unique_ptr<zemSimSetup> setup;
    zemSimTcpServer server{sim};
};
} // namespace

TEST_F(zemUnitWindowSetEndToEnd, Connect_ShowsTheUnitWindowWithItsOperationsPage)
{
    ASSERT_TRUE(app->StartUp());
    wxTheApp->ProcessIdle(); // the splash screen goes, as in the program's first idle time
    zemConfigDialog* main = app->GetMainWindow();
    ASSERT_NE(nullptr, main);
    zemUnitType* type = nullptr;
    for (zemUnitType* candidate : zemUnitManager::GetUnitTypes())
        if (candidate->GetClassName() == "zemFlowComputer")
            type = candidate;
    ASSERT_NE(nullptr, type) << "the plug-in registers its unit type";
    zemUnitCreator* creator = type->FindCreator(zemVersionNumber(0x00090000), false);
    ASSERT_NE(nullptr, creator);
    wxIPV4address address;
    address.Hostname("127.0.0.1");
    zemNetworkComms channel(address, "Sim FC", server.Port());
    zemUnitInfo* chosen = creator->CreateUnitInfo(nullptr, type, &channel, zemVersionNumber(0x00090000), 0);
    ASSERT_NE(nullptr, chosen);

    main->OpenConnectedUnit(chosen, wxRect(0, 0, 1280, 1024));
    zemConnectedDialog* window = UnitWindow();
    ASSERT_NE(nullptr, window) << (Texts().empty() ? "" : Texts()[0].utf8_string());
    EXPECT_TRUE(Texts().empty()) << "no word of a missing unit window";
    EXPECT_TRUE(window->IsShown());
    EXPECT_TRUE(window->GetTitle().StartsWith("Sim FC")) << window->GetTitle();
    EXPECT_EQ(wxSize(680, 670), window->GetSize());
    ASSERT_EQ(1u, window->GetRecords().size());
    EXPECT_EQ("Connection Menu", window->GetRecords()[0]->title);
    auto* menu = dynamic_cast<zemConnectionMenu*>(window->GetRecords()[0]->page);
    ASSERT_NE(nullptr, menu);

    // The flow computer's capabilities and its own tools are in the column.
    std::vector<wxString> labels;
    for (wxWindow* entry : menu->GetColumn())
        if (entry)
            labels.push_back(static_cast<wxButton*>(entry)->GetLabel());
    ASSERT_GE(labels.size(), 10u);
    EXPECT_EQ("Read Setup", labels.front());
    EXPECT_EQ("Read Alarms", labels[1]); // 0x7E: no events
    EXPECT_EQ("Log off and close", labels.back());
    EXPECT_FALSE(menu->GetToolEntries().empty());

    // Unit information over a channel of its own, under the progress window.
    menu->SaveSystemInfoTo(dir.File("info.txt"));
    EXPECT_EQ((std::vector<wxString>{"System information saved!"}), Texts());
    const std::vector<unsigned char> saved = zemReadBytes(dir.File("info.txt"));
    const std::string head = "type = VELTRANOX T36\r\nversion = 0.9.0.0\r\nname = Sim FC\r\n";
    ASSERT_GE(saved.size(), head.size());
    EXPECT_EQ(head, std::string(saved.begin(), saved.begin() + (long)head.size()));

    Press(menu, zemID_OPS_METER_ROUTING);
    EXPECT_EQ((std::vector<wxString>{"Disabled"}), answers.routingShown);

    // Read Setup shows the plug-in's setup window with its root tabs.
    Press(menu, zemID_OPS_READ_SETUP);
    ASSERT_EQ(2u, window->GetRecords().size()) << (Texts().empty() ? "" : Texts().back().utf8_string());
    EXPECT_EQ("Setup", window->GetRecords()[1]->title);
    auto* tabs = dynamic_cast<wxNotebook*>(window->GetRecords()[1]->page->FindWindow(6003));
    ASSERT_NE(nullptr, tabs);
    std::vector<wxString> titles;
    for (size_t i = 0; i < tabs->GetPageCount() && i < 5; ++i)
        titles.push_back(tabs->GetPageText(i));
    EXPECT_EQ((std::vector<wxString>{"Summary", "Hardware", "Logging", "Custom Calculations", "General"}), titles);
    EXPECT_EQ(0, tabs->GetSelection());
    const std::vector<int> tools = ToolIds(window->GetTools());
    for (int id : {5003, 6002, 5010, 5013, 6001, 6000, 5009})
        EXPECT_NE(tools.end(), std::find(tools.begin(), tools.end(), id)) << id;

    Press(menu, zemID_OPS_LOG_OFF);
    wxTheApp->ProcessIdle();
    EXPECT_EQ(nullptr, UnitWindow());
    EXPECT_EQ(1u, Texts().size());
}

namespace
{
template <typename Frame>
Frame* OpenFrame()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* frame = dynamic_cast<Frame*>(window))
            if (!wxPendingDelete.Member(frame))
                return frame;
    return nullptr;
}

using zemUnitWindowSetTest = zemViewsTest;
} // namespace

TEST_F(zemUnitWindowSetTest, OpenOffline_ShowsTheSetupWindowInAFrameThatHoldsTheUnit)
{
    struct Case
    {
        bool made, reads;
    } const cases[] = {{false, false}, {true, false}, {true, true}};
    for (const Case& c : cases)
    {
        zemViewsCounts mine;
        auto* offline = new zemViewsUnit(mine);
        int destroyed = 0;
        offline->setupMaker = [&](int mode, wxWindow* parent) -> zemTabPageWnd* {
            EXPECT_EQ(1, mode);
            if (!c.made)
                return nullptr;
            struct Setup : zemUnitUsingPage
            {
                using zemUnitUsingPage::zemUnitUsingPage;
                bool reads = false;
                bool Reload() override { return reads; }
            };
            auto* setup = new Setup(offline, parent, &destroyed);
            setup->reads = c.reads;
            return setup;
        };
        wxFrame parent(nullptr, wxID_ANY, "main");
        zemGetUnitWindowSet()->OpenOffline(offline, &parent, "Edit Offline", wxSize(800, 650), true);
        auto* frame = OpenFrame<zemUndockedFrame>();
        if (!c.reads)
        {
            EXPECT_EQ(nullptr, frame);
            EXPECT_EQ(c.made ? 1 : 0, destroyed);
            EXPECT_EQ(1, mine.unitReleases) << "a unit without a window goes at once";
            continue;
        }
        ASSERT_NE(nullptr, frame);
        EXPECT_EQ("Edit Offline", frame->GetTitle());
        EXPECT_EQ(wxSize(800, 650), frame->GetSize());
        EXPECT_EQ(offline->setupWindow, frame->GetPage());
        EXPECT_EQ((std::vector<int>{zemID_TOOL_RELOAD}), ToolIds(frame->GetTools())) << "no Redock";
        EXPECT_EQ(0, mine.unitReleases);
        frame->Close(true);
        wxTheApp->ProcessIdle();
        EXPECT_EQ(1, destroyed);
        EXPECT_EQ(1, mine.unitReleases);
    }
}

TEST_F(zemUnitWindowSetTest, OpenViews_OneTabPerViewTheFirstActive)
{
    wxFrame parent(nullptr, wxID_ANY, "main");
    std::vector<zemTabPageWnd*> views;
    for (const char* label : {"Audit Log", "Power Log"})
    {
        views.push_back(new zemUnitUsingPage(unit, &parent));
        views.back()->SetLabel(label);
    }
    zemGetUnitWindowSet()->OpenViews(unit, &parent, views);
    auto* frame = OpenFrame<zemTabFrameDialog>();
    ASSERT_NE(nullptr, frame);
    ASSERT_EQ(2u, frame->GetRecords().size());
    EXPECT_EQ("Audit Log", frame->GetRecords()[0]->title);
    EXPECT_EQ("Power Log", frame->GetRecords()[1]->title);
    EXPECT_EQ(frame->GetRecords()[0], frame->GetActiveRecord());
    EXPECT_EQ(0, frame->GetNotebook()->GetSelection());
    frame->Close(true);
    wxTheApp->ProcessIdle();
    EXPECT_EQ(1, counts.unitReleases);

    // The card options are another window's: the road says so and stops.
    zemSDCardOptions options;
    EXPECT_FALSE(zemGetUnitWindowSet()->AskSDCardOptions(&parent, options));
    EXPECT_EQ((std::vector<wxString>{"The SD card options dialog is not available in this version."}), Texts());
}
