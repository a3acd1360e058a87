/*
 * Copies, cuts, clears, pastes, imports and exports cells of a calc sheet, keeping access cells
 * together with the log and buffer blocks they belong to. A copy fills a list of cells with
 * positions relative to its top left corner and can also put it on the clipboard; a paste or an
 * import refills that list and hands it to one common path. That path checks the targets first,
 * then attaches blocks, writes the cells, adjusts formulas after a move, and records one undo
 * entry before the final check. A cut is remembered with its undo entry, so that its paste can be
 * recognised as a move. The seam class at the end connects this logic to the block clearing
 * functions and the setup data.
 */
#include "customcalc/edit/zemCustomCalcClipboard.h"

#include <algorithm>
#include <utility>

#include "common/files/zemTextCodec.h"
#include "common/threads/zemMessageSeam.h"
#include "common/zemClipboardPort.h"
#include "common/zemCommon.h"
#include "customcalc/edit/zemCustomCalcClear.h"
#include "customcalc/edit/zemCustomCalcReferenceMove.h"
#include "customcalc/edit/zemCustomCalcUndo.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcBlocks.h"
#include "customcalc/zemCustomCalcCellWrites.h"
#include "customcalc/zemCustomCalcClipboardBuffer.h"
#include "customcalc/zemCustomCalcRecords.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "customcalc/zemCustomCalcSheetQuestions.h"
#include "customcalc/zemCustomCalcSheetView.h"
#include "customcalc/zemCustomCalcTsv.h"
#include "setup/zemBuffersBlock.h"
#include "setup/zemLogBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "unit/zemFlowComputer.h"

// Only the sheet is set here. The port, the seam and the view may be null, and the methods test
// them before each call on them.
zemCustomCalcClipboard::zemCustomCalcClipboard(zemCustomCalcSheet& sheet) : m_sheet(sheet) {}

wxString zemCustomCalcClipboard::OverwriteQuestion()
{
    return zemTranslate("This action will overwrite some Log Data/RW Buffer Access Cells.\nThe Log Data Setup these "
                        "cells belong to will be deleted in its entirety.\nAre you sure you want to continue?");
}

// Buffers and logs get separate paragraphs, each left out when its list is empty; with both empty
// the result is an empty string.
wxString zemCustomCalcClipboard::MissingSetupWarning(const std::vector<wxString>& buffers,
                                                     const std::vector<wxString>& logs)
{
    // The separator goes before every name but the first, so the names A, B and C give "A, B, C".
    auto join = [](const std::vector<wxString>& names) {
        wxString out;
        for (size_t i = 0; i < names.size(); ++i)
            out += (i ? ", " : "") + names[i];
        return out;
    };
    wxString text;
    if (!buffers.empty())
        text += zemTranslate("Warning: Failed to find matching RW Buffer setup data for :\r\n") + join(buffers) +
                zemTranslate("\r\n(These RW Buffer references will be inserted as text/number cells).\r\n\r\n");
    if (!logs.empty())
        text += zemTranslate("Warning: Failed to find matching Log setup data for :\r\n") + join(logs) +
                zemTranslate("\r\n(These Log references will be inserted as text/number cells).\r\n\r\n");
    return text;
}

wxString zemCustomCalcClipboard::TooFarMessage()
{
    return zemTranslate("The cells do not fit on the sheet here: they would pass its last row or column (1000).");
}

wxString zemCustomCalcClipboard::TooLargeMessage()
{
    // The limit is kept in bytes, so it is divided down to whole megabytes, and cast to unsigned
    // to match the %u in the format.
    return wxString::Format(zemTranslate("The file is too large to import: the sheet takes at most %u MB of tab "
                                         "separated text."),
                            unsigned(zemCustomCalcTsv::MAX_IMPORT_BYTES / (1024 * 1024)));
}

// Expands a selection to single (row, column) pairs; an empty selection means the cursor cell.
// Backward order reverses the list of cells and the list of blocks, but the inside of a block
// still runs row by row from its top left, and whole columns and rows come last either way.
// Overlapping parts give the same pair more than once, so callers must cope with repeats.
std::vector<std::pair<int, int>> zemCustomCalcClipboard::Positions(const zemCustomCalcSelection& s, bool forward) const
{
    std::vector<std::pair<int, int>> out;
    if (s.IsEmpty())
    {
        out.emplace_back(s.cursorRow, s.cursorColumn);
        return out;
    }
    auto addBlock = [&](const zemCustomCalcRange& b) {
        // A block may have been dragged in any direction, so its corners are sorted and then cut
        // to the sheet. Rows 7 to 3 become top 3 and bottom 7, and a first column of -1 becomes 0.
        const int top = std::max(0, std::min(b.firstRow, b.lastRow));
        const int bottom = std::min(zemCustomCalcCell::SHEET_ROWS - 1, std::max(b.firstRow, b.lastRow));
        const int left = std::max(0, std::min(b.firstColumn, b.lastColumn));
        const int right = std::min(zemCustomCalcCell::SHEET_COLUMNS - 1, std::max(b.firstColumn, b.lastColumn));
        for (int row = top; row <= bottom; ++row)
            for (int column = left; column <= right; ++column)
                out.emplace_back(row, column);
    };
    // Whole rows and columns reach only as far as the grid shows, and never past the sheet even if
    // the grid reports more.
    const int rows = std::clamp(s.gridRows, 0, int(zemCustomCalcCell::SHEET_ROWS));
    const int columns = std::clamp(s.gridColumns, 0, int(zemCustomCalcCell::SHEET_COLUMNS));
    if (forward)
    {
        out.insert(out.end(), s.cells.begin(), s.cells.end());
        for (const zemCustomCalcRange& b : s.blocks)
            addBlock(b);
    }
    else
    {
        out.insert(out.end(), s.cells.rbegin(), s.cells.rend());
        for (auto it = s.blocks.rbegin(); it != s.blocks.rend(); ++it)
            addBlock(*it);
    }
    for (int column : s.columns)
        for (int row = 0; row < rows; ++row)
            out.emplace_back(row, column);
    for (int row : s.rows)
        for (int column = 0; column < columns; ++column)
            out.emplace_back(row, column);
    return out;
}

