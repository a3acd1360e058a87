#pragma once

#include <cstdint>
#include <vector>

#include "customcalc/zemCustomCalcCell.h"

class zemCustomCalcSheet;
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

// Clears one cell that has a record. `removing` holds the blocks this
// command removes so far (kept by the caller across its cells); a cell of
// one of them is left alone, as its block is cleared as a whole.
void zemCustomCalcClearCell(zemCustomCalcSheet& sheet, zemCustomCalcCell& cell, int kind, zemCustomCalcUndoEntry& entry,
                            zemCustomCalcBlockList& removing, bool contents);
