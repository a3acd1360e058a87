/*
 * Checks the value an id carries, which keeps number, composite, text and id forms side by side.
 * Setters fill the forms; Read and Write convert to and from device bytes, high byte first;
 * WriteFile and ReadFile use records of a type code, a length byte and a payload in host order.
 * The type code given with a call, or found in the record, picks the form that is used, and
 * IsEqual compares just that form. Id references are resolved through a zemFCIdManager, so the
 * tests register their ids before reading. The type table behind SizeOfType and TypeName is
 * checked here too.
 */
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "common/files/zemFileIn.h"
#include "common/files/zemFileOut.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdValue.h"
#include "zemIdTestDictionary.h"
#include "zemTestSupport.h"

namespace
{
// Serves as writer and reader at once, so a test can read back what it has just written. Writes
// append at the end while reads move pos on from the front, so no rewind is needed between them.
class MemoryFile : public zemIdFileWriter, public zemIdFileReader
{
public:
    std::vector<uint8_t> bytes;
    size_t pos = 0;
    bool WriteUInt8(uint8_t v) override
    {
        bytes.push_back(v);
        return true;
    }
    bool WriteBuffer(const void* data, size_t size) override
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
        return true;
    }
    bool ReadUInt8(uint8_t& v) override { return ReadBuffer(&v, 1); }
    bool ReadBuffer(void* data, size_t size) override
    {
        // A read that asks for too much fails before it copies anything or moves pos. As pos grows
        // just by sizes that passed this test, the subtraction does not wrap.
        if (bytes.size() - pos < size)
            return false;
        std::memcpy(data, bytes.data() + pos, size);
        pos += size;
        return true;
    }
};

// Takes ints so that byte lists and character literals need no casts; each one is cut to its low 8
// bits.
std::vector<uint8_t> Bytes(std::initializer_list<int> v)
{
    return std::vector<uint8_t>(v.begin(), v.end());
}
} // namespace

TEST(zemIdValue, SetDouble_RoundsToEvenAndTakesLowBits)
{
    struct Case
    {
        double in;
        int32_t s32;
        uint32_t u32;
        uint8_t u8;
        int16_t s16;
    };
    // Ties go to the even number, so 2.5 gives 2 and 3.5 gives 4. The narrow forms take the low
    // bits of the 32-bit result: 70000 is 0x11170, which leaves 0x70 as a byte and 0x1170, or
    // 4464, as a short. Numbers outside the signed range give INT32_MIN, whose low bits are zero;
    // 2147483647.6 is among them because it rounds up to 2147483648.
    const Case cases[] = {
        {2.5, 2, 2, 2, 2},
        {3.5, 4, 4, 4, 4},
        {-1.0, -1, 0xFFFFFFFFu, 0xFF, -1},
        {70000.4, 70000, 70000, uint8_t(70000), int16_t(70000)},
        {1e38, INT32_MIN, 0x80000000u, 0, 0},
        {-3e9, INT32_MIN, 0x80000000u, 0, 0},
        {2147483647.6, INT32_MIN, 0x80000000u, 0, 0},
    };
    for (const Case& c : cases)
    {
        zemIdValue v;
        v.SetDouble(c.in);
        EXPECT_EQ(v.GetLong(), c.s32) << c.in;
        EXPECT_EQ(v.GetInt(), c.s32) << c.in;
        EXPECT_EQ(v.GetULong(), c.u32) << c.in;
        EXPECT_EQ(v.GetUInt(), c.u32) << c.in;
        EXPECT_EQ(v.GetUChar(), c.u8) << c.in;
        EXPECT_EQ(v.GetShort(), c.s16) << c.in;
        EXPECT_EQ(v.GetDouble(), c.in);
        EXPECT_EQ(v.GetFloat(), float(c.in));
    }
}

