// The real program with the real plug-in against the simulated unit over
// TCP: a user with the Custom Calculations and Edit Setups rights makes a
// sheet on the "Custom Calculations" tab, checks it, runs it on the PC and
// uploads it.
#include <functional>
#include <iterator>
#include <tuple>

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/grid.h>
#include <wx/modalhook.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include "common/files/zemMD5.h"
#include "common/plugin/zemUserRights.h"
#include "customcalc/sheet/zemCustomCalc.h"
#include "customcalc/sheet/zemCustomCalcGrid.h"
#include "customcalc/sheet/zemCustomCalcSetupPage.h"
#include "customcalc/testmode/zemCustomCalcEmuData.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "ui/setupwindow/zemSetupWindow.h"
#include "unit/zemFlowComputer.h"
#include "zemCalcSheetCells.h"
#include "zemDialogAnswer.h"
#include "zemLuacCheck.h"
#include "zemProgramFixture.h"
#include "zemSetupWindowDriver.h"
#include "zemSheetEndToEndFixture.h"
#include "zemSheetPageDriver.h"
#include "zemTestProgram.h"

namespace
{
using namespace zemSetupWindowDriver;
using namespace zemSheetPageDriver;
constexpr uint32_t TAG_CCAL = zemMakeTag("CCAL");
constexpr unsigned int kRights = ZEM_RIGHT_CUSTOM_CALCULATIONS | ZEM_RIGHT_EDIT_SETUPS | ZEM_RIGHT_CONNECT;

class zemCustomCalcEndToEnd : public zemSheetEndToEnd
{
protected:
    // The unit's setup with these sheets, each cell (row, column, text).
    struct SheetSpec
    {
        wxString name;
        std::vector<std::tuple<uint16_t, uint16_t, wxString>> cells;
        bool secondPerRun = false;
        // Changes the setup and the sheet's block after the cells are in.
        std::function<void(zemSetupData&, zemCustomCalcBlock&)> adjust = {};
    };
    static std::vector<uint8_t> ImageWith(const std::vector<SheetSpec>& specs)
    {
        return DefaultSetupImage([&](zemFlowComputer& unit) {
            zemSetupData* data = unit.GetSetupData();
            for (const SheetSpec& spec : specs)
            {
                auto* sheet = static_cast<zemCustomCalcBlock*>(data->CreateBlock(TAG_CCAL));
                sheet->name = spec.name;
                for (const auto& [row, column, text] : spec.cells)
                    sheet->cells.push_back(zemTypedSheetCell(row, column, text));
                // Each run steps the emulated clock by one second.
                sheet->stepTimeAfterRun = spec.secondPerRun;
                sheet->useSpecificFrequency = spec.secondPerRun;
                sheet->specificFrequency = spec.secondPerRun ? 1 : 0;
                if (spec.adjust)
                    spec.adjust(*data, *sheet);
                data->AddBlock(sheet);
            }
        });
    }
    static std::vector<wxString> SelectorNames(zemCustomCalcSetupPage* page)
    {
        std::vector<wxString> names;
        for (unsigned int i = 0; i < page->GetSelector()->GetCount(); ++i)
            names.push_back(page->GetSelector()->GetString(i));
        return names;
    }
    static wxString CellText(zemCustomCalcSetupPage* page, int row, int column)
    {
        const zemCustomCalcCell* cell = page->GetSheetModel().GetCell(row, column);
        return cell ? cell->text : wxString("(none)");
    }
    wxString TimeLabel(zemCustomCalcSetupPage* page) { return page->GetTimeLabel()->GetLabel(); }
    // Uploads without a message, and reads what the unit stored into held.
    void Upload(zemSetupData& held)
    {
        Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
        EXPECT_TRUE(Texts().empty()) << Texts()[0].utf8_string();
        const std::vector<uint8_t> stored = setup->StoredImage();
        held.ReadTheSetup(stored.data(), stored.size(), false);
    }
    // A new setup window reads the unit again: its sheet page, or null.
    zemCustomCalcSetupPage* ReadAgain()
    {
        Tool(window, zemID_TOOL_CLOSE_TAB);
        Settle();
        return ReadAndOpen();
    }

