/*
 * Tests the writer and the reader of typed files in text, binary, typed binary and packed form,
 * with the checksums, the key comparison and the XXTEA cipher beneath them. Most file tests write
 * through zemFileOut, compare the bytes with ones laid out here, and read them back through
 * zemFileIn in the order of writing. Odd or damaged files are built by hand or by changing bytes
 * of a good one. The TypedFileTest fixture gives a test one folder for its files and points TMPDIR
 * at another, where Leftovers counts scratch files. Typed is set before Open, packed between Open
 * and Close.
 */
#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <sys/resource.h>

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <zlib.h>

#include "common/files/zemFileCrc.h"
#include "common/files/zemFileIn.h"
#include "common/files/zemFileOut.h"
#include "common/files/zemKeyCompare.h"
#include "common/files/zemPackKey.h"
#include "common/files/zemTypedFileFormat.h"
#include "common/files/zemXXTEA.h"
#include "zemFakeMainCallback.h"
#include "zemTestSupport.h"

namespace
{
using Bytes = std::vector<unsigned char>;

using OutPtr = zemFileOutPtr;
using InPtr = zemFileInPtr;

// Tests hold the writer and the reader through the interface pointers. Where one needs the packed
// member or GetLastError it casts back to CFileOut or CFileIn, which is valid because the objects
// come from the Create functions of those classes.
OutPtr NewWriter()
{
    return OutPtr(CFileOut::Create());
}
InPtr NewReader()
{
    return InPtr(CFileIn::Create());
}

void Append(Bytes& b, const std::string& s)
{
    b.insert(b.end(), s.begin(), s.end());
}
// Writes the low width bytes of v, lowest first, whatever the machine's byte order: AppendLE(b,
// 0x1234, 2) adds 34 12. Higher bytes are dropped without notice. A width above 4 would shift a
// 32-bit value by 32 or more, which C++ leaves undefined, so 8-byte values have to be added as two
// halves.
void AppendLE(Bytes& b, uint32_t v, int width = 4)
{
    for (int i = 0; i < width; ++i)
        b.push_back((unsigned char)(v >> (8 * i)));
}
// Plain zlib CRC over the first n bytes, used as a reference that shares no code with the writer.
// It equals the CRC stored in a file only while no more than 1,024 bytes lie before the CRC field;
// beyond that the file format covers fewer bytes, and a caller has to pass the smaller count.
uint32_t ZlibCrc(const Bytes& b, size_t n)
{
    return (uint32_t)crc32(0, b.data(), (uInt)n);
}
std::string AsText(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

// Files whose name starts with "zem" in the private temporary folder.
int ScratchFiles(const wxString& dir)
{
    // Without wxDIR_DIRS the search does not go down into subfolders, so the count is of this
    // folder alone.
    wxArrayString found;
    return (int)wxDir::GetAllFiles(dir, &found, "zem*", wxDIR_FILES);
}

// Points the system temporary folder at a fresh directory for one test.
class TypedFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The value is copied before setenv runs, because the pointer from getenv may no longer be
        // valid once the variable changes. m_hadTmp keeps an unset variable apart from an empty
        // one, so that TearDown can bring back either state.
        const char* old = std::getenv("TMPDIR");
        m_oldTmp = old ? old : "";
        m_hadTmp = old != nullptr;
        setenv("TMPDIR", m_scratch.Path().fn_str(), 1);
    }
    // GoogleTest runs this after a failed ASSERT too, so the tests that follow in the same process
    // get the original TMPDIR back and do not write into this test's folder.
    void TearDown() override
    {
        if (m_hadTmp)
            setenv("TMPDIR", m_oldTmp.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    wxString File(const char* name) { return m_files.File(name); }
    int Leftovers() { return ScratchFiles(m_scratch.Path()); }

    // Two folders, so that Leftovers sees what the reader and the writer put into TMPDIR and not
    // the files a test makes itself. Files that a writer might leave beside its destination show
    // up in m_files instead, which the discard test counts separately.
    zemTempDir m_files, m_scratch;
    std::string m_oldTmp;
    bool m_hadTmp = false;
};

// Lays out the 26 header bytes: 9 of magic, a u32 at 9, the key table's offset at 13, the number
// of keys at 17, the width byte at 21 and the CRC's offset at 22. The low seven bits of the width
// byte give the size of a key index, and 0x80 marks typed records. Nothing is checked here, so a
// test can pass numbers that a reader must refuse.
Bytes BinaryHeader(uint32_t keyTable, uint32_t keys, unsigned char width, uint32_t crcAt)
{
    Bytes b;
    Append(b, "ZEMBINARY");
    AppendLE(b, 17);
    AppendLE(b, keyTable);
    AppendLE(b, keys);
    b.push_back(width);
    AppendLE(b, crcAt);
    return b;
}

// The key table of the keys "A" and "B" behind the records, then the CRC.
void AppendKeysAAndBAndCrc(Bytes& f)
{
    for (char k : {'A', 'B'})
    {
        // A key is stored as a u32 count of UTF-16 units and then the units, 4 + 2 = 6 bytes for
        // one letter. The two keys take 12 bytes, which is why callers give keyTable + 12 as the
        // CRC's offset. Their order sets the indexes: A is 0 and B is 1.
        AppendLE(f, 1);
        f.push_back((unsigned char)k);
        f.push_back(0);
    }
    // The CRC is taken over everything in f so far, header included, so it has to be appended
    // last, after the header already holds its final offsets.
    AppendLE(f, ZlibCrc(f, f.size()));
}
} // namespace

TEST_F(TypedFileTest, Binary_GoldenFiles)
{
    // No records: 30 bytes.
    Bytes empty = BinaryHeader(26, 0, 1, 26);
    // With neither records nor keys, the key table and the CRC both start at 26, straight behind
    // the header, and the CRC's 4 bytes end the file at 30.
    AppendLE(empty, ZlibCrc(empty, 26));
    auto out = NewWriter();
    ASSERT_TRUE(out->Open(File("empty.bin"), 1));
    ASSERT_TRUE(out->Close(false));
    EXPECT_EQ(zemReadBytes(File("empty.bin")), empty);

    // One typed record, key A, u32 5: 43 bytes.
    Bytes one = BinaryHeader(33, 1, 0x81, 39);
    // Key tag 1, key index 0, value tag 5 and the four bytes of the value are 7 bytes, so the key
    // table starts at 26 + 7 = 33. The 6-byte entry of key A puts the CRC at 39 and the end of the
    // file at 43.
    for (unsigned char c : {1, 0, 5, 5, 0, 0, 0})
        one.push_back(c);
    AppendLE(one, 1);
    one.push_back('A');
    one.push_back(0);
    AppendLE(one, ZlibCrc(one, 39));
    ASSERT_EQ(one.size(), 43u);
    // The same writer object is used again after Close. Turning typed on changes the width byte
    // from 1 to 0x81 and adds the tags 1 and 5 to the record.
    out->SetTyped(true);
    ASSERT_TRUE(out->Open(File("one.bin"), 1));
    ASSERT_TRUE(out->WriteKeyUInt32("A", 5));
    ASSERT_TRUE(out->Close(false));
    EXPECT_EQ(zemReadBytes(File("one.bin")), one);
    EXPECT_EQ(Leftovers(), 0);
}

TEST_F(TypedFileTest, Text_GoldenFiles)
{
    auto out = NewWriter();
    ASSERT_TRUE(out->Open(File("empty.txt"), 0));
    ASSERT_TRUE(out->Close(false));
    EXPECT_EQ(AsText(zemReadBytes(File("empty.txt"))), "ZEMTEXT\nEOF ");

    ASSERT_TRUE(out->Open(File("one.txt"), 0));
    static_cast<CFileOut*>(out.get())->packed = true; // no effect on text
    ASSERT_TRUE(out->WriteKeyUInt32("A", 5));
    ASSERT_TRUE(out->Close(false));
    EXPECT_EQ(AsText(zemReadBytes(File("one.txt"))), "ZEMTEXT\nA \t\"5\"\tEOF ");

    ASSERT_TRUE(out->Open(File("kinds.txt"), 0));
    out->WriteKey("F");
    // A float is written as the decimal digits of its own value, not of the 0.1 in the source: the
    // float nearest to 0.1 gives 0.10000000149011611938 with 20 decimals.
    out->WriteFloat(0.1f);
    // The keys "\n" and "\t" are layout. They come out as the bare character without the space
    // that follows a real key, so the expected text has a line break between F's value and B, and
    // two tabs between TRUE and S.
    out->WriteKey("\n");
    out->WriteKey("B");
    out->WriteBool(true);
    out->WriteKey("\t");
    out->WriteKey("S");
    // The text form escapes the backslash, line feed, carriage return, tab and quote, and stores
    // the other characters as Windows-1252: e-acute becomes the byte E9 and the euro sign the byte
    // 80.
    out->WriteString(wxString::FromUTF8("a\\b\n\r\t\"\xC3\xA9\xE2\x82\xAC"));
    out->WriteKeyInt64("I", INT64_MIN);
    ASSERT_TRUE(out->Close(false));
    EXPECT_EQ(AsText(zemReadBytes(File("kinds.txt"))),
              "ZEMTEXT\nF \t\"0.10000000149011611938\"\t\nB \tTRUE\t\tS \t\"a\\\\b\\n\\r\\t\\\"\xE9\x80\"\t"
              "I \t\"-9223372036854775808\"\tEOF ");
}

TEST(zemFileCrc, CountAdvancesByChunkPlusOne)
{
    Bytes data(4000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (unsigned char)(i * 7 + 3);
    // n -> bytes actually covered: the byte after every full chunk is skipped.
    struct Case
    {
        uint32_t n;
        // A step hashes up to 1,024 bytes but lowers the remaining count by 1,025. For n = 3000
        // the first 1,024 bytes leave 1,975, the next 1,024 leave 950, and those 950 end it. The
        // ranges adjoin, so what goes uncovered is the tail of the input: here 2,998 bytes are
        // hashed and the last two are not.
        std::vector<std::pair<size_t, size_t>> ranges;
    } cases[] = {
        {1000, {{0, 1000}}}, {1024, {{0, 1024}}}, {1025, {{0, 1024}}}, {3000, {{0, 1024}, {1024, 1024}, {2048, 950}}}};
    zemTempDir dir;
    zemWriteBytes(dir.File("d"), data);
    for (const Case& c : cases)
    {
        uLong expected = 0;
        for (auto r : c.ranges)
            expected = crc32(expected, data.data() + r.first, (uInt)r.second);
        // The buffer form and the stream form are held to the same expected value, so a change to
        // the chunk rule has to be made in both. The stream is opened anew for each count and
        // starts at offset 0.
        EXPECT_EQ(zemBufferCrc32(data.data(), c.n), expected) << c.n;
        FILE* f = fopen(dir.File("d").fn_str(), "rb");
        ASSERT_NE(f, nullptr);
        bool ok = false;
        EXPECT_EQ(zemFileCrc32(f, c.n, &ok), expected) << c.n;
        EXPECT_TRUE(ok);
        fclose(f);
    }
}

TEST(zemFileCrc, Crc32IsZlibsForEveryLengthStartAndAlignment)
{
    // Lengths on each side of the 16- and 64-byte steps of the fast path.
    Bytes data(300000 + 64);
    // The multiplication spreads the index over the bits, so the bytes do not repeat with a short
    // period that could hide a swapped or repeated block. The 64 spare bytes leave room for the
    // start offsets of up to 15 beyond the longest length.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (unsigned char)((i * 2654435761u) >> 13);
    const size_t lengths[] = {0,  1,  15, 16, 17,  24,  31,  32,   33,   47,   48,    63,
                              64, 65, 79, 80, 127, 128, 129, 1024, 1025, 4099, 300000};
    const uint32_t starts[] = {0, 0xFFFFFFFFu, 0x1234ABCDu};
    // Each length is tried from offsets that shift the data against 8- and 16-byte boundaries, and
    // from start values other than 0, as a CRC that goes on from an earlier part needs. zlib's own
    // crc32_z gives the expected value for each combination.
    for (size_t n : lengths)
        for (size_t offset : {0, 1, 7, 15})
            for (uint32_t start : starts)
                EXPECT_EQ(zemCrc32(start, data.data() + offset, n), (uint32_t)crc32_z(start, data.data() + offset, n))
                    << n << " at " << offset << " from " << start;
    // Pairs of a byte count and the bytes the file CRC covers, which is n - n / 1025 in whole
    // numbers. 1025 gives 1024 and 1026 gives 1025; 2050 is two full steps and gives 2048, and
    // 3000 gives 2998.
    const uint64_t covers[][2] = {{0, 0},       {1000, 1000}, {1024, 1024}, {1025, 1024},
                                  {1026, 1025}, {2050, 2048}, {2051, 2049}, {3000, 2998}};
    for (const auto& c : covers)
        EXPECT_EQ(zemFileCrcCovers(c[0]), c[1]) << c[0];
}

TEST(zemFileCrc, Adler32IsZlibsForEveryLengthStartAndAlignment)
{
    // Lengths on each side of the 32-byte step and of zlib's 5552-byte run
    // between two modulos; all-0xFF bytes make the largest sums.
    Bytes mixed(3 * 5552 + 200), full(mixed.size(), 0xFF);
    // The mixed data exercises ordinary sums, while the buffer of 0xFF drives both sums up as fast
    // as bytes can. Each buffer holds 3 x 5,552 + 200 = 16,856 bytes, enough for the longest
    // length, 16,700, at offset 15.
    for (size_t i = 0; i < mixed.size(); ++i)
        mixed[i] = (unsigned char)((i * 2654435761u) >> 13);
    const size_t lengths[] = {0, 1, 31, 32, 33, 63, 64, 65, 95, 96, 5520, 5551, 5552, 5553, 5584, 11104, 16656, 16700};
    // Adler-32 keeps two sums modulo 65,521 in the two halves of its value. 0xFFF0FFF0 sets both
    // to 65,520, the largest remainder, so the sums start as near to overflow as a valid value
    // allows.
    const uint32_t starts[] = {1, 0, 0xFFF0FFF0u, 0x1234ABCDu};
    for (const Bytes* data : {&mixed, &full})
        for (size_t n : lengths)
            for (size_t offset : {0, 1, 7, 15})
                for (uint32_t start : starts)
                    EXPECT_EQ(zemAdler32(start, data->data() + offset, n),
                              (uint32_t)adler32_z(start, data->data() + offset, n))
                        << n << " at " << offset << " from " << start << (data == &full ? " of 0xFF" : "");
}

TEST(zemXXTEA, ReferenceBehaviour)
{
    const uint32_t key[4] = {1, 2, 3, 4};
    uint32_t words[5] = {10, 20, 30, 40, 50};
    const uint32_t plain[5] = {10, 20, 30, 40, 50};
    // The sign of the count chooses the direction: 5 enciphers the five words in place and -5
    // deciphers them. The first check makes sure the words really changed; otherwise a function
    // that does nothing would pass the round trip.
    zemXXTEA(words, 5, key);
    EXPECT_NE(memcmp(words, plain, sizeof(words)), 0);
    zemXXTEA(words, -5, key);
    EXPECT_EQ(memcmp(words, plain, sizeof(words)), 0);
    // XXTEA mixes each word with its neighbours and needs at least two words. For the counts -1, 0
    // and 1 the call must return with the words untouched.
    for (int n : {-1, 0, 1})
    {
        zemXXTEA(words, n, key);
        EXPECT_EQ(memcmp(words, plain, sizeof(words)), 0);
    }
    // Published vector: all-zero key and two zero words.
    const uint32_t zero[4] = {0, 0, 0, 0};
    uint32_t two[2] = {0, 0};
    zemXXTEA(two, 2, zero);
    EXPECT_EQ(two[0], 0x053704abu);
    EXPECT_EQ(two[1], 0x575d8c80u);
}

namespace
{
// XXTEA as published (Wheeler and Needham's corrected block TEA).
#define REF_MX (((z >> 5 ^ y << 2) + (y >> 3 ^ z << 4)) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z)))
// A second implementation to compare with, so it should stay free of code shared with zemXXTEA. A
// count above 1 enciphers, one below -1 deciphers, and the counts between change nothing. REF_MX
// reads the locals y, z, sum, p, e and key by name, so renaming one of them breaks the macro.
void ReferenceXXTEA(uint32_t* v, int n, const uint32_t key[4])
{
    uint32_t y, z, sum;
    unsigned p, rounds, e;
    if (n > 1)
    {
        // Short blocks get more rounds: 6 + 52 / 2 = 32 for two words, 7 for 52 words, and 6 from
        // 53 words on, as the division is whole.
        rounds = 6 + 52 / n;
        sum = 0;
        z = v[n - 1];
        do
        {
            sum += 0x9E3779B9u;
            e = (sum >> 2) & 3;
            // Word p is mixed with its right neighbour, still as it was, and its left neighbour,
            // already changed in this round. The assignment to z carries the new value on to the
            // next word, so the words have to be handled in this order.
            for (p = 0; p < (unsigned)n - 1; p++)
            {
                y = v[p + 1];
                z = v[p] += REF_MX;
            }
            // The block is a ring: the right neighbour of the last word is v[0], which this round
            // has already changed. The loop has left p at n - 1, and REF_MX uses that value to
            // choose the key word.
            y = v[0];
            z = v[n - 1] += REF_MX;
        } while (--rounds);
    }
    else if (n < -1)
    {
        n = -n;
        rounds = 6 + 52 / n;
        // Deciphering starts from the sum that enciphering ended with, rounds times the constant
        // modulo 2^32, and takes the constant off after each round.
        sum = rounds * 0x9E3779B9u;
        y = v[0];
        do
        {
            e = (sum >> 2) & 3;
            // The words are undone from the last to the first, the reverse of enciphering, so that
            // each subtraction sees the same neighbours as the addition it cancels. The loop ends
            // with p at 0, the index REF_MX needs for v[0] below.
            for (p = n - 1; p > 0; p--)
            {
                z = v[p - 1];
                y = v[p] -= REF_MX;
            }
            z = v[n - 1];
            y = v[0] -= REF_MX;
            sum -= 0x9E3779B9u;
        } while (--rounds);
    }
}
#undef REF_MX
} // namespace

// Every count of words on each side of the steps of four, both ways.
TEST(zemXXTEA, SameWordsAsThePublishedForm)
{
    uint32_t seed = 7;
    // A fixed generator rather than a random source, so that a failing count fails again with the
    // same words and key.
    auto next = [&] { return seed = seed * 1103515245u + 12345u + (seed >> 11); };
    std::vector<int> counts;
    for (int n = 2; n <= 40; ++n)
        counts.push_back(n);
    // The small counts run the round number from 32 down to 7. These four large ones reach the
    // lowest number, 6, and leave the remainders 0, 1, 2 and 3 after steps of four words.
    for (int n : {52000, 52001, 52002, 52003})
        counts.push_back(n);
    for (int n : counts)
        for (int sign : {1, -1})
        {
            // The elements of a braced list are evaluated from left to right, so the calls of
            // next() fill the key in a defined order.
            const uint32_t key[4] = {next(), next(), next(), next()};
            // One word more than the cipher is told about. It is filled with data too, and the
            // comparison of the whole vectors catches a write past the count.
            std::vector<uint32_t> words(size_t(n) + 1);
            for (uint32_t& w : words)
                w = next();
            std::vector<uint32_t> expected = words;
            ReferenceXXTEA(expected.data(), sign * n, key);
            zemXXTEA(words.data(), sign * n, key);
            ASSERT_EQ(words, expected) << sign * n; // the word past the end stays too
        }
}

namespace
{
// One combination of writer settings. Mode 0 is text and mode 1 is binary. In binary mode the two
// flags are independent of each other, which is why packed appears below both with and without
// typed.
struct Form
{
    const char* name;
    int mode;
    bool typed;
    bool packed;
};
const Form kForms[] = {{"text", 0, false, false},
                       {"binary", 1, false, false},
                       {"typed", 1, true, false},
                       {"packed", 1, true, true},
                       {"packedUntyped", 1, false, true}};

// Neighbouring bytes differ by 31, and since 31 is odd the values run through all 256 before they
// repeat. A copy displaced by anything but a multiple of 256 bytes therefore compares unequal.
Bytes Pattern(size_t n)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = (unsigned char)(i * 31 + 1);
    return b;
}

// Writes one record of each kind, with most integers at a limit of their type. ReadAllKinds asks
// for the same keys in the same order. A keyed read looks at the next key in the file and does not
// search for its key, so a record added here has to be added there at the same place.
void WriteAllKinds(zemFileOut* out, const wxString& text)
{
    out->WriteKeyString("S", text);
    out->WriteKeyString("E", "");
    out->WriteKeyDouble("D", 0.1);
    out->WriteKeyDouble("Dn", -12345.678);
    out->WriteKeyFloat("F", 0.1f);
    out->WriteKeyUInt64("U64", UINT64_MAX);
    out->WriteKeyUInt32("U32", 4000000000u);
    out->WriteKeyUInt16("U16", 65535);
    out->WriteKeyUInt8("U8", 255);
    out->WriteKeyInt64("I64", INT64_MIN);
    out->WriteKeyInt32("I32", INT32_MIN);
    out->WriteKeyInt16("I16", -32768);
    out->WriteKeyInt8("I8", -128);
    out->WriteKeyBool("T", true);
    out->WriteKeyBool("N", false);
    // Buffers of 1, 2, 4 and 8 bytes share the type tags of the fixed-size numbers; 0, 3 and 9
    // take a tag with a length field. The key is the same seven times, so the reader tells the
    // records apart by their order alone.
    for (uint32_t len : {0u, 1u, 2u, 3u, 4u, 8u, 9u})
    {
        const Bytes b = Pattern(len);
        out->WriteKeyBuffer("BUF", b.data(), len);
    }
    // A key without a value. That it reads back as the next key proves the values before it were
    // consumed to their last byte.
    out->WriteKey("END");
}

void ReadAllKinds(zemFileIn* in, const wxString& text)
{
    wxString s;
    EXPECT_TRUE(in->ReadKeyString("S", s));
    EXPECT_EQ(s, text);
    EXPECT_TRUE(in->ReadKeyString("E", s));
    EXPECT_EQ(s, "");
    double d;
    EXPECT_TRUE(in->ReadKeyDouble("D", d));
    EXPECT_EQ(d, 0.1);
    EXPECT_TRUE(in->ReadKeyDouble("Dn", d));
    EXPECT_NEAR(d, -12345.678, 1e-9);
    float f;
    EXPECT_TRUE(in->ReadKeyFloat("F", f));
    EXPECT_EQ(f, 0.1f);
    uint64_t u64;
    EXPECT_TRUE(in->ReadKeyUInt64("U64", u64));
    EXPECT_EQ(u64, UINT64_MAX);
    uint32_t u32;
    EXPECT_TRUE(in->ReadKeyUInt32("U32", u32));
    EXPECT_EQ(u32, 4000000000u);
    uint16_t u16;
    EXPECT_TRUE(in->ReadKeyUInt16("U16", u16));
    EXPECT_EQ(u16, 65535);
    uint8_t u8;
    EXPECT_TRUE(in->ReadKeyUInt8("U8", u8));
    EXPECT_EQ(u8, 255);
    int64_t i64;
    EXPECT_TRUE(in->ReadKeyInt64("I64", i64));
    EXPECT_EQ(i64, INT64_MIN);
    int32_t i32;
    EXPECT_TRUE(in->ReadKeyInt32("I32", i32));
    EXPECT_EQ(i32, INT32_MIN);
    int16_t i16;
    EXPECT_TRUE(in->ReadKeyInt16("I16", i16));
    EXPECT_EQ(i16, -32768);
    int8_t i8;
    EXPECT_TRUE(in->ReadKeyInt8("I8", i8));
    EXPECT_EQ(i8, -128);
    bool b = false;
    EXPECT_TRUE(in->ReadKeyBool("T", b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(in->ReadKeyBool("N", b));
    EXPECT_FALSE(b);
    for (uint32_t len : {0u, 1u, 2u, 3u, 4u, 8u, 9u})
    {
        // The spare byte keeps data() a valid pointer when len is 0. It is taken off again before
        // the comparison.
        Bytes got(len + 1, 0xEE);
        EXPECT_TRUE(in->ReadKeyBuffer("BUF", got.data(), len)) << len;
        got.pop_back();
        EXPECT_EQ(got, Pattern(len)) << len;
    }
    EXPECT_EQ(in->ReadKey(), "END");
}
} // namespace

TEST_F(TypedFileTest, AllKinds_RoundTripInEveryForm)
{
    // The binary forms keep any text; the text form keeps what Windows-1252 holds.
    const wxString wide = wxString::FromUTF8("Flow \xE2\x82\xAC \xF0\x9F\x98\x80 \"q\" \\ \t\r\n end");
    const wxString narrow = wxString::FromUTF8("Flow \xE2\x82\xAC \xC3\xA9 \"q\" \\ \t\r\n end");
    for (const Form& form : kForms)
    {
        SCOPED_TRACE(form.name);
        // The text form gets the string without U+1F600, since Windows-1252 has no such character
        // and it would not come back equal.
        const wxString text = form.mode == 0 ? narrow : wide;
        auto out = NewWriter();
        out->SetTyped(form.typed);
        ASSERT_TRUE(out->Open(File("f"), form.mode));
        WriteAllKinds(out.get(), text);
        // The choice is made after the values are written, so the format on disk is settled at
        // Close. For the text form packed is false here.
        out->SetPacked(form.packed); // through the interface, as the plug-in sets it
        ASSERT_TRUE(out->Close(false));
        const Bytes bytes = zemReadBytes(File("f"));
        const char* magic = form.mode == 0 ? "ZEMTEXT" : form.packed ? ZEM_PACKED_MAGIC : "ZEMBINARY";
        ASSERT_GE(bytes.size(), strlen(magic));
        EXPECT_EQ(memcmp(bytes.data(), magic, strlen(magic)), 0);

        auto in = NewReader();
        ASSERT_TRUE(in->OpenFile(File("f")));
        // A packed file reports mode 1, because what it holds is the binary form. A caller cannot
        // tell packed from plain binary by GetMode.
        EXPECT_EQ(in->GetMode(), form.mode);
        ReadAllKinds(in.get(), text);
        EXPECT_EQ(Leftovers(), 0); // an unpacked copy is unlinked as soon as it is made
        in->Close();
        EXPECT_EQ(Leftovers(), 0);
    }
}

// Far more than one write or read chunk: tokens that straddle a chunk edge
// keep their bytes and their values. The expected text is made here by printf.
TEST_F(TypedFileTest, Text_LargeFileKeepsTokensAcrossChunkEdges)
{
    // A record takes at least 35 bytes: 7 for N with one digit, 26 for W with its 20 digits, and 2
    // for B without bytes. 40,000 of them make at least 1.4 million bytes, several times the
    // reader's chunk of 256 KiB, and their varying lengths move the tokens across its edges.
    const int records = 40000;
    const unsigned char bytes[5] = {0, 7, 128, 200, 255};
    std::string expected = "ZEMTEXT\n";
    auto out = NewWriter();
    ASSERT_TRUE(out->Open(File("big"), 0));
    char token[64];
    for (int i = 0; i < records; ++i)
    {
        const int32_t negative = -i * 977;
        const uint64_t wide = 0xFFFFFFFF00000000ull + uint64_t(i);
        ASSERT_TRUE(out->WriteKeyInt32("N", negative));
        ASSERT_TRUE(out->WriteKeyUInt64("W", wide));
        // A buffer of i % 6 bytes, so from none to five. In the text form each byte becomes its
        // own quoted decimal number with a tab on either side, and an empty buffer leaves just its
        // key.
        ASSERT_TRUE(out->WriteKeyBuffer("B", bytes, i % 6));
        snprintf(token, sizeof token, "N \t\"%d\"\tW \t\"%llu\"\tB ", negative, (unsigned long long)wide);
        expected += token;
        for (int k = 0; k < i % 6; ++k)
        {
            snprintf(token, sizeof token, "\t\"%u\"\t", bytes[k]);
            expected += token;
        }
    }
    expected += "EOF ";
    ASSERT_TRUE(out->Close(false));
    ASSERT_EQ(AsText(zemReadBytes(File("big"))), expected);

    auto in = NewReader();
    ASSERT_TRUE(in->OpenFile(File("big")));
    for (int i = 0; i < records; ++i)
    {
        int32_t negative = 0;
        uint64_t wide = 0;
        unsigned char read[5] = {1, 1, 1, 1, 1};
        ASSERT_TRUE(in->ReadKeyInt32("N", negative)) << i;
        ASSERT_TRUE(in->ReadKeyUInt64("W", wide)) << i;
        ASSERT_TRUE(in->ReadKeyBuffer("B", read, i % 6)) << i;
        ASSERT_EQ(negative, -i * 977);
        ASSERT_EQ(wide, 0xFFFFFFFF00000000ull + uint64_t(i));
        ASSERT_EQ(memcmp(read, bytes, i % 6), 0) << i;
    }
    EXPECT_EQ(in->ReadKey(), "EOF");
}

TEST_F(TypedFileTest, Text_UnrepresentableCharactersBecomeQuestionMarks)
{
    auto out = NewWriter();
    ASSERT_TRUE(out->Open(File("t"), 0));
    out->WriteKeyString("S", wxString::FromUTF8("\xE4\xB8\xAD\xF0\x9F\x98\x80"));
    ASSERT_TRUE(out->Close(false));
    auto in = NewReader();
    ASSERT_TRUE(in->OpenFile(File("t")));
    wxString s;
    EXPECT_TRUE(in->ReadKeyString("S", s));
    // One question mark for each character, not for each UTF-16 unit or UTF-8 byte: U+1F600 is a
    // surrogate pair in UTF-16 and still gives a single mark.
    EXPECT_EQ(s, "??");
}

TEST_F(TypedFileTest, Binary_KeyTableAndIndexWidth)
{
    struct Case
    {
        int keys;
        // The index grows with the number of distinct keys, k0 included. 254 + 1 = 255 keys still
        // fit one-byte indexes, while 255 + 1 = 256 need two bytes.
        unsigned char width;
    } cases[] = {{254, 1}, {255, 2}}; // plus one key that differs only in case
    for (const Case& c : cases)
    {
        auto out = NewWriter();
        ASSERT_TRUE(out->Open(File("k"), 1));
        for (int i = 0; i < c.keys; ++i)
            out->WriteKeyUInt8(wxString::Format("K%d", i), (uint8_t)i);
        out->WriteKeyUInt8("K0", 7); // same text: no new key
        out->WriteKeyUInt8("k0", 8); // differs in case: a new key
        ASSERT_TRUE(out->Close(false));
        const Bytes b = zemReadBytes(File("k"));
        ASSERT_GT(b.size(), 30u);
        const int stored = c.keys + 1;
        const unsigned char width = c.width;
        EXPECT_EQ(b[17] | b[18] << 8, stored);
        EXPECT_EQ(b[21], width);
        const uint32_t keyTable = b[13] | b[14] << 8 | b[15] << 16;
        // These untyped records are an index and one value byte, width + 1 together, and there are
        // keys + 2 of them. For 254 keys the table starts at 26 + 256 x 2 = 538, for 255 keys at
        // 26 + 257 x 3 = 797.
        EXPECT_EQ(keyTable, 26u + (c.keys + 2) * (width + 1));

        auto in = NewReader();
        ASSERT_TRUE(in->OpenFile(File("k")));
        uint8_t v = 0;
        for (int i = 0; i < c.keys; ++i)
            ASSERT_TRUE(in->ReadKeyUInt8(wxString::Format("K%d", i), v) && v == (uint8_t)i) << i;
        // Values belong to records and not to keys: the second K0 gives 7 although the first gave
        // 0, because the reader meets the records in the order of writing.
        EXPECT_TRUE(in->ReadKeyUInt8("K0", v));
        EXPECT_EQ(v, 7);
        EXPECT_TRUE(in->ReadKeyUInt8("k0", v));
        EXPECT_EQ(v, 8);
        // The records end at the key table: nothing more reads as a key.
        EXPECT_EQ(in->ReadKey(), "");
    }
}

TEST_F(TypedFileTest, Binary_BufferTagsAndUntypedPayloads)
{
    struct Case
    {
        uint32_t len;
        // Sizes 1, 2, 4 and 8 need just a tag, as the tag implies the length. Other sizes up to
        // 65,535 take tag 7 with a u16 length, and from 65,536 on tag 8 with a u32 length, which
        // for 65,536 is 00 00 01 00.
        Bytes head; // tag and length field
    } cases[] = {{1, {3}},
                 {2, {4}},
                 {4, {5}},
                 {8, {6}},
                 {0, {7, 0, 0}},
                 {3, {7, 3, 0}},
                 {65535, {7, 0xFF, 0xFF}},
                 {65536, {8, 0, 0, 1, 0}}};
    for (const Case& c : cases)
    {
        const Bytes data = Pattern(c.len);
        auto out = NewWriter();
        out->SetTyped(true);
        ASSERT_TRUE(out->Open(File("b"), 1));
        out->WriteKeyBuffer("B", data.data(), c.len);
        ASSERT_TRUE(out->Close(false));
        const Bytes b = zemReadBytes(File("b"));
        // 28 is the header's 26 bytes plus the key tag and the one-byte key index, so the value's
        // own tag is the byte at 28.
        ASSERT_GE(b.size(), 28 + c.head.size() + c.len);
        EXPECT_EQ(Bytes(b.begin() + 28, b.begin() + 28 + c.head.size()), c.head) << c.len;
        EXPECT_EQ(Bytes(b.begin() + 28 + c.head.size(), b.begin() + 28 + c.head.size() + c.len), data);
    }
    // Untyped: bare payloads; values before the first key survive only without keys.
    auto out = NewWriter();
    ASSERT_TRUE(out->Open(File("u"), 1));
    out->WriteUInt16(0x1234);
    out->WriteString("A");
    ASSERT_TRUE(out->Close(false));
    const Bytes b = zemReadBytes(File("u"));
    // An untyped number is just its two bytes, but a string keeps its u16 count of units in front,
    // as a reader could not find its end otherwise: 01 00, then 'A' 00. The six bytes end at 26 +
    // 6 = 32.
    EXPECT_EQ(Bytes(b.begin() + 26, b.begin() + 32), (Bytes{0x34, 0x12, 1, 0, 'A', 0}));
}

// Repeated keys take the writer's quick path, a first key the full one: a
// buffer gets the same tag, length field and payload either way, for every
// length around the tags of the fixed sizes and the quick path's limit.
TEST_F(TypedFileTest, Binary_BufferTagsSameOnRepeatedKeys)
{
    for (uint32_t len = 0; len <= 70; ++len)
    {
        const Bytes data = Pattern(len);
        auto out = NewWriter();
        out->SetTyped(true);
        ASSERT_TRUE(out->Open(File("q"), 1));
        // The keys run A, B, A, B, so the first two records meet new keys and the last two known
        // ones. The expected bytes below are the same for both pairs apart from the index.
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(out->WriteKeyBuffer(i % 2 ? "B" : "A", data.data(), len));
        ASSERT_TRUE(out->Close(false));
        const Bytes b = zemReadBytes(File("q"));
        Bytes head;
        // The lengths go up to 70, so in the general case the high byte of the u16 length is 0 and
        // the low byte is the length itself.
        if (len == 1 || len == 2 || len == 4 || len == 8)
            head = {(unsigned char)(len == 1 ? 3 : len == 2 ? 4 : len == 4 ? 5 : 6)};
        else
            head = {7, (unsigned char)len, 0};
        Bytes expected;
        for (int i = 0; i < 4; ++i)
        {
            expected.push_back(1);
            expected.push_back((unsigned char)(i % 2));
            expected.insert(expected.end(), head.begin(), head.end());
            expected.insert(expected.end(), data.begin(), data.end());
        }
        ASSERT_GE(b.size(), 26 + expected.size());
        EXPECT_EQ(Bytes(b.begin() + 26, b.begin() + 26 + expected.size()), expected) << len;
    }
}

// Keys are compared by blocks of bytes that overlap for most lengths: a
// difference in any one character, at every length, makes them differ.
TEST(zemFileCrc, SameKeyCharsSeesADifferenceAnywhere)
{
    for (size_t n = 0; n <= 40; ++n)
    {
        std::vector<wchar_t> a(n + 1, L'k'), b(n + 1, L'k');
        a[n] = L'x'; // past the compared run
        EXPECT_TRUE(zemSameKeyChars(a.data(), b.data(), n)) << n;
        for (size_t at = 0; at < n; ++at)
        {
            // The changed character differs in bit 16 alone. With the 32-bit wchar_t of Linux this
            // also catches a comparison that looks at the low 16 bits of each character.
            b[at] = wchar_t(L'k' ^ 0x10000);
            EXPECT_FALSE(zemSameKeyChars(a.data(), b.data(), n)) << n << " " << at;
            // Both argument orders are tried, since a comparison in blocks could treat its two
            // sides differently.
            EXPECT_FALSE(zemSameKeyChars(b.data(), a.data(), n)) << n << " " << at;
            b[at] = L'k';
        }
    }
}

TEST_F(TypedFileTest, Binary_CrcCoversOnlyItsBytes)
{
    // One buffer record "B": the header, key tag and index, the buffer's tag
    // and length, its bytes, a key table of "B" (6 bytes), then the CRC.
    struct Case
    {
        size_t offset;
        bool accepted;
    };
    // The small file is 26 + 2 (key tag, index) + 3 (tag 7, length) + 1,100 + 6 = 1,137 bytes
    // before the CRC. The large one has tag 8 with a 4-byte length: 26 + 2 + 5 + 600,000 + 6 =
    // 600,039. In each list the highest refused offset is the last covered byte, and the accepted
    // ones lie behind it.
    const struct
    {
        size_t bytes, fileSize;
        std::vector<Case> cases;
    } files[] = {
        // The CRC field sits at 1137; two chunks cover 1024 + 112 bytes, not the last one.
        {1100, 1141, {{30, false}, {1024, false}, {1135, false}, {1136, true}}},
        // Far larger than one read of the reader, the CRC at 600,039: 586
        // chunks cover 585 x 1,024 + 414 bytes.
        {600000,
         600043,
         {{262143, false}, {262144, false}, {524300, false}, {599453, false}, {599454, true}, {600038, true}}},
    };
    for (const auto& f : files)
    {
        auto out = NewWriter();
        out->SetTyped(true);
        ASSERT_TRUE(out->Open(File("c"), 1));
        const Bytes data = Pattern(f.bytes);
        out->WriteKeyBuffer("B", data.data(), (uint32_t)data.size());
        ASSERT_TRUE(out->Close(false));
        const Bytes good = zemReadBytes(File("c"));
        ASSERT_EQ(good.size(), f.fileSize);
        for (const Case& c : f.cases)
        {
            Bytes bad = good;
            // A single flipped bit is enough for the CRC to differ. At the accepted offsets the
            // change hits bytes that the CRC does not reach, so the file opens with the altered
            // byte in it.
            bad[c.offset] ^= 0x40;
            zemWriteBytes(File("c2"), bad);
            auto in = NewReader();
            EXPECT_EQ(in->OpenFile(File("c2")), c.accepted) << c.offset;
            // An accepted file leaves the reader at 26, on the first record. After a refusal Tell
            // gives 0, the same as for a reader that never opened a file.
            EXPECT_EQ(in->Tell(), c.accepted ? 26 : 0);
        }
    }
}

TEST_F(TypedFileTest, Reader_TextEdgeCases)
{
    zemWriteBytes(File("t"), [] {
        Bytes b;
        Append(b, "ZEMTEXT\n# note \"x\"\nA \t\"12345\"\t B \t\"5\"\t C \t\"abc\"\t \"q\" K \t\"\\'\\?\\z\"\t"
                  " D \tMAYBE\t Z \tTRUE\tLAST");
        return b;
    }());
    auto in = NewReader();
    ASSERT_TRUE(in->OpenFile(File("t")));
    // Opening a text file consumes the seven letters of ZEMTEXT and not the line break after them.
    // The comment line that follows is skipped by the first read.
    EXPECT_EQ(in->Tell(), 7);
    uint8_t u8 = 0;
    EXPECT_TRUE(in->ReadKeyUInt8("A", u8));
    // 12345 is 0x3039, and 0x39 is 57. A number too large for the type asked for is cut to its low
    // bits and the read still succeeds.
    EXPECT_EQ(u8, 57); // the low byte of 12345
    uint32_t u32 = 0;
    EXPECT_FALSE(in->ReadKeyUInt32("X", u32)); // B is consumed by the miss
    // The failed keyed read took the key B and left its value, so a read without a key can still
    // fetch the 5.
    EXPECT_TRUE(in->ReadUInt32(u32));
    EXPECT_EQ(u32, 5u);
    EXPECT_FALSE(in->ReadKeyUInt32("C", u32)); // no number: only the read fails
    const char* const choices[] = {"A", "K", nullptr};
    EXPECT_EQ(in->ReadKeyChoice(choices), -2); // a quoted value, not a key: the quote is consumed
    EXPECT_EQ(in->ReadKeyChoice(choices), -1); // q
    wxString s;
    EXPECT_TRUE(in->ReadKeyString("K", s));
    // The escapes for the apostrophe and the question mark give the character itself, and the
    // unknown escape \z gives nothing at all.
    EXPECT_EQ(s, "'?");
    bool b = false;
    EXPECT_FALSE(in->ReadKeyBool("D", b));
    // The word MAYBE was consumed by the failed read, so the next keyed read meets Z and not the
    // rest of D's value.
    EXPECT_TRUE(in->ReadKeyBool("Z", b));
    EXPECT_TRUE(b);
    EXPECT_EQ(in->ReadKey(), "LAST"); // runs to the very end
    EXPECT_EQ(in->ReadKey(), "");
}

TEST_F(TypedFileTest, Reader_TextNumbersReadAsTheCConversionReadsThem)
{
    // Regression: a float or double out of range failed the read, where the C
    // conversion gives 0 for an underflow and infinity for an overflow.
    struct Case
    {
        const char* token;
        bool read;
        float f;
        double d;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"1e-46", true, 0.0f, 1e-46}, {"-1e-400", true, -0.0f, -0.0},
        {"1e40", true, inf, 1e40},    {"1e400", true, inf, std::numeric_limits<double>::infinity()},
        {"2.5", true, 2.5f, 2.5},     {"abc", false, 0.0f, 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.token);
        zemWriteBytes(File("n"), [&] {
            Bytes b;
            // The token stands in the file twice because a read consumes its value: the first copy
            // goes to ReadFloat and the second to ReadDouble.
            Append(b, std::string("ZEMTEXT\n\t\"") + c.token + "\"\t\t\"" + c.token + "\"\t");
            return b;
        }());
        auto in = NewReader();
        ASSERT_TRUE(in->OpenFile(File("n")));
        float f = 7.0f;
        double d = 7.0;
        EXPECT_EQ(in->ReadFloat(f), c.read);
        EXPECT_EQ(in->ReadDouble(d), c.read);
        if (c.read)
        {
            EXPECT_EQ(f, c.f);
            // Equality alone would take -0.0 for 0.0. The sign bit shows that the underflow of
            // -1e-400 keeps its minus.
            EXPECT_EQ(std::signbit(f), std::signbit(c.f));
            EXPECT_EQ(d, c.d);
        }
    }
}

TEST_F(TypedFileTest, Reader_SeekOrigins)
{
    zemWriteBytes(File("s"), [] {
        Bytes b;
        Append(b, "ZEMTEXT\nAB CD EF ");
        return b;
    }());
    auto in = NewReader();
    EXPECT_EQ(in->Tell(), 0);
    ASSERT_TRUE(in->OpenFile(File("s")));
    EXPECT_EQ(in->ReadKey(), "AB");
    // The mark is offset 11: AB stands at 8 and 9, and ReadKey also took the space that ends the
    // key. The test's last ReadChar confirms it by giving the C.
    const long mark = in->Tell();
    EXPECT_EQ(in->ReadKey(), "CD");
    // The first argument is the origin: 0 is the current place, 1 the start and 2 the end. In this
    // 17-byte file the offset -3 from the end and 3 on from the mark both give 14, where EF
    // begins.
    in->Seek(1, mark); // from the start
    EXPECT_EQ(in->ReadKey(), "CD");
    in->Seek(2, -3); // from the end
    EXPECT_EQ(in->ReadKey(), "EF");
    in->Seek(1, mark);
    in->Seek(0, 3); // from here
    EXPECT_EQ(in->ReadKey(), "EF");
    in->Seek(1, mark);
    in->Seek(3, 0);  // unknown origin: nothing moves
    in->Seek(1, -5); // before the start: nothing moves
    EXPECT_EQ(in->Tell(), mark);
    char c = 0;
    EXPECT_TRUE(in->ReadChar(c));
    EXPECT_EQ(c, 'C');
}

TEST_F(TypedFileTest, Reader_RejectsBadFiles)
{
    auto out = NewWriter();
    out->SetTyped(true);
    ASSERT_TRUE(out->Open(File("g"), 1));
    out->WriteKeyString("S", "hello");
    out->WriteKeyUInt32("U", 9);
    static_cast<CFileOut*>(out.get())->packed = true;
    ASSERT_TRUE(out->Close(false));
    const Bytes packedFile = zemReadBytes(File("g"));
    // The second file is written by the same writer without touching packed, and the checks below
    // use it as the plain binary form. They rely on the setting not carrying over from the file
    // before.
    ASSERT_TRUE(out->Open(File("g"), 1));
    out->WriteKeyString("S", "hello");
    ASSERT_TRUE(out->Close(false));
    const Bytes binary = zemReadBytes(File("g"));

    // Writes the bytes to a file and opens it with a fresh reader, so no state of an earlier
    // attempt can help or hinder. It also checks that a refusal leaves the reader at 0, and an
    // accepted file, packed or not, at 26.
    auto opens = [&](const Bytes& b) {
        zemWriteBytes(File("x"), b);
        auto in = NewReader();
        const bool ok = in->OpenFile(File("x"));
        EXPECT_EQ(in->Tell(), ok ? 26 : 0);
        return ok;
    };
    // Every truncation of either form is refused.
    for (size_t n = 0; n < binary.size(); ++n)
        EXPECT_FALSE(opens(Bytes(binary.begin(), binary.begin() + n))) << "binary " << n;
    for (size_t n = 0; n < packedFile.size(); ++n)
        EXPECT_FALSE(opens(Bytes(packedFile.begin(), packedFile.begin() + n))) << "packed " << n;
    EXPECT_TRUE(opens(binary));
    EXPECT_TRUE(opens(packedFile));

    Bytes b = binary;
    b[8] = 'X'; // ZEMBINARX
    EXPECT_FALSE(opens(b));
    b = packedFile;
    b[20] ^= 1; // the packed magic's tail
    EXPECT_FALSE(opens(b));

    // Lengths that disagree with the file or with each other.
    auto withLengths = [&](uint32_t l, uint32_t n) {
        Bytes p = packedFile;
        for (int i = 0; i < 4; ++i)
        {
            // In a packed file the magic takes 28 bytes, then come the compressed length L at 28
            // and the plain length N at 32. The enciphered words begin at 36.
            p[28 + i] = (unsigned char)(l >> (8 * i));
            p[32 + i] = (unsigned char)(n >> (8 * i));
        }
        return p;
    };
    // Two bytes are enough to read either length, as both are far below 65,536 for these two short
    // records.
    const uint32_t L = packedFile[28] | packedFile[29] << 8;
    const uint32_t N = packedFile[32] | packedFile[33] << 8;
    EXPECT_FALSE(opens(withLengths(L + 4, N)));
    EXPECT_FALSE(opens(withLengths(0xFFFFFFFF, N)));
    EXPECT_FALSE(opens(withLengths(L, N + 1)));
    EXPECT_FALSE(opens(withLengths(L, N - 1)));
    EXPECT_FALSE(opens(withLengths(L, 0xFFFFFFFF)));
    // Bytes after the P enciphered ones are not looked at.
    Bytes longer = packedFile;
    longer.insert(longer.end(), {0, 0, 0, 0});
    EXPECT_TRUE(opens(longer));

    // A header whose counts exceed the file, with a matching CRC.
    auto resealed = [](Bytes f, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            f[at + i] = (unsigned char)(v >> (8 * i));
        const uint32_t crcAt = f[22] | f[23] << 8 | f[24] << 16 | uint32_t(f[25]) << 24;
        if (crcAt + 4 <= f.size())
        {
            const uint32_t crc = zemBufferCrc32(f.data(), crcAt);
            for (int i = 0; i < 4; ++i)
                f[crcAt + i] = (unsigned char)(crc >> (8 * i));
        }
        return f;
    };
    EXPECT_FALSE(opens(resealed(binary, 17, 0x7FFFFFFF))); // key count
    EXPECT_FALSE(opens(resealed(binary, 17, 2)));          // one key too many
    EXPECT_FALSE(opens(resealed(binary, 13, 0xFFFFFF00))); // key table beyond the CRC
    EXPECT_FALSE(opens(resealed(binary, 13, 3)));          // key table inside the header
    EXPECT_EQ(Leftovers(), 0);
}

TEST_F(TypedFileTest, Reader_KeyIndexOutOfRangeAndSkippedValues)
{
    // Typed record: string value, then key index 5 of a one-key table, then key 0.
    Bytes rec = {2, 2, 0, 'a', 0, 'b', 0, 1, 5, 1, 0, 3, 42};
    Bytes f = BinaryHeader(uint32_t(26 + rec.size()), 1, 0x81, uint32_t(26 + rec.size() + 6));
    f.insert(f.end(), rec.begin(), rec.end());
    AppendLE(f, 1);
    f.push_back('Q');
    f.push_back(0);
    AppendLE(f, ZlibCrc(f, f.size()));
    zemWriteBytes(File("o"), f);
    auto in = NewReader();
    ASSERT_TRUE(in->OpenFile(File("o")));
    EXPECT_EQ(in->ReadKey(), "*OVERFLOW*"); // after skipping the 2-unit string by 6 bytes
    // 7 bytes of skipped string and 2 of the bad key make 9. The reader stands right behind the
    // bad key and stays usable: the next keyed read finds Q.
    EXPECT_EQ(in->Tell(), 26 + 9);
    uint8_t v = 0;
    EXPECT_TRUE(in->ReadKeyUInt8("Q", v));
    EXPECT_EQ(v, 42);
    EXPECT_FALSE(in->ReadUInt8(v)); // the records end here; the reader closes
    EXPECT_EQ(in->Tell(), 0);
}

TEST_F(TypedFileTest, Writer_DiscardAndFailureLeaveNothingBehind)
{
    auto out = NewWriter();
    EXPECT_TRUE(out->Close(false)); // never opened
    zemWriteBytes(File("keep"), {1, 2, 3});
    // Close(true) discards in either mode. An existing destination keeps its old bytes, and a
    // destination that did not exist is not created.
    for (int mode : {0, 1})
    {
        ASSERT_TRUE(out->Open(File("keep"), mode));
        out->WriteKeyUInt32("A", 1);
        EXPECT_TRUE(out->Close(true));
        EXPECT_EQ(zemReadBytes(File("keep")), (Bytes{1, 2, 3}));
        ASSERT_TRUE(out->Open(File("new"), mode));
        EXPECT_TRUE(out->Close(true));
        EXPECT_FALSE(wxFileExists(File("new")));
    }
    // A string the u16 count cannot hold fails the save instead of being cut.
    ASSERT_TRUE(out->Open(File("keep"), 1));
    EXPECT_FALSE(out->WriteKeyString("S", wxString('x', 65536)));
    // The failure sticks: after the refused string even a valid write returns false, and
    // Close(false) reports the failed save. The second Close succeeds again, because no file is
    // open by then.
    EXPECT_FALSE(out->WriteKeyUInt8("A", 1));
    EXPECT_FALSE(out->Close(false));
    EXPECT_TRUE(out->Close(false));
    EXPECT_EQ(zemReadBytes(File("keep")), (Bytes{1, 2, 3}));
    EXPECT_FALSE(out->Open(m_files.Path() + "/missing/dir/f", 0));
    EXPECT_FALSE(out->WriteKey("A"));
    wxArrayString siblings;
    // The default flags of GetAllFiles include hidden names and subfolders, so the one file found
    // is "keep", and a temporary file left beside the destination would raise the count.
    EXPECT_EQ(wxDir::GetAllFiles(m_files.Path(), &siblings), 1u);
    EXPECT_EQ(Leftovers(), 0);
}

TEST_F(TypedFileTest, Packed_KeyIsAConfigurationSetting)
{
    zemFakeMainCallback host;
    auto out = NewWriter();
    {
        // The host supplies the configured key while this object lives. Writing and reading both
        // happen inside the block and so use the same key; the reader after the block runs without
        // the host and gets the default.
        zemScopedMainCallback scoped(&host);
        host.config[ZEM_PACK_KEY_SETTING] = "00112233445566778899AABBCCDDEEFF";
        ASSERT_TRUE(out->Open(File("p"), 1));
        out->WriteKeyUInt32("A", 5);
        static_cast<CFileOut*>(out.get())->packed = true;
        ASSERT_TRUE(out->Close(false));
        auto in = NewReader();
        ASSERT_TRUE(in->OpenFile(File("p")));
        uint32_t v = 0;
        EXPECT_TRUE(in->ReadKeyUInt32("A", v));
        EXPECT_EQ(v, 5u);
    }
    auto in = NewReader();
    EXPECT_FALSE(in->OpenFile(File("p"))); // the default key cannot open it

    // The packed bytes decode with the documented default key and zlib.
    ASSERT_TRUE(out->Open(File("d"), 1));
    out->WriteKeyUInt32("A", 5);
    static_cast<CFileOut*>(out.get())->packed = true;
    ASSERT_TRUE(out->Close(false));
    static_cast<CFileOut*>(out.get())->packed = false;
    ASSERT_TRUE(out->Open(File("plain"), 1));
    out->WriteKeyUInt32("A", 5);
    ASSERT_TRUE(out->Close(false));
    const Bytes p = zemReadBytes(File("d"));
    const Bytes plain = zemReadBytes(File("plain"));
    // L counts the bytes of the zlib stream without padding and N the bytes of the plain file. The
    // file ends at 36 plus L rounded up to a multiple of 4, since the cipher works on whole words.
    const uint32_t L = p[28] | p[29] << 8, N = p[32] | p[33] << 8;
    EXPECT_EQ(N, plain.size());
    ASSERT_EQ(p.size(), 36 + ((L + 3) & ~3u));
    std::vector<uint32_t> words((p.size() - 36) / 4);
    memcpy(words.data(), p.data() + 36, p.size() - 36);
    uint32_t key[4];
    ASSERT_TRUE(zemParsePackKey(ZEM_PACK_KEY_DEFAULT, key));
    // The negative count deciphers. The whole padded run has to be passed at once, because XXTEA
    // treats it as one block and another count of words gives other results.
    zemXXTEA(words.data(), -(int)words.size(), key);
    Bytes inflated(N);
    uLongf got = N;
    // uncompress gets L and not the padded size, so the filler bytes at the end are not part of
    // its input.
    ASSERT_EQ(uncompress(inflated.data(), &got, (const Bytef*)words.data(), L), Z_OK);
    EXPECT_EQ(inflated, plain);
}

namespace
{
// A packed file laid out from its numbers: magic, the zlib stream's length,
// the plain length, then the stream padded to words and enciphered with the
// default key.
Bytes PackedFile(const Bytes& zlibStream, size_t plainLen)
{
    // Rounds up to whole words; a stream of 45 bytes becomes 48. The vector starts out as zeros,
    // so the filler that goes into the cipher is fixed and the resulting file can be compared byte
    // for byte.
    const size_t padded = (zlibStream.size() + 3) & ~size_t(3);
    std::vector<uint32_t> words(padded / 4, 0);
    memcpy(words.data(), zlibStream.data(), zlibStream.size());
    uint32_t key[4];
    EXPECT_TRUE(zemParsePackKey(ZEM_PACK_KEY_DEFAULT, key));
    zemXXTEA(words.data(), (int)words.size(), key);
    Bytes f;
    Append(f, ZEM_PACKED_MAGIC);
    AppendLE(f, (uint32_t)zlibStream.size());
    AppendLE(f, (uint32_t)plainLen);
    f.insert(f.end(), (const unsigned char*)words.data(), (const unsigned char*)words.data() + padded);
    return f;
}

Bytes Compress2(const Bytes& plain)
{
    // compressBound gives the largest size compress2 can need, so the call cannot run out of room.
    // It sets n to the size it used, and the vector is cut to that.
    Bytes z(compressBound(plain.size()));
    uLongf n = z.size();
    EXPECT_EQ(compress2(z.data(), &n, plain.data(), plain.size(), Z_DEFAULT_COMPRESSION), Z_OK);
    z.resize(n);
    return z;
}
} // namespace

TEST_F(TypedFileTest, Packed_BytesAreCompress2OfTheBinaryForm)
{
    // Small, and several of the reader's 256 KiB chunks and zlib's blocks.
    for (int records : {3, 120000})
    {
        auto write = [&](const char* name, bool packed) {
            auto out = NewWriter();
            out->SetTyped(true);
            EXPECT_TRUE(out->Open(File(name), 1));
            const unsigned char bytes[5] = {9, 8, 7, 6, 5};
            for (int i = 0; i < records; ++i)
            {
                // With 120,000 records there are 300 distinct keys, which need two-byte indexes,
                // while the run of 3 records stays with one-byte ones.
                const wxString key = wxString::Format("K%d", i % 300);
                out->WriteKeyUInt32(key, (uint32_t)(i * 7919u));
                out->WriteKeyString(key, wxString::Format("text %d", i % 977));
                out->WriteKeyBuffer(key, bytes, 1 + i % 5);
            }
            static_cast<CFileOut*>(out.get())->packed = packed;
            EXPECT_TRUE(out->Close(false));
            return zemReadBytes(File(name));
        };
        const Bytes plain = write("plain", false);
        const Bytes packedFile = write("packed", true);
        // The whole file has to match, not just what it unpacks to: the writer must produce the
        // very stream that compress2 gives at the default level, padded and enciphered as in
        // PackedFile.
        ASSERT_EQ(packedFile, PackedFile(Compress2(plain), plain.size())) << records;
        auto in = NewReader();
        ASSERT_TRUE(in->OpenFile(File("packed")));
        for (int i = 0; i < records; ++i)
        {
            const wxString key = wxString::Format("K%d", i % 300);
            uint32_t u = 0;
            wxString text;
            unsigned char bytes[5] = {};
            ASSERT_TRUE(in->ReadKeyUInt32(key, u) && in->ReadKeyString(key, text) &&
                        in->ReadKeyBuffer(key, bytes, 1 + i % 5))
                << i;
            ASSERT_EQ(u, (uint32_t)(i * 7919u));
            ASSERT_EQ(text, wxString::Format("text %d", i % 977));
            // The last byte of a buffer of 1 + i % 5 bytes is checked. The source bytes fall from
            // 9 to 5, so at index i % 5 the value is 9 - i % 5.
            ASSERT_EQ(bytes[i % 5], 9 - i % 5);
        }
    }
}

TEST_F(TypedFileTest, Packed_ReaderTakesTheZlibStreamsThatZlibTakes)
{
    auto out = NewWriter();
    out->SetTyped(true);
    ASSERT_TRUE(out->Open(File("b"), 1));
    for (int i = 0; i < 2000; ++i)
        out->WriteKeyUInt32(wxString::Format("K%d", i % 40), (uint32_t)i);
    ASSERT_TRUE(out->Close(false));
    const Bytes plain = zemReadBytes(File("b"));
    const Bytes good = Compress2(plain);
    // Header bytes with their check bits made to hold again where asked.
    auto withHeader = [&](unsigned char cmf, unsigned char flg, bool fixCheck) {
        Bytes z = good;
        z[0] = cmf;
        z[1] = flg;
        // The two header bytes, read as one big-endian number, must be a multiple of 31. For 68
        // and 80 the number 0x6880 = 26,752 leaves 30, so 1 is added and the second byte becomes
        // 81. The outer modulo turns 31 into 0 when the number already divides. The mask keeps the
        // level and dictionary bits.
        if (fixCheck)
            z[1] = (unsigned char)((flg & 0xE0) | (31 - (cmf * 256 + (flg & 0xE0)) % 31) % 31);
        return z;
    };
    // The first L bytes are inflated as zlib does: bytes after the stream's
    // trailer are no data, the Adler-32 and the length N still hold.
    struct Case
    {
        const char* what;
        Bytes stream;       // the first L bytes, enciphered as they stand
        // Lets a case claim one byte more or less than the stream really holds, to test that N is
        // checked apart from the Adler-32.
        int plainDelta = 0; // N differs from the plain length by this
    };
    const auto followedBy = [](Bytes z, size_t count, unsigned char byte) {
        z.insert(z.end(), count, byte);
        return z;
    };
    Bytes badAdler = good, shortTrailer = good, noTrailer = good;
    badAdler.back() ^= 1;
    shortTrailer.pop_back();
    // The zlib trailer is the 4-byte Adler-32, so this cuts the stream right behind its deflate
    // data.
    noTrailer.resize(good.size() - 4);
    Bytes twice = good;
    twice.insert(twice.end(), good.begin(), good.end());
    const Case cases[] = {
        {"as written", good},
        {"adler32 off by one bit", badAdler},
        {"trailer cut short", shortTrailer},
        {"no trailer", noTrailer},
        {"a byte after the trailer", followedBy(good, 1, 0)},
        {"four bytes after the trailer", followedBy(good, 4, 0)},
        {"five bytes 0xA5 after the trailer", followedBy(good, 5, 0xA5)},
        {"the stream again after the trailer", twice},
        {"more bytes after it than zlib ever makes", followedBy(good, 2 * compressBound(plain.size()), 0x5A)},
        {"bytes after a wrong adler32", followedBy(badAdler, 3, 0)},
        {"bytes after, N one more than the data", followedBy(good, 3, 0), 1},
        {"bytes after, N one less than the data", followedBy(good, 3, 0), -1},
        {"header check wrong", withHeader(0x78, 0x9D, false)},
        {"smaller window declared", withHeader(0x68, 0x80, true)},
        {"smallest window declared", withHeader(0x08, 0x00, true)},
        {"window above 32 KiB", withHeader(0x88, 0x80, true)},
        {"method other than deflate", withHeader(0x77, 0x80, true)},
        {"preset dictionary", withHeader(0x78, 0xA0, true)},
        {"other level bits", withHeader(0x78, 0xC0, true)},
    };
    for (const Case& c : cases)
    {
        const size_t claimed = size_t(long(plain.size()) + c.plainDelta);
        // One byte more than claimed, so that a stream holding one byte too many can finish
        // inflating and report its true size. The comparison of n with claimed then rejects it.
        Bytes back(claimed + 1);
        uLongf n = back.size();
        // The table holds no expected results. The installed zlib decides, and the reader has to
        // agree with it in each case; on top of that the size must equal the claimed N and the
        // data must equal the plain file.
        const bool zlibTakes = uncompress(back.data(), &n, c.stream.data(), c.stream.size()) == Z_OK && n == claimed &&
                               n == plain.size() && Bytes(back.begin(), back.begin() + n) == plain;
        // Regression: bytes after the trailer inside L were refused.
        const bool reads = zlibTakes;
        zemWriteBytes(File("p"), PackedFile(c.stream, claimed));
        auto in = NewReader();
        EXPECT_EQ(in->OpenFile(File("p")), reads) << c.what;
        if (reads)
        {
            uint32_t v = 1;
            // The first record has key K0 and value 0. v starts at 1, so a read that reports
            // success without storing a value fails the check.
            EXPECT_TRUE(in->ReadKeyUInt32("K0", v) && v == 0) << c.what;
        }
    }
}

namespace
{
// The format's own one-record example, key A and the unsigned 32-bit value
// 5, in each form, written from the layout's offsets.
Bytes OneRecordTyped()
{
    Bytes f;
    Append(f, "ZEMBINARY");
    for (uint32_t v : {17u, 33u, 1u})
        AppendLE(f, v);
    f.push_back(0x81);
    AppendLE(f, 39);
    for (unsigned char c : {1, 0, 5, 5, 0, 0, 0})
        f.push_back(c);
    AppendLE(f, 1);
    f.push_back('A');
    f.push_back(0);
    AppendLE(f, ZlibCrc(f, 39));
    return f;
}

// Without type tags: index 0, then the four value bytes; 41 bytes.
Bytes OneRecordUntyped()
{
    Bytes f;
    Append(f, "ZEMBINARY");
    // Without tags the record is 5 bytes, so the key table starts at 26 + 5 = 31. The 6-byte entry
    // of key A puts the CRC at 37, and its 4 bytes end the file at 41.
    for (uint32_t v : {17u, 31u, 1u})
        AppendLE(f, v);
    f.push_back(0x01);
    AppendLE(f, 37);
    for (unsigned char c : {0, 5, 0, 0, 0})
        f.push_back(c);
    AppendLE(f, 1);
    f.push_back('A');
    f.push_back(0);
    AppendLE(f, ZlibCrc(f, 37));
    return f;
}

Bytes OneRecordText()
{
    Bytes f;
    Append(f, "ZEMTEXT\nA \t\"5\"\tEOF ");
    return f;
}

// The packed form of the typed example: the magic, L, N, then the zlib
// stream padded to a multiple of 4 and enciphered as P/4 words.
Bytes OneRecordPacked(uint32_t claimedL = 0)
{
    // claimedL replaces the stored length alone, while the stream and its enciphering stay those
    // of the true length. 0 means that the true length is stored.
    const Bytes plain = OneRecordTyped();
    Bytes z(compressBound(plain.size()));
    uLongf n = z.size();
    EXPECT_EQ(compress2(z.data(), &n, plain.data(), plain.size(), Z_DEFAULT_COMPRESSION), Z_OK);
    z.resize(n);
    std::vector<uint32_t> words((z.size() + 3) / 4, 0);
    memcpy(words.data(), z.data(), z.size());
    uint32_t key[4];
    EXPECT_TRUE(zemParsePackKey(ZEM_PACK_KEY_DEFAULT, key));
    zemXXTEA(words.data(), int(words.size()), key);
    Bytes f;
    Append(f, "XHE-NDJT-B-358-ZWZPD08_5386+");
    AppendLE(f, claimedL ? claimedL : uint32_t(z.size()));
    AppendLE(f, uint32_t(plain.size()));
    const unsigned char* cipher = reinterpret_cast<const unsigned char*>(words.data());
    f.insert(f.end(), cipher, cipher + 4 * words.size());
    return f;
}
} // namespace

// A transfer that rounds files up to a block leaves bytes after the data:
// each form's reader takes its data and looks at nothing after it.
TEST_F(TypedFileTest, Reader_EveryFormLoadsWithBytesAfterItsData)
{
    // Inside this test the name Form means this struct, which carries finished file bytes, and
    // hides the Form with the writer settings.
    struct Form
    {
        const char* name;
        Bytes bytes;
    } const forms[] = {
        {"text", OneRecordText()},
        {"binary", OneRecordUntyped()},
        {"typed binary", OneRecordTyped()},
        {"packed", OneRecordPacked()},
    };
    struct Padding
    {
        const char* what;
        size_t block; // 0: `count` bytes
        size_t count;
        unsigned char byte;
    } const paddings[] = {
        {"nothing", 0, 0, 0},
        {"one zero byte", 0, 1, 0},
        {"four zero bytes", 0, 4, 0},
        {"zeros to 128", 128, 0, 0},
        {"SUB to 128", 128, 0, 0x1A},
        {"zeros to 512", 512, 0, 0},
        {"0xFF to 4096", 4096, 0, 0xFF},
    };
    for (const Form& form : forms)
        for (const Padding& pad : paddings)
        {
            SCOPED_TRACE(std::string(form.name) + ", " + pad.what);
            Bytes file = form.bytes;
            // Fills up to the next multiple of the block: the typed example of 43 bytes gets 85
            // more to reach 128. A size that is already a multiple would get one more whole block,
            // so something is appended in each block case.
            const size_t count = pad.block ? pad.block - file.size() % pad.block : pad.count;
            file.insert(file.end(), count, pad.byte);
            zemWriteBytes(File("padded"), file);
            auto in = NewReader();
            // Regression: a packed file was refused unless it ended with its P bytes.
            ASSERT_TRUE(in->OpenFile(File("padded")));
            EXPECT_EQ(in->GetMode(), std::string(form.name) == "text" ? 0 : 1);
            uint32_t value = 0;
            EXPECT_TRUE(in->ReadKeyUInt32("A", value));
            EXPECT_EQ(value, 5u);
            // The text form ends with the word EOF, which reads as an ordinary key. Getting it
            // here shows that the reader stops at the data's end before any padding.
            if (std::string(form.name) == "text")
                EXPECT_EQ(in->ReadKey(), "EOF");
        }

    // What the bytes after the data do not change: a packed file one byte
    // short of its P bytes, or one whose L claims the 4 bytes after them.
    auto opens = [&](const Bytes& file) {
        zemWriteBytes(File("near"), file);
        return NewReader()->OpenFile(File("near"));
    };
    Bytes cut = OneRecordPacked();
    cut.pop_back();
    EXPECT_FALSE(opens(cut));
    // One byte is enough to read L: compressBound of 43 bytes is well below 256, so the upper
    // bytes of the length are 0.
    const uint32_t l = OneRecordPacked()[28];
    Bytes claims = OneRecordPacked(l + 4);
    // The four zeros make the file long enough for the larger claim, so its length cannot be the
    // reason for the refusal. But XXTEA mixes the words of a block together, so deciphering with
    // one word more gives other bytes in place of the stream.
    claims.insert(claims.end(), 4, 0);
    EXPECT_FALSE(opens(claims));
    Bytes binaryCut = OneRecordTyped();
    binaryCut.pop_back();
    EXPECT_FALSE(opens(binaryCut));
    EXPECT_EQ(Leftovers(), 0);
}

TEST_F(TypedFileTest, Binary_NumbersAfterRepeatedKeysKeepTheirLayout)
{
    // Keys A, B, A, B, A: from the third record on the writer knows the key
    // that comes next. Each kind's records laid out from the format: key
    // tag 1, index, value tag, the value's bytes little-endian.
    struct Kind
    {
        const char* name;
        unsigned char tag;
        std::function<bool(zemFileOut*, const wxString&, int)> write;
        std::function<Bytes(int)> bytes;
    };
    // AppendLE takes 32 bits at a time, so an 8-byte value goes in as its low half and then its
    // high half.
    auto le = [](uint64_t v, int n) {
        Bytes b;
        AppendLE(b, uint32_t(v), n < 4 ? n : 4);
        if (n == 8)
            AppendLE(b, uint32_t(v >> 32));
        return b;
    };
    // Copies the raw bytes of a float or double into an integer, so that le can write them. On a
    // little-endian machine they land in the low bytes, which is what le reads.
    auto bitsOf = [](auto v) {
        uint64_t u = 0;
        memcpy(&u, &v, sizeof(v));
        return u;
    };
    // Each row pairs a write call with the value bytes it must give. Negative values are converted
    // to the unsigned type of the same width first: -1 as an Int8 is the byte FF. Signed, unsigned
    // and floating kinds of one size share a tag, so 5 stands for UInt32, Int32 and Float alike.
    const Kind kinds[] = {
        {"UInt8", 3, [](zemFileOut* o, const wxString& k, int i) { return o->WriteKeyUInt8(k, uint8_t(200 + i)); },
         [&](int i) { return le(200 + i, 1); }},
        {"Int8", 3, [](zemFileOut* o, const wxString& k, int i) { return o->WriteKeyInt8(k, int8_t(-i)); },
         [&](int i) { return le(uint8_t(-i), 1); }},
        {"Bool", 3, [](zemFileOut* o, const wxString& k, int i) { return o->WriteKeyBool(k, i % 2 == 0); },
         [&](int i) { return le(i % 2 == 0, 1); }},
        {"UInt16", 4,
         [](zemFileOut* o, const wxString& k, int i) { return o->WriteKeyUInt16(k, uint16_t(0xA1B2 + i)); },
         [&](int i) { return le(0xA1B2 + i, 2); }},
        {"Int16", 4, [](zemFileOut* o, const wxString& k, int i) { return o->WriteKeyInt16(k, int16_t(-300 - i)); },
         [&](int i) { return le(uint16_t(-300 - i), 2); }},
        {"UInt32", 5, [](zemFileOut* o, const wxString& k, int i) { return o->WriteKeyUInt32(k, 0xA1B2C3D4u + i); },
         [&](int i) { return le(0xA1B2C3D4u + i, 4); }},
        {"Int32", 5, [](zemFileOut* o, const wxString& k, int i) { return o->WriteKeyInt32(k, -70000 - i); },
         [&](int i) { return le(uint32_t(-70000 - i), 4); }},
        {"Float", 5, [](zemFileOut* o, const wxString& k, int i) { return o->WriteKeyFloat(k, 1.5f + i); },
         [&](int i) { return le(bitsOf(1.5f + i), 4); }},
        {"UInt64", 6,
         [](zemFileOut* o, const wxString& k, int i) { return o->WriteKeyUInt64(k, 0x0102030405060708ull + i); },
         [&](int i) { return le(0x0102030405060708ull + i, 8); }},
        {"Int64", 6, [](zemFileOut* o, const wxString& k, int i) { return o->WriteKeyInt64(k, -5000000000ll - i); },
         [&](int i) { return le(uint64_t(-5000000000ll - i), 8); }},
        {"Double", 6, [](zemFileOut* o, const wxString& k, int i) { return o->WriteKeyDouble(k, -0.1 * i); },
         [&](int i) { return le(bitsOf(-0.1 * i), 8); }},
    };
    for (const Kind& kind : kinds)
        for (bool typed : {false, true})
        {
            auto out = NewWriter();
            out->SetTyped(typed);
            ASSERT_TRUE(out->Open(File("n"), 1));
            Bytes records;
            for (int i = 0; i < 5; ++i)
            {
                ASSERT_TRUE(kind.write(out.get(), i % 2 ? "B" : "A", i)) << kind.name;
                if (typed)
                    records.push_back(1);
                records.push_back((unsigned char)(i % 2));
                if (typed)
                    records.push_back(kind.tag);
                const Bytes v = kind.bytes(i);
                records.insert(records.end(), v.begin(), v.end());
            }
            ASSERT_TRUE(out->Close(false));
            // For typed UInt8 the five records take 4 bytes each, so the key table starts at 26 +
            // 20 = 46 and the CRC at 58. Untyped they take 2 bytes each, giving 36 and 48.
            const uint32_t keyTable = uint32_t(26 + records.size());
            Bytes f = BinaryHeader(keyTable, 2, (unsigned char)(typed ? 0x81 : 0x01), keyTable + 12);
            f.insert(f.end(), records.begin(), records.end());
            AppendKeysAAndBAndCrc(f);
            EXPECT_EQ(zemReadBytes(File("n")), f) << kind.name << (typed ? " typed" : " untyped");
        }
}

TEST_F(TypedFileTest, Reader_KeyedNumbersAfterOtherKeysAndBufferTags)
{
    // Typed records laid out from the format: A u32, B u16, A with a
    // 4-byte buffer read as a number, B bool byte 2, A double.
    Bytes records = {1, 0, 5, 0x44, 0x33, 0x22, 0x11, 1, 1, 4, 0x66, 0x55, 1, 0,
                     7, 4, 0, 0xAA, 0xBB, 0xCC, 0xDD, 1, 1, 3, 2,    1,    0, 6};
    const double d = -2.75;
    records.insert(records.end(), (const unsigned char*)&d, (const unsigned char*)&d + 8);
    // Then texts: B "hi", A "ok", and B "hi" behind a buffer tag.
    records.insert(records.end(),
                   {1, 1, 2, 2, 0, 'h', 0, 'i', 0, 1, 0, 2, 2, 0, 'o', 0, 'k', 0, 1, 1, 7, 6, 0, 2, 0, 'h', 0, 'i', 0});
    // Then bytes: A behind a 4-byte length, B behind a two-byte tag.
    records.insert(records.end(), {1, 0, 8, 2, 0, 0, 0, 0x11, 0x22, 1, 1, 4, 0x33, 0x44});
    const uint32_t keyTable = uint32_t(26 + records.size());
    Bytes f = BinaryHeader(keyTable, 2, 0x81, keyTable + 12);
    f.insert(f.end(), records.begin(), records.end());
    AppendKeysAAndBAndCrc(f);
    zemWriteBytes(File("r"), f);
    auto in = NewReader();
    ASSERT_TRUE(in->OpenFile(File("r")));
    uint32_t u32 = 0;
    uint16_t u16 = 0;
    bool b = false;
    double got = 0;
    EXPECT_TRUE(in->ReadKeyUInt32("A", u32));
    EXPECT_EQ(u32, 0x11223344u);
    // The first record runs from 26 to 32: key tag, index, value tag and four bytes. The offsets
    // checked below follow from the byte lists in the same way.
    EXPECT_EQ(in->Tell(), 33);
    // Another key than asked: its tag and index are consumed, its value is not.
    EXPECT_FALSE(in->ReadKeyUInt16("A", u16));
    EXPECT_EQ(in->Tell(), 35);
    EXPECT_TRUE(in->ReadUInt16(u16));
    EXPECT_EQ(u16, 0x5566);
    EXPECT_TRUE(in->ReadKeyUInt32("A", u32));
    // The value is stored behind buffer tag 7 with length 4. A number read accepts this when the
    // length equals its size and takes the bytes as little-endian: AA BB CC DD gives 0xDDCCBBAA.
    EXPECT_EQ(u32, 0xDDCCBBAAu);
    EXPECT_EQ(in->Tell(), 47);
    EXPECT_TRUE(in->ReadKeyBool("B", b));
    // The stored byte is 2. A value other than 0 or 1 still counts as true.
    EXPECT_TRUE(b);
    EXPECT_FALSE(in->ReadKeyDouble("B", got));
    // The asked key B meets a record of A. Its two key bytes at 51 and 52 are consumed, which
    // leaves the reader at 53 on the value tag, where ReadDouble can go on.
    EXPECT_EQ(in->Tell(), 53);
    EXPECT_TRUE(in->ReadDouble(got));
    EXPECT_EQ(got, d);
    wxString text;
    EXPECT_TRUE(in->ReadKeyString("B", text));
    EXPECT_EQ(text, "hi");
    EXPECT_FALSE(in->ReadKeyString("B", text));
    EXPECT_EQ(in->Tell(), 73);
    EXPECT_TRUE(in->ReadString(text));
    EXPECT_EQ(text, "ok");
    EXPECT_TRUE(in->ReadKeyString("B", text));
    // This string lies behind a buffer tag with length 6: 2 bytes of unit count and two units of 2
    // bytes. The reader goes by the content and gives the same text as for the plain string tag.
    EXPECT_EQ(text, "hi");
    unsigned char two[2] = {};
    EXPECT_TRUE(in->ReadKeyBuffer("A", two, 2));
    // The length stands in the 4-byte field of tag 8 although 2 would fit a shorter form, and the
    // B record after it uses the two-byte tag 4. ReadKeyBuffer has to take both.
    EXPECT_EQ(two[0] << 8 | two[1], 0x1122);
    EXPECT_FALSE(in->ReadKeyBuffer("A", two, 2));
    EXPECT_EQ(in->Tell(), 102);
    EXPECT_TRUE(in->ReadBuffer(two, 2));
    EXPECT_EQ(two[0] << 8 | two[1], 0x3344);
    uint8_t u8 = 0;
    EXPECT_FALSE(in->ReadKeyUInt8("A", u8)); // past the records
}

TEST_F(TypedFileTest, Reader_KeyWidthOtherThanOneTwoOrFourIsDamage)
{
    // Regression: any other width read key 0 for ever without consuming a byte.
    for (unsigned char width : {0x00, 0x03, 0x05, 0x7F, 0x83})
    {
        Bytes f = BinaryHeader(26, 1, width, 32); // one key "X", no record: 36 bytes
        AppendLE(f, 1);
        f.push_back('X');
        f.push_back(0);
        AppendLE(f, ZlibCrc(f, f.size()));
        ASSERT_EQ(36u, f.size());
        zemWriteBytes(File("w"), f);
        auto in = NewReader();
        EXPECT_FALSE(in->OpenFile(File("w"))) << int(width);
        EXPECT_EQ(in->Tell(), 0);
        EXPECT_NE(static_cast<CFileIn*>(in.get())->GetLastError().Find("key-index width"), wxNOT_FOUND);
    }
}

TEST_F(TypedFileTest, Packed_SizeClaimBeyondTheLimitIsRefusedBeforeAllocating)
{
    // A packed file of 2 MiB (random bytes do not shrink) claiming 2 GiB of plain data.
    Bytes noise(2u << 20);
    uint32_t seed = 12345;
    // The top byte of each generator step is used, since the low bits of such a generator repeat
    // after a short run and zlib could shrink them.
    for (unsigned char& b : noise)
        b = (unsigned char)((seed = seed * 1103515245u + 12345u) >> 24);
    auto out = NewWriter();
    ASSERT_TRUE(out->Open(File("big"), 1));
    out->WriteKeyBuffer("B", noise.data(), (uint32_t)noise.size());
    static_cast<CFileOut*>(out.get())->packed = true;
    ASSERT_TRUE(out->Close(false));
    Bytes packedFile = zemReadBytes(File("big"));
    ASSERT_GT(packedFile.size(), 2u << 20);
    auto in = NewReader();
    ASSERT_TRUE(in->OpenFile(File("big"))); // the honest claim opens
    in->Close();

    // ru_maxrss is the highest resident size the process has had so far and does not go down. The
    // honest file was opened before this reading, so its memory is already counted, and the
    // difference shows just what the refused claims add.
    struct rusage before;
    getrusage(RUSAGE_SELF, &before);
    // The first claim is 2 GiB; the second is one byte above the limit and checks the exact edge.
    // N stands at offset 32 of the packed file, outside the enciphered part, so it can be patched
    // in place.
    for (uint32_t claim : {0x80000000u, ZEM_MAX_UNPACKED_BYTES + 1})
    {
        for (int i = 0; i < 4; ++i)
            packedFile[32 + i] = (unsigned char)(claim >> (8 * i));
        zemWriteBytes(File("big"), packedFile);
        EXPECT_FALSE(in->OpenFile(File("big"))) << claim;
        EXPECT_NE(static_cast<CFileIn*>(in.get())->GetLastError().Find("allowed"), wxNOT_FOUND);
    }
    struct rusage after;
    getrusage(RUSAGE_SELF, &after);
    // Regression: the claim was allocated (and zeroed) before a byte was inflated.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 256L * 1024); // kilobytes
    EXPECT_EQ(Leftovers(), 0);
}

namespace
{
// The key table and the index of every record, read from the bytes of a
// binary file whose records are a key and a u32 each.
struct Parsed
{
    std::vector<std::u16string> keys;
    std::vector<uint32_t> indexes, values;
};

// Reads width bytes, lowest first, by starting at the highest one and shifting. at() throws when
// the offset is outside the vector, so a wrong offset in the file ends the test and does not read
// foreign memory.
uint32_t LE(const Bytes& b, size_t at, int width = 4)
{
    uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i)
        v = v << 8 | b.at(at + i);
    return v;
}

Parsed ParseKeyedU32(const Bytes& b)
{
    Parsed p;
    const uint32_t keyTable = LE(b, 13), keys = LE(b, 17), crcAt = LE(b, 22);
    const int width = b.at(21) & 0x7F;
    const bool typed = (b.at(21) & 0x80) != 0;
    // The records have no count in the header; they run from 26 up to the key table. The key index
    // has the width given by the header, and the value is always 4 bytes, so a file with other
    // value kinds cannot be parsed by this function.
    for (size_t at = 26; at < keyTable;)
    {
        if (typed)
        {
            EXPECT_EQ(b.at(at++), 1);
        }
        p.indexes.push_back(LE(b, at, width));
        at += width;
        if (typed)
        {
            EXPECT_EQ(b.at(at++), 5);
        }
        p.values.push_back(LE(b, at));
        at += 4;
    }
    size_t at = keyTable;
    for (uint32_t k = 0; k < keys; ++k)
    {
        const uint32_t n = LE(b, at);
        std::u16string key;
        for (uint32_t i = 0; i < n; ++i)
            key.push_back(char16_t(LE(b, at + 4 + 2 * i, 2)));
        p.keys.push_back(key);
        at += 4 + 2 * size_t(n);
    }
    // The key table has to end exactly where the header puts the CRC. A wrong key count or length
    // would leave a gap or an overlap here.
    EXPECT_EQ(at, crcAt);
    return p;
}

std::u16string Utf16(const wxString& s)
{
    std::u16string u;
    for (wxUniChar c : s)
    {
        // A character above U+FFFF becomes two units. For U+1F600 the offset is 0xF600: its upper
        // part 0x3D gives D83D and its lower ten bits 0x200 give DE00. Values below are copied as
        // they are, lone surrogates included, so callers replace those first.
        const uint32_t v = c.GetValue();
        if (v >= 0x10000)
        {
            u.push_back(char16_t(0xD800 + ((v - 0x10000) >> 10)));
            u.push_back(char16_t(0xDC00 + ((v - 0x10000) & 0x3FF)));
        }
        else
            u.push_back(char16_t(v));
    }
    return u;
}
} // namespace

// Texts of every length up to past four steps of eight characters, with a
// character at the edges of the quick ranges at every place: the bytes are
// the UTF-16LE units counted here (U+FFFD for what UTF-16 cannot hold), and
// they read back as written.
TEST_F(TypedFileTest, Binary_TextsOfEveryLengthWithEdgeCharactersAnywhere)
{
    const uint32_t edges[] = {0x41,   0xFF,   0x7FFF, 0x8000, 0xD7FF,  0xD800,   0xDBFF,  0xDC00,
                              0xDFFF, 0xE000, 0xFFFD, 0xFFFF, 0x1F600, 0x10FFFF, 0x110000};
    // What is expected back: surrogate values and values above U+10FFFF turn into U+FFFD, and the
    // rest stays. The expected bytes are built from this text and not from the written one.
    auto stored = [](uint32_t c) { return (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF ? 0xFFFD : c; };
    struct Text
    {
        wxString written, read;
    };
    std::vector<Text> texts;
    for (size_t n = 0; n <= 34; ++n)
        for (uint32_t edge : edges)
            for (size_t at = 0; at <= n; ++at)
            {
                Text t;
                for (size_t i = 0; i < n; ++i)
                {
                    const uint32_t c = i == at ? edge : 0x20 + uint32_t((i * 37 + n) % 0x5F);
                    t.written += wxUniChar(c);
                    t.read += wxUniChar(stored(c));
                }
                texts.push_back(t);
            }
    auto out = NewWriter();
    out->SetTyped(true);
    ASSERT_TRUE(out->Open(File("t"), 1));
    Bytes records;
    for (const Text& t : texts)
    {
        ASSERT_TRUE(out->WriteKeyString("S", t.written));
        const std::u16string u = Utf16(t.read);
        records.insert(records.end(), {1, 0, 2});
        // The count is in UTF-16 units, not characters: a text of one U+1F600 stores 2 and then
        // four bytes.
        AppendLE(records, uint32_t(u.size()), 2);
        for (char16_t c : u)
            AppendLE(records, c, 2);
    }
    ASSERT_TRUE(out->Close(false));
    const uint32_t keyTable = uint32_t(26 + records.size());
    Bytes f = BinaryHeader(keyTable, 1, 0x81, keyTable + 6);
    f.insert(f.end(), records.begin(), records.end());
    AppendLE(f, 1);
    f.insert(f.end(), {'S', 0});
    // The file CRC skips one byte after every 1,024.
    AppendLE(f, ZlibCrc(f, f.size() - f.size() / 1025));
    ASSERT_EQ(zemReadBytes(File("t")), f);
    auto in = NewReader();
    ASSERT_TRUE(in->OpenFile(File("t")));
    wxString got;
    for (const Text& t : texts)
    {
        ASSERT_TRUE(in->ReadKeyString("S", got));
        ASSERT_TRUE(got == t.read) << Utf16(got).size() << " units for " << Utf16(t.read).size();
    }
}

// The writer finds keys by the one that followed last time and by a hash
// table; the table of distinct keys and every stored index must come out as
// a plain first-use search would give them, whatever the order of writing.
TEST_F(TypedFileTest, Binary_KeyIndexesWhateverTheOrderOfKeys)
{
    const wxString prefix = "A_rather_long_common_prefix_";
    struct Case
    {
        const char* name;
        std::vector<wxString> sequence;
    };
    std::vector<Case> cases;
    {
        Case c{"only the last character differs, past 255 keys", {}};
        for (int i = 0; i < 300; ++i)
            c.sequence.push_back(prefix + wxUniChar(0x100 + i));
        // Going back through the known keys in steps of 7 means the key that follows is not the
        // one that followed before, so the writer has to fall back on its table for keys that
        // differ in the last character alone.
        for (int i = 299; i >= 0; i -= 7)
            c.sequence.push_back(prefix + wxUniChar(0x100 + i));
        cases.push_back(c);
    }
    {
        Case c{"the successor changes", {}};
        for (const char* k : {"A", "B", "A", "C", "A", "B", "C", "A", "C", "B", "B", "A", "A"})
            c.sequence.push_back(k);
        cases.push_back(c);
    }
    {
        Case c{"a key again after 300 others", {"First"}};
        for (int i = 0; i < 300; ++i)
            c.sequence.push_back(wxString::Format("Other%d", i));
        c.sequence.push_back("First");
        c.sequence.push_back("Other0");
        c.sequence.push_back("First");
        cases.push_back(c);
    }
    {
        Case c{"case, length, empty and wide keys", {}};
        for (const wxString& k :
             {wxString("ab"), wxString("aB"), wxString("Ab"), wxString("a"), wxString("abc"), wxString(""),
              wxString::FromUTF8("\xF0\x9F\x98\x80x"), wxString::FromUTF8("\xF0\x9F\x98\x80y"), wxString("ab"),
              wxString(""), wxString("abc"), wxString("a")})
            c.sequence.push_back(k);
        cases.push_back(c);
    }
    {
        // The table grows many times; the indexes outgrow two bytes.
        Case c{"more keys than two-byte indexes hold", {}};
        for (int i = 0; i < 66000; ++i)
            c.sequence.push_back(wxString::Format("k%d", (i * 7919) % 66000));
        for (int i = 0; i < 66000; i += 997)
            c.sequence.push_back(wxString::Format("k%d", i));
        cases.push_back(c);
    }
    for (const Case& c : cases)
    {
        for (bool typed : {false, true})
        {
            SCOPED_TRACE(testing::Message() << c.name << (typed ? ", typed" : ", untyped"));
            std::vector<wxString> distinct;
            std::map<std::wstring, uint32_t> firstUse;
            std::vector<uint32_t> expected;
            for (const wxString& k : c.sequence)
            {
                // emplace keeps an entry that is already there, so a key holds on to the index of
                // its first use. The second member tells whether the key was new, and then it
                // joins the list of distinct keys.
                const auto found = firstUse.emplace(k.ToStdWstring(), uint32_t(distinct.size()));
                expected.push_back(found.first->second);
                if (found.second)
                    distinct.push_back(k);
            }
            auto out = NewWriter();
            out->SetTyped(typed);
            ASSERT_TRUE(out->Open(File("k"), 1));
            for (size_t i = 0; i < c.sequence.size(); ++i)
            {
                // A line break key goes in before every fifth record. Binary files hold no trace
                // of it: ParseKeyedU32 finds just the real records, and the indexes must come out
                // as if it had not been written.
                if (i % 5 == 2)
                {
                    ASSERT_TRUE(out->WriteKey("\n")); // layout keys take no part
                }
                ASSERT_TRUE(out->WriteKeyUInt32(c.sequence[i], uint32_t(i)));
            }
            ASSERT_TRUE(out->Close(false));
            const Bytes b = zemReadBytes(File("k"));
            const int width = distinct.size() <= 255 ? 1 : distinct.size() <= 65535 ? 2 : 4;
            EXPECT_EQ(b.at(21), width | (typed ? 0x80 : 0));
            const Parsed p = ParseKeyedU32(b);
            ASSERT_EQ(p.keys.size(), distinct.size());
            for (size_t k = 0; k < distinct.size(); ++k)
                ASSERT_EQ(p.keys[k], Utf16(distinct[k])) << k;
            EXPECT_EQ(p.indexes, expected);
            ASSERT_EQ(p.values.size(), c.sequence.size());
            for (size_t i = 0; i < p.values.size(); ++i)
                ASSERT_EQ(p.values[i], uint32_t(i));

            auto in = NewReader();
            ASSERT_TRUE(in->OpenFile(File("k")));
            for (size_t i = 0; i < c.sequence.size(); ++i)
            {
                uint32_t v = 0;
                const bool ok = in->ReadKeyUInt32(c.sequence[i], v);
                // An empty key is stored but never matches an expected key.
                ASSERT_EQ(ok, !c.sequence[i].empty()) << i;
                if (!ok)
                {
                    ASSERT_TRUE(in->ReadUInt32(v));
                }
                ASSERT_EQ(v, uint32_t(i));
            }
            EXPECT_EQ(in->ReadKey(), "");
        }
    }
}

// Values of every kind lie across the edge of a read chunk, and the body
// grows across large values; a key too long for the read buffer still reads.
TEST_F(TypedFileTest, Binary_ValuesAcrossReadChunkEdgesAndLargeValues)
{
    // The literal is in two parts because a b directly after \x80 would be read as one more
    // hexadecimal digit of the escape.
    const wxString wide = wxString::FromUTF8("a\xF0\x9F\x98\x80"
                                             "b");
    // 200,000 characters are 400,000 bytes as UTF-16, more than one chunk of 256 KiB.
    const wxString longKey('L', 200000);
    const Bytes big = Pattern(300000), three = Pattern(3);
    // writeTail and readTail are a pair: the same keys in the same order, with the same condition
    // for the large values. The small values have sizes from 1 to 8 bytes plus a string with a
    // surrogate pair, so an edge can fall inside any kind of them.
    auto writeTail = [&](zemFileOut* out, bool large) {
        out->WriteKeyUInt8("U8", 0xA5);
        out->WriteKeyString("S", wide);
        out->WriteKeyUInt16("U16", 0xBEEF);
        out->WriteKeyDouble("D", -1.5e300);
        out->WriteKeyBuffer("B3", three.data(), 3);
        out->WriteKeyUInt64("U64", 0x0123456789ABCDEFull);
        out->WriteKeyBool("T", true);
        out->WriteKeyFloat("F", 0.25f);
        out->WriteKeyString("E", "");
        out->WriteKeyInt32("I32", -7);
        if (large)
        {
            out->WriteKeyString(longKey, "after the long key");
            out->WriteKeyBuffer("BIG", big.data(), (uint32_t)big.size());
            // 65,535 units is the longest string the u16 count can hold; one more makes the write
            // fail.
            out->WriteKeyString("MAX", wxString('x', 65535));
        }
        out->WriteKey("END");
    };
    auto readTail = [&](zemFileIn* in, bool large) {
        uint8_t u8 = 0;
        EXPECT_TRUE(in->ReadKeyUInt8("U8", u8));
        EXPECT_EQ(u8, 0xA5);
        wxString s;
        EXPECT_TRUE(in->ReadKeyString("S", s));
        EXPECT_EQ(s, wide);
        uint16_t u16 = 0;
        EXPECT_TRUE(in->ReadKeyUInt16("U16", u16));
        EXPECT_EQ(u16, 0xBEEF);
        double d = 0;
        EXPECT_TRUE(in->ReadKeyDouble("D", d));
        EXPECT_EQ(d, -1.5e300);
        Bytes b(3);
        EXPECT_TRUE(in->ReadKeyBuffer("B3", b.data(), 3));
        EXPECT_EQ(b, three);
        uint64_t u64 = 0;
        EXPECT_TRUE(in->ReadKeyUInt64("U64", u64));
        EXPECT_EQ(u64, 0x0123456789ABCDEFull);
        bool t = false;
        EXPECT_TRUE(in->ReadKeyBool("T", t));
        EXPECT_TRUE(t);
        float f = 0;
        EXPECT_TRUE(in->ReadKeyFloat("F", f));
        EXPECT_EQ(f, 0.25f);
        EXPECT_TRUE(in->ReadKeyString("E", s));
        EXPECT_EQ(s, "");
        int32_t i32 = 0;
        EXPECT_TRUE(in->ReadKeyInt32("I32", i32));
        EXPECT_EQ(i32, -7);
        if (large)
        {
            EXPECT_TRUE(in->ReadKeyString(longKey, s));
            EXPECT_EQ(s, "after the long key");
            Bytes got(big.size());
            EXPECT_TRUE(in->ReadKeyBuffer("BIG", got.data(), (uint32_t)got.size()));
            EXPECT_TRUE(got == big);
            EXPECT_TRUE(in->ReadKeyString("MAX", s));
            EXPECT_EQ(s, wxString('x', 65535));
        }
        EXPECT_EQ(in->ReadKey(), "END");
    };
    constexpr size_t kChunk = 256 * 1024; // the reader's chunk
    for (const Form& form : kForms)
    {
        if (form.mode != 1)
            continue;
        // Each shift puts the chunk edge at a different place in the tail.
        for (size_t shift = 0; shift < 90; ++shift)
        {
            SCOPED_TRACE(testing::Message() << form.name << ", shift " << shift);
            // The pad is 262,030 + shift bytes. In the typed form its data begins at 33, behind
            // the header, the key and a tag with a 4-byte length, so file offset 262,144 lies 81 -
            // shift bytes into the tail. Raising the shift by one moves that offset back by one
            // byte through the small values.
            const Bytes pad = Pattern(kChunk - 26 - 8 - 80 + shift);
            auto out = NewWriter();
            out->SetTyped(form.typed);
            ASSERT_TRUE(out->Open(File("e"), 1));
            out->WriteKeyBuffer("PAD", pad.data(), (uint32_t)pad.size());
            // The large values are written for shifts 0, 30 and 60, which keeps the run short and
            // still gives them three different starts.
            const bool large = shift % 30 == 0;
            writeTail(out.get(), large);
            out->SetPacked(form.packed);
            ASSERT_TRUE(out->Close(false));
            auto in = NewReader();
            ASSERT_TRUE(in->OpenFile(File("e")));
            Bytes gotPad(pad.size());
            EXPECT_TRUE(in->ReadKeyBuffer("PAD", gotPad.data(), (uint32_t)gotPad.size()));
            EXPECT_TRUE(gotPad == pad);
            readTail(in.get(), large);
            if (form.packed && shift > 2)
                break; // a packed file is read from memory: no edges
        }
    }
}

// One reader over files of every form in turn, a larger one first: nothing
// of an earlier file shows through in a later one, and a damaged packed file
// is refused between good ones.
TEST_F(TypedFileTest, Reader_OneReaderForManyFiles)
{
    auto write = [&](const char* name, const Form& form, int records) {
        auto out = NewWriter();
        out->SetTyped(form.typed);
        EXPECT_TRUE(out->Open(File(name), form.mode));
        for (int i = 0; i < records; ++i)
            out->WriteKeyUInt32(wxString::Format("R%d", i % 50), uint32_t(i * 3));
        out->WriteKey("END");
        out->SetPacked(form.packed);
        EXPECT_TRUE(out->Close(false));
    };
    const Form packed{"packed", 1, true, true}, binary{"binary", 1, false, false}, text{"text", 0, false, false};
    write("big", packed, 100000);
    write("small", packed, 10);
    write("bin", binary, 20);
    write("txt", text, 5);
    Bytes damaged = zemReadBytes(File("small"));
    // Flips one bit in the enciphered part, just behind the header. The magic and both lengths
    // stay right, so the file is refused for its content and not for its header.
    damaged[ZEM_PACKED_HEADER_END + 1] ^= 0x40;
    zemWriteBytes(File("damaged"), damaged);
    struct Step
    {
        const char* file;
        int records; // -1: refused
    } steps[] = {{"big", 100000}, {"damaged", -1}, {"small", 10}, {"bin", 20},
                 {"big", 100000}, {"txt", 5},      {"small", 10}};
    // The reader is not closed between the steps, so OpenFile has to replace whatever the step
    // before left, be it a packed file held in memory, a refused one or a text file stopped before
    // its end.
    auto in = NewReader();
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.file);
        if (step.records < 0)
        {
            EXPECT_FALSE(in->OpenFile(File(step.file)));
            continue;
        }
        ASSERT_TRUE(in->OpenFile(File(step.file)));
        for (int i = 0; i < step.records; ++i)
        {
            uint32_t v = 0;
            ASSERT_TRUE(in->ReadKeyUInt32(wxString::Format("R%d", i % 50), v)) << i;
            ASSERT_EQ(v, uint32_t(i * 3));
        }
        EXPECT_EQ(in->ReadKey(), "END");
        // Behind END the text form still has its closing word EOF, which reads as a key. A binary
        // file has nothing left before its key table, so the reader gives an empty key.
        EXPECT_EQ(in->ReadKey(), in->GetMode() == 0 ? "EOF" : "");
    }
    EXPECT_EQ(Leftovers(), 0);
}

