#include "common/files/zemFileOut.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>
#include <type_traits>
#include <unistd.h>

#include <zlib.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/files/zemFileCrc.h"
#include "common/files/zemKeyCompare.h"
#include "common/files/zemPackKey.h"
#include "common/files/zemSaveFile.h"
#include "common/files/zemTextCodec.h"
#include "common/files/zemTypedFileFormat.h"
#include "common/files/zemXXTEA.h"

struct CFileOut::ZStream
{
    z_stream z{};
};

namespace
{
void PutLE(std::vector<unsigned char>& out, uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        out.push_back((unsigned char)(value >> (8 * i)));
}

void PatchLE32(std::vector<unsigned char>& out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = (unsigned char)(value >> (8 * i));
}

// The tag of a buffer of `length` bytes: a buffer of a number's size is
// tagged as that number, one past 16 bits of length has the long form.
zemValueTag BufferTag(uint32_t length)
{
    static constexpr zemValueTag kShort[9] = {ZEM_TAG_BUFFER16, ZEM_TAG_FIXED1,   ZEM_TAG_FIXED2,
                                              ZEM_TAG_BUFFER16, ZEM_TAG_FIXED4,   ZEM_TAG_BUFFER16,
                                              ZEM_TAG_BUFFER16, ZEM_TAG_BUFFER16, ZEM_TAG_FIXED8};
    return length <= 8 ? kShort[length] : length <= 0xFFFF ? ZEM_TAG_BUFFER16 : ZEM_TAG_BUFFER32;
}

// The text form's string body: backslash, line feed, carriage return, TAB
// and double quote escaped, then Windows-1252.
std::string EscapeText(const wxString& text)
{
    std::string bytes = zemToCp1252(text);
    size_t specials = 0;
    for (char c : bytes)
        specials += c == '\\' || c == '\n' || c == '\r' || c == '\t' || c == '"';
    if (!specials)
        return bytes;
    std::string escaped;
    escaped.reserve(bytes.size() + specials);
    for (char c : bytes)
    {
        switch (c)
        {
        case '\\':
            escaped += "\\\\";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\r':
            escaped += "\\r";
            break;
        case '\t':
            escaped += "\\t";
            break;
        case '"':
            escaped += "\\\"";
            break;
        default:
            escaped.push_back(c);
            break;
        }
    }
    return escaped;
}

// "%.20f" in the C locale, whatever the process locale is.
size_t FixedText(double value, char* buf, size_t size)
{
    const auto res = std::to_chars(buf, buf + size, value, std::chars_format::fixed, 20);
    return size_t(res.ptr - buf);
}

// Keys that stand for layout in the text form and for nothing in the binary.
bool IsLayoutKey(const wxString& key)
{
    return key.length() == 1 && (key[0] == '\n' || key[0] == '\t');
}

// Text mode gathers its tokens in the buffer up to this size.
constexpr size_t kTextFlushBytes = 64 * 1024;

// Hands the gathered text to the stream.
bool WriteOut(FILE* stream, const unsigned char* bytes, size_t n)
{
    return !n || (stream && fwrite_unlocked(bytes, 1, n, stream) == n);
}

// FNV-1a with a final mix: the table uses the low bits.
uint32_t HashKey(const wchar_t* text, size_t length)
{
    uint32_t h = 2166136261u ^ uint32_t(length);
    for (size_t i = 0; i < length; ++i)
        h = (h ^ uint32_t(text[i])) * 16777619u;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    return h ^ (h >> 13);
}

// Where a record may begin at the latest: offsets in a binary file are 32-bit.
constexpr size_t kMaxRecordAt = 0xFFFFFFF0u;

int WidthFor(size_t keys)
{
    return keys <= 255 ? 1 : keys <= 65535 ? 2 : 4;
}

unsigned char* PutIndex(unsigned char* p, uint32_t index, int width)
{
    p[0] = (unsigned char)index;
    if (width > 1)
    {
        p[1] = (unsigned char)(index >> 8);
        if (width > 2)
        {
            p[2] = (unsigned char)(index >> 16);
            p[3] = (unsigned char)(index >> 24);
        }
    }
    return p + width;
}
} // namespace

zemFileOut* CFileOut::Create()
{
    return new (std::nothrow) CFileOut();
}

