/*
 * Drives the connection menu inside a real connected window, with a simulated unit behind it. A
 * test sets up the unit, calls Open and presses buttons by their label. It then looks at the tabs,
 * the message boxes, the requests that reached the simulator and the counters for channels and
 * unit releases. The counters matter as much as the texts: they show that a channel is released on
 * failures too, and that the unit is released once. Windows go away at idle time, so tests that
 * close the window call ProcessIdle before counting.
 */
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/notebook.h>
#include <wx/toolbar.h>

#include "common/html/zemHtmlStaticText.h"
#include "common/logs/CLog.h"
#include "views/zemConnectionMenu.h"
#include "views/zemRecordViewMakers.h"
#include "views/zemTabFrameDialog.h"
#include "zemSimSystemInfoBuilder.h"
#include "zemViewsFixture.h"

namespace
{
// Adds the window and its menu page to the common views fixture. The tests that need certain
// capabilities or tools set them on the unit before calling Open.
class zemConnectionMenuTest : public zemViewsTest
{
protected:
    void Open()
    {
        window =
            new zemConnectedDialog(zemHoldUnit(unit), nullptr, wxID_ANY, "Sim FC", wxDefaultPosition, wxSize(680, 670));
        window->Show();
        // The menu is the page of the first record. The cast gives null if another kind of page is
        // there.
        menu = dynamic_cast<zemConnectionMenu*>(window->GetRecords().at(0)->page);
        ASSERT_NE(nullptr, menu);
    }
    void TearDown() override
    {
        // The makers are set for the whole program and may hold lambdas that refer to locals of a
        // finished test, so they are reset before the next test.
        zemSetRecordViewMakers(zemRecordViewMakers());
        // A released unit means that the window has already gone, after a close or a log off.
        // Destroying it again would use a dangling pointer.
        if (window && counts.unitReleases == 0)
            window->Destroy();
        zemViewsTest::TearDown();
    }
    // Finds the first button with this label, or null. The column holds null for a line, and
    // dynamic_cast of null gives null, so lines are passed over.
    wxButton* Button(const wxString& label)
    {
        for (wxWindow* entry : menu->GetColumn())
            if (auto* button = dynamic_cast<wxButton*>(entry))
                if (button->GetLabel() == label)
                    return button;
        return nullptr;
    }
    // Sends the click straight to the button's handler, without mouse or focus. The handler has
    // finished when this returns, including any message box it raised.
    void Press(const wxString& label)
    {
        wxButton* button = Button(label);
        ASSERT_NE(nullptr, button) << label;
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }
    std::vector<wxString> Titles() const
    {
        std::vector<wxString> titles;
        for (const zemTabPageRecord* record : window->GetRecords())
            titles.push_back(record->title);
        return titles;
    }

    zemConnectedDialog* window = nullptr;
    zemConnectionMenu* menu = nullptr;
};
} // namespace

