/*
 * Checks the texts made from ids: values, raw values, units, labels, samples and names. The
 * fixture registers selector ids whose current values pick unit texts, and each test adds ids with
 * the display format, width and decimals it needs. Number formatting is compared with the C
 * library's own output, over awkward values and many generated ones. Selector values are state of
 * the dictionary, so within a test later expectations depend on the values set earlier.
 */
#include <cmath>
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include "common/zemCommon.h"
#include "ids/zemIdFormat.h"
#include "ids/zemIdValue.h"
#include "zemIdFormatFixture.h"

namespace
{
// Text lists end at 0 and are indexed by the selector's value, so with this list value 0 shows
// text 101 and value 1 shows text 102.
const uint32_t kNoYes[] = {101, 102, 0};
const uint32_t kPressureRow[] = {201, 202, 0}; // bar, kPa
const uint32_t kGaugeRow[] = {211, 212, 0};    // .a, .g
// A table of such lists, ended by a null pointer. Successive rules of kind 1 take successive rows.
const uint32_t* const kPressureTable[] = {kPressureRow, kGaugeRow, nullptr};
const uint32_t kMassRow[] = {221, 222, 0}; // kg, t
const uint32_t kTimeRow[] = {231, 232, 0}; // /h, /d
const uint32_t* const kMassTable[] = {kMassRow, kTimeRow, nullptr};
// Each rule is a kind and the number of a selector id, ended by {0, 0}. The third rule here names
// 1162 again under kind 3, which adds no text of its own.
const zemUnitRule kPressureRules[] = {{1, 1162}, {1, 1163}, {3, 1162}, {0, 0}};
const zemUnitRule kMassRules[] = {{1, 1170}, {1, 1171}, {0, 0}};
// Kind 4 chooses the table row by the value of 1172, and the following kind 1 rule then chooses
// the text within that row.
const zemUnitRule kRowRules[] = {{4, 1172}, {1, 1170}, {0, 0}};
// Kind 2 takes the formatted value of the named id as the unit, so no unit table is needed.
const zemUnitRule kFormat8Rules[] = {{2, 1162}, {0, 0}};
const zemUnitRule kMissingRules[] = {{1, 1162}, {1, 999}, {1, 1163}, {0, 0}};
const zemUnitRule kLoopRules[] = {{2, 40}, {0, 0}};

class FormatFixture : public ::testing::Test
{
protected:
    // Only fills in a definition and registers nothing, so a test can still set choices, units or
    // rules before handing it to Add.
    zemIdDefinition Row(uint32_t number, const std::string& name, uint32_t format, uint32_t type = ZEM_TYPE_DOUBLE,
                        uint32_t width = 10, uint32_t decimals = 5)
    {
        zemIdDefinition d = rows.Row(number, name, type);
        d.displayFormat = format;
        d.fieldWidth = width;
        d.decimals = decimals;
        return d;
    }
    zemIdType* Add(const zemIdDefinition& d)
    {
        m.AddId(d);
        // The number is narrowed to 16 bits for the lookup, so numbers must stay below 65536.
        // Element 0 is returned.
        return m.FindById(uint16_t(d.idNumber), 0);
    }
    void SetUp() override
    {
        unit.texts = {{101, "No"},
                      {102, "Yes"},
                      {201, "bar"},
                      {202, "kPa"},
                      {211, ".a"},
                      {212, ".g"},
                      {221, "kg"},
                      {222, "t"},
                      {231, "/h"},
                      {232, "/d"},
                      {300, "Value"},
                      {301, "Pressure"},
                      {302, "<B>Long</B> &deg;C<sub>2</sub>"}};
        zemIdDefinition sel = Row(1162, "id_spv_pressure_unit", 14, ZEM_TYPE_USHORT);
        sel.choiceTexts = kPressureRow;
        Add(sel);
        zemIdDefinition gauge = Row(1163, "id_spv_pressure_gauge", 14, ZEM_TYPE_USHORT);
        gauge.choiceTexts = kGaugeRow;
        Add(gauge);
        // These three selectors have no choice texts; their values serve only as indexes into unit
        // tables.
        Add(Row(1170, "id_mass_unit", 14, ZEM_TYPE_USHORT));
        Add(Row(1171, "id_time_unit", 14, ZEM_TYPE_USHORT));
        Add(Row(1172, "id_row_pick", 14, ZEM_TYPE_USHORT));
    }
    zemIdRows rows;
    zemTextUnit unit;
    // Declared after the unit, so it is destroyed before the unit whose address it holds.
    zemFCIdManager m{&unit};
};

zemIdValue Double(double v)
{
    zemIdValue value;
    value.SetDouble(v);
    return value;
}
} // namespace

