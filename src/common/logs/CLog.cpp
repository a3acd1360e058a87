/*
 * Builds a log as a table of text cells and formats numbers for it independently of the user's
 * locale. CLog owns its column names and rows; CLogRow turns each value into text when it is added
 * and keeps it with a state. Cells are stored in the order of the calls, so a row must be filled
 * from left to right. Readers may ask past the end and get an empty or "Nothing" answer.
 */
#include "common/logs/CLog.h"

#include <cinttypes>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <locale.h>
#include <new>
#include <vector>

#include "common/zemCommon.h"

wxString zemFormatC(const char* format, ...)
{
    // A decimal comma from the user's locale must not reach cell texts.
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    // uselocale affects the calling thread only, so other threads keep their number format. If the
    // C locale could not be made, the current one is used.
    locale_t previous = static_cast<locale_t>(0);
    if (cLocale)
        previous = uselocale(cLocale);

    char buffer[128];
    va_list args;
    va_start(args, format);
    // The result is the full length needed, even when the text was cut. Up to 127 characters fit
    // beside the terminator; 1e300 with "%f" needs 308 and takes the second pass.
    const int n = vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);

    wxString text;
    if (n >= 0 && static_cast<size_t>(n) < sizeof buffer)
        text = wxString::FromAscii(buffer, static_cast<size_t>(n));
    else if (n >= 0)
    {
        std::vector<char> big(static_cast<size_t>(n) + 1);
        // The first pass used up the arguments, so they are started afresh.
        va_start(args, format);
        vsnprintf(big.data(), big.size(), format, args);
        va_end(args);
        text = wxString::FromAscii(big.data(), static_cast<size_t>(n));
    }
    // Puts back the locale the caller had, since the switch would otherwise last beyond this call.
    if (cLocale)
        uselocale(previous);
    return text;
}

