/*
 * Maps grid columns to log columns, turns a cell's state into the words shown and writes a log out
 * as report tables. Grid and report both read cells through these functions, so they agree on
 * which column is which and on what a cell says. Two small tests on the purpose decide whether the
 * columns are split into parts and whether an earlier report can be used again. Nothing is kept
 * between calls.
 */
#include "views/zemLogReport.h"

#include <algorithm>

#include <wx/colour.h>

#include "common/logs/zemLog.h"
#include "common/zemCommon.h"
#include "report/zemReport.h"

bool zemReportServes(const zemReportPurpose& cached, const zemReportPurpose& now)
{
    // With saving set on both sides the format alone decides: a save as 6 does not serve one as 0,
    // though both are paged.
    if (cached.saving && now.saving)
        return cached.format == now.format;
    return cached.viewing && now.viewing;
}

bool zemReportIsPaged(const zemReportPurpose& purpose)
{
    // The format matters only to a save: the default -1 is paged when viewing, but not when only
    // saving.
    if (purpose.viewing)
        return true;
    return purpose.saving && (purpose.format == 6 || purpose.format == 0);
}

unsigned zemLogTimeColumns(const zemLog& log)
{
    return (log.GetKind() & 1) ? 0 : 1;
}

unsigned zemLogGridColumnCount(const zemLog* log)
{
    return log ? zemLogTimeColumns(*log) + log->GetColumnCount() : 0;
}

wxString zemLogGridColumnLabel(const zemLog& log, unsigned gridColumn)
{
    const unsigned t = zemLogTimeColumns(log);
    if (gridColumn < t)
        return zemTranslate("Time / Date");
    // With a time column, grid column 3 is log column 2; without one, t is 0 and the numbers are
    // equal.
    return log.GetColumnName(gridColumn - t);
}

int32_t zemLogGridCellText(const zemLog* log, int row, int gridColumn, unsigned char dateFormat, wxString& text)
{
    // Cleared first because callers reuse one string from cell to cell; an early return must not
    // leave the last cell's text in it.
    text.clear();
    if (!log || row < 0 || gridColumn < 0)
        return ZEM_CELL_NOTHING;
    const zemLogRow* r = log->GetRow(unsigned(row));
    if (!r)
        return ZEM_CELL_NOTHING;
    const unsigned t = zemLogTimeColumns(*log);
    if (unsigned(gridColumn) < t)
    {
        text = zemFormatDateTime(r->GetTime(), dateFormat);
        return ZEM_CELL_VALUE;
    }
    const unsigned column = unsigned(gridColumn) - t;
    text = r->GetCellText(column);
    return r->GetCellState(column);
}

wxString zemLogShownText(int32_t state, const wxString& text)
{
    if (state == ZEM_CELL_INVALID)
        return zemTranslate("Invalid");
    if (state == ZEM_CELL_NOTHING)
        return zemTranslate("None");
    return text;
}

size_t zemLogGridShownLength(const zemLog* log, int row, int gridColumn, unsigned char dateFormat)
{
    // Follows the guards and the column shift of zemLogGridCellText; the two must change together,
    // or the length is not that of the text shown.
    const zemLogRow* r = log && row >= 0 && gridColumn >= 0 ? log->GetRow(unsigned(row)) : nullptr;
    if (!r)
        return zemLogShownText(ZEM_CELL_NOTHING, wxString()).length();
    const unsigned t = zemLogTimeColumns(*log);
    if (unsigned(gridColumn) < t)
        return zemFormatDateTime(r->GetTime(), dateFormat).length();
    const unsigned column = unsigned(gridColumn) - t;
    const int32_t state = r->GetCellState(column);
    if (state == ZEM_CELL_INVALID || state == ZEM_CELL_NOTHING)
        return zemLogShownText(state, wxString()).length();
    return r->GetCellText(column).length();
}

zemReport* zemBuildLogReport(const zemLog* log, unsigned char dateFormat, bool paged)
{
    zemReport* report = zemReport::Create();
    const unsigned columns = zemLogGridColumnCount(log);
    const unsigned rows = log ? log->GetRowCount() : 0;
    // At least 1, so that a log without columns still gives a valid part size.
    const unsigned perPart = paged ? kLogReportColumnsPerTable : std::max(columns, 1u);
    // Rounded up: 17 columns paged give (17 + 7) / 8 = 3 parts of 8, 8 and 1. With 0 columns paged
    // output has no table, while unpaged output has one with just the record numbers.
    const unsigned parts = paged ? (columns + perPart - 1) / perPart : 1;
    auto cell = [report](const wxString& text) {
        report->BeginCell(*wxWHITE, 1);
        report->AddText(text);
        report->EndCell();
    };

    report->PushFont(wxString(), 0);
    for (unsigned part = 0; part < parts; ++part)
    {
        const unsigned first = part * perPart, last = std::min(columns, first + perPart);
        report->BeginTable(*wxWHITE, 0);
        report->BeginRow(*wxWHITE);
        // Repeated in each part, so that records can be matched across the split tables.
        cell(zemTranslate("Log No."));
        // Without a log columns is 0, so the loop that dereferences it does not run.
        for (unsigned c = first; c < last; ++c)
            cell(zemLogGridColumnLabel(*log, c));
        report->EndRow();
        for (unsigned r = 0; r < rows; ++r)
        {
            const zemLogRow* row = log->GetRow(r);
            report->BeginRow(*wxWHITE);
            // A record the log does not return is numbered 0, and its cells read "None".
            cell(wxString::Format("%d", row ? int(row->GetNumber()) : 0));
            wxString text;
            for (unsigned c = first; c < last; ++c)
            {
                const int32_t state = zemLogGridCellText(log, int(r), int(c), dateFormat, text);
                cell(zemLogShownText(state, text));
            }
            report->EndRow();
        }
        report->EndTable();
        report->AddPageBreak();
    }
    report->PopFont();
    return report;
}
