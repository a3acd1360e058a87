// The real program with the real plug-in against the simulated unit: sheets
// of a setup file made for another firmware are generated again while the
// main window loads it and reach the unit over USB; on the sheet page the
// emulation is configured, its log filled and its program shown.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>
#include <wx/calctrl.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "common/plugin/zemUserRights.h"
#include "common/threads/zemProgressWindow.h"
#include "customcalc/sheet/zemCustomCalcEmuConfig.h"
#include "customcalc/sheet/zemCustomCalcErrorsDlg.h"
#include "customcalc/sheet/zemCustomCalcSetupPage.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdType.h"
#include "setup/zemLogBlock.h"
#include "setup/zemSetupData.h"
#include "ui/setupwindow/zemSetupWindow.h"
#include "unit/zemFlowComputer.h"
#include "views/zemTabFrameDialog.h"
#include "zemCalcSheetCells.h"
#include "zemCalcSheetEndToEnd.h"
#include "zemLuacCheck.h"
#include "zemOnScreen.h"
#include "zemProgramFixture.h"
#include "zemSetupWindowDriver.h"
#include "zemSheetEndToEndFixture.h"
#include "zemSheetPageDriver.h"

namespace
{
using namespace zemSetupWindowDriver;
using namespace zemSheetPageDriver;
constexpr uint32_t TAG_LOGS = zemMakeTag("LOGS");
// The first test writes these rights into its user file; the other tests pass them to OpenSheets.
constexpr unsigned int kRights = ZEM_RIGHT_CUSTOM_CALCULATIONS | ZEM_RIGHT_EDIT_SETUPS | ZEM_RIGHT_CONNECT |
                                 ZEM_RIGHT_EDIT_OFFLINE | ZEM_RIGHT_LOAD_SETUPS;

// Answers the file dialog with a path and records each progress run: its
// title and message lines. A run still open after a while (it stays open
// on an error) is closed, so that the test ends.
class zemProgressRuns : public wxModalDialogHook
{
public:
    struct Run
    {
        wxString title;
        wxString messages;
    };
    // Registration lasts as long as the object, so a test must create it before the click that
    // opens a dialog and keep it until the last one has closed.
    zemProgressRuns() { Register(); }
    ~zemProgressRuns() override { Unregister(); }

    // Set this before each click on the load button; Enter reads it when the file dialog is about
    // to open.
    wxString path;
    std::vector<Run> runs;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* files = dynamic_cast<wxFileDialog*>(dialog))
        {
            files->SetPath(path);
            // GTK's chooser takes the path in a few turns of its loop.
            for (int i = 0; i < 50 && files->GetPath().empty(); ++i)
            {
                // At most 50 turns of 10 ms, so about half a second of waiting if the path never
                // arrives.
                wxYield();
                wxMilliSleep(10);
            }
            // A result other than wxID_NONE is taken as the dialog's answer and the dialog is not
            // shown; the caller then reads the path set above.
            return wxID_OK;
        }
        if (auto* progress = dynamic_cast<zemProgressWindow*>(dialog))
        {
            m_open = progress;
            m_guard.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
                // Exit clears the pointer, so a timer event handled after the window has gone does
                // nothing.
                if (!m_open)
                    return;
                wxCloseEvent close(wxEVT_CLOSE_WINDOW, m_open->GetId());
                close.SetEventObject(m_open);
                m_open->ProcessWindowEvent(close);
            });
            // Fires once after 20 seconds unless Exit stops it first.
            m_guard.StartOnce(20000);
        }
        // wxID_NONE lets the dialog run as usual. Progress windows need this, since their work and
        // messages are what the test looks at.
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override
    {
        if (auto* progress = dynamic_cast<zemProgressWindow*>(dialog))
        {
            m_guard.Stop();
            m_open = nullptr;
            // Title and messages are copied here while the window still exists. Runs are stored in
            // the order they end.
            runs.push_back({progress->GetTitle(), progress->MessagesText()});
        }
    }

private:
    // A timer made without an owner sends its events to itself, which is why Enter binds the
    // handler on the timer.
    wxTimer m_guard;
    zemProgressWindow* m_open = nullptr;
};

// Acts like a user's pick: SetSelection alone sends no event, so one is built with the index in it
// and handled before Choose returns.
void Choose(wxChoice* choice, int index)
{
    choice->SetSelection(index);
    wxCommandEvent chosen(wxEVT_CHOICE, choice->GetId());
    chosen.SetEventObject(choice);
    chosen.SetInt(index);
    choice->GetEventHandler()->ProcessEvent(chosen);
}

// The file is written with these scripts in place of generated ones. A sheet that still holds its
// text after loading was left alone; a different text shows that its program was generated again.
const wxString kOldFlowScript = "flow = 1\n";
const wxString kOldTankScript = "tank = 2\n";