CFileOut::~CFileOut()
{
    Close(false);
    if (m_deflate)
    {
        deflateEnd(&m_deflate->z);
        delete m_deflate;
    }
}

void CFileOut::Release()
{
    delete this;
}

int CFileOut::GetMode()
{
    return m_mode;
}

FILE* CFileOut::GetFile()
{
    return m_stream;
}

void CFileOut::SetTyped(bool typed)
{
    m_typed = typed;
}

bool CFileOut::Open(wxString path, int mode)
{
    Close(false);
    m_mode = mode;
    m_path = path;
    m_failed = false;
    if (mode == 0)
    {
        m_stream = zemOpenSaveFile(path, &m_textTempPath);
        if (!m_stream)
            return false;
        m_open = true;
        if (!PutText(std::string(ZEM_TEXT_MAGIC) + "\n"))
        {
            Abandon();
            m_failed = false;
            return false;
        }
        return true;
    }
    m_open = mode == 1;
    if (!m_open)
        return false;
    // The header is filled in on Close.
    unsigned char* header = Room(ZEM_BINARY_HEADER_END);
    if (!header)
    {
        m_failed = false;
        return false;
    }
    memset(header, 0, ZEM_BINARY_HEADER_END);
    m_bodyLen = ZEM_BINARY_HEADER_END;
    return true;
}

void CFileOut::Abandon()
{
    if (m_stream)
    {
        fclose(m_stream);
        m_stream = nullptr;
    }
    if (!m_textTempPath.empty())
    {
        unlink(m_textTempPath.fn_str());
        m_textTempPath.clear();
    }
    m_open = false;
    m_keys.clear();
    m_keyChars.clear();
    m_slots.clear();
    m_lastKey = kNoKey;
    m_recordCount = 0;
    m_width = 1;
    // The buffers keep their memory for the next file: fresh pages cost more
    // than the copying that fills them.
    m_bodyLen = 0;
}

// A half-written file must not replace a good one: drop everything and let
// the owner's Close report the failure.
void CFileOut::Fail()
{
    Abandon();
    m_failed = true;
}

// The body grows in large steps, so the many small pieces of a record are
// plain copies into room that is already there.
unsigned char* CFileOut::Grow(size_t n)
{
    if (n > m_body.max_size() - m_bodyLen)
    {
        Fail();
        return nullptr;
    }
    const size_t need = m_bodyLen + n;
    try
    {
        try
        {
            m_body.resize(std::max({need, m_body.size() * 2, size_t(64 * 1024)}));
        }
        catch (const std::bad_alloc&)
        {
            m_body.resize(need); // the doubling may be what does not fit
        }
    }
    catch (const std::exception&)
    {
        Fail();
        return nullptr;
    }
    return m_body.data() + m_bodyLen;
}

bool CFileOut::Put(const void* bytes, size_t n)
{
    if (!m_open || (m_mode != 0 && m_mode != 1))
        return false;
    if (!n)
        return true;
    unsigned char* p = Room(n);
    if (!p)
        return false;
    memcpy(p, bytes, n);
    m_bodyLen += n;
    return m_mode != 0 || Flushed();
}

// Binary bodies stay in memory until Close; text tokens are a few bytes
// each and go to the stream in large writes.
bool CFileOut::Flushed()
{
    if (m_bodyLen < kTextFlushBytes)
        return true;
    if (!WriteOut(m_stream, m_body.data(), m_bodyLen))
    {
        Fail();
        return false;
    }
    m_bodyLen = 0;
    return true;
}

bool CFileOut::PutText(const std::string& text)
{
    return Put(text.data(), text.size());
}

inline bool CFileOut::PutNumber(unsigned char tag, const void* bytes, size_t n, const char* text, size_t textLength)
{
    if (!m_open)
        return false;
    if (m_mode == 0)
    {
        char token[420];
        if (textLength + 4 > sizeof(token))
            return false;
        token[0] = '\t';
        token[1] = '"';
        memcpy(token + 2, text, textLength);
        token[textLength + 2] = '"';
        token[textLength + 3] = '\t';
        return Put(token, textLength + 4);
    }
    if (m_mode != 1)
        return false;
    unsigned char* p = Room(9);
    if (!p)
        return false;
    if (m_typed)
        *p++ = tag;
    // Little-endian host: the payload is the value's own bytes.
    memcpy(p, bytes, n);
    m_bodyLen += n + (m_typed ? 1 : 0);
    return true;
}

