#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "customcalc/zemCustomCalcCell.h"

class zemCustomCalcSheet;

// The extent a block takes on the sheet. Counts come from files and the
// unit, so they are kept in 64 bits: a 32-bit sum could wrap past the fit check.
struct zemCustomCalcBlockExtent
{
    uint64_t rows = 0;
    uint64_t columns = 0;

    bool operator==(const zemCustomCalcBlockExtent& o) const { return rows == o.rows && columns == o.columns; }
};

// Rules shared by the Log Data and RW Buffer block dialogs.
class zemCustomCalcBlockRules
{
public:
    enum BlockKind
    {
        LOG_DATA_BLOCK,
        RW_BUFFER_BLOCK,
    };

    // The block ends at row and column 999 at the latest.
    static bool FitsOnSheet(uint32_t anchorRow, uint32_t anchorColumn, const zemCustomCalcBlockExtent& extent);

    // True when placing a block of `kind` with `blockIndex` (-1: not on the
    // sheet yet) over the area overwrites access cells of other blocks: the
    // overwrite question is due. The scan stops at the first such cell;
    // cells of the block itself never count.
    static bool OverwritesAccessCells(const zemCustomCalcSheet& sheet, BlockKind kind, int blockIndex,
                                      uint32_t anchorRow, uint32_t anchorColumn,
                                      const zemCustomCalcBlockExtent& extent);

    // A base-10 integer of the whole (trimmed) text; false when there is none.
    static bool ParseInteger(const wxString& text, int64_t& value);

    static wxString GetOverwriteQuestion();
};

// The Log Data block dialog's rules.
class zemCustomCalcLogBlockRules
{
public:
    static constexpr uint32_t MAX_RECORDS = 500;
    static constexpr uint16_t DEFAULT_RECORDS = 5;
    static constexpr uint32_t MODE_COUNT = 6;

    // One row of the retrieval-mode table.
    struct RetrievalMode
    {
        uint32_t mode;
        const char* label;
        bool showStart;  // "Start of:", the count list and the unit label
        bool showSecond; // the second caption and list
        bool showThird;  // the third caption and list
        const char* unitLabel;
        const char* secondCaption;
        const char* thirdCaption;
        int periodsBack; // entries of the count list beyond "Current"
    };
    // Mode m at index m; a mode outside the table gets its first row.
    static const RetrievalMode& GetRetrievalMode(uint32_t mode);
    static wxString GetRetrievalHelp(uint32_t mode);
    // The count list: "Current", "Current -1" ... "Current -n".
    static std::vector<wxString> GetCountList(int periodsBack);
    static std::vector<wxString> GetHourList();
    static std::vector<wxString> GetWeekdayList();
    static std::vector<wxString> GetDayOfMonthList();
    // The second and third lists a mode fills; empty when it fills none.
    static std::vector<wxString> GetSecondList(uint32_t mode);
    static std::vector<wxString> GetThirdList(uint32_t mode);
    // The records field after it lost the focus: the corrected value, and
    // the text the field shows (empty when it keeps what was typed). Records
    // stay within 1 .. min(log records, 500); an entry that is no number is 5.
    static uint16_t CorrectRecords(const wxString& text, uint32_t logRecords, wxString* shown);
    // A stored value on opening: never above the log's records or 500.
    static uint16_t LimitRecords(uint32_t records, uint32_t logRecords);

    // Time/date column, the identifier column when on, one per ticked id;
    // one header row above the records.
    static zemCustomCalcBlockExtent GetExtent(size_t tickedIds, bool identifierColumn, uint32_t records);

    // The column list on opening, as positions in the log's id list: the
    // block's ids first, ticked, in its order, then the log's other ids
    // unticked. Entries past the log's ids are dropped, and an id shows once.
    template <class Id>
    static void BuildColumnList(const std::vector<uint16_t>& blockIds, const std::vector<Id>& logIds,
                                std::vector<size_t>& rows, std::vector<bool>& ticks)
    {
        rows.clear();
        ticks.clear();
        auto listed = [&](size_t i) {
            for (size_t r : rows)
                if (logIds[r] == logIds[i])
                    return true;
            return false;
        };
        for (uint16_t id : blockIds)
            if (id < logIds.size() && !listed(id))
            {
                rows.push_back(id);
                ticks.push_back(true);
            }
        for (size_t i = 0; i < logIds.size(); ++i)
            if (!listed(i))
            {
                rows.push_back(i);
                ticks.push_back(false);
            }
    }
    // LOG_IDS from the list's rows at OK: for each ticked row, the position
    // in the log's id list that holds its id: the one the block gave
    // (`given`) while it still holds that id, else the first.
    template <class Id>
    static std::vector<uint16_t> StoreIds(const std::vector<Id>& rows, const std::vector<bool>& ticks,
                                          const std::vector<Id>& logIds, const std::vector<uint16_t>& given = {})
    {
        std::vector<uint16_t> out;
        for (size_t r = 0; r < rows.size(); ++r)
        {
            if (r >= ticks.size() || !ticks[r])
                continue;
            auto kept = std::find_if(given.begin(), given.end(),
                                     [&](uint16_t at) { return at < logIds.size() && logIds[at] == rows[r]; });
            if (kept != given.end())
            {
                out.push_back(*kept);
                continue;
            }
            for (size_t i = 0; i < logIds.size() && i <= 0xFFFF; ++i)
                if (logIds[i] == rows[r])
                {
                    out.push_back(uint16_t(i));
                    break;
                }
        }
        return out;
    }

    // The "Log Frequency:" text of a log's interval type and option
    // (without the leading blank the field adds).
    static wxString GetLogFrequencyText(uint32_t intervalType, uint32_t intervalOption);

    static wxString GetFitMessage();
};

// The RW Buffer block dialog's rules.
class zemCustomCalcRWBlockRules
{
public:
    // The sheet area of a block on a buffer of `bufferRows` rows.
    static zemCustomCalcBlockExtent GetExtent(const zemCustomCalcRWBufBlock& block, uint32_t bufferRows);

    // "First row:" after it lost the focus: 0 .. buffer rows - 1 (0 for a
    // buffer without rows). `shown` gets the text to write back, or stays
    // empty when the field keeps what was typed.
    static uint32_t CorrectFirstRow(const wxString& text, uint32_t bufferRows, wxString* shown);
    // "Number of rows:": 1 .. buffer rows - first row (0 for a buffer without rows).
    static uint32_t CorrectRows(const wxString& text, uint32_t firstRow, uint32_t bufferRows, wxString* shown);

    // A buffer's list entry: "%d: %s" with the number + 1 and the name.
    static wxString GetBufferEntry(uint16_t number, const wxString& name);
    static wxString GetColumnEntry(uint32_t index, const wxString& name);
    // Column list on opening: the block's columns first (those past the
    // buffer dropped), then the others in buffer order.
    static void BuildColumnList(const std::vector<uint16_t>& columns, uint32_t bufferColumns,
                                std::vector<uint16_t>& rows, std::vector<bool>& ticks);

    static wxString GetNoColumnsMessage();
    static wxString GetFitMessage();
};
