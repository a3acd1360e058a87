#pragma once

#include <wx/grid.h>

#include "customcalc/sheet/rules/zemCustomCalcEmuConfigRules.h"

// The R/W buffer grid's table as the TSV export and import read and write
// it: labels and texts exactly as the grid shows them.
class zemCustomCalcEmuConfigTable : public zemEmuConfigRules::TsvTable
{
public:
    explicit zemCustomCalcEmuConfigTable(wxGridTableBase& table) : m_table(table) {}
    int GetRows() override { return m_table.GetNumberRows(); }
    int GetColumns() override { return m_table.GetNumberCols(); }
    wxString GetColumnLabel(int column) override { return m_table.GetColLabelValue(column); }
    wxString GetRowLabel(int row) override { return m_table.GetRowLabelValue(row); }
    wxString GetCellText(int row, int column) override { return m_table.GetValue(row, column); }
    void SetCellText(int row, int column, const wxString& text) override { m_table.SetValue(row, column, text); }

private:
    wxGridTableBase& m_table;
};
