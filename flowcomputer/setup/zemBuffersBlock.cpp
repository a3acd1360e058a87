#include "setup/zemBuffersBlock.h"

#include <algorithm>

#include "common/zemCommon.h"
#include "common/zemFileIn.h"
#include "common/zemFileOut.h"
#include "ids/zemIdValue.h"
#include "setup/zemSetupBlockHelpers.h"
#include "setup/zemSetupData.h"

namespace
{
constexpr uint32_t TAG_RWBF = zemMakeTag("RWBF");
constexpr uint32_t FIXED_PAYLOAD = 98;
constexpr uint32_t DEFAULT_COLUMNS = 5;
// A file count is only a hint; it never decides an allocation beyond this.
constexpr uint32_t MAX_RESERVE_HINT = 4096;

zemSetupBlock* CreateBuffers(zemSetupData* owner)
{
    return new zemBuffersBlock(owner);
}

struct Registrar
{
    Registrar() { zemRegisterSetupBlock(TAG_RWBF, &CreateBuffers); }
} s_registrar;

wxString ReadText(zemDataBlock& cursor)
{
    char16_t units[zemDataBlock::ID_STRING_UNITS] = {};
    cursor.ReadIdString(units);
    return zemIdStringToText(units);
}

// Texts of columns are 40-unit fields in the unit.
wxString Cut(const wxString& text)
{
    char16_t units[zemDataBlock::ID_STRING_UNITS];
    MakeIdString(text, units);
    return zemIdStringToText(units);
}

// The field holds the text as the unit reads it back: up to a zero unit,
// with a pair split at the 40th unit replaced. A file text holds more, and
// its bytes past that would not survive a read of the image.
void WriteText(zemDataBlock& cursor, const wxString& text)
{
    char16_t units[zemDataBlock::ID_STRING_UNITS];
    MakeIdString(Cut(text), units);
    cursor.WriteIdString(units);
}

// True when the next value of the file is a string, without taking it. In
// a binary file without type tags the answer is a guess.
bool NextIsString(zemFileIn& file)
{
    const long at = file.Tell();
    bool isString;
    if (file.GetMode() == 0)
    {
        wxString ignored;
        isString = file.ReadString(ignored);
    }
    else
    {
        char tag = 0;
        isString = file.ReadChar(tag) && tag == 2; // the string type tag
    }
    file.Seek(1, at);
    return isString;
}
} // namespace

zemBuffersBlock::zemBuffersBlock(zemSetupData* owner) : zemSetupBlock(owner), m_columnList(DEFAULT_COLUMNS) {}

uint32_t zemBuffersBlock::GetType() const
{
    return TAG_RWBF;
}

uint32_t zemBuffersBlock::DoGetSize()
{
    return HEADER_SIZE + FIXED_PAYLOAD + COLUMN_RECORD_SIZE * m_columns;
}

void zemBuffersBlock::DoRead()
{
    ReadU16(m_number);
    ReadIdString(m_name.data());
    ReadU16(m_ramBased);
    ReadU16(m_autoColumns);
    ReadU32(m_rows);
    ReadU32(m_columns);
    ReadU16(m_readAccess);
    ReadU16(m_writeAccess);
    // A count beyond the payload's bytes cannot be real columns.
    m_columns = std::min(m_columns, GetRemaining() / COLUMN_RECORD_SIZE);
    m_columnList.clear();
    m_columnList.reserve(m_columns);
    for (uint32_t i = 0; i < m_columns; ++i)
    {
        zemBufferColumn column;
        column.name = ReadText(*this);
        column.units = ReadText(*this);
        ReadU32(column.type);
        ReadU32(column.size);
        m_columnList.push_back(column);
    }
}

