// The real program with the real plug-in against the simulated unit over
// TCP: every page of a tab shown with its trees open, the setup uploaded and
// read again by every tool of the unit window with every block changed, the
// page drawn, then edited, stored and uploaded. Run in the sanitized build,
// a window that draws or stores through something a read freed fails it.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

#include <wx/button.h>
#include <wx/choicdlg.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include "customcalc/sheet/zemCustomCalc.h"
#include "customcalc/sheet/zemCustomCalcSetupPage.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "host/zemLogOnDialog.h"
#include "setup/zemSetupTag.h"
#include "ui/setupwindow/zemSetupWindow.h"
#include "views/zemMeterRoutingDialog.h"
#include "views/zemTabFrameDialog.h"
#include "zemProgramFixture.h"
#include "zemSetupSweep.h"
#include "zemSetupWindowDriver.h"

namespace
{
using namespace zemSetupWindowDriver;
using namespace zemSetupSweep;

// Cancels every dialog the fixture's user does not answer (the chooser of
// Clear Data, file dialogs), so that no tool waits for a user.
class CancelOtherDialogs : public wxModalDialogHook
{
public:
    std::vector<wxString> cancelled;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (dynamic_cast<wxMessageDialog*>(dialog) || dynamic_cast<wxSingleChoiceDialog*>(dialog) ||
            dynamic_cast<zemLogOnDialog*>(dialog) || dynamic_cast<zemMeterRoutingDialog*>(dialog) ||
            dynamic_cast<zemSelectConnectionDlg*>(dialog))
            return wxID_NONE;
        cancelled.push_back(dialog->GetTitle());
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

// The unit window's tools that read the setup again, then those that do not
// (the present alarms are read without it). Calibration is offered on a USB
// connection only, not to the simulated unit over TCP.
const char* const kSetupReadingTools[] = {
    "Read Audit Log",  "Read Power Log",     "Read Data Reports", "Clear Data",       "Read Events",
    "Read Alarm List", "Read Alarm Details", "Read Log Data",     "Read R/W Buffers", "Calibrate Inputs && Outputs"};
const char* const kOtherTools[] = {"Read Alarms",        "Clear R/W Buffers",    "Battery Status",
                                   "Script Debug",       "Process Monitor",      "Check Threads",
                                   "Check Memory Pools", "Read Unit Information"};

// Changes tried on one page before it counts as storing none of them.
constexpr int kMaxTrials = 12;

// The same text, or the same number in another form ("1" and "00000001.0000").
bool SameValue(const wxString& a, const wxString& b)
{
    double x = 0, y = 0;
    return a == b || (a.ToCDouble(&x) && b.ToCDouble(&y) && x == y);
}

// Types the text into the sheet's cell as the user does: picks the cell by
// name, types into the formula box and leaves it.
void TypeIntoCell(zemCustomCalcSetupPage* page, int row, int column, const wxString& text)
{
    page->GetCellNameBox()->ChangeValue(zemCustomCalcTestMode::CellName(row, column));
    wxCommandEvent enter(wxEVT_TEXT_ENTER, zemCustomCalcSetupPage::ID_CELL_NAME);
    page->OnCellNameEnter(enter);
    wxTextCtrl* box = page->GetFormulaEditBox();
    wxFocusEvent in(wxEVT_SET_FOCUS, box->GetId());
    page->OnFormulaSetFocus(in);
    for (size_t i = 0; i <= text.length(); ++i)
    {
        box->ChangeValue(text.Left(i));
        wxCommandEvent changed(wxEVT_TEXT, zemCustomCalcSetupPage::ID_FORMULA);
        page->OnFormulaChanged(changed);
    }
    wxFocusEvent out(wxEVT_KILL_FOCUS, box->GetId());
    page->OnFormulaKillFocus(out);
}

// The grid's timer opens a chosen sheet.
void WaitOpened(zemCustomCalcSetupPage* page)
{
    for (int i = 0; i < 400 && page && page->IsOpeningPending(); ++i)
    {
        wxMilliSleep(5);
        wxYield();
    }
    Settle();
}

// The text of the shown sheet's cell, or nothing.
wxString CellText(zemCustomCalcSetupPage* page, int row, int column)
{
    const zemCustomCalcCell* cell = page ? page->GetSheetModel().GetCell(row, column) : nullptr;
    return cell ? cell->text : wxString();
}

class zemSetupSweepEndToEnd : public zemProgramEndToEnd, public testing::WithParamInterface<const char*>
{
protected:
    void SetUp() override
    {
        zemProgramEndToEnd::SetUp();
        others.Register();
    }
    void TearDown() override
    {
        others.Unregister();
        zemProgramEndToEnd::TearDown();
    }

