#include <gtest/gtest.h>

#include "common/files/zemTextCodec.h"

namespace
{
// "A", e-acute, the euro sign and U+1F600 (outside the BMP).
const wxString kMixed = wxString::FromUTF8("A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
} // namespace

TEST(zemTextCodec, Utf16CountsCodeUnits)
{
    EXPECT_EQ(5u, zemUtf16Length(kMixed));
    const std::u16string units = zemToUtf16(kMixed);
    ASSERT_EQ(5u, units.size());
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
    EXPECT_EQ(std::string("A\xE9\x80?"), bytes);
    EXPECT_EQ(wxString::FromUTF8("A\xC3\xA9\xE2\x82\xAC?"), zemFromCp1252(bytes));
    // Every byte survives a read and write: files made on Windows keep their bytes.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back((char)b);
    EXPECT_EQ(all, zemToCp1252(zemFromCp1252(all)));
}

TEST(zemTextCodec, TextFilesAreWhatTheirMarkSaysElseUtf16WhereTheyHoldAZeroByteElseUtf8)
{
    using Form = zemTextFileForm;
    struct Case
    {
        const char* what;
        std::vector<unsigned char> bytes;
        Form form;
        wxString text;
    } const cases[] = {
        {"UTF-16LE as exported", {'a', 0, '\t', 0, 'b', 0, '\r', 0, '\n', 0}, Form::Utf16LE, "a\tb\r\n"},
        {"UTF-16LE, a last odd byte", {'a', 0, 'x'}, Form::Utf16LE, "a"},
        // Regression: the UTF-16 mark stayed as the first character, so the first cell was no number.
        {"UTF-16LE mark dropped, no zero byte", {0xFF, 0xFE, 0x2D, 0x4E}, Form::Utf16LE, L"\x4E2D"},
        {"UTF-16LE mark dropped", {0xFF, 0xFE, '1', 0, '\t', 0, '2', 0}, Form::Utf16LE, "1\t2"},
        {"UTF-16LE mark alone", {0xFF, 0xFE}, Form::Utf16LE, ""},
        {"UTF-16LE mark and a last odd byte", {0xFF, 0xFE, 'a', 0, 'x'}, Form::Utf16LE, "a"},
        {"UTF-16LE a second mark is a character",
         {0xFF, 0xFE, 0xFF, 0xFE, 'a', 0},
         Form::Utf16LE,
         L"\xFEFF"
         L"a"},
        // Regression: the other marks were taken for UTF-16LE text.
        {"UTF-16BE mark",
         {0xFE, 0xFF, 0, '1', 0, '\t', 0xD8, 0x3D, 0xDE, 0x00},
         Form::Utf16BE,
         wxString::FromUTF8("1\t\xF0\x9F\x98\x80")},
        {"UTF-16BE mark and a last odd byte", {0xFE, 0xFF, 0x4E, 0x2D, 'x'}, Form::Utf16BE, L"\x4E2D"},
        {"UTF-16BE mark alone", {0xFE, 0xFF}, Form::Utf16BE, ""},
        {"UTF-32LE mark",
         {0xFF, 0xFE, 0, 0, 'a', 0, 0, 0, 0x00, 0xF6, 0x01, 0x00},
         Form::Utf32LE,
         wxString::FromUTF8("a\xF0\x9F\x98\x80")},
        {"UTF-32BE mark",
         {0, 0, 0xFE, 0xFF, 0, 0, 0, 'a', 0, 0, 0x20, 0xAC},
         Form::Utf32BE,
         wxString::FromUTF8("a\xE2\x82\xAC")},
        // Regression: the part was dropped and the rest read, as a UTF-8 sequence cut short never is.
        {"UTF-32LE mark and a part of a unit", {0xFF, 0xFE, 0, 0, 'a', 0, 0, 0, 'b', 0}, Form::NotText, ""},
        {"UTF-32BE mark alone", {0, 0, 0xFE, 0xFF}, Form::Utf32BE, ""},
        {"UTF-32LE beyond U+10FFFF", {0xFF, 0xFE, 0, 0, 0, 0, 0x11, 0}, Form::NotText, ""},
        {"UTF-32BE of a surrogate", {0, 0, 0xFE, 0xFF, 0, 0, 0xD8, 0}, Form::NotText, ""},
        // The UTF-16LE mark before a NUL character is the UTF-32LE mark.
        {"UTF-16LE units after FF FE 00 00", {0xFF, 0xFE, 0, 0, 'a', 0, 'b', 0}, Form::NotText, ""},
        {"FE FF without its zero bytes is no UTF-32BE mark", {0, 0xFE, 0xFF}, Form::Utf16LE, L"\xFE00"},
        {"empty", {}, Form::Utf8, ""},
        // Regression: 8-bit and UTF-8 files were read as UTF-16, one cell of CJK glyphs.
        {"ASCII", {'a', '\t', 'b', '\r', '\n'}, Form::Utf8, "a\tb\r\n"},
        {"UTF-8, degree sign and U+1F600",
         {0xC2, 0xB0, 'F', '\t', 0xF0, 0x9F, 0x98, 0x80, '\n'},
         Form::Utf8,
         wxString::FromUTF8("\xC2\xB0"
                            "F\t\xF0\x9F\x98\x80\n")},
        {"UTF-8 mark dropped", {0xEF, 0xBB, 0xBF, 'x', '\t', 'y'}, Form::Utf8, "x\ty"},
        {"UTF-8 mark before a zero byte", {0xEF, 0xBB, 0xBF, 'x', 0, 'y'}, Form::Utf8, wxString("x\0y", 3)},
        {"Windows-1252 degree sign", {0xB0, 'F'}, Form::NotText, ""},
        {"UTF-8 mark before Windows-1252", {0xEF, 0xBB, 0xBF, 0xB0, 'F'}, Form::NotText, ""},
        {"overlong slash", {0xC0, 0xAF}, Form::NotText, ""},
        {"UTF-8 of a surrogate", {0xED, 0xA0, 0x80}, Form::NotText, ""},
        {"past U+10FFFF", {0xF4, 0x90, 0x80, 0x80}, Form::NotText, ""},
        {"cut sequence", {'a', 0xE2, 0x82}, Form::NotText, ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(int(c.form), int(zemTextFileFormOf(c.bytes.data(), c.bytes.size()))) << c.what;
        wxString text = "left over";
        EXPECT_EQ(c.form != Form::NotText, zemDecodeTextFile(c.bytes.data(), c.bytes.size(), text)) << c.what;
        EXPECT_EQ(c.text, text) << c.what;
    }
}

TEST(zemTextCodec, Utf8OrCp1252_AgreesWithTheStrictUtf8ConverterOnSeededBytes)
{
    // The oracle, from the definition: bytes are UTF-8 when wx's converter
    // reads them, writing the text again gives the same bytes (the shortest
    // form) and every character is a scalar value (no surrogate, nothing
    // beyond U+10FFFF). Otherwise they are Windows-1252.
    auto oracle = [](const std::string& bytes) {
        const wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
        bool scalar = !text.empty() || bytes.empty();
        for (wxUniChar c : text)
            scalar = scalar && c.GetValue() <= 0x10FFFF && (c.GetValue() < 0xD800 || c.GetValue() > 0xDFFF);
        if (!scalar)
            return zemFromCp1252(bytes);
        const wxScopedCharBuffer again = text.utf8_str();
        return std::string(again.data(), again.length()) == bytes ? text : zemFromCp1252(bytes);
    };
    // Lead bytes, continuation bytes, the edges of the overlong, surrogate
    // and beyond-U+10FFFF forms, and plain ASCII.
    const unsigned char pieces[] = {'a',  0x00, 0x7F, 0x80, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xA0, 0x9F,
                                    0xED, 0xEF, 0xF0, 0x90, 0x8F, 0xF4, 0xF5, 0xFF, 0xE2, 0x82, 0xAC};
    uint32_t seed = 20240611;
    for (int round = 0; round < 20000; ++round)
    {
        std::string bytes;
        seed = seed * 1103515245u + 12345u;
        for (uint32_t n = (seed >> 16) % 9; n > 0; --n)
        {
            seed = seed * 1103515245u + 12345u;
            bytes.push_back(char(pieces[(seed >> 16) % sizeof pieces]));
        }
        wxString text = "pre";
        zemAppendFromUtf8OrCp1252(text, bytes.data(), bytes.size());
        ASSERT_EQ("pre" + oracle(bytes), text) << round;
    }
}

TEST(zemTextCodec, QuoteTail_KeepsTheLastCharactersOfALongText)
{
    EXPECT_EQ("short", zemQuoteTail("short"));
    EXPECT_EQ("...6789", zemQuoteTail("0123456789", 4));
    EXPECT_EQ(35u, zemQuoteTail(wxString('x', 1000000)).length());
}
