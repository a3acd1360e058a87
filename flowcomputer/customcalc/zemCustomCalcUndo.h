#pragma once

#include "customcalc/zemCustomCalcEdits.h"

struct zemCustomCalcUndoEntry;

// Undo puts back the cells an entry recorded before its command and the
// blocks' old anchors and deleted marks; redo writes the cells after and the
// new block states again. Entries joined by the chained flag go as one step,
// and in emulation mode the sheet is checked again afterwards. Both do
// nothing (and give false) at their end of the history.
bool Undo(const zemCustomCalcEditTarget& target);
bool Redo(const zemCustomCalcEditTarget& target);
