#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

#include <gtest/gtest.h>

#include "customcalc/testmode/zemCustomCalcEmuData.h"
#include "customcalc/testmode/zemCustomCalcLogBlocks.h"
#include "customcalc/testmode/zemCustomCalcTestMode.h"
#include "customcalc/zemCustomCalcSheet.h"
#include "zemCalcEmuTime.h"

namespace
{
using TimeDate = zemCustomCalcTimeDate;
constexpr double INVALID = zemCustomCalcCell::INVALID_VALUE;

// In March 2012.
TimeDate At(int day, int hour, int minute, int second = 0)
{
    return zemEmuTime(12, 3, day, hour, minute, second);
}

std::string Text(const TimeDate& td)
{
    return zemCustomCalcLogBlocks::FormatRecordTime(td).utf8_string();
}

class zemCustomCalcLogBlocksTest : public testing::Test
{
protected:
    zemCustomCalcLogBlocksTest()
    {
        zemCustomCalcEmuLog log;
        log.logSetupName = "Minute Log";
        log.interval = 2; // every minute
        testMode.EmulatedLogs().push_back(log);
        sheet.SetEmulationMode(true);
    }
    zemCustomCalcEmuLog& Log() { return testMode.EmulatedLogs()[0]; }
    // A record at a moment, its three values number x 10 + column.
    void AddRecord(const TimeDate& td)
    {
        zemCustomCalcEmuLogRecord record;
        record.recordNumber = ++counter;
        zemCustomCalcEmuData::SetRecordTime(record, td);
        record.values = {counter * 10.0, counter * 10.0 + 1, counter * 10.0 + 2};
        Log().records.push_back(record);
    }
    zemCustomCalcLogBlock& AddBlock(uint32_t mode, uint16_t records, uint32_t order = 0, bool identifier = false)
    {
        zemCustomCalcLogBlock block;
        block.name = "Minute Log";
        block.anchorRow = 1;
        block.anchorColumn = 1;
        block.retrievalMode = mode;
        block.recordCount = records;
        block.recordOrder = order;
        block.addIdentifierColumn = identifier ? 1 : 0;
        block.ids = {2, 0};
        block.rows = records + 1u;
        block.columns = 3u + (identifier ? 1 : 0);
        sheet.LogBlocks().push_back(block);
        return sheet.LogBlocks().back();
    }
    // The program's start value of the data cell at row r, value column c of block `index`.
    double Value(size_t index, int r, int c)
    {
        const zemCustomCalcLogBlock& block = sheet.LogBlocks()[index];
        zemCustomCalcCell cell;
        cell.kind = zemCustomCalcCell::KIND_LOG_DATA;
        cell.blockIndex = uint32_t(index);
        cell.row = uint16_t(block.anchorRow + r);
        cell.column = uint16_t(block.anchorColumn + c);
        return logBlocks.GetLogDataCellValue(cell);
    }
    // What the rows show, read from the ring start as readers do.
    static std::vector<std::string> Shown(const zemCustomCalcLogBlock& block)
    {
        std::vector<std::string> rows;
        const size_t n = block.retrieved.size();
        for (size_t i = 0; i < n; ++i)
        {
            const zemCustomCalcLogBlock::Row& row = block.retrieved[(i + size_t(block.ringStart)) % n];
            std::string line = row.Text().utf8_string();
            for (uint64_t v : row.values)
                line += " " + std::to_string(v);
            rows.push_back(line);
        }
        return rows;
    }

    zemCustomCalcSheet sheet;
    zemCustomCalcTestMode testMode{&sheet};
    zemCustomCalcEmuData emuData{&testMode};
    zemCustomCalcLogBlocks logBlocks{sheet, testMode, emuData};
    uint32_t counter = 0;
};
} // namespace