// Starts a progress display only when none is shown, and notes in m_progressOwned that it did. If
// an outer command already shows one, only the text changes and the range passed here is not used.
void zemCustomCalcClipboard::ShowProgress(int range, const wxString& text)
{
    if (!m_view)
        return;
    if (!m_view->IsProgressShown())
    {
        m_view->BeginProgress(range);
        m_progressOwned = true;
    }
    m_view->SetProgressText(text);
}

// Ends the display only if ShowProgress started it, so the progress of an outer command stays up.
// It may be called on any way out, even when nothing was started.
void zemCustomCalcClipboard::EndProgress()
{
    if (m_view && m_progressOwned)
        m_view->EndProgress();
    m_progressOwned = false;
}

bool zemCustomCalcClipboard::CopySelection(const zemCustomCalcSelection& selection, bool toClipboard)
{
    std::vector<uint8_t> put;
    return CopyAndPut(selection, toClipboard, put);
}

// Builds the copy list and, if asked, offers it to the clipboard. `put` receives the bytes only
// once the clipboard has taken them; in every other case it comes back empty, and CutSelection
// relies on that to know what its cut looks like there.
bool zemCustomCalcClipboard::CopyAndPut(const zemCustomCalcSelection& selection, bool toClipboard,
                                        std::vector<uint8_t>& put)
{
    // A new copy ends the memory of an earlier cut, so a later paste of this list is not taken for
    // a move.
    m_cut.pending = false;
    put.clear();
    m_copyList.clear();
    // The block indexes in the list now refer to this sheet's own block lists, not to lists read
    // from a clipboard buffer.
    m_copyListOwn = true;
    m_copyListCut = false;
    m_originRow = m_originColumn = m_bottomRow = m_rightColumn = -1;
    // Start values beyond the sheet's last row and column, so the first cell added replaces them
    // in std::min.
    int lowestRow = 1010, lowestColumn = 1010;
    // One flag for each block, so that a block is copied once however many of its cells are
    // selected.
    std::vector<bool> logTaken(m_sheet.LogBlocks().size(), false), rwTaken(m_sheet.RWBufBlocks().size(), false);
    auto add = [&](int row, int column) {
        if (!zemCustomCalcCell::IsOnSheet(row, column))
            return;
        const zemCustomCalcCell* cell = m_sheet.GetCell(row, column);
        // A place without a cell record is copied as a default cell, so that pasting it overwrites
        // the target with an empty cell.
        zemCustomCalcCell copy = cell ? *cell : zemCustomCalcSheet::DefaultCell();
        copy.row = uint16_t(row);
        copy.column = uint16_t(column);
        m_copyList.push_back(copy);
        lowestRow = std::min(lowestRow, row);
        lowestColumn = std::min(lowestColumn, column);
        m_bottomRow = std::max(m_bottomRow, row);
        m_rightColumn = std::max(m_rightColumn, column);
    };
    // Adds a block's area row by row from its anchor. The sums are made in 64 bits, so an anchor
    // plus a large row count cannot overflow, and parts beyond the sheet are cut off.
    auto addArea = [&](int64_t top, int64_t left, int64_t rows, int64_t columns) {
        for (int64_t r = std::max<int64_t>(top, 0); r < std::min<int64_t>(top + rows, zemCustomCalcCell::SHEET_ROWS);
             ++r)
            for (int64_t c = std::max<int64_t>(left, 0);
                 c < std::min<int64_t>(left + columns, zemCustomCalcCell::SHEET_COLUMNS); ++c)
                add(int(r), int(c));
    };
    for (const auto& [row, column] : Positions(selection, true))
    {
        const zemCustomCalcCell* cell = m_sheet.GetCell(row, column);
        if (cell && cell->kind == zemCustomCalcCell::KIND_LOG_DATA && cell->blockIndex < logTaken.size())
        {
            // Selecting one access cell takes its whole block, since such cells are not copied one
            // by one. Further cells of the same block add nothing.
            if (!logTaken[cell->blockIndex])
            {
                logTaken[cell->blockIndex] = true;
                const zemCustomCalcLogBlock& b = m_sheet.LogBlocks()[cell->blockIndex];
                addArea(b.anchorRow, b.anchorColumn, b.rows, b.columns);
            }
        }
        else if (cell && cell->kind == zemCustomCalcCell::KIND_RW_BUFFER && cell->blockIndex < rwTaken.size())
        {
            if (!rwTaken[cell->blockIndex])
            {
                rwTaken[cell->blockIndex] = true;
                const zemCustomCalcRWBufBlock& b = m_sheet.RWBufBlocks()[cell->blockIndex];
                int64_t rows = 0, columns = 0;
                zemCustomCalcClipboardBuffer::RWBufSize(b, rows, columns);
                addArea(b.anchorRow, b.anchorColumn, rows, columns);
            }
        }
        else
            add(row, column);
    }
    // Positions become offsets from the lowest row and column, while the origin remembers where
    // they came from. Cells in rows 5 and 7 become rows 0 and 2 with m_originRow 5. An empty list
    // leaves the origin at -1.
    if (!m_copyList.empty())
    {
        m_originRow = lowestRow;
        m_originColumn = lowestColumn;
        for (zemCustomCalcCell& cell : m_copyList)
        {
            cell.row = uint16_t(cell.row - lowestRow);
            cell.column = uint16_t(cell.column - lowestColumn);
        }
    }
    if (!toClipboard)
        return true;
    std::vector<uint8_t> bytes =
        zemCustomCalcClipboardBuffer::BuildBuffer(m_sheet, m_buffers, m_copyList, m_originColumn, m_originRow);
    // If the clipboard refuses, the copy list stays filled, so PasteCells can still use it when
    // the clipboard cannot be opened.
    if (!m_port || !m_port->Put(ClipboardText(selection), zemCustomCalcClipboardBuffer::FormatName(), bytes))
        return false;
    put = std::move(bytes);
    return true;
}

