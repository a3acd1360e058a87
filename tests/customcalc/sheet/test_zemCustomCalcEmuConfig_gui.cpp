/*
 * Drives the emulation window through its button, choice and check box events and checks both what
 * it shows and what it leaves in the emulated logs, ids, status bits and buffers. A test fills the
 * host's lists, opens the window with Toggle, presses its way to a page and then reads the
 * controls or the host. Window and test share the host's data, so a change made in one is expected
 * in the other. Windows are deleted only when the application goes idle, so ProcessIdle has to run
 * before a test may expect the window to be gone.
 */
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/file.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/listctrl.h>
#include <wx/scrolwin.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "common/widgets/zemRWBufferImportOptions.h"
#include "customcalc/sheet/rules/zemCustomCalcEmuConfigRules.h"
#include "customcalc/sheet/zemCustomCalcEmuConfig.h"
#include "customcalc/testmode/zemCustomCalcEmuData.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "zemCalcEmuTime.h"
#include "zemDialogAnswer.h"
#include "zemEmuConfigHostStandIn.h"
#include "zemGridTyping.h"
#include "zemSheetPageDriver.h"
#include "zemTestSupport.h"

namespace
{
using zemSheetPageDriver::FieldBeside;

// A sheet in emulation mode with one 1-minute log of two columns, one
// status bit and one id, as the sheet page would hand them over.
class TestHost : public zemEmuConfigHostStandIn
{
public:
    TestHost()
    {
        zemCustomCalcEmuLog log;
        log.logSetupName = "Minute Log";
        log.interval = 2;
        // Leaves room for the 1440 records of one day and the ten minutes a test adds to them,
        // 1450 in all.
        log.maxRecords = 2000;
        log.columnNames = {"Flow", "Temp"};
        // Settings and values run parallel to the column names, one entry for each.
        log.columnSettings.resize(2);
        log.columnValues = {0, 0};
        log.referenceCount = 1;
        testMode.EmulatedLogs().push_back(log);
        zemCustomCalcEmuAlarm alarm;
        alarm.mask = 0x8;
        alarm.referenceCount = 1;
        testMode.EmulatedAlarms().push_back(alarm);
        // Noon on 31 March 2024. The record times and the clock texts expected below are counted
        // from here.
        data.SetTimeDate(zemEmuTime(24, 3, 31, 12));
    }
};

// Holds the host, the page's open flag and the window for one test. The window is opened by the
// test itself, since several tests have to fill the host's lists first.
class EmuConfigTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping here leaves the frame null and the test body unrun, while TearDown still runs
        // and therefore tests both pointers.
        if (!zemTestGuiAvailable())
            GTEST_SKIP() << "no display";
        frame = new wxFrame(nullptr, wxID_ANY, "sheet page", wxDefaultPosition, wxSize(700, 500));
        frame->Show();
    }
    void TearDown() override
    {
        // The weak reference is null once the window has been deleted, so a test that closed its
        // window leaves nothing to do here. The window goes before the frame it was opened over.
        if (dialog)
            dialog->Destroy();
        if (frame)
            frame->Destroy();
        // Destroy only queues a top-level window for deletion. The idle pass carries it out, so
        // that no window reaches the next test.
        wxTheApp->ProcessIdle();
    }
    void Press(int id)
    {
        // The event goes straight to the window's handlers without looking for a button, so an id
        // works whichever page is shown.
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(dialog.get());
        dialog->ProcessWindowEvent(event);
    }
    // Picks an entry of one of the window's lists, as a user does.
    void Choose(int id, int selection)
    {
        auto* choice = wxDynamicCast(dialog->FindWindow(id), wxChoice);
        ASSERT_NE(nullptr, choice);
        choice->SetSelection(selection);
        // Setting a wxChoice's selection from code sends no event, so the handler is reached only
        // through this one.
        wxCommandEvent event(wxEVT_CHOICE, id);
        event.SetEventObject(choice);
        event.SetInt(selection);
        choice->GetEventHandler()->ProcessEvent(event);
    }

    TestHost host;
    // The opener's record of whether the window is open. Toggle is given its address and sets it
    // on opening, and it is cleared when the window closes.
    bool open = false;
    wxFrame* frame = nullptr;
    // Turns null by itself when the window is deleted, which is what the tests check after closing
    // it.
    wxWeakRef<zemCustomCalcEmuConfig> dialog;
};
} // namespace

TEST_F(EmuConfigTest, Config_TogglesAModelessDialogOnMisc)
{
    // A null last argument opens the window. Passing the open window instead closes it and returns
    // null, as further down.
    dialog = zemCustomCalcEmuConfig::Toggle(frame, &host, &open, nullptr);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(open);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_FALSE(dialog->IsModal());
    EXPECT_EQ("Emulation Config: ", dialog->GetTitle());
    EXPECT_EQ(zemCustomCalcEmuConfig::PAGE_MISC, dialog->GetCurrentPage());
    for (int row : {0, 1})
        EXPECT_EQ("1 Day", dialog->GetPeriodChoice(row)->GetStringSelection());
    EXPECT_EQ("12:00.00 (31/03/24)", dialog->GetTimeText());
    EXPECT_EQ(12, dialog->GetTimeChoice(0)->GetSelection());
    EXPECT_GE(dialog->GetSize().x, 480);

    EXPECT_EQ(nullptr, zemCustomCalcEmuConfig::Toggle(frame, &host, &open, dialog.get()));
    EXPECT_FALSE(open);
    // The flag is already false before this, but the window object lives until the idle pass.
    wxTheApp->ProcessIdle();
    EXPECT_FALSE(dialog);
}

