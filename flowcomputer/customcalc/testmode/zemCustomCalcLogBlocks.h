#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <wx/string.h>

#include "customcalc/zemCustomCalcCell.h"
#include "customcalc/zemCustomCalcRecords.h"

class zemCustomCalcBlocks;
class zemCustomCalcEmuData;
class zemCustomCalcSheet;
class zemCustomCalcTestMode;

// Log Data blocks in test mode: each block's rows are retrieved from the
// emulated log of its name, by retrieval mode (last or first records, or
// the records of a period of hours, days, weeks or months), kept up to date
// before every run, and read by the program through the block's cells.
//
// Row values are stored as the bits of doubles. Modes 0 and 1 keep the rows
// as a ring from the ring start; readers start there.
class zemCustomCalcLogBlocks
{
public:
    using TimeDate = zemCustomCalcTimeDate;

    enum Mode : uint32_t
    {
        MODE_LAST = 0,
        MODE_FIRST = 1,
        MODE_HOURS = 2,
        MODE_DAYS = 3,
        MODE_WEEKS = 4,
        MODE_MONTHS = 5,
        MODE_NONE = 6,
    };

    // None of these is owned; the test mode keeps the emulated logs and the
    // emulation data the clock.
    zemCustomCalcLogBlocks(zemCustomCalcSheet& sheet, zemCustomCalcTestMode& testMode, zemCustomCalcEmuData& emuData);

    // Hands the test mode its hooks: the refresh before each run, the start
    // values of Log Data cells, and `blocks`' synchronisation after new log
    // records (none without blocks).
    void Install(zemCustomCalcBlocks* blocks);

    // Every block without the deleted mark, as before a run.
    void RefreshAll();
    void RefreshLogBlock(zemCustomCalcLogBlock& block);
    void FillLogBlock(zemCustomCalcLogBlock& block);
    void UpdateLogBlock(zemCustomCalcLogBlock& block);

    double GetLogDataCellValue(const zemCustomCalcCell& cell) const;

    TimeDate GetBlockPeriodStart(const zemCustomCalcLogBlock& block) const;
    // Logging moments from `from` until `to` is reached, at most `limit`.
    int64_t CountLogPeriods(const zemCustomCalcEmuLog& log, const TimeDate& from, const TimeDate& to,
                            int64_t limit) const;
    // The records from the first at or after S (whole minutes): at least N,
    // more while the N-th still lies before E; count 0 when none lies before E.
    std::pair<size_t, size_t> FindRecordsInPeriod(const zemCustomCalcEmuLog& log, const zemCustomCalcLogBlock& block,
                                                  const TimeDate& start, const TimeDate& end) const;
    // "(dd/mm/yy) hh:mm.ss".
    static wxString FormatRecordTime(const TimeDate& td);
    static const char* const PLACEHOLDER_TEXT;

private:
    // What a block last saw of its log, so an update adds only what came.
    struct Seen
    {
        bool valid = false;
        uint16_t log = 0xFFFF;
        size_t count = 0;
        uint32_t lastNumber = 0;
        uint32_t lastDate = 0;
        uint32_t lastTime = 0;
        uint32_t firstNumber = 0;
        uint32_t firstDate = 0;
        uint32_t firstTime = 0;
        size_t filled = 0;        // rows holding records (modes 0 and 1)
        size_t lastRow = 0;       // the row written last
        int64_t periodStart = -1; // seconds since 2000, period modes
    };

    zemCustomCalcEmuLog* FindLog(zemCustomCalcLogBlock& block) const;
    size_t BlockIndex(const zemCustomCalcLogBlock& block) const;
    Seen& SeenOf(const zemCustomCalcLogBlock& block);
    void NoteSeen(const zemCustomCalcLogBlock& block, const zemCustomCalcEmuLog& log, size_t filled, size_t lastRow);
    void WriteRow(zemCustomCalcLogBlock::Row& row, const zemCustomCalcLogBlock& block,
                  const zemCustomCalcEmuLogRecord& record) const;
    void WritePlaceholder(zemCustomCalcLogBlock::Row& row, const zemCustomCalcLogBlock& block) const;
    // Rows from the selected records [first, first + count) of the log.
    void FillByCount(const zemCustomCalcEmuLog& log, zemCustomCalcLogBlock& block, size_t first, size_t count);
    void FillByPeriod(const zemCustomCalcEmuLog& log, zemCustomCalcLogBlock& block, size_t first, size_t count,
                      const TimeDate& start);
    TimeDate Next(const zemCustomCalcEmuLog& log, const TimeDate& td, int count) const;
    bool IsPeriodMode(const zemCustomCalcLogBlock& block) const;
    TimeDate PeriodStart(const zemCustomCalcEmuLog& log, const zemCustomCalcLogBlock& block) const;

    zemCustomCalcSheet& m_sheet;
    zemCustomCalcTestMode& m_testMode;
    zemCustomCalcEmuData& m_emuData;
    std::vector<Seen> m_seen;
};
