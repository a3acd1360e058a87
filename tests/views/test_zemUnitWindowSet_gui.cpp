// The real program with the real plug-in: the main window connects to the
// simulated unit over TCP and the unit window takes the unit over.
#include <sys/stat.h>

#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include "common/widgets/zemWindowPlace.h"
#include <wx/app.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/filefn.h>
#include <wx/listbox.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include "common/plugin/zemUnitInterfaces.h"
#include "common/plugin/zemUnitType.h"
#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "comms/zemNetworkComms.h"
#include "comms/zemUnitManager.h"
#include "host/zemAdmin.h"
#include "host/zemConfigDialog.h"
#include "host/zemLogOnDialog.h"
#include "views/zemAlarmViews.h"
#include "views/zemConnectionMenu.h"
#include "views/zemLogDataGrid.h"
#include "views/zemLogDataView.h"
#include "views/zemMeterRoutingDialog.h"
#include "views/zemRWBufferView.h"
#include "views/zemSDCardDialog.h"
#include "views/zemTabFrameDialog.h"
#include "views/zemUnitWindowSet.h"
#include "zemCardFixture.h"
#include "zemCardOptionsAnswers.h"
#include "zemChoiceAnswer.h"
#include "zemProgramFixture.h"
#include "zemRecordViewFixture.h"
#include "zemSimRecords.h"
#include "zemSimSetup.h"
#include "zemSimTcpServer.h"
#include "zemSimUnit.h"
#include "zemTestProgram.h"
#include "zemTestSupport.h"
#include "zemViewsFixture.h"
#include "zemZipFixture.h"

using zemUnitWindowSetEndToEnd = zemProgramEndToEnd;

using CardAnswers = zemCardOptionsAnswers;

// Follows one connection from the plug-in's unit type to the unit window, its operations, the
// setup tabs and the log off. The steps build on each other: Texts() keeps growing, so its later
// checks count the boxes of the whole run.
TEST_F(zemUnitWindowSetEndToEnd, Connect_ShowsTheUnitWindowWithItsOperationsPage)
{
    ASSERT_TRUE(app->StartUp());
    wxTheApp->ProcessIdle(); // the splash screen goes, as in the program's first idle time
    zemConfigDialog* main = app->GetMainWindow();
    ASSERT_NE(nullptr, main);
    zemUnitType* type = nullptr;
    // The plug-in's type is picked by class name, so other registered types do not matter. With no
    // match the pointer stays null and the assertion below stops the test before it is used.
    for (zemUnitType* candidate : zemUnitManager::GetUnitTypes())
        if (candidate->GetClassName() == "zemFlowComputer")
            type = candidate;
    ASSERT_NE(nullptr, type) << "the plug-in registers its unit type";
    zemUnitCreator* creator = type->FindCreator(zemVersionNumber(0x00090000), false);
    ASSERT_NE(nullptr, creator);
    wxIPV4address address;
    address.Hostname("127.0.0.1");
    // The name given here comes back twice: at the start of the unit window's title and as "name =
    // Sim FC" in the saved text.
    zemNetworkComms channel(address, "Sim FC", server.Port());
    zemUnitInfo* chosen = creator->CreateUnitInfo(nullptr, type, &channel, zemVersionNumber(0x00090000), 0);
    ASSERT_NE(nullptr, chosen);

    main->OpenConnectedUnit(chosen, wxRect(0, 0, 1280, 1024));
    zemConnectedDialog* window = UnitWindow();
    // The failure text shows the first recorded box, if there is one. The empty() test has to come
    // first, because indexing an empty vector is undefined.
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
    // The column can hold null entries, which are skipped. The others are cast to wxButton without
    // a check, so this loop relies on the column holding nothing but buttons and nulls.
    for (wxWindow* entry : menu->GetColumn())
        if (entry)
            labels.push_back(static_cast<wxButton*>(entry)->GetLabel());
    // This has to be an assertion that stops the test, since front(), back() and labels[1] below
    // are undefined on a list that is too short.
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
    // The size is asserted before the first bytes are cut out, because a shorter file would put
    // the end iterator past the vector's end. What follows these three lines in the file is not
    // compared.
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
    // At most five titles are collected, so further root tabs do not fail the test, while a
    // missing or reordered one among the first five does.
    for (size_t i = 0; i < tabs->GetPageCount() && i < 5; ++i)
        titles.push_back(tabs->GetPageText(i));
    EXPECT_EQ((std::vector<wxString>{"Summary", "Hardware", "Logging", "Custom Calculations", "General"}), titles);
    EXPECT_EQ(0, tabs->GetSelection());
    const std::vector<int> tools = ToolIds(window->GetTools());
    // Each id is looked up on its own, so this checks that the tools are present and leaves their
    // order open.
    for (int id : {5003, 6002, 5010, 5013, 6001, 6000, 5009})
        EXPECT_NE(tools.end(), std::find(tools.begin(), tools.end(), id)) << id;

    // The Hardware tab holds the folder of the plug-in's hardware pages.
    tabs->SetSelection(1);
    wxYield();
    // The search starts from the Hardware page and not from the window, because ids are not unique
    // here: 6000 is also one of the tool ids checked above.
    auto* hart = dynamic_cast<wxToggleButton*>(tabs->GetPage(1)->FindWindow(6000));
    ASSERT_NE(nullptr, hart);
    EXPECT_EQ("Hart Loops", hart->GetLabel());
    EXPECT_TRUE(hart->GetValue());
    auto* web = dynamic_cast<wxToggleButton*>(tabs->GetPage(1)->FindWindow(6008));
    ASSERT_NE(nullptr, web);
    EXPECT_EQ("Web Server", web->GetLabel());

    Press(menu, zemID_OPS_LOG_OFF);
    // A closed top-level window is deleted in idle time, so one idle pass is run before asking
    // whether the unit window is gone.
    wxTheApp->ProcessIdle();
    EXPECT_EQ(nullptr, UnitWindow());
    // Still the one box from saving the system information: neither Read Setup nor the log off
    // added another.
    EXPECT_EQ(1u, Texts().size());
}

