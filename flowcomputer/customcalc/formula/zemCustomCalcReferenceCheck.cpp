/*
 * Compares the blocks stored for each sheet with the log setups and buffers that exist, matched by
 * name, and settles those that no longer fit. A misfit first gets its sheet loaded and its area
 * selected, because clearing and placing act on that selection; then it is deleted, replaced or
 * set up again through the host. The sheet state carries over from one block to the next, so a
 * sheet is switched to at most once and its undo history is cleared at most once, after its last
 * block. Blocks that fit cause no switch and no report.
 */
#include "customcalc/formula/zemCustomCalcReferenceCheck.h"

#include <algorithm>

#include "common/zemCommon.h"
#include "customcalc/sheet/rules/zemCustomCalcBlockDialogRules.h"
#include "customcalc/zemCustomCalcSheetQuestions.h"

namespace
{
// Rows and columns count from zero, so the last valid index is one below the sheet's size.
constexpr int64_t LAST_ROW = zemCustomCalcCell::SHEET_ROWS - 1;
constexpr int64_t LAST_COLUMN = zemCustomCalcCell::SHEET_COLUMNS - 1;

// Turns an anchor and an extent into inclusive bounds, working in 64 bits so that huge counts
// cannot wrap. An extent of zero counts as one cell. Anchor row 10 with 5 rows gives last row 14
// and far row 15.
zemCustomCalcRange Area(uint32_t anchorRow, uint32_t anchorColumn, const zemCustomCalcBlockExtent& extent, int* farRow,
                        int* farColumn)
{
    // Counts from a file can reach past the sheet; the area stops at its edge.
    const int64_t lastRow =
        std::min<int64_t>(int64_t(anchorRow) + int64_t(std::max<uint64_t>(extent.rows, 1)) - 1, LAST_ROW);
    const int64_t lastColumn =
        std::min<int64_t>(int64_t(anchorColumn) + int64_t(std::max<uint64_t>(extent.columns, 1)) - 1, LAST_COLUMN);
    // A block that ends on the sheet's last row has no row past it, so the far row is then the
    // last row itself.
    if (farRow)
        *farRow = int(std::min<int64_t>(lastRow + 1, LAST_ROW));
    if (farColumn)
        *farColumn = int(std::min<int64_t>(lastColumn + 1, LAST_COLUMN));
    // An anchor beyond the edge is pulled back too; the last row is then also the edge, so the
    // range stays at least one cell and is not inverted.
    return {int32_t(std::min<int64_t>(anchorRow, LAST_ROW)), int32_t(std::min<int64_t>(anchorColumn, LAST_COLUMN)),
            int32_t(lastRow), int32_t(lastColumn)};
}

// The grid's live block standing for a stored record: same name and anchor.
template <class Block> int FindLiveBlock(const std::vector<Block>& blocks, const Block& record)
{
    // Deleted entries are skipped because one may still carry the name and anchor of the block
    // that took its place. The first match wins, and -1 means the grid has none.
    for (size_t i = 0; i < blocks.size(); ++i)
        if (!blocks[i].deleted && blocks[i].name == record.name && blocks[i].anchorRow == record.anchorRow &&
            blocks[i].anchorColumn == record.anchorColumn)
            return int(i);
    return -1;
}
} // namespace

bool zemCustomCalcReferenceCheck::IsLogBlockModified(const zemCustomCalcLogBlock& block,
                                                     const zemCustomCalcLogSetupInfo& log)
{
    // A log that keeps more records than the block shows still fits; one that keeps fewer does
    // not.
    if (block.recordCount > log.records)
        return true;
    // The ids are zero-based positions in the log's list: with an idCount of 4, ids 0 to 3 pass
    // and 4 counts as modified.
    return std::any_of(block.ids.begin(), block.ids.end(), [&](uint16_t id) { return id >= log.idCount; });
}

bool zemCustomCalcReferenceCheck::IsRWBufBlockModified(const zemCustomCalcRWBufBlock& block,
                                                       const zemCustomCalcBufferInfo& buffer)
{
    // The sum is taken in 64 bits so that it cannot wrap. For a buffer of 10 rows, first row 5
    // with 5 rows just fits; with 6 rows it does not.
    if (uint64_t(block.firstRow) + block.rowCount > buffer.rows)
        return true;
    return std::any_of(block.columnList.begin(), block.columnList.end(),
                       [&](uint16_t c) { return c >= buffer.columns; });
}

