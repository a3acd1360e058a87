#pragma once

// Audit and power log records as the unit stores them: marker 0xBABABABA,
// size, time bytes (second, minute, hour, -, day, month, year, hundredths),
// event data, event code, 4 bytes not interpreted, payload, N attached
// values, CRC-32 (zlib's, from offset 4). Shared by the simulated unit, the
// tests, the fuzz targets and the benchmarks.
#include <zlib.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zemSimAudit
{
using Stamp = std::array<uint8_t, 8>;

inline void Add16(std::vector<uint8_t>& v, uint32_t x)
{
    v.push_back(uint8_t(x >> 8));
    v.push_back(uint8_t(x));
}

inline void Add32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(uint8_t(x >> (24 - 8 * i)));
}

inline void Set32(std::vector<uint8_t>& v, size_t at, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v[at + i] = uint8_t(x >> (24 - 8 * i));
}

// 14:30:05.00 on 3 March 2026.
inline Stamp DefaultStamp()
{
    return Stamp{{5, 30, 14, 0, 3, 3, 26, 0}};
}

// What a record's size field counts. The layout leaves it to the unit and
// a reader takes nothing from it, so the simulated unit writes each of them:
// the whole record, all but the marker, all but the marker and the size
// field, or nothing at all (0).
enum class Extent
{
    Whole,
    FromSize,
    FromTime,
    Nothing
};

inline uint32_t SizeField(size_t length, Extent extent)
{
    switch (extent)
    {
    case Extent::Whole:
        return uint32_t(length);
    case Extent::FromSize:
        return uint32_t(length - 4);
    case Extent::FromTime:
        return uint32_t(length - 8);
    case Extent::Nothing:
        break;
    }
    return 0;
}

// Rewrites the size field and the CRC of a record whose bytes are complete.
inline void Seal(std::vector<uint8_t>& record, Extent extent = Extent::Whole)
{
    if (record.size() < 28)
        return;
    Set32(record, 4, SizeField(record.size(), extent));
    const uLong crc = crc32(0L, record.data() + 4, uInt(record.size() - 8));
    Set32(record, record.size() - 4, uint32_t(crc));
}

// Only the CRC, so a test can give the size field any value.
inline void SealCrc(std::vector<uint8_t>& record)
{
    if (record.size() < 28)
        return;
    const uLong crc = crc32(0L, record.data() + 4, uInt(record.size() - 8));
    Set32(record, record.size() - 4, uint32_t(crc));
}

// `attached` holds the values' bytes after N (id, element, value each).
inline std::vector<uint8_t> Record(uint16_t code, uint16_t eventData, const std::vector<uint8_t>& payload,
                                   uint32_t count = 0, const std::vector<uint8_t>& attached = {},
                                   const Stamp& stamp = DefaultStamp(), Extent extent = Extent::Whole)
{
    std::vector<uint8_t> r;
    Add32(r, 0xBABABABA);
    Add32(r, 0);
    r.insert(r.end(), stamp.begin(), stamp.end());
    Add16(r, eventData);
    Add16(r, code);
    Add32(r, 0);
    r.insert(r.end(), payload.begin(), payload.end());
    Add32(r, count);
    r.insert(r.end(), attached.begin(), attached.end());
    Add32(r, 0);
    Seal(r, extent);
    return r;
}

// u16 length with the closing 0 unit, the big-endian units, the 0 unit.
inline void AddText(std::vector<uint8_t>& v, const std::u16string& text)
{
    Add16(v, uint32_t(2 * text.size() + 2));
    for (char16_t c : text)
        Add16(v, c);
    Add16(v, 0);
}

inline std::vector<uint8_t> TextPayload(const std::u16string& user, const std::u16string& text)
{
    std::vector<uint8_t> p;
    AddText(p, user);
    AddText(p, text);
    return p;
}

// The records the unit makes of a batch of audit entries ("AP"): code 5
// texts and code 4 changes keep their payload; a change made by this
// program has the source 0. Entries that do not fit are dropped. The size
// fields count each extent in turn.
inline std::vector<uint8_t> RecordsFromEntries(const std::vector<uint8_t>& batch, uint32_t count, const Stamp& stamp)
{
    std::vector<uint8_t> out;
    size_t at = 0;
    auto be32 = [&](size_t p) {
        return uint32_t(batch[p]) << 24 | uint32_t(batch[p + 1]) << 16 | uint32_t(batch[p + 2]) << 8 | batch[p + 3];
    };
    for (uint32_t i = 0; i < count && at + 8 <= batch.size(); ++i)
    {
        const uint32_t code = be32(at), size = be32(at + 4);
        if (batch.size() - at - 8 < size)
            break;
        const std::vector<uint8_t> payload(batch.begin() + at + 8, batch.begin() + at + 8 + size);
        const std::vector<uint8_t> record = Record(uint16_t(code), 0, payload, 0, {}, stamp, Extent(i % 4));
        out.insert(out.end(), record.begin(), record.end());
        at += 8 + size;
    }
    return out;
}
} // namespace zemSimAudit