// Copies, then clears everything in the selected cells. The clearing goes ahead whatever the copy
// returned, and the result reports only the copy; the clear can be undone, as it is recorded.
bool zemCustomCalcClipboard::CutSelection(const zemCustomCalcSelection& selection)
{
    std::vector<uint8_t> put;
    const bool copied = CopyAndPut(selection, true, put);
    // The undo position is compared before and after, because a clear that found no cells records
    // nothing, and the newest entry would then belong to some earlier command.
    const int before = m_sheet.GetUndoPosition();
    ClearCells(selection, 3, true);
    const int after = m_sheet.GetUndoPosition();
    const auto& history = m_sheet.GetUndoEntries();
    if (after > before && after >= 0 && size_t(after) < history.size() && !m_copyList.empty())
    {
        m_cut.pending = true;
        // The entry is kept as a copy, so IsPasteOfCut can later compare it with what the history
        // holds at that position.
        m_cut.entry = history[size_t(after)];
        m_cut.undoPosition = after;
        m_cut.originRow = m_originRow;
        m_cut.originColumn = m_originColumn;
        // Empty when the clipboard did not take the copy. IsPasteOfCut then never matches a
        // clipboard offer with this cut.
        m_cut.bytes = std::move(put);
    }
    return copied;
}

// Tells whether the paste now starting brings back the cells of the last cut, so that formulas can
// follow them. It needs three things: a cut still pending, the same content, and a sheet history
// that has not moved on.
bool zemCustomCalcClipboard::IsPasteOfCut(bool offered, const std::vector<uint8_t>& bytes) const
{
    if (!m_cut.pending)
        return false;
    // What the clipboard offers now is the cut's, or, with no clipboard, the
    // copy list still holds it.
    if (offered ? m_cut.bytes.empty() || bytes != m_cut.bytes : !m_copyListOwn)
        return false;
    // Nothing was done, undone or redone on the sheet since the cut.
    const auto& history = m_sheet.GetUndoEntries();
    const int position = m_sheet.GetUndoPosition();
    // The position alone is not enough: after an undo and a new command it can have the same
    // number again. The entry found there is therefore compared with the remembered one as well.
    if (position != m_cut.undoPosition || position < 0 || size_t(position) >= history.size())
        return false;
    const zemCustomCalcUndoEntry& now = history[size_t(position)];
    return now.kind == m_cut.entry.kind && now.before == m_cut.entry.before && now.after == m_cut.entry.after;
}

// The plain text form of the selection, built from ranges: each single cell is a range of one, and
// a whole column runs from row 0 to the last grid row. std::max keeps that end at 0 when the grid
// has no rows.
wxString zemCustomCalcClipboard::ClipboardText(const zemCustomCalcSelection& s) const
{
    std::vector<zemCustomCalcRange> blocks;
    if (s.IsEmpty())
        blocks.push_back({s.cursorRow, s.cursorColumn, s.cursorRow, s.cursorColumn});
    for (const auto& [row, column] : s.cells)
        blocks.push_back({row, column, row, column});
    blocks.insert(blocks.end(), s.blocks.begin(), s.blocks.end());
    for (int column : s.columns)
        blocks.push_back({0, column, std::max(0, s.gridRows - 1), column});
    for (int row : s.rows)
        blocks.push_back({row, 0, row, std::max(0, s.gridColumns - 1)});
    return zemCustomCalcTsv::GetTsvText(m_sheet, blocks);
}

// Clears the selected cells that have a record, as one undo entry. The result tells whether a
// record was found, not whether anything changed or was recorded. Without a seam nothing is
// cleared and it returns false.
bool zemCustomCalcClipboard::ClearCells(const zemCustomCalcSelection& selection, int kind, bool recordUndo)
{
    // An unknown kind falls back to clearing the contents (1).
    if (kind < 1 || kind > 3)
        kind = 1;
    // When m_nested was already set, this clear is part of a larger command, and the staging, the
    // final check and the reset of the flag are left to that command.
    const bool wasNested = m_nested;
    m_nested = true;
    zemCustomCalcUndoEntry entry;
    entry.kind = zemCustomCalcUndoEntry::KIND_CLEAR;
    bool found = false;
    // Kept across the whole loop: the seam adds each block it removes, and later cells of that
    // block are then skipped.
    std::vector<uint32_t> logBlocks, rwBufBlocks;
    if (m_seam)
        for (const auto& [row, column] : Positions(selection, false))
            if (zemCustomCalcCell* cell = m_sheet.GetCell(row, column))
            {
                found = true;
                // Only a format clear (2) passes false for `contents`, so it leaves blocks
                // standing and treats access cells singly.
                m_seam->ClearCell(*cell, kind, entry, logBlocks, rwBufBlocks, kind != 2);
            }
    // An entry without cells is not recorded, as it would be an undo step that does nothing.
    const bool recorded = recordUndo && !(entry.before.empty() && entry.after.empty());
    zemCustomCalcCellWrites writes(m_sheet, m_testMode, m_view);
    // A move's clear (nested) is finished by the move's paste, which stages
    // the cells it took along from this entry.
    if (!wasNested)
        writes.Stage(entry);
    if (recorded)
        m_sheet.AddUndoEntry(std::move(entry));
    // A move's clear (nested) names the cells the move takes along.
    if (wasNested)
        m_moveClearPosition = recorded ? m_sheet.GetUndoPosition() : -1;
    if (m_seam && m_view)
        m_view->UpdateEditBox();
    if (!wasNested)
    {
        m_nested = false;
        if (m_sheet.IsEmulationMode() && m_view && m_view->IsProgressShown())
            m_view->SetProgressText(zemTranslate("Validating Sheet..."));
        writes.Finish(zemCustomCalcCellWrites::Check::Sheet);
    }
    // An outermost clear in emulation mode is not redrawn here; a nested clear is redrawn in
    // either mode.
    if (m_seam && m_view && !(m_sheet.IsEmulationMode() && !wasNested))
        m_view->RedrawVisibleCells();
    return found;
}