    // A cell to type and the value a step gives it.
    struct TypedCell
    {
        int row, column;
        wxString text;
        double value;
    };
    // Opens the one sheet of the spec, whose check of invalid values is on,
    // types the cells, validates and steps them to their values, uploads, and
    // steps the sheet a new setup window reads back to the same values;
    // `script` is the program the unit got. `outputs` checks what else a
    // step left, each time.
    void TypeStepUploadAndStepAgain(const SheetSpec& spec, const std::vector<TypedCell>& typed, wxString& script,
                                    const std::function<void(zemCustomCalcSetupPage*, const char*)>& outputs = {})
    {
        const std::vector<uint8_t> image = ImageWith({spec});
        ASSERT_FALSE(image.empty());
        zemCustomCalcSetupPage* page = OpenSheets(image, kRights);
        ASSERT_NE(nullptr, page);
        ASSERT_TRUE(page->IsSheetShown());
        ASSERT_TRUE(page->GetSheetModel().GetCheckInvalidValues());
        for (const TypedCell& t : typed)
            TypeByName(page, zemCustomCalcTestMode::CellName(t.row, t.column), t.text);
        Click(page, zemCustomCalcSetupPage::ID_VALIDATE);
        EXPECT_EQ("Calculation sheet validated, no errors.", StatusText(page));
        const auto expectValues = [&](zemCustomCalcSetupPage* shown, const char* when) {
            for (const TypedCell& t : typed)
            {
                const zemCustomCalcCell* cell = shown->GetSheetModel().GetCell(t.row, t.column);
                ASSERT_NE(nullptr, cell) << when;
                EXPECT_EQ(t.value, cell->value) << when << ": " << t.text.Left(60);
            }
            if (outputs)
                outputs(shown, when);
        };
        ToggleEmulation(page, true);
        Click(page, zemCustomCalcSetupPage::ID_STEP);
        expectValues(page, "typed");
        ToggleEmulation(page, false);

        zemSetupData held(setupWnd->GetUnit());
        Upload(held);
        const std::vector<zemCustomCalcBlock*> sheets = SheetsOf(held);
        ASSERT_EQ(1u, sheets.size());
        EXPECT_EQ(1, sheets[0]->checkInvalids);
        EXPECT_EQ("", zemLuacCheck(sheets[0]->script, dir)) << sheets[0]->script;
        script = sheets[0]->script;

        page = ReadAgain();
        ASSERT_NE(nullptr, page);
        ASSERT_TRUE(page->IsSheetShown());
        ASSERT_TRUE(page->GetSheetModel().GetCheckInvalidValues());
        ToggleEmulation(page, true);
        Click(page, zemCustomCalcSetupPage::ID_STEP);
        expectValues(page, "read back");
        EXPECT_TRUE(answers.messagesShown.empty()) << answers.messagesShown[0].utf8_string();
    }
};

} // namespace

TEST_F(zemCustomCalcEndToEnd, NewSheet_TypedValidatedEmulatedAndUploaded)
{
    const std::vector<uint8_t> image = DefaultSetupImage();
    ASSERT_FALSE(image.empty());
    zemCustomCalcSetupPage* page = OpenSheets(image, kRights);
    ASSERT_NE(nullptr, page) << (Texts().empty() ? "" : Texts().back().utf8_string());
    zemDialogAnswer<wxTextEntryDialog> names([](wxTextEntryDialog& d) {
        d.SetValue("Flow sheet");
        return wxID_OK;
    });
    Click(page, zemCustomCalcSetupPage::ID_NEW);
    WaitOpened(page);
    ASSERT_EQ((std::vector<wxString>{"New Custom Calculation..."}), names.titles);
    ASSERT_TRUE(page->IsSheetShown());

    TypeByName(page, "A1", "5");
    TypeByName(page, "B1", "=A1*2");
    TypeByName(page, "C1", "=GETIDVAL(id_tpv_cycle_time)+B1");
    TypeByName(page, "D1", "=SUM(A1:C1)");
    TypeByName(page, "E1", "=A1*");
    Click(page, zemCustomCalcSetupPage::ID_VALIDATE);
    EXPECT_EQ("Validation Failed, Error(s) found.", StatusText(page));
    Click(page, zemCustomCalcSetupPage::ID_ERROR_LIST);
    ASSERT_NE(nullptr, page->GetErrorsDialog());
    TypeByName(page, "E1", "=A1*3");
    Click(page, zemCustomCalcSetupPage::ID_VALIDATE);
    EXPECT_EQ("Calculation sheet validated, no errors.", StatusText(page));
    Click(page, zemCustomCalcSetupPage::ID_ERROR_LIST);

    ToggleEmulation(page, true);
    const zemCustomCalcCell* b1 = page->GetSheetModel().GetCell(0, 1);
    ASSERT_NE(nullptr, b1);
    EXPECT_DOUBLE_EQ(10.0, b1->value) << "B1 shows its value in emulation";
    const wxString before = page->FindWindow(zemCustomCalcSetupPage::ID_STEP) ? "step" : "";
    EXPECT_EQ("step", before);
    ToggleEmulation(page, false);
    EXPECT_NE(nullptr, page->FindWindow(zemCustomCalcSetupPage::ID_VALIDATE));

    zemSetupData held(setupWnd->GetUnit());
    Upload(held);
    const std::vector<zemCustomCalcBlock*> sheets = SheetsOf(held);
    ASSERT_EQ(1u, sheets.size());
    EXPECT_EQ("Flow sheet", sheets[0]->name);
    ASSERT_EQ(5u, sheets[0]->cells.size());
    EXPECT_EQ("=SUM(A1:C1)", sheets[0]->cells[3].text);
    ASSERT_NE(wxString::npos, sheets[0]->script.find("_lua_entry")) << sheets[0]->script;
    EXPECT_EQ("", zemLuacCheck(sheets[0]->script, dir)) << sheets[0]->script;
}