TEST_F(EmuConfigTest, GenerateOneDay_TheRecordsViewShowsItsRowsAndTheScriptPageItsProgram)
{
    dialog = zemCustomCalcEmuConfig::Toggle(frame, &host, &open, nullptr);
    ASSERT_TRUE(dialog);
    Press(zemCustomCalcEmuConfig::ID_GENERATE);
    // The period stands at "1 Day" and the log at one record a minute: 24 x 60 = 1440.
    ASSERT_EQ(1440u, host.testMode.EmulatedLogs()[0].records.size());
    EXPECT_EQ(std::vector<size_t>{0}, host.cleared);
    EXPECT_EQ(1, host.syncs); // the sheet ran once with its blocks refreshed

    Press(zemCustomCalcEmuConfig::ID_LOG_DATA);
    EXPECT_EQ(zemCustomCalcEmuConfig::PAGE_LOG_DATA, dialog->GetCurrentPage());
    ASSERT_NE(nullptr, dialog->GetList());
    // One row for each of the log's two columns, not for its records.
    EXPECT_EQ(2, dialog->GetList()->GetItemCount());
    Press(zemCustomCalcEmuConfig::ID_LOG_VIEW);
    ASSERT_TRUE(dialog->IsRecordsView());
    zemFastBigListCtrl* records = dialog->GetRecordList();
    ASSERT_NE(nullptr, records);
    EXPECT_EQ(1440, records->GetItemCount());
    // A time stamp, a record number and the log's two columns.
    EXPECT_EQ(4, records->GetColumnCount());
    // The day before 12:00 on 31 March begins at 12:00 on the 30th, and the first record falls one
    // minute after that. The 1440th then falls on the clock's own time.
    EXPECT_EQ("(30/03/24) 12:01.00", records->OnGetItemText(0, 0));
    EXPECT_EQ("1440", records->OnGetItemText(1439, 1));

    // Ten more minutes from the sheet page's steps reach the view on refresh.
    zemCustomCalcTimeDate td = host.data.GetTimeDate();
    td.minutes = 10;
    host.data.SetTimeDate(td);
    // Updating the logs adds ten records to the engine's list, while the view takes over the new
    // count only on the refresh after it. The same list control is kept, so the pointer stays
    // good.
    zemEmuConfigRules::UpdateLogs(host.data);
    dialog->RefreshCurrentPage();
    EXPECT_EQ(1450, records->GetItemCount());

    Press(zemCustomCalcEmuConfig::ID_CLEAR_LOG);
    EXPECT_EQ(0, records->GetItemCount());

    Press(zemCustomCalcEmuConfig::ID_LUA_SCRIPT);
    ASSERT_NE(nullptr, dialog->GetScriptText());
    // The expected text is built afresh from the same test mode. The search below keeps the
    // comparison from passing on two empty texts.
    wxString program;
    host.testMode.BuildScript(&program);
    EXPECT_EQ(program, dialog->GetScriptText()->GetValue());
    EXPECT_NE(wxString::npos, program.find("_lua_entry"));
}

// Emulation just switched on: the sheet's Log Data block has no emulated log
// yet. The log buttons and the Log Data page link it first, so the change
// fills it and the page offers it.
TEST_F(EmuConfigTest, LogBlockNotLinkedYet_LinkedBeforeTheLogButtonsAndOnTheLogDataPage)
{
    // Kept for all cases, since "Add" moves the clock on and each case empties the list of
    // emulated logs.
    const zemCustomCalcTimeDate start = host.data.GetTimeDate();
    const std::vector<zemCustomCalcEmuLog> fresh = host.testMode.EmulatedLogs();
    const struct
    {
        int button;
        // Generating and adding each fill the log with one day. Opening the Log Data page links
        // the log but creates no records.
        size_t records;
    } cases[] = {{zemCustomCalcEmuConfig::ID_GENERATE, 1440},
                 {zemCustomCalcEmuConfig::ID_ADD_PERIOD, 1440},
                 {zemCustomCalcEmuConfig::ID_LOG_DATA, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.button);
        // The log is handed to the host as not linked yet while the engine's list is empty, so the
        // one log found after the press must have come from linking.
        host.unlinked = fresh;
        host.testMode.EmulatedLogs().clear();
        host.data.SetTimeDate(start);
        host.syncs = 0;
        host.cleared.clear();
        dialog = zemCustomCalcEmuConfig::Toggle(frame, &host, &open, nullptr);
        ASSERT_TRUE(dialog);
        Press(c.button);
        ASSERT_EQ(1u, host.testMode.EmulatedLogs().size());
        EXPECT_EQ(c.records, host.testMode.EmulatedLogs()[0].records.size());
        // One synchronisation for each button, the link included. A second one would run the sheet
        // again.
        EXPECT_EQ(1, host.syncs);
        if (c.button == zemCustomCalcEmuConfig::ID_LOG_DATA)
        {
            ASSERT_NE(nullptr, dialog->GetList());
            EXPECT_EQ(2, dialog->GetList()->GetItemCount()) << "the log's two columns";
        }
        else
            EXPECT_EQ(std::vector<size_t>{0}, host.cleared) << "its block's records cleared by the new link";
        // Closed before the next case, which opens a new window by passing null.
        zemCustomCalcEmuConfig::Toggle(frame, &host, &open, dialog.get());
        wxTheApp->ProcessIdle();
    }
}

TEST_F(EmuConfigTest, StatusBits_SetAndClearSelection)
{
    dialog = zemCustomCalcEmuConfig::Toggle(frame, &host, &open, nullptr);
    ASSERT_TRUE(dialog);
    Press(zemCustomCalcEmuConfig::ID_STATUS_BITS);
    ASSERT_NE(nullptr, dialog->GetList());
    ASSERT_EQ(1, dialog->GetList()->GetItemCount());
    // No row is selected by the test, so the page has to open with its row already selected for
    // the button to act on it.
    Press(zemCustomCalcEmuConfig::ID_SET_ALARMS);
    // The word takes exactly the record's mask, 0x8, and the list's third column shows the bit as
    // 1.
    EXPECT_EQ(0x8u, host.testMode.EmulatedAlarms()[0].alarmWord);
    EXPECT_EQ("1", dialog->GetList()->GetItemText(0, 2));
    Press(zemCustomCalcEmuConfig::ID_CLEAR_ALARMS);
    EXPECT_EQ(0u, host.testMode.EmulatedAlarms()[0].alarmWord);
    EXPECT_EQ("0", dialog->GetList()->GetItemText(0, 2));
}

