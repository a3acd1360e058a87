/*
 * Keeps three structures in step: chunks holding the records in creation order, a table of
 * pointers by row and column, and the chunks' addresses in sorted order for finding a record's
 * index. Adding a cell appends a record and then points its table entry at it. Whatever moves
 * records or rewrites their positions must rebuild the table afterwards. The undo history is a
 * separate list with a current position, and new entries cut off what lies after it.
 */
#include "customcalc/zemCustomCalcSheet.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <utility>

zemCustomCalcSheet::zemCustomCalcSheet() : m_columnWidths(COLUMNS, 0), m_rowHeights(ROWS, 0) {}

zemCustomCalcSheet::~zemCustomCalcSheet() = default;

namespace
{
// Chunks are separate arrays, and a plain < between pointers into different arrays has no
// specified result; std::less gives a total order.
bool ByAddress(const std::pair<const zemCustomCalcCell*, size_t>& a,
               const std::pair<const zemCustomCalcCell*, size_t>& b)
{
    return std::less<const zemCustomCalcCell*>()(a.first, b.first);
}
} // namespace

const zemCustomCalcCell& zemCustomCalcSheet::DefaultCell()
{
    static const zemCustomCalcCell cell;
    return cell;
}

// Hands out the next record without a position or table entry; the caller sets both. With 1024
// records in use the first chunk is full, so a second is added and the new record is its slot 0.
zemCustomCalcCell* zemCustomCalcSheet::AppendRecord()
{
    if (m_used == m_chunks.size() * CHUNK)
    {
        m_chunks.emplace_back(new zemCustomCalcCell[CHUNK]);
        const std::pair<const zemCustomCalcCell*, size_t> added(m_chunks.back().get(), m_chunks.size() - 1);
        // New chunks may lie at lower addresses than older ones, so each is inserted in its sorted
        // place rather than appended.
        m_chunksByAddress.insert(std::upper_bound(m_chunksByAddress.begin(), m_chunksByAddress.end(), added, ByAddress),
                                 added);
    }
    // Records past the used ones are default cells already: a new chunk is
    // made of them, and RemoveRecords resets the ones it leaves behind.
    zemCustomCalcCell* record = &m_chunks[m_used / CHUNK][m_used % CHUNK];
    ++m_used;
    return record;
}

// The position must be on the sheet, as nothing is checked here. The reference points into the
// row's array and goes stale when that row grows or the table is cleared.
zemCustomCalcCell*& zemCustomCalcSheet::Entry(int row, int column)
{
    std::unique_ptr<zemCustomCalcCell*[]>& line = m_table[size_t(row)];
    uint16_t& size = m_lineSize[size_t(row)];
    if (size_t(column) >= size)
    {
        // Doubling, so a row filled from the left is copied a few times only.
        const size_t grown = std::min<size_t>(COLUMNS, std::max<size_t>({size_t(column) + 1, 2u * size, 16u}));
        // The trailing parentheses null the new entries, and null is what marks a position without
        // a record.
        std::unique_ptr<zemCustomCalcCell*[]> wider(new zemCustomCalcCell*[grown]());
        std::copy(line.get(), line.get() + size, wider.get());
        line = std::move(wider);
        size = uint16_t(grown);
    }
    return line[size_t(column)];
}

// Sizes go to zero along with the rows, since GetCell trusts the size before it reads a row's
// array.
void zemCustomCalcSheet::ClearTable()
{
    for (auto& line : m_table)
        line.reset();
    std::fill(std::begin(m_lineSize), std::end(m_lineSize), uint16_t(0));
}

zemCustomCalcCell* zemCustomCalcSheet::CreateCell(int row, int column)
{
    if (!zemCustomCalcCell::IsOnSheet(row, column))
        return nullptr;
    zemCustomCalcCell*& entry = Entry(row, column);
    if (!entry)
    {
        // AppendRecord does not touch the table, so the reference taken above is still good. The
        // position is stored in the record too, because RebuildTable has nothing else to go by.
        entry = AppendRecord();
        entry->row = uint16_t(row);
        entry->column = uint16_t(column);
        NoteUsedExtent(row, column);
    }
    return entry;
}

bool zemCustomCalcSheet::PutCell(const zemCustomCalcCell& cell)
{
    zemCustomCalcCell* record = CreateCell(cell.row, cell.column);
    if (!record)
        return false;
    *record = cell;
    return true;
}

