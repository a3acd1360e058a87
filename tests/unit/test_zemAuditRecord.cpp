/*
 * Tests the parser for one audit record, the loop that decodes a whole log and the thread that
 * fetches the log from a unit. Records are put together from bytes, sealed with a CRC-32 and then
 * cut, padded or altered. The parser must either return a record and move the position past its
 * CRC, or refuse it and leave the position alone. The loop is also compared with a second reader,
 * written out step by step, over generated logs. The thread runs on a recording channel, so the
 * tests can compare the exact commands and see that the block is freed.
 */
#include <zlib.h>

#include <cstring>
#include <functional>
#include <random>

#include <gtest/gtest.h>

#include "unit/zemAuditLogThread.h"
#include "unit/zemAuditRecord.h"
#include "zemAllocationWatch.h"
#include "zemAuditTestUnit.h"
#include "zemRecordingComms.h"
#include "zemSimAuditLog.h"

using namespace zemSimAudit;

namespace
{
using AuditUnit = zemAuditTestUnit;

// Each word becomes two bytes, high byte first: {120, 0} gives 00 78 00 00, an id followed by its
// element.
std::vector<uint8_t> Be(std::initializer_list<uint32_t> words16)
{
    std::vector<uint8_t> v;
    for (uint32_t w : words16)
        Add16(v, w);
    return v;
}

std::vector<uint8_t> Float(float f)
{
    // The bit pattern is copied, not converted, and written high byte first: 1.5f is 0x3FC00000
    // and gives 3F C0 00 00.
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    std::vector<uint8_t> v;
    Add32(v, bits);
    return v;
}

std::vector<uint8_t> Double(double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    std::vector<uint8_t> v;
    // The high half goes first, so the eight bytes come out in the unit's order on a host of
    // either byte order: 7.25 starts with 40 1D.
    Add32(v, uint32_t(bits >> 32));
    Add32(v, uint32_t(bits));
    return v;
}

std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> v;
    for (const auto& p : parts)
        v.insert(v.end(), p.begin(), p.end());
    return v;
}

std::vector<uint8_t> Head(std::vector<uint8_t> record)
{
    // Works on its own copy, so the caller's record keeps its full length.
    record.resize(zemAuditRecord::HEADER_SIZE);
    return record;
}

// An attached value of id 120: id, element, float.
std::vector<uint8_t> FlowValue(float f)
{
    // Four bytes of id and element and four of value: 8 bytes for each attached value, the figure
    // the larger tests below count with.
    return Cat({Be({120, 0}), Float(f)});
}
} // namespace