TEST_F(EmuConfigTest, Closing_ClearsTheOpenersFlag)
{
    dialog = zemCustomCalcEmuConfig::Toggle(frame, &host, &open, nullptr);
    ASSERT_TRUE(dialog);
    // Goes through the window's own close handling instead of Toggle, so the opener's flag must be
    // cleared from there as well.
    dialog->Close();
    wxTheApp->ProcessIdle();
    EXPECT_FALSE(open);
    EXPECT_FALSE(dialog);
}

// Regression: closed by the page's "Config", the window dropped the shown
// id's unsaved panel, which its close box stores.
TEST_F(EmuConfigTest, Ids_EveryWayOfClosingStoresTheShownPanel)
{
    enum Way
    {
        CLOSE_BOX,
        CONFIG,
    };
    const struct
    {
        Way way;
        const char* name;
    } ways[] = {{CLOSE_BOX, "close box"}, {CONFIG, "Config"}};
    for (const auto& w : ways)
    {
        SCOPED_TRACE(w.name);
        // The round before left a limit of 250 behind, which would satisfy the last check without
        // anything being stored.
        host.testMode.EmulatedIds().clear();
        zemCustomCalcEmuId id;
        id.idNumber = 1;
        id.referenceCount = 1;
        id.settings.isStatic = false;
        id.settings.upperLimit = 10;
        host.testMode.EmulatedIds().push_back(id);
        dialog = zemCustomCalcEmuConfig::Toggle(frame, &host, &open, nullptr);
        ASSERT_TRUE(dialog);
        Press(zemCustomCalcEmuConfig::ID_IDS);
        wxTextCtrl* maximum = FieldBeside(dialog.get(), "Maximum");
        ASSERT_NE(nullptr, maximum);
        EXPECT_EQ("10.00000", maximum->GetValue());
        // No button of the page is pressed after this, so the value reaches the record only if
        // closing stores the panel.
        maximum->SetValue("250");
        if (w.way == CLOSE_BOX)
            dialog->Close();
        else
            EXPECT_EQ(nullptr, zemCustomCalcEmuConfig::Toggle(frame, &host, &open, dialog.get()));
        wxTheApp->ProcessIdle();
        EXPECT_FALSE(open);
        EXPECT_FALSE(dialog);
        // Read from the engine after the window is gone, so the value cannot come from its panel.
        EXPECT_DOUBLE_EQ(250, host.testMode.EmulatedIds()[0].settings.upperLimit);
    }
}

TEST_F(EmuConfigTest, Ids_SetSelectionGivesEverySelectedIdThePanelAndStaticLocksTheGenerator)
{
    for (uint16_t n = 1; n <= 3; ++n)
    {
        zemCustomCalcEmuId id;
        id.idNumber = n;
        id.value = n;
        id.referenceCount = n == 2 ? 0 : 1; // an id no formula reads is not listed
        // The records sit at indexes 0, 1 and 2, but only 0 and 2 are listed. Row 1 therefore
        // stands for record 2, and code that took a row for an index would change the wrong id.
        host.testMode.EmulatedIds().push_back(id);
    }
    dialog = zemCustomCalcEmuConfig::Toggle(frame, &host, &open, nullptr);
    ASSERT_TRUE(dialog);
    Press(zemCustomCalcEmuConfig::ID_IDS);
    wxListCtrl* list = dialog->GetList();
    ASSERT_NE(nullptr, list);
    ASSERT_EQ(2, list->GetItemCount());
    EXPECT_EQ(2, list->GetItemData(1)); // rows carry their record's index
    EXPECT_EQ("3.00000", list->GetItemText(1, 1));

    list->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    // Only row 1 was selected above. The count of two shows that the page had already selected its
    // first row.
    ASSERT_EQ(2, list->GetSelectedItemCount());
    // The shown record's settings are the panel's: a new id is static.
    auto* staticBox = dynamic_cast<wxCheckBox*>(dialog->FindWindow(zemCustomCalcEmuConfig::ID_STATIC_VALUE));
    ASSERT_NE(nullptr, staticBox);
    EXPECT_TRUE(staticBox->GetValue());
    staticBox->SetValue(false);
    // SetValue on a check box sends no event, so the window is told of the change by hand.
    wxCommandEvent toggled(wxEVT_CHECKBOX, zemCustomCalcEmuConfig::ID_STATIC_VALUE);
    dialog->ProcessWindowEvent(toggled);
    Press(zemCustomCalcEmuConfig::ID_SET_SELECTION_VALUES);
    const auto& ids = host.testMode.EmulatedIds();
    EXPECT_FALSE(ids[0].settings.isStatic);
    // Record 1 lies between the two selected ones and has to keep the static setting it was
    // created with.
    EXPECT_TRUE(ids[1].settings.isStatic); // not listed, not selected
    EXPECT_FALSE(ids[2].settings.isStatic);
    EXPECT_EQ(3, ids[2].value); // current values stay

    // "Reset All": back to the initial values (0), rows rewritten.
    Press(zemCustomCalcEmuConfig::ID_RESET_ALL);
    // The values were 1 and 3 until here, so the zeros come from the reset.
    EXPECT_EQ(0, ids[0].value);
    EXPECT_EQ(0, ids[2].value);
    EXPECT_EQ("0.00000", list->GetItemText(1, 1));
}

