/*
 * Reads typed data files in three forms: plain text, binary with a key table, and a packed form
 * that holds an enciphered, deflated binary file. OpenFile recognises the form by its first bytes,
 * checks the binary header or unpacks into a scratch copy, and leaves the stream at the first
 * record. Callers then alternate ReadKey with the read method of the value's type, or use the
 * ReadKey... methods that do both. The position and end kept beside the stream bound each read. A
 * read past that end closes the stream, so the calls after it fail too and a caller may check
 * late.
 */
#include "common/zemFileIn.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/stat.h>
#include <vector>

#include <zlib.h>

#include "common/zemFileCrc.h"
#include "common/zemTextCodec.h"

namespace
{
// Builds the number byte by byte, so it depends neither on the host's byte order nor on alignment:
// 01 02 00 00 gives 513.
uint32_t GetLE32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Plain ASCII ranges rather than isalnum, so the locale cannot change what counts as a key. EOF is
// negative and fails each test.
bool IsKeyChar(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A failure gives 0, which makes the bounds checks of the readers refuse every byte.
uint64_t StreamSize(FILE* stream)
{
    struct stat st;
    if (fstat(fileno(stream), &st) != 0 || st.st_size < 0)
        return 0;
    return (uint64_t)st.st_size;
}

// zlib cannot inflate more than about 1032 bytes from one compressed byte.
constexpr uint64_t kMaxInflateRatio = 1032;

// Blanks and a plus sign are skipped by hand because std::from_chars accepts neither. Text after
// the number is ignored, so "12.5 m" reads as 12.5. `value` changes only on success.
template <typename T> bool ParseFloat(const std::string& token, T& value)
{
    const char* p = token.c_str();
    const char* end = p + token.size();
    while (p < end && IsBlank((unsigned char)*p))
        ++p;
    if (p < end && *p == '+')
        ++p;
    T parsed;
    const auto res = std::from_chars(p, end, parsed, std::chars_format::general);
    if (res.ptr == p || (res.ec != std::errc() && res.ec != std::errc::result_out_of_range))
        return false;
    // from_chars leaves its result unset when the number is out of range, so the same digits are
    // converted again: 1e400 becomes infinity in a double.
    if (res.ec == std::errc::result_out_of_range)
    {
        // As the C conversion does: an underflow reads as 0 (or the nearest
        // denormal), an overflow as infinity. The C locale keeps the point.
        static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
        const std::string digits(p, end);
        if (sizeof(T) == sizeof(float))
            parsed = T(strtof_l(digits.c_str(), nullptr, c));
        else
            parsed = T(strtod_l(digits.c_str(), nullptr, c));
    }
    value = parsed;
    return true;
}
} // namespace

// Gives null when memory is short. The object is ended with Release, which deletes it.
zemFileIn* CFileIn::Create()
{
    return new (std::nothrow) CFileIn();
}

CFileIn::~CFileIn()
{
    Close();
}

void CFileIn::Release()
{
    delete this;
}

int CFileIn::GetMode()
{
    return m_mode;
}

// May be called at any time and more than once. The mode and the error text stay as they are;
// OpenFile relies on the latter when it closes a refused file and then looks for a reason.
void CFileIn::Close()
{
    if (m_stream)
        fclose(m_stream); // a temporary copy was unlinked when it was made
    m_stream = nullptr;
    m_keys.Clear();
    m_tempCopy = false;
    m_pos = m_end = m_size = 0;
}

// Opens without looking at the content: the caller states the mode. No key table is loaded, so in
// a binary mode ReadKey finds no name and returns "*OVERFLOW*".
bool CFileIn::Open(wxString path, int mode)
{
    Close();
    m_stream = fopen(path.fn_str(), "rb");
    if (!m_stream)
        return false;
    m_mode = mode;
    m_width = 0;
    m_typed = false;
    m_size = m_end = StreamSize(m_stream);
    return true;
}

// Delivers all `n` bytes or closes the stream.
bool CFileIn::Get(void* bytes, size_t n)
{
    if (!m_stream)
        return false;
    // The position is compared first because Seek can place it beyond m_end, where the subtraction
    // would wrap. Subtracting instead of adding keeps a huge `n` from overflowing: at position 10
    // with the end at 12, a request for 4 bytes fails since 4 > 2.
    if (m_pos > m_end || n > m_end - m_pos || fread_unlocked(bytes, 1, n, m_stream) != n)
    {
        Close();
        return false;
    }
    m_pos += n;
    return true;
}

bool CFileIn::Skip(uint64_t n)
{
    if (!m_stream)
        return false;
    // Tested before the move, because a seek past the end of a file succeeds and would hide the
    // damage.
    if (m_pos > m_end || n > m_end - m_pos)
    {
        Close();
        return false;
    }
    // Short skips stay inside the stream buffer; a seek would drop it.
    unsigned char scratch[256];
    if (n <= sizeof(scratch))
        return Get(scratch, (size_t)n);
    if (fseeko(m_stream, (off_t)(m_pos + n), SEEK_SET) != 0)
    {
        Close();
        return false;
    }
    m_pos += n;
    return true;
}

// Unlike Get, reaching the end here leaves the stream open. The text readers decide whether an end
// at that point is normal or an error.
int CFileIn::GetC()
{
    if (!m_stream || m_pos >= m_end)
        return EOF;
    const int c = getc_unlocked(m_stream);
    if (c != EOF)
        ++m_pos;
    return c;
}

bool CFileIn::ReadChar(char& c)
{
    const int got = GetC();
    if (got == EOF)
        return false;
    c = (char)got;
    return true;
}

// The origins are numbered differently from the C constants: 0 is the current position, 1 the
// start and 2 the end. In a file of 100 bytes, origin 2 with offset -4 leads to 96. An invalid
// origin or target changes nothing and is not reported, so a caller who needs to know compares
// Tell.
void CFileIn::Seek(int origin, long offset)
{
    if (!m_stream)
        return;
    int64_t base;
    if (origin == 0)
        base = (int64_t)m_pos;
    else if (origin == 1)
        base = 0;
    else if (origin == 2)
        base = (int64_t)m_size;
    else
        return;
    // The limit is the file size, not m_end, so a target inside the key table is accepted, but
    // reading there fails.
    const int64_t target = base + offset;
    if (target < 0 || (uint64_t)target > m_size || fseeko(m_stream, (off_t)target, SEEK_SET) != 0)
        return;
    m_pos = (uint64_t)target;
}

long CFileIn::Tell()
{
    return m_stream ? (long)m_pos : 0;
}

bool CFileIn::OpenFile(wxString path)
{
    Close();
    m_error.clear();
    m_stream = fopen(path.fn_str(), "rb");
    // A file that cannot be opened leaves the error text empty; the texts below concern content
    // only.
    if (!m_stream)
        return false;
    m_size = m_end = StreamSize(m_stream);
    m_pos = 0;
    bool recognised = false;
    try
    {
        recognised = Recognise(false);
    }
    catch (const std::bad_alloc&)
    {
        Fail("not enough memory to read the file");
    }
    if (!recognised)
    {
        // Close comes first and leaves m_error alone, so a precise reason from Fail survives and
        // the general text only fills the gap.
        Close();
        if (m_error.empty())
            m_error = "not a typed data file, or a damaged one";
        return false;
    }
    return true;
}

// Seven bytes are enough to tell the forms apart; the longer marks are then completed to 9 or 28
// bytes and compared in full. `insidePacked` rules out text and a second packed layer, so the
// recursion through Unpack goes one level deep at most.
bool CFileIn::Recognise(bool insidePacked)
{
    char magic[28];
    if (!Get(magic, 7))
        return false;
    if (!insidePacked && memcmp(magic, ZEM_TEXT_MAGIC, 7) == 0)
    {
        m_mode = 0;
        m_keys.Clear();
        m_width = 0;
        m_typed = false;
        return true;
    }
    if (memcmp(magic, ZEM_BINARY_MAGIC, 7) == 0)
    {
        if (!Get(magic + 7, 2) || memcmp(magic, ZEM_BINARY_MAGIC, 9) != 0)
            return false;
        return ReadBinaryHeader();
    }
    if (!insidePacked && memcmp(magic, ZEM_PACKED_MAGIC, 7) == 0)
    {
        if (!Get(magic + 7, 21) || memcmp(magic, ZEM_PACKED_MAGIC, 28) != 0)
            return false;
        return Unpack();
    }
    return false;
}

bool CFileIn::ReadBinaryHeader()
{
    m_keys.Clear();
    m_mode = 1;
    unsigned char header[17];
    if (!Get(header, sizeof(header)))
        return false;
    // Offsets are held in 64 bits, so adding to a 32-bit value from the file cannot wrap. The
    // order required is header, records, key table, checksum, with the checksum's 4 bytes still
    // inside the file.
    const uint64_t keyTable = GetLE32(header + 4);
    const uint64_t keyCount = GetLE32(header + 8);
    const unsigned char widthByte = header[12];
    const uint64_t crcAt = GetLE32(header + 13);
    if (keyTable < ZEM_BINARY_HEADER_END || keyTable > crcAt || crcAt + 4 > m_size)
        return false;
    // Each key needs at least its 4-byte count inside the table.
    if (keyCount > (crcAt - keyTable) / 4)
        return false;

    unsigned char stored[4];
    // The checksum covers everything before it, from the first byte of the file. These calls
    // bypass Get, so m_pos is out of step with the stream until the seek to the key table sets
    // both again.
    if (fseeko(m_stream, (off_t)crcAt, SEEK_SET) != 0 || fread(stored, 1, 4, m_stream) != 4 ||
        fseeko(m_stream, 0, SEEK_SET) != 0)
        return false;
    bool complete = false;
    const uint32_t crc = zemFileCrc32(m_stream, (uint32_t)crcAt, &complete);
    if (!complete || crc != GetLE32(stored))
        return false;

    // The top bit says whether values carry type tags, the lower seven give the width of a key
    // index: 0x82 means typed with 2-byte indexes.
    m_typed = (widthByte & 0x80) != 0;
    m_width = widthByte & 0x7F;
    // Any other width would read key 0 for ever without consuming a byte.
    if (m_width != 1 && m_width != 2 && m_width != 4)
        return Fail(wxString::Format("damaged file: key-index width %d is not 1, 2 or 4", m_width));

    if (fseeko(m_stream, (off_t)keyTable, SEEK_SET) != 0)
        return false;
    m_pos = keyTable;
    // While the keys are read the table's end is the limit, so a wrong count cannot run into the
    // checksum.
    m_end = crcAt;
    std::vector<unsigned char> units;
    for (uint64_t i = 0; i < keyCount; ++i)
    {
        unsigned char count[4];
        if (!Get(count, 4))
            return false;
        const uint64_t n = GetLE32(count);
        // Checked before the buffer is sized, so a damaged count cannot demand memory the file
        // does not back: with 10 bytes left, at most 5 UTF-16 units are accepted.
        if (n > (m_end - m_pos) / 2)
            return false;
        units.resize(n * 2);
        if (!Get(units.data(), units.size()))
            return false;
        m_keys.Add(zemReadUtf16LE(units.data(), n));
    }
    if (fseeko(m_stream, (off_t)ZEM_BINARY_HEADER_END, SEEK_SET) != 0)
        return false;
    m_pos = ZEM_BINARY_HEADER_END;
    // No end marker exists: reading on would take the key table for records.
    m_end = keyTable;
    return true;
}

bool CFileIn::Unpack()
{
    unsigned char lengths[8];
    if (!Get(lengths, 8))
        return false;
    const uint64_t packedLen = GetLE32(lengths);
    const uint64_t plainLen = GetLE32(lengths + 4);
    // The cipher works on whole 32-bit words, so the stored data is rounded up to a multiple of 4:
    // 10 packed bytes occupy 12. The file size must match this exactly.
    const uint64_t padded = (packedLen + 3) & ~uint64_t(3);
    if (packedLen == 0 || ZEM_PACKED_HEADER_END + padded != m_size)
        return false;
    // The data must at least hold a binary header and its checksum, and must not exceed what
    // deflate can produce: 10 packed bytes allow 10 * 1032 + 64 = 10384.
    if (plainLen < ZEM_BINARY_HEADER_END + 4 || plainLen > packedLen * kMaxInflateRatio + 64)
        return false;
    // zlib never makes more than compressBound bytes of its input.
    if (packedLen > compressBound((uLong)std::min<uint64_t>(plainLen, ZEM_MAX_UNPACKED_BYTES)))
        return false;
    // Comes after the plausibility checks, so only a file that passed them gets this text; the
    // others get OpenFile's general one.
    if (plainLen > ZEM_MAX_UNPACKED_BYTES)
        return Fail(wxString::Format("the file claims %llu bytes of data, more than the %u bytes allowed",
                                     (unsigned long long)plainLen, (unsigned)ZEM_MAX_UNPACKED_BYTES));
    try
    {
        return Inflate(packedLen, padded, plainLen);
    }
    catch (const std::bad_alloc&)
    {
        return Fail("not enough memory to unpack the file");
    }
}

// The plain data goes to the scratch copy as it really inflates, so memory
// follows the bytes that exist, never the length the header claims.
bool CFileIn::Inflate(uint64_t packedLen, uint64_t padded, uint64_t plainLen)
{
    std::vector<unsigned char> data(padded);
    if (!Get(data.data(), data.size()))
        return false;
    // The cipher needs numbers, the file holds bytes. Going through GetLE32 and back by shifts
    // gives the same result on any host.
    std::vector<uint32_t> words(padded / 4);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = GetLE32(&data[4 * i]);
    uint32_t key[4];
    zemGetPackKey(key);
    // A negative word count selects deciphering, as in the reference form of XXTEA.
    zemXXTEA(words.data(), -(int)words.size(), key);
    for (size_t i = 0; i < words.size(); ++i)
        for (int b = 0; b < 4; ++b)
            data[4 * i + b] = (unsigned char)(words[i] >> (8 * b));
    // Swapping with an empty vector really frees the memory before inflating; clear() would keep
    // it.
    std::vector<uint32_t>().swap(words);

    FILE* copy = zemOpenScratchFile();
    if (!copy)
        return Fail("no temporary copy can be made");
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
    {
        fclose(copy);
        return Fail("not enough memory to unpack the file");
    }
    z.next_in = data.data();
    // The true length, without the padding, so that "no input left" can be demanded at the end.
    z.avail_in = (uInt)packedLen;
    std::vector<unsigned char> chunk(64 * 1024);
    uint64_t total = 0;
    int rc = Z_OK;
    bool written = true;
    while (rc == Z_OK && written)
    {
        z.next_out = chunk.data();
        z.avail_out = (uInt)chunk.size();
        rc = inflate(&z, Z_NO_FLUSH);
        const size_t got = chunk.size() - z.avail_out;
        total += got;
        // zlib reports this when it can make no progress, which here means the input is used up
        // before the stream has ended.
        if (rc == Z_BUF_ERROR && got == 0)
            break; // input ended inside the stream
        // Tested before the write, so the scratch copy never grows beyond the length the header
        // claims.
        if (total > plainLen)
            break;
        written = fwrite(chunk.data(), 1, got, copy) == got;
    }
    // The stream must have ended properly, used up all its input and given exactly the promised
    // length; a surplus on either side counts as damage.
    const bool complete = rc == Z_STREAM_END && z.avail_in == 0 && total == plainLen;
    inflateEnd(&z);
    if (rc == Z_MEM_ERROR)
    {
        fclose(copy);
        return Fail("not enough memory to unpack the file");
    }
    // Flushing brings out write errors that buffering has held back, such as a full disk, before
    // the copy is trusted as input.
    if (!written || !complete || fflush(copy) != 0 || fseeko(copy, 0, SEEK_SET) != 0)
    {
        fclose(copy);
        return false;
    }
    // From here on the copy takes the packed file's place, with position and size to match. On the
    // failures above only the copy is closed, and the packed file is left for OpenFile to close.
    fclose(m_stream);
    m_stream = copy;
    m_tempCopy = true;
    m_size = m_end = plainLen;
    m_pos = 0;
    // Only the binary form may sit inside a packed file.
    return Recognise(true);
}

// Keeps the reason for OpenFile and always returns false, so a check can report and leave in one
// statement.
bool CFileIn::Fail(const wxString& why)
{
    m_error = why;
    return false;
}

// Returns the first character that is neither blank nor part of a # comment, or EOF. That
// character is already consumed and cannot be put back, so the caller must use the returned value.
int CFileIn::SkipBlanks()
{
    for (;;)
    {
        int c = GetC();
        if (c == '#')
        {
            while (c != EOF && c != '\n')
                c = GetC();
            continue;
        }
        if (c == EOF || !IsBlank(c))
            return c;
    }
}

// Returns the next key, or an empty string when there is none. In text form the character that
// ends the key is consumed too, so a value's opening quote must not touch the key: Count "5" and
// Count="5" can be read, Count"5" cannot.
wxString CFileIn::ReadKey()
{
    if (!m_stream)
        return wxString();
    if (m_mode == 0)
    {
        int c = SkipBlanks();
        std::string key;
        while (c != EOF && IsKeyChar(c))
        {
            key.push_back((char)c);
            c = GetC();
        }
        // A read error also shows up as EOF; without this test a key cut short by it would pass
        // for a complete one.
        if (c == EOF && m_stream && ferror(m_stream))
        {
            Close();
            return wxString();
        }
        return wxString::FromAscii(key.c_str());
    }
    if (m_typed)
    {
        unsigned char tag = 0;
        // In a typed file tag 1 announces a key. Other tags belong to values the caller left
        // unread, and these are stepped over until a key comes, so callers may ignore values they
        // do not need.
        for (;;)
        {
            if (!Get(&tag, 1))
                return wxString();
            if (tag == 1)
                break;
            bool ok = true;
            // Tag 2 is a string with a 2-byte count of 2-byte units. Tags 3 to 6 are plain values
            // of 1, 2, 4 and 8 bytes: tag 5 skips 1 << 2 = 4. Tags 7 and 8 are buffers with a
            // 2-byte and a 4-byte length.
            if (tag == 2)
            {
                uint16_t n;
                ok = Get(&n, 2) && Skip(uint64_t(n) * 2);
            }
            else if (tag >= 3 && tag <= 6)
                ok = Skip(uint64_t(1) << (tag - 3));
            else if (tag == 7)
            {
                uint16_t n;
                ok = Get(&n, 2) && Skip(n);
            }
            else if (tag == 8)
            {
                unsigned char n[4];
                ok = Get(n, 4) && Skip(GetLE32(n));
            }
            if (!ok)
                return wxString();
        }
    }
    uint32_t index = 0;
    if (m_width == 1 || m_width == 2 || m_width == 4)
    {
        // The zeros fill up a short index, so the single byte 05 still reads as 5.
        unsigned char bytes[4] = {0, 0, 0, 0};
        if (!Get(bytes, m_width))
            return wxString();
        index = GetLE32(bytes);
    }
    // An index beyond the table does not end the reading. It gives a name that cannot match a real
    // key, as * is not a key character.
    if (index < m_keys.size())
        return m_keys[index];
    return "*OVERFLOW*";
}

// Gives the index of the matching candidate, -1 for a key that is not among them, and -2 when no
// key could be read. The list ends at its null entry, or after 50 entries.
int CFileIn::ReadKeyChoice(const char* const* candidates)
{
    const wxString key = ReadKey();
    if (key.empty() || !m_stream)
        return -2;
    for (int i = 0; candidates && i < 50 && candidates[i]; ++i)
        if (key == candidates[i])
            return i;
    return -1;
}

// Consumes the tag without comparing it to the type asked for, so the caller must ask for the type
// that was stored. For buffers the stored length is skipped as well, since ReadBuffer gets its
// length from the caller. A string's count is left for ReadString.
bool CFileIn::ReadValueTag()
{
    if (!m_typed)
        return true;
    unsigned char tag;
    if (!Get(&tag, 1))
        return false;
    if (tag == 7)
        return Skip(2);
    if (tag == 8)
        return Skip(4);
    return true;
}

bool CFileIn::ReadTextToken(std::string& bytes)
{
    bytes.clear();
    // Without an opening quote the call fails but the stream stays open, one character further on.
    // A missing closing quote reaches the end of the data and closes it.
    if (SkipBlanks() != '"')
        return false;
    for (;;)
    {
        int c = GetC();
        if (c == EOF)
        {
            Close();
            return false;
        }
        if (c == '"')
            return true;
        if (c != '\\')
        {
            bytes.push_back((char)c);
            continue;
        }
        // The character after a backslash is handled here, so an escaped quote does not end the
        // text.
        c = GetC();
        switch (c)
        {
        case EOF:
            Close();
            return false;
        case '\\': bytes.push_back('\\'); break;
        case 'n': bytes.push_back('\n'); break;
        case 'r': bytes.push_back('\r'); break;
        case 't': bytes.push_back('\t'); break;
        case '"': bytes.push_back('"'); break;
        case '\'': bytes.push_back('\''); break;
        case '?': bytes.push_back('?'); break;
        default: break; // unknown escapes are dropped with their backslash
        }
    }
}

bool CFileIn::ReadString(wxString& text)
{
    if (!m_stream)
        return false;
    if (m_mode == 0)
    {
        std::string bytes;
        if (!ReadTextToken(bytes))
            return false;
        text = zemFromCp1252(bytes);
        return true;
    }
    // The count is in UTF-16 units, so twice as many bytes follow. Zero is valid and gives an
    // empty text.
    uint16_t count;
    if (!ReadValueTag() || !Get(&count, 2))
        return false;
    std::vector<unsigned char> units(size_t(count) * 2);
    if (!Get(units.data(), units.size()))
        return false;
    text = zemReadUtf16LE(units.data(), count);
    return true;
}

bool CFileIn::ReadBuffer(unsigned char* bytes, uint32_t length)
{
    if (!m_stream)
        return false;
    // Text stores a buffer as one quoted number per byte, while binary stores it as one block
    // behind a single tag. A failure halfway through the text form leaves the earlier bytes
    // already written.
    if (m_mode == 0)
    {
        for (uint32_t i = 0; i < length; ++i)
            if (!ReadUInt8(bytes[i]))
                return false;
        return true;
    }
    return ReadValueTag() && Get(bytes, length);
}

// Like "%u" / "%d": an optional sign, then digits, wrapping modulo 2^64.
bool CFileIn::ReadTextInteger(uint64_t& value)
{
    std::string token;
    if (!ReadTextToken(token))
        return false;
    size_t i = 0;
    while (i < token.size() && IsBlank((unsigned char)token[i]))
        ++i;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-'))
        negative = token[i++] == '-';
    // Digits end the number and what follows is ignored, but at least one is required. A minus
    // sign is applied modulo 2^64, so "-1" becomes the largest 64-bit value, and the cast to a
    // signed type turns it back into -1.
    uint64_t v = 0;
    size_t digits = 0;
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i, ++digits)
        v = v * 10 + uint64_t(token[i] - '0');
    if (!digits)
        return false;
    value = negative ? uint64_t(0) - v : v;
    return true;
}