void zemBuffersBlock::DoWrite()
{
    WriteU16(m_number);
    WriteIdString(m_name.data());
    WriteU16(m_ramBased);
    WriteU16(m_autoColumns);
    WriteU32(m_rows);
    WriteU32(m_columns);
    WriteU16(m_readAccess);
    WriteU16(m_writeAccess);
    for (uint32_t i = 0; i < m_columns; ++i)
    {
        WriteText(*this, GetColumnName(i));
        WriteText(*this, GetColumnUnits(i));
        // The unit fills the automatic time column itself.
        WriteU32(i == 0 && m_autoColumns == 1 ? TIME_COLUMN_TYPE : GetColumnType(i));
        WriteU32(GetColumnSize(i));
    }
}

void zemBuffersBlock::SetDefaults()
{
    m_ramBased = 0;
}

void zemBuffersBlock::DoWriteFile(zemFileOut& file)
{
    file.WriteKey("BUFFER_NUMBER");
    file.WriteUInt16(m_number);
    file.WriteBool(true);
    file.WriteKey("BUFFER_NAME");
    file.WriteString(GetBufferName());
    file.WriteBool(true);
    zemWriteLineUInt16(file, "READACCESS", m_readAccess);
    zemWriteLineUInt16(file, "WRITEACCESS", m_writeAccess);
    zemWriteLineUInt32(file, "BUFFER_ROWS", m_rows);
    file.WriteKey("BUFFER_COLUMNS");
    file.WriteUInt32(m_columns);
    for (uint32_t i = 0; i < m_columns; ++i)
    {
        file.WriteString(GetColumnName(i));
        file.WriteUInt32(GetColumnSize(i));
        file.WriteUInt32(GetColumnType(i));
    }
    file.WriteKey("\n");
    zemWriteLineUInt16(file, "RAM_BASED", m_ramBased);
    zemWriteLineUInt16(file, "AUTO_TIME_INDEX_COLS", m_autoColumns);
    file.WriteKey("COLM_UNITS_STRINGS");
    for (uint32_t i = 0; i < m_columns; ++i)
        file.WriteString(GetColumnUnits(i));
}

void zemBuffersBlock::DoReadFile(zemFileIn& file)
{
    static const char* const keys[] = {
        "_BLOCK_DATA_END",      "BUFFER_NUMBER",      "BUFFER_NAME", "BUFFER_SIZE", "BUFFER_HEADER_SIZE",
        "BUFFER_ROWS",          "BUFFER_COLUMNS",     "READACCESS",  "WRITEACCESS", "RAM_BASED",
        "AUTO_TIME_INDEX_COLS", "COLM_UNITS_STRINGS", nullptr};
    m_ramBased = 0;
    m_autoColumns = 0;
    m_columnList.clear();
    bool columnsRead = false;
    for (;;)
    {
        switch (zemReadKeyChoice(file, keys))
        {
        case 0:
            return;
        case 1:
            file.ReadUInt16(m_number);
            break;
        case 2: {
            wxString name;
            if (file.ReadString(name))
                SetBufferName(name);
            break;
        }
        case 3:
        case 4:
            break; // older files; derived values
        case 5:
            file.ReadUInt32(m_rows);
            break;
        case 6: {
            uint32_t count = 0;
            if (!file.ReadUInt32(count))
                break;
            columnsRead = true;
            m_columnList.reserve(std::min(count, MAX_RESERVE_HINT));
            for (uint32_t i = 0; i < count; ++i)
            {
                zemBufferColumn column;
                if (!file.ReadString(column.name) || !file.ReadUInt32(column.size) || !file.ReadUInt32(column.type))
                    break;
                m_columnList.push_back(column);
            }
            // A file that ends early must not leave a count the list cannot back.
            m_columns = std::min<size_t>(count, m_columnList.size());
            break;
        }
        case 7:
            file.ReadUInt16(m_readAccess);
            break;
        case 8:
            file.ReadUInt16(m_writeAccess);
            break;
        case 9:
            file.ReadUInt16(m_ramBased);
            break;
        case 10:
            file.ReadUInt16(m_autoColumns);
            break;
        case 11:
            // Units met before the columns have no column to go to, and the
            // count is then not theirs: only the strings there are taken. A
            // text file shows its strings, so it is never read past them.
            for (uint32_t i = 0; i < m_columns; ++i)
            {
                if ((file.GetMode() == 0 || !columnsRead) && !NextIsString(file))
                    break;
                wxString units;
                if (!file.ReadString(units))
                    break;
                if (i < m_columnList.size())
                    m_columnList[i].units = units;
            }
            break;
        case -2:
            ReportError(zemTranslate("Internal File Error"), "pFile->Switch returned -2 (zemBuffersBlock::DoReadFile)");
            return;
        default:
            break;
        }
    }
}