TEST_F(FormatFixture, FormatValue_NumbersSentinelAndPadding)
{
    // Padding and rounding can be read off the rows: 1.5 with five decimals takes seven characters
    // and gets three spaces to reach width 10, while -2.25 with one decimal is an exact tie and
    // goes to the even digit, -2.2. The value 1e38 stands for no value and shows eight dashes
    // whatever the width, even where that is 6.
    struct Case
    {
        uint32_t format, width, decimals;
        double value;
        const char* text;
    } cases[] = {
        {7, 10, 5, 1.5, "   1.50000"}, {7, 10, 5, 1e38, "--------"}, {9, 13, 0, 42, "0000000000042"},
        {8, 10, 2, 1e38, "--------"},  {12, 8, 1, 1e38, "--------"}, {23, 6, 1, 1e38, "--------"},
        {22, 6, 1, -2.25, "  -2.2"},   {6, 7, 3, 0.5, "  0.500"},
    };
    zemIdType* id = Add(Row(50, "id_num", 7));
    for (const Case& c : cases)
    {
        // Format 7 occurs twice, so number 67 is registered twice. Both rows have the same layout,
        // so whichever one the lookup returns gives the expected text.
        zemIdType* t =
            Add(Row(60 + c.format, "id_f" + std::to_string(c.format), c.format, ZEM_TYPE_DOUBLE, c.width, c.decimals));
        zemIdValue v = Double(c.value);
        // Formats 12 and 6 are tested with the value kind they display: a number with a status
        // word, and a float.
        if (c.format == 12)
            v.SetXMtr(c.value, 0);
        if (c.format == 6)
            v.SetFloat(float(c.value));
        EXPECT_EQ(zemIdFormat::FormatValue(*t, &v), c.text) << "format " << c.format;
    }
    // The id's own value when none is given.
    id->GetValue()->SetDouble(1.5);
    EXPECT_EQ(zemIdFormat::FormatValue(*id), "   1.50000");
}