size_t zemCustomCalcSheet::GetUsedIndex(const zemCustomCalcCell* cell) const
{
    // Callers ask record after record in list order (a row inserted above
    // 50,000 cells asks 200,000 times): the chunk of the last answer and the
    // one after it come before the bisection.
    const size_t hint = m_lastChunk.load(std::memory_order_relaxed);
    // The hint may name a chunk that has since been removed; the bound on k covers that, and the
    // address test rejects a wrong chunk.
    for (size_t k = hint; k < hint + 2 && k < m_chunks.size(); ++k)
    {
        const zemCustomCalcCell* first = m_chunks[k].get();
        if (!std::less<const zemCustomCalcCell*>()(cell, first) &&
            std::less<const zemCustomCalcCell*>()(cell, first + CHUNK))
        {
            m_lastChunk.store(k, std::memory_order_relaxed);
            const size_t index = k * CHUNK + size_t(cell - first);
            // The last chunk may have slots beyond the records in use, and a pointer to one of
            // those counts as not found.
            return index < m_used ? index : m_used;
        }
    }
    // ByAddress ignores the number, so this finds the first chunk starting after the cell. The one
    // before it is the only chunk that can hold the cell, and the end test below rejects a pointer
    // lying past it.
    auto it = std::upper_bound(m_chunksByAddress.begin(), m_chunksByAddress.end(),
                               std::pair<const zemCustomCalcCell*, size_t>(cell, SIZE_MAX), ByAddress);
    if (it == m_chunksByAddress.begin())
        return m_used;
    --it;
    if (!std::less<const zemCustomCalcCell*>()(cell, it->first + CHUNK))
        return m_used;
    m_lastChunk.store(it->second, std::memory_order_relaxed);
    const size_t index = it->second * CHUNK + size_t(cell - it->first);
    return index < m_used ? index : m_used;
}

// The extent only grows: RemoveRecords leaves it as it was, and Clear sets it back to -1.
void zemCustomCalcSheet::NoteUsedExtent(int row, int column)
{
    m_usedRows = std::max(m_usedRows, std::min(row, ROWS - 1));
    m_usedColumns = std::max(m_usedColumns, std::min(column, COLUMNS - 1));
}

// When two records name the same position, the later one in the list ends up in the table.
void zemCustomCalcSheet::RebuildTable()
{
    ClearTable();
    for (size_t i = 0; i < m_used; ++i)
    {
        zemCustomCalcCell& cell = GetUsedCell(i);
        if (!zemCustomCalcCell::IsOnSheet(cell.row, cell.column))
            continue;
        Entry(cell.row, cell.column) = &cell;
    }
}

// Closes the gaps in place: with four records and only index 1 marked, records 2 and 3 move to 1
// and 2, and slot 3 is reset. Records beyond the end of a shorter mark list stay.
void zemCustomCalcSheet::RemoveRecords(const std::vector<bool>& remove)
{
    size_t out = 0;
    for (size_t i = 0; i < m_used; ++i)
    {
        if (i < remove.size() && remove[i])
            continue;
        if (out != i)
            GetUsedCell(out) = std::move(GetUsedCell(i));
        ++out;
    }
    for (size_t i = out; i < m_used; ++i)
        GetUsedCell(i) = zemCustomCalcCell();
    m_used = out;
    // Whole chunks past the end go, so memory follows the cells used.
    m_chunks.resize((m_used + CHUNK - 1) / CHUNK);
    // Chunks are dropped from the end only, so the numbers kept with the remaining addresses still
    // hold. 1025 records need two chunks, 1024 need one.
    const size_t chunks = m_chunks.size();
    m_chunksByAddress.erase(
        std::remove_if(m_chunksByAddress.begin(), m_chunksByAddress.end(),
                       [chunks](const std::pair<const zemCustomCalcCell*, size_t>& c) { return c.second >= chunks; }),
        m_chunksByAddress.end());
    RebuildTable();
}

void zemCustomCalcSheet::Clear()
{
    ClearTable();
    m_chunks.clear();
    m_chunksByAddress.clear();
    m_used = 0;
    m_usedRows = m_usedColumns = -1;
    m_logBlocks.clear();
    m_rwBufBlocks.clear();
    ClearUndoHistory();
    // Told last, when the sheet is already empty. Column widths, row heights and the two mode
    // flags are left alone.
    if (!m_places.Empty())
    {
        struct Reload : zemCustomCalcSheetWrite
        {
            bool Wrote(int, int) const override { return true; }
            bool Reloaded() const override { return true; }
        };
        m_places.Tell(Reload());
    }
}