TEST(zemIdValue, SetFloatAndIntegers_FillEveryForm)
{
    zemIdValue v;
    // SetFloat cuts towards zero, unlike SetDouble: -2.7 becomes -2, not -3. The unsigned form is
    // the same -2 taken modulo 2^32, and the double form keeps the fraction.
    v.SetFloat(-2.7f);
    EXPECT_EQ(v.GetChar(), -2);
    EXPECT_EQ(v.GetShort(), -2);
    EXPECT_EQ(v.GetLong(), -2);
    EXPECT_EQ(v.GetULong(), 0xFFFFFFFEu);
    EXPECT_EQ(v.GetDouble(), double(-2.7f));

    // Above the signed range the unsigned forms still hold the number.
    v.SetFloat(3e9f);
    EXPECT_EQ(v.GetLong(), INT32_MIN);
    EXPECT_EQ(v.GetULong(), 3000000000u);

    // The sign is extended before the wider forms are filled, so 0xFF as a signed char becomes
    // 0xFFFFFFFF.
    v.SetChar(-1);
    EXPECT_EQ(v.GetULong(), 0xFFFFFFFFu);
    EXPECT_EQ(v.GetDouble(), -1.0);
    // The same 8 bits read by sign: 0xFE is 254 when set as unsigned, yet the signed char form
    // shows -2.
    v.SetUChar(0xFE);
    EXPECT_EQ(v.GetChar(), -2);
    EXPECT_EQ(v.GetDouble(), 254.0);
    v.SetULong(0xFFFFFFFFu);
    EXPECT_EQ(v.GetDouble(), 4294967295.0);
    EXPECT_EQ(v.GetLong(), -1);
}

TEST(zemIdValue, Stores_KeepCompositeWordsAndWriteRawBytes)
{
    zemIdValue v;
    // The number part of the composite follows a later SetShort, while its word stays as SetXMtr
    // left it.
    v.SetXMtr(1.5, 0x00070003);
    v.SetShort(0x1234);
    EXPECT_EQ(v.GetXMtr().word, 0x00070003u);
    EXPECT_EQ(v.GetXMtr().value, double(0x1234));
    const uint8_t* raw = v.GetRawBytes();
    EXPECT_EQ(raw[0], 0x34);
    EXPECT_EQ(raw[1], 0x12);
    // The bytes past the two just stored must be zero, whatever the larger store before them held.
    for (size_t i = 2; i < zemIdValue::RAW_SIZE; ++i)
        ASSERT_EQ(raw[i], 0) << i;

    char16_t units[ZEM_ID_STRING_UNITS];
    MakeIdString("abc", units);
    v.SetString(units);
    // SetTime brings the number form to 0 but leaves the text set before it in place.
    v.SetTime(0x01020304, 0x05060708);
    EXPECT_EQ(v.GetDouble(), 0.0);
    char16_t back[ZEM_ID_STRING_UNITS];
    v.GetString(back);
    EXPECT_EQ(back[0], u'a');
}