// Adds to the USB fixture a writer for setup files and a way to find the emulation window from
// outside. The tests share one pattern: prepare a setup, drive the real windows by clicks, then
// check the page, the emulation window or the image stored in the simulated unit.
class zemCustomCalcEmuConfigEndToEnd : public zemCalcUsbEndToEnd<zemSheetEndToEnd>
{
protected:
    // Writes a setup file of a unit of that firmware holding two sheets
    // whose stored programs are stand-ins.
    static bool WriteOldFile(const wxString& path, uint32_t firmware)
    {
        auto* old = new zemFlowComputer();
        bool written = old->NewOffline(zemVersionNumber(firmware));
        // The steps are chained, so after a failure the later ones are skipped, yet the unit is
        // still released at the end.
        written = written &&
                  zemAddSheet(
                      *old, "Flow sheet",
                      {zemInputFormulaCell(1, 0, "=GETIDVAL(id_tpv_cycle_time)"), zemInputFormulaCell(1, 1, "=A2 * 2")},
                      kOldFlowScript) &&
                  zemAddSheet(*old, "Tank sheet", {zemNumberCell(0, 0, "3"), zemInputFormulaCell(0, 1, "=A1 * 4")},
                              kOldTankScript);
        // The save returns an error text; an empty one means that the file was written.
        written = written && zemSaveSetupFile(old, path, true).empty();
        old->Release();
        return written;
    }
    // The emulation dialog the page opened, or null.
    static zemCustomCalcEmuConfig* EmuConfigOf(zemCustomCalcSetupPage* page)
    {
        // A closed top-level window stays in this list until idle time deletes it, so windows
        // pending deletion are passed over. Otherwise a window just closed would count as open.
        // The parent check keeps to this page's own window.
        for (wxWindow* top : wxTopLevelWindows)
            if (top->GetParent() == page && !wxPendingDelete.Member(top) &&
                static_cast<wxTopLevelWindow*>(top)->GetTitle().StartsWith("Emulation Config"))
                return static_cast<zemCustomCalcEmuConfig*>(top); // the plug-in's own type
        return nullptr;
    }
};

} // namespace

