#pragma once

#include <cstdint>

#include <wx/string.h>

// The cursor with which a setup block reads and writes its part of the device
// setup image. The unit stores everything big-endian; every typed value goes
// through here. With no buffer the cursor only counts bytes (a measuring run).
//
// The readers of outside input (a unit's images and logs, setup and map
// files) keep one rule: what a reader holds is at most 16 times the bytes it
// read plus 16 MiB; a text or range the input names twice is read once or
// refused, never copied per mention; a count or size is held against the
// bytes left before anything is reserved for it; no retry or
// resynchronisation walks the rest of the input again; a breach is refused
// with a message that names the record and quotes a few dozen characters at
// most; a failed allocation is a refusal too, and what was held stays.
class zemDataBlock
{
public:
    static constexpr uint32_t MEASURING_SIZE = 0xFFFFFFFFu;
    static constexpr uint32_t ID_STRING_UNITS = 40;
    // Longest text whose 16-bit byte count (2 * length + 2) still fits.
    static constexpr uint32_t MAX_WIDE_STRING_UNITS = 32766;

    zemDataBlock() = default;
    virtual ~zemDataBlock() = default;

    // Transfers are clamped at m_nSize: a real buffer is never overrun.
    void Read(void* destination, uint32_t count);
    void Write(const void* source, uint32_t count);
    void SkipBytes(uint32_t count);
    void SetOffset(uint32_t offset);
    uint32_t GetOffset() const { return m_nOffset; }
    // Bytes the cursor may still read or write.
    uint32_t GetRemaining() const { return m_nOffset < m_nSize ? m_nSize - m_nOffset : 0; }
    uint8_t* GetCurrentAddress() const { return m_pData ? m_pData + m_nOffset : nullptr; }

    // A value that only partly fits into the remaining bytes keeps its old value.
    void ReadU8(uint8_t& value);
    void WriteU8(uint8_t value);
    void ReadU16(uint16_t& value);
    void WriteU16(uint16_t value);
    void ReadU32(uint32_t& value);
    void WriteU32(uint32_t value);
    void ReadDouble(double& value);
    void WriteDouble(double value);
    void ReadIdString(char16_t units[ID_STRING_UNITS]);
    void WriteIdString(const char16_t units[ID_STRING_UNITS]);
    // u16 byte count (2 * length + 2), the units, a 16-bit zero.
    void ReadWideString(wxString& text);
    void WriteWideString(const wxString& text);
    // n units: at most n - 1 characters, zero units up to n.
    void ReadFixedWideString(wxString& text, uint32_t units);
    void WriteFixedWideString(const wxString& text, uint32_t units);
    // The text a field of `units` units gives back once written: its first
    // units up to a zero, without half a pair.
    static wxString KeptFixedWideString(const wxString& text, uint32_t units);

protected:
    uint32_t m_nSize = 0;
    uint32_t m_nOffset = 0;
    uint8_t* m_pData = nullptr; // not owned; null makes a measuring run
    uint32_t m_nHighWater = 0;

private:
    void Advance(uint64_t offset, const char* what);
    // The number of bytes a transfer of `count` may move.
    uint32_t Clamp(uint32_t count);
    bool ReadExact(uint8_t* bytes, uint32_t count);
    void ReportOverrun(const char* what);
};
