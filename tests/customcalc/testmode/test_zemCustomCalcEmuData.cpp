/*
 * Checks the emulated clock in three layers: pure calendar arithmetic on time values, the search
 * for a log's next logging moment, and the records made from those moments. The static helpers
 * take a time and return a new one, so they are tested without an object. Stepping the clock and
 * generating records work on an object's own state: the clock is set first, options are switched
 * on, then the step or the generation runs. Generation also reads and changes the logs held by the
 * test mode, whose last record time, column values and generators carry over from one call to the
 * next.
 */
#include <gtest/gtest.h>

#include "customcalc/testmode/zemCustomCalcEmuData.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "setup/zemDateTimeBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "zemCalcEmuTime.h"
#include "zemCalcTestUnit.h"

namespace
{
using TD = zemCustomCalcTimeDate;
using Emu = zemCustomCalcEmuData;

// Takes the full year and passes on the offset from 2000 that the time type stores: 2012 becomes
// 12, and 2255 becomes 255. Callers must stay within 2000 to 2255.
TD At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return zemEmuTime(year - 2000, month, day, hour, minute, second);
}

// Times are compared as text so that a failing check prints both dates readably. It adds back the
// 2000 that At takes off.
std::string Text(const TD& td)
{
    return wxString::Format("%04d-%02d-%02d %02d:%02d:%02d", td.year + 2000, td.month, td.day, td.hours, td.minutes,
                            td.seconds)
        .ToStdString();
}
} // namespace

TEST(zemCustomCalcEmuData, FormatTimeDateAndToolkitDate)
{
    Emu emu(nullptr);
    emu.SetTimeDate(At(2012, 2, 3, 14, 5, 9));
    // A dot, not a colon, stands between minutes and seconds, and the day comes before the month:
    // 3 February 2012 reads 03/02/12.
    EXPECT_EQ(emu.FormatTimeDate(), "14:05.09 (03/02/12)");
    const wxDateTime dt = emu.ToDateTime();
    EXPECT_EQ(dt.GetYear(), 2012);
    // The toolkit's months are an enumeration that starts at zero, so the conversion must shift
    // the month by one in both directions. The round trip below would show a shift made on one
    // side alone.
    EXPECT_EQ(dt.GetMonth(), wxDateTime::Feb);
    EXPECT_EQ(dt.GetDay(), 3);
    Emu other(nullptr);
    other.SetFromDateTime(dt);
    EXPECT_EQ(other.FormatTimeDate(), "14:05.09 (03/02/12)");
}