TEST(zemIdValue, Read_DeviceFormsRoundTripByteForByte)
{
    zemFCIdManager manager;
    struct Case
    {
        uint16_t type;
        std::vector<uint8_t> bytes;
    };
    // 40 UTF-16 units of two bytes, high byte first. The third unit, 0x0141, has both bytes in
    // use, so a reader that drops the high byte or swaps the pair is caught.
    std::vector<uint8_t> text(80, 0);
    text[1] = 0x41;
    text[3] = 0x42;
    text[4] = 0x01;
    text[5] = 0x41;
    const std::vector<Case> cases = {
        {ZEM_TYPE_DOUBLE, Bytes({0x3F, 0xF8, 0, 0, 0, 0, 0, 0})},
        {ZEM_TYPE_FLOAT, Bytes({0xC0, 0x2C, 0xCC, 0xCD})},
        {ZEM_TYPE_UCHAR, Bytes({0xFE})},
        {ZEM_TYPE_CHAR, Bytes({0xFE})},
        {ZEM_TYPE_USHORT, Bytes({0x12, 0x34})},
        {ZEM_TYPE_SHORT, Bytes({0xFF, 0xFE})},
        {ZEM_TYPE_ULONG, Bytes({0x89, 0xAB, 0xCD, 0xEF})},
        {ZEM_TYPE_LONG, Bytes({0xFF, 0xFF, 0xFF, 0xFE})},
        {ZEM_TYPE_XMTR, Bytes({0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18, 0x00, 0x05, 0x80, 0x01})},
        {ZEM_TYPE_TIME, Bytes({45, 30, 12, 2, 15, 12, 24, 50})},
        {ZEM_TYPE_METERIP, Bytes({0x40, 0x59, 0, 0, 0, 0, 0, 0, 0x12, 0x34, 0x00, 0x02})},
        {ZEM_TYPE_LIQUIDIP,
         Bytes({0x3F, 0xF0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6})},
        {ZEM_TYPE_IPADDRESS, Bytes({10, 0, 0, 5})},
        {ZEM_TYPE_MAC, Bytes({0x00, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F})},
        {ZEM_TYPE_STRING, text},
    };
    for (const Case& c : cases)
    {
        zemIdValue v;
        ASSERT_TRUE(v.Read(c.type, c.bytes.data(), c.bytes.size(), manager)) << c.type;
        // Filled with 0xAA so that a byte Write leaves out differs from the zeros many cases
        // contain.
        std::vector<uint8_t> out(c.bytes.size(), 0xAA);
        ASSERT_TRUE(v.Write(c.type, out.data(), out.size())) << c.type;
        EXPECT_EQ(out, c.bytes) << "type " << c.type;
    }

    // The cases are taken by their position in the list above: 0 is DOUBLE, 8 XMTR, 9 TIME and 12
    // IPADDRESS. A case added before them shifts these numbers.
    zemIdValue v;
    v.Read(ZEM_TYPE_DOUBLE, cases[0].bytes.data(), 8, manager);
    EXPECT_EQ(v.GetDouble(), 1.5);
    v.Read(ZEM_TYPE_XMTR, cases[8].bytes.data(), 12, manager);
    // The bytes 00 05 become the low half of the word and 80 01 the high half.
    EXPECT_EQ(v.GetXMtr().word, 0x80010005u); // units low, status high
    v.Read(ZEM_TYPE_STRING, text.data(), text.size(), manager);
    char16_t units[ZEM_ID_STRING_UNITS];
    v.GetString(units);
    EXPECT_EQ(units[0], 0x0041);
    EXPECT_EQ(units[1], 0x0042);
    EXPECT_EQ(units[2], 0x0141);
    v.Read(ZEM_TYPE_TIME, cases[9].bytes.data(), 8, manager);
    uint32_t first, second;
    v.GetTime(first, second);
    // TIME is packed from its first byte upwards, four bytes to a word: 45 lands in bits 0 to 7
    // and 2 in bits 24 to 31. An IP address goes the other way, with its first byte, 10, on top.
    EXPECT_EQ(first, 45u | 30u << 8 | 12u << 16 | 2u << 24);
    EXPECT_EQ(second, 15u | 12u << 8 | 24u << 16 | 50u << 24);
    v.Read(ZEM_TYPE_IPADDRESS, cases[12].bytes.data(), 4, manager);
    EXPECT_EQ(v.GetUInt(), 0x0A000005u);
}

TEST(zemIdValue, ReadWrite_IdReferences)
{
    zemIdRows rows;
    zemFCIdManager manager;
    manager.AddId(rows.Row(9, "id_nine"));
    zemIdValue v;
    // Id 0 on the wire means no reference; it reads as the none id and is written back as four
    // zeros.
    const auto none = Bytes({0, 0, 0, 0});
    ASSERT_TRUE(v.Read(ZEM_TYPE_ID, none.data(), 4, manager));
    EXPECT_EQ(v.GetId(), manager.GetNoneId());
    std::vector<uint8_t> out(4, 0xAA);
    v.Write(ZEM_TYPE_ID, out.data(), 4);
    EXPECT_EQ(out, none);

    // Two bytes of id number, then two of index. Id 9 is registered once, so index 2 resolves to
    // that single entry and goes back out as 0. The number form follows the id number.
    const auto nine = Bytes({0, 9, 0, 2});
    v.Read(ZEM_TYPE_ID, nine.data(), 4, manager);
    EXPECT_EQ(v.GetId()->GetUniqueName(), "id_nine");
    EXPECT_EQ(v.GetULong(), 9u);
    v.Write(ZEM_TYPE_ID, out.data(), 4);
    EXPECT_EQ(out, Bytes({0, 9, 0, 0}));

    zemIdValue same, other;
    same.SetId(manager.FindById(9, 0));
    other.SetId(manager.GetNoneId());
    EXPECT_TRUE(v.IsEqual(same, ZEM_TYPE_ID));
    EXPECT_FALSE(v.IsEqual(other, ZEM_TYPE_ID));

    // No reference is sent as id 0 and reads back as the none id.
    zemIdValue unset;
    unset.Clear();
    EXPECT_TRUE(unset.IsEqual(other, ZEM_TYPE_ID));
    EXPECT_TRUE(other.IsEqual(unset, ZEM_TYPE_ID));
    EXPECT_FALSE(unset.IsEqual(same, ZEM_TYPE_ID));
    EXPECT_FALSE(same.IsEqual(unset, ZEM_TYPE_ID));
}

