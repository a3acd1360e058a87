/*
 * Handles the storage, copying and comparison of sheet cells and block records, and the thinning
 * of position lists. A range list keeps its ranges inside the record up to a fixed capacity and
 * beyond that in a heap array it owns; growing and replacing copy the ranges first and then drop
 * the old array through Release, which leaves the size to its caller. Resetting or copying a cell
 * carries over chosen fields of the target. Undo entries are cut to one record per position, by
 * position marks or by sorting depending on length, and the position sort makes a similar choice.
 */
#include "customcalc/zemCustomCalcCell.h"

#include <algorithm>
#include <cstring>
#include <utility>

void zemCustomCalcRangeList::reserve(size_t count)
{
    if (count <= m_capacity)
        return;
    // At least doubles, so repeated push_back seldom reallocates: a full list of 8 asks for 9 and
    // gets 16.
    const size_t capacity = std::max<size_t>(count, size_t(m_capacity) * 2);
    zemCustomCalcRange* grown = new zemCustomCalcRange[capacity];
    std::copy(data(), data() + m_size, grown);
    // Only after the copy, which reads the old storage, and before the two assignments below,
    // which Release would reset.
    Release();
    m_heap = grown;
    m_capacity = uint32_t(capacity);
}

void zemCustomCalcRangeList::resize(size_t count)
{
    reserve(count);
    // Growing from 2 to 5 resets slots 2 to 4, which may hold leftovers of a longer list;
    // shrinking fills nothing. Needs the old size, so it precedes the update.
    std::fill(data() + std::min<size_t>(m_size, count), data() + count, zemCustomCalcRange());
    m_size = uint32_t(count);
}

void zemCustomCalcRangeList::push_back(const zemCustomCalcRange& range)
{
    // The range may be one of ours: taken before the list can move.
    const zemCustomCalcRange copy = range;
    reserve(size_t(m_size) + 1);
    data()[m_size++] = copy;
}

void zemCustomCalcRangeList::assign(size_t count, const zemCustomCalcRange& range)
{
    const zemCustomCalcRange copy = range;
    // With the size at zero, reserve copies no old ranges that the fill would overwrite anyway.
    m_size = 0;
    reserve(count);
    std::fill(data(), data() + count, copy);
    m_size = uint32_t(count);
}

bool zemCustomCalcRangeList::operator==(const zemCustomCalcRangeList& other) const
{
    // The size test comes first because std::equal would otherwise read past the end of a shorter
    // other list.
    return m_size == other.m_size && std::equal(begin(), end(), other.begin());
}

void zemCustomCalcRangeList::Assign(const zemCustomCalcRange* ranges, size_t count)
{
    if (count > m_capacity)
    {
        // Made before the old storage goes: the ranges may lie in it.
        zemCustomCalcRange* grown = new zemCustomCalcRange[count];
        std::copy(ranges, ranges + count, grown);
        Release();
        m_heap = grown;
        m_capacity = uint32_t(count);
    }
    else
        std::copy(ranges, ranges + count, data());
    m_size = uint32_t(count);
}

// This list must own no heap array when called: its pointer is overwritten without a delete. A
// heap array changes hands, while inline ranges have to be copied; the other list ends up empty.
void zemCustomCalcRangeList::Take(zemCustomCalcRangeList& other) noexcept
{
    m_size = other.m_size;
    m_capacity = other.m_capacity;
    if (other.OnHeap())
    {
        m_heap = other.m_heap;
        other.m_heap = nullptr;
        other.m_capacity = INLINE;
    }
    else
        std::copy(other.m_inline, other.m_inline + other.m_size, m_inline);
    other.m_size = 0;
}

// Back to the record's own room; the size is the caller's.
void zemCustomCalcRangeList::Release() noexcept
{
    if (OnHeap())
        delete[] m_heap;
    m_heap = nullptr;
    m_capacity = INLINE;
}

void zemCustomCalcCell::Clear()
{
    // The compiled index and value outlive the reset. Row and column do not, so
    // zemCustomCalcResetCell saves them itself.
    const uint32_t keptIndex = compiledIndex;
    const double keptValue = value;
    *this = zemCustomCalcCell();
    compiledIndex = keptIndex;
    value = keptValue;
}

void zemCustomCalcCell::Assign(const zemCustomCalcCell& other)
{
    // Unlike Clear, this keeps only the value; the compiled index comes from the other cell.
    const double keptValue = value;
    *this = other;
    value = keptValue;
}

bool zemCustomCalcCell::IsSameAs(const zemCustomCalcCell& o) const
{
    if (kind != o.kind || column != o.column || row != o.row || formatFlags != o.formatFlags ||
        borderWidth != o.borderWidth || borderEdges != o.borderEdges ||
        !std::equal(textColour, textColour + 3, o.textColour) ||
        !std::equal(cellColour, cellColour + 3, o.cellColour) ||
        !std::equal(borderColour, borderColour + 3, o.borderColour) || text != o.text)
        return false;
    // The block index counts only for access cells. Two text cells differing just in a stale index
    // are the same here, yet unequal under operator==.
    if (kind == KIND_LOG_DATA || kind == KIND_RW_BUFFER)
        return blockIndex == o.blockIndex;
    return true;
}

bool zemCustomCalcCell::operator==(const zemCustomCalcCell& o) const
{
    return IsSameAs(o) && blockIndex == o.blockIndex;
}

bool zemCustomCalcLogBlock::operator==(const zemCustomCalcLogBlock& o) const
{
    return name == o.name && rows == o.rows && columns == o.columns && anchorRow == o.anchorRow &&
           anchorColumn == o.anchorColumn && addIdentifierColumn == o.addIdentifierColumn &&
           recordOrder == o.recordOrder && recordCount == o.recordCount && retrievalMode == o.retrievalMode &&
           periodsBack == o.periodsBack && periodOption1 == o.periodOption1 && periodOption2 == o.periodOption2 &&
           ids == o.ids;
}

