/*
 * Drives the id list tab against a simulated unit: auto reload, reading values into the tree,
 * building a report and saving it. The fixture tests create the tab under a plain frame and call
 * its methods directly, while hooks answer the modal dialogs and recorders keep the message boxes
 * and progress titles for the checks. Data goes from bytes stored in the simulated unit through
 * Reload into the tree's cells, and from there into the report or the saved file. The last test
 * takes the long way, from program start and log-on through the connection menu to the same kind
 * of tab.
 */
#include "../zemLiveDataFixture.h"

#include <chrono>
#include <deque>

#include <wx/button.h>
#include <wx/filefn.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/modalhook.h>
#include <wx/stopwatch.h>
#include <wx/textdlg.h>
#include <wx/toolbar.h>

#include "common/plugin/zemUnitMenuEntry.h"
#include "common/plugin/zemUnitType.h"
#include "comms/zemUnitManager.h"
#include "host/zemLogOnDialog.h"
#include "report/zemReport.h"
#include "ui/idwidgets/zemIDTree.h"
#include "ui/idwidgets/zemIdListWnd.h"
#include "views/zemConnectionMenu.h"
#include "views/zemTabFrameDialog.h"
#include "zemChoiceAnswer.h"
#include "zemTestPaths.h"
#include "zemTestProgram.h"

namespace
{
// Answers the auto-reload prompts in turn (an empty answer cancels) and
// keeps what each prompt showed.
class IntervalAnswers : public wxModalDialogHook
{
public:
    // Taken from the front, one per prompt. Once none is left, a further prompt is cancelled
    // instead of waiting for a user.
    std::deque<wxString> answers;
    std::vector<wxString> defaults, captions;

