// The sheet page in a frame over the setup of a unit the real plug-in makes.
#include <functional>
#include <memory>

#include <gtest/gtest.h>
#include <wx/display.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include "common/files/zemMD5.h"
#include "common/plugin/zemPageClassInfo.h"
#include "common/threads/zemMessageSeam.h"
#include "common/widgets/zemWindowPlace.h"
#include "customcalc/sheet/zemCustomCalc.h"
#include "customcalc/sheet/zemCustomCalcEquationDlg.h"
#include "customcalc/sheet/zemCustomCalcErrorsDlg.h"
#include "customcalc/sheet/zemCustomCalcFormatDlg.h"
#include "customcalc/sheet/zemCustomCalcGrid.h"
#include "customcalc/sheet/zemCustomCalcGridSheetCommands.h"
#include "customcalc/sheet/zemCustomCalcSetupPage.h"
#include "customcalc/testmode/zemCustomCalcEmuData.h"
#include "customcalc/testmode/zemCustomCalcRun.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "customcalc/zemCustomCalcCellWrites.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdType.h"
#include "setup/zemBuffersBlock.h"
#include "setup/zemLogBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "ui/idwidgets/zemIDTree.h"
#include "ui/setupwindow/zemSetupWindow.h"
#include "zemCalcSheetCells.h"
#include "zemCalcTestUnit.h"
#include "zemDialogAnswer.h"
#include "zemFakeMainCallback.h"
#include "zemSetupWindowDriver.h"
#include "zemSheetPageDriver.h"
#include "zemTestSupport.h"

namespace
{
constexpr uint32_t TAG_CCAL = zemMakeTag("CCAL");

// While it lives, the statement made for every cell of that formula does
// not load: cells that pass their checks and a program that does not.
class BrokenStatements
{
public:
    // The formula is captured by value, so the hook may outlive the argument. It is compared with
    // the cell's whole text, and the stray "end" it appends is a Lua syntax error whatever the
    // statement was.
    explicit BrokenStatements(const wxString& formula)
        : m_before(zemSetCustomCalcStatementHook([formula](const zemCustomCalcCell& cell, wxString& statement) {
              if (cell.text == formula)
                  statement += " end";
          }))
    {
    }
    // Puts back the hook found at construction, so later compiles in the same test succeed;
    // several tests rely on leaving the scope for that.
    ~BrokenStatements() { zemSetCustomCalcStatementHook(std::move(m_before)); }
    // A copy would put the old hook back a second time, possibly over one set since.
    BrokenStatements(const BrokenStatements&) = delete;
    BrokenStatements& operator=(const BrokenStatements&) = delete;

private:
    zemCustomCalcStatementHook m_before;
};

// Host services with every right that count the upload's first step.
class CountingHost : public zemFakeMainCallback
{
public:
    // With every bit set no step can be turned down for a missing right, so a count of zero must
    // have another cause.
    CountingHost() { rights = 0xFFFFFFFFu; }
    // Counts the request and then declines it, so no connection is made even when an upload gets
    // this far.
    bool SelectConnection(wxWindow*, zemUnit*) override
    {
        ++connectionsAsked;
        return false;
    }
    int connectionsAsked = 0;
};

// Named ids of the unit's dictionary that names find again.
std::vector<zemIdType*> NamedIds(zemFCIdManager* ids, size_t count)
{
    // Walks the id numbers upwards, element 0 of each, and takes an id only if its unique name
    // leads back to the same object. The result may be shorter than asked when the numbers run out
    // at 1999, so the caller has to check its size.
    std::vector<zemIdType*> named;
    for (uint16_t number = 1; number < 2000 && named.size() < count; ++number)
    {
        zemIdType* id = ids->FindById(number, 0);
        if (!zemIdType::IsEmptyId(id) && !id->GetUniqueName().empty() &&
            ids->FindByName(id->GetUniqueName(), true) == id)
            named.push_back(id);
    }
    return named;
}

// The 1-based list position the program text reads right after `before`; 0 when none.
long PositionAfter(const wxString& script, const wxString& before)
{
    // For "cc_tab[1] = cc_idval[2]" and the text up to and including the last "[", the rest is cut
    // at "]" and read as 2. A missing text or something that is no number gives 0, which no
    // 1-based position can be.
    const size_t at = script.find(before);
    long position = 0;
    if (at == wxString::npos || !script.Mid(at + before.length()).BeforeFirst(']').ToLong(&position))
        return 0;
    return position;
}

// Gives each test a fresh unit, a frame and a fixed clock, and takes over the message boxes. Tests
// add sheets to the setup first, then call Open, and drive the page through Pick, Press, Choose
// and Type; those need page to be set.
class zemCustomCalcSetupPageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ZEM_REQUIRE_GUI();
        frame = new wxFrame(nullptr, wxID_ANY, "sheet", wxPoint(0, 0), wxSize(900, 600));
        // Stands in for the message boxes: texts and captions are recorded in order. A question
        // with Yes and No gets answerYesNo, anything else OK, so no test waits for a user.
        previous = zemSetMessageHandler([this](const wxString& message, const wxString& caption, long style) {
            messages.push_back(message);
            captions.push_back(caption);
            return (style & wxYES_NO) ? answerYesNo : wxOK;
        });
        // A fixed moment, 14:37 on 5 March 2013, so that the time a new sheet takes over can be
        // compared.
        zemCustomCalcSetupPage::SetClock([] { return wxDateTime(5, wxDateTime::Mar, 2013, 14, 37); });
    }
    void TearDown() override
    {
        // The handler captures this fixture, so it has to be replaced before the fixture goes.
        // Then the page goes before the frame it sits in, and the idle pass carries out the
        // frame's deletion.
        zemSetMessageHandler(previous);
        zemCustomCalcSetupPage::SetClock(nullptr);
        // A test whose page belongs to a setup window sets the pointer to null first, or the page
        // would be destroyed twice.
        if (page)
            page->DestroyPage();
        if (frame)
            frame->Destroy();
        wxTheApp->ProcessIdle();
    }

    zemSetupData* Held() { return unit.Get()->GetSetupData(); }
    zemCustomCalcBlock* AddSheet(const wxString& name, std::vector<zemCustomCalcCell> cells = {})
    {
        // Made by the setup and added to it at once. The returned pointer stays usable while the
        // block is in the setup, which lets tests watch the block behind the page's back.
        auto* sheet = dynamic_cast<zemCustomCalcBlock*>(Held()->CreateBlock(TAG_CCAL));
        sheet->name = name;
        sheet->cells = std::move(cells);
        EXPECT_TRUE(Held()->AddBlock(sheet));
        return sheet;
    }
    void Protect(zemCustomCalcBlock* sheet, const wxString& password)
    {
        sheet->passwordEnabled = true;
        // Sets the digest straight into the block, so the password takes effect when the page next
        // opens the sheet.
        zemMD5OfString(password, sheet->digest);
    }
    // The page as the Custom Calculations page builds it, extracted.
    void Open(bool readOnly = false)
    {
        // Whatever the opening needs, such as an answer for the password prompt, has to be set up
        // before this call, since the sheet is loaded within it.
        page = zemSheetPageDriver::BuildPage<zemCustomCalcSetupPage>(unit.Get(), frame, readOnly);
        ASSERT_NE(nullptr, page);
        Pump();
    }
    // Events handled, and a pending load done by the grid's timer.
    void Pump()
    {
        // Handling one event can queue another, so pending and idle events get several rounds.
        for (int i = 0; i < 3; ++i)
        {
            wxTheApp->ProcessPendingEvents();
            wxTheApp->ProcessIdle();
        }
        // The load is finished by a timer, which needs real time and a running event loop: at most
        // 200 waits of 5 ms. The page may be null here.
        for (int i = 0; i < 200 && page && page->IsOpeningPending(); ++i)
        {
            wxMilliSleep(5);
            wxYield();
        }
    }
    // Picks cells in the cell name box, as a user types there and presses Enter.
    void Pick(const wxString& names)
    {
        // ChangeValue sends no event, so nothing happens until the handler for Enter reads the
        // names from the box.
        page->GetCellNameBox()->ChangeValue(names);
        wxCommandEvent enter(wxEVT_TEXT_ENTER, zemCustomCalcSetupPage::ID_CELL_NAME);
        page->OnCellNameEnter(enter);
    }
    void Press(int id)
    {
        // The event is handed to the page itself and not to the button, so it arrives even when
        // the button is disabled; the read-only test makes use of that.
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(page->GetButton(id));
        page->GetEventHandler()->ProcessEvent(event);
        Pump();
    }
    void Choose(int index)
    {
        // Selecting in the box from code sends no event, so the page learns of it from the one
        // sent here. It may refuse and set the selection back.
        page->GetSelector()->SetSelection(index);
        wxCommandEvent event(wxEVT_COMBOBOX, zemCustomCalcSetupPage::ID_SELECTOR);
        page->GetEventHandler()->ProcessEvent(event);
        Pump();
    }
    std::vector<zemCustomCalcBlock*> Sheets()
    {
        // Lists what the setup holds. A sheet the page has made and not yet stored is not among
        // them.
        std::vector<zemCustomCalcBlock*> out;
        for (zemSetupBlock* block : Held()->FindBlocks({TAG_CCAL}))
            out.push_back(dynamic_cast<zemCustomCalcBlock*>(block));
        return out;
    }
    // Types into the formula box at a cell, as a user does, one key at a time.
    void Type(int row, int column, const wxString& text)
    {
        // Goes through one whole edit: the cursor is put on the cell, the focus event opens the
        // edit, each key changes it and losing the focus closes it. Leaving out the last step
        // would leave the edit open for the next call.
        Pick(zemCustomCalcTestMode::CellName(row, column));
        wxTextCtrl* box = page->GetFormulaEditBox();
        wxFocusEvent in(wxEVT_SET_FOCUS, box->GetId());
        page->OnFormulaSetFocus(in);
        box->ChangeValue(wxString());
        // Each round hands over a longer beginning of the text, for "=A1" the texts "=", "=A" and
        // "=A1", so the page sees half-typed formulas too.
        for (size_t i = 0; i < text.length(); ++i)
        {
            box->ChangeValue(text.Left(i + 1));
            wxCommandEvent changed(wxEVT_TEXT, zemCustomCalcSetupPage::ID_FORMULA);
            page->OnFormulaChanged(changed);
        }
        wxFocusEvent out(wxEVT_KILL_FOCUS, box->GetId());
        page->OnFormulaKillFocus(out);
    }

    // Declared before the page and the frame and destroyed after TearDown has run, so the setup
    // outlives the windows over it.
    zemCalcTestUnit unit;
    wxFrame* frame = nullptr;
    // Null until Open or the test itself sets it; Pump and TearDown do without it then.
    zemCustomCalcSetupPage* page = nullptr;
    zemMessageHandler previous;
    std::vector<wxString> messages;
    std::vector<wxString> captions;
    // Yes unless a test changes it; the next question box reads the current value.
    int answerYesNo = wxYES;
};
} // namespace

TEST_F(zemCustomCalcSetupPageTest, NoSheets_OnlyNewIsUsable)
{
    // Opened over an empty setup: the selector has no entries and the current index is -1, not 0,
    // so that "no sheet" differs from the first one.
    Open();
    EXPECT_EQ(0u, page->GetSelector()->GetCount());
    EXPECT_FALSE(page->GetSelector()->IsEnabled());
    EXPECT_FALSE(page->GetButton(zemCustomCalcSetupPage::ID_RENAME)->IsEnabled());
    EXPECT_FALSE(page->GetEmulationBox()->IsEnabled());
    EXPECT_TRUE(page->GetButton(zemCustomCalcSetupPage::ID_NEW)->IsEnabled());
    EXPECT_EQ(-1, page->GetCurrentIndex());
}