TEST_F(FormatFixture, FormatValue_PlainNumbersAsPrintfMakesThem)
{
    // Every width, precision and value the quick conversion takes, and those
    // on either side of its limits, against the C library itself.
    auto printed = [](const char* format, auto... args) {
        // Large enough for the longest text asked for, which is the 200 characters of the greatest
        // width.
        char text[512];
        snprintf(text, sizeof text, format, args...);
        return wxString(text);
    };
    // Holds exact ties such as 0.125 and 2.5, both zeros, a tiny negative that rounds to a signed
    // zero, neighbours around 1e17, and the infinities and NaN, which must come out as the library
    // spells them.
    const double values[] = {0.0,      -0.0,      0.125,   0.5,         1.5,         2.5,
                             -2.25,    0.1,       1.0 / 3, 1234567.891, -98765.4321, 9.999999999999998e16,
                             1e17,     -1e17,     1e20,    1e-7,        -4.9e-324,   123456789012345678.0,
                             INFINITY, -INFINITY, NAN};
    const uint32_t widths[] = {0, 1, 10, 30, 64, 65, 200};
    const uint32_t decimals[] = {0, 1, 2, 5, 17, 18, 40};
    uint32_t number = 500;
    for (uint32_t w : widths)
        for (uint32_t d : decimals)
        {
            // Each pair of width and decimals uses two numbers, one for the double and one for the
            // float. The 49 pairs take 500 to 597, so the ids added after the loops start at 598.
            const uint32_t n = number;
            number += 2;
            zemIdType* dbl = Add(Row(n, "id_d" + std::to_string(n), 7, ZEM_TYPE_DOUBLE, w, d));
            zemIdType* flt = Add(Row(n + 1, "id_f" + std::to_string(n), 6, ZEM_TYPE_FLOAT, w, d));
            for (double v : values)
            {
                const zemIdValue asDouble = Double(v);
                EXPECT_EQ(zemIdFormat::FormatValue(*dbl, &asDouble), printed("%*.*f", int(w), int(d), v))
                    << w << " " << d << " " << v;
                zemIdValue asFloat;
                asFloat.SetFloat(float(v));
                // The expectation narrows to float first as well. A float 0.1 is not the double
                // 0.1, and with 17 decimals the difference shows.
                EXPECT_EQ(zemIdFormat::FormatValue(*flt, &asFloat), printed("%*.*f", int(w), int(d), double(float(v))))
                    << w << " " << d << " " << v;
            }
        }
    zemIdType* u32 = Add(Row(number, "id_u32", 2, ZEM_TYPE_ULONG));
    zemIdType* s32 = Add(Row(number + 1, "id_s32", 5, ZEM_TYPE_LONG));
    // One list of 64-bit values feeds both ids, and the casts wrap: -1 becomes 4294967295 for the
    // unsigned id, and UINT32_MAX becomes -1 for the signed one.
    for (int64_t v : {int64_t(0), int64_t(-1), int64_t(7), int64_t(INT32_MIN), int64_t(INT32_MAX), int64_t(UINT32_MAX)})
    {
        u32->GetValue()->SetULong(uint32_t(v));
        s32->GetValue()->SetLong(int32_t(v));
        EXPECT_EQ(zemIdFormat::FormatValue(*u32), printed("%u", unsigned(uint32_t(v))));
        EXPECT_EQ(zemIdFormat::FormatValue(*s32), printed("%d", int(int32_t(v))));
    }
    // Raw values: "%5.5f" and "%10u" / "%10d".
    zemIdType* rawDouble = Add(Row(number + 2, "id_rd", 7, ZEM_TYPE_DOUBLE));
    // Display format 7 is a decimal format, yet the raw text follows the value's type, so these
    // two print as integers.
    zemIdType* rawUnsigned = Add(Row(number + 3, "id_ru", 7, ZEM_TYPE_ULONG));
    zemIdType* rawSigned = Add(Row(number + 4, "id_rs", 7, ZEM_TYPE_SHORT));
    for (double v : values)
    {
        rawDouble->GetValue()->SetDouble(v);
        EXPECT_EQ(zemIdFormat::FormatRawValue(*rawDouble), printed("%5.5f", v)) << v;
    }
    // The short keeps only the low 16 bits: 12345678 is 0xBC614E, which leaves 0x614E, or 24910.
    for (int64_t v : {int64_t(0), int64_t(-7), int64_t(12345678), int64_t(-32768), int64_t(UINT32_MAX)})
    {
        rawUnsigned->GetValue()->SetULong(uint32_t(v));
        rawSigned->GetValue()->SetShort(int16_t(v));
        EXPECT_EQ(zemIdFormat::FormatRawValue(*rawUnsigned), printed("%10u", unsigned(uint32_t(v))));
        EXPECT_EQ(zemIdFormat::FormatRawValue(*rawSigned), printed("%10d", int(int16_t(v))));
    }
}