// The bytes go into the value as stored, so this relies on the host having the file's byte order.
bool CFileIn::ReadFixed(void* value, size_t n)
{
    return ReadValueTag() && Get(value, n);
}

// One body for the eight integer types. In text form the cast keeps only the low bits and reports
// no overflow: "300" read as uint8_t gives 44.
#define ZEM_READ_INTEGER(Name, Type)                        \
    bool CFileIn::Name(Type& value)                         \
    {                                                       \
        if (!m_stream)                                      \
            return false;                                   \
        if (m_mode == 0)                                    \
        {                                                   \
            uint64_t v;                                     \
            if (!ReadTextInteger(v))                        \
                return false;                               \
            value = (Type)v;                                \
            return true;                                    \
        }                                                   \
        return ReadFixed(&value, sizeof(Type));             \
    }

ZEM_READ_INTEGER(ReadUInt64, uint64_t)
ZEM_READ_INTEGER(ReadUInt32, uint32_t)
ZEM_READ_INTEGER(ReadUInt16, uint16_t)
ZEM_READ_INTEGER(ReadUInt8, uint8_t)
ZEM_READ_INTEGER(ReadInt64, int64_t)
ZEM_READ_INTEGER(ReadInt32, int32_t)
ZEM_READ_INTEGER(ReadInt16, int16_t)
ZEM_READ_INTEGER(ReadInt8, int8_t)