// Record takes the event code, the event data, the payload, the number of attached values and
// their bytes. A row gives the outcome wanted and, for a record that parses, its text.
TEST(zemAuditRecord, Parse_DecodesOrRefusesEachKindOfRecord)
{
    AuditUnit u;
    struct Case
    {
        const char* what;
        // A text payload is two strings, user and text, each a 2-byte length L in bytes and then
        // UTF-16 units. In the odd row the first L is 5: floor(5 / 2) = 2 units give "Ab", and the
        // spare byte 9 is stepped over, so the next length, 3, is read from the right place and
        // gives "x".
        std::vector<uint8_t> bytes;
        zemAuditRecord::Outcome outcome;
        // In the alarm rows the last payload byte chooses between on (1) and off (0). Id 10 is an
        // array, so its element 0 appears as the suffix .1, counted from one; id 120 has no
        // elements and gets no suffix.
        wxString text; // Format of the record
        // May be null, for rows in which outcome and text say enough.
        std::function<void(const zemAuditRecord&)> check;
    } cases[] = {
        {"user text", Record(5, 0, TextPayload(u"Ann", u"Name changed")), zemAuditRecord::Outcome::Record,
         "Name changed", [](const zemAuditRecord& r) { EXPECT_EQ("Ann", r.userName); }},
        {"text entry bytes of the sender: user abc, empty text",
         Record(5, 0, {0, 8, 0, 'a', 0, 'b', 0, 'c', 0, 0, 0, 2, 0, 0}), zemAuditRecord::Outcome::Record, "",
         [](const zemAuditRecord& r) { EXPECT_EQ("abc", r.userName); }},
        {"odd L uses floor(L/2) units", Record(5, 0, {0, 5, 0, 'A', 0, 'b', 9, 0, 3, 0, 'x', 0}),
         zemAuditRecord::Outcome::Record, "x", [](const zemAuditRecord& r) { EXPECT_EQ("Ab", r.userName); }},
        {"change of a 4-byte id: payload 12", Record(4, 1, Cat({Be({120, 0}), Float(1.5f), Float(-2.0f)})),
         zemAuditRecord::Outcome::Record, "Value Changed: Flow",
         [](const zemAuditRecord& r) {
             EXPECT_EQ(1, r.eventData);
             // The payload holds the id, the old value and then the new one: 4 + 2 x 4 = 12 bytes
             // here, and 4 + 2 x 8 = 20 for the double in the next row.
             EXPECT_FLOAT_EQ(1.5f, r.GetOldValue().GetFloat());
             EXPECT_FLOAT_EQ(-2.0f, r.GetNewValue().GetFloat());
         }},
        {"change of an 8-byte id: payload 20", Record(4, 0, Cat({Be({121, 0}), Double(7.25), Double(8.5)})),
         zemAuditRecord::Outcome::Record, "Value Changed: T121",
         [](const zemAuditRecord& r) { EXPECT_DOUBLE_EQ(8.5, r.GetNewValue().GetDouble()); }},
        {"general event 1", Record(1, 1, {}), zemAuditRecord::Outcome::Record, "General: Powerup", nullptr},
        {"general event 11 has no text", Record(1, 11, {}), zemAuditRecord::Outcome::Record, "General: ", nullptr},
        {"general event 40 beyond the table", Record(1, 40, {}), zemAuditRecord::Outcome::Record, "General: ", nullptr},
        // The setup's text is no printf format: one unsigned conversion, the rest as it stands.
        {"general event with a value", Record(2, 3, {7}), zemAuditRecord::Outcome::Record,
         "General: Level   7 of %s at 100% %u", nullptr},
        {"alarm on an element: suffix .1", Record(3, 0, Cat({{0, 0, 3, 0x84}, Be({10, 0}), {1}})),
         zemAuditRecord::Outcome::Record, "Alarm On: High Flow.1", nullptr},
        {"alarm off, no element", Record(3, 0, Cat({{0, 0, 3, 0x84}, Be({120, 0}), {0}})),
         zemAuditRecord::Outcome::Record, "Alarm Off: High Flow", nullptr},
        {"code 9 has no payload", Record(9, 0, {}), zemAuditRecord::Outcome::Record, "Unknown Event Code", nullptr},
        {"two attached values", Record(1, 1, {}, 2, Cat({FlowValue(3.0f), FlowValue(4.0f)})),
         zemAuditRecord::Outcome::Record, "General: Powerup",
         [](const zemAuditRecord& r) {
             ASSERT_EQ(2u, r.values.size());
             EXPECT_FLOAT_EQ(4.0f, r.values[1].value.GetFloat());
             EXPECT_TRUE(r.IsExpandable());
         }},
        // Its values take the none id's size.
        {"an id the dictionary lacks is the none id", Record(4, 0, Cat({Be({999, 0}), {0, 0, 0, 1, 0, 0, 0, 2}})),
         zemAuditRecord::Outcome::Record, "Value Changed: " + u.unit.ids.GetNoneId()->GetFullName(),
         [&u](const zemAuditRecord& r) { EXPECT_EQ(u.unit.ids.GetNoneId(), r.id); }},
        {"a time no calendar holds", Record(1, 1, {}, 0, {}, Stamp{{0, 0, 12, 0, 1, 13, 26, 0}}),
         zemAuditRecord::Outcome::Record, "General: Powerup",
         [](const zemAuditRecord& r) { EXPECT_FALSE(r.time.IsValid()); }},
        {"N = 3 holding 2 values", Record(1, 1, {}, 3, Cat({FlowValue(3.0f), FlowValue(4.0f)})),
         zemAuditRecord::Outcome::None, "", nullptr},
        // Regression: 4 x N was taken in 32 bits, so N = 0x40000001 asked for 4 bytes.
        {"N = 0x40000001", Record(1, 1, {}, 0x40000001u, FlowValue(3.0f)), zemAuditRecord::Outcome::None, "", nullptr},
        {"a value change cut in its new value", Record(4, 0, Cat({Be({121, 0}), Double(1), {1, 2, 3}})),
         zemAuditRecord::Outcome::None, "", nullptr},
        {"a text length past the end", Record(5, 0, {0xFF, 0xFE, 0, 'a'}), zemAuditRecord::Outcome::None, "", nullptr},
        {"header only", Head(Record(1, 1, {})), zemAuditRecord::Outcome::None, "", nullptr},
        {"23 bytes", std::vector<uint8_t>(23, 0xBA), zemAuditRecord::Outcome::None, "", nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const uint8_t* p = c.bytes.data();
        std::unique_ptr<zemAuditRecord> record;
        // Parse takes the position by reference and moves it. The limit is the largest 32-bit
        // number, so no size field is too large here.
        ASSERT_EQ(c.outcome, zemAuditRecord::Parse(p, &u.unit, c.bytes.data() + c.bytes.size(), 0xFFFFFFFFu, record));
        if (c.outcome != zemAuditRecord::Outcome::Record)
        {
            // A caller that gets None has to move on by itself, or it would try the same place for
            // ever.
            EXPECT_EQ(c.bytes.data(), p) << "the position stays";
            EXPECT_FALSE(record);
            continue;
        }
        ASSERT_TRUE(record);
        EXPECT_EQ(c.bytes.data() + c.bytes.size(), p) << "the position moves past the CRC";
        EXPECT_EQ(c.text, record->Format());
        // size is the record's own size field, which equals the whole length here because Record
        // counts all its bytes by default.
        EXPECT_EQ(c.bytes.size(), record->size);
        if (c.check)
            c.check(*record);
    }
}

TEST(zemAuditRecord, Parse_MarkerEmptySlotLimitAndEveryFlippedBit)
{
    AuditUnit u;
    // 24 bytes of header, 12 of payload, 4 for the count, 8 for one attached value and 4 for the
    // CRC: 52 bytes.
    const std::vector<uint8_t> good = Record(4, 2, Cat({Be({120, 0}), Float(1.5f), Float(2.5f)}), 1, FlowValue(9.0f));
    auto parse = [&u](const std::vector<uint8_t>& bytes, uint32_t limit = 0xFFFFFFFFu) {
        const uint8_t* p = bytes.data();
        std::unique_ptr<zemAuditRecord> record;
        return zemAuditRecord::Parse(p, &u.unit, bytes.data() + bytes.size(), limit, record);
    };
    ASSERT_EQ(zemAuditRecord::Outcome::Record, parse(good));

    std::vector<uint8_t> slot = good;
    slot[15] = 0xFF;
    SealCrc(slot);
    EXPECT_EQ(zemAuditRecord::Outcome::None, parse(slot)) << "byte 15 0xFF marks an empty slot, CRC or not";
    std::vector<uint8_t> marker = good;
    marker[0] = 0xBB;
    EXPECT_EQ(zemAuditRecord::Outcome::None, parse(marker));
    // The limit is inclusive: a size field of 52 is too large for 51 and accepted for 52.
    EXPECT_EQ(zemAuditRecord::Outcome::TooLarge, parse(good, uint32_t(good.size() - 1)));
    EXPECT_EQ(zemAuditRecord::Outcome::Record, parse(good, uint32_t(good.size())));

    // Starts at 4 because the CRC does not cover the marker, which the check above tests
    // separately. From there on each bit counts, those of the CRC itself included: 48 bytes, 384
    // variants.
    for (size_t at = 4; at < good.size(); ++at)
        for (int bit = 0; bit < 8; ++bit)
        {
            std::vector<uint8_t> bad = good;
            bad[at] ^= uint8_t(1 << bit);
            // A flipped bit in the size field may only push it above the limit.
            const zemAuditRecord::Outcome outcome = parse(bad, uint32_t(good.size() + 256));
            EXPECT_NE(zemAuditRecord::Outcome::Record, outcome) << "offset " << at << " bit " << bit;
        }
    // The CRC is zlib's over offset 4 to the CRC.
    const uLong crc = crc32(0L, good.data() + 4, uInt(good.size() - 8));
    // The CRC is stored high byte first, so the last byte of the record is its lowest.
    EXPECT_EQ(uint8_t(crc), good.back());
}

TEST(zemAuditRecord, Parse_ADamagedRecordAllocatesNothingForTheValuesItClaims)
{
    ZEM_REQUIRE_ALLOCATION_WATCH();
    AuditUnit u;
    // 131,072 attached values of 8 bytes each: a megabyte of record whose
    // last byte is wrong, as one damaged record in a large log is.
    const uint32_t count = 1u << 17;
    std::vector<uint8_t> values;
    // Eight bytes for each value, as FlowValue makes them.
    values.reserve(size_t(count) * 8);
    for (uint32_t i = 0; i < count; ++i)
    {
        const std::vector<uint8_t> v = FlowValue(float(i));
        values.insert(values.end(), v.begin(), v.end());
    }
    std::vector<uint8_t> damaged = Record(1, 1, {}, count, values);
    // Damages the last byte of the CRC, so marker, count and values still look right when the
    // parser walks them.
    damaged.back() ^= 0x01;
    const size_t largest = zemAllocationWatch::Largest([&] {
        const uint8_t* p = damaged.data();
        std::unique_ptr<zemAuditRecord> record;
        EXPECT_EQ(zemAuditRecord::Outcome::None,
                  zemAuditRecord::Parse(p, &u.unit, damaged.data() + damaged.size(), 0xFFFFFFFFu, record));
    });
    // The claimed values take 1 MiB in the record alone, so a block sized by their count cannot
    // stay below 64 KiB. The parser has to check the CRC before it makes room for them.
    EXPECT_LT(largest, size_t(64 * 1024)) << "a block for the claimed values";

    // Sealed again, the same bytes are a record with every value.
    damaged.back() ^= 0x01;
    const uint8_t* p = damaged.data();
    std::unique_ptr<zemAuditRecord> record;
    ASSERT_EQ(zemAuditRecord::Outcome::Record,
              zemAuditRecord::Parse(p, &u.unit, damaged.data() + damaged.size(), 0xFFFFFFFFu, record));
    ASSERT_EQ(count, record->values.size());
    // The last value is 131,071, which a float holds exactly.
    EXPECT_FLOAT_EQ(float(count - 1), record->values.back().value.GetFloat());
}

TEST(zemAuditRecord, Parse_TheContentPlacesTheCrcWhateverTheSizeFieldCounts)
{
    AuditUnit u;
    // good is 24 + 4 + 8 + 4 = 40 bytes and next is 32, so even a claim of 48 lies within the
    // bytes given.
    const std::vector<uint8_t> good = Record(1, 1, {}, 1, FlowValue(2.0f)), next = Record(9, 0, {});
    // The size field set apart from the content; the CRC made right for the content.
    auto sized = [](std::vector<uint8_t> r, int64_t size) {
        Set32(r, 4, uint32_t(size));
        // The CRC covers the size field, so it has to be made again after the field is set;
        // otherwise the row would fail for its CRC and say nothing about the size.
        SealCrc(r);
        return r;
    };
    // Content the size field covers but no field takes, and a CRC after it.
    std::vector<uint8_t> padded = good;
    // The four bytes go in at offset 36, where the content ends. The parser looks for the CRC
    // there, finds 11 11 11 11 and refuses the record, although a CRC that covers them follows.
    padded.insert(padded.end() - 4, 4, 0x11);
    Seal(padded);
    // Regression: a record was refused unless its size field counted it
    // from the marker to the CRC, so a unit that counts another extent had
    // empty logs.
    struct Case
    {
        const char* what;
        std::vector<uint8_t> record;
        zemAuditRecord::Outcome outcome;
    } cases[] = {
        {"as written", good, zemAuditRecord::Outcome::Record},
        {"a size field 8 beyond the content", sized(good, int64_t(good.size()) + 8), zemAuditRecord::Outcome::Record},
        {"a size field 2 short of it", sized(good, int64_t(good.size()) - 2), zemAuditRecord::Outcome::Record},
        {"a size field below a record's least", sized(good, 31), zemAuditRecord::Outcome::Record},
        {"4 bytes the content does not take", padded, zemAuditRecord::Outcome::None},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A record follows, so the bytes a size field claims exist.
        const std::vector<uint8_t> bytes = Cat({c.record, next});
        const uint8_t* p = bytes.data();
        std::unique_ptr<zemAuditRecord> record;
        EXPECT_EQ(c.outcome, zemAuditRecord::Parse(p, &u.unit, bytes.data() + bytes.size(), 0xFFFFFFFFu, record));
        if (c.outcome == zemAuditRecord::Outcome::Record)
        {
            // The position moves by the 40 bytes of content, even where the size field says 48, 38
            // or 31.
            EXPECT_EQ(bytes.data() + c.record.size(), p) << "the next record starts here";
            ASSERT_EQ(1u, record->values.size());
            EXPECT_FLOAT_EQ(2.0f, record->values[0].value.GetFloat());
        }
    }
}

namespace
{
// A general event (code 1, number 1) laid out byte by byte: marker at 0,
// size field at 4, time bytes 8 to 15, event data at 16, event code at 18,
// 4 bytes at 20, N = 0 at 24, the CRC-32 of offsets 4 to 27 at 28: 32 bytes.
std::vector<uint8_t> GeneralEventBytes(uint32_t sizeField, uint8_t hundredths = 0)
{
    // Built without Record and Seal, so what these tests expect does not depend on those helpers.
    std::vector<uint8_t> r = {0xBA,
                              0xBA,
                              0xBA,
                              0xBA,
                              uint8_t(sizeField >> 24),
                              uint8_t(sizeField >> 16),
                              uint8_t(sizeField >> 8),
                              uint8_t(sizeField),
                              5,
                              30,
                              14,
                              0,
                              3,
                              3,
                              26,
                              hundredths,
                              0,
                              1,
                              0,
                              1,
                              0,
                              0,
                              0,
                              0,
                              0,
                              0,
                              0,
                              0};
    // 24 bytes from offset 4, the size field, to the end of the count at 27.
    const uLong crc = crc32(0L, r.data() + 4, 24);
    // The shifts are 24, 16, 8 and 0, which puts the high byte first.
    for (int i = 0; i < 4; ++i)
        r.push_back(uint8_t(crc >> (24 - 8 * i)));
    return r;
}

// The same bytes with `extra` inserted before the CRC, which covers them.
std::vector<uint8_t> GeneralEventWithBytesBeforeTheCrc(uint32_t sizeField, size_t extra)
{
    std::vector<uint8_t> r = GeneralEventBytes(sizeField);
    // Drops the old CRC, so the extra bytes follow the count directly. With extra = 4 the record
    // grows to 32 + 4 = 36 bytes.
    r.resize(28);
    r.insert(r.end(), extra, 0x11);
    const uLong crc = crc32(0L, r.data() + 4, uInt(r.size() - 4));
    for (int i = 0; i < 4; ++i)
        r.push_back(uint8_t(crc >> (24 - 8 * i)));
    return r;
}
} // namespace

// What the size field and the content decide for one record and for a log
// of such records, on both roads: the log windows resynchronise, an SD
// card's log ends at the first place without a record.
TEST(zemAuditRecord, Parse_WhatTheSizeFieldAndTheContentDecide)
{
    AuditUnit u;
    using Outcome = zemAuditRecord::Outcome;
    std::vector<uint8_t> badCrc = GeneralEventBytes(32);
    badCrc.back() ^= 1;
    std::vector<uint8_t> cut = GeneralEventBytes(32);
    // Keeps the 28 bytes up to the end of the count and loses just the CRC.
    cut.resize(28);
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        // Compared with the size field, not with the bytes the record really takes. A field of 0
        // passes a limit of 0 although the record has 32 bytes, while a field of 32 exceeds a
        // limit of 31.
        uint32_t limit;
        Outcome outcome;
    } cases[] = {
        {"a size field of the whole record, 32", GeneralEventBytes(32), 0xFFFFFFFFu, Outcome::Record},
        {"a size field of the whole minus 8, 24", GeneralEventBytes(24), 0xFFFFFFFFu, Outcome::Record},
        {"a size field of the whole minus 4, 28", GeneralEventBytes(28), 0xFFFFFFFFu, Outcome::Record},
        {"a size field of 0", GeneralEventBytes(0), 0xFFFFFFFFu, Outcome::Record},
        {"a size field of 0 under a limit of 0", GeneralEventBytes(0), 0, Outcome::Record},
        {"a size field beyond the bytes there are", GeneralEventBytes(0xFFFFFFF0u), 0xFFFFFFFFu, Outcome::Record},
        {"a size field above the limit", GeneralEventBytes(32), 31, Outcome::TooLarge},
        {"a wrong CRC", badCrc, 0xFFFFFFFFu, Outcome::None},
        {"4 bytes the content does not take, sized and sealed", GeneralEventWithBytesBeforeTheCrc(36, 4), 0xFFFFFFFFu,
         Outcome::None},
        {"byte 15 0xFF under a right CRC", GeneralEventBytes(32, 0xFF), 0xFFFFFFFFu, Outcome::None},
        {"cut before the CRC", cut, 0xFFFFFFFFu, Outcome::None},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const uint8_t* p = c.bytes.data();
        std::unique_ptr<zemAuditRecord> record;
        EXPECT_EQ(c.outcome, zemAuditRecord::Parse(p, &u.unit, c.bytes.data() + c.bytes.size(), c.limit, record));
        if (c.outcome == Outcome::Record)
        {
            ASSERT_TRUE(record);
            // 32 bytes in each row that parses, whatever its size field says.
            EXPECT_EQ(c.bytes.data() + 32, p) << "the position moves past the CRC";
            EXPECT_EQ("General: Powerup", record->Format());
        }
        else
            EXPECT_EQ(c.bytes.data(), p);
    }

    // Three records of 32 bytes each whose size fields say 24, 28 and 0. Moving on by the size
    // field instead of the content would miss the second record and never leave the third.
    const std::vector<uint8_t> log = Cat({GeneralEventBytes(24), GeneralEventBytes(28), GeneralEventBytes(0)});
    for (bool resynchronise : {true, false})
    {
        SCOPED_TRACE(resynchronise ? "resynchronised" : "ends at the first place without a record");
        zemAuditLogRecords records;
        zemDecodeAuditLog(log.data(), log.size(), &u.unit, records, nullptr, resynchronise);
        ASSERT_EQ(3u, records.size());
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ("General: Powerup", records[i]->Format()) << i;
        // The size field is kept as it was read, so it must not be used as the record's length.
        EXPECT_EQ(24u, records[0]->size);
        EXPECT_EQ(0u, records[2]->size);
    }
}

