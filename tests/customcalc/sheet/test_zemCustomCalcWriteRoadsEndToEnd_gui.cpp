// The real program with the real plug-in against the simulated unit: the
// sheet's Error List stays open while each road that writes cells is taken
// once over a cell it lists (the drops of ids, status bits and logs
// have their end-to-end suites of their own). After every road the list names only what a
// check of the cells finds, and the cell written waits to be checked or is
// checked as the road does.
#include <vector>

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/textdlg.h>

#include "common/plugin/zemUserRights.h"
#include "customcalc/sheet/zemCustomCalcEquationDlg.h"
#include "customcalc/sheet/zemCustomCalcGrid.h"
#include "customcalc/sheet/zemCustomCalcGridSheetCommands.h"
#include "customcalc/sheet/zemCustomCalcSetupPage.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "customcalc/zemCustomCalcTsv.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "unit/zemFlowComputer.h"
#include "zemCalcSheetCells.h"
#include "zemDialogAnswer.h"
#include "zemSetupWindowDriver.h"
#include "zemSheetEndToEndFixture.h"
#include "zemSheetPageDriver.h"

namespace
{
using namespace zemSetupWindowDriver;
using namespace zemSheetPageDriver;
constexpr unsigned int kWriteRoadRights = ZEM_RIGHT_CUSTOM_CALCULATIONS | ZEM_RIGHT_EDIT_SETUPS | ZEM_RIGHT_CONNECT;

class zemCustomCalcWriteRoadsEndToEnd : public zemSheetEndToEnd
{
protected:
    // The rows of the open Error List: "cell: message".
    std::vector<wxString> ErrorRows() const { return zemSheetPageDriver::ErrorListRows(page); }
    wxString Text(int row, int column) const
    {
        const zemCustomCalcCell* cell = page->GetSheetModel().GetCell(row, column);
        return cell ? cell->text : wxString();
    }
    wxKeyEvent Key(int code, bool control)
    {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.m_controlDown = control;
        event.SetEventObject(grid);
        return event;
    }
    // A mouse event of the cell window at the centre of a cell.
    void Mouse(wxEventType type, int row, int column, bool leftDown)
    {
        const wxRect r = grid->CellToRect(row, column);
        const wxPoint p = grid->CalcScrolledPosition(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
        wxMouseEvent event(type);
        event.m_x = p.x;
        event.m_y = p.y;
        event.m_leftDown = leftDown;
        event.SetEventObject(grid->GetGridWindow());
        grid->GetGridWindow()->GetEventHandler()->ProcessEvent(event);
        Settle();
    }
    void Select(int row, int column)
    {
        grid->ClearSelection();
        grid->SetGridCursor(row, column);
        grid->SelectBlock(row, column, row, column);
        Settle();
    }

    zemCustomCalcSetupPage* page = nullptr;
    zemCustomCalcGrid* grid = nullptr;
};

const wxString kWriteRoadSumError = "Error, Missing ')' In function call (SUM).";
} // namespace

TEST_F(zemCustomCalcWriteRoadsEndToEnd, EveryRoadWithTheErrorListOpen)
{
    const std::vector<uint8_t> image = DefaultSetupImage([](zemFlowComputer& unit) {
        zemSetupData* data = unit.GetSetupData();
        auto* sheet = static_cast<zemCustomCalcBlock*>(data->CreateBlock(zemMakeTag("CCAL")));
        sheet->name = "Roads";
        sheet->cells = {zemTypedSheetCell(3, 0, "=1+2"), zemTypedSheetCell(4, 0, "=SUM(")};
        data->AddBlock(sheet);
    });
    ASSERT_FALSE(image.empty());
    page = OpenSheets(image, kWriteRoadRights);
    ASSERT_NE(nullptr, page);
    ASSERT_TRUE(page->IsSheetShown());
    grid = page->GetGrid();
    zemCustomCalcGridSheetCommands& commands = grid->GetSheetCommands();
    Click(page, zemCustomCalcSetupPage::ID_VALIDATE);
    Click(page, zemCustomCalcSetupPage::ID_ERROR_LIST);
    ASSERT_NE(nullptr, page->GetErrorsDialog());
    EXPECT_EQ((std::vector<wxString>{"A5: " + kWriteRoadSumError}), ErrorRows());

    zemDialogAnswer<wxTextEntryDialog> counts([](wxTextEntryDialog& d) {
        d.SetValue("1");
        return wxID_OK;
    });
    // A row inserted at 1: the failed formula's entry moves with it. It used
    // to stay at A5, where the good formula then stood, and A6 was listed too.
    ASSERT_TRUE(commands.InsertRowsOrColumns(*grid, 0, -1));
    EXPECT_EQ((std::vector<wxString>{"A6: " + kWriteRoadSumError}), ErrorRows());
    Select(4, 0);
    EXPECT_EQ("Valid Formula.", StatusText(page));

    // The formula box over the failed cell: checked at once.
    TypeByName(page, "A6", "5");
    EXPECT_TRUE(ErrorRows().empty());
    TypeByName(page, "A6", "=SUM(");
    EXPECT_EQ((std::vector<wxString>{"A6: " + kWriteRoadSumError}), ErrorRows());

    // The in-place editor's commit.
    commands.CommitEdit(*grid, 5, 0, "=SUM(", "6");
    EXPECT_TRUE(ErrorRows().empty());
    commands.CommitEdit(*grid, 5, 0, "6", "=SUM(");
    ASSERT_EQ(1u, ErrorRows().size());

    // A TSV import over it: written, waiting to be checked.
    const wxString tsv = wxFileName::CreateTempFileName("roads");
    ASSERT_TRUE(zemCustomCalcTsv::WriteTsvFile(tsv, "7"));
    Select(5, 0);
    ASSERT_TRUE(commands.ImportTsv(*grid, tsv));
    wxRemoveFile(tsv);
    EXPECT_EQ("7", Text(5, 0));
    EXPECT_TRUE(ErrorRows().empty()) << ErrorRows()[0];

    // Undo brings the failed formula back unchecked; selecting it checks it.
    wxKeyEvent undo = Key('Z', true);
    grid->OnKeyDown(undo);
    Settle();
    EXPECT_EQ("=SUM(", Text(5, 0));
    Select(5, 0);
    EXPECT_EQ(kWriteRoadSumError, StatusText(page));
    EXPECT_EQ((std::vector<wxString>{"A6: " + kWriteRoadSumError}), ErrorRows());
    wxKeyEvent redo = Key('Y', true);
    grid->OnKeyDown(redo);
    Settle();
    EXPECT_EQ("7", Text(5, 0));
    EXPECT_TRUE(ErrorRows().empty());

    // Delete Contents over a failed cell.
    TypeByName(page, "A6", "=SUM(");
    Select(5, 0);
    wxKeyEvent del = Key(WXK_DELETE, false);
    grid->OnKeyDown(del);
    Settle();
    EXPECT_EQ("", Text(5, 0));
    EXPECT_TRUE(ErrorRows().empty());

    // A fill from A5 down over a failed A6.
    TypeByName(page, "A6", "=SUM(");
    zemCustomCalcGridRules::FillExtent extent;
    extent.vertical = true;
    extent.forward = true;
    extent.rows = 1;
    grid->SetFill(4, 0, extent);
    grid->FillCells();
    EXPECT_EQ("=1+3", Text(5, 0)); // the template counts on
    EXPECT_TRUE(ErrorRows().empty());

    // The equation helper writes over it.
    TypeByName(page, "A6", "=SUM(");
    Select(5, 0);
    Click(page, zemCustomCalcSetupPage::ID_EQUATION);
    zemCustomCalcEquationDlg* helper = page->GetEquationDialog();
    ASSERT_NE(nullptr, helper);
    helper->GetEquationBox()->ChangeValue("=2*4");
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    helper->OnOK(ok);
    Settle();
    EXPECT_EQ("=2*4", Text(5, 0));
    EXPECT_TRUE(ErrorRows().empty());

    // A copy pasted over it.
    TypeByName(page, "C1", "9");
    TypeByName(page, "A6", "=SUM(");
    Select(0, 2);
    ASSERT_TRUE(commands.CopySelection(*grid, true));
    Select(5, 0);
    ASSERT_TRUE(commands.PasteCells(*grid, false, false));
    EXPECT_EQ("9", Text(5, 0));
    EXPECT_TRUE(ErrorRows().empty());

    // A cell moved by mouse over it.
    TypeByName(page, "A6", "=SUM(");
    Select(0, 2);
    Mouse(wxEVT_MOTION, 0, 2, true);
    ASSERT_TRUE(grid->IsMoveDragging());
    Mouse(wxEVT_MOTION, 5, 0, true);
    Mouse(wxEVT_LEFT_UP, 5, 0, false);
    EXPECT_EQ("9", Text(5, 0));
    EXPECT_EQ("", Text(0, 2));
    EXPECT_TRUE(ErrorRows().empty());

    // A failed cell's row deleted: its entry goes with it.
    TypeByName(page, "A6", "=SUM(");
    ASSERT_EQ(1u, ErrorRows().size());
    ASSERT_TRUE(commands.DeleteRowsOrColumns(*grid, 5, -1));
    EXPECT_TRUE(ErrorRows().empty());
    EXPECT_EQ((std::vector<wxString>{"Insert Rows...", "Delete Rows..."}), counts.titles);
}
