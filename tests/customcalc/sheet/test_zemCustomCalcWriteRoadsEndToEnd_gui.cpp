// The real program with the real plug-in against the simulated unit: the
// sheet's Error List stays open while each road that writes cells is taken
// over a cell it lists, in and out of emulation mode, the drops with the
// trees' own drags. After every road the list names only what a check of
// the cells finds, and the cell written waits to be checked or is checked
// as the road does.
#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/filename.h>
#include <wx/textdlg.h>

#include "common/plugin/zemUserRights.h"
#include "customcalc/edit/zemCustomCalcDrops.h"
#include "customcalc/sheet/zemCustomCalc.h"
#include "customcalc/sheet/zemCustomCalcEquationDlg.h"
#include "customcalc/sheet/zemCustomCalcGrid.h"
#include "customcalc/sheet/zemCustomCalcGridSheetCommands.h"
#include "customcalc/sheet/zemCustomCalcLogSetupDlg.h"
#include "customcalc/sheet/zemCustomCalcSetupPage.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcBlock.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "customcalc/zemCustomCalcTsv.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "ui/idwidgets/zemIDTree.h"
#include "ui/idwidgets/zemLogTree.h"
#include "ui/statusbits/zemStatusBitModel.h"
#include "ui/statusbits/zemStatusBitTree.h"
#include "unit/zemFlowComputer.h"
#include "zemCalcSheetCells.h"
#include "zemDialogAnswer.h"
#include "zemGridTyping.h"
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
    // Opens the sheet page on a unit holding the image; whether its sheet shows.
    bool Open(const std::vector<uint8_t>& image)
    {
        page = image.empty() ? nullptr : OpenSheets(image, kWriteRoadRights);
        grid = page ? page->GetGrid() : nullptr;
        return page && page->IsSheetShown();
    }
    // The rows of the open Error List: "cell: message".
    std::vector<wxString> ErrorRows() const { return zemSheetPageDriver::ErrorListRows(page); }
    wxString Text(int row, int column) const
    {
        const zemCustomCalcCell* cell = page->GetSheetModel().GetCell(row, column);
        return cell ? cell->text : wxString();
    }
    // A mouse event of the cell window at the centre of a cell.
    void Mouse(wxEventType type, int row, int column, bool leftDown)
    {
        zemSendCellMouse(grid, type, row, column, leftDown);
        Settle();
    }
    void Select(int row, int column)
    {
        grid->ClearSelection();
        grid->SetGridCursor(row, column);
        grid->SelectBlock(row, column, row, column);
        Settle();
    }

    // The start of every road: A1 =1+2 and B1 =A1*2 compile, A2 =SUM(
    // fails, A4 and D9 hold 5. Out of emulation mode the page is validated;
    // a sheet with a failed cell enters no emulation, so there A2 is typed
    // once it runs.
    void Start(bool emulation)
    {
        if (page->GetSheetModel().IsEmulationMode())
            ToggleEmulation(page, false);
        grid->SelectAll();
        Press(WXK_DELETE, wxMOD_CONTROL | wxMOD_SHIFT);
        for (const auto& [name, text] :
             {std::pair<const char*, const char*>{"A1", "=1+2"}, {"B1", "=A1*2"}, {"A4", "5"}, {"D9", "5"}})
            TypeByName(page, name, text);
        if (emulation)
            ToggleEmulation(page, true);
        ASSERT_EQ(emulation, page->GetSheetModel().IsEmulationMode());
        TypeByName(page, "A2", "=SUM(");
        if (!emulation)
            Click(page, zemCustomCalcSetupPage::ID_VALIDATE);
    }
    // The key pressed on the grid with the modifiers (wxMOD_CONTROL, wxMOD_SHIFT).
    void Press(int code, int modifiers)
    {
        PressKey(grid, code, modifiers);
        Settle();
    }
    wxString Shown(int row, int column) const { return CellShown(grid, row, column); }
    // What the page shows after a road over the cell at (row, 0): the Error
    // List's rows, in emulation mode what the program computes for A1, B1
    // and A2, and the cell's status text once it is picked.
    std::string Observed(int row)
    {
        std::string out = "errors:";
        for (const wxString& line : ErrorRows())
            out += " [" + line.utf8_string() + "]";
        if (grid->IsEmulationMode())
            out += "\nshown: A1 '" + Shown(0, 0).utf8_string() + "' B1 '" + Shown(0, 1).utf8_string() + "' A2 '" +
                   Shown(1, 0).utf8_string() + "'";
        Select(row, 0);
        out += "\nstatus: " + StatusText(page).utf8_string() + "\n";
        return out;
    }
    // Picks the cell and writes the text through the grid's own editor.
    void Edit(int row, const wxString& text)
    {
        Select(row, 0);
        grid->EnableCellEditControl();
        wxTextCtrl* control = CellEditorText(grid, row, 0);
        ASSERT_NE(nullptr, control);
        control->ChangeValue(text);
        grid->DisableCellEditControl();
        Settle();
    }
    // Unticks the drop options other than the names, as a user does.
    void NamesOnly(zemCustomCalc* calc)
    {
        for (int id : {zemCustomCalc::ID_READ_VALUE, zemCustomCalc::ID_WRITE_VALUE, zemCustomCalc::ID_ID_UNIT,
                       zemCustomCalc::ID_STATUS_VALUE})
        {
            wxCheckBox* box = calc->GetOptionBox(id);
            ASSERT_NE(nullptr, box) << id;
            box->SetValue(false);
            wxCommandEvent tick(wxEVT_CHECKBOX, id);
            tick.SetEventObject(box);
            tick.SetInt(0);
            box->GetEventHandler()->ProcessEvent(tick);
        }
    }

    zemCustomCalcSetupPage* page = nullptr;
    zemCustomCalcGrid* grid = nullptr;
};

