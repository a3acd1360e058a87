/*
 * Clears one cell, or the whole block it belongs to, and records each changed cell before and
 * after in an undo entry. The entry function skips cells inside blocks already being removed, then
 * chooses between a block's area and the single cell; both ways end in one helper that applies the
 * clear kind. A caller must pass the same removal list for all cells of one command, or cells of a
 * block could be cleared and recorded twice.
 */
#include "customcalc/edit/zemCustomCalcClear.h"

#include <algorithm>

#include "customcalc/zemCustomCalcBlocks.h"
#include "customcalc/zemCustomCalcSheet.h"

namespace
{
// Indexes past the end of the sheet's lists are passed over, so an outdated index in the list
// never reaches the vectors.
bool InListedArea(zemCustomCalcSheet& sheetRef, const zemCustomCalcBlockList& listed, int row, int column)
{
    for (uint32_t i : listed.logBlocks)
        if (i < sheetRef.LogBlocks().size() &&
            zemCustomCalcBlockArea::Of(sheetRef.LogBlocks()[i]).Contains(row, column))
            return true;
    for (uint32_t i : listed.rwBufBlocks)
        if (i < sheetRef.RWBufBlocks().size() &&
            zemCustomCalcBlockArea::Of(sheetRef.RWBufBlocks()[i]).Contains(row, column))
            return true;
    return false;
}

void ClearByKind(zemCustomCalcCell& cell, int kind, bool ofBlock, zemCustomCalcUndoEntry& entry)
{
    entry.before.push_back(cell);
    switch (kind)
    {
    case zemCC_CLEAR_CONTENTS:
        // A block's cell is reset completely, while a plain cell loses its text, status and
        // references but keeps its format.
        if (ofBlock)
            zemCustomCalcResetCell(cell);
        else
        {
            cell.text.clear();
            cell.kind = zemCustomCalcCell::KIND_TEXT;
            cell.status = 0;
            cell.ClearReferences();
            cell.usesCellVal = false;
        }
        break;
    case zemCC_CLEAR_FORMAT: {
        // The reset wipes more than the format, so text, kind and block index are put back
        // afterwards. An access cell thus stays attached to its block.
        const wxString text = cell.text;
        const uint32_t cellKind = cell.kind;
        const uint32_t blockIndex = cell.blockIndex;
        zemCustomCalcResetCell(cell);
        cell.text = text;
        cell.kind = cellKind;
        cell.blockIndex = blockIndex;
        break;
    }
    default:
        zemCustomCalcResetCell(cell);
        break;
    }
    entry.after.push_back(cell);
}

// The cells of a whole block, column by column from the anchor column, each
// column from the anchor row down.
void ClearBlockArea(zemCustomCalcSheet& sheet, const zemCustomCalcBlockArea& area, int kind,
                    zemCustomCalcUndoEntry& entry)
{
    const zemCustomCalcRange r = area.OnSheet();
    for (int c = r.firstColumn; c <= r.lastColumn; ++c)
        for (int row = r.firstRow; row <= r.lastRow; ++row)
            if (zemCustomCalcCell* cell = sheet.GetCell(row, c))
                ClearByKind(*cell, kind, true, entry);
}
} // namespace

void zemCustomCalcClearCell(zemCustomCalcSheet& sheet, zemCustomCalcCell& cell, int kind, zemCustomCalcUndoEntry& entry,
                            zemCustomCalcBlockList& removing, bool contents)
{
    if (InListedArea(sheet, removing, cell.row, cell.column))
        return;
    // Without `contents` (a format clear) an access cell falls through to the last line and is
    // handled by itself.
    if (contents && cell.kind == zemCustomCalcCell::KIND_LOG_DATA && cell.blockIndex < sheet.LogBlocks().size())
    {
        const uint32_t index = cell.blockIndex;
        if (removing.HasLog(index))
            return;
        // Listed before the area is cleared, so later cells of this block in the same command stop
        // at the area test above.
        removing.logBlocks.push_back(index);
        zemCustomCalcLogBlock& block = sheet.LogBlocks()[index];
        block.deleted = 1;
        ClearBlockArea(sheet, zemCustomCalcBlockArea::Of(block), kind, entry);
        return;
    }
    if (contents && cell.kind == zemCustomCalcCell::KIND_RW_BUFFER && cell.blockIndex < sheet.RWBufBlocks().size())
    {
        const uint32_t index = cell.blockIndex;
        if (removing.HasRWBuf(index))
            return;
        removing.rwBufBlocks.push_back(index);
        zemCustomCalcRWBufBlock& block = sheet.RWBufBlocks()[index];
        block.deleted = 1;
        ClearBlockArea(sheet, zemCustomCalcBlockArea::Of(block), kind, entry);
        return;
    }
    ClearByKind(cell, kind, false, entry);
}