TEST_F(zemConnectionMenuTest, Page_ShowsTheUnitAndTheColumnForItsCapabilities)
{
    // The lowest bit is clear, so "Read Events" is missing from the column below.
    unit->capabilities = 0x7E;
    unit->tools = {"T1", "-", "T2"};
    Open();
    EXPECT_EQ((std::vector<wxString>{"Connection Menu"}), Titles());
    EXPECT_EQ(zemTAB_NO_CLOSE | zemTAB_NO_UNDOCK, window->GetRecords()[0]->flags);
    // Help, then the frame's separator; no Undock, no Close Tab.
    EXPECT_EQ((std::vector<int>{zemID_TOOL_HELP, SEP}), ToolIds(window->GetTools()));

    std::vector<wxString> column;
    // A null entry is a line. The gaps between the buttons are not entries of the column.
    for (wxWindow* entry : menu->GetColumn())
        column.push_back(entry ? static_cast<wxButton*>(entry)->GetLabel() : wxString("---"));
    EXPECT_EQ((std::vector<wxString>{"Read Setup", "---", "Read Alarms", "Read Alarm List", "Read Alarm Details",
                                     "Read Log Data", "Read R/W Buffers", "Clear R/W Buffers", "T1", "---", "T2",
                                     "Read Unit Information", "Meter Routing", "---", "Log off and close"}),
              column);
    // The separator has an entry too, without a button, so the entries keep the same indexes as
    // unit->tools.
    ASSERT_EQ(3u, menu->GetToolEntries().size());
    EXPECT_EQ(Button("T2"), menu->GetToolEntries()[2]->GetButton());
    EXPECT_EQ(nullptr, menu->GetToolEntries()[1]->GetButton());

    std::vector<wxString> texts;
    // A std::function, because the lambda has to call itself. It takes a child's own text before
    // going into its children, which gives the labels in the order they were added.
    std::function<void(wxWindow*)> collect = [&](wxWindow* window) {
        for (wxWindow* child : window->GetChildren())
        {
            if (auto* text = dynamic_cast<zemHtmlStaticText*>(child))
                texts.push_back(text->GetLabel());
            collect(child);
        }
    };
    collect(menu);
    EXPECT_EQ(
        (std::vector<wxString>{"<B>Type:</B>", "Flow computer", "<B>Version:</B>", "0.9.0.2", "<B>Name:</B>", "Sim FC",
                               "<B>Machine Type:</B>", "Unknown", "<B>Serial Number:</B>", "0012-3456"}),
        texts);
}

TEST_F(zemConnectionMenuTest, CloseButton_WithTheMenuAloneAsksAndReleasesTheUnitOnce)
{
    Open();
    boxes.SetAnswer(wxYES);
    EXPECT_TRUE(window->Close());
    // wxWidgets deletes a closed top-level window at idle time, so the release of the unit cannot
    // be counted before this.
    wxTheApp->ProcessIdle();
    EXPECT_EQ((std::vector<wxString>{"Are you sure you wish to close this view?"}), Texts());
    EXPECT_EQ(1, counts.unitReleases);
    EXPECT_EQ(0, counts.channelsMade);
}

TEST_F(zemConnectionMenuTest, ReadSetup_OpensOneSetupTabAndReadsAgainOnlyAfterItClosed)
{
    int made = 0;
    // Captures by reference, so menu is read when the button is pressed. At this point it is still
    // null, as Open has not run.
    unit->setupMaker = [&](int mode, wxWindow* parent) -> zemTabPageWnd* {
        EXPECT_EQ(0, mode);
        EXPECT_EQ(menu, parent);
        ++made;
        return new zemTabPageWnd(unit, parent);
    };
    Open();
    Press("Read Setup");
    EXPECT_EQ((std::vector<wxString>{"Connection Menu", "Setup"}), Titles());
    EXPECT_EQ(zemTAB_SETUP | zemTAB_NO_UNDOCK, window->GetActiveRecord()->flags);
    EXPECT_EQ(window->GetActiveRecord()->page, unit->setupWindow);
    // No Undock tool, because the record carries zemTAB_NO_UNDOCK. Close Tab is there, unlike on
    // the menu page.
    EXPECT_EQ((std::vector<int>{SEP, zemID_TOOL_CLOSE_TAB}), ToolIds(window->GetTools()));

    // With the menu selected and the setup tab open, the close button does nothing.
    wxBookCtrlEvent first(wxEVT_NOTEBOOK_PAGE_CHANGED, zemID_TAB_NOTEBOOK, 0, 1);
    first.SetEventObject(window->GetNotebook());
    window->GetEventHandler()->ProcessEvent(first);
    // Close returns false when the window refuses, and the empty box list shows that it refused
    // without asking.
    EXPECT_FALSE(window->Close());
    EXPECT_TRUE(boxes.Boxes().empty());

    Press("Read Setup"); // brings the tab to the front only
    EXPECT_EQ(1, unit->setupReads);
    EXPECT_EQ(1, made);
    EXPECT_EQ(window->GetRecords()[1], window->GetActiveRecord());

    wxCommandEvent closeTab(wxEVT_TOOL, zemID_TOOL_CLOSE_TAB);
    window->GetEventHandler()->ProcessEvent(closeTab);
    // The unit's pointer has to be cleared with the tab. Otherwise the next press would try to
    // bring a deleted page to the front.
    EXPECT_EQ(nullptr, unit->setupWindow) << "the unit forgets a setup window that went";
    Press("Read Setup");
    EXPECT_EQ(2, unit->setupReads);
    EXPECT_EQ(2, made);
    EXPECT_EQ(2u, window->GetRecords().size());
}

