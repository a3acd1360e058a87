#include "common/files/zemFileIn.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <sys/stat.h>
#include <vector>

#include <zlib.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/files/zemFileCrc.h"
#include "common/files/zemKeyCompare.h"
#include "common/files/zemPackKey.h"
#include "common/files/zemTextCodec.h"
#include "common/files/zemTypedFileFormat.h"
#include "common/files/zemXXTEA.h"

struct CFileIn::ZStream
{
    z_stream z{};
};

namespace
{
uint32_t GetLE32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool IsKeyChar(int c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

uint64_t StreamSize(FILE* stream)
{
    struct stat st;
    if (fstat(fileno(stream), &st) != 0 || st.st_size < 0)
        return 0;
    return (uint64_t)st.st_size;
}

// Whether a value of this tag has a length before its bytes: a reader that
// expects a number or a string takes only its tag and length then.
bool HasLength(unsigned char tag)
{
    return tag == ZEM_TAG_BUFFER16 || tag == ZEM_TAG_BUFFER32;
}

// The tag and the length field of a value of this tag.
size_t ValueHeadBytes(unsigned char tag)
{
    return tag == ZEM_TAG_BUFFER16 ? 3 : tag == ZEM_TAG_BUFFER32 ? 5 : 1;
}

// Bytes read from the file at a time.
constexpr size_t kReadChunk = 256 * 1024;

// zlib cannot inflate more than about 1032 bytes from one compressed byte.
constexpr uint64_t kMaxInflateRatio = 1032;

// A text without surrogates goes straight into the caller's string, whose
// memory it reuses; false leaves the others to the codec. The characters are
// stored in place: staged in a buffer of their own, they would be read back
// by the string's copy in wider loads than they were stored in, which the
// processor cannot forward from its pending stores.
bool AssignUtf16LE(const unsigned char* bytes, size_t count, wxString& text)
{
    size_t i = 0;
#if defined(__SSE2__)
    // Eight units a step.
    const __m128i mask = _mm_set1_epi16(int16_t(0xF800)), surrogate = _mm_set1_epi16(int16_t(0xD800));
    for (; i + 8 <= count; i += 8)
    {
        const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 2 * i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(u, mask), surrogate)))
            return false;
    }
#endif
    for (; i < count; ++i)
        if ((bytes[2 * i + 1] & 0xF8) == 0xD8)
            return false;
    text.resize(count);
    wxString::iterator out = text.begin();
    for (i = 0; i < count; ++i, ++out)
        *out = wchar_t(unsigned(bytes[2 * i]) | unsigned(bytes[2 * i + 1]) << 8);
    return true;
}

// "%u" / "%d" of the text form straight from the buffer: a quoted run of
// an optional sign and digits; anything else is left to the token reader.
bool ParseQuotedInteger(const unsigned char* p, size_t avail, uint64_t& value, size_t& used)
{
    size_t i = 0;
    if (i >= avail || p[i] != '"')
        return false;
    ++i;
    bool negative = false;
    if (i < avail && (p[i] == '+' || p[i] == '-'))
        negative = p[i++] == '-';
    uint64_t v = 0;
    size_t digits = 0;
    for (; i < avail && p[i] >= '0' && p[i] <= '9'; ++i, ++digits)
        v = v * 10 + uint64_t(p[i] - '0');
    if (!digits || i >= avail || p[i] != '"')
        return false;
    value = negative ? uint64_t(0) - v : v;
    used = i + 1;
    return true;
}

// Reads a float or double as strtof_l / strtod_l do in the C locale. The
// plain decimal forms the writer makes take the quick conversion; every
// other form (hexadecimal, "inf", "nan", a sign after "+") goes to the C one.
template <typename T> bool ParseFloat(const std::string& token, T& value)
{
    const char* p = token.c_str();
    const char* end = p + token.size();
    while (p < end && IsBlank((unsigned char)*p))
        ++p;
    const char* digits = p < end && (*p == '+' || *p == '-') ? p + 1 : p;
    const bool plain = digits < end && ((*digits >= '0' && *digits <= '9') || *digits == '.') &&
                       !(digits[0] == '0' && digits + 1 < end && (digits[1] == 'x' || digits[1] == 'X'));
    if (plain)
    {
        T parsed;
        const char* from = *p == '+' ? p + 1 : p;
        const auto res = std::from_chars(from, end, parsed, std::chars_format::general);
        if (res.ec == std::errc() && res.ptr != from)
        {
            value = parsed;
            return true;
        }
        // An underflow or overflow reads as the C conversion rounds it.
    }
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    char* stop = nullptr;
    const T parsed = sizeof(T) == sizeof(float) ? T(strtof_l(p, &stop, c)) : T(strtod_l(p, &stop, c));
    if (stop == p)
        return false;
    value = parsed;
    return true;
}
} // namespace

