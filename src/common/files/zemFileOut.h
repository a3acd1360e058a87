#pragma once

#include <memory>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "common/plugin/zemExport.h"

// Writer of a typed data file: text form (mode 0) or binary form (mode 1),
// the binary form packed on Close when SetPacked asked for it.
// Slot order is part of the plug-in ABI; append only.
class ZEM_INTERFACE zemFileOut
{
public:
    virtual ~zemFileOut() {}                        // 0
    virtual void Release() = 0;                     // 1
    virtual int GetMode() = 0;                      // 2
    virtual bool Open(wxString path, int mode) = 0; // 3
    virtual bool Close(bool discard) = 0;           // 4
    // The stream being written: the text form's file; null when closed and in
    // binary mode, whose records stay in memory until Close.
    virtual FILE* GetFile() = 0;                                                                       // 5
    virtual void SetTyped(bool typed) = 0;                                                             // 6
    virtual bool WriteKey(const wxString& key) = 0;                                                    // 7
    virtual bool WriteString(const wxString& text) = 0;                                                // 8
    virtual bool WriteBuffer(const unsigned char* bytes, uint32_t length) = 0;                         // 9
    virtual bool WriteDouble(double value) = 0;                                                        // 10
    virtual bool WriteFloat(float value) = 0;                                                          // 11
    virtual bool WriteUInt64(uint64_t value) = 0;                                                      // 12
    virtual bool WriteUInt32(uint32_t value) = 0;                                                      // 13
    virtual bool WriteUInt16(uint16_t value) = 0;                                                      // 14
    virtual bool WriteUInt8(uint8_t value) = 0;                                                        // 15
    virtual bool WriteInt64(int64_t value) = 0;                                                        // 16
    virtual bool WriteInt32(int32_t value) = 0;                                                        // 17
    virtual bool WriteInt16(int16_t value) = 0;                                                        // 18
    virtual bool WriteInt8(int8_t value) = 0;                                                          // 19
    virtual bool WriteBool(bool value) = 0;                                                            // 20
    virtual bool WriteKeyBuffer(const wxString& key, const unsigned char* bytes, uint32_t length) = 0; // 21
    virtual bool WriteKeyDouble(const wxString& key, double value) = 0;                                // 22
    virtual bool WriteKeyFloat(const wxString& key, float value) = 0;                                  // 23
    virtual bool WriteKeyInt64(const wxString& key, int64_t value) = 0;                                // 24
    virtual bool WriteKeyInt32(const wxString& key, int32_t value) = 0;                                // 25
    virtual bool WriteKeyInt16(const wxString& key, int16_t value) = 0;                                // 26
    virtual bool WriteKeyInt8(const wxString& key, int8_t value) = 0;                                  // 27
    virtual bool WriteKeyUInt64(const wxString& key, uint64_t value) = 0;                              // 28
    virtual bool WriteKeyUInt32(const wxString& key, uint32_t value) = 0;                              // 29
    virtual bool WriteKeyUInt16(const wxString& key, uint16_t value) = 0;                              // 30
    virtual bool WriteKeyUInt8(const wxString& key, uint8_t value) = 0;                                // 31
    virtual bool WriteKeyBool(const wxString& key, bool value) = 0;                                    // 32
    virtual bool WriteKeyString(const wxString& key, const wxString& text) = 0;                        // 33
    // Set before Close: a binary file is then packed; no effect on the text form.
    virtual void SetPacked(bool packed) = 0; // 34
};

// The one implementation, compiled into both deliverables. Create with
// CFileOut::Create, release through Release() in the module that created it.
// The destination is written to a sibling file and renamed into place on
// Close, so a failed or discarded save leaves an older file untouched.
class ZEM_INTERFACE CFileOut : public zemFileOut
{
public:
    // The caller owns the result (release through Release()); null without memory.
    static zemFileOut* Create();

    // Set before Close to have a binary file packed.
    bool packed = false;
    // Set before Close to keep the saved file readable by its owner only.
    bool ownerOnly = false;