// Runs the card road from the main window's button to the start of the read. The dialogs on the
// way are answered by the helper objects, which must therefore exist before the press, and what
// they recorded is checked afterwards.
TEST_F(zemUnitWindowSetEndToEnd, ReadSDCard_GoesPastTheOptionsToTheUnitOfTheCardsVersion)
{
    zemCardReaders readers(dir);
    readers.AddMissing("sdb");
    // The image carries the version bytes 00 09 00 00, which the row in the card list shows as
    // FW:0.9.x.x. The reader added as missing must not give a row of its own.
    const wxString card = readers.Add("sdc", zemCardReaders::Image({0x00, 0x09, 0x00, 0x00}));
    zemProcessIdentity root; // the card road needs administrator rights
    zemSetIdentityForTests(&root);
    zemChoiceAnswer types; // should several unit types be registered
    CardAnswers cards;
    zemConfigDialog* main = StartWithUnitTypes();
    ASSERT_NE(nullptr, main);
    Press(main, zemConfigDialog::ID_READ_SD);
    // The identity is a pointer to a local object, so it is taken back right after the press,
    // before the object goes out of scope and before an assertion could leave the test early.
    zemSetIdentityForTests(nullptr);
    zemConfigDialog::SetUnitTypesForTests(nullptr);

    EXPECT_EQ((std::vector<wxString>{card + " ..T36 SD Card.. FW:0.9.x.x  Size:(0MB)"}), cards.cardRows);
    // The expected place is worked out from the size the dialog really had, so the check holds for
    // any font or theme that changes that size.
    const wxPoint centred =
        zemConfigDialog::CentreOnMouseDisplay(cards.cardDialogPlace.width, cards.cardDialogPlace.height);
    EXPECT_EQ(centred, cards.cardDialogPlace.GetPosition());
    // The plug-in made a unit for the card's version and read from the
    // opened drive: a card of 4,096 bytes holds no header.
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ((std::vector<wxString>{"Reading SD Card..."}), cards.progressTitles);
    EXPECT_TRUE(cards.pluginBoxes.empty());
}