TEST(zemCustomCalcEmuData, CalendarCarriesBothWays)
{
    const TD newYear = Emu::AddSeconds(At(2011, 12, 31, 23, 59, 59), 1);
    EXPECT_EQ(Text(newYear), "2012-01-01 00:00:00");
    EXPECT_EQ(Text(Emu::AddSeconds(newYear, -1)), "2011-12-31 23:59:59");
    EXPECT_EQ(Text(Emu::AddDays(At(2012, 2, 28), 1)), "2012-02-29 00:00:00");
    EXPECT_EQ(Text(Emu::AddDays(At(2013, 3, 1), -1)), "2013-02-28 00:00:00");
    EXPECT_EQ(Text(Emu::AddHours(At(2013, 3, 1, 1), -2)), "2013-02-28 23:00:00");
    // The fraction of a minute becomes seconds: 1.5 minutes is 90 s, hence 00:01:30.
    EXPECT_EQ(Text(Emu::AddMinuteFraction(At(2013, 3, 1), 1.5)), "2013-03-01 00:01:30");
    // The calendar ends in 2255: a move past it stops there.
    EXPECT_EQ(Text(Emu::AddDays(At(2255, 12, 31, 12), 5)), "2255-12-31 23:59:59");
    // The lower end clamps as well: five seconds before the first moment of 2000 stays at that
    // moment instead of wrapping the year.
    EXPECT_EQ(Text(Emu::AddSeconds(At(2000, 1, 1), -5)), "2000-01-01 00:00:00");
    // The unit's leap rule: 2100 is a leap year.
    EXPECT_EQ(Emu::DaysInMonth(2, 100), 29);

    // Weekdays run from 1 for Sunday to 7 for Saturday; 1 January 2000 was a Saturday. The weekly
    // log option uses the same numbering.
    EXPECT_EQ(Emu::DayOfWeek(At(2000, 1, 1)), 7);
    EXPECT_EQ(Emu::DayOfWeek(At(2000, 1, 2)), 1);
    // 1900 was not a leap year, so the century holds 100 x 365 + 24 = 36524 days, times 86400 s.
    EXPECT_EQ(Emu::SecondsSince1900(At(2000, 1, 1)), 3155673600u);
    // 60 days more than the line above: 31 in January and 29 in February 2000, or 5184000 s.
    EXPECT_EQ(Emu::SecondsSince1900(At(2000, 3, 1)), 3160857600u);
    // The times here have zero seconds because a count of whole minutes cannot bring seconds back.
    // The last one guards the count's range at the end of the calendar.
    for (const TD& td : {At(2000, 1, 1), At(2012, 2, 29, 13, 7), At(2099, 12, 31, 23, 59), At(2255, 12, 31, 23, 59)})
        EXPECT_EQ(Text(Emu::FromMinutes(Emu::MinutesSince2000(td))), Text(td));
    // The 59 seconds are dropped, not rounded up: one day is 1440 minutes, and 01:01 is 61 more.
    EXPECT_EQ(Emu::MinutesSince2000(At(2000, 1, 2, 1, 1, 59)), 1440u + 61u);
}