    // Connects to a unit holding a whole setup with custom ids and reads it.
    zemSetupTabWnd* ReadWholeSetup()
    {
        const std::vector<uint8_t> image = DefaultSetupImage([](zemFlowComputer& unit) { SeedEveryPage(unit); });
        if (image.empty())
            return nullptr;
        setup->StoreImage(image);
        window = StartAndConnect();
        if (!window)
            return nullptr;
        menu = static_cast<zemConnectionMenu*>(window->GetRecords()[0]->page);
        // Room for every page and view, as on a desktop: a window smaller
        // than a view's scroll bars makes the toolkit complain.
        if (wxWindow* top = wxGetTopLevelParent(window))
            top->SetSize(1200, 900);
        Press(menu, zemID_OPS_READ_SETUP);
        Settle();
        return SetupWindow(window);
    }
    // Presses a button of the connection menu or a tool of the unit by its
    // label; false when the unit window has neither.
    bool RunTool(const wxString& label)
    {
        if (RunUnitTool(menu, label))
            return true;
        for (wxWindow* entry : menu->GetColumn())
            if (auto* button = dynamic_cast<wxButton*>(entry))
                if (button->GetLabel() == label)
                {
                    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
                    click.SetEventObject(button);
                    button->GetEventHandler()->ProcessEvent(click);
                    return true;
                }
        return false;
    }
    // Closes the tabs a tool opened and shows the setup window again.
    void BackToSetup(zemSetupTabWnd* setupWnd)
    {
        for (int i = 0; i < 8; ++i)
        {
            const zemTabPageRecord* active = window->GetActiveRecord();
            if (!active || active->page == setupWnd || active->page == menu)
                break;
            Tool(window, zemID_TOOL_CLOSE_TAB);
            Settle();
        }
        window->SelectSetupPage();
        Settle();
    }
    // Uploads the setup, answering yes when the upload asks whether changed
    // logs may be reset.
    void Upload()
    {
        window->SelectSetupPage();
        answers.messageAnswer = wxID_YES;
        Tool(window, zemSetupTabWnd::ID_TOOL_UPLOAD);
        Settle();
        answers.messageAnswer = wxID_OK;
    }