TEST_F(zemCustomCalcEmuConfigEndToEnd, FileOfAnotherMinorVersion_LoadedRegeneratedUnderNamedRunsAndUploaded)
{
    const wxString path = dir.File("old-minor.t36");
    ASSERT_TRUE(WriteOldFile(path, 0x00080000)) << "firmware 0.8, the program's unit is 0.9";

    zemWriteTestUsers(dir.File("users.lst"), "admin", kRights);
    ASSERT_TRUE(app->StartUp());
    wxTheApp->ProcessIdle();
    answers.unitManager = app->GetUnitManager();
    TellMainWindowTheUnitTypes();
    zemConfigDialog* main = app->GetMainWindow();
    ASSERT_NE(nullptr, main);

    zemProgressRuns runs;
    ASSERT_TRUE(main->FindWindow(zemConfigDialog::ID_LOAD_SETUP)->IsEnabled());
    // A file of the program's own firmware keeps its programs: no run.
    runs.path = dir.File("same-minor.t36");
    // The upper half of the number names the version: 0x0008 is 0.8 in the file above, and 0x0009
    // is 0.9 here, the same as the program's unit.
    ASSERT_TRUE(WriteOldFile(runs.path, 0x00090100));
    Click(main, zemConfigDialog::ID_LOAD_SETUP);
    zemUndockedFrame* frame = OfflineSetupFrame();
    ASSERT_NE(nullptr, frame) << (Texts().empty() ? "" : Texts().back().utf8_string());
    EXPECT_TRUE(runs.runs.empty());
    zemSetupData* same = static_cast<zemFlowComputer*>(frame->GetUnit())->GetSetupData();
    ASSERT_EQ(2u, SheetsOf(*same).size());
    // The script is exactly the text written into the file, which a generated program would have
    // replaced.
    EXPECT_EQ(kOldFlowScript, SheetsOf(*same)[0]->script);
    // The first setup's frame goes before the next load, so the frame looked up afterwards belongs
    // to the second file.
    frame->Destroy();
    Settle();

    runs.path = path;
    Click(main, zemConfigDialog::ID_LOAD_SETUP);
    frame = OfflineSetupFrame();
    ASSERT_NE(nullptr, frame) << (Texts().empty() ? "" : Texts().back().utf8_string());
    Settle();

    // One run for each sheet, in the order the sheets stand in the file.
    ASSERT_EQ(2u, runs.runs.size());
    EXPECT_EQ("Recompiling Custom Calculation (Flow sheet)...", runs.runs[0].title);
    EXPECT_EQ("Recompiling Custom Calculation (Tank sheet)...", runs.runs[1].title);
    for (const auto& run : runs.runs)
    {
        // A run has to report the update and also be free of error lines, as a run can log an
        // error and still end.
        EXPECT_NE(wxString::npos, run.messages.find("| Script updated.")) << run.messages;
        EXPECT_EQ(wxString::npos, run.messages.find("[ERR ]")) << run.messages;
    }
    EXPECT_TRUE(answers.choicesShown.empty()) << "one version reads the file";

    // The count is compared before and after, so connection lists shown earlier do not matter.
    const int listsBefore = answers.connectionListsShown;
    answers.messageAnswer = wxID_YES; // the log reset warning of an offline upload
    Tool(frame, zemSetupTabWnd::ID_TOOL_UPLOAD);
    // The answer holds for every later message box, so it goes back to OK once the upload has been
    // confirmed.
    answers.messageAnswer = wxID_OK;
    EXPECT_EQ(listsBefore + 1, answers.connectionListsShown) << "offline setups go over USB";
    // The streamed text is evaluated only when the check fails, so Texts()[0] is not touched while
    // the list is empty.
    EXPECT_TRUE(Texts().empty()) << Texts()[0].utf8_string();
    ASSERT_EQ(1u, answers.messagesShown.size()) << "only the log reset warning";
    EXPECT_TRUE(answers.messagesShown[0].StartsWith("WARNING: Any existing Log Data")) << answers.messagesShown[0];

    const std::vector<uint8_t> stored = setup->StoredImage();
    ASSERT_FALSE(stored.empty());
    // The image the unit stored is read into separate setup data. The checks below therefore see
    // what arrived over USB and not what the window still holds in memory.
    zemSetupData held(static_cast<zemFlowComputer*>(frame->GetUnit()));
    held.ReadTheSetup(stored.data(), stored.size(), false);
    ASSERT_FALSE(held.GetLastError(nullptr, nullptr));
    const std::vector<zemCustomCalcBlock*> sheets = SheetsOf(held);
    ASSERT_EQ(2u, sheets.size());
    // The table entries of a program follow the sheet's cells. In "Flow sheet" A2 is cc_tab[1] and
    // B2 is cc_tab[2], so "=A2 * 2" becomes cc_tab[2] = cc_tab[1] *2. "Tank sheet" does the same
    // with A1, B1 and the factor 4.
    const struct
    {
        const char* name;
        const wxString& old;
        const char* statement;
    } expected[] = {{"Flow sheet", kOldFlowScript, "cc_tab[2] = cc_tab[1] *2"},
                    {"Tank sheet", kOldTankScript, "cc_tab[2] = cc_tab[1] *4"}};
    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(expected[i].name, sheets[i]->name);
        EXPECT_NE(expected[i].old, sheets[i]->script);
        EXPECT_NE(wxString::npos, sheets[i]->script.find("_lua_entry")) << sheets[i]->script;
        EXPECT_NE(wxString::npos, sheets[i]->script.find(expected[i].statement)) << sheets[i]->script;
        // The check returns the complaint about the script, so an empty text means it was
        // accepted.
        EXPECT_EQ("", zemLuacCheck(sheets[i]->script, dir)) << sheets[i]->script;
    }
    frame->Destroy();
    Settle();
}

