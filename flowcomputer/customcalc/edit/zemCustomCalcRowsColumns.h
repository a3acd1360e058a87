#pragma once

#include "customcalc/edit/zemCustomCalcEdits.h"

// "Insert Row..."/"Insert Column..." and "Delete Row..."/"Delete
// Column..." at the label last right-clicked: a row (column -1) works on
// rows, a column (row -1) on columns. The count comes from the host's
// question; cells beyond the line move, and with them the blocks that lie
// wholly beyond it, while blocks across the line stay. References follow
// the moved cells, and the whole command is one undo entry. A count that is
// no whole number, is below 1, or would push a cell past row or column 999
// is refused before anything changes. Returns whether the sheet changed.
bool InsertRowsOrColumns(const zemCustomCalcEditTarget& target, int clickedRow, int clickedColumn);
// A deletion that would shift cells into a block across the deleted lines
// asks first; Yes deletes such blocks.
bool DeleteRowsOrColumns(const zemCustomCalcEditTarget& target, int clickedRow, int clickedColumn);