bool zemBuffersBlock::IsEqual(zemSetupBlock* other)
{
    const zemBuffersBlock* b = dynamic_cast<const zemBuffersBlock*>(other);
    if (!b || b->m_number != m_number || b->m_ramBased != m_ramBased || b->m_autoColumns != m_autoColumns ||
        b->GetBufferName() != GetBufferName() || b->m_rows != m_rows || b->m_columns != m_columns ||
        b->m_readAccess != m_readAccess || b->m_writeAccess != m_writeAccess)
        return false;
    for (uint32_t i = 0; i < m_columns; ++i)
        if (GetColumnName(i) != b->GetColumnName(i) || GetColumnUnits(i) != b->GetColumnUnits(i) ||
            GetColumnType(i) != b->GetColumnType(i) || GetColumnSize(i) != b->GetColumnSize(i))
            return false;
    return true;
}

zemAuditRecordList zemBuffersBlock::GetAuditRecords(zemSetupAuditFactory& factory)
{
    zemAuditRecordList records;
    if (zemSendAuditRecord* record = factory.MakeTextRecord(wxString(), "R/W buffer settings changed"))
        records.push_back(record);
    return records;
}

wxString zemBuffersBlock::GetName()
{
    return wxString::Format("%s: \"%s\"", zemTranslate("RW Buffer"), GetBufferName());
}

wxString zemBuffersBlock::GetBufferName() const
{
    return zemIdStringToText(m_name.data());
}

void zemBuffersBlock::SetBufferName(const wxString& name)
{
    MakeIdString(name, m_name.data());
}

wxString zemBuffersBlock::GetColumnName(uint32_t i) const
{
    return i < m_columnList.size() ? m_columnList[i].name : wxString();
}

wxString zemBuffersBlock::GetColumnUnits(uint32_t i) const
{
    return i < m_columnList.size() ? m_columnList[i].units : wxString();
}

uint32_t zemBuffersBlock::GetColumnType(uint32_t i) const
{
    return i < m_columnList.size() ? m_columnList[i].type : 0;
}

uint32_t zemBuffersBlock::GetColumnSize(uint32_t i) const
{
    return i < m_columnList.size() ? m_columnList[i].size : 0;
}

void zemBuffersBlock::SetColumnName(uint32_t i, const wxString& name)
{
    if (i < m_columnList.size())
        m_columnList[i].name = Cut(name);
}

void zemBuffersBlock::SetColumnUnits(uint32_t i, const wxString& units)
{
    if (i < m_columnList.size())
        m_columnList[i].units = Cut(units);
}

void zemBuffersBlock::SetColumnType(uint32_t i, uint32_t type)
{
    if (i < m_columnList.size())
        m_columnList[i].type = type;
}

void zemBuffersBlock::SetColumnSize(uint32_t i, uint32_t size)
{
    if (i < m_columnList.size())
        m_columnList[i].size = size;
}

void zemBuffersBlock::SetColumnList(const std::vector<zemBufferColumn>& columns)
{
    m_columnList = columns;
    for (zemBufferColumn& column : m_columnList)
    {
        column.name = Cut(column.name);
        column.units = Cut(column.units);
    }
}

uint32_t zemBuffersBlock::RowSize() const
{
    uint32_t size = 0;
    for (uint32_t i = 0; i < m_columns; ++i)
        size += GetColumnSize(i);
    return size;
}

uint32_t zemBuffersBlock::CalcBufferSize()
{
    m_bufferSize = m_rows * RowSize();
    return m_bufferSize;
}

uint32_t zemBuffersBlock::GetMemorySize() const
{
    return 88 * m_columns + m_rows * RowSize();
}