    IntervalAnswers() { Register(); }
    ~IntervalAnswers() override { Unregister(); }

protected:
    // The returned id becomes the result of ShowModal without the dialog being displayed;
    // wxID_NONE lets a dialog of another kind run normally.
    int Enter(wxDialog* dialog) override
    {
        auto* entry = dynamic_cast<wxTextEntryDialog*>(dialog);
        if (!entry)
            return wxID_NONE;
        // Read before SetValue below, so this is the text that the tab itself offered.
        defaults.push_back(entry->GetValue());
        captions.push_back(entry->GetTitle());
        if (answers.empty())
            return wxID_CANCEL;
        const wxString answer = answers.front();
        answers.pop_front();
        if (answer.empty())
            return wxID_CANCEL;
        entry->SetValue(answer);
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

class zemIdListWndTest : public zemLiveDataFixture
{
protected:
    void SetUp() override
    {
        ZEM_REQUIRE_GUI();
        zemLiveDataFixture::SetUp();
        frame = new wxFrame(nullptr, wxID_ANY, "values", wxPoint(0, 0), wxSize(800, 600));
    }
    void TearDown() override
    {
        // The tab shows ids of the unit's dictionary: it goes first.
        if (frame)
        {
            // Destroy only queues a top-level window for deletion at idle time, while
            // DestroyChildren deletes the tabs at once. Without it a tab could still point at ids
            // after the base fixture is taken down.
            frame->DestroyChildren();
            frame->Destroy();
        }
        zemLiveDataFixture::TearDown();
    }
    std::vector<wxString> Messages() const
    {
        // The recorder is not emptied here, so the list grows over a test; a caller that loops has
        // to look at the new tail only.
        std::vector<wxString> texts;
        for (const auto& box : boxes.Boxes())
            texts.push_back(box.message);
        return texts;
    }
    wxString Cell(zemIdListWnd& tab, zemIdType* id, int column)
    {
        // An id that the tree does not list fails the test but yields an empty text, so the item
        // is not used while invalid.
        const wxTreeItemId item = tab.GetTree()->FindItem(id);
        EXPECT_TRUE(item.IsOk());
        return item.IsOk() ? tab.GetTree()->GetItemText(item, column) : wxString();
    }
    // The first id of the area and type that the tab's tree shows.
    zemIdType* Shown(zemIdListWnd& tab, const char* area, uint16_t type)
    {
        // Being in the area is not enough, as the tree may leave an id out. The result is null
        // when no id qualifies, so callers check it before use.
        for (zemIdType* id : AreaIds(area))
            if (id->GetType() == type && tab.GetTree()->FindItem(id).IsOk())
                return id;
        return nullptr;
    }
    // The texts of the report's cells, row by row, "|" between cells.
    static std::vector<wxString> Rows(const zemReport& report)
    {
        std::vector<wxString> rows;
        // Emptied at each row begin, so a text between two rows does not reach the result. The
        // cells "id", "7.5" and "" give "id|7.5|".
        wxString row;
        for (int i = 0; i < report.GetElementCount(); ++i)
        {
            const zemReportElement& e = report.GetElement(i);
            if (e.kind == zemRK_RowBegin)
                row.clear();
            else if (e.kind == zemRK_Text)
                row += (row.empty() ? "" : "|") + e.text;
            else if (e.kind == zemRK_RowEnd)
                rows.push_back(row);
        }
        return rows;
    }

    wxFrame* frame = nullptr;
};
} // namespace

TEST_F(zemIdListWndTest, AutoReload_AsksAgainUntilANumberOfAtLeastOneSecond)
{
    // One tab runs through the cases in order, so each case starts from the interval that the one
    // before it left behind.
    auto* tab = new zemIdListWnd(fc.get(), frame, 1);
    IntervalAnswers prompt;
    wxCommandEvent click;

    // The first case is refused for 0, -5 and abc and then accepted for 1: three messages and 1000
    // ms. The number of twenty nines does not fit a 64-bit integer; it is refused once, and the
    // empty queue then cancels the next prompt.
    struct Case
    {
        std::vector<wxString> answers;
        size_t refusals;
        bool running;
        // In milliseconds. A cancelled prompt keeps the old value, so the last two cases still
        // expect the maximum set by the case before them. There, 5000000 seconds would be
        // 5,000,000,000 ms, above the 2,147,483,647 that a 32-bit int can hold.
        int interval;
    } const cases[] = {
        {{"0", "-5", "abc", "1"}, 3, true, 1000},
        {{"+30"}, 0, true, 30000},
        // More seconds than a timer can count in milliseconds are capped.
        {{"5000000"}, 0, true, zemIdListWnd::MAX_RELOAD_SECONDS * 1000},
        {{"99999999999999999999"}, 1, false, zemIdListWnd::MAX_RELOAD_SECONDS * 1000},
        {{""}, 0, false, zemIdListWnd::MAX_RELOAD_SECONDS * 1000},
    };
    EXPECT_FALSE(tab->GetTimer().IsRunning());
    size_t boxesBefore = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.answers.front().utf8_string());
        tab->GetTimer().Start(60000); // each prompt stops a running timer first
        // Replaces the whole queue, so no answer left over from the case before can reach this
        // one.
        prompt.answers.assign(c.answers.begin(), c.answers.end());
        tab->OnAutoRefresh(click);
        const std::vector<wxString> texts = Messages();
        ASSERT_EQ(boxesBefore + c.refusals, texts.size());
        for (size_t i = boxesBefore; i < texts.size(); ++i)
            EXPECT_EQ("Please enter a valid number greater then 1", texts[i]);
        boxesBefore = texts.size();
        EXPECT_EQ(c.running, tab->GetTimer().IsRunning());
        EXPECT_EQ(c.interval, tab->GetInterval());
        if (c.running)
        {
            // Compared only while running: after a cancel the stopped timer may still hold the
            // 60000 set above, which says nothing about the tab's interval.
            EXPECT_EQ(c.interval, tab->GetTimer().GetInterval());
        }
    }
    ASSERT_FALSE(prompt.defaults.empty());
    // The prompts of all cases share one list. Entries 0 and 1 belong to the first case, the
    // second one shown because "0" was refused.
    EXPECT_EQ("10", prompt.defaults[0]) << "the interval after construction";
    EXPECT_EQ("Auto Refresh", prompt.captions[0]);
    EXPECT_EQ("0", prompt.defaults[1]) << "a refused answer is offered again";

    tab->GetTimer().Start(60000);
    tab->OnStopAutoRefresh(click);
    EXPECT_FALSE(tab->GetTimer().IsRunning());
}