TEST_F(zemCustomCalcEmuConfigEndToEnd, EmulationConfig_DateTimeSetOneDayGeneratedRecordsShownScriptRefreshed)
{
    std::vector<wxString> columnNames;
    const std::vector<uint8_t> image = DefaultSetupImage([&](zemFlowComputer& unit) {
        zemSetupData* data = unit.GetSetupData();
        auto* log = static_cast<zemLogBlock*>(data->CreateBlock(TAG_LOGS));
        log->setupName = "Minute Log";
        log->intervalType = 2; // 1 minute
        log->numberOfRecords = 2000;
        zemFCIdManager* ids = unit.GetIdManager();
        // Takes the first two ids that exist and have a name, whatever their numbers are. Each
        // name is stored together with its reference, so columnNames[i] belongs to log->ids[i];
        // the heading check further down relies on that.
        for (uint16_t n = 1; n < 2000 && log->ids.size() < 2; ++n)
        {
            zemIdType* id = ids->FindById(n, 0);
            if (!zemIdType::IsEmptyId(id) && !id->GetFullName().empty())
            {
                log->ids.push_back(zemIdReference(id));
                columnNames.push_back(id->GetFullName());
            }
        }
        data->AddBlock(log);
        zemCustomCalcBlock* sheet =
            zemAddSheet(unit, "Log sheet", {zemNumberCell(0, 0, "5"), zemInputFormulaCell(0, 1, "=A1*2")}, wxString());
        zemCustomCalcLogBlock block;
        // The same name as the log's setupName above; keep the two equal, as the sheet's block
        // refers to the log by this text.
        block.name = "Minute Log";
        block.anchorRow = 4;
        block.anchorColumn = 0;
        block.recordCount = 3;
        block.ids = {0, 1};
        // The block's size follows from its records and ids: 3 records give 4 rows and 2 ids give
        // 3 columns, one more each way.
        block.rows = 4;
        block.columns = 3;
        sheet->logBlocks.push_back(block);
    });
    ASSERT_FALSE(image.empty());
    ASSERT_EQ(2u, columnNames.size());
    zemCustomCalcSetupPage* page = OpenSheets(image, kRights);
    ASSERT_NE(nullptr, page) << (Texts().empty() ? "" : Texts().back().utf8_string());
    ASSERT_TRUE(page->IsSheetShown());

    ToggleEmulation(page, true);
    ASSERT_TRUE(page->IsEmulationMode());
    Click(page, zemCustomCalcSetupPage::ID_CONFIG);
    zemCustomCalcEmuConfig* config = EmuConfigOf(page);
    ASSERT_NE(nullptr, config);
    EXPECT_TRUE(config->IsShown());
    // The window must not be modal, because the test goes on clicking and typing in the page while
    // it is open.
    EXPECT_FALSE(config->IsModal());

    // 15 June 2026, 10:30.45.
    config->GetCalendar()->SetDate(wxDateTime(15, wxDateTime::Jun, 2026));
    // The index equals the value in all three lists: 10, 30 and 45 give 10:30.45 in the page's
    // label.
    Choose(config->GetTimeChoice(0), 10);
    Choose(config->GetTimeChoice(1), 30);
    Choose(config->GetTimeChoice(2), 45);
    Click(config, zemCustomCalcEmuConfig::ID_SET_TIME);
    EXPECT_EQ("10:30.45 (15/06/26)", page->GetTimeLabel()->GetLabel());

    // One day on the 1-minute log, the period the first row offers.
    EXPECT_EQ("1 Day", config->GetPeriodChoice(0)->GetStringSelection());
    Click(config, zemCustomCalcEmuConfig::ID_GENERATE);
    Click(config, zemCustomCalcEmuConfig::ID_LOG_DATA);
    ASSERT_NE(nullptr, config->GetList());
    EXPECT_EQ(2, config->GetList()->GetItemCount()) << "one row per column of the log";
    Click(config, zemCustomCalcEmuConfig::ID_LOG_VIEW);
    ASSERT_TRUE(config->IsRecordsView());
    zemFastBigListCtrl* records = config->GetRecordList();
    ASSERT_NE(nullptr, records);
    // One day at one record a minute is 24 * 60 = 1440 records.
    ASSERT_EQ(1440, records->GetItemCount());
    ASSERT_EQ(4, records->GetColumnCount());
    wxListItem heading;
    // GetColumn fills only the parts the mask asks for; without the text mask the heading would
    // come back empty.
    heading.SetMask(wxLIST_MASK_TEXT);
    ASSERT_TRUE(records->GetColumn(3, heading));
    // Columns 0 and 1 hold the time and the running number, so the log's ids start at column 2 and
    // its second id is in column 3.
    EXPECT_EQ(columnNames[1], heading.GetText());
    // A 1-minute log records on whole minutes.
    EXPECT_EQ("(14/06/26) 10:31.00", records->OnGetItemText(0, 0));
    EXPECT_EQ("0001", records->OnGetItemText(0, 1));
    // The clock stands at 10:30.45, so the last whole minute is 10:30.00. The first of 1440
    // records lies 1439 minutes earlier, which is 10:31.00 on the day before.
    EXPECT_EQ("(15/06/26) 10:30.00", records->OnGetItemText(1439, 0));
    EXPECT_EQ("1440", records->OnGetItemText(1439, 1));
    ASSERT_EQ(1u, page->GetSheetModel().LogBlocks().size());
    EXPECT_EQ(0u, page->GetSheetModel().LogBlocks()[0].emulatedLog) << "the sheet's block reads that log";
    // A run fills the block's rows from the generated records.
    Click(page, zemCustomCalcSetupPage::ID_STEP);
    const zemCustomCalcLogBlock& filled = page->GetSheetModel().LogBlocks()[0];
    ASSERT_EQ(3u, filled.retrieved.size());
    // Only the date and hour are compared. The newest three records, 10:28 to 10:30, all fit,
    // while rows taken from the start of the log would carry 14/06/26.
    for (const zemCustomCalcLogBlock::Row& row : filled.retrieved)
        EXPECT_TRUE(row.Text().StartsWith("(15/06/26) 10:")) << row.Text();

    Click(config, zemCustomCalcEmuConfig::ID_LUA_SCRIPT);
    ASSERT_NE(nullptr, config->GetScriptText());
    // A copy of the text, so that it can be compared after the cell has been edited.
    const wxString before = config->GetScriptText()->GetValue();
    EXPECT_NE(wxString::npos, before.find("cc_tab[2] = cc_tab[1] *2")) << before;
    TypeByName(page, "B1", "=A1*3");
    EXPECT_EQ(before, config->GetScriptText()->GetValue()) << "only Refresh Script rewrites the page";
    Click(config, zemCustomCalcEmuConfig::ID_REFRESH_SCRIPT);
    const wxString after = config->GetScriptText()->GetValue();
    EXPECT_NE(wxString::npos, after.find("cc_tab[2] = cc_tab[1] *3")) << after;
    EXPECT_EQ(wxString::npos, after.find("cc_tab[1] *2")) << after;
    EXPECT_EQ("", zemLuacCheck(after, dir)) << after;

    // The button toggles the window: the first click opened it, this one closes it.
    Click(page, zemCustomCalcSetupPage::ID_CONFIG);
    EXPECT_FALSE(page->IsEmuConfigOpen());
}