zemCustomCalcRange zemCustomCalcReferenceCheck::GetLogBlockArea(const zemCustomCalcLogBlock& block, int* farRow,
                                                                int* farColumn)
{
    return Area(block.anchorRow, block.anchorColumn, {block.rows, block.columns}, farRow, farColumn);
}

zemCustomCalcRange zemCustomCalcReferenceCheck::GetRWBufBlockArea(const zemCustomCalcRWBufBlock& block, int* farRow,
                                                                  int* farColumn)
{
    // The block as it was laid out: with all rows its row count was the buffer's.
    return Area(block.anchorRow, block.anchorColumn, zemCustomCalcRWBlockRules::GetExtent(block, block.rowCount),
                farRow, farColumn);
}

zemCustomCalcLogBlock zemCustomCalcReferenceCheck::MakeReplacementLogBlock(const zemCustomCalcLogBlock& old,
                                                                           const wxString& logName)
{
    // Place and size come from the old block, but its ids do not: they were positions in the list
    // of a log that is gone.
    zemCustomCalcLogBlock block;
    block.rows = old.rows;
    block.columns = old.columns;
    block.anchorRow = old.anchorRow;
    block.anchorColumn = old.anchorColumn;
    block.name = logName;
    block.recordCount = zemCustomCalcLogBlockRules::DEFAULT_RECORDS;
    return block;
}

zemCustomCalcLogBlock zemCustomCalcReferenceCheck::MakeRepairedLogBlock(const zemCustomCalcLogBlock& working,
                                                                        const zemCustomCalcLogSetupInfo& log)
{
    zemCustomCalcLogBlock block = working;
    block.deleted = 0;
    // With ids 0, 2 and 5 against a log of 4 ids, 5 is dropped; the two left give 3 columns, or 4
    // with the identifier column.
    block.ids.erase(std::remove_if(block.ids.begin(), block.ids.end(), [&](uint16_t id) { return id >= log.idCount; }),
                    block.ids.end());
    // The identifier column keeps its place beside the ids that remain.
    block.columns = uint32_t(block.ids.size()) + 1 + (block.addIdentifierColumn ? 1 : 0);
    return block;
}

zemCustomCalcRWBufBlock zemCustomCalcReferenceCheck::MakeDefaultRWBufBlock(const zemCustomCalcBufferInfo& buffer,
                                                                           uint16_t anchorRow, uint16_t anchorColumn)
{
    zemCustomCalcRWBufBlock block;
    block.bufferNumber = buffer.number;
    block.name = buffer.name;
    block.anchorRow = anchorRow;
    block.anchorColumn = anchorColumn;
    block.firstRow = 0;
    block.rowCount = buffer.rows;
    // Column numbers are stored in 16 bits, so the loop stops after 0xFFFF; a larger value would
    // wrap to a column already listed.
    for (uint32_t c = 0; c < buffer.columns && c <= 0xFFFF; ++c)
        block.columnList.push_back(uint16_t(c));
    block.addAllRows = 1;
    block.rowIndexColumn = 1;
    block.columnIndexRow = 1;
    block.layout = zemCustomCalcRWBufBlock::LAYOUT_HORIZONTAL;
    return block;
}

zemCustomCalcRWBufBlock zemCustomCalcReferenceCheck::MakeRepairedRWBufBlock(const zemCustomCalcRWBufBlock& working,
                                                                            const zemCustomCalcBufferInfo& buffer)
{
    zemCustomCalcRWBufBlock block = working;
    block.deleted = 0;
    // The dialog finds its buffer by number; the name is what still matches.
    block.bufferNumber = buffer.number;
    block.columnList.erase(std::remove_if(block.columnList.begin(), block.columnList.end(),
                                          [&](uint16_t c) { return c >= buffer.columns; }),
                           block.columnList.end());
    // The start moves to row 0 before the count is cut, which keeps as many rows as possible. In a
    // buffer of 10 rows, first row 8 with 5 rows becomes rows 0 to 4, while a count of 12 becomes
    // 10.
    if (uint64_t(block.firstRow) + block.rowCount > buffer.rows)
    {
        block.firstRow = 0;
        if (block.rowCount > buffer.rows)
            block.rowCount = buffer.rows;
    }
    return block;
}

