/*
 * Holds the rules behind the Log Data and RW Buffer block dialogs as static functions that keep no
 * state: they turn typed text, stored settings and counts into corrected values, list entries,
 * messages and block sizes. What either GetExtent returns is the extent that FitsOnSheet and
 * OverwritesAccessCells take, so a block is measured first and then checked against the sheet's
 * edge and the cells already there. Typed numbers go through ParseInteger, and each Correct
 * function has its own fallback for text that fails there. The retrieval mode number ties the
 * table, the help text and the second and third lists together, so these must change as one.
 */
#include "customcalc/sheet/rules/zemCustomCalcBlockDialogRules.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "common/zemCommon.h"
#include "customcalc/zemCustomCalcSheet.h"

namespace
{
constexpr uint64_t SHEET_ROWS = zemCustomCalcCell::SHEET_ROWS;
constexpr uint64_t SHEET_COLUMNS = zemCustomCalcCell::SHEET_COLUMNS;

// Indexed directly by mode, so the order and number of rows must match MODE_COUNT. A false show
// flag goes with a null label or caption. The flags must agree with GetSecondList and
// GetThirdList: mode 3 shows a second list only, modes 4 and 5 show both. The last number is one
// less than the length of the count list: 23 gives 24 entries, Current to Current -23.
const zemCustomCalcLogBlockRules::RetrievalMode RETRIEVAL_MODES[] = {
    {0, "Most recent record minus X records.", false, false, false, nullptr, nullptr, nullptr, 0},
    {1, "Oldest record in Log Data.", false, false, false, nullptr, nullptr, nullptr, 0},
    {2, "Specified Hour", true, false, false, "Hour(s)", nullptr, nullptr, 23},
    {3, "Specified Day", true, true, false, "Day(s)", "at", nullptr, 31},
    {4, "Specified Week", true, true, true, "Week(s)", "on", "at", 54},
    {5, "Specified Month", true, true, true, "Month(s)", "on", "at", 12},
};

// Appended to the opening sentence of modes 2 to 5 before translation, so zemTranslate receives
// both as one text and a change here changes four of them.
const char* const SORTING_TEXT =
    "Records are sorted by time/date stamps based on Logging Inteval.\r\nMissing log records will result in invalid "
    "records.\r\nIf multiple records with the same time/date stamp exist, the most recent will be used and any "
    "others ignored.";

const char* const WEEKDAYS[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
// The whole texts, as the catalogue holds them.
const char* const WEEKLY[] = {"Weekly on Sunday",   "Weekly on Monday", "Weekly on Tuesday", "Weekly on Wednesday",
                              "Weekly on Thursday", "Weekly on Friday", "Weekly on Saturday"};
// Position n - 1 stands for day n up to the 28th. The last three count back from the month's end,
// so no entry names a day that a short month lacks. Options 29, 30 and 31 in GetLogFrequencyText
// fall on the same three days.
const char* const MONTH_DAYS[] = {"1st",  "2nd",  "3rd",  "4th",  "5th",      "6th",          "7th",         "8th",
                                  "9th",  "10th", "11th", "12th", "13th",     "14th",         "15th",        "16th",
                                  "17th", "18th", "19th", "20th", "21st",     "22nd",         "23rd",        "24th",
                                  "25th", "26th", "27th", "28th", "Last Day", "Last Day - 1", "Last Day - 2"};
// Indexed by interval type, 0 to 14. GetLogFrequencyText looks here before its switch, so one more
// entry would hide case 15.
const char* const INTERVALS[] = {"None",       "Every Cycle", "Minute",     "2 Minutes",  "5 Minutes",
                                 "10 Minutes", "15 Minutes",  "20 Minutes", "30 Minutes", "Hour",
                                 "2 Hours",    "4 Hours",     "6 Hours",    "8 Hours",    "12 Hours"};
} // namespace

// ---- shared

bool zemCustomCalcBlockRules::FitsOnSheet(uint32_t anchorRow, uint32_t anchorColumn,
                                          const zemCustomCalcBlockExtent& extent)
{
    // Counts near 2^64 cannot come from 32-bit fields plus a few header lines,
    // but the sums are kept from wrapping all the same.
    if (extent.rows > SHEET_ROWS || extent.columns > SHEET_COLUMNS)
        return false;
    // Anchors count from 0, so a block that ends in the last row gives a sum equal to SHEET_ROWS
    // and still fits.
    return uint64_t(anchorRow) + extent.rows <= SHEET_ROWS && uint64_t(anchorColumn) + extent.columns <= SHEET_COLUMNS;
}

bool zemCustomCalcBlockRules::OverwritesAccessCells(const zemCustomCalcSheet& sheet, BlockKind kind, int blockIndex,
                                                    uint32_t anchorRow, uint32_t anchorColumn,
                                                    const zemCustomCalcBlockExtent& extent)
{
    // Cut at the sheet's edge before adding, so no sum can wrap.
    const uint64_t lastRow =
        anchorRow + std::min<uint64_t>(extent.rows, SHEET_ROWS) > SHEET_ROWS ? SHEET_ROWS : anchorRow + extent.rows;
    const uint64_t lastColumn = anchorColumn + std::min<uint64_t>(extent.columns, SHEET_COLUMNS) > SHEET_COLUMNS
                                    ? SHEET_COLUMNS
                                    : anchorColumn + extent.columns;
    // A cell names its block by kind and index together. The index alone cannot tell them apart:
    // Log Data block 2 and RW Buffer block 2 are different blocks.
    const uint32_t ownKind =
        kind == LOG_DATA_BLOCK ? zemCustomCalcCell::KIND_LOG_DATA : zemCustomCalcCell::KIND_RW_BUFFER;
    for (uint64_t r = anchorRow; r < lastRow; ++r)
        for (uint64_t c = anchorColumn; c < lastColumn; ++c)
        {
            const zemCustomCalcCell* cell = sheet.GetCell(int(r), int(c));
            if (!cell)
                continue;
            // Cells of other kinds do not raise the question, even where the block would cover
            // them.
            if (cell->kind != zemCustomCalcCell::KIND_LOG_DATA && cell->kind != zemCustomCalcCell::KIND_RW_BUFFER)
                continue;
            // With blockIndex -1 the first access cell found decides, whichever block it belongs
            // to. The negative test comes first so that -1 is not cast to 4294967295 and compared
            // with a stored index.
            if (blockIndex < 0 || cell->kind != ownKind || cell->blockIndex != uint32_t(blockIndex))
                return true;
        }
    return false;
}

// Leaves value as it was when it returns false, so a caller must test the result before using it.
bool zemCustomCalcBlockRules::ParseInteger(const wxString& text, int64_t& value)
{
    // Trim changes the string in place, hence the copy of the const text.
    const wxString trimmed = wxString(text).Trim(true).Trim(false);
    if (trimmed.empty())
        return false;
    const std::string bytes = trimmed.ToStdString(wxConvUTF8);
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(bytes.c_str(), &end, 10);
    // strtoll stops at the first character it cannot use. An end at the start means there were no
    // digits, and anything left over means mixed text: "12" passes, "12a" and "1.5" do not.
    if (end == bytes.c_str() || *end != '\0')
        return false;
    // Out of range reads as the nearest extreme, which every limit then corrects.
    value = v;
    return true;
}

wxString zemCustomCalcBlockRules::GetOverwriteQuestion()
{
    return zemTranslate("This action will overwrite some Log Data/RW Buffer Access Cells.\nThe Log Data Setup these "
                        "cells belong to will be deleted in its entirety.\nAre you sure you want to continue?");
}

// ---- Log Data block

const zemCustomCalcLogBlockRules::RetrievalMode& zemCustomCalcLogBlockRules::GetRetrievalMode(uint32_t mode)
{
    return RETRIEVAL_MODES[mode < MODE_COUNT ? mode : 0];
}

wxString zemCustomCalcLogBlockRules::GetRetrievalHelp(uint32_t mode)
{
    // Falls back to mode 0 just as GetRetrievalMode does, so the help matches the table row in
    // use. It also leaves 5 as the one mode that reaches the default branch.
    switch (mode < MODE_COUNT ? mode : 0)
    {
    case 0:
        return zemTranslate("Retrieves Log data from the most recent record in the log:\r\nRecords are not sorted by "
                            "time/date stamps. Oldest records in list may be invalid if log contains less items than "
                            "requested.");
    case 1:
        return zemTranslate("Retrieves Log data from the oldest record in the log:\r\nRecords are not sorted by "
                            "time/date stamps. Oldest retrieved record will only change when Log Data rolls over. "
                            "Most recent records in list may be invalid if log contains less items than requested.");
    case 2:
        return zemTranslate(wxString("Retrieves Log data from the start of the specified Hour relative to current "
                                     "time:\r\n") +
                            SORTING_TEXT);
    case 3:
        return zemTranslate(wxString("Retrieves Log data from the start of the specified Day relative to current "
                                     "time:\r\n") +
                            SORTING_TEXT);
    case 4:
        return zemTranslate(wxString("Retrieves Log data from the start of the specified Week relative to current "
                                     "time:\r\n") +
                            SORTING_TEXT);
    default:
        return zemTranslate(wxString("Retrieves Log data from the start of the specified Month relative to current "
                                     "time:\r\n") +
                            SORTING_TEXT);
    }
}

std::vector<wxString> zemCustomCalcLogBlockRules::GetCountList(int periodsBack)
{
    std::vector<wxString> list;
    const wxString current = zemTranslate("Current");
    // The position in the list equals the number of periods back: entry 0 is the current period,
    // entry 3 is three back. A periodsBack of 0 or less leaves this one entry.
    list.push_back(current);
    for (int n = 1; n <= periodsBack; ++n)
        list.push_back(wxString::Format("%s -%d", current, n));
    return list;
}

std::vector<wxString> zemCustomCalcLogBlockRules::GetHourList()
{
    // Contract Time takes position 0, so clock hour h stands at position h + 1: 06:00 is entry 7,
    // and the list has 25 entries.
    std::vector<wxString> list{zemTranslate("Contract Time")};
    for (int h = 0; h < 24; ++h)
        list.push_back(wxString::Format("%02d:00", h));
    return list;
}

std::vector<wxString> zemCustomCalcLogBlockRules::GetWeekdayList()
{
    std::vector<wxString> list;
    for (const char* day : WEEKDAYS)
        list.push_back(zemTranslate(day));
    return list;
}

std::vector<wxString> zemCustomCalcLogBlockRules::GetDayOfMonthList()
{
    std::vector<wxString> list;
    for (const char* day : MONTH_DAYS)
        list.push_back(zemTranslate(day));
    return list;
}

std::vector<wxString> zemCustomCalcLogBlockRules::GetSecondList(uint32_t mode)
{
    // Must fill a list for just the modes whose table row sets showSecond. A mode outside the
    // table gets an empty list, in line with mode 0, the row it falls back to.
    switch (mode)
    {
    case 3:
        return GetHourList();
    case 4:
        return GetWeekdayList();
    case 5:
        return GetDayOfMonthList();
    default:
        return {};
    }
}

std::vector<wxString> zemCustomCalcLogBlockRules::GetThirdList(uint32_t mode)
{
    // These two modes pick the day in the second list and the hour here, whereas mode 3 already
    // has the hours in its second list.
    return mode == 4 || mode == 5 ? GetHourList() : std::vector<wxString>();
}

uint16_t zemCustomCalcLogBlockRules::CorrectRecords(const wxString& text, uint32_t logRecords, wxString* shown)
{
    // Never above 500, which keeps the final cast to uint16_t from cutting anything off.
    const uint32_t cap = std::min(logRecords, MAX_RECORDS);
    // Taken as corrected until the typed number proves to lie within 1 to cap. With 200 log
    // records, "900" gives 200, "0" gives 1 and "abc" gives 5, each with a text to show, while
    // "50" gives 50 and an empty text.
    bool corrected = true;
    uint32_t records = 0;
    int64_t v = 0;
    if (!zemCustomCalcBlockRules::ParseInteger(text, v))
        records = DEFAULT_RECORDS;
    else if (v <= 0)
        records = 1;
    else if (uint64_t(v) > cap)
        records = cap;
    else
    {
        // Here v lies within 1 to cap, so the limit below cannot change it and the typed text may
        // stay in the field.
        records = uint32_t(v);
        corrected = false;
    }
    // A log without records leaves none to show, whatever was typed.
    records = std::min(records, cap);
    if (shown)
        *shown = corrected ? wxString::Format("%u", records) : wxString();
    return uint16_t(records);
}

uint16_t zemCustomCalcLogBlockRules::LimitRecords(uint32_t records, uint32_t logRecords)
{
    // Unlike CorrectRecords this does not raise 0 to 1: a stored 0 stays 0.
    return uint16_t(std::min({records, logRecords, MAX_RECORDS}));
}

zemCustomCalcBlockExtent zemCustomCalcLogBlockRules::GetExtent(size_t tickedIds, bool identifierColumn,
                                                               uint32_t records)
{
    // Three ticked ids with the identifier column and 5 records take 6 rows and 5 columns.
    return {uint64_t(records) + 1, uint64_t(tickedIds) + 1 + (identifierColumn ? 1 : 0)};
}

wxString zemCustomCalcLogBlockRules::GetLogFrequencyText(uint32_t intervalType, uint32_t intervalOption)
{
    // Types 0 to 14 are fixed texts. The option matters for types 15 to 17 only.
    if (intervalType < sizeof(INTERVALS) / sizeof(INTERVALS[0]))
        return zemTranslate(INTERVALS[intervalType]);
    switch (intervalType)
    {
    case 15:
        // Option 24 lies just past the hours 0 to 23 and means the contract time. Other options
        // are printed as the hour: 6 gives "Daily at 06:00".
        if (intervalOption == 24)
            return zemTranslate("Daily at contract time");
        return wxString::Format(zemTranslate("Daily at %02d:00"), int(intervalOption));
    case 16:
        // Options count from 1 for Sunday, the table from 0. The range test keeps the index inside
        // WEEKLY, and an option outside it gives an empty text.
        if (intervalOption >= 1 && intervalOption <= 7)
            return zemTranslate(WEEKLY[intervalOption - 1]);
        return wxString();
    case 17: {
        if (intervalOption == 29)
            return zemTranslate("Monthly on the last day");
        if (intervalOption == 30)
            return zemTranslate("Monthly on the penultimate day");
        if (intervalOption == 31)
            return zemTranslate("Monthly on the antepenultimate day");
        const uint32_t d = intervalOption;
        const char* format = "Monthly on the %dth day of the month";
        // The last digit picks the ending, except that 11, 12 and 13 keep "th": 21 gives 21st, 22
        // gives 22nd, 12 gives 12th. The ending is part of the text to translate, so each one has
        // its own format.
        if (d % 10 == 1 && d != 11)
            format = "Monthly on the %dst day of the month";
        else if (d % 10 == 2 && d != 12)
            format = "Monthly on the %dnd day of the month";
        else if (d % 10 == 3 && d != 13)
            format = "Monthly on the %drd day of the month";
        return wxString::Format(zemTranslate(format), int(d));
    }
    case 18:
        return zemTranslate("Quarterly");
    case 19:
        return zemTranslate("Year");
    default:
        return wxString();
    }
}

wxString zemCustomCalcLogBlockRules::GetFitMessage()
{
    return zemTranslate("Error, Current Log Block setup will not fit on grid at current location.");
}

// ---- RW-buffer block

zemCustomCalcBlockExtent zemCustomCalcRWBlockRules::GetExtent(const zemCustomCalcRWBufBlock& block, uint32_t bufferRows)
{
    // With addAllRows the stored rowCount is ignored and the block's size follows the buffer.
    const uint64_t rows = block.addAllRows ? bufferRows : block.rowCount;
    const uint64_t alongRows = rows + 1 + (block.columnIndexRow ? 1 : 0);
    const uint64_t alongColumns = uint64_t(block.columnList.size()) + (block.rowIndexColumn ? 1 : 0);
    // Both layouts have the same two lengths and differ in which one runs down the sheet. Ten rows
    // with columnIndexRow give 12, three columns with rowIndexColumn give 4: the horizontal layout
    // takes 12 sheet rows by 4 columns, the other 4 by 12.
    if (block.layout == zemCustomCalcRWBufBlock::LAYOUT_HORIZONTAL)
        return {alongRows, alongColumns};
    return {alongColumns, alongRows};
}

uint32_t zemCustomCalcRWBlockRules::CorrectFirstRow(const wxString& text, uint32_t bufferRows, wxString* shown)
{
    wxString show;
    uint32_t first = 0;
    int64_t v = 0;
    // Negative numbers must be caught before the cast below, where -1 would turn into a huge value
    // and select the last row instead of row 0.
    if (!zemCustomCalcBlockRules::ParseInteger(text, v) || v < 0)
    {
        first = 0;
        show = "0";
    }
    else if (uint64_t(v) >= bufferRows)
    {
        // Rows count from 0, so a buffer of 10 rows turns "10" or "12" into 9. The test keeps
        // bufferRows - 1 from wrapping when the buffer is empty.
        first = bufferRows ? bufferRows - 1 : 0;
        show = wxString::Format("%u", first);
    }
    else
        first = uint32_t(v);
    if (shown)
        *shown = show;
    return first;
}

uint32_t zemCustomCalcRWBlockRules::CorrectRows(const wxString& text, uint32_t firstRow, uint32_t bufferRows,
                                                wxString* shown)
{
    // The rows from firstRow to the buffer's end: 10 rows with first row 4 leave 6. A count
    // corrected earlier may no longer fit once the first row has changed.
    const uint32_t room = firstRow < bufferRows ? bufferRows - firstRow : 0;
    wxString show;
    uint32_t rows = 0;
    int64_t v = 0;
    // Text that is no number asks for all the room, not for a fixed default. With room for 6,
    // "abc" gives 6, "0" gives 1 and "20" gives 6.
    if (!zemCustomCalcBlockRules::ParseInteger(text, v))
        rows = room;
    else if (v <= 0)
        rows = 1;
    else
        rows = uint64_t(v) >= room ? room : uint32_t(v);
    // A buffer without rows (or a first row past its end) leaves no row to show.
    if (rows > room)
        rows = room;
    // Parsed again to compare the outcome with what was typed; when they agree, show stays empty
    // and the field is left alone.
    if (!zemCustomCalcBlockRules::ParseInteger(text, v) || v <= 0 || uint64_t(v) != rows)
        show = wxString::Format("%u", rows);
    if (shown)
        *shown = show;
    return rows;
}

wxString zemCustomCalcRWBlockRules::GetBufferEntry(uint16_t number, const wxString& name)
{
    // Widened to int before the 1 is added, so 65535 gives 65536 and does not wrap to 0.
    return wxString::Format("%d: %s", int(number) + 1, name);
}

wxString zemCustomCalcRWBlockRules::GetColumnEntry(uint32_t index, const wxString& name)
{
    // The index is shown as passed, without the 1 that buffer entries add.
    return wxString::Format("%u: %s", index, name);
}

void zemCustomCalcRWBlockRules::BuildColumnList(const std::vector<uint16_t>& columns, uint32_t bufferColumns,
                                                std::vector<uint16_t>& rows, std::vector<bool>& ticks)
{
    // The block's columns are read after this, so columns and rows must not be the same vector.
    rows.clear();
    ticks.clear();
    // Positions are stored in 16 bits, so at most 65536 columns can be listed; beyond that the
    // cast below would wrap and name the first columns again.
    const uint32_t count = std::min<uint32_t>(bufferColumns, 0x10000);
    std::vector<bool> listed(count, false);
    for (uint16_t c : columns)
    {
        // The range is tested first because listed has only count entries. With 5 buffer columns,
        // a block's 3, 1, 3, 9 become 3 and 1 ticked, followed by 0, 2 and 4 unticked.
        if (c >= count || listed[c])
            continue;
        listed[c] = true;
        rows.push_back(c);
        ticks.push_back(true);
    }
    for (uint32_t c = 0; c < count; ++c)
        if (!listed[c])
        {
            rows.push_back(uint16_t(c));
            ticks.push_back(false);
        }
}

wxString zemCustomCalcRWBlockRules::GetNoColumnsMessage()
{
    return zemTranslate("Error, No Data (Columns) selected from RW Buffer");
}

wxString zemCustomCalcRWBlockRules::GetFitMessage()
{
    return zemTranslate("Error, Current RW Buffer Block setup will not fit on grid at current location.");
}
