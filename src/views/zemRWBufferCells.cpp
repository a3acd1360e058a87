/*
 * Converts between typed buffer cells and text, for showing, editing, pasting and exchanging them
 * as tab-separated text. Reading and storing both start from Cell, which fetches the address, type
 * and size, and numbers are parsed in the C locale so that they don't depend on the user's
 * settings. Paste and import share one field walker and hand each target position to a store
 * callback, which decides whether the field is accepted. Export builds a heading row and a row
 * index column, which import can be told to skip.
 */
#include "views/zemRWBufferCells.h"

#include <locale.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "common/files/zemTextCodec.h"
#include "common/files/zemTsvField.h"
#include "common/plugin/zemRWBuffer.h"
#include "common/zemCommon.h"

namespace
{
// Copies through memcpy because a cell's address may not be aligned for T; Put does the same. Both
// use the machine's own byte order.
template <typename T> T Get(const uint8_t* cell)
{
    T value;
    std::memcpy(&value, cell, sizeof(T));
    return value;
}

template <typename T> void Put(uint8_t* cell, T value)
{
    std::memcpy(cell, &value, sizeof(T));
}

// The cell and its column when the cell has an address and room for its
// type's value.
const uint8_t* Cell(const zemRWBuffer* buffer, int row, int column, uint32_t& type, uint32_t& size)
{
    // A null buffer leaves type and size untouched, so callers start them at 0. Whether the value
    // fits is for the caller to compare, using ValueBytes.
    if (!buffer)
        return nullptr;
    const uint8_t* cell = buffer->GetCell(row, column);
    type = buffer->GetColumnType(uint32_t(column));
    size = buffer->GetColumnSize(uint32_t(column));
    return cell;
}

// Bytes a value of the type needs; 0 for RAW, TIME and unknown types.
uint32_t ValueBytes(uint32_t type)
{
    // The 0 has two effects: zemRWCellText gets past its size test and ends in the empty default,
    // while zemRWStoreCellText refuses the type.
    switch (type)
    {
    case ZEM_RW_DOUBLE:
        return 8;
    case ZEM_RW_FLOAT:
    case ZEM_RW_UINT32:
    case ZEM_RW_INT32:
        return 4;
    case ZEM_RW_UINT16:
    case ZEM_RW_INT16:
        return 2;
    case ZEM_RW_UINT8:
    case ZEM_RW_INT8:
        return 1;
    default:
        return 0;
    }
}

locale_t CLocale()
{
    // Created once on first use and kept for the whole run, as the parsers need it for each field.
    static locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    return c;
}

// The whole text as the C library reads a base-10 integer: leading blanks
// and a sign allowed, nothing after the digits. Saturates like strtoll.
bool ParseInteger(const std::string& s, long long& value)
{
    const char* begin = s.c_str();
    char* end = nullptr;
    value = strtoll_l(begin, &end, 10, CLocale());
    // The first test rejects an empty text, the second anything left over: "12a" stops after 12,
    // and "1e3" stops after 1 and is then tried by ParseNumber.
    return end != begin && end == begin + s.size();
}

// The whole text as strtod reads it in the C locale, "inf", "nan" and hex
// forms included: the cells' own text form writes the first two. Overflow
// gives an infinity.
bool ParseNumber(const std::string& s, double& value)
{
    const char* begin = s.c_str();
    char* end = nullptr;
    value = strtod_l(begin, &end, CLocale());
    return end != begin && end == begin + s.size();
}

// An integer type's value: the text as an integer, or as a number truncated
// toward zero, then limited.
bool IntegerValue(const std::string& s, long double low, long double high, bool unsignedType, long double& value)
{
    // "12.9" becomes 12 and "1e3" becomes 1000. For an unsigned type a negative value takes the
    // upper limit, not 0: with a high of 255 both "300" and "-1" give 255, while "-0.5" is
    // truncated first and gives 0. The low limit serves signed types only.
    long long integer = 0;
    double number = 0;
    if (ParseInteger(s, integer))
        value = (long double)integer;
    else if (ParseNumber(s, number) && !std::isnan(number))
        value = std::trunc((long double)number); // an infinity takes the limit below
    else
        return false;
    if (unsignedType)
    {
        if (value < 0 || value > high)
            value = high;
    }
    else if (value < low)
        value = low;
    else if (value > high)
        value = high;
    return true;
}
} // namespace

wxString zemRWColumnLabel(const zemRWBufferColumn& column)
{
    wxString label;
    // Without a name the units are left out too, and the label is just the size and type.
    if (!column.name.empty())
        label << column.name << "\n" << column.units;
    label << wxString::Format(" (%u bytes, ", unsigned(column.size)) << zemRWTypeName(column.type) << ")";
    return label;
}

