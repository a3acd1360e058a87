/*
 * Turns the grid's editing commands into calls on the sheet's clipboard, edit functions or block
 * code, and then refreshes what the grid shows where that is needed. Copy, cut, clear, paste and
 * TSV import share one clipboard object that lives as long as the commands, so a paste can use the
 * bounds an earlier copy or cut left there. Undo, redo, cell edits and changes of rows and columns
 * go to free functions, which get an edit target built anew for the call. A cursor taken from the
 * grid is raised to 0, since wxGrid reports -1 while no cell is current.
 */
#include "customcalc/sheet/zemCustomCalcGridSheetCommands.h"

#include <algorithm>
#include <vector>

#include "customcalc/edit/zemCustomCalcClipboard.h"
#include "customcalc/edit/zemCustomCalcEdits.h"
#include "customcalc/edit/zemCustomCalcFill.h"
#include "customcalc/edit/zemCustomCalcRowsColumns.h"
#include "customcalc/edit/zemCustomCalcUndo.h"
#include "customcalc/formula/zemCustomCalcValidation.h"
#include "customcalc/sheet/zemCustomCalcGrid.h"
#include "customcalc/sheet/zemCustomCalcGridHost.h"
#include "customcalc/sheet/zemCustomCalcSystemClipboard.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcBlocks.h"
#include "customcalc/zemCustomCalcSheet.h"

// The parts are built in the order they depend on each other: the seam refers to the blocks, and
// the clipboard holds a bare pointer to the seam. Members are destroyed in reverse order of
// declaration, so the clipboard goes first and the blocks last; keep the declarations in that
// order. The grid must already have its sheet, unit, test mode and validation when it makes this
// object.
zemCustomCalcGridSheetCommands::zemCustomCalcGridSheetCommands(zemCustomCalcGrid& grid)
    : m_grid(grid), m_blocks(new zemCustomCalcBlocks(grid.GetSheet(), grid.GetUnit()))
{
    zemCustomCalcTestMode& testMode = grid.GetTestMode();
    m_blocks->SetTestMode(&testMode);
    m_seam.reset(new zemCustomCalcBlocksEditSeam(grid.GetSheet(), *m_blocks, grid.GetUnit()));
    m_clipboard.reset(new zemCustomCalcClipboard(grid.GetSheet()));
    m_clipboard->SetSeam(m_seam.get());
    m_clipboard->SetPort(&zemCustomCalcSystemClipboard::Instance());
    m_clipboard->SetTestMode(&testMode, &grid.GetValidation());
    m_clipboard->SetView(&grid);
    m_clipboard->SetEmulatedRWBuffers(&testMode.EmulatedRWBuffers());
}

// Defaulted here and not in the header, because the unique_ptr members need the complete types to
// delete them and the header only declares those classes.
zemCustomCalcGridSheetCommands::~zemCustomCalcGridSheetCommands() = default;

// Only the cursor is corrected, a cursor of (-1, -1) becoming (0, 0); the rest of the selection
// passes as the grid gives it.
zemCustomCalcSelection zemCustomCalcGridSheetCommands::SelectionOf(zemCustomCalcGrid& grid)
{
    zemCustomCalcSelection s = grid.GetSheetSelection();
    s.cursorRow = std::max(0, s.cursorRow);
    s.cursorColumn = std::max(0, s.cursorColumn);
    return s;
}

namespace
{
// Gathers pointers into the grid for a single call. The target owns nothing and must not outlive
// the grid.
zemCustomCalcEditTarget TargetOf(zemCustomCalcGrid& grid)
{
    zemCustomCalcEditTarget target;
    target.sheet = &grid.GetSheet();
    target.testMode = &grid.GetTestMode();
    target.validation = &grid.GetValidation();
    target.view = &grid;
    target.questions = grid.GetQuestions();
    return target;
}
} // namespace

// The bounds are read back from the clipboard after the call, and they are set on the grid
// whatever the result is.
bool zemCustomCalcGridSheetCommands::CopySelection(zemCustomCalcGrid& grid, bool toClipboard)
{
    const bool done = m_clipboard->CopySelection(SelectionOf(grid), toClipboard);
    grid.SetSelectionBounds(m_clipboard->GetCopyOriginRow(), m_clipboard->GetCopyOriginColumn(),
                            m_clipboard->GetCopyBottomRow(), m_clipboard->GetCopyRightColumn());
    return done;
}

bool zemCustomCalcGridSheetCommands::CutSelection(zemCustomCalcGrid& grid)
{
    // The clipboard outlives the command, so the nested state is lent to it for this one call and
    // taken back before anything else uses it.
    m_clipboard->SetNested(grid.IsNested());
    const bool done = m_clipboard->CutSelection(SelectionOf(grid));
    m_clipboard->SetNested(false);
    grid.SetSelectionBounds(m_clipboard->GetCopyOriginRow(), m_clipboard->GetCopyOriginColumn(),
                            m_clipboard->GetCopyBottomRow(), m_clipboard->GetCopyRightColumn());
    grid.RedrawVisibleCells();
    return done;
}