    ~CFileOut() override;
    void Release() override;
    int GetMode() override;
    bool Open(wxString path, int mode) override;
    bool Close(bool discard) override;
    FILE* GetFile() override;
    void SetTyped(bool typed) override;
    bool WriteKey(const wxString& key) override;
    bool WriteString(const wxString& text) override;
    bool WriteBuffer(const unsigned char* bytes, uint32_t length) override;
    bool WriteDouble(double value) override;
    bool WriteFloat(float value) override;
    bool WriteUInt64(uint64_t value) override;
    bool WriteUInt32(uint32_t value) override;
    bool WriteUInt16(uint16_t value) override;
    bool WriteUInt8(uint8_t value) override;
    bool WriteInt64(int64_t value) override;
    bool WriteInt32(int32_t value) override;
    bool WriteInt16(int16_t value) override;
    bool WriteInt8(int8_t value) override;
    bool WriteBool(bool value) override;
    bool WriteKeyBuffer(const wxString& key, const unsigned char* bytes, uint32_t length) override;
    bool WriteKeyDouble(const wxString& key, double value) override;
    bool WriteKeyFloat(const wxString& key, float value) override;
    bool WriteKeyInt64(const wxString& key, int64_t value) override;
    bool WriteKeyInt32(const wxString& key, int32_t value) override;
    bool WriteKeyInt16(const wxString& key, int16_t value) override;
    bool WriteKeyInt8(const wxString& key, int8_t value) override;
    bool WriteKeyUInt64(const wxString& key, uint64_t value) override;
    bool WriteKeyUInt32(const wxString& key, uint32_t value) override;
    bool WriteKeyUInt16(const wxString& key, uint16_t value) override;
    bool WriteKeyUInt8(const wxString& key, uint8_t value) override;
    bool WriteKeyBool(const wxString& key, bool value) override;
    bool WriteKeyString(const wxString& key, const wxString& text) override;
    void SetPacked(bool pack) override { packed = pack; }

private:
    CFileOut() = default;
    // Room for n more bytes at the end of the body, or null when memory runs
    // out (the writer has then failed).
    unsigned char* Room(size_t n)
    {
        if (m_body.size() - m_bodyLen >= n)
            return m_body.data() + m_bodyLen;
        return Grow(n);
    }
    unsigned char* Grow(size_t n);
    bool Put(const void* bytes, size_t n);
    bool Flushed();
    bool PutText(const std::string& text);
    bool PutNumber(unsigned char tag, const void* bytes, size_t n, const char* text, size_t textLength);
    template <typename T> bool PutInteger(unsigned char tag, T value);
    template <typename T> bool PutKeyNumber(const wxString& key, unsigned char tag, T value);
    template <typename T> bool PutKeyNumberSlow(const wxString& key, unsigned char tag, T value);
    unsigned char* QuickKey(const wxString& key, size_t after);
    bool PutKey(const wxString& key);
    bool PutAnyKey(const wxString& key);
    uint32_t FindKey(const wchar_t* text, size_t length, uint32_t hash) const;
    bool AddKey(const wchar_t* text, size_t length, uint32_t hash, uint32_t& index);
    bool Widen(int width);
    bool PutString(const wxString& text);
    bool PutBuffer(const unsigned char* bytes, uint32_t length);
    bool PutDouble(double value);
    bool PutFloat(float value);
    bool PutBool(bool value);
    void Fail();
    void Abandon();
    bool Assemble();
    bool Pack(size_t& packedLen);

    int m_mode = 0;
    wxString m_path;
    wxString m_textTempPath;  // text mode: the sibling file that becomes the destination
    FILE* m_stream = nullptr; // text mode: the sibling file
    bool m_open = false;
    bool m_typed = false;
    bool m_failed = false; // a write failed; the next Close reports it
    // Text mode: the tokens not yet handed to the stream. Binary mode: the
    // file itself from its first byte, header room included; key indexes are
    // written in the width the key count needs so far and widened when it
    // grows. Only the first m_bodyLen bytes are used; the rest is room.
    std::vector<unsigned char> m_body;
    size_t m_bodyLen = 0;
    int m_width = 1;
    std::vector<unsigned char> m_scratch;
    std::vector<uint32_t> m_words; // the packed form
    struct ZStream;
    ZStream* m_deflate = nullptr; // kept from one packed file to the next
    // Where each key's record begins in m_body: the first m_recordCount.
    std::vector<uint32_t> m_records;
    size_t m_recordCount = 0;
    // The key table in first-use order: a key's index is its position. The
    // characters of all keys lie one after the other in m_keyChars.
    struct Key
    {
        size_t start;
        uint32_t length;
        uint32_t hash;
        uint32_t next; // the key written after this one last time, or kNoKey
    };
    static constexpr uint32_t kNoKey = 0xFFFFFFFFu;
    std::vector<Key> m_keys;
    std::vector<wchar_t> m_keyChars;
    // Open addressing over m_keys: index + 1, 0 for a free slot.
    std::vector<uint32_t> m_slots;
    uint32_t m_lastKey = kNoKey;
};

// Owns a writer; releases it where it was made.
struct zemFileOutRelease
{
    void operator()(zemFileOut* file) const
    {
        if (file)
            file->Release();
    }
};
using zemFileOutPtr = std::unique_ptr<zemFileOut, zemFileOutRelease>;