wxString zemRWCellText(const zemRWBuffer* buffer, int row, int column)
{
    uint32_t type = 0, size = 0;
    const uint8_t* cell = Cell(buffer, row, column, type, size);
    if (!cell)
        return zemTranslate("#Error");
    if (type != ZEM_RW_RAW && ValueBytes(type) > size)
        return wxString();
    switch (type)
    {
    case ZEM_RW_RAW: {
        // Skips leading zeros and reads up to the next zero, which suits the right-aligned form
        // zemRWStoreCellText writes: 00 00 41 42 gives "AB". A cell of zeros ends with start equal
        // to end and gives an empty text.
        uint32_t start = 0;
        while (start < size && cell[start] == 0)
            ++start;
        uint32_t end = start;
        while (end < size && cell[end] != 0)
            ++end;
        return zemFromCp1252(reinterpret_cast<const char*>(cell + start), end - start);
    }
    case ZEM_RW_DOUBLE:
        // Six decimals with a point in any locale, so 1.5 reads "1.500000" and ParseNumber can
        // take it back.
        return wxString::FromCDouble(Get<double>(cell), 6);
    case ZEM_RW_FLOAT:
        return wxString::FromCDouble(double(Get<float>(cell)), 6);
    case ZEM_RW_UINT8:
        return wxString::Format("%u", unsigned(Get<uint8_t>(cell)));
    case ZEM_RW_UINT16:
        return wxString::Format("%u", unsigned(Get<uint16_t>(cell)));
    case ZEM_RW_UINT32:
        return wxString::Format("%u", unsigned(Get<uint32_t>(cell)));
    case ZEM_RW_INT8:
        return wxString::Format("%d", int(Get<int8_t>(cell)));
    case ZEM_RW_INT16:
        return wxString::Format("%d", int(Get<int16_t>(cell)));
    case ZEM_RW_INT32:
        return wxString::Format("%d", int(Get<int32_t>(cell)));
    default:
        return wxString();
    }
}

// On false the cell is unchanged, since parsing and the size test come before the first write.
bool zemRWStoreCellText(zemRWBuffer* buffer, int row, int column, const wxString& text)
{
    uint32_t type = 0, size = 0;
    uint8_t* cell = const_cast<uint8_t*>(Cell(buffer, row, column, type, size));
    if (!cell)
        return false;
    if (type == ZEM_RW_RAW)
    {
        // One byte per character; never more than the cell holds.
        std::string bytes = zemToCp1252(text);
        if (bytes.size() > size)
            bytes.resize(size);
        // Text is aligned to the cell's end: "AB" in 6 bytes is stored as four zeros, then 41 42.
        // Clearing first removes what is left of a longer text.
        std::memset(cell, 0, size);
        std::memcpy(cell + size - bytes.size(), bytes.data(), bytes.size());
        return true;
    }
    if (ValueBytes(type) == 0 || ValueBytes(type) > size)
        return false;
    const std::string s = text.utf8_string();
    double number = 0;
    long double v = 0;
    switch (type)
    {
    case ZEM_RW_DOUBLE:
        if (!ParseNumber(s, number))
            return false;
        Put<double>(cell, number);
        return true;
    case ZEM_RW_FLOAT:
        if (!ParseNumber(s, number))
            return false;
        Put<float>(cell, float(number));
        return true;
    case ZEM_RW_UINT8:
        if (!IntegerValue(s, 0, 255, true, v))
            return false;
        Put<uint8_t>(cell, uint8_t(v));
        return true;
    case ZEM_RW_UINT16:
        if (!IntegerValue(s, 0, 65535, true, v))
            return false;
        Put<uint16_t>(cell, uint16_t(v));
        return true;
    case ZEM_RW_UINT32:
        if (!IntegerValue(s, 0, 4294967295.0L, true, v))
            return false;
        Put<uint32_t>(cell, uint32_t(v));
        return true;
    case ZEM_RW_INT8:
        if (!IntegerValue(s, -127, 127, false, v))
            return false;
        Put<int8_t>(cell, int8_t(v));
        return true;
    case ZEM_RW_INT16:
        if (!IntegerValue(s, -32767, 32767, false, v))
            return false;
        Put<int16_t>(cell, int16_t(v));
        return true;
    case ZEM_RW_INT32:
        if (!IntegerValue(s, -2147483648.0L, 2147483647.0L, false, v))
            return false;
        Put<int32_t>(cell, int32_t(v));
        return true;
    default:
        return false;
    }
}

wxDateTime zemRWCellTime(const uint8_t* cell)
{
    if (!cell)
        return wxDateTime();
    const int second = cell[0], minute = cell[1], hour = cell[2], day = cell[4], month = cell[5];
    const int year = 2000 + cell[6];
    // The month is tested before the day because it picks the month whose length is looked up; ||
    // stops before an invalid one gets there. With a year byte of 23, 29 February is rejected;
    // with 24 it is accepted.
    if (month < 1 || month > 12 || second > 59 || minute > 59 || hour > 23 || day < 1 ||
        day > wxDateTime::GetNumberOfDays(wxDateTime::Month(month - 1), year))
        return wxDateTime();
    return wxDateTime(wxDateTime::wxDateTime_t(day), wxDateTime::Month(month - 1), year, wxDateTime::wxDateTime_t(hour),
                      wxDateTime::wxDateTime_t(minute), wxDateTime::wxDateTime_t(second));
}

