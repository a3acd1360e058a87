/*
 * Replays the sheet's recorded history in either direction and records block changes for it. Undo
 * and Redo walk the sheet's undo position, which is the index of the last entry still applied, or
 * -1 when none is. Replay writes one entry's cells, sizes and block states, while one cell-writes
 * object gathers the whole chain so that AfterReplay can finish the checks and drawing once. On
 * the recording side, zemCustomCalcBlockStates must be constructed before a command changes blocks
 * and asked for the differences afterwards; ApplyBlockChanges later replays those differences.
 */
#include "customcalc/edit/zemCustomCalcUndo.h"

#include <algorithm>
#include <climits>

#include "common/zemCommon.h"
#include "customcalc/edit/zemCustomCalcClear.h"
#include "customcalc/zemCustomCalcCell.h"
#include "customcalc/zemCustomCalcCellWrites.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "customcalc/zemCustomCalcSheetView.h"

namespace
{
// The block an access cell names, null for other cells or a bad index.
uint8_t* DeletedMarkOf(zemCustomCalcSheet& sheet, const zemCustomCalcCell& cell)
{
    // The pointer leads into the sheet's block list, so it is to be used at once, before the list
    // can grow.
    if (cell.kind == zemCustomCalcCell::KIND_LOG_DATA && cell.blockIndex < sheet.LogBlocks().size())
        return &sheet.LogBlocks()[cell.blockIndex].deleted;
    if (cell.kind == zemCustomCalcCell::KIND_RW_BUFFER && cell.blockIndex < sheet.RWBufBlocks().size())
        return &sheet.RWBufBlocks()[cell.blockIndex].deleted;
    return nullptr;
}

// Cells that belong to no block may also compare as different here; that does no harm, since
// DeletedMarkOf gives null for them.
bool SameBlock(const zemCustomCalcCell& a, const zemCustomCalcCell& b)
{
    return a.kind == b.kind && a.blockIndex == b.blockIndex;
}

// Writes a recorded cell at its position. An access cell of another block
// that stands there is overwritten, so its block is deleted.
void RestoreCell(zemCustomCalcSheet& sheet, const zemCustomCalcCell& recorded)
{
    zemCustomCalcCell* existing = sheet.GetCell(recorded.row, recorded.column);
    if (!existing)
    {
        // The recorded copy carries the flag from the time it was taken, but a cell newly put on
        // the sheet has no place in the compiled list yet. If the sheet refuses the cell, nothing
        // is written.
        if (sheet.PutCell(recorded))
            sheet.GetCell(recorded.row, recorded.column)->inCompiledList = false;
        return;
    }
    if (!SameBlock(*existing, recorded))
        if (uint8_t* mark = DeletedMarkOf(sheet, *existing))
            *mark = 1;
    // These two fields tie the live cell to the compiled list as it is now. They are kept across
    // Assign so that values from the time of recording cannot replace them.
    const uint32_t compiledIndex = existing->compiledIndex;
    const bool inList = existing->inCompiledList;
    existing->Assign(recorded);
    existing->compiledIndex = compiledIndex;
    existing->inCompiledList = inList;
}

void EmptyPosition(zemCustomCalcSheet& sheet, const zemCustomCalcCell& recorded)
{
    if (zemCustomCalcCell* cell = sheet.GetCell(recorded.row, recorded.column))
    {
        // The cell stays on the sheet without content, and its position is set again so that it
        // still names the place it stands at. A position without a cell is left alone.
        cell->Clear();
        cell->row = recorded.row;
        cell->column = recorded.column;
    }
}

// Sets each recorded block to its old state on undo and its new one on redo. Blocks are found by
// index and never removed here: undoing a command that appended a block only marks it deleted, so
// the indexes in other entries stay valid.
void ApplyBlockChanges(zemCustomCalcSheet& sheet, const zemCustomCalcUndoEntry& entry, bool undo)
{
    for (const zemCustomCalcBlockChange& change : entry.blocks)
    {
        const uint16_t row = undo ? change.oldRow : change.newRow;
        const uint16_t column = undo ? change.oldColumn : change.newColumn;
        const uint8_t deleted = undo ? change.oldDeleted : change.newDeleted;
        if (change.type == zemCustomCalcBlockChange::LOG_DATA && change.index < sheet.LogBlocks().size())
        {
            zemCustomCalcLogBlock& block = sheet.LogBlocks()[change.index];
            block.anchorRow = row;
            block.anchorColumn = column;
            block.deleted = deleted;
        }
        else if (change.type == zemCustomCalcBlockChange::RW_BUFFER && change.index < sheet.RWBufBlocks().size())
        {
            zemCustomCalcRWBufBlock& block = sheet.RWBufBlocks()[change.index];
            block.anchorRow = row;
            block.anchorColumn = column;
            block.deleted = deleted;
        }
    }
}

// A size entry borrows a cell record: for a width, column names the column and row holds the
// width; for a height the two swap roles. A width entry whose record has column 3 and row 80 sets
// column 3 to 80. Only the first record is read.
void SetSize(const zemCustomCalcEditTarget& target, const zemCustomCalcUndoEntry& entry, bool undo)
{
    const std::vector<zemCustomCalcCell>& list = undo ? entry.before : entry.after;
    if (list.empty())
        return;
    const zemCustomCalcCell& record = list.front();
    if (entry.kind == zemCustomCalcUndoEntry::KIND_COLUMN_WIDTH && record.column < zemCustomCalcSheet::COLUMNS)
    {
        target.sheet->ColumnWidths()[record.column] = record.row;
        target.View().SetColumnWidth(record.column, record.row);
    }
    else if (entry.kind == zemCustomCalcUndoEntry::KIND_ROW_HEIGHT && record.row < zemCustomCalcSheet::ROWS)
    {
        target.sheet->RowHeights()[record.row] = record.column;
        target.View().SetRowHeight(record.row, record.column);
    }
}

// One entry, undone or redone; returns whether cells were written.
// `previous` is the entry before it in the history.
bool Replay(const zemCustomCalcEditTarget& target, const zemCustomCalcUndoEntry& entry,
            const zemCustomCalcUndoEntry* previous, bool undo, bool chained, zemCustomCalcCellWrites& writes)
{
    zemCustomCalcSheet& sheet = *target.sheet;
    zemCustomCalcSheetView& view = target.View();
    if (entry.kind == zemCustomCalcUndoEntry::KIND_COLUMN_WIDTH ||
        entry.kind == zemCustomCalcUndoEntry::KIND_ROW_HEIGHT)
    {
        SetSize(target, entry, undo);
        view.RedrawVisibleCells();
        return false;
    }
    const std::vector<zemCustomCalcCell>& restore = undo ? entry.before : entry.after;
    // Emptying has to come before restoring because the two lists can overlap. If before covers
    // rows 5 and 6 and after covers 6 and 7, undo empties 6 and 7, then writes 5 and 6; the other
    // way round, row 6 would end up empty.
    const std::vector<zemCustomCalcCell>& vacate = undo ? entry.after : entry.before;
    // Moved cells leave their other places empty.
    if (entry.kind == zemCustomCalcUndoEntry::KIND_ROWS_OR_COLUMNS)
        for (const zemCustomCalcCell& cell : vacate)
            EmptyPosition(sheet, cell);
    for (const zemCustomCalcCell& cell : restore)
    {
        // A restored access cell brings its block back to life, even when the entry lists no
        // change for that block.
        if (uint8_t* mark = DeletedMarkOf(sheet, cell))
            *mark = 0;
        RestoreCell(sheet, cell);
        if (chained)
            view.RedrawCell(cell.row, cell.column);
        else
            view.AddToSelection(cell.row, cell.column);
    }
    // Runs after the cells so that the recorded states have the last word over the deleted marks
    // set in the loop above and in RestoreCell.
    ApplyBlockChanges(sheet, entry, undo);
    writes.Stage(entry);
    writes.Follow(entry, undo, previous);
    if (entry.kind == zemCustomCalcUndoEntry::KIND_REWRITTEN && !entry.before.empty())
    {
        view.SetCursorCell(entry.before.front().row, entry.before.front().column);
        view.UpdateEditBox();
    }
    return !restore.empty();
}

void AfterReplay(const zemCustomCalcEditTarget& target, bool restored, bool rowsOrColumns,
                 zemCustomCalcCellWrites& writes)
{
    zemCustomCalcSheetView& view = target.View();
    // A step that only changed sizes wrote no cells and so needs no new check.
    const bool recheck = restored && target.sheet->IsEmulationMode() && target.testMode;
    if (recheck)
    {
        // Six steps a cell: validation, references, compiling and the run.
        view.BeginProgress(int(std::min<size_t>(6 * target.sheet->GetUsedCount(), INT32_MAX)));
        view.SetProgressText(zemTranslate("Validating Cells..."));
        view.SyncBlocks();
    }
    // Cells moved back or again by rows or columns are checked where they
    // stand, as the command checked them.
    if (restored && rowsOrColumns && target.testMode && !target.sheet->IsEmulationMode())
    {
        target.testMode->ValidateCells(target.sheet->UsedCells());
        zemCustomCalcCheckReferencesWhereTheyStand(*target.sheet, *target.testMode);
    }
    writes.Finish(rowsOrColumns ? zemCustomCalcCellWrites::Check::Moved : zemCustomCalcCellWrites::Check::Sheet);
    if (recheck)
        view.EndProgress();
    else if (rowsOrColumns)
        view.RedrawVisibleCells();
}
// Compares blocks with their earlier states by index, which holds only while a command appends
// blocks and neither removes nor reorders them.
template <class Block>
void AddBlockChanges(const std::vector<Block>& blocks, uint8_t type,
                     const std::vector<zemCustomCalcBlockStates::State>& before, zemCustomCalcUndoEntry& entry)
{
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        const Block& block = blocks[i];
        zemCustomCalcBlockChange change;
        change.type = type;
        change.index = uint32_t(i);
        change.newRow = block.anchorRow;
        change.newColumn = block.anchorColumn;
        change.newDeleted = block.deleted;
        if (i < before.size())
        {
            change.oldRow = before[i].row;
            change.oldColumn = before[i].column;
            change.oldDeleted = before[i].deleted;
        }
        else
        {
            // With two states taken and three blocks now, index 2 is new: its old anchor equals
            // the new one and it counts as deleted before, so it is recorded unless it is deleted
            // now as well.
            change.oldRow = change.newRow;
            change.oldColumn = change.newColumn;
            change.oldDeleted = 1;
        }
        if (change.oldRow != change.newRow || change.oldColumn != change.newColumn ||
            change.oldDeleted != change.newDeleted)
            entry.blocks.push_back(change);
    }
}
} // namespace

