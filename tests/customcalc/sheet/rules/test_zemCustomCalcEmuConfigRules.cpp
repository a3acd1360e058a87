/*
 * Drives the rules of the emulator configuration with plain data, from choice lists to log
 * generation. Controls are loaded from the stored data, changed as a user would change them and
 * handed to a handler, which writes the result back. Value settings make the same round trip as
 * text. The log tests first link a test mode and its data object, then set the clock, because the
 * generated records run up to that clock.
 */
#include <vector>

#include <gtest/gtest.h>

#include "customcalc/sheet/rules/zemCustomCalcEmuConfigRules.h"
#include "customcalc/testmode/zemCustomCalcEmuData.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "zemCalcEmuTime.h"
#include "zemDecimalCommaLocale.h"

using namespace zemEmuConfigRules;

namespace
{
// Takes the day first, while zemEmuTime takes the year first; a two-digit year such as 24 means
// 2024.
zemCustomCalcTimeDate At(int day, int month, int year, int hour = 0, int minute = 0, int second = 0)
{
    return zemEmuTime(year, month, day, hour, minute, second);
}

// A 1-minute log of two columns holding at most `max` records.
zemCustomCalcEmuLog MinuteLog(uint32_t max)
{
    zemCustomCalcEmuLog log;
    log.logSetupName = "Minute Log";
    // Interval 2 gives one record a minute; the last test below uses 1 for one a second.
    log.interval = 2;
    log.maxRecords = max;
    log.columnNames = {"Flow", "Temp"};
    log.columnSettings.resize(2);
    log.columnValues = {1, 2};
    return log;
}
} // namespace

// Frequency entry n + 1 is period entry n, since only "1 Second" is put in front: one day is
// period 12 and frequency 13. Unit 0 counts seconds and unit 1 months, so a year is 12 of unit 1.
TEST(zemEmuConfigRules, Choices_PeriodsOpenAtOneDayAndTheFrequencyStartsWithOneSecond)
{
    const std::vector<wxString> periods = PeriodChoices();
    ASSERT_EQ(17u, periods.size());
    EXPECT_EQ(12, DEFAULT_PERIOD_CHOICE);
    EXPECT_EQ("1 Day", periods[DEFAULT_PERIOD_CHOICE]);
    EXPECT_EQ("1 Year", periods[16]);
    const std::vector<wxString> frequencies = FrequencyChoices();
    ASSERT_EQ(18u, frequencies.size());
    EXPECT_EQ("1 Second", frequencies[0]);
    EXPECT_EQ(periods, std::vector<wxString>(frequencies.begin() + 1, frequencies.end()));

    const struct
    {
        int choice;
        int32_t amount, unit;
    } entries[] = {{0, 1, 0}, {1, 60, 0}, {13, 86400, 0}, {15, 1, 1}, {17, 12, 1}};
    for (const auto& e : entries)
    {
        SCOPED_TRACE(e.choice);
        EXPECT_EQ(e.amount, FrequencyOfChoice(e.choice).amount);
        EXPECT_EQ(e.unit, FrequencyOfChoice(e.choice).unit);
        EXPECT_EQ(e.choice, FrequencyChoiceOf(e.amount, e.unit));
    }
    EXPECT_EQ(-1, FrequencyChoiceOf(7, 0));
    EXPECT_EQ(86400, PeriodOfChoice(12).amount);
}

