#pragma once

#include <cstdint>
#include <functional>

#include <wx/datetime.h>
#include <wx/string.h>

#include "customcalc/zemCustomCalcRecords.h"

class zemCustomCalcTestMode;

// The emulated clock of one sheet in test mode, how far it moves after each
// emulation run, and the calendar of the unit's packed date/time (years 2000
// to 2255; a year is a leap year when year - 2000 divides by 4, as on the
// unit). The calendar operations work on the packed form directly and keep
// the results inside that range: a move past either end stops at the end.
class zemCustomCalcEmuData
{
public:
    using TimeDate = zemCustomCalcTimeDate;

    // The sheet's own run frequency: whether it runs periodically, with
    // which log period type and option.
    struct RunFrequency
    {
        bool periodic = false;
        uint8_t type = 0;
        uint8_t option = 0;
    };

    enum StepUnit : int32_t
    {
        STEP_SECONDS = 0,
        STEP_MONTHS = 1,
    };

    // The owner is the sheet's test mode (not owned); its emulated logs are
    // the ones filled, its unit gives the contract hour.
    explicit zemCustomCalcEmuData(zemCustomCalcTestMode* owner);

    zemCustomCalcTestMode* GetOwner() const { return m_owner; }

    void SetTimeDate(const TimeDate& td) { m_clock = td; }
    const TimeDate& GetTimeDate() const { return m_clock; }

    void SetTimeStepOptions(bool stepAfterRun, bool useSheetFrequency, int32_t amount, int32_t unit);
    // The dialog's choices: first the sheet's run frequency, second a
    // specific amount; both false means the clock stays.
    void GetTimeStepOptions(bool& sheetFrequency, bool& specificAmount, int32_t& amount, int32_t& unit) const;
    bool GetStepAfterRun() const { return m_stepAfterRun; }
    bool GetUseSheetFrequency() const { return m_useSheetFrequency; }

    void SetGenerateLogRecords(bool on) { m_generateLogRecords = on; }
    bool GetGenerateLogRecords() const { return m_generateLogRecords; }

    // Where StepAfterRun asks the sheet for its run frequency; without one
    // the sheet counts as not running periodically.
    void SetRunFrequencySource(std::function<RunFrequency()> source) { m_runFrequency = std::move(source); }

    // Local time of the toolkit; years outside the calendar are clamped.
    void SetFromDateTime(const wxDateTime& dt);
    wxDateTime ToDateTime() const;
    // "hh:mm.ss (dd/mm/yy)".
    wxString FormatTimeDate() const;

    // Moves the clock after an emulation run.
    void StepAfterRun();
    // Adds the records that are due up to the clock to every emulated log of
    // the owner; returns how many logging moments they moved on by (the
    // caller then has its Log Data blocks read their logs again). Of a log
    // far behind the clock only the records it can hold are made; the
    // moments before them count, their values stepped. Nothing while
    // generation is off.
    size_t GenerateLogRecords();
    // The same for one log, whether generation is on or off.
    size_t GenerateLogRecords(zemCustomCalcEmuLog& log);
    // What GenerateLogRecords did one at a time since the last reset: the
    // records it made and the value steps it took. A log far behind the
    // clock costs about what it holds, however far the clock moved.
    struct GenerationWork
    {
        uint64_t records = 0;
        uint64_t steps = 0;
    };
    const GenerationWork& GetWork() const { return m_work; }
    void ResetWork() { m_work = GenerationWork(); }
    // The most records a log of that maximum holds while it is generated.
    static size_t RecordsHeld(uint32_t maxRecords);

    // The unit's contract hour ('TIME' block); 0 without one.
    uint8_t GetContractHour() const;
    // The count-th next logging moment with the unit's contract hour.
    TimeDate NextLogTime(const TimeDate& td, int type, int option, int count) const;

    // Calendar. Inputs outside the calendar are clamped field by field.
    static TimeDate NextLogTime(const TimeDate& td, int type, int option, int count, uint8_t contractHour);
    static TimeDate AddSeconds(const TimeDate& td, int64_t count);
    static TimeDate AddMinutes(const TimeDate& td, int64_t count);
    static TimeDate AddHours(const TimeDate& td, int64_t count);
    static TimeDate AddDays(const TimeDate& td, int64_t count);
    // Day option above 28 counts from the month's end (29 the last day);
    // otherwise the day stays, but never past the new month's end.
    static TimeDate AddMonths(const TimeDate& td, int count, int dayOption);
    static TimeDate AddMinuteFraction(const TimeDate& td, double minutes);
    static uint32_t DaysSince2000(const TimeDate& td);
    static uint32_t MinutesSince2000(const TimeDate& td);
    static int64_t SecondsSince2000(const TimeDate& td);
    static TimeDate FromMinutes(uint32_t minutes);
    static TimeDate FromSeconds(int64_t seconds);
    // Wraps in 2036 like the unit's 32-bit count.
    static uint32_t SecondsSince1900(const TimeDate& td);
    // 1 Sunday .. 7 Saturday.
    static int DayOfWeek(const TimeDate& td);
    static int DaysInMonth(int month, int year);
    // The day that a monthly option names in a month, 0 when it names none
    // (options 1 .. 28 the day itself, 29 .. 56 counted from the end).
    static int TargetDay(int option, int month, int year);

    // An emulated log record keeps its date/time as two words: seconds,
    // minutes, hours and the fourth byte in `time`, day, month, year and
    // hundredths in `date`, each from the low byte up.
    static TimeDate RecordTime(const zemCustomCalcEmuLogRecord& record);
    static void SetRecordTime(zemCustomCalcEmuLogRecord& record, const TimeDate& td);
    // The 8 bytes of the packed form, in the unit's order.
    static TimeDate FromBytes(const uint8_t bytes[8]);
    static void ToBytes(const TimeDate& td, uint8_t bytes[8]);

private:
    size_t GenerateLogRecords(zemCustomCalcEmuLog& log, uint8_t contract);

    zemCustomCalcTestMode* m_owner;
    bool m_generateLogRecords = false;
    GenerationWork m_work;
    TimeDate m_clock;
    bool m_stepAfterRun = false;
    bool m_useSheetFrequency = false;
    int32_t m_stepAmount = 60;
    int32_t m_stepUnit = STEP_SECONDS;
    std::function<RunFrequency()> m_runFrequency;
};
