#include "common/zemFileOut.h"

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

void PatchLE32(std::vector<unsigned char>& out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = (unsigned char)(value >> (8 * i));
}

uint32_t GetLE32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::string EscapeText(const wxString& text)
{
    wxString escaped;
    escaped.reserve(text.length());
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it)
    {
        const wxUniChar c = *it;
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '\n')
            escaped += "\\n";
        else if (c == '\r')
            escaped += "\\r";
        else if (c == '\t')
            escaped += "\\t";
        else if (c == '"')
            escaped += "\\\"";
        else
            escaped += c;
    }
    return zemToCp1252(escaped);
}

// "%.20f" in the C locale, whatever the process locale is.
std::string FixedText(double value)
{
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::fixed, 20);
    return std::string(buf, res.ptr);
}
} // namespace

zemFileOut* CFileOut::Create()
{
    return new (std::nothrow) CFileOut();
}

CFileOut::~CFileOut()
{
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
    m_keys.Clear();
    m_keyIndex.clear();
    m_records.clear();
    m_pos = 0;
    m_failed = false;
    if (mode == 0)
    {
        m_stream = zemOpenSaveFile(path, &m_textTempPath);
        if (!m_stream)
            return false;
        if (!PutText(std::string(ZEM_TEXT_MAGIC) + "\n"))
        {
            Abandon();
            return false;
        }
        return true;
    }
    if (mode == 1)
        m_stream = zemOpenScratchFile();
    return m_stream != nullptr;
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
    m_keys.Clear();
    m_keyIndex.clear();
    m_records.clear();
}

// A half-written file must not replace a good one: drop everything and let
// the owner's Close report the failure.
void CFileOut::Fail()
{
    Abandon();
    m_failed = true;
}

bool CFileOut::Put(const void* bytes, size_t n)
{
    if (!m_stream || (m_mode != 0 && m_mode != 1))
        return false;
    if (n && fwrite_unlocked(bytes, 1, n, m_stream) != n)
    {
        Fail();
        return false;
    }
    m_pos += n;
    return true;
}

bool CFileOut::PutText(const std::string& text)
{
    return Put(text.data(), text.size());
}

bool CFileOut::PutTag(unsigned char tag)
{
    return !m_typed || Put(&tag, 1);
}

bool CFileOut::PutNumber(unsigned char tag, const void* bytes, size_t n, const char* text)
{
    if (!m_stream)
        return false;
    if (m_mode == 0)
        return PutText(std::string("\t\"") + text + "\"\t");
    if (m_mode != 1)
        return false;
    unsigned char le[8];
    // Little-endian host: the payload is the value's own bytes.
    memcpy(le, bytes, n);
    return PutTag(tag) && Put(le, n);
}

bool CFileOut::WriteKey(wxString key)
{
    if (!m_stream)
        return false;
    if (m_mode == 0)
    {
        if (key == "\n" || key == "\t")
            return PutText(key.ToStdString());
        return PutText(zemToCp1252(key) + " ");
    }
    if (m_mode != 1)
        return false;
    if (key == "\n" || key == "\t")
        return true;
    const std::wstring wide = key.ToStdWstring();
    auto found = m_keyIndex.find(wide);
    uint32_t index;
    if (found == m_keyIndex.end())
    {
        index = (uint32_t)m_keys.size();
        m_keys.Add(key);
        m_keyIndex.emplace(wide, index);
    }
    else
        index = found->second;
    m_records.push_back(m_pos);
    return PutTag(1) && Put(&index, 4);
}

bool CFileOut::WriteString(wxString text)
{
    if (!m_stream)
        return false;
    if (m_mode == 0)
        return PutText("\t\"" + EscapeText(text) + "\"\t");
    if (m_mode != 1)
        return false;
    std::vector<unsigned char> units;
    zemAppendUtf16LE(units, text);
    if (units.size() / 2 > 0xFFFF)
    {
        // The u16 count cannot hold it; a cut text would be silent data loss.
        Fail();
        return false;
    }
    const uint16_t count = (uint16_t)(units.size() / 2);
    return PutTag(2) && Put(&count, 2) && Put(units.data(), units.size());
}

