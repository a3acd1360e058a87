/*
 * Holds a table of cells in one byte block and finds each cell from the column sizes. The total
 * size, not the row count, is taken as the length of the block, and the cell lookup, the write
 * copy and the byte swap all stay within it. Columns therefore come first, then the total size,
 * then SetData, which allocates by that size.
 */
#include "common/plugin/zemRWBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"

zemRWBuffer::zemRWBuffer(uint16_t number, const wxString& name, uint32_t totalSize, uint32_t rowCount,
                         uint32_t columnCount, uint32_t rowSize, uint8_t kind)
    : m_totalSize(totalSize), m_rowSize(rowSize), m_kind(kind), m_name(name), m_number(number),
      m_columnCount(columnCount), m_rowCount(rowCount)
{
}

zemRWBuffer::~zemRWBuffer()
{
    delete[] m_data;
}

// An index outside the columns gives 0, the same code as ZEM_RW_RAW, so the result alone does not
// show that a column exists.
uint32_t zemRWBuffer::GetColumnType(uint32_t index) const
{
    return index < m_columnCount && index < m_columns.size() ? m_columns[index].type : 0;
}

uint32_t zemRWBuffer::GetColumnSize(uint32_t index) const
{
    return index < m_columns.size() ? m_columns[index].size : 0;
}

wxString zemRWTypeName(uint32_t type)
{
    static const char* const names[] = {"raw",  "double", "float", "UINT8", "UINT16", "UINT32",
                                        "INT8", "INT16",  "INT32", nullptr, "TIME"};
    // The table is indexed by the type code; the null entry keeps code 10 in its place.
    return type < sizeof(names) / sizeof(names[0]) && names[type] ? wxString(names[type]) : wxString();
}

uint64_t zemRWBuffer::RowWidth() const
{
    uint64_t width = 0;
    for (uint32_t c = 0; c < m_columnCount && c < m_columns.size(); ++c)
        width += m_columns[c].size;
    return width;
}

const uint8_t* zemRWBuffer::GetCell(int row, int column) const
{
    if (!m_data || row < 0 || column < 0 || uint32_t(row) >= m_rowCount || uint32_t(column) >= m_columnCount ||
        uint32_t(column) >= m_columns.size())
        return nullptr;
    // Worked out in 64 bits so large row numbers cannot wrap. With columns of 4 and 8 bytes, row
    // 2, column 1 starts at 2 * 12 + 4 = 28 and needs a total size of at least 36.
    uint64_t at = uint64_t(row) * RowWidth();
    for (int c = 0; c < column; ++c)
        at += m_columns[size_t(c)].size;
    if (at + m_columns[size_t(column)].size > m_totalSize)
        return nullptr;
    return m_data + at;
}

uint8_t* zemRWBuffer::GetCell(int row, int column)
{
    // The cast to const selects the other overload; without it this method would call itself
    // endlessly.
    return const_cast<uint8_t*>(static_cast<const zemRWBuffer*>(this)->GetCell(row, column));
}

zemRWBuffer* zemRWBuffer::MakeWriteCopy() const
{
    const uint64_t total = RowWidth() * m_rowCount;
    // After a failed SetData the total size is still set though there is no block, so the size
    // counts as 0 then. The list of changed rows is not carried over to the copy.
    const uint32_t size = uint32_t(std::min<uint64_t>(total, m_data ? m_totalSize : 0));
    auto* copy = new zemRWBuffer(m_number, m_name, size, m_rowCount, m_columnCount, m_rowSize, m_kind);
    copy->SetColumns(m_columns);
    if (m_data)
        copy->SetData(m_data);
    return copy;
}

// Changes only the number, clamped to 32 bits, and not the block. Call it before SetData, because
// GetCell and SwapBytes trust this size as the block's length.
uint32_t zemRWBuffer::ComputeTotalSize()
{
    const uint64_t total = RowWidth() * m_rowCount;
    m_totalSize = total > UINT32_MAX ? UINT32_MAX : uint32_t(total);
    return m_totalSize;
}

void zemRWBuffer::SetData(const uint8_t* source)
{
    // The old block goes first, so source must not point into it. A null source leaves the new
    // bytes unset.
    delete[] m_data;
    // At least one byte is requested, so an empty buffer still has a non-null block.
    m_data = new (std::nothrow) uint8_t[m_totalSize ? m_totalSize : 1];
    if (!m_data)
    {
        zemMessageBox(zemTranslate("Out of memory - unexpected behaviour likely"), zemTranslate("Memory problem"),
                      wxOK | wxCENTRE);
        return;
    }
    if (source && m_totalSize)
        std::memcpy(m_data, source, m_totalSize);
}

void zemRWBuffer::AddChangedRow(uint32_t row)
{
    // Keeps each row once, in the order of first change.
    if (!IsRowChanged(row))
        m_changedRows.push_back(row);
}

bool zemRWBuffer::IsRowChanged(uint32_t row) const
{
    return std::find(m_changedRows.begin(), m_changedRows.end(), row) != m_changedRows.end();
}

void zemRWBuffer::SwapBytes()
{
    if (!m_data)
        return;
    // Where in a row a value is turned, worked out once: the rows loop then
    // ends with the block, whatever row count the unit claims.
    struct Turn
    {
        // Offset of the value from the start of its row.
        uint64_t at;
        unsigned bytes;
    };
    std::vector<Turn> turns;
    uint64_t width = 0;
    for (uint32_t c = 0; c < m_columnCount && c < m_columns.size(); ++c)
    {
        const zemRWBufferColumn& column = m_columns[c];
        // Stays 0 for single bytes, TIME and unknown codes, whose bytes are left as they are.
        unsigned swap = 0;
        switch (column.type)
        {
        case ZEM_RW_DOUBLE:
            swap = 8;
            break;
        case ZEM_RW_RAW:
        case ZEM_RW_FLOAT:
        case ZEM_RW_UINT32:
        case ZEM_RW_INT32:
            swap = 4;
            break;
        case ZEM_RW_UINT16:
        case ZEM_RW_INT16:
            swap = 2;
            break;
        default:
            break;
        }
        // A column narrower than its type is left alone; in a wider one only the leading bytes are
        // turned, so a raw column of 8 bytes has its first 4 reversed.
        if (swap && swap <= column.size)
            turns.push_back({width, swap});
        width += column.size;
    }
    // Past this point the width is at least 2, so the row start below advances and reaches the end
    // of the block.
    if (turns.empty())
        return;
    // Never past the block, whatever the columns claim.
    for (uint64_t row = 0, start = 0; row < m_rowCount && start < m_totalSize; ++row, start += width)
        for (const Turn& t : turns)
            if (start + t.at + t.bytes <= m_totalSize)
                std::reverse(m_data + start + t.at, m_data + start + t.at + t.bytes);
}
