#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "customcalc/zemCustomCalcCell.h"
#include "customcalc/zemCustomCalcPlaces.h"

// The cells, blocks and undo history of one calculation sheet, without a
// window: the visible grid wraps one, and the script compile thread, test
// mode and tests use it on their own.
//
// Records live in fixed-size chunks, so their addresses never move while
// cells are added, and memory grows with the cells used; the position table
// keeps, per row that has a record, pointers up to about its last column
// that has one: a whole row of pointers for every used row made a sheet of a
// few columns hold and clear megabytes.
class zemCustomCalcSheet
{
public:
    static constexpr int ROWS = zemCustomCalcCell::SHEET_ROWS;
    static constexpr int COLUMNS = zemCustomCalcCell::SHEET_COLUMNS;

    zemCustomCalcSheet();
    ~zemCustomCalcSheet();
    zemCustomCalcSheet(const zemCustomCalcSheet&) = delete;
    zemCustomCalcSheet& operator=(const zemCustomCalcSheet&) = delete;

    // The record at a position, null when it has none (it reads as the
    // default cell) or lies off the sheet.
    zemCustomCalcCell* GetCell(int row, int column) const
    {
        if (!zemCustomCalcCell::IsOnSheet(row, column))
            return nullptr;
        return size_t(column) < m_lineSize[size_t(row)] ? m_table[size_t(row)][size_t(column)] : nullptr;
    }
    // What a position without a record reads as.
    static const zemCustomCalcCell& DefaultCell();

    // The record at a position, made from the default cell when there is
    // none; null off the sheet.
    zemCustomCalcCell* CreateCell(int row, int column);
    // Puts a cell from a file, the clipboard or an undo entry at its own
    // position (replacing what is there but keeping the record). A position
    // off the sheet changes nothing and gives false: the caller reports it.
    bool PutCell(const zemCustomCalcCell& cell);

    // Every record, in the order they were made.
    size_t GetUsedCount() const { return m_used; }
    zemCustomCalcCell& GetUsedCell(size_t index) const { return m_chunks[index / CHUNK][index % CHUNK]; }
    // Every record, in the used-cell list's order: what the checks take.
    std::vector<zemCustomCalcCell*> UsedCells() const;
    // The record's place in the used-cell list; GetUsedCount() when it is none of this sheet's.
    size_t GetUsedIndex(const zemCustomCalcCell* cell) const;

    // Highest row and column that received a record; -1 when none.
    int GetUsedRows() const { return m_usedRows; }
    int GetUsedColumns() const { return m_usedColumns; }
    void NoteUsedExtent(int row, int column);

    // Points every position at the record that names it (after positions
    // were rewritten); a record off the sheet is left out of the table.
    void RebuildTable();
    // Takes the records marked (by used-cell index) out of the used-cell
    // list, keeping the others in order, and rebuilds the table: records
    // that stay may move, so pointers to them are stale afterwards.
    void RemoveRecords(const std::vector<bool>& remove);
    // Drops every record, block and undo entry; every place held on the
    // sheet is gone.
    void Clear();
    // Becomes a copy of the other sheet but for its undo history: the
    // records in their order, each position naming the record the other's
    // names, the blocks, sizes and settings.
    void CopyFrom(const zemCustomCalcSheet& other);
    // Swaps the contents of each record with the other's record at its
    // place in the used-cell list, and the block lists: a copy checked
    // elsewhere hands its records back. False, with nothing changed, when
    // the two hold different numbers of records.
    bool SwapRecordsWith(zemCustomCalcSheet& other);

    std::vector<uint32_t>& ColumnWidths() { return m_columnWidths; }
    std::vector<uint32_t>& RowHeights() { return m_rowHeights; }
    std::vector<zemCustomCalcLogBlock>& LogBlocks() { return m_logBlocks; }
    std::vector<zemCustomCalcRWBufBlock>& RWBufBlocks() { return m_rwBufBlocks; }

    // Drops every entry after the undo position, appends a copy holding each
    // position once per list and names it.
    void AddUndoEntry(const zemCustomCalcUndoEntry& entry);
    void AddUndoEntry(zemCustomCalcUndoEntry&& entry);
    // The same for an entry whose lists hold each position once already, as
    // its maker saw while the records were at hand: a walk over every copy
    // of a large entry is saved.
    void AddUndoEntryHoldingEachPositionOnce(zemCustomCalcUndoEntry&& entry);
    void ClearUndoHistory();
    // A copy of the history; returns the undo position.
    int GetUndoHistory(std::vector<zemCustomCalcUndoEntry>& list) const;
    void SetUndoHistory(const std::vector<zemCustomCalcUndoEntry>& list, int position);
    const std::vector<zemCustomCalcUndoEntry>& GetUndoEntries() const { return m_undo; }
    // Index of the newest entry in effect, -1 when none.
    int GetUndoPosition() const { return m_undoPosition; }
    // Undo and redo step through the history; kept within -1 .. last entry.
    void SetUndoPosition(int position);

    // Set while the sheet shows test-mode values; program builds need it.
    bool IsEmulationMode() const { return m_emulationMode; }
    void SetEmulationMode(bool on) { m_emulationMode = on; }
    // The sheet's "Check for Invalid Values in formulas" setting.
    bool GetCheckInvalidValues() const { return m_checkInvalidValues; }
    void SetCheckInvalidValues(bool check) { m_checkInvalidValues = check; }

    // The places windows hold on the sheet, which its write path tells
    // (customcalc/zemCustomCalcCellWrites.h). A copy has none of them.
    zemCustomCalcPlaces& Places() { return m_places; }

    // Bytes held for records and table rows: they grow with the cells in
    // use, not with how far apart those lie.
    size_t GetStorageBytes() const;

private:
    static constexpr size_t CHUNK = 1024;
    // The table entry of a position on the sheet; its row grows to reach it.
    zemCustomCalcCell*& Entry(int row, int column);
    // Empties the position table and gives back its rows.
    void ClearTable();

    zemCustomCalcCell* AppendRecord();

    std::vector<std::unique_ptr<zemCustomCalcCell[]>> m_chunks;
    // Each chunk's first record and number, by address: GetUsedIndex
    // bisects it, so callers need no index of every record.
    std::vector<std::pair<const zemCustomCalcCell*, size_t>> m_chunksByAddress;
    // The chunk GetUsedIndex found last; only a hint, checked before use.
    mutable std::atomic<size_t> m_lastChunk{0};
    size_t m_used = 0;
    std::unique_ptr<zemCustomCalcCell*[]> m_table[ROWS];
    uint16_t m_lineSize[ROWS] = {}; // entries each row of the table holds
    int m_usedRows = -1;
    int m_usedColumns = -1;
    std::vector<uint32_t> m_columnWidths;
    std::vector<uint32_t> m_rowHeights;
    std::vector<zemCustomCalcLogBlock> m_logBlocks;
    std::vector<zemCustomCalcRWBufBlock> m_rwBufBlocks;
    std::vector<zemCustomCalcUndoEntry> m_undo;
    int m_undoPosition = -1;
    bool m_emulationMode = false;
    bool m_checkInvalidValues = true;
    zemCustomCalcPlaces m_places;
};