TEST_F(zemConnectionMenuTest, ClearRWBuffers_ReportsWhatWasNotCleared)
{
    unit->capabilities = zemCAP_CLEAR_RW_BUFFERS;
    unit->bufferNames.Add("Batch");
    unit->bufferNames.Add("Totals");
    unit->bufferNames.Add("Flow");
    unit->bufferNames.Add("Spare");
    // The low byte of a number is what goes out: 0x101 is sent as 0x01.
    unit->bufferNumbers = {0x101, 2, 3, 4};
    // Positions in the name list, not buffer numbers. "Spare" at 3 is not chosen, so it must not
    // appear in a request or a message.
    unit->chosen = {0, 1, 2};
    const wxString title = wxTheApp->GetAppDisplayName(); // boxes without a caption of their own
    struct Case
    {
        bool failSecond, channel, serverUp;
        wxString text, caption;
        std::vector<std::vector<uint8_t>> sent;
        // Counts attempts to open, so it is 1 with the server down as well.
        int opened;
    } const cases[] = {
        {true,
         true,
         true,
         "Error, Failed to clear the following items:\nTotals\nFlow\n",
         title,
         {{'K', 'C', 0x01}, {'K', 'C', 0x02}},
         1},
        {false,
         true,
         true,
         "RW Buffers cleared successfully.",
         title,
         {{'K', 'C', 0x01}, {'K', 'C', 0x02}, {'K', 'C', 0x03}},
         1},
        {false, false, true, "Error connecting to the unit!", "Comms error", {}, 0},
        {false, true, false, "Error opening the communications to the unit!", "Comms error", {}, 1},
    };
    Open();
    // The cases share one window and one server. The server is stopped and not started again, so
    // the case without it has to stay last.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text.ToStdString());
        sim.ClearRequests();
        sim.ClearFaults();
        // Makes the clear of "Totals" fail. "Flow" is then not tried, as the two requests show,
        // but it is reported as not cleared along with "Totals".
        if (c.failSecond)
            sim.InjectFault({"KC", zemSimUnit::FaultKind::ErrorByte, 1, 1, 1});
        unit->info->giveChannel = c.channel;
        if (!c.serverUp)
            server.Stop();
        // Counters and boxes run on from case to case, so the checks use the difference to this
        // state.
        const zemViewsCounts before = counts;
        const size_t shown = boxes.Boxes().size();
        Press("Clear R/W Buffers");
        ASSERT_EQ(shown + 1, boxes.Boxes().size());
        EXPECT_EQ(c.text, boxes.Boxes().back().message);
        EXPECT_EQ(c.caption, boxes.Boxes().back().caption);
        EXPECT_EQ(c.sent, Requests("KC"));
        EXPECT_EQ(c.channel ? 1 : 0, counts.channelsMade - before.channelsMade);
        EXPECT_EQ(c.opened, counts.channelOpens - before.channelOpens);
        // A channel is closed only if its opening succeeded, but it is released whenever one was
        // made.
        EXPECT_EQ(c.opened && c.serverUp ? 1 : 0, counts.channelCloses - before.channelCloses);
        EXPECT_EQ(c.channel ? 1 : 0, counts.channelReleases - before.channelReleases);
    }
}

