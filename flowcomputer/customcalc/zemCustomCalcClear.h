#pragma once

#include <cstdint>
#include <vector>

#include "customcalc/zemCustomCalcCell.h"

class zemCustomCalcSheet;
class zemCustomCalcSheetView;
class zemCustomCalcTestMode;
struct zemCustomCalcBlockList;

// Clearing cells of a sheet. Access cells never go one by one: clearing the
// contents of one removes its whole block. Every change goes into the undo
// entry the caller builds, as the cell before and the cell after.
enum zemCustomCalcClearKind : int
{
    zemCC_CLEAR_CONTENTS = 1,
    zemCC_CLEAR_FORMAT = 2,
    zemCC_CLEAR_ALL = 3,
};

// Back to the default cell at the same position.
void zemCustomCalcResetCell(zemCustomCalcCell& cell);

// Clears one cell that has a record. `removing` holds the blocks this
// command removes so far (kept by the caller across its cells); a cell of
// one of them is left alone, as its block is cleared as a whole.
void zemCustomCalcClearCell(zemCustomCalcSheet& sheet, zemCustomCalcCell& cell, int kind,
                            zemCustomCalcUndoEntry& entry, zemCustomCalcBlockList& removing, bool contents);

// Resets every cell of the blocks' areas, except positions the entry has
// already written. The callers set the deleted marks.
void zemCustomCalcClearLogBlockCells(zemCustomCalcSheet& sheet, const std::vector<uint32_t>& blocks,
                                     zemCustomCalcUndoEntry& entry);
void zemCustomCalcClearRWBufferBlockCells(zemCustomCalcSheet& sheet, const std::vector<uint32_t>& blocks,
                                          zemCustomCalcUndoEntry& entry);

// The re-check after an editing command changed cells: in emulation mode
// the cell errors are cleared, all used cells validated, reference-checked
// and compiled, and the sheet runs once; otherwise only the view's visible
// cells are redrawn. With a view its own clearing of the error list
// replaces the test mode's. Returns whether it ran.
bool zemCustomCalcRecheckSheet(zemCustomCalcSheet& sheet, zemCustomCalcTestMode* testMode,
                               zemCustomCalcSheetView* view = nullptr);