template <typename T> inline bool CFileOut::PutInteger(unsigned char tag, T value)
{
    char digits[24];
    size_t length = 0;
    if (m_mode == 0)
        length = size_t(std::to_chars(digits, digits + sizeof(digits), value).ptr - digits);
    return PutNumber(tag, &value, sizeof(T), digits, length);
}

bool CFileOut::WriteKey(const wxString& key)
{
    return PutAnyKey(key);
}

uint32_t CFileOut::FindKey(const wchar_t* text, size_t length, uint32_t hash) const
{
    if (m_slots.empty())
        return kNoKey;
    const size_t mask = m_slots.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask)
    {
        const uint32_t slot = m_slots[at];
        if (!slot)
            return kNoKey;
        const Key& key = m_keys[slot - 1];
        if (key.hash == hash && key.length == length && zemSameKeyChars(m_keyChars.data() + key.start, text, length))
            return slot - 1;
    }
}

bool CFileOut::AddKey(const wchar_t* text, size_t length, uint32_t hash, uint32_t& index)
{
    if (m_keys.size() >= kNoKey - 1 || length > 0xFFFFFFFFu)
    {
        Fail();
        return false;
    }
    try
    {
        const size_t start = m_keyChars.size();
        m_keyChars.insert(m_keyChars.end(), text, text + length);
        m_keys.push_back(Key{start, uint32_t(length), hash, kNoKey});
        index = uint32_t(m_keys.size() - 1);
        // At most half full, so a probe ends soon at a free slot.
        if (m_keys.size() * 2 > m_slots.size())
        {
            m_slots.assign(std::max<size_t>(256, m_slots.size() * 2), 0);
            for (uint32_t i = 0; i < m_keys.size(); ++i)
            {
                size_t at = m_keys[i].hash & (m_slots.size() - 1);
                while (m_slots[at])
                    at = (at + 1) & (m_slots.size() - 1);
                m_slots[at] = i + 1;
            }
        }
        else
        {
            size_t at = hash & (m_slots.size() - 1);
            while (m_slots[at])
                at = (at + 1) & (m_slots.size() - 1);
            m_slots[at] = index + 1;
        }
    }
    catch (const std::bad_alloc&)
    {
        Fail();
        return false;
    }
    const int width = WidthFor(m_keys.size());
    return width == m_width || Widen(width);
}

// The key count outgrew the index width: every record written so far gets
// its index in the new width.
bool CFileOut::Widen(int width)
{
    const size_t head = m_typed ? 1 : 0;
    try
    {
        const size_t grow = m_recordCount * size_t(width - m_width);
        if (m_bodyLen + grow > kMaxRecordAt)
        {
            Fail();
            return false;
        }
        m_scratch.resize(std::max(m_body.size(), m_bodyLen + grow));
        unsigned char* out = m_scratch.data();
        const unsigned char* body = m_body.data();
        const size_t first = m_recordCount ? m_records[0] : m_bodyLen;
        memcpy(out, body, first);
        size_t to = first;
        for (size_t i = 0; i < m_recordCount; ++i)
        {
            const size_t begin = m_records[i];
            const size_t end = i + 1 < m_recordCount ? m_records[i + 1] : m_bodyLen;
            const unsigned char* rec = body + begin;
            uint32_t index = 0;
            for (int k = m_width - 1; k >= 0; --k)
                index = index << 8 | rec[head + k];
            m_records[i] = uint32_t(to);
            if (head)
                out[to] = rec[0];
            PutIndex(out + to + head, index, width);
            const size_t rest = end - begin - head - size_t(m_width);
            memcpy(out + to + head + width, rec + head + m_width, rest);
            to += head + size_t(width) + rest;
        }
        m_body.swap(m_scratch);
        m_bodyLen = to;
        m_width = width;
    }
    catch (const std::bad_alloc&)
    {
        Fail();
        return false;
    }
    return true;
}