zemFileIn* CFileIn::Create()
{
    return new (std::nothrow) CFileIn();
}

CFileIn::~CFileIn()
{
    Close();
    if (m_inflate)
    {
        inflateEnd(&m_inflate->z);
        delete m_inflate;
    }
}

void CFileIn::Release()
{
    delete this;
}

int CFileIn::GetMode()
{
    return m_mode;
}

void CFileIn::Close()
{
    if (m_stream)
        fclose(m_stream);
    m_stream = nullptr;
    m_open = false;
    ClearKeys();
    // The buffer keeps its memory for the next file: fresh pages cost more
    // than the reads that fill them.
    m_bufStart = 0;
    m_bufLen = 0;
    m_pos = m_end = m_size = 0;
}

bool CFileIn::Open(wxString path, int mode)
{
    Close();
    m_stream = fopen(path.fn_str(), "rb");
    if (!m_stream)
        return false;
    m_open = true;
    m_mode = mode;
    m_width = 0;
    m_typed = false;
    m_size = m_end = StreamSize(m_stream);
    return true;
}

// Reads are served from a buffer of large chunks: the values of a typed file
// are a few bytes each, and a C stream call per value costs more than the value.
bool CFileIn::Fill(uint64_t at)
{
    if (!m_stream || at >= m_size)
        return false;
    if (fseeko(m_stream, (off_t)at, SEEK_SET) != 0)
        return false;
    const size_t want = (size_t)std::min<uint64_t>(kReadChunk, m_size - at);
    if (m_buf.size() < want)
        m_buf.resize(kReadChunk);
    const size_t got = fread_unlocked(m_buf.data(), 1, want, m_stream);
    m_bufStart = at;
    m_bufLen = got;
    return got > 0;
}

bool CFileIn::Get(void* bytes, size_t n)
{
    if (!m_open)
        return false;
    if (m_pos > m_end || n > m_end - m_pos)
    {
        Close();
        return false;
    }
    if (InBuffer(n))
    {
        if (n)
            memcpy(bytes, &m_buf[m_pos - m_bufStart], n);
        m_pos += n;
        return true;
    }
    unsigned char* out = static_cast<unsigned char*>(bytes);
    while (n)
    {
        if (!InBuffer(1) && !Fill(m_pos))
        {
            Close();
            return false;
        }
        const size_t at = size_t(m_pos - m_bufStart);
        const size_t take = std::min(n, m_bufLen - at);
        memcpy(out, &m_buf[at], take);
        out += take;
        n -= take;
        m_pos += take;
    }
    return true;
}

bool CFileIn::Skip(uint64_t n)
{
    if (!m_open)
        return false;
    if (m_pos > m_end || n > m_end - m_pos)
    {
        Close();
        return false;
    }
    m_pos += n;
    return true;
}

int CFileIn::GetC()
{
    if (!m_open || m_pos >= m_end)
        return EOF;
    if (!InBuffer(1) && !Fill(m_pos))
    {
        // The file ended before its length, or could not be read.
        Close();
        return EOF;
    }
    return m_buf[m_pos++ - m_bufStart];
}

bool CFileIn::ReadChar(char& c)
{
    const int got = GetC();
    if (got == EOF)
        return false;
    c = (char)got;
    return true;
}

void CFileIn::Seek(int origin, long offset)
{
    if (!m_open)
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
    const int64_t target = base + offset;
    if (target < 0 || (uint64_t)target > m_size)
        return;
    m_pos = (uint64_t)target;
}

long CFileIn::Tell()
{
    return m_open ? (long)m_pos : 0;
}

bool CFileIn::OpenFile(wxString path)
{
    Close();
    m_error.clear();
    m_stream = fopen(path.fn_str(), "rb");
    if (!m_stream)
        return false;
    m_open = true;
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
        Close();
        if (m_error.empty())
            m_error = "not a typed data file, or a damaged one";
        return false;
    }
    return true;
}