wxString zemCustomCalcReferenceCheck::GetLogModifiedMessage(const wxString& name)
{
    // The text is translated with its placeholder still in it, so the lookup does not depend on
    // the name.
    return wxString::Format(
        zemTranslate("Log data reference \"%s\" has been modified. The Log data reference must be reconfigured."),
        name);
}

wxString zemCustomCalcReferenceCheck::GetRWBufModifiedMessage(const wxString& name)
{
    return wxString::Format(
        zemTranslate("RW Buffer reference \"%s\" has been modified. The RW Buffer reference must be reconfigured."),
        name);
}

std::vector<zemCustomCalcReferenceCheck::Report> zemCustomCalcReferenceCheck::Run(
    zemCustomCalcReferenceCheckHost& host, zemCustomCalcSheetQuestions& questions,
    const std::vector<zemCustomCalcLogSetupInfo>& logs, const std::vector<zemCustomCalcBufferInfo>& buffers)
{
    // These point at the caller's objects, which must outlive the run.
    m_host = &host;
    m_questions = &questions;
    m_logs = &logs;
    m_buffers = &buffers;
    m_reports.clear();
    const int sheets = host.GetSheetCount();
    for (int sheet = 0; sheet < sheets; ++sheet)
    {
        // Fresh for each sheet, so a refused switch on one sheet does not keep the next from being
        // tried.
        SheetState state;
        state.sheet = sheet;
        std::vector<zemCustomCalcLogBlock> logBlocks;
        std::vector<zemCustomCalcRWBufBlock> rwBufBlocks;
        // The lists are local to this pass, so placing or clearing blocks in the grid does not
        // shift the indexes being walked and reported.
        host.GetStoredBlocks(sheet, logBlocks, rwBufBlocks);
        for (size_t i = 0; i < logBlocks.size(); ++i)
            if (!logBlocks[i].deleted)
                CheckLogBlock(state, int(i), logBlocks[i]);
        for (size_t i = 0; i < rwBufBlocks.size(); ++i)
            if (!rwBufBlocks[i].deleted)
                CheckRWBufBlock(state, int(i), rwBufBlocks[i]);
        // Waits until the sheet's blocks are all handled, and is skipped when each of them was
        // kept.
        if (state.repaired)
            host.ClearUndoHistory();
    }
    m_host = nullptr;
    m_questions = nullptr;
    return m_reports;
}

bool zemCustomCalcReferenceCheck::ShowBlock(SheetState& state, const zemCustomCalcRange& area, int farRow,
                                            int farColumn)
{
    // The flag is set before the call, so a refusal is remembered too: the sheet's remaining
    // misfits are reported as kept without another attempt.
    if (!state.switched)
    {
        state.switched = true;
        state.shown = m_host->ShowSheet(state.sheet);
    }
    if (!state.shown)
        return false;
    m_host->ShowArea(area, farRow, farColumn);
    return true;
}

// The index is the block's place in the stored list, which can differ from its place in the grid's
// list.
void zemCustomCalcReferenceCheck::Note(const SheetState& state, bool rwBuffer, int index, Outcome outcome)
{
    m_reports.push_back({state.sheet, rwBuffer, index, outcome});
}