// The common case inline: the key that followed the previous one last time
// comes again, and its record and `after` more bytes fit the room there is.
// Returns where the value goes, or null with nothing written. A key is only
// remembered in binary mode while the file is open.
inline unsigned char* CFileOut::QuickKey(const wxString& key, size_t after)
{
    const uint32_t last = m_lastKey;
    if (last == kNoKey)
        return nullptr;
    const uint32_t guess = m_keys[last].next;
    if (guess == kNoKey)
        return nullptr;
    const Key& next = m_keys[guess];
    const size_t length = key.length();
    const size_t at = m_bodyLen;
    if (next.length != length || m_recordCount == m_records.size() || at > kMaxRecordAt ||
        m_body.size() - at < 5 + after || !zemSameKeyChars(m_keyChars.data() + next.start, key.wx_str(), length))
        return nullptr;
    m_records[m_recordCount++] = uint32_t(at);
    unsigned char* p = m_body.data() + at;
    if (m_typed)
        *p++ = ZEM_TAG_KEY;
    m_lastKey = guess;
    return PutIndex(p, guess, m_width);
}

inline bool CFileOut::PutKey(const wxString& key)
{
    if (unsigned char* p = QuickKey(key, 0))
    {
        m_bodyLen = size_t(p - m_body.data());
        return true;
    }
    return PutAnyKey(key);
}

// A key and a number in one step for the common case of QuickKey; every
// other case takes the two steps, out of line.
template <typename T> inline bool CFileOut::PutKeyNumber(const wxString& key, unsigned char tag, T value)
{
    unsigned char* p = QuickKey(key, 1 + sizeof(T));
    if (!p)
        return PutKeyNumberSlow(key, tag, value);
    if (m_typed)
        *p++ = tag;
    // Little-endian host: the payload is the value's own bytes.
    memcpy(p, &value, sizeof(T));
    m_bodyLen = size_t(p - m_body.data()) + sizeof(T);
    return true;
}

// Every other case of a key and its number: both steps.
template <typename T> ZEM_OUT_OF_LINE bool CFileOut::PutKeyNumberSlow(const wxString& key, unsigned char tag, T value)
{
    if (!PutAnyKey(key))
        return false;
    if constexpr (std::is_same_v<T, double>)
        return PutDouble(value);
    else if constexpr (std::is_same_v<T, float>)
        return PutFloat(value);
    else
        return PutInteger(tag, value);
}

bool CFileOut::PutAnyKey(const wxString& key)
{
    if (!m_open)
        return false;
    if (m_mode == 0)
    {
        if (IsLayoutKey(key))
        {
            const char c = (char)key[0].GetValue();
            return Put(&c, 1);
        }
        // Keys are the owners' ASCII names: written with their blank at once.
        char ascii[64];
        const size_t n = key.length();
        bool plain = n < sizeof(ascii);
        for (size_t i = 0; plain && i < n; ++i)
        {
            const wxUniChar c = key[i];
            plain = c.GetValue() < 0x80;
            ascii[i] = plain ? char(c.GetValue()) : 0;
        }
        if (plain)
        {
            ascii[n] = ' ';
            return Put(ascii, n + 1);
        }
        return PutText(zemToCp1252(key)) && Put(" ", 1);
    }
    if (m_mode != 1)
        return false;
    if (IsLayoutKey(key))
        return true;
    const wchar_t* text = key.wx_str();
    const size_t length = key.length();
    // Owners write the same sequences of keys again and again: the key that
    // followed this one last time is tried first.
    uint32_t index = kNoKey;
    if (m_lastKey != kNoKey)
    {
        const uint32_t guess = m_keys[m_lastKey].next;
        if (guess != kNoKey && m_keys[guess].length == length &&
            zemSameKeyChars(m_keyChars.data() + m_keys[guess].start, text, length))
            index = guess;
    }
    if (index == kNoKey)
    {
        const uint32_t hash = HashKey(text, length);
        index = FindKey(text, length, hash);
        if (index == kNoKey && !AddKey(text, length, hash, index))
            return false;
        if (m_lastKey != kNoKey)
            m_keys[m_lastKey].next = index;
    }
    m_lastKey = index;
    // The offsets of a binary file are 32-bit: a larger body cannot be saved.
    if (m_bodyLen > kMaxRecordAt)
    {
        Fail();
        return false;
    }
    if (m_recordCount == m_records.size())
    {
        // Grown ahead in large steps, so the quick path only checks a count.
        try
        {
            m_records.resize(std::max<size_t>(4096, m_records.size() * 2));
        }
        catch (const std::bad_alloc&)
        {
            Fail();
            return false;
        }
    }
    m_records[m_recordCount++] = uint32_t(m_bodyLen);
    unsigned char* p = Room(5);
    if (!p)
        return false;
    if (m_typed)
        *p++ = ZEM_TAG_KEY;
    PutIndex(p, index, m_width);
    m_bodyLen += size_t(m_width) + (m_typed ? 1 : 0);
    return true;
}

