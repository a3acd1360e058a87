// What the sheet page's windows hold of its sheet across the events that
// change it: the equation helper's cell, the formula box's cell, the
// emulation window's log choice and the Error List. The real sheet page
// over a unit the real plug-in makes, each event taken as the user takes it.
#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include "common/threads/zemMessageSeam.h"
#include "customcalc/edit/zemCustomCalcEdits.h"
#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/sheet/rules/zemCustomCalcPageRules.h"
#include "customcalc/sheet/zemCustomCalc.h"
#include "customcalc/sheet/zemCustomCalcEmuConfig.h"
#include "customcalc/sheet/zemCustomCalcEquationDlg.h"
#include "customcalc/sheet/zemCustomCalcGrid.h"
#include "customcalc/sheet/zemCustomCalcGridSheetCommands.h"
#include "customcalc/sheet/zemCustomCalcSetupPage.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "customcalc/zemCustomCalcBlocks.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "customcalc/zemCustomCalcTsv.h"
#include "setup/zemLogBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "zemCalcEmuTime.h"
#include "zemCalcSheetCells.h"
#include "zemCalcTestUnit.h"
#include "zemDialogAnswer.h"
#include "zemGridTyping.h"
#include "zemSheetPageDriver.h"
#include "zemTestSupport.h"

namespace
{
using namespace zemSheetPageDriver;

const char* const PLACES_HOURLY = "Hourly Log";
const char* const PLACES_DAILY = "Daily Log";

class HeldPlacesPage : public testing::Test
{
public:
    void SetUp() override { ZEM_REQUIRE_GUI(); }
    void TearDown() override { Close(); }

    // The sheet: A1 2, B4 7, B5 =A1*2, C1 =2*3, with "Hourly Log" read at
    // A11 and "Daily Log" at A21 when `logs`.
    void Open(bool logs)
    {
        unit.reset(new zemCalcTestUnit);
        const std::vector<zemIdType*> logged = zemLogTwoIds(*unit->Get(), PLACES_HOURLY, PLACES_DAILY, 9);
        ASSERT_EQ(2u, logged.size());

        zemCustomCalcBlock* sheet = zemAddSheet(*unit->Get(), "Places",
                                                {zemNumberCell(0, 0, "2"), zemNumberCell(3, 1, "7"),
                                                 zemTypedSheetCell(4, 1, "=A1*2"), zemTypedSheetCell(0, 2, "=2*3")},
                                                wxString());
        ASSERT_NE(nullptr, sheet);
        sheet->emuTimeDate = zemEmuTime(26, 6, 15, 12);
        if (logs)
        {
            zemCustomCalcSheet scratch;
            zemCustomCalcBlocks layout(scratch, unit->Get());
            for (const auto& [name, row] : {std::pair<const char*, uint16_t>{PLACES_HOURLY, 10}, {PLACES_DAILY, 20}})
            {
                zemCustomCalcLogBlock block;
                block.name = name;
                block.anchorRow = row;
                block.recordCount = 2;
                block.ids = {0};
                block.rows = 3;
                block.columns = 2;
                const uint32_t index = uint32_t(sheet->logBlocks.size());
                sheet->logBlocks.push_back(block);
                for (const zemCustomCalcCell& cell : layout.LayoutLogBlock(block, index, layout.FindLogSetup(name)))
                    sheet->cells.push_back(cell);
            }
        }
        // Yes to the overwrite of access cells; the other boxes only say.
        previous = zemSetMessageHandler(
            [](const wxString&, const wxString&, long style) { return (style & wxYES_NO) ? wxYES : wxOK; });
        frame = new wxFrame(nullptr, wxID_ANY, "places", wxPoint(0, 0), wxSize(1100, 750));
        calc = BuildPage<zemCustomCalc>(unit->Get(), frame);
        ASSERT_NE(nullptr, calc);
        frame->Show();
        page = calc->GetSheetPage();
        ASSERT_NE(nullptr, page);
        WaitOpened(page);
        ASSERT_TRUE(page->IsSheetShown());
        grid = page->GetGrid();
        box = static_cast<wxTextCtrl*>(page->FindWindow(zemCustomCalcSetupPage::ID_FORMULA));
        ASSERT_NE(nullptr, box);
    }
    void Close()
    {
        if (previous)
            zemSetMessageHandler(previous);
        previous = {};
        if (calc)
            calc->DestroyPage();
        if (frame)
            frame->Destroy();
        if (wxTheApp)
            wxTheApp->ProcessIdle();
        calc = nullptr;
        frame = nullptr;
        page = nullptr;
        config = nullptr;
    }

