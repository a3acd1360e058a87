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
#include "unit/zemDeviceBytes.h"

// The card's layout written out from its own numbers, not taken from the
// reader: a fixture built from the reader's constants could not catch a wrong
// one. Every area starts where the one before it ends; the static_asserts
// spell that out.
namespace zemCardLayout
{
constexpr uint32_t VERSION = 0; // u32 firmware version word
constexpr uint32_t LINK_TABLE = 4;
constexpr uint32_t LINK_SIZE = 6;
constexpr uint32_t LINK_COUNT = 2002;
constexpr uint32_t LINK_NEXT = 4; // bytes 4-5 of an entry: the module that follows
constexpr uint16_t LAST_MODULE = 0xFFFF;
constexpr uint32_t OBJECT_DESCRIPTORS = 12018; // after 2 bytes not read
constexpr uint32_t OBJECT_DESCRIPTOR_SIZE = 14;
constexpr uint32_t OBJECT_COUNT = 102;
constexpr uint32_t HEADER_CRC = 13446; // covers bytes 0 to 13,445
constexpr uint32_t LOG_DESCRIPTORS = 13450;
constexpr uint32_t LOG_DESCRIPTOR_SIZE = 226;
constexpr uint32_t LOG_COUNT = 60;
constexpr uint32_t RW_DESCRIPTORS = 27010;
constexpr uint32_t RW_DESCRIPTOR_SIZE = 116;
constexpr uint32_t RW_COUNT = 40;
constexpr uint32_t ALARM_DETAILS = 31728; // after 78 bytes not read
constexpr uint32_t ALARM_DETAILS_LOG_SIZE = 40478;
constexpr uint32_t ALARM_DETAILS_COUNT = 10;
constexpr uint32_t ALARM_DETAILS_SIZE = 404780;
constexpr uint32_t STATUS_RECORDS = 436508;
constexpr uint32_t STATUS_RECORD_SIZE = 1024;
constexpr uint32_t STATUS_COUNT = 62;
constexpr uint32_t HEADER_SIZE = 499996;
constexpr uint32_t MODULE_BASE = 500224; // 0x7A200, after 228 bytes not read
constexpr uint32_t MODULE_SIZE = 1048576;

static_assert(LINK_TABLE == VERSION + 4, "the link table follows the version word");
static_assert(OBJECT_DESCRIPTORS == LINK_TABLE + LINK_COUNT * LINK_SIZE + 2, "12,016 + 2");
static_assert(HEADER_CRC == OBJECT_DESCRIPTORS + OBJECT_COUNT * OBJECT_DESCRIPTOR_SIZE, "12,018 + 1,428");
static_assert(LOG_DESCRIPTORS == HEADER_CRC + 4, "the CRC word");
static_assert(RW_DESCRIPTORS == LOG_DESCRIPTORS + LOG_COUNT * LOG_DESCRIPTOR_SIZE, "13,450 + 13,560");
static_assert(ALARM_DETAILS == RW_DESCRIPTORS + RW_COUNT * RW_DESCRIPTOR_SIZE + 78, "27,010 + 4,640 + 78");
static_assert(ALARM_DETAILS_SIZE == ALARM_DETAILS_COUNT * ALARM_DETAILS_LOG_SIZE, "10 x 40,478");
static_assert(STATUS_RECORDS == ALARM_DETAILS + ALARM_DETAILS_SIZE, "31,728 + 404,780");
static_assert(HEADER_SIZE == STATUS_RECORDS + STATUS_COUNT * STATUS_RECORD_SIZE, "436,508 + 62 x 1,024");
static_assert(MODULE_BASE == HEADER_SIZE + 228 && MODULE_BASE == 0x7A200, "499,996 + 228");
static_assert(MODULE_SIZE == 1u << 20, "1 MiB");

// Object descriptors: the audit log, the power log, data logs 0-59, R/W buffers 0-39.
constexpr uint32_t AUDIT_OBJECT = 0;
constexpr uint32_t POWER_OBJECT = 1;
constexpr uint32_t FIRST_LOG_OBJECT = 2;
constexpr uint32_t FIRST_RW_OBJECT = 62;
static_assert(FIRST_RW_OBJECT == FIRST_LOG_OBJECT + LOG_COUNT && OBJECT_COUNT == FIRST_RW_OBJECT + RW_COUNT, "");
// Fields of an object descriptor.
constexpr uint32_t OBJECT_FIRST_MODULE = 2, OBJECT_CAPACITY = 4, OBJECT_USED = 8;

// Fields of a log descriptor.
constexpr uint32_t LOG_ENABLED = 4, LOG_DEFINITION = 5, LOG_DEFINITION_SIZE = 217, LOG_CRC = 222;
static_assert(LOG_CRC == LOG_DEFINITION + LOG_DEFINITION_SIZE && LOG_DESCRIPTOR_SIZE == LOG_CRC + 4, "");

// Fields of an R/W buffer descriptor.
constexpr uint32_t RW_ENABLED = 4, RW_NUMBER = 5, RW_NAME = 7, RW_NAME_UNITS = 40, RW_STORAGE = 87, RW_AUTO = 89,
                   RW_ROWS = 91, RW_COLUMNS = 95, RW_DATA_SIZE = 108, RW_CRC = 112;
static_assert(RW_STORAGE == RW_NAME + 2 * RW_NAME_UNITS && RW_DATA_SIZE == RW_COLUMNS + 4 + 9, "");
static_assert(RW_DESCRIPTOR_SIZE == RW_CRC + 4, "");

// Status records: 0-59 the data logs, 60 the audit log, 61 the power log;
// copy B in the second half. A data log's copy: records in use at 8, CRC at
// 12; the audit or power log's: bytes in use at 12, CRC at 16.
constexpr uint32_t AUDIT_STATUS = 60, POWER_STATUS = 61;
constexpr uint32_t STATUS_COPY_B = 512;
constexpr uint32_t LOG_STATUS_COUNT = 8, RECORD_LOG_STATUS_COUNT = 12;
static_assert(STATUS_RECORDS + STATUS_RECORD_SIZE * AUDIT_STATUS == 497948, "");
static_assert(STATUS_RECORDS + STATUS_RECORD_SIZE * POWER_STATUS == 498972, "");

// An alarm-detail log and its records of 674 bytes.
constexpr uint32_t DETAILS_NUMBER = 0, DETAILS_FIRST_COUNT = 4, DETAILS_FIRST = 8, DETAILS_SECOND_COUNT = 20228,
                   DETAILS_SECOND = 20232, DETAILS_TEXT = 40452, DETAILS_TRIGGER = 40460,
                   DETAILS_TRIGGER_ELEMENT = 40462;
constexpr uint32_t DETAILS_SERIES = 30, DETAILS_RECORD_SIZE = 674;
static_assert(DETAILS_SECOND_COUNT == DETAILS_FIRST + DETAILS_SERIES * DETAILS_RECORD_SIZE, "8 + 30 x 674");
static_assert(DETAILS_TEXT == DETAILS_SECOND + DETAILS_SERIES * DETAILS_RECORD_SIZE, "20,232 + 30 x 674");
static_assert(ALARM_DETAILS_LOG_SIZE == DETAILS_TRIGGER_ELEMENT + 2 + 14, "");
constexpr uint32_t RECORD_TIME = 4, RECORD_DATE = 8, RECORD_VALUE_COUNT = 12, RECORD_IDS = 14, RECORD_VALUES = 234;
constexpr uint32_t RECORD_VALUE_SLOTS = 55;
static_assert(RECORD_VALUES == RECORD_IDS + 4 * RECORD_VALUE_SLOTS, "");
static_assert(DETAILS_RECORD_SIZE == RECORD_VALUES + 8 * RECORD_VALUE_SLOTS, "");
} // namespace zemCardLayout