// Takes a buffer from the clipboard as the new copy list. Parsing goes into local lists, so a
// buffer that fails leaves the earlier copy list and its blocks as they were.
bool zemCustomCalcClipboard::ReadClipboardBuffer(const uint8_t* data, size_t size)
{
    std::vector<zemCustomCalcCell> cells;
    std::vector<zemCustomCalcLogBlock> logs;
    std::vector<zemCustomCalcRWBufBlock> rwBufs;
    if (!zemCustomCalcClipboardBuffer::ParseBuffer(data, size, cells, logs, rwBufs))
        return false;
    m_copyList = std::move(cells);
    m_clipLogBlocks = std::move(logs);
    m_clipRWBufBlocks = std::move(rwBufs);
    // The block indexes now refer to m_clipLogBlocks and m_clipRWBufBlocks, so AttachBlocks has to
    // map them to blocks of the sheet.
    m_copyListOwn = false;
    m_copyListCut = false;
    return true;
}

// Turns clipboard text into the copy list. On failure, which PasteCells reports as not fitting on
// the sheet, the earlier list is kept. Text brings no blocks, so the block lists of an earlier
// buffer are dropped.
bool zemCustomCalcClipboard::ReadClipboardText(const wxString& text, int cursorRow, int cursorColumn)
{
    std::vector<zemCustomCalcCell> cells;
    bool textsCut = false;
    if (!zemCustomCalcTsv::FieldsToCopyList(m_sheet, text, cursorRow, cursorColumn, cells, &textsCut))
        return false;
    m_copyList = std::move(cells);
    m_clipLogBlocks.clear();
    m_clipRWBufBlocks.clear();
    m_copyListOwn = false;
    // Remembers that texts were cut short, until PasteCopyList passes it on with the write.
    m_copyListCut = textsCut;
    return true;
}

// Picks the source of a paste: the copy list as it stands when `useCopyList` is set, otherwise the
// clipboard, and the last own copy when the clipboard gives nothing. All of them end in
// PasteCopyList. The offsets matter only to a chained move.
bool zemCustomCalcClipboard::PasteCells(int cursorRow, int cursorColumn, bool useCopyList, bool chainedMove,
                                        int moveRowOffset, int moveColumnOffset)
{
    std::vector<uint8_t> bytes;
    wxString text;
    const zemClipboardPort::Offer offer = useCopyList || !m_port
                                              ? zemClipboardPort::NOT_OPENED
                                              : m_port->Get(zemCustomCalcClipboardBuffer::FormatName(), bytes, text);
    // Decided before the list is touched, because the fallback below clears m_copyListOwn, which
    // IsPasteOfCut reads when the clipboard was not opened. A plain text offer never counts as the
    // cut.
    const bool ofCut = !useCopyList && !chainedMove &&
                       (offer == zemClipboardPort::FORMAT       ? IsPasteOfCut(true, bytes)
                        : offer == zemClipboardPort::NOT_OPENED ? IsPasteOfCut(false, bytes)
                                                                : false);
    if (offer != zemClipboardPort::NOT_OPENED)
    {
        // Stays true for an offer that is neither unreadable, nor a buffer, nor text; the paste
        // then goes on to the last own copy.
        bool ok = offer != zemClipboardPort::UNREADABLE, tooFar = false;
        // A buffer that does not parse is ignored: nothing is pasted.
        if (offer == zemClipboardPort::FORMAT)
            ok = ReadClipboardBuffer(bytes.data(), bytes.size());
        else if (offer == zemClipboardPort::TEXT && !ReadClipboardText(text, cursorRow, cursorColumn))
            ok = false, tooFar = true;
        if (tooFar)
            zemMessageBox(TooFarMessage(), zemTranslate("Message"), wxOK | wxICON_WARNING);
        if (!ok)
            return false;
    }
    // Tells AttachBlocks whether the block indexes in the list refer to the sheet's lists or to
    // the clipboard's.
    bool ownBlocks = useCopyList;
    if (!useCopyList && m_copyListOwn)
    {
        // The clipboard gave nothing: the last copy, its blocks taken as
        // the clipboard would have carried them.
        const zemCustomCalcClipboardBuffer::CollectedBlocks blocks =
            zemCustomCalcClipboardBuffer::CollectBlocks(m_sheet, m_copyList);
        // The indexes are rewritten from the sheet's lists to the collected ones. If the collected
        // list holds sheet block 4 at position 0, its cells get index 0. A negative position means
        // that no block was collected, and the cell becomes plain text.
        for (size_t i = 0; i < m_copyList.size(); ++i)
        {
            zemCustomCalcCell& cell = m_copyList[i];
            if (zemCustomCalcClipboardBuffer::IsAccess(cell.kind))
            {
                if (blocks.positions[i] < 0)
                    cell.kind = zemCustomCalcCell::KIND_TEXT;
                else
                    cell.blockIndex = uint32_t(blocks.positions[i]);
            }
        }
        m_clipLogBlocks = blocks.logs;
        m_clipRWBufBlocks = blocks.rwBufs;
        for (auto& b : m_clipLogBlocks)
            zemCustomCalcClipboardBuffer::Fresh(b);
        for (auto& b : m_clipRWBufBlocks)
            zemCustomCalcClipboardBuffer::Fresh(b);
        m_copyListOwn = false;
        ownBlocks = false;
    }
    // Read by PasteCopyList and FollowMovedCells, and reset right after, so it holds for this one
    // paste only.
    m_pastingCut = ofCut;
    const bool pasted = PasteCopyList(cursorRow, cursorColumn, ownBlocks, chainedMove, moveRowOffset, moveColumnOffset);
    m_pastingCut = false;
    // A cut moves its cells once. A refused paste leaves it pending, so that another try still
    // counts as the move.
    if (pasted && ofCut)
        m_cut.pending = false;
    return pasted;
}