TEST_F(zemCustomCalcLogBlocksTest, LastRecords_FewerThanRowsLeavePlaceholdersAndOrderReadsFromTheEnd)
{
    for (int m = 0; m < 3; ++m)
        AddRecord(At(1, 10, m));
    zemCustomCalcLogBlock& block = AddBlock(zemCustomCalcLogBlocks::MODE_LAST, 5);
    logBlocks.RefreshLogBlock(block);
    EXPECT_EQ(0, block.emulatedLog);
    ASSERT_EQ(5u, block.retrieved.size());
    EXPECT_EQ(Text(At(1, 10, 0)), block.retrieved[0].Text().utf8_string());
    EXPECT_EQ("(01/03/12) 10:02.00", block.retrieved[2].Text().utf8_string());
    EXPECT_EQ("(--/--/--) --:--.--", block.retrieved[3].Text());
    EXPECT_EQ(2u, block.retrieved[4].values.size());
    // Value column 1 is the log's column 2, column 2 its column 0.
    EXPECT_EQ(12.0, Value(0, 1, 1));
    EXPECT_EQ(30.0, Value(0, 3, 2));
    EXPECT_EQ(INVALID, Value(0, 4, 1));
    EXPECT_EQ(INVALID, Value(0, 0, 1)) << "header row";
    EXPECT_EQ(INVALID, Value(0, 1, 0)) << "date/time column";
    EXPECT_EQ(INVALID, Value(0, 6, 1)) << "below the rows";

    block.recordOrder = 1;
    EXPECT_EQ(INVALID, Value(0, 1, 1)) << "the first row shows a placeholder";
    EXPECT_EQ(32.0, Value(0, 3, 1));

    zemCustomCalcLogBlock& three = AddBlock(zemCustomCalcLogBlocks::MODE_LAST, 3, 1);
    logBlocks.RefreshLogBlock(three);
    EXPECT_EQ(32.0, Value(1, 1, 1)) << "the newest record first";
    EXPECT_EQ(10.0, Value(1, 3, 2));
}

TEST_F(zemCustomCalcLogBlocksTest, Refill_RowsCarryThePackedTimeAndTextsOfAnyLength)
{
    zemCustomCalcLogBlock& block = AddBlock(zemCustomCalcLogBlocks::MODE_LAST, 2);
    // Rows are written over in place: a longer text, then a shorter one.
    const struct
    {
        uint8_t day;
        const char* text;
    } cases[] = {{21, "(21/03/12) 13:45.07"}, {255, "(255/03/12) 13:45.07"}, {9, "(09/03/12) 13:45.07"}};
    for (const auto& c : cases)
    {
        Log().records.clear();
        AddRecord(At(c.day, 13, 45, 7));
        logBlocks.FillLogBlock(block);
        ASSERT_EQ(2u, block.retrieved.size());
        // Packed: seconds, minutes, hours, spare, day, month, year - 2000, hundredths.
        const uint8_t packed[8] = {7, 45, 13, 0, c.day, 3, 12, 0};
        EXPECT_TRUE(std::equal(packed, packed + 8, block.retrieved[0].dateTime)) << c.text;
        EXPECT_EQ(c.text, block.retrieved[0].Text().utf8_string());
        EXPECT_EQ("(--/--/--) --:--.--", block.retrieved[1].Text());
    }
}