CLog* CLog::Create(int32_t kind)
{
    try
    {
        return new CLog(kind);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

CLog::~CLog()
{
    // Rows handed out by GetRow die here too.
    for (zemLogRow* row : m_rows)
        delete row;
}

void CLog::Release()
{
    delete this;
}

void CLog::AddColumnName(const wxString& title)
{
    m_columns.push_back(title);
}

// Ownership passes with the call. A null row, such as a failed CLogRow::Create returns, is ignored
// and adds nothing to the count.
void CLog::AddRow(zemLogRow* row)
{
    if (!row)
        return;
    try
    {
        m_rows.push_back(row);
    }
    catch (...)
    {
        // The log owns the row from the call on, even when it cannot keep it.
        delete row;
        // The caller still learns of the failure but must not delete the row again.
        throw;
    }
}

unsigned CLog::GetColumnCount() const
{
    return static_cast<unsigned>(m_columns.size());
}

wxString CLog::GetColumnName(unsigned index) const
{
    return index < m_columns.size() ? m_columns[index] : wxString();
}

unsigned CLog::GetRowCount() const
{
    return static_cast<unsigned>(m_rows.size());
}

// The pointer is borrowed from the log; null past the last row.
zemLogRow* CLog::GetRow(unsigned index) const
{
    return index < m_rows.size() ? m_rows[index] : nullptr;
}

CLogRow* CLogRow::Create(const wxDateTime& time, uint32_t number)
{
    try
    {
        return new CLogRow(time, number);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

void CLogRow::Release()
{
    delete this;
}

// A row may have fewer cells than the log has columns; the missing ones read as "Nothing". The
// words for empty cells are translated at each read, not stored.
wxString CLogRow::GetCellText(unsigned index) const
{
    if (index >= m_cells.size())
        return zemTranslate("Nothing");
    const Cell& cell = m_cells[index];
    switch (cell.state)
    {
    case ZEM_CELL_INVALID:
        return zemTranslate("Invalid");
    case ZEM_CELL_NOTHING:
        return zemTranslate("Nothing");
    // Other states passed to AddEmpty also end here and show an empty text.
    default:
        return cell.text;
    }
}

int32_t CLogRow::GetCellState(unsigned index) const
{
    return index < m_cells.size() ? m_cells[index].state : int32_t(ZEM_CELL_NOTHING);
}

// The column number is ignored and the cell goes to the next free place, as in the other Add
// methods. A gap therefore needs its own AddEmpty, or later values move left.
void CLogRow::AddEmpty(unsigned, int32_t state)
{
    m_cells.push_back(Cell{wxString(), state});
}

void CLogRow::AddText(unsigned, const wxString& text)
{
    m_cells.push_back(Cell{text, ZEM_CELL_VALUE});
}

void CLogRow::TakeText(wxString& text)
{
    // The cell is added before the swap, so a failed allocation leaves the caller's text
    // untouched. Afterwards the caller's string is empty and nothing was copied.
    m_cells.push_back(Cell{wxString(), ZEM_CELL_VALUE});
    m_cells.back().text.swap(text);
}

void CLogRow::AddInt8(unsigned column, int8_t value)
{
    AddText(column, zemFormatC("%d", int(value)));
}

void CLogRow::AddInt16(unsigned column, int16_t value)
{
    AddText(column, zemFormatC("%d", int(value)));
}

void CLogRow::AddInt32(unsigned column, int32_t value)
{
    AddText(column, zemFormatC("%" PRId32, value));
}

void CLogRow::AddInt64(unsigned column, int64_t value)
{
    AddText(column, zemFormatC("%" PRId64, value));
}

void CLogRow::AddUInt8(unsigned column, uint8_t value)
{
    AddText(column, zemFormatC("%u", unsigned(value)));
}

void CLogRow::AddUInt16(unsigned column, uint16_t value)
{
    AddText(column, zemFormatC("%u", unsigned(value)));
}

void CLogRow::AddUInt32(unsigned column, uint32_t value)
{
    AddText(column, zemFormatC("%" PRIu32, value));
}

void CLogRow::AddUInt64(unsigned column, uint64_t value)
{
    AddText(column, zemFormatC("%" PRIu64, value));
}

void CLogRow::AddFloat(unsigned column, float value)
{
    // Six decimals are fixed: 0.5 gives "0.500000" and 1e-7 gives "0.000000".
    AddText(column, zemFormatC("%f", double(value)));
}

void CLogRow::AddDouble(unsigned column, double value)
{
    AddText(column, zemFormatC("%f", value));
}

// The signed forms widen with the sign to 32 bits, so negative 8- and
// 16-bit values print as eight digits.
void CLogRow::AddHexInt8(unsigned column, int8_t value)
{
    // The width is a minimum: 10 gives "0A", but -1 gives "FFFFFFFF".
    AddText(column, zemFormatC("%02" PRIX32, uint32_t(int32_t(value))));
}

void CLogRow::AddHexInt16(unsigned column, int16_t value)
{
    // 255 gives "00FF" and -2 gives "FFFFFFFE".
    AddText(column, zemFormatC("%04" PRIX32, uint32_t(int32_t(value))));
}

void CLogRow::AddHexInt32(unsigned column, int32_t value)
{
    AddText(column, zemFormatC("%08" PRIX32, uint32_t(value)));
}

void CLogRow::AddHexInt64(unsigned column, int64_t value)
{
    AddText(column, zemFormatC("%016" PRIX64, uint64_t(value)));
}

void CLogRow::AddHexUInt8(unsigned column, uint8_t value)
{
    // Unsigned values are not sign-extended, so 255 stays at two digits, "FF".
    AddText(column, zemFormatC("%02X", unsigned(value)));
}

void CLogRow::AddHexUInt16(unsigned column, uint16_t value)
{
    AddText(column, zemFormatC("%04X", unsigned(value)));
}

void CLogRow::AddHexUInt32(unsigned column, uint32_t value)
{
    AddText(column, zemFormatC("%08" PRIX32, value));
}

void CLogRow::AddHexUInt64(unsigned column, uint64_t value)
{
    // Padded to sixteen digits, so zero shows as sixteen zeros.
    AddText(column, zemFormatC("%016" PRIX64, value));
}