bool CFileIn::ReadDouble(double& value)
{
    if (!m_stream)
        return false;
    if (m_mode == 0)
    {
        std::string token;
        return ReadTextToken(token) && ParseFloat(token, value);
    }
    return ReadFixed(&value, 8);
}

bool CFileIn::ReadFloat(float& value)
{
    if (!m_stream)
        return false;
    if (m_mode == 0)
    {
        std::string token;
        return ReadTextToken(token) && ParseFloat(token, value);
    }
    return ReadFixed(&value, 4);
}

// Unlike the other text values this one is an unquoted word, TRUE or FALSE in capitals. As with a
// key, the character after it is consumed.
bool CFileIn::ReadBool(bool& value)
{
    if (!m_stream)
        return false;
    if (m_mode == 0)
    {
        int c = SkipBlanks();
        std::string word;
        while (c != EOF && IsKeyChar(c))
        {
            word.push_back((char)c);
            c = GetC();
        }
        if (word == "TRUE")
            value = true;
        else if (word == "FALSE")
            value = false;
        else
            return false;
        return true;
    }
    unsigned char byte;
    if (!ReadFixed(&byte, 1))
        return false;
    // Stored unchanged: any non-zero byte is true.
    value = byte != 0;
    return true;
}

// The key is consumed even when it differs, so the calls must follow the order of the file. Where
// a key may vary, ReadKeyChoice tells which one came.
bool CFileIn::KeyIs(const wxString& expected)
{
    const wxString key = ReadKey();
    return !key.empty() && key == expected;
}