TEST_F(TypedFileTest, Reader_QuickPathsNeverLookBeforeTheBuffer)
{
    // Regression: after a seek back before the buffered chunk, a key of
    // width 0 or an empty buffer read pointed before the buffer (fuzz input).
    Bytes found{0x92, 0x00, 0x7C, 0x00, 0x5B, 0x00, 0x00};
    found.insert(found.end(), 52, 0x0B);
    found.insert(found.end(), 42, 0x00);
    found.insert(found.end(), 19, 0x0B);
    Append(found, "E8X");
    ASSERT_EQ(found.size(), 123u);
    zemWriteBytes(File("fuzz"), found);

    unsigned char bytes[8];
    const char* const choices[] = {"A", nullptr};
    struct Case
    {
        const char* name;
        // Each read reports its result as a string, in most cases with the value it left behind.
        // Two readers can then be compared without stating what the right answer for these bytes
        // would be.
        std::function<std::string(zemFileIn*)> read; // what the read gave
    };
    auto flag = [](bool ok) { return std::string(ok ? "ok" : "failed"); };
    const Case cases[] = {
        {"ReadKey", [](zemFileIn* in) { return std::string(in->ReadKey().utf8_str()); }},
        {"ReadKeyChoice", [&](zemFileIn* in) { return std::to_string(in->ReadKeyChoice(choices)); }},
        {"ReadBuffer 0", [&](zemFileIn* in) { return flag(in->ReadBuffer(bytes, 0)); }},
        {"ReadBuffer 3",
         [&](zemFileIn* in) {
             // Both runs share the array, so the byte is set to a known value before each read;
             // otherwise the second run could show what the first one left.
             bytes[2] = 1;
             const bool ok = in->ReadBuffer(bytes, 3);
             return flag(ok) + "," + std::to_string(bytes[2]);
         }},
        {"ReadString",
         [&](zemFileIn* in) {
             wxString v;
             const bool ok = in->ReadString(v);
             return flag(ok) + "," + v.utf8_str().data();
         }},
        {"ReadUInt64",
         [&](zemFileIn* in) {
             uint64_t v = 1;
             const bool ok = in->ReadUInt64(v);
             return flag(ok) + "," + std::to_string(v);
         }},
        {"ReadUInt8",
         [&](zemFileIn* in) {
             uint8_t v = 1;
             const bool ok = in->ReadUInt8(v);
             return flag(ok) + "," + std::to_string(v);
         }},
        {"ReadBool",
         [&](zemFileIn* in) {
             bool v = false;
             const bool ok = in->ReadBool(v);
             return flag(ok) + "," + std::to_string(v);
         }},
        {"ReadKeyUInt32",
         [&](zemFileIn* in) {
             uint32_t v = 1;
             return flag(in->ReadKeyUInt32("A", v));
         }},
        {"ReadKeyBuffer", [&](zemFileIn* in) { return flag(in->ReadKeyBuffer("A", bytes, 0)); }},
    };
    for (const Case& c : cases)
        for (int mode : {1, 0})
        {
            SCOPED_TRACE(std::string(c.name) + (mode ? " binary" : " text"));
            // The chunk from offset 109 is buffered, then the reader moves to 102.
            auto in = NewReader();
            // Open takes the mode from the caller and accepts this file although it does not begin
            // with a known magic. No header has been read, so the reader works with a key width of
            // 0.
            ASSERT_TRUE(in->Open(File("fuzz"), mode));
            // The file is 123 bytes long, so -14 from the end is 109 and -21 is 102. The one
            // ReadChar in between makes the reader fill its buffer from 109, and the second seek
            // then lands 7 bytes before that buffer.
            in->Seek(2, -14);
            char ch;
            ASSERT_TRUE(in->ReadChar(ch));
            in->Seek(2, -21);
            ASSERT_EQ(in->Tell(), 102);
            const std::string got = c.read(in.get());
            const long after = in->Tell();
            // The same read from a reader that buffered nothing before it.
            auto fresh = NewReader();
            ASSERT_TRUE(fresh->Open(File("fuzz"), mode));
            fresh->Seek(1, 102);
            EXPECT_EQ(got, c.read(fresh.get()));
            EXPECT_EQ(after, fresh->Tell());
        }
}