// Regression: the opening repainted every visible cell at once and the
// refreshes of the page and the grid then painted the shown sheet again.
TEST_F(zemCustomCalcSetupPageTest, Opening_PaintsTheShownSheetOnce)
{
    AddSheet("Shown", {zemTypedSheetCell(0, 0, "5"), zemTypedSheetCell(0, 1, "=A1*2")});
    frame->Show();
    // Open is not used here, because the paint counter has to be bound after the controls exist
    // and before Extract starts the opening.
    page = dynamic_cast<zemCustomCalcSetupPage*>(zemCustomCalcSetupPage::Create());
    page->SetUnit(unit.Get());
    page->CreatePageWindow(frame);
    page->CreateControls();
    page->SetSize(frame->GetClientSize());
    // Runs the event loop for at least 100 ms, so that paints already due are done before the
    // counting starts and again before the total is read.
    auto settle = [] {
        for (int i = 0; i < 20; ++i)
        {
            wxTheApp->Yield(true);
            wxTheApp->ProcessIdle();
            wxMilliSleep(5);
        }
    };
    // The page laid out and shown first: only the opening's paints count.
    settle();
    zemCustomCalcGrid* grid = page->GetGrid();
    int unlocked = 0;
    // Counts a paint only when the grid is unlocked and the load has ended, that is, when the
    // sheet itself is drawn. Skip passes the event on to the grid, which would draw nothing
    // otherwise.
    auto count = [&](wxPaintEvent& event) {
        if (!grid->IsSheetLocked() && !page->IsOpeningPending())
            ++unlocked;
        event.Skip();
    };
    grid->GetGridWindow()->Bind(wxEVT_PAINT, count);
    page->Extract();
    for (int i = 0; i < 400 && page->IsOpeningPending(); ++i)
    {
        wxTheApp->Yield(true);
        wxMilliSleep(5);
    }
    ASSERT_FALSE(page->IsOpeningPending());
    settle();
    // The counter refers to local variables, and the grid lives on until TearDown, so it has to be
    // taken off before the test returns.
    grid->GetGridWindow()->Unbind(wxEVT_PAINT, count);
    EXPECT_EQ(1, unlocked);
}

// Read again from the setup (an upload does so), the page stays on the
// sheet it showed; when that sheet is gone it shows the first.
TEST_F(zemCustomCalcSetupPageTest, ExtractAgain_StaysOnTheShownSheet)
{
    // The cell A1 of each sheet holds its place plus one, so the text alone tells which of the two
    // sheets named "Two" is loaded.
    AddSheet("One", {zemTypedSheetCell(0, 0, "1")});
    AddSheet("Two", {zemTypedSheetCell(0, 0, "2")});
    AddSheet("Two", {zemTypedSheetCell(0, 0, "3")}); // a name may repeat: the place decides
    Open();
    for (int shown : {1, 2})
    {
        Choose(shown);
        // Store and Extract one after the other are what the page goes through when the setup is
        // read again.
        page->Store();
        page->Extract();
        Pump();
        // Regression: the selector went back to the first sheet.
        EXPECT_EQ(shown, page->GetSelector()->GetSelection());
        EXPECT_EQ(shown, page->GetCurrentIndex());
        ASSERT_NE(nullptr, page->GetSheetModel().GetCell(0, 0));
        // At place 1 the text is "2", at place 2 it is "3".
        EXPECT_EQ(wxString::Format("%d", shown + 1), page->GetSheetModel().GetCell(0, 0)->text);
    }
    // The shown sheet taken out of the setup: another of its name, else the first.
    for (int expected : {1, 0})
    {
        // RemoveBlock leaves the block to the caller. The pointer frees it at the end of the
        // round, after Extract has read the setup again.
        std::unique_ptr<zemCustomCalcBlock> gone(Sheets().back());
        Held()->RemoveBlock(gone.get());
        page->Extract();
        Pump();
        EXPECT_EQ(expected, page->GetSelector()->GetSelection());
    }
    EXPECT_EQ("One", page->GetSelector()->GetValue());
}

TEST_F(zemCustomCalcSetupPageTest, New_NamedAsTypedStoredOnlyByStore)
{
    Open();
    // The answer has to exist before the button is pressed, since the name dialog runs within the
    // press.
    zemDialogAnswer<wxTextEntryDialog> names([](wxTextEntryDialog& d) {
        d.SetValue("Flow");
        return wxID_OK;
    });
    Press(zemCustomCalcSetupPage::ID_NEW);
    ASSERT_EQ((std::vector<wxString>{"New Custom Calculation..."}), names.titles);
    ASSERT_EQ(1u, page->GetSelector()->GetCount());
    EXPECT_EQ("Flow", page->GetSelector()->GetString(0));
    EXPECT_TRUE(page->IsSheetShown());
    EXPECT_EQ(0, page->GetCurrentIndex());
    // Kept to show below that Store puts this very block into the setup and not a copy of it.
    zemCustomCalcBlock* sheet = page->GetCurrentSheet();
    ASSERT_NE(nullptr, sheet);
    EXPECT_EQ(14, sheet->emuTimeDate.hours) << "the injected clock's hour";
    EXPECT_TRUE(Sheets().empty()) << "a new sheet is the page's until stored";

    Type(0, 0, "5");
    Type(0, 1, "=A1*2");
    // Storing also compiles: besides the two cells the block gets a program with its entry
    // function and the list of cells in use.
    page->Store();
    ASSERT_EQ((std::vector<zemCustomCalcBlock*>{sheet}), Sheets());
    ASSERT_EQ(2u, sheet->cells.size());
    EXPECT_EQ("=A1*2", sheet->cells[1].text);
    EXPECT_NE(wxString::npos, sheet->script.find("_lua_entry")) << sheet->script;
    EXPECT_FALSE(sheet->usedCells.empty());
}

TEST_F(zemCustomCalcSetupPageTest, FormulaBox_ManyKeystrokesOneUndoEntryAndTrailingBlanksDropped)
{
    AddSheet("One");
    Open();
    ASSERT_TRUE(page->IsSheetShown());
    // Seven keys, the last two of them blanks. The cell ends without the blanks, and the whole
    // edit counts as one step of undo.
    Type(2, 2, "=A1+1  ");
    const zemCustomCalcSheet& model = page->GetSheetModel();
    ASSERT_NE(nullptr, model.GetCell(2, 2));
    EXPECT_EQ("=A1+1", model.GetCell(2, 2)->text);
    ASSERT_EQ(1u, model.GetUndoEntries().size());
    EXPECT_EQ(uint32_t(zemCustomCalcUndoEntry::KIND_REWRITTEN), model.GetUndoEntries()[0].kind);
    // Focus passing through without a change records nothing.
    wxFocusEvent in(wxEVT_SET_FOCUS), out(wxEVT_KILL_FOCUS);
    page->OnFormulaSetFocus(in);
    page->OnFormulaKillFocus(out);
    EXPECT_EQ(1u, model.GetUndoEntries().size());
    // A typed backslash-n is a line break in the cell.
    Type(3, 0, "a\\nb");
    EXPECT_EQ("a\nb", model.GetCell(3, 0)->text);
}

TEST_F(zemCustomCalcSetupPageTest, FormulaBox_ATextPastWhatACellKeepsIsCutWithOneWarning)
{
    // A formula over 32,766 characters used to be cut only in the stored
    // image, without a word (an import and a paste warned).
    AddSheet("One");
    Open();
    Pick("B2");
    wxTextCtrl* box = page->GetFormulaEditBox();
    // Grows by two characters a round from 2 up to 32800, so 34 characters lie past the limit of
    // 32766.
    wxString text = "=1";
    while (text.length() < 32800)
        text += "+1";
    // Both texts are too long. The second stands for more keys typed in the same edit, which are
    // cut again without another box.
    for (const wxString& typed : {text, text + "+2"})
    {
        box->ChangeValue(typed);
        wxCommandEvent changed(wxEVT_TEXT, zemCustomCalcSetupPage::ID_FORMULA);
        page->OnFormulaChanged(changed);
    }
    const zemCustomCalcCell* cell = page->GetSheetModel().GetCell(1, 1);
    ASSERT_NE(nullptr, cell);
    EXPECT_EQ(32766u, cell->text.length());
    // The beginning is kept and the end dropped. The cut formula may well be incomplete, so its
    // text is compared, not its result.
    EXPECT_EQ(text.Left(32766), cell->text);
    ASSERT_EQ(1u, messages.size()) << "keys typed past the limit warn no more";
    EXPECT_EQ("A cell keeps at most 32766 characters: the rest of a longer text was cut off.", messages[0]);
}

TEST_F(zemCustomCalcSetupPageTest, FailingCompilePass_KeepsScriptAndUsedCellsAndRefusesTheSwitch)
{
    zemCustomCalcBlock* first = AddSheet("First", {zemTypedSheetCell(0, 0, "5")});
    AddSheet("Second");
    // Markers that no compile would produce: as long as they are still there, nothing was written
    // into the block.
    first->script = "kept = 1\n";
    first->usedCells = {7};
    Open();
    ASSERT_EQ(first, page->GetCurrentSheet());
    // The formula lacks its second operand, so the compile that the switch asks for must fail.
    Type(0, 1, "=A1*");
    Choose(1);
    EXPECT_EQ(first, page->GetCurrentSheet()) << "the switch is refused";
    // The selector had already moved to the second entry when the page refused, so the page has to
    // set it back.
    EXPECT_EQ(0, page->GetSelector()->GetSelection());
    EXPECT_EQ("kept = 1\n", first->script);
    EXPECT_EQ((std::vector<uint16_t>{7}), first->usedCells);
    // The block keeps the cells of its own program; the grid keeps the edit.
    EXPECT_EQ(1u, first->cells.size()) << "no cell beside the program of the old ones";
    ASSERT_NE(nullptr, page->GetSheetModel().GetCell(0, 1));
    EXPECT_EQ("=A1*", page->GetSheetModel().GetCell(0, 1)->text);
    EXPECT_EQ("Validation Failed, Error(s) found.", page->GetStatusTextCtrl()->GetLabel());

    // Corrected, the switch goes on and the program is written.
    Type(0, 1, "=A1*2");
    Choose(1);
    EXPECT_EQ(1, page->GetCurrentIndex());
    EXPECT_NE("kept = 1\n", first->script);
}

TEST_F(zemCustomCalcSetupPageTest, SecondSheetAndBack_CellsAndWidthsReturn)
{
    // Row 4 and column 27 are AB5. Its formula needs 28 columns, more than the 26 a sheet starts
    // with, and the grid grows to 52, twice that.
    zemCustomCalcBlock* first = AddSheet("First", {zemTypedSheetCell(0, 0, "5"), zemTypedSheetCell(4, 27, "=A1+1")});
    // Sizes are kept as pairs of line and size, here column C with a width of 140.
    first->columnWidths = {{2, 140}};
    AddSheet("Second");
    Open();
    EXPECT_EQ(100, page->GetGridSize().rows);
    EXPECT_EQ(52, page->GetGridSize().columns) << "column AB needs 52 columns";
    // An empty sheet takes the grid back to 26 columns and no cells, so nothing of the wide sheet
    // stays behind.
    Choose(1);
    EXPECT_EQ(0u, page->GetSheetModel().GetUsedCount());
    EXPECT_EQ(26, page->GetGridSize().columns);
    // The way back loads from the block, which the first switch stored into: cells, formula and
    // width have to survive both.
    Choose(0);
    ASSERT_EQ(2u, page->GetSheetModel().GetUsedCount());
    EXPECT_EQ("=A1+1", page->GetSheetModel().GetCell(4, 27)->text);
    EXPECT_EQ(140u, page->GetSheetModel().ColumnWidths()[2]);
}

