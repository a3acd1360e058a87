#pragma once

#include <vector>

#include <wx/string.h>

class zemCustomCalcCell;
class zemCustomCalcGrid;

// The sheet's editing commands as the grid's keys, menus and mouse reach
// them. The commands themselves live with the sheet model; whoever links
// them registers one implementation. Without it the keys are passed on.
// Append only.
class zemCustomCalcGridCommands
{
public:
    virtual ~zemCustomCalcGridCommands() = default;

    // Fills the grid's copy list and selection bounds from its selection;
    // with toClipboard also the clipboard.
    virtual bool CopySelection(zemCustomCalcGrid& grid, bool toClipboard) = 0;
    // Clears the selected cells: kind 1 contents, 2 formatting, 3 both; one
    // undo entry; false when nothing was cleared.
    virtual bool ClearCells(zemCustomCalcGrid& grid, int kind) = 0;
    // Pastes at the cursor from the clipboard, or the copy list for a move
    // (chained to the clear before it); false when the user refused.
    virtual bool PasteCells(zemCustomCalcGrid& grid, bool useCopyList, bool chainedMove) = 0;
    virtual void Undo(zemCustomCalcGrid& grid) = 0;
    virtual void Redo(zemCustomCalcGrid& grid) = 0;
    // Commits a text typed into the in-cell editor (one undo entry when it changed).
    virtual void CommitEdit(zemCustomCalcGrid& grid, int row, int column, const wxString& before,
                            const wxString& text) = 0;
    // The text of the fill template made from the source cell, for step n.
    virtual wxString FillText(const zemCustomCalcCell& source, int step, bool vertical, bool forward) = 0;
    // Log Data block at the cursor (Ctrl+L).
    virtual void SetupLogDataBlock(zemCustomCalcGrid& grid) = 0;
    // Cut: a copy to the clipboard and a clear of contents and formatting,
    // which the next paste of it turns into a move.
    virtual bool CutSelection(zemCustomCalcGrid& grid) = 0;
};