    // The emulation window, on "View Generated Log Data" of that log; with
    // `generate` a day of records made first.
    void OpenEmulationWindow(const wxString& log, bool generate = false)
    {
        ToggleEmulation(page, true);
        ASSERT_TRUE(page->IsEmulationMode());
        Click(page, zemCustomCalcSetupPage::ID_CONFIG);
        for (wxWindow* top : wxTopLevelWindows)
            if (top->GetParent() == page && static_cast<wxTopLevelWindow*>(top)->GetTitle().StartsWith("Emulation"))
                config = static_cast<zemCustomCalcEmuConfig*>(top);
        ASSERT_NE(nullptr, config);
        if (generate)
            Click(config, zemCustomCalcEmuConfig::ID_GENERATE);
        Click(config, zemCustomCalcEmuConfig::ID_LOG_DATA);
        ChooseLog(log);
        Click(config, zemCustomCalcEmuConfig::ID_LOG_VIEW);
        ASSERT_TRUE(config->IsRecordsView());
    }
    // The entry of the log choice at that position, as a user picks it.
    void ChooseLogAt(int at)
    {
        auto* choice = dynamic_cast<wxChoice*>(config->FindWindow(zemCustomCalcEmuConfig::ID_LOG_CHOICE));
        ASSERT_NE(nullptr, choice);
        ASSERT_LT(at, int(choice->GetCount()));
        ChooseLog(choice->GetString(unsigned(at)));
    }
    void ChooseLog(const wxString& log)
    {
        auto* choice = dynamic_cast<wxChoice*>(config->FindWindow(zemCustomCalcEmuConfig::ID_LOG_CHOICE));
        ASSERT_NE(nullptr, choice);
        ASSERT_NE(wxNOT_FOUND, choice->FindString(log)) << log;
        choice->SetStringSelection(log);
        wxCommandEvent chosen(wxEVT_CHOICE, choice->GetId());
        chosen.SetEventObject(choice);
        chosen.SetInt(choice->GetSelection());
        choice->GetEventHandler()->ProcessEvent(chosen);
        zemSetupWindowDriver::Settle();
    }
    // "entries: ... shown: <log the records view reads>".
    std::string LogChoice()
    {
        auto* choice = dynamic_cast<wxChoice*>(config->FindWindow(zemCustomCalcEmuConfig::ID_LOG_CHOICE));
        std::string out = "entries:";
        for (unsigned i = 0; choice && i < choice->GetCount(); ++i)
            out += " [" + choice->GetString(i).utf8_string() + "]";
        const zemCustomCalcEmuLog* log = config->GetRecordList() ? config->GetRecordList()->GetLog() : nullptr;
        out += " shown: " + (log ? log->logSetupName.utf8_string() : std::string("nothing"));
        return out;
    }
    // "B6 '=A2*2'": the cell the helper names and what its box holds, or
    // "let go: <its status line> '<its box>'".
    static std::string HelperShows(zemCustomCalcEquationDlg* helper)
    {
        const std::string cell = helper->GetCurrentCell()->GetLabel().utf8_string();
        const std::string text = "'" + helper->GetEquationBox()->GetValue().utf8_string() + "'";
        return cell.empty() ? "let go: " + helper->GetStatus()->GetLabel().utf8_string() + " " + text
                            : cell + " " + text;
    }
    zemCustomCalcEquationDlg* OpenHelperOn(int row, int column)
    {
        Select(row, column);
        Click(page, zemCustomCalcSetupPage::ID_EQUATION);
        return page->GetEquationDialog();
    }
    static void PressOK(zemCustomCalcEquationDlg* helper)
    {
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        helper->OnOK(ok);
        zemSetupWindowDriver::Settle();
    }

