#pragma once

// ZIP archives laid out by hand from the format's own numbers, for shapes no
// writer makes: a name listed twice, directory records that share one local
// entry, sizes that disagree with the bytes, counts at their field's maximum.
// All numbers are little-endian: a local header of 30 bytes (signature
// 0x04034b50) before each entry's bytes, a directory record of 46 bytes
// (0x02014b50) per listed entry, and a 22-byte end record (0x06054b50).

#include <cstdint>
#include <string>
#include <vector>

#include <zlib.h>

class zemZipCraft
{
public:
    // Where a local entry lies and what it holds.
    struct Local
    {
        uint32_t offset = 0;
        uint16_t method = 8;
        uint32_t crc = 0;
        uint32_t packed = 0, size = 0;
    };

    // A deflated entry of `data`.
    Local Add(const std::string& name, const std::vector<uint8_t>& data) { return Add(name, data, 1); }
    // A deflated entry of `data` repeated `times` times (deflated piece by
    // piece, so that a large entry needs no buffer of its size).
    Local Add(const std::string& name, const std::vector<uint8_t>& data, size_t times)
    {
        Local local;
        local.offset = uint32_t(m_bytes.size());
        z_stream z{};
        deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        std::vector<uint8_t> packed, out(1 << 16);
        uint32_t crc = 0;
        for (size_t t = 0; t <= times; ++t)
        {
            const bool last = t == times;
            z.next_in = const_cast<uint8_t*>(data.data());
            z.avail_in = last ? 0 : uInt(data.size());
            if (!last)
                crc = uint32_t(crc32(crc, data.data(), uInt(data.size())));
            do
            {
                z.next_out = out.data();
                z.avail_out = uInt(out.size());
                deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
                packed.insert(packed.end(), out.data(), out.data() + (out.size() - z.avail_out));
            } while (z.avail_out == 0);
        }
        deflateEnd(&z);
        local.crc = crc;
        local.packed = uint32_t(packed.size());
        local.size = uint32_t(data.size() * times);
        Header(kLocal, name, local, local.size, false);
        m_bytes.insert(m_bytes.end(), packed.begin(), packed.end());
        return local;
    }

    // One more local entry of `name` holding the same bytes as `local`.
    Local Copy(const std::string& name, const Local& local)
    {
        Local copy = local;
        copy.offset = uint32_t(m_bytes.size());
        const size_t from = local.offset + 30 + Le16(local.offset + 26);
        const std::vector<uint8_t> packed(m_bytes.begin() + from, m_bytes.begin() + from + local.packed);
        Header(kLocal, name, copy, copy.size, false);
        m_bytes.insert(m_bytes.end(), packed.begin(), packed.end());
        return copy;
    }

    // A directory record of `name` over `local`, claiming `size` bytes.
    void List(const std::string& name, const Local& local) { List(name, local, local.size); }
    void List(const std::string& name, const Local& local, uint32_t size)
    {
        m_directory.push_back({name, local, size});
    }

    // The archive; `count` replaces the number of entries the end record
    // claims. A large archive's end record sends the reader to a 64-bit one
    // (0x06064b50, 56 bytes) through its locator (0x07064b50, 20 bytes).
    std::vector<uint8_t> Finish(int64_t count = -1, bool large = false) const
    {
        zemZipCraft out = *this;
        const uint32_t start = uint32_t(out.m_bytes.size());
        for (const Listed& l : m_directory)
            out.Header(kCentral, l.name, l.local, l.size, true);
        const uint32_t size = uint32_t(out.m_bytes.size()) - start;
        const uint64_t n = count >= 0 ? uint64_t(count) : m_directory.size();
        if (large)
        {
            const uint32_t at = uint32_t(out.m_bytes.size());
            out.Put32(kEnd64);
            out.Put64(44);
            out.Put16(45);
            out.Put16(45);
            out.Put32(0);
            out.Put32(0);
            out.Put64(n);
            out.Put64(n);
            out.Put64(size);
            out.Put64(start);
            out.Put32(kEnd64Locator);
            out.Put32(0);
            out.Put64(at);
            out.Put32(1);
        }
        out.Put32(kEnd);
        out.Put16(0);
        out.Put16(0);
        out.Put16(large ? 0xFFFF : uint16_t(n));
        out.Put16(large ? 0xFFFF : uint16_t(n));
        out.Put32(large ? 0xFFFFFFFF : size);
        out.Put32(large ? 0xFFFFFFFF : start);
        out.Put16(0);
        return out.m_bytes;
    }

private:
    static constexpr uint32_t kLocal = 0x04034b50, kCentral = 0x02014b50, kEnd = 0x06054b50, kEnd64 = 0x06064b50,
                              kEnd64Locator = 0x07064b50;
    struct Listed
    {
        std::string name;
        Local local;
        uint32_t size;
    };

    uint16_t Le16(size_t at) const { return uint16_t(m_bytes[at] | m_bytes[at + 1] << 8); }
    void Put16(uint16_t v)
    {
        m_bytes.push_back(uint8_t(v));
        m_bytes.push_back(uint8_t(v >> 8));
    }
    void Put32(uint32_t v)
    {
        Put16(uint16_t(v));
        Put16(uint16_t(v >> 16));
    }
    void Put64(uint64_t v)
    {
        Put32(uint32_t(v));
        Put32(uint32_t(v >> 32));
    }
    void Header(uint32_t signature, const std::string& name, const Local& local, uint32_t size, bool central)
    {
        Put32(signature);
        if (central)
            Put16(20); // made by
        Put16(20);     // needed
        Put16(0);      // flags
        Put16(local.method);
        Put32(0); // time and date
        Put32(local.crc);
        Put32(local.packed);
        Put32(size);
        Put16(uint16_t(name.size()));
        Put16(0); // extra
        if (central)
        {
            Put16(0); // comment
            Put16(0); // disk
            Put16(0); // internal attributes
            Put32(0); // external attributes
            Put32(local.offset);
        }
        m_bytes.insert(m_bytes.end(), name.begin(), name.end());
    }

    std::vector<uint8_t> m_bytes;
    std::vector<Listed> m_directory;
};
