#pragma once

#include "customcalc/zemCustomCalcCell.h"

class zemLogBlock;

// The two block configuration dialogs as the sheet's block commands see
// them. The sheet window implements it with the modal "Log Data Block
// Configuration" and "RW Buffer Block Configuration" dialogs (each made with
// the window as parent and the sheet and unit it shows); tests answer it.
//
// Both edit the record in place and return true when the user accepted it
// (OK). `index` is the block's position in its list on the sheet, -1 for a
// block not placed yet. Before accepting, the dialogs refuse a block that
// does not fit on the sheet, and the RW-buffer dialog one without columns
// and asks the overwrite confirmation itself.
class zemCustomCalcBlockDialogs
{
public:
    virtual ~zemCustomCalcBlockDialogs() = default;

    // `logSetup` is the 'LOGS' setup block named by the record.
    virtual bool EditLogBlock(const zemLogBlock& logSetup, zemCustomCalcLogBlock& block, int index) = 0;
    virtual bool EditRWBufBlock(zemCustomCalcRWBufBlock& block, int index) = 0;
};