TEST_F(zemUnitWindowSetEndToEnd, ReadSDCard_AFailedReadIsToldOverTheOptionsWhichStayOpen)
{
    zemConnectedDialog* unitWindow = StartAndConnect(); // another unit's window is open
    ASSERT_NE(nullptr, unitWindow);
    zemConfigDialog* main = app->GetMainWindow();
    // A backup of a firmware no creator of the plug-in takes.
    zemWriteZip(dir.File("newer.T36_SDBK"), {{"FW_VERSION", std::string("\x00\x00\x00\x01\x00", 5)}});
    // The chooser answers with the backup's path without showing a dialog. It captures the fixture
    // by reference, so it is replaced by an empty one further down, before the test ends.
    zemSDCardDialog::SetFileChooser([&](wxWindow*, const wxString&, const wxString&, long, wxString& path) {
        path = dir.File("newer.T36_SDBK");
        return true;
    });
    zemProcessIdentity root; // the card road needs administrator rights
    zemSetIdentityForTests(&root);
    // A local copy of the registered types is handed over by pointer. It has to outlive the press,
    // and the pointer is reset to null afterwards.
    const std::vector<zemUnitType*> registered = zemUnitManager::GetUnitTypes();
    zemConfigDialog::SetUnitTypesForTests(&registered);
    CardAnswers cards;
    std::vector<wxString> inline_;
    // Picks the backup source and then the file, as a user would. It refers to inline_ and must
    // run before the end of the test, which holds because the press below drives the dialog.
    cards.prepare = [&](zemSDCardDialog& options) {
        options.GetSourceChoice()->SetSelection(1);
        // SetSelection changes the choice without sending an event, so the event is sent by hand;
        // otherwise the dialog would not learn that its source changed.
        wxCommandEvent changed(wxEVT_CHOICE, zemSDCardDialog::ID_SOURCE);
        changed.SetEventObject(options.GetSourceChoice());
        options.GetEventHandler()->ProcessEvent(changed);
        CardAnswers::Click(options, zemSDCardDialog::ID_BACKUP_FILE);
        // The label is read at once, while the dialog still exists, and kept for the check after
        // the press.
        inline_.push_back(options.GetInfoLabel(0)->GetLabel());
    };
    // An empty handler takes the recorder's place just for this press, and the recorder that was
    // set before is handed back and restored right after. The box and its owner are then found in
    // what the card answers recorded.
    zemMessageHandler recorder = zemSetMessageHandler(zemMessageHandler()); // the host's real boxes
    Press(main, zemConfigDialog::ID_READ_SD);
    zemSetMessageHandler(recorder);
    zemSetIdentityForTests(nullptr);
    zemConfigDialog::SetUnitTypesForTests(nullptr);
    zemSDCardDialog::SetFileChooser({});

    EXPECT_EQ((std::vector<wxString>{"V1.0.0.0 - Reference data NOT found."}), inline_);
    // Regression: the box stood over the other unit's window and the options
    // closed with every choice.
    EXPECT_EQ((std::vector<wxString>{"Error Unsupported VELTRANOX T36 SD Card version: 1.0.0.0"}), cards.pluginBoxes);
    EXPECT_EQ((std::vector<wxString>{"Read SD Card Data Options"}), cards.boxOwners);
    EXPECT_NE(wxID_OK, cards.okResult) << "the options stay open";
    for (wxWindow* window : wxTopLevelWindows)
        EXPECT_NE("SD card data", window->GetLabel()) << "no data window opens";
}