bool CFileOut::WriteString(const wxString& text)
{
    return PutString(text);
}

bool CFileOut::PutString(const wxString& text)
{
    if (!m_open)
        return false;
    if (m_mode == 0)
        return Put("\t\"", 2) && PutText(EscapeText(text)) && Put("\"\t", 2);
    if (m_mode != 1)
        return false;
    const size_t n = text.length();
    if (n > 0xFFFF)
    {
        // The u16 count cannot hold it; a cut text would be silent data loss.
        Fail();
        return false;
    }
    unsigned char* p = Room(3 + 4 * n); // at most two units a character
    if (!p)
        return false;
    if (m_typed)
        *p++ = ZEM_TAG_STRING;
    unsigned char* const count = p;
    p += 2;
    const wchar_t* chars = text.wx_str();
    size_t i = 0;
#if defined(__SSE2__)
    static_assert(sizeof(wchar_t) == 4, "characters are 32-bit");
    // Eight characters a step while all lie below the surrogates: moved
    // into the signed range, packed to 16 bits, moved back.
    const __m128i flip = _mm_set1_epi32(int(0x80000000u)), below = _mm_set1_epi32(int(0x8000D800u));
    const __m128i half = _mm_set1_epi32(0x8000), back = _mm_set1_epi16(int16_t(0x8000));
    for (; i + 8 <= n; i += 8, p += 16)
    {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + i + 4));
        const __m128i ok = _mm_and_si128(_mm_cmplt_epi32(_mm_xor_si128(a, flip), below),
                                         _mm_cmplt_epi32(_mm_xor_si128(b, flip), below));
        if (_mm_movemask_epi8(ok) != 0xFFFF)
            break;
        const __m128i units = _mm_packs_epi32(_mm_sub_epi32(a, half), _mm_sub_epi32(b, half));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_xor_si128(units, back));
    }
#endif
    for (; i < n && uint32_t(chars[i]) < 0xD800; ++i)
    {
        *p++ = (unsigned char)chars[i];
        *p++ = (unsigned char)(uint32_t(chars[i]) >> 8);
    }
    if (i < n)
    {
        // Surrogate pairs and what UTF-16 cannot hold: the codec decides.
        try
        {
            m_scratch.clear();
            zemAppendUtf16LE(m_scratch, text);
        }
        catch (const std::bad_alloc&)
        {
            Fail();
            return false;
        }
        memcpy(count + 2, m_scratch.data(), m_scratch.size());
        p = count + 2 + m_scratch.size();
    }
    const size_t units = size_t(p - count - 2) / 2;
    if (units > 0xFFFF)
    {
        Fail();
        return false;
    }
    count[0] = (unsigned char)(units & 0xFF);
    count[1] = (unsigned char)(units >> 8);
    m_bodyLen = size_t(p - m_body.data());
    return true;
}

bool CFileOut::WriteBuffer(const unsigned char* bytes, uint32_t length)
{
    return PutBuffer(bytes, length);
}

bool CFileOut::PutBuffer(const unsigned char* bytes, uint32_t length)
{
    if (!m_open)
        return false;
    if (m_mode == 0)
    {
        // One token per byte, gathered and written at once.
        char tokens[256 * 8];
        size_t used = 0;
        for (uint32_t i = 0; i < length; ++i)
        {
            if (used + 8 > sizeof(tokens))
            {
                if (!Put(tokens, used))
                    return false;
                used = 0;
            }
            tokens[used++] = '\t';
            tokens[used++] = '"';
            used = size_t(std::to_chars(tokens + used, tokens + sizeof(tokens), bytes[i]).ptr - tokens);
            tokens[used++] = '"';
            tokens[used++] = '\t';
        }
        return Put(tokens, used);
    }
    if (m_mode != 1)
        return false;
    unsigned char* p = Room(size_t(length) + 5);
    if (!p)
        return false;
    unsigned char* const start = p;
    if (m_typed)
    {
        const unsigned char tag = BufferTag(length);
        *p++ = tag;
        if (tag == ZEM_TAG_BUFFER16)
        {
            *p++ = (unsigned char)length;
            *p++ = (unsigned char)(length >> 8);
        }
        else if (tag == ZEM_TAG_BUFFER32)
        {
            memcpy(p, &length, 4);
            p += 4;
        }
    }
    if (length)
        memcpy(p, bytes, length);
    m_bodyLen += size_t(p - start) + length;
    return true;
}

