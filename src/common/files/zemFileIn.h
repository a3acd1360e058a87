#pragma once

#include <memory>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "common/plugin/zemExport.h"

// Reader of a typed data file in any of its three forms (text, binary, packed).
// Slot order is part of the plug-in ABI; append only.
class ZEM_INTERFACE zemFileIn
{
public:
    virtual ~zemFileIn() {}                         // 0
    virtual void Release() = 0;                     // 1
    virtual int GetMode() = 0;                      // 2
    virtual bool Open(wxString path, int mode) = 0; // 3
    virtual bool ReadChar(char& c) = 0;             // 4
    virtual bool OpenFile(wxString path) = 0;       // 5
    virtual void Close() = 0;                       // 6
    // Origin 0: from the current position, 1: from the start, 2: from the end.
    virtual void Seek(int origin, long offset) = 0; // 7
    virtual long Tell() = 0;                        // 8
    virtual wxString ReadKey() = 0;                 // 9
    // Candidates end at the first null (at most 50 are looked at). The index
    // of the key read, -1 when it is none of them, -2 when no key was read.
    virtual int ReadKeyChoice(const char* const* candidates) = 0;                               // 10
    virtual bool ReadString(wxString& text) = 0;                                                // 11
    virtual bool ReadBuffer(unsigned char* bytes, uint32_t length) = 0;                         // 12
    virtual bool ReadDouble(double& value) = 0;                                                 // 13
    virtual bool ReadFloat(float& value) = 0;                                                   // 14
    virtual bool ReadUInt64(uint64_t& value) = 0;                                               // 15
    virtual bool ReadUInt32(uint32_t& value) = 0;                                               // 16
    virtual bool ReadUInt16(uint16_t& value) = 0;                                               // 17
    virtual bool ReadUInt8(uint8_t& value) = 0;                                                 // 18
    virtual bool ReadInt64(int64_t& value) = 0;                                                 // 19
    virtual bool ReadInt32(int32_t& value) = 0;                                                 // 20
    virtual bool ReadInt16(int16_t& value) = 0;                                                 // 21
    virtual bool ReadInt8(int8_t& value) = 0;                                                   // 22
    virtual bool ReadBool(bool& value) = 0;                                                     // 23
    virtual bool ReadKeyString(const wxString& key, wxString& text) = 0;                        // 24
    virtual bool ReadKeyBuffer(const wxString& key, unsigned char* bytes, uint32_t length) = 0; // 25
    virtual bool ReadKeyDouble(const wxString& key, double& value) = 0;                         // 26
    virtual bool ReadKeyFloat(const wxString& key, float& value) = 0;                           // 27
    virtual bool ReadKeyUInt64(const wxString& key, uint64_t& value) = 0;                       // 28
    virtual bool ReadKeyUInt32(const wxString& key, uint32_t& value) = 0;                       // 29
    virtual bool ReadKeyUInt16(const wxString& key, uint16_t& value) = 0;                       // 30
    virtual bool ReadKeyUInt8(const wxString& key, uint8_t& value) = 0;                         // 31
    virtual bool ReadKeyInt64(const wxString& key, int64_t& value) = 0;                         // 32
    virtual bool ReadKeyInt32(const wxString& key, int32_t& value) = 0;                         // 33
    virtual bool ReadKeyInt16(const wxString& key, int16_t& value) = 0;                         // 34
    virtual bool ReadKeyInt8(const wxString& key, int8_t& value) = 0;                           // 35
    virtual bool ReadKeyBool(const wxString& key, bool& value) = 0;                             // 36
};

// Largest plain content a packed file may unpack to; a claim above it is
// refused before anything is allocated.
constexpr uint32_t ZEM_MAX_UNPACKED_BYTES = 64u << 20;

// The one implementation, compiled into both deliverables. Files are outside
// input: every count and offset is checked against the bytes that exist, and
// reads of a binary file stop at the end of its records.
class ZEM_INTERFACE CFileIn : public zemFileIn
{
public:
    // The caller owns the result (release through Release()); null without memory.
    static zemFileIn* Create();

