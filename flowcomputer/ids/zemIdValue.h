#pragma once

#include <cstddef>
#include <cstdint>

#include <wx/string.h>

class zemIdType;
class zemFCIdManager;

// Type codes of ids (16 is not a type).
enum zemIdTypeCode : uint16_t
{
    ZEM_TYPE_DOUBLE = 1,
    ZEM_TYPE_FLOAT = 2,
    ZEM_TYPE_UCHAR = 3,
    ZEM_TYPE_USHORT = 4,
    ZEM_TYPE_ULONG = 5,
    ZEM_TYPE_CHAR = 6,
    ZEM_TYPE_SHORT = 7,
    ZEM_TYPE_LONG = 8,
    ZEM_TYPE_XMTR = 9,
    ZEM_TYPE_TIME = 10,
    ZEM_TYPE_METERIP = 11,
    ZEM_TYPE_ID = 12,
    ZEM_TYPE_LIQUIDIP = 13,
    ZEM_TYPE_IPADDRESS = 14,
    ZEM_TYPE_MAC = 15,
    ZEM_TYPE_STRING = 17,
};

// Bytes one element of the type takes in the unit; 0 for codes that are no
// type (no message box; see zemFCIdManager::SizeOfType).
uint32_t zemIdTypeSize(uint16_t type);

// Number of UTF-16 units of the String type.
constexpr size_t ZEM_ID_STRING_UNITS = 40;

// Transmitter value and meter pulse input: value (or frequency) and a word
// with units (or pulses) in the low half and the status in the high half.
struct zemIdComposite
{
    double value = 0.0;
    uint32_t word = 0;
};

// The liquid pulse input. Its 28 bytes, in the unit and in files, are the
// parts in this order: two doubles, then six 16-bit words.
struct zemLiquidIP
{
    double frequencyA = 0.0;
    double frequencyB = 0.0;
    uint16_t pulsesA = 0, pulsesB = 0;
    uint16_t additionalA = 0, additionalB = 0;
    uint16_t missingA = 0, missingB = 0;
};
constexpr size_t ZEM_LIQUIDIP_SIZE = 28;

// The two calls of the typed data file that a value's file form needs. The
// setup file's reader and writer are adapted to these.
class zemIdFileWriter
{
public:
    virtual ~zemIdFileWriter() = default;
    virtual bool WriteUInt8(uint8_t value) = 0;
    virtual bool WriteBuffer(const void* data, size_t size) = 0;
};

class zemIdFileReader
{
public:
    virtual ~zemIdFileReader() = default;
    virtual bool ReadUInt8(uint8_t& value) = 0;
    // Reads exactly `size` bytes; false when the file holds fewer.
    virtual bool ReadBuffer(void* data, size_t size) = 0;
};

// The two calls above over the typed data files of setups.
class zemFileIn;
class zemFileOut;
class zemTypedFileIdReader : public zemIdFileReader
{
public:
    explicit zemTypedFileIdReader(zemFileIn* in) : m_in(in) {}
    bool ReadUInt8(uint8_t& value) override;
    bool ReadBuffer(void* data, size_t size) override;

private:
    zemFileIn* m_in;
};

class zemTypedFileIdWriter : public zemIdFileWriter
{
public:
    explicit zemTypedFileIdWriter(zemFileOut* out) : m_out(out) {}
    bool WriteUInt8(uint8_t value) override;
    bool WriteBuffer(const void* data, size_t size) override;

private:
    zemFileOut* m_out;
};

// One value in every numeric form at once, in the composite form of its
// type and as raw bytes. Copied by value; owns nothing.
class zemIdValue
{
public:
    zemIdValue();

    void SetDouble(double v);
    void SetFloat(float v);
    void SetChar(int8_t v);
    void SetShort(int16_t v);
    void SetLong(int32_t v);
    void SetInt(int32_t v) { SetLong(v); }
    void SetUChar(uint8_t v);
    void SetUShort(uint16_t v);
    void SetULong(uint32_t v);
    void SetUInt(uint32_t v) { SetULong(v); }
    void SetXMtr(double value, uint32_t word);
    void SetMeterIP(double frequency, uint32_t word);
    void SetTime(uint32_t first, uint32_t second);
    void SetLiquidIP(const zemLiquidIP& v);
    void SetMAC(uint32_t first4, uint16_t last2);
    void SetString(const char16_t units[ZEM_ID_STRING_UNITS]);
    void SetId(zemIdType* id);
    void Clear();

    double GetDouble() const { return m_double; }
    float GetFloat() const { return m_float; }
    int8_t GetChar() const { return m_s8; }
    int16_t GetShort() const { return m_s16; }
    int32_t GetLong() const { return m_long; }
    int32_t GetInt() const { return m_int; }
    uint8_t GetUChar() const { return m_u8; }
    uint16_t GetUShort() const { return m_u16; }
    uint32_t GetULong() const { return m_ulong; }
    uint32_t GetUInt() const { return m_uint; }
    zemIdComposite GetXMtr() const { return m_xmtr; }
    zemIdComposite GetMeterIP() const { return m_meterIP; }
    void GetTime(uint32_t& first, uint32_t& second) const
    {
        first = m_time[0];
        second = m_time[1];
    }
    zemLiquidIP GetLiquidIP() const { return m_liquid; }
    const uint8_t* GetMAC() const { return m_mac; }
    void GetString(char16_t units[ZEM_ID_STRING_UNITS]) const;
    zemIdType* GetId() const { return m_ref; }
    const uint8_t* GetRawBytes() const { return m_raw; }

    void CopyFrom(const zemIdValue& other) { *this = other; }
    bool IsEqual(const zemIdValue& other, uint16_t type) const;

    // The unit's big-endian form. `size` is what exists at `src`/`dst`; a
    // value whose type needs more is neither read nor written (false).
    bool Read(uint16_t type, const uint8_t* src, size_t size, zemFCIdManager& manager);
    bool Write(uint16_t type, uint8_t* dst, size_t size) const;

    // Setup-file form: type code, length, bytes in host order. A file value
    // shorter than its type leaves the value unchanged. False only when the
    // file itself fails, or when a referenced id's name (with its zero) does
    // not fit the length byte, which is then written as 0.
    bool ReadFile(zemIdFileReader& in, zemFCIdManager& manager);
    bool WriteFile(uint16_t type, zemIdFileWriter& out) const;

    static constexpr size_t RAW_SIZE = 100;

private:
    void StoreInteger(int64_t v, bool isUnsigned);
    void StoreForms(int32_t s32, uint32_t u32, double d, float f);
    void SetRaw(const void* bytes, size_t n);

    uint8_t m_raw[RAW_SIZE];
    int8_t m_s8 = 0;
    int16_t m_s16 = 0;
    int32_t m_long = 0;
    uint8_t m_u8 = 0;
    uint16_t m_u16 = 0;
    uint32_t m_ulong = 0;
    int32_t m_int = 0;
    uint32_t m_uint = 0;
    double m_double = 0.0;
    float m_float = 0.0f;
    zemIdComposite m_xmtr;
    uint32_t m_time[2] = {0, 0};
    zemIdComposite m_meterIP;
    zemIdType* m_ref = nullptr;
    zemLiquidIP m_liquid;
    uint8_t m_mac[6] = {0, 0, 0, 0, 0, 0};
    char16_t m_string[ZEM_ID_STRING_UNITS];
};

// The String form of a text: its first 40 UTF-16 units, zero-padded, with no
// terminator when the text has 40 units or more; a pair across the 40th unit
// is left out whole.
void MakeIdString(const wxString& text, char16_t units[ZEM_ID_STRING_UNITS]);