// The binary forms need no room for the text form: a value written there
// costs about as much as making that room.
bool CFileOut::PutDouble(double value)
{
    if (m_mode != 0)
        return PutNumber(ZEM_TAG_FIXED8, &value, 8, "", 0);
    char text[400];
    return PutNumber(ZEM_TAG_FIXED8, &value, 8, text, FixedText(value, text, sizeof(text)));
}

bool CFileOut::PutFloat(float value)
{
    if (m_mode != 0)
        return PutNumber(ZEM_TAG_FIXED4, &value, 4, "", 0);
    char text[400];
    return PutNumber(ZEM_TAG_FIXED4, &value, 4, text, FixedText((double)value, text, sizeof(text)));
}

bool CFileOut::PutBool(bool value)
{
    if (!m_open)
        return false;
    if (m_mode == 0)
        return value ? Put("\tTRUE\t", 6) : Put("\tFALSE\t", 7);
    const unsigned char byte = value ? 1 : 0;
    return PutNumber(ZEM_TAG_FIXED1, &byte, 1, "", 0);
}

bool CFileOut::WriteDouble(double value)
{
    return PutDouble(value);
}
bool CFileOut::WriteFloat(float value)
{
    return PutFloat(value);
}
bool CFileOut::WriteUInt64(uint64_t value)
{
    return PutInteger(ZEM_TAG_FIXED8, value);
}
bool CFileOut::WriteUInt32(uint32_t value)
{
    return PutInteger(ZEM_TAG_FIXED4, value);
}
bool CFileOut::WriteUInt16(uint16_t value)
{
    return PutInteger(ZEM_TAG_FIXED2, value);
}
bool CFileOut::WriteUInt8(uint8_t value)
{
    return PutInteger(ZEM_TAG_FIXED1, value);
}
bool CFileOut::WriteInt64(int64_t value)
{
    return PutInteger(ZEM_TAG_FIXED8, value);
}
bool CFileOut::WriteInt32(int32_t value)
{
    return PutInteger(ZEM_TAG_FIXED4, value);
}
bool CFileOut::WriteInt16(int16_t value)
{
    return PutInteger(ZEM_TAG_FIXED2, value);
}
bool CFileOut::WriteInt8(int8_t value)
{
    return PutInteger(ZEM_TAG_FIXED1, value);
}
bool CFileOut::WriteBool(bool value)
{
    return PutBool(value);
}