std::vector<zemCustomCalcCell*> zemCustomCalcSheet::UsedCells() const
{
    std::vector<zemCustomCalcCell*> cells;
    cells.reserve(m_used);
    for (size_t i = 0; i < m_used; ++i)
        cells.push_back(&GetUsedCell(i));
    return cells;
}

void zemCustomCalcSheet::CopyFrom(const zemCustomCalcSheet& other)
{
    // Clear would otherwise wipe the records about to be copied.
    if (&other == this)
        return;
    Clear();
    for (size_t i = 0; i < other.m_used; ++i)
        *AppendRecord() = other.GetUsedCell(i);
    // The other's table, not one rebuilt: of two records at one place it
    // may name the first.
    for (size_t row = 0; row < size_t(ROWS); ++row)
        for (size_t column = 0; column < other.m_lineSize[row]; ++column)
            if (const zemCustomCalcCell* record = other.m_table[row][column])
            {
                // The pointer belongs to the other sheet's chunks, so it is translated through its
                // index, which is the same in both sheets after the copy above.
                const size_t index = other.GetUsedIndex(record);
                if (index < m_used)
                    Entry(int(row), int(column)) = &GetUsedCell(index);
            }
    m_usedRows = other.m_usedRows;
    m_usedColumns = other.m_usedColumns;
    m_columnWidths = other.m_columnWidths;
    m_rowHeights = other.m_rowHeights;
    m_logBlocks = other.m_logBlocks;
    m_rwBufBlocks = other.m_rwBufBlocks;
    m_emulationMode = other.m_emulationMode;
    m_checkInvalidValues = other.m_checkInvalidValues;
}

// Neither position table is touched, so records at the same index should have the same position in
// both sheets.
bool zemCustomCalcSheet::SwapRecordsWith(zemCustomCalcSheet& other)
{
    if (other.m_used != m_used)
        return false;
    for (size_t i = 0; i < m_used; ++i)
        std::swap(GetUsedCell(i), other.GetUsedCell(i));
    m_logBlocks.swap(other.m_logBlocks);
    m_rwBufBlocks.swap(other.m_rwBufBlocks);
    return true;
}

void zemCustomCalcSheet::AddUndoEntry(const zemCustomCalcUndoEntry& entry)
{
    AddUndoEntry(zemCustomCalcUndoEntry(entry));
}

void zemCustomCalcSheet::AddUndoEntry(zemCustomCalcUndoEntry&& entry)
{
    entry.KeepEachPositionOnce();
    AddUndoEntryHoldingEachPositionOnce(std::move(entry));
}

void zemCustomCalcSheet::AddUndoEntryHoldingEachPositionOnce(zemCustomCalcUndoEntry&& entry)
{
    // With five entries and the position at 2, entries 0 to 2 stay and the new one becomes 3; at
    // -1 the whole list is dropped.
    m_undo.resize(size_t(m_undoPosition + 1));
    m_undo.push_back(std::move(entry));
    m_undoPosition = int(m_undo.size()) - 1;
}

void zemCustomCalcSheet::SetUndoPosition(int position)
{
    // An empty history has -1 as its upper bound too, so the position can then only be -1.
    m_undoPosition = std::max(-1, std::min(position, int(m_undo.size()) - 1));
}

void zemCustomCalcSheet::ClearUndoHistory()
{
    m_undo.clear();
    m_undoPosition = -1;
}

int zemCustomCalcSheet::GetUndoHistory(std::vector<zemCustomCalcUndoEntry>& list) const
{
    list = m_undo;
    return m_undoPosition;
}

void zemCustomCalcSheet::SetUndoHistory(const std::vector<zemCustomCalcUndoEntry>& list, int position)
{
    m_undo = list;
    m_undoPosition = std::max(-1, std::min(position, int(m_undo.size()) - 1));
}

// Counts whole chunks, including slots not yet used, but no undo entries or blocks.
size_t zemCustomCalcSheet::GetStorageBytes() const
{
    size_t bytes = m_chunks.size() * CHUNK * sizeof(zemCustomCalcCell) + sizeof(m_table) + sizeof(m_lineSize);
    for (const uint16_t size : m_lineSize)
        bytes += size * sizeof(zemCustomCalcCell*);
    return bytes;
}