// Regression: the window's unsaved "ID's" panel was lost when the user left
// the page, closed the setup window or uploaded with the window open (the
// sheet's block took the engine's ids before the window stored into them),
// and after a switch of the sheet the window's close wrote it into the other
// sheet's id at the same row.
TEST_F(zemCustomCalcEmuConfigEndToEnd, Ids_EveryWayTheWindowGoesStoresTheShownPanelIntoItsSheet)
{
    // The two maxima differ, so a value written into the wrong sheet shows up in the comparison.
    const struct
    {
        const char* name;
        const char* id;
        double maximum;
    } sheets[] = {{"One", "id_tpv_cycle_time", 260}, {"Two", "id_tpv_pmm_low_flow", 100}};
    const std::vector<uint8_t> image = DefaultSetupImage([&](zemFlowComputer& unit) {
        for (const auto& s : sheets)
        {
            zemCustomCalcBlock* sheet = zemAddSheet(
                unit, s.name, {zemInputFormulaCell(0, 0, wxString("=GETIDVAL(") + s.id + ") + 1")}, wxString());
            const zemIdType* id = unit.GetIdManager()->FindByName(s.id, false);
            if (!sheet || !id)
                return;
            zemCustomCalcEmuId emulated;
            emulated.idNumber = id->GetIdNumber();
            emulated.element = id->GetElementIndex();
            emulated.referenceCount = 1;
            emulated.settings.isStatic = false;
            emulated.settings.upperLimit = s.maximum;
            sheet->emuIds.push_back(emulated);
        }
    });
    ASSERT_FALSE(image.empty());
    // The maximum of each sheet's id in the setup data.
    auto maxima = [](zemSetupData& data) {
        std::vector<double> found;
        for (zemCustomCalcBlock* sheet : SheetsOf(data))
            found.push_back(sheet->emuIds.size() == 1 ? sheet->emuIds[0].settings.upperLimit : -1);
        return found;
    };
    const wxString discard =
        "The setup has changed since it was last read, loaded, saved or uploaded.\nDiscard the changes?";

    enum Way
    {
        CLOSE_BOX,
        CONFIG,
        LEAVE_PAGE,
        SWITCH_SHEET,
        CLOSE_SETUP_WINDOW,
        UPLOAD,
        PAGE_BUTTON,
    };
    const struct
    {
        Way way;
        const char* name;
        bool inBlockAtOnce; // the way itself stores the sheet into its block
        bool stored;        // the typed maximum reaches the sheet
    } ways[] = {
        {CLOSE_BOX, "close box", false, true},
        {CONFIG, "Config", false, true},
        {LEAVE_PAGE, "leaving the page", true, true},
        {SWITCH_SHEET, "switching the sheet", true, true},
        {CLOSE_SETUP_WINDOW, "closing the setup window, kept by No", true, true},
        {UPLOAD, "Upload", true, true},
        // The window's own page buttons drop what the panel shows.
        {PAGE_BUTTON, "the page left by \"Misc.\", then Upload", false, false},
    };
    zemCustomCalcSetupPage* page = nullptr;
    // The ways build on each other, because each turn ends with an upload and the next reads the
    // unit again. The six ways that store raise the maximum by 10 each, from 260 to 270 and on to
    // 320. The last way types 330, which is dropped, so 320 stays.
    double held = 260, typed = 260; // One's maximum in the unit, and as typed
    for (const auto& w : ways)
    {
        SCOPED_TRACE(w.name);
        // Compares addresses, which is true for the first entry only; it needs the loop to run
        // over references, not copies.
        if (&w == ways)
            page = OpenSheets(image, kRights);
        else
        {
            // A new setup window reads what the last way left in the unit.
            answers.messageAnswer = wxID_YES;
            // Yes accepts a question about discarding changes. Setting it each time also replaces
            // the No that the way of closing the setup window leaves behind.
            Tool(window, zemID_TOOL_CLOSE_TAB);
            Settle();
            page = ReadAndOpen();
        }
        ASSERT_NE(nullptr, page);
        ASSERT_TRUE(page->IsSheetShown());
        ASSERT_EQ("One", page->GetSelector()->GetStringSelection());
        // Taken from the unit and not from the page, so the blocks can still be read after the
        // page has gone.
        zemSetupData& data = *setupWnd->GetUnit()->GetSetupData();
        // Messages of earlier turns would break the exact comparison in the close-setup-window
        // case.
        answers.messagesShown.clear();

        ToggleEmulation(page, true);
        ASSERT_TRUE(page->IsEmulationMode());
        Click(page, zemCustomCalcSetupPage::ID_CONFIG);
        zemCustomCalcEmuConfig* config = EmuConfigOf(page);
        ASSERT_NE(nullptr, config);
        Click(config, zemCustomCalcEmuConfig::ID_IDS);
        wxTextCtrl* maximum = FieldBeside(config, "Maximum");
        ASSERT_NE(nullptr, maximum);
        EXPECT_EQ(wxString::Format("%0.5f", held), maximum->GetValue());
        // Always different from the value shown, so a store that did not happen cannot pass
        // unnoticed.
        const double entered = typed + 10;
        maximum->SetValue(wxString::Format("%g", entered));
        // A way that drops the input leaves the expected value as it was, and all checks below
        // then look for the old maximum.
        if (w.stored)
            typed = entered;

        switch (w.way)
        {
        case CLOSE_BOX:
            config->Close();
            break;
        case CONFIG:
            Click(page, zemCustomCalcSetupPage::ID_CONFIG);
            break;
        case LEAVE_PAGE: {
            auto* book = static_cast<wxNotebook*>(setupWnd->FindWindow(zemSetupTabWnd::ID_NOTEBOOK));
            ASSERT_NE(nullptr, book);
            // The first tab must be another page, as clicking the current one would not leave
            // anything.
            ASSERT_NE("Custom Calculations", book->GetPageText(0));
            ASSERT_TRUE(ClickTab(book, book->GetPageText(0)));
            // The page goes when its tab is left. The null pointer makes the checks below skip it,
            // and the window is searched for by title instead of by parent.
            page = nullptr;
            Settle();
            for (wxWindow* top : wxTopLevelWindows)
                EXPECT_FALSE(!wxPendingDelete.Member(top) &&
                             static_cast<wxTopLevelWindow*>(top)->GetTitle().StartsWith("Emulation Config"))
                    << "the window went with the page";
            break;
        }
        case SWITCH_SHEET:
            ChooseSheet(page, 1);
            // The window goes on with the sheet now shown.
            ASSERT_EQ(config, EmuConfigOf(page));
            EXPECT_EQ("Emulation Config: Two", config->GetTitle());
            maximum = FieldBeside(config, "Maximum");
            ASSERT_NE(nullptr, maximum);
            // The field shows Two's own value and not the one just typed for One.
            EXPECT_EQ("100.00000", maximum->GetValue()) << "Two's id";
            config->Close();
            break;
        case CLOSE_SETUP_WINDOW:
            answers.messageAnswer = wxID_NO;
            Tool(window, zemID_TOOL_CLOSE_TAB);
            ASSERT_EQ(setupWnd, SetupWindow(window)) << "kept by No";
            // Exactly one question, even though the typed value was never confirmed in the window.
            EXPECT_EQ(std::vector<wxString>{discard}, answers.messagesShown) << "the edit counts as a change";
            break;
        case UPLOAD:
            Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
            WaitOpened(page);
            // The window goes on with the sheet as read back.
            ASSERT_EQ(config, EmuConfigOf(page));
            // The field is looked up again, since the sheet was read back and the panel may have
            // been filled anew.
            maximum = FieldBeside(config, "Maximum");
            ASSERT_NE(nullptr, maximum);
            EXPECT_EQ(wxString::Format("%0.5f", typed), maximum->GetValue());
            break;
        case PAGE_BUTTON:
            Click(config, zemCustomCalcEmuConfig::ID_MISC);
            break;
        }
        Settle();
        if (page)
        {
            // These three ways leave the emulation window open; the others closed it themselves or
            // took it along with the page.
            EXPECT_EQ(w.way == CLOSE_SETUP_WINDOW || w.way == UPLOAD || w.way == PAGE_BUTTON, page->IsEmuConfigOpen());
        }
        // Looked at before any upload, so the value must already be in the block. For the close
        // box and Config only the unit's content after the upload is checked.
        if (w.inBlockAtOnce)
        {
            EXPECT_EQ((std::vector<double>{typed, 100}), maxima(data));
        }

        // What the unit holds after an upload.
        if (w.way != UPLOAD)
            Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
        EXPECT_TRUE(Texts().empty()) << Texts()[0].utf8_string();
        const std::vector<uint8_t> stored = setup->StoredImage();
        zemSetupData unit(setupWnd->GetUnit());
        unit.ReadTheSetup(stored.data(), stored.size(), false);
        // Read from the stored image into fresh setup data. Two's 100 must survive every turn.
        EXPECT_EQ((std::vector<double>{typed, 100}), maxima(unit));
        held = typed;
        if (page)
            WaitOpened(page);
    }
}