    void Select(int row, int column)
    {
        grid->ClearSelection();
        grid->SetGridCursor(row, column);
        grid->SelectBlock(row, column, row, column);
        zemSetupWindowDriver::Settle();
    }
    void Press(int code, int modifiers)
    {
        PressKey(grid, code, modifiers);
        zemSetupWindowDriver::Settle();
    }
    // A mouse event of the cell window at the centre of a cell.
    void Mouse(wxEventType type, int row, int column, bool leftDown)
    {
        zemSendCellMouse(grid, type, row, column, leftDown);
        zemSetupWindowDriver::Settle();
    }
    // The selected cell dragged onto another, as the mouse moves cells.
    void MoveByMouse(int row, int column, int toRow, int toColumn)
    {
        Select(row, column);
        Mouse(wxEVT_MOTION, row, column, true);
        ASSERT_TRUE(grid->IsMoveDragging());
        Mouse(wxEVT_MOTION, toRow, toColumn, true);
        Mouse(wxEVT_LEFT_UP, toRow, toColumn, false);
    }
    // Rows or columns at the label, with the count the user types.
    void Lines(bool insert, int row, int column, const char* count = "1")
    {
        zemDialogAnswer<wxTextEntryDialog> counts([count](wxTextEntryDialog& d) {
            d.SetValue(count);
            return wxID_OK;
        });
        zemCustomCalcGridSheetCommands& commands = grid->GetSheetCommands();
        insert ? commands.InsertRowsOrColumns(*grid, row, column) : commands.DeleteRowsOrColumns(*grid, row, column);
        zemSetupWindowDriver::Settle();
    }
    void ImportAt(int row, int column, const wxString& text)
    {
        const wxString tsv = wxFileName::CreateTempFileName("places");
        ASSERT_TRUE(zemCustomCalcTsv::WriteTsvFile(tsv, text));
        Select(row, column);
        grid->GetSheetCommands().ImportTsv(*grid, tsv);
        wxRemoveFile(tsv);
        zemSetupWindowDriver::Settle();
    }
    void FillDown(int row, int column, int rows)
    {
        zemCustomCalcGridRules::FillExtent extent;
        extent.vertical = true;
        extent.forward = true;
        extent.rows = rows;
        Select(row, column);
        grid->SetFill(row, column, extent);
        grid->FillCells();
        zemSetupWindowDriver::Settle();
    }
    wxString Text(int row, int column) const
    {
        const zemCustomCalcCell* cell = page->GetSheetModel().GetCell(row, column);
        return cell ? cell->text : wxString();
    }
    // Every cell's name and text.
    std::string Texts() const
    {
        std::string out;
        for (const zemCustomCalcCell* cell : page->GetSheetModel().UsedCells())
            if (!cell->text.empty())
                out += " " + zemCustomCalcTestMode::CellName(cell->row, cell->column).utf8_string() + " " +
                       cell->text.utf8_string();
        return out;
    }
    // The cell at the cursor as the formula box shows it.
    wxString CursorText() const
    {
        return EscapeCellText(Text(std::max(0, grid->GetGridCursorRow()), std::max(0, grid->GetGridCursorCol())));
    }
    // The Error List's rows and those of a check of a copy of the sheet,
    // as Validate Page checks it, each sorted.
    std::vector<wxString> ErrorRows() const
    {
        std::vector<wxString> rows = ErrorListRows(page);
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    std::vector<wxString> FreshCheck() const
    {
        zemCustomCalcSheet copy;
        copy.CopyFrom(page->GetSheetModel());
        zemCustomCalcTestMode probe(&copy);
        zemCustomCalcValidation validation(&probe);
        probe.SetUnit(unit->Get());
        validation.SetUnit(unit->Get());
        probe.SetValidation(&validation);
        zemCheckAsValidatePage(probe, copy.UsedCells());
        std::vector<wxString> rows;
        for (const auto& e : probe.GetCellErrors())
            rows.push_back(e.cellName + ": " + e.message);
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    std::unique_ptr<zemCalcTestUnit> unit;
    zemMessageHandler previous;
    wxFrame* frame = nullptr;
    zemCustomCalc* calc = nullptr;
    zemCustomCalcSetupPage* page = nullptr;
    zemCustomCalcGrid* grid = nullptr;
    wxTextCtrl* box = nullptr;
    zemCustomCalcEmuConfig* config = nullptr;
};
} // namespace

// The driver: the helper on B5 while rows are inserted and deleted
// from the row labels; OK writes where its cell now stands, and Ctrl+Z
// gives back what was there.
TEST_F(HeldPlacesPage, EquationHelper_WritesWhereItsCellNowStandsAndSaysWhenItIsGone)
{
    Open(false);
    ASSERT_FALSE(HasFatalFailure());
    zemCustomCalcEquationDlg* helper = OpenHelperOn(4, 1);
    ASSERT_NE(nullptr, helper);
    EXPECT_EQ("B5 '=A1*2'", HelperShows(helper));
    Lines(true, 0, -1);
    // Regression: the helper stayed on B5, wrote over the 7 that moved
    // there, and its undo left =A1*2 in a row that was empty.
    EXPECT_EQ("B6 '=A2*2'", HelperShows(helper));
    helper->GetEquationBox()->SetValue("=A2*3");
    PressOK(helper);
    EXPECT_EQ(" A2 2 B5 7 B6 =A2*3 C2 =2*3", Texts());
    Press('Z', wxMOD_CONTROL);
    EXPECT_EQ(" A2 2 B5 7 B6 =A2*2 C2 =2*3", Texts());

    // Its own row deleted: the helper lets go and says so, keeping what was
    // typed; OK writes nothing.
    helper = OpenHelperOn(5, 1);
    ASSERT_NE(nullptr, helper);
    helper->GetEquationBox()->SetValue("=A2*4");
    Lines(false, 5, -1);
    EXPECT_EQ("let go: Cell B6 was deleted: the equation is not written. '=A2*4'", HelperShows(helper));
    PressOK(helper);
    EXPECT_EQ(" A2 2 B5 7 C2 =2*3", Texts());

    // Unlocked, it attaches to the paste origin and shows what the paste
    // wrote there; after a fill to the cursor cell.
    helper = OpenHelperOn(0, 0);
    ASSERT_NE(nullptr, helper);
    helper->GetLockBox()->SetValue(false);
    wxCommandEvent unlock(wxEVT_CHECKBOX, zemCustomCalcEquationDlg::ID_LOCK);
    helper->OnLockCell(unlock);
    Select(1, 2); // C2, where the row inserted above moved =2*3
    Press('C', wxMOD_CONTROL);
    Select(7, 3);
    Press('V', wxMOD_CONTROL);
    EXPECT_EQ("D8 '=2*3'", HelperShows(helper));
    FillDown(7, 3, 2);
    EXPECT_EQ("D8 '=2*3'", HelperShows(helper));
    helper->Dismiss();
}

// A drag of the helper's cell while its equation is being edited: locked,
// the helper goes with its cell and OK writes there; unlocked, what it
// holds is written before the cell moves and moves with it.
TEST_F(HeldPlacesPage, EquationHelper_AnEquationBeingEditedGoesWithItsCell)
{
    for (const bool locked : {true, false})
    {
        SCOPED_TRACE(locked ? "locked" : "unlocked");
        Open(false);
        ASSERT_FALSE(HasFatalFailure());
        zemCustomCalcEquationDlg* helper = OpenHelperOn(4, 1);
        ASSERT_NE(nullptr, helper);
        if (!locked)
        {
            helper->GetLockBox()->SetValue(false);
            wxCommandEvent unlock(wxEVT_CHECKBOX, zemCustomCalcEquationDlg::ID_LOCK);
            helper->OnLockCell(unlock);
        }
        helper->GetEquationBox()->SetValue("=A1*5");
        // Regression: the equation landed in the place the move emptied.
        MoveByMouse(4, 1, 7, 3);
        EXPECT_EQ("D8 '=A1*5'", HelperShows(helper));
        if (locked)
            PressOK(helper);
        else
            helper->Dismiss();
        EXPECT_EQ(" A1 2 B4 7 C1 =2*3 D8 =A1*5", Texts());
        Close();
    }
}

// An unlocked helper stays on its cell while the cursor is on an access
// cell; a paste there attaches it to the paste's origin.
TEST_F(HeldPlacesPage, EquationHelper_UnlockedAttachesToThePasteOrigin)
{
    Open(true);
    ASSERT_FALSE(HasFatalFailure());
    Select(0, 2);
    Press('C', wxMOD_CONTROL);
    zemCustomCalcEquationDlg* helper = OpenHelperOn(0, 0);
    ASSERT_NE(nullptr, helper);
    helper->GetLockBox()->SetValue(false);
    wxCommandEvent unlock(wxEVT_CHECKBOX, zemCustomCalcEquationDlg::ID_LOCK);
    helper->OnLockCell(unlock);
    Select(10, 0); // Hourly's "Time/Date"
    EXPECT_EQ("A1 '2'", HelperShows(helper));
    Press('V', wxMOD_CONTROL);
    EXPECT_EQ("=2*3", Text(10, 0));
    EXPECT_EQ("A11 '=2*3'", HelperShows(helper));
    helper->Dismiss();
}

// Every road that writes the cursor's cell: the formula box shows what the
// cell now holds, so one key typed into it edits that. A1 =1+1 under the
// cursor, C1 =2*3; each row: what the box shows, then A1 once "0" is typed
// at the box's end.
TEST_F(HeldPlacesPage, FormulaBox_EveryRoadThatWritesTheCursorCellShowsItAfresh)
{
    const struct
    {
        const char* road;
        std::function<void(HeldPlacesPage&)> take;
        const char* gives;
    } roads[] = {
        {"Ctrl+V",
         [](HeldPlacesPage& t) {
             t.Select(0, 2);
             t.Press('C', wxMOD_CONTROL);
             t.Select(0, 0);
             t.Press('V', wxMOD_CONTROL);
         },
         // used to: the box shows what the paste replaced, and the key
         // writes it back over the pasted formula
         "box '=2*3', typed '=2*30'"},
        {"the menu's Paste",
         [](HeldPlacesPage& t) {
             t.Select(0, 2);
             t.Press('C', wxMOD_CONTROL);
             ChooseFromCellMenu(t.grid, 0, 0, "Paste");
         },
         // used to: as with Ctrl+V
         "box '=2*3', typed '=2*30'"},
        {"a cell moved onto it", [](HeldPlacesPage& t) { t.MoveByMouse(0, 2, 0, 0); },
         // used to: the box shows nothing, and the key writes 0 over the moved
         // formula
         "box '=2*3', typed '=2*30'"},
        {"a TSV import", [](HeldPlacesPage& t) { t.ImportAt(0, 0, "=4*5"); }, "box '=4*5', typed '=4*50'"},
        {"Delete", [](HeldPlacesPage& t) { t.Press(WXK_DELETE, 0); }, "box '', typed '0'"},
        {"a row inserted above", [](HeldPlacesPage& t) { t.Lines(true, 0, -1); }, "box '', typed '0'"},
        {"undo of an edit",
         [](HeldPlacesPage& t) {
             t.grid->GetSheetCommands().CommitEdit(*t.grid, 0, 0, "=1+1", "=9*9");
             t.Press('Z', wxMOD_CONTROL);
         },
         "box '=1+1', typed '=1+10'"},
    };
    for (const auto& r : roads)
    {
        SCOPED_TRACE(r.road);
        Open(false);
        ASSERT_FALSE(HasFatalFailure());
        TypeByName(page, "A1", "=1+1");
        Select(0, 0);
        r.take(*this);
        std::string gives = "box '" + box->GetValue().utf8_string() + "', typed '";
        box->SetValue(box->GetValue() + "0");
        zemSetupWindowDriver::Settle();
        gives += Text(0, 0).utf8_string() + "'";
        EXPECT_EQ(r.gives, gives);
        Close();
    }
}

// The two roads of a typed edit, the formula box and the in-cell editor,
// record the cell's own texts: undo gives back its two lines, redo the
// text as stored (the box stores it without the blanks at its end). A1
// holds "a", line feed, "b"; "x  " is typed over it.
TEST_F(HeldPlacesPage, TypedEdits_UndoAndRedoGiveBackTheCellsOwnTexts)
{
    const struct
    {
        bool throughBox;
        const char* gives;
    } roads[] = {
        // used to: undo gives back the box's text, a backslash and n; redo
        // the blanks the box dropped
        {true, "stored 'x', undone 'a<LF>b', redone 'x'"},
        {false, "stored 'x  ', undone 'a<LF>b', redone 'x  '"},
    };
    for (const auto& r : roads)
    {
        SCOPED_TRACE(r.throughBox ? "formula box" : "in-cell editor");
        Open(false);
        ASSERT_FALSE(HasFatalFailure());
        grid->GetSheetCommands().CommitEdit(*grid, 0, 0, "2", "a\nb");
        Select(0, 0);
        if (r.throughBox)
        {
            wxFocusEvent in(wxEVT_SET_FOCUS, box->GetId());
            in.SetEventObject(box);
            box->GetEventHandler()->ProcessEvent(in);
            ASSERT_EQ("a\\nb", box->GetValue());
            box->SetValue("x  ");
            wxFocusEvent out(wxEVT_KILL_FOCUS, box->GetId());
            out.SetEventObject(box);
            box->GetEventHandler()->ProcessEvent(out);
        }
        else
            grid->GetSheetCommands().CommitEdit(*grid, 0, 0, "a\nb", UnescapeCellText("x  "));
        zemSetupWindowDriver::Settle();
        // A line feed written as <LF>, a backslash as it is.
        auto shown = [this] {
            wxString text = Text(0, 0);
            text.Replace("\n", "<LF>");
            return text.utf8_string();
        };
        std::string gives = "stored '" + shown() + "', undone '";
        Press('Z', wxMOD_CONTROL);
        gives += shown() + "', redone '";
        Press('Y', wxMOD_CONTROL);
        gives += shown() + "'";
        EXPECT_EQ(r.gives, gives);
        Close();
    }
}

// With "Hourly Log" at A11 and "Daily Log" at A21 and the window on the
// generated records: the choice offers the logs the blocks read and names
// them by what it shows; Clear Log clears the log it names.
TEST_F(HeldPlacesPage, LogChoice_OffersWhatTheBlocksReadAndActsOnTheLogItNames)
{
    Open(true);
    ASSERT_FALSE(HasFatalFailure());
    OpenEmulationWindow(PLACES_HOURLY, true);
    ASSERT_FALSE(HasFatalFailure());
    std::vector<zemCustomCalcEmuLog>& logs = page->GetEngine().EmulatedLogs();
    auto records = [&](const char* name) {
        size_t n = 0;
        for (const zemCustomCalcEmuLog& log : logs)
            if (log.logSetupName == name)
                n += log.records.size();
        return n;
    };
    ASSERT_GT(records(PLACES_HOURLY), 0u);
    ASSERT_GT(records(PLACES_DAILY), 0u);
    EXPECT_EQ("entries: [Hourly Log] [Daily Log] shown: Hourly Log", LogChoice());
    // An entry names its log wherever the log stands in the engine's list
    // (here swapped under the window, before anything fills the choice again).
    std::swap(logs[0], logs[1]);
    ChooseLog(PLACES_DAILY);
    EXPECT_EQ("entries: [Hourly Log] [Daily Log] shown: Daily Log", LogChoice());
    std::swap(logs[0], logs[1]);
    ChooseLog(PLACES_HOURLY);
    // Regression: the choice kept offering both; "Hourly Log" showed Daily's
    // records and "Daily Log" nothing, and Clear Log cleared the wrong log.
    Lines(false, 10, -1, "3");
    EXPECT_EQ("entries: [Daily Log] shown: Daily Log", LogChoice());
    ChooseLogAt(0);
    EXPECT_EQ("entries: [Daily Log] shown: Daily Log", LogChoice());
    const size_t hourly = records(PLACES_HOURLY);
    auto* choice = dynamic_cast<wxChoice*>(config->FindWindow(zemCustomCalcEmuConfig::ID_LOG_CHOICE));
    ASSERT_NE(nullptr, choice);
    const std::string named = choice->GetStringSelection().utf8_string();
    Click(config, zemCustomCalcEmuConfig::ID_CLEAR_LOG);
    EXPECT_EQ("Clear Log on Daily Log: Hourly Log kept, Daily Log cleared",
              "Clear Log on " + named + ": " +
                  (records(PLACES_HOURLY) == hourly ? "Hourly Log kept" : "Hourly Log cleared") +
                  (records(PLACES_DAILY) ? ", Daily Log kept" : ", Daily Log cleared"));
    Press('Z', wxMOD_CONTROL);
    EXPECT_EQ("entries: [Hourly Log] [Daily Log] shown: Daily Log", LogChoice());
}

// Every event that changes the sheet, with every holder open: the helper
// (locked) on B5, the formula box on the cursor (B4), the Error List over a
// blank reference, and in emulation mode the emulation window on Hourly's
// records; each event in and out of emulation mode. After each, every
// holder acts where its place now is: the helper names the cell it now
// edits and shows its text, the box shows the cursor cell, the choice
// offers the logs the blocks read, the Error List holds what a check of the
// sheet finds.
TEST_F(HeldPlacesPage, EveryEventThatChangesTheSheet_EveryHolderActsWhereItsPlaceNowIs)
{
    const char* const both = "entries: [Hourly Log] [Daily Log] shown: Hourly Log";
    const struct
    {
        const char* event;
        std::function<void(HeldPlacesPage&)> take;
        const char* gives;  // the helper and the box
        const char* choice; // the emulation window's log choice
    } events[] = {
        {"a row inserted above", [](HeldPlacesPage& t) { t.Lines(true, 0, -1); },
         // used to: the helper names B5 and shows the text it held there
         "helper B6 '=A2*2'; box on its cell", both},
        {"a row deleted above", [](HeldPlacesPage& t) { t.Lines(false, 0, -1); },
         // used to: the helper names B5 and shows the text it held there
         "helper B4 '=#REF_A1*2'; box on its cell", both},
        {"a column inserted before", [](HeldPlacesPage& t) { t.Lines(true, -1, 0); },
         // used to: the helper names B5 and shows the text it held there
         "helper C5 '=B1*2'; box on its cell", both},
        {"a column deleted before", [](HeldPlacesPage& t) { t.Lines(false, -1, 0); },
         // used to: the helper names B5 and shows the text it held there
         "helper A5 '=#REF_A1*2'; box on its cell", both},
        {"its own row deleted", [](HeldPlacesPage& t) { t.Lines(false, 4, -1); },
         // used to: the helper names its deleted cell
         "helper let go: Cell B5 was deleted: the equation is not written. '=A1*2'; box on its cell", both},
        {"Hourly's rows deleted", [](HeldPlacesPage& t) { t.Lines(false, 10, -1, "3"); },
         // used to: the choice offers the log no block reads and shows it
         "helper B5 '=A1*2'; box on its cell", "entries: [Daily Log] shown: Daily Log"},
        {"its cell moved by mouse", [](HeldPlacesPage& t) { t.MoveByMouse(4, 1, 7, 3); },
         // used to: the helper stays on B5; the box shows nothing of the cell under the cursor
         "helper D8 '=A1*2'; box on its cell", both},
        {"its cell cut and pasted",
         [](HeldPlacesPage& t) {
             t.Select(4, 1);
             t.Press('X', wxMOD_CONTROL);
             t.Select(7, 3);
             t.Press('V', wxMOD_CONTROL);
         },
         // used to: the helper stays on B5; the box shows nothing of the cell under the cursor
         "helper D8 '=A1*2'; box on its cell", both},
        {"a fill over its cell", [](HeldPlacesPage& t) { t.FillDown(3, 1, 1); },
         // used to: the helper shows the text the fill replaced
         "helper B5 '8'; box on its cell", both},
        {"a TSV import over its cell", [](HeldPlacesPage& t) { t.ImportAt(4, 1, "=3*3"); },
         // used to: the helper shows the text the import replaced
         "helper B5 '=3*3'; box on its cell", both},
        {"Delete Formatting over the failed cell",
         [](HeldPlacesPage& t) {
             t.Select(1, 4);
             t.Press(WXK_DELETE, wxMOD_CONTROL);
         },
         "helper B5 '=A1*2'; box on its cell", both},
        {"Hourly's rows deleted and undone",
         [](HeldPlacesPage& t) {
             t.Lines(false, 10, -1, "3");
             t.Press('Z', wxMOD_CONTROL);
         },
         // used to: the choice was never filled again
         "helper B5 '=A1*2'; box on its cell", "entries: [Hourly Log] [Daily Log] shown: Daily Log"},
        {"a row inserted above, undone and redone",
         [](HeldPlacesPage& t) {
             t.Lines(true, 0, -1);
             t.Press('Z', wxMOD_CONTROL);
             t.Press('Y', wxMOD_CONTROL);
         },
         // used to: the helper names B5 and shows the text it held there
         "helper B6 '=A2*2'; box on its cell", both},
        {"its cell moved by mouse and undone",
         [](HeldPlacesPage& t) {
             t.MoveByMouse(4, 1, 7, 3);
             t.Press('Z', wxMOD_CONTROL);
         },
         "helper B5 '=A1*2'; box on its cell", both},
        {"the sheet loaded anew", [](HeldPlacesPage& t) { t.page->LoadSheet(t.page->GetCurrentIndex()); },
         // The window's Log Data page is made again over the sheet read anew.
         // used to: the Error List keeps the entry of a cell the load took away
         "helper closed; box on its cell", "entries: [Hourly Log] [Daily Log] shown: nothing"},
    };
    for (const auto& e : events)
        for (const bool emulation : {true, false})
        {
            SCOPED_TRACE(std::string(e.event) + (emulation ? ", emulation mode" : ""));
            Open(true);
            ASSERT_FALSE(HasFatalFailure());
            if (emulation)
                OpenEmulationWindow(PLACES_HOURLY);
            ASSERT_FALSE(HasFatalFailure());
            // A blank reference for the Error List, typed once the sheet runs.
            TypeByName(page, "E2", "=F9");
            Click(page, zemCustomCalcSetupPage::ID_ERROR_LIST);
            ASSERT_NE(nullptr, page->GetErrorsDialog());
            ASSERT_EQ(1u, ErrorRows().size());
            zemCustomCalcEquationDlg* helper = OpenHelperOn(4, 1);
            ASSERT_NE(nullptr, helper);
            Select(3, 1);
            e.take(*this);

            helper = page->GetEquationDialog();
            std::string gives = "helper " + (helper ? HelperShows(helper) : std::string("closed"));
            gives += box->GetValue() == CursorText() ? "; box on its cell"
                                                     : "; box on '" + box->GetValue().utf8_string() + "'";
            EXPECT_EQ(e.gives, gives);
            if (emulation)
                EXPECT_EQ(e.choice, LogChoice());
            EXPECT_EQ(FreshCheck(), ErrorRows()) << "the Error List";
            Close();
        }
}