// Regression: the import's options opened as the unit's buffer view has
// them, both skips ticked, and a plain file lost its first row and column.
TEST_F(EmuConfigTest, RWBuffers_ImportThroughItsDialogsSkipsNothingUnlessAsked)
{
    zemTempDir dir;
    const wxString path = dir.File("plain.tsv");
    {
        wxFile file(path, wxFile::write);
        ASSERT_TRUE(file.IsOpened());
        // Written as plain one-byte text with CR LF line ends, so this import also covers a file
        // the window did not export.
        ASSERT_TRUE(file.Write(std::string("1\t2\r\n3\t4\r\n")));
    }
    // Answers the file dialog when the import opens it. The path is polled at most 50 times at 10
    // ms, about half a second, and then the dialog is accepted whatever path it shows.
    zemDialogAnswer<wxFileDialog> files([&](wxFileDialog& d) {
        d.SetPath(path);
        // GTK takes the path on its own time.
        for (int i = 0; i < 50 && d.GetPath() != path; ++i)
        {
            wxYield();
            wxMilliSleep(10);
        }
        return wxID_OK;
    });
    // The file holds 1 2 over 3 4. With the first row skipped, 3 and 4 move up to row 0 and row 1
    // keeps its zeros. With the first column skipped, 2 and 4 move to column 0 and column 1 keeps
    // its zeros.
    const struct
    {
        const char* ticked;
        bool skipRow, skipColumn;
        std::vector<std::vector<double>> values; // by column
    } cases[] = {
        {"nothing ticked", false, false, {{1, 3}, {2, 4}}},
        {"first row skipped", true, false, {{3, 0}, {4, 0}}},
        {"first column skipped", false, true, {{2, 4}, {0, 0}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.ticked);
        // Built anew with zeros for each case, so that cells an import does not reach can be told
        // from those it writes.
        host.testMode.EmulatedRWBuffers().clear();
        zemCustomCalcEmuRWBuffer buffer;
        buffer.bufferName = "Tank";
        buffer.bufferNumber = 3;
        buffer.referenceCount = 1;
        buffer.columns = {{"Level", 1}, {"Flow", 1}};
        buffer.initialValues = {{0, 0}, {0, 0}};
        buffer.usedValues = buffer.initialValues;
        host.testMode.EmulatedRWBuffers().push_back(buffer);
        dialog = zemCustomCalcEmuConfig::Toggle(frame, &host, &open, nullptr);
        ASSERT_TRUE(dialog);
        Press(zemCustomCalcEmuConfig::ID_RW_BUFFERS);
        // Counts the openings of the options dialog. Without it, a dialog that did not appear
        // would leave the checks inside the answer unrun and unnoticed.
        int asked = 0;
        zemDialogAnswer<zemRWBufferImportOptions> options([&](zemRWBufferImportOptions& d) {
            ++asked;
            // Checked before the boxes are set, since it is the state the dialog opens in that
            // matters here.
            EXPECT_FALSE(d.GetSkipRowBox()->GetValue());
            EXPECT_FALSE(d.GetSkipColumnBox()->GetValue());
            const wxPoint centre = d.GetScreenRect().GetPosition() + d.GetSize() / 2;
            const wxRect over = dialog->GetScreenRect();
            // Halving odd sizes rounds, so the two centres may lie up to two pixels apart.
            EXPECT_LE(std::abs(centre.x - (over.x + over.width / 2)), 2) << "centred on the window";
            EXPECT_LE(std::abs(centre.y - (over.y + over.height / 2)), 2) << "centred on the window";
            d.GetSkipRowBox()->SetValue(c.skipRow);
            d.GetSkipColumnBox()->SetValue(c.skipColumn);
            return wxID_OK;
        });
        // Both answers have to exist by now, because the press opens the file dialog and the
        // options and returns only after they are closed.
        Press(zemCustomCalcEmuConfig::ID_RW_IMPORT);
        EXPECT_EQ(1, asked);
        EXPECT_EQ(c.values, host.testMode.EmulatedRWBuffers()[0].initialValues);
        zemCustomCalcEmuConfig::Toggle(frame, &host, &open, dialog.get());
        wxTheApp->ProcessIdle();
    }
}

TEST_F(EmuConfigTest, RWBuffers_ExportedFileImportsBackWithBothSkips)
{
    zemCustomCalcEmuRWBuffer buffer;
    buffer.bufferName = "Tank";
    buffer.bufferNumber = 3;
    buffer.referenceCount = 1;
    buffer.columns = {{"Level", 1}};
    buffer.initialValues = {{1.5, 2.25}};
    // Different from the initial values, so that copying one set over the other at the end is
    // visible.
    buffer.usedValues = {{0, 0}};
    host.testMode.EmulatedRWBuffers().push_back(buffer);
    dialog = zemCustomCalcEmuConfig::Toggle(frame, &host, &open, nullptr);
    ASSERT_TRUE(dialog);
    Press(zemCustomCalcEmuConfig::ID_RW_BUFFERS);
    ASSERT_NE(nullptr, dialog->GetGrid());
    EXPECT_EQ(2, dialog->GetGrid()->GetNumberRows());
    zemTempDir dir;
    const wxString path = dir.File("tank.tsv");
    ASSERT_TRUE(dialog->ExportTSVTo(path));
    auto& values = host.testMode.EmulatedRWBuffers()[0].initialValues;
    // Overwritten after the export, so that 1.5 and 2.25 can come back only from the file.
    values = {{7, 8}};
    dialog->ImportTSVFrom(path, true, true);
    EXPECT_EQ((std::vector<double>{1.5, 2.25}), values[0]);
    {
        // A file that cannot be read says so and changes nothing.
        zemMessageRecorder boxes;
        // Catches the message boxes while it is in scope, so the test can count them and none
        // waits for an answer.
        values = {{7, 8}};
        dialog->ImportTSVFrom(dir.File("none.tsv"), true, true);
        ASSERT_EQ(1u, boxes.Boxes().size());
        EXPECT_EQ("Unable to open file!", boxes.Boxes()[0].message);
        EXPECT_EQ((std::vector<double>{7, 8}), values[0]);
        // So does one that is neither UTF-16 nor UTF-8 (a Windows-1252 degree sign).
        zemWriteBytes(dir.File("latin1.tsv"), {'R', '\n', '0', '\t', '3', 0xB0, '\n'});
        dialog->ImportTSVFrom(dir.File("latin1.tsv"), true, true);
        // The count runs on from the box before, so exactly one was added, and the values still
        // stand at 7 and 8.
        ASSERT_EQ(2u, boxes.Boxes().size());
        EXPECT_EQ("The file is neither UTF-16 nor UTF-8 text: nothing was imported.", boxes.Boxes()[1].message);
        EXPECT_EQ((std::vector<double>{7, 8}), values[0]);
        // Regression: a UTF-8 file was read as UTF-16 and stored nothing.
        zemWriteBytes(dir.File("utf8.tsv"), {'R', '\t', 'L', '\n', '0', '\t', '4', '\n', '1', '\t', '5', '\n'});
        dialog->ImportTSVFrom(dir.File("utf8.tsv"), true, true);
        // The header line and the row index column are skipped, which leaves 4 and 5. The count
        // below stays at two: a good import shows no message.
        EXPECT_EQ((std::vector<double>{4, 5}), values[0]);
        EXPECT_EQ(2u, boxes.Boxes().size());
        values = {{1.5, 2.25}};
    }

    Press(zemCustomCalcEmuConfig::ID_RW_SET_USED);
    EXPECT_EQ(values, host.testMode.EmulatedRWBuffers()[0].usedValues);
}

// What a run leaves in a buffer (1/0 and 0/0 included) is shown as a text;
// every road that reads a text into the table (typing it into the grid,
// importing the exported file), in either view, takes that text back.
TEST_F(EmuConfigTest, RWBuffers_EveryTextTheGridShowsComesBackOnEveryRoad)
{
    zemCustomCalcEmuRWBuffer buffer;
    buffer.bufferName = "Tank";
    buffer.bufferNumber = 3;
    buffer.referenceCount = 1;
    buffer.columns = {{"Level", 1}, {"Count", 8}};
    buffer.initialValues = {{0}, {0}};
    buffer.usedValues = {{0}, {0}};
    host.testMode.EmulatedRWBuffers().push_back(buffer);
    dialog = zemCustomCalcEmuConfig::Toggle(frame, &host, &open, nullptr);
    ASSERT_TRUE(dialog);
    Press(zemCustomCalcEmuConfig::ID_RW_BUFFERS);
    wxGrid* grid = dialog->GetGrid();
    ASSERT_NE(nullptr, grid);
    zemTempDir dir;
    const wxString path = dir.File("tank.tsv");
    const double zero = 0;
    volatile double divisor = zero; // a run's 1/0 and 0/0, not the compiler's
    // A null text means that the exact form is not fixed: the text after the road only has to
    // equal the one shown before it.
    const struct
    {
        const char* what;
        int column;
        double value;
        const char* shown;
        const char* back; // the text shown after each road
    } cases[] = {
        {"15.3", 0, 15.3, "15.30000", "15.30000"},
        {"1e300", 0, 1e300, nullptr, nullptr}, // shown whole, read back whole
        {"1/0", 0, 1 / divisor, "inf", "inf"},
        {"-1/0", 0, -1 / divisor, "-inf", "-inf"},
        {"0/0", 0, divisor / divisor, "-nan", "-nan"},
        {"1/0 in an integer column", 1, 1 / divisor, "inf", "inf"},
    };
    const struct
    {
        const char* name;
        int view;   // 0 initial values, 1 used values
        bool typed; // else the exported file imported
    } roads[] = {
        {"typed, initial values", 0, true},
        {"typed, used values", 1, true},
        {"imported, initial values", 0, false},
        {"imported, used values", 1, false},
    };
    for (const auto& road : roads)
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(road.name) + ": " + c.what);
            // Decides which set the grid shows, and so which one typing, export and import work
            // on. The reference taken below has to follow the same choice.
            Choose(zemCustomCalcEmuConfig::ID_RW_VIEW, road.view);
            auto& b = host.testMode.EmulatedRWBuffers()[0];
            auto& shownSet = road.view == 0 ? b.initialValues : b.usedValues;
            // Put straight into the buffer, as a run would leave it. The grid takes its text from
            // the buffer when asked, so no refresh is needed.
            shownSet[size_t(c.column)][0] = c.value;
            const wxString shown = grid->GetCellValue(0, c.column);
            if (c.shown)
                EXPECT_EQ(c.shown, shown);
            if (road.typed)
            {
                // Zeroed between reading the text and entering it, so that a road which stores
                // nothing shows up as a zero.
                shownSet[size_t(c.column)][0] = 0;
                ASSERT_TRUE(zemTypeLeftOpen(grid, 0, c.column, shown));
                // Commits the text left in the open editor. Hiding the editor afterwards leaves
                // the cell ready for the next case.
                grid->SaveEditControlValue();
                grid->HideCellEditControl();
            }
            else
            {
                ASSERT_TRUE(dialog->ExportTSVTo(path));
                shownSet[size_t(c.column)][0] = 0;
                // Both skips are on because the exported file carries a header line and a row
                // index column.
                dialog->ImportTSVFrom(path, true, true);
            }
            EXPECT_EQ(c.back ? wxString(c.back) : shown, grid->GetCellValue(0, c.column));
            shownSet[size_t(c.column)][0] = 0;
        }
}