// Regression: a unit window closed with force goes at idle time, and the
// auto reload of a tab it held could still read the unit in between.
TEST_F(zemIdListWndTest, AutoReload_StopsWhenTheTabIsToldToGo)
{
    auto* tab = new zemIdListWnd(fc.get(), frame, 1);
    tab->GetTimer().Start(60000);
    // Answering No vetoes the close, so Close returns false and the tab has to stay fully at work.
    boxes.SetAnswer(wxNO);
    EXPECT_FALSE(tab->Close(false));
    EXPECT_TRUE(tab->GetTimer().IsRunning()) << "kept: it goes on";
    boxes.SetAnswer(wxOK);
    // The tab object still exists for the two checks below, so it is this step that stops the
    // timer and not the destructor.
    tab->RunCloseStep();
    EXPECT_FALSE(tab->GetTimer().IsRunning());
    EXPECT_TRUE(tab->HasClosed());
}

TEST_F(zemIdListWndTest, AutoReload_TheTimerReloadsInRealTime)
{
    // Gives the timer's read an area to fetch; the values themselves do not matter here.
    setup.StoreArea(false, 0x300000, std::vector<uint8_t>(Extent("active_data"), 0));
    auto* tab = new zemIdListWnd(fc.get(), frame, 1);
    IntervalAnswers prompt;
    prompt.answers = {"1"};
    wxCommandEvent click;
    tab->OnAutoRefresh(click);
    wxStopWatch watch;
    // Timer events arrive only while Yield runs the event loop. The wait ends with the first
    // progress title or after 5 s, so a timer that does not fire fails the check below instead of
    // hanging the test.
    while (host.titles.empty() && watch.Time() < 5000)
    {
        wxTheApp->Yield(true);
        wxMilliSleep(20);
    }
    EXPECT_EQ((std::vector<wxString>{"Reading Data..."}), host.titles) << "one tick, one read";
    EXPECT_TRUE(tab->GetTimer().IsRunning()) << "restarted after its read";
    // Another tick would start a read while the fixture is being taken down.
    tab->GetTimer().Stop();
}

TEST_F(zemIdListWndTest, Reload_AreaShowsValuesAndUnitsOfItsIds)
{
    auto* tab = new zemIdListWnd(fc.get(), frame, 1);
    zemIdType* number = Shown(*tab, "active_data", ZEM_TYPE_DOUBLE);
    ASSERT_NE(nullptr, number);
    std::vector<uint8_t> bytes(Extent("active_data"), 0);
    // The unit's numbers are stored with the most significant byte first, and the id's offset
    // counts from the start of the area, so the buffer is an image of the whole area.
    PutBeDouble(bytes, number->GetOffset(), 12.5);
    setup.StoreArea(false, 0x300000, bytes);

    ASSERT_EQ(3, tab->GetTree()->GetColumnCount());
    EXPECT_EQ("Value", tab->GetTree()->GetColumnText(1));
    ASSERT_TRUE(tab->Reload()) << host.Dump();
    EXPECT_EQ((std::vector<wxString>{"Reading Data..."}), host.titles);
    EXPECT_EQ(0x2F, host.styles.back());
    // The expected text comes from zemIdFormat, so the check covers the value read and the column
    // it lands in, without fixing the format itself.
    zemIdValue expected;
    expected.SetDouble(12.5);
    EXPECT_EQ(zemIdFormat::FormatValue(*number, &expected), Cell(*tab, number, 1));
    EXPECT_EQ(zemIdFormat::GetUnitText(*number), Cell(*tab, number, 2));
    EXPECT_TRUE(Messages().empty());
}

