/*
 * Backs the emulation settings of the test mode with free functions: they fill control values from
 * the emulated data, write edits back, generate and clear log records, and move tables to and from
 * tab-separated text. Time step edits go through Store into zemCustomCalcEmuData at once, while
 * value settings are loaded into a panel of texts and stored back as a whole. Log generation comes
 * down to GenerateOnly, which reaches the logs through the data's owner, so the clock and the last
 * record times must be set before it runs.
 */
#include "customcalc/sheet/rules/zemCustomCalcEmuConfigRules.h"

#include <algorithm>

#include "common/files/zemTextCodec.h"
#include "common/files/zemTsvField.h"
#include "common/zemCommon.h"
#include "customcalc/formula/zemCustomCalcFunctionTable.h"
#include "customcalc/testmode/zemCustomCalcEmuData.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "ids/zemIdFormat.h"

namespace zemEmuConfigRules
{
namespace
{
// RecordText tests for exactly this number, so a value merely close to it is printed like any
// other.
constexpr double INVALID_VALUE = 1e38;

int PeriodRows()
{
    // Bounds the period table's indexes throughout these functions. Taking the smaller count keeps
    // an index valid for both.
    return std::min(zemCustomCalcLogPeriodTable::ROW_COUNT, zemCustomCalcLogPeriodTable::Get().GetCount());
}

void Store(const TimeStepControls& c, zemCustomCalcEmuData& data)
{
    // The stored options are read first for their amount and unit: when no list entry matches them
    // the choice is -1, and they are written back unchanged. The two flags read here go unused, as
    // the controls' own replace them.
    bool page = false, specific = false;
    int32_t amount = 0, unit = 0;
    data.GetTimeStepOptions(page, specific, amount, unit);
    if (c.choice >= 0)
    {
        const Period p = FrequencyOfChoice(c.choice);
        amount = p.amount;
        unit = p.unit;
    }
    // The first argument is true when either box is on, the second when it is the page frequency.
    data.SetTimeStepOptions(c.pageFrequency || c.specificFrequency, c.pageFrequency, amount, unit);
}

// Generates the due records of the logs that pass `take` only. The
// generation itself keeps a log close to its maximum and passes over the
// moments before the records it can hold.
template <typename Take> size_t GenerateOnly(zemCustomCalcEmuData& data, Take take)
{
    zemCustomCalcTestMode* owner = data.GetOwner();
    if (!owner)
        return 0;
    size_t added = 0;
    for (zemCustomCalcEmuLog& log : owner->EmulatedLogs())
        if (take(log))
        {
            // Reserving adds no records; it gives the vector its room at once instead of letting
            // it regrow during generation.
            log.records.reserve(zemCustomCalcEmuData::RecordsHeld(log.maxRecords));
            added += data.GenerateLogRecords(log);
        }
    return added;
}

void SetLastRecordTime(zemCustomCalcEmuLog& log, const zemCustomCalcTimeDate& td)
{
    zemCustomCalcEmuData::ToBytes(td, log.lastRecordTime);
}
} // namespace

std::vector<wxString> PeriodChoices()
{
    std::vector<wxString> labels;
    const zemCustomCalcLogPeriodTable& table = zemCustomCalcLogPeriodTable::Get();
    for (int i = 0; i < PeriodRows(); ++i)
        labels.push_back(table[i].name);
    return labels;
}

Period PeriodOfChoice(int index)
{
    // An index outside the table, such as -1 for no selection, gives the default row.
    if (index < 0 || index >= PeriodRows())
        index = DEFAULT_PERIOD_CHOICE;
    const zemCustomCalcLogPeriod& row = zemCustomCalcLogPeriodTable::Get()[index];
    return {row.amount, row.unit};
}

std::vector<wxString> FrequencyChoices()
{
    // This extra entry moves each period one place down: table row 0 is entry 1 here.
    std::vector<wxString> labels{zemTranslate("1 Second")};
    for (const wxString& label : PeriodChoices())
        labels.push_back(label);
    return labels;
}

Period FrequencyOfChoice(int index)
{
    // The upper bound is inclusive because of that shift: entry PeriodRows() is the last table
    // row.
    if (index <= 0 || index > PeriodRows())
        return {1, zemCustomCalcLogPeriod::UNIT_SECONDS};
    return PeriodOfChoice(index - 1);
}

int FrequencyChoiceOf(int32_t amount, int32_t unit)
{
    // Does the reverse of FrequencyOfChoice. A result of -1 says that no entry has this amount and
    // unit, which Store takes as a sign to keep the stored ones.
    if (amount == 1 && unit == zemCustomCalcLogPeriod::UNIT_SECONDS)
        return 0;
    const zemCustomCalcLogPeriodTable& table = zemCustomCalcLogPeriodTable::Get();
    for (int i = 0; i < PeriodRows(); ++i)
        if (table[i].amount == amount && table[i].unit == unit)
            return i + 1;
    return -1;
}

TimeStepControls LoadTimeStep(const zemCustomCalcEmuData& data)
{
    TimeStepControls c;
    int32_t amount = 0, unit = 0;
    data.GetTimeStepOptions(c.pageFrequency, c.specificFrequency, amount, unit);
    c.choice = FrequencyChoiceOf(amount, unit);
    c.choiceEnabled = c.specificFrequency;
    return c;
}

void OnPageFrequencyToggled(TimeStepControls& c, zemCustomCalcEmuData& data)
{
    // The two boxes exclude each other, but both may be off: clearing this one does not turn the
    // other on.
    if (c.pageFrequency)
    {
        c.specificFrequency = false;
        c.choiceEnabled = false;
    }
    Store(c, data);
}

void OnSpecificFrequencyToggled(TimeStepControls& c, zemCustomCalcEmuData& data)
{
    if (c.specificFrequency)
        c.pageFrequency = false;
    // The list follows this box both ways, whereas the page box can only disable it.
    c.choiceEnabled = c.specificFrequency;
    Store(c, data);
}

void OnFrequencyChosen(TimeStepControls& c, zemCustomCalcEmuData& data)
{
    Store(c, data);
}

bool ParseNumber(const wxString& text, double& value)
{
    // wxString::ToCDouble reads in the C locale whatever the user's.
    const wxString trimmed = wxString(text).Trim(true).Trim(false);
    // Parsed into a local so that a failure leaves value untouched, which StoreSettings relies on.
    double parsed = 0;
    if (trimmed.empty() || !trimmed.ToCDouble(&parsed))
        return false;
    value = parsed;
    return true;
}

bool ParseSeed(const wxString& text, uint32_t& seed)
{
    const wxString trimmed = wxString(text).Trim(true).Trim(false);
    // IsNumber lets a leading sign through, so signs are refused separately; "-1" must not wrap
    // into a large seed. The empty test comes first because trimmed[0] needs a character.
    if (trimmed.empty() || !trimmed.IsNumber() || trimmed[0] == '-' || trimmed[0] == '+')
        return false;
    unsigned long long parsed = 0;
    // Read in 64 bits to notice what 32 cannot hold: 4294967295 is taken, 4294967296 refused.
    if (!trimmed.ToULongLong(&parsed) || parsed > 0xFFFFFFFFull)
        return false;
    seed = uint32_t(parsed);
    return true;
}

wxString ValueText(double value)
{
    // Five decimals and a decimal point whatever the user's locale: 1.5 reads 1.50000.
    return wxString::FromCDouble(value, 5);
}

ValueSettingsPanel LoadSettings(const zemCustomCalcEmuValueSettings& s)
{
    ValueSettingsPanel p;
    // Shown in the C locale's form, which StoreSettings reads back.
    p.initialValue = zemIdFormat::CFormat("%g", s.startValue);
    p.isStatic = s.isStatic;
    p.maximum = ValueText(s.upperLimit);
    p.minimum = ValueText(s.lowerLimit);
    p.seed = wxString::Format("%u", unsigned(s.seed));
    p.limitMode = s.limitMode;
    p.stepMode = s.stepMode;
    p.integer = s.integer;
    p.randomMaximum = ValueText(s.stepHigh);
    p.randomMinimum = ValueText(s.stepLow);
    return p;
}

void StoreSettings(const ValueSettingsPanel& p, zemCustomCalcEmuValueSettings& s)
{
    // The results are ignored on purpose of the rule that a field which does not parse keeps its
    // former setting while the others are stored. Writing the seed does not restart the generator;
    // ResetToInitial does that.
    ParseNumber(p.initialValue, s.startValue);
    ParseNumber(p.maximum, s.upperLimit);
    ParseNumber(p.minimum, s.lowerLimit);
    ParseSeed(p.seed, s.seed);
    ParseNumber(p.randomMaximum, s.stepHigh);
    ParseNumber(p.randomMinimum, s.stepLow);
    s.isStatic = p.isStatic;
    s.integer = p.integer;
    // The modes as the choices hold them: a mode no entry names is kept.
    s.limitMode = uint8_t(p.limitMode);
    s.stepMode = uint8_t(p.stepMode);
}

void ResetToInitial(zemCustomCalcEmuValueSettings& s, double& current)
{
    // Seeding again starts the random sequence over, so the steps after a reset depend on the seed
    // and not on numbers drawn before.
    s.generator.Seed(s.seed);
    current = s.startValue;
}

void SetAlarmState(zemCustomCalcEmuAlarm& alarm, bool set)
{
    // Both fields must change together: the word holds the whole mask while the alarm is set and 0
    // otherwise.
    alarm.state = set ? 1 : 0;
    alarm.alarmWord = set ? alarm.mask : 0;
}

// The pointer leads into the caller's vector and is lost once that vector reallocates. Of two logs
// with the same name the first is found, and null means there is none.
zemCustomCalcEmuLog* FindLog(std::vector<zemCustomCalcEmuLog>& logs, const wxString& name)
{
    for (zemCustomCalcEmuLog& log : logs)
        if (log.logSetupName == name)
            return &log;
    return nullptr;
}

zemCustomCalcEmuRWBuffer* FindBuffer(std::vector<zemCustomCalcEmuRWBuffer>& buffers, uint16_t number)
{
    for (zemCustomCalcEmuRWBuffer& buffer : buffers)
        if (buffer.bufferNumber == number)
            return &buffer;
    return nullptr;
}

std::vector<wxString> RecordColumns(const zemCustomCalcEmuLog& log)
{
    // RecordText counts on these two leading columns, so adding one here means changing its offset
    // too.
    std::vector<wxString> columns{zemTranslate("Time & Date"), zemTranslate("Rec #")};
    columns.insert(columns.end(), log.columnNames.begin(), log.columnNames.end());
    return columns;
}

wxString RecordText(const zemCustomCalcEmuLogRecord& record, long column)
{
    if (column == 0)
    {
        const zemCustomCalcTimeDate td = zemCustomCalcEmuData::RecordTime(record);
        return wxString::Format("(%02d/%02d/%02d) %02d:%02d.%02d", td.day, td.month, td.year % 100, td.hours,
                                td.minutes, td.seconds);
    }
    if (column == 1)
        return wxString::Format("%04u", unsigned(record.recordNumber));
    // Column 2 is values[0], column 3 is values[1]. A record with fewer values than the log has
    // columns gives an empty text.
    const size_t value = size_t(column - 2);
    if (column < 2 || value >= record.values.size())
        return wxString();
    if (record.values[value] == INVALID_VALUE)
        return zemTranslate("#Invalid");
    return ValueText(record.values[value]);
}

zemCustomCalcTimeDate MoveByPeriod(const zemCustomCalcTimeDate& td, const Period& period, int direction)
{
    // Months differ in length, so they are moved on the calendar. For other units the amount is
    // taken as seconds, and the cast keeps the product in 64 bits.
    if (period.unit == zemCustomCalcLogPeriod::UNIT_MONTHS)
        return zemCustomCalcEmuData::AddMonths(td, direction * period.amount, 0);
    return zemCustomCalcEmuData::AddSeconds(td, int64_t(direction) * period.amount);
}

void ClearLog(zemCustomCalcEmuLog& log)
{
    log.records.clear();
    // clear alone keeps the capacity; this asks for the memory back. The last record time is not
    // touched.
    log.records.shrink_to_fit();
    log.counter = 0;
}

void ClearAllLogs(zemCustomCalcTestMode& testMode)
{
    for (zemCustomCalcEmuLog& log : testMode.EmulatedLogs())
        ClearLog(log);
}

size_t UpdateLogs(zemCustomCalcEmuData& data)
{
    // Logs without records are passed over, so a cleared log stays empty until RegenerateLogs or
    // AddLogPeriod fills it.
    return GenerateOnly(data, [](const zemCustomCalcEmuLog& log) { return !log.records.empty(); });
}

size_t RegenerateLogs(zemCustomCalcEmuData& data, const Period& period)
{
    zemCustomCalcTestMode* owner = data.GetOwner();
    if (!owner)
        return 0;
    // One period before the present time, worked out once so that the logs share the same start.
    // The clock itself does not move.
    const zemCustomCalcTimeDate start = MoveByPeriod(data.GetTimeDate(), period, -1);
    for (zemCustomCalcEmuLog& log : owner->EmulatedLogs())
    {
        ClearLog(log);
        SetLastRecordTime(log, start);
    }
    return GenerateOnly(data, [](const zemCustomCalcEmuLog&) { return true; });
}

size_t AddLogPeriod(zemCustomCalcEmuData& data, const Period& period)
{
    // Kept before the clock moves on, because it becomes the last record time of each log below.
    // The clock advances even when there is no owner and no record is added.
    const zemCustomCalcTimeDate old = data.GetTimeDate();
    data.SetTimeDate(MoveByPeriod(old, period, 1));
    zemCustomCalcTestMode* owner = data.GetOwner();
    if (!owner)
        return 0;
    // Existing records stay, unlike in RegenerateLogs, and empty logs take part too, unlike in
    // UpdateLogs.
    for (zemCustomCalcEmuLog& log : owner->EmulatedLogs())
        SetLastRecordTime(log, old);
    return GenerateOnly(data, [](const zemCustomCalcEmuLog&) { return true; });
}

wxString CleanTSVText(const wxString& text)
{
    wxString clean;
    clean.reserve(text.length());
    for (wxUniChar c : text)
    {
        // Dropping the carriage return makes a Windows line break one blank, not two. A tab or
        // line feed left in a cell would start a new column or row in the file.
        if (c == '\r')
            continue;
        clean += (c == '\n' || c == '\t') ? wxUniChar(' ') : c;
    }
    return clean;
}

std::vector<uint8_t> ExportTsv(TsvTable& table)
{
    // Heads the column of row labels. The first row and column of the file are thus captions,
    // which ImportTsv can skip.
    wxString text = CleanTSVText(zemTranslate("Row Index"));
    const int rows = std::max(table.GetRows(), 0);
    const int columns = std::max(table.GetColumns(), 0);
    for (int c = 0; c < columns; ++c)
        text << '\t' << CleanTSVText(table.GetColumnLabel(c));
    text << '\n';
    for (int r = 0; r < rows; ++r)
    {
        text << CleanTSVText(table.GetRowLabel(r));
        for (int c = 0; c < columns; ++c)
            text << '\t' << CleanTSVText(table.GetCellText(r, c));
        text << '\n';
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(text.length() * 2);
    // Writes the low byte first, so the result is UTF-16 little endian, with no byte order mark in
    // front.
    auto put = [&bytes](uint32_t unit) {
        bytes.push_back(uint8_t(unit));
        bytes.push_back(uint8_t(unit >> 8));
    };
    for (wxUniChar c : text)
    {
        const uint32_t code = c.GetValue();
        // A code point past 16 bits becomes a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
        // whose upper bits give 0xD83D and whose lower ten give 0xDE00.
        if (code >= 0x10000)
        {
            put(0xD800 + ((code - 0x10000) >> 10));
            put(0xDC00 + ((code - 0x10000) & 0x3FF));
        }
        else
            put(code);
    }
    return bytes;
}

bool DecodeTsv(const std::vector<uint8_t>& bytes, wxString& text)
{
    return zemDecodeTextFile(bytes.data(), bytes.size(), text);
}

wxString TsvCellReader::Read(Ending* ending)
{
    zemTsvEnd end = zemTsvEnd::Nothing;
    const wxString cell = zemNextTsvField(m_text, m_position, end);
    // The counters give the next cell's place.
    if (end == zemTsvEnd::Tab)
        ++m_column;
    else if (end == zemTsvEnd::LineFeed)
    {
        ++m_row;
        m_column = 0;
    }
    m_end = m_position >= m_text.length();
    if (ending)
        *ending = end == zemTsvEnd::Tab ? ENDED_BY_TAB : end == zemTsvEnd::LineFeed ? ENDED_BY_LF : ENDED_BY_NOTHING;
    return cell;
}

void ImportTsv(TsvTable& table, const wxString& text, bool skipFirstRow, bool skipFirstColumn)
{
    const int rows = table.GetRows();
    const int columns = table.GetColumns();
    TsvCellReader reader(text);
    int i = 0, j = 0;
    while (!reader.AtEnd() && i < rows)
    {
        // The place is taken before Read, which moves the counters on to the next cell.
        const int fileRow = reader.GetRow();
        const int fileColumn = reader.GetColumn();
        TsvCellReader::Ending ending = TsvCellReader::ENDED_BY_NOTHING;
        const wxString cell = reader.Read(&ending);
        // Skipped cells leave i and j alone, so with both flags set the cell at file row 1, column
        // 1 lands in table cell 0, 0.
        if ((skipFirstRow && fileRow == 0) || (skipFirstColumn && fileColumn == 0))
            continue;
        // The table is not enlarged: cells right of its last column are dropped and the loop ends
        // after its last row. Where a file row is short, the remaining table cells keep their
        // contents.
        if (i < rows && j < columns)
            table.SetCellText(i, j, cell);
        if (ending == TsvCellReader::ENDED_BY_LF)
        {
            ++i;
            j = 0;
        }
        else if (ending == TsvCellReader::ENDED_BY_TAB)
            ++j;
    }
}
} // namespace zemEmuConfigRules
