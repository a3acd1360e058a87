#pragma once

// Builds SD card images as the unit writes them, in memory: the header plus
// the bytes of the modules that hold data, everything else a hole of zeros.
// The same image serves as an in-memory drive and as a sparse image file.
// Copies share their modules until one of them writes a module.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <zlib.h>

#include "common/zemDrive.h"
#include "sdcard/zemSDCardLayout.h"
#include "unit/zemDeviceBytes.h"

class zemCardImage
{
public:
    explicit zemCardImage(uint64_t size, uint32_t version = 0x02030100) : m_size(size), m_header(zemSDCard::HEADER_SIZE)
    {
        Put32(0, version);
        // Every link ends its object until the image says otherwise.
        for (uint32_t m = 0; m < zemSDCard::MAX_MODULES; ++m)
            Put16(zemSDCard::LINK_TABLE + 6 * m + 4, 0xFFFF);
        for (uint32_t k = 0; k < zemSDCard::OBJECT_COUNT; ++k)
            Put16(zemSDCard::OBJECT_DESCRIPTORS + 14 * k + 2, 0xFFFF);
    }

    static uint32_t ModuleAddress(uint32_t module) { return zemSDCard::MODULE_BASE + (module << 20); }
    // The size of a card with this many modules.
    static uint64_t SizeFor(uint32_t modules) { return zemSDCard::MODULE_BASE + (uint64_t(modules) << 20); }