// Where each record lands: every one must lie on the sheet, or nothing is
// written; landing on access cells asks once. False when the paste ends here.
bool zemCustomCalcClipboard::PasteTargets(int cursorRow, int cursorColumn, std::vector<std::pair<int, int>>& targets)
{
    const size_t n = m_copyList.size();
    targets.assign(n, {0, 0});
    for (size_t i = 0; i < n; ++i)
    {
        // Added in 64 bits, with negative results raised to 0. With the cursor in row 4, records
        // with row offsets 0 and 2 land in rows 4 and 6.
        const int64_t row = std::max<int64_t>(0, int64_t(cursorRow) + m_copyList[i].row);
        const int64_t column = std::max<int64_t>(0, int64_t(cursorColumn) + m_copyList[i].column);
        if (!zemCustomCalcCell::IsOnSheet(long(row), long(column)))
        {
            EndProgress();
            zemMessageBox(TooFarMessage(), zemTranslate("Message"), wxOK | wxICON_WARNING);
            return false;
        }
        targets[i] = {int(row), int(column)};
    }
    // A separate loop after the range check, so the user is not asked about overwriting when the
    // paste cannot fit anyway.
    for (size_t i = 0; i < n; ++i)
    {
        const zemCustomCalcCell* at = m_sheet.GetCell(targets[i].first, targets[i].second);
        if (at && zemCustomCalcClipboardBuffer::IsAccess(at->kind))
        {
            if (!zemCustomCalcSheetQuestions::Of(m_questions)
                     .ConfirmOverwrite(OverwriteQuestion(), wxYES_NO | wxICON_QUESTION))
            {
                EndProgress();
                return false;
            }
            // One confirmed question covers all access cells this paste will overwrite.
            break;
        }
    }
    return true;
}

// Re-attaches the access cells to blocks of this sheet or of the setup;
// those that find none become plain cells, their names listed. Whether a
// block list changed.
bool zemCustomCalcClipboard::AttachBlocks(const std::vector<std::pair<int, int>>& targets, bool ownBlocks,
                                          std::vector<wxString>& missingLogs, std::vector<wxString>& missingBuffers)
{
    auto& sheetLogs = m_sheet.LogBlocks();
    auto& sheetRWBufs = m_sheet.RWBufBlocks();
    const size_t n = m_copyList.size();
    bool blocksChanged = false;
    auto noteMissing = [](std::vector<wxString>& list, const wxString& name) {
        if (std::find(list.begin(), list.end(), name) == list.end())
            list.push_back(name);
    };
    // Marks the sheet blocks this paste has taken, so that further cells of a clipboard block can
    // join the one already chosen.
    std::vector<bool> logMatched(sheetLogs.size(), false), rwMatched(sheetRWBufs.size(), false);
    for (size_t i = 0; i < n; ++i)
    {
        zemCustomCalcCell& record = m_copyList[i];
        const uint16_t row = uint16_t(targets[i].first), column = uint16_t(targets[i].second);
        if (record.kind == zemCustomCalcCell::KIND_LOG_DATA)
        {
            if (ownBlocks)
            {
                if (record.blockIndex >= sheetLogs.size())
                    record.kind = zemCustomCalcCell::KIND_TEXT;
                else if (sheetLogs[record.blockIndex].deleted)
                {
                    zemCustomCalcLogBlock& b = sheetLogs[record.blockIndex];
                    // The first cell met revives the block and becomes its anchor. Later cells
                    // find the block no longer deleted and leave the anchor alone, so the anchor
                    // cell has to come first in the list.
                    b.deleted = 0;
                    b.anchorRow = row;
                    b.anchorColumn = column;
                    blocksChanged = true;
                }
                continue;
            }
            if (record.blockIndex >= m_clipLogBlocks.size())
            {
                record.kind = zemCustomCalcCell::KIND_TEXT;
                continue;
            }
            zemCustomCalcLogBlock& clip = m_clipLogBlocks[record.blockIndex];
            bool taken = false;
            for (size_t j = 0; j < sheetLogs.size() && !taken; ++j)
                if ((sheetLogs[j].deleted || logMatched[j]) && sheetLogs[j] == clip)
                {
                    sheetLogs[j].deleted = 0;
                    if (!logMatched[j])
                    {
                        logMatched[j] = true;
                        // Only the first match sets the anchor, and `clip` gets the same one, so
                        // the two agree on it when later cells are compared.
                        sheetLogs[j].anchorRow = clip.anchorRow = row;
                        sheetLogs[j].anchorColumn = clip.anchorColumn = column;
                    }
                    record.blockIndex = uint32_t(j);
                    taken = blocksChanged = true;
                }
            if (taken)
                continue;
            uint16_t reference = 0;
            size_t idCount = 0;
            uint32_t records = 0;
            // The setup must cover all the block shows. With 4 ids and 100 records, a block with
            // ids 0 and 3 and 100 records fits; an id of 4 or a count of 101 does not.
            const bool fits =
                m_seam && m_seam->FindLogSetup(clip.name, reference, idCount, records) &&
                std::all_of(clip.ids.begin(), clip.ids.end(), [&](uint16_t id) { return id < idCount; }) &&
                records >= clip.recordCount;
            if (!fits)
            {
                record.kind = zemCustomCalcCell::KIND_TEXT;
                // Each cell of the block comes through here, but its name is listed once.
                noteMissing(missingLogs, clip.name);
                continue;
            }
            clip.anchorRow = row;
            clip.anchorColumn = column;
            zemCustomCalcLogBlock added = clip;
            added.deleted = 0;
            added.emulatedLog = reference;
            sheetLogs.push_back(added);
            // Grows together with the sheet's list, because the search above uses the same index
            // for both.
            logMatched.push_back(true);
            // The new block is last, so with two blocks before it the index is 2.
            record.blockIndex = uint32_t(sheetLogs.size() - 1);
            blocksChanged = true;
        }
        else if (record.kind == zemCustomCalcCell::KIND_RW_BUFFER)
        {
            if (ownBlocks)
            {
                if (record.blockIndex >= sheetRWBufs.size())
                    record.kind = zemCustomCalcCell::KIND_TEXT;
                else if (sheetRWBufs[record.blockIndex].deleted)
                {
                    zemCustomCalcRWBufBlock& b = sheetRWBufs[record.blockIndex];
                    b.deleted = 0;
                    b.anchorRow = row;
                    b.anchorColumn = column;
                    blocksChanged = true;
                }
                continue;
            }
            if (record.blockIndex >= m_clipRWBufBlocks.size())
            {
                record.kind = zemCustomCalcCell::KIND_TEXT;
                continue;
            }
            zemCustomCalcRWBufBlock& clip = m_clipRWBufBlocks[record.blockIndex];
            bool taken = false;
            // The same search as for logs: deleted blocks or blocks this paste has taken, and only
            // the first match moves the anchor.
            for (size_t j = 0; j < sheetRWBufs.size() && !taken; ++j)
                if ((sheetRWBufs[j].deleted || rwMatched[j]) && sheetRWBufs[j] == clip)
                {
                    sheetRWBufs[j].deleted = 0;
                    if (!rwMatched[j])
                    {
                        rwMatched[j] = true;
                        sheetRWBufs[j].anchorRow = clip.anchorRow = row;
                        sheetRWBufs[j].anchorColumn = clip.anchorColumn = column;
                    }
                    record.blockIndex = uint32_t(j);
                    taken = blocksChanged = true;
                }
            if (taken)
                continue;
            uint16_t number = 0;
            uint32_t columns = 0, rows = 0;
            // As for logs, each listed column must exist in the buffer found and the buffer must
            // have enough rows; otherwise the cell becomes plain text and the name is reported.
            const bool fits =
                m_seam && m_seam->FindBufferSetup(clip.name, number, columns, rows) &&
                std::all_of(clip.columnList.begin(), clip.columnList.end(), [&](uint16_t c) { return c < columns; }) &&
                rows >= clip.rowCount;
            if (!fits)
            {
                record.kind = zemCustomCalcCell::KIND_TEXT;
                noteMissing(missingBuffers, clip.name);
                continue;
            }
            clip.anchorRow = row;
            clip.anchorColumn = column;
            // Set in `clip` before it is copied, so the clipboard block and the appended one hold
            // the same buffer number and anchor.
            clip.bufferNumber = number;
            zemCustomCalcRWBufBlock added = clip;
            added.deleted = 0;
            sheetRWBufs.push_back(added);
            rwMatched.push_back(true);
            record.blockIndex = uint32_t(sheetRWBufs.size() - 1);
            blocksChanged = true;
        }
    }
    return blocksChanged;
}