bool zemCustomCalcRWBufBlock::operator==(const zemCustomCalcRWBufBlock& o) const
{
    return name == o.name && bufferNumber == o.bufferNumber && anchorRow == o.anchorRow &&
           anchorColumn == o.anchorColumn && firstRow == o.firstRow && rowCount == o.rowCount &&
           addAllRows == o.addAllRows && rowIndexColumn == o.rowIndexColumn && columnIndexRow == o.columnIndexRow &&
           layout == o.layout && columnList == o.columnList;
}

namespace
{
// Marks the copies to drop with one mark per sheet position, walked from
// the end whose copy stays; false, with the marks unfinished, at a record
// off the sheet.
bool MarkCopiesByPosition(const std::vector<zemCustomCalcCell>& cells, bool keepFirst, std::vector<bool>& drop)
{
    zemCustomCalcPositionMarks seen;
    for (size_t k = 0; k < cells.size(); ++k)
    {
        // With five cells and the last copy to stay, k = 0 looks at cell 4, so the copy met first
        // is the one kept.
        const size_t i = keepFirst ? k : cells.size() - 1 - k;
        if (!zemCustomCalcCell::IsOnSheet(cells[i].row, cells[i].column))
            return false;
        if (!seen.Mark(cells[i].row, cells[i].column))
            drop[i] = true;
    }
    return true;
}

// The same by sorting the positions, for any list.
void MarkCopiesSorted(const std::vector<zemCustomCalcCell>& cells, bool keepFirst, std::vector<bool>& drop)
{
    // Row and column are packed into one key, row 2 column 3 giving 131075. The list index as
    // second member keeps copies of a position in list order.
    std::vector<std::pair<uint32_t, uint32_t>> keys(cells.size());
    for (size_t i = 0; i < cells.size(); ++i)
        keys[i] = {uint32_t(cells[i].row) << 16 | cells[i].column, uint32_t(i)};
    std::sort(keys.begin(), keys.end());
    // For copies at indexes 1, 4 and 7, keeping the first drops 4 and 7; keeping the last drops 1
    // and 4.
    for (size_t i = 1; i < keys.size(); ++i)
        if (keys[i].first == keys[i - 1].first)
            drop[keepFirst ? keys[i].second : keys[i - 1].second] = true;
}

// Drops the copies of each position but one, keeping the list's order: the
// first copy when `keepFirst`, else the last.
void KeepOneCopy(std::vector<zemCustomCalcCell>& cells, bool keepFirst)
{
    if (cells.size() < 2)
        return;
    std::vector<bool> drop(cells.size(), false);
    // Long lists (rows moved, large pastes) are marked by position in one
    // walk over the records; a record off the sheet sends them to the sort.
    if (cells.size() <= 64 || !MarkCopiesByPosition(cells, keepFirst, drop))
    {
        // The walk may have set marks before it met a record off the sheet, so the sort starts
        // from none.
        drop.assign(cells.size(), false);
        MarkCopiesSorted(cells, keepFirst, drop);
    }
    size_t out = 0;
    for (size_t i = 0; i < cells.size(); ++i)
        if (!drop[i])
        {
            // Moving a record onto itself could lose its text.
            if (out != i)
                cells[out] = std::move(cells[i]);
            ++out;
        }
    cells.resize(out);
}
} // namespace

void zemCustomCalcUndoEntry::KeepEachPositionOnce()
{
    // A cell changed from 1 to 2 and then to 3 has 1 and 2 in before, 2 and 3 in after. Keeping 1
    // and 3 makes undo and redo span the whole operation.
    KeepOneCopy(before, true);
    KeepOneCopy(after, false);
}

void zemCustomCalcResetCell(zemCustomCalcCell& cell)
{
    const uint16_t row = cell.row;
    const uint16_t column = cell.column;
    cell.Clear();
    cell.row = row;
    cell.column = column;
}

void zemCustomCalcSortPositions(std::vector<std::pair<int, int>>& positions)
{
    constexpr size_t LONG = 4096;
    constexpr size_t COLUMNS = size_t(zemCustomCalcCell::SHEET_COLUMNS);
    // The bitmap costs a pass over the whole sheet, so only long lists use it. One position off
    // the sheet sends the list to the sort, as its key could fall outside the bitmap.
    const bool onSheet = positions.size() >= LONG && std::all_of(positions.begin(), positions.end(), [](const auto& p) {
                             return zemCustomCalcCell::IsOnSheet(p.first, p.second);
                         });
    if (!onSheet)
    {
        std::sort(positions.begin(), positions.end());
        positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
        return;
    }
    std::vector<uint64_t> bits((size_t(zemCustomCalcCell::SHEET_ROWS) * COLUMNS + 63) / 64, 0);
    for (const auto& [row, column] : positions)
    {
        // Keys grow by row, then column, the same order the pair sort gives. With 100 columns, row
        // 2 column 5 would be key 205: bit 13 of word 3. Duplicates set the same bit.
        const size_t key = size_t(row) * COLUMNS + size_t(column);
        bits[key / 64] |= uint64_t(1) << (key % 64);
    }
    positions.clear();
    for (size_t word = 0; word < bits.size(); ++word)
        for (uint64_t w = bits[word]; w; w &= w - 1)
        {
            // Takes the lowest set bit, which the loop step then clears, so keys come out
            // ascending; the loop condition keeps zero from the builtin, whose result is undefined
            // for it.
            const size_t key = word * 64 + size_t(__builtin_ctzll(w));
            positions.emplace_back(int(key / COLUMNS), int(key % COLUMNS));
        }
}
