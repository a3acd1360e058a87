/*
 * Presents one emulated buffer to a wxGrid as text and stores typed text back as numbers. GetValue
 * and SetValue both fetch the buffer through m_find and locate the value with ShownValue, which
 * picks the initial or the used set. The column's kind then decides the format and whether a typed
 * number is truncated. The insert, append and delete methods change no buffer: they only tell the
 * attached grid about a new size, so the data has to be resized elsewhere.
 */
#include "customcalc/sheet/zemGTabBase.h"

#include <locale.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "customcalc/zemCustomCalcRecords.h"

namespace
{
constexpr int TABLE_SIZE_WITHOUT_BUFFER = 5;
constexpr uint32_t TYPE_RAW = 0;

// Kinds 1 and 2 keep their fraction. Other kinds, TYPE_RAW apart, are shown and stored as whole
// numbers.
bool IsFloatType(uint32_t type)
{
    return type == 1 || type == 2;
}

// The whole text as strtod reads it in the C locale: "inf", "-inf", "nan"
// and "-nan", which the cells show for what a run left, read back; a number
// too large for a value reads as an infinity.
bool ReadNumber(const wxString& text, double& value)
{
    // Created once and kept. With it a point is the decimal sign even where the user's locale has
    // a comma.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    const std::string s = text.utf8_string();
    const char* begin = s.c_str();
    char* end = nullptr;
    value = strtod_l(begin, &end, c);
    // Both tests are needed: empty text leaves end at begin, and "12abc" stops at the "a", short
    // of the full size.
    return end != begin && end == begin + s.size();
}
} // namespace

zemGTabBase::zemGTabBase(zemCustomCalcEmuRWBuffer* buffer) : m_find([buffer] { return buffer; }) {}

zemGTabBase::zemGTabBase(std::function<zemCustomCalcEmuRWBuffer*()> find) : m_find(std::move(find)) {}

int zemGTabBase::GetNumberRows()
{
    const zemCustomCalcEmuRWBuffer* buffer = m_find();
    if (!buffer)
        return TABLE_SIZE_WITHOUT_BUFFER;
    // A buffer without columns has no first column to count rows in.
    return buffer->usedValues.empty() ? 0 : int(buffer->usedValues[0].size());
}

int zemGTabBase::GetNumberCols()
{
    const zemCustomCalcEmuRWBuffer* buffer = m_find();
    return buffer ? int(buffer->usedValues.size()) : TABLE_SIZE_WITHOUT_BUFFER;
}

bool zemGTabBase::IsEmptyCell(int, int)
{
    return true;
}

double* zemGTabBase::ShownValue(zemCustomCalcEmuRWBuffer* buffer, int row, int col)
{
    if (!buffer || row < 0 || col < 0)
        return nullptr;
    // Values by column, each column by buffer row.
    const auto& used = buffer->usedValues;
    // The used values set the table's size, so a position must lie within them even when the
    // initial values are shown. The second check covers an initial set that is smaller.
    if (size_t(col) >= used.size() || size_t(row) >= used[size_t(col)].size())
        return nullptr;
    auto& shown = m_showInitial ? buffer->initialValues : buffer->usedValues;
    if (size_t(col) >= shown.size() || size_t(row) >= shown[size_t(col)].size())
        return nullptr;
    // Points into the buffer's own vector, so it must not be kept after the buffer is resized or
    // dropped.
    return &shown[size_t(col)][size_t(row)];
}

wxString zemGTabBase::GetValue(int row, int col)
{
    zemCustomCalcEmuRWBuffer* buffer = m_find();
    if (!buffer)
        return wxString();
    const double* value = ShownValue(buffer, row, col);
    if (!value)
        return "ERROR";
    // A column without a description shows its number as a floating-point value.
    const bool described = size_t(col) < buffer->columns.size();
    const uint32_t type = described ? buffer->columns[size_t(col)].kind : 1;
    if (type == TYPE_RAW)
        return "RAW DATA";
    if (IsFloatType(type))
        return wxString::FromCDouble(*value, 5);
    // Truncated toward zero; formatted from the double, so no value is out
    // of an integer's range.
    double whole = std::trunc(*value);
    // -0.7 truncates to -0.0, which compares equal to 0 and is replaced here.
    if (whole == 0)
        whole = 0; // no "-0"
    return wxString::FromCDouble(whole, 0);
}

void zemGTabBase::SetValue(int row, int col, const wxString& text)
{
    zemCustomCalcEmuRWBuffer* buffer = m_find();
    double* value = ShownValue(buffer, row, col);
    // ShownValue also gives null for a null buffer, so buffer can be dereferenced below.
    if (!value)
        return;
    const bool described = size_t(col) < buffer->columns.size();
    const uint32_t type = described ? buffer->columns[size_t(col)].kind : 1;
    if (type == TYPE_RAW)
        return;
    double number = 0;
    // Trimmed on a copy, as Trim changes its string. Text that is no number leaves the old value
    // in place.
    if (!ReadNumber(wxString(text).Trim(true).Trim(false), number))
        return;
    *value = IsFloatType(type) ? number : std::trunc(number);
}

bool zemGTabBase::Notify(int message, int first, int second)
{
    if (wxGrid* grid = GetView())
    {
        wxGridTableMessage msg(this, message, first, second);
        grid->ProcessTableMessage(msg);
    }
    return true;
}

bool zemGTabBase::InsertRows(size_t pos, size_t numRows)
{
    return Notify(wxGRIDTABLE_NOTIFY_ROWS_INSERTED, int(pos), int(numRows));
}

bool zemGTabBase::AppendRows(size_t numRows)
{
    // The append messages carry the count in the first argument and have no use for the second.
    return Notify(wxGRIDTABLE_NOTIFY_ROWS_APPENDED, int(numRows), -1);
}

bool zemGTabBase::DeleteRows(size_t pos, size_t numRows)
{
    return Notify(wxGRIDTABLE_NOTIFY_ROWS_DELETED, int(pos), int(numRows));
}

bool zemGTabBase::InsertCols(size_t pos, size_t numCols)
{
    return Notify(wxGRIDTABLE_NOTIFY_COLS_INSERTED, int(pos), int(numCols));
}

bool zemGTabBase::AppendCols(size_t numCols)
{
    return Notify(wxGRIDTABLE_NOTIFY_COLS_APPENDED, int(numCols), -1);
}

bool zemGTabBase::DeleteCols(size_t pos, size_t numCols)
{
    return Notify(wxGRIDTABLE_NOTIFY_COLS_DELETED, int(pos), int(numCols));
}

wxString zemGTabBase::GetRowLabelValue(int row)
{
    return wxString::Format("%d", row);
}

wxString zemGTabBase::GetColLabelValue(int col)
{
    const zemCustomCalcEmuRWBuffer* buffer = m_find();
    if (!buffer)
        return wxString::Format("%d", col);
    if (col >= 0 && size_t(col) < buffer->columns.size())
        return wxString::Format("%d: %s", col, buffer->columns[size_t(col)].name);
    return "Error";
}