TEST_F(zemCustomCalcSetupPageTest, PasswordGate_CancelRefusesWrongTwiceThenLoads)
{
    zemCustomCalcBlock* locked = AddSheet("Locked", {zemTypedSheetCell(0, 0, "5")});
    Protect(locked, "secret");
    // Set up before Open, as the first sheet's password is asked while the page opens.
    zemDialogAnswer<wxPasswordEntryDialog> cancel([](wxPasswordEntryDialog&) { return wxID_CANCEL; });
    Open();
    EXPECT_FALSE(page->IsSheetShown());
    EXPECT_EQ((std::vector<wxString>{"You do not have access to view/edit this custom calculation page."}), messages);
    // Actions on the sheet are off, but the selector stays usable so that the user can go to
    // another sheet.
    EXPECT_FALSE(page->GetButton(zemCustomCalcSetupPage::ID_RENAME)->IsEnabled());
    EXPECT_TRUE(page->GetSelector()->IsEnabled());
    EXPECT_EQ(0u, page->GetSheetModel().GetUsedCount());
    // Cancel ends the asking at once, whereas a wrong password asks again.
    EXPECT_EQ(1u, cancel.titles.size());
}

TEST_F(zemCustomCalcSetupPageTest, PasswordGate_TwoWrongPasswordsThenTheRightOne)
{
    zemCustomCalcBlock* locked = AddSheet("Locked", {zemTypedSheetCell(0, 0, "5")});
    Protect(locked, "secret");
    // The second try differs from the password in the case of one letter alone, so it also checks
    // that case counts.
    const wxString tries[] = {"wrong", "Secret", "secret"};
    int round = 0;
    zemDialogAnswer<wxPasswordEntryDialog> enter([&](wxPasswordEntryDialog& d) {
        // The index is held at 2, so a prompt that came once too often would get the right
        // password again instead of reading past the array; the count then gives it away.
        d.SetValue(tries[std::min(round++, 2)]);
        return wxID_OK;
    });
    Open();
    EXPECT_EQ(3, round);
    EXPECT_EQ((std::vector<wxString>{"Incorrect Password", "Incorrect Password"}), messages);
    EXPECT_TRUE(page->IsSheetShown());
    EXPECT_EQ(1u, page->GetSheetModel().GetUsedCount());
    EXPECT_EQ("Custom Calculation Security", enter.titles[0]);
}

TEST_F(zemCustomCalcSetupPageTest, Delete_SecondOfThreeSelectsTheFirstAndLeavesTheSetup)
{
    zemCustomCalcBlock* a = AddSheet("A");
    AddSheet("B");
    zemCustomCalcBlock* c = AddSheet("C");
    Open();
    Choose(1);
    // The handler answers the question with Yes, so the sheet goes within this press.
    Press(zemCustomCalcSetupPage::ID_DELETE);
    EXPECT_EQ((std::vector<wxString>{"Delete current Calculation page?"}), messages);
    EXPECT_EQ("Confirm...", captions[0]);
    // The block leaves the setup at once, without waiting for a Store, and the order of the others
    // is kept.
    EXPECT_EQ((std::vector<zemCustomCalcBlock*>{a, c}), Sheets());
    EXPECT_EQ(2u, page->GetSelector()->GetCount());
    // After a deletion the page goes to the first sheet, not to the neighbour of the deleted one.
    EXPECT_EQ(0, page->GetSelector()->GetSelection());
    EXPECT_EQ(a, page->GetCurrentSheet());
    EXPECT_TRUE(page->IsSheetShown());
    // No keeps everything.
    answerYesNo = wxNO;
    // The question is asked again and now answered with No, after which the setup still holds both
    // sheets.
    Press(zemCustomCalcSetupPage::ID_DELETE);
    EXPECT_EQ(2u, Sheets().size());
}

TEST_F(zemCustomCalcSetupPageTest, ReadOnly_NoNewRenameDeleteSetupAndNothingStored)
{
    zemCustomCalcBlock* sheet = AddSheet("Locked down", {zemTypedSheetCell(0, 0, "5")});
    Open(true);
    for (int id : {zemCustomCalcSetupPage::ID_NEW, zemCustomCalcSetupPage::ID_RENAME, zemCustomCalcSetupPage::ID_DELETE,
                   zemCustomCalcSetupPage::ID_SETUP})
        EXPECT_FALSE(page->GetButton(id)->IsEnabled()) << id;
    // Typing is tried all the same: whatever the grid makes of it, the block must still hold its
    // one cell after Store.
    Type(0, 1, "=A1*2");
    // The event reaches the page in spite of the disabled button. Had the page acted on it, the
    // question would be among the messages.
    Press(zemCustomCalcSetupPage::ID_DELETE);
    page->Store();
    EXPECT_EQ((std::vector<zemCustomCalcBlock*>{sheet}), Sheets());
    EXPECT_EQ(1u, sheet->cells.size()) << "the store pass is skipped";
    EXPECT_TRUE(messages.empty());
}

TEST_F(zemCustomCalcSetupPageTest, RunControls_FirstPlayRunAtTheFirstTickAndStepWhileRunning)
{
    zemCustomCalcBlock* sheet = AddSheet("Run", {zemTypedSheetCell(0, 0, "5"), zemTypedSheetCell(0, 1, "=A1*2")});
    // Each run steps the emulated clock by one second.
    sheet->stepTimeAfterRun = true;
    sheet->useSpecificFrequency = true;
    sheet->specificFrequency = 1;
    sheet->specificFrequencyUnit = 0;
    Open();
    // Reads the clock afresh at each call. It stands for the number of runs only while that stays
    // below 60, where the seconds would start over.
    auto runs = [&] { return int(page->GetEmuData().GetTimeDate().seconds); };
    page->GetEmulationBox()->SetValue(true);
    // The event carries no state of its own: the same one is used for entering and leaving, and
    // the tick in the box decides.
    wxCommandEvent tick(wxEVT_CHECKBOX, zemCustomCalcSetupPage::ID_EMULATION);
    page->OnEmulationMode(tick);
    EXPECT_TRUE(page->IsEmulationMode());
    // The mode exchanges a button of the row: Step is there during emulation, Validate during
    // editing, and the one not in use is null.
    ASSERT_NE(nullptr, page->GetButton(zemCustomCalcSetupPage::ID_STEP));
    EXPECT_EQ(nullptr, page->GetButton(zemCustomCalcSetupPage::ID_VALIDATE));
    EXPECT_EQ("00:00.00 (01/01/00)", page->GetTimeLabel()->GetLabel());
    ASSERT_NE(nullptr, page->GetSheetModel().GetCell(0, 1));
    // 5 times 2 gives 10 at once. The clock is still at zero afterwards, so this run on entry is
    // not among those counted.
    EXPECT_EQ(10.0, page->GetSheetModel().GetCell(0, 1)->value) << "entering emulation runs the sheet once";

    Press(zemCustomCalcSetupPage::ID_PLAY_PAUSE);
    EXPECT_EQ(zemCustomCalcRunState::RUNNING, page->GetRunState().GetState());
    EXPECT_TRUE(page->GetRunTimer().IsRunning());
    EXPECT_EQ(0, runs()) << "play runs at the first tick, not at once";
    // The tick is sent by hand, so the count does not depend on how fast the machine is.
    wxTimerEvent timer(page->GetRunTimer());
    page->OnRunTimer(timer);
    EXPECT_EQ(1, runs());
    // A step runs the sheet once more and leaves it playing; the label then shows both runs as two
    // seconds.
    Press(zemCustomCalcSetupPage::ID_STEP);
    EXPECT_EQ(2, runs());
    EXPECT_EQ("00:00.02 (01/01/00)", page->GetTimeLabel()->GetLabel());
    EXPECT_EQ(zemCustomCalcRunState::RUNNING, page->GetRunState().GetState());

    // A run error halts: paused, still in emulation mode.
    page->HaltEmulation();
    EXPECT_EQ(zemCustomCalcRunState::PAUSED, page->GetRunState().GetState());
    EXPECT_FALSE(page->GetRunTimer().IsRunning());
    EXPECT_TRUE(page->IsEmulationMode());

    // Config opens the emulation configuration, and closes it the next time.
    Press(zemCustomCalcSetupPage::ID_CONFIG);
    EXPECT_TRUE(page->IsEmuConfigOpen());
    // The third counted run; the halt before it added none.
    Press(zemCustomCalcSetupPage::ID_STEP); // an open configuration follows the run
    EXPECT_EQ(3, runs());
    Press(zemCustomCalcSetupPage::ID_CONFIG);
    EXPECT_FALSE(page->IsEmuConfigOpen());
    wxTheApp->ProcessIdle();
    EXPECT_TRUE(messages.empty()) << messages[0].utf8_string();

    // Leaving emulation stops everything; a late tick runs nothing.
    Press(zemCustomCalcSetupPage::ID_PLAY_PAUSE);
    page->GetEmulationBox()->SetValue(false);
    page->OnEmulationMode(tick);
    EXPECT_EQ(zemCustomCalcRunState::EDIT, page->GetRunState().GetState());
    EXPECT_FALSE(page->GetRunTimer().IsRunning());
    // Stands for a tick that was already queued when the timer stopped: with the mode left, the
    // count has to stay at 3.
    page->OnRunTimer(timer);
    EXPECT_EQ(3, runs());
    EXPECT_NE(nullptr, page->GetButton(zemCustomCalcSetupPage::ID_VALIDATE));
}

TEST_F(zemCustomCalcSetupPageTest, EmulationMode_ASheetThatDidNotValidateIsNotRun)
{
    // Test mode used to run the sheet whatever its validation found: a
    // program that does not load halted with a Lua error on entry.
    AddSheet("Checked", {zemTypedSheetCell(0, 0, "5"), zemTypedSheetCell(0, 1, "=A1*2")});
    Open();
    wxCommandEvent tick(wxEVT_CHECKBOX, zemCustomCalcSetupPage::ID_EMULATION);
    // Ticks the box and calls its handler, as a click does. The page may untick the box again when
    // it refuses.
    auto enter = [&] {
        page->GetEmulationBox()->SetValue(true);
        page->OnEmulationMode(tick);
        Pump();
    };
    // Three ways to fail a check: each cell is right but the program does not load, a formula is
    // incomplete, and a formula refers to a cell the checks turn down.
    const struct
    {
        const char* how;
        const char* cell; // C1
        bool broken;      // B1's statement does not load
    } refused[] = {
        {"a program that does not load", "7", true},
        {"a cell in error", "=A1*", false},
        {"a reference the checks refuse", "=Q50+1", false},
    };
    for (const auto& c : refused)
    {
        Type(0, 2, c.cell);
        // B1's own formula is broken, and only for the case that asks for it. The hook goes at the
        // end of the round, so the next one starts with a working compile.
        std::unique_ptr<BrokenStatements> broken(c.broken ? new BrokenStatements("=A1*2") : nullptr);
        enter();
        EXPECT_FALSE(page->IsEmulationMode()) << c.how;
        EXPECT_FALSE(page->GetEmulationBox()->GetValue()) << c.how;
        EXPECT_EQ(zemCustomCalcRunState::EDIT, page->GetRunState().GetState()) << c.how;
        EXPECT_NE(nullptr, page->GetButton(zemCustomCalcSetupPage::ID_VALIDATE)) << c.how << ": the edit row";
        EXPECT_EQ("Validation Failed, Error(s) found.", page->GetStatusTextCtrl()->GetLabel()) << c.how;
        ASSERT_NE(nullptr, page->GetSheetModel().GetCell(0, 1));
        // B1 would be 10 after a run, so any other value shows that the refusal came before the
        // program started.
        EXPECT_NE(10.0, page->GetSheetModel().GetCell(0, 1)->value) << c.how << ": nothing ran";
        // The refusal is told in the status row alone; a message box would show up here.
        EXPECT_TRUE(messages.empty()) << c.how << ": " << (messages.empty() ? "" : messages[0].utf8_string());
        messages.clear();
    }
    // C1 gets a plain number again and no hook is active, so the same page can enter the mode
    // without being reopened.
    Type(0, 2, "7");
    enter();
    EXPECT_TRUE(page->IsEmulationMode());
    EXPECT_EQ(10.0, page->GetSheetModel().GetCell(0, 1)->value) << "a sheet that validates runs on entry";
    EXPECT_TRUE(messages.empty()) << messages[0].utf8_string();
}

