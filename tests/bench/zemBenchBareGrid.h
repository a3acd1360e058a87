#pragma once

// The bare baseline of a grid: a table that formats every cell on demand by
// `text(row, column)` and stores nothing.

#include <utility>

#include <wx/grid.h>

template <typename Text> class zemBareGridTable : public wxGridTableBase
{
public:
    zemBareGridTable(int rows, int columns, Text text) : m_rows(rows), m_columns(columns), m_text(std::move(text)) {}
    int GetNumberRows() override { return m_rows; }
    int GetNumberCols() override { return m_columns; }
    bool IsEmptyCell(int, int) override { return false; }
    wxString GetValue(int row, int col) override { return m_text(row, col); }
    void SetValue(int, int, const wxString&) override {}

private:
    int m_rows, m_columns;
    Text m_text;
};

template <typename Text> zemBareGridTable<Text>* zemNewBareGridTable(int rows, int columns, Text text)
{
    return new zemBareGridTable<Text>(rows, columns, std::move(text));
}