TEST_F(FormatFixture, FormatValue_FixedDecimalsAsPrintfMakesThemAroundEveryRoundingEdge)
{
    // Values a log holds (measurements of every size) and the ones where a
    // quick rounding would go wrong: exact ties, their neighbours, halves of
    // the last shown place that a double cannot hold, and the largest
    // whole numbers a double holds exactly.
    uint64_t state = 88172645463325252ull;
    // A xorshift generator with a fixed seed, so every run tests the same values and a failure can
    // be repeated. The seed must not be zero, because the shifts and XORs would then give zero for
    // ever.
    auto next = [&state]() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    uint32_t number = 700;
    for (uint32_t d = 0; d <= 10; ++d)
    {
        // Width 0 means no padding, which lets the expected text be printed with a precision
        // alone.
        zemIdType* id = Add(Row(number++, "id_fixed" + std::to_string(d), 7, ZEM_TYPE_DOUBLE, 0, d));
        const double scale = std::pow(10.0, double(d));
        std::vector<double> values;
        for (int i = 0; i < 3000; ++i)
        {
            // The remainder is made an int before 12 is taken away, since unsigned arithmetic
            // would wrap. The exponent runs from -12 to 17.
            const double magnitude = std::pow(10.0, double(int(next() % 30) - 12));
            const double v = magnitude * double(next() % 1000000) / 1000000.0;
            // Lies half a step between two shown values. With d = 2 and a draw of 12 it is 12.5 /
            // 100 = 0.125, which a double holds exactly; a draw of 100 gives 1.005, which it
            // cannot hold, so the right rounding depends on which side the stored value falls.
            const double tie = (double(next() % 100000000) + 0.5) / scale;
            // The neighbours one step either side of the tie must round away from each other even
            // though they differ only in the last bit.
            values.insert(values.end(), {v, -v, tie, -tie, std::nextafter(tie, 0.0), std::nextafter(tie, 1e300)});
        }
        // 4503599627370496 is 2 to the 52nd, from where doubles have no fraction left. Dividing by
        // the scale puts the value back at that edge once it is multiplied up for rounding.
        for (double big : {4503599627370495.0, 4503599627370496.0, 4503599627370497.0, 9007199254740993.0})
            values.insert(values.end(), {big / scale, -big / scale, std::nextafter(big / scale, 0.0)});
        for (double v : {0.0, -0.0, 1e-300, -1e-300, 0.5, 1.5, 2.5, 0.125, 0.375, 1.005, 2.675, 1e16, 99999.99999})
            values.push_back(v);
        for (double v : values)
        {
            char text[512];
            snprintf(text, sizeof text, "%.*f", int(d), v);
            const zemIdValue value = Double(v);
            // Asserts rather than expects, so the first mismatch ends the test instead of
            // reporting thousands of values.
            ASSERT_EQ(zemIdFormat::FormatValue(*id, &value), wxString(text)) << d << " " << v;
        }
    }
}

TEST_F(FormatFixture, FormatValue_IntegersAddressesAndText)
{
    zemIdType* u8 = Add(Row(70, "id_u8", 0, ZEM_TYPE_USHORT));
    zemIdType* s16 = Add(Row(71, "id_s16", 4, ZEM_TYPE_SHORT));
    zemIdType* hex = Add(Row(72, "id_hex", 13, ZEM_TYPE_ULONG));
    zemIdType* ip = Add(Row(73, "id_ip", 18, ZEM_TYPE_ULONG));
    zemIdType* mac = Add(Row(74, "id_mac", 19, ZEM_TYPE_MAC));
    zemIdType* str = Add(Row(75, "id_str", 21, ZEM_TYPE_STRING));
    zemIdType* dur = Add(Row(76, "id_dur", 11, ZEM_TYPE_TIME));
    zemIdType* pulses = Add(Row(77, "id_pulse", 15, ZEM_TYPE_METERIP));

    // Format 0 shows a single byte, so the -1 that fills the 16-bit value reads as 255 and not
    // 65535.
    u8->GetValue()->SetLong(-1);
    EXPECT_EQ(zemIdFormat::FormatValue(*u8), "255");
    s16->GetValue()->SetLong(-300);
    EXPECT_EQ(zemIdFormat::FormatValue(*s16), "-300");
    hex->GetValue()->SetULong(0xBEEF);
    EXPECT_EQ(zemIdFormat::FormatValue(*hex), "0x0000BEEF");
    // The highest byte is shown first: 0xC0 gives 192 and the lowest byte, 0x01, gives the final
    // 1.
    ip->GetValue()->SetULong(0xC0A80A01);
    EXPECT_EQ(zemIdFormat::FormatValue(*ip), "192.168.10.1");
    mac->GetValue()->SetMAC(0x00112233, 0xA4B5);
    // The expected text is built from the stored bytes, so this checks the layout of the text and
    // not how the two words are split into bytes.
    const uint8_t* b = mac->GetValue()->GetMAC();
    EXPECT_EQ(zemIdFormat::FormatValue(*mac),
              wxString::Format("%02X:%02X:%02X:%02X:%02X:%02X", b[0], b[1], b[2], b[3], b[4], b[5]));
    // Seconds, minutes and hours sit in the low three bytes of the first word, and the second word
    // holds the days.
    dur->GetValue()->SetTime(5 | 4 << 8 | 3 << 16, 2);
    EXPECT_EQ(zemIdFormat::FormatValue(*dur), "02 days 03:04:05");
    // The second word is split in half: the low 16 bits are the count 7 and the high 16 bits are
    // the status 0xFFFE, 65534.
    pulses->GetValue()->SetMeterIP(2.5, 0xFFFE0007);
    EXPECT_EQ(zemIdFormat::FormatValue(*pulses), "2.500000 / 7 (65534)");

    // 40 units without terminator, one outside the BMP as a surrogate pair.
    char16_t units[ZEM_ID_STRING_UNITS];
    for (size_t i = 0; i < ZEM_ID_STRING_UNITS; ++i)
        units[i] = char16_t('A' + i % 26);
    // These two units replace A and B and together form the single character U+1F600.
    units[0] = 0xD83D;
    units[1] = 0xDE00;
    str->GetValue()->SetString(units);
    const wxString shown = zemIdFormat::FormatValue(*str);
    // With the pair read as one character, the text goes on at C. The remaining 38 units are C to
    // Z and then A to N, which shows that reading stops at the end of the array when no zero ends
    // it.
    EXPECT_EQ(shown.substr(1), wxString("CDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMN"));
    EXPECT_EQ(shown[0].GetValue(), 0x1F600u);
    // A zero now ends the text early, leaving only units 2 to 4 after the pair.
    units[5] = 0;
    str->GetValue()->SetString(units);
    EXPECT_EQ(zemIdFormat::FormatValue(*str).substr(1), wxString("CDE"));
}