TEST_F(zemCustomCalcSetupPageTest, ErrorList_ListsTheMistypedFormulaAndItsLinePicksTheCell)
{
    AddSheet("Errors", {zemTypedSheetCell(0, 0, "5")});
    Open();
    // Row 11 and column 27 make AB12, outside the 26 columns at the start, so the list has to name
    // a two-letter column.
    Type(11, 27, "=A1*");
    Press(zemCustomCalcSetupPage::ID_VALIDATE);
    EXPECT_EQ("Validation Failed, Error(s) found.", page->GetStatusTextCtrl()->GetLabel());
    Press(zemCustomCalcSetupPage::ID_ERROR_LIST);
    zemCustomCalcErrorsDlg* dialog = page->GetErrorsDialog();
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ("Errors: ", dialog->GetTitle());
    ASSERT_EQ(1, dialog->GetList()->GetItemCount());
    EXPECT_EQ("AB12", dialog->GetList()->GetItemText(0, 0));
    EXPECT_FALSE(dialog->GetList()->GetItemText(0, 1).empty());

    // Moves the cursor and the formula box to A1, so that picking the line has something to bring
    // back.
    Type(0, 0, "5");
    // Does what a double click or Enter on the line does: cursor, name box and formula box all
    // have to follow to the faulty cell.
    dialog->ActivateLine(0);
    EXPECT_EQ(11, page->GetGrid()->GetGridCursorRow());
    EXPECT_EQ(27, page->GetGrid()->GetGridCursorCol());
    EXPECT_EQ("AB12", page->GetCellNameBox()->GetValue());
    EXPECT_EQ("=A1*", page->GetFormulaEditBox()->GetValue());

    // Closed from its frame, the next press makes a new one, filled at once.
    dialog->Close();
    Pump();
    EXPECT_EQ(nullptr, page->GetErrorsDialog());
    Press(zemCustomCalcSetupPage::ID_ERROR_LIST);
    ASSERT_NE(nullptr, page->GetErrorsDialog());
    EXPECT_EQ(1, page->GetErrorsDialog()->GetList()->GetItemCount());
    // The button works as a switch: pressed while the list is open, it closes it.
    Press(zemCustomCalcSetupPage::ID_ERROR_LIST);
    EXPECT_EQ(nullptr, page->GetErrorsDialog());
}

TEST_F(zemCustomCalcSetupPageTest, CellNameBox_SelectsOrShowsTheSelectionAgain)
{
    AddSheet("Names");
    Open();
    // A semicolon separates the blocks and a colon spans one, so this is a single cell and a block
    // of two by two.
    Pick("A1;C3:D4");
    // The blocks named, each once or more (the toolkit reports one-cell blocks twice).
    std::vector<zemCustomCalcRange> blocks = page->GetGrid()->GetSelectedBlocks();
    // Looks for a block by all four edges and says nothing of how often it is reported.
    auto has = [&](int r1, int c1, int r2, int c2) {
        for (const zemCustomCalcRange& b : blocks)
            if (b.firstRow == r1 && b.firstColumn == c1 && b.lastRow == r2 && b.lastColumn == c2)
                return true;
        return false;
    };
    EXPECT_TRUE(has(0, 0, 0, 0));
    EXPECT_TRUE(has(2, 2, 3, 3));
    const wxString shown = page->GetGrid()->GetSelectionText();
    // The blank makes this no cell name, so nothing is selected and the box goes back to the text
    // of the selection.
    Pick("A 1");
    EXPECT_EQ(shown, page->GetCellNameBox()->GetValue()) << "the grid's selection again";
    Pick("b2");
    EXPECT_EQ("B2", page->GetCellNameBox()->GetValue().Upper());
    EXPECT_EQ(1, page->GetGrid()->GetGridCursorRow());
    // Column AZ is the 52nd and row 150 lies beyond the first hundred, so the grid grows by whole
    // steps, to 200 rows and 52 columns.
    Pick("AZ150");
    EXPECT_EQ(200, page->GetGridSize().rows) << "a name beyond the grid grows it";
    EXPECT_EQ(52, page->GetGridSize().columns);
}

// Every road that puts another sheet, or the shown one read again, into the
// grid, with a block of the sheet before selected: the grid draws no
// selection of the sheet before, and the name box and the grid's own list of
// selected cells name only the cursor's cell.
TEST_F(zemCustomCalcSetupPageTest, EveryRoadToASheet_NothingOfTheSelectionBeforeIsDrawnOrNamed)
{
    AddSheet("One", {zemTypedSheetCell(0, 0, "1")});
    AddSheet("Two", {zemTypedSheetCell(0, 0, "2")});
    // The third sheet, index 2, is the one whose prompt the last road cancels.
    Protect(AddSheet("Locked"), "secret");
    Open();
    zemDialogAnswer<wxTextEntryDialog> names([](wxTextEntryDialog& d) {
        d.SetValue("Three");
        return wxID_OK;
    });
    zemDialogAnswer<wxPasswordEntryDialog> refused([](wxPasswordEntryDialog&) { return wxID_CANCEL; });
    // The roads are taken in this order on one page. "New" adds the sheet "Three" and "Delete"
    // takes the shown one away again, so the protected sheet is still at index 2 when the last
    // road chooses it.
    const struct
    {
        const char* road;
        std::function<void()> take;
        // False for each road listed. It gives the expected answer for the drawn selection, the
        // name box and the grid's own text alike.
        bool selectionKept;
    } roads[] = {
        {"the sheet chooser", [&] { Choose(page->GetCurrentIndex() == 0 ? 1 : 0); }, false},
        {"back by the chooser", [&] { Choose(page->GetCurrentIndex() == 0 ? 1 : 0); }, false},
        {"the view the setup window keeps",
         [&] {
             const int other = page->GetCurrentIndex() == 0 ? 1 : 0;
             // The view is written as the sheet's index, a tab and its name.
             page->ShowSheetView(wxString::Format("%d\t", other) + page->GetSelector()->GetString(unsigned(other)));
             Pump();
         },
         false},
        {"read again",
         [&] {
             page->Store();
             page->Extract();
             Pump();
         },
         false},
        {"New", [&] { Press(zemCustomCalcSetupPage::ID_NEW); }, false},
        {"Delete", [&] { Press(zemCustomCalcSetupPage::ID_DELETE); }, false},
        // The grid stays empty, the sheet is not shown.
        {"a sheet whose password is refused", [&] { Choose(2); }, false},
    };
    // One block, and several of them.
    const char* selections[] = {"B2:C4", "A1;C3:D4"};
    for (const auto& road : roads)
    {
        SCOPED_TRACE(road.road);
        // Takes the two selections in turn by the road's place in the table. Both contain C3, the
        // cell at row 2 and column 2, so one probe serves for either.
        Pick(selections[(&road - roads) % 2]);
        zemCustomCalcGrid* grid = page->GetGrid();
        ASSERT_TRUE(grid->IsInSelection(2, 2));
        const int before = page->GetCurrentIndex();
        road.take();
        const std::string name = road.road;
        // A refused password is the one road that ends without a shown sheet; the selection must
        // be gone there as well.
        EXPECT_EQ(name != "a sheet whose password is refused", page->IsSheetShown());
        // Makes sure the road really led elsewhere, since a selection cleared on the same sheet
        // would prove little.
        if (name != "read again")
            EXPECT_NE(before, page->GetCurrentIndex()) << "another sheet";
        EXPECT_EQ(road.selectionKept, grid->IsSelection());
        EXPECT_EQ(road.selectionKept, grid->IsInSelection(2, 2));
        const wxString cursor = zemCustomCalcTestMode::CellName(grid->GetGridCursorRow(), grid->GetGridCursorCol());
        // Read it as: without a kept selection the name box holds exactly the cell under the
        // cursor.
        EXPECT_EQ(road.selectionKept, cursor != page->GetCellNameBox()->GetValue())
            << page->GetCellNameBox()->GetValue().ToStdString();
        EXPECT_EQ(road.selectionKept, cursor != grid->GetSelectionText());
    }
}

TEST_F(zemCustomCalcSetupPageTest, CustomCalculationsPage_OptionsTreesAndTheHostedPage)
{
    AddSheet("Hosted");
    zemBasePage* created = zemCustomCalc::Create();
    auto* calc = dynamic_cast<zemCustomCalc*>(created);
    ASSERT_NE(nullptr, calc);
    calc->SetUnit(unit.Get());
    calc->CreatePageWindow(frame);
    calc->CreateControls();
    calc->Extract();
    // The hosted page belongs to this tab, so the fixture's own page pointer stays null and
    // TearDown leaves it alone.
    ASSERT_NE(nullptr, calc->GetSheetPage());
    // Pump waits for the fixture's page alone, so the wait for the hosted one is written out.
    for (int i = 0; i < 200 && calc->GetSheetPage()->IsOpeningPending(); ++i)
    {
        wxMilliSleep(5);
        wxYield();
    }
    EXPECT_EQ("Main Calc Setup", calc->GetSheetPage()->GetClassInfo()->GetTitle());
    EXPECT_EQ(128, calc->GetSheetPage()->GetClassInfo()->GetPageNumber());
    EXPECT_EQ(0x0Bu, calc->GetSheetPage()->GetIdDropOptions());
    EXPECT_EQ(0x03u, calc->GetSheetPage()->GetStatusDropOptions());
    EXPECT_TRUE(calc->GetSheetPage()->IsSheetShown());
    EXPECT_TRUE(calc->CanPrint());

    // The boxes are unticked one after another. The options go from 0x0B down to 0x08, and the
    // last box ticks itself again: at least one of the three has to stay on.
    for (int id : {zemCustomCalc::ID_ID_NAME, zemCustomCalc::ID_READ_VALUE, zemCustomCalc::ID_ID_UNIT})
    {
        wxCheckBox* box = calc->GetOptionBox(id);
        box->SetValue(false);
        wxCommandEvent event(wxEVT_CHECKBOX, id);
        event.SetEventObject(box);
        calc->GetEventHandler()->ProcessEvent(event);
    }
    EXPECT_TRUE(calc->GetOptionBox(zemCustomCalc::ID_ID_UNIT)->GetValue());
    EXPECT_EQ(0x08u, calc->GetSheetPage()->GetIdDropOptions());
    // The other orientation adds 0x10 to the status options, 0x03 becoming 0x13, and leaves the
    // options for ids as they are.
    calc->GetOrientationBox(zemCustomCalc::ID_STATUS_ORIENTATION)->SetSelection(1);
    wxCommandEvent turn(wxEVT_COMBOBOX, zemCustomCalc::ID_STATUS_ORIENTATION);
    calc->GetEventHandler()->ProcessEvent(turn);
    EXPECT_EQ(0x13u, calc->GetSheetPage()->GetStatusDropOptions());
    EXPECT_EQ(0x08u, calc->GetSheetPage()->GetIdDropOptions());
    EXPECT_EQ(unit.Get()->GetIdManager(), calc->GetIdTree()->GetIdManager()) << "filled from the unit's dictionary";
    // The tab was made here and is in no window that would end it, so the test does so before the
    // frame goes.
    calc->DestroyPage();
}

TEST_F(zemCustomCalcSetupPageTest, SwitchWhilePlaying_LeavesEmulationAndUnticksTheBox)
{
    AddSheet("Playing", {zemTypedSheetCell(0, 0, "5")});
    AddSheet("Other");
    Open();
    page->GetEmulationBox()->SetValue(true);
    wxCommandEvent tick(wxEVT_CHECKBOX, zemCustomCalcSetupPage::ID_EMULATION);
    page->OnEmulationMode(tick);
    // The sheet plays with a running timer when the switch comes, the state with the most to clean
    // up.
    Press(zemCustomCalcSetupPage::ID_PLAY_PAUSE);
    ASSERT_TRUE(page->GetRunTimer().IsRunning());
    Choose(1);
    EXPECT_FALSE(page->IsEmulationMode());
    EXPECT_FALSE(page->GetEmulationBox()->GetValue());
    EXPECT_FALSE(page->GetRunTimer().IsRunning());
    // The time label belongs to the run and is emptied with it; a time left there would seem to
    // belong to the second sheet.
    EXPECT_EQ("", page->GetTimeLabel()->GetLabel());
    EXPECT_EQ(1, page->GetCurrentIndex());
    EXPECT_TRUE(page->IsSheetShown());
}