// Regression: the toolkit dropped the place the Errors list and the
// emulation window were made at and centred them over the unit window, or
// left them at the screen's corner, on one opening or another.
TEST_F(zemCustomCalcEmuConfigEndToEnd, PageWindows_EveryOpeningOnTheScreenWhereThePageSays)
{
    const std::vector<uint8_t> image = DefaultSetupImage([](zemFlowComputer& unit) {
        zemAddSheet(unit, "Sheet", {zemNumberCell(0, 0, "5"), zemInputFormulaCell(0, 1, "=A1*2")}, wxString());
    });
    zemCustomCalcSetupPage* page = OpenSheets(image, kRights);
    ASSERT_NE(nullptr, page);
    ASSERT_TRUE(page->IsSheetShown());
    // GetFromWindow can find no display for the window; the first display is used then.
    const int display = wxDisplay::GetFromWindow(page);
    const wxRect area = wxDisplay(unsigned(display == wxNOT_FOUND ? 0 : display)).GetClientArea();
    // Moved into the work area, and cut where larger.
    auto inArea = [&](wxRect r) {
        // The size is cut first, so that the limits for the position cannot cross. In an area from
        // 0 to 1280, a window 1000 wide at x = 900 moves to 280; one 1500 wide is cut to 1280 and
        // placed at 0.
        r.width = std::min(r.width, area.width);
        r.height = std::min(r.height, area.height);
        r.x = std::max(area.x, std::min(r.x, area.x + area.width - r.width));
        r.y = std::max(area.y, std::min(r.y, area.y + area.height - r.height));
        return r;
    };

    ToggleEmulation(page, true);
    ASSERT_TRUE(page->IsEmulationMode());
    wxTopLevelWindow* unitWindow = window;
    // The last place puts an 800 pixel high window 500 above the bottom of the work area, so about
    // 300 pixels hang below it and the expected positions have to be moved up.
    const struct
    {
        const char* name;
        wxRect rect; // of the unit window; empty: as it opened
    } places[] = {
        {"the unit window as it opened", wxRect()},
        {"at the screen's corner", wxRect(0, 0, 1000, 800)},
        {"in the middle", wxRect(100, 60, 1000, 800)},
        {"reaching below the screen", wxRect(150, area.GetBottom() - 500, 1000, 800)},
    };
    for (const auto& p : places)
    {
        SCOPED_TRACE(p.name);
        if (!p.rect.IsEmpty())
        {
            unitWindow->SetSize(p.rect);
            zemOnScreen(unitWindow);
            Settle();
        }
        // The second opening is ended by the window's own close and the others by the page's
        // button, so there is an opening after each kind of closing.
        for (int time = 0; time < 3; ++time)
        {
            SCOPED_TRACE(wxString::Format("Errors, opening %d", time + 1));
            Click(page, zemCustomCalcSetupPage::ID_ERROR_LIST);
            zemCustomCalcErrorsDlg* errors = page->GetErrorsDialog();
            ASSERT_NE(nullptr, errors);
            const wxRect shown = zemOnScreen(errors);
            const wxRect at = page->GetScreenRect();
            // The size is taken from the window itself, so only the place is tested: the page's
            // left edge and 180 pixels above its bottom. For a page at y = 100 with a height of
            // 600 that is y = 520.
            EXPECT_EQ(inArea(wxRect(at.x, at.y + at.height - 180, shown.width, shown.height)), shown)
                << "at the page's lower left";
            if (time == 1)
                errors->Close();
            else
                Click(page, zemCustomCalcSetupPage::ID_ERROR_LIST);
            Settle();
            ASSERT_EQ(nullptr, page->GetErrorsDialog());
        }

        for (int time = 0; time < 3; ++time)
        {
            SCOPED_TRACE(wxString::Format("Emulation Config, opening %d", time + 1));
            Click(page, zemCustomCalcSetupPage::ID_CONFIG);
            zemCustomCalcEmuConfig* config = EmuConfigOf(page);
            ASSERT_NE(nullptr, config);
            const wxRect shown = zemOnScreen(config);
            const wxRect at = page->GetScreenRect();
            // The page's rectangle moved down, centred over the page and
            // moved into the work area.
            const wxSize size(std::max(at.width, 480), std::max(at.height - 70, 240));
            const wxRect over(at.x + (at.width - size.x) / 2, at.y + (at.height - size.y) / 2, size.x, size.y);
            // Only the position comes from the moved rectangle. The size stays uncut, unlike that
            // of the Errors list's rectangle above.
            EXPECT_EQ(wxRect(inArea(over).GetPosition(), size), shown) << "over the page";
            if (time == 1)
                config->Close();
            else
                Click(page, zemCustomCalcSetupPage::ID_CONFIG);
            Settle();
            ASSERT_FALSE(page->IsEmuConfigOpen());
        }
    }
}