// Two reads add two tabs behind the connection menu, so record 0 is the menu, 1 the alarms and 2
// the hourly log. The records have to be stored in the simulator before the connection reads from
// it.
TEST_F(zemUnitWindowSetEndToEnd, ReadAlarmsAndLogData_ShowTheUnitsRowsInTabs)
{
    zemSimRecords::StoreAll(sim, *setup);
    zemConnectedDialog* window = StartAndConnect();
    ASSERT_NE(nullptr, window) << (Texts().empty() ? "" : Texts()[0].utf8_string());
    auto* menu = dynamic_cast<zemConnectionMenu*>(window->GetRecords()[0]->page);
    ASSERT_NE(nullptr, menu);

    // Connecting may have recorded owners too. They are dropped so that the loop below judges the
    // progress windows of these two reads.
    answers.progressOwners.clear();
    PressLabel(menu, "Read Alarms");
    PressLabel(menu, "Read Log Data");
    ASSERT_EQ(3u, window->GetRecords().size()) << (Texts().empty() ? "" : Texts().back().utf8_string());
    EXPECT_TRUE(Texts().empty()) << Texts()[0];
    // Regression: with the focus nowhere, the reads' progress windows hung
    // under the main window, which came to the front of the unit window.
    ASSERT_FALSE(answers.progressOwners.empty());
    for (wxWindow* owner : answers.progressOwners)
        EXPECT_EQ(window, owner);

    EXPECT_EQ("Alarms", window->GetRecords()[1]->title);
    auto* alarms = dynamic_cast<zemAlarmView*>(window->GetRecords()[1]->page);
    ASSERT_NE(nullptr, alarms);
    EXPECT_EQ((std::vector<wxString>{"42", "43"}), zemListColumn(alarms, 0)) << "the active alarm on top";
    EXPECT_EQ((std::vector<wxString>{"Accountable", "Warning"}), zemListColumn(alarms, 3));

    EXPECT_EQ("Hourly", window->GetRecords()[2]->title);
    auto* data = dynamic_cast<zemLogDataView*>(window->GetRecords()[2]->page);
    ASSERT_NE(nullptr, data);
    EXPECT_TRUE(data->IsShown()) << "the newest tab is the active one";
    zemLogDataGrid* grid = data->GetGrid();
    ASSERT_EQ(3, grid->GetNumberCols());
    ASSERT_EQ(2, grid->GetNumberRows());
    EXPECT_EQ("7", grid->GetRowLabelValue(0));
    EXPECT_EQ("8", grid->GetRowLabelValue(1));
    // The expected date is formatted with the data source's own format byte, so the comparison
    // does not depend on one fixed way of writing dates.
    const unsigned char format = data->GetDataSource()->GetDateTimeFormat();
    EXPECT_EQ(zemFormatDateTime(wxDateTime(8, wxDateTime::Mar, 2026, 9, 30), format), grid->GetCellValue(1, 0));
    // Column 0 is the time, compared exactly above. For the two value columns of the same row it
    // is enough that something is shown.
    for (int c = 1; c < 3; ++c)
        EXPECT_FALSE(grid->GetCellValue(1, c).empty()) << c;
    // Regression: closing the unit window destroyed the alarm view's list
    // before the view, whose destructor then used it (the fixture closes it).
}

// Follows cell values both ways: typed into the grid, written to the unit, checked as raw bytes
// there, and read back by a reload that must drop an edit that was not written.
TEST_F(zemUnitWindowSetEndToEnd, ReadRWBuffer_EditTwoCellsWriteAndReadThemAgain)
{
    zemSimRecords::StoreAll(sim, *setup);
    zemConnectedDialog* window = StartAndConnect();
    ASSERT_NE(nullptr, window) << (Texts().empty() ? "" : Texts()[0].utf8_string());
    auto* menu = dynamic_cast<zemConnectionMenu*>(window->GetRecords()[0]->page);
    ASSERT_NE(nullptr, menu);

    PressLabel(menu, "Read R/W Buffers");
    EXPECT_EQ((std::vector<wxString>{"Select buffer..."}), answers.choicesShown);
    ASSERT_EQ(2u, window->GetRecords().size()) << (Texts().empty() ? "" : Texts().back().utf8_string());
    EXPECT_EQ("03: Batches", window->GetRecords()[1]->title);
    auto* view = dynamic_cast<zemRWBufferView*>(window->GetRecords()[1]->page);
    ASSERT_NE(nullptr, view);
    wxGrid* grid = view->GetGrid();
    ASSERT_EQ(3, grid->GetNumberRows());
    ASSERT_EQ(2, grid->GetNumberCols());
    EXPECT_EQ("count\npcs (2 bytes, UINT16)", grid->GetColLabelValue(0));
    EXPECT_EQ("30", grid->GetCellValue(2, 0));
    EXPECT_EQ("-2", grid->GetCellValue(1, 1));
    std::vector<int> tools = ToolIds(window->GetTools());
    // The list is cut to the view's own eleven entries. The minimum matters because resize would
    // otherwise fill a shorter list with zeros and blur the failure.
    tools.resize(std::min<size_t>(tools.size(), 11)); // the unit window's own follow
    EXPECT_EQ((std::vector<int>{5003, SEP, 5010, 5013, SEP, 5123, 6000, SEP, 6001, 6002, 5009}), tools);

    // Two cells typed in, as the grid's editor stores them.
    grid->GetTable()->SetValue(0, 0, "77");
    grid->GetTable()->SetValue(2, 1, "-300000");
    EXPECT_TRUE(view->IsCellChanged(0, 0));
    EXPECT_TRUE(view->IsCellChanged(2, 1));
    // Sends a tool's command straight to the unit window, as its toolbar would, so write and
    // reload take the window's normal event path.
    auto tool = [window](int id) {
        wxCommandEvent event(wxEVT_MENU, id);
        window->GetEventHandler()->ProcessEvent(event);
    };
    tool(zemID_RW_WRITE);
    EXPECT_FALSE(view->AnyCellChanged()) << "the highlight goes once the unit took the rows";
    {
        // The simulator's state is read under its lock, and the braces release it before the next
        // tool talks to the unit again.
        std::lock_guard<std::recursive_mutex> lock(sim.Lock());
        const std::vector<uint8_t>& unit = sim.GetState().rwContents[2];
        // Three rows of a 2-byte and a 4-byte column make 3 x 6 = 18 bytes. Row 2 starts at byte
        // 12, and its second column at 14, which is where -300000 is looked for.
        ASSERT_EQ(18u, unit.size());
        EXPECT_EQ((std::vector<uint8_t>{0, 77}), std::vector<uint8_t>(unit.begin(), unit.begin() + 2));
        EXPECT_EQ((std::vector<uint8_t>{0xFF, 0xFB, 0x6C, 0x20}), std::vector<uint8_t>(unit.begin() + 14, unit.end()))
            << "-300000, big-endian";
    }

    // Another value typed, then Reload: the unit's values, without the edit.
    grid->GetTable()->SetValue(1, 0, "5");
    tool(zemID_TOOL_RELOAD);
    // The two written cells keep their new values because the unit now holds them, while the cell
    // typed as 5 falls back to the unit's 20.
    EXPECT_EQ("77", grid->GetCellValue(0, 0));
    EXPECT_EQ("20", grid->GetCellValue(1, 0));
    EXPECT_EQ("-300000", grid->GetCellValue(2, 1));
    EXPECT_FALSE(view->AnyCellChanged());
    // After the reload no cell counts as changed, so the same write tool that sent rows before now
    // ends in a message.
    tool(zemID_RW_WRITE);
    EXPECT_EQ("RW Buffer Data has not changed, nothing to write.", Texts().back());
}