TEST_F(zemCustomCalcSetupPageTest, EquationAndFormatButtons_OpenTheHelperOnceAndFormatCellsModally)
{
    AddSheet("Helpers", {zemTypedSheetCell(0, 0, "5")});
    Open();
    page->GetGrid()->SetGridCursor(2, 2);

    Press(zemCustomCalcSetupPage::ID_EQUATION);
    zemCustomCalcEquationDlg* helper = page->GetEquationDialog();
    ASSERT_NE(nullptr, helper);
    EXPECT_TRUE(helper->IsShown());
    // The same pointer afterwards shows that the open helper was kept and not replaced by a new
    // one.
    Press(zemCustomCalcSetupPage::ID_EQUATION); // one helper at a time
    EXPECT_EQ(helper, page->GetEquationDialog());
    // The close event stands for the window's close box; the page has to forget the helper once it
    // is gone.
    wxCloseEvent close(wxEVT_CLOSE_WINDOW, helper->GetId());
    close.SetEventObject(helper);
    helper->GetEventHandler()->ProcessEvent(close);
    Pump();
    EXPECT_EQ(nullptr, page->GetEquationDialog());

    int formats = 0;
    // Unlike the helper this dialog is modal, so it needs an answer waiting or the press would not
    // return.
    zemDialogAnswer<zemCustomCalcFormatDlg> answer([&](zemCustomCalcFormatDlg&) {
        ++formats;
        return wxID_CANCEL;
    });
    Press(zemCustomCalcSetupPage::ID_FORMAT_CELL);
    EXPECT_EQ(1, formats);
    EXPECT_TRUE(messages.empty()) << messages[0].utf8_string();
    EXPECT_EQ("5", page->GetSheetModel().GetCell(0, 0)->text);
}

// Undoing the first resize of a line gives back the size it showed: the
// sheet's own stored size or the default, never 0 nor the other sheet's.
TEST_F(zemCustomCalcSetupPageTest, FirstResizeUndone_GivesBackTheSizeShown)
{
    // The first sheet has one stored width and one stored height, the second none, so each kind of
    // line is tried with its own size and with the default.
    zemCustomCalcBlock* first = AddSheet("First", {zemTypedSheetCell(0, 0, "5")});
    first->columnWidths = {{2, 140}};
    first->rowHeights = {{3, 40}};
    AddSheet("Second");
    Open();
    zemCustomCalcGrid* grid = page->GetGrid();
    const int width = grid->GetDefaultColSize(), height = grid->GetDefaultRowSize();
    // Column 2 and row 3 come up on both sheets: 140 and 40 on the first, the defaults on the
    // second. Column 40 lies beyond the 26 columns a sheet starts with, so it has no stored entry
    // at all.
    const struct
    {
        int sheet;
        bool column;
        int line;
        int shown;
    } cases[] = {
        {0, true, 2, 140},   {0, true, 5, width},   {0, false, 3, 40},    {0, false, 6, height},
        {1, true, 2, width}, {1, false, 3, height}, {1, true, 40, width},
    };
    for (const auto& c : cases)
    {
        if (page->GetCurrentIndex() != c.sheet)
            Choose(c.sheet);
        // For column 40 in a grid of 26 this appends 15. The rows tried are 3 and 6, so the
        // condition is not met for them.
        if (c.line >= grid->GetNumberCols())
            grid->AppendCols(c.line + 1 - grid->GetNumberCols()); // grown as a drag near the edge does
        ASSERT_EQ(c.shown, c.column ? grid->GetColSize(c.line) : grid->GetRowSize(c.line)) << c.sheet << c.line;
        // Read before the resize: exactly one entry may be added, so that one undo takes it back.
        const int entries = page->GetSheetModel().GetUndoPosition();
        if (c.column)
        {
            // Setting the size from code sends no event, so the one a drag would end with is sent
            // after it; that event is what records the undo entry.
            grid->SetColSize(c.line, 77);
            wxGridSizeEvent resized(grid->GetId(), wxEVT_GRID_COL_SIZE, grid, c.line);
            grid->ProcessWindowEvent(resized);
        }
        else
        {
            grid->SetRowSize(c.line, 33);
            wxGridSizeEvent resized(grid->GetId(), wxEVT_GRID_ROW_SIZE, grid, c.line);
            grid->ProcessWindowEvent(resized);
        }
        ASSERT_EQ(entries + 1, page->GetSheetModel().GetUndoPosition()) << c.sheet << c.line;
        // Ctrl+Z as the grid receives it, so the key handling is covered too and not just the undo
        // itself.
        wxKeyEvent undo(wxEVT_KEY_DOWN);
        undo.m_keyCode = 'Z';
        undo.m_controlDown = true;
        grid->OnKeyDown(undo);
        Pump();
        EXPECT_EQ(c.shown, c.column ? grid->GetColSize(c.line) : grid->GetRowSize(c.line)) << c.sheet << " " << c.line;
        // The sheet's own list must hold the size as well. It is what a store writes, so a 0 there
        // would outlast the correct display.
        const auto& kept = c.column ? page->GetSheetModel().ColumnWidths() : page->GetSheetModel().RowHeights();
        EXPECT_EQ(uint32_t(c.shown), kept[size_t(c.line)]) << c.sheet << " " << c.line;
    }
}

