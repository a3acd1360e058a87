/*
 * Answers wxGrid's questions about cells straight from the sheet model and keeps the number of
 * rows and columns on show. Changing those counts never moves or removes a sheet record; it only
 * tells the attached grid how much to display. Text from the in-cell editor is not written to the
 * sheet either: SetValue parks it until TakeCommitted hands it over once, so that the change can
 * go through the edit commands.
 */
#include "customcalc/sheet/zemCustomCalcGridTable.h"

#include <algorithm>

#include "customcalc/edit/zemCustomCalcEdits.h"
#include "customcalc/zemCustomCalcCell.h"
#include "customcalc/zemCustomCalcSheet.h"

bool zemCustomCalcGridTable::IsEmptyCell(int row, int col)
{
    if (m_hidden)
        return true;
    // A cell without a record and a record with empty text both count as empty.
    const zemCustomCalcCell* cell = m_sheet.GetCell(row, col);
    return !cell || cell->text.empty();
}

wxString zemCustomCalcGridTable::GetValue(int row, int col)
{
    if (m_hidden)
        return wxString();
    // What the in-cell editor starts with: line breaks and tabs escaped, as
    // the commit expects them.
    const zemCustomCalcCell* cell = m_sheet.GetCell(row, col);
    return cell ? EscapeCellText(cell->text) : wxString();
}

// There is room for one commit only: a second one before TakeCommitted replaces the first.
void zemCustomCalcGridTable::SetValue(int row, int col, const wxString& value)
{
    m_committed = true;
    m_committedRow = row;
    m_committedColumn = col;
    m_committedText = value;
}

// When nothing is waiting, the three output arguments keep the values the caller gave them.
bool zemCustomCalcGridTable::TakeCommitted(int& row, int& column, wxString& text)
{
    if (!m_committed)
        return false;
    m_committed = false;
    row = m_committedRow;
    column = m_committedColumn;
    text = m_committedText;
    return true;
}

// The callers change the count first, so a grid that asks the table while handling the message
// gets the new number. Without an attached grid the count changes alone.
bool zemCustomCalcGridTable::Notify(int message, int a, int b)
{
    if (wxGrid* grid = GetView())
    {
        wxGridTableMessage msg(this, message, a, b);
        grid->ProcessTableMessage(msg);
    }
    return true;
}

// Cuts the request to the room left on the sheet: with 10 rows free and 25 asked, 10 are added and
// the result is true. Only a request that adds nothing returns false.
bool zemCustomCalcGridTable::AppendRows(size_t count)
{
    const int n = int(std::min<size_t>(count, size_t(zemCustomCalcCell::SHEET_ROWS - m_rows)));
    if (n <= 0)
        return false;
    m_rows += n;
    return Notify(wxGRIDTABLE_NOTIFY_ROWS_APPENDED, n, 0);
}

bool zemCustomCalcGridTable::AppendCols(size_t count)
{
    const int n = int(std::min<size_t>(count, size_t(zemCustomCalcCell::SHEET_COLUMNS - m_columns)));
    if (n <= 0)
        return false;
    m_columns += n;
    return Notify(wxGRIDTABLE_NOTIFY_COLS_APPENDED, n, 0);
}

bool zemCustomCalcGridTable::InsertRows(size_t pos, size_t count)
{
    const int n = int(std::min<size_t>(count, size_t(zemCustomCalcCell::SHEET_ROWS - m_rows)));
    // A position equal to the count is allowed and inserts after the last row.
    if (n <= 0 || pos > size_t(m_rows))
        return false;
    m_rows += n;
    return Notify(wxGRIDTABLE_NOTIFY_ROWS_INSERTED, int(pos), n);
}

bool zemCustomCalcGridTable::InsertCols(size_t pos, size_t count)
{
    const int n = int(std::min<size_t>(count, size_t(zemCustomCalcCell::SHEET_COLUMNS - m_columns)));
    if (n <= 0 || pos > size_t(m_columns))
        return false;
    m_columns += n;
    return Notify(wxGRIDTABLE_NOTIFY_COLS_INSERTED, int(pos), n);
}

bool zemCustomCalcGridTable::DeleteRows(size_t pos, size_t count)
{
    // Checked before the subtraction below, which is unsigned and would wrap round. With 20 rows,
    // position 15 and count 10, 5 rows go.
    if (pos >= size_t(m_rows))
        return false;
    const int n = int(std::min(count, size_t(m_rows) - pos));
    m_rows -= n;
    return Notify(wxGRIDTABLE_NOTIFY_ROWS_DELETED, int(pos), n);
}

bool zemCustomCalcGridTable::DeleteCols(size_t pos, size_t count)
{
    if (pos >= size_t(m_columns))
        return false;
    const int n = int(std::min(count, size_t(m_columns) - pos));
    m_columns -= n;
    return Notify(wxGRIDTABLE_NOTIFY_COLS_DELETED, int(pos), n);
}

// The counts stay as they are, and SetHidden(false) brings the texts back.
void zemCustomCalcGridTable::Clear()
{
    // The grid's own clear hides what is shown; the sheet keeps its records.
    m_hidden = true;
}