wxString zemRWCellShownText(const zemRWBuffer* buffer, int row, int column, unsigned char dateFormat)
{
    uint32_t type = 0, size = 0;
    const uint8_t* cell = Cell(buffer, row, column, type, size);
    if (!cell)
        return zemTranslate("#Error");
    // A RAW cell shows only the length held in its first four bytes, not its content, which
    // zemRWCellText would give.
    if (type == ZEM_RW_RAW)
        return size >= 4 ? wxString::Format(zemTranslate("%d bytes used"), Get<int32_t>(cell)) : wxString();
    if (type == ZEM_RW_TIME)
        return size >= 8 ? zemFormatDateTime(zemRWCellTime(cell), dateFormat) : wxString();
    return zemRWCellText(buffer, row, column);
}

wxString zemRWCleanTsvField(const wxString& text)
{
    wxString clean;
    clean.reserve(text.length());
    for (wxUniChar c : text)
    {
        if (c == '\r')
            continue;
        clean += (c == '\n' || c == '\t') ? wxUniChar(' ') : c;
    }
    return clean;
}

// Row and column are moved on past the field that is returned, so a caller must save them
// beforehand to know where it belongs. The end is judged after the field is taken, so a loop runs
// at least once even on an empty text.
wxString zemRWNextTsvField(const wxString& text, size_t& position, int& row, int& column, bool& end)
{
    zemTsvEnd ending = zemTsvEnd::Nothing;
    const wxString field = zemNextTsvField(text, position, ending);
    if (ending == zemTsvEnd::LineFeed)
    {
        ++row;
        column = 0;
    }
    else if (ending == zemTsvEnd::Tab)
        ++column;
    end = position >= text.length();
    return field;
}

// Goes on after a rejected field, so false means that at least one was refused, not that nothing
// was stored. Pasting "1", tab, "2", line feed, "3" at row 5, column 2 fills (5,2), (5,3) and
// (6,2).
bool zemRWPasteText(const wxString& text, int row, int column, const zemRWCellStore& store)
{
    size_t position = 0;
    int r = 0, c = 0;
    bool end = false, all = true;
    while (!end)
    {
        const int atRow = r, atColumn = c;
        // An empty text is one empty field, which is rejected like typing nothing.
        const wxString field = zemRWNextTsvField(text, position, r, c, end);
        if (!store(row + atRow, column + atColumn, field))
            all = false;
    }
    return all;
}

bool zemRWImportText(const wxString& text, bool skipFirstRow, bool skipFirstColumn, int rows, int columns,
                     const zemRWCellStore& store)
{
    size_t position = 0;
    int r = 0, c = 0, i = 0, j = 0;
    bool end = false, complete = true;
    while (!end)
    {
        // o and m are the field's place in the text, i and j its target cell. Skipped fields leave
        // i and j alone: with both skips set, a heading row followed by "1", tab, "5" stores only
        // "5", at (0,0).
        const int o = r, m = c;
        const wxString field = zemRWNextTsvField(text, position, r, c, end);
        if (skipFirstRow && o == 0)
            continue;
        if (skipFirstColumn && m == 0)
            continue;
        // Fields beyond the table are dropped without making the result false; only a refusal by
        // store does that.
        if (i < rows && j < columns && !store(i, j, field))
            complete = false;
        if (r > o)
        {
            ++i;
            j = 0;
        }
        else if (c > m)
            ++j;
    }
    return complete;
}

wxString zemRWBuildTsv(const zemRWBuffer& buffer)
{
    const std::vector<zemRWBufferColumn>& columns = buffer.GetColumns();
    const uint32_t count = buffer.GetColumnCount();
    wxString text = zemTranslate("Row Index");
    for (uint32_t c = 0; c < count; ++c)
    {
        wxString label = c < columns.size() ? zemRWColumnLabel(columns[c]) : wxString();
        label.Replace("\n", " ");
        text << "\t" << zemRWCleanTsvField(label);
    }
    text << "\n";
    // Rows are numbered from 1 in the text but addressed from 0. Cleaning each cell keeps a tab or
    // line feed inside it from being read back as a separator.
    for (uint32_t r = 0; r < buffer.GetRowCount(); ++r)
    {
        text << wxString::Format("%u", unsigned(r + 1));
        for (uint32_t c = 0; c < count; ++c)
            text << "\t" << zemRWCleanTsvField(zemRWCellText(&buffer, int(r), int(c)));
        text << "\n";
    }
    return text;
}

std::vector<unsigned char> zemRWTsvBytes(const wxString& text)
{
    std::vector<unsigned char> bytes;
    zemAppendUtf16LE(bytes, text);
    return bytes;
}

bool zemRWTsvFromBytes(const std::vector<unsigned char>& bytes, wxString& text)
{
    return zemDecodeTextFile(bytes.data(), bytes.size(), text);
}