TEST(zemAuditRecord, DecodeLoop_DamageThatClaimsTheRestOfTheLogIsPassedOver)
{
    AuditUnit u;
    const std::vector<uint8_t> a = Record(1, 1, {}), c = Record(5, 0, TextPayload(u"U", u"c"));
    // Regression: a record with a wrong CRC was walked over the rest of the
    // log by its attached values, then tried again one byte on, so a log of
    // such records took time with the square of its size.
    std::vector<uint8_t> claims = Record(1, 1, {}, 2);
    claims.back() ^= 1;
    // A CRC over more than the content takes is no CRC of the record: the
    // record inside those bytes is one.
    std::vector<uint8_t> made = Record(1, 1, {});
    // Replaces the CRC with the whole of c, four zero bytes and, through Seal, a new CRC at the
    // end. The outer content ends at 28, where the marker of c stands instead of a CRC, so the
    // outer record is refused and c is found inside it.
    made.resize(made.size() - 4);
    made.insert(made.end(), c.begin(), c.end());
    made.insert(made.end(), 4, 0);
    Seal(made);
    struct Case
    {
        const char* what;
        std::vector<uint8_t> log;
        std::vector<wxString> texts;
    } cases[] = {
        {"values that claim the rest", Cat({claims, claims, a, claims, c}), {"General: Powerup", "c"}},
        {"a CRC over more than the content", Cat({a, made, a}), {"General: Powerup", "c", "General: Powerup"}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        std::vector<wxString> texts;
        // The records on either side of the damage must come out, in log order and without
        // duplicates.
        for (const auto& r : u.Decode(k.log))
            texts.push_back(r->Format());
        EXPECT_EQ(k.texts, texts);
    }
}

namespace
{
// Where records stand in a log, by the rules read plainly: each step as
// stated, every value walked from its record, garbage passed up to the next
// marker (or, without resynchronising, the end at the first place without a
// record).
std::vector<std::pair<size_t, size_t>> RecordsReadPlainly(const std::vector<uint8_t>& log, zemFCIdManager& ids,
                                                          bool resynchronise)
{
    const size_t n = log.size();
    // Neither reader checks the bounds, so each use comes after a test of the bytes left. High
    // byte first: 01 02 gives 0x0102.
    auto be16 = [&](size_t at) { return uint32_t(log[at]) << 8 | log[at + 1]; };
    auto be32 = [&](size_t at) { return be16(at) << 16 | be16(at + 2); };
    auto sizeAt = [&](size_t at) {
        // The result is used without a null check: an id the dictionary lacks yields the none id,
        // whose size then counts.
        return uint64_t(ids.FindById(uint16_t(be16(at)), uint16_t(be16(at + 2)))->GetSize());
    };
    // Tries for one record at p and sets end, the offset after its CRC, only on success.
    auto one = [&](size_t p, size_t& end) {
        // The length test has to come first, because the marker and byte 15 are read after it.
        // Exactly 24 bytes are a header with nothing behind it, which is refused too.
        if (n - p < 24 || be32(p) != 0xBABABABA || log[p + 15] == 0xFF || n - p == 24)
            return false;
        size_t q = p + 24;
        auto take = [&](uint64_t k) {
            // Compares with the bytes left instead of adding to q, so a very large k cannot wrap
            // round and pass.
            if (n - q < k)
                return false;
            q += size_t(k);
            return true;
        };
        // The event code decides how long the payload is. Codes without a case of their own have
        // none, so the count follows the header directly.
        switch (be16(p + 18))
        {
        case 2:
            if (!take(1))
                return false;
            break;
        case 3:
            if (!take(9))
                return false;
            break;
        case 4: {
            if (n - q < 4)
                return false;
            // Both values have the size of the id's type, so it must be looked up before they can
            // be stepped over.
            const uint64_t s = sizeAt(q);
            if (!take(4) || !take(2 * s))
                return false;
            break;
        }
        case 5:
            // User name, then text. Each takes its 2 length bytes and as many bytes as they say,
            // odd or even.
            for (int k = 0; k < 2; ++k)
                if (n - q < 2 || !take(2 + be16(q)))
                    return false;
            break;
        default:
            break;
        }
        if (n - q < 4)
            return false;
        const uint32_t count = be32(q);
        // Each attached value needs at least the 4 bytes of its id, so an absurd count is refused
        // before the loop. The product is taken in 64 bits: 0x40000001 x 4 stays 0x100000004 and
        // does not shrink to 4.
        if (!take(4) || n - q < 4 * uint64_t(count))
            return false;
        for (uint32_t i = 0; i < count; ++i)
        {
            if (n - q < 4)
                return false;
            const uint64_t s = sizeAt(q);
            if (!take(4 + s))
                return false;
        }
        // The CRC stands where the content ended, and it covers the bytes from p + 4 up to there.
        // The size field plays no part in finding it.
        if (n - q < 4 || uint32_t(crc32(0L, log.data() + p + 4, uInt(q - p - 4))) != be32(q))
            return false;
        end = q + 4;
        return true;
    };
    std::vector<std::pair<size_t, size_t>> found;
    for (size_t p = 0;;)
    {
        size_t end = 0;
        if (one(p, end))
        {
            found.emplace_back(p, end);
            // Goes on right behind the CRC. A record takes at least 32 bytes, so this always moves
            // forward.
            p = end;
            continue;
        }
        // Without resynchronising, the first place that holds no record ends the log, and whatever
        // follows is not looked at.
        if (!resynchronise || n - p < 4)
            break;
        // One byte on before the search, or the marker that was just refused would be found again.
        ++p;
        // The bytes left are tested before be32 reads four of them.
        while (n - p >= 4 && be32(p) != 0xBABABABA)
            ++p;
        if (n - p < 4)
            break;
    }
    return found;
}
} // namespace

TEST(zemAuditRecord, DecodeLoop_FindsTheRecordsAPlainReadingFindsInSeededLogs)
{
    AuditUnit u;
    // A fixed seed: the standard defines the engine's sequence, so a failing log comes up again in
    // the next run.
    std::mt19937 random(128);
    // n must not be 0. The slight bias of the modulo does not matter here.
    auto below = [&](uint32_t n) { return uint32_t(random() % n); };
    // Values of a float, a double, an element of the array and an id the dictionary lacks.
    auto value = [&] {
        switch (below(4))
        {
        case 0:
            return FlowValue(float(below(100)));
        case 1:
            return Cat({Be({121, 0}), Double(below(100))});
        case 2:
            return Cat({Be({10, uint32_t(below(3))}), Double(1.5)});
        default:
            return Cat({Be({999, 0}), {0, 0, 0, uint8_t(below(256))}});
        }
    };
    auto record = [&] {
        static const uint16_t codes[] = {1, 2, 3, 4, 5, 9};
        const uint16_t code = codes[below(6)];
        // Stays empty for the codes 1 and 9, which carry no payload.
        std::vector<uint8_t> payload;
        if (code == 2)
            payload = {uint8_t(below(256))};
        else if (code == 3)
            payload = Cat({{0, 0, 3, 0x84}, Be({below(2) ? 10u : 120u, 0}), {uint8_t(below(2))}});
        else if (code == 4)
            payload =
                below(2) ? Cat({Be({120, 0}), Float(1.0f), Float(2.0f)}) : Cat({Be({121, 0}), Double(1), Double(2)});
        else if (code == 5)
            payload = TextPayload(u"ops", std::u16string(below(20), u'x'));
        const uint32_t count = below(4);
        std::vector<uint8_t> attached;
        for (uint32_t i = 0; i < count; ++i)
            attached = Cat({attached, value()});
        // At most three attached values and an event number up to 11, all consistent, so the
        // record is valid until something damages it.
        std::vector<uint8_t> r = Record(code, uint16_t(below(12)), payload, count, attached);
        // Any extent at all: the size field is this record's tag here.
        Set32(r, 4, uint32_t(random()));
        // The CRC covers the tag, so it has to be made again.
        SealCrc(r);
        return r;
    };
    // seed is just the number of the round. The generator runs on from one round to the next, so
    // the twelve logs differ.
    for (int seed = 0; seed < 12; ++seed)
    {
        SCOPED_TRACE(seed);
        const size_t target = 48 * 1024;
        std::vector<uint8_t> log;
        // Records whose values claim the rest behind a wrong CRC first, then
        // a mix of records, damage, such claims and garbage.
        for (int piece = 0; log.size() < target; ++piece)
        {
            // The first eight pieces are false claims. After them one piece in ten is another
            // claim, one a damaged record, one a run of garbage, and about seven are good records.
            const uint32_t kind = piece < 8 ? 0 : below(10);
            std::vector<uint8_t> r;
            if (kind == 0)
            {
                // Claims as many 8-byte values as fit in the rest of the log: the first piece
                // claims 49,152 / 8 = 6,144. The loop runs while the log is below the target, so
                // the difference cannot go below zero.
                r = Record(1, 1, {}, uint32_t((target - log.size()) / 8));
                r.back() ^= 1;
            }
            else if (kind == 1)
            {
                r = record();
                // The XOR value is between 1 and 255, so the byte really changes. Offsets below 4
                // are spared: the marker stays, and the CRC has to catch the damage.
                r[4 + below(uint32_t(r.size() - 4))] ^= uint8_t(1 + below(255));
            }
            else if (kind == 2)
                for (uint32_t i = below(40); i-- > 0;)
                    r.push_back(below(3) ? 0xBA : uint8_t(below(256)));
            else
                r = record();
            log.insert(log.end(), r.begin(), r.end());
        }
        for (bool resynchronise : {true, false})
        {
            std::vector<uint32_t> expected, decoded;
            // Records are compared by their random size fields, read back from the log at offset
            // 4. Equal lists mean the same records in the same order.
            for (const auto& [at, end] : RecordsReadPlainly(log, u.unit.ids, resynchronise))
                expected.push_back(uint32_t(log[at + 4]) << 24 | uint32_t(log[at + 5]) << 16 |
                                   uint32_t(log[at + 6]) << 8 | log[at + 7]);
            zemAuditLogRecords records;
            zemDecodeAuditLog(log.data(), log.size(), &u.unit, records, nullptr, resynchronise);
            for (const auto& r : records)
                decoded.push_back(r->size);
            EXPECT_EQ(expected, decoded) << (resynchronise ? "resynchronised" : "to the first place without one");
            // Two empty lists would be equal as well, so this makes sure there was something to
            // compare. It is asked just when resynchronising, since each log begins with a damaged
            // record and the other mode ends there.
            if (resynchronise)
                EXPECT_GT(expected.size(), 20u) << "the log holds records to find";
        }
    }
}

TEST(zemAuditRecord, AttachedValuesAndAChangeAreKeptAsTheirBytesAndDecodedWhenAsked)
{
    AuditUnit u;
    // A double changed from 7.25 to -8.5, with three attached values of different sizes: a float,
    // a double and an id the dictionary lacks, which takes four bytes here. Each size decides
    // where the next value begins.
    const std::vector<uint8_t> bytes =
        Record(4, 0, Cat({Be({121, 0}), Double(7.25), Double(-8.5)}), 3,
               Cat({FlowValue(1.5f), Be({121, 0}), Double(2.25), Be({999, 0}), {0, 0, 0, 1}}));
    const zemAuditLogRecords records = u.Decode(bytes);
    ASSERT_EQ(1u, records.size());
    const zemAuditRecord& r = *records[0];
    EXPECT_DOUBLE_EQ(7.25, r.GetOldValue().GetDouble());
    EXPECT_DOUBLE_EQ(-8.5, r.GetNewValue().GetDouble());
    ASSERT_EQ(3u, r.values.size());
    std::vector<wxString> names;
    for (const zemAuditRecord::AttachedValue& v : r.values)
        names.push_back(v.id ? v.id->GetUniqueName() : wxString("-"));
    EXPECT_EQ((std::vector<wxString>{"id_flow", "id_total", u.unit.ids.GetNoneId()->GetUniqueName()}), names);
    EXPECT_FLOAT_EQ(1.5f, r.values[0].value.GetFloat());
    EXPECT_DOUBLE_EQ(2.25, r.values[1].value.GetDouble());
    // Other codes have no change to show.
    const zemAuditLogRecords general = u.Decode(Record(1, 1, {}));
    ASSERT_EQ(1u, general.size());
    // Asking a general event for its new value is allowed and gives 0.
    EXPECT_EQ(0.0, general[0]->GetNewValue().GetDouble());
    EXPECT_TRUE(general[0]->values.empty());
}

// The first integer conversion takes the value with its flags and width, so "%05d" makes 42 into
// 00042. Later ones stay as written: "%x/%X" with 255 gives "ff/%X". "%%" becomes one percent
// sign, and "%s" and "%n", which printf would take for pointers, are copied as text.
TEST(zemAuditRecord, FormatGeneralEventText_OneUnsignedConversionRestLiteral)
{
    struct Case
    {
        const char* format;
        unsigned value;
        const char* text;
    } cases[] = {
        {"Reset %u", 5, "Reset 5"},      {"%05d left", 42, "00042 left"}, {"%-3u|", 1, "1  |"},
        {"%x/%X", 255, "ff/%X"},         {"%s %n %u", 3, "%s %n 3"},      {"100%% done", 3, "100% done"},
        {"trailing %", 3, "trailing %"}, {"%lu items", 12, "12 items"},   {"no conversion", 3, "no conversion"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, zemFormatGeneralEventText(c.format, c.value)) << c.format;
}

namespace
{
// Counts progress calls so the decoding's throttle shows.
class CountingMonitor : public zemProgressThread
{
public:
    // Nothing is passed on to the base class; the tests need just the number of calls and the last
    // position.
    void SetPos(unsigned int position) override
    {
        ++positions;
        last = position;
    }
    int positions = 0;
    unsigned last = 0;

protected:
    // Not run in these tests: the decoding calls SetPos directly, and the thread is never started.
    ExitCode Work() override { return 0; }
};
} // namespace

TEST(zemAuditRecord, DecodeLoop_SkipsGarbageAndDamageAndEndsOnAShortTail)
{
    AuditUnit u;
    const std::vector<uint8_t> a = Record(1, 1, {}), b = Record(9, 0, {}), c = Record(5, 0, TextPayload(u"U", u"c"));
    std::vector<uint8_t> damaged = Record(5, 0, TextPayload(u"U", u"damaged"));
    // Offset 30 lies behind the 24-byte header, inside the user and text strings, so the marker
    // still matches and the CRC does not.
    damaged[30] ^= 0x10;
    struct Case
    {
        const char* what;
        std::vector<uint8_t> log;
        std::vector<wxString> texts;
    } cases[] = {
        {"3 garbage bytes first", Cat({{1, 2, 3}, a}), {"General: Powerup"}},
        {"a damaged middle record", Cat({a, damaged, b, c}), {"General: Powerup", "Unknown Event Code", "c"}},
        {"under 4 bytes at the end", Cat({a, b, {0xBA, 0xBA, 0xBA}}), {"General: Powerup", "Unknown Event Code"}},
        {"a marker with nothing after it", Cat({a, {0xBA, 0xBA, 0xBA, 0xBA}}), {"General: Powerup"}},
        {"empty", {}, {}},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        zemAuditLogRecords records;
        CountingMonitor monitor;
        // For the empty log data() may be null, so with a size of 0 nothing may be read from it.
        zemDecodeAuditLog(k.log.data(), k.log.size(), &u.unit, records, &monitor);
        std::vector<wxString> texts;
        for (const auto& r : records)
            texts.push_back(r->Format());
        EXPECT_EQ(k.texts, texts);
    }
}

TEST(zemAuditRecord, DecodeLoop_ThrottlesProgressOverGarbage)
{
    AuditUnit u;
    // Regression: the position was set once per byte while resynchronising.
    std::vector<uint8_t> log(1u << 20, 0x11);
    const std::vector<uint8_t> a = Record(1, 1, {});
    log.insert(log.end(), a.begin(), a.end());
    zemAuditLogRecords records;
    CountingMonitor monitor;
    zemDecodeAuditLog(log.data(), log.size(), &u.unit, records, &monitor);
    EXPECT_EQ(1u, records.size());
    // At most 40 calls for more than a million steps.
    EXPECT_LE(monitor.positions, 40);
    // The last position is the end of the log, so the throttle must not swallow the final step.
    EXPECT_EQ(log.size(), monitor.last);
}

namespace
{
// What one run leaves behind. It is copied out because the thread itself is gone when RunThread
// returns.
struct ThreadRun
{
    bool ok;
    std::string commands;
    size_t records;
    wxString error;
};

ThreadRun RunThread(zemRecordUnit& unit, zemRecordingComms& comms, bool power)
{
    // The power log's thread derives from the audit log's, so one pointer serves both; wxThread's
    // virtual destructor makes deleting through it valid.
    std::unique_ptr<zemGetAuditLogThread> thread(power ? new zemPowerLogThread(unit) : new zemGetAuditLogThread(unit));
    // The channel and the monitor have to be in place before Run, since the thread may use them at
    // once.
    thread->SetChannel(&comms);
    comms.SetProgressMonitor(thread.get());
    EXPECT_EQ(wxTHREAD_NO_ERROR, static_cast<wxThread&>(*thread).Run());
    // Results are read after the thread has ended, so no lock is needed for them.
    thread->Wait();
    // TakeMessages passes ownership on, so the messages are deleted here.
    for (zemProgressMessage* m : thread->TakeMessages())
        delete m;
    return {thread->Succeeded(), comms.Joined(), thread->TakeRecords().size(), thread->GetErrorText()};
}
} // namespace

TEST(zemAuditLogThread, ReadsInChunksAndFreesTheBlockOnEveryPath)
{
    AuditUnit u;
    const std::vector<uint8_t> a = Record(1, 1, {});
    // One chunk of 1,048,576 bytes and one byte more, so the read needs a second round for a
    // single byte.
    std::vector<uint8_t> log(1048577, 0);
    std::copy(a.begin(), a.end(), log.begin() + 5);
    // The second record begins at 1,048,577 - 32 = 1,048,545. Its last byte falls into the second
    // chunk, and it decodes only if the chunks are joined without a gap.
    std::copy(a.begin(), a.end(), log.end() - a.size()); // across the chunk border
    struct Case
    {
        const char* failing;
        bool ok;
        // In the second round Ag counts on in the log (1048576) while MR starts at 0 again: the
        // same block is used for each chunk. MD ends each run whose MA succeeded and is missing
        // when MA itself failed.
        std::string commands;
        size_t records;
    } cases[] = {
        {"", true, "As MA(1048576) Ag(0,1048576) MQ MR(0,1048576) Ag(1048576,1) MQ MR(0,1) MD", 2},
        {"As", false, "As", 0},
        {"MA", false, "As MA(1048576)", 0},
        {"Ag", false, "As MA(1048576) Ag(0,1048576) MD", 0},
        {"MR", false, "As MA(1048576) Ag(0,1048576) MQ MR(0,1048576) MD", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.failing);
        zemRecordingComms comms;
        comms.auditLog = log;
        // The first row names no command and runs without a failure.
        if (*c.failing)
            comms.failOn[c.failing] = 1;
        const ThreadRun run = RunThread(u.unit, comms, false);
        EXPECT_EQ(c.ok, run.ok);
        EXPECT_EQ(c.commands, run.commands);
        EXPECT_EQ(c.records, run.records);
        EXPECT_EQ(0u, comms.LiveBuffers());
        if (!c.ok)
        {
            // The error text must name the command that failed, not one that ran afterwards, such
            // as the MD that frees the block.
            EXPECT_EQ(std::string("(zemRecordingComms::") + c.failing + ") error", run.error.ToStdString());
        }
    }
}

TEST(zemAuditLogThread, EmptyLogSucceedsAndPowerLogUsesItsCommands)
{
    AuditUnit u;
    zemRecordingComms empty;
    ThreadRun run = RunThread(u.unit, empty, false);
    EXPECT_TRUE(run.ok);
    // An empty log still allocates the block and frees it again; just the copying is left out.
    EXPECT_EQ("As MA(1048576) MD", run.commands);
    EXPECT_EQ(0u, run.records);

    zemRecordingComms power;
    power.powerLog = Record(1, 1, {});
    run = RunThread(u.unit, power, true);
    EXPECT_TRUE(run.ok);
    // The power log differs in its size and copy commands, AS and AG instead of As and Ag. The
    // memory commands are the same, and 32 is the length of its one record.
    EXPECT_EQ("AS MA(1048576) AG(0,32) MQ MR(0,32) MD", run.commands);
    EXPECT_EQ(1u, run.records);
}

TEST(zemAuditLogThread, ASizeAboveTheBoundIsAFailedReadNotAnAllocation)
{
    AuditUnit u;
    // Regression: the reader allocated whatever size the unit reported, up to 4 GiB.
    for (int64_t claim : {int64_t(kMaxAuditLogBytes) + 1, int64_t(0xFFFFFFFF)})
    {
        zemRecordingComms comms;
        comms.auditLogClaim = claim;
        const ThreadRun run = RunThread(u.unit, comms, false);
        EXPECT_FALSE(run.ok);
        EXPECT_EQ("As", run.commands) << "nothing is allocated on the unit either";
        // The message has to show the size the unit claimed, so the user can see why the read
        // failed.
        EXPECT_TRUE(run.error.Contains(wxString::Format("%u", unsigned(claim)))) << run.error;
    }
    // A claim within the bound that the unit cannot deliver fails at the copy.
    zemRecordingComms comms;
    comms.auditLog = Record(1, 1, {});
    // 100 bytes are claimed and 32 exist. The bound lets this through, so the failure comes later,
    // with a block already allocated that must still be freed.
    comms.auditLogClaim = 100;
    const ThreadRun run = RunThread(u.unit, comms, false);
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(0u, comms.LiveBuffers());
}