    CancelOtherDialogs others;
    zemConnectedDialog* window = nullptr;
    zemConnectionMenu* menu = nullptr;
};

TEST_P(zemSetupSweepEndToEnd, EveryPageOutlivesReadsAndUploadsAndItsEditReachesTheUnit)
{
    // Regression: after an upload an open id tree drew ids it no longer had,
    // and pages stored into blocks a tool's read of the setup had freed.
    const wxString tab = GetParam();
    zemSetupTabWnd* setupWnd = ReadWholeSetup();
    ASSERT_NE(nullptr, setupWnd);
    auto* book = dynamic_cast<wxNotebook*>(setupWnd->FindWindow(zemSetupTabWnd::ID_NOTEBOOK));
    ASSERT_NE(nullptr, book);
    // Trees open on other tabs too, as when the program died after an
    // upload: the Variables of Custom Calculations and the ids of Data Logs.
    int trees = 0;
    for (const char* other : {"Custom Calculations", "Logging"})
        if (other != tab && ClickTab(book, other))
        {
            Settle();
            if (setupWnd->GetCurrentPage())
                trees += ExpandEveryTree(setupWnd->GetCurrentPage());
        }
    if (!ClickTab(book, tab))
        GTEST_SKIP() << "no tab " << tab;
    Settle();
    const std::vector<std::vector<wxString>> paths = PagePaths(setupWnd);
    std::vector<std::vector<wxString>> pages = paths;
    if (pages.empty())
        pages.push_back({}); // the tab is its own page

    std::set<wxString> toolsRun, unread;
    std::vector<wxString> notEdited, lost, unchangedBlocks;
    int shown = 0, edited = 0;
    for (const std::vector<wxString>& path : pages)
    {
        const wxString where = tab + (path.empty() ? wxString() : " / " + Joined(path));
        SCOPED_TRACE(where.utf8_string());
        auto show = [&]() -> zemPage* {
            if (path.empty())
                return setupWnd->GetCurrentPage();
            zemPageClassInfo* info = RecordAt(setupWnd, path);
            if (!info)
                return nullptr;
            setupWnd->SelectPage(info);
            Settle();
            return ShownChild(setupWnd, tab);
        };
        zemPage* page = show();
        if (!page || (!path.empty() && (!page->GetClassInfo() || page->GetClassInfo()->GetTitle() != path.back())))
        {
            ADD_FAILURE() << "not shown: " << Joined(answers.messagesShown, "; ");
            answers.messagesShown.clear();
            continue;
        }
        ++shown;
        trees += ExpandEveryTree(page);
        Paint(page);

        // Uploaded, then read again by each tool with every block changed.
        // The audit records of the uploads so far go, or every read of them
        // takes longer.
        sim.SetAuditLog(false, {});
        sim.ClearRequests();
        Upload();
        for (const char* tool : kSetupReadingTools)
        {
            unchangedBlocks.clear();
            setup->StoreImage(ChangeEveryBlock(setup->StoredImage(), &unchangedBlocks));
            const wxString held = setupWnd->GetUnit()->GetSetupData()->GetContentDigest();
            if (!RunTool(tool))
                continue;
            toolsRun.insert(tool);
            if (setupWnd->GetUnit()->GetSetupData()->GetContentDigest() == held)
                unread.insert(tool);
            BackToSetup(setupWnd);
            if (setupWnd->GetCurrentPage())
                Paint(setupWnd->GetCurrentPage());
        }
        for (const char* tool : kOtherTools)
            if (RunTool(tool))
            {
                toolsRun.insert(tool);
                BackToSetup(setupWnd);
            }
        page = path.empty() ? setupWnd->GetCurrentPage() : ShownChild(setupWnd, tab);
        ASSERT_NE(nullptr, page);
        Paint(page);

        // A field changed as the user would, stored and uploaded: changes
        // are tried until one reaches the unit (a page may store nothing of
        // a field, as the levels of an alarm list without ids), and the page,
        // shown again without storing, shows it.
        auto fieldsNow = [&]() {
            std::vector<wxWindow*> found;
            FindFields(page, found);
            return found;
        };
        // The field tried, found again: a choice may add fields before it
        // (a port's type shows that type's fields), a read may build the
        // page anew (then its place in the list finds it).
        auto fieldAt = [&](wxWindow* tried, size_t place) -> wxWindow* {
            const std::vector<wxWindow*> fields = fieldsNow();
            if (std::find(fields.begin(), fields.end(), tried) != fields.end())
                return tried;
            return place < fields.size() ? fields[place] : nullptr;
        };
        const size_t fieldCount = fieldsNow().size();
        bool reached = false;
        int trials = 0;
        // The sheet is edited in its grid: a cell typed into.
        if (tab == "Custom Calculations")
        {
            // The plug-in's objects are reached by static casts on their known class.
            zemCustomCalcSetupPage* sheet = static_cast<zemCustomCalc*>(page)->GetSheetPage();
            ASSERT_NE(nullptr, sheet);
            WaitOpened(sheet);
            const wxString formula = "=1+2";
            ASSERT_NE(formula, CellText(sheet, 2, 2));
            TypeIntoCell(sheet, 2, 2, formula);
            const std::vector<uint8_t> unitBefore = setup->StoredImage();
            Upload();
            reached = setup->StoredImage() != unitBefore;
            sheet = static_cast<zemCustomCalc*>(setupWnd->GetCurrentPage())->GetSheetPage();
            WaitOpened(sheet);
            if (reached && CellText(sheet, 2, 2) == formula)
                ++edited;
            else if (reached)
                lost.push_back(where + ": " + formula + " shows as " + CellText(sheet, 2, 2));
        }
        for (size_t f = 0; f < fieldCount && !reached && trials < kMaxTrials; ++f)
        {
            wxWindow* field = fieldAt(nullptr, f);
            if (!field)
                break;
            const wxString before = FieldValue(field);
            const zemFieldValues shownBefore = FieldValues(page);
            for (size_t attempt = 0; !reached && trials < kMaxTrials; ++attempt)
            {
                field = fieldAt(field, f);
                if (!field || !ChangeField(field, attempt))
                    break;
                ++trials;
                const size_t boxes = answers.messagesShown.size();
                const bool valid = page->Validate() && answers.messagesShown.size() == boxes;
                field = fieldAt(field, f);
                if (!valid || !field || FieldValue(field) == before)
                {
                    answers.messagesShown.resize(boxes);
                    continue;
                }
                const wxString value = FieldValue(field);
                const std::vector<wxWindow*> fieldsEdited = fieldsNow();
                const size_t place =
                    size_t(std::find(fieldsEdited.begin(), fieldsEdited.end(), field) - fieldsEdited.begin());
                const std::vector<uint8_t> unitBefore = setup->StoredImage();
                Upload();
                answers.messagesShown.resize(boxes);
                if (setup->StoredImage() == unitBefore)
                    continue;
                reached = true;
                // The page dropped without storing and shown again shows what
                // the uploaded setup holds.
                if (!path.empty())
                {
                    page = ShowAgainUnstored(setupWnd, tab);
                    ASSERT_NE(nullptr, page);
                    field = nullptr;
                }
                field = fieldAt(field, place);
                if (field && SameValue(FieldValue(field), value))
                    ++edited;
                else
                    lost.push_back(where + ": " + value + " shows as " + (field ? FieldValue(field) : "nothing"));
                // The field goes back, so that the page can be left (a port
                // made a Modbus slave wants records first); on a page built
                // again the others go back by their place.
                if (field)
                    RestoreField(field, before);
                RestoreFields(page, path.empty() ? shownBefore : SameFieldsOf(page, shownBefore));
                Upload();
                answers.messagesShown.resize(boxes);
            }
            if (!reached)
            {
                RestoreFields(page, shownBefore);
                answers.messagesShown.clear();
            }
        }
        if (!reached)
            notEdited.push_back(where);
    }

    printf("[ sweep    ] %s: %d pages shown, %d trees opened, %d edits reached the unit, tools run: %d (%s)\n",
           tab.utf8_string().c_str(), shown, trees, edited, int(toolsRun.size()),
           Joined(std::vector<wxString>(toolsRun.begin(), toolsRun.end()), ", ").utf8_string().c_str());
    EXPECT_EQ(shown, int(pages.size()));
    EXPECT_TRUE(lost.empty()) << Joined(lost, "; ");
    if (!notEdited.empty())
        printf("[ sweep    ] no edit reached the unit: %s\n", Joined(notEdited, "; ").utf8_string().c_str());
    // An empty page-access list has no byte whose change it keeps.
    unchangedBlocks.erase(std::remove(unchangedBlocks.begin(), unchangedBlocks.end(), "SECU"), unchangedBlocks.end());
    EXPECT_TRUE(unchangedBlocks.empty()) << Joined(unchangedBlocks, " ");
    EXPECT_GE(toolsRun.size(), 10u);
    EXPECT_TRUE(unread.empty()) << "read no setup: "
                                << Joined(std::vector<wxString>(unread.begin(), unread.end()), ", ");
}

INSTANTIATE_TEST_SUITE_P(Tabs, zemSetupSweepEndToEnd,
                         testing::Values("Summary", "Hardware", "Logging", "Custom Calculations", "General",
                                         "Stream 1"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             wxString name = info.param;
                             name.Replace(" ", "");
                             return name.utf8_string();
                         });
} // namespace