    ~CFileIn() override;
    void Release() override;
    int GetMode() override;
    bool Open(wxString path, int mode) override;
    bool ReadChar(char& c) override;
    bool OpenFile(wxString path) override;
    void Close() override;
    void Seek(int origin, long offset) override;
    long Tell() override;
    wxString ReadKey() override;
    int ReadKeyChoice(const char* const* candidates) override;
    bool ReadString(wxString& text) override;
    bool ReadBuffer(unsigned char* bytes, uint32_t length) override;
    bool ReadDouble(double& value) override;
    bool ReadFloat(float& value) override;
    bool ReadUInt64(uint64_t& value) override;
    bool ReadUInt32(uint32_t& value) override;
    bool ReadUInt16(uint16_t& value) override;
    bool ReadUInt8(uint8_t& value) override;
    bool ReadInt64(int64_t& value) override;
    bool ReadInt32(int32_t& value) override;
    bool ReadInt16(int16_t& value) override;
    bool ReadInt8(int8_t& value) override;
    bool ReadBool(bool& value) override;
    bool ReadKeyString(const wxString& key, wxString& text) override;
    bool ReadKeyBuffer(const wxString& key, unsigned char* bytes, uint32_t length) override;
    bool ReadKeyDouble(const wxString& key, double& value) override;
    bool ReadKeyFloat(const wxString& key, float& value) override;
    bool ReadKeyUInt64(const wxString& key, uint64_t& value) override;
    bool ReadKeyUInt32(const wxString& key, uint32_t& value) override;
    bool ReadKeyUInt16(const wxString& key, uint16_t& value) override;
    bool ReadKeyUInt8(const wxString& key, uint8_t& value) override;
    bool ReadKeyInt64(const wxString& key, int64_t& value) override;
    bool ReadKeyInt32(const wxString& key, int32_t& value) override;
    bool ReadKeyInt16(const wxString& key, int16_t& value) override;
    bool ReadKeyInt8(const wxString& key, int8_t& value) override;
    bool ReadKeyBool(const wxString& key, bool& value) override;

    // Why the last OpenFile failed, for the user; empty after a success.
    const wxString& GetLastError() const { return m_error; }

private:
    CFileIn() = default;
    bool Get(void* bytes, size_t n);
    bool Skip(uint64_t n);
    bool Fill(uint64_t at);
    bool InBuffer(uint64_t n) const { return m_pos >= m_bufStart && m_pos - m_bufStart + n <= m_bufLen; }
    int GetC();
    int SkipBlanks();
    bool ReadValueTag();
    bool ReadTextToken(std::string& bytes);
    bool ReadTextInteger(uint64_t& value);
    template <size_t N> bool ReadFixed(void* value);
    template <size_t N> int ReadKeyFixed(const wxString& key, void* value);
    template <typename T> bool ReadKeyNumber(const wxString& key, T& value, bool (CFileIn::*read)(T&));
    bool ReadKeyBoolSlow(const wxString& key, bool& value);
    bool ReadKeyIndex(uint32_t& index);
    bool ReadTextKey(std::string& textKey);
    bool Recognise(bool insidePacked);
    bool ReadBinaryHeader();
    bool Unpack();
    bool Inflate(uint64_t packedLen, uint64_t padded, uint64_t plainLen);
    bool Fail(const wxString& why);
    bool KeyIs(const wxString& expected);
    bool AnyKeyIs(const wxString& expected);
    bool IsKey(uint32_t index, const wxString& expected) const;
    // Bytes from the current position that lie in the buffer before m_end.
    size_t Ahead() const
    {
        if (m_pos < m_bufStart || m_pos >= m_end || m_pos - m_bufStart >= m_bufLen)
            return 0;
        const size_t inBuffer = m_bufLen - size_t(m_pos - m_bufStart);
        return m_end - m_pos < inBuffer ? size_t(m_end - m_pos) : inBuffer;
    }
    const unsigned char* Here() const { return m_buf.data() + (m_pos - m_bufStart); }
    // A binary key index, stored in the file's index width (1, 2 or 4 bytes).
    uint32_t KeyIndexAt(const unsigned char* key) const;
    // Where the next binary key starts (its tag, when typed) if it and `after`
    // bytes beyond it lie in the buffer; else null.
    const unsigned char* BinaryKeyAhead(size_t after) const;
    size_t KeyCount() const { return m_keyStarts.empty() ? 0 : m_keyStarts.size() - 1; }
    void ClearKeys();

    FILE* m_stream = nullptr; // null when the whole file is in the buffer
    bool m_open = false;
    int m_mode = 0;
    // The key table of a binary file: key i is m_keyChars[m_keyStarts[i]]
    // up to m_keyStarts[i + 1].
    std::vector<wchar_t> m_keyChars;
    std::vector<size_t> m_keyStarts;
    int m_width = 0;
    bool m_typed = false;
    uint64_t m_pos = 0;  // current position
    uint64_t m_end = 0;  // reads stop here (binary: the key table)
    uint64_t m_size = 0; // length of the open file
    // Bytes [m_bufStart, m_bufStart + m_bufLen) of the file; an unpacked
    // file is held here whole.
    std::vector<unsigned char> m_buf;
    uint64_t m_bufStart = 0;
    size_t m_bufLen = 0;
    std::vector<uint32_t> m_cipher; // a packed file's data while it is unpacked
    struct ZStream;
    ZStream* m_inflate = nullptr; // kept from one packed file to the next
    wxString m_error;
};

// Owns a reader; releases it where it was made.
struct zemFileInRelease
{
    void operator()(zemFileIn* file) const
    {
        if (file)
            file->Release();
    }
};
using zemFileInPtr = std::unique_ptr<zemFileIn, zemFileInRelease>;
