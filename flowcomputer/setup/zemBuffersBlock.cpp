#include "setup/zemBuffersBlock.h"

#include <algorithm>

#include "common/files/zemFileIn.h"
#include "common/files/zemFileOut.h"
#include "common/zemCommon.h"
#include "ids/zemIdValue.h"
#include "setup/zemSetupBlockHelpers.h"
#include "setup/zemSetupData.h"

namespace
{
constexpr uint32_t TAG_RWBF = zemMakeTag("RWBF");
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
// never half a pair. A file text holds more, and its bytes past that would
// not survive a read of the image.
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

zemBuffersBlock::zemBuffersBlock(zemSetupData* owner)
    : zemFieldBlock(owner), m_columns{DEFAULT_COLUMNS, std::vector<zemBufferColumn>(DEFAULT_COLUMNS)}
{
}

uint32_t zemBuffersBlock::GetType() const
{
    return TAG_RWBF;
}

const zemBufferColumn& zemBuffersBlock::Columns::At(uint32_t i) const
{
    static const zemBufferColumn none{wxString(), wxString(), 0, 0};
    return i < list.size() ? list[i] : none;
}

bool zemBuffersBlock::ColumnRecords::ReadImage(zemDataBlock& image, Columns& v) const
{
    // A count beyond the payload's bytes cannot be real columns.
    v.count = std::min(v.count, image.GetRemaining() / COLUMN_RECORD_SIZE);
    v.list.clear();
    v.list.reserve(v.count);
    for (uint32_t i = 0; i < v.count; ++i)
    {
        zemBufferColumn column;
        column.name = ReadText(image);
        column.units = ReadText(image);
        image.ReadU32(column.type);
        image.ReadU32(column.size);
        v.list.push_back(column);
    }
    return true;
}

void zemBuffersBlock::ColumnRecords::WriteImage(zemDataBlock& image, const Columns& v) const
{
    for (uint32_t i = 0; i < v.count; ++i)
    {
        const zemBufferColumn& column = v.At(i);
        WriteText(image, column.name);
        WriteText(image, column.units);
        image.WriteU32(i == 0 && timeColumn ? TIME_COLUMN_TYPE : column.type);
        image.WriteU32(column.size);
    }
}

bool zemBuffersBlock::ColumnRecords::Same(const Columns& a, const Columns& b) const
{
    if (a.count != b.count)
        return false;
    for (uint32_t i = 0; i < a.count; ++i)
    {
        const zemBufferColumn &x = a.At(i), &y = b.At(i);
        if (x.name != y.name || x.units != y.units || x.type != y.type || x.size != y.size)
            return false;
    }
    return true;
}

bool zemBuffersBlock::ColumnLine::ReadFile(zemFileIn& file, Columns& v) const
{
    uint32_t count = 0;
    if (!file.ReadUInt32(count))
        return true;
    v.list.reserve(std::min(count, MAX_RESERVE_HINT));
    for (uint32_t i = 0; i < count; ++i)
    {
        zemBufferColumn column;
        if (!file.ReadString(column.name) || !file.ReadUInt32(column.size) || !file.ReadUInt32(column.type))
            break;
        v.list.push_back(column);
    }
    // A file that ends early must not leave a count the list cannot back.
    v.count = std::min<size_t>(count, v.list.size());
    return true;
}

void zemBuffersBlock::ColumnLine::WriteValue(zemFileOut& file, const Columns& v) const
{
    file.WriteUInt32(v.count);
    for (uint32_t i = 0; i < v.count; ++i)
    {
        file.WriteString(v.At(i).name);
        file.WriteUInt32(v.At(i).size);
        file.WriteUInt32(v.At(i).type);
    }
}

bool zemBuffersBlock::ColumnUnits::ReadFile(zemFileIn& file, Columns& v) const
{
    // Units met before the columns (the list is empty then) have no column
    // to go to, and the count is then not theirs: only the strings there
    // are taken. A text file shows its strings, so it is never read past
    // them.
    for (uint32_t i = 0; i < v.count; ++i)
    {
        if ((file.GetMode() == 0 || v.list.empty()) && !NextIsString(file))
            break;
        wxString units;
        if (!file.ReadString(units))
            break;
        if (zemBufferColumn* column = v.Find(i))
            column->units = units;
    }
    return true;
}

void zemBuffersBlock::ColumnUnits::WriteFile(const zemFieldLine& line, const Columns& v) const
{
    line.file.WriteKey(line.key);
    for (uint32_t i = 0; i < v.count; ++i)
        line.file.WriteString(v.At(i).units);
}

void zemBuffersBlock::SetDefaults()
{
    m_ramBased = 0;
}

void zemBuffersBlock::DoReadFile(zemFileIn& file)
{
    m_ramBased = 0;
    m_autoColumns = 0;
    ReadSection(file);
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

void zemBuffersBlock::SetColumnName(uint32_t i, const wxString& name)
{
    if (zemBufferColumn* column = m_columns.Find(i))
        column->name = Cut(name);
}

void zemBuffersBlock::SetColumnUnits(uint32_t i, const wxString& units)
{
    if (zemBufferColumn* column = m_columns.Find(i))
        column->units = Cut(units);
}

void zemBuffersBlock::SetColumnType(uint32_t i, uint32_t type)
{
    if (zemBufferColumn* column = m_columns.Find(i))
        column->type = type;
}

void zemBuffersBlock::SetColumnSize(uint32_t i, uint32_t size)
{
    if (zemBufferColumn* column = m_columns.Find(i))
        column->size = size;
}

void zemBuffersBlock::SetColumnList(const std::vector<zemBufferColumn>& columns)
{
    m_columns.list = columns;
    for (zemBufferColumn& column : m_columns.list)
    {
        column.name = Cut(column.name);
        column.units = Cut(column.units);
    }
}

uint32_t zemBuffersBlock::RowSize() const
{
    uint32_t size = 0;
    for (uint32_t i = 0; i < m_columns.count; ++i)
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
    return 88 * m_columns.count + m_rows * RowSize();
}