// Every row's text must be the printf pattern of its own record, or the
// placeholder for a row past the records, whatever the rows before it held:
// in a fill, refills over more or fewer records, and the rows an update adds
// over placeholders and around the ring. An all-zero record is a record.
TEST_F(zemCustomCalcLogBlocksTest, RowTexts_AreThePatternOfEachRecordAcrossDateChanges)
{
    const auto make = &zemEmuTime; // year, month, day, hour, minute, second
    const auto pattern = [](const TimeDate& td) {
        char text[64];
        std::snprintf(text, sizeof text, "(%02d/%02d/%02d) %02d:%02d.%02d", td.day, td.month, td.year, td.hours,
                      td.minutes, td.seconds);
        return std::string(text);
    };
    // Same date, then each date field alone changing, three-digit fields in
    // the date and the time, and back to a date seen before.
    const std::vector<TimeDate> first = {
        make(12, 3, 1, 23, 59, 58), make(12, 3, 1, 23, 59, 59), make(12, 3, 2, 0, 0, 0),   make(12, 4, 2, 0, 0, 1),
        make(13, 4, 2, 7, 5, 9),    make(13, 4, 255, 7, 5, 9),  make(13, 4, 2, 100, 5, 9), make(13, 200, 2, 7, 255, 9),
        make(12, 3, 1, 23, 59, 58), make(99, 12, 31, 9, 8, 7),
    };
    // A refill over the same rows: other lengths at other positions.
    const std::vector<TimeDate> second = {
        make(13, 4, 255, 1, 2, 3), make(1, 1, 1, 1, 1, 1),      make(1, 1, 1, 1, 1, 2),  make(0, 0, 0, 0, 0, 0),
        make(250, 3, 1, 10, 0, 0), make(250, 3, 1, 10, 0, 150), make(5, 6, 7, 8, 9, 10), make(5, 6, 7, 8, 9, 11),
        make(5, 6, 8, 8, 9, 11),   make(12, 3, 1, 23, 59, 58),
    };
    // Rows that held records become placeholders, and back.
    const std::vector<TimeDate> few = {make(0, 0, 0, 0, 0, 0), make(7, 7, 7, 7, 7, 7), make(7, 7, 8, 7, 7, 7)};
    const size_t rows = 12;
    zemCustomCalcLogBlock& block = AddBlock(zemCustomCalcLogBlocks::MODE_LAST, uint16_t(rows));
    for (const std::vector<TimeDate>* times : {&first, &few, &second})
    {
        Log().records.clear();
        for (const TimeDate& td : *times)
            AddRecord(td);
        logBlocks.FillLogBlock(block);
        ASSERT_EQ(rows, block.retrieved.size());
        for (size_t i = 0; i < times->size(); ++i)
        {
            EXPECT_EQ(pattern((*times)[i]), block.retrieved[i].Text().utf8_string()) << "row " << i;
            EXPECT_EQ(pattern((*times)[i]), Text((*times)[i])) << "row " << i;
        }
        for (size_t i = times->size(); i < rows; ++i)
            EXPECT_EQ(zemCustomCalcLogBlocks::PLACEHOLDER_TEXT, block.retrieved[i].Text()) << "row " << i;
    }
    // The rows an update writes, with date changes between them: two over
    // the placeholders, two around the ring.
    const std::vector<TimeDate> added = {make(12, 3, 9, 1, 2, 3), make(12, 3, 10, 1, 2, 3), make(0, 0, 0, 0, 0, 0),
                                         make(12, 3, 10, 1, 2, 4)};
    for (const TimeDate& td : added)
        AddRecord(td);
    logBlocks.RefreshLogBlock(block);
    const std::vector<std::string> shown = Shown(block);
    ASSERT_EQ(rows, shown.size());
    for (size_t i = 0; i < added.size(); ++i)
    {
        const std::string& line = shown[rows - added.size() + i];
        EXPECT_EQ(pattern(added[i]), line.substr(0, line.find(' ', 11))) << "added " << i;
    }
}

TEST_F(zemCustomCalcLogBlocksTest, IdentifierColumn_HoldsTheRecordNumber)
{
    for (int m = 0; m < 4; ++m)
        AddRecord(At(1, 10, m));
    zemCustomCalcLogBlock& block = AddBlock(zemCustomCalcLogBlocks::MODE_FIRST, 2, 0, true);
    logBlocks.RefreshLogBlock(block);
    EXPECT_EQ(1.0, Value(0, 1, 1));
    EXPECT_EQ(2.0, Value(0, 2, 1));
    EXPECT_EQ(22.0, Value(0, 2, 2));
    EXPECT_EQ(20.0, Value(0, 2, 3));
}