// The right was asked before the choice only, and each buffer's protection
// judged on switches read on a channel of their own before the clearing one.
// Now both are judged after the choice, the switches as the clearing channel
// reads them before its first clear.
TEST_F(zemConnectionMenuTest, ClearRWBuffers_JudgesTheRightAndEachBuffersLevelOnTheClearingChannel)
{
    unit->capabilities = zemCAP_CLEAR_RW_BUFFERS;
    for (const char* name : {"1 : Batch", "2 : Totals", "3 : Flow"})
        unit->bufferNames.Add(name);
    // Here the numbers start at 0, so "1 : Batch" is buffer 0.
    unit->bufferNumbers = {0, 1, 2};
    unit->chosen = {0, 1, 2};
    // Keyed by buffer number: "2 : Totals" has level 5 and "3 : Flow" level 1. Batch has none, so
    // it is not named among the protected ones. Still it is not cleared either: one protected
    // buffer in the choice stops the whole clearing.
    unit->writeLevels = {{1, 5}, {2, 1}};
    const wxString kept = "Flow computer is partially secure. Write protected R/W buffers cannot be cleared.";
    struct Case
    {
        const char* what;
        unsigned int rightsWhileChoosing;
        uint8_t switchesWhileChoosing;
        wxString text;
        size_t cleared;
        int channels; // opened for the clearing
    } const cases[] = {
        {"the right taken away", ZEM_ROLE_SUPER_USER & ~ZEM_RIGHT_CLEAR_DATA, 0x00,
         "You are not allowed to clear R/W buffers: the right \"Clear Data\" is missing.", 0, 0},
        {"one switch set", ZEM_ROLE_SUPER_USER, 0x04, kept + "\n2 : Totals\n3 : Flow", 0, 1},
        {"the other switch set", ZEM_ROLE_SUPER_USER, 0x08, kept + "\n2 : Totals\n3 : Flow", 0, 1},
        {"both switches set", ZEM_ROLE_SUPER_USER, 0x0C,
         "Flow computer is in full security mode. Nothing can be cleared!", 0, 1},
        {"bits that are no switches", ZEM_ROLE_SUPER_USER, 0x03, "RW Buffers cleared successfully.", 3, 1},
    };
    Open();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Full rights and open switches at the moment of the press, so the choice is reached in
        // each case and the refusal can come only from what changes during it.
        host.rights = ZEM_ROLE_SUPER_USER;
        {
            // The state is shared with the running simulator, so it is changed under its lock.
            std::lock_guard<std::recursive_mutex> lock(sim.Lock());
            sim.GetState().securitySwitches = 0;
        }
        // Changes rights and switches while the choice is open. A check made before the choice
        // would still see the full rights and zero switches and let the clearing through.
        unit->whileChoosing = [&] {
            host.rights = c.rightsWhileChoosing;
            std::lock_guard<std::recursive_mutex> lock(sim.Lock());
            sim.GetState().securitySwitches = c.switchesWhileChoosing;
        };
        sim.ClearRequests();
        const zemViewsCounts before = counts;
        const size_t shown = boxes.Boxes().size();
        Press("Clear R/W Buffers");
        ASSERT_EQ(shown + 1, boxes.Boxes().size());
        EXPECT_EQ(c.text, boxes.Boxes().back().message);
        EXPECT_EQ(c.cleared, Requests("KC").size());
        EXPECT_EQ(c.channels, counts.channelOpens - before.channelOpens);
        // One read of the switches, on the channel that clears, before its first clear.
        EXPECT_EQ(size_t(c.channels), Requests("WG").size());
        const std::vector<std::vector<uint8_t>> all = sim.Requests();
        // Looked at only after a clear. In the case without the right no request was sent, and
        // at(0) would throw.
        if (c.cleared)
            EXPECT_EQ('W', all.at(0).at(0)) << "the switches first";
    }
    // The lambda refers to the loop's variables, which are gone by now.
    unit->whileChoosing = nullptr;
}