TEST(zemEmuConfigRules, TimeStep_TheBoxesActAsRadioButtonsThatMayBothBeOff)
{
    zemCustomCalcEmuData data(nullptr);
    // The second flag selects page stepping here, while GetTimeStepOptions returns the page flag
    // first. With 60 seconds stored, entry 1 is shown although the choice is disabled.
    data.SetTimeStepOptions(true, true, 60, 0);
    TimeStepControls c = LoadTimeStep(data);
    EXPECT_TRUE(c.pageFrequency);
    EXPECT_FALSE(c.specificFrequency);
    EXPECT_FALSE(c.choiceEnabled);
    EXPECT_EQ(1, c.choice);

    // Specific checked: Pages unchecked, the choice enabled, stepping by it.
    c.specificFrequency = true;
    OnSpecificFrequencyToggled(c, data);
    EXPECT_FALSE(c.pageFrequency);
    EXPECT_TRUE(c.choiceEnabled);
    c.choice = 15; // "1 Month"
    OnFrequencyChosen(c, data);
    bool page = true, specific = false;
    int32_t amount = 0, unit = 0;
    data.GetTimeStepOptions(page, specific, amount, unit);
    EXPECT_FALSE(page);
    EXPECT_TRUE(specific);
    EXPECT_EQ(1, amount);
    EXPECT_EQ(1, unit);

    // Both off: stepping off, the frequency kept.
    c.specificFrequency = false;
    OnSpecificFrequencyToggled(c, data);
    EXPECT_FALSE(c.choiceEnabled);
    EXPECT_FALSE(data.GetStepAfterRun());
    data.GetTimeStepOptions(page, specific, amount, unit);
    EXPECT_FALSE(page || specific);
    EXPECT_EQ(1, amount);
    EXPECT_EQ(1, unit);

    // A stored frequency the table lacks shows no entry and stays stored.
    data.SetTimeStepOptions(true, false, 7, 0);
    c = LoadTimeStep(data);
    EXPECT_EQ(-1, c.choice);
    EXPECT_TRUE(c.choiceEnabled);
    c.pageFrequency = true;
    // The choice is still -1 here, so toggling must not write the frequency from it; the stored 7
    // has to survive.
    OnPageFrequencyToggled(c, data);
    EXPECT_FALSE(c.specificFrequency);
    EXPECT_FALSE(c.choiceEnabled);
    data.GetTimeStepOptions(page, specific, amount, unit);
    EXPECT_TRUE(page);
    EXPECT_EQ(7, amount);
}

// StoreSettings parses each field by itself: a text that is no number leaves its own value alone,
// and the other fields are still stored. Spaces around a number are accepted.
TEST(zemEmuConfigRules, ValueSettings_UnparsableTextsKeepTheirValuesAndTheSeedZeroRunsAsOne)
{
    zemCustomCalcEmuValueSettings s;
    s.upperLimit = 50;
    ValueSettingsPanel panel = LoadSettings(s);
    EXPECT_EQ("50.00000", panel.maximum);
    EXPECT_EQ("0", panel.initialValue);
    EXPECT_FALSE(panel.GeneratorEnabled()); // a new setting is static
    panel.maximum = "abc";
    panel.minimum = " -2.5 ";
    panel.initialValue = "1,5"; // a decimal comma is no number
    panel.seed = "0";
    panel.isStatic = false;
    panel.stepMode = 1;
    StoreSettings(panel, s);
    EXPECT_EQ(50, s.upperLimit);
    EXPECT_EQ(-2.5, s.lowerLimit);
    EXPECT_EQ(0, s.startValue);
    EXPECT_EQ(0u, s.seed);
    EXPECT_EQ(1, s.stepMode);
    EXPECT_FALSE(s.isStatic);
    // The seed must be a whole unsigned 32-bit number: 4294967296 is one too large, and -1 must
    // not wrap round to the largest value.
    for (const char* bad : {"-1", "4294967296", "12x"})
    {
        panel.seed = bad;
        StoreSettings(panel, s);
        EXPECT_EQ(0u, s.seed) << bad;
    }

    double value = 3;
    s.startValue = 4;
    ResetToInitial(s, value);
    EXPECT_EQ(4, value);
    // StoreSettings kept 0 in the settings; only the generator is started with 1.
    EXPECT_EQ(1u, s.generator.GetSeed());
}

// Regression: the initial value was shown with the locale's "%g" and read
// back in the C locale, so under a decimal comma a stored 2.5 showed "2,5"
// and the next store kept the old value without a word.
TEST(zemEmuConfigRules, ValueSettings_OneNumberFormBothWaysUnderADecimalComma)
{
    const zemDecimalCommaLocale comma;
    zemCustomCalcEmuValueSettings s;
    s.startValue = 2.5;
    ValueSettingsPanel panel = LoadSettings(s);
    EXPECT_EQ("2.5", panel.initialValue);
    // Cleared so that a failed parse would leave 0 instead of the 2.5 just shown.
    s.startValue = 0;
    StoreSettings(panel, s);
    EXPECT_EQ(2.5, s.startValue);
}