void zemCustomCalcReferenceCheck::CheckLogBlock(SheetState& state, int index, const zemCustomCalcLogBlock& record)
{
    // If several logs share the name, the first in the list decides.
    const auto found = std::find_if(m_logs->begin(), m_logs->end(),
                                    [&](const zemCustomCalcLogSetupInfo& log) { return log.name == record.name; });
    if (found != m_logs->end() && !IsLogBlockModified(record, *found))
        return;
    int farRow = 0, farColumn = 0;
    const zemCustomCalcRange area = GetLogBlockArea(record, &farRow, &farColumn);
    if (!ShowBlock(state, area, farRow, farColumn))
    {
        Note(state, false, index, KEPT);
        return;
    }
    // Looked up after the sheet is shown, because the grid's list belongs to whichever sheet is
    // loaded.
    const int live = FindLiveBlock(m_host->GetLogBlocks(), record);
    if (found == m_logs->end())
    {
        m_host->RemoveEmulatedLogs(record.name);
        const int answer = m_questions->AskMissingLog(record.name);
        // The answer is a one-based choice: with 3 logs, 2 picks index 1, while 0, a negative
        // value or 4 deletes the block. The sign is tested first because a negative value cast to
        // size_t would become huge.
        if (answer <= 0 || size_t(answer) > m_logs->size())
        {
            // Clears the area that ShowBlock selected; the block goes with it.
            m_host->ClearSelection();
            state.repaired = true;
            Note(state, false, index, DELETED);
            return;
        }
        zemCustomCalcLogBlock replacement = MakeReplacementLogBlock(record, (*m_logs)[size_t(answer) - 1].name);
        const bool placed = m_host->PlaceLogBlock(replacement, live);
        // Accumulates, so a cancelled dialog does not undo the mark left by an earlier block.
        state.repaired |= placed;
        Note(state, false, index, placed ? REPLACED : KEPT);
        return;
    }
    // The grid's version is preferred over the stored record. It is copied because placing the
    // block may change the list it comes from.
    const zemCustomCalcLogBlock working = live >= 0 ? m_host->GetLogBlocks()[size_t(live)] : record;
    m_host->ShowMessage(GetLogModifiedMessage(working.name));
    m_host->RemoveEmulatedLogs(record.name);
    zemCustomCalcLogBlock repaired = MakeRepairedLogBlock(working, *found);
    const bool placed = m_host->PlaceLogBlock(repaired, live);
    state.repaired |= placed;
    Note(state, false, index, placed ? REPAIRED : KEPT);
}

void zemCustomCalcReferenceCheck::CheckRWBufBlock(SheetState& state, int index, const zemCustomCalcRWBufBlock& record)
{
    // Matching is by name; the buffer number plays no part here.
    const auto found = std::find_if(m_buffers->begin(), m_buffers->end(),
                                    [&](const zemCustomCalcBufferInfo& b) { return b.name == record.name; });
    if (found != m_buffers->end() && !IsRWBufBlockModified(record, *found))
        return;
    int farRow = 0, farColumn = 0;
    const zemCustomCalcRange area = GetRWBufBlockArea(record, &farRow, &farColumn);
    if (!ShowBlock(state, area, farRow, farColumn))
    {
        Note(state, true, index, KEPT);
        return;
    }
    const int live = FindLiveBlock(m_host->GetRWBufBlocks(), record);
    if (found == m_buffers->end())
    {
        m_host->RemoveEmulatedBuffers(record.name);
        // Without any buffer there is nothing to offer, so the block is deleted whatever the
        // answer.
        const bool canReplace = !m_buffers->empty();
        const int answer = m_questions->AskMissingBuffer(record.name, canReplace);
        if (answer != 1 || !canReplace)
        {
            m_host->ClearSelection();
            state.repaired = true;
            Note(state, true, index, DELETED);
            return;
        }
        // The first buffer of the setup is taken, with no choice among several. The anchor comes
        // from the area, not the record, so it lies on the sheet.
        zemCustomCalcRWBufBlock replacement =
            MakeDefaultRWBufBlock(m_buffers->front(), uint16_t(area.firstRow), uint16_t(area.firstColumn));
        const bool placed = m_host->PlaceRWBufBlock(replacement, live);
        state.repaired |= placed;
        Note(state, true, index, placed ? REPLACED : KEPT);
        return;
    }
    // A copy for the same reason as with logs: the grid's list may change while the block is
    // placed.
    const zemCustomCalcRWBufBlock working = live >= 0 ? m_host->GetRWBufBlocks()[size_t(live)] : record;
    m_host->ShowMessage(GetRWBufModifiedMessage(working.name));
    m_host->RemoveEmulatedBuffers(record.name);
    zemCustomCalcRWBufBlock repaired = MakeRepairedRWBufBlock(working, *found);
    const bool placed = m_host->PlaceRWBufBlock(repaired, live);
    // A cancelled placement reports the block as kept and does not by itself cause the undo
    // history to be cleared.
    state.repaired |= placed;
    Note(state, true, index, placed ? REPAIRED : KEPT);
}