TEST_F(FormatFixture, FormatValue_ChoicesReferencesAndRawValues)
{
    zemIdDefinition d = Row(80, "id_yes_no", 14, ZEM_TYPE_USHORT);
    d.choiceTexts = kNoYes;
    zemIdType* choice = Add(d);
    zemIdType* plain = Add(Row(81, "id_sel", 14, ZEM_TYPE_USHORT));
    zemIdType* ref = Add(Row(82, "id_ref", 16, ZEM_TYPE_ID));
    zemIdType* target = Add(Row(300, "id_value", 7));

    // Value 2 is the first one past the two-entry list. It must be reported as unknown and not be
    // read as the terminating 0.
    const struct
    {
        uint16_t v;
        const char* text;
    } choices[] = {{0, "No"}, {1, "Yes"}, {2, "Unknown (2)"}, {65535, "Unknown (65535)"}};
    for (const auto& c : choices)
    {
        choice->GetValue()->SetUShort(c.v);
        EXPECT_EQ(zemIdFormat::FormatValue(*choice), c.text);
    }
    // Without choice texts a format 14 id falls back to its number.
    plain->GetValue()->SetUShort(7);
    EXPECT_EQ(zemIdFormat::FormatValue(*plain), "7");

    // The dictionary's none id and a null pointer read the same.
    ref->GetValue()->SetId(m.GetNoneId());
    EXPECT_EQ(zemIdFormat::FormatValue(*ref), "NULL");
    ref->GetValue()->SetId(nullptr);
    EXPECT_EQ(zemIdFormat::FormatValue(*ref), "NULL");
    ref->GetValue()->SetId(target);
    EXPECT_EQ(zemIdFormat::FormatValue(*ref), "Value");

    const struct
    {
        uint16_t type;
        const char* text;
    } raws[] = {{ZEM_TYPE_DOUBLE, "-1.00000"},
                {ZEM_TYPE_USHORT, "     65535"},
                {ZEM_TYPE_LONG, "        -1"},
                {ZEM_TYPE_XMTR, "No Value"}};
    uint32_t n = 90;
    for (const auto& r : raws)
    {
        zemIdType* id = Add(Row(n, "id_raw" + std::to_string(n), 7, r.type));
        ++n;
        // The same -1 is converted to each value type before its raw text is made: the double
        // holds -1.0, the unsigned short wraps to 65535, and the last type has no raw text at all.
        id->GetValue()->SetLong(-1);
        EXPECT_EQ(zemIdFormat::FormatRawValue(*id), r.text) << r.type;
    }
}