// The helper edits one cell of one sheet: while it is open the formula box
// and the in-cell editor are off, and a switch of sheets closes it without
// writing into the sheet shown next.
TEST_F(zemCustomCalcSetupPageTest, EquationHelper_OwnsItsCellAndClosesWithItsSheet)
{
    AddSheet("First", {zemTypedSheetCell(0, 0, "5")});
    AddSheet("Second", {zemTypedSheetCell(0, 0, "7")});
    Open();
    zemCustomCalcGrid* grid = page->GetGrid();
    // Tells a cell that does not exist from one with an empty text.
    auto textAt = [this](int row, int column) {
        const zemCustomCalcCell* cell = page->GetSheetModel().GetCell(row, column);
        return cell ? cell->text : wxString("(none)");
    };
    // Each case uses a row of its own in column C, so the formula the first one writes cannot be
    // mistaken for a result of the later ones.
    const struct
    {
        const char* name;
        int row; // of the helper's cell, in column C
        bool unlock;
        std::function<void(zemCustomCalcEquationDlg*)> leave; // how the user leaves the helper
        wxString first;                                       // the cell on the first sheet afterwards
    } cases[] = {
        {"OK writes into its own sheet", 2, false,
         [](zemCustomCalcEquationDlg* helper) {
             wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
             helper->OnOK(ok);
         },
         "=A1+2"},
        {"a switch of sheets closes it unwritten", 3, false, [&](zemCustomCalcEquationDlg*) { Choose(1); }, "(none)"},
        {"unlocked, a switch and a cursor move write nothing", 4, true,
         [&](zemCustomCalcEquationDlg*) {
             Choose(1);
             grid->SetGridCursor(6, 2);
             grid->SetGridCursor(7, 2);
         },
         "(none)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cases end on the first sheet, so this matters only when an earlier check left the
        // page elsewhere.
        if (page->GetCurrentIndex() != 0)
            Choose(0);
        grid->SetGridCursor(c.row, 2);
        Press(zemCustomCalcSetupPage::ID_EQUATION);
        zemCustomCalcEquationDlg* helper = page->GetEquationDialog();
        ASSERT_NE(nullptr, helper);
        // The helper owns the cell: two editors on the same text could overwrite each other, so
        // both other ways are shut while it is open.
        EXPECT_FALSE(page->GetFormulaEditBox()->IsEnabled());
        EXPECT_FALSE(grid->IsEditable());
        if (c.unlock)
        {
            // Takes the lock off through its handler, so that the cursor moves of this case meet
            // an unlocked helper.
            helper->GetLockBox()->SetValue(false);
            wxCommandEvent lock(wxEVT_CHECKBOX, zemCustomCalcEquationDlg::ID_LOCK);
            helper->OnLockCell(lock);
        }
        else
        {
            // With the lock on, the cursor may move, but starting the in-cell editor has no
            // effect. The cursor then returns to the helper's cell.
            grid->SetGridCursor(0, 0);
            grid->EnableCellEditControl();
            EXPECT_FALSE(grid->IsCellEditControlShown()) << "no in-cell editing while the helper is open";
            grid->SetGridCursor(c.row, 2);
        }
        // A formula is waiting in the helper when it is left, so a write on closing would have
        // something to write.
        helper->GetEquationBox()->SetValue("=A1+2");
        c.leave(helper);
        Pump();
        EXPECT_EQ(nullptr, page->GetEquationDialog());
        EXPECT_TRUE(page->GetFormulaEditBox()->IsEnabled());
        EXPECT_TRUE(grid->IsEditable());
        if (page->GetCurrentIndex() != 1)
            Choose(1);
        // Rows 2 to 7 cover the helper's cells of each case and the two places the cursor moves to
        // on the second sheet.
        for (int row = 2; row < 8; ++row)
            EXPECT_EQ("(none)", textAt(row, 2)) << "second sheet, row " << row;
        EXPECT_EQ("7", textAt(0, 0));
        Choose(0);
        EXPECT_EQ(c.first, textAt(c.row, 2));
        EXPECT_TRUE(messages.empty()) << messages[0].utf8_string();
    }
}

// "Validate Page" in edit mode links the sheet's blocks to their emulated
// log and buffer, shows the outcome in the status row, and a compile on
// leaving the sheet leaves no "Compiling" text behind.
TEST_F(zemCustomCalcSetupPageTest, ValidatePage_LinksBlocksAndTellsTheOutcome)
{
    // The sheet will refer to a log and a buffer by name, so both have to be in the setup before
    // the check can link them.
    zemSetupData* setup = Held();
    auto* log = dynamic_cast<zemLogBlock*>(setup->CreateBlock(zemMakeTag("LOGS")));
    ASSERT_NE(nullptr, log);
    log->setupName = "Hourly Log";
    log->numberOfRecords = 24;
    log->intervalType = 9;
    ASSERT_TRUE(setup->AddBlock(log));
    ASSERT_NE(nullptr, zemAddSetupBuffer(*setup, "Batch", 3, 2, {"Value"}));

    zemCustomCalcBlock* first = AddSheet("First", {zemTypedSheetCell(0, 0, "5")});
    // The block names the log but has no link yet; the check has to find the setup of that name
    // and make the emulated log for it.
    zemCustomCalcLogBlock logBlock;
    logBlock.name = "Hourly Log";
    logBlock.rows = 6;
    logBlock.columns = 1;
    logBlock.anchorRow = 10;
    logBlock.recordCount = 5;
    first->logBlocks = {logBlock};
    // The buffer is given by number and name, both matching the one added above.
    zemCustomCalcRWBufBlock bufferBlock;
    bufferBlock.name = "Batch";
    bufferBlock.bufferNumber = 3;
    bufferBlock.rowCount = 2;
    bufferBlock.columnList = {0};
    bufferBlock.anchorRow = 20;
    first->rwBufBlocks = {bufferBlock};
    AddSheet("Second", {zemTypedSheetCell(5, 5, "=1+")}); // the cursor's A1 is empty: no cell information
    Open();
    ASSERT_FALSE(page->IsEmulationMode());

    Press(zemCustomCalcSetupPage::ID_VALIDATE);
    zemCustomCalcTestMode& engine = page->GetGrid()->GetTestMode();
    // One emulated log, used once. The 0 stored in the sheet's block is its index in this list,
    // and the buffer below works the same way.
    ASSERT_EQ(1u, engine.EmulatedLogs().size());
    EXPECT_EQ("Hourly Log", engine.EmulatedLogs()[0].logSetupName);
    EXPECT_EQ(1u, engine.EmulatedLogs()[0].referenceCount);
    EXPECT_EQ(0, page->GetSheetModel().LogBlocks().at(0).emulatedLog);
    ASSERT_EQ(1u, engine.EmulatedRWBuffers().size());
    EXPECT_EQ(3, engine.EmulatedRWBuffers()[0].bufferNumber);
    EXPECT_EQ(0, page->GetSheetModel().RWBufBlocks().at(0).emulatedBuffer);
    EXPECT_EQ("Calculation sheet validated, no errors.", page->GetStatusTextCtrl()->GetLabel());

    // The switch compiles the sheet it leaves. Its progress text must not stay in the row, which
    // now belongs to the second sheet.
    Choose(1); // the first sheet compiles on the way out
    EXPECT_EQ(1, page->GetCurrentIndex());
    EXPECT_EQ("", page->GetStatusTextCtrl()->GetLabel()) << "compiled, no text stays";
    // The second sheet's formula in F6 is incomplete, so the same button now gives the other
    // outcome.
    Press(zemCustomCalcSetupPage::ID_VALIDATE);
    EXPECT_EQ("Validation Failed, Error(s) found.", page->GetStatusTextCtrl()->GetLabel());
}

// What a new user met on the page: an empty name taken, a blank selector
// after Rename, an emulation window without its sheet's name, the password
// notice with no sheet at all, and a stale cell name box.
TEST_F(zemCustomCalcSetupPageTest, PageTexts_NamesNoticeAndCellNameBox)
{
    Open();
    EXPECT_FALSE(page->GetGrid()->IsSheetLocked()) << "no sheet: nothing is password protected";
    // The answer reads this variable each time the dialog opens, so one answer serves New and
    // Rename with different names.
    wxString typed;
    zemDialogAnswer<wxTextEntryDialog> names([&](wxTextEntryDialog& d) {
        d.SetValue(typed);
        return wxID_OK;
    });
    // Regression: OK with an empty name told so and then closed the dialog;
    // now OK is refused and the dialog stays open for the name.
    for (const char* empty : {"", "   "})
    {
        typed = empty;
        messages.clear();
        // The counter runs on over the whole test, so each press is measured against its value
        // just before.
        const int refused = names.refused;
        Press(zemCustomCalcSetupPage::ID_NEW);
        // An empty text and one of blanks are both refused, and no sheet is made for either.
        EXPECT_EQ(refused + 1, names.refused) << "\"" << empty << "\"";
        EXPECT_EQ(0u, page->GetSelector()->GetCount()) << "\"" << empty << "\"";
        ASSERT_EQ(1u, messages.size());
        EXPECT_EQ(zemCustomCalcSetupPage::EmptyNameMessage(), messages[0]);
    }
    {
        // The same dialog takes the name typed after the message.
        zemDialogAnswer<wxTextEntryDialog> retyped([&](wxTextEntryDialog& d) {
            d.SetValue("");
            // Tries the empty name from inside the open dialog: it is turned down with the
            // message, and the same dialog then takes "Flow". The answer given in the end is good,
            // so nothing counts as refused.
            EXPECT_FALSE(d.Validate());
            d.SetValue("Flow");
            return wxID_OK;
        });
        messages.clear();
        Press(zemCustomCalcSetupPage::ID_NEW);
        EXPECT_EQ(0, retyped.refused);
        EXPECT_EQ((std::vector<wxString>{zemCustomCalcSetupPage::EmptyNameMessage()}), messages);
    }
    ASSERT_EQ(1u, page->GetSelector()->GetCount());
    EXPECT_EQ("Flow", page->GetSelector()->GetString(0));
    typed = "";
    messages.clear();
    const int refused = names.refused;
    // The name is still empty here, so the sheet has to keep "Flow" and the message comes once.
    Press(zemCustomCalcSetupPage::ID_RENAME);
    EXPECT_EQ("Flow", page->GetCurrentSheet()->name) << "an empty name is refused";
    EXPECT_EQ(refused + 1, names.refused) << "the rename dialog stays open too";
    ASSERT_EQ(1u, messages.size());
    typed = "Gas Flow";
    Press(zemCustomCalcSetupPage::ID_RENAME);
    EXPECT_EQ("Gas Flow", page->GetCurrentSheet()->name);
    EXPECT_EQ("Gas Flow", page->GetSelector()->GetValue()) << "the selector shows the new name";

    Press(zemCustomCalcSetupPage::ID_CONFIG);
    wxDialog* emulation = nullptr;
    // The page gives no pointer to this window, so it is looked for among all top-level windows: a
    // visible dialog with the page as parent and the title's fixed beginning.
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(window))
            if (dialog->GetParent() == page && dialog->IsShown() && dialog->GetTitle().StartsWith("Emulation Config: "))
                emulation = dialog;
    ASSERT_NE(nullptr, emulation);
    EXPECT_EQ("Emulation Config: Gas Flow", emulation->GetTitle());
    // The second press closes the window again before the grid is tested.
    Press(zemCustomCalcSetupPage::ID_CONFIG);

    zemCustomCalcGrid* grid = page->GetGrid();
    // The order counts: selecting A4:A6 leaves the cursor on A7, which is why the Down key after
    // it arrives at A8.
    const struct
    {
        std::function<void()> change;
        wxString shown;
    } moves[] = {
        {[&] { grid->SetGridCursor(6, 0); }, "A7"},
        {[&] { grid->SelectBlock(3, 0, 5, 0); }, "A4:A6"},
        {[&] {
             wxKeyEvent down(wxEVT_KEY_DOWN);
             down.m_keyCode = WXK_DOWN;
             grid->ProcessWindowEvent(down);
         },
         "A8"},
        {[&] { grid->SetGridCursor(16, 5); }, "F17"},
    };
    for (const auto& m : moves)
    {
        m.change();
        Pump();
        EXPECT_EQ(m.shown, page->GetCellNameBox()->GetValue());
    }

    // An undo selects the cells it brings back one by one; the box names
    // their range. Regression: it read "H20;I20;H21;I21".
    for (int row : {19, 20})
        for (int column : {7, 8})
            Type(row, column, "1");
    grid->ClearSelection();
    grid->SetGridCursor(19, 7);
    // The four cells are deleted as one block, so a single Ctrl+Z restores them together.
    grid->SelectBlock(19, 7, 20, 8);
    // Sends the key as an event and pumps, since the name box may be brought up to date only by
    // events that follow.
    auto key = [&](int code, int modifiers) {
        wxKeyEvent down(wxEVT_KEY_DOWN);
        down.m_keyCode = code;
        down.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
        grid->ProcessWindowEvent(down);
        Pump();
    };
    auto text = [&](int row, int column) {
        const zemCustomCalcCell* cell = page->GetSheetModel().GetCell(row, column);
        return cell ? cell->text : wxString();
    };
    key(WXK_DELETE, 0);
    // Makes sure the deletion took place; without it the undo would prove nothing.
    ASSERT_EQ("", text(20, 8));
    key('Z', wxMOD_CONTROL);
    ASSERT_EQ("1", text(20, 8));
    EXPECT_EQ("H20:I21", page->GetCellNameBox()->GetValue());
}

// The error list shows its heading and every message whole: each column
// is at least as wide as the widest text in it.
TEST_F(zemCustomCalcSetupPageTest, ErrorList_ColumnsFitHeadingAndMessages)
{
    AddSheet("Errors", {zemTypedSheetCell(0, 0, "5")});
    Open();
    // Three faulty formulas below each other, from short to long, so that the width has to follow
    // the widest entry and not the first.
    Type(11, 27, "=A1*");
    Type(12, 27, "=SUM(A1;B1;C1;D1;E1;F1;G1;H1;I1;J1;K1;L1;M1;N1;O1;P1;Q1;R1;S1;T1;U1;V1;W1;X1;Y1;Z1)*(");
    Type(13, 27, "=SUM(A1;*)"); // the long "Error, expected ..., or a Function ..." message
    Press(zemCustomCalcSetupPage::ID_VALIDATE);
    Press(zemCustomCalcSetupPage::ID_ERROR_LIST);
    zemCustomCalcErrorsDlg* dialog = page->GetErrorsDialog();
    ASSERT_NE(nullptr, dialog);
    wxListCtrl* list = dialog->GetList();
    ASSERT_GE(list->GetItemCount(), 2);
    wxListItem heading;
    // GetColumn fills only the parts named in the mask, so without this the heading's text would
    // come back empty.
    heading.SetMask(wxLIST_MASK_TEXT);
    ASSERT_TRUE(list->GetColumn(0, heading));
    EXPECT_EQ("Cell(s)", heading.GetText());
    EXPECT_GT(list->GetColumnWidth(0), list->GetTextExtent("Cell(s)").x) << "the heading is not cut";
    for (int line = 0; line < list->GetItemCount(); ++line)
        for (int column = 0; column < 2; ++column)
        {
            const wxString text = list->GetItemText(line, column);
            // Strictly wider than the text alone, because the list draws a margin around it.
            EXPECT_GT(list->GetColumnWidth(column), list->GetTextExtent(text).x) << text.utf8_string();
        }
    // Regression: the dialog stayed 480 wide and cut the message at its edge
    // ("...'(', or a Funct").
    Pump();
    // Holds for the two columns together: each may be wide enough and the window still too narrow
    // to show both.
    EXPECT_GE(list->GetClientSize().x, list->GetColumnWidth(0) + list->GetColumnWidth(1))
        << "both columns show without scrolling";
    // Growing for long messages has its limit: the dialog must still lie within the first
    // display's work area.
    const wxRect screen = wxDisplay(0u).GetClientArea();
    EXPECT_TRUE(screen.Contains(dialog->GetRect())) << "on the screen";
    Press(zemCustomCalcSetupPage::ID_ERROR_LIST);
}

// Cells that pass their checks can still make a program that does not
// load (B1's statement is broken here). Validate, the switch and Store
// refuse it, the errors dialog opens on B1, and the block keeps the cells,
// lists and program that belong together; mended, the store goes through.
TEST_F(zemCustomCalcSetupPageTest, ProgramThatDoesNotLoad_RefusedAndTheBlockKeepsItsOwnProgram)
{
    zemCustomCalcBlock* first = AddSheet("First", {zemTypedSheetCell(0, 0, "5"), zemTypedSheetCell(0, 1, "=A1*2")});
    AddSheet("Second");
    // The program and the used cells are markers that no compile would give, and the listed id is
    // one that no formula reads. A store that goes through changes all of them, so a refused one
    // can be recognised by any of them.
    first->script = "kept = 1\n";
    first->usedCells = {7};
    zemIdType* id = unit.Get()->GetIdManager()->FindByName("id_calc_alarm", true);
    ASSERT_FALSE(zemIdType::IsEmptyId(id));
    zemCustomCalcEmuId listed;
    listed.idNumber = id->GetIdNumber();
    listed.element = id->GetElementIndex();
    listed.referenceCount = 1;
    first->emuIds = {listed};
    Open();
    ASSERT_EQ(first, page->GetCurrentSheet());
    // Run after each refusal. Cells, lists and program refer to each other, so the block may keep
    // all of the old or take all of the new, never a mixture.
    auto unchanged = [&](const char* how) {
        EXPECT_EQ("kept = 1\n", first->script) << how;
        EXPECT_EQ((std::vector<uint16_t>{7}), first->usedCells) << how;
        ASSERT_EQ(2u, first->cells.size()) << how;
        EXPECT_EQ("=A1*2", first->cells[1].text) << how;
        ASSERT_EQ(1u, first->emuIds.size()) << how;
        EXPECT_EQ(listed.idNumber, first->emuIds[0].idNumber) << how;
    };
    {
        // Aimed at the formula about to be typed; the stored "=A1*2" would still compile.
        BrokenStatements broken("=A1*3");
        Type(0, 1, "=A1*3");
        EXPECT_FALSE(page->Validate());
        EXPECT_EQ("Validation Failed, Error(s) found.", page->GetStatusTextCtrl()->GetLabel());
        zemCustomCalcErrorsDlg* errors = page->GetErrorsDialog();
        ASSERT_NE(nullptr, errors) << "the errors dialog opens on its own";
        ASSERT_EQ(1, errors->GetList()->GetItemCount());
        EXPECT_EQ("B1", errors->GetList()->GetItemText(0, 0));
        // The beginning of the message is compared, since the rest is the interpreter's own text.
        EXPECT_TRUE(errors->GetList()->GetItemText(0, 1).StartsWith("Error: The cell's Lua statement does not load: "))
            << errors->GetList()->GetItemText(0, 1);
        // Closed here, so that the refused store below has to open the list on its own.
        Press(zemCustomCalcSetupPage::ID_ERROR_LIST); // closed by the user

        page->Store();
        // Store gives no result, so the outcome is asked for afterwards.
        EXPECT_TRUE(page->StoreRefused());
        unchanged("Store");
        ASSERT_NE(nullptr, page->GetErrorsDialog()) << "opened again by the refused store";
        EXPECT_EQ(1, page->GetErrorsDialog()->GetList()->GetItemCount()) << "B1 once";
        Choose(1);
        EXPECT_EQ(first, page->GetCurrentSheet()) << "the switch is refused";
        EXPECT_EQ(0, page->GetSelector()->GetSelection());
        unchanged("switch");
        ASSERT_NE(nullptr, page->GetSheetModel().GetCell(0, 1));
        // The refusal must not cost the user the edit: the grid goes on holding the text that the
        // block did not take.
        EXPECT_EQ("=A1*3", page->GetSheetModel().GetCell(0, 1)->text) << "the grid keeps the edit";
    }
    // The hook has gone with its scope. Nothing was typed since, so the same text now compiles.
    EXPECT_TRUE(page->Validate());
    page->Store();
    EXPECT_FALSE(page->StoreRefused());
    ASSERT_EQ(2u, first->cells.size());
    EXPECT_EQ("=A1*3", first->cells[1].text);
    EXPECT_NE("kept = 1\n", first->script);
    EXPECT_NE(wxString::npos, first->script.find("_lua_entry")) << first->script;
    // The list is built anew from the formulas, so an entry without a reader goes as soon as a
    // store succeeds.
    EXPECT_TRUE(first->emuIds.empty()) << "no formula reads the id";
    EXPECT_TRUE(messages.empty()) << messages[0].utf8_string();
}