namespace
{
// Plays the user of the plug-in's multi-select list: presses "Select All"
// (id 6000) and confirms. The plug-in's own message boxes are read here.
class TickEverything : public wxModalDialogHook
{
public:
    std::vector<wxString> titles;
    std::vector<wxString> messages;

protected:
    // Called before a modal dialog is shown. A result other than wxID_NONE becomes the dialog's
    // answer and keeps it from appearing; wxID_NONE lets it run as usual.
    int Enter(wxDialog* dialog) override
    {
        // Message boxes are handled first: their text is noted and they are answered with OK, so
        // none of them waits for a user.
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog))
        {
            messages.push_back(box->GetMessage());
            return wxID_OK;
        }
        // The list is recognised by having both a window with id 6000 and an OK button. A dialog
        // lacking either is left alone.
        wxWindow* selectAll = dialog->FindWindow(6000);
        if (!selectAll || !dialog->FindWindow(wxID_OK))
            return wxID_NONE;
        titles.push_back(dialog->GetTitle());
        wxCommandEvent click(wxEVT_BUTTON, 6000);
        click.SetEventObject(selectAll);
        // The click is handled before OK is returned, so the entries are already ticked when the
        // caller reads the selection.
        selectAll->GetEventHandler()->ProcessEvent(click);
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};
} // namespace

