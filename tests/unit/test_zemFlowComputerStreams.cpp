/*
 * Checks how a flow computer interprets packed values: stream types from a 64-bit code, dates and
 * times from two 32-bit words, and id values from big-endian bytes. The stream tests follow one
 * code through the machine type, the stream count and the id filter masks. The date tests vary the
 * test clock, which supplies the century, and the TZ variable, which supplies the local zone, and
 * compare with UTC values worked out separately. All fixture tests share one unit, so each sets
 * the state it depends on.
 */
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ids/zemIdValue.h"
#include "unit/zemFlowComputer.h"
#include "zemTestSupport.h"

namespace
{
// Bits of the id filter masks. For the whole unit, bit 60 goes into the include mask when there
// are two or more streams and into the exclude mask when there are fewer. Bit 53 is included when
// the stream at index 0 has type 1.
constexpr uint64_t BIT60 = uint64_t(1) << 60;
constexpr uint64_t BIT53 = uint64_t(1) << 53;
// Bits already in the masks, which the unit must never clear.
constexpr uint64_t INCLUDE_BEFORE = 0x1;
constexpr uint64_t EXCLUDE_BEFORE = 0x2;

// One unit for the whole suite: building the dictionary is slow.
class FlowComputerStreamsTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { s_unit = new zemFlowComputer(); }
    static void TearDownTestSuite()
    {
        // Given back through Release, and cleared so that no pointer to the old unit remains.
        s_unit->Release();
        s_unit = nullptr;
    }
    // A stand-alone id of one type code (1-byte types draw a size warning).
    static std::unique_ptr<zemIdType> IdOfType(uint16_t type)
    {
        // The braces give the fields that are not set below a defined starting value.
        zemIdDefinition row{};
        row.type = type;
        row.uniqueName = u"id_probe";
        row.elementCount = 1;
        row.elementSize = zemFCIdManager::SizeOfType(type);
        std::unique_ptr<zemIdType> id(new zemIdType());
        // Has to live through InitIdType, so that the size warning goes to this recorder.
        zemMessageRecorder quiet;
        s_unit->GetIdManager()->InitIdType(*id, row);
        return id;
    }
    static zemFlowComputer* s_unit;
};
zemFlowComputer* FlowComputerStreamsTest::s_unit = nullptr;
} // namespace

TEST_F(FlowComputerStreamsTest, StreamCode_CountTypesNameAndMasks)
{
    // Each byte of the code is one stream, index 0 in the lowest byte of low and index 4 in the
    // lowest byte of high. The low six bits are the type, and a type other than 0 counts as a
    // stream: 0xC1 & 0x3F = 1 is a stream of type 1, while 0x80 & 0x3F = 0 is none. The name
    // follows index 0 alone, so low 0 with high 1 counts one stream and still reads
    // "Unconfigured!".
    struct Case
    {
        uint32_t low, high;
        int count;
        uint8_t firstType;
        const char* name;
        uint64_t include, exclude; // bits added
    } cases[] = {
        {0x0101, 0, 2, 1, "1 Stream Gas Ultrasonic", BIT60 | BIT53, 0},
        {0x01, 0, 1, 1, "1 Stream Gas Ultrasonic", BIT53, BIT60},
        {0x00, 0, 0, 0, "Unconfigured!", 0, BIT60},
        {0x0100, 0, 1, 0, "Unconfigured!", 0, BIT60}, // only index 0 is looked at for bit 53
        {0xC1, 0, 1, 1, "1 Stream Gas Ultrasonic", BIT53, BIT60},
        {0x05, 0, 1, 5, "1 Stream Unknown", 0, BIT60},
        {0x3F3F3F3F, 0x3F3F3F3F, 8, 0x3F, "1 Stream Unknown", BIT60, 0},
        {0x00010001, 0x01000001, 4, 1, "1 Stream Gas Ultrasonic", BIT60 | BIT53, 0},
        {0x00, 0x01, 1, 0, "Unconfigured!", 0, BIT60},
        {0x80, 0, 0, 0, "Unconfigured!", 0, BIT60}, // top bits alone are no stream
    };
    for (const Case& c : cases)
    {
        // Widened first, because shifting a 32-bit value by 32 is undefined. High 0x01000001 with
        // low 0x00010001 gives 0x0100000100010001: four streams, at indices 0, 2, 4 and 7.
        const uint64_t code = uint64_t(c.high) << 32 | c.low;
        zemMachineType* type = s_unit->SetStreamConfiguration(c.low, c.high);
        ASSERT_EQ(type, s_unit->GetMachineType());
        // The machine type keeps the whole code, top bits included; they are masked off only when
        // a stream type is asked for.
        EXPECT_EQ(code, type->GetCode()) << std::hex << code;
        EXPECT_EQ(c.name, type->GetName()) << std::hex << code;
        EXPECT_EQ(c.count, s_unit->GetStreamCount()) << std::hex << code;
        EXPECT_EQ(c.firstType, s_unit->GetStreamType(0)) << std::hex << code;
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(uint8_t(code >> (8 * i)) & 0x3F, s_unit->GetStreamType(i)) << std::hex << code << " " << i;
        // Indices outside 0 to 7 answer 0, the same as an empty stream.
        EXPECT_EQ(0, s_unit->GetStreamType(8));
        EXPECT_EQ(0, s_unit->GetStreamType(-1));

        uint64_t include = INCLUDE_BEFORE, exclude = EXCLUDE_BEFORE;
        s_unit->GetIdFilterMasks(&include, &exclude);
        EXPECT_EQ(INCLUDE_BEFORE | c.include, include) << std::hex << code;
        EXPECT_EQ(EXCLUDE_BEFORE | c.exclude, exclude) << std::hex << code;
        s_unit->GetIdFilterMasks(nullptr, nullptr); // either mask may be left out
        // Starting from 0, the mask must end up holding exactly the added bits.
        include = 0;
        s_unit->GetIdFilterMasks(&include, nullptr);
        EXPECT_EQ(c.include, include);
    }
}