// The same sheet in the setup window: Upload, Save, another tab and Close
// Tab all keep the user on the page, nothing is sent or saved, and the
// setup's block keeps its program and cells.
TEST_F(zemCustomCalcSetupPageTest, ProgramThatDoesNotLoad_TheSetupWindowStaysOnThePageAndSendsNothing)
{
    zemRegisterCustomCalcPageFactories();
    // Declared before the window and installed before it is made, so the window finds the counting
    // host from the start.
    CountingHost host;
    zemScopedMainCallback installed(&host);
    zemCustomCalcBlock* sheet = AddSheet("Sheet", {zemTypedSheetCell(0, 0, "5"), zemTypedSheetCell(0, 1, "=A1*2")});
    sheet->script = "kept = 1\n";
    auto* window = new zemFlowComputerSetupWnd(unit.Get(), zemSetupTabWnd::MODE_OFFLINE, frame);
    window->SetSize(frame->GetClientSize());
    wxNotebook* tabs = window->GetNotebook();
    ASSERT_TRUE(zemSetupWindowDriver::ClickTab(tabs, "Custom Calculations"));
    const int shown = tabs->GetSelection();
    auto* calc = dynamic_cast<zemCustomCalc*>(window->GetCurrentPage());
    ASSERT_NE(nullptr, calc);
    // Borrowed from the window so that Type, Press and Pump work on it. It must be set back to
    // null before the window goes.
    page = calc->GetSheetPage();
    ASSERT_NE(nullptr, page);
    Pump();
    ASSERT_TRUE(page->IsSheetShown());
    {
        BrokenStatements broken("=A1*3");
        Type(0, 1, "=A1*3");
        // Cancels a file dialog if one opens; its list of titles tells afterwards whether that
        // ever happened.
        zemDialogAnswer<wxFileDialog> saveAs([](wxFileDialog&) { return wxID_CANCEL; });
        const struct
        {
            const char* how;
            std::function<void()> act;
        } leaves[] = {
            {"Upload",
             [&] {
                 wxCommandEvent none;
                 window->Upload(none);
             }},
            {"Save",
             [&] {
                 wxCommandEvent none;
                 window->SaveAs(none);
             }},
            {"another tab", [&] { EXPECT_FALSE(zemSetupWindowDriver::ClickTab(tabs, "General")); }},
            {"Close Tab",
             [&] {
                 // Were the user asked about discarding the changes, the answer would be No. The
                 // tab has to stay open.
                 answerYesNo = wxNO;
                 EXPECT_FALSE(window->ConfirmDiscard());
             }},
        };
        for (const auto& leave : leaves)
        {
            SCOPED_TRACE(leave.how);
            // An error list left from the road before is closed first, so that each road has to
            // open it again by itself.
            if (page->GetErrorsDialog())
                Press(zemCustomCalcSetupPage::ID_ERROR_LIST);
            leave.act();
            Pump();
            // The same page object and the same tab, so a page rebuilt on the way would be noticed
            // too.
            EXPECT_EQ(calc, window->GetCurrentPage()) << "the user stays on the page";
            EXPECT_EQ(shown, tabs->GetSelection());
            EXPECT_NE(nullptr, page->GetErrorsDialog());
            EXPECT_EQ("kept = 1\n", sheet->script);
            ASSERT_EQ(2u, sheet->cells.size());
            EXPECT_EQ("=A1*2", sheet->cells[1].text);
        }
        // Choosing the connection is the upload's first step, so a count of 0 means it never got
        // past the page's refusal.
        EXPECT_EQ(0, host.connectionsAsked) << "nothing was sent";
        EXPECT_TRUE(saveAs.titles.empty()) << "nothing was saved";
    }
    // The window destroys its page itself; TearDown would otherwise do it a second time.
    page = nullptr; // the window's
    window->Destroy();
    wxTheApp->ProcessIdle();
}