TEST(zemIdValue, UnknownTypesAndShortBuffers_ChangeNothing)
{
    zemMessageRecorder boxes;
    zemFCIdManager manager;
    zemIdValue v;
    v.SetDouble(4.25);
    const auto bytes = Bytes({1, 2, 3, 4, 5, 6, 7, 8});
    // Code 16 lies between the known codes 15 and 17 and has no type. The next call names a known
    // type but gives 7 bytes where a double needs 8.
    EXPECT_FALSE(v.Read(16, bytes.data(), bytes.size(), manager));
    EXPECT_FALSE(v.Read(ZEM_TYPE_DOUBLE, bytes.data(), 7, manager));
    EXPECT_EQ(v.GetDouble(), 4.25);
    std::vector<uint8_t> out(8, 0xAA);
    EXPECT_FALSE(v.Write(99, out.data(), out.size()));
    EXPECT_FALSE(v.Write(ZEM_TYPE_STRING, out.data(), out.size()));
    EXPECT_EQ(out, std::vector<uint8_t>(8, 0xAA));
    // Four calls failed but two boxes are expected: the unknown codes raise one each, while
    // buffers that are too short are refused silently.
    const auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].message, "UNHANDLED TYPE - ALERT A DEV (zemIdValue::Read) !");
    EXPECT_EQ(shown[1].message, "UNHANDLED TYPE - ALERT A DEV (zemIdValue::Write) !");
}

TEST(zemIdValue, WriteFile_HostOrderForms)
{
    zemIdValue v;
    MemoryFile f;
    v.SetXMtr(2.0, 0x00020001);
    v.WriteFile(ZEM_TYPE_XMTR, f);
    // The header is type code 9 and the payload length, 12. The double is copied in the host's
    // order, but the word after it is spelled low byte first, so this expectation needs a
    // little-endian host.
    std::vector<uint8_t> expect = {9, 12};
    const double two = 2.0;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&two);
    expect.insert(expect.end(), p, p + 8);
    expect.insert(expect.end(), {0x01, 0x00, 0x02, 0x00});
    EXPECT_EQ(f.bytes, expect);

    MemoryFile none;
    zemIdValue empty;
    EXPECT_TRUE(empty.WriteFile(ZEM_TYPE_ID, none));
    // A value without an id is stored under the name NULL; the length 5 counts its four letters
    // and the closing zero.
    EXPECT_EQ(none.bytes, Bytes({12, 5, 'N', 'U', 'L', 'L', 0}));

    zemMessageRecorder boxes;
    MemoryFile bad;
    v.WriteFile(16, bad);
    // An unknown type still puts its two header bytes in the file, with length 0 and no payload.
    EXPECT_EQ(bad.bytes, Bytes({16, 0}));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].message, "UNHANDLED TYPE - ALERT A DEV (zemIdValue::Write [FILE]) !");
}