TEST_F(zemConnectionMenuTest, LogOff_ClosesTheWindowAndReleasesTheUnitOnceWithoutOpeningAChannel)
{
    zemUnitUsingPage* view = nullptr;
    unit->tools = {"Probe"};
    // Keeps the page in view, so the test can tell that the tool really made one.
    unit->toolPage = [&](wxWindow* parent) -> zemTabPageWnd* { return view = new zemUnitUsingPage(unit, parent); };
    Open();
    Press("Probe");
    ASSERT_NE(nullptr, view);
    EXPECT_EQ((std::vector<wxString>{"Connection Menu", "Probe"}), Titles());
    Press("Log off and close");
    // The click is still being handled by a button inside the window, so deleting the window at
    // once would pull it away from under its own handler.
    EXPECT_EQ(0, counts.unitReleases) << "the window goes after the handler";
    wxTheApp->ProcessIdle();
    EXPECT_EQ(1, counts.unitReleases);
    EXPECT_TRUE(boxes.Boxes().empty()) << "no page is asked";
    // The one channel belongs to the page of the tool. It was not opened, yet it is closed and
    // released once as the page goes, and no request is sent.
    EXPECT_EQ(1, counts.channelsMade);
    EXPECT_EQ(0, counts.channelOpens);
    EXPECT_EQ(1, counts.channelCloses);
    EXPECT_EQ(1, counts.channelReleases);
    EXPECT_TRUE(sim.Requests().empty());
}

TEST_F(zemConnectionMenuTest, SaveSystemInfo_WritesTheUnitsTreeOrSaysWhatFailed)
{
    zemSimSystemInfoBuilder records;
    // The two bytes of temp are a signed number with the high byte first: 0xFFF6 is 65526, and
    // less 65536 that is -10. In the file the hex form is widened to 32 bits, 0xFFFFFFF6.
    records.U32("build", 42).Add("temp", 7, {0xFF, 0xF6});
    {
        std::lock_guard<std::recursive_mutex> lock(sim.Lock());
        sim.GetState().systemInfo = records.Bytes();
    }
    zemTempDir dir;
    Open();
    menu->SaveSystemInfoTo(dir.File("info.txt"));
    EXPECT_EQ((std::vector<wxString>{"System information saved!"}), Texts());
    const std::string expected = "type = Flow computer\r\nversion = 0.9.0.2\r\nname = Sim FC\r\nmachinetype = "
                                 "Unknown\r\nserialnumber = 0012-3456\r\nsystem_info = \r\n{\r\n"
                                 "\tbuild =       42 (0x0000002A)\r\n\ttemp =  -10 (0xFFFFFFF6)\r\n}\r\n";
    // Compared as bytes, so that the "\r\n" line ends are checked too.
    EXPECT_EQ(std::vector<unsigned char>(expected.begin(), expected.end()), zemReadBytes(dir.File("info.txt")));
    EXPECT_EQ(1, counts.channelCloses);
    EXPECT_EQ(1, counts.channelReleases);

    // Regression: a file that could not be written was reported as saved.
    ASSERT_TRUE(wxFileName::Mkdir(dir.File("taken")));
    {
        // Keeps wxWidgets from reporting the failed creation itself. The menu's own box is still
        // shown and checked below.
        wxLogNull quiet;
        menu->SaveSystemInfoTo(dir.File("taken"));
    }
    EXPECT_EQ("Error creating file!", Texts().back());
    // One box for each of the two calls: the failure is not followed by "saved".
    EXPECT_EQ(2u, Texts().size());

    sim.InjectFault({"IS", zemSimUnit::FaultKind::ErrorByte, 1, 1});
    menu->SaveSystemInfoTo(dir.File("other.txt"));
    EXPECT_EQ("Error reading system information!", Texts().back());
    // The unit is read before the file is created, so a failed read leaves no empty file behind.
    EXPECT_FALSE(wxFileName::FileExists(dir.File("other.txt")));
    // Three calls and three releases: the channel is given back after a failed write and a failed
    // read as well.
    EXPECT_EQ(3, counts.channelReleases);
}