TEST_F(TypedFileTest, Reader_TextNumbersOfEveryFormTheCConversionTakes)
{
    // Regression: a hexadecimal float ("0x1p3") read as 0 where the C
    // conversion gives 8, and nothing said the value was not understood.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    // NaN is not equal to itself, so it needs its own branch. The sign is compared too, which
    // keeps -0.0 apart from 0.0 and a negative NaN apart from a positive one.
    auto same = [](double a, double b) {
        return std::isnan(a) ? std::isnan(b) && std::signbit(a) == std::signbit(b)
                             : a == b && std::signbit(a) == std::signbit(b);
    };
    auto check = [&](const wxString& path, const std::string& token) {
        auto in = NewReader();
        ASSERT_TRUE(in->OpenFile(path));
        char* stop = nullptr;
        const float cf = strtof_l(token.c_str(), &stop, cLocale);
        // strtof_l leaves stop at the start of the text when it could convert nothing, as for "x",
        // "+-1" and the empty token. For "12abc" it stops after the 12, which counts as converted.
        const bool converts = stop != token.c_str();
        const double cd = strtod_l(token.c_str(), nullptr, cLocale);
        float f = 7.0f;
        double d = 7.0;
        ASSERT_EQ(in->ReadFloat(f), converts);
        ASSERT_EQ(in->ReadDouble(d), converts);
        if (converts)
        {
            EXPECT_TRUE(same(f, cf)) << f << " vs " << cf;
            EXPECT_TRUE(same(d, cd)) << d << " vs " << cd;
        }
        // This also holds for tokens that do not convert: a failed read consumes its quoted value,
        // so the second read gets the second copy and the key after both is still found.
        EXPECT_EQ(in->ReadKey(), "EOF") << "the reader stays open after each value";
    };
    // 3.4028235677973366e38 lies just below the midpoint between the largest float and 2^128, so
    // read directly as a float it gives the largest float. Read as a double first it rounds onto
    // the midpoint, and narrowing that gives infinity, so the reader must not take the detour
    // through double.
    const char* tokens[] = {"0x1p3", "-0x1.8p-1", "0X.8P1", "1e-46", "3.4028235677973366e38",
                            "1e39",  "nan",       "-inf",   "+inf",  "  12",
                            "12abc", "+-1",       "-.5",    "+0x10", "",
                            "x"};
    for (const char* token : tokens)
    {
        SCOPED_TRACE(token);
        zemWriteBytes(File("n"), [&] {
            Bytes b;
            Append(b, std::string("ZEMTEXT\n\t\"") + token + "\"\t\"" + token + "\"\nEOF\n");
            return b;
        }());
        check(File("n"), token);
    }
    // Numbers whose closing quote lies just before, on or just after the
    // edge of the reader's chunk of 256 KiB.
    constexpr size_t edge = 256 * 1024;
    for (const char* token : {"0x1.8p1", "1234.5", "1e-46"})
        for (int shift = -2; shift <= 1; ++shift)
        {
            SCOPED_TRACE(std::string(token) + " quote at edge " + std::to_string(shift));
            const std::string number = std::string("\"") + token + "\"";
            const std::string head = "ZEMTEXT\n#";
            // head, comment, "\n", then the first value whose closing quote is at edge + shift.
            const size_t comment = edge + shift - head.size() - 1 - (number.size() - 1);
            zemWriteBytes(File("edge"), [&] {
                Bytes b;
                Append(b, head + std::string(comment, 'x') + "\n" + number + "\t" + number + "\nEOF\n");
                EXPECT_EQ(b[edge + shift], '"');
                return b;
            }());
            check(File("edge"), token);
        }
}