    void Put16(uint32_t at, uint16_t v)
    {
        m_header[at] = uint8_t(v >> 8);
        m_header[at + 1] = uint8_t(v);
    }
    void Put32(uint32_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_header[at + i] = uint8_t(v >> (24 - 8 * i));
    }
    static void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = uint8_t(v >> (24 - 8 * i));
    }
    static void Put16(std::vector<uint8_t>& bytes, size_t at, uint16_t v)
    {
        bytes[at] = uint8_t(v >> 8);
        bytes[at + 1] = uint8_t(v);
    }
    static uint32_t Crc(const uint8_t* p, size_t n) { return uint32_t(crc32(0, p, uInt(n))); }
    std::vector<uint8_t>& Header() { return m_header; }

    // An object over these modules, linked in this order.
    void SetObject(uint32_t object, const std::vector<uint16_t>& modules, uint32_t capacity, uint32_t used = 1)
    {
        const uint32_t d = zemSDCard::OBJECT_DESCRIPTORS + 14 * object;
        Put16(d + 2, modules.empty() ? 0xFFFF : modules[0]);
        Put32(d + 4, capacity);
        Put32(d + 8, used);
        for (size_t i = 0; i + 1 < modules.size(); ++i)
            Put16(zemSDCard::LINK_TABLE + 6 * modules[i] + 4, modules[i + 1]);
        m_chains[object] = modules;
    }
    // Writes bytes into an object at an offset, following its modules.
    void WriteObject(uint32_t object, uint32_t offset, const std::vector<uint8_t>& bytes)
    {
        const std::vector<uint16_t>& modules = m_chains[object];
        for (size_t i = 0; i < bytes.size();)
        {
            const uint32_t at = offset + uint32_t(i);
            const uint32_t inModule = at & zemSDCard::MODULE_MASK;
            const size_t n = std::min<size_t>(bytes.size() - i, zemSDCard::MODULE_SIZE - inModule);
            std::vector<uint8_t>& module = Module(modules.at(at >> 20));
            std::copy(bytes.begin() + i, bytes.begin() + i + n, module.begin() + inModule);
            i += n;
        }
    }

    // Log i's descriptor with this definition (217 bytes); crc: the stored
    // CRC word, or the right one when not given.
    void SetLogDescriptor(uint32_t log, const std::vector<uint8_t>& definition, bool enabled = true, int64_t crc = -1)
    {
        const uint32_t d = zemSDCard::LOG_DESCRIPTORS + zemSDCard::LOG_DESCRIPTOR_SIZE * log;
        m_header[d + 4] = enabled ? 1 : 0;
        std::copy(definition.begin(), definition.begin() + std::min<size_t>(definition.size(), 217),
                  m_header.begin() + d + 5);
        Put32(d + 222, crc < 0 ? Crc(&m_header[d], 222) : uint32_t(crc));
    }
    void SetLogStatus(uint32_t log, uint32_t recordsInUse, bool validA = true, bool validB = true)
    {
        SetStatusCopy(log, 0, 8, recordsInUse, validA);
        SetStatusCopy(log, 512, 8, recordsInUse, validB);
    }
    // The audit (60) or power (61) status: the bytes in use of each copy.
    void SetRecordLogStatus(uint32_t record, uint32_t bytesA, bool validA, uint32_t bytesB, bool validB)
    {
        SetStatusCopy(record, 0, 12, bytesA, validA);
        SetStatusCopy(record, 512, 12, bytesB, validB);
    }
    // Descriptor bytes for R/W buffer i; crc as for logs.
    static std::vector<uint8_t> BufferDescriptor(uint16_t number, const std::u16string& name, uint16_t storage,
                                                 bool autoColumns, uint32_t rows, uint32_t columns, uint32_t dataSize,
                                                 int64_t crc = -1)
    {
        std::vector<uint8_t> d(zemSDCard::RW_DESCRIPTOR_SIZE, 0);
        d[4] = 1;
        Put16(d, 5, number);
        for (size_t i = 0; i < name.size() && i < 40; ++i)
            Put16(d, 7 + 2 * i, uint16_t(name[i]));
        Put16(d, 87, storage);
        Put16(d, 89, autoColumns ? 1 : 0);
        Put32(d, 91, rows);
        Put32(d, 95, columns);
        Put32(d, 108, dataSize);
        Put32(d, 112, crc < 0 ? Crc(d.data(), 112) : uint32_t(crc));
        return d;
    }
    void SetBufferDescriptor(uint32_t buffer, const std::vector<uint8_t>& descriptor)
    {
        std::copy(descriptor.begin(), descriptor.end(),
                  m_header.begin() + zemSDCard::RW_DESCRIPTORS + zemSDCard::RW_DESCRIPTOR_SIZE * buffer);
    }
    // Overwrites card bytes anywhere: in the header or in a module.
    void Patch(uint64_t offset, const uint8_t* bytes, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
        {
            const uint64_t at = offset + i;
            if (at < m_header.size())
                m_header[size_t(at)] = bytes[i];
            else if (at >= zemSDCard::MODULE_BASE && at < m_size)
                Module(uint32_t((at - zemSDCard::MODULE_BASE) >>
                                20))[size_t((at - zemSDCard::MODULE_BASE) & zemSDCard::MODULE_MASK)] = bytes[i];
        }
    }
    // Gives every log and R/W descriptor and every status copy that has a
    // CRC word the right one, and seals the header: what is left to check
    // is what the bytes say.
    void FixCrcs()
    {
        auto fix = [this](uint32_t at, uint32_t covered) {
            if (zemBe32(&m_header[at + covered]) != 0)
                Put32(at + covered, Crc(&m_header[at], covered));
        };
        for (uint32_t i = 0; i < zemSDCard::LOG_COUNT; ++i)
            fix(zemSDCard::LOG_DESCRIPTORS + zemSDCard::LOG_DESCRIPTOR_SIZE * i, 222);
        for (uint32_t i = 0; i < zemSDCard::RW_COUNT; ++i)
            fix(zemSDCard::RW_DESCRIPTORS + zemSDCard::RW_DESCRIPTOR_SIZE * i, 112);
        for (uint32_t j = 0; j < 62; ++j)
            for (uint32_t half : {0u, 512u})
                fix(zemSDCard::STATUS_RECORDS + 1024 * j + half, j < 60 ? 12 : 16);
        Seal();
    }
    uint8_t* AlarmDetails(uint32_t log) { return &m_header[zemSDCard::ALARM_DETAILS + 40478 * log]; }

    // Fixes the header CRC; call after the last change to the first 13,446 bytes.
    void Seal() { Put32(zemSDCard::HEADER_CRC, Crc(m_header.data(), zemSDCard::HEADER_CRC)); }

    uint64_t Size() const { return m_size; }
    // Copies card bytes; holes read as zeros. False past the end.
    bool Read(uint64_t offset, uint32_t count, uint8_t* out) const
    {
        if (offset + count > m_size)
            return false;
        std::memset(out, 0, count);
        Overlay(0, m_header, offset, count, out);
        for (const auto& m : m_modules)
            Overlay(ModuleAddress(m.first), *m.second, offset, count, out);
        return true;
    }
    // A sparse image file of the card.
    void WriteFile(const std::string& path) const
    {
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(m_header.data()), std::streamsize(m_header.size()));
            for (const auto& m : m_modules)
            {
                out.seekp(std::streamoff(ModuleAddress(m.first)));
                out.write(reinterpret_cast<const char*>(m.second->data()), std::streamsize(m.second->size()));
            }
        }
        std::filesystem::resize_file(path, m_size);
    }