TEST_F(zemConnectionMenuTest, ReadViews_AddOnlyViewsThatRead)
{
    unit->capabilities = zemCAP_EVENTS | zemCAP_ALARMS;
    Open();
    // No maker has been set yet, so the button says that the view is not available and adds no
    // tab.
    Press("Read Events");
    EXPECT_EQ((std::vector<wxString>{"This view is not available in this version."}), Texts());

    bool reads = true;
    int destroyed = 0;
    zemRecordViewMakers makers;
    makers.events = makers.alarms = [&](zemUnit* of, wxWindow* parent) -> zemTabPageWnd* {
        EXPECT_EQ(unit, of);
        EXPECT_EQ(menu, parent);
        struct View : zemUnitUsingPage
        {
            using zemUnitUsingPage::zemUnitUsingPage;
            // A local struct cannot use the variables of the function around it, so it gets a
            // pointer to the flag. The maker sets it before handing out the view, and so before
            // the menu calls Reload.
            bool* reads;
            bool Reload() override { return *reads; }
        };
        auto* view = new View(of, parent, &destroyed);
        view->reads = &reads;
        return view;
    };
    // Set after Open and still used, because the makers are looked up when a button is pressed.
    zemSetRecordViewMakers(makers);
    Press("Read Events");
    Press("Read Events"); // every press makes a new view
    reads = false;
    Press("Read Alarms");
    // The two views that read stay as separate tabs with the same title. The alarms view that
    // failed has left no tab.
    EXPECT_EQ((std::vector<wxString>{"Connection Menu", "Events", "Events"}), Titles());
    EXPECT_EQ(1, destroyed) << "a view that did not read is not kept";
}

TEST_F(zemConnectionMenuTest, ReadAlarmDetails_ShowsOnlyLogsOfMoreThanOneRow)
{
    unit->capabilities = zemCAP_ALARM_DETAILS;
    int logsGone = 0;
    auto logOf = [&](unsigned rows) {
        // Counts its own deletion, which is how the test sees that no log is leaked.
        struct Counted : CLog
        {
            int* gone;
            explicit Counted(int* counter) : CLog(0), gone(counter) {}
            ~Counted() override { ++*gone; }
        };
        auto* log = new Counted(&logsGone);
        for (unsigned r = 0; r < rows; ++r)
            log->AddRow(CLogRow::Create(wxDateTime::Now(), r));
        return static_cast<zemLog*>(log);
    };
    std::vector<zemLog*> given;
    zemRecordViewMakers makers;
    makers.logDataOf = [&](zemUnit*, wxWindow* parent, zemLog* log) -> zemTabPageWnd* {
        given.push_back(log);
        // Stands in for a view that keeps the log: whoever gets it has to release it. The logs
        // without a view have to be released by the menu.
        log->Release(); // the view owns it
        return new zemTabPageWnd(unit, parent);
    };
    zemSetRecordViewMakers(makers);
    Open();

    // A log of one row has nothing to show over time, so neither of these gets a tab and the
    // message comes instead.
    unit->alarmDetails = [&]() { return std::vector<zemLog*>{logOf(0), logOf(1)}; };
    Press("Read Alarm Details");
    EXPECT_EQ((std::vector<wxString>{"Connection Menu"}), Titles());
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ("No alarm details are currently stored.", boxes.Boxes()[0].message);
    EXPECT_EQ("None available", boxes.Boxes()[0].caption);
    // Both logs were turned down, and both are gone after the press.
    EXPECT_EQ(2, logsGone);

    unit->alarmDetails = [&]() { return std::vector<zemLog*>{logOf(1), logOf(2), logOf(3)}; };
    Press("Read Alarm Details");
    EXPECT_EQ((std::vector<wxString>{"Connection Menu", "Details 2", "Details 3"}), Titles());
    EXPECT_EQ(2u, given.size());
    // Two logs from the first press and three from the second. The one-row log never reached the
    // maker, so the menu let go of it.
    EXPECT_EQ(5, logsGone);
    // Still the box from the first press: two logs could be shown, so the skipped one is not
    // mentioned.
    EXPECT_EQ(1u, boxes.Boxes().size());
}