// Writes the records at their targets into the entry, and clears the rest
// of the blocks they overwrote. Whether a block was marked deleted.
bool zemCustomCalcClipboard::WriteRecords(const std::vector<std::pair<int, int>>& targets,
                                          zemCustomCalcUndoEntry& entry)
{
    auto& sheetLogs = m_sheet.LogBlocks();
    auto& sheetRWBufs = m_sheet.RWBufBlocks();
    const size_t n = m_copyList.size();
    bool blocksChanged = false;
    std::vector<uint32_t> deletedLogs, deletedRWBufs;
    // Returns true only for an index not yet listed.
    auto listOnce = [](std::vector<uint32_t>& list, uint32_t index) {
        if (std::find(list.begin(), list.end(), index) != list.end())
            return false;
        list.push_back(index);
        return true;
    };
    for (size_t i = 0; i < n; ++i)
    {
        const int row = targets[i].first, column = targets[i].second;
        zemCustomCalcCell* cell = m_sheet.GetCell(row, column);
        // Overwriting one cell of a live block marks the whole block as deleted. The test looks at
        // the cell's old kind and index, so it must come before Assign.
        if (cell && cell->kind == zemCustomCalcCell::KIND_LOG_DATA && cell->blockIndex < sheetLogs.size() &&
            !sheetLogs[cell->blockIndex].deleted && listOnce(deletedLogs, cell->blockIndex))
            sheetLogs[cell->blockIndex].deleted = 1, blocksChanged = true;
        else if (cell && cell->kind == zemCustomCalcCell::KIND_RW_BUFFER && cell->blockIndex < sheetRWBufs.size() &&
                 !sheetRWBufs[cell->blockIndex].deleted && listOnce(deletedRWBufs, cell->blockIndex))
            sheetRWBufs[cell->blockIndex].deleted = 1, blocksChanged = true;
        if (cell)
            entry.before.push_back(*cell);
        else
        {
            // A place without a record gets a default cell as its `before`, holding the target
            // position, and only then a real cell to write to.
            zemCustomCalcCell empty = zemCustomCalcSheet::DefaultCell();
            empty.row = uint16_t(row);
            empty.column = uint16_t(column);
            entry.before.push_back(empty);
            cell = m_sheet.CreateCell(row, column);
        }
        // These two values belong to the sheet's cell and not to the copied one, so they are kept
        // across the assignment.
        const uint32_t compiledIndex = cell->compiledIndex;
        const bool inList = cell->inCompiledList;
        cell->Assign(m_copyList[i]);
        cell->compiledIndex = compiledIndex;
        cell->inCompiledList = inList;
        // The record holds offsets from the copy's corner, so the real position has to be written
        // over them.
        cell->row = uint16_t(row);
        cell->column = uint16_t(column);
        if (cell->kind == zemCustomCalcCell::KIND_RW_BUFFER && cell->blockIndex < sheetRWBufs.size())
        {
            const zemCustomCalcRWBufBlock& b = sheetRWBufs[cell->blockIndex];
            // Data cells of an RW buffer show "---" at first, while titles and index cells keep
            // their text. With anchor (10, 2), both indexes on and a layout that is not vertical,
            // (10, 3), (11, 3) and (12, 2) keep theirs and (12, 3) gets "---". A vertical layout
            // swaps the two distances first.
            int64_t down = int64_t(row) - b.anchorRow, across = int64_t(column) - b.anchorColumn;
            if (b.layout == zemCustomCalcRWBufBlock::LAYOUT_VERTICAL)
                std::swap(down, across);
            if (down > 0 && !(b.columnIndexRow && down == 1) && !(b.rowIndexColumn && across == 0))
                cell->text = "---";
        }
        m_sheet.NoteUsedExtent(row, column);
        entry.after.push_back(*cell);
    }
    // Done after all records are written, when the pasted cells already name their new blocks and
    // no longer those they overwrote.
    if (m_seam)
    {
        if (!deletedLogs.empty())
            m_seam->ClearLogBlockCells(deletedLogs, entry);
        if (!deletedRWBufs.empty())
            m_seam->ClearRWBufferBlockCells(deletedRWBufs, entry);
    }
    return blocksChanged;
}

