/*
 * Checks the conversions between wxString and UTF-16 or code page 1252, using one sample whose
 * characters need different numbers of bytes and units.
 */
#include <gtest/gtest.h>

#include "common/zemTextCodec.h"

namespace
{
// "A", e-acute, the euro sign and U+1F600 (outside the BMP).
const wxString kMixed = wxString::FromUTF8("A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
} // namespace

TEST(zemTextCodec, Utf16CountsCodeUnits)
{
    // Four characters make five units, because the last one needs a surrogate pair.
    EXPECT_EQ(5u, zemUtf16Length(kMixed));
    const std::u16string units = zemToUtf16(kMixed);
    ASSERT_EQ(5u, units.size());
    // 0x1F600 - 0x10000 is 0xF600: its upper ten bits, 0x3D, are added to 0xD800, and the lower
    // ten, 0x200, to 0xDC00.
    EXPECT_EQ(0xD83D, units[3]);
    EXPECT_EQ(0xDE00, units[4]);
    EXPECT_EQ(kMixed, zemFromUtf16(units));
}

TEST(zemTextCodec, ByteOrdersRoundTrip)
{
    std::vector<unsigned char> le, be;
    zemAppendUtf16LE(le, kMixed);
    zemAppendUtf16BE(be, kMixed);
    ASSERT_EQ(10u, le.size());
    EXPECT_EQ((std::vector<unsigned char>{0x41, 0x00, 0xE9, 0x00, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE}), le);
    EXPECT_EQ((std::vector<unsigned char>{0x00, 0x41, 0x00, 0xE9, 0x20, 0xAC, 0xD8, 0x3D, 0xDE, 0x00}), be);
    // The length counts 16-bit units, so ten bytes are read as 5.
    EXPECT_EQ(kMixed, zemReadUtf16LE(le.data(), 5));
    EXPECT_EQ(kMixed, zemReadUtf16BE(be.data(), 5));
}

TEST(zemTextCodec, UnpairedSurrogateReadsAsReplacement)
{
    const char16_t lone[] = {0xD800, u'x'};
    const wxString text = zemFromUtf16(lone, 2);
    ASSERT_EQ(2u, text.length());
    EXPECT_EQ(0xFFFDu, (unsigned)text[0].GetValue());
}

TEST(zemTextCodec, Cp1252BothWays)
{
    const std::string bytes = zemToCp1252(kMixed);
    // The euro sign has its own byte, 0x80; U+1F600 has none and becomes a single question mark,
    // which cannot be turned back.
    EXPECT_EQ(std::string("A\xE9\x80?"), bytes);
    EXPECT_EQ(wxString::FromUTF8("A\xC3\xA9\xE2\x82\xAC?"), zemFromCp1252(bytes));
    // Every byte survives a read and write: files made on Windows keep their bytes.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back((char)b);
    EXPECT_EQ(all, zemToCp1252(zemFromCp1252(all)));
}
