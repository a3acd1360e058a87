/*
 * Writes keys and values to a save file in one of two forms, chosen by the mode given to Open.
 * Mode 0 gathers readable text in m_body and sends it in blocks to a temporary file, which Close
 * commits under the real path. Mode 1 keeps the body in memory, with the offset of each key record
 * in m_records, and Close assembles header, body, key table and CRC, packs them if asked and saves
 * the result. The writing methods end in Put, which refuses bytes unless a file is open. A failed
 * stream write drops the file at once and sets m_failed, so the next Close returns false.
 */
#include "common/zemFileOut.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>
#include <unistd.h>

#include <zlib.h>

#include "common/zemFileCrc.h"
#include "common/zemSaveFile.h"
#include "common/zemTextCodec.h"

namespace
{
void PutLE(std::vector<unsigned char>& out, uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        out.push_back((unsigned char)(value >> (8 * i)));
}

// Overwrites four bytes that must already exist; used for fields whose value is known only after
// later bytes are written.
void PatchLE32(std::vector<unsigned char>& out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = (unsigned char)(value >> (8 * i));
}

uint32_t GetLE32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The text form's string body: backslash, line feed, carriage return, TAB
// and double quote escaped, then Windows-1252.
std::string EscapeText(const wxString& text)
{
    // Conversion comes before the scan, so the escapes are decided on the single-byte result and
    // not on the wide characters.
    std::string bytes = zemToCp1252(text);
    size_t specials = 0;
    for (char c : bytes)
        specials += c == '\\' || c == '\n' || c == '\r' || c == '\t' || c == '"';
    if (!specials)
        return bytes;
    std::string escaped;
    // Each special gains exactly one byte, so this reserve is exact: a"b grows from 3 bytes to 4.
    escaped.reserve(bytes.size() + specials);
    for (char c : bytes)
    {
        switch (c)
        {
        case '\\': escaped += "\\\\"; break;
        case '\n': escaped += "\\n"; break;
        case '\r': escaped += "\\r"; break;
        case '\t': escaped += "\\t"; break;
        case '"': escaped += "\\\""; break;
        default: escaped.push_back(c); break;
        }
    }
    return escaped;
}

// "%.20f" in the C locale, whatever the process locale is.
size_t FixedText(double value, char* buf, size_t size)
{
    // No terminator is written, so callers must use the returned length. 0.1 comes out as
    // 0.10000000000000000555.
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

// Hands the gathered text to the stream and empties the buffer.
bool WriteOut(FILE* stream, std::vector<unsigned char>& buffer)
{
    if (buffer.empty())
        return true;
    // A short write counts as failure and leaves the buffer as it was; the callers then drop the
    // whole file, so no part is written twice.
    if (!stream || fwrite_unlocked(buffer.data(), 1, buffer.size(), stream) != buffer.size())
        return false;
    buffer.clear();
    return true;
}

std::wstring_view View(const wxString& text)
{
    // The view borrows the string's memory and is valid only while that wxString lives unchanged.
    return std::wstring_view(text.wx_str(), text.length());
}
} // namespace

zemFileOut* CFileOut::Create()
{
    // Gives null when memory runs out instead of throwing. The object is heap-allocated because
    // Release deletes it.
    return new (std::nothrow) CFileOut();
}

CFileOut::~CFileOut()
{
    // Destruction finishes and saves a file that is still open; an owner who wants it dropped must
    // call Close(true) first.
    Close(false);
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
    // Text still gathered in m_body has not reached this stream yet, so its position can lag
    // behind what was written. The binary form opens no stream.
    return m_stream;
}

void CFileOut::SetTyped(bool typed)
{
    // Must not change between the first key and Close in the binary form: Assemble applies one
    // record head size, 5 or 4 bytes, to all records. Open does not reset it, so the setting
    // carries over to the next file.
    m_typed = typed;
}

bool CFileOut::Open(wxString path, int mode)
{
    // Saves a file that is still open, which needs the old mode and path, so it has to run before
    // they are replaced. Its result is dropped, and a remembered failure is cleared with it.
    Close(false);
    m_mode = mode;
    m_path = path;
    // The index goes before the keys because its views point into the strings held by m_keys.
    m_keyIndex.clear();
    m_keys.clear();
    m_records.clear();
    m_body.clear();
    m_failed = false;
    if (mode == 0)
    {
        m_stream = zemOpenSaveFile(path, &m_textTempPath);
        if (!m_stream)
            return false;
        // Has to be set before the magic line is written, since Put refuses bytes while m_open is
        // false.
        m_open = true;
        if (!PutText(std::string(ZEM_TEXT_MAGIC) + "\n"))
        {
            Abandon();
            return false;
        }
        return true;
    }
    // A mode other than 0 or 1 leaves the object closed. Binary output touches no file until
    // Close.
    m_open = mode == 1;
    return m_open;
}

void CFileOut::Abandon()
{
    // Also runs after a successful Close, which clears the stream and temporary path first so that
    // nothing is closed or deleted here.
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
    m_keyIndex.clear();
    m_keys.clear();
    m_records.clear();
    // The buffers keep their memory for the next file: fresh pages cost more
    // than the copying that fills them.
    m_body.clear();
}

// A half-written file must not replace a good one: drop everything and let
// the owner's Close report the failure.
void CFileOut::Fail()
{
    Abandon();
    // Set after Abandon has closed the object; the next Close takes its not-open branch, returns
    // false and clears the flag.
    m_failed = true;
}

bool CFileOut::Put(const void* bytes, size_t n)
{
    if (!m_open || (m_mode != 0 && m_mode != 1))
        return false;
    if (!n)
        return true;
    try
    {
        const unsigned char* p = static_cast<const unsigned char*>(bytes);
        m_body.insert(m_body.end(), p, p + n);
    }
    catch (const std::bad_alloc&)
    {
        Fail();
        return false;
    }
    // Binary bodies stay in memory until Close; text tokens are a few bytes
    // each and go to the stream in large writes.
    if (m_mode == 0 && m_body.size() >= kTextFlushBytes && !WriteOut(m_stream, m_body))
    {
        Fail();
        return false;
    }
    return true;
}

bool CFileOut::PutText(const std::string& text)
{
    return Put(text.data(), text.size());
}

bool CFileOut::PutTag(unsigned char tag)
{
    // An untyped file has no tags, so leaving one out counts as success.
    return !m_typed || Put(&tag, 1);
}

bool CFileOut::PutNumber(unsigned char tag, const void* bytes, size_t n, const char* text, size_t textLength)
{
    if (!m_open)
        return false;
    if (m_mode == 0)
    {
        // The longest number is a double with sign, 309 digits, point and 20 decimals: 331
        // characters, or 335 with tabs and quotes.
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
    // Little-endian host: the payload is the value's own bytes.
    unsigned char value[9] = {tag};
    memcpy(value + 1, bytes, n);
    return m_typed ? Put(value, n + 1) : Put(value + 1, n);
}

template <typename T> bool CFileOut::PutInteger(unsigned char tag, T value)
{
    // The longest 64-bit values take 20 characters. The 8-bit types are formatted as numbers too,
    // so an int8_t of -5 gives "-5". Binary mode skips the formatting, as PutNumber ignores the
    // text there.
    char digits[24];
    size_t length = 0;
    if (m_mode == 0)
        length = size_t(std::to_chars(digits, digits + sizeof(digits), value).ptr - digits);
    return PutNumber(tag, &value, sizeof(T), digits, length);
}

bool CFileOut::WriteKey(wxString key)
{
    return PutKey(key);
}

bool CFileOut::PutKey(const wxString& key)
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
        // Up to 63 characters fit with the blank in the last place; longer or non-ASCII keys take
        // the converting path below.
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
    // Skipped without a record or a key table entry, so owners can issue the same calls for both
    // forms.
    if (IsLayoutKey(key))
        return true;
    uint32_t index;
    auto found = m_keyIndex.find(View(key));
    if (found != m_keyIndex.end())
        index = found->second;
    else
    {
        try
        {
            index = (uint32_t)m_keys.size();
            m_keys.push_back(key);
            // The view must be taken from the stored key, not from the argument, which may be gone
            // when the next lookup compares against it.
            m_keyIndex.emplace(View(m_keys.back()), index);
        }
        catch (const std::bad_alloc&)
        {
            Fail();
            return false;
        }
    }
    // Taken before the record's bytes are added, so it marks where the record starts. Values
    // written next belong to this record until the following key.
    m_records.push_back(m_body.size());
    // The index takes four bytes here because its final width depends on the number of keys, known
    // only at Close. Key 299 is kept as 2B 01 00 00 and narrowed by Assemble.
    const unsigned char record[5] = {1, (unsigned char)index, (unsigned char)(index >> 8),
                                     (unsigned char)(index >> 16), (unsigned char)(index >> 24)};
    return m_typed ? Put(record, 5) : Put(record + 1, 4);
}

bool CFileOut::WriteString(wxString text)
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
    // Reserves the count, which is filled in once the text is converted. Unlike a buffer's length,
    // it is written in untyped files too.
    if (!PutTag(2) || !Put("\0\0", 2))
        return false;
    // An offset rather than a pointer, because appending the text may move the vector's memory. It
    // stays valid since binary bodies are not flushed before Close.
    const size_t countAt = m_body.size() - 2;
    try
    {
        zemAppendUtf16LE(m_body, text);
    }
    catch (const std::bad_alloc&)
    {
        Fail();
        return false;
    }
    // Counts 16-bit units and not characters. For "AB" the body grows by 6 bytes from countAt, so
    // (6 - 2) / 2 gives 2.
    const size_t units = (m_body.size() - countAt - 2) / 2;
    if (units > 0xFFFF)
    {
        // The u16 count cannot hold it; a cut text would be silent data loss.
        Fail();
        return false;
    }
    m_body[countAt] = (unsigned char)(units & 0xFF);
    m_body[countAt + 1] = (unsigned char)(units >> 8);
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
            // The longest token, for 255, is 7 bytes with its tabs and quotes, so 8 free bytes are
            // enough for one more.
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
    // The tag tells only the size: a 4-byte buffer gets the same tag as a 32-bit integer or a
    // float. Other lengths carry a count, so 3 bytes start with 07 03 00. An untyped file holds
    // the bare bytes, and its reader has to know the length.
    if (m_typed)
    {
        bool ok;
        if (length == 1)
            ok = PutTag(3);
        else if (length == 2)
            ok = PutTag(4);
        else if (length == 4)
            ok = PutTag(5);
        else if (length == 8)
            ok = PutTag(6);
        else if (length <= 0xFFFF)
        {
            const uint16_t n = (uint16_t)length;
            ok = PutTag(7) && Put(&n, 2);
        }
        else
            ok = PutTag(8) && Put(&length, 4);
        if (!ok)
            return false;
    }
    return Put(bytes, length);
}