private:
    void SetStatusCopy(uint32_t record, uint32_t half, uint32_t countAt, uint32_t value, bool valid)
    {
        const uint32_t at = zemSDCard::STATUS_RECORDS + 1024 * record + half;
        Put32(at + countAt, value);
        const uint32_t crc = Crc(&m_header[at], countAt + 4);
        Put32(at + countAt + 4, valid ? crc : crc ^ 1);
    }
    // The module's bytes, this image's own: a shared module is copied first.
    std::vector<uint8_t>& Module(uint32_t module)
    {
        std::shared_ptr<std::vector<uint8_t>>& bytes = m_modules[module];
        if (!bytes)
            bytes = std::make_shared<std::vector<uint8_t>>(zemSDCard::MODULE_SIZE, 0);
        else if (bytes.use_count() > 1)
            bytes = std::make_shared<std::vector<uint8_t>>(*bytes);
        return *bytes;
    }
    static void Overlay(uint64_t start, const std::vector<uint8_t>& bytes, uint64_t offset, uint32_t count,
                        uint8_t* out)
    {
        const uint64_t from = std::max(start, offset);
        const uint64_t to = std::min(start + bytes.size(), offset + count);
        if (from < to)
            std::memcpy(out + (from - offset), bytes.data() + (from - start), size_t(to - from));
    }

    uint64_t m_size;
    std::vector<uint8_t> m_header;
    std::map<uint32_t, std::shared_ptr<std::vector<uint8_t>>> m_modules;
    std::map<uint32_t, std::vector<uint16_t>> m_chains;
};

// The card as a drive; counts its reads. Optionally fails reads at or past an offset.
class zemImageDrive : public zemDrive
{
public:
    explicit zemImageDrive(const zemCardImage& image) : m_image(image) {}
    void Release() override {}
    wxString GetName() override { return "image"; }
    bool Open() override { return true; }
    bool Close() override { return true; }
    uint64_t GetSize() override { return m_size ? m_size : m_image.Size(); }
    bool Read(uint32_t offset, uint32_t count, void* buffer) override
    {
        ++reads;
        if (offset >= failFrom)
            return false;
        return m_image.Read(offset, count, static_cast<uint8_t*>(buffer));
    }
    bool Write(uint32_t, uint32_t, const void*) override { return false; }
    // Reports a size other than the image's (a card larger than its bytes).
    void SetSize(uint64_t size) { m_size = size; }

    int reads = 0;
    uint32_t failFrom = 0xFFFFFFFF;

private:
    const zemCardImage& m_image;
    uint64_t m_size = 0;
};