TEST_F(zemCustomCalcLogBlocksTest, NoEmulatedLog_ShowsNothingAndReadsInvalid)
{
    AddRecord(At(1, 10, 0));
    zemCustomCalcLogBlock& block = AddBlock(zemCustomCalcLogBlocks::MODE_LAST, 2);
    block.name = "minute log"; // names are case-sensitive
    logBlocks.RefreshLogBlock(block);
    EXPECT_EQ(0xFFFF, block.emulatedLog);
    EXPECT_TRUE(block.retrieved.empty());
    EXPECT_EQ(INVALID, Value(0, 1, 1));
    zemCustomCalcCell text;
    EXPECT_EQ(INVALID, logBlocks.GetLogDataCellValue(text));
    zemCustomCalcCell stray;
    stray.kind = zemCustomCalcCell::KIND_LOG_DATA;
    stray.blockIndex = 7; // no such block
    EXPECT_EQ(INVALID, logBlocks.GetLogDataCellValue(stray));
}

TEST_F(zemCustomCalcLogBlocksTest, PeriodStart_HoursDaysWeeksAndMonths)
{
    auto in = [](int month, int day, int hour) {
        TimeDate td = At(day, hour, 0);
        td.month = uint8_t(month);
        return td;
    };
    const struct
    {
        uint32_t mode;
        uint8_t option1;
        TimeDate now, start;
    } cases[] = {
        {zemCustomCalcLogBlocks::MODE_HOURS, 0, At(5, 10, 0, 0), At(5, 9, 0)},
        {zemCustomCalcLogBlocks::MODE_HOURS, 0, At(5, 10, 0, 30), At(5, 9, 0)},
        {zemCustomCalcLogBlocks::MODE_HOURS, 0, At(5, 10, 1, 0), At(5, 10, 0)},
        {zemCustomCalcLogBlocks::MODE_DAYS, 7, At(5, 5, 30), At(4, 6, 0)},
        {zemCustomCalcLogBlocks::MODE_DAYS, 7, At(5, 6, 30), At(5, 6, 0)},
        // Weeks and months at the contract hour (0 without a 'TIME' block).
        {zemCustomCalcLogBlocks::MODE_WEEKS, 0, in(3, 1, 10), in(2, 26, 0)}, // Thursday back to Sunday
        {zemCustomCalcLogBlocks::MODE_WEEKS, 4, in(3, 1, 10), in(3, 1, 0)},  // that Thursday itself
        {zemCustomCalcLogBlocks::MODE_MONTHS, 14, in(3, 20, 10), in(3, 15, 0)},
        {zemCustomCalcLogBlocks::MODE_MONTHS, 14, in(3, 10, 10), in(2, 15, 0)},
    };
    for (const auto& c : cases)
    {
        zemCustomCalcLogBlock block;
        block.retrievalMode = c.mode;
        block.periodOption1 = c.option1;
        emuData.SetTimeDate(c.now);
        const TimeDate start = logBlocks.GetBlockPeriodStart(block);
        EXPECT_TRUE(zemSameEmuTime(c.start, start)) << c.mode << ": " << Text(c.now) << " gave " << Text(start);
    }
    zemCustomCalcLogBlock back;
    back.retrievalMode = zemCustomCalcLogBlocks::MODE_DAYS;
    back.periodOption1 = 1; // hour 0
    back.periodsBack = 2;
    emuData.SetTimeDate(At(5, 5, 30));
    EXPECT_TRUE(zemSameEmuTime(At(3, 0, 0), logBlocks.GetBlockPeriodStart(back)));
}

TEST_F(zemCustomCalcLogBlocksTest, PeriodMode_AMissingMomentShowsAPlaceholder)
{
    // Hours mode at 10:30: the period starts at 10:00, moved on one moment.
    for (int m : {1, 2, 4, 5, 6})
        AddRecord(At(1, 10, m));
    emuData.SetTimeDate(At(1, 10, 30));
    zemCustomCalcLogBlock& block = AddBlock(zemCustomCalcLogBlocks::MODE_HOURS, 5);
    logBlocks.RefreshLogBlock(block);
    ASSERT_EQ(5u, block.retrieved.size());
    const std::vector<std::string> texts = {Text(At(1, 10, 1)), Text(At(1, 10, 2)), "(--/--/--) --:--.--",
                                            Text(At(1, 10, 4)), Text(At(1, 10, 5))};
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(texts[i], block.retrieved[i].Text().utf8_string()) << i;
    EXPECT_EQ(INVALID, Value(0, 3, 1));
    EXPECT_EQ(32.0, Value(0, 4, 1)) << "10:04 is the third record";
}