// A1 reads id a and B1 id b, C1 and D1 test two bits of an alarm; A1 is
// edited to read id c and C1 to test D1's bit, and the page stores (by
// Store, then by a switch of sheets after the edits are put back): the
// block's image, read back, carries at every cc_idval and cc_alarmval
// position its program reads the id or bit the cell names. B1 and D1 come
// as a plain formula's kind, as a block made elsewhere may hold them: the
// cells stored were once copied before the checks classified them, and
// the block's writer, which scans only input and output formulas, then
// dropped b from the list the program reads.
TEST_F(zemCustomCalcSetupPageTest, EditedIdsAndAlarms_TheStoredImageCarriesTheListsOfItsProgram)
{
    // Two ids are read from the start, the third is the one A1 is changed to. The helper may find
    // fewer, so the number is checked first.
    const std::vector<zemIdType*> ids = NamedIds(unit.Get()->GetIdManager(), 3);
    ASSERT_EQ(3u, ids.size());
    zemIdType* alarm = unit.Get()->GetIdManager()->FindByName("id_calc_alarm", true);
    ASSERT_FALSE(zemIdType::IsEmptyId(alarm));
    // Builds the formulas from the ids' unique names, which the program resolves back to number
    // and element.
    auto reads = [](zemIdType* id) { return "=GETIDVAL(" + id->GetUniqueName() + ")"; };
    auto tests = [](const char* bit) { return wxString("=ISALARMSET(id_calc_alarm, \"") + bit + "\")"; };
    zemCustomCalcBlock* sheet =
        AddSheet("Ids", {zemTypedSheetCell(0, 0, reads(ids[0])), zemTypedSheetCell(0, 1, reads(ids[1])),
                         zemTypedSheetCell(0, 2, tests("Hi flow")), zemTypedSheetCell(0, 3, tests("Lo flow"))});
    AddSheet("Other");
    // The lists as the sheet's last store left them.
    for (zemIdType* id : {ids[0], ids[1]})
    {
        zemCustomCalcEmuId entry;
        entry.idNumber = id->GetIdNumber();
        entry.element = id->GetElementIndex();
        entry.referenceCount = 1;
        sheet->emuIds.push_back(entry);
    }
    // The masks of the two bits: 0x1 goes with "Hi flow" and 0x4 with "Lo flow", the order of C1
    // and D1.
    for (uint32_t mask : {0x1u, 0x4u})
    {
        zemCustomCalcEmuAlarm entry;
        entry.idNumber = alarm->GetIdNumber();
        entry.mask = mask;
        entry.referenceCount = 1;
        sheet->emuAlarms.push_back(entry);
    }
    Open();
    // The first case moves A1 to the third id and C1 to the bit that D1 tests already. The second
    // puts both back, so entries have to be dropped once and added again once.
    const struct
    {
        const char* how;
        zemIdType* a1;
        const char* c1;
        uint32_t c1Mask;
        std::function<void()> store;
    } cases[] = {
        {"Store", ids[2], "Lo flow", 0x4, [&] { page->Store(); }},
        {"switch", ids[0], "Hi flow", 0x1,
         [&] {
             // Leaving the sheet stores it; coming back makes it the shown one again for the
             // checks.
             Choose(1);
             Choose(0);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.how);
        Type(0, 0, reads(c.a1));
        Type(0, 2, tests(c.c1));
        c.store();
        ASSERT_EQ(reads(c.a1), sheet->cells.at(0).text);

        // The cells have changed since the size was last worked out, and the buffer is made from
        // that size, so it must be computed again before writing.
        sheet->ResetCachedSize();
        std::vector<uint8_t> image(sheet->GetCachedSize());
        sheet->WriteImage(image.data());
        // Belongs to the test and is never added to the setup. It reads the image without knowing
        // the original, so only what was written can be found in it.
        std::unique_ptr<zemCustomCalcBlock> read(dynamic_cast<zemCustomCalcBlock*>(Held()->CreateBlock(TAG_CCAL)));
        ASSERT_TRUE(read && read->ReadImage(image.data(), image.size()));
        // A1 to D1 are the first four compiled cells.
        const struct
        {
            const char* before;
            zemIdType* id;
        } idReads[] = {{"cc_tab[1] = cc_idval[", c.a1}, {"cc_tab[2] = cc_idval[", ids[1]}};
        for (const auto& r : idReads)
        {
            // The program names a position in the list, counted from 1, and the entry there must
            // be the id of the cell's formula. Checked this way, the order of the list is free as
            // long as program and list agree.
            const long position = PositionAfter(read->script, r.before);
            ASSERT_GE(position, 1) << r.before << "\n" << read->script;
            // Checked before the list is read, since a program pointing past its end is one of the
            // outcomes looked for.
            ASSERT_LE(size_t(position), read->emuIds.size()) << read->script;
            EXPECT_EQ(r.id->GetIdNumber(), read->emuIds[size_t(position) - 1].idNumber) << r.before;
            EXPECT_EQ(r.id->GetElementIndex(), read->emuIds[size_t(position) - 1].element) << r.before;
        }
        // Two formulas read ids in either case, so after the first change the old id of A1 must be
        // gone.
        EXPECT_EQ(2u, read->emuIds.size()) << "the id no formula reads is dropped";
        const struct
        {
            const char* before;
            uint32_t mask;
        } alarmReads[] = {{"cc_tab[3] = cc_alarmval[", c.c1Mask}, {"cc_tab[4] = cc_alarmval[", 0x4}};
        for (const auto& r : alarmReads)
        {
            const long position = PositionAfter(read->script, r.before);
            ASSERT_GE(position, 1) << r.before << "\n" << read->script;
            ASSERT_LE(size_t(position), read->emuAlarms.size()) << read->script;
            EXPECT_EQ(alarm->GetIdNumber(), read->emuAlarms[size_t(position) - 1].idNumber) << r.before;
            EXPECT_EQ(r.mask, read->emuAlarms[size_t(position) - 1].mask) << r.before;
        }
        // With mask 0x4 in C1 both cells test the same bit and share one entry; with 0x1 there are
        // two.
        EXPECT_EQ(c.c1Mask == 0x4 ? 1u : 2u, read->emuAlarms.size()) << "one entry per bit tested";
    }
    EXPECT_TRUE(messages.empty()) << messages[0].utf8_string();
}

// The status row follows a check's steps in their order; a check that
// failed ends on the failure, so that the row says why the page is not left.
TEST_F(zemCustomCalcSetupPageTest, ValidatePage_TheRowShowsEachStepAndEndsOnTheOutcome)
{
    AddSheet("Steps", {zemTypedSheetCell(0, 0, "5")});
    Open();
    const wxString validating = "Validating Sheet...", failed = "Validation Failed, Error(s) found.",
                   compiling = "Compiling LUA Script...", passed = "Calculation sheet validated, no errors.";
    // A formula that fails its check is still followed by the compile step, so the failure has to
    // be shown once more at the end; otherwise the row would close on "Compiling LUA Script...".
    const struct
    {
        const char* formula;
        std::vector<wxString> steps;
    } cases[] = {
        {"=A1*2", {validating, compiling, passed}},
        {"=A1*", {validating, failed, compiling, failed}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.formula);
        Type(0, 1, c.formula);
        std::vector<wxString> shown;
        // The observer notes each text as it is set, also those replaced before the row is drawn
        // again. It refers to a local list, so it is taken off before the round ends.
        page->SetStatusObserver([&](const wxString& text) { shown.push_back(text); });
        Press(zemCustomCalcSetupPage::ID_VALIDATE);
        page->SetStatusObserver({});
        EXPECT_EQ(c.steps, shown);
        // The label is read once the events are done, to see that nothing cleared or replaced the
        // outcome.
        EXPECT_EQ(c.steps.back(), page->GetStatusTextCtrl()->GetLabel()) << "kept when the progress bar goes";
    }
}

// A paste's progress text goes with its bar, in emulation mode too, where
// the sheet is checked again after the update.
TEST_F(zemCustomCalcSetupPageTest, Paste_TheProgressTextLeavesTheRowWithTheBar)
{
    AddSheet("Paste", {zemTypedSheetCell(0, 0, "5"), zemTypedSheetCell(0, 1, "=A1*2")});
    Open();
    zemCustomCalcGrid* grid = page->GetGrid();
    // Sends the menu's command straight to the grid, without opening the menu.
    auto menu = [&](int id) {
        wxCommandEvent command(wxEVT_MENU, id);
        grid->ProcessWindowEvent(command);
        Pump();
    };
    // Editing comes first, as the mode is not left again. The two rounds paste to A3 and to A5, so
    // the second cannot be satisfied by what the first left behind.
    for (bool emulation : {false, true})
    {
        SCOPED_TRACE(emulation ? "emulation" : "editing");
        if (emulation)
        {
            page->GetEmulationBox()->SetValue(true);
            wxCommandEvent tick(wxEVT_CHECKBOX, zemCustomCalcSetupPage::ID_EMULATION);
            page->GetEventHandler()->ProcessEvent(tick);
            Pump();
            ASSERT_TRUE(page->IsEmulationMode());
        }
        grid->SetGridCursor(0, 0);
        // Copies A1 and B1 together, a number and a formula, so the update has a program to check.
        grid->SelectBlock(0, 0, 0, 1);
        menu(zemCustomCalcGrid::ID_COPY);
        grid->ClearSelection();
        grid->SetGridCursor(emulation ? 4 : 2, 0);
        std::vector<wxString> shown;
        page->SetStatusObserver([&](const wxString& text) { shown.push_back(text); });
        menu(zemCustomCalcGrid::ID_PASTE);
        page->SetStatusObserver({});
        EXPECT_EQ("5", page->GetSheetModel().GetCell(emulation ? 4 : 2, 0)->text);
        // Both halves are needed: the text has to have been shown, or an empty row at the end
        // would prove nothing.
        EXPECT_NE(shown.end(), std::find(shown.begin(), shown.end(), "Updating Calc Sheet..."));
        // Regression: "Updating Calc Sheet..." stayed in the row after the update.
        EXPECT_EQ("", page->GetStatusTextCtrl()->GetLabel());
    }
}

// A sheet read for another firmware whose program could not be made again
// is refused for sending until the page compiles one for this unit.
TEST_F(zemCustomCalcSetupPageTest, SheetOfAnotherFirmware_SentOnceThePageCompiledItsProgram)
{
    zemCustomCalcBlock* sheet = AddSheet("Old", {zemTypedSheetCell(0, 0, "5"), zemTypedSheetCell(0, 1, "=A1*2")});
    sheet->script = "old = 1\n";
    // The two versions differ, which leaves the block with a program it does not count as valid;
    // the assertion below makes sure of this starting point.
    sheet->SetFileVersion(zemVersionNumber(0x00080000), zemVersionNumber(0x00090000));
    ASSERT_FALSE(sheet->IsValid());
    Open();
    {
        // The first attempt cannot compile, so a store that was refused must not make the block
        // valid.
        BrokenStatements broken("=A1*2");
        page->Store();
        EXPECT_TRUE(page->StoreRefused());
        EXPECT_FALSE(sheet->IsValid()) << "no program was made";
    }
    // Nothing was edited in between: the compile alone replaces the old program and makes the
    // block fit to send.
    page->Store();
    EXPECT_FALSE(page->StoreRefused());
    EXPECT_NE("old = 1\n", sheet->script);
    EXPECT_TRUE(sheet->IsValid());
}

// Regression: a formula written through the Equation Helper in emulation
// mode left its run's id write pending, and the next step applied it.
TEST_F(zemCustomCalcSetupPageTest, FormulaChangedInEmulation_NoWindowLeavesItsRunsOutputsForTheNextStep)
{
    zemIdType* id = unit.Get()->GetIdManager()->FindByName("id_tpv_cycle_time", true);
    ASSERT_FALSE(zemIdType::IsEmptyId(id));
    // A1 reads the id, so the emulation holds it.
    AddSheet("Writes", {zemTypedSheetCell(0, 0, "=GETIDVAL(" + id->GetUniqueName() + ")")});
    Open();
    page->GetEmulationBox()->SetValue(true);
    wxCommandEvent tick(wxEVT_CHECKBOX, zemCustomCalcSetupPage::ID_EMULATION);
    page->OnEmulationMode(tick);
    ASSERT_TRUE(page->IsEmulationMode());
    zemCustomCalcGrid* grid = page->GetGrid();
    // Writes through the helper: cursor to the cell, open, set the text, OK. The helper is gone
    // after the pump, so each call opens a new one.
    auto helper = [&](int row, int column, const wxString& text) {
        grid->SetGridCursor(row, column);
        Press(zemCustomCalcSetupPage::ID_EQUATION);
        zemCustomCalcEquationDlg* dialog = page->GetEquationDialog();
        ASSERT_NE(nullptr, dialog);
        dialog->GetEquationBox()->SetValue(text);
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        dialog->OnOK(ok);
        Pump();
    };
    // Commits as the in-cell editor does when it closes, with the old text beside the new; the old
    // one is read from the sheet at the moment of the call.
    auto inCell = [&](int row, int column, const wxString& text) {
        const zemCustomCalcCell* cell = page->GetSheetModel().GetCell(row, column);
        grid->GetSheetCommands().CommitEdit(*grid, row, column, cell ? cell->text : wxString(), text);
    };
    auto key = [&](int code) {
        wxKeyEvent press(wxEVT_KEY_DOWN);
        press.m_keyCode = code;
        press.m_controlDown = true;
        grid->OnKeyDown(press);
        Pump();
    };
    const wxString writes = "SETIDVAL(" + id->GetUniqueName() + ", 5)";
    // Every way puts a text into C3 twice, first the formula that writes 5 to the id, then a plain
    // 2. In emulation each change runs the sheet, so the first leaves a write behind that the
    // second must not hand on.
    const struct
    {
        const char* way;
        std::function<void(int, int, const wxString&)> put; // C3 reads the write, then 2
        bool undoRedo;                                      // and then both are undone and done again
    } ways[] = {
        {"formula box", [&](int row, int column, const wxString& text) { Type(row, column, text); }, false},
        {"Equation Helper", helper, false},
        {"in-cell editor", inCell, false},
        {"undo and redo", inCell, true},
    };
    for (const auto& w : ways)
    {
        SCOPED_TRACE(w.way);
        w.put(2, 2, writes);
        w.put(2, 2, "2");
        // Undo brings the writing formula back and with it another run, redo puts the 2 in again.
        if (w.undoRedo)
        {
            key('Z');
            key('Y');
        }
        ASSERT_NE(nullptr, page->GetSheetModel().GetCell(2, 2));
        ASSERT_EQ("2", page->GetSheetModel().GetCell(2, 2)->text);
        zemCustomCalcEmuId* emulated = nullptr;
        // Looked up anew for each way, since the changes before may have rebuilt the list and
        // moved its entries.
        for (zemCustomCalcEmuId& e : page->GetEngine().EmulatedIds())
            if (e.idNumber == id->GetIdNumber() && e.element == id->GetElementIndex())
                emulated = &e;
        ASSERT_NE(nullptr, emulated) << "the write names the id";
        // A value no formula produces is planted in the static id. A write still waiting would
        // replace it by 5 at the next step, so 1234.5 afterwards means that none was left.
        emulated->settings.isStatic = true;
        emulated->value = 1234.5;
        Press(zemCustomCalcSetupPage::ID_STEP);
        EXPECT_DOUBLE_EQ(1234.5, emulated->value);
    }
    EXPECT_TRUE(messages.empty()) << messages[0].utf8_string();
}

// Regression: the Errors list opened at the screen's corner the second time,
// and below the screen's edge under a page low on it.
TEST_F(zemCustomCalcSetupPageTest, ErrorList_OpensAtThePagesLowerLeftInsideTheScreenEachTime)
{
    AddSheet("Faulty", {zemTypedSheetCell(0, 0, "=A2*")});
    Open();
    const wxRect area = wxDisplay(0u).GetClientArea();
    // The second page is 300 taller than the work area, so its lower edge lies below the screen
    // and the wanted place has to be moved.
    const struct
    {
        const char* where;
        int height; // of the page
    } places[] = {{"a page on the screen", 600}, {"a page reaching below the screen", area.height + 300}};
    for (const auto& p : places)
    {
        SCOPED_TRACE(p.where);
        page->SetSize(900, p.height);
        Pump();
        const wxRect screen = page->GetScreenRect();
        // The left edge is the page's own, the top lies 180 above its lower edge. A page from 0 to
        // 600 would put the list at 420, with a height of 150 ending at 570.
        const wxRect wanted(screen.x, screen.y + screen.height - 180, 480, 150);
        // The expected place is worked out with the fitting function itself, so this test is about
        // the place asked for and not about how the fitting is done.
        const wxRect expected = zemFitIntoArea(wanted, area);
        // Opened three times: after the button closed it, and after its close box did.
        for (int time = 0; time < 3; ++time)
        {
            SCOPED_TRACE(time);
            Press(zemCustomCalcSetupPage::ID_ERROR_LIST);
            zemCustomCalcErrorsDlg* errors = page->GetErrorsDialog();
            ASSERT_NE(nullptr, errors);
            // The position alone is compared, since the list may be made wider than 480 for its
            // texts. The next check covers the size by asking that it all lies on the screen.
            EXPECT_EQ(expected.GetPosition(), errors->GetPosition());
            EXPECT_TRUE(area.Contains(errors->GetRect())) << "inside the work area";
            // The second opening is ended by the close event, the first and third by the button,
            // so the last one shows that the place is right after either.
            if (time == 1)
            {
                wxCloseEvent close(wxEVT_CLOSE_WINDOW, errors->GetId());
                close.SetEventObject(errors);
                errors->GetEventHandler()->ProcessEvent(close);
                Pump();
            }
            else
                Press(zemCustomCalcSetupPage::ID_ERROR_LIST);
            EXPECT_EQ(nullptr, page->GetErrorsDialog());
        }
    }
}