TEST_F(zemCustomCalcEndToEnd, ProtectedSheetFromTheUnit_CancelRefusesThenTheRightPasswordLoads)
{
    const std::vector<uint8_t> image = DefaultSetupImage([](zemFlowComputer& unit) {
        if (zemCustomCalcBlock* sheet = zemAddSheet(unit, "Locked", {zemNumberCell(0, 0, "7")}, wxString()))
        {
            sheet->passwordEnabled = true;
            zemMD5OfString("secret", sheet->digest);
        }
    });
    ASSERT_FALSE(image.empty());
    int round = 0;
    const wxString tries[] = {"", "wrong", "Secret", "secret"};
    zemDialogAnswer<wxPasswordEntryDialog> passwords([&](wxPasswordEntryDialog& d) {
        const int now = round++;
        if (now == 0)
            return int(wxID_CANCEL);
        d.SetValue(tries[std::min(now, 3)]);
        return int(wxID_OK);
    });
    zemCustomCalcSetupPage* page = OpenSheets(image, kRights);
    ASSERT_NE(nullptr, page);
    Settle();
    EXPECT_FALSE(page->IsSheetShown()) << "Cancel refuses";
    EXPECT_EQ(0u, page->GetSheetModel().GetUsedCount());
    EXPECT_EQ("You do not have access to view/edit this custom calculation page.",
              answers.messagesShown.empty() ? wxString() : answers.messagesShown.back());

    // Chosen again, the gate asks again: two wrong passwords, then the right one.
    auto* selector = static_cast<wxComboBox*>(page->FindWindow(zemCustomCalcSetupPage::ID_SELECTOR));
    selector->SetSelection(0);
    wxCommandEvent chosen(wxEVT_COMBOBOX, zemCustomCalcSetupPage::ID_SELECTOR);
    chosen.SetEventObject(selector);
    selector->GetEventHandler()->ProcessEvent(chosen);
    WaitOpened(page);
    EXPECT_EQ(4, round);
    EXPECT_TRUE(page->IsSheetShown());
    EXPECT_EQ(1u, page->GetSheetModel().GetUsedCount());
    int wrong = 0;
    for (const wxString& text : answers.messagesShown)
        wrong += text == "Incorrect Password";
    EXPECT_EQ(2, wrong);
}

namespace
{
// Cancels the sheet settings dialog, counting how often it came up.
class SheetSettingsShown : public wxModalDialogHook
{
public:
    int shown = 0;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (dialog->GetTitle() != "Custom Calculation Page Settings")
            return wxID_NONE;
        ++shown;
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};
} // namespace

// A sheet whose password was refused kept Rename, Delete and Setup only by
// disabled buttons: a command that reached the page anyway changed the sheet.
TEST_F(zemCustomCalcEndToEnd, LockedSheet_RenameDeleteAndSetupChangeNothingUntilThePasswordOpensIt)
{
    const std::vector<uint8_t> image = DefaultSetupImage([](zemFlowComputer& unit) {
        if (zemCustomCalcBlock* sheet = zemAddSheet(unit, "Locked", {}, wxString()))
        {
            sheet->passwordEnabled = true;
            zemMD5OfString("secret", sheet->digest);
        }
    });
    ASSERT_FALSE(image.empty());
    // Registered first, so that the password answer sees its dialogs before.
    zemDialogAnswer<wxTextEntryDialog> names([](wxTextEntryDialog& d) {
        d.SetValue("Renamed");
        return wxID_OK;
    });
    bool knowsPassword = false;
    zemDialogAnswer<wxPasswordEntryDialog> passwords([&](wxPasswordEntryDialog& d) {
        if (!knowsPassword)
            return int(wxID_CANCEL);
        d.SetValue("secret");
        return int(wxID_OK);
    });
    SheetSettingsShown settings;
    settings.Register();
    zemCustomCalcSetupPage* page = OpenSheets(image, kRights);
    ASSERT_NE(nullptr, page);
    Settle();
    ASSERT_FALSE(page->IsSheetShown());

    answers.messageAnswer = wxID_YES; // would confirm a delete
    answers.messagesShown.clear();
    for (int id :
         {zemCustomCalcSetupPage::ID_RENAME, zemCustomCalcSetupPage::ID_DELETE, zemCustomCalcSetupPage::ID_SETUP})
    {
        EXPECT_FALSE(page->FindWindow(id)->IsEnabled()) << id;
        Click(page, id);
    }
    EXPECT_TRUE(names.titles.empty());
    EXPECT_TRUE(answers.messagesShown.empty()) << answers.messagesShown[0];
    EXPECT_EQ(0, settings.shown);
    zemSetupData* data = setupWnd->GetUnit()->GetSetupData();
    ASSERT_EQ(1u, SheetsOf(*data).size());
    EXPECT_EQ("Locked", SheetsOf(*data)[0]->name);
    EXPECT_EQ((std::vector<wxString>{"Locked"}), SelectorNames(page));

    // Opened by its password, the same commands reach the sheet.
    knowsPassword = true;
    ChooseSheet(page, 0);
    ASSERT_TRUE(page->IsSheetShown());
    Click(page, zemCustomCalcSetupPage::ID_SETUP);
    EXPECT_EQ(1, settings.shown);
    Click(page, zemCustomCalcSetupPage::ID_RENAME);
    EXPECT_EQ(1u, names.titles.size());
    EXPECT_EQ((std::vector<wxString>{"Renamed"}), SelectorNames(page));
    answers.messageAnswer = wxID_OK;
    settings.Unregister();
}