TEST_F(FlowComputerStreamsTest, StreamMasks_OfOneStream)
{
    // By index the types are 0, 2, 0xC1 & 0x3F = 1, then 0 up to index 6, and 1 at index 7. Only
    // streams 2 and 7 have type 1 and gain bit 53; index 8 is out of range and adds nothing.
    s_unit->SetStreamConfiguration(0x00C10200, 0x01000000);
    struct Case
    {
        int stream;
        uint64_t include;
    } cases[] = {{0, 0}, {1, 0}, {2, BIT53}, {3, 0}, {7, BIT53}, {8, 0}};
    for (const Case& c : cases)
    {
        uint64_t include = INCLUDE_BEFORE, exclude = EXCLUDE_BEFORE;
        s_unit->GetStreamIdFilterMasks(c.stream, &include, &exclude);
        EXPECT_EQ(INCLUDE_BEFORE | c.include, include) << c.stream;
        // A single stream leaves the exclude mask as it was, and bit 60 plays no part although
        // this code holds three streams.
        EXPECT_EQ(EXCLUDE_BEFORE, exclude) << c.stream;
        s_unit->GetStreamIdFilterMasks(c.stream, nullptr, nullptr);
    }
}

TEST_F(FlowComputerStreamsTest, StreamTypeNames)
{
    EXPECT_EQ("None", zemFlowComputer::GetStreamTypeName(0));
    EXPECT_EQ("Gas Ultrasonic", zemFlowComputer::GetStreamTypeName(1));
    // The type is taken here without masking: 64 & 0x3F would be 0 and read "None", but 64 has to
    // read "Unknown".
    for (uint8_t type : {2, 5, 63, 64, 255})
        EXPECT_EQ("Unknown", zemFlowComputer::GetStreamTypeName(type)) << int(type);
    // Seven gas streams behind an empty first one still read as unconfigured, because the name is
    // taken from index 0.
    const uint8_t later[8] = {0, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ("Unconfigured!", zemFlowComputer::MakeMachineTypeName(later));
    EXPECT_EQ(60, s_unit->GetMaxLogCount());
}

TEST_F(FlowComputerStreamsTest, MachineTypeFromSetup_TakesTheStreamTypeId)
{
    zemIdType* id = s_unit->GetIdManager()->FindByName("id_spv_stream_type", true);
    // Makes sure the name is known before a value is written to the id.
    ASSERT_NE(s_unit->GetIdManager()->GetNoneId(), id);
    for (uint8_t value : {uint8_t(1), uint8_t(0xC1), uint8_t(0)})
    {
        id->GetValue()->SetUChar(value);
        s_unit->SetMachineTypeFromSetup();
        ASSERT_NE(nullptr, s_unit->GetMachineType());
        // The code keeps the whole byte, so 0xC1 stays 0xC1, while the name is chosen from 0xC1 &
        // 0x3F = 1.
        EXPECT_EQ(value, s_unit->GetMachineType()->GetCode());
        EXPECT_EQ(value & 0x3F ? "1 Stream Gas Ultrasonic" : "Unconfigured!", s_unit->GetMachineType()->GetName());
    }
}

TEST_F(FlowComputerStreamsTest, DecodeDateTime_CenturyFromTheClock)
{
    zemTestClock clock; // the years 2000-2099
    // The time word holds hour, minute and second in its lower three bytes: 0x000C1E2D is 12, 30,
    // 45. The date word holds hundredths, two-digit year, month and day: 0x32180C0F is 50, 24, 12,
    // 15, thus 15 December 2024 and 500 ms.
    struct Case
    {
        uint32_t time, date;
        bool valid;
        // The defaults let the invalid rows end after the flag; the loop moves on before these
        // fields are compared.
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
    } cases[] = {
        {0x000C1E2D, 0x32180C0F, true, 2024, 12, 15, 12, 30, 45, 500},
        {0x000C1E2D, 0xFF180C0F, false},
        {0xFF000000, 0x00000101, true, 2000, 1, 1, 0, 0, 0, 0}, // the unused time byte
        {0x00173B3B, 0x63630C1F, true, 2099, 12, 31, 23, 59, 59, 990},
        {0x00000000, 0x00180C00, false},                         // day 0
        {0x00000000, 0x0018000F, false},                         // month 0
        {0x00000000, 0x00180D0F, false},                         // month 13
        {0x00000000, 0x0018021E, false},                         // 30 February
        {0x00180000, 0x00180C0F, false},                         // hour 24
        {0x00003C00, 0x00180C0F, false},                         // minute 60
        {0x00000000, 0x64180C0F, false},                         // 100 hundredths
        {0x00000000, 0x0018021D, true, 2024, 2, 29, 0, 0, 0, 0}, // a leap day
    };
    for (const Case& c : cases)
    {
        const wxDateTime when = s_unit->DecodeDateTime(c.time, c.date);
        ASSERT_EQ(c.valid, when.IsValid()) << std::hex << c.time << " " << c.date;
        // An invalid wxDateTime has no parts to read, and its getters assert.
        if (!c.valid)
            continue;
        EXPECT_EQ(c.year, when.GetYear());
        // wxDateTime counts months from 0, the table from 1.
        EXPECT_EQ(c.month - 1, int(when.GetMonth()));
        EXPECT_EQ(c.day, when.GetDay());
        EXPECT_EQ(c.hour, when.GetHour());
        EXPECT_EQ(c.minute, when.GetMinute());
        EXPECT_EQ(c.second, when.GetSecond());
        EXPECT_EQ(c.ms, when.GetMillisecond());
    }

    // The century is the clock's at the moment of decoding.
    const wxDateTime now = clock.Now();
    // Advance takes milliseconds, so it gets the distance to 1 January 2101. The year byte 0x18 is
    // 24, which now decodes as 2100 + 24 = 2124.
    clock.Advance((wxDateTime(1, wxDateTime::Jan, 2101) - now).GetMilliseconds().GetValue());
    EXPECT_EQ(2124, s_unit->DecodeDateTime(0x000C1E2D, 0x32180C0F).GetYear());
}

namespace
{
// A time zone with daylight saving for the length of a test.
class ZoneForTest
{
public:
    explicit ZoneForTest(const char* zone)
    {
        // The old value is copied before setenv, which may invalidate the pointer getenv returned.
        // m_had keeps an unset TZ apart from an empty one, so the destructor can restore either.
        const char* old = std::getenv("TZ");
        m_had = old != nullptr;
        if (old)
            m_old = old;
        setenv("TZ", zone, 1);
        // Makes the C library read TZ again.
        tzset();
    }
    // Puts back what the constructor found, so zones can be nested: the end of an inner one brings
    // back the outer one.
    ~ZoneForTest()
    {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_had = false;
    std::string m_old;
};

// Milliseconds since 1970 of a UTC time, computed without the local zone.
int64_t UtcMs(int year, int month, int day, int hour, int minute, int second, int ms)
{
    // timegm reads these fields as UTC, where mktime would use the very zone under test. tm_year
    // counts from 1900 and tm_mon from 0.
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // Widened before the multiplication, and the milliseconds are added last because tm has no
    // field for them.
    return int64_t(timegm(&t)) * 1000 + ms;
}

uint32_t TimeWord(int hour, int minute, int second)
{
    // 12:30:45 becomes 0x000C1E2D; the top byte stays 0.
    return uint32_t(hour) << 16 | uint32_t(minute) << 8 | uint32_t(second);
}

uint32_t DateWord(int yy, int month, int day, int hundredths)
{
    // The year is its last two digits: 24, 12, 15 and 50 hundredths become 0x32180C0F.
    return uint32_t(hundredths) << 24 | uint32_t(yy) << 16 | uint32_t(month) << 8 | uint32_t(day);
}
} // namespace

TEST_F(FlowComputerStreamsTest, DecodeDateTime_ABatchKeepsItsCenturyAndTheZoneIsLookedForAgainAfterIt)
{
    // Within a batch (a log read in one go) the century is the clock's at
    // its start; once the last batch ends, a zone set meanwhile and the
    // clock's century are what decoding takes again.
    zemTestClock clock;
    ZoneForTest utc("UTC0");
    const uint32_t time = TimeWord(12, 30, 0), date = DateWord(26, 7, 15, 0);
    auto decoded = [&] { return s_unit->DecodeDateTime(time, date); };
    // Held by pointer so that the test can end the batch at a chosen point and not at the end of a
    // scope.
    auto batch = std::make_unique<zemDecodeTimeBatch>();
    EXPECT_EQ(decoded().GetValue().GetValue(), UtcMs(2026, 7, 15, 12, 30, 0, 0));
    {
        ZoneForTest summer("CET-1CEST,M3.5.0,M10.5.0/3");
        batch.reset();
        // With the batch over, the new zone counts: 12:30 in Central European summer time is 10:30
        // UTC.
        EXPECT_EQ(decoded().GetValue().GetValue(), UtcMs(2026, 7, 15, 10, 30, 0, 0));
        // Begun while the clock still stands in the 2000s, this batch outlives the inner zone and
        // the jump of the clock below.
        batch = std::make_unique<zemDecodeTimeBatch>();
    }
    clock.Advance((wxDateTime(1, wxDateTime::Jan, 2101) - clock.Now()).GetMilliseconds().GetValue());
    {
        // A batch opened inside another does not take the century again, and its end does not
        // either: the year stays 2026 with the clock in 2101.
        const zemDecodeTimeBatch nested;
        EXPECT_EQ(decoded().GetYear(), 2026);
    }
    EXPECT_EQ(decoded().GetYear(), 2026);
    batch.reset();
    // Only the end of the outer batch lets the new century in: 2100 + 26 = 2126.
    EXPECT_EQ(decoded().GetYear(), 2126);
}

TEST_F(FlowComputerStreamsTest, DecodeDateTime_LocalTimeAcrossDaylightSavingAndTheYearsEnd)
{
    zemTestClock clock;
    // A POSIX zone rule, where a negative offset lies east of UTC: one hour ahead in winter and
    // two in summer, from the last Sunday in March to the last Sunday in October.
    ZoneForTest zone("CET-1CEST,M3.5.0,M10.5.0/3");
    // No row falls between 02:00 and 03:00 on either changeover day. That local hour is skipped in
    // March and happens twice in October, so it has no single UTC time to expect.
    struct Case
    {
        int yy, month, day, hour, minute, second, hundredths;
        int64_t utc;
    } cases[] = {
        // Summer time begins on 29 March 2026 at 02:00 (01:00 UTC).
        {26, 3, 29, 0, 30, 0, 0, UtcMs(2026, 3, 28, 23, 30, 0, 0)},
        {26, 3, 29, 1, 59, 59, 50, UtcMs(2026, 3, 29, 0, 59, 59, 500)},
        {26, 3, 29, 3, 0, 0, 0, UtcMs(2026, 3, 29, 1, 0, 0, 0)},
        {26, 3, 29, 3, 30, 15, 10, UtcMs(2026, 3, 29, 1, 30, 15, 100)},
        {26, 3, 29, 1, 0, 1, 0, UtcMs(2026, 3, 29, 0, 0, 1, 0)}, // back in the hour before
        {26, 7, 15, 12, 0, 0, 0, UtcMs(2026, 7, 15, 10, 0, 0, 0)},
        {26, 7, 15, 12, 59, 59, 99, UtcMs(2026, 7, 15, 10, 59, 59, 990)},
        // Summer time ends on 25 October 2026 at 03:00 (01:00 UTC).
        {26, 10, 25, 0, 59, 0, 0, UtcMs(2026, 10, 24, 22, 59, 0, 0)},
        {26, 10, 25, 3, 0, 0, 0, UtcMs(2026, 10, 25, 2, 0, 0, 0)},
        {26, 10, 25, 4, 45, 0, 0, UtcMs(2026, 10, 25, 3, 45, 0, 0)},
        // The year's end.
        {26, 12, 31, 23, 0, 0, 0, UtcMs(2026, 12, 31, 22, 0, 0, 0)},
        {26, 12, 31, 23, 59, 59, 99, UtcMs(2026, 12, 31, 22, 59, 59, 990)},
        {27, 1, 1, 0, 0, 0, 0, UtcMs(2026, 12, 31, 23, 0, 0, 0)},
        {27, 1, 1, 0, 0, 0, 1, UtcMs(2026, 12, 31, 23, 0, 0, 10)},
    };
    // Twice: a second pass meets every hour again after others.
    for (int pass = 0; pass < 2; ++pass)
        for (const Case& c : cases)
        {
            const wxDateTime when = s_unit->DecodeDateTime(TimeWord(c.hour, c.minute, c.second),
                                                           DateWord(c.yy, c.month, c.day, c.hundredths));
            ASSERT_TRUE(when.IsValid()) << c.month << "/" << c.day << " " << c.hour << ":" << c.minute;
            EXPECT_EQ(c.utc, when.GetValue().GetValue())
                << pass << ": " << c.yy << "-" << c.month << "-" << c.day << " " << c.hour << ":" << c.minute << ":"
                << c.second << "." << c.hundredths;
        }
}

TEST_F(FlowComputerStreamsTest, DecodeDateTime_EveryHourOfAYearAsTheCalendarMakesIt)
{
    zemTestClock clock;
    // Central Europe, and a zone whose summer time moves the clock by half an hour.
    for (const char* name : {"CET-1CEST,M3.5.0,M10.5.0/3", "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0"})
    {
        // In the second zone summer time runs from October to April, so it spans the turn of the
        // year, unlike in the first.
        ZoneForTest zone(name);
        // The year 2040 is a leap year and lies past January 2038, where a 32-bit time_t ends.
        // Minutes 29 and 30 stand on either side of a half-hour change.
        for (int yy : {26, 40})
            for (wxDateTime::Month m = wxDateTime::Jan; m <= wxDateTime::Dec; m = wxDateTime::Month(m + 1))
                for (int day = 1; day <= wxDateTime::GetNumberOfDays(m, 2000 + yy); ++day)
                    for (int hour = 0; hour < 24; ++hour)
                        for (int minute : {0, 29, 30, 59})
                        {
                            // The calendar constructor of wxDateTime, working in the same zone, is
                            // the reference, also for local times that are skipped or repeated.
                            // Its 59 s and 990 ms match the 99 hundredths packed below.
                            const wxDateTime expected(wxDateTime::wxDateTime_t(day), m, 2000 + yy,
                                                      wxDateTime::wxDateTime_t(hour), wxDateTime::wxDateTime_t(minute),
                                                      59, 990);
                            const wxDateTime when =
                                s_unit->DecodeDateTime(TimeWord(hour, minute, 59), DateWord(yy, m + 1, day, 99));
                            ASSERT_EQ(expected.IsValid(), when.IsValid());
                            if (expected.IsValid())
                            {
                                // ASSERT ends the test at the first difference, where EXPECT could
                                // print one for each of many thousand times.
                                ASSERT_EQ(expected.GetValue(), when.GetValue())
                                    << name << " " << yy << "-" << (m + 1) << "-" << day << " " << hour << ":"
                                    << minute;
                            }
                        }
    }
}

TEST_F(FlowComputerStreamsTest, DecodeDateTime_FollowsAChangedTimeZone)
{
    zemTestClock clock;
    const uint32_t time = TimeWord(12, 0, 0), date = DateWord(26, 7, 15, 0);
    {
        ZoneForTest zone("CET-1CEST,M3.5.0,M10.5.0/3");
        EXPECT_EQ(UtcMs(2026, 7, 15, 10, 0, 0, 0), s_unit->DecodeDateTime(time, date).GetValue().GetValue());
    }
    // The same two words now mean noon in a zone four hours behind UTC, so 16:00 UTC. No batch is
    // open, so nothing from the first zone may linger.
    ZoneForTest zone("EST5EDT,M3.2.0,M11.1.0");
    EXPECT_EQ(UtcMs(2026, 7, 15, 16, 0, 0, 0), s_unit->DecodeDateTime(time, date).GetValue().GetValue());
}

TEST_F(FlowComputerStreamsTest, IdValueFromDevice_BigEndianByType)
{
    // The same bytes are read by type: 0xFFFE is 65534 unsigned and 65534 - 65536 = -2 signed. The
    // float 0x40300000 has exponent 1 and mantissa 1.375, which gives 2.75.
    struct Case
    {
        uint16_t type;
        std::vector<uint8_t> raw;
        double expected;
    } cases[] = {
        {ZEM_TYPE_UCHAR, {0xFE}, 254},
        {ZEM_TYPE_CHAR, {0xFE}, -2},
        {ZEM_TYPE_USHORT, {0xFF, 0xFE}, 65534},
        {ZEM_TYPE_SHORT, {0xFF, 0xFE}, -2},
        {ZEM_TYPE_ULONG, {0xFF, 0xFF, 0xFF, 0xFE}, 4294967294.0},
        {ZEM_TYPE_LONG, {0xFF, 0xFF, 0xFF, 0xFE}, -2},
        {ZEM_TYPE_FLOAT, {0x40, 0x30, 0x00, 0x00}, 2.75},
        {ZEM_TYPE_DOUBLE, {0xC0, 0x5E, 0xDD, 0x2F, 0x1A, 0x9F, 0xBE, 0x77}, -123.456},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<zemIdType> owned = IdOfType(c.type);
        zemIdType* id = owned.get();
        // No row expects 7, so a call that writes nothing is caught.
        id->GetValue()->SetDouble(7);
        zemFlowComputer::SetIdValueFromDevice(id, c.raw.data());
        EXPECT_DOUBLE_EQ(c.expected, id->GetValue()->GetDouble()) << c.type;
        // Reads the value once more through an integer getter, to see that sign and width hold
        // there too; the remaining types rely on the check above.
        switch (c.type)
        {
        case ZEM_TYPE_UCHAR:
            EXPECT_EQ(254, id->GetValue()->GetUChar());
            break;
        case ZEM_TYPE_CHAR:
        case ZEM_TYPE_LONG:
            EXPECT_EQ(-2, id->GetValue()->GetInt());
            break;
        case ZEM_TYPE_SHORT:
            EXPECT_EQ(-2, id->GetValue()->GetShort());
            break;
        case ZEM_TYPE_USHORT:
            EXPECT_EQ(65534, id->GetValue()->GetUShort());
            break;
        default:
            break;
        }
    }

    // Other types and a missing id are left alone.
    std::unique_ptr<zemIdType> owned = IdOfType(ZEM_TYPE_IPADDRESS);
    zemIdType* ip = owned.get();
    // Taking the first four raw bytes would turn this into 0x01020304.
    ip->GetValue()->SetULong(0x0A000005);
    const uint8_t raw[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    zemFlowComputer::SetIdValueFromDevice(ip, raw);
    EXPECT_EQ(0x0A000005u, ip->GetValue()->GetULong());
    // There is no result to compare; returning without touching the null id is what is checked.
    zemFlowComputer::SetIdValueFromDevice(nullptr, raw);
}