bool CFileOut::WriteDouble(double value)
{
    char text[400];
    // Shares its tag with the 64-bit integers, so a reader must know from the key which of them to
    // expect.
    return PutNumber(6, &value, 8, text, m_mode == 0 ? FixedText(value, text, sizeof(text)) : 0);
}

bool CFileOut::WriteFloat(float value)
{
    char text[400];
    return PutNumber(5, &value, 4, text, m_mode == 0 ? FixedText((double)value, text, sizeof(text)) : 0);
}

bool CFileOut::WriteUInt64(uint64_t value)
{
    return PutInteger(6, value);
}

bool CFileOut::WriteUInt32(uint32_t value)
{
    return PutInteger(5, value);
}

bool CFileOut::WriteUInt16(uint16_t value)
{
    return PutInteger(4, value);
}

bool CFileOut::WriteUInt8(uint8_t value)
{
    return PutInteger(3, value);
}

bool CFileOut::WriteInt64(int64_t value)
{
    return PutInteger(6, value);
}

bool CFileOut::WriteInt32(int32_t value)
{
    return PutInteger(5, value);
}

bool CFileOut::WriteInt16(int16_t value)
{
    return PutInteger(4, value);
}

bool CFileOut::WriteInt8(int8_t value)
{
    return PutInteger(3, value);
}