TEST_F(zemCustomCalcEndToEnd, WithoutEditSetups_ThePageIsReadOnlyAndNothingChanges)
{
    const std::vector<uint8_t> image =
        DefaultSetupImage([](zemFlowComputer& unit) { zemAddSheet(unit, "Kept", {}, wxString()); });
    ASSERT_FALSE(image.empty());
    zemCustomCalcSetupPage* page = OpenSheets(image, kRights & ~ZEM_RIGHT_EDIT_SETUPS);
    ASSERT_NE(nullptr, page);
    EXPECT_TRUE(page->IsReadOnly());
    for (int id : {zemCustomCalcSetupPage::ID_NEW, zemCustomCalcSetupPage::ID_RENAME, zemCustomCalcSetupPage::ID_DELETE,
                   zemCustomCalcSetupPage::ID_SETUP})
        EXPECT_FALSE(page->FindWindow(id)->IsEnabled()) << id;
    TypeByName(page, "A1", "5");
    zemSetupData* data = setupWnd->GetUnit()->GetSetupData();
    ASSERT_EQ(1u, SheetsOf(*data).size());
    page->Store();
    EXPECT_TRUE(SheetsOf(*data)[0]->cells.empty()) << "a read-only page never stores";
}

TEST_F(zemCustomCalcEndToEnd, RunControls_StepOncePlayOnTheTimerAndASwitchWhilePlayingLeavesEmulation)
{
    const std::vector<uint8_t> image =
        ImageWith({{"Running", {{0, 0, "5"}, {0, 1, "=A1*2"}}, true}, {"Other", {{0, 0, "7"}}, true}});
    ASSERT_FALSE(image.empty());
    zemCustomCalcSetupPage* page = OpenSheets(image, kRights);
    ASSERT_NE(nullptr, page);
    ASSERT_TRUE(page->IsSheetShown());
    EXPECT_EQ("", TimeLabel(page));

    ToggleEmulation(page, true);
    ASSERT_TRUE(page->IsEmulationMode());
    EXPECT_EQ("00:00.00 (01/01/00)", TimeLabel(page));
    Click(page, zemCustomCalcSetupPage::ID_STEP);
    EXPECT_EQ("00:00.01 (01/01/00)", TimeLabel(page)) << "one step, one second";

    // Play runs nothing at once; the run timer's ticks move the clock on.
    Click(page, zemCustomCalcSetupPage::ID_PLAY_PAUSE);
    EXPECT_EQ(zemCustomCalcRunState::RUNNING, page->GetRunState().GetState());
    EXPECT_EQ("00:00.01 (01/01/00)", TimeLabel(page));
    EXPECT_TRUE(WaitUntil([&] { return page->GetEmuData().GetTimeDate().seconds >= 3; }))
        << "the timer did not run the sheet: " << TimeLabel(page).utf8_string();
    EXPECT_EQ(zemCustomCalcRunState::RUNNING, page->GetRunState().GetState());
    EXPECT_EQ(10.0, page->GetSheetModel().GetCell(0, 1)->value);

    // Choosing the other sheet while playing stops the run and leaves emulation.
    ChooseSheet(page, 1);
    EXPECT_FALSE(page->IsEmulationMode());
    EXPECT_FALSE(page->GetEmulationBox()->GetValue());
    EXPECT_FALSE(page->GetRunTimer().IsRunning());
    EXPECT_EQ("", TimeLabel(page));
    EXPECT_EQ(1, page->GetCurrentIndex());
    EXPECT_TRUE(page->IsSheetShown());
    EXPECT_EQ("7", CellText(page, 0, 0));
    EXPECT_NE(nullptr, page->FindWindow(zemCustomCalcSetupPage::ID_VALIDATE));
    EXPECT_EQ(nullptr, page->FindWindow(zemCustomCalcSetupPage::ID_STEP));
    // A tick already on its way runs nothing.
    WaitUntil([] { return false; }, 2 * zemCustomCalcSetupPage::RUN_PERIOD_MS);
    EXPECT_EQ("", TimeLabel(page));

    // Upload while playing stores through the same switch: the run stops.
    ToggleEmulation(page, true);
    Click(page, zemCustomCalcSetupPage::ID_PLAY_PAUSE);
    ASSERT_TRUE(WaitUntil([&] { return page->GetEmuData().GetTimeDate().seconds >= 1; }));
    Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
    EXPECT_TRUE(Texts().empty()) << Texts()[0].utf8_string();
    EXPECT_FALSE(page->GetRunTimer().IsRunning());
    EXPECT_FALSE(page->IsEmulationMode());
    EXPECT_FALSE(page->GetEmulationBox()->GetValue());
    // The page reads the uploaded setup again and stays on the sheet it
    // showed (it went back to the first sheet).
    WaitOpened(page);
    EXPECT_TRUE(page->IsSheetShown());
    EXPECT_EQ(1, page->GetCurrentIndex());
    EXPECT_EQ("7", CellText(page, 0, 0));
    const std::vector<uint8_t> stored = setup->StoredImage();
    zemSetupData held(setupWnd->GetUnit());
    held.ReadTheSetup(stored.data(), stored.size(), false);
    const std::vector<zemCustomCalcBlock*> sheets = SheetsOf(held);
    ASSERT_EQ(2u, sheets.size());
    for (zemCustomCalcBlock* sheet : sheets)
        EXPECT_EQ("", zemLuacCheck(sheet->script, dir)) << sheet->name << ":\n" << sheet->script;
    EXPECT_TRUE(answers.messagesShown.empty()) << answers.messagesShown[0].utf8_string();
}

