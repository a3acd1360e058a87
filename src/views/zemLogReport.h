#pragma once

#include <cstdint>

#include <wx/string.h>

class zemLog;
class zemReport;

// Window-free rules of the log data view: how grid columns map to the log,
// the text a cell shows, and the view's report.

// What a report is asked for: set by Save as (with the format code of the
// file name), Print and Print Preview just before the report is built.
struct zemReportPurpose
{
    bool saving = false;
    bool viewing = false;
    int32_t format = -1;
};

// A report built for `cached` serves `now` too: both saves to the same
// format, or both views or prints.
bool zemReportServes(const zemReportPurpose& cached, const zemReportPurpose& now);
// Paged output (preview, print, PDF, RTF) splits the columns into parts of eight.
bool zemReportIsPaged(const zemReportPurpose& purpose);
constexpr unsigned kLogReportColumnsPerTable = 8;

// 1 when the grid shows a time column first, 0 when bit 0 of the log's kind says it has none.
unsigned zemLogTimeColumns(const zemLog& log);
// Grid columns: the time column (if any) and one per log column; 0 without a log.
unsigned zemLogGridColumnCount(const zemLog* log);
// "Time / Date" (translated) or the log's column title.
wxString zemLogGridColumnLabel(const zemLog& log, unsigned gridColumn);

// The raw text and state of a grid cell: state 0 a value, 1 invalid, 2
// nothing (also for a cell beyond the log). The time column is a value.
int32_t zemLogGridCellText(const zemLog* log, int row, int gridColumn, unsigned char dateFormat, wxString& text);
// What a cell shows: its text, "Invalid" or "None" (translated).
wxString zemLogShownText(int32_t state, const wxString& text);
// The length of what the cell shows, with one copy of its text at most.
size_t zemLogGridShownLength(const zemLog* log, int row, int gridColumn, unsigned char dateFormat);

// The log as report tables: a heading row ("Log No." and the column labels)
// and one row per record; paged, one table of up to eight columns per part,
// each followed by a page break. The caller owns the report.
zemReport* zemBuildLogReport(const zemLog* log, unsigned char dateFormat, bool paged);