const wxString kWriteRoadSumError = "Error, Missing ')' In function call (SUM).";
const char kRoadsLog[] = "Roads Log";
const char kRoadsId[] = "id_tpv_cycle_time";

// A default setup with the sheet "Roads" of these cells, and the log
// "Roads Log" of one id that holds one record.
std::vector<uint8_t> RoadsImage(std::vector<zemCustomCalcCell> cells)
{
    return DefaultSetupImage([&cells](zemFlowComputer& unit) {
        zemSetupData* data = unit.GetSetupData();
        auto* sheet = static_cast<zemCustomCalcBlock*>(data->CreateBlock(zemMakeTag("CCAL")));
        sheet->name = "Roads";
        sheet->cells = std::move(cells);
        data->AddBlock(sheet);
        zemAddDailyLog(*data, unit, kRoadsLog, 1, kRoadsId);
    });
}
} // namespace

TEST_F(zemCustomCalcWriteRoadsEndToEnd, EveryRoadWithTheErrorListOpen)
{
    ASSERT_TRUE(Open(RoadsImage({zemTypedSheetCell(3, 0, "=1+2"), zemTypedSheetCell(4, 0, "=SUM(")})));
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
    Press('Z', wxMOD_CONTROL);
    EXPECT_EQ("=SUM(", Text(5, 0));
    Select(5, 0);
    EXPECT_EQ(kWriteRoadSumError, StatusText(page));
    EXPECT_EQ((std::vector<wxString>{"A6: " + kWriteRoadSumError}), ErrorRows());
    Press('Y', wxMOD_CONTROL);
    EXPECT_EQ("7", Text(5, 0));
    EXPECT_TRUE(ErrorRows().empty());

    // Delete Contents over a failed cell.
    TypeByName(page, "A6", "=SUM(");
    Select(5, 0);
    Press(WXK_DELETE, 0);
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

// What each road gives (Observed()), in the order: over A1, over A2, the
// same two in emulation mode; {sum} is the SUM error, {id} and {bit} the
// names the drops write. Roads that must give the same share a row.
const struct
{
    std::vector<std::string> roads;
    std::array<const char*, 4> gives;
} kEveryRoad[] = {
    {{"formula box", "in-place editor", "equation helper", "paste of text", "paste of the sheet's copy", "TSV import",
      "move by mouse", "undo", "redo"},
     {
         "errors: [A2: {sum}]\nstatus: Numerical Cell.\n",
         "errors:\nstatus: Numerical Cell.\n",
         "errors: [A2: {sum}]\nshown: A1 '5.00000 ' B1 '10.00000 ' A2 '#Error '\nstatus: Numerical Cell.\n",
         "errors:\nshown: A1 '3.00000 ' B1 '6.00000 ' A2 '5.00000 '\nstatus: Numerical Cell.\n",
     }},
    {{"id drop"},
     {
         "errors: [A2: {sum}]\nstatus: Text Cell.\n",
         "errors:\nstatus: Text Cell.\n",
         "errors: [A2: {sum}] [B1: Error: Referencing Text Cell (A1)]\nshown: A1 '{id} ' B1 '#Error ' A2 "
         "'#Error '\nstatus: Text Cell.\n",
         "errors:\nshown: A1 '3.00000 ' B1 '6.00000 ' A2 '{id} '\nstatus: Text Cell.\n",
     }},
    {{"status-bit drop"},
     {
         "errors: [A2: {sum}]\nstatus: Text Cell.\n",
         "errors:\nstatus: Text Cell.\n",
         "errors: [A2: {sum}] [B1: Error: Referencing Text Cell (A1)]\nshown: A1 '{bit} ' B1 '#Error ' A2 "
         "'#Error '\nstatus: Text Cell.\n",
         "errors:\nshown: A1 '3.00000 ' B1 '6.00000 ' A2 '{bit} '\nstatus: Text Cell.\n",
     }},
    // The block's header and one record over A1:B2 or A2:B3.
    {{"log drop"},
     {
         "errors:\nstatus: Log Data Cell.\n",
         "errors:\nstatus: Log Data Cell.\n",
         "errors:\nshown: A1 'Time/Date' B1 '{id}' A2 '(-/-/-) --:--.--'\nstatus: Log Data Cell.\n",
         "errors:\nshown: A1 '3.00000 ' B1 '6.00000 ' A2 'Time/Date'\nstatus: Log Data Cell.\n",
     }},
    {{"Delete Contents", "Clear"},
     {
         "errors: [A2: {sum}]\nstatus: \n",
         "errors:\nstatus: \n",
         "errors: [A2: {sum}] [B1: Error: Referencing Blank Cell (A1)]\nshown: A1 ' ' B1 '#Error ' A2 '#Error "
         "'\nstatus: \n",
         "errors:\nshown: A1 '3.00000 ' B1 '6.00000 ' A2 ' '\nstatus: \n",
     }},
    // A4's 5 counts down: 4, 3 and over A1 2.
    {{"fill from A4 up"},
     {
         "errors:\nstatus: Numerical Cell.\n",
         "errors:\nstatus: Numerical Cell.\n",
         "errors:\nshown: A1 '2.00000 ' B1 '4.00000 ' A2 '3.00000 '\nstatus: Numerical Cell.\n",
         "errors:\nshown: A1 '3.00000 ' B1 '6.00000 ' A2 '3.00000 '\nstatus: Numerical Cell.\n",
     }},
    {{"insert row"},
     {
         "errors: [A3: {sum}]\nstatus: \n",
         "errors: [A3: {sum}]\nstatus: \n",
         "errors: [A3: {sum}]\nshown: A1 '' B1 '' A2 '3.00000 '\nstatus: \n",
         "errors: [A3: {sum}]\nshown: A1 '3.00000 ' B1 '6.00000 ' A2 ''\nstatus: \n",
     }},
    {{"delete row"},
     {
         "errors: [A1: {sum}]\nstatus: {sum}\n",
         "errors:\nstatus: \n",
         "errors: [A1: {sum}]\nshown: A1 '#Error ' B1 '' A2 ''\nstatus: {sum}\n",
         "errors:\nshown: A1 '3.00000 ' B1 '6.00000 ' A2 ''\nstatus: \n",
     }},
};

// Each road that writes cells, over a compiled formula (A1, which B1 reads)
// and over a failed one (A2, listed), in and out of emulation mode, with
// the Error List open.
TEST_F(zemCustomCalcWriteRoadsEndToEnd, EveryRoadInAndOutOfEmulationMode)
{
    ASSERT_TRUE(Open(RoadsImage({})));
    zemCustomCalcGridSheetCommands& commands = grid->GetSheetCommands();
    auto* calc = static_cast<zemCustomCalc*>(setupWnd->GetCurrentPage());
    ASSERT_NE(nullptr, calc);
    NamesOnly(calc);
    zemIdType* id = setupWnd->GetUnit()->GetIdManager()->FindByName(kRoadsId, false);
    ASSERT_NE(nullptr, id);
    zemStatusGroup* group = calc->GetStatusTree()->GetModel().FindGroup(zemIdReference(2523, 0));
    ASSERT_TRUE(group && !group->bits.empty());
    Click(page, zemCustomCalcSetupPage::ID_ERROR_LIST);
    ASSERT_NE(nullptr, page->GetErrorsDialog());

    zemDialogAnswer<wxTextEntryDialog> counts([](wxTextEntryDialog& d) {
        d.SetValue("1");
        return wxID_OK;
    });
    zemDialogAnswer<zemCustomCalcLogSetupDlg> logSetup(
        [](zemCustomCalcLogSetupDlg& d) { return d.ValidateAndStore() ? wxID_OK : wxID_CANCEL; });
    const wxString tsv = wxFileName::CreateTempFileName("roads");
    ASSERT_TRUE(zemCustomCalcTsv::WriteTsvFile(tsv, "5"));
    auto name = [](int row) { return row ? wxString("A2") : wxString("A1"); };
    auto text = [](int row) { return row ? wxString("=SUM(") : wxString("=1+2"); };
    const struct
    {
        const char* road;
        std::function<void(int row)> take;
    } roads[] = {
        {"formula box", [&](int row) { TypeByName(page, name(row), "5"); }},
        {"in-place editor", [&](int row) { Edit(row, "5"); }},
        {"equation helper",
         [&](int row) {
             Select(row, 0);
             Click(page, zemCustomCalcSetupPage::ID_EQUATION);
             zemCustomCalcEquationDlg* helper = page->GetEquationDialog();
             ASSERT_NE(nullptr, helper);
             helper->GetEquationBox()->ChangeValue("5");
             wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
             helper->OnOK(ok);
             Settle();
         }},
        {"paste of text",
         [&](int row) {
             ASSERT_TRUE(wxTheClipboard->Open());
             wxTheClipboard->SetData(new wxTextDataObject("5"));
             wxTheClipboard->Close();
             Select(row, 0);
             Press('V', wxMOD_CONTROL);
         }},
        {"paste of the sheet's copy",
         [&](int row) {
             Select(8, 3);
             Press('C', wxMOD_CONTROL);
             Select(row, 0);
             Press('V', wxMOD_CONTROL);
         }},
        {"TSV import",
         [&](int row) {
             Select(row, 0);
             ASSERT_TRUE(commands.ImportTsv(*grid, tsv));
         }},
        {"id drop",
         [&](int row) {
             calc->GetIdTree()->SelectId(id);
             Drag(calc->GetIdTree(), grid, row, 0);
         }},
        {"status-bit drop",
         [&](int row) {
             calc->GetStatusTree()->SelectItem(group->bits[0]->row);
             Drag(calc->GetStatusTree(), grid, row, 0);
         }},
        {"log drop",
         [&](int row) {
             zemLogTree* tree = calc->GetLogTree();
             const wxTreeItemId item = LogRow(tree, tree->GetRootItem(), kRoadsLog, id);
             ASSERT_TRUE(item.IsOk());
             tree->SelectItem(item);
             Drag(tree, grid, row, 0);
         }},
        {"Delete Contents",
         [&](int row) {
             Select(row, 0);
             Press(WXK_DELETE, 0);
         }},
        {"Clear",
         [&](int row) {
             Select(row, 0);
             Press(WXK_DELETE, wxMOD_CONTROL | wxMOD_SHIFT);
         }},
        {"fill from A4 up",
         [&](int row) {
             zemCustomCalcGridRules::FillExtent extent;
             extent.vertical = true;
             extent.forward = false;
             extent.rows = 3 - row;
             grid->SetFill(3, 0, extent);
             grid->FillCells();
             Settle();
         }},
        {"move by mouse",
         [&](int row) {
             Select(8, 3);
             Mouse(wxEVT_MOTION, 8, 3, true);
             ASSERT_TRUE(grid->IsMoveDragging());
             Mouse(wxEVT_MOTION, row, 0, true);
             Mouse(wxEVT_LEFT_UP, row, 0, false);
         }},
        {"undo",
         [&](int row) {
             Edit(row, "5");
             Edit(row, text(row));
             Press('Z', wxMOD_CONTROL);
         }},
        {"redo",
         [&](int row) {
             Edit(row, "5");
             Press('Z', wxMOD_CONTROL);
             Press('Y', wxMOD_CONTROL);
         }},
        {"insert row", [&](int row) { ASSERT_TRUE(commands.InsertRowsOrColumns(*grid, row, -1)); }},
        {"delete row", [&](int row) { ASSERT_TRUE(commands.DeleteRowsOrColumns(*grid, row, -1)); }},
    };
    const std::vector<zemCustomCalcStatusBit> bit =
        zemCustomCalcDrops::StatusBitsOf({group->bits[0]}, setupWnd->GetUnit());
    ASSERT_EQ(1u, bit.size());
    const std::map<std::string, wxString> names = {
        {"{sum}", kWriteRoadSumError}, {"{id}", id->GetFullName()}, {"{bit}", bit[0].idFullName + ": " + bit[0].text}};
    auto wanted = [&](const std::string& road, size_t column) {
        for (const auto& row : kEveryRoad)
            if (std::find(row.roads.begin(), row.roads.end(), road) != row.roads.end())
            {
                wxString text = wxString::FromUTF8(row.gives[column]);
                for (const auto& [mark, name] : names)
                    text.Replace(mark, name);
                return text.utf8_string();
            }
        return std::string("(no row)");
    };
    for (const auto& r : roads)
    {
        size_t column = 0;
        for (bool emulation : {false, true})
            for (int row : {0, 1})
            {
                Start(emulation);
                r.take(row);
                EXPECT_EQ(wanted(r.road, column++), Observed(row))
                    << r.road << (emulation ? ", emulation" : "") << ", over " << name(row);
            }
    }
    wxRemoveFile(tsv);
}