TEST_F(zemCustomCalcLogBlocksTest, Update_AfterRandomAdditionsAndTrims_EqualsAFreshFill)
{
    std::mt19937 random(20261216);
    struct Config
    {
        uint32_t mode;
        uint16_t records;
        uint32_t order;
    };
    const Config configs[] = {{0, 5, 0}, {0, 5, 1}, {1, 4, 0}, {0, 1, 0}, {2, 6, 0}, {3, 3, 1}};
    for (const Config& config : configs)
    {
        SCOPED_TRACE(testing::Message() << "mode " << config.mode << " N " << config.records);
        Log().records.clear();
        sheet.LogBlocks().clear();
        AddBlock(config.mode, config.records, config.order);
        AddBlock(config.mode, config.records, config.order);
        TimeDate clock = At(1, 9, 0);
        for (int step = 0; step < 300; ++step)
        {
            const int added = int(random() % 4);
            for (int i = 0; i < added; ++i)
            {
                clock = zemCustomCalcEmuData::AddMinutes(clock, 1);
                AddRecord(clock);
            }
            // Now and then the log drops records from its front, or gets an
            // event record at a moment it already has.
            if (random() % 5 == 0 && !Log().records.empty())
                Log().records.erase(Log().records.begin(),
                                    Log().records.begin() + long(random() % (Log().records.size() + 1)));
            if (random() % 17 == 0)
                AddRecord(clock);
            emuData.SetTimeDate(zemCustomCalcEmuData::AddSeconds(clock, int(random() % 90)));

            zemCustomCalcLogBlock& kept = sheet.LogBlocks()[0];
            zemCustomCalcLogBlock& fresh = sheet.LogBlocks()[1];
            logBlocks.RefreshLogBlock(kept);
            fresh.retrieved.clear();
            logBlocks.FillLogBlock(fresh);
            ASSERT_EQ(Shown(fresh), Shown(kept)) << "step " << step;
            for (int r = 1; r <= config.records; ++r)
                ASSERT_EQ(Value(1, r, 1), Value(0, r, 1)) << "step " << step << " row " << r;
        }
    }
}

TEST_F(zemCustomCalcLogBlocksTest, RefreshAll_SkipsDeletedBlocksAndRunsBeforeEachProgram)
{
    AddRecord(At(1, 10, 0));
    AddBlock(zemCustomCalcLogBlocks::MODE_LAST, 2);
    AddBlock(zemCustomCalcLogBlocks::MODE_LAST, 2).deleted = 1;
    logBlocks.Install(nullptr);
    testMode.BuildScript(nullptr, true);
    EXPECT_EQ(2u, sheet.LogBlocks()[0].retrieved.size());
    EXPECT_TRUE(sheet.LogBlocks()[1].retrieved.empty());
}

TEST(zemCustomCalcLogBlocksText, FormatRecordTime_MatchesTheUnitsPattern)
{
    const struct
    {
        uint8_t day, month, year, hour, minute, second;
        const char* text;
    } cases[] = {
        {3, 2, 12, 14, 5, 9, "(03/02/12) 14:05.09"},
        {31, 12, 99, 23, 59, 59, "(31/12/99) 23:59.59"},
        {1, 1, 0, 0, 0, 0, "(01/01/00) 00:00.00"},
        {255, 255, 255, 255, 255, 255, "(255/255/255) 255:255.255"}, // as "%02d" prints bytes out of range
    };
    for (const auto& c : cases)
    {
        const zemCustomCalcTimeDate td = zemEmuTime(c.year, c.month, c.day, c.hour, c.minute, c.second);
        EXPECT_EQ(c.text, zemCustomCalcLogBlocks::FormatRecordTime(td).utf8_string());
        EXPECT_EQ(
            wxString::Format("(%02d/%02d/%02d) %02d:%02d.%02d", c.day, c.month, c.year, c.hour, c.minute, c.second),
            zemCustomCalcLogBlocks::FormatRecordTime(td));
    }
}