bool CFileIn::Recognise(bool insidePacked)
{
    char magic[28];
    if (!Get(magic, 7))
        return false;
    if (!insidePacked && memcmp(magic, ZEM_TEXT_MAGIC, 7) == 0)
    {
        m_mode = 0;
        ClearKeys();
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
    ClearKeys();
    m_mode = 1;
    unsigned char header[17];
    if (!Get(header, sizeof(header)))
        return false;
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
    m_pos = crcAt;
    if (!Get(stored, 4))
        return false;
    // The bytes the file CRC covers, as much of them at a time as the buffer holds.
    const uint64_t covered = zemFileCrcCovers(crcAt);
    uint32_t crc = 0;
    for (uint64_t at = 0; at < covered;)
    {
        m_pos = at;
        if (!InBuffer(1) && (!Fill(at) || !InBuffer(1)))
            return false;
        const size_t len = (size_t)std::min<uint64_t>(covered - at, m_bufLen - size_t(at - m_bufStart));
        crc = zemCrc32(crc, &m_buf[at - m_bufStart], len);
        at += len;
    }
    if (crc != GetLE32(stored))
        return false;

    m_typed = (widthByte & 0x80) != 0;
    m_width = widthByte & 0x7F;
    // Any other width would read key 0 for ever without consuming a byte.
    if (m_width != 1 && m_width != 2 && m_width != 4)
        return Fail(wxString::Format("damaged file: key-index width %d is not 1, 2 or 4", m_width));

    m_pos = keyTable;
    m_end = crcAt;
    std::vector<unsigned char> longKey; // one that does not fit the read buffer
    m_keyStarts.reserve(size_t(keyCount) + 1);
    m_keyStarts.push_back(0);
    for (uint64_t i = 0; i < keyCount; ++i)
    {
        unsigned char count[4];
        if (!Get(count, 4))
            return false;
        const uint64_t n = GetLE32(count);
        if (n > (m_end - m_pos) / 2)
            return false;
        const unsigned char* units;
        if (InBuffer(n * 2) || (Fill(m_pos) && InBuffer(n * 2)))
        {
            units = Here();
            m_pos += n * 2;
        }
        else
        {
            longKey.resize(n * 2);
            if (!Get(longKey.data(), longKey.size()))
                return false;
            units = longKey.data();
        }
        size_t plain = 0;
        while (plain < n && (units[2 * plain + 1] < 0xD8 || units[2 * plain + 1] > 0xDF))
            ++plain;
        if (plain == n)
            for (size_t k = 0; k < n; ++k)
                m_keyChars.push_back(wchar_t(units[2 * k] | units[2 * k + 1] << 8));
        else
        {
            // Surrogates: the codec pairs them or stands in for strays.
            const wxString key = zemReadUtf16LE(units, n);
            m_keyChars.insert(m_keyChars.end(), key.wx_str(), key.wx_str() + key.length());
        }
        m_keyStarts.push_back(m_keyChars.size());
    }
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
    const uint64_t padded = (packedLen + 3) & ~uint64_t(3);
    // Bytes after the P enciphered ones are no part of the file's data: a
    // transfer that rounds files up to a block leaves them.
    if (packedLen == 0 || ZEM_PACKED_HEADER_END + padded > m_size)
        return false;
    if (plainLen < ZEM_BINARY_HEADER_END + 4 || plainLen > packedLen * kMaxInflateRatio + 64)
        return false;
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

// The plain data is held as it really inflates, so memory follows the bytes
// that exist, never the length the header claims.
bool CFileIn::Inflate(uint64_t packedLen, uint64_t padded, uint64_t plainLen)
{
    // Deciphered in place: the file's bytes are read straight into words
    // (little-endian host: the words are the bytes as they stand).
    std::vector<uint32_t>& words = m_cipher;
    if (words.size() < padded / 4)
        words.resize(size_t(padded / 4));
    if (!Get(words.data(), size_t(padded)))
        return false;
    uint32_t key[4];
    zemGetPackKey(key);
    zemXXTEA(words.data(), -(int)(padded / 4), key);

    // The zlib header as inflate takes it: deflate, a window of at most
    // 32 KiB, the check bits, no preset dictionary. The stream behind it is
    // inflated raw and its adler32 trailer checked here by the faster sum.
    const unsigned char* zlib = reinterpret_cast<const unsigned char*>(words.data());
    if (packedLen < 6 || (zlib[0] & 0x0F) != Z_DEFLATED || (zlib[0] >> 4) > 7 ||
        (unsigned(zlib[0]) << 8 | zlib[1]) % 31 != 0 || (zlib[1] & 0x20) != 0)
        return false;

    // One inflate state serves every file of this reader.
    if (!m_inflate)
    {
        m_inflate = new (std::nothrow) ZStream();
        if (!m_inflate)
            return Fail("not enough memory to unpack the file");
        if (inflateInit2(&m_inflate->z, -MAX_WBITS) != Z_OK)
        {
            delete m_inflate;
            m_inflate = nullptr;
            return Fail("not enough memory to unpack the file");
        }
    }
    else if (inflateReset(&m_inflate->z) != Z_OK)
        return false;
    z_stream& z = m_inflate->z;
    z.next_in = const_cast<unsigned char*>(zlib + 2);
    z.avail_in = (uInt)packedLen - 2;
    // Memory follows what really inflates, a chunk at a time. The file's
    // bytes are all read: the buffer takes the plain data.
    std::vector<unsigned char>& plain = m_buf;
    m_bufLen = 0;
    constexpr size_t chunk = 256 * 1024;
    size_t have = 0;
    int rc = Z_OK;
    while (rc == Z_OK && have <= plainLen)
    {
        const size_t room = (size_t)std::min<uint64_t>(chunk, plainLen - have + 1);
        if (plain.size() < have + room)
            plain.resize(have + room);
        z.next_out = plain.data() + have;
        z.avail_out = (uInt)room;
        rc = inflate(&z, Z_NO_FLUSH);
        const size_t got = room - z.avail_out;
        have += got;
        if (rc == Z_BUF_ERROR && got == 0)
            break; // input ended inside the stream
    }
    // Raw inflate stops at the end of the deflate data: the trailer follows,
    // and whatever lies after it inside the first L bytes is no data.
    bool complete = rc == Z_STREAM_END && z.avail_in >= 4 && have == plainLen;
    if (complete)
    {
        const unsigned char* t = z.next_in;
        const uint32_t stored = uint32_t(t[0]) << 24 | uint32_t(t[1]) << 16 | uint32_t(t[2]) << 8 | t[3];
        complete = stored == zemAdler32(1, plain.data(), have);
    }
    // A large file's cipher text is not worth keeping for the next one.
    if (words.size() > kReadChunk)
        std::vector<uint32_t>().swap(words);
    if (rc == Z_MEM_ERROR)
        return Fail("not enough memory to unpack the file");
    if (!complete)
        return false;
    fclose(m_stream);
    m_stream = nullptr;
    m_bufStart = 0;
    m_bufLen = have;
    m_size = m_end = plainLen;
    m_pos = 0;
    // Only the binary form may sit inside a packed file.
    return Recognise(true);
}

bool CFileIn::Fail(const wxString& why)
{
    m_error = why;
    return false;
}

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

void CFileIn::ClearKeys()
{
    m_keyChars.clear();
    m_keyStarts.clear();
}

// The next key of the text form.
bool CFileIn::ReadTextKey(std::string& textKey)
{
    if (!m_open)
        return false;
    int c = SkipBlanks();
    textKey.clear();
    while (c != EOF && IsKeyChar(c))
    {
        textKey.push_back((char)c);
        // The rest of a key that lies in the buffer is taken at once.
        if (m_pos < m_end && InBuffer(1))
        {
            const unsigned char* run = &m_buf[m_pos - m_bufStart];
            const size_t avail = (size_t)std::min<uint64_t>(m_bufLen - (m_pos - m_bufStart), m_end - m_pos);
            size_t k = 0;
            while (k < avail && IsKeyChar(run[k]))
                ++k;
            textKey.append(reinterpret_cast<const char*>(run), k);
            m_pos += k;
        }
        c = GetC();
    }
    return m_open;
}

inline uint32_t CFileIn::KeyIndexAt(const unsigned char* key) const
{
    return m_width == 1 ? key[0] : m_width == 2 ? uint32_t(key[0] | key[1] << 8) : m_width == 4 ? GetLE32(key) : 0;
}

inline const unsigned char* CFileIn::BinaryKeyAhead(size_t after) const
{
    if (!m_open || m_mode != 1 || (m_width != 1 && m_width != 2 && m_width != 4))
        return nullptr;
    const size_t head = m_typed ? 1 : 0;
    // Here() means something only inside the buffer.
    if (Ahead() < head + size_t(m_width) + after)
        return nullptr;
    const unsigned char* p = Here();
    return !head || p[0] == ZEM_TAG_KEY ? p : nullptr;
}

// The next key's index in the binary form.
bool CFileIn::ReadKeyIndex(uint32_t& index)
{
    if (!m_open)
        return false;
    const size_t width = m_width == 1 || m_width == 2 || m_width == 4 ? size_t(m_width) : 0;
    const size_t head = m_typed ? 1 : 0;
    // Most keys follow the previous value directly and lie in the buffer.
    // Here() is only meaningful at a position inside the buffer, even for a
    // key that takes no bytes.
    const size_t ahead = Ahead();
    if (ahead && ahead >= head + width && (!head || Here()[0] == ZEM_TAG_KEY))
    {
        index = KeyIndexAt(Here() + head);
        m_pos += head + width;
        return true;
    }
    if (m_typed)
    {
        unsigned char tag = 0;
        for (;;)
        {
            if (!Get(&tag, 1))
                return false;
            if (tag == ZEM_TAG_KEY)
                break;
            bool ok = true;
            if (tag == ZEM_TAG_STRING)
            {
                uint16_t n;
                ok = Get(&n, 2) && Skip(uint64_t(n) * 2);
            }
            else if (tag >= ZEM_TAG_FIXED1 && tag <= ZEM_TAG_FIXED8)
                ok = Skip(uint64_t(1) << (tag - ZEM_TAG_FIXED1));
            else if (tag == ZEM_TAG_BUFFER16)
            {
                uint16_t n;
                ok = Get(&n, 2) && Skip(n);
            }
            else if (tag == ZEM_TAG_BUFFER32)
            {
                unsigned char n[4];
                ok = Get(n, 4) && Skip(GetLE32(n));
            }
            if (!ok)
                return false;
        }
    }
    index = 0;
    if (width)
    {
        unsigned char bytes[4] = {0, 0, 0, 0};
        if (!Get(bytes, width))
            return false;
        index = GetLE32(bytes);
    }
    return true;
}

namespace
{
// What a key index outside the key table reads as.
constexpr std::wstring_view kOverflowKey = L"*OVERFLOW*";

// Candidates are the program's own ASCII key names: compared without a
// conversion of each one.
bool SameKey(std::wstring_view key, const char* candidate)
{
    const size_t n = key.size();
    for (size_t i = 0; i < n; ++i)
    {
        const unsigned char c = (unsigned char)candidate[i];
        if (c == 0 || c >= 0x80 || key[i] != wchar_t(c))
            return c >= 0x80 && wxString(key.data(), key.size()) == candidate;
    }
    return candidate[n] == 0 || ((unsigned char)candidate[n] >= 0x80 && wxString(key.data(), key.size()) == candidate);
}

bool SameKey(const std::string& key, const char* candidate)
{
    return key == candidate;
}

// The index of the first candidate that is the key; -2 for no key.
template <typename Key> int ChooseKey(const Key& key, const char* const* candidates)
{
    if (key.empty())
        return -2;
    for (int i = 0; candidates && i < 50 && candidates[i]; ++i)
        if (SameKey(key, candidates[i]))
            return i;
    return -1;
}
} // namespace

wxString CFileIn::ReadKey()
{
    if (m_mode == 0)
    {
        std::string textKey;
        if (!ReadTextKey(textKey))
            return wxString();
        return wxString::FromAscii(textKey.c_str());
    }
    uint32_t index;
    if (!ReadKeyIndex(index))
        return wxString();
    if (index < KeyCount())
        return wxString(m_keyChars.data() + m_keyStarts[index], m_keyStarts[index + 1] - m_keyStarts[index]);
    return wxString(kOverflowKey.data(), kOverflowKey.size());
}

int CFileIn::ReadKeyChoice(const char* const* candidates)
{
    if (m_mode == 0)
    {
        std::string textKey;
        if (!ReadTextKey(textKey) || !m_open)
            return -2;
        return ChooseKey(textKey, candidates);
    }
    uint32_t index;
    if (!ReadKeyIndex(index) || !m_open)
        return -2;
    if (index < KeyCount())
        return ChooseKey(
            std::wstring_view(m_keyChars.data() + m_keyStarts[index], m_keyStarts[index + 1] - m_keyStarts[index]),
            candidates);
    return ChooseKey(kOverflowKey, candidates);
}

bool CFileIn::ReadValueTag()
{
    if (!m_typed)
        return true;
    unsigned char tag;
    if (!Get(&tag, 1))
        return false;
    // The caller knows a buffer's length: the one written is passed over.
    return !HasLength(tag) || Skip(ValueHeadBytes(tag) - 1);
}

bool CFileIn::ReadTextToken(std::string& bytes)
{
    bytes.clear();
    if (SkipBlanks() != '"')
        return false;
    for (;;)
    {
        // A run of plain characters is taken from the buffer at once.
        if (m_pos < m_end && InBuffer(1))
        {
            const unsigned char* run = &m_buf[m_pos - m_bufStart];
            const size_t avail = (size_t)std::min<uint64_t>(m_bufLen - (m_pos - m_bufStart), m_end - m_pos);
            size_t k = 0;
            while (k < avail && run[k] != '"' && run[k] != '\\')
                ++k;
            bytes.append(reinterpret_cast<const char*>(run), k);
            m_pos += k;
            if (k == avail)
                continue;
        }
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
        c = GetC();
        switch (c)
        {
        case EOF:
            Close();
            return false;
        case '\\':
            bytes.push_back('\\');
            break;
        case 'n':
            bytes.push_back('\n');
            break;
        case 'r':
            bytes.push_back('\r');
            break;
        case 't':
            bytes.push_back('\t');
            break;
        case '"':
            bytes.push_back('"');
            break;
        case '\'':
            bytes.push_back('\'');
            break;
        case '?':
            bytes.push_back('?');
            break;
        default:
            break; // unknown escapes are dropped with their backslash
        }
    }
}

bool CFileIn::ReadString(wxString& text)
{
    if (!m_open)
        return false;
    if (m_mode == 0)
    {
        std::string bytes;
        if (!ReadTextToken(bytes))
            return false;
        text = zemFromCp1252(bytes);
        return true;
    }
    const size_t head = m_typed ? 1 : 0;
    const size_t ahead = Ahead();
    if (ahead >= head + 2 && (!head || !HasLength(Here()[0])))
    {
        const unsigned char* p = Here() + head;
        const size_t units = size_t(p[0] | p[1] << 8);
        if (ahead - head - 2 >= units * 2)
        {
            if (!AssignUtf16LE(p + 2, units, text))
                text = zemReadUtf16LE(p + 2, units);
            m_pos += head + 2 + units * 2;
            return true;
        }
    }
    uint16_t count;
    if (!ReadValueTag() || !Get(&count, 2))
        return false;
    if (m_pos <= m_end && size_t(count) * 2 <= m_end - m_pos && InBuffer(size_t(count) * 2))
    {
        const unsigned char* units = &m_buf[m_pos - m_bufStart];
        if (!AssignUtf16LE(units, count, text))
            text = zemReadUtf16LE(units, count);
        m_pos += size_t(count) * 2;
        return true;
    }
    std::vector<unsigned char> units(size_t(count) * 2);
    if (!Get(units.data(), units.size()))
        return false;
    text = zemReadUtf16LE(units.data(), count);
    return true;
}

bool CFileIn::ReadBuffer(unsigned char* bytes, uint32_t length)
{
    if (!m_open)
        return false;
    if (m_mode == 0)
    {
        for (uint32_t i = 0; i < length; ++i)
            if (!ReadUInt8(bytes[i]))
                return false;
        return true;
    }
    const size_t ahead = Ahead();
    size_t head = 0;
    if (m_typed && ahead)
        head = ValueHeadBytes(Here()[0]);
    if (ahead && ahead >= head && ahead - head >= length && (head || !m_typed))
    {
        if (length)
            memcpy(bytes, Here() + head, length);
        m_pos += head + length;
        return true;
    }
    return ReadValueTag() && Get(bytes, length);
}

// Like "%u" / "%d": an optional sign, then digits, wrapping modulo 2^64.
bool CFileIn::ReadTextInteger(uint64_t& value)
{
    // Most tokens are plain quoted digits wholly inside the buffer.
    int c = SkipBlanks();
    if (c == EOF)
        return false;
    --m_pos; // SkipBlanks took the byte from the buffer
    if (m_pos < m_end && InBuffer(1))
    {
        const size_t avail = (size_t)std::min<uint64_t>(m_bufLen - (m_pos - m_bufStart), m_end - m_pos);
        size_t used = 0;
        if (ParseQuotedInteger(&m_buf[m_pos - m_bufStart], avail, value, used))
        {
            m_pos += used;
            return true;
        }
    }
    std::string token;
    if (!ReadTextToken(token))
        return false;
    size_t i = 0;
    while (i < token.size() && IsBlank((unsigned char)token[i]))
        ++i;
    bool negative = false;
    if (i < token.size() && (token[i] == '+' || token[i] == '-'))
        negative = token[i++] == '-';
    uint64_t v = 0;
    size_t digits = 0;
    for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i, ++digits)
        v = v * 10 + uint64_t(token[i] - '0');
    if (!digits)
        return false;
    value = negative ? uint64_t(0) - v : v;
    return true;
}

template <size_t N> bool CFileIn::ReadFixed(void* value)
{
    // A value that lies in the buffer is taken from there.
    const size_t ahead = Ahead();
    if (m_typed)
    {
        if (ahead >= N + 1 && !HasLength(Here()[0]))
        {
            memcpy(value, Here() + 1, N);
            m_pos += N + 1;
            return true;
        }
    }
    else if (ahead >= N)
    {
        memcpy(value, Here(), N);
        m_pos += N;
        return true;
    }
    return ReadValueTag() && Get(value, N);
}

#define ZEM_READ_INTEGER(Name, Type)                                                                                   \
    bool CFileIn::Name(Type& value)                                                                                    \
    {                                                                                                                  \
        if (!m_open)                                                                                                   \
            return false;                                                                                              \
        if (m_mode == 0)                                                                                               \
        {                                                                                                              \
            uint64_t v;                                                                                                \
            if (!ReadTextInteger(v))                                                                                   \
                return false;                                                                                          \
            value = (Type)v;                                                                                           \
            return true;                                                                                               \
        }                                                                                                              \
        return ReadFixed<sizeof(Type)>(&value);                                                                        \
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
    if (!m_open)
        return false;
    if (m_mode == 0)
    {
        std::string token;
        return ReadTextToken(token) && ParseFloat(token, value);
    }
    return ReadFixed<8>(&value);
}

bool CFileIn::ReadFloat(float& value)
{
    if (!m_open)
        return false;
    if (m_mode == 0)
    {
        std::string token;
        return ReadTextToken(token) && ParseFloat(token, value);
    }
    return ReadFixed<4>(&value);
}

bool CFileIn::ReadBool(bool& value)
{
    if (!m_open)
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
    if (!ReadFixed<1>(&byte))
        return false;
    // Stored unchanged: any non-zero byte is true.
    value = byte != 0;
    return true;
}

inline bool CFileIn::IsKey(uint32_t index, const wxString& expected) const
{
    const size_t length = expected.length();
    if (index < KeyCount())
    {
        const size_t start = m_keyStarts[index];
        return length && m_keyStarts[index + 1] - start == length &&
               zemSameKeyChars(m_keyChars.data() + start, expected.wx_str(), length);
    }
    return std::wstring_view(expected.wx_str(), length) == kOverflowKey;
}

// The common case inline: a binary key that lies in the buffer.
inline bool CFileIn::KeyIs(const wxString& expected)
{
    if (const unsigned char* p = BinaryKeyAhead(0))
    {
        const size_t head = m_typed ? 1 : 0;
        m_pos += head + size_t(m_width);
        return IsKey(KeyIndexAt(p + head), expected);
    }
    return AnyKeyIs(expected);
}

bool CFileIn::AnyKeyIs(const wxString& expected)
{
    if (m_mode == 0)
    {
        std::string textKey;
        if (!ReadTextKey(textKey))
            return false;
        // Text keys are ASCII key characters.
        if (textKey.empty() || textKey.size() != expected.length())
            return false;
        for (size_t i = 0; i < textKey.size(); ++i)
            if (expected[i] != wxUniChar((unsigned char)textKey[i]))
                return false;
        return true;
    }
    uint32_t index;
    return ReadKeyIndex(index) && IsKey(index, expected);
}

// A binary key and the number after it when both lie in the buffer, read
// with one look at what lies ahead: 1 read, 0 another key (which is then
// consumed, as KeyIs does), -1 for the other cases, with nothing consumed.
template <size_t N> inline int CFileIn::ReadKeyFixed(const wxString& key, void* value)
{
    const size_t head = m_typed ? 1 : 0;
    const unsigned char* p = BinaryKeyAhead(head + N);
    const size_t width = size_t(m_width);
    if (!p || (head && HasLength(p[1 + width])))
        return -1;
    p += head;
    if (!IsKey(KeyIndexAt(p), key))
    {
        m_pos += head + width;
        return 0;
    }
    memcpy(value, p + width + head, N);
    m_pos += 2 * head + width + N;
    return 1;
}

// Every other case of a key and its number.
template <typename T>
ZEM_OUT_OF_LINE bool CFileIn::ReadKeyNumber(const wxString& key, T& value, bool (CFileIn::*read)(T&))
{
    if (!KeyIs(key))
        return false;
    if (m_open && m_mode != 0)
        return ReadFixed<sizeof(T)>(&value);
    return (this->*read)(value);
}

// The value reads below are called directly, not through the interface. A
// binary number is taken here, without a call into the reader of its kind:
// the two calls per value cost about as much as the value.
#define ZEM_READ_KEY_FIXED(Name, Type, Read)                                                                           \
    bool CFileIn::Name(const wxString& key, Type& value)                                                               \
    {                                                                                                                  \
        const int quick = ReadKeyFixed<sizeof(Type)>(key, &value);                                                     \
        if (quick >= 0)                                                                                                \
            return quick != 0;                                                                                         \
        return ReadKeyNumber<Type>(key, value, &CFileIn::Read);                                                        \
    }

bool CFileIn::ReadKeyString(const wxString& key, wxString& text)
{
    // A binary key and the count after it in the buffer: read with one look,
    // as ReadKeyFixed reads numbers.
    const size_t head = m_typed ? 1 : 0;
    const size_t width = size_t(m_width);
    const unsigned char* p = BinaryKeyAhead(head + 2);
    if (p && (!head || !HasLength(p[1 + width])))
    {
        if (!IsKey(KeyIndexAt(p + head), key))
        {
            m_pos += head + width;
            return false;
        }
        const size_t before = 2 * head + width + 2;
        const unsigned char* count = p + before - 2;
        const size_t units = size_t(count[0] | count[1] << 8);
        if (Ahead() - before < units * 2)
        {
            m_pos += head + width;
            return CFileIn::ReadString(text);
        }
        if (!AssignUtf16LE(count + 2, units, text))
            text = zemReadUtf16LE(count + 2, units);
        m_pos += before + units * 2;
        return true;
    }
    return KeyIs(key) && CFileIn::ReadString(text);
}
bool CFileIn::ReadKeyBuffer(const wxString& key, unsigned char* bytes, uint32_t length)
{
    // A binary key and the bytes after it in the buffer: read with one look.
    if (const unsigned char* p = BinaryKeyAhead(1))
    {
        const size_t head = m_typed ? 1 : 0;
        const size_t width = size_t(m_width);
        const size_t rest = Ahead() - head - width;
        m_pos += head + width;
        if (!IsKey(KeyIndexAt(p + head), key))
            return false;
        const unsigned char* value = p + head + width;
        const size_t tags = head ? ValueHeadBytes(value[0]) : 0;
        if (rest < tags || rest - tags < length)
            return CFileIn::ReadBuffer(bytes, length);
        if (length)
            memcpy(bytes, value + tags, length);
        m_pos += tags + length;
        return true;
    }
    return KeyIs(key) && CFileIn::ReadBuffer(bytes, length);
}
ZEM_READ_KEY_FIXED(ReadKeyDouble, double, ReadDouble)
ZEM_READ_KEY_FIXED(ReadKeyFloat, float, ReadFloat)
ZEM_READ_KEY_FIXED(ReadKeyUInt64, uint64_t, ReadUInt64)
ZEM_READ_KEY_FIXED(ReadKeyUInt32, uint32_t, ReadUInt32)
ZEM_READ_KEY_FIXED(ReadKeyUInt16, uint16_t, ReadUInt16)
ZEM_READ_KEY_FIXED(ReadKeyUInt8, uint8_t, ReadUInt8)
ZEM_READ_KEY_FIXED(ReadKeyInt64, int64_t, ReadInt64)
ZEM_READ_KEY_FIXED(ReadKeyInt32, int32_t, ReadInt32)
ZEM_READ_KEY_FIXED(ReadKeyInt16, int16_t, ReadInt16)
ZEM_READ_KEY_FIXED(ReadKeyInt8, int8_t, ReadInt8)
#undef ZEM_READ_KEY_FIXED
ZEM_OUT_OF_LINE bool CFileIn::ReadKeyBoolSlow(const wxString& key, bool& value)
{
    return KeyIs(key) && CFileIn::ReadBool(value);
}

bool CFileIn::ReadKeyBool(const wxString& key, bool& value)
{
    unsigned char byte;
    const int quick = ReadKeyFixed<1>(key, &byte);
    if (quick > 0)
        value = byte != 0;
    if (quick >= 0)
        return quick != 0;
    return ReadKeyBoolSlow(key, value);
}