bool CFileOut::WriteBool(bool value)
{
    if (!m_open)
        return false;
    // The words stand between tabs without the quotes that numbers get. In binary a bool looks
    // like an 8-bit integer.
    if (m_mode == 0)
        return value ? Put("\tTRUE\t", 6) : Put("\tFALSE\t", 7);
    const unsigned char byte = value ? 1 : 0;
    return PutNumber(3, &byte, 1, "", 0);
}

bool CFileOut::WriteKeyBuffer(wxString key, const unsigned char* bytes, uint32_t length)
{
    return PutKey(key) && PutBuffer(bytes, length);
}
// In these pairs the key goes first, because a binary record begins at its key; if that fails, the
// value is not attempted.
bool CFileOut::WriteKeyDouble(wxString key, double value) { return PutKey(key) && WriteDouble(value); }
bool CFileOut::WriteKeyFloat(wxString key, float value) { return PutKey(key) && WriteFloat(value); }
bool CFileOut::WriteKeyInt64(wxString key, int64_t value) { return PutKey(key) && PutInteger(6, value); }
bool CFileOut::WriteKeyInt32(wxString key, int32_t value) { return PutKey(key) && PutInteger(5, value); }
bool CFileOut::WriteKeyInt16(wxString key, int16_t value) { return PutKey(key) && PutInteger(4, value); }
bool CFileOut::WriteKeyInt8(wxString key, int8_t value) { return PutKey(key) && PutInteger(3, value); }
bool CFileOut::WriteKeyUInt64(wxString key, uint64_t value) { return PutKey(key) && PutInteger(6, value); }
bool CFileOut::WriteKeyUInt32(wxString key, uint32_t value) { return PutKey(key) && PutInteger(5, value); }
bool CFileOut::WriteKeyUInt16(wxString key, uint16_t value) { return PutKey(key) && PutInteger(4, value); }
bool CFileOut::WriteKeyUInt8(wxString key, uint8_t value) { return PutKey(key) && PutInteger(3, value); }
bool CFileOut::WriteKeyBool(wxString key, bool value) { return PutKey(key) && WriteBool(value); }
bool CFileOut::WriteKeyString(wxString key, wxString text) { return PutKey(key) && PutString(text); }