namespace
{
// Records of a log as triggered log events leave them: stamped at the
// emulated clock's time, on or off the log's logging moments.
class zemCustomCalcLogPeriodsTest : public zemCustomCalcLogBlocksTest
{
protected:
    zemCustomCalcLogPeriodsTest()
    {
        zemCustomCalcEmuLog five;
        five.logSetupName = "Five Minute Log";
        five.interval = 4; // every 5 minutes
        testMode.EmulatedLogs().push_back(five);
    }
    zemCustomCalcEmuLog& Five() { return testMode.EmulatedLogs()[1]; }
    // A record at a time whose one value is `value`.
    static void Put(zemCustomCalcEmuLog& log, const TimeDate& td, double value)
    {
        zemCustomCalcEmuLogRecord record;
        record.recordNumber = uint32_t(log.records.size());
        zemCustomCalcEmuData::SetRecordTime(record, td);
        record.values = {value};
        log.records.push_back(record);
    }
    zemCustomCalcLogBlock& PeriodBlock(const wxString& log, uint32_t mode, uint16_t records)
    {
        zemCustomCalcLogBlock& block = AddBlock(mode, records);
        block.name = log;
        block.ids = {0};
        block.columns = 2;
        return block;
    }
    // Each row as "hh:mm=value" or "-" for a placeholder, from the ring start.
    static std::vector<std::string> Rows(const zemCustomCalcLogBlock& block)
    {
        std::vector<std::string> rows;
        const size_t n = block.retrieved.size();
        for (size_t i = 0; i < n; ++i)
        {
            const zemCustomCalcLogBlock::Row& row = block.retrieved[(i + size_t(block.ringStart)) % n];
            if (row.placeholder)
            {
                rows.push_back("-");
                continue;
            }
            double value = 0;
            std::memcpy(&value, &row.values.at(0), sizeof value);
            char text[32];
            std::snprintf(text, sizeof text, "%02d:%02d=%g", row.dateTime[2], row.dateTime[1], value);
            rows.push_back(text);
        }
        return rows;
    }