// The clock goes from 31 March to 29 February, so day and month have to be taken over together:
// February has no 31st for a half-made change to pass through. 2028 is a leap year, which makes
// the 29th a real date.
TEST_F(EmuConfigTest, SetEmulationTimeDate_TakesTheCalendarAndTheThreeChoices)
{
    host.running = true; // the next timer step runs the sheet, not the dialog
    dialog = zemCustomCalcEmuConfig::Toggle(frame, &host, &open, nullptr);
    ASSERT_TRUE(dialog);
    // From 31 March to a day of February.
    dialog->SetCalendarDate(wxDateTime(29, wxDateTime::Feb, 2028));
    // Hours, minutes and seconds in that order. The index of an entry is its value, so 23, 5 and
    // 59 give 23:05.59.
    dialog->GetTimeChoice(0)->SetSelection(23);
    dialog->GetTimeChoice(1)->SetSelection(5);
    dialog->GetTimeChoice(2)->SetSelection(59);
    Press(zemCustomCalcEmuConfig::ID_SET_TIME);
    EXPECT_EQ("23:05.59 (29/02/28)", host.data.FormatTimeDate());
    EXPECT_EQ("23:05.59 (29/02/28)", dialog->GetTimeText());
    EXPECT_EQ(host.data.FormatTimeDate(), host.status);
    EXPECT_EQ(0, host.syncs);

    // "Add" a week: the clock moves on and the page is told.
    dialog->GetPeriodChoice(1)->SetSelection(13);
    Press(zemCustomCalcEmuConfig::ID_ADD_PERIOD);
    EXPECT_EQ("23:05.59 (07/03/28)", host.data.FormatTimeDate());
    EXPECT_EQ(host.data.FormatTimeDate(), host.status);
    // The calendar has to follow the clock, or the next "Set" would put the old date back.
    EXPECT_EQ(7, dialog->GetCalendar()->GetDate().GetDay());
}

