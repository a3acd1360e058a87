/*
 * Checks the cursor that setup blocks use to move typed values in and out of a byte buffer. A
 * block is attached to a buffer and a size, and each transfer moves its offset forward. With no
 * buffer and the measuring size, the same write calls only count. The other tests cover the edges:
 * odd string counts, transfers cut at the end, and skips or offsets beyond it, which are the ones
 * that show a message.
 */
#include <functional>

#include <gtest/gtest.h>

#include "zemSetupTestSupport.h"
#include "zemTestSupport.h"

namespace
{
constexpr uint32_t TAG_TST1 = zemMakeTag("TST1");

// One value with its exact bytes. The write function runs twice, once to measure and once into a
// real buffer, so it must do the same thing both times.
struct Encoding
{
    const char* what;
    std::function<void(zemTestBlock&)> write;
    Bytes expected;
    // May be null, in which case the read half is left out.
    std::function<void(zemTestBlock&)> readBack; // checks the value read
};

Bytes Units(std::initializer_list<uint16_t> units)
{
    Bytes b;
    for (uint16_t u : units)
        zemPutBE(b, u, 2);
    return b;
}
} // namespace

// Every typed write lands big-endian, a measuring run counts exactly the bytes
// written, and reading the bytes back gives the value and the same length.
TEST(zemDataBlock, TypedValues_AreBigEndianAndMeasuredExactly)
{
    const wxString tenChars = "ABCDEFGHIJ";
    const wxString outsideBmp = wxString::FromUTF8("\xF0\x9F\x98\x80"); // U+1F600, two UTF-16 units
    const std::vector<Encoding> cases = {
        {"u32",
         [](zemTestBlock& b) { b.WriteU32(0x12345678); },
         {0x12, 0x34, 0x56, 0x78},
         [](zemTestBlock& b) {
             uint32_t v = 0;
             b.ReadU32(v);
             EXPECT_EQ(v, 0x12345678u);
         }},
        {"u16",
         [](zemTestBlock& b) { b.WriteU16(0xA1B2); },
         {0xA1, 0xB2},
         [](zemTestBlock& b) {
             uint16_t v = 0;
             b.ReadU16(v);
             EXPECT_EQ(v, 0xA1B2);
         }},
        {"u8",
         [](zemTestBlock& b) { b.WriteU8(0x7F); },
         {0x7F},
         [](zemTestBlock& b) {
             uint8_t v = 0;
             b.ReadU8(v);
             EXPECT_EQ(v, 0x7F);
         }},
        {"double",
         [](zemTestBlock& b) { b.WriteDouble(-2.5); },
         {0xC0, 0x04, 0, 0, 0, 0, 0, 0},
         [](zemTestBlock& b) {
             // -2.5 is -1.25 x 2, so the sign bit, the exponent 0x400 and the fraction 0.25 give
             // 0xC004 followed by zeros.
             double v = 0;
             b.ReadDouble(v);
             EXPECT_EQ(v, -2.5);
         }},
        {"empty wide string",
         [](zemTestBlock& b) { b.WriteWideString(""); },
         {0x00, 0x02, 0x00, 0x00},
         [](zemTestBlock& b) {
             // Starts non-empty so that a read which leaves the text alone would fail.
             wxString t = "x";
             b.ReadWideString(t);
             EXPECT_EQ(t, "");
         }},
        {"wide string AB",
         [](zemTestBlock& b) { b.WriteWideString("AB"); },
         {0x00, 0x06, 0x00, 0x41, 0x00, 0x42, 0x00, 0x00},
         [](zemTestBlock& b) {
             // The leading count is in bytes and includes the closing zero: 2 * 2 + 2 = 6.
             wxString t;
             b.ReadWideString(t);
             EXPECT_EQ(t, "AB");
         }},
        {"wide string outside the BMP",
         [&](zemTestBlock& b) { b.WriteWideString(outsideBmp); },
         {0x00, 0x06, 0xD8, 0x3D, 0xDE, 0x00, 0x00, 0x00},
         [&](zemTestBlock& b) {
             // The character takes the surrogate pair D83D DE00, so the count is 6, as for two
             // plain letters.
             wxString t;
             b.ReadWideString(t);
             EXPECT_EQ(t, outsideBmp);
         }},
        {"fixed text cut to n - 1", [&](zemTestBlock& b) { b.WriteFixedWideString(tenChars, 8); },
         Units({'A', 'B', 'C', 'D', 'E', 'F', 'G', 0}),
         [](zemTestBlock& b) {
             // The length 8 counts UTF-16 units, has no count in front and includes the closing
             // zero. Seven of the ten letters remain.
             wxString t;
             b.ReadFixedWideString(t, 8);
             EXPECT_EQ(t, "ABCDEFG");
         }},
        {"fixed text padded", [](zemTestBlock& b) { b.WriteFixedWideString("AB", 4); }, Units({'A', 'B', 0, 0}),
         [](zemTestBlock& b) {
             wxString t;
             b.ReadFixedWideString(t, 4);
             EXPECT_EQ(t, "AB");
         }},
        {"fixed text of n = 0 is unpadded", [](zemTestBlock& b) { b.WriteFixedWideString("AB", 0); }, Units({'A', 'B'}),
         nullptr},
    };
    for (const Encoding& c : cases)
    {
        SCOPED_TRACE(c.what);
        zemTestBlock block(nullptr, TAG_TST1);
        // The measuring run needs no memory, and HighWater then tells how large the buffer has to
        // be.
        block.Attach(nullptr, zemDataBlock::MEASURING_SIZE);
        c.write(block);
        EXPECT_EQ(block.HighWater(), c.expected.size());

        // Four spare bytes of 0xEE lie behind the space the block is told about. A write that runs
        // over would change the first of them.
        Bytes buffer(c.expected.size() + 4, 0xEE);
        block.Attach(buffer.data(), uint32_t(c.expected.size()));
        c.write(block);
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + long(c.expected.size())), c.expected);
        EXPECT_EQ(buffer[c.expected.size()], 0xEE) << "wrote past its size";

        if (c.readBack)
        {
            // Attaching again puts the offset back to the start for reading.
            block.Attach(buffer.data(), uint32_t(c.expected.size()));
            c.readBack(block);
            EXPECT_EQ(block.GetOffset(), c.expected.size());
        }
    }
}