TEST(zemIdValue, FileForm_RoundTripsEveryType)
{
    zemIdRows rows;
    zemFCIdManager manager;
    // The id is added between AddGroup and RepeatGroup, so the repeat covers it and element 3
    // exists for the cases below.
    manager.AddGroup("G");
    manager.AddId(rows.Row(30, "id_arr", ZEM_TYPE_DOUBLE, 100, 8, 20));
    manager.RepeatGroup(4);

    zemIdValue v;
    zemLiquidIP liquid;
    liquid.frequencyA = 1.25;
    liquid.missingB = 7;
    char16_t units[ZEM_ID_STRING_UNITS];
    MakeIdString("Station", units);
    // The setter is a plain function pointer, which a lambda converts to just when it captures
    // nothing. The cases that need the locals liquid and units therefore follow the loop.
    struct Case
    {
        uint16_t type;
        void (*set)(zemIdValue&, zemFCIdManager&);
    };
    const Case cases[] = {
        {ZEM_TYPE_DOUBLE, [](zemIdValue& x, zemFCIdManager&) { x.SetDouble(-0.125); }},
        {ZEM_TYPE_FLOAT, [](zemIdValue& x, zemFCIdManager&) { x.SetFloat(3.5f); }},
        {ZEM_TYPE_UCHAR, [](zemIdValue& x, zemFCIdManager&) { x.SetUChar(200); }},
        {ZEM_TYPE_CHAR, [](zemIdValue& x, zemFCIdManager&) { x.SetChar(-100); }},
        {ZEM_TYPE_USHORT, [](zemIdValue& x, zemFCIdManager&) { x.SetUShort(60000); }},
        {ZEM_TYPE_SHORT, [](zemIdValue& x, zemFCIdManager&) { x.SetShort(-30000); }},
        {ZEM_TYPE_ULONG, [](zemIdValue& x, zemFCIdManager&) { x.SetULong(4000000000u); }},
        {ZEM_TYPE_LONG, [](zemIdValue& x, zemFCIdManager&) { x.SetLong(-2000000000); }},
        {ZEM_TYPE_XMTR, [](zemIdValue& x, zemFCIdManager&) { x.SetXMtr(9.5, 0x10002); }},
        {ZEM_TYPE_TIME, [](zemIdValue& x, zemFCIdManager&) { x.SetTime(0x0C1E2D, 0x32180C0F); }},
        {ZEM_TYPE_METERIP, [](zemIdValue& x, zemFCIdManager&) { x.SetMeterIP(50.0, 0x30004); }},
        {ZEM_TYPE_ID, [](zemIdValue& x, zemFCIdManager& m) { x.SetId(m.FindById(30, 3)); }},
        {ZEM_TYPE_IPADDRESS, [](zemIdValue& x, zemFCIdManager&) { x.SetUInt(0xC0A80001u); }},
        {ZEM_TYPE_MAC, [](zemIdValue& x, zemFCIdManager&) { x.SetMAC(0x44332211u, 0x6655); }},
    };
    for (const Case& c : cases)
    {
        zemIdValue a, b;
        c.set(a, manager);
        MemoryFile f;
        ASSERT_TRUE(a.WriteFile(c.type, f));
        ASSERT_EQ(f.bytes[0], c.type);
        // The length byte counts the payload alone, without the two header bytes.
        ASSERT_EQ(f.bytes[1] + 2u, f.bytes.size());
        ASSERT_TRUE(b.ReadFile(f, manager));
        EXPECT_TRUE(a.IsEqual(b, c.type)) << "type " << c.type;
    }
    zemIdValue a, b;
    a.SetLiquidIP(liquid);
    MemoryFile lf;
    a.WriteFile(ZEM_TYPE_LIQUIDIP, lf);
    EXPECT_EQ(lf.bytes[1], ZEM_LIQUIDIP_SIZE);
    b.ReadFile(lf, manager);
    EXPECT_EQ(b.GetLiquidIP().missingB, 7);
    a.SetString(units);
    MemoryFile sf;
    a.WriteFile(ZEM_TYPE_STRING, sf);
    // Text is stored at its full 40 units, 80 bytes, although Station fills seven of them.
    EXPECT_EQ(sf.bytes[1], 80);
    b.ReadFile(sf, manager);
    EXPECT_TRUE(a.IsEqual(b, ZEM_TYPE_STRING));

    // The element's name travels with its index.
    a.SetId(manager.FindById(30, 3));
    MemoryFile idf;
    a.WriteFile(ZEM_TYPE_ID, idf);
    // Past the two header bytes, the length 10 takes in the literal's closing zero after its nine
    // characters.
    EXPECT_EQ(std::string(idf.bytes.begin() + 2, idf.bytes.end()), std::string("id_arr[3]", 10));
}

