/*
 * Builds the rows of one data log over its raw record bytes and makes cell text on request. Create
 * sets up the columns and the record size, AddRecords may then be called repeatedly while bytes
 * arrive, and KeepBytes comes last, since cells show as nothing until the bytes are attached. Rows
 * hold an offset and a pointer back to the log, so the bytes may change owner but the log itself
 * must stay in place.
 */
#include "sdcard/zemSDCardLog.h"

#include <algorithm>
#include <new>

#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdFormat.h"
#include "ids/zemIdValue.h"
#include "unit/zemDeviceBytes.h"
#include "unit/zemLogDataReader.h"
#include "unit/zemRecordUnit.h"

zemSDCardLog* zemSDCardLog::Create(zemFCIdManager& dictionary, const std::vector<zemIdType*>& ids)
{
    try
    {
        std::unique_ptr<zemSDCardLog> log(new zemSDCardLog(dictionary));
        // Number, time and date, the values, then the CRC.
        uint64_t offset = 12;
        for (zemIdType* id : ids)
        {
            log->m_titles.push_back(zemIdFormat::GetFullName(*id));
            // With ids of 4 and 2 bytes the values lie at offsets 12 and 16 of a record.
            log->m_columns.push_back({id->GetReference(), id->GetType(), uint32_t(offset), id->GetSize()});
            offset += id->GetSize();
        }
        log->m_recordSize = zemLogRecordSize(ids);
        return log.release();
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

zemSDCardLog::~zemSDCardLog()
{
    for (zemLogRow* row : m_added)
        row->Release();
}

void zemSDCardLog::Release()
{
    delete this;
}

bool zemSDCardLog::Reserve(size_t bytes)
{
    try
    {
        m_rows.reserve(m_rows.size() + bytes / m_recordSize);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

bool zemSDCardLog::AddRecords(zemRecordUnit& unit, const std::vector<uint8_t>& bytes, size_t end)
{
    // A row's place is 32-bit: no card holds 4 GiB of one log.
    end = std::min<size_t>({end, bytes.size(), UINT32_MAX});
    try
    {
        const zemDecodeTimeBatch times;
        // m_decoded carries on between calls, so a record cut off by `end` waits for the next one:
        // with 20-byte records, an end of 50 takes those at 0 and 20, and a later end of 60 takes
        // the one at 40.
        for (; m_decoded + m_recordSize <= end; m_decoded += m_recordSize)
        {
            const uint8_t* record = bytes.data() + m_decoded;
            if (zemLogRecordHoldsData(record, m_recordSize))
                m_rows.emplace_back(*this, uint32_t(m_decoded), zemBe32(record),
                                    unit.DecodeDateTime(zemLe32(record + 4), zemLe32(record + 8)));
        }
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

void zemSDCardLog::KeepBytes(std::shared_ptr<const std::vector<uint8_t>> bytes)
{
    m_bytes = std::move(bytes);
    // Room asked for records that held no data is given back.
    if (m_rows.size() < m_rows.capacity() / 2)
        try
        {
            // A failed shrink leaves the vector as it was, so running out of memory here costs
            // nothing but the spare room.
            m_rows.shrink_to_fit();
        }
        catch (const std::bad_alloc&)
        {
        }
}

void zemSDCardLog::AddColumnName(const wxString& title)
{
    m_titles.push_back(title);
}

void zemSDCardLog::AddRow(zemLogRow* row)
{
    // The log owns the row from the call on, even when it cannot keep it.
    struct Owned
    {
        zemLogRow* row;
        ~Owned()
        {
            if (row)
                row->Release();
        }
    } owned{row};
    if (row)
        m_added.push_back(row);
    // Reached only when push_back did not throw; on a throw the guard releases the row.
    owned.row = nullptr;
}

wxString zemSDCardLog::GetColumnName(unsigned index) const
{
    return index < m_titles.size() ? m_titles[index] : wxString();
}

zemLogRow* zemSDCardLog::GetRow(unsigned index) const
{
    // Points into m_rows, so a later AddRecords or KeepBytes can leave it dangling.
    if (index < m_rows.size())
        return const_cast<Row*>(&m_rows[index]);
    index -= unsigned(m_rows.size());
    return index < m_added.size() ? m_added[index] : nullptr;
}

zemIdType* zemSDCardLog::ColumnId(unsigned index) const
{
    const Column& column = m_columns[index];
    zemIdType* id = column.id.GetId(m_dictionary);
    // The none id passes the test below only for a column of its own type and size.
    if (!id)
        id = m_dictionary.GetNoneId();
    return id && id->GetType() == column.type && id->GetSize() == column.size ? id : nullptr;
}

wxString zemSDCardLog::CellText(uint32_t offset, unsigned index) const
{
    // Columns named through AddColumnName have a title but no entry in m_columns, so their cells
    // read as nothing.
    if (index >= m_columns.size() || !m_bytes || size_t(offset) + m_recordSize > m_bytes->size())
        return zemTranslate("Nothing");
    zemIdType* id = ColumnId(index);
    if (!id)
        return zemTranslate("Invalid");
    const Column& column = m_columns[index];
    zemIdValue value;
    value.Clear();
    value.Read(column.type, m_bytes->data() + offset + column.offset, column.size, m_dictionary);
    return zemIdFormat::FormatValue(*id, &value);
}

wxString zemSDCardLog::Row::GetCellText(unsigned index) const
{
    return m_log->CellText(m_offset, index);
}

int32_t zemSDCardLog::Row::GetCellState(unsigned index) const
{
    if (index >= m_log->m_columns.size() || !m_log->m_bytes)
        return ZEM_CELL_NOTHING;
    return m_log->ColumnId(index) ? ZEM_CELL_VALUE : ZEM_CELL_INVALID;
}