bool CFileOut::WriteKeyBuffer(const wxString& key, const unsigned char* bytes, uint32_t length)
{
    // A short buffer of the quick path is written here, without another
    // look at the mode and the room.
    if (length <= 64)
        if (unsigned char* p = QuickKey(key, 3 + size_t(length)))
        {
            if (m_typed)
            {
                const unsigned char tag = BufferTag(length);
                *p++ = tag;
                if (tag == ZEM_TAG_BUFFER16)
                {
                    *p++ = (unsigned char)length;
                    *p++ = (unsigned char)(length >> 8);
                }
            }
            if (length)
                memcpy(p, bytes, length);
            m_bodyLen = size_t(p - m_body.data()) + length;
            return true;
        }
    return PutKey(key) && PutBuffer(bytes, length);
}
bool CFileOut::WriteKeyDouble(const wxString& key, double value)
{
    return PutKeyNumber(key, ZEM_TAG_FIXED8, value);
}
bool CFileOut::WriteKeyFloat(const wxString& key, float value)
{
    return PutKeyNumber(key, ZEM_TAG_FIXED4, value);
}
bool CFileOut::WriteKeyInt64(const wxString& key, int64_t value)
{
    return PutKeyNumber(key, ZEM_TAG_FIXED8, value);
}
bool CFileOut::WriteKeyInt32(const wxString& key, int32_t value)
{
    return PutKeyNumber(key, ZEM_TAG_FIXED4, value);
}
bool CFileOut::WriteKeyInt16(const wxString& key, int16_t value)
{
    return PutKeyNumber(key, ZEM_TAG_FIXED2, value);
}
bool CFileOut::WriteKeyInt8(const wxString& key, int8_t value)
{
    return PutKeyNumber(key, ZEM_TAG_FIXED1, value);
}
bool CFileOut::WriteKeyUInt64(const wxString& key, uint64_t value)
{
    return PutKeyNumber(key, ZEM_TAG_FIXED8, value);
}
bool CFileOut::WriteKeyUInt32(const wxString& key, uint32_t value)
{
    return PutKeyNumber(key, ZEM_TAG_FIXED4, value);
}
bool CFileOut::WriteKeyUInt16(const wxString& key, uint16_t value)
{
    return PutKeyNumber(key, ZEM_TAG_FIXED2, value);
}
bool CFileOut::WriteKeyUInt8(const wxString& key, uint8_t value)
{
    return PutKeyNumber(key, ZEM_TAG_FIXED1, value);
}
bool CFileOut::WriteKeyBool(const wxString& key, bool value)
{
    // Stored as one byte, 1 or 0.
    if (m_mode == 1)
        return PutKeyNumber(key, ZEM_TAG_FIXED1, uint8_t(value ? 1 : 0));
    return PutKey(key) && PutBool(value);
}
bool CFileOut::WriteKeyString(const wxString& key, const wxString& text)
{
    return PutKey(key) && PutString(text);
}

// Completes the binary form in the body: the records are already in place
// behind the header room, in the final index width.
bool CFileOut::Assemble()
{
    // Bytes written before the first key are not part of a file with keys.
    if (m_recordCount && m_records[0] > ZEM_BINARY_HEADER_END)
    {
        const size_t gap = m_records[0] - ZEM_BINARY_HEADER_END;
        memmove(m_body.data() + ZEM_BINARY_HEADER_END, m_body.data() + m_records[0], m_bodyLen - m_records[0]);
        m_bodyLen -= gap;
        for (size_t i = 0; i < m_recordCount; ++i)
            m_records[i] -= uint32_t(gap);
    }
    std::vector<unsigned char>& table = m_scratch;
    table.clear();
    for (const Key& key : m_keys)
    {
        const size_t countAt = table.size();
        PutLE(table, 0, 4);
        zemAppendUtf16LE(table, wxString(m_keyChars.data() + key.start, key.length));
        PatchLE32(table, countAt, uint32_t((table.size() - countAt - 4) / 2));
    }
    const size_t keyTable = m_bodyLen;
    unsigned char* p = Room(table.size() + 4);
    if (!p)
        return false;
    if (!table.empty())
        memcpy(p, table.data(), table.size());
    m_bodyLen += table.size();
    const size_t crcAt = m_bodyLen;
    if (crcAt > 0xFFFFFFFBu)
        return false;
    // Little-endian host: numbers are stored as their own bytes.
    unsigned char* head = m_body.data();
    const auto put32 = [head](size_t at, uint32_t value) { memcpy(head + at, &value, 4); };
    memcpy(head, ZEM_BINARY_MAGIC, 9);
    put32(9, 17);
    put32(13, (uint32_t)keyTable);
    put32(17, (uint32_t)m_keys.size());
    head[21] = (unsigned char)(WidthFor(m_keys.size()) | (m_typed ? 0x80 : 0));
    put32(22, (uint32_t)crcAt);
    const uint32_t crc = zemBufferCrc32(head, (uint32_t)crcAt);
    put32(crcAt, crc);
    m_bodyLen += 4;
    return true;
}