// In these methods a wrong key leaves the value unread and the caller's variable unchanged. Only
// in a typed binary file can the next ReadKey then step over that value.
bool CFileIn::ReadKeyString(wxString key, wxString& text) { return KeyIs(key) && ReadString(text); }
bool CFileIn::ReadKeyBuffer(wxString key, unsigned char* bytes, uint32_t length)
{
    return KeyIs(key) && ReadBuffer(bytes, length);
}
bool CFileIn::ReadKeyDouble(wxString key, double& value) { return KeyIs(key) && ReadDouble(value); }
bool CFileIn::ReadKeyFloat(wxString key, float& value) { return KeyIs(key) && ReadFloat(value); }
bool CFileIn::ReadKeyUInt64(wxString key, uint64_t& value) { return KeyIs(key) && ReadUInt64(value); }
bool CFileIn::ReadKeyUInt32(wxString key, uint32_t& value) { return KeyIs(key) && ReadUInt32(value); }
bool CFileIn::ReadKeyUInt16(wxString key, uint16_t& value) { return KeyIs(key) && ReadUInt16(value); }
bool CFileIn::ReadKeyUInt8(wxString key, uint8_t& value) { return KeyIs(key) && ReadUInt8(value); }
bool CFileIn::ReadKeyInt64(wxString key, int64_t& value) { return KeyIs(key) && ReadInt64(value); }
bool CFileIn::ReadKeyInt32(wxString key, int32_t& value) { return KeyIs(key) && ReadInt32(value); }
bool CFileIn::ReadKeyInt16(wxString key, int16_t& value) { return KeyIs(key) && ReadInt16(value); }
bool CFileIn::ReadKeyInt8(wxString key, int8_t& value) { return KeyIs(key) && ReadInt8(value); }
bool CFileIn::ReadKeyBool(wxString key, bool& value) { return KeyIs(key) && ReadBool(value); }