TEST_F(zemCustomCalcEndToEnd, ReadOfTheSetup_StaysOnTheShownSheetWithItsEditAndNoSheetAddedOrLost)
{
    // Regression: with the second sheet shown, an upload or a tool's read of
    // the setup added a damaged copy of it as a third sheet and showed the first.
    const std::vector<uint8_t> image = ImageWith({{"First", {{0, 0, "5"}}}, {"Second", {{0, 0, "7"}}}});
    ASSERT_FALSE(image.empty());
    zemCustomCalcSetupPage* page = OpenSheets(image, kRights);
    ASSERT_NE(nullptr, page);
    ChooseSheet(page, 1);
    ASSERT_TRUE(page->IsSheetShown());
    TypeByName(page, "B1", "=A1+1");
    zemSetupData* data = setupWnd->GetUnit()->GetSetupData();
    const std::vector<wxString> names{"First", "Second"};
    auto staysOnTheSecond = [&](const wxString& edit) {
        EXPECT_EQ(names, SelectorNames(page));
        EXPECT_EQ(1, page->GetCurrentIndex());
        EXPECT_EQ(1, page->GetSelector()->GetSelection());
        EXPECT_TRUE(page->IsSheetShown());
        EXPECT_EQ("7", CellText(page, 0, 0));
        EXPECT_EQ(edit, CellText(page, 0, 1));
    };

    {
        SCOPED_TRACE("upload");
        zemSetupData held(setupWnd->GetUnit());
        Upload(held);
        WaitOpened(page);
        staysOnTheSecond("=A1+1");
        EXPECT_EQ(2u, SheetsOf(held).size());
        EXPECT_EQ(2u, SheetsOf(*data).size());
    }

    {
        // Another PC changes the shown sheet on the unit while an edit of it
        // is unstored; a tool reads the setup again.
        SCOPED_TRACE("read by a tool");
        TypeByName(page, "C1", "=B1*2");
        const uint32_t firstId = SheetsOf(*data)[0]->sheetId, secondId = SheetsOf(*data)[1]->sheetId;
        setup->StoreImage(DefaultSetupImage([&](zemFlowComputer& unit) {
            for (const auto& [id, name, text] :
                 {std::make_tuple(firstId, "First", "5"), std::make_tuple(secondId, "Second", "70")})
                if (zemCustomCalcBlock* sheet = zemAddSheet(unit, name, {zemNumberCell(0, 0, text)}, wxString()))
                    sheet->sheetId = id;
        }));
        ASSERT_TRUE(RunUnitTool(static_cast<zemConnectionMenu*>(window->GetRecords()[0]->page), "Read Audit Log"));
        Settle();
        window->SelectSetupPage();
        Settle();
        ASSERT_EQ(2u, SheetsOf(*data).size());
        ASSERT_EQ("70", SheetsOf(*data)[1]->cells.at(0).text) << "the tool did not read the setup";
        staysOnTheSecond("=A1+1");
        EXPECT_EQ("=B1*2", CellText(page, 0, 2));

        // The edit reaches the unit in the shown sheet's place.
        zemSetupData held(setupWnd->GetUnit());
        Upload(held);
        const std::vector<zemCustomCalcBlock*> sheets = SheetsOf(held);
        ASSERT_EQ(2u, sheets.size());
        EXPECT_EQ("First", sheets[0]->name);
        EXPECT_EQ("Second", sheets[1]->name);
        EXPECT_EQ(secondId, sheets[1]->sheetId);
        std::vector<wxString> texts;
        for (const zemCustomCalcCell& cell : sheets[1]->cells)
            texts.push_back(cell.text);
        EXPECT_EQ((std::vector<wxString>{"7", "=A1+1", "=B1*2"}), texts);
    }
    EXPECT_TRUE(answers.messagesShown.empty()) << answers.messagesShown[0].utf8_string();
}