// An initial value typed into the R/W buffer grid's cell editor and left
// open there, then a road out of it: the dialog's own buttons and choices,
// its close box and Config.
TEST_F(EmuConfigTest, RWBuffers_AnEditLeftOpenInTheGridArrivesOnEveryRoad)
{
    // Regression: every one of these roads lost it.
    zemTempDir dir;
    // Used as the answer to the file dialog of the "Export" road and read back by that road's own
    // check.
    const wxString exported = dir.File("tank.tsv");
    zemDialogAnswer<wxFileDialog> files([&](wxFileDialog& d) {
        zemSetFileDialogPath(d, exported);
        return int(wxID_OK);
    });
    struct Road
    {
        const char* what;
        std::function<void()> take;
        // Where the edit is to arrive: the first initial value, the first used
        // value or the exported file.
        std::function<bool()> arrived;
    };
    // The vector itself stays the same through all the rounds, so the checks below can hold on to
    // it while its elements are cleared and built again.
    auto& buffers = host.testMode.EmulatedRWBuffers();
    auto initial = [&] { return buffers[0].initialValues[0][0] == 9.5; };
    // Two of the checks look at the place the road leads to as well: the used value must stay 0
    // and the second buffer's value 4. An edit committed only after the switch would land there
    // instead of in the cell it was typed into.
    const Road roads[] = {
        {"close box", [&] { dialog->Close(); }, initial},
        {"Config", [&] { zemCustomCalcEmuConfig::Toggle(frame, &host, &open, dialog.get()); }, initial},
        {"another page", [&] { Press(zemCustomCalcEmuConfig::ID_IDS); }, initial},
        {"the other view", [&] { Choose(zemCustomCalcEmuConfig::ID_RW_VIEW, 1); },
         [&] { return initial() && buffers[0].usedValues[0][0] == 0; }},
        {"another buffer", [&] { Choose(zemCustomCalcEmuConfig::ID_RW_CHOICE, 1); },
         [&] { return initial() && buffers[1].initialValues[0][0] == 4; }},
        {"Set Used Values to Initial Values", [&] { Press(zemCustomCalcEmuConfig::ID_RW_SET_USED); },
         [&] { return buffers[0].usedValues[0][0] == 9.5; }},
        {"Export", [&] { Press(zemCustomCalcEmuConfig::ID_RW_EXPORT); },
         [&] {
             // UTF-16 or one byte a character.
             const std::vector<unsigned char> bytes = zemReadBytes(exported);
             // The second form is 9.5 in UTF-16, six bytes with zeros between them, so its length
             // is given explicitly: a plain literal would end at the first zero. It is split
             // before the 5 because "\05" would be read as a single octal character.
             for (const std::string& form : {std::string("9.5"), std::string("9\0.\0"
                                                                             "5\0",
                                                                             6)})
                 if (std::search(bytes.begin(), bytes.end(), form.begin(), form.end()) != bytes.end())
                     return true;
             return false;
         }},
    };
    for (const Road& road : roads)
    {
        SCOPED_TRACE(road.what);
        buffers.clear();
        // Two buffers, so that there is another one to switch to. They get the numbers 3 and 4,
        // from the size of the list as it grows.
        for (const char* name : {"Tank", "Silo"})
        {
            zemCustomCalcEmuRWBuffer buffer;
            buffer.bufferName = name;
            buffer.bufferNumber = uint16_t(buffers.size() + 3);
            buffer.referenceCount = 1;
            buffer.columns = {{"Level", 1}};
            buffer.initialValues = {{4, 5}};
            buffer.usedValues = {{0, 0}};
            buffers.push_back(buffer);
        }
        dialog = zemCustomCalcEmuConfig::Toggle(frame, &host, &open, nullptr);
        ASSERT_TRUE(dialog);
        Press(zemCustomCalcEmuConfig::ID_RW_BUFFERS);
        // The text is left in the open editor and nothing has stored it yet: the buffer still
        // holds 4.
        ASSERT_TRUE(zemTypeLeftOpen(dialog->GetGrid(), 0, 0, "9.5"));
        road.take();
        wxTheApp->ProcessIdle();
        EXPECT_TRUE(road.arrived());
        // Only some of the roads close the window. After those the reference is already null.
        if (dialog)
            dialog->Destroy();
        wxTheApp->ProcessIdle();
        // Reset by hand for the next Toggle, since the window may have been destroyed here and not
        // closed.
        open = false;
    }
}

