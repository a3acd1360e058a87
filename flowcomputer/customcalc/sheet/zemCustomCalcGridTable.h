#pragma once

#include <wx/grid.h>

class zemCustomCalcSheet;

// The grid's table reads the sheet model: it holds only the counts of rows
// and columns shown, never a string per cell. Hidden, every cell reads as
// empty while the sheet's records stay as they are.
class zemCustomCalcGridTable : public wxGridTableBase
{
public:
    explicit zemCustomCalcGridTable(zemCustomCalcSheet& sheet) : m_sheet(sheet) {}

    int GetNumberRows() override { return m_rows; }
    int GetNumberCols() override { return m_columns; }
    bool IsEmptyCell(int row, int col) override;
    wxString GetValue(int row, int col) override;
    // The in-cell editor's text; the grid commits it through its commands.
    void SetValue(int row, int col, const wxString& value) override;
    bool AppendRows(size_t count = 1) override;
    bool AppendCols(size_t count = 1) override;
    bool DeleteRows(size_t pos = 0, size_t count = 1) override;
    bool DeleteCols(size_t pos = 0, size_t count = 1) override;
    bool InsertRows(size_t pos = 0, size_t count = 1) override;
    bool InsertCols(size_t pos = 0, size_t count = 1) override;
    void Clear() override;

    void SetHidden(bool hidden) { m_hidden = hidden; }
    bool IsHidden() const { return m_hidden; }
    // The last text the editor committed, taken once.
    bool TakeCommitted(int& row, int& column, wxString& text);

private:
    bool Notify(int message, int a, int b);

    zemCustomCalcSheet& m_sheet;
    int m_rows = 0;
    int m_columns = 0;
    bool m_hidden = false;
    bool m_committed = false;
    int m_committedRow = -1;
    int m_committedColumn = -1;
    wxString m_committedText;
};
