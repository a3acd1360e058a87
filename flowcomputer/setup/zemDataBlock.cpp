/*
 * Moves raw bytes and typed values between memory and a setup image through one cursor. The typed
 * methods convert to or from big-endian and pass through Read and Write, which clamp the transfer
 * to the buffer and then call Advance. Advance is where the offset moves forward, the high-water
 * mark is kept and an offset beyond the size is reported. Without a buffer the same calls copy
 * nothing and only count, so one write routine can both measure and store a payload.
 */
#include "setup/zemDataBlock.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/files/zemTextCodec.h"
#include "common/threads/zemMessageSeam.h"
#include "setup/zemSetupBlock.h"

namespace
{
void PutBE(uint8_t* bytes, uint64_t value, int n)
{
    // Fills from the last byte backwards, lowest byte first: 0x1234 with n = 2 becomes 12 34.
    for (int i = n - 1; i >= 0; --i, value >>= 8)
        bytes[i] = uint8_t(value);
}

uint64_t GetBE(const uint8_t* bytes, int n)
{
    uint64_t value = 0;
    for (int i = 0; i < n; ++i)
        value = value << 8 | bytes[i];
    return value;
}
} // namespace

uint32_t zemDataBlock::Clamp(uint32_t count)
{
    // A measuring run has no buffer to protect, so the full count passes.
    if (!m_pData)
        return count;
    if (m_nOffset >= m_nSize)
    {
        // SkipBytes or SetOffset may have left the cursor past the end. It is pulled back so that
        // the next transfer starts from a valid position.
        m_nOffset = m_nSize;
        return 0;
    }
    // With size 10 and offset 8, a request for 4 bytes is cut to 2. Subtracting instead of adding
    // offset and count avoids a 32-bit overflow.
    return count > m_nSize - m_nOffset ? m_nSize - m_nOffset : count;
}

void zemDataBlock::Advance(uint64_t offset, const char* what)
{
    // The offset is a 32-bit field; a measuring run cannot wrap it.
    m_nOffset = offset > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(offset);
    // Moving back with SetOffset does not lower the mark, so it holds the furthest position
    // reached.
    if (m_nOffset > m_nHighWater)
        m_nHighWater = m_nOffset;
    if (m_nOffset > m_nSize)
        ReportOverrun(what);
}

void zemDataBlock::Read(void* destination, uint32_t count)
{
    // Clamp comes first because it may change m_nOffset, which both the copy and the Advance below
    // use.
    const uint32_t n = Clamp(count);
    if (m_pData && n)
        memcpy(destination, m_pData + m_nOffset, n);
    Advance(uint64_t(m_nOffset) + n, " OUT READ");
}

void zemDataBlock::Write(const void* source, uint32_t count)
{
    const uint32_t n = Clamp(count);
    if (m_pData && n)
        memcpy(m_pData + m_nOffset, source, n);
    Advance(uint64_t(m_nOffset) + n, " OUT WRITE");
}

void zemDataBlock::SkipBytes(uint32_t count)
{
    Advance(uint64_t(m_nOffset) + count, " OUT SKIP");
}

void zemDataBlock::SetOffset(uint32_t offset)
{
    Advance(offset, " OUT OFFSET");
}

void zemDataBlock::ReportOverrun(const char* what)
{
    // Through the seam: overruns happen while a worker reads a setup.
    const zemSetupBlock* block = dynamic_cast<const zemSetupBlock*>(this);
    // A cursor that is not a setup block reports with an empty name. The cast is needed because
    // GetName is not const.
    const wxString name = block ? const_cast<zemSetupBlock*>(block)->GetName() : wxString();
    zemMessageBox(name + what, wxMessageBoxCaptionStr, wxOK | wxCENTRE, nullptr);
}

bool zemDataBlock::ReadExact(uint8_t* bytes, uint32_t count)
{
    // The distance moved shows whether the value was complete. With 3 bytes left, a 4-byte read
    // consumes all 3 and returns false, so the caller's value stays. A measuring run also returns
    // false.
    const uint32_t before = m_nOffset;
    const bool real = m_pData != nullptr;
    Read(bytes, count);
    return real && m_nOffset - before == count;
}

void zemDataBlock::ReadU8(uint8_t& value)
{
    uint8_t b[1] = {};
    if (ReadExact(b, 1))
        value = b[0];
}

void zemDataBlock::WriteU8(uint8_t value)
{
    Write(&value, 1);
}

void zemDataBlock::ReadU16(uint16_t& value)
{
    uint8_t b[2] = {};
    if (ReadExact(b, 2))
        value = uint16_t(GetBE(b, 2));
}