// The packed form, built in place in m_words: magic, L and N fill the first
// nine words, the enciphered data follows.
bool CFileOut::Pack(size_t& packedLen)
{
    constexpr size_t headWords = ZEM_PACKED_HEADER_END / 4;
    static_assert(ZEM_PACKED_HEADER_END % 4 == 0, "the data starts on a word");
    const size_t plainLen = m_bodyLen;
    if (plainLen > 0xFFFFFFFFu)
        return false;
    // One deflate state serves every file of this writer: setting it up
    // anew costs as much as a small file's compression. The stream is the
    // one compress2 makes at the default level; zlib's header and adler32
    // trailer are added here, the checksum by the faster sum.
    if (!m_deflate)
    {
        m_deflate = new (std::nothrow) ZStream();
        if (!m_deflate)
            return false;
        if (deflateInit2(&m_deflate->z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        {
            delete m_deflate;
            m_deflate = nullptr;
            return false;
        }
    }
    else if (deflateReset(&m_deflate->z) != Z_OK)
        return false;
    const uLong bound = compressBound(plainLen);
    const size_t need = headWords + bound / 4 + 1;
    if (m_words.size() < need)
        m_words.resize(need); // kept for the next file, like the body
    unsigned char* data = reinterpret_cast<unsigned char*>(m_words.data() + headWords);
    // The header of a 32 KiB window at the default level.
    data[0] = 0x78;
    data[1] = 0x9C;
    // As compress2 feeds it: at most what a uInt holds at a time, the room
    // that compress2's stream leaves for its own header and trailer.
    z_stream& z = m_deflate->z;
    const uLong most = uInt(-1);
    uLong outLeft = bound - 6, inLeft = plainLen;
    z.next_out = data + 2;
    z.avail_out = 0;
    z.next_in = const_cast<unsigned char*>(m_body.data());
    z.avail_in = 0;
    int rc;
    do
    {
        if (z.avail_out == 0)
        {
            z.avail_out = outLeft > most ? uInt(most) : uInt(outLeft);
            outLeft -= z.avail_out;
        }
        if (z.avail_in == 0)
        {
            z.avail_in = inLeft > most ? uInt(most) : uInt(inLeft);
            inLeft -= z.avail_in;
        }
        rc = deflate(&z, inLeft ? Z_NO_FLUSH : Z_FINISH);
    } while (rc == Z_OK);
    if (rc != Z_STREAM_END || z.total_out > 0xFFFFFFF0u - 6)
        return false;
    const uLong length = z.total_out + 6;
    const uint32_t adler = zemAdler32(1, m_body.data(), plainLen);
    unsigned char* trailer = data + length - 4;
    trailer[0] = (unsigned char)(adler >> 24);
    trailer[1] = (unsigned char)(adler >> 16);
    trailer[2] = (unsigned char)(adler >> 8);
    trailer[3] = (unsigned char)adler;
    const size_t padded = (length + 3) & ~size_t(3);
    memset(data + length, 0, padded - length);
    // Little-endian host: the words are the bytes as they stand.
    uint32_t key[4];
    zemGetPackKey(key);
    zemXXTEA(m_words.data() + headWords, (int)(padded / 4), key);
    unsigned char* head = reinterpret_cast<unsigned char*>(m_words.data());
    const uint32_t lengths[2] = {(uint32_t)length, (uint32_t)plainLen};
    memcpy(head, ZEM_PACKED_MAGIC, 28);
    memcpy(head + 28, lengths, 8);
    packedLen = ZEM_PACKED_HEADER_END + padded;
    return true;
}

bool CFileOut::Close(bool discard)
{
    if (!m_open)
    {
        const bool ok = !m_failed;
        m_failed = false;
        return ok;
    }
    if (discard)
    {
        Abandon();
        return true;
    }
    if (m_mode == 0)
    {
        if (!PutKey("EOF"))
            return Close(false);
        if (!WriteOut(m_stream, m_body.data(), m_bodyLen))
        {
            Fail();
            return Close(false);
        }
        m_bodyLen = 0;
        const bool ok = zemCommitSaveFile(m_stream, m_textTempPath, m_path, ownerOnly);
        m_stream = nullptr;
        m_textTempPath.clear();
        Abandon();
        return ok;
    }

    bool ok;
    size_t packedLen = 0;
    try
    {
        ok = Assemble();
        if (ok && packed)
            ok = Pack(packedLen);
    }
    catch (const std::bad_alloc&)
    {
        ok = false;
    }
    if (ok)
    {
        if (packed)
            ok = zemSaveBytes(m_path, m_words.data(), packedLen, ownerOnly);
        else
            ok = zemSaveBytes(m_path, m_body.data(), m_bodyLen, ownerOnly);
    }
    Abandon();
    m_failed = false;
    return ok;
}
