// The visible sheet in a frame over a unit as the plug-in makes it, with
// the sheet's own commands: typing into cells, the mouse, fill, move, undo
// and emulation values.
#include "customcalc/sheet/rules/zemCustomCalcGridRules.h"
#include "zemCustomCalcGridFixture.h"
#include "zemSheetPageDriver.h"

namespace
{
class zemCustomCalcGridEndToEnd : public zemCustomCalcGridFixture
{
protected:
    void SetUp() override
    {
        zemCustomCalcGridFixture::SetUp();
        if (grid)
            grid->SetCommands(&grid->GetSheetCommands());
    }
    // Types the text into the in-cell editor of the cell and commits it.
    void Type(int row, int column, const wxString& text)
    {
        grid->SetGridCursor(row, column);
        grid->EnableCellEditControl();
        ASSERT_TRUE(grid->IsCellEditControlShown());
        wxTextCtrl* control = zemSheetPageDriver::CellEditorText(grid, row, column);
        ASSERT_NE(nullptr, control);
        control->SetValue(text);
        grid->DisableCellEditControl();
        Settle();
    }
    wxString Text(int row, int column)
    {
        const zemCustomCalcCell* cell = grid->GetSheet().GetCell(row, column);
        return cell ? cell->text : wxString();
    }
    // What the renderer shows in the cell (before bold and italic).
    wxString Shown(int row, int column)
    {
        const zemCustomCalcCell* cell = grid->GetSheet().GetCell(row, column);
        if (!cell)
            return wxString();
        zemCustomCalcGridRules::CellContext context;
        context.emulation = grid->IsEmulationMode();
        return zemCustomCalcGridRules::CellContent(*cell, row, column, cell->text, context);
    }
};
} // namespace

TEST_F(zemCustomCalcGridEndToEnd, TypeSelectFillMoveUndo_WithEmulationValues)
{
    // Typing: the edit box mirrors the editor, the commit makes the record.
    Type(0, 0, "5");
    Type(0, 1, "=A1*2");
    EXPECT_EQ("5", Text(0, 0));
    EXPECT_EQ("=A1*2", Text(0, 1));
    EXPECT_EQ(2u, grid->GetSheet().GetUndoEntries().size());

    // Emulation on: the sheet is checked and run, the cells show values.
    grid->SetEmulationMode(true);
    grid->RecheckSheet();
    EXPECT_EQ("10.00000 ", Shown(0, 1));
    Type(0, 0, "7");
    grid->RecheckSheet();
    EXPECT_EQ("14.00000 ", Shown(0, 1)) << "the value follows the edit";

    // Select with the mouse.
    Mouse(wxEVT_LEFT_DOWN, CellCentre(0, 0), true);
    Mouse(wxEVT_MOTION, CellCentre(0, 1), true);
    Mouse(wxEVT_LEFT_UP, CellCentre(0, 1));
    EXPECT_EQ("A1:B1", host.selection);

    // Fill B1 down two rows with the fill handle.
    Mouse(wxEVT_LEFT_DOWN, CellCentre(0, 1), true);
    Mouse(wxEVT_LEFT_UP, CellCentre(0, 1));
    Mouse(wxEVT_MOTION, CellCorner(0, 1));
    ASSERT_TRUE(grid->IsFillHandleArmed());
    Mouse(wxEVT_MOTION, CellCorner(0, 1) + wxPoint(0, 2), true);
    Mouse(wxEVT_MOTION, CellCentre(2, 1), true);
    Mouse(wxEVT_LEFT_UP, CellCentre(2, 1));
    EXPECT_EQ("=A2*2", Text(1, 1));
    EXPECT_EQ("=A3*2", Text(2, 1));
    const size_t afterFill = grid->GetSheet().GetUndoEntries().size();
    EXPECT_EQ(4u, afterFill);

    // Move A1 to D4: the formula follows it.
    Mouse(wxEVT_LEFT_DOWN, CellCentre(0, 0), true);
    Mouse(wxEVT_LEFT_UP, CellCentre(0, 0));
    Mouse(wxEVT_MOTION, CellCentre(0, 0), true);
    ASSERT_TRUE(grid->IsMoveDragging());
    Mouse(wxEVT_MOTION, CellCentre(3, 3), true);
    Mouse(wxEVT_LEFT_UP, CellCentre(3, 3));
    EXPECT_EQ("7", Text(3, 3));
    EXPECT_EQ("", Text(0, 0));
    EXPECT_EQ("=D4*2", Text(0, 1));

    // One undo brings the move back whole.
    wxKeyEvent undo = Key('Z', wxMOD_CONTROL);
    grid->OnKeyDown(undo);
    EXPECT_EQ("7", Text(0, 0));
    EXPECT_EQ("", Text(3, 3));
    EXPECT_EQ("=A1*2", Text(0, 1));
    EXPECT_EQ(int(afterFill) - 1, grid->GetSheet().GetUndoPosition());
}