TEST_F(FormatFixture, FormatValue_OwnValueAddsUnitOrStatus)
{
    zemIdDefinition d8 = Row(85, "id_f8", 8, ZEM_TYPE_DOUBLE, 8, 2);
    d8.unitRules = kFormat8Rules;
    zemIdType* f8 = Add(d8);
    // Selects the second choice of 1162, kPa, which the kind 2 rule then shows in brackets.
    m.FindById(1162, 0)->GetValue()->SetUChar(1);
    f8->GetValue()->SetDouble(3.125);
    EXPECT_EQ(zemIdFormat::FormatValue(*f8), "    3.12 (kPa)");
    f8->GetValue()->SetDouble(1e38);
    EXPECT_EQ(zemIdFormat::FormatValue(*f8), "-------- (kPa)");
    // A value passed in is shown without the unit, since only the id's own value is joined with
    // the current unit.
    zemIdValue given = Double(3.125);
    EXPECT_EQ(zemIdFormat::FormatValue(*f8, &given), "    3.12");

    zemIdType* x = Add(Row(86, "id_xmtr", 12, ZEM_TYPE_XMTR, 6, 1));
    // The status shown is the high half of the word; the 3 in the low half does not appear.
    x->GetValue()->SetXMtr(2.25, 0xFFFF0003);
    EXPECT_EQ(zemIdFormat::FormatValue(*x), "   2.2 (65535)");
    x->GetValue()->SetXMtr(1e38, 0x00050000);
    EXPECT_EQ(zemIdFormat::FormatValue(*x), "-------- (5)");

    // A format-8 id whose unit is its own value must not recurse for ever.
    zemIdDefinition loop = Row(40, "id_loop", 8, ZEM_TYPE_DOUBLE, 4, 1);
    loop.unitRules = kLoopRules;
    zemIdType* self = Add(loop);
    self->GetValue()->SetDouble(1);
    // Only the beginning is compared, so the depth at which the nesting stops is left open.
    EXPECT_TRUE(zemIdFormat::FormatValue(*self).StartsWith(" 1.0 ( 1.0 ("));
}

TEST_F(FormatFixture, FormatValue_TimesGoThroughTheDateFormatter)
{
    // A unit that can also decode dates. It returns a fixed date and remembers the two words, so
    // the test sees that they arrive unchanged and that the unit's format byte reaches the date
    // formatter.
    class DatedUnit : public zemTextUnit, public zemIdDateSource
    {
    public:
        uint8_t GetDateTimeFormat() override { return 0x82; }
        wxDateTime DecodeDateTime(uint32_t first, uint32_t second) override
        {
            decoded = {first, second};
            return wxDateTime(14, wxDateTime::Dec, 2026, 10, 20, 30);
        }
        std::pair<uint32_t, uint32_t> decoded;
    } dated;
    zemFCIdManager dm(&dated);
    zemIdDefinition d = Row(87, "id_time", 10, ZEM_TYPE_TIME);
    dm.AddId(d);
    zemIdType* t = dm.FindById(87, 0);
    t->GetValue()->SetTime(0x01020304, 0x05060708);
    EXPECT_EQ(zemIdFormat::FormatValue(*t), zemFormatDateTime(wxDateTime(14, wxDateTime::Dec, 2026, 10, 20, 30), 0x82));
    EXPECT_EQ(dated.decoded, std::make_pair(0x01020304u, 0x05060708u));
    // A top byte of 0xFF in the second word marks the time as invalid, although the unit could
    // have decoded it.
    t->GetValue()->SetTime(0x01020304, 0xFF060708);
    EXPECT_EQ(zemIdFormat::FormatValue(*t), zemFormatDateTime(wxInvalidDateTime, 0x82));
    // The sample follows the unit's date format too: month first here, but time first for the
    // plain unit below.
    EXPECT_EQ(zemIdFormat::GetSampleText(*t, 0, 0), "(MM/DD/YY) HH:MM:SS");

    // A unit that cannot decode times shows the invalid date.
    zemIdType* plain = Add(d);
    plain->GetValue()->SetTime(0x01020304, 0x05060708);
    EXPECT_EQ(zemIdFormat::FormatValue(*plain), zemFormatDateTime(wxInvalidDateTime, 0));
    EXPECT_EQ(zemIdFormat::GetSampleText(*plain, 0, 0), "HH:MM:SS (DD/MM/YY)");
}