    // The rows of a period block by the rule read plainly: the records from
    // the first at or after S (whole minutes), at least N and more while the
    // N-th lies before E; then one row per logging moment from S. A record
    // at the expected moment fills the next row and the moment moves on; one
    // before it (not before S) fills the row of the moment it lies on, and
    // none when it lies between two; one after it makes the next row a
    // placeholder, the moment moves on and the record is compared again.
    std::vector<std::string> Expected(const zemCustomCalcEmuLog& log, const zemCustomCalcLogBlock& block)
    {
        TimeDate start = logBlocks.GetBlockPeriodStart(block);
        auto next = [&](const TimeDate& td, int count) {
            return zemCustomCalcEmuData::NextLogTime(td, int(log.interval), log.intervalOption, count, 0);
        };
        if (block.retrievalMode == zemCustomCalcLogBlocks::MODE_HOURS)
            start = next(start, 1);
        const size_t n = block.recordCount;
        const TimeDate end = next(start, int(n));
        auto minutes = [](const TimeDate& td) { return zemCustomCalcEmuData::SecondsSince2000(td) / 60; };
        auto at = [](const zemCustomCalcEmuLogRecord& r) { return zemCustomCalcEmuData::RecordTime(r); };
        auto periods = [&](const TimeDate& from, const TimeDate& to) {
            size_t count = 0;
            for (TimeDate t = from;
                 zemCustomCalcEmuData::SecondsSince2000(t) < zemCustomCalcEmuData::SecondsSince2000(to); t = next(t, 1))
                ++count;
            return count;
        };
        size_t first = 0;
        while (first < log.records.size() && minutes(at(log.records[first])) < minutes(start))
            ++first;
        if (first == log.records.size() || minutes(at(log.records[first])) >= minutes(end))
            return {};
        const size_t left = log.records.size() - first;
        size_t count = std::min(n, left);
        if (count == n && n > 0 && minutes(at(log.records[first + n - 1])) < minutes(end))
            count += periods(at(log.records[first + n - 1]), end);
        count = std::min(count, left);

        std::vector<std::string> rows(n, "-");
        auto show = [&](const zemCustomCalcEmuLogRecord& r) {
            const TimeDate td = at(r);
            char text[32];
            std::snprintf(text, sizeof text, "%02d:%02d=%g", td.hours, td.minutes, r.values.at(0));
            return std::string(text);
        };
        TimeDate expected = start;
        size_t row = 0, i = 0;
        while (row < n && i < count)
        {
            const zemCustomCalcEmuLogRecord& r = log.records[first + i];
            if (minutes(at(r)) == minutes(expected))
            {
                rows[row++] = show(r);
                expected = next(expected, 1);
                ++i;
            }
            else if (minutes(at(r)) < minutes(expected))
            {
                // Only a record on a moment stands for it.
                for (size_t place = 0; place < n && minutes(at(r)) >= minutes(start); ++place)
                    if (minutes(next(start, int(place))) == minutes(at(r)))
                        rows[place] = show(r);
                ++i;
            }
            else
            {
                rows[row++] = "-";
                expected = next(expected, 1);
            }
        }
        return rows;
    }
};
} // namespace

// A 5-minute log with records at 09:05, 09:07 and 09:16, the hour's block at
// 09:30 (rows 09:05 to 09:30): each row is a logging moment and shows only a
// record on it; the moments 09:10 and 09:20, for which the log holds no
// record, are placeholders whose cells read 1e38. Regression: the 09:07
// record stayed in the 09:10 row and read 7 when it was the last record, and
// the 09:16 record stood in the 09:20 row.
TEST_F(zemCustomCalcLogPeriodsTest, PeriodRows_ARecordOffAMomentLeavesNoRowToTheNextMoment)
{
    const std::string none = "-";
    const struct
    {
        const char* what;
        std::vector<std::pair<TimeDate, double>> records;
        std::vector<std::string> rows;
    } cases[] = {
        {"off a moment, then past the next",
         {{At(1, 9, 5), 5}, {At(1, 9, 7), 7}, {At(1, 9, 16), 16}},
         {"09:05=5", none, none, none, none, none}},
        {"off a moment, then off the next one",
         {{At(1, 9, 5), 5}, {At(1, 9, 7), 7}, {At(1, 9, 12), 12}},
         {"09:05=5", none, none, none, none, none}},
        // The neighbours the walk also decides, unchanged.
        {"on the moments only",
         {{At(1, 9, 5), 5}, {At(1, 9, 10), 10}, {At(1, 9, 20), 20}},
         {"09:05=5", "09:10=10", none, "09:20=20", none, none}},
        {"off a moment, then on the next",
         {{At(1, 9, 5), 5}, {At(1, 9, 7), 7}, {At(1, 9, 10), 10}},
         {"09:05=5", "09:10=10", none, none, none, none}},
        {"off a moment, last", {{At(1, 9, 5), 5}, {At(1, 9, 7), 7}}, {"09:05=5", none, none, none, none, none}},
        {"two at one moment",
         {{At(1, 9, 5), 5}, {At(1, 9, 5), 50}, {At(1, 9, 15), 15}},
         {"09:05=50", none, "09:15=15", none, none, none}},
        {"the first off a moment", {{At(1, 9, 6), 6}, {At(1, 9, 15), 15}}, {none, none, "09:15=15", none, none, none}},
        {"before the period", {{At(1, 9, 2), 2}, {At(1, 9, 10), 10}}, {none, "09:10=10", none, none, none, none}},
    };
    emuData.SetTimeDate(At(1, 9, 30));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Five().records.clear();
        sheet.LogBlocks().clear();
        for (const auto& r : c.records)
            Put(Five(), r.first, r.second);
        zemCustomCalcLogBlock& block = PeriodBlock("Five Minute Log", zemCustomCalcLogBlocks::MODE_HOURS, 6);
        logBlocks.RefreshLogBlock(block);
        EXPECT_EQ(c.rows, Rows(block));
        EXPECT_EQ(c.rows, Expected(Five(), block));
        for (int r = 1; r <= 6; ++r)
            EXPECT_EQ(c.rows[size_t(r - 1)] == none, Value(0, r, 1) == INVALID) << "row " << r;
    }
    // The sheet: the 09:10 row's cell.
    Five().records.clear();
    sheet.LogBlocks().clear();
    for (const auto& r : cases[0].records)
        Put(Five(), r.first, r.second);
    logBlocks.RefreshLogBlock(PeriodBlock("Five Minute Log", zemCustomCalcLogBlocks::MODE_HOURS, 6));
    EXPECT_EQ(INVALID, Value(0, 2, 1));
    EXPECT_EQ(INVALID, Value(0, 4, 1));
}