TEST_F(zemIdListWndTest, Reload_ReportKeepsTheCellsOfAnIdTheUnitDidNotRead)
{
    zemIdType *number = nullptr, *unread = nullptr;
    {
        // These two tabs only serve to find ids that a tree shows. They end with the block, while
        // the ids belong to the unit's dictionary and stay valid for the report tab below.
        zemIdListWnd area(fc.get(), frame, 1), battery(fc.get(), frame, 2);
        number = Shown(area, "active_data", ZEM_TYPE_DOUBLE);
        unread = Shown(battery, "battery_data", ZEM_TYPE_DOUBLE);
    }
    ASSERT_TRUE(number && unread);
    // Keyed by id number and element index. The other id gets no entry, which makes it the one
    // that the unit does not deliver.
    setup.idValues[{number->GetIdNumber(), number->GetElementIndex()}] = {0x40, 0x29, 0, 0, 0, 0, 0, 0}; // 12.5
    // Built from a list of ids instead of an area number, so its value comes from the entry above
    // and no area has to be stored.
    auto* tab = new zemIdListWnd(fc.get(), frame, std::vector<zemIdType*>{number, unread});
    EXPECT_EQ(0, tab->GetKind());
    const wxTreeItemId kept = tab->GetTree()->FindItem(unread);
    ASSERT_TRUE(kept.IsOk()) << "the tree shows the report's ids";
    // Marks the row with texts of its own: if Reload cleared or rewrote the cells of the unread
    // id, the last two checks would notice.
    tab->GetTree()->SetItemText(kept, 1, "earlier");
    tab->GetTree()->SetItemText(kept, 2, "m");

    // One id without a value does not make the whole reload fail.
    ASSERT_TRUE(tab->Reload()) << host.Dump();
    zemIdValue expected;
    expected.SetDouble(12.5);
    EXPECT_EQ(zemIdFormat::FormatValue(*number, &expected), Cell(*tab, number, 1));
    EXPECT_EQ("earlier", Cell(*tab, unread, 1));
    EXPECT_EQ("m", Cell(*tab, unread, 2));
}

TEST_F(zemIdListWndTest, Reload_FailureTellsTheUserAndKeepsAutoReloadRunning)
{
    auto* tab = new zemIdListWnd(fc.get(), frame, 1);
    IntervalAnswers prompt;
    prompt.answers = {"5"};
    wxCommandEvent click;
    tab->OnAutoRefresh(click);
    ASSERT_TRUE(tab->GetTimer().IsRunning());
    // With the server gone the connection cannot be opened, so Reload fails before it has any
    // data.
    server.Stop();
    EXPECT_FALSE(tab->Reload());
    EXPECT_EQ((std::vector<wxString>{"Error opening the communications to the unit!"}), Messages());
    // A failed read does not end the auto reload: the timer runs with the same 5 s, and its next
    // tick tries again.
    EXPECT_TRUE(tab->GetTimer().IsRunning());
    EXPECT_EQ(5000, tab->GetTimer().GetInterval());
    EXPECT_EQ((std::vector<wxString>{"Reading Data..."}), host.titles) << "the opening runs under the progress window";
}

// The tab opened its channel on the window's thread before the read: a unit
// that never answered the connection held the window until the deadline.
TEST_F(zemIdListWndTest, Reload_AnOpeningThatNeverAnswersIsCancelledWithinASecond)
{
    // A host name instead of an address sends the opening through a name lookup, which the test
    // can hold up at will.
    zemNetworkComms named(wxString(zemSimNameLookup::kHost), "Sim", server.Port());
    fc->SetUnitInfo(creator.CreateUnitInfo(nullptr, nullptr, &named, zemVersionNumber(0x00090000), 0));
    auto* tab = new zemIdListWnd(fc.get(), frame, 1);
    // The hang and the cancel condition are both set before Reload, which does not return to the
    // test until the opening is over or cancelled.
    zemSimNameLookup::Hang(true);
    host.cancelWhen = zemSimNameLookup::WhenHangingNext();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(tab->Reload());
    // Allows the second of the test's name plus 200 ms of tolerance.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1200));
    EXPECT_EQ((std::vector<wxString>{"Reading Data..."}), host.titles);
    EXPECT_TRUE(Messages().empty()) << "a cancel is no failure to tell";
    EXPECT_FALSE(host.cancelWhenMissed) << "the lookup held the opening";
    // Both settings outlast the first Reload. They are undone here, or the second one would hang
    // or be cancelled again.
    zemSimNameLookup::Hang(false);
    host.cancelWhen = nullptr;
    EXPECT_TRUE(tab->Reload()) << "the same tab reads once the unit answers: " << host.Dump();
}