TEST(zemCustomCalcEmuData, AddMonthsDayOption)
{
    struct Case
    {
        TD from;
        int count;
        // 0 keeps the day of the month. 29 and 30 are not dates but count from the month's end: 29
        // is its last day and 30 the day before, so February 2013 gives 27 for option 30.
        int option;
        const char* expected;
    } cases[] = {
        {At(2012, 1, 15), 1, 0, "2012-02-15 00:00:00"},
        {At(2012, 1, 15), 1, 29, "2012-02-29 00:00:00"},
        {At(2013, 1, 15), 1, 30, "2013-02-27 00:00:00"},
        {At(2012, 11, 5), 3, 0, "2013-02-05 00:00:00"},
        {At(2012, 1, 5), -2, 0, "2011-11-05 00:00:00"},
        // Never a 31 February.
        {At(2013, 1, 31), 1, 0, "2013-02-28 00:00:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(Emu::AddMonths(c.from, c.count, c.option)), c.expected) << Text(c.from) << " " << c.count;
}

// The result lies strictly after the start when the options name a moment: a minute log at exactly
// 10:07:00 goes on to 10:08:00. A count above 1 repeats the search, so the 5-minute type with
// count 3 goes from 10:07:30 over 10:10 and 10:15 to 10:20.
TEST(zemCustomCalcEmuData, NextLogTimeByPeriodType)
{
    struct Case
    {
        TD from;
        int type;
        // The meaning depends on the type: an hour for 15, a weekday for 16, and a day of the
        // month for 17. For 17, values from 29 count back from the month's end, so 31 in February
        // 2012 is the 27th.
        int option;
        int count;
        const char* expected;
    } cases[] = {
        {At(2012, 5, 1, 10, 7, 30), 1, 0, 1, "2012-05-01 10:07:31"},
        {At(2012, 5, 1, 10, 7, 0), 2, 0, 1, "2012-05-01 10:08:00"},
        {At(2012, 5, 1, 10, 7, 30), 4, 0, 1, "2012-05-01 10:10:00"},
        {At(2012, 5, 1, 10, 7, 30), 4, 0, 3, "2012-05-01 10:20:00"},
        {At(2012, 5, 1, 23, 50), 8, 0, 1, "2012-05-02 00:00:00"},
        {At(2012, 5, 1, 10, 7, 30), 9, 0, 1, "2012-05-01 11:00:00"},
        {At(2012, 5, 1, 17, 0), 13, 0, 1, "2012-05-02 00:00:00"},
        {At(2012, 5, 1, 7, 0), 15, 6, 1, "2012-05-02 06:00:00"},
        {At(2012, 5, 1, 5, 30), 15, 6, 1, "2012-05-01 06:00:00"},
        // 1 May 2012 was a Tuesday (3); the contract hour here is 0.
        {At(2012, 5, 1, 5, 30), 16, 3, 1, "2012-05-08 00:00:00"},
        {At(2012, 5, 1, 5, 30), 16, 1, 1, "2012-05-06 00:00:00"},
        {At(2012, 2, 15, 8), 17, 29, 1, "2012-02-29 00:00:00"},
        {At(2012, 2, 15, 8), 17, 31, 1, "2012-02-27 00:00:00"},
        {At(2012, 2, 15, 8), 17, 10, 1, "2012-03-10 00:00:00"},
        {At(2012, 2, 15, 8), 17, 10, 2, "2012-04-10 00:00:00"},
        {At(2012, 2, 15, 8), 18, 1, 1, "2012-04-01 00:00:00"},
        {At(2012, 4, 1, 8), 18, 1, 1, "2012-07-01 00:00:00"},
        {At(2012, 12, 15), 18, 1, 1, "2013-01-01 00:00:00"},
        {At(2012, 2, 15), 19, 29, 1, "2013-01-31 00:00:00"},
        {At(2013, 1, 5), 19, 29, 1, "2013-01-31 00:00:00"},
        // Options that name no moment, and unknown types, leave the time.
        {At(2012, 5, 1, 5, 30), 16, 0, 1, "2012-05-01 05:30:00"},
        {At(2012, 5, 1, 5, 30), 15, 25, 1, "2012-05-01 05:30:00"},
        {At(2012, 5, 1, 5, 30), 17, 0, 1, "2012-05-01 05:30:00"},
        {At(2012, 5, 1, 5, 30), 20, 0, 1, "2012-05-01 05:30:00"},
        {At(2012, 5, 1, 5, 30), 0, 0, 1, "2012-05-01 05:30:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(Emu::NextLogTime(c.from, c.type, c.option, c.count, 0)), c.expected)
            << Text(c.from) << " type " << c.type << " option " << c.option;

    // With a contract hour of 6.
    EXPECT_EQ(Text(Emu::NextLogTime(At(2012, 5, 1, 5, 30), 15, 24, 1, 6)), "2012-05-01 06:00:00");
    // Tuesday's moment is now 06:00, still ahead at 05:30, so the same day is returned. With
    // contract hour 0 in the table above, it had passed and the answer was a week later.
    EXPECT_EQ(Text(Emu::NextLogTime(At(2012, 5, 1, 5, 30), 16, 3, 1, 6)), "2012-05-01 06:00:00");
    EXPECT_EQ(Text(Emu::NextLogTime(At(2012, 2, 29, 5), 17, 29, 1, 6)), "2012-02-29 06:00:00");
    // Starting exactly on the moment must move on, or a log would record it twice. Option 29 then
    // finds March's own last day, the 31st, rather than repeating the 29th.
    EXPECT_EQ(Text(Emu::NextLogTime(At(2012, 2, 29, 6), 17, 29, 1, 6)), "2012-03-31 06:00:00");
}

TEST(zemCustomCalcEmuData, ContractHourFromTheUnitsTimeBlock)
{
    zemCalcTestUnit unit;
    zemCustomCalcTestMode testMode;
    testMode.SetUnit(unit.Get());
    Emu emu(&testMode);
    auto* time = dynamic_cast<zemDateTimeBlock*>(unit.Get()->GetSetupData()->FindBlock(zemMakeTag("TIME")));
    // The cast gives null if the block is absent or of another type, so the test must stop before
    // it is used.
    ASSERT_NE(time, nullptr);
    time->SetContractTime(7);
    // The hour is read back because a unit may not keep it; without this the checks below would
    // fail for a reason unrelated to the clock.
    if (time->GetContractTime() != 7)
        GTEST_SKIP() << "this unit's dictionary has no contract hour";
    EXPECT_EQ(emu.GetContractHour(), 7);
    // This overload takes no contract hour and gets it from the unit. Option 24 of the daily type
    // stands for that hour, here 7.
    EXPECT_EQ(Text(emu.NextLogTime(At(2012, 5, 1, 5, 30), 15, 24, 1)), "2012-05-01 07:00:00");
    EXPECT_EQ(Emu(nullptr).GetContractHour(), 0);
}

TEST(zemCustomCalcEmuData, StepAfterRunByOptions)
{
    Emu emu(nullptr);
    emu.SetTimeDate(At(2013, 1, 31, 10));
    emu.StepAfterRun();
    EXPECT_EQ(Text(emu.GetTimeDate()), "2013-01-31 10:00:00") << "stepping off: the clock stays";

    emu.SetTimeStepOptions(true, false, 1, Emu::STEP_MONTHS);
    emu.StepAfterRun();
    EXPECT_EQ(Text(emu.GetTimeDate()), "2013-02-28 10:00:00");
    emu.SetTimeDate(At(2013, 1, 31, 10));
    // The day cut short by February is not restored in March: 31 January goes to 28 February and
    // then 28 March. In the leap year below, the same step ends on 29 March.
    emu.SetTimeStepOptions(true, false, 2, Emu::STEP_MONTHS);
    emu.StepAfterRun();
    EXPECT_EQ(Text(emu.GetTimeDate()), "2013-03-28 10:00:00");
    emu.SetTimeDate(At(2012, 1, 31, 10));
    emu.StepAfterRun();
    EXPECT_EQ(Text(emu.GetTimeDate()), "2012-03-29 10:00:00");

    // Regression: 7 s went through 7/60 of a minute and came back as 6 s.
    emu.SetTimeDate(At(2013, 1, 31, 10));
    emu.SetTimeStepOptions(true, false, 7, Emu::STEP_SECONDS);
    emu.StepAfterRun();
    EXPECT_EQ(Text(emu.GetTimeDate()), "2013-01-31 10:00:07");

    emu.SetTimeStepOptions(true, true, 7, Emu::STEP_SECONDS);
    emu.StepAfterRun();
    EXPECT_EQ(Text(emu.GetTimeDate()), "2013-01-31 10:00:07") << "no run frequency: the clock stays";
    // With a run frequency the amount of 7 s is not used: type 6 moves the clock from 10:00:07 to
    // the next quarter hour, 10:15:00.
    emu.SetRunFrequencySource([] { return Emu::RunFrequency{true, 6, 0}; });
    emu.StepAfterRun();
    EXPECT_EQ(Text(emu.GetTimeDate()), "2013-01-31 10:15:00");

    bool first = false, second = false;
    int32_t amount = 0, unit = 0;
    // The flags read back are not copies of those set: true and true come back as true and false.
    // With the first flag off, both come back false, while the amount and the unit are still
    // returned as stored.
    emu.GetTimeStepOptions(first, second, amount, unit);
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    emu.SetTimeStepOptions(false, true, 3, 1);
    emu.GetTimeStepOptions(first, second, amount, unit);
    EXPECT_FALSE(first || second);
    EXPECT_EQ(amount, 3);
    EXPECT_EQ(unit, 1);
}

namespace
{
zemCustomCalcEmuLog MinuteLog(uint32_t type, uint32_t maxRecords)
{
    zemCustomCalcEmuLog log;
    log.logSetupName = "Minute Log";
    log.interval = type;
    log.maxRecords = maxRecords;
    zemCustomCalcEmuValueSettings steps;
    steps.isStatic = false;
    // Equal step bounds leave the random generator no choice, so the first column rises by exactly
    // 1 per record and its values can be predicted.
    steps.stepHigh = steps.stepLow = 1;
    log.columnSettings = {steps, zemCustomCalcEmuValueSettings()};
    log.columnValues = {100, 7};
    // Generation goes on from this time, so the first minute record is due at 10:01, not 10:00.
    Emu::ToBytes(At(2013, 1, 1, 10), log.lastRecordTime);
    return log;
}
} // namespace

TEST(zemCustomCalcEmuData, GenerateLogRecords_DueMomentsWithSteppedValues)
{
    zemCustomCalcTestMode testMode;
    Emu emu(&testMode);
    testMode.EmulatedLogs().push_back(MinuteLog(2, 100));
    testMode.EmulatedLogs().push_back(MinuteLog(0, 100)); // no period: left alone
    emu.SetTimeDate(At(2013, 1, 1, 10, 3, 30));
    EXPECT_EQ(emu.GenerateLogRecords(), 0u) << "generation off";

    emu.SetGenerateLogRecords(true);
    EXPECT_EQ(emu.GenerateLogRecords(), 3u);
    const zemCustomCalcEmuLog& log = testMode.EmulatedLogs()[0];
    ASSERT_EQ(log.records.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(Text(Emu::RecordTime(log.records[i])), Text(At(2013, 1, 1, 10, int(i) + 1)));
        EXPECT_EQ(log.records[i].recordNumber, i + 1);
        // The columns step before their values are stored, so the first record holds 101, not the
        // start value 100. The second column is static and stays at 7.
        EXPECT_EQ(log.records[i].values, (std::vector<double>{101.0 + double(i), 7.0}));
    }
    // The last moment is kept, not the clock's 10:03:30. The next call goes on from it, which is
    // why it finds nothing new.
    EXPECT_EQ(Text(Emu::FromBytes(log.lastRecordTime)), "2013-01-01 10:03:00");
    EXPECT_TRUE(testMode.EmulatedLogs()[1].records.empty());
    EXPECT_EQ(emu.GenerateLogRecords(), 0u) << "nothing new is due";
}

TEST(zemCustomCalcEmuData, GenerateLogRecords_TrimsToTheMaximumAsItGoes)
{
    zemCustomCalcTestMode testMode;
    Emu emu(&testMode);
    emu.SetGenerateLogRecords(true);
    testMode.EmulatedLogs().push_back(MinuteLog(2, 5));
    // Three days behind the clock: 4320 records made, the last 5 kept.
    emu.SetTimeDate(At(2013, 1, 4, 10));
    // The return value counts the records made, including those trimmed again: 3 days of 1440
    // minutes.
    EXPECT_EQ(emu.GenerateLogRecords(), 4320u);
    const zemCustomCalcEmuLog& log = testMode.EmulatedLogs()[0];
    ASSERT_EQ(log.records.size(), 5u);
    EXPECT_EQ(log.records.front().recordNumber, 4316u);
    EXPECT_EQ(log.records.back().recordNumber, 4320u);
    EXPECT_EQ(log.records.back().values[0], 100.0 + 4320.0) << "every record stepped the generators";
    EXPECT_EQ(Text(Emu::RecordTime(log.records.back())), "2013-01-04 10:00:00");
}

TEST(zemCustomCalcEmuData, GenerateLogRecords_AYearAheadWithMovingColumnsCostsWhatTheLogHolds)
{
    // Moving columns stepped once for every moment passed over: a 1-second
    // log with the clock a year on looped 31.6 million times per column.
    zemCustomCalcTestMode testMode;
    Emu emu(&testMode);
    emu.SetGenerateLogRecords(true);
    zemCustomCalcEmuLog log = MinuteLog(1, 100);
    auto moving = [](double low, double high) {
        zemCustomCalcEmuValueSettings s;
        s.isStatic = false;
        s.stepLow = low;
        s.stepHigh = high;
        // The same seed for all moving columns lets a single reference generator below check two
        // of them.
        s.generator.Seed(777);
        return s;
    };
    zemCustomCalcEmuValueSettings rolling = moving(1, 1), jumping = moving(0, 50), walking = moving(-1, 1);
    rolling.limitMode = zemCustomCalcEmuValueSettings::LIMIT_ROLL_OVER;
    rolling.upperLimit = 60;
    rolling.lowerLimit = 0;
    // In this mode the drawn number replaces the value instead of being added to it, so the column
    // stays within 0 to 50 however many moments pass.
    jumping.stepMode = zemCustomCalcEmuValueSettings::STEP_SET;
    // A counter, the seconds of a minute, a jump and a random walk.
    log.columnSettings = {moving(1, 1), rolling, jumping, walking, zemCustomCalcEmuValueSettings()};
    log.columnValues = {100, 0, 0, 0, 7};
    Emu::ToBytes(At(2013, 1, 1), log.lastRecordTime);
    testMode.EmulatedLogs().push_back(log);
    emu.SetTimeDate(At(2014, 1, 1, 0, 0, 30));
    const uint32_t moments = 365 * 86400;
    EXPECT_EQ(emu.GenerateLogRecords(), moments);

    const zemCustomCalcEmuLog& made = testMode.EmulatedLogs()[0];
    ASSERT_EQ(made.records.size(), 100u);
    // Work is bounded by what the log keeps, not by the time passed. The step limit below allows
    // 162 steps for each of the 5 columns, 810 against more than 31 million moments.
    EXPECT_LE(emu.GetWork().records, 100u + 60u) << "the records the log holds and the minute of the clock";
    EXPECT_LE(emu.GetWork().steps, 5 * (100u + 60u + 2u));
    CMinStdRand drawn;
    drawn.Seed(777);
    // Moves the reference generator on by one draw per moment, the state a column must reach even
    // though most of its records were never built.
    drawn.Discard(moments);
    for (const zemCustomCalcEmuLogRecord& r : made.records)
    {
        ASSERT_EQ(r.values.size(), 5u);
        EXPECT_EQ(r.values[0], 100.0 + r.recordNumber) << r.recordNumber;
        // The value climbs to 60 and rolls over to 1: record 60 shows 60, and record 61 shows (61
        // - 1) % 60 + 1 = 1. A wrong jump over the skipped moments would shift this phase.
        EXPECT_EQ(r.values[1], double((r.recordNumber - 1) % 60 + 1)) << r.recordNumber;
        EXPECT_GE(r.values[2], 0.0);
        EXPECT_LE(r.values[2], 50.0);
        EXPECT_EQ(r.values[4], 7.0);
    }
    EXPECT_EQ(made.records.back().recordNumber, moments);
    EXPECT_EQ(Text(Emu::RecordTime(made.records.back())), "2014-01-01 00:00:00");
    // Every moment drew its number: the generators stand where a record a
    // second leaves them, so the next records go on from there.
    EXPECT_EQ(made.columnSettings[2].generator.GetSeed(), drawn.GetSeed());
    EXPECT_EQ(made.columnSettings[3].generator.GetSeed(), drawn.GetSeed());
    EXPECT_NEAR(made.records.back().values[3], 0.0, 100.0) << "the walk moved by its mean, 0";
}

TEST(zemCustomCalcEmuData, GenerateLogRecords_PeriodWithoutMomentEnds)
{
    // Regression: a weekly log on weekday 0 searched for its day for ever.
    zemCustomCalcTestMode testMode;
    Emu emu(&testMode);
    emu.SetGenerateLogRecords(true);
    zemCustomCalcEmuLog log = MinuteLog(16, 5);
    // Weekdays start at 1, so 0 names no day and the next moment equals the start. Generation must
    // take a time that does not advance as the end.
    log.intervalOption = 0;
    testMode.EmulatedLogs().push_back(log);
    emu.SetTimeDate(At(2013, 6, 1));
    EXPECT_EQ(emu.GenerateLogRecords(), 0u);
    // Nor does the end of the calendar loop.
    testMode.EmulatedLogs()[0].interval = 1;
    Emu::ToBytes(At(2255, 12, 31, 23, 59, 58), testMode.EmulatedLogs()[0].lastRecordTime);
    emu.SetTimeDate(At(2255, 12, 31, 23, 59, 59));
    EXPECT_EQ(emu.GenerateLogRecords(), 1u);
    // The last record now stands on the calendar's final second. Adding a second is clamped to
    // that same time, so no later moment exists and the call returns.
    EXPECT_EQ(emu.GenerateLogRecords(), 0u);
}
