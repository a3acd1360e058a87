/*
 * Checks the MD5 functions from three sides: hex digests against fixed tables, the raw digest
 * bytes in their order, and the digest of a string. The string cases carry no digests of their
 * own. They spell out the expected UTF-16LE bytes and hash those with zemMD5Hex and zemMD5Digest,
 * so they rest on the byte functions that the earlier tests pin down.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "common/files/zemMD5.h"

TEST(zemMD5, Rfc1321TestSuite)
{
    struct Case
    {
        const char* input;
        const char* digest;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(wxString(c.digest), zemMD5Hex(c.input, std::strlen(c.input)));
    }
}

TEST(zemMD5, PaddingBoundaries)
{
    // 55, 56 and 64 bytes straddle the one- and two-block padding cases.
    struct Case
    {
        size_t length;
        const char* digest;
    };
    // MD5 pads with one byte 0x80 and an 8-byte length. 55 + 1 + 8 = 64 just fills one block, 56
    // needs a second one, and 64 is a full block followed by a block of padding alone.
    const Case cases[] = {
        {55, "ef1772b6dff9a122358552954ad0df65"},
        {56, "3b0c8ac703f828b04c6c197006d17218"},
        {64, "014842d480b571495a4a0363793f7367"},
        {1000, "cabe45dcc9ae5b66ba86600cca6b8ba8"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        const std::vector<char> a(c.length, 'a');
        EXPECT_EQ(wxString(c.digest), zemMD5Hex(a.data(), a.size()));
    }
}

TEST(zemMD5, DigestBytes_InRfcOrder)
{
    unsigned char digest[16];
    zemMD5Digest("abc", 3, digest);
    const unsigned char expected[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                        0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
    EXPECT_EQ(0, std::memcmp(expected, digest, 16));
    // With length 0 a null pointer is valid input and gives the digest of empty data, as in the
    // first table.
    EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", zemMD5Hex(nullptr, 0));
}

TEST(zemMD5, Strings_DigestUtf16LittleEndian)
{
    struct Case
    {
        wxString text;
        std::vector<unsigned char> bytes;
    };
    const Case cases[] = {
        {wxString(), {}},
        {"abc", {0x61, 0x00, 0x62, 0x00, 0x63, 0x00}},
        {wxString::FromUTF8("\xC3\xA9\xE2\x82\xAC"), {0xE9, 0x00, 0xAC, 0x20}},
        // U+1F600 is the surrogate pair D83D DE00.
        {wxString::FromUTF8("x\xF0\x9F\x98\x80"), {0x78, 0x00, 0x3D, 0xD8, 0x00, 0xDE}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text.utf8_str().data());
        const wxString expected = zemMD5Hex(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(expected, zemMD5HexOfString(c.text));
        unsigned char digest[16], direct[16];
        zemMD5OfString(c.text, digest);
        zemMD5Digest(c.bytes.data(), c.bytes.size(), direct);
        EXPECT_EQ(0, std::memcmp(direct, digest, 16));
    }
    // The same three letters are 3 bytes in one call and 6 bytes of UTF-16 in the other, so equal
    // digests would mean the string form hashes narrow bytes.
    EXPECT_NE(zemMD5Hex("abc", 3), zemMD5HexOfString("abc"));
    EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", zemMD5HexOfString(""));
}