// Regression: after a switch of the sheet the window's records view still
// read the emulated log of the sheet before, which the switch had freed.
TEST_F(zemCustomCalcEmuConfigEndToEnd, LogRecordsView_FollowsASwitchToASheetWithoutLogs)
{
    const std::vector<uint8_t> image = DefaultSetupImage([&](zemFlowComputer& unit) {
        zemSetupData* data = unit.GetSetupData();
        auto* log = static_cast<zemLogBlock*>(data->CreateBlock(TAG_LOGS));
        log->setupName = "Minute Log";
        log->intervalType = 2; // 1 minute
        log->numberOfRecords = 2000;
        // A single id, so the log has one column; the row count at the end of the test depends on
        // it.
        log->ids = {unit.GetIdManager()->GetReferenceByName("id_tpv_cycle_time", true)};
        data->AddBlock(log);
        zemCustomCalcBlock* sheet =
            zemAddSheet(unit, "Logs", {zemNumberCell(0, 0, "5"), zemInputFormulaCell(0, 1, "=A1*2")}, wxString());
        zemCustomCalcLogBlock block;
        block.name = "Minute Log";
        block.anchorRow = 4;
        block.anchorColumn = 0;
        block.recordCount = 3;
        block.ids = {0};
        block.rows = 4;
        block.columns = 2;
        sheet->logBlocks.push_back(block);
        zemAddSheet(unit, "Plain", {zemNumberCell(0, 0, "1")}, wxString());
    });
    ASSERT_FALSE(image.empty());
    zemCustomCalcSetupPage* page = OpenSheets(image, kRights);
    ASSERT_NE(nullptr, page);
    ASSERT_EQ("Logs", page->GetSelector()->GetStringSelection());
    ToggleEmulation(page, true);
    Click(page, zemCustomCalcSetupPage::ID_CONFIG);
    zemCustomCalcEmuConfig* config = EmuConfigOf(page);
    ASSERT_NE(nullptr, config);
    config->GetCalendar()->SetDate(wxDateTime(15, wxDateTime::Jun, 2026));
    Click(config, zemCustomCalcEmuConfig::ID_SET_TIME);
    Click(config, zemCustomCalcEmuConfig::ID_GENERATE);
    Click(config, zemCustomCalcEmuConfig::ID_LOG_DATA);
    Click(config, zemCustomCalcEmuConfig::ID_LOG_VIEW);
    ASSERT_TRUE(config->IsRecordsView());
    ASSERT_NE(nullptr, config->GetRecordList());
    // Only the date was set; the number of records for one day does not depend on the time of day.
    EXPECT_EQ(1440, config->GetRecordList()->GetItemCount());

    ChooseSheet(page, 1);
    // The same window object serves the new sheet, so config stays usable, but the lists inside it
    // have to be fetched again after each switch.
    ASSERT_EQ(config, EmuConfigOf(page));
    EXPECT_EQ("Emulation Config: Plain", config->GetTitle());
    EXPECT_EQ(zemCustomCalcEmuConfig::PAGE_LOG_DATA, config->GetCurrentPage());
    EXPECT_FALSE(config->IsRecordsView()) << "built again, in its settings view";
    // Refresh only marks the window for painting; Settle lets the paint happen, and a list still
    // reading the freed log would do so at that point.
    config->Refresh();
    Settle();
    // Back on the first sheet, its log as the sheet keeps it: the records
    // are the run's, not the sheet's.
    ChooseSheet(page, 0);
    EXPECT_EQ("Emulation Config: Logs", config->GetTitle());
    ASSERT_NE(nullptr, config->GetList());
    EXPECT_EQ(1, config->GetList()->GetItemCount()) << "the log's one column";
    // Opens the records view again on the log of the sheet returned to, then paints it. No record
    // count is expected here, because the generated records did not outlive the switch.
    Click(config, zemCustomCalcEmuConfig::ID_LOG_VIEW);
    ASSERT_TRUE(config->IsRecordsView());
    config->Refresh();
    Settle();
    config->Close();
}