TEST(zemIdValue, ReadFile_BadInput)
{
    zemIdRows rows;
    zemFCIdManager manager;
    manager.AddId(rows.Row(9, "id_nine"));

    zemIdValue v;
    v.SetDouble(7.0);
    MemoryFile truncated;
    // The header promises 8 bytes and three follow, so the read fails and the value keeps 7.0.
    truncated.bytes = Bytes({1, 8, 0, 0, 0});
    EXPECT_FALSE(v.ReadFile(truncated, manager));
    EXPECT_EQ(v.GetDouble(), 7.0);

    MemoryFile shortValue;
    // Here the record is complete but its 2 bytes are too few for a double. ReadFile reports
    // success and still leaves the old value.
    shortValue.bytes = Bytes({1, 2, 0x11, 0x22});
    EXPECT_TRUE(v.ReadFile(shortValue, manager));
    EXPECT_EQ(v.GetDouble(), 7.0);

    // An id removed since gives the none id.
    MemoryFile gone;
    gone.bytes = Bytes({12, 8, 'i', 'd', '_', 'g', 'o', 'n', 'e', 0});
    v.ReadFile(gone, manager);
    EXPECT_EQ(v.GetId(), manager.GetNoneId());

    // A name without its zero stops at the length.
    MemoryFile unterminated;
    unterminated.bytes = Bytes({12, 7, 'i', 'd', '_', 'n', 'i', 'n', 'e'});
    v.ReadFile(unterminated, manager);
    EXPECT_EQ(v.GetId(), manager.FindById(9, 0));

    // The file's type code wins over the id's.
    MemoryFile other;
    // The value holds an id at this point; the record's code 4 makes it take a number instead, low
    // byte first, and the double form follows.
    other.bytes = Bytes({4, 2, 0x34, 0x12});
    v.ReadFile(other, manager);
    EXPECT_EQ(v.GetUShort(), 0x1234);
    EXPECT_EQ(v.GetDouble(), double(0x1234));
}

TEST(zemIdValue, WriteFile_RefusesNamesTooLongForTheLengthByte)
{
    zemIdRows rows;
    zemFCIdManager manager;
    const std::string longName = "id_" + std::string(252, 'x'); // 255 bytes, 256 with its zero
    manager.AddId(rows.Row(5, longName));
    manager.AddId(rows.Row(6, "id_" + std::string(251, 'y'))); // 254 bytes fits
    zemIdValue v;
    v.SetId(manager.FindById(5, 0));
    MemoryFile f;
    EXPECT_FALSE(v.WriteFile(ZEM_TYPE_ID, f));
    // The refusal comes after the type code is written: a length of 0 takes the place of the name.
    EXPECT_EQ(f.bytes, Bytes({12, 0}));

    v.SetId(manager.FindById(6, 0));
    MemoryFile ok;
    EXPECT_TRUE(v.WriteFile(ZEM_TYPE_ID, ok));
    EXPECT_EQ(ok.bytes[1], 255);
    // Two header bytes plus 255 for the name and its zero, the most a length byte can state.
    EXPECT_EQ(ok.bytes.size(), 257u);
}

TEST(zemIdValue, IsEqual_ComparesTheFormOfTheType)
{
    zemIdValue a, b;
    a.SetULong(5);
    b.SetULong(5);
    char16_t units[ZEM_ID_STRING_UNITS];
    MakeIdString("x", units);
    // SetString leaves the number 5 in b, so the same pair is equal as ULONG and different as
    // STRING.
    b.SetString(units);
    EXPECT_TRUE(a.IsEqual(b, ZEM_TYPE_ULONG));
    EXPECT_FALSE(a.IsEqual(b, ZEM_TYPE_STRING));
    b.SetULong(6);
    EXPECT_FALSE(a.IsEqual(b, ZEM_TYPE_ULONG));
    // An unknown type code names no form to compare, so the answer is false.
    EXPECT_FALSE(a.IsEqual(b, 16));
}