TEST_F(FormatFixture, GetUnitText_WalksTheRules)
{
    auto ruled = [&](uint32_t number, const char* name, const uint32_t* const* table, const zemUnitRule* rules) {
        zemIdDefinition d = Row(number, name, 7);
        d.unitTable = table;
        d.unitRules = rules;
        return Add(d);
    };
    zemIdType* pressure = ruled(2000, "id_sav_pressure_input1", kPressureTable, kPressureRules);
    zemIdType* missing = ruled(2001, "id_missing_selector", kPressureTable, kMissingRules);
    zemIdType* flow = ruled(2002, "id_mass_flow", kMassTable, kMassRules);
    zemIdType* picked = ruled(2003, "id_row_picked", kMassTable, kRowRules);
    zemIdDefinition fixed = Row(2004, "id_fixed", 12);
    fixed.unitTextId = 201;
    zemIdType* fixedUnit = Add(fixed);
    zemIdType* noUnit = Add(Row(2005, "id_plain", 7));

    // Both selectors are still 0, so the first row gives "bar" and the second ".a".
    EXPECT_EQ(zemIdFormat::GetUnitText(*pressure), "bar.a");
    m.FindById(1162, 0)->GetValue()->SetUChar(1);
    m.FindById(1163, 0)->GetValue()->SetUChar(1);
    EXPECT_EQ(zemIdFormat::GetUnitText(*pressure), "kPa.g");
    // Rule 999 names an id that does not exist, and the text stops there: ".g" is missing although
    // 1163 holds 1.
    EXPECT_EQ(zemIdFormat::GetUnitText(*missing), "kPa");
    m.FindById(1171, 0)->GetValue()->SetUChar(1);
    EXPECT_EQ(zemIdFormat::GetUnitText(*flow), "kg/d");
    m.FindById(1172, 0)->GetValue()->SetUChar(1);
    // 1172 picks row 1 of the mass table, the time row, and 1170, still 0, picks its first text.
    EXPECT_EQ(zemIdFormat::GetUnitText(*picked), "/h");
    // Selector values beyond the table end the text instead of reading past it.
    m.FindById(1170, 0)->GetValue()->SetUChar(9);
    // The first rule fails, so the whole text is empty even though 1171 could still give "/d".
    EXPECT_EQ(zemIdFormat::GetUnitText(*flow), "");
    m.FindById(1172, 0)->GetValue()->SetUChar(7);
    EXPECT_EQ(zemIdFormat::GetUnitText(*picked), "");
    EXPECT_EQ(zemIdFormat::GetUnitText(*fixedUnit), "bar");
    EXPECT_EQ(zemIdFormat::GetUnitText(*noUnit), "");

    unit.texts[2000] = "Pressure";
    EXPECT_EQ(zemIdFormat::GetLabelWithUnit(*pressure, "%s<br>(%s)"), "Pressure<br>(kPa.g)");
    // With no unit the pattern is dropped altogether, so no empty brackets are left behind.
    EXPECT_EQ(zemIdFormat::GetLabelWithUnit(*noUnit, "%s (%s)"), "T2005");

    // The status part needs both the flag and a format that shows a status: format 12 gets it,
    // while format 7 below does not.
    EXPECT_EQ(zemIdFormat::GetUnitPlaceholder(*fixedUnit, true), "????? (STAT)");
    EXPECT_EQ(zemIdFormat::GetUnitPlaceholder(*fixedUnit, false), "?????");
    EXPECT_EQ(zemIdFormat::GetUnitPlaceholder(*pressure, true), "?????");
    EXPECT_EQ(zemIdFormat::GetUnitPlaceholder(*noUnit, true), "");

    const std::vector<zemIdType*> sel = zemIdFormat::GetUnitSelectorIds(*missing);
    ASSERT_EQ(sel.size(), 3u);
    EXPECT_EQ(sel[0], m.FindById(1162, 0));
    // An unknown selector keeps its place in the list as the none id.
    EXPECT_EQ(sel[1], m.GetNoneId());
    EXPECT_EQ(sel[2], m.FindById(1163, 0));
    EXPECT_EQ(zemIdFormat::GetUnitSelectorIds(*pressure).size(), 2u); // 1162 named twice
}