class zemCardImage
{
public:
    explicit zemCardImage(uint64_t size, uint32_t version = 0x02030100)
        : m_size(size), m_header(zemCardLayout::HEADER_SIZE)
    {
        using namespace zemCardLayout;
        Put32(VERSION, version);
        // Every link ends its object until the image says otherwise.
        for (uint32_t m = 0; m < LINK_COUNT; ++m)
            Put16(Link(m), LAST_MODULE);
        for (uint32_t k = 0; k < OBJECT_COUNT; ++k)
            Put16(Object(k) + OBJECT_FIRST_MODULE, LAST_MODULE);
    }

    static uint32_t ModuleAddress(uint32_t module)
    {
        return zemCardLayout::MODULE_BASE + module * zemCardLayout::MODULE_SIZE;
    }
    // The size of a card with this many modules.
    static uint64_t SizeFor(uint32_t modules)
    {
        return zemCardLayout::MODULE_BASE + uint64_t(modules) * zemCardLayout::MODULE_SIZE;
    }
    // Card positions of a module's link (its next-module field), of object
    // descriptor k, of log and R/W descriptor i and of status record j.
    static uint32_t Link(uint32_t module)
    {
        return zemCardLayout::LINK_TABLE + zemCardLayout::LINK_SIZE * module + zemCardLayout::LINK_NEXT;
    }
    static uint32_t Object(uint32_t k)
    {
        return zemCardLayout::OBJECT_DESCRIPTORS + zemCardLayout::OBJECT_DESCRIPTOR_SIZE * k;
    }
    static uint32_t LogDescriptor(uint32_t i)
    {
        return zemCardLayout::LOG_DESCRIPTORS + zemCardLayout::LOG_DESCRIPTOR_SIZE * i;
    }
    static uint32_t BufferDescriptorAt(uint32_t i)
    {
        return zemCardLayout::RW_DESCRIPTORS + zemCardLayout::RW_DESCRIPTOR_SIZE * i;
    }
    static uint32_t StatusRecord(uint32_t j)
    {
        return zemCardLayout::STATUS_RECORDS + zemCardLayout::STATUS_RECORD_SIZE * j;
    }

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
        using namespace zemCardLayout;
        const uint32_t d = Object(object);
        Put16(d + OBJECT_FIRST_MODULE, modules.empty() ? LAST_MODULE : modules[0]);
        Put32(d + OBJECT_CAPACITY, capacity);
        Put32(d + OBJECT_USED, used);
        for (size_t i = 0; i + 1 < modules.size(); ++i)
            Put16(Link(modules[i]), modules[i + 1]);
        m_chains[object] = modules;
    }
    // Writes bytes into an object at an offset, following its modules.
    void WriteObject(uint32_t object, uint32_t offset, const std::vector<uint8_t>& bytes)
    {
        const std::vector<uint16_t>& modules = m_chains[object];
        for (size_t i = 0; i < bytes.size();)
        {
            const uint32_t at = offset + uint32_t(i);
            const uint32_t inModule = at % zemCardLayout::MODULE_SIZE;
            const size_t n = std::min<size_t>(bytes.size() - i, zemCardLayout::MODULE_SIZE - inModule);
            std::vector<uint8_t>& module = Module(modules.at(at / zemCardLayout::MODULE_SIZE));
            std::copy(bytes.begin() + i, bytes.begin() + i + n, module.begin() + inModule);
            i += n;
        }
    }

    // Log i's descriptor with this definition (217 bytes); crc: the stored
    // CRC word, or the right one when not given.
    void SetLogDescriptor(uint32_t log, const std::vector<uint8_t>& definition, bool enabled = true, int64_t crc = -1)
    {
        using namespace zemCardLayout;
        const uint32_t d = LogDescriptor(log);
        m_header[d + LOG_ENABLED] = enabled ? 1 : 0;
        std::copy(definition.begin(), definition.begin() + std::min<size_t>(definition.size(), LOG_DEFINITION_SIZE),
                  m_header.begin() + d + LOG_DEFINITION);
        Put32(d + LOG_CRC, crc < 0 ? Crc(&m_header[d], LOG_CRC) : uint32_t(crc));
    }
    void SetLogStatus(uint32_t log, uint32_t recordsInUse, bool validA = true, bool validB = true)
    {
        SetStatusCopy(log, 0, zemCardLayout::LOG_STATUS_COUNT, recordsInUse, validA);
        SetStatusCopy(log, zemCardLayout::STATUS_COPY_B, zemCardLayout::LOG_STATUS_COUNT, recordsInUse, validB);
    }
    // The audit (60) or power (61) status: the bytes in use of each copy.
    void SetRecordLogStatus(uint32_t record, uint32_t bytesA, bool validA, uint32_t bytesB, bool validB)
    {
        SetStatusCopy(record, 0, zemCardLayout::RECORD_LOG_STATUS_COUNT, bytesA, validA);
        SetStatusCopy(record, zemCardLayout::STATUS_COPY_B, zemCardLayout::RECORD_LOG_STATUS_COUNT, bytesB, validB);
    }
    // Descriptor bytes for R/W buffer i; crc as for logs.
    static std::vector<uint8_t> BufferDescriptor(uint16_t number, const std::u16string& name, uint16_t storage,
                                                 bool autoColumns, uint32_t rows, uint32_t columns, uint32_t dataSize,
                                                 int64_t crc = -1)
    {
        using namespace zemCardLayout;
        std::vector<uint8_t> d(RW_DESCRIPTOR_SIZE, 0);
        d[RW_ENABLED] = 1;
        Put16(d, RW_NUMBER, number);
        for (size_t i = 0; i < name.size() && i < RW_NAME_UNITS; ++i)
            Put16(d, RW_NAME + 2 * i, uint16_t(name[i]));
        Put16(d, RW_STORAGE, storage);
        Put16(d, RW_AUTO, autoColumns ? 1 : 0);
        Put32(d, RW_ROWS, rows);
        Put32(d, RW_COLUMNS, columns);
        Put32(d, RW_DATA_SIZE, dataSize);
        Put32(d, RW_CRC, crc < 0 ? Crc(d.data(), RW_CRC) : uint32_t(crc));
        return d;
    }
    void SetBufferDescriptor(uint32_t buffer, const std::vector<uint8_t>& descriptor)
    {
        std::copy(descriptor.begin(), descriptor.end(), m_header.begin() + BufferDescriptorAt(buffer));
    }
    // Overwrites card bytes anywhere: in the header or in a module.
    void Patch(uint64_t offset, const uint8_t* bytes, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
        {
            const uint64_t at = offset + i;
            if (at < m_header.size())
                m_header[size_t(at)] = bytes[i];
            else if (at >= zemCardLayout::MODULE_BASE && at < m_size)
            {
                const uint64_t inModules = at - zemCardLayout::MODULE_BASE;
                Module(uint32_t(inModules /
                                zemCardLayout::MODULE_SIZE))[size_t(inModules % zemCardLayout::MODULE_SIZE)] = bytes[i];
            }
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
        using namespace zemCardLayout;
        for (uint32_t i = 0; i < LOG_COUNT; ++i)
            fix(LogDescriptor(i), LOG_CRC);
        for (uint32_t i = 0; i < RW_COUNT; ++i)
            fix(BufferDescriptorAt(i), RW_CRC);
        for (uint32_t j = 0; j < STATUS_COUNT; ++j)
            for (uint32_t half : {0u, STATUS_COPY_B})
                fix(StatusRecord(j) + half, (j < AUDIT_STATUS ? LOG_STATUS_COUNT : RECORD_LOG_STATUS_COUNT) + 4);
        Seal();
    }
    uint8_t* AlarmDetails(uint32_t log)
    {
        return &m_header[zemCardLayout::ALARM_DETAILS + zemCardLayout::ALARM_DETAILS_LOG_SIZE * log];
    }

    // Fixes the header CRC; call after the last change to the bytes it covers.
    void Seal() { Put32(zemCardLayout::HEADER_CRC, Crc(m_header.data(), zemCardLayout::HEADER_CRC)); }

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
        const uint32_t at = StatusRecord(record) + half;
        Put32(at + countAt, value);
        const uint32_t crc = Crc(&m_header[at], countAt + 4);
        Put32(at + countAt + 4, valid ? crc : crc ^ 1);
    }
    // The module's bytes, this image's own: a shared module is copied first.
    std::vector<uint8_t>& Module(uint32_t module)
    {
        std::shared_ptr<std::vector<uint8_t>>& bytes = m_modules[module];
        if (!bytes)
            bytes = std::make_shared<std::vector<uint8_t>>(zemCardLayout::MODULE_SIZE, 0);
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