zemCustomCalcBlockStates::zemCustomCalcBlockStates(zemCustomCalcSheet& sheet)
{
    for (const zemCustomCalcLogBlock& b : sheet.LogBlocks())
        m_log.push_back({b.anchorRow, b.anchorColumn, b.deleted});
    for (const zemCustomCalcRWBufBlock& b : sheet.RWBufBlocks())
        m_rwBuf.push_back({b.anchorRow, b.anchorColumn, b.deleted});
}

void zemCustomCalcBlockStates::AddChanges(zemCustomCalcSheet& sheet, zemCustomCalcUndoEntry& entry) const
{
    AddBlockChanges(sheet.LogBlocks(), zemCustomCalcBlockChange::LOG_DATA, m_log, entry);
    AddBlockChanges(sheet.RWBufBlocks(), zemCustomCalcBlockChange::RW_BUFFER, m_rwBuf, entry);
}

bool Undo(const zemCustomCalcEditTarget& target)
{
    zemCustomCalcSheet* sheet = target.sheet;
    if (!sheet || sheet->GetUndoPosition() < 0)
        return false;
    target.View().ClearSelection();
    zemCustomCalcCellWrites writes(*sheet, target.testMode, &target.View());
    bool restored = false, rowsOrColumns = false;
    while (sheet->GetUndoPosition() >= 0)
    {
        const int position = sheet->GetUndoPosition();
        const auto& entries = sheet->GetUndoEntries();
        // The flag sits on the earlier entry and joins it to the next. With only entry 1 of 0 to 2
        // chained, undo from position 2 replays 2 and then 1, and stops there.
        const bool chained = position > 0 && entries[size_t(position) - 1].chained;
        const zemCustomCalcUndoEntry& entry = entries[size_t(position)];
        rowsOrColumns |= entry.kind == zemCustomCalcUndoEntry::KIND_ROWS_OR_COLUMNS;
        restored |=
            Replay(target, entry, position > 0 ? &entries[size_t(position) - 1] : nullptr, true, chained, writes);
        sheet->SetUndoPosition(position - 1);
        if (!chained)
            break;
    }
    AfterReplay(target, restored, rowsOrColumns, writes);
    return true;
}