TEST_F(zemUnitWindowSetEndToEnd, ClearData_TheToolTicksInTheMultiSelectListAndClearsTheUnit)
{
    TickEverything user;
    // The hook works from Register to Unregister, so it must be in place before the tool opens its
    // list.
    user.Register();
    zemConnectedDialog* window = StartAndConnect();
    ASSERT_NE(nullptr, window);
    auto* menu = dynamic_cast<zemConnectionMenu*>(window->GetRecords()[0]->page);
    ASSERT_NE(nullptr, menu);
    wxWindow* clear = nullptr;
    for (wxWindow* entry : menu->GetColumn())
        if (entry && static_cast<wxButton*>(entry)->GetLabel() == "Clear Data")
            clear = entry;
    ASSERT_NE(nullptr, clear);

    // Connecting sends requests of its own. The log is emptied here so that the codes counted
    // below come from this one press.
    sim.ClearRequests();
    wxCommandEvent click(wxEVT_BUTTON, clear->GetId());
    click.SetEventObject(clear);
    clear->GetEventHandler()->ProcessEvent(click);
    user.Unregister();

    EXPECT_EQ((std::vector<wxString>{"Select Data to Clear..."}), user.titles);
    EXPECT_EQ((std::vector<wxString>{"Data Cleared Successfully."}), user.messages);
    // Every fixed entry of a setup without logs: audit, alarm, alarm details, power.
    std::vector<std::string> clears;
    for (const auto& request : sim.Requests())
    {
        // The first two bytes of a request are its code. Requests with other codes are passed
        // over, so extra traffic during the clear does not change the count.
        const std::string code(request.begin(), request.begin() + 2);
        if (code == "Ac" || code == "EC" || code == "EX" || code == "AC")
            clears.push_back(code);
    }
    EXPECT_EQ(4u, clears.size());
}

namespace
{
// Finds the first top-level window of the wanted type, or null. A closed frame stays in
// wxTopLevelWindows until idle time deletes it, so frames waiting for deletion are skipped and one
// from an earlier case is not taken for a new one.
template <typename Frame> Frame* OpenFrame()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* frame = dynamic_cast<Frame*>(window))
            if (!wxPendingDelete.Member(frame))
                return frame;
    return nullptr;
}

using zemUnitWindowSetTest = zemViewsTest;
} // namespace

// Tries the three ways the setup page can turn out: not made, made but failing its Reload, and
// made and read. The unit must be released exactly once in each, at once in the first two and with
// the frame in the third.
TEST_F(zemUnitWindowSetTest, OpenOffline_ShowsTheSetupWindowInAFrameThatHoldsTheUnit)
{
    struct Case
    {
        bool made, reads;
    } const cases[] = {{false, false}, {true, false}, {true, true}};
    for (const Case& c : cases)
    {
        // Each case has its own counts and its own unit, so the expected numbers start from zero
        // every time.
        zemViewsCounts mine;
        auto* offline = new zemViewsUnit(mine);
        int destroyed = 0;
        // The maker stands in for the plug-in. Its captures are references to this round's locals,
        // which is enough because they live until the round ends.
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
            // A page that was made but could not read is destroyed again, giving 1; where none was
            // made there is nothing to destroy and the count stays 0.
            EXPECT_EQ(c.made ? 1 : 0, destroyed);
            EXPECT_EQ(1, mine.unitReleases) << "a unit without a window goes at once";
            continue;
        }
        ASSERT_NE(nullptr, frame);
        EXPECT_EQ("Edit Offline", frame->GetTitle());
        EXPECT_EQ(wxSize(800, 650), frame->GetSize());
        EXPECT_TRUE(zemWorkAreaOf(frame).Contains(frame->GetRect()));
        EXPECT_EQ(offline->setupWindow, frame->GetPage());
        EXPECT_EQ((std::vector<int>{zemID_TOOL_RELOAD}), ToolIds(frame->GetTools())) << "no Redock";
        // While the frame is open the unit must stay alive, since the page inside uses it. The
        // release is expected after the close and one idle pass.
        EXPECT_EQ(0, mine.unitReleases);
        frame->Close(true);
        wxTheApp->ProcessIdle();
        EXPECT_EQ(1, destroyed);
        EXPECT_EQ(1, mine.unitReleases);
    }
}

// Regression: opened where the toolkit chose, the frame reached below the
// screen under a main window near its bottom.
TEST_F(zemUnitWindowSetTest, OpenOffline_OverItsOwnerInsideTheWorkArea)
{
    zemViewsCounts mine;
    auto* offline = new zemViewsUnit(mine);
    offline->setupMaker = [&](int, wxWindow* parent) -> zemTabPageWnd* {
        struct Setup : zemUnitUsingPage
        {
            using zemUnitUsingPage::zemUnitUsingPage;
            bool Reload() override { return true; }
        };
        return new Setup(offline, parent);
    };
    wxFrame parent(nullptr, wxID_ANY, "main");
    const wxRect area = zemWorkAreaOf(&parent);
    // Puts the owner into the bottom right corner. In a work area of 1920 by 1040 at the origin it
    // starts at 1619, 839, so a frame of 800 by 650 centred on it would end near 2169, 1264 and
    // has to be moved back inside.
    parent.SetSize(area.GetRight() - 300, area.GetBottom() - 200, 300, 200);
    zemGetUnitWindowSet()->OpenOffline(offline, &parent, "Edit Offline", wxSize(800, 650), false);
    auto* frame = OpenFrame<zemUndockedFrame>();
    ASSERT_NE(nullptr, frame);
    EXPECT_TRUE(area.Contains(frame->GetRect())) << frame->GetRect().GetBottom() << " " << area.GetBottom();
    // The owner's actual rectangle is used here, not the one asked for, because a window manager
    // may have changed it.
    EXPECT_EQ(frame->GetRect(), zemCentredInArea(parent.GetRect(), wxSize(800, 650), area)) << "over its owner";
    frame->Close(true);
    wxTheApp->ProcessIdle();
}