// A move of cells that never held anything clears nothing; the references
// elsewhere stay, whatever edit came last.
TEST_F(zemCustomCalcGridEndToEnd, MoveOfAnEmptyBlock_LeavesReferencesAlone)
{
    Type(0, 0, "4");
    Type(0, 1, "=A1");
    Type(1, 1, "=A1+A1");
    Type(0, 0, "5"); // the newest entry: A1's edit
    grid->SetEmulationMode(true);
    grid->RecheckSheet();
    const size_t entries = grid->GetSheet().GetUndoEntries().size();

    Mouse(wxEVT_LEFT_DOWN, CellCentre(5, 5), true);
    Mouse(wxEVT_MOTION, CellCentre(6, 6), true);
    Mouse(wxEVT_LEFT_UP, CellCentre(6, 6));
    Mouse(wxEVT_MOTION, CellCentre(5, 5), true);
    ASSERT_TRUE(grid->IsMoveDragging());
    Mouse(wxEVT_MOTION, CellCentre(7, 7), true);
    Mouse(wxEVT_LEFT_UP, CellCentre(7, 7));

    EXPECT_EQ("=A1", Text(0, 1));
    EXPECT_EQ("=A1+A1", Text(1, 1));
    EXPECT_EQ("5", Text(0, 0));
    EXPECT_EQ("", Text(2, 2));
    // Undone, the earlier edits stand as they were.
    ASSERT_LE(entries, grid->GetSheet().GetUndoEntries().size());
    wxKeyEvent undo = Key('Z', wxMOD_CONTROL);
    if (grid->GetSheet().GetUndoEntries().size() > entries)
        grid->OnKeyDown(undo);
    EXPECT_EQ("=A1", Text(0, 1));
    EXPECT_EQ("5", Text(0, 0));
}

// Regression: Cut then Paste left C1 reading the emptied A1; the mouse made
// it follow.
TEST_F(zemCustomCalcGridEndToEnd, EveryWayOfMovingACell_TheFormulaFollowsIt)
{
    auto key = [&](int code) {
        wxKeyEvent press = Key(code, wxMOD_CONTROL);
        grid->OnKeyDown(press);
        Settle();
    };
    auto menu = [&](int id) {
        wxCommandEvent command(wxEVT_MENU, id);
        grid->OnMenuCommand(command);
        Settle();
    };
    const struct
    {
        const char* way;
        std::function<void()> move; // A1 to B3
    } ways[] = {
        {"mouse",
         [&] {
             Mouse(wxEVT_LEFT_DOWN, CellCentre(0, 0), true);
             Mouse(wxEVT_LEFT_UP, CellCentre(0, 0));
             Mouse(wxEVT_MOTION, CellCentre(0, 0), true);
             ASSERT_TRUE(grid->IsMoveDragging());
             Mouse(wxEVT_MOTION, CellCentre(2, 1), true);
             Mouse(wxEVT_LEFT_UP, CellCentre(2, 1));
         }},
        {"Ctrl+X, Ctrl+V",
         [&] {
             grid->SetGridCursor(0, 0);
             key('X');
             grid->SetGridCursor(2, 1);
             key('V');
         }},
        {"Cut, Paste menus",
         [&] {
             grid->SetGridCursor(0, 0);
             menu(zemCustomCalcGrid::ID_CUT);
             grid->SetGridCursor(2, 1);
             menu(zemCustomCalcGrid::ID_PASTE);
         }},
    };
    for (const auto& w : ways)
    {
        SCOPED_TRACE(w.way);
        grid->ClearSelection();
        Type(0, 0, "5");
        Type(0, 2, "=A1*2");
        Type(2, 1, "");
        grid->ClearSelection();
        w.move();
        EXPECT_EQ("", Text(0, 0));
        EXPECT_EQ("5", Text(2, 1));
        EXPECT_EQ("=B3*2", Text(0, 2));
    }
}
