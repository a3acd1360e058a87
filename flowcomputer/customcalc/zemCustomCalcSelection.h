#pragma once

#include <utility>
#include <vector>

#include "customcalc/zemCustomCalcCell.h"

// What the grid has selected, as its lists give it: the copy and clear
// commands visit it, the cell name box shows it. The grid builds it.
struct zemCustomCalcSelection
{
    std::vector<std::pair<int, int>> cells; // row, column
    std::vector<zemCustomCalcRange> blocks; // top-left to bottom-right
    std::vector<int> columns;               // whole columns
    std::vector<int> rows;                  // whole rows
    // -1 where the grid has no cursor (the commands are given 0).
    int cursorRow = 0;
    int cursorColumn = 0;
    // The grid's size, which whole rows and columns run over.
    int gridRows = 100;
    int gridColumns = 26;

    bool IsEmpty() const { return cells.empty() && blocks.empty() && columns.empty() && rows.empty(); }
};