bool CFileOut::WriteBuffer(const unsigned char* bytes, uint32_t length)
{
    if (!m_stream)
        return false;
    if (m_mode == 0)
    {
        for (uint32_t i = 0; i < length; ++i)
            if (!WriteUInt8(bytes[i]))
                return false;
        return true;
    }
    if (m_mode != 1)
        return false;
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
    return PutNumber(6, &value, 8, FixedText(value).c_str());
}

bool CFileOut::WriteFloat(float value)
{
    return PutNumber(5, &value, 4, FixedText((double)value).c_str());
}

bool CFileOut::WriteUInt64(uint64_t value)
{
    return PutNumber(6, &value, 8, std::to_string(value).c_str());
}

bool CFileOut::WriteUInt32(uint32_t value)
{
    return PutNumber(5, &value, 4, std::to_string(value).c_str());
}

bool CFileOut::WriteUInt16(uint16_t value)
{
    return PutNumber(4, &value, 2, std::to_string(value).c_str());
}

bool CFileOut::WriteUInt8(uint8_t value)
{
    return PutNumber(3, &value, 1, std::to_string(value).c_str());
}

bool CFileOut::WriteInt64(int64_t value)
{
    return PutNumber(6, &value, 8, std::to_string(value).c_str());
}

bool CFileOut::WriteInt32(int32_t value)
{
    return PutNumber(5, &value, 4, std::to_string(value).c_str());
}

bool CFileOut::WriteInt16(int16_t value)
{
    return PutNumber(4, &value, 2, std::to_string(value).c_str());
}

bool CFileOut::WriteInt8(int8_t value)
{
    return PutNumber(3, &value, 1, std::to_string(value).c_str());
}

bool CFileOut::WriteBool(bool value)
{
    if (!m_stream)
        return false;
    if (m_mode == 0)
        return PutText(value ? "\tTRUE\t" : "\tFALSE\t");
    const unsigned char byte = value ? 1 : 0;
    return PutNumber(3, &byte, 1, "");
}

bool CFileOut::WriteKeyBuffer(wxString key, const unsigned char* bytes, uint32_t length)
{
    return WriteKey(key) && WriteBuffer(bytes, length);
}
bool CFileOut::WriteKeyDouble(wxString key, double value) { return WriteKey(key) && WriteDouble(value); }
bool CFileOut::WriteKeyFloat(wxString key, float value) { return WriteKey(key) && WriteFloat(value); }
bool CFileOut::WriteKeyInt64(wxString key, int64_t value) { return WriteKey(key) && WriteInt64(value); }
bool CFileOut::WriteKeyInt32(wxString key, int32_t value) { return WriteKey(key) && WriteInt32(value); }
bool CFileOut::WriteKeyInt16(wxString key, int16_t value) { return WriteKey(key) && WriteInt16(value); }
bool CFileOut::WriteKeyInt8(wxString key, int8_t value) { return WriteKey(key) && WriteInt8(value); }
bool CFileOut::WriteKeyUInt64(wxString key, uint64_t value) { return WriteKey(key) && WriteUInt64(value); }
bool CFileOut::WriteKeyUInt32(wxString key, uint32_t value) { return WriteKey(key) && WriteUInt32(value); }
bool CFileOut::WriteKeyUInt16(wxString key, uint16_t value) { return WriteKey(key) && WriteUInt16(value); }
bool CFileOut::WriteKeyUInt8(wxString key, uint8_t value) { return WriteKey(key) && WriteUInt8(value); }
bool CFileOut::WriteKeyBool(wxString key, bool value) { return WriteKey(key) && WriteBool(value); }
bool CFileOut::WriteKeyString(wxString key, wxString text) { return WriteKey(key) && WriteString(text); }