TEST_F(zemUnitWindowSetTest, OpenViews_OneTabPerViewTheFirstActive)
{
    wxFrame parent(nullptr, wxID_ANY, "main");
    std::vector<zemTabPageWnd*> views;
    for (const char* label : {"Audit Log", "Power Log"})
    {
        views.push_back(new zemUnitUsingPage(unit, &parent));
        // The label set on each page is what the frame must show as its tab title.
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
    // Two pages share the one unit, and it must be released a single time when the frame that
    // holds them goes.
    EXPECT_EQ(1, counts.unitReleases);
}

TEST_F(zemUnitWindowSetTest, ConfirmDiscardAll_AsksEachWindowOnceAndStopsAtAKeptOne)
{
    // Regression: the main window's Exit closed unit windows and offline
    // windows with unsent edits, asking none of them.
    struct Asking : zemUnitUsingPage
    {
        Asking(std::vector<std::string>& asked, const char* name, wxWindow* parent)
            : zemUnitUsingPage(nullptr, parent), asked(asked), name(name)
        {
        }
        // Notes the page's name and agrees to the discard unless keep is set. The names land in
        // the test's own vector, held by reference, so it has to outlive the pages.
        bool ConfirmDiscard() override
        {
            asked.push_back(name);
            return !keep;
        }
        std::vector<std::string>& asked;
        std::string name;
        bool keep = false;
    };
    std::vector<std::string> asked;
    auto* window = new zemTabFrameDialog(zemUnitRef(), nullptr, wxID_ANY, "unit");
    auto* tab = new Asking(asked, "tab", window);
    window->AddPage("tab", tab, 0);
    window->AddPage("undocked", new Asking(asked, "undocked", window), 0);
    wxCommandEvent undock(wxEVT_TOOL, zemID_TOOL_UNDOCK);
    window->GetEventHandler()->ProcessEvent(undock);
    zemUndockedFrame* undocked = nullptr;
    // An undocked frame is recognised by the tab frame it came from, so a frame left by something
    // else is not picked up.
    for (wxWindow* top : wxTopLevelWindows)
        if (auto* frame = dynamic_cast<zemUndockedFrame*>(top))
            if (frame->GetTabFrame() == window)
                undocked = frame;
    ASSERT_NE(nullptr, undocked);
    auto* offlinePage = new Asking(asked, "offline", window); // the frame takes it over
    auto* offline =
        new zemUndockedFrame(nullptr, offlinePage, "Edit Offline", zemTAB_SETUP | zemTAB_NO_UNDOCK, nullptr);

    EXPECT_TRUE(zemGetUnitWindowSet()->ConfirmDiscardAll());
    // The names are sorted in a copy because the order in which windows are asked is left open. A
    // page asked twice would still show, as a fourth entry.
    std::vector<std::string> once = asked;
    std::sort(once.begin(), once.end());
    EXPECT_EQ((std::vector<std::string>{"offline", "tab", "undocked"}), once);

    asked.clear();
    offlinePage->keep = true;
    EXPECT_FALSE(zemGetUnitWindowSet()->ConfirmDiscardAll());
    // Since the order is open, the others may or may not have been asked before. What counts is
    // that nobody is asked after the refusal.
    EXPECT_EQ("offline", asked.back()) << "the kept window is the last asked";
    offline->Close(true);
    undocked->Close(true);
    window->Close(true);
    // The idle pass deletes the closed windows while the vector their pages refer to still exists.
    wxTheApp->ProcessIdle();
}