void zemDataBlock::WriteU16(uint16_t value)
{
    uint8_t b[2];
    PutBE(b, value, 2);
    Write(b, 2);
}

void zemDataBlock::ReadU32(uint32_t& value)
{
    uint8_t b[4] = {};
    if (ReadExact(b, 4))
        value = uint32_t(GetBE(b, 4));
}

void zemDataBlock::WriteU32(uint32_t value)
{
    uint8_t b[4];
    PutBE(b, value, 4);
    Write(b, 4);
}

void zemDataBlock::ReadDouble(double& value)
{
    uint8_t b[8] = {};
    if (ReadExact(b, 8))
    {
        // The bytes are assembled as an integer first, then copied bit for bit, so the result does
        // not depend on the host's byte order.
        const uint64_t bits = GetBE(b, 8);
        memcpy(&value, &bits, 8);
    }
}

void zemDataBlock::WriteDouble(double value)
{
    uint64_t bits;
    memcpy(&bits, &value, 8);
    uint8_t b[8];
    PutBE(b, bits, 8);
    Write(b, 8);
}

void zemDataBlock::ReadIdString(char16_t units[ID_STRING_UNITS])
{
    for (uint32_t i = 0; i < ID_STRING_UNITS; ++i)
    {
        // Starting from the present unit means that units beyond the end of the data keep their
        // old content.
        uint16_t u = uint16_t(units[i]);
        ReadU16(u);
        units[i] = char16_t(u);
    }
}

void zemDataBlock::WriteIdString(const char16_t units[ID_STRING_UNITS])
{
    for (uint32_t i = 0; i < ID_STRING_UNITS; ++i)
        WriteU16(uint16_t(units[i]));
}

void zemDataBlock::ReadWideString(wxString& text)
{
    uint16_t count = 0;
    ReadU16(count);
    std::u16string units;
    // An odd count of 1 would otherwise ask for 65535 units.
    const uint32_t n = count / 2 ? count / 2 - 1u : 0u;
    // At most 64 KiB, and never more than the block holds.
    units.reserve(std::min<uint32_t>(n, m_nOffset < m_nSize ? (m_nSize - m_nOffset) / 2 : 0));
    for (uint32_t i = 0; i < n; ++i)
    {
        uint16_t u = 0;
        ReadU16(u);
        units.push_back(char16_t(u));
    }
    uint16_t terminator = 0;
    ReadU16(terminator);
    // The text ends at the first zero, but all announced units have been read by then, so the
    // cursor already stands behind the field.
    const size_t zero = units.find(u'\0');
    if (zero != std::u16string::npos)
        units.resize(zero);
    text = zemFromUtf16(units);
}

void zemDataBlock::WriteWideString(const wxString& text)
{
    // Longer texts would wrap the 16-bit count and break the rest of the payload.
    const std::u16string units = zemToUtf16Within(text, MAX_WIDE_STRING_UNITS);
    // Five units give a count of 12, which ReadWideString turns back into 12 / 2 - 1 = 5.
    WriteU16(uint16_t(2 * units.size() + 2));
    for (char16_t u : units)
        WriteU16(uint16_t(u));
    WriteU16(0);
}

void zemDataBlock::ReadFixedWideString(wxString& text, uint32_t units)
{
    std::u16string read;
    bool ended = false;
    // Reading goes on after the first zero so that the cursor always passes the whole field.
    for (uint32_t i = 0; i < units; ++i)
    {
        uint16_t u = 0;
        ReadU16(u);
        if (u == 0)
            ended = true;
        if (!ended)
            read.push_back(char16_t(u));
    }
    text = zemFromUtf16(read);
}

void zemDataBlock::WriteFixedWideString(const wxString& text, uint32_t units)
{
    // One unit is held back for the closing zero: a field of 8 takes at most 7 units, and a 3-unit
    // text is followed by 5 zeros. With units 0 the text goes out whole, without a zero.
    const std::u16string kept = units ? zemToUtf16Within(text, units - 1) : zemToUtf16(text);
    for (char16_t u : kept)
        WriteU16(uint16_t(u));
    for (size_t i = kept.size(); i < units; ++i)
        WriteU16(0);
}

wxString zemDataBlock::KeptFixedWideString(const wxString& text, uint32_t units)
{
    // Applies the same limits as writing and reading back, without needing a buffer.
    const wxString upToZero = text.BeforeFirst(wxUniChar(0));
    return units ? zemFromUtf16(zemToUtf16Within(upToZero, units - 1)) : upToZero;
}