// Formulas follow the cells a move or the paste of this sheet's cut took
// along; the places those cells left join the write.
void zemCustomCalcClipboard::FollowMovedCells(bool chainedMove, int cursorRow, int cursorColumn, int moveRowOffset,
                                              int moveColumnOffset, zemCustomCalcUndoEntry& entry,
                                              zemCustomCalcCellWrites& writes)
{
    if (chainedMove && m_testMode && m_validation)
    {
        // Only this move's own clear tells which cells moved; when it found
        // nothing to record, the newest entry is some earlier command's.
        const auto& history = m_sheet.GetUndoEntries();
        const int newest = m_sheet.GetUndoPosition();
        if (newest >= 0 && newest == m_moveClearPosition && size_t(newest) < history.size())
        {
            std::vector<zemCustomCalcCell> moved = history[size_t(newest)].before;
            writes.Stage(history[size_t(newest)]);
            zemCustomCalcReferenceMove(m_sheet, *m_testMode, *m_validation, m_view)
                .UpdateReferencesAfterMove(moved, entry.after, moveColumnOffset, moveRowOffset, entry);
            // The entry also keeps the shift itself. The offsets are stored by name here, while
            // the call above takes the column offset before the row offset.
            entry.move.kind = zemCustomCalcCellMove::OFFSET;
            entry.move.rowOffset = moveRowOffset;
            entry.move.columnOffset = moveColumnOffset;
            writes.Follow(entry, false, &history[size_t(newest)]);
        }
    }
    if (chainedMove)
        m_moveClearPosition = -1;
    // A paste of this sheet's own cut moves the cut cells from its origin.
    if (m_pastingCut && m_testMode && m_validation)
    {
        // The shift is the distance from the cut's origin to the cursor. Cells cut from row 2,
        // column 4 and pasted at row 7, column 1 move by 5 rows and -3 columns.
        zemCustomCalcReferenceMove(m_sheet, *m_testMode, *m_validation, m_view)
            .UpdateReferencesAfterMove(m_cut.entry.before, entry.after, cursorColumn - m_cut.originColumn,
                                       cursorRow - m_cut.originRow, entry);
        entry.move.kind = zemCustomCalcCellMove::OFFSET;
        entry.move.rowOffset = cursorRow - m_cut.originRow;
        entry.move.columnOffset = cursorColumn - m_cut.originColumn;
        writes.Follow(entry, false, &m_cut.entry);
    }
}

// The common end of pastes, moves and imports. It returns false only when PasteTargets stops it,
// before the sheet is changed; an empty list still runs through to the end and returns true.
bool zemCustomCalcClipboard::PasteCopyList(int cursorRow, int cursorColumn, bool ownBlocks, bool chainedMove,
                                           int moveRowOffset, int moveColumnOffset)
{
    const size_t n = m_copyList.size();
    // Read and reset at once, so the mark does not pass to the next paste if this one is refused.
    const bool textsCut = std::exchange(m_copyListCut, false);
    std::vector<std::pair<int, int>> targets;
    if (!PasteTargets(cursorRow, cursorColumn, targets))
        return false;

    // The entry gives back the anchors and marks of the blocks this paste
    // revives, re-anchors, appends or overwrites.
    const zemCustomCalcBlockStates blocksBefore(m_sheet);
    std::vector<wxString> missingLogs, missingBuffers;
    bool blocksChanged = AttachBlocks(targets, ownBlocks, missingLogs, missingBuffers);
    zemCustomCalcUndoEntry entry;
    entry.kind = zemCustomCalcUndoEntry::KIND_FILL_OR_PASTE;
    // WriteRecords stands on the left of the ||, so it runs even when AttachBlocks has already
    // reported a change.
    blocksChanged = WriteRecords(targets, entry) || blocksChanged;
    // Compared only after both steps that change the blocks, so the entry holds their combined
    // effect.
    blocksBefore.AddChanges(m_sheet, entry);

    const int used = int(m_sheet.GetUsedCount());
    const bool movesCells = chainedMove || m_pastingCut;
    // With 10 records and 200 used cells, a plain paste counts 10 steps and a move (10 + 200) * 2
    // = 420. Emulation mode adds 6 * 200, which makes 1620 for the move.
    int range = movesCells ? (int(n) + used) * 2 : int(n);
    if (n && m_sheet.IsEmulationMode())
        range += 6 * used;
    ShowProgress(range, zemTranslate("Updating Calc Sheet..."));
    if (m_view && m_view->IsProgressShown())
        m_view->StepProgress(int(n));

    zemCustomCalcCellWrites writes(m_sheet, m_testMode, m_view);
    // Runs before the entry is staged and recorded below, because it still adds the changed
    // formulas to it.
    FollowMovedCells(chainedMove, cursorRow, cursorColumn, moveRowOffset, moveColumnOffset, entry, writes);
    // Only after both block lists have their final state for this paste.
    if (blocksChanged && m_seam)
        m_seam->SyncBlocks();
    if (!missingLogs.empty() || !missingBuffers.empty())
        zemMessageBox(MissingSetupWarning(missingBuffers, missingLogs), zemTranslate("Message"), wxOK);

    if (!n && !m_sheet.IsEmulationMode() && m_seam && m_view)
        m_view->RedrawVisibleCells();
    // The list is used up, since its cells were turned into records for this sheet. Another paste
    // has to read the clipboard again or needs a new copy.
    m_copyList.clear();
    m_copyListOwn = false;
    // Staged while the entry still has its cells; adding it to the undo history moves them out.
    if (n)
        writes.Stage(entry);
    // Both roads that bring text in (a paste and an import) come here.
    if (textsCut)
        writes.NoteTextsCut();
    if (!(entry.before.empty() && entry.after.empty()))
        m_sheet.AddUndoEntry(std::move(entry));
    if (m_sheet.IsEmulationMode() && m_view && m_view->IsProgressShown())
        m_view->SetProgressText(zemTranslate("Validating Cells..."));
    // The check comes last, when cells, blocks and the undo entry are all in place.
    writes.Finish(zemCustomCalcCellWrites::Check::Sheet);
    if (n && m_view && !m_sheet.IsEmulationMode())
        m_view->RedrawVisibleCells();
    EndProgress();
    return true;
}

