#pragma once

#include <functional>

#include <wx/grid.h>

struct zemCustomCalcEmuRWBuffer;

// The table of the emulation dialog's R/W buffer grid: one emulated buffer,
// its initial or its used values, each value formatted by its column's data
// type, and what the user types stored back. Values are read from the
// buffer at every call; nothing is copied.
class zemGTabBase : public wxGridTableBase
{
public:
    // The buffer is not owned and may be null (a 5 x 5 table of empty cells).
    explicit zemGTabBase(zemCustomCalcEmuRWBuffer* buffer);
    // The buffer found again at every call (null: none), so that the table
    // never reads one its list has moved or dropped.
    explicit zemGTabBase(std::function<zemCustomCalcEmuRWBuffer*()> find);

    int GetNumberRows() override;
    int GetNumberCols() override;
    bool IsEmptyCell(int row, int col) override;
    wxString GetValue(int row, int col) override;
    // What typing and the TSV import store: any text strtod reads whole in
    // the C locale (blanks around it allowed), so every text GetValue gives
    // ("inf", "-nan" and the long forms of large values too) reads back.
    void SetValue(int row, int col, const wxString& value) override;
    bool InsertRows(size_t pos = 0, size_t numRows = 1) override;
    bool AppendRows(size_t numRows = 1) override;
    bool DeleteRows(size_t pos = 0, size_t numRows = 1) override;
    bool InsertCols(size_t pos = 0, size_t numCols = 1) override;
    bool AppendCols(size_t numCols = 1) override;
    bool DeleteCols(size_t pos = 0, size_t numCols = 1) override;
    wxString GetRowLabelValue(int row) override;
    wxString GetColLabelValue(int col) override;

    // True shows and edits the initial values, false the used values.
    void SetShowInitialValues(bool initial) { m_showInitial = initial; }
    bool GetShowInitialValues() const { return m_showInitial; }
    // The buffer shown, or null.
    zemCustomCalcEmuRWBuffer* GetBuffer() const { return m_find(); }

private:
    // The buffer's shown value at a position, null outside the shown set.
    double* ShownValue(zemCustomCalcEmuRWBuffer* buffer, int row, int col);
    bool Notify(int message, int first, int second);

    std::function<zemCustomCalcEmuRWBuffer*()> m_find;
    bool m_showInitial = true;
};