TEST(zemDataBlock, ReadWideString_CutsAtZeroAndHandlesShortCounts)
{
    zemTestBlock block(nullptr, TAG_TST1);
    // A count of 2 covers only the closing zero. The fifth byte belongs to whatever comes next and
    // must stay unread.
    Bytes twoOnly = {0x00, 0x02, 0x00, 0x00, 0x12};
    block.Attach(twoOnly.data(), uint32_t(twoOnly.size()));
    wxString text = "old";
    block.ReadWideString(text);
    EXPECT_EQ(text, "");
    EXPECT_EQ(block.GetOffset(), 4u);

    // The text ends at the first zero, yet the offset moves by the full count, 2 + 8 = 10, so the
    // next field is still found.
    Bytes middleZero = {0x00, 0x08, 0x00, 0x41, 0x00, 0x00, 0x00, 0x42, 0x00, 0x00};
    block.Attach(middleZero.data(), uint32_t(middleZero.size()));
    block.ReadWideString(text);
    EXPECT_EQ(text, "A");
    EXPECT_EQ(block.GetOffset(), 10u);

    // An odd count of 1 used to ask for 65535 units.
    Bytes odd = {0x00, 0x01, 0x00, 0x00, 0x41, 0x41};
    block.Attach(odd.data(), uint32_t(odd.size()));
    block.ReadWideString(text);
    EXPECT_EQ(text, "");
    // One unit is consumed even for a count of 1: 2 + 2 = 4.
    EXPECT_EQ(block.GetOffset(), 4u);
}

TEST(zemDataBlock, TransfersAreClampedAtTheEndWithoutMessage)
{
    zemMessageRecorder boxes;
    zemTestBlock block(nullptr, TAG_TST1);
    // Only six bytes are attached below; the two 0xEE bytes show any overrun.
    Bytes buffer = {1, 2, 3, 4, 5, 6, 0xEE, 0xEE};
    block.Attach(buffer.data(), 6);
    block.SetOffset(4);
    uint8_t out[4] = {9, 9, 9, 9};
    block.Read(out, 4);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], 6);
    // Two bytes were left at offset 4, so the rest of the target keeps its old content.
    EXPECT_EQ(out[2], 9);
    EXPECT_EQ(block.GetOffset(), 6u);
    block.Read(out, 4);
    EXPECT_EQ(out[0], 5) << "a read at the end copies nothing";
    EXPECT_EQ(block.GetOffset(), 6u);

    // A payload bigger than its space is cut at the end.
    block.Attach(buffer.data(), 6);
    // Eight bytes are offered to a space of six, so the fourth value is dropped.
    for (int i = 0; i < 4; ++i)
        block.WriteU16(0xABCD);
    EXPECT_EQ(buffer, (Bytes{0xAB, 0xCD, 0xAB, 0xCD, 0xAB, 0xCD, 0xEE, 0xEE}));

    // A typed value that only partly fits keeps its old value.
    block.Attach(buffer.data(), 6);
    // Two bytes remain for a four-byte value. Unlike the raw read above, nothing is taken over in
    // part.
    block.SetOffset(4);
    uint32_t value = 7;
    block.ReadU32(value);
    EXPECT_EQ(value, 7u);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(zemDataBlock, SkipAndOffsetPastTheEnd_ShowTheBlockName)
{
    zemMessageRecorder boxes;
    zemTestBlock block(nullptr, TAG_TST1);
    Bytes buffer(8, 0);
    block.Attach(buffer.data(), 8);
    block.SkipBytes(10);
    // A skip is not clamped; the offset really stands beyond the end until a read pulls it back.
    EXPECT_EQ(block.GetOffset(), 10u);
    block.SetOffset(9);
    uint8_t b = 0x55;
    block.Read(&b, 1);
    EXPECT_EQ(block.GetOffset(), 8u) << "a read beyond the end leaves the offset at the end";
    EXPECT_EQ(b, 0x55);
    const auto shown = boxes.Boxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].message, "Block type \"TST1\" OUT SKIP");
    EXPECT_EQ(shown[1].message, "Block type \"TST1\" OUT OFFSET");
}