TEST_F(zemCustomCalcEndToEnd, Sheets_SecondAndBackDeleteUploadAndReadAgain)
{
    const std::vector<uint8_t> image = ImageWith({{"First", {{0, 0, "5"}, {4, 27, "=A1+1"}}}});
    ASSERT_FALSE(image.empty());
    zemCustomCalcSetupPage* page = OpenSheets(image, kRights);
    ASSERT_NE(nullptr, page);
    ASSERT_TRUE(page->IsSheetShown());
    wxGrid* grid = page->GetGrid();
    const int standard = grid->GetColSize(2);
    DragColumnEdge(grid, 2, 60);
    const int widened = grid->GetColSize(2);
    ASSERT_GT(widened, standard + 30) << "the drag did not widen column C";

    wxString newName;
    zemDialogAnswer<wxTextEntryDialog> names([&](wxTextEntryDialog& d) {
        d.SetValue(newName);
        return wxID_OK;
    });
    newName = "Second";
    Click(page, zemCustomCalcSetupPage::ID_NEW);
    WaitOpened(page);
    ASSERT_TRUE(page->IsSheetShown());
    EXPECT_EQ(1, page->GetCurrentIndex());
    EXPECT_EQ(0u, page->GetSheetModel().GetUsedCount());
    EXPECT_EQ(standard, grid->GetColSize(2)) << "the new sheet has its own widths";
    TypeByName(page, "A1", "=1+2");

    // Back to the first: its cells and the widened column return; then the
    // second's cell, written back at the switch.
    ChooseSheet(page, 0);
    ASSERT_TRUE(page->IsSheetShown());
    EXPECT_EQ(2u, page->GetSheetModel().GetUsedCount());
    EXPECT_EQ("5", CellText(page, 0, 0));
    EXPECT_EQ("=A1+1", CellText(page, 4, 27));
    EXPECT_EQ(widened, grid->GetColSize(2));
    ChooseSheet(page, 1);
    EXPECT_EQ("=1+2", CellText(page, 0, 0));
    EXPECT_EQ(standard, grid->GetColSize(2));

    // Delete of the second of three: the first is chosen and shown.
    newName = "Third";
    Click(page, zemCustomCalcSetupPage::ID_NEW);
    WaitOpened(page);
    ChooseSheet(page, 1);
    answers.messageAnswer = wxID_YES;
    Click(page, zemCustomCalcSetupPage::ID_DELETE);
    answers.messageAnswer = wxID_OK;
    WaitOpened(page);
    ASSERT_FALSE(answers.messagesShown.empty());
    EXPECT_EQ("Delete current Calculation page?", answers.messagesShown.back());
    EXPECT_EQ((std::vector<wxString>{"First", "Third"}), SelectorNames(page));
    EXPECT_EQ(0, page->GetSelector()->GetSelection());
    EXPECT_EQ(0, page->GetCurrentIndex());
    ASSERT_TRUE(page->IsSheetShown());
    EXPECT_EQ("5", CellText(page, 0, 0));

    zemSetupData held(setupWnd->GetUnit());
    Upload(held);
    const std::vector<zemCustomCalcBlock*> sheets = SheetsOf(held);
    ASSERT_EQ(2u, sheets.size());
    EXPECT_EQ("First", sheets[0]->name);
    EXPECT_EQ("Third", sheets[1]->name);
    for (zemCustomCalcBlock* sheet : sheets)
        EXPECT_EQ("", zemLuacCheck(sheet->script, dir)) << sheet->name << ":\n" << sheet->script;
    EXPECT_NE(wxString::npos, sheets[0]->script.find("_lua_entry")) << sheets[0]->script;

    // A new setup window reads the unit again: the sheets as uploaded.
    page = ReadAgain();
    ASSERT_NE(nullptr, page);
    EXPECT_EQ((std::vector<wxString>{"First", "Third"}), SelectorNames(page));
    ASSERT_TRUE(page->IsSheetShown());
    EXPECT_EQ("5", CellText(page, 0, 0));
    EXPECT_EQ("=A1+1", CellText(page, 4, 27));
    EXPECT_EQ(widened, page->GetGrid()->GetColSize(2));
    ChooseSheet(page, 1);
    EXPECT_EQ(0u, page->GetSheetModel().GetUsedCount());
    EXPECT_EQ(1u, answers.messagesShown.size()) << answers.messagesShown.back().utf8_string();
}

TEST_F(zemCustomCalcEndToEnd, Delete_AnUnstoredNewSheetThenTheOnlyOneWhileEmulating)
{
    const std::vector<uint8_t> image = ImageWith({{"Only", {{0, 0, "5"}, {0, 1, "=A1*2"}}, true}});
    ASSERT_FALSE(image.empty());
    zemCustomCalcSetupPage* page = OpenSheets(image, kRights);
    ASSERT_NE(nullptr, page);
    zemDialogAnswer<wxTextEntryDialog> names([](wxTextEntryDialog& d) {
        d.SetValue("Fresh");
        return wxID_OK;
    });
    Click(page, zemCustomCalcSetupPage::ID_NEW);
    WaitOpened(page);
    TypeByName(page, "B2", "=3*3");
    answers.messageAnswer = wxID_YES;
    Click(page, zemCustomCalcSetupPage::ID_DELETE);
    WaitOpened(page);
    EXPECT_EQ((std::vector<wxString>{"Only"}), SelectorNames(page));
    ASSERT_TRUE(page->IsSheetShown());
    EXPECT_EQ("5", CellText(page, 0, 0));

    // The last sheet goes in emulation mode: no sheet, only New is usable.
    ToggleEmulation(page, true);
    Click(page, zemCustomCalcSetupPage::ID_DELETE);
    answers.messageAnswer = wxID_OK;
    WaitOpened(page);
    EXPECT_TRUE(SelectorNames(page).empty());
    EXPECT_FALSE(page->IsSheetShown());
    EXPECT_FALSE(page->IsEmulationMode());
    EXPECT_EQ(-1, page->GetCurrentIndex());
    EXPECT_EQ(0u, page->GetSheetModel().GetUsedCount());
    EXPECT_TRUE(page->FindWindow(zemCustomCalcSetupPage::ID_NEW)->IsEnabled());
    for (int id :
         {zemCustomCalcSetupPage::ID_RENAME, zemCustomCalcSetupPage::ID_DELETE, zemCustomCalcSetupPage::ID_SETUP})
        EXPECT_FALSE(page->FindWindow(id)->IsEnabled()) << id;

    zemSetupData held(setupWnd->GetUnit());
    Upload(held);
    EXPECT_TRUE(SheetsOf(held).empty()) << "neither sheet reaches the unit";
    EXPECT_EQ((std::vector<wxString>{"Delete current Calculation page?", "Delete current Calculation page?"}),
              answers.messagesShown);
}

