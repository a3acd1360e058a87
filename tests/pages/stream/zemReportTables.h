#pragma once

#include <vector>

#include "report/zemReport.h"

// A table of a report: the texts of its cells, row by row (empty cells
// included), and each cell's span.
struct zemReportTable
{
    std::vector<std::vector<wxString>> rows;
    std::vector<std::vector<int>> spans;
};

// The report's tables, cell by cell; texts inside styles count for their cell.
inline std::vector<zemReportTable> zemReportTables(const zemReport& report)
{
    std::vector<zemReportTable> tables;
    bool inCell = false;
    for (int i = 0; i < report.GetElementCount(); ++i)
    {
        const zemReportElement& e = report.GetElement(i);
        if (e.kind == zemRK_TableBegin)
            tables.emplace_back();
        else if (e.kind == zemRK_RowBegin)
        {
            tables.back().rows.emplace_back();
            tables.back().spans.emplace_back();
        }
        else if (e.kind == zemRK_CellBegin)
        {
            tables.back().rows.back().emplace_back();
            tables.back().spans.back().push_back(e.extent);
            inCell = true;
        }
        else if (e.kind == zemRK_CellEnd)
            inCell = false;
        else if (e.kind == zemRK_Text && inCell)
            tables.back().rows.back().back() += e.text;
    }
    return tables;
}
