/*
 * Fills the rows of a sheet's log data blocks from the emulated logs of test mode and answers for
 * the value of a single cell. Install hands refresh and cell lookup to the test mode as hooks; a
 * refresh runs over the sheet's blocks and either fills a block anew or brings it up to date. An
 * update relies on the Seen entry left by the previous fill or update, which identifies the log's
 * first and last record and the last row written. Blocks of the newest records use their rows as a
 * ring from ringStart, so new records overwrite the oldest rows and nothing is moved. Cell lookup
 * undoes that rotation, so ringStart, the rows and the Seen entry must change together.
 */
#include "customcalc/testmode/zemCustomCalcLogBlocks.h"

#include <algorithm>
#include <cstring>

#include "customcalc/testmode/zemCustomCalcEmuData.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcBlocks.h"
#include "customcalc/zemCustomCalcSheet.h"

namespace
{
using TimeDate = zemCustomCalcTimeDate;

// Row values are kept as 64-bit words; copying the bytes keeps the exact pattern of the double,
// where a cast would convert the number. FromBits is the inverse.
uint64_t Bits(double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

double FromBits(uint64_t bits)
{
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Seconds and hundredths drop out here, so comparisons made through this treat two times within
// one minute as equal.
uint32_t Minutes(const TimeDate& td)
{
    return zemCustomCalcEmuData::MinutesSince2000(td);
}

uint32_t Minutes(const zemCustomCalcEmuLogRecord& record)
{
    return Minutes(zemCustomCalcEmuData::RecordTime(record));
}

// A record is identified by its number and its two time words. The values are not compared, so a
// record whose values alone changed still counts as the same one.
bool SameRecord(const zemCustomCalcEmuLogRecord& r, uint32_t number, uint32_t date, uint32_t time)
{
    return r.recordNumber == number && r.date == date && r.time == time;
}
} // namespace

const char* const zemCustomCalcLogBlocks::PLACEHOLDER_TEXT = "(--/--/--) --:--.--";

zemCustomCalcLogBlocks::zemCustomCalcLogBlocks(zemCustomCalcSheet& sheet, zemCustomCalcTestMode& testMode,
                                               zemCustomCalcEmuData& emuData)
    : m_sheet(sheet), m_testMode(testMode), m_emuData(emuData)
{
}

// The hooks capture this object and the blocks pointer without owning them, so both must outlive
// the hooks' use. Without blocks the sync hook is left as the test mode's type defaults it.
void zemCustomCalcLogBlocks::Install(zemCustomCalcBlocks* blocks)
{
    zemCustomCalcTestMode::LogBlockHooks hooks;
    hooks.refresh = [this] { RefreshAll(); };
    hooks.cellValue = [this](const zemCustomCalcCell& cell) { return GetLogDataCellValue(cell); };
    if (blocks)
        hooks.sync = [blocks] { blocks->SyncLogData(); };
    m_testMode.SetLogBlockHooks(hooks);
}

namespace
{
// Two digits of each number below 100, as the two wide characters they are.
struct DigitPairs
{
    wchar_t pair[100][2];
    constexpr DigitPairs() : pair()
    {
        for (int i = 0; i < 100; ++i)
        {
            pair[i][0] = wchar_t(L'0' + i / 10);
            pair[i][1] = wchar_t(L'0' + i % 10);
        }
    }
};
// Built at compile time, so formatting a field is two table reads instead of divisions.
constexpr DigitPairs kDigits;

// A field of at least two digits; a byte of 100 or more (the fields are not
// checked) takes three.
wchar_t* PutField(wchar_t* at, unsigned value)
{
    // Callers pass bytes, so the value is at most 255 and one extra digit is enough: 255 writes a
    // 2, then the pair 55. The remainder also keeps the table index below 100.
    if (value >= 100)
    {
        *at++ = wchar_t(L'0' + value / 100);
        value %= 100;
    }
    *at++ = kDigits.pair[value][0];
    *at++ = kDigits.pair[value][1];
    return at;
}

// "(%02d/%02d/%02d) %02d:%02d.%02d" of a packed date/time (seconds, minutes,
// hours, spare, day, month, year - 2000, hundredths), by hand: the general
// formatter costs more than the rest of a cell's text.
wxString TimeTextOf(const uint8_t packed[8])
{
    // Seven punctuation characters plus six fields of up to three digits make 25. There is no room
    // for a terminator and none is needed, because the length is passed to the string.
    wchar_t text[7 + 6 * 3];
    wchar_t* at = text;
    *at++ = L'(';
    at = PutField(at, packed[4]);
    *at++ = L'/';
    at = PutField(at, packed[5]);
    *at++ = L'/';
    at = PutField(at, packed[6]);
    *at++ = L')';
    *at++ = L' ';
    at = PutField(at, packed[2]);
    *at++ = L':';
    at = PutField(at, packed[1]);
    *at++ = L'.';
    at = PutField(at, packed[0]);
    return wxString(text, size_t(at - text));
}
} // namespace

// Goes through the packed bytes so that a date/time and a retrieved row get their text from the
// same formatter.
wxString zemCustomCalcLogBlocks::FormatRecordTime(const TimeDate& td)
{
    uint8_t packed[8];
    zemCustomCalcEmuData::ToBytes(td, packed);
    return TimeTextOf(packed);
}

wxString zemCustomCalcLogBlock::Row::Text() const
{
    // Converted once: a C text is converted through the locale at every assignment.
    static const wxString placeholderText(zemCustomCalcLogBlocks::PLACEHOLDER_TEXT);
    if (placeholder)
        return placeholderText;
    return TimeTextOf(dateTime);
}

// The first log with the block's setup name wins. Its index is stored in the block, with 0xFFFF
// meaning no log, which is why the search stops before that index. The pointer refers into the
// test mode's vector and holds only until that vector changes.
zemCustomCalcEmuLog* zemCustomCalcLogBlocks::FindLog(zemCustomCalcLogBlock& block) const
{
    std::vector<zemCustomCalcEmuLog>& logs = m_testMode.EmulatedLogs();
    for (size_t i = 0; i < logs.size() && i < 0xFFFF; ++i)
        if (logs[i].logSetupName == block.name)
        {
            block.emulatedLog = uint16_t(i);
            return &logs[i];
        }
    block.emulatedLog = 0xFFFF;
    return nullptr;
}

// Finds the position from the address, so only a block that lives in the sheet's own list has an
// index; a copy of one gets size_t(-1).
size_t zemCustomCalcLogBlocks::BlockIndex(const zemCustomCalcLogBlock& block) const
{
    const std::vector<zemCustomCalcLogBlock>& list = m_sheet.LogBlocks();
    if (!list.empty() && &block >= list.data() && &block < list.data() + list.size())
        return size_t(&block - list.data());
    return size_t(-1);
}

// The returned reference holds until a call for a higher index grows the list. A block outside the
// sheet's list gets a shared entry that is reset at every call, so nothing is remembered for it
// and its update becomes a full fill.
zemCustomCalcLogBlocks::Seen& zemCustomCalcLogBlocks::SeenOf(const zemCustomCalcLogBlock& block)
{
    static Seen none;
    const size_t index = BlockIndex(block);
    if (index == size_t(-1))
    {
        none = Seen();
        return none;
    }
    if (m_seen.size() <= index)
        m_seen.resize(index + 1);
    return m_seen[index];
}

void zemCustomCalcLogBlocks::NoteSeen(const zemCustomCalcLogBlock& block, const zemCustomCalcEmuLog& log, size_t filled,
                                      size_t lastRow)
{
    // The entry is reset first, which also clears periodStart; a period fill therefore has to set
    // that after this call. It reads block.emulatedLog, so FindLog must have run for the block
    // before.
    Seen& seen = SeenOf(block);
    seen = Seen();
    seen.valid = true;
    seen.log = block.emulatedLog;
    seen.count = log.records.size();
    if (!log.records.empty())
    {
        const zemCustomCalcEmuLogRecord& last = log.records.back();
        const zemCustomCalcEmuLogRecord& first = log.records.front();
        seen.lastNumber = last.recordNumber;
        seen.lastDate = last.date;
        seen.lastTime = last.time;
        seen.firstNumber = first.recordNumber;
        seen.firstDate = first.date;
        seen.firstTime = first.time;
    }
    // The number of rows holding records and the row written last let the next update continue the
    // ring where this one stopped.
    seen.filled = filled;
    seen.lastRow = lastRow;
}

void zemCustomCalcLogBlocks::WriteRow(zemCustomCalcLogBlock::Row& row, const zemCustomCalcLogBlock& block,
                                      const zemCustomCalcEmuLogRecord& record) const
{
    // The record's two words are the packed date/time, low byte first:
    // the time word, then the date word.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(row.dateTime, &record.time, 4);
    std::memcpy(row.dateTime + 4, &record.date, 4);
#else
    // Same layout as the copy above for other byte orders. A time word of 0x000E1905 gives the
    // bytes 05, 19, 0E, 00 (hex): 5 seconds, 25 minutes, 14 hours.
    for (int i = 0; i < 4; ++i)
    {
        row.dateTime[i] = uint8_t(record.time >> (8 * i));
        row.dateTime[4 + i] = uint8_t(record.date >> (8 * i));
    }
#endif
    row.placeholder = false;
    // Sized once and written through a pointer: a refill reuses the storage.
    row.values.resize((block.addIdentifierColumn ? 1 : 0) + block.ids.size());
    uint64_t* value = row.values.data();
    if (block.addIdentifierColumn)
        *value++ = Bits(double(record.recordNumber));
    // The block's ids are indexes into the record's values. One past the end, as when the record
    // has fewer columns than the block asks for, shows the invalid value instead of reading
    // outside the vector.
    const size_t have = record.values.size();
    const double* from = record.values.data();
    for (uint16_t id : block.ids)
        *value++ = Bits(id < have ? from[id] : zemCustomCalcCell::INVALID_VALUE);
}

// The first column is the date/time, so a row has one value fewer than the block has columns.
// Testing for more than one column first keeps the subtraction from going below zero.
void zemCustomCalcLogBlocks::WritePlaceholder(zemCustomCalcLogBlock::Row& row, const zemCustomCalcLogBlock& block) const
{
    std::fill(std::begin(row.dateTime), std::end(row.dateTime), uint8_t(0));
    row.placeholder = true;
    // The area is on the sheet, so this is below 1000.
    const size_t values = block.columns > 1 ? std::min<size_t>(block.columns - 1, zemCustomCalcCell::SHEET_COLUMNS) : 0;
    row.values.assign(values, Bits(zemCustomCalcCell::INVALID_VALUE));
}

zemCustomCalcTimeDate zemCustomCalcLogBlocks::Next(const zemCustomCalcEmuLog& log, const TimeDate& td, int count) const
{
    return m_emuData.NextLogTime(td, int(log.interval), log.intervalOption, count);
}

// Counts the steps from one time until the other is reached or passed, so a part period counts as
// a whole one. With hourly moments, 10:00 to 12:30 gives 3 (11:00, 12:00, 13:00). It is 0 when the
// start is not before the end, and never more than a limit of zero or above.
int64_t zemCustomCalcLogBlocks::CountLogPeriods(const zemCustomCalcEmuLog& log, const TimeDate& from,
                                                const TimeDate& to, int64_t limit) const
{
    const int64_t end = zemCustomCalcEmuData::SecondsSince2000(to);
    TimeDate t = from;
    int64_t at = zemCustomCalcEmuData::SecondsSince2000(t);
    int64_t count = 0;
    while (at < end && count < limit)
    {
        const TimeDate next = Next(log, t, 1);
        const int64_t nextAt = zemCustomCalcEmuData::SecondsSince2000(next);
        // A step that does not advance would otherwise repeat until the limit; returning the limit
        // at once gives the same answer without the loop.
        ++count;
        // A period that does not move (no period type, the calendar's end).
        if (nextAt <= at)
            return limit;
        t = next;
        at = nextAt;
    }
    return count;
}

// Returns the first record at or after the start and how many to read from there; the end itself
// is excluded. The bisection needs the records in ascending time order. The count is a reading
// bound, not the exact number in the period: it may run past the end, where FillByPeriod has no
// rows left to write.
std::pair<size_t, size_t> zemCustomCalcLogBlocks::FindRecordsInPeriod(const zemCustomCalcEmuLog& log,
                                                                      const zemCustomCalcLogBlock& block,
                                                                      const TimeDate& start, const TimeDate& end) const
{
    const std::vector<zemCustomCalcEmuLogRecord>& records = log.records;
    const uint32_t s = Minutes(start);
    const uint32_t e = Minutes(end);
    const auto it = std::partition_point(records.begin(), records.end(),
                                         [s](const zemCustomCalcEmuLogRecord& r) { return Minutes(r) < s; });
    const size_t first = size_t(it - records.begin());
    if (first == records.size() || Minutes(records[first]) >= e)
        return {first, 0};
    const size_t left = records.size() - first;
    const size_t n = block.recordCount;
    size_t count = std::min(n, left);
    // When the Nth record still lies before the end, some moments have more than one record or
    // there are records between moments. The periods left up to the end are added as an estimate,
    // capped at the records that exist.
    if (count == n && n > 0 && Minutes(records[first + n - 1]) < e)
    {
        const int64_t more =
            CountLogPeriods(log, zemCustomCalcEmuData::RecordTime(records[first + n - 1]), end, int64_t(left - count));
        count += size_t(more);
    }
    return {first, std::min(count, left)};
}

// Moves the emulated clock back to the latest start of the block's hour, day, week or month, then
// a further periodsBack of them. For days, weeks and months an hour option of 0 means the unit's
// contract hour, and otherwise the hour plus one, so 7 is 06:00.
zemCustomCalcTimeDate zemCustomCalcLogBlocks::GetBlockPeriodStart(const zemCustomCalcLogBlock& block) const
{
    TimeDate td = m_emuData.GetTimeDate();
    const int contract = m_emuData.GetContractHour();
    const int back = block.periodsBack;
    switch (block.retrievalMode)
    {
    case MODE_HOURS:
        td.seconds = 0;
        // On the full hour the hour just ended is taken. With periodsBack 0, 14:25 gives 14:00 but
        // 14:00 gives 13:00.
        if (td.minutes != 0)
        {
            td.minutes = 0;
            td = zemCustomCalcEmuData::AddHours(td, -back);
        }
        else
            td = zemCustomCalcEmuData::AddHours(td, -(back + 1));
        break;
    case MODE_DAYS: {
        const int h = block.periodOption1 ? block.periodOption1 - 1 : contract;
        // Before the starting hour the current period began yesterday: with a start at 06:00, a
        // clock at 05:30 belongs to the previous day.
        if (td.hours < h)
            td = zemCustomCalcEmuData::AddDays(td, -1);
        td.hours = uint8_t(h);
        td.minutes = td.seconds = 0;
        td = zemCustomCalcEmuData::AddDays(td, -back);
        break;
    }
    case MODE_WEEKS: {
        const int w = block.periodOption1 + 1;
        const int h = block.periodOption2 ? block.periodOption2 - 1 : contract;
        const int today = zemCustomCalcEmuData::DayOfWeek(td);
        // Steps back to the latest such weekday. From Tuesday (3) to Friday (6) that is 7 - 3 = 4
        // days. On the weekday itself, but before the starting hour, the period began a full week
        // ago.
        if (today != w)
            td = zemCustomCalcEmuData::AddDays(td, w < today ? -(today - w) : -(7 - (w - today)));
        else if (td.hours < h)
            td = zemCustomCalcEmuData::AddDays(td, -7);
        td.hours = uint8_t(h);
        td.minutes = td.seconds = 0;
        td = zemCustomCalcEmuData::AddDays(td, -7 * back);
        break;
    }
    case MODE_MONTHS: {
        const int d = block.periodOption1 + 1;
        const int h = block.periodOption2 ? block.periodOption2 - 1 : contract;
        // TargetDay gives 0 when the month lacks the day, and the first is used then.
        const int here = std::max(1, zemCustomCalcEmuData::TargetDay(d, td.month, 2000 + td.year));
        if (td.day > here)
            td.day = uint8_t(here);
        else if (td.day < here || td.hours < h)
        {
            // This month's period has not begun yet. With target day 15 and a clock on the 10th of
            // March, the start is the 15th of February. The target is worked out again after the
            // move, because a day counted from the month's end differs between months.
            td = zemCustomCalcEmuData::AddMonths(td, -1, d);
            td.day = uint8_t(std::max(1, zemCustomCalcEmuData::TargetDay(d, td.month, 2000 + td.year)));
        }
        td.hours = uint8_t(h);
        td.minutes = td.seconds = 0;
        td = zemCustomCalcEmuData::AddMonths(td, -back, d);
        break;
    }
    default:
        break;
    }
    td.hundredths = 0;
    return td;
}

// Writes consecutive records from row 0 and placeholders into the rest. The caller must keep first
// + count within the log, as it is not checked here.
void zemCustomCalcLogBlocks::FillByCount(const zemCustomCalcEmuLog& log, zemCustomCalcLogBlock& block, size_t first,
                                         size_t count)
{
    const size_t n = block.recordCount;
    // Rows are written in place, so a refill reuses their storage.
    block.retrieved.resize(n);
    const size_t filled = std::min(count, n);
    for (size_t i = 0; i < filled; ++i)
        WriteRow(block.retrieved[i], block, log.records[first + i]);
    for (size_t i = filled; i < n; ++i)
        WritePlaceholder(block.retrieved[i], block);
    block.ringStart = 0;
    NoteSeen(block, log, filled, filled ? filled - 1 : n ? n - 1 : 0);
}

// Row r stands for the moment r periods after the start, and records and moments are walked side
// by side. With hourly moments from 10:00, three rows and records at 10:00 and 12:00, rows 0 and 2
// are written and row 1, for 11:00, becomes a placeholder.
void zemCustomCalcLogBlocks::FillByPeriod(const zemCustomCalcEmuLog& log, zemCustomCalcLogBlock& block, size_t first,
                                          size_t count, const TimeDate& start)
{
    const size_t n = block.recordCount;
    std::vector<bool> filled(n, false);
    block.retrieved.resize(n);
    block.ringStart = 0;
    const uint32_t s = Minutes(start);
    TimeDate expected = start;
    size_t row = 0;
    size_t i = 0;
    while (row < n && i < count)
    {
        const zemCustomCalcEmuLogRecord& record = log.records[first + i];
        const uint32_t m = Minutes(record);
        const uint32_t e = Minutes(expected);
        if (m == e)
        {
            WriteRow(block.retrieved[row], block, record);
            filled[row++] = true;
            expected = Next(log, expected, 1);
            ++i;
        }
        else if (m < e)
        {
            // A second record within one logging moment takes that moment's
            // row; a record between two moments stands for neither.
            if (m >= s)
            {
                // CountLogPeriods rounds up, so stepping that many periods from the start returns
                // to the record's minute only if it lies on a moment. Hourly from 10:00, a second
                // 11:00 record gives 1 and replaces row 1; one at 10:30 also gives 1, but 11:00
                // differs from 10:30 and it is skipped.
                const int64_t at = CountLogPeriods(log, start, zemCustomCalcEmuData::FromMinutes(m), int64_t(n));
                if (at < int64_t(n) && Minutes(Next(log, start, int(at))) == m)
                {
                    WriteRow(block.retrieved[size_t(at)], block, record);
                    filled[size_t(at)] = true;
                }
            }
            ++i;
        }
        else
        {
            // The moment has no record: a record off a moment that was
            // written into its row (a triggered event's) does not stand for it.
            filled[row++] = false;
            expected = Next(log, expected, 1);
        }
    }
    for (size_t r = 0; r < n; ++r)
        if (!filled[r])
            WritePlaceholder(block.retrieved[r], block);
    NoteSeen(block, log, 0, 0);
}

// Reads the block from scratch. If its log is not found the rows stay as they are. An empty log,
// or a period without records to read, clears the rows instead of showing placeholders, and
// RefreshLogBlock then comes back here next time.
void zemCustomCalcLogBlocks::FillLogBlock(zemCustomCalcLogBlock& block)
{
    zemCustomCalcEmuLog* log = FindLog(block);
    if (!log)
        return;
    block.ringStart = 0;
    const size_t n = block.recordCount;
    const size_t size = log->records.size();
    if (size == 0)
    {
        block.retrieved.clear();
        NoteSeen(block, *log, 0, 0);
        return;
    }
    switch (block.retrievalMode)
    {
    case MODE_LAST:
        FillByCount(*log, block, size - std::min(n, size), std::min(n, size));
        return;
    case MODE_FIRST:
        FillByCount(*log, block, 0, std::min(n, size));
        return;
    case MODE_HOURS:
    case MODE_DAYS:
    case MODE_WEEKS:
    case MODE_MONTHS: {
        const TimeDate start = PeriodStart(*log, block);
        const TimeDate end = Next(*log, start, int(std::min<size_t>(n, 0x7FFFFFFF)));
        const std::pair<size_t, size_t> found = FindRecordsInPeriod(*log, block, start, end);
        if (found.second == 0)
        {
            block.retrieved.clear();
            NoteSeen(block, *log, 0, 0);
        }
        else
            FillByPeriod(*log, block, found.first, found.second, start);
        // Has to follow the calls above, since NoteSeen resets the entry. UpdateLogBlock compares
        // this start to see whether the clock has entered another period.
        SeenOf(block).periodStart = zemCustomCalcEmuData::SecondsSince2000(start);
        return;
    }
    default:
        block.retrieved.clear();
        NoteSeen(block, *log, 0, 0);
        return;
    }
}

// Takes over only what was added since the last look, and falls back to FillLogBlock whenever the
// remembered state cannot be continued: another log, fewer records than before, a changed row
// count or a lost reference record.
void zemCustomCalcLogBlocks::UpdateLogBlock(zemCustomCalcLogBlock& block)
{
    zemCustomCalcEmuLog* log = FindLog(block);
    if (!log)
        return;
    Seen& seen = SeenOf(block);
    const std::vector<zemCustomCalcEmuLogRecord>& records = log->records;
    if (!seen.valid || seen.log != block.emulatedLog || records.size() < seen.count)
    {
        FillLogBlock(block);
        return;
    }
    // The count alone is not enough: a log that drops its oldest record for each new one keeps its
    // size, but its last record changes.
    const bool same = records.size() == seen.count &&
                      (records.empty() || SameRecord(records.back(), seen.lastNumber, seen.lastDate, seen.lastTime));
    // A period block also moves with the clock.
    const bool samePeriod =
        !IsPeriodMode(block) || zemCustomCalcEmuData::SecondsSince2000(PeriodStart(*log, block)) == seen.periodStart;
    if (same && samePeriod)
        return;
    if (block.retrievalMode == MODE_NONE)
    {
        block.retrieved.clear();
        NoteSeen(block, *log, 0, 0);
        return;
    }
    const size_t n = block.recordCount;
    // A row count that differs from the block's record count would make the ring arithmetic below
    // wrong, so such a block is rebuilt.
    if (IsPeriodMode(block) || n == 0 || seen.count == 0 || block.retrieved.size() != n)
    {
        // A period's rows are one bisection and N rows away: the same as a fill.
        FillLogBlock(block);
        return;
    }
    // The newest record seen, looked for from the end: what follows it is new.
    size_t at = records.size();
    while (at > 0 && !SameRecord(records[at - 1], seen.lastNumber, seen.lastDate, seen.lastTime))
        --at;
    // The log is not empty here, as it has at least seen.count records and that is not 0. If its
    // oldest record was dropped, all rows of a first-records block shift, so that block is
    // refilled.
    const bool frontKept = SameRecord(records.front(), seen.firstNumber, seen.firstDate, seen.firstTime);
    if (at == 0 || (block.retrievalMode == MODE_FIRST && !frontKept))
    {
        FillLogBlock(block);
        return;
    }
    const size_t added = records.size() - at;
    size_t filled = seen.filled;
    size_t lastRow = seen.lastRow;
    if (block.retrievalMode == MODE_FIRST)
    {
        // The first N records never change once the rows are full, so further records are only
        // noted as seen.
        for (size_t i = 0; i < added && filled < n; ++i, ++filled)
            WriteRow(block.retrieved[filled], block, records[at + i]);
        NoteSeen(block, *log, filled, filled ? filled - 1 : 0);
        return;
    }
    // Last records: the ring shows min(N, filled + added) records, which
    // must all still be in the log; a trim that took some refills.
    if (std::min(n, filled + added) > records.size())
    {
        FillLogBlock(block);
        return;
    }
    // Only the last N of the new records can show.
    const size_t skip = added > n ? added - n : 0;
    if (skip)
        filled = n; // every row is replaced; the ring start follows the writes
    for (size_t i = skip; i < added; ++i)
    {
        // The row after the last written is the next free one, or the oldest once the ring is
        // full, and the start then moves on. With N = 3, start 0 and last row 2, a new record goes
        // to row 0 and the start becomes 1, giving the order 1, 2, 0.
        const size_t row = filled == 0 ? 0 : (lastRow + 1) % n;
        if (filled == n)
        {
            if (row == size_t(block.ringStart))
                block.ringStart = int32_t((size_t(block.ringStart) + 1) % n);
        }
        else
            ++filled;
        WriteRow(block.retrieved[row], block, records[at + i]);
        lastRow = row;
    }
    NoteSeen(block, *log, filled, lastRow);
}

// Relies on the period modes having consecutive values from hours to months.
bool zemCustomCalcLogBlocks::IsPeriodMode(const zemCustomCalcLogBlock& block) const
{
    return block.retrievalMode >= MODE_HOURS && block.retrievalMode <= MODE_MONTHS;
}

// An hour block begins one log period after the full hour: for a log every 15 minutes and an hour
// from 14:00, the first row is 14:15, and four rows reach 15:00. Fill and update must both take
// the start from here, or their comparison would fail.
zemCustomCalcTimeDate zemCustomCalcLogBlocks::PeriodStart(const zemCustomCalcEmuLog& log,
                                                          const zemCustomCalcLogBlock& block) const
{
    TimeDate start = GetBlockPeriodStart(block);
    if (block.retrievalMode == MODE_HOURS)
        start = Next(log, start, 1);
    return start;
}

void zemCustomCalcLogBlocks::RefreshLogBlock(zemCustomCalcLogBlock& block)
{
    if (block.retrieved.empty())
        FillLogBlock(block);
    else
        UpdateLogBlock(block);
}

// The area test also guarantees the column bound that WritePlaceholder counts on.
void zemCustomCalcLogBlocks::RefreshAll()
{
    for (zemCustomCalcLogBlock& block : m_sheet.LogBlocks())
        if (!block.deleted && zemCustomCalcBlockArea::Of(block).IsOnSheet())
            RefreshLogBlock(block);
}

// The block's top row and left column have no values here, so offsets count from 1. Cells of
// another kind, or outside the retrieved rows and values, give the invalid value.
double zemCustomCalcLogBlocks::GetLogDataCellValue(const zemCustomCalcCell& cell) const
{
    const double invalid = zemCustomCalcCell::INVALID_VALUE;
    if (cell.kind != zemCustomCalcCell::KIND_LOG_DATA || cell.blockIndex >= m_sheet.LogBlocks().size())
        return invalid;
    const zemCustomCalcLogBlock& block = m_sheet.LogBlocks()[cell.blockIndex];
    const int64_t r = int64_t(cell.row) - block.anchorRow;
    const int64_t c = int64_t(cell.column) - block.anchorColumn;
    if (r < 1 || c < 1 || size_t(r) > block.retrieved.size() ||
        size_t(c) > block.retrieved[size_t(r - 1)].values.size())
        return invalid;
    const int64_t n = block.recordCount;
    // Turns the displayed row into a stored one. With N = 5 and ringStart 2, the first row reads
    // row 2, the oldest; in reversed order it is 4 + 2 = 6, wrapped to row 1, the newest.
    int64_t p = block.recordOrder == 1 ? n - r : r - 1;
    p += block.ringStart;
    if (p >= n)
        p -= n;
    // Checked again because N comes from the block's settings and can differ from the number of
    // rows retrieved earlier.
    if (p < 0 || size_t(p) >= block.retrieved.size() || size_t(c) > block.retrieved[size_t(p)].values.size())
        return invalid;
    return FromBits(block.retrieved[size_t(p)].values[size_t(c - 1)]);
}