TEST_F(zemCustomCalcEndToEnd, CheckedFormulas_TypedSteppedUploadedAndSteppedAgain)
{
    // With the check on, a call behind an operator used to take the
    // operators after it (A2 - SQRT(A5) + 1 gave 5), 300 cells in one
    // formula stopped the whole program from loading, and CELLVAL inside IF
    // read its cell before it was computed.
    SheetSpec spec{"Checked", {{1, 0, "8"}, {2, 0, "3"}, {4, 0, "4"}, {5, 0, "5"}}};
    wxString sum = "=SUM(", chain = "=";
    double total = 0;
    for (int row = 0; row < 300; ++row)
    {
        const double value = row == 3 ? 40 : row % 7 - 3; // B4 is 40
        spec.cells.emplace_back(uint16_t(row), uint16_t(1), wxString::Format("%g", value));
        const wxString name = wxString::Format("B%d", row + 1);
        sum += (row ? "; " : "") + name;
        chain += (row ? " + " : "") + name;
        total += value;
    }
    sum += ")";
    const std::vector<TypedCell> typed = {
        {0, 0, "1", 1},
        {0, 2, "=B4 * 2", 80},
        {0, 3, "=A2 - SQRT(A5) + 1", 7},
        {1, 3, "=A2 / SQRT(A5) * 4", 16},
        {2, 3, "=A6 - ABS(A3 - 10) - 1", -3},
        {3, 3, "=A2 - SQRT(A5) - 1", 5},
        {4, 3, sum, total},
        {5, 3, chain, total},
        {0, 4, "IF (A1 > 0) THEN =CELLVAL(3, 1) + A1 ELSE =0", 81},
    };
    wxString script;
    ASSERT_NO_FATAL_FAILURE(TypeStepUploadAndStepAgain(spec, typed, script));
    EXPECT_NE(wxString::npos, script.find("HasInvalidVal")) << "the program the unit runs is guarded";
}

TEST_F(zemCustomCalcEndToEnd, CheckedInvalidValues_TypedSteppedUploadedAndSteppedAgain)
{
    // With the check on, every cell a formula named used to make the whole
    // statement invalid, comparisons included, while an invalid number or
    // call result that an operator took came out as a number: IF (A1 > 1)
    // THEN =5 gave 1e38 and =A2 * 1e38 gave 3e38.
    const wxString invalid = "1e38";
    SheetSpec spec{
        "Invalid values",
        {{0, 0, invalid}, {1, 0, "3"}, {3, 0, "7"}, {4, 0, invalid}, {0, 1, invalid}, {1, 1, invalid}, {2, 1, "4"}}};
    const double I = 1e38;
    const struct
    {
        wxString text;
        double value;
    } column[] = {
        {"IF (A1 = 1e38) THEN =1 ELSE =0", 1},
        {"IF (A1 > 1) THEN =5 ELSE =6", 5},
        {"IF (A4 > 1) THEN =A4 ELSE IF (A5 > 1) THEN =A1 ELSE =0", 7},
        {"=MAX(A1 * 2; 3)", 3},
        {"=A2 * 1e38", I},
        {"=1E38 / 10", I},
        {"=1e38 * 0", I},
        {"=LOOKUP(1, B3:B3) * 10", I},
        {"=CELLVAL(9, 9) * 10", I},
        {"=MAX(B1:B2) * 2", I},
        {"=SUM(B1:B2) * 0", I},
        {"=A2 + 1", 4},
    };
    // Column D, one formula a row.
    std::vector<TypedCell> typed;
    for (const auto& c : column)
        typed.push_back({int(typed.size()), 3, c.text, c.value});
    wxString script;
    TypeStepUploadAndStepAgain(spec, typed, script);
}