bool Redo(const zemCustomCalcEditTarget& target)
{
    zemCustomCalcSheet* sheet = target.sheet;
    if (!sheet || sheet->GetUndoPosition() + 1 >= int(sheet->GetUndoEntries().size()))
        return false;
    // Replay adds the cells it writes to the selection, so the old one has to go first.
    target.View().ClearSelection();
    zemCustomCalcCellWrites writes(*sheet, target.testMode, &target.View());
    bool restored = false, rowsOrColumns = false;
    while (sheet->GetUndoPosition() + 1 < int(sheet->GetUndoEntries().size()))
    {
        const int position = sheet->GetUndoPosition() + 1;
        const zemCustomCalcUndoEntry& entry = sheet->GetUndoEntries()[size_t(position)];
        rowsOrColumns |= entry.kind == zemCustomCalcUndoEntry::KIND_ROWS_OR_COLUMNS;
        // Passing false for chained selects the cells of every entry redone, whereas undo selects
        // only those of the last entry it replays.
        restored |= Replay(target, entry, position > 0 ? &sheet->GetUndoEntries()[size_t(position) - 1] : nullptr,
                           false, false, writes);
        sheet->SetUndoPosition(position);
        // Here the entry's own flag decides: with entry 1 chained, redo from position 0 replays 1
        // and then 2.
        if (!entry.chained)
            break;
    }
    AfterReplay(target, restored, rowsOrColumns, writes);
    return true;
}