// Logs of several periods with records on and off their moments, as runs add
// them, each block filled and then refilled after more records came: every
// fill gives what the rule gives.
TEST_F(zemCustomCalcLogPeriodsTest, PeriodRows_OfSeveralLogsAndTheirRefillsFollowTheRule)
{
    std::mt19937 random(20261126);
    struct Config
    {
        uint32_t interval;
        uint32_t mode;
        uint16_t records;
        int step; // minutes between runs of the clock
    };
    const Config configs[] = {{4, zemCustomCalcLogBlocks::MODE_HOURS, 12, 1},
                              {2, zemCustomCalcLogBlocks::MODE_HOURS, 8, 1},
                              {6, zemCustomCalcLogBlocks::MODE_DAYS, 10, 3},
                              {9, zemCustomCalcLogBlocks::MODE_DAYS, 24, 7}};
    for (const Config& config : configs)
    {
        SCOPED_TRACE(testing::Message() << "interval " << config.interval << " mode " << config.mode);
        Log().records.clear();
        Five().records.clear();
        Five().interval = config.interval;
        sheet.LogBlocks().clear();
        PeriodBlock("Five Minute Log", config.mode, config.records);
        PeriodBlock("Minute Log", zemCustomCalcLogBlocks::MODE_HOURS, 6);
        TimeDate clock = At(1, 6, 0);
        for (int run = 0; run < 400; ++run)
        {
            clock = zemCustomCalcEmuData::AddMinutes(clock, config.step);
            emuData.SetTimeDate(clock);
            // A logging moment's record, now and then missing; an event's
            // record at the clock's time, now and then.
            const TimeDate moment = zemCustomCalcEmuData::NextLogTime(zemCustomCalcEmuData::AddSeconds(clock, -1),
                                                                      int(Five().interval), 0, 1, 0);
            if (zemCustomCalcEmuData::SecondsSince2000(moment) == zemCustomCalcEmuData::SecondsSince2000(clock) &&
                random() % 4 != 0)
                Put(Five(), clock, run);
            if (random() % 3 == 0)
                Put(Five(), zemCustomCalcEmuData::AddSeconds(clock, int(random() % 50)), 1000 + run);
            if (random() % 2 == 0)
                Put(Log(), clock, 2000 + run);
            for (size_t b = 0; b < 2; ++b)
            {
                zemCustomCalcLogBlock& block = sheet.LogBlocks()[b];
                logBlocks.RefreshLogBlock(block);
                const std::vector<std::string> expected = Expected(b == 0 ? Five() : Log(), block);
                ASSERT_EQ(expected, Rows(block)) << "block " << b << " run " << run;
            }
        }
    }
}