// Builds the binary form from the records kept in memory.
bool CFileOut::Assemble(std::vector<unsigned char>& out)
{
    const std::vector<unsigned char>& body = m_body;
    const size_t keyCount = m_keys.size();
    // One width serves every record in the file. With 300 keys it is 2, so index 299 shrinks from
    // four bytes to 2B 01.
    const int width = keyCount <= 255 ? 1 : keyCount <= 65535 ? 2 : 4;
    size_t keyBytes = 0;
    for (const wxString& key : m_keys)
        keyBytes += 4 + 2 * zemUtf16Length(key);
    out.clear();
    out.reserve(body.size() + keyBytes + ZEM_BINARY_HEADER_END + 4);
    out.insert(out.end(), ZEM_BINARY_MAGIC, ZEM_BINARY_MAGIC + 9);
    PutLE(out, 17, 4);
    // Placeholder at offset 13 for the key table's position; the one at offset 22 is for the
    // CRC's. Both are patched below once known.
    PutLE(out, 0, 4);
    PutLE(out, keyCount, 4);
    out.push_back((unsigned char)(width | (m_typed ? 0x80 : 0)));
    PutLE(out, 0, 4);

    if (m_records.empty())
        out.insert(out.end(), body.begin(), body.end());
    const size_t head = m_typed ? 5 : 4;
    for (size_t i = 0; i < m_records.size(); ++i)
    {
        const size_t begin = m_records[i];
        // A record runs to the start of the next one, and the last runs to the end of the body.
        const size_t end = i + 1 < m_records.size() ? m_records[i + 1] : body.size();
        if (end < begin + head || end > body.size())
            return false;
        const unsigned char* rec = body.data() + begin;
        if (m_typed)
            out.push_back(rec[0]);
        // The index is the last four bytes of the head: at offset 1 behind a tag, at offset 0
        // without one.
        PutLE(out, GetLE32(rec + head - 4), width);
        out.insert(out.end(), rec + head, rec + (end - begin));
    }

    const size_t keyTable = out.size();
    for (const wxString& key : m_keys)
    {
        const size_t countAt = out.size();
        PutLE(out, 0, 4);
        zemAppendUtf16LE(out, key);
        PatchLE32(out, countAt, uint32_t((out.size() - countAt - 4) / 2));
    }
    const size_t crcAt = out.size();
    // With the 4 CRC bytes added, the file's size still fits in 32 bits: 0xFFFFFFFB + 4 is
    // 0xFFFFFFFF. The stored offsets fit as well.
    if (crcAt > 0xFFFFFFFBu)
        return false;
    PatchLE32(out, 13, (uint32_t)keyTable);
    PatchLE32(out, 22, (uint32_t)crcAt);
    // Computed last, as it covers the header with both patched offsets; a later change to any byte
    // before it would break the match.
    PutLE(out, zemBufferCrc32(out.data(), (uint32_t)crcAt), 4);
    return true;
}