// The sheet's roads grow the lists of emulated logs and buffers, insert and
// take from their middle and replace them whole: whatever the next road
// does, the records view and the R/W buffer grid read the log and buffer
// they show, or nothing while it is gone.
TEST_F(EmuConfigTest, ViewsUnderListsThatGrowShrinkAndMove_ReadWhatTheyShow)
{
    zemCustomCalcEmuRWBuffer tank;
    tank.bufferName = "Tank";
    tank.bufferNumber = 3;
    tank.referenceCount = 1;
    tank.columns = {{"Level", 1}};
    tank.initialValues = {{1.5, 2.25}};
    tank.usedValues = {{0, 0}};
    host.testMode.EmulatedRWBuffers().push_back(tank);
    dialog = zemCustomCalcEmuConfig::Toggle(frame, &host, &open, nullptr);
    ASSERT_TRUE(dialog);
    Press(zemCustomCalcEmuConfig::ID_GENERATE);
    // A copy, not a reference: the rounds below take this log out of the list and later put the
    // copy back.
    const zemCustomCalcEmuLog minute = host.testMode.EmulatedLogs()[0];
    ASSERT_FALSE(minute.records.empty());
    const wxString firstRecord = zemEmuConfigRules::RecordText(minute.records[0], 0);

    // A fixed seed gives the same steps on each run, so a failing round can be repeated.
    std::mt19937 random(20261225);
    auto& logs = host.testMode.EmulatedLogs();
    auto& buffers = host.testMode.EmulatedRWBuffers();
    for (int round = 0; round < 60; ++round)
    {
        SCOPED_TRACE(round);
        // Even rounds watch the records view and odd ones the buffer grid, while the steps change
        // both lists in either case.
        const bool recordsView = round % 2 == 0;
        // The page built afresh, on the log or buffer the rounds keep.
        auto choose = [&](int id, const wxString& entry) {
            auto* choice = dynamic_cast<wxChoice*>(dialog->FindWindow(id));
            ASSERT_NE(nullptr, choice);
            ASSERT_TRUE(choice->SetStringSelection(entry));
            wxCommandEvent chosen(wxEVT_CHOICE, id);
            chosen.SetEventObject(choice);
            chosen.SetInt(choice->GetSelection());
            choice->GetEventHandler()->ProcessEvent(chosen);
        };
        // Leaving for another page first makes the window build the wanted one again, whatever the
        // round before left behind.
        Press(zemCustomCalcEmuConfig::ID_MISC);
        if (recordsView)
        {
            Press(zemCustomCalcEmuConfig::ID_LOG_DATA);
            choose(zemCustomCalcEmuConfig::ID_LOG_CHOICE, minute.logSetupName);
            Press(zemCustomCalcEmuConfig::ID_LOG_VIEW);
            ASSERT_TRUE(dialog->IsRecordsView());
        }
        else
        {
            Press(zemCustomCalcEmuConfig::ID_RW_BUFFERS);
            choose(zemCustomCalcEmuConfig::ID_RW_CHOICE, tank.bufferName);
        }
        // Others read differently: no records, other values.
        zemCustomCalcEmuLog otherLog = minute;
        // Without records and with other values, a view that took the wrong neighbour would show a
        // different text, not the same one by chance.
        otherLog.records.clear();
        zemCustomCalcEmuRWBuffer otherBuffer = tank;
        otherBuffer.initialValues = {{9, 9}};
        otherBuffer.columns = {{"Other", 1}};
        // One to four steps, with no refresh between them or before the first check, so the view
        // has to find its record again without being told of the changes.
        const int steps = 1 + int(random() % 4);
        bool gone = false;
        for (int step = 0; step < steps; ++step)
            switch (random() % 5)
            {
            case 0: // another one appended
                otherLog.logSetupName = wxString::Format("Log %d %d", round, step);
                logs.push_back(otherLog);
                // Numbers from 1000 here and from 2000 for those inserted in front. With at most
                // 60 rounds of four steps the two ranges do not meet, and neither contains the
                // kept buffer's 3.
                otherBuffer.bufferNumber = uint16_t(1000 + 10 * round + step);
                otherBuffer.bufferName = wxString::Format("Buffer %d %d", round, step);
                buffers.push_back(otherBuffer);
                break;
            case 1: // another one inserted before
                otherLog.logSetupName = wxString::Format("Front %d %d", round, step);
                // Inserting at the front shifts the shown log and buffer one place up, so a
                // remembered index or address would now lead to another record.
                logs.insert(logs.begin(), otherLog);
                otherBuffer.bufferNumber = uint16_t(2000 + 10 * round + step);
                otherBuffer.bufferName = wxString::Format("Front %d %d", round, step);
                buffers.insert(buffers.begin(), otherBuffer);
                break;
            case 2: // the first other one taken out
                // The log is told apart by its name and the buffer by its number. The inner break
                // leaves only the search loop, and the one after both loops leaves the switch.
                for (size_t i = 0; i < logs.size(); ++i)
                    if (logs[i].logSetupName != minute.logSetupName)
                    {
                        logs.erase(logs.begin() + ptrdiff_t(i));
                        break;
                    }
                for (size_t i = 0; i < buffers.size(); ++i)
                    if (buffers[i].bufferNumber != tank.bufferNumber)
                    {
                        buffers.erase(buffers.begin() + ptrdiff_t(i));
                        break;
                    }
                break;
            case 3: { // replaced whole, as a sheet's load does
                std::vector<zemCustomCalcEmuLog> copy = logs;
                // After the swap the list holds the copies, and the old elements are freed at the
                // end of this block. The contents are the same but each address is new.
                logs.swap(copy);
                std::vector<zemCustomCalcEmuRWBuffer> buffersCopy = buffers;
                buffers.swap(buffersCopy);
                break;
            }
            default: // the shown ones taken out
                // Stays set for the rest of the round, since the other steps add only differently
                // named entries and so cannot bring the shown ones back.
                gone = true;
                logs.erase(
                    std::remove_if(logs.begin(), logs.end(),
                                   [&](const zemCustomCalcEmuLog& l) { return l.logSetupName == minute.logSetupName; }),
                    logs.end());
                buffers.erase(std::remove_if(buffers.begin(), buffers.end(),
                                             [&](const zemCustomCalcEmuRWBuffer& b) {
                                                 return b.bufferNumber == tank.bufferNumber;
                                             }),
                              buffers.end());
                // Asks the vector to give up its spare room, which usually moves the remaining
                // elements to new memory as well.
                logs.shrink_to_fit();
                buffers.shrink_to_fit();
                break;
            }
        if (recordsView)
        {
            zemFastBigListCtrl* records = dialog->GetRecordList();
            ASSERT_NE(nullptr, records);
            // Read before the refresh on purpose: a paint may come between a change of the list
            // and the next refresh, and it has to find either the right record or blank text.
            EXPECT_EQ(gone ? wxString() : firstRecord, records->OnGetItemText(0, 0));
            EXPECT_EQ(gone, records->GetLog() == nullptr);
            dialog->RefreshCurrentPage();
            // The item count is what the refresh brings up to date, so it is compared only after
            // it.
            EXPECT_EQ(gone ? 0 : long(minute.records.size()), records->GetItemCount());
        }
        else
        {
            wxGrid* grid = dialog->GetGrid();
            ASSERT_NE(nullptr, grid);
            // With its buffer gone, the table answers as one without a buffer: blank cells, and
            // the bare column number "0" as label in place of "0: Level".
            EXPECT_EQ(wxString(gone ? "" : "1.50000"), grid->GetTable()->GetValue(0, 0));
            EXPECT_EQ(wxString(gone ? "0" : "0: Level"), grid->GetTable()->GetColLabelValue(0));
        }
        if (gone)
        {
            // Back, at the end of the lists.
            logs.push_back(minute);
            buffers.push_back(tank);
        }
        // The lists stay short.
        if (logs.size() > 8)
            logs.erase(logs.begin(), logs.begin() + 4);
        if (buffers.size() > 8)
            buffers.erase(buffers.begin(), buffers.begin() + 4);
        // The trimming above removes the first four entries without looking at them, so the kept
        // log may have been among them. The next round chooses it by name and needs it in the
        // list.
        if (std::none_of(logs.begin(), logs.end(),
                         [&](const zemCustomCalcEmuLog& l) { return l.logSetupName == minute.logSetupName; }))
            logs.push_back(minute);
        if (std::none_of(buffers.begin(), buffers.end(),
                         [&](const zemCustomCalcEmuRWBuffer& b) { return b.bufferNumber == tank.bufferNumber; }))
            buffers.push_back(tank);
    }
}

