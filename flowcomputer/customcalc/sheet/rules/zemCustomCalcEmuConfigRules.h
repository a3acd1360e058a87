#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "customcalc/testmode/zemCustomCalcEmulation.h"
#include "customcalc/zemCustomCalcRecords.h"

class zemCustomCalcEmuData;
class zemCustomCalcTestMode;

// What the emulation configuration dialog does to a sheet's emulation
// objects, without its windows: the choices and their periods, the
// time-step check boxes, the value-settings panel, the status-bit buttons,
// the log buttons, the records view's texts and the R/W buffer TSV files.
namespace zemEmuConfigRules
{
// A period of the log-period table: an amount of seconds or of months.
struct Period
{
    int32_t amount = 0;
    int32_t unit = 0; // 0 seconds, 1 months
};

// The two "Period of Data to add:" choices: the 17 table labels, opening at "1 Day".
constexpr int DEFAULT_PERIOD_CHOICE = 12;
std::vector<wxString> PeriodChoices();
Period PeriodOfChoice(int index);
// The frequency choice: "1 Second", then the table's labels.
std::vector<wxString> FrequencyChoices();
Period FrequencyOfChoice(int index);
// The entry showing a stored frequency; -1 when the table has none.
int FrequencyChoiceOf(int32_t amount, int32_t unit);

// The three time-step controls of "Misc.".
struct TimeStepControls
{
    bool pageFrequency = false;
    bool specificFrequency = false;
    bool choiceEnabled = false;
    int choice = -1;
};
TimeStepControls LoadTimeStep(const zemCustomCalcEmuData& data);
// The handlers: the control's new state is already in `controls`; the
// other controls follow and the options are stored.
void OnPageFrequencyToggled(TimeStepControls& controls, zemCustomCalcEmuData& data);
void OnSpecificFrequencyToggled(TimeStepControls& controls, zemCustomCalcEmuData& data);
void OnFrequencyChosen(TimeStepControls& controls, zemCustomCalcEmuData& data);

// The value-settings panel of "ID's" and of a log's columns.
struct ValueSettingsPanel
{
    wxString initialValue;
    bool isStatic = false;
    wxString maximum;
    wxString minimum;
    wxString seed;
    // The stored modes, also one no entry of their choices names.
    int limitMode = 0;
    int stepMode = 0;
    bool integer = false;
    wxString randomMaximum;
    wxString randomMinimum;

    // Whether the eight generator controls are enabled.
    bool GeneratorEnabled() const { return !isStatic; }
};
ValueSettingsPanel LoadSettings(const zemCustomCalcEmuValueSettings& settings);
// A text that does not parse keeps the stored value; the current value is
// not the panel's.
void StoreSettings(const ValueSettingsPanel& panel, zemCustomCalcEmuValueSettings& settings);
// C-locale decimal numbers, the whole text; the seed an unsigned decimal.
bool ParseNumber(const wxString& text, double& value);
bool ParseSeed(const wxString& text, uint32_t& seed);
// "Reset All ID's to Initial Values" for one value: reseeded, back to its start.
void ResetToInitial(zemCustomCalcEmuValueSettings& settings, double& current);
// "%0.5f" of a current value.
wxString ValueText(double value);

// "Set Selection" / "Clear Selection" on one status bit.
void SetAlarmState(zemCustomCalcEmuAlarm& alarm, bool set);

// The emulated log of that name (the first, as the blocks link to it) and
// the emulated buffer of that number, or null. The window's views hold the
// name and the number and look them up at every use: the sheet's roads add
// to these lists and take from their middle.
zemCustomCalcEmuLog* FindLog(std::vector<zemCustomCalcEmuLog>& logs, const wxString& name);
zemCustomCalcEmuRWBuffer* FindBuffer(std::vector<zemCustomCalcEmuRWBuffer>& buffers, uint16_t number);

// The records view: "Time & Date", "Rec #" and the log's column names.
std::vector<wxString> RecordColumns(const zemCustomCalcEmuLog& log);
wxString RecordText(const zemCustomCalcEmuLogRecord& record, long column);

// A date/time moved by a period; month moves keep the day inside the new
// month, as the clock's own month step does.
zemCustomCalcTimeDate MoveByPeriod(const zemCustomCalcTimeDate& td, const Period& period, int direction);
// "Clear Log" on one log: its records and record bookkeeping.
void ClearLog(zemCustomCalcEmuLog& log);
// "Clear Data": every emulated log of the test mode.
void ClearAllLogs(zemCustomCalcTestMode& testMode);
// "Update": the logs that hold records grow up to the emulated date/time;
// returns the records added.
size_t UpdateLogs(zemCustomCalcEmuData& data);
// The first "Generate": every log cleared and generated over the period
// before the emulated date/time, which stays.
size_t RegenerateLogs(zemCustomCalcEmuData& data, const Period& period);
// The second "Generate": the emulated date/time moves on by the period and
// every log gets the records of that period.
size_t AddLogPeriod(zemCustomCalcEmuData& data, const Period& period);

// The R/W buffer grid as the TSV files see it: labels and cell texts as
// shown, and a cell text stored by its column's kind.
class TsvTable
{
public:
    virtual ~TsvTable() = default;
    virtual int GetRows() = 0;
    virtual int GetColumns() = 0;
    virtual wxString GetColumnLabel(int column) = 0;
    virtual wxString GetRowLabel(int row) = 0;
    virtual wxString GetCellText(int row, int column) = 0;
    virtual void SetCellText(int row, int column, const wxString& text) = 0;
};

// CR removed, LF and TAB turned into blanks.
wxString CleanTSVText(const wxString& text);
// The export file's bytes: UTF-16LE without byte-order mark, TAB between
// cells, LF after each line; the header "Row Index" and the column labels.
std::vector<uint8_t> ExportTsv(TsvTable& table);
// A file's bytes as text, in the form zemDecodeTextFile finds (UTF-16LE, an
// odd last byte dropped, UTF-8, or what a byte-order mark says). False, with
// the text empty, when they are no text.
bool DecodeTsv(const std::vector<uint8_t>& bytes, wxString& text);

// Reads one cell after the other from a TSV text.
class TsvCellReader
{
public:
    enum Ending
    {
        ENDED_BY_NOTHING,
        ENDED_BY_TAB,
        ENDED_BY_LF,
    };
    explicit TsvCellReader(const wxString& text) : m_text(text) {}
    // The next cell's text; row and column are those of the cell read.
    wxString Read(Ending* ending = nullptr);
    int GetRow() const { return m_row; }
    int GetColumn() const { return m_column; }
    bool AtEnd() const { return m_end; }

private:
    const wxString& m_text;
    size_t m_position = 0;
    int m_row = 0;
    int m_column = 0;
    bool m_end = false;
};

// Gives the text's cells to the table from its first cell on; skipped rows
// and columns of the file are left out. Stops once the grid is full.
void ImportTsv(TsvTable& table, const wxString& text, bool skipFirstRow, bool skipFirstColumn);
} // namespace zemEmuConfigRules