TEST(zemIdValue, MakeIdString_CutsAt40Units)
{
    char16_t units[ZEM_ID_STRING_UNITS];
    // The letters fill all 40 units, so a text of full length has no closing zero; code that reads
    // the array must stop at ZEM_ID_STRING_UNITS.
    MakeIdString(wxString(wxT('a'), 45), units);
    for (size_t i = 0; i < ZEM_ID_STRING_UNITS; ++i)
        ASSERT_EQ(units[i], u'a') << i;
    MakeIdString(wxString::FromUTF8("A\xF0\x9F\x98\x80"), units); // outside the BMP: two units
    EXPECT_EQ(units[0], u'A');
    EXPECT_EQ(units[1], 0xD83D);
    EXPECT_EQ(units[2], 0xDE00);
    // The array still held 40 letters from the call before, so this zero shows that MakeIdString
    // clears what follows a shorter text.
    EXPECT_EQ(units[3], 0);
}

TEST(zemIdValue, TypeTable_SizesNamesAndUnknownCodes)
{
    // Position t - 1 holds the size for code t. The codes run from 1 to 15 and go on at 17, which
    // is why 17 is checked apart and 16 counts as unknown.
    const uint32_t sizes[] = {8, 4, 1, 2, 4, 1, 2, 4, 12, 8, 12, 4, 28, 4, 6};
    for (uint16_t t = 1; t <= 15; ++t)
        EXPECT_EQ(zemFCIdManager::SizeOfType(t), sizes[t - 1]) << t;
    EXPECT_EQ(zemFCIdManager::SizeOfType(17), 80u);
    EXPECT_EQ(zemFCIdManager::TypeName(1), "Double");
    EXPECT_EQ(zemFCIdManager::TypeName(3), "Unsigned Character");
    EXPECT_EQ(zemFCIdManager::TypeName(14), "IP Address");
    EXPECT_EQ(zemFCIdManager::TypeName(17), "String");

    zemMessageRecorder boxes;
    EXPECT_EQ(zemFCIdManager::SizeOfType(16), 0u);
    EXPECT_EQ(zemFCIdManager::TypeName(0), "Unknown");
    const auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].message, "UNHANDLED TYPE - ALERT A DEV (zemFCIdManager::SizeOfType) !");
    EXPECT_EQ(shown[1].message, "UNHANDLED TYPE - ALERT A DEV (zemFCIdManager::TypeName) !");
    EXPECT_EQ(shown[1].style, long(wxOK | wxCENTRE));
}

TEST(zemIdValue, FileFormThroughTypedFilesInEveryForm)
{
    zemFCIdManager manager;
    zemTempDir dir;
    // The mode given to Open picks the form of the file. OpenFile gets just the path, so the
    // reader has to tell the two forms apart itself.
    for (int mode : {0, 1})
    {
        zemIdValue a, b, c;
        a.SetULong(4000000000u);
        b.SetXMtr(9.5, 0x10002);
        zemFileOut* out = CFileOut::Create();
        ASSERT_TRUE(out->Open(dir.File("v.t36"), mode));
        zemTypedFileIdWriter writer(out);
        // The key goes in before the values, and the reading side must take it with ReadKey before
        // its first ReadFile.
        out->WriteKey("V");
        ASSERT_TRUE(a.WriteFile(ZEM_TYPE_ULONG, writer));
        ASSERT_TRUE(b.WriteFile(ZEM_TYPE_XMTR, writer));
        // The file is closed before it is opened again for reading.
        ASSERT_TRUE(out->Close(false));
        out->Release();

        zemFileIn* in = CFileIn::Create();
        ASSERT_TRUE(in->OpenFile(dir.File("v.t36")));
        EXPECT_EQ("V", in->ReadKey());
        zemTypedFileIdReader reader(in);
        zemIdValue ra, rb;
        ASSERT_TRUE(ra.ReadFile(reader, manager)) << mode;
        ASSERT_TRUE(rb.ReadFile(reader, manager)) << mode;
        EXPECT_TRUE(a.IsEqual(ra, ZEM_TYPE_ULONG));
        EXPECT_TRUE(b.IsEqual(rb, ZEM_TYPE_XMTR));
        // Two values were written, so a third read finds no record and must fail.
        EXPECT_FALSE(c.ReadFile(reader, manager)); // nothing left
        in->Release();
    }
}