// Regression: a page taller than the window squeezed the controls at its
// foot (the Misc. page's three check boxes) to a few pixels or none, so that
// they could not be reached, and GTK warned about them.
TEST_F(EmuConfigTest, EveryPage_KeepsItsControlsWholeWhenTheWindowIsSmallerThanThePage)
{
    // The window's height follows the page's: at least 240 pixels.
    using Names = std::vector<std::string>;
    const struct
    {
        const char* name;
        wxSize page;
    } sizes[] = {{"the smallest window", wxSize(480, 200)}, {"a page of 700 x 500", wxSize(700, 500)}};
    const struct
    {
        const char* name;
        int button;
    } pages[] = {{"Misc.", zemCustomCalcEmuConfig::ID_MISC},
                 {"ID's", zemCustomCalcEmuConfig::ID_IDS},
                 {"Status Bits", zemCustomCalcEmuConfig::ID_STATUS_BITS},
                 {"R/W Buffers", zemCustomCalcEmuConfig::ID_RW_BUFFERS},
                 {"Log Data", zemCustomCalcEmuConfig::ID_LOG_DATA},
                 {"Lua Script", zemCustomCalcEmuConfig::ID_LUA_SCRIPT}};
    for (const auto& s : sizes)
    {
        SCOPED_TRACE(s.name);
        // The window takes its size from the page when it opens, so the frame has to be sized
        // before Toggle is called.
        frame->SetSize(s.page);
        wxTheApp->ProcessIdle();
        dialog = zemCustomCalcEmuConfig::Toggle(frame, &host, &open, nullptr);
        ASSERT_TRUE(dialog);
        for (const auto& p : pages)
        {
            SCOPED_TRACE(p.name);
            // The window opens on the Misc. page, so that one is checked as it first appears,
            // without a press.
            if (p.button != zemCustomCalcEmuConfig::ID_MISC)
                Press(p.button);
            dialog->Layout();
            wxTheApp->ProcessIdle();
            // Controls of one line (buttons, check boxes, choices, labels)
            // stand at their full height, inside the window's height or
            // inside the height a panel scrolls over.
            Names squeezed, unreachable;
            // Walks the window's whole tree of children, carrying along the nearest scrolling
            // panel above the current one, or null where nothing scrolls.
            std::function<void(wxWindow*, wxScrolledWindow*)> visit = [&](wxWindow* w, wxScrolledWindow* scroller) {
                for (wxWindow* child : w->GetChildren())
                {
                    const bool oneLine = dynamic_cast<wxCheckBox*>(child) || dynamic_cast<wxButton*>(child) ||
                                         dynamic_cast<wxChoice*>(child) || dynamic_cast<wxStaticText*>(child);
                    if (oneLine && child->IsShown())
                    {
                        // Less than the best height means that the layout cut the control down to
                        // fit.
                        if (child->GetSize().y < child->GetBestSize().y)
                            squeezed.push_back(child->GetLabel().utf8_string());
                        wxWindow* within = scroller ? static_cast<wxWindow*>(scroller) : dialog.get();
                        wxRect at(wxPoint(0, 0), child->GetSize());
                        // A child's position is relative to its parent, so the offsets are added
                        // up through the ancestors until the window or the scrolling panel is
                        // reached.
                        for (wxWindow* up = child; up && up != within; up = up->GetParent())
                            at.Offset(up->GetPosition());
                        wxRect area(wxPoint(0, 0), dialog->GetClientSize());
                        if (scroller)
                        {
                            // Positions in a scrolled panel move with the scrolling. Converted
                            // back, they can be compared with the full area the panel scrolls
                            // over, so a control below the visible part still counts as reachable.
                            at.SetPosition(scroller->CalcUnscrolledPosition(at.GetPosition()));
                            area = wxRect(wxPoint(0, 0), scroller->GetVirtualSize());
                        }
                        // Only top and bottom are compared, so a control that runs over the side
                        // is not reported.
                        if (at.GetTop() < area.GetTop() || at.GetBottom() > area.GetBottom())
                            unreachable.push_back(child->GetLabel().utf8_string());
                    }
                    auto* scrolled = dynamic_cast<wxScrolledWindow*>(child);
                    // Children of a scrolling panel are measured against that panel, and a panel
                    // nested inside it takes over for its own children.
                    visit(child, scrolled ? scrolled : scroller);
                }
            };
            visit(dialog.get(), nullptr);
            // Comparing with an empty list makes a failure print the labels of the controls
            // concerned.
            EXPECT_EQ(Names{}, squeezed);
            EXPECT_EQ(Names{}, unreachable);
        }

        // Closed so that the next size gets a newly opened window, as this one was sized for the
        // old page.
        EXPECT_EQ(nullptr, zemCustomCalcEmuConfig::Toggle(frame, &host, &open, dialog.get()));
        wxTheApp->ProcessIdle();
    }
}