TEST_F(zemIdListWndTest, BuildReport_WholeTreeOrTheSelectedGroup)
{
    auto* tab = new zemIdListWnd(fc.get(), frame, 1);
    zemIDTree* tree = tab->GetTree();
    // Answers the choice dialog by row number and records what was asked: 1 takes the second
    // choice, -1 cancels.
    zemChoiceAnswer choice;

    // Nothing selected: the whole tree, without asking.
    zemReport* all = tab->BuildReport();
    ASSERT_NE(nullptr, all);
    EXPECT_TRUE(choice.asked.empty());
    const std::vector<wxString> allRows = Rows(*all);

    // A leaf selected: "Print Selected" gives its group without the
    // group's own heading.
    wxTreeItemIdValue cookie;
    const wxTreeItemId group = tree->GetFirstChild(tree->GetRootItem(), cookie);
    ASSERT_TRUE(group.IsOk());
    // Follows the first child down to a row without children. There may be several levels in
    // between, so the leaf's direct parent is fetched below instead of using the top group.
    wxTreeItemId leaf = group;
    while (tree->HasChildren(leaf))
    {
        wxTreeItemIdValue inner;
        leaf = tree->GetFirstChild(leaf, inner);
    }
    const wxTreeItemId leafGroup = tree->GetItemParent(leaf);
    // No reload has run, so the value is put in by hand. The Units cell stays empty and shows up
    // as the closing bar of the expected row.
    tree->SetItemText(leaf, 1, "7.5");
    tree->SelectItem(leaf);
    choice.row = 1;
    zemReport* selected = tab->BuildReport();
    ASSERT_NE(nullptr, selected);
    ASSERT_EQ(1u, choice.asked.size());
    EXPECT_EQ("Select data to print...", choice.asked[0].caption);
    EXPECT_EQ((std::vector<wxString>{"Print All", "Print Selected"}),
              std::vector<wxString>(choice.asked[0].choices.begin(), choice.asked[0].choices.end()));
    const std::vector<wxString> rows = Rows(*selected);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(tree->GetItemText(leaf, 0) + "|7.5|", rows[0]) << "ID, Value and an empty Units cell";
    // The recursive count takes in nested rows but not the group itself, so equal numbers mean one
    // row per descendant and no heading.
    EXPECT_EQ(tree->GetChildrenCount(leafGroup, true), rows.size());
    EXPECT_LT(rows.size(), allRows.size());

    // The leaf is still selected, so the question comes up again and its cancel is what
    // BuildReport has to pass on as null.
    choice.row = -1;
    EXPECT_EQ(nullptr, tab->BuildReport()) << "Cancel builds nothing";
}

