#pragma once

// A sheet made ready for its program as the script compile thread makes it:
// every used cell validated, compiled and its statement made, then the
// references checked (after the statements, so a cell naming a blank cell
// stays in the program).
#include <vector>

#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcSheet.h"

inline std::vector<zemCustomCalcCell*> zemUsedCells(zemCustomCalcSheet& sheet)
{
    std::vector<zemCustomCalcCell*> cells;
    for (size_t i = 0; i < sheet.GetUsedCount(); ++i)
        cells.push_back(&sheet.GetUsedCell(i));
    return cells;
}

// True when every cell passed and its references are sound.
inline bool zemCompileSheet(zemCustomCalcSheet& sheet, zemCustomCalcTestMode& testMode)
{
    const std::vector<zemCustomCalcCell*> cells = zemUsedCells(sheet);
    const bool valid = testMode.ValidateCells(cells);
    testMode.CompileAllCells();
    testMode.RegenerateCellCode();
    return testMode.CheckCellReferences(cells) && valid;
}