TEST_F(FormatFixture, GetSampleText_ByFormat)
{
    // An override of 0 means none. Two decimals round 1234.56789 to 1234.57 and fill up to width
    // 12 with zeros, whereas a width override of 4 counts the digits before the point, giving ten
    // characters.
    const struct
    {
        uint32_t format, width, decimals;
        uint8_t decOverride, widthOverride;
        const char* text;
    } cases[] = {
        {7, 12, 5, 0, 0, "001234.56789"},
        {7, 12, 5, 0, 4, "1234.56789"},
        {7, 12, 5, 2, 0, "000001234.57"},
        {0, 0, 0, 0, 0, "123"},
        {4, 0, 0, 0, 0, "12345"},
        {5, 0, 0, 0, 0, "1234567890"},
        {11, 0, 0, 0, 0, "HH:MM:SS"},
        {13, 0, 0, 0, 0, "0x12345678"},
        {14, 0, 0, 0, 0, "SEL"},
        {15, 0, 0, 0, 0, "1.23456780 / 1234567890 (STAT)"},
        {16, 0, 0, 0, 0, "??????????"},
        {18, 0, 0, 0, 0, "???.???.???.???"},
        {19, 0, 0, 0, 0, "??:??:??:??:??:??"},
    };
    uint32_t n = 3000;
    for (const auto& c : cases)
    {
        zemIdType* id = Add(Row(n, "id_s" + std::to_string(n), c.format, ZEM_TYPE_DOUBLE, c.width, c.decimals));
        ++n;
        EXPECT_EQ(zemIdFormat::GetSampleText(*id, c.decOverride, c.widthOverride), c.text) << c.format;
    }
    static const uint32_t kChoices[] = {101, 302, 0};
    // The sample must be as wide as the longest choice once its markup is gone and its entity has
    // become one character: eight here against two for "No".
    zemIdDefinition d = Row(3100, "id_choice", 14);
    d.choiceTexts = kChoices;
    EXPECT_EQ(zemIdFormat::GetSampleText(*Add(d), 0, 0), "????????"); // "Long °C2"
}

TEST_F(FormatFixture, Names_ElementsAndSearchText)
{
    zemIdRows r;
    m.AddGroup("Stream");
    zemIdDefinition d = r.Row(300, "id_value_s", ZEM_TYPE_DOUBLE, 0, 8);
    m.AddId(d);
    // Five copies have elements 0 to 4. Shown names count them from 1, so element 4 is "Value.5",
    // while the unique name keeps the zero-based [4].
    m.RepeatGroup(5);
    zemIdType* e4 = m.FindById(300, 4);
    ASSERT_TRUE(e4->IsElement());
    EXPECT_EQ(zemIdFormat::GetFullName(*e4), "Value.5");
    EXPECT_EQ(zemIdFormat::GetName(*e4), "Value");
    EXPECT_EQ(zemIdFormat::GetSearchText(*e4).utf8_string(), "Value.5 Display id_value_s id_value_s[4]");
    EXPECT_EQ(zemIdFormat::GetGroupPath(*e4), ""); // no group items built yet

    zemIdType* custom = m.CreatePseudoId("My label", "id_custom", 0);
    EXPECT_EQ(zemIdFormat::GetFullName(*custom), "My label");
    EXPECT_EQ(zemIdFormat::GetSearchText(*custom), "My label id_custom");
}