bool zemCustomCalcGridSheetCommands::ClearCells(zemCustomCalcGrid& grid, int kind)
{
    m_clipboard->SetNested(grid.IsNested());
    const bool cleared = m_clipboard->ClearCells(SelectionOf(grid), kind, true);
    m_clipboard->SetNested(false);
    grid.RedrawVisibleCells();
    return cleared;
}

bool zemCustomCalcGridSheetCommands::PasteCells(zemCustomCalcGrid& grid, bool useCopyList, bool chainedMove)
{
    const int row = std::max(0, grid.GetGridCursorRow());
    const int column = std::max(0, grid.GetGridCursorCol());
    // Only a chained move has an offset, the distance from the copied block's origin to the
    // cursor: copied from row 3 and pasted at row 7 gives 4. A plain paste passes 0 for both.
    const int rowOffset = chainedMove ? row - m_clipboard->GetCopyOriginRow() : 0;
    const int columnOffset = chainedMove ? column - m_clipboard->GetCopyOriginColumn() : 0;
    const bool pasted = m_clipboard->PasteCells(row, column, useCopyList, chainedMove, rowOffset, columnOffset);
    if (pasted)
        grid.AttachUnlockedHelper(row, column);
    grid.RedrawVisibleCells();
    return pasted;
}

// The leading :: is needed: inside the class the plain name finds this method and not the free
// function. The edit box is refreshed too, as the cell under the cursor may have changed.
void zemCustomCalcGridSheetCommands::Undo(zemCustomCalcGrid& grid)
{
    ::Undo(TargetOf(grid));
    grid.RedrawVisibleCells();
    grid.UpdateEditBox();
}

void zemCustomCalcGridSheetCommands::Redo(zemCustomCalcGrid& grid)
{
    ::Redo(TargetOf(grid));
    grid.RedrawVisibleCells();
    grid.UpdateEditBox();
}

void zemCustomCalcGridSheetCommands::CommitEdit(zemCustomCalcGrid& grid, int row, int column, const wxString& before,
                                                const wxString& text)
{
    // The edit function takes the new text before the old one, the reverse of this method's own
    // parameters. Both are wxString, so a swap would compile unnoticed.
    CommitCellEdit(TargetOf(grid), row, column, text, before);
    grid.RedrawCell(row, column);
    grid.UpdateEditBox();
}

// Works in two stages: the template is made from the source cell together with its list of steps,
// then both are applied for the step asked. No grid is passed in, so the validation comes from the
// grid given to the constructor.
wxString zemCustomCalcGridSheetCommands::FillText(const zemCustomCalcCell& source, int step, bool vertical,
                                                  bool forward)
{
    std::vector<zemCustomCalcFillStep> steps;
    const wxString pattern = BuildFillTemplate(m_grid.GetValidation(), source, steps, vertical);
    return ApplyFillTemplate(pattern, steps, step, forward);
}

void zemCustomCalcGridSheetCommands::SetupLogDataBlock(zemCustomCalcGrid& grid)
{
    m_blocks->SetupLogDataBlock(nullptr, std::max(0, grid.GetGridCursorRow()), std::max(0, grid.GetGridCursorCol()));
    grid.RedrawVisibleCells();
}

bool zemCustomCalcGridSheetCommands::InsertRowsOrColumns(zemCustomCalcGrid& grid, int row, int column)
{
    const bool changed = ::InsertRowsOrColumns(TargetOf(grid), row, column);
    // Nothing is redrawn when no row or column was inserted, for example when the call reports no
    // change.
    if (changed)
    {
        grid.RedrawVisibleCells();
        grid.UpdateEditBox();
    }
    return changed;
}

bool zemCustomCalcGridSheetCommands::DeleteRowsOrColumns(zemCustomCalcGrid& grid, int row, int column)
{
    const bool changed = ::DeleteRowsOrColumns(TargetOf(grid), row, column);
    if (changed)
    {
        grid.RedrawVisibleCells();
        grid.UpdateEditBox();
    }
    return changed;
}

bool zemCustomCalcGridSheetCommands::ImportTsv(zemCustomCalcGrid& grid, const wxString& path)
{
    const int row = std::max(0, grid.GetGridCursorRow()), column = std::max(0, grid.GetGridCursorCol());
    // Runs through the same clipboard as a paste, so success is followed by the same helper call
    // at the same cell.
    const bool pasted = m_clipboard->ImportTsv(path, row, column);
    if (pasted)
        grid.AttachUnlockedHelper(row, column);
    grid.RedrawVisibleCells();
    grid.UpdateEditBox();
    return pasted;
}

// Leaves the redraw out, unlike the commands that change cells: only the new width is handed on to
// be recorded.
bool zemCustomCalcGridSheetCommands::CommitColumnWidth(zemCustomCalcGrid& grid, int column, int width)
{
    return ::CommitColumnWidth(TargetOf(grid), column, width);
}

bool zemCustomCalcGridSheetCommands::CommitRowHeight(zemCustomCalcGrid& grid, int row, int height)
{
    return ::CommitRowHeight(TargetOf(grid), row, height);
}