// Builds the binary form from the scratch file's records.
bool CFileOut::Assemble(std::vector<unsigned char>& out)
{
    if (fflush(m_stream) != 0 || fseek(m_stream, 0, SEEK_SET) != 0)
        return false;
    std::vector<unsigned char> scratch(m_pos);
    if (m_pos && fread(scratch.data(), 1, m_pos, m_stream) != m_pos)
        return false;

    const size_t keyCount = m_keys.size();
    const int width = keyCount <= 255 ? 1 : keyCount <= 65535 ? 2 : 4;
    out.clear();
    out.reserve(scratch.size() + 64);
    out.insert(out.end(), ZEM_BINARY_MAGIC, ZEM_BINARY_MAGIC + 9);
    PutLE(out, 17, 4);
    PutLE(out, 0, 4);
    PutLE(out, keyCount, 4);
    out.push_back((unsigned char)(width | (m_typed ? 0x80 : 0)));
    PutLE(out, 0, 4);

    if (m_records.empty())
        out.insert(out.end(), scratch.begin(), scratch.end());
    const size_t head = m_typed ? 5 : 4;
    for (size_t i = 0; i < m_records.size(); ++i)
    {
        const uint64_t begin = m_records[i];
        const uint64_t end = i + 1 < m_records.size() ? m_records[i + 1] : scratch.size();
        if (end < begin + head || end > scratch.size())
            return false;
        const unsigned char* rec = scratch.data() + begin;
        if (m_typed)
            out.push_back(rec[0]);
        PutLE(out, GetLE32(rec + head - 4), width);
        out.insert(out.end(), rec + head, rec + (end - begin));
    }

    const size_t keyTable = out.size();
    for (size_t i = 0; i < keyCount; ++i)
    {
        const size_t countAt = out.size();
        PutLE(out, 0, 4);
        zemAppendUtf16LE(out, m_keys[i]);
        PatchLE32(out, countAt, uint32_t((out.size() - countAt - 4) / 2));
    }
    const size_t crcAt = out.size();
    if (crcAt > 0xFFFFFFFBu)
        return false;
    PatchLE32(out, 13, (uint32_t)keyTable);
    PatchLE32(out, 22, (uint32_t)crcAt);
    PutLE(out, zemBufferCrc32(out.data(), (uint32_t)crcAt), 4);
    return true;
}

namespace
{
bool Pack(const std::vector<unsigned char>& plain, std::vector<unsigned char>& out)
{
    uLongf length = compressBound(plain.size());
    std::vector<unsigned char> data(length + 4);
    if (compress2(data.data(), &length, plain.data(), plain.size(), Z_DEFAULT_COMPRESSION) != Z_OK ||
        length > 0xFFFFFFF0u)
        return false;
    const size_t padded = (length + 3) & ~size_t(3);
    std::fill(data.begin() + length, data.begin() + padded, 0);
    std::vector<uint32_t> words(padded / 4);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = GetLE32(&data[4 * i]);
    uint32_t key[4];
    zemGetPackKey(key);
    zemXXTEA(words.data(), (int)words.size(), key);
    out.clear();
    out.insert(out.end(), ZEM_PACKED_MAGIC, ZEM_PACKED_MAGIC + 28);
    PutLE(out, length, 4);
    PutLE(out, plain.size(), 4);
    for (uint32_t w : words)
        PutLE(out, w, 4);
    return true;
}
} // namespace

bool CFileOut::Close(bool discard)
{
    if (!m_stream)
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
        if (!WriteKey("EOF"))
            return Close(false);
        const bool ok = zemCommitSaveFile(m_stream, m_textTempPath, m_path, ownerOnly);
        m_stream = nullptr;
        m_textTempPath.clear();
        Abandon();
        return ok;
    }

    std::vector<unsigned char> binary, packedForm;
    bool ok = Assemble(binary);
    Abandon(); // the scratch file is unlinked already; closing it frees it
    if (ok && packed)
        ok = Pack(binary, packedForm);
    const std::vector<unsigned char>& bytes = packed ? packedForm : binary;
    return ok && zemSaveBytes(m_path, bytes.data(), bytes.size(), ownerOnly);
}