TEST_F(zemCustomCalcEndToEnd, CheckedLookupsChecksAndOutputs_TypedSteppedUploadedAndSteppedAgain)
{
    // With the check on, a blank cell in INTPOL's data column refused the
    // call, a cell below its range typed after it was computed after it, a
    // cell alone among LOGICCHK's values did not make it invalid, and the
    // values SETRWBUFCELL and SETCELLBGCOL took were copied past the check:
    // the buffer got 2e38, 15 or 5 where the sheet shows #INVALID.
    const double I = 1e38;
    SheetSpec spec{"Lookups and outputs",
                   {{0, 0, "1"},        {1, 0, "2"},   {2, 0, "3"},   {0, 1, "10"},  {1, 1, "20"}, // A1:A3, B1:B2
                    {998, 0, "1"},      {999, 0, "2"},                                             // A999:A1000
                    {0, 9, "10"},       {1, 9, "20"},  {2, 9, "30"},  {3, 9, "40"},                // J1:J4
                    {0, 8, "5"},        {8, 10, "15"},                                             // I1, K9
                    {0, 12, "1"},       {1, 12, "2"},  {0, 13, "10"}, {1, 13, "20"},               // M1:M2, N1:N2
                    {2, 12, "=M2 + 1"},                                                            // M3
                    {0, 3, "1e38"},     {1, 3, "5"}}};                                             // D1, D2
    // The unit's buffer 0, of 4 rows and 2 number columns, which the sheet
    // shows in a block far from its cells.
    spec.adjust = [](zemSetupData& data, zemCustomCalcBlock& sheet) {
        for (zemSetupBlock* old : data.FindBlocks({zemMakeTag("RWBF")}))
        {
            data.RemoveBlock(old);
            delete old;
        }
        std::vector<zemBufferColumn> columns(2);
        for (size_t c = 0; c < columns.size(); ++c)
        {
            columns[c].name = wxString::Format("Out %zu", c);
            columns[c].type = 1;
            columns[c].size = 8;
        }
        zemAddTypedSetupBuffer(data, "Out Buffer", 0, 4, columns);
        zemCustomCalcRWBufBlock block;
        block.name = "Out Buffer";
        block.bufferNumber = 0;
        block.rowCount = 4;
        block.columnList = {0, 1};
        block.anchorRow = 60;
        block.anchorColumn = 20;
        sheet.rwBufBlocks = {block};
    };
    const std::vector<TypedCell> typed = {
        {0, 7, "=INTPOL(1.5, A1:A3, B)", 15},     // H1
        {1, 7, "=INTPOL(1.5, A999:A1000, C)", I}, // H2
        {2, 7, "=INTPOL(K9, J1:J4, I)", I},       // H3
        {3, 7, "=INTPOL(2.5, M1:M2, N)", 25},     // H4
        {2, 13, "=M2 * 15", 30},                  // N3, typed after the call reading it
        {4, 7, "=LOGICCHK(A1, A1, 5, 6, 7, 8, 9, 10, 11, 12, D1)", I},
        {5, 7, "=LOGICCHKADV(50, 50, 1, 2, 3, 4, 5, 6, 7, 8, 9, D1, 10)", I},
        {6, 7, "=LOGICCHK(A1, A1, 5, 6, 7, 8, 9, 10, 11, 12, D2)", 9},
        {9, 7, "SETRWBUFCELL(1, 0, 1, D1 * 2)", I},
        {10, 7, "SETRWBUFCELL(1, 0, 3, D1 * 0 + D2 * 3)", I},
        {11, 7, "SETRWBUFCELL(1, 0, 2, SUM(D1; D2))", I},
        {12, 7, "SETRWBUFCELL(1, 1, 3, MAX(D1 * 3; D2))", I},
        {13, 7, "SETRWBUFCELL(1, 1, 1, D2 * 2)", I},
        {14, 7, "SETRWBUFCELL(1, 1, 0, LOGICCHK(2, 2, 11, D1, 13, 14, 15, 16, 17, 18, 19))", I},
        {15, 7, "SETCELLBGCOL(D1 * 2, D2 * 20, 0, 4, 2, 4, 2)", I},
    };
    const auto outputs = [&](zemCustomCalcSetupPage* page, const char* when) {
        const std::vector<zemCustomCalcEmuRWBuffer>& buffers = page->GetGrid()->GetTestMode().EmulatedRWBuffers();
        ASSERT_EQ(1u, buffers.size()) << when;
        const std::vector<std::vector<double>>& used = buffers[0].usedValues;
        ASSERT_EQ(2u, used.size()) << when;
        ASSERT_EQ(4u, used[0].size()) << when;
        ASSERT_EQ(4u, used[1].size()) << when;
        EXPECT_EQ((std::vector<double>{0, I, I, I}), used[0]) << when;
        EXPECT_EQ((std::vector<double>{I, 10, 0, 5}), used[1]) << when;
        // D2's colour: the invalid red is none.
        const zemCustomCalcCell* d2 = page->GetSheetModel().GetCell(1, 3);
        ASSERT_NE(nullptr, d2) << when;
        EXPECT_EQ((std::vector<int>{0, 100, 0}),
                  (std::vector<int>{d2->cellColour[0], d2->cellColour[1], d2->cellColour[2]}))
            << when;
    };
    wxString script;
    TypeStepUploadAndStepAgain(spec, typed, script, outputs);
    EXPECT_NE(wxString::npos, script.find("CCALC.SETRWBUFCELL(1,0,1,subval")) << script;
}