TEST_F(zemIdListWndTest, SaveAs_AsksWithTheSaveTextsAndWritesTheChosenPart)
{
    struct SavingTab : zemIdListWnd
    {
        using zemIdListWnd::zemIdListWnd;
        wxString path;
        // Takes the place of the file dialog: SaveAs gets the path that the test has set.
        wxString ChooseSavePath() override { return path; }
    };
    auto* tab = new SavingTab(fc.get(), frame, 1);
    zemIDTree* tree = tab->GetTree();
    wxTreeItemIdValue cookie;
    wxTreeItemId leaf = tree->GetFirstChild(tree->GetRootItem(), cookie);
    while (tree->HasChildren(leaf))
    {
        wxTreeItemIdValue inner;
        leaf = tree->GetFirstChild(leaf, inner);
    }
    tree->SetItemText(leaf, 1, "98.25");
    tree->SelectItem(leaf);
    zemTempDir dir;
    tab->path = dir.File("values.txt");
    zemChoiceAnswer choice;
    // Row 1 is "Save Selected", so the file has to hold the value put into the selected leaf.
    choice.row = 1;
    wxCommandEvent click;
    tab->SaveAs(click);
    ASSERT_EQ(1u, choice.asked.size());
    EXPECT_EQ("Select data to save...", choice.asked[0].caption);
    EXPECT_EQ((std::vector<wxString>{"Save All", "Save Selected"}),
              std::vector<wxString>(choice.asked[0].choices.begin(), choice.asked[0].choices.end()));
    const std::vector<unsigned char> bytes = zemReadBytes(tab->path);
    const wxString text = wxString::FromUTF8(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    EXPECT_TRUE(text.Contains("98.25")) << text.utf8_string();
    EXPECT_TRUE(Messages().empty());
}

// ---- end to end: the real program and plug-in against the simulated unit

namespace
{
// A null bar gives an empty list, so a window without tools fails the checks on the ids instead of
// crashing.
std::vector<int> ToolIds(wxToolBar* bar)
{
    std::vector<int> ids;
    for (size_t i = 0; bar && i < bar->GetToolsCount(); ++i)
        ids.push_back(bar->GetToolByPos(int(i))->GetId());
    return ids;
}

// Logs on as a service user, who may read whole data areas.
class ServiceUser : public wxModalDialogHook
{
protected:
    // Fills in the fields and returns wxID_OK without the dialog appearing, so the caller reads
    // them as if a user had typed and confirmed. The name has to match the one that the test
    // writes to its users file.
    int Enter(wxDialog* dialog) override
    {
        auto* logOn = dynamic_cast<zemLogOnDialog*>(dialog);
        if (!logOn)
            return wxID_NONE; // progress windows run as they are
        // ChangeValue, unlike SetValue, sends no text event.
        logOn->NameField()->ChangeValue("service");
        logOn->PasswordField()->ChangeValue("secret");
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

// A destroyed top-level window stays listed until idle time deletes it, hence the look into
// wxPendingDelete. The result is null when no unit window is open.
zemConnectedDialog* UnitWindow()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* unitWindow = dynamic_cast<zemConnectedDialog*>(window))
            if (!wxPendingDelete.Member(unitWindow))
                return unitWindow;
    return nullptr;
}
} // namespace

TEST(zemIdListWndEndToEnd, ReadDataReports_ShowsTheUnitsActiveValues)
{
    ZEM_REQUIRE_GUI();
    zemQuickClock clock;
    zemTempDir dir;
    // The program below is started on this directory, so loading the plug-in from disk is part of
    // the test.
    ASSERT_TRUE(wxCopyFile(zemTestPluginDir() + "/zemConfig-varQ-FC.so", dir.Path() + "/zemConfig-varQ-FC.so"));
    zemSimUnit sim;
    sim.SetBusyPolls(2);
    zemSimSetup setup(sim);
    setup.StoreImage(zemSimSetup::EmptyImage());
    // Every number of the active area holds 4321.5; the dictionary is the
    // plug-in's own, built here a second time.
    {
        // The object is given back through Release and not by delete, hence the deleter. It is
        // needed only until the area's bytes are stored.
        std::unique_ptr<zemFlowComputer, void (*)(zemFlowComputer*)> ids(new zemFlowComputer(),
                                                                         [](zemFlowComputer* u) { u->Release(); });
        std::vector<zemIdType*> area =
            ids->GetIdManager()->GetIdLists().CollectIds(zemIdFilter{0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0}, "active_data");
        // Grows to the furthest end of any id, whatever their order: a double at offset 16 needs
        // 24 bytes. Ids of other types keep the zeros that the buffer starts with.
        uint32_t size = 0;
        for (zemIdType* id : area)
            size = std::max(size, id->GetOffset() + zemIdTypeSize(id->GetType()));
        std::vector<uint8_t> bytes(size, 0);
        for (zemIdType* id : area)
            if (id->GetType() == ZEM_TYPE_DOUBLE)
                PutBeDouble(bytes, id->GetOffset(), 4321.5);
        setup.StoreArea(false, 0x300000, bytes);
    }
    zemSimTcpServer server(sim);
    ASSERT_TRUE(server.Start());

    // Declared outside the block and emptied after it, so messages are still recorded while the
    // program shuts down.
    std::unique_ptr<zemMessageRecorder> boxes;
    ServiceUser user;
    // In place before the log-on can come up, and removed only after the program has ended.
    user.Register();
    {
        zemTestProgram program(dir);
        // Written before StartUp, so the user that the hook enters is known by the time of the
        // log-on.
        zemWriteTestUsers(dir.File("users.lst"), "service", 0xFFFF);
        boxes.reset(new zemMessageRecorder);
        zemConfigApp* app = program.Get();
        ASSERT_TRUE(app->StartUp());
        wxTheApp->ProcessIdle();
        // Still null after the loop if the program has not registered the plug-in's type.
        zemUnitType* type = nullptr;
        for (zemUnitType* candidate : zemUnitManager::GetUnitTypes())
            if (candidate->GetClassName() == "zemFlowComputer")
                type = candidate;
        ASSERT_NE(nullptr, type);
        zemUnitCreator* creator = type->FindCreator(zemVersionNumber(0x00090000), false);
        wxIPV4address address;
        address.Hostname("127.0.0.1");
        zemNetworkComms channel(address, "Sim FC", server.Port());
        zemUnitInfo* chosen = creator->CreateUnitInfo(nullptr, type, &channel, zemVersionNumber(0x00090000), 0);
        app->GetMainWindow()->OpenConnectedUnit(chosen, wxRect(0, 0, 1280, 1024));
        zemConnectedDialog* window = UnitWindow();
        ASSERT_NE(nullptr, window);
        // Record 0 is the connection menu. New tabs are appended, so the data tab becomes record 1
        // and the setup window opened later makes three.
        auto* menu = dynamic_cast<zemConnectionMenu*>(window->GetRecords()[0]->page);
        ASSERT_NE(nullptr, menu);

        wxButton* button = nullptr;
        // The cast gives null for an entry without a wxButton, so the assert below covers a
        // missing entry and a missing button alike.
        for (zemUnitMenuEntry* entry : menu->GetToolEntries())
            if (entry->GetLabel() == "Read Data Reports")
                button = dynamic_cast<wxButton*>(entry->GetButton());
        ASSERT_NE(nullptr, button);
        zemChoiceAnswer choice; // "All Active data"
        // ProcessEvent runs the handler before it returns, so the checks below can follow directly
        // without running an event loop.
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);

        std::vector<wxString> texts;
        for (const auto& box : boxes->Boxes())
            texts.push_back(box.message);
        EXPECT_TRUE(texts.empty()) << (texts.empty() ? "" : texts[0].utf8_string());
        ASSERT_EQ(1u, choice.asked.size());
        ASSERT_FALSE(choice.asked[0].choices.empty());
        EXPECT_EQ("All Active data", choice.asked[0].choices[0]);
        ASSERT_EQ(2u, window->GetRecords().size());
        EXPECT_EQ("Read Data Reports", window->GetRecords()[1]->title);

        // The tab lists the area's ids with the values the unit holds.
        zemReport* report = window->GetRecords()[1]->page->BuildReport();
        ASSERT_NE(nullptr, report);
        // Each matching cell adds one. Contains leaves room for what the format may add, as in
        // 4321.500.
        int shown = 0;
        for (int i = 0; i < report->GetElementCount(); ++i)
            shown += report->GetElement(i).kind == zemRK_Text && report->GetElement(i).text.Contains("4321.5");
        EXPECT_GT(shown, 10);
        const std::vector<int> tools = ToolIds(window->GetTools());
        // Only the presence of these tools counts; their order and further tools are left open.
        for (int id : {5003, 5010, 5013, 5123, 6000, 6001, 5009})
            EXPECT_NE(tools.end(), std::find(tools.begin(), tools.end(), id)) << id;

        // The setup window's ID Info opens the id search window over every id.
        wxWindow* readSetup = menu->FindWindow(zemID_OPS_READ_SETUP);
        ASSERT_NE(nullptr, readSetup);
        wxCommandEvent read(wxEVT_BUTTON, zemID_OPS_READ_SETUP);
        read.SetEventObject(readSetup);
        readSetup->GetEventHandler()->ProcessEvent(read);
        ASSERT_EQ(3u, window->GetRecords().size());
        wxCommandEvent idInfo(wxEVT_TOOL, 6002);
        window->GetEventHandler()->ProcessEvent(idInfo);
        // The search window is a frame of its own and no record of the unit window, so it is
        // looked up by title among all top-level windows.
        wxFrame* search = nullptr;
        for (wxWindow* top : wxTopLevelWindows)
            if (auto* frame = dynamic_cast<wxFrame*>(top))
                if (frame->GetTitle() == "ID Information")
                    search = frame;
        ASSERT_NE(nullptr, search);
        auto* grid = dynamic_cast<wxGrid*>(search->FindWindow(7999));
        ASSERT_NE(nullptr, grid);
        EXPECT_GE(grid->GetNumberRows(), 6101);
        EXPECT_EQ("Unique Name", grid->GetColLabelValue(2));
        // As it is no tab of the unit window, the test closes it itself before the program ends.
        search->Destroy();
    }
    user.Unregister();
    boxes.reset();
    // Stopped after the program is gone, which may use its connection until then.
    server.Stop();
}