TEST(zemEmuConfigRules, ResetAll_RepeatsTheRandomSequence)
{
    zemCustomCalcEmuValueSettings s;
    s.isStatic = false;
    s.seed = 1234;
    s.stepLow = -1;
    s.stepHigh = 1;
    // The lambda works on the same settings both times, so the second run begins with a generator
    // already advanced; ResetToInitial has to bring back both the seed and the value.
    auto run = [&s] {
        double value = 0;
        ResetToInitial(s, value);
        std::vector<double> values;
        for (int i = 0; i < 5; ++i)
        {
            zemCustomCalcTestMode::NextIdValue(s, value);
            values.push_back(value);
        }
        return values;
    };
    const std::vector<double> first = run();
    // Without this, a generator that stood still would pass the comparison below.
    EXPECT_NE(first[0], first[1]);
    EXPECT_EQ(first, run());
}

// The word is replaced, not combined: 0x13 with mask 0x4 becomes 0x4 and not 0x17, and clearing
// gives 0 rather than the earlier bits.
TEST(zemEmuConfigRules, StatusBits_SetGivesTheWordExactlyItsBitClearGivesZero)
{
    zemCustomCalcEmuAlarm alarm;
    alarm.mask = 0x4;
    alarm.alarmWord = 0x13;
    SetAlarmState(alarm, true);
    EXPECT_EQ(1, alarm.state);
    EXPECT_EQ(0x4u, alarm.alarmWord);
    SetAlarmState(alarm, false);
    EXPECT_EQ(0, alarm.state);
    EXPECT_EQ(0u, alarm.alarmWord);
}

// Column 0 is the time, column 1 the record number filled to four digits, and column n from 2 on
// the value n - 2. A value as large as 1e38 shows as invalid, and a column past the values is
// empty.
TEST(zemEmuConfigRules, RecordsView_TextsOfEachColumn)
{
    zemCustomCalcEmuLogRecord record;
    zemCustomCalcEmuData::SetRecordTime(record, At(7, 3, 24, 9, 5, 2));
    record.recordNumber = 12345;
    record.values = {1.5, 1e38};
    EXPECT_EQ("(07/03/24) 09:05.02", RecordText(record, 0));
    EXPECT_EQ("12345", RecordText(record, 1));
    EXPECT_EQ("1.50000", RecordText(record, 2));
    EXPECT_EQ("#Invalid", RecordText(record, 3));
    EXPECT_EQ("", RecordText(record, 4));
    record.recordNumber = 7;
    EXPECT_EQ("0007", RecordText(record, 1));

    zemCustomCalcEmuLog none;
    EXPECT_EQ((std::vector<wxString>{"Time & Date", "Rec #"}), RecordColumns(none));
    EXPECT_EQ(4u, RecordColumns(MinuteLog(10)).size());
}

// A day the new month lacks becomes its last day: 31 March back one month is 29 February in 2024
// and 28 February in 2023. Moves in seconds carry through to the year.
TEST(zemEmuConfigRules, MonthMoves_KeepTheDayInsideTheNewMonth)
{
    const Period month{1, 1};
    EXPECT_TRUE(zemSameEmuTime(At(29, 2, 24, 8), MoveByPeriod(At(31, 3, 24, 8), month, -1)));
    EXPECT_TRUE(zemSameEmuTime(At(28, 2, 23, 8), MoveByPeriod(At(31, 3, 23, 8), month, -1)));
    EXPECT_TRUE(zemSameEmuTime(At(30, 4, 23), MoveByPeriod(At(31, 3, 23), month, 1)));
    EXPECT_TRUE(zemSameEmuTime(At(1, 1, 24), MoveByPeriod(At(31, 12, 23, 23, 59, 30), {30, 0}, 1)));
}

