// The real program with the real plug-in against the simulated unit: each
// action that changes the unit needs its right, asked when it runs, and the
// unit's security switches as they are then. Rights are taken away and given
// back as a user does, in the Settings' user editor, while the windows stay
// open; what the unit holds and the requests it got show what reached it.
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/grid.h>
#include <wx/modalhook.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>

#include "common/plugin/zemUnitMenuEntry.h"
#include "common/plugin/zemUserRights.h"
#include "host/zemConfigDialog.h"
#include "pages/general/zemWindowsSecurityPage.h"
#include "setup/zemBuffersBlock.h"
#include "setup/zemSetupTag.h"
#include "setup/zemWindowsSecuityBlock.h"
#include "ui/setupwindow/zemSetupWindow.h"
#include "unit/zemFlowComputer.h"
#include "views/zemConnectionMenu.h"
#include "views/zemMeterRoutingDialog.h"
#include "views/zemRWBufferView.h"
#include "views/zemTabFrameDialog.h"
#include "zemDialogAnswer.h"
#include "zemFakeUsbLink.h"
#include "zemProgramFixture.h"
#include "zemSetupSweep.h"
#include "zemSetupWindowDriver.h"
#include "zemSimRecords.h"
#include "zemTestProgram.h"

namespace
{
using namespace zemSetupWindowDriver;

constexpr uint8_t kPartial = 0x04; // one security switch
constexpr uint8_t kFull = 0x0C;    // both

const wxString kNoClearData = "You are not allowed to clear R/W buffers: the right \"Clear Data\" is missing.";
const wxString kNoConnect = "You are not allowed to connect to a unit: the right \"Connect\" is missing.";

// Plays the user of the plug-in's multi-select lists: ticks every row
// ("Select All", id 6000) and confirms, after `whileChoosing` has run.
// Message boxes go on to the fixture's answers.
class TickEverything : public wxModalDialogHook
{
public:
    std::vector<wxString> titles;
    std::function<void()> whileChoosing;

protected:
    int Enter(wxDialog* dialog) override
    {
        wxWindow* selectAll = dialog->FindWindow(6000);
        if (dynamic_cast<wxMessageDialog*>(dialog) || !selectAll || !dialog->FindWindow(wxID_OK))
            return wxID_NONE;
        titles.push_back(dialog->GetTitle());
        wxCommandEvent click(wxEVT_BUTTON, 6000);
        click.SetEventObject(selectAll);
        selectAll->GetEventHandler()->ProcessEvent(click);
        if (whileChoosing)
            whileChoosing();
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

void ClickButton(wxWindow* button)
{
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

wxWindow* ColumnButton(zemConnectionMenu* menu, const wxString& label)
{
    for (wxWindow* entry : menu->GetColumn())
        if (entry && static_cast<wxButton*>(entry)->GetLabel() == label)
            return entry;
    return nullptr;
}

wxWindow* ToolButton(zemConnectionMenu* menu, const wxString& label)
{
    for (zemUnitMenuEntry* entry : menu->GetToolEntries())
        if (entry->GetLabel() == label)
            return entry->GetButton();
    return nullptr;
}

class zemActionRightsEndToEnd : public zemProgramEndToEnd
{
protected:
    void SetSwitches(uint8_t switches)
    {
        std::lock_guard<std::recursive_mutex> lock(sim.Lock());
        sim.GetState().securitySwitches = switches;
    }
    // The requests of that code since the last ClearRequests.
    int Count(const std::string& code)
    {
        int n = 0;
        for (const auto& request : sim.Requests())
            n += std::string(request.begin(), request.begin() + 2) == code;
        return n;
    }
    wxString LastBox() const { return Texts().empty() ? wxString() : Texts().back(); }
    // Connects and reads the setup, as the user's first clicks do; the unit
    // is the one the setup window shows.
    void ConnectAndReadSetup(zemConnectedDialog*& window, zemConnectionMenu*& menu, zemFlowComputer*& unit)
    {
        window = StartAndConnect();
        ASSERT_NE(nullptr, window) << LastBox();
        menu = dynamic_cast<zemConnectionMenu*>(window->GetRecords()[0]->page);
        ASSERT_NE(nullptr, menu);
        Press(menu, zemID_OPS_READ_SETUP);
        zemSetupWindowDriver::Settle();
        zemSetupTabWnd* shown = zemSetupWindowDriver::SetupWindow(window);
        ASSERT_NE(nullptr, shown) << LastBox();
        unit = static_cast<zemFlowComputer*>(shown->GetUnit());
    }
    wxString LastPluginBox() const { return answers.messagesShown.empty() ? wxString() : answers.messagesShown.back(); }
    // Each action after the setup was read with the first switches and the
    // unit changed to the second: it runs (a changing command went) or shows
    // its refusal, and the unit then holds what the action's channel read.
    struct SwitchedAction
    {
        const char* name;
        std::function<void()> run;
        std::vector<std::string> changing; // the codes that change the unit
        std::string refusal;               // of a locked unit
    };
    template <size_t N> void EachGoesByWhatItsChannelReads(zemFlowComputer* unit, const SwitchedAction (&actions)[N])
    {
        struct Order
        {
            uint8_t read, now;
        };
        const Order orders[] = {{kFull, 0}, {0, kFull}};
        for (const SwitchedAction& action : actions)
            for (size_t o = 0; o < 2; ++o)
            {
                const Order& order = orders[o];
                SCOPED_TRACE(std::string(action.name) + (o ? ", the unit locked after the setup read"
                                                           : ", the unit cleared after the setup read"));
                SetSwitches(order.read);
                // As every record read and tool does first.
                ASSERT_TRUE(unit->ReadSetup());
                Settle();
                ASSERT_EQ(order.read, unit->GetSecuritySwitches()) << "the setup read keeps what it read";
                SetSwitches(order.now);
                sim.ClearRequests();
                const size_t hostBoxes = Texts().size(), pluginBoxes = answers.messagesShown.size();
                action.run();
                Settle();
                int sent = 0;
                for (const std::string& code : action.changing)
                    sent += Count(code);
                const std::vector<wxString> host = Texts();
                std::vector<wxString> shown(host.begin() + long(hostBoxes), host.end());
                shown.insert(shown.end(), answers.messagesShown.begin() + long(pluginBoxes),
                             answers.messagesShown.end());
                const std::string got = sent > 0 ? "runs" : shown.empty() ? "nothing" : shown.back().utf8_string();
                EXPECT_EQ(o ? action.refusal : "runs", got);
                EXPECT_EQ(int(order.now), int(unit->GetSecuritySwitches())) << "what the action's channel read";
            }
    }
};

// Setups loaded from files go to a unit over USB only.
class zemActionRightsUsbEndToEnd : public zemActionRightsEndToEnd
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(usb.Attach(sim));
        zemActionRightsEndToEnd::SetUp();
    }
    void TearDown() override
    {
        zemConfigDialog::SetUnitTypesForTests(nullptr);
        zemActionRightsEndToEnd::TearDown();
        if (service)
            service->Release();
        usb.Detach();
    }
    zemFakeUsbLink usb;
    zemUsb* service = nullptr; // the USB units' service, once connected over it
    std::vector<zemUnitType*> types;
};
} // namespace

// Clearing R/W buffers asked for no right and read no switch: any user
// cleared them, write-protected ones of a secure unit too.
TEST_F(zemActionRightsEndToEnd, ClearRWBuffers_NeedsClearDataAndLeavesWhatTheSwitchesKeep)
{
    zemSimRecords::StoreAll(sim, *setup, 1); // the buffer is write-protected
    TickEverything user;
    user.Register();
    zemConnectedDialog* window = StartAndConnect();
    ASSERT_NE(nullptr, window) << LastBox();
    auto* menu = dynamic_cast<zemConnectionMenu*>(window->GetRecords()[0]->page);
    ASSERT_NE(nullptr, menu);
    wxWindow* clear = ColumnButton(menu, "Clear R/W Buffers");
    ASSERT_NE(nullptr, clear);
    EXPECT_TRUE(clear->IsEnabled());

    // Partially secure: the ticked write-protected buffer is kept, by the
    // clearing channel, which knows the buffer's level from the unit.
    SetSwitches(kPartial);
    sim.ClearRequests();
    ClickButton(clear);
    EXPECT_EQ((std::vector<wxString>{"Select RW Buffers to Clear..."}), user.titles);
    EXPECT_TRUE(
        LastBox().StartsWith("Flow computer is partially secure. Write protected R/W buffers cannot be cleared."))
        << LastBox();
    EXPECT_NE(wxString::npos, LastBox().find("Batches")) << LastBox();
    // Fully secure: nothing is offered.
    SetSwitches(kFull);
    ClickButton(clear);
    EXPECT_EQ("Flow computer is in full security mode. Nothing can be cleared!", LastPluginBox());
    EXPECT_EQ(1u, user.titles.size());
    EXPECT_EQ(0, Count("KC"));

    // Open while choosing, fully secure by the time the buffers would go:
    // the clearing channel reads the switches before its first clear.
    SetSwitches(0);
    user.whileChoosing = [this] { SetSwitches(kFull); };
    ClickButton(clear);
    EXPECT_EQ("Flow computer is in full security mode. Nothing can be cleared!", LastBox());
    EXPECT_EQ(0, Count("KC"));
    user.whileChoosing = nullptr;

    SetSwitches(0);
    ClickButton(clear);
    EXPECT_EQ(1, Count("KC"));
    EXPECT_EQ("RW Buffers cleared successfully.", LastBox());

    // Clear Data taken away while the window is open.
    ChangeRights(ZEM_RIGHT_CLEAR_DATA);
    menu->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_FALSE(clear->IsEnabled());
    sim.ClearRequests();
    const size_t chosen = user.titles.size();
    ClickButton(clear);
    EXPECT_EQ(kNoClearData, LastBox());
    EXPECT_EQ(chosen, user.titles.size());
    EXPECT_TRUE(sim.Requests().empty()) << "not even the setup is read";
    user.Unregister();
}

// Writing a buffer's values asked for no right and read no switch.
TEST_F(zemActionRightsEndToEnd, WriteRWBuffer_NeedsEditSetupsAndASwitchStateThatLeavesTheBuffer)
{
    zemSimRecords::StoreAll(sim, *setup, 1);
    zemConnectedDialog* window = StartAndConnect();
    ASSERT_NE(nullptr, window) << LastBox();
    auto* menu = dynamic_cast<zemConnectionMenu*>(window->GetRecords()[0]->page);
    ASSERT_NE(nullptr, menu);
    ClickButton(ColumnButton(menu, "Read R/W Buffers"));
    ASSERT_EQ(2u, window->GetRecords().size()) << LastBox();
    auto* view = dynamic_cast<zemRWBufferView*>(window->GetRecords()[1]->page);
    ASSERT_NE(nullptr, view);
    auto write = [window] {
        wxCommandEvent event(wxEVT_MENU, zemID_RW_WRITE);
        window->GetEventHandler()->ProcessEvent(event);
    };
    auto unitCount = [this] {
        std::lock_guard<std::recursive_mutex> lock(sim.Lock());
        const std::vector<uint8_t>& unit = sim.GetState().rwContents[2];
        return unit.size() < 2 ? -1 : unit[0] << 8 | unit[1];
    };
    window->GetTools()->UpdateWindowUI();
    EXPECT_TRUE(window->GetTools()->GetToolEnabled(zemID_RW_WRITE));

    view->GetGrid()->GetTable()->SetValue(0, 0, "77");
    const struct
    {
        uint8_t switches;
        const char* refusal;
    } secure[] = {{kPartial, "Unit is partially secure. This R/W buffer is write protected."},
                  {kFull, "Unit is fully secure. R/W buffer update disabled."}};
    for (const auto& c : secure)
    {
        SCOPED_TRACE(c.refusal);
        SetSwitches(c.switches);
        write();
        EXPECT_EQ(c.refusal, LastPluginBox());
        EXPECT_EQ(10, unitCount());
        EXPECT_TRUE(view->IsCellChanged(0, 0)) << "the edit stays to be written later";
    }
    SetSwitches(0);
    write();
    EXPECT_EQ(77, unitCount());

    // Without the right Write stays there to say which right is missing, and
    // the cells take no edit that could never be written.
    // Regression: Write was greyed without a reason and the grid took edits.
    const wxString refusal =
        "You are not allowed to write R/W buffers to the unit: the right \"Edit Setups\" is missing.";
    ChangeRights(ZEM_RIGHT_EDIT_SETUPS);
    window->GetTools()->UpdateWindowUI();
    EXPECT_TRUE(window->GetTools()->GetToolEnabled(zemID_RW_WRITE));
    EXPECT_EQ(refusal, window->GetTools()->GetToolShortHelp(zemID_RW_WRITE));
    view->GetGrid()->GetTable()->SetValue(0, 0, "78");
    EXPECT_FALSE(view->IsCellChanged(0, 0));
    EXPECT_EQ("77", view->GetGrid()->GetCellValue(0, 0));
    view->PasteText("79");
    EXPECT_EQ(refusal, LastBox());
    EXPECT_EQ("77", view->GetGrid()->GetCellValue(0, 0));
    view->GetGrid()->SetGridCursor(0, 0);
    view->GetGrid()->EnableCellEditControl();
    EXPECT_FALSE(view->GetGrid()->IsCellEditControlShown());
    sim.ClearRequests();
    write();
    EXPECT_EQ(refusal, LastBox());
    EXPECT_EQ(77, unitCount());
    EXPECT_TRUE(sim.Requests().empty());
    // Given back, the tool and the cells follow.
    ChangeRights(0, ZEM_RIGHT_EDIT_SETUPS);
    window->GetTools()->UpdateWindowUI();
    EXPECT_TRUE(window->GetTools()->GetToolEnabled(zemID_RW_WRITE));
    EXPECT_EQ("Write Buffer to Unit", window->GetTools()->GetToolShortHelp(zemID_RW_WRITE));
    view->GetGrid()->GetTable()->SetValue(0, 0, "78");
    EXPECT_TRUE(view->IsCellChanged(0, 0));
    // Written, so that no edit is left for the windows' discard question.
    write();
    EXPECT_EQ(78, unitCount());
}

// Switching the meter routing asked for no right and read no switch.
TEST_F(zemActionRightsEndToEnd, MeterRouting_NeedsEditSetupsAndAUnitNotFullySecure)
{
    zemConnectedDialog* window = StartAndConnect();
    ASSERT_NE(nullptr, window) << LastBox();
    auto* menu = dynamic_cast<zemConnectionMenu*>(window->GetRecords()[0]->page);
    ASSERT_NE(nullptr, menu);
    int press = zemID_ROUTING_ENABLE;
    std::vector<bool> enabled;
    std::vector<wxString> shown;
    zemDialogAnswer<zemMeterRoutingDialog> user([&](zemMeterRoutingDialog& d) {
        d.UpdateWindowUI(wxUPDATE_UI_RECURSE);
        wxWindow* button = d.FindWindow(press);
        enabled.push_back(button->IsEnabled());
        ClickButton(button);
        shown.push_back(d.GetStateLabel()->GetLabel());
        return int(wxID_OK);
    });
    auto routing = [this] {
        std::lock_guard<std::recursive_mutex> lock(sim.Lock());
        return int(sim.GetState().meterRouting);
    };

    SetSwitches(kFull);
    sim.ClearRequests();
    ClickButton(menu->FindWindow(zemID_OPS_METER_ROUTING));
    EXPECT_EQ("Unit is fully secure. Meter routing cannot be switched.", LastBox());
    EXPECT_EQ(0, routing());
    EXPECT_EQ(0, Count("YC"));
    SetSwitches(kPartial);
    ClickButton(menu->FindWindow(zemID_OPS_METER_ROUTING));
    EXPECT_EQ(1, routing());
    EXPECT_EQ((std::vector<wxString>{"Disabled", "Enabled"}), shown) << "a refused switch shows the state it kept";

    ChangeRights(ZEM_RIGHT_EDIT_SETUPS);
    press = zemID_ROUTING_DISABLE;
    sim.ClearRequests();
    ClickButton(menu->FindWindow(zemID_OPS_METER_ROUTING));
    // Regression: without the right both switches were greyed with no reason;
    // the switch that fits the state stays and its press says what is missing.
    EXPECT_EQ((std::vector<bool>{true, true, true}), enabled);
    EXPECT_EQ("You are not allowed to switch the meter routing: the right \"Edit Setups\" is missing.", LastBox());
    EXPECT_EQ("Enabled", shown.back()) << "the state it kept";
    EXPECT_EQ(1, routing());
    EXPECT_EQ(0, Count("YC"));
}

// Rights were read once, when the windows were built: a right taken away in
// the settings stayed with the open windows.
TEST_F(zemActionRightsEndToEnd, RightsTakenAwayInTheSettings_TheOpenWindowsFollowAndNothingReachesTheUnit)
{
    TickEverything user;
    user.Register();
    zemConnectedDialog* window = StartAndConnect();
    ASSERT_NE(nullptr, window) << LastBox();
    zemConfigDialog* main = app->GetMainWindow();
    auto* menu = dynamic_cast<zemConnectionMenu*>(window->GetRecords()[0]->page);
    ASSERT_NE(nullptr, menu);
    wxWindow* clearData = ToolButton(menu, "Clear Data");
    ASSERT_NE(nullptr, clearData);
    wxWindow* connect = main->FindWindow(zemConfigDialog::ID_CONNECT);
    EXPECT_TRUE(connect->IsEnabled());
    EXPECT_TRUE(clearData->IsEnabled());

    ChangeRights(ZEM_RIGHT_CLEAR_DATA | ZEM_RIGHT_CONNECT);
    main->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    menu->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_FALSE(connect->IsEnabled());
    EXPECT_TRUE(main->FindWindow(zemConfigDialog::ID_EDIT_OFFLINE)->IsEnabled());
    EXPECT_FALSE(clearData->IsEnabled());

    ClickButton(connect);
    EXPECT_EQ(kNoConnect, LastBox());
    EXPECT_EQ(0, answers.connectionListsShown);
    sim.ClearRequests();
    ClickButton(clearData);
    EXPECT_EQ("You are not allowed to clear the unit's data: the right \"Clear Data\" is missing.", LastPluginBox());
    EXPECT_TRUE(user.titles.empty());
    // Without Connect the open unit window reaches the unit no more.
    ClickButton(ColumnButton(menu, "Read Alarms"));
    ClickButton(menu->FindWindow(zemID_OPS_READ_SETUP));
    EXPECT_TRUE(sim.Requests().empty()) << sim.Requests().size() << " requests";
    EXPECT_EQ(1u, window->GetRecords().size());

    ChangeRights(0, ZEM_RIGHT_CLEAR_DATA | ZEM_RIGHT_CONNECT);
    main->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    menu->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_TRUE(connect->IsEnabled());
    EXPECT_TRUE(clearData->IsEnabled());
    ClickButton(clearData);
    EXPECT_EQ((std::vector<wxString>{"Select Data to Clear..."}), user.titles);
    EXPECT_GT(Count("Ac"), 0);
    user.Unregister();
}

// An offline setup uploaded over USB reached the unit without Connect.
TEST_F(zemActionRightsUsbEndToEnd, OfflineUploadOverUsb_NeedsConnect)
{
    const wxString path = dir.File("offline.t36");
    auto* made = new zemFlowComputer();
    ASSERT_TRUE(made->NewOffline(zemVersionNumber(0x00090000)));
    ASSERT_EQ("", zemSaveSetupFile(made, path, true));
    made->Release();
    zemWriteTestUsers(dir.File("users.lst"), "admin", ZEM_ROLE_SUPER_USER & ~ZEM_RIGHT_CONNECT);
    ASSERT_TRUE(app->StartUp());
    wxTheApp->ProcessIdle();
    answers.unitManager = app->GetUnitManager();
    types = zemUnitManager::GetUnitTypes();
    zemConfigDialog::SetUnitTypesForTests(&types);
    app->GetMainWindow()->LoadSetupFile(path);
    zemUndockedFrame* frame = nullptr;
    for (wxWindow* top : wxTopLevelWindows)
        if (auto* undocked = dynamic_cast<zemUndockedFrame*>(top))
            if (!wxPendingDelete.Member(undocked) && undocked->GetUnit() && undocked->GetUnit()->IsOffline())
                frame = undocked;
    ASSERT_NE(nullptr, frame) << LastBox();
    Settle();

    const std::vector<uint8_t> before = setup->StoredImage();
    sim.ClearRequests();
    answers.messageAnswer = wxID_YES; // the log reset warning of an offline upload
    Tool(frame, zemSetupTabWnd::ID_TOOL_UPLOAD);
    EXPECT_EQ((std::vector<wxString>{kNoConnect}), answers.messagesShown);
    EXPECT_EQ(0, answers.connectionListsShown);
    EXPECT_EQ(before, setup->StoredImage());
    EXPECT_TRUE(sim.Requests().empty());

    ChangeRights(0, ZEM_RIGHT_CONNECT);
    Tool(frame, zemSetupTabWnd::ID_TOOL_UPLOAD);
    answers.messageAnswer = wxID_OK;
    EXPECT_EQ(1, answers.connectionListsShown);
    EXPECT_NE(before, setup->StoredImage()) << LastBox();
    frame->Destroy();
    Settle();
}

// Each action was judged on the right and the switches of the moment it was
// offered: a right taken away while the user chose the R/W buffers to clear
// still cleared them, and Config Security stored its levels by the switches
// of the last setup read. Now every action asks when it runs, after its last
// wait, and reads the switches on the channel that does the work.
TEST_F(zemActionRightsEndToEnd, EveryActionAsksWhenItRunsNotWhenItWasOffered)
{
    zemSimRecords::StoreAll(sim, *setup, 1); // the buffer is write-protected
    TickEverything chooser;
    chooser.Register();
    zemConnectedDialog* window = StartAndConnect();
    ASSERT_NE(nullptr, window) << LastBox();
    auto* menu = dynamic_cast<zemConnectionMenu*>(window->GetRecords()[0]->page);
    ASSERT_NE(nullptr, menu);
    Press(menu, zemID_OPS_READ_SETUP);
    zemSetupTabWnd* setupWnd = SetupWindow(window);
    ASSERT_NE(nullptr, setupWnd) << LastBox();
    auto* book = static_cast<wxNotebook*>(setupWnd->FindWindow(zemSetupTabWnd::ID_NOTEBOOK));
    ASSERT_NE(nullptr, book);
    Settle();

    // Each action: opened, `between` run while it is open (the chooser, the
    // dialog, the page), then carried out; and what it would have changed.
    struct Action
    {
        const char* name;
        unsigned int right;
        std::function<void(const std::function<void()>& between)> run;
        std::function<int()> changed; // > 0: something reached the unit or the setup
    };
    auto counts = [this](std::vector<std::string> codes) {
        return [this, codes] {
            int n = 0;
            for (const std::string& code : codes)
                n += Count(code);
            return n;
        };
    };
    auto level = [setupWnd]() -> uint32_t {
        zemSetupBlock* block = setupWnd->GetUnit()->GetSetupData()->FindBlock(zemMakeTag("SECU"));
        return block ? static_cast<zemWindowsSecuityBlock*>(block)->GetPageAccess(84) : 0;
    };
    const Action actions[] = {
        {"Clear R/W Buffers", ZEM_RIGHT_CLEAR_DATA,
         [&](const std::function<void()>& between) {
             chooser.whileChoosing = between;
             ClickButton(ColumnButton(menu, "Clear R/W Buffers"));
             chooser.whileChoosing = nullptr;
         },
         counts({"KC"})},
        {"Clear Data", ZEM_RIGHT_CLEAR_DATA,
         [&](const std::function<void()>& between) {
             chooser.whileChoosing = between;
             ClickButton(ToolButton(menu, "Clear Data"));
             chooser.whileChoosing = nullptr;
         },
         counts({"Ac", "AC", "EC", "EX", "Lc"})},
        {"Meter Routing", ZEM_RIGHT_EDIT_SETUPS,
         [&](const std::function<void()>& between) {
             zemDialogAnswer<zemMeterRoutingDialog> user([&](zemMeterRoutingDialog& d) {
                 between();
                 ClickButton(d.FindWindow(zemID_ROUTING_ENABLE));
                 return int(wxID_OK);
             });
             ClickButton(menu->FindWindow(zemID_OPS_METER_ROUTING));
         },
         counts({"YC"})},
        {"Config Security", ZEM_RIGHT_EDIT_CONFIG_SECURITY,
         [&](const std::function<void()>& between) {
             // The page is offered while the switches of the last setup read
             // are clear: a tool reads the setup again first.
             ASSERT_TRUE(RunUnitTool(menu, "Read Audit Log"));
             sim.ClearRequests();
             ASSERT_TRUE(ClickTab(book, "General"));
             Settle();
             zemPageClassInfo* record = zemSetupSweep::RecordAt(setupWnd, {"Config Security"});
             ASSERT_NE(nullptr, record);
             setupWnd->SelectPage(record);
             Settle();
             auto* page = static_cast<zemWindowsSecurityPage*>(zemSetupSweep::ShownChild(setupWnd, "General"));
             ASSERT_NE(nullptr, page);
             for (size_t row = 0; row < page->GetRows().size(); ++row)
                 if (page->GetRows()[row].pageId == 84)
                     page->SelectLevel(row, 1);
             between();
             ASSERT_TRUE(ClickTab(book, "Hardware")); // leaving the page stores it
             Settle();
         },
         [&] { return int(level()); }},
    };
    struct Change
    {
        const char* what;
        bool right;       // the action's right is taken away, else the switches set
        uint8_t switches; // as they are set
    };
    const Change changes[] = {
        {"the right taken away", true, 0}, {"one switch set", false, kPartial}, {"both switches set", false, kFull}};
    // What each refuses with, by action and change; empty: the action runs.
    const std::map<std::string, std::vector<wxString>> refusals = {
        {"Clear R/W Buffers",
         {kNoClearData,
          "Flow computer is partially secure. Write protected R/W buffers cannot be cleared.\n3 : Batches",
          "Flow computer is in full security mode. Nothing can be cleared!"}},
        {"Clear Data",
         {"You are not allowed to clear the unit's data: the right \"Clear Data\" is missing.", "",
          "Flow computer is in full security mode. Nothing can be cleared!"}},
        {"Meter Routing",
         {"You are not allowed to switch the meter routing: the right \"Edit Setups\" is missing.", "",
          "Unit is fully secure. Meter routing cannot be switched."}},
        {"Config Security",
         {"You are not allowed to change the configuration security: the right \"Edit Configuration Security\" is "
          "missing.",
          "Flow computer is fully or partially secure, the configuration security cannot be changed.",
          "Flow computer is fully or partially secure, the configuration security cannot be changed."}},
    };
    for (const Action& action : actions)
        for (size_t c = 0; c < 3; ++c)
        {
            const Change& change = changes[c];
            const wxString& refusal = refusals.at(action.name)[c];
            if (refusal.empty())
                continue; // the switch leaves the action
            SCOPED_TRACE(std::string(action.name) + ", " + change.what);
            SetSwitches(0);
            sim.ClearRequests();
            const size_t hostBoxes = Texts().size(), pluginBoxes = answers.messagesShown.size();
            action.run([&] {
                if (change.right)
                    ChangeRights(action.right);
                else
                    SetSwitches(change.switches);
            });
            const std::vector<wxString> host = Texts();
            std::vector<wxString> shown(host.begin() + long(hostBoxes), host.end());
            shown.insert(shown.end(), answers.messagesShown.begin() + long(pluginBoxes), answers.messagesShown.end());
            EXPECT_EQ(std::vector<wxString>{refusal}, shown) << "told once, why";
            EXPECT_EQ(0, action.changed()) << "nothing reached the unit";
            if (change.right)
                ChangeRights(0, action.right);
        }
    SetSwitches(0);
    chooser.Unregister();
}

// Regression: an Upload was refused with "Unit is fully secure. Configuration
// update disabled." after the unit's switches had been cleared, again and
// again until some tool read the setup: it also judged the switch byte kept
// from the last setup read. Every action judged on the switches, with the
// switches changed between a setup read and the action: the action goes by
// the switches its own channel reads, and the unit then holds what that read.
TEST_F(zemActionRightsEndToEnd, SwitchesChangedBetweenTwoActions_EachGoesByWhatItsChannelReads)
{
    zemSimRecords::StoreAll(sim, *setup);
    TickEverything chooser;
    chooser.Register();
    zemConnectedDialog* window = nullptr;
    zemConnectionMenu* menu = nullptr;
    zemFlowComputer* unit = nullptr;
    ASSERT_NO_FATAL_FAILURE(ConnectAndReadSetup(window, menu, unit));
    ClickButton(ColumnButton(menu, "Read R/W Buffers"));
    Settle();
    zemRWBufferView* buffer = nullptr;
    for (zemTabPageRecord* record : window->GetRecords())
        if (auto* view = dynamic_cast<zemRWBufferView*>(record->page))
            buffer = view;
    ASSERT_NE(nullptr, buffer) << LastBox();
    int edits = 0;

    const SwitchedAction actions[] = {
        {"Upload",
         [&] {
             auto* rw = static_cast<zemBuffersBlock*>(unit->GetSetupData()->FindBlock(zemMakeTag("RWBF")));
             ASSERT_NE(nullptr, rw);
             rw->SetBufferName(wxString::Format("Batches %d", ++edits));
             ASSERT_TRUE(window->SelectSetupPage());
             Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
         },
         {"Mw"},
         "Unit is fully secure. Configuration update disabled."},
        {"Write R/W Buffer",
         [&] {
             ASSERT_TRUE(buffer->SetCellFromText(0, 0, wxString::Format("%d", 40 + ++edits)));
             wxCommandEvent write(wxEVT_TOOL, zemID_RW_WRITE);
             buffer->WriteToUnit(write);
         },
         {"KP"},
         "Unit is fully secure. R/W buffer update disabled."},
        {"Clear R/W Buffers",
         [&] { ClickButton(ColumnButton(menu, "Clear R/W Buffers")); },
         {"KC"},
         "Flow computer is in full security mode. Nothing can be cleared!"},
        {"Clear Data",
         [&] { EXPECT_TRUE(RunUnitTool(menu, "Clear Data")); },
         {"Ac", "AC", "EC", "EX", "Lc"},
         "Flow computer is in full security mode. Nothing can be cleared!"},
        {"Meter Routing",
         [&] {
             zemDialogAnswer<zemMeterRoutingDialog> user([&](zemMeterRoutingDialog& d) {
                 d.UpdateWindowUI(wxUPDATE_UI_RECURSE);
                 ClickButton(d.FindWindow(d.GetStateLabel()->GetLabel() == "Enabled" ? zemID_ROUTING_DISABLE
                                                                                     : zemID_ROUTING_ENABLE));
                 return int(wxID_OK);
             });
             ClickButton(menu->FindWindow(zemID_OPS_METER_ROUTING));
         },
         {"YC"},
         "Unit is fully secure. Meter routing cannot be switched."},
    };
    answers.messageAnswer = wxID_YES;
    EachGoesByWhatItsChannelReads(unit, actions);
    answers.messageAnswer = wxID_OK;
    SetSwitches(0);
    chooser.Unregister();
}

// Calibration runs over USB only, so the table above cannot reach it: the
// same row over the fake libusb. Opening the dialog enters calibration mode
// (its audit entry changes the unit); a unit locked after the setup read
// refuses it, one cleared runs it.
TEST_F(zemActionRightsUsbEndToEnd, SwitchesChangedBetweenTwoActions_CalibrationGoesByWhatItsChannelReads)
{
    zemWriteTestUsers(dir.File("users.lst"), "admin", 0xFFFF); // with the calibration right
    ASSERT_TRUE(app->StartUp());
    wxTheApp->ProcessIdle();
    answers.unitManager = app->GetUnitManager();
    zemConnectedDialog* window = ConnectToSimUnitOverUsb(service);
    ASSERT_NE(nullptr, window) << LastBox();
    auto* menu = dynamic_cast<zemConnectionMenu*>(window->GetRecords()[0]->page);
    ASSERT_NE(nullptr, menu);
    Press(menu, zemID_OPS_READ_SETUP);
    Settle();
    zemSetupTabWnd* shown = zemSetupWindowDriver::SetupWindow(window);
    ASSERT_NE(nullptr, shown) << LastBox();
    auto* unit = static_cast<zemFlowComputer*>(shown->GetUnit());
    int opened = 0;
    zemDialogAnswer<wxDialog> engineer([&](wxDialog& dialog) {
        if (dialog.GetTitle() != "Calibration")
            return int(wxID_NONE);
        ++opened;
        return int(wxID_CANCEL); // closes it at once: calibration mode is left
    });
    const SwitchedAction actions[] = {
        {"Calibrate",
         [&] { EXPECT_TRUE(RunUnitTool(menu, "Calibrate Inputs && Outputs")); },
         {"AP"},
         "Flow computer is fully or partially secure, calibration not allowed."},
    };
    EachGoesByWhatItsChannelReads(unit, actions);
    EXPECT_EQ(1, opened) << "the cleared unit's dialog only";
    SetSwitches(0);
}
