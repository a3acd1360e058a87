/*
 * Tests the parser for the unit's system information, a sequence of named, typed records that may
 * hold further sequences. A small builder writes the bytes, Parse turns them into a tree, and
 * values are looked up by dotted keys. The later tests feed wrong lengths, cut data and deep
 * nesting, which must end the parse early without a read past the end.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "common/plugin/zemSystemInfoBlock.h"

namespace
{
// Builds system-information records as the unit sends them (big-endian).
class Records
{
public:
    // Writes 12 bytes of name, 2 of type and 2 of length, then the value. A longer name is cut and
    // a shorter one filled with zeros. Giving lengthField writes that number instead of the real
    // size, which is how the tests make records that misstate their length.
    Records& Add(const std::string& name, unsigned short type, const std::vector<unsigned char>& value,
                 int lengthField = -1)
    {
        std::string padded = name.substr(0, 12);
        padded.resize(12, '\0');
        bytes.insert(bytes.end(), padded.begin(), padded.end());
        // The field has 16 bits, so a value above 65535 bytes would wrap here.
        const unsigned short length = lengthField < 0 ? (unsigned short)value.size() : (unsigned short)lengthField;
        bytes.push_back((unsigned char)(type >> 8));
        bytes.push_back((unsigned char)type);
        bytes.push_back((unsigned char)(length >> 8));
        bytes.push_back((unsigned char)length);
        bytes.insert(bytes.end(), value.begin(), value.end());
        return *this;
    }
    // Copies the inner bytes as they are now, so the inner records must be complete before this
    // call.
    Records& Block(const std::string& name, const Records& inner) { return Add(name, 1, inner.bytes); }
    Records& U32(const std::string& name, uint32_t v)
    {
        return Add(name, 4,
                   {(unsigned char)(v >> 24), (unsigned char)(v >> 16), (unsigned char)(v >> 8), (unsigned char)v});
    }
    std::vector<unsigned char> bytes;
};

// Copies the bits out and writes the highest byte first: 2.75 becomes 40 06 and six zero bytes.
std::vector<unsigned char> DoubleBE(double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    std::vector<unsigned char> out;
    for (int i = 7; i >= 0; --i)
        out.push_back((unsigned char)(bits >> (8 * i)));
    return out;
}

zemSystemInfoBlock Parsed(const Records& r)
{
    zemSystemInfoBlock block;
    block.Parse(r.bytes.data(), r.bytes.size());
    return block;
}
} // namespace

TEST(zemSystemInfoBlock, DottedKeysAreCaseInsensitive)
{
    // Built from the inside out, because Block takes a copy: firmware goes into main, main into
    // versions, and that into software.
    Records versions;
    versions.U32("firmware", 0x00090000);
    Records main;
    main.Block("main", versions);
    Records setup;
    setup.U32("size", 123456).U32("address", 0x200000);
    Records software;
    software.Block("versions", main).Block("Setup", setup);
    Records top;
    top.Block("software", software).Add("hardware", 1, Records().Add("ssn_disp", 12, {1, 2, 3, 4, 5, 6, 7, 8}).bytes);

    const zemSystemInfoBlock block = Parsed(top);
    EXPECT_FALSE(block.IsEmpty());
    EXPECT_EQ(0x00090000u, block.GetUInt32("software.versions.main.firmware"));
    EXPECT_EQ(123456u, block.GetUInt32("SOFTWARE.SETUP.SIZE"));
    EXPECT_EQ(0u, block.GetUInt32("software")); // a block has no number
    EXPECT_NE(nullptr, block.GetBlock("software"));
    EXPECT_EQ(0u, block.GetUInt32("software.missing.size")); // missing middle component
    EXPECT_EQ(0, std::memcmp(block.GetRaw8("hardware.ssn_disp"), "\x01\x02\x03\x04\x05\x06\x07\x08", 8));
    // Asking for raw bytes of a number gives eight zeros, not the number's own bytes.
    EXPECT_EQ(0, std::memcmp(block.GetRaw8("software.setup.size"), "\0\0\0\0\0\0\0\0", 8));
}

TEST(zemSystemInfoBlock, NumericFormsFollowTheRecordType)
{
    Records r;
    // The type decides how a value is read. 0xFF as type 6 is signed and becomes -1, or 0xFFFFFFFF
    // when read unsigned. 0x1234 keeps only its low byte as a UInt8. Doubles are cut toward zero,
    // so -2.75 gives -2, not -3.
    r.Add("s8", 6, {0xFF}).Add("u16", 3, {0x12, 0x34}).Add("d", 11, DoubleBE(2.75)).Add("neg", 11, DoubleBE(-2.75));
    const zemSystemInfoBlock block = Parsed(r);
    EXPECT_EQ(-1, block.GetInt32("s8"));
    EXPECT_EQ(0xFFFFFFFFu, block.GetUInt32("s8"));
    EXPECT_EQ(0x1234u, block.GetUInt32("u16"));
    EXPECT_EQ(0x34u, block.GetUInt8("u16"));
    EXPECT_EQ(2, block.GetInt32("d"));
    EXPECT_FLOAT_EQ(2.75f, block.GetFloat("d"));
    EXPECT_EQ(-2, block.GetInt32("neg"));
    EXPECT_EQ(11, block.GetType("d"));
}

TEST(zemSystemInfoBlock, RecordLayoutRules)
{
    // A u32 whose length field says 2 is read from 4 bytes; the next record
    // starts 2 bytes after the value's start.
    Records r;
    r.Add("short", 4, {0, 0, 0, 7}, 2);
    // Drops the last two value bytes so that the data matches the length field of 2. The next
    // record's name then starts where the value's third byte would be.
    r.bytes.resize(r.bytes.size() - 2);
    r.U32("next", 9);
    // Twelve characters keep all twelve; type 13 is skipped but named.
    r.U32("abcdefghijkl", 12).Add("odd", 13, {1, 2, 3});
    const zemSystemInfoBlock block = Parsed(r);
    EXPECT_EQ(0x00006E65u, block.GetUInt32("short")); // 00 00 then "ne" of the next name
    EXPECT_EQ(9u, block.GetUInt32("next"));
    EXPECT_EQ(12u, block.GetUInt32("ABCDEFGHIJKL"));
    EXPECT_EQ((std::vector<wxString>{"short", "next", "abcdefghijkl", "odd"}), block.GetNames());
    // The name stays in the list although the value was skipped, and its type reads as 0.
    EXPECT_EQ(0, block.GetType("odd"));
}

TEST(zemSystemInfoBlock, TerminatorsEndOnlyTheirOwnSequence)
{
    Records inner;
    // Type 0 ends the inner sequence, so "b" is not reached. The outer one goes on behind the
    // block by the block's own length and finds "after". There, a record of length 0 ends the
    // sequence in the same way.
    inner.U32("a", 1).Add("stop", 0, {0, 0, 0, 0}).U32("b", 2);
    Records r;
    r.Block("blk", inner).U32("after", 3).Add("zero", 4, {}, 0).U32("never", 4);
    const zemSystemInfoBlock block = Parsed(r);
    EXPECT_EQ(1u, block.GetUInt32("blk.a"));
    EXPECT_EQ(0u, block.GetUInt32("blk.b"));
    EXPECT_EQ(3u, block.GetUInt32("after"));
    EXPECT_EQ(0u, block.GetUInt32("never"));
}

TEST(zemSystemInfoBlock, TruncatedDataIsNeverReadPastItsEnd)
{
    Records r;
    r.U32("ok", 5).U32("cut", 6);
    // Each record takes 16 + 4 = 20 bytes, so "ok" appears once 20 bytes are kept and "cut" only
    // with all 40. Every shorter length must leave out the incomplete record and keep the one
    // before it.
    for (size_t keep = 0; keep <= r.bytes.size(); ++keep)
    {
        // An exact-size copy, so a sanitizer sees any read past the end.
        std::vector<unsigned char> part(r.bytes.begin(), r.bytes.begin() + (long)keep);
        zemSystemInfoBlock block;
        block.Parse(part.empty() ? nullptr : part.data(), part.size());
        EXPECT_EQ(keep >= 20 ? 5u : 0u, block.GetUInt32("ok")) << keep;
        EXPECT_EQ(keep == r.bytes.size() ? 6u : 0u, block.GetUInt32("cut")) << keep;
    }
    // A nested block whose length runs past the data ends the sequence.
    Records bad;
    // Claims 400 bytes but carries 3, so not even the block's name is kept.
    bad.Add("blk", 1, {1, 2, 3}, 400);
    EXPECT_TRUE(Parsed(bad).IsEmpty());
}

TEST(zemSystemInfoBlock, DeepNestingIsBounded)
{
    Records r;
    r.U32("leaf", 1);
    // Each level adds a 16-byte header to the 20 of the leaf. The loop stops at 60004 bytes, after
    // 3749 levels, while the lengths still fit their 16-bit field.
    for (int i = 0; i < 5000; ++i)
    {
        Records outer;
        outer.Block("n", r);
        r = outer;
        if (r.bytes.size() > 60000)
            break;
    }
    const zemSystemInfoBlock block = Parsed(r); // must not exhaust the stack
    EXPECT_EQ(0u, block.GetUInt32("leaf"));
}

TEST(zemSystemInfoBlock, CopyIsDeep)
{
    Records inner;
    inner.U32("x", 42);
    Records r;
    r.Block("b", inner).U32("y", 1);
    zemSystemInfoBlock copy;
    {
        // The original is gone before the copy is read, so a nested block shared between the two
        // would no longer be there for "b.x".
        const zemSystemInfoBlock original = Parsed(r);
        copy.CopyFrom(original);
    }
    EXPECT_EQ(42u, copy.GetUInt32("b.x"));
    EXPECT_EQ(2u, copy.GetNames().size());
}