TEST(zemEmuConfigRules, LogButtons_ClearUpdateGenerateAndAdd)
{
    zemCustomCalcTestMode testMode;
    zemCustomCalcEmuData data(&testMode);
    testMode.SetEmuData(&data);
    data.SetTimeDate(At(31, 3, 24, 12));

    // No logs: nothing to fill, but "Add" still moves the clock on.
    EXPECT_EQ(0u, UpdateLogs(data));
    EXPECT_EQ(0u, RegenerateLogs(data, {1, 1}));
    EXPECT_TRUE(zemSameEmuTime(At(31, 3, 24, 12), data.GetTimeDate()));
    EXPECT_EQ(0u, AddLogPeriod(data, {3600, 0}));
    EXPECT_TRUE(zemSameEmuTime(At(31, 3, 24, 13), data.GetTimeDate()));

    testMode.EmulatedLogs() = {MinuteLog(1000), MinuteLog(1000)};
    // "1 Day" before the clock: one record a minute, the clock stays.
    EXPECT_EQ(2u * 1440, RegenerateLogs(data, {86400, 0}));
    EXPECT_TRUE(zemSameEmuTime(At(31, 3, 24, 13), data.GetTimeDate()));
    const auto& logs = testMode.EmulatedLogs();
    ASSERT_EQ(1000u, logs[0].records.size()); // trimmed to the log's maximum
    EXPECT_EQ(1440u, logs[0].records.back().recordNumber);
    EXPECT_TRUE(zemSameEmuTime(At(31, 3, 24, 13), zemCustomCalcEmuData::RecordTime(logs[0].records.back())));

    // "Update" grows only the logs that hold records.
    ClearLog(testMode.EmulatedLogs()[1]);
    EXPECT_TRUE(logs[1].records.empty());
    EXPECT_EQ(0u, logs[1].counter);
    data.SetTimeDate(At(31, 3, 24, 13, 10));
    // Only log 0 still holds records, so ten minutes give 10 records; its numbering goes on from
    // 1440 although it stores only 1000.
    EXPECT_EQ(10u, UpdateLogs(data));
    EXPECT_TRUE(logs[1].records.empty());
    EXPECT_EQ(1450u, logs[0].records.back().recordNumber);
    EXPECT_EQ(2u, logs[1].interval); // the log kept out comes back whole

    // "Add": ten minutes more for every log, the clock moved with them.
    EXPECT_EQ(20u, AddLogPeriod(data, {600, 0}));
    EXPECT_TRUE(zemSameEmuTime(At(31, 3, 24, 13, 20), data.GetTimeDate()));
    EXPECT_EQ(10u, logs[1].records.size());

    ClearAllLogs(testMode);
    EXPECT_TRUE(logs[0].records.empty() && logs[1].records.empty());
    EXPECT_EQ(0u, logs[0].counter);
}

TEST(zemEmuConfigRules, LogButtons_AYearOfASecondLogCostsWhatTheLogHolds)
{
    // "Generate" made the moments of a long period in slices, one record at
    // a time: a year of a 1-second log was 31.6 million records.
    zemCustomCalcTestMode testMode;
    zemCustomCalcEmuData data(&testMode);
    testMode.SetEmuData(&data);
    data.SetTimeDate(At(1, 1, 25));
    zemCustomCalcEmuLog log = MinuteLog(1000);
    log.interval = 1;
    log.columnSettings[0].isStatic = false;
    // Equal limits make each step exactly 1, so the column counts the moments; it starts from the
    // 1 in columnValues and ends at 31622401.
    log.columnSettings[0].stepHigh = log.columnSettings[0].stepLow = 1;
    testMode.EmulatedLogs() = {log};
    const uint32_t moments = 366 * 86400; // 2024 is a leap year
    EXPECT_EQ(moments, RegenerateLogs(data, {31622400, 0}));
    const zemCustomCalcEmuLog& made = testMode.EmulatedLogs()[0];
    ASSERT_EQ(1000u, made.records.size());
    EXPECT_EQ(moments, made.records.back().recordNumber);
    EXPECT_EQ(1.0 + moments, made.records.back().values[0]) << "every moment stepped the column";
    EXPECT_TRUE(zemSameEmuTime(At(1, 1, 25), zemCustomCalcEmuData::RecordTime(made.records.back())));
    // The work is bound to the 1000 records kept, not to the 31622400 moments, so skipped moments
    // must advance numbers and values without being stepped singly.
    EXPECT_LE(data.GetWork().records, 1000u + 60u);
    EXPECT_LE(data.GetWork().steps, 2 * (1000u + 60u + 2u));
}