namespace
{
bool Pack(const std::vector<unsigned char>& plain, std::vector<unsigned char>& out, std::vector<uint32_t>& words)
{
    constexpr size_t head = 28 + 8;
    uLongf length = compressBound(plain.size());
    // The extra 4 bytes leave room for the padding even if the compressed data fills the whole
    // bound.
    out.resize(head + length + 4);
    if (compress2(out.data() + head, &length, plain.data(), plain.size(), Z_DEFAULT_COMPRESSION) != Z_OK ||
        length > 0xFFFFFFF0u)
        return false;
    // The cipher works on 32-bit words, so the length is rounded up: 10 bytes become 12, or three
    // words.
    const size_t padded = (length + 3) & ~size_t(3);
    // The buffer is reused between files, so the padding is zeroed to keep old bytes out of the
    // result.
    std::fill(out.begin() + head + length, out.begin() + head + padded, 0);
    out.resize(head + padded);
    // Little-endian host: the words are the bytes as they stand.
    words.resize(padded / 4);
    memcpy(words.data(), out.data() + head, padded);
    uint32_t key[4];
    zemGetPackKey(key);
    zemXXTEA(words.data(), (int)words.size(), key);
    memcpy(out.data() + head, words.data(), padded);
    memcpy(out.data(), ZEM_PACKED_MAGIC, 28);
    // The length without padding is stored, so a reader can tell the data from the fill after
    // deciphering.
    PatchLE32(out, 28, (uint32_t)length);
    PatchLE32(out, 32, (uint32_t)plain.size());
    return true;
}
} // namespace

bool CFileOut::Close(bool discard)
{
    if (!m_open)
    {
        // Reports a failure once and forgets it: a second Close in a row returns true.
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
        // After a failed write the object is already closed, so this nested call goes no deeper
        // than the branch above and returns false.
        if (!PutKey("EOF"))
            return Close(false);
        if (!WriteOut(m_stream, m_body))
        {
            Fail();
            return Close(false);
        }
        const bool ok = zemCommitSaveFile(m_stream, m_textTempPath, m_path, ownerOnly);
        // The stream and temporary path count as handed over whatever the commit returned; with
        // both cleared, Abandon neither closes nor unlinks them again.
        m_stream = nullptr;
        m_textTempPath.clear();
        Abandon();
        return ok;
    }

    bool ok;
    try
    {
        ok = Assemble(m_binary);
        // The body and keys are no longer needed once m_binary is built. This also closes the
        // object, so a failure from here on is reported only by this call's result.
        Abandon();
        if (ok && packed)
            ok = Pack(m_binary, m_packed, m_words);
    }
    catch (const std::bad_alloc&)
    {
        Abandon();
        ok = false;
    }
    const std::vector<unsigned char>& bytes = packed ? m_packed : m_binary;
    return ok && zemSaveBytes(m_path, bytes.data(), bytes.size(), ownerOnly);
}
