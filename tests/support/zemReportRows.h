/*
 * Flattens a report's element list into rows of strings, so that a test can compare whole tables.
 */
#pragma once

#include <vector>

#include "report/zemReport.h"

// The text cells of every table row of a report, in order.
inline std::vector<std::vector<wxString>> zemReportRows(const zemReport& report)
{
    std::vector<std::vector<wxString>> rows;
    bool inRow = false;
    for (int i = 0; i < report.GetElementCount(); ++i)
    {
        const zemReportElement& e = report.GetElement(i);
        // A row without text still gives an empty entry; text outside a row is skipped.
        if (e.kind == zemRK_RowBegin)
            rows.emplace_back();
        if (e.kind == zemRK_RowBegin || e.kind == zemRK_RowEnd)
            inRow = e.kind == zemRK_RowBegin;
        else if (e.kind == zemRK_Text && inRow)
            rows.back().push_back(e.text);
    }
    return rows;
}