// Reads a file of tab separated text and pastes it at the cursor. Each failure shows its own
// message and returns before the copy list is replaced, so the last copy survives a failed import.
bool zemCustomCalcClipboard::ImportTsv(const wxString& path, int cursorRow, int cursorColumn)
{
    using zemCustomCalcTsv::ImportResult;
    std::vector<zemCustomCalcCell> cells;
    bool textsCut = false;
    wxString notText;
    switch (zemCustomCalcTsv::ReadTsvImport(m_sheet, path, cursorRow, cursorColumn, cells, textsCut, notText))
    {
    case ImportResult::CannotOpen:
        zemMessageBox(zemTranslate("Unable to open file!"), wxMessageBoxCaptionStr, wxOK);
        return false;
    case ImportResult::TooLarge:
        zemMessageBox(TooLargeMessage(), zemTranslate("Message"), wxOK | wxICON_WARNING);
        return false;
    case ImportResult::TooFar:
        zemMessageBox(TooFarMessage(), zemTranslate("Message"), wxOK | wxICON_WARNING);
        return false;
    case ImportResult::NotText:
        zemMessageBox(notText, zemTranslate("Message"), wxOK | wxICON_WARNING);
        return false;
    case ImportResult::Read:
        break;
    }
    m_copyList = std::move(cells);
    m_copyListOwn = false;
    m_copyListCut = textsCut;
    // `ownBlocks` is true because an import does not fill the clipboard's block lists, which may
    // still hold the blocks of an earlier paste.
    return PasteCopyList(cursorRow, cursorColumn, true, false);
}

// Yes means the whole page and No the current selection. Cancel returns false and leaves both
// output arguments unchanged.
bool zemCustomCalcClipboard::AskExportScope(bool& wholePage, wxString& title)
{
    const int answer = zemMessageBox(zemTranslate("Export Entire Page as Tab seperated file?\n(No = Export current "
                                                  "selection)."),
                                     zemTranslate("Message"), wxYES_NO | wxCANCEL | wxICON_QUESTION);
    if (answer != wxYES && answer != wxNO)
        return false;
    wholePage = answer == wxYES;
    title = wholePage ? zemTranslate("Export Entire Page") : zemTranslate("Export Current Selection");
    return true;
}

wxString zemCustomCalcClipboard::ImportTitle()
{
    return zemTranslate("Import Tab Seperated Values file...");
}

// The caller supplies the finished text; a failed write is reported to the user here, so the
// caller need not do it again.
bool zemCustomCalcClipboard::ExportTsv(const wxString& path, const wxString& text)
{
    if (zemCustomCalcTsv::WriteTsvFile(path, text))
        return true;
    zemMessageBox(zemTranslate("Unable to create file!"), wxMessageBoxCaptionStr, wxOK);
    return false;
}

// ---------------------------------------------------------------------------

zemCustomCalcBlocksEditSeam::zemCustomCalcBlocksEditSeam(zemCustomCalcSheet& sheet, zemCustomCalcBlocks& blocks,
                                                         zemFlowComputer* unit)
    : m_sheet(sheet), m_blocks(blocks), m_unit(unit)
{
}

// The two vectors are swapped into the list type that the clear function takes, and back
// afterwards. This keeps the blocks gathered over earlier cells without copying them, and returns
// the newly added ones to the caller.
void zemCustomCalcBlocksEditSeam::ClearCell(zemCustomCalcCell& cell, int kind, zemCustomCalcUndoEntry& entry,
                                            std::vector<uint32_t>& logBlocks, std::vector<uint32_t>& rwBufBlocks,
                                            bool contents)
{
    zemCustomCalcBlockList removing;
    removing.logBlocks.swap(logBlocks);
    removing.rwBufBlocks.swap(rwBufBlocks);
    zemCustomCalcClearCell(m_sheet, cell, kind, entry, removing, contents);
    logBlocks.swap(removing.logBlocks);
    rwBufBlocks.swap(removing.rwBufBlocks);
}

void zemCustomCalcBlocksEditSeam::ClearLogBlockCells(const std::vector<uint32_t>& blocks, zemCustomCalcUndoEntry& entry)
{
    zemCustomCalcClearLogBlockCells(m_sheet, blocks, entry);
}

void zemCustomCalcBlocksEditSeam::ClearRWBufferBlockCells(const std::vector<uint32_t>& blocks,
                                                          zemCustomCalcUndoEntry& entry)
{
    zemCustomCalcClearRWBufferBlockCells(m_sheet, blocks, entry);
}

// The output arguments are set only when the log is found, so after a false result they still hold
// the caller's values.
bool zemCustomCalcBlocksEditSeam::FindLogSetup(const wxString& name, uint16_t& reference, size_t& idCount,
                                               uint32_t& records)
{
    const zemLogBlock* log = m_blocks.FindLogSetup(name);
    if (!log)
        return false;
    reference = log->reference;
    idCount = log->ids.size();
    records = log->numberOfRecords;
    return true;
}

// The unit may be null or have no setup data; no buffer is found then, and pasted cells of such a
// block become plain text.
bool zemCustomCalcBlocksEditSeam::FindBufferSetup(const wxString& name, uint16_t& number, uint32_t& columns,
                                                  uint32_t& rows)
{
    zemSetupData* setup = m_unit ? m_unit->GetSetupData() : nullptr;
    if (!setup)
        return false;
    // The cast drops any block of another type, and the first buffer with the name wins if several
    // share it.
    for (zemSetupBlock* block : setup->FindBlocks({zemMakeTag("RWBF"), ZEM_TAG_END}))
        if (auto* buffer = dynamic_cast<zemBuffersBlock*>(block); buffer && buffer->GetBufferName() == name)
        {
            number = buffer->GetBufferNumber();
            columns = buffer->GetColumns();
            rows = buffer->GetRows();
            return true;
        }
    return false;
}

// Brings both kinds into line after a paste has revived, added or deleted blocks; PasteCopyList
// calls it only when one of them changed.
void zemCustomCalcBlocksEditSeam::SyncBlocks()
{
    m_blocks.SyncLogData();
    m_blocks.SyncRWBuffers();
}
