/*
 * Plays the setup side of the simulated unit: keeps a setup image in the unit's device memory and
 * answers the requests that copy, poll and activate it, along with value lists and audit entries.
 * Each request names a block of the unit by address, and its handler moves bytes between that
 * block and device memory, reads the block as a list or leaves a result in it. The constructor
 * makes room in device memory, publishes the system information and installs the handlers. That
 * information is a snapshot, so PublishSystemInfo must run again after one of its fields changes.
 */
#include "zemSimSetup.h"

#include "zemSimSystemInfoBuilder.h"

#include <algorithm>
#include <cstring>

#include <zlib.h>

namespace
{
const uint8_t kNoBlock = 1;
const uint8_t kOutOfRange = 2;

// Callers pass 32-bit words, so the 64-bit sum cannot wrap: offset 0xFFFFFFF0 with length 0x20
// gives 0x100000010 and is refused. A range ending exactly at `size` fits.
bool Fits(size_t size, uint64_t offset, uint64_t length)
{
    return offset + length <= size;
}
} // namespace

// 1628 bytes: a 20-byte header, 200 directory entries of 8 bytes and an 8-byte footer. "END " in
// entry 0 makes the directory empty. The CRC covers the first 1620 bytes, all but the footer, and
// is stored lowest byte first.
std::vector<uint8_t> zemSimSetup::EmptyImage()
{
    const uint32_t size = 20 + 1600 + 8;
    std::vector<uint8_t> image(size, 0);
    std::memcpy(image.data(), "SETP", 4);
    zemSimUnit::Put32(image, 4, size);
    zemSimUnit::Put32(image, 12, 1);
    for (int k = 0; k < 200; ++k)
        std::memcpy(image.data() + 20 + 8 * k, k == 0 ? "END " : "NULL", 4);
    std::memcpy(image.data() + size - 8, "FOOT", 4);
    const uint32_t crc = uint32_t(crc32(0, image.data(), uInt(size - 8)));
    for (int i = 0; i < 4; ++i)
        image[size - 4 + i] = uint8_t(crc >> (8 * i));
    return image;
}

// Device memory is grown if it ends before the setup area does, because StoreImage, StoredImage
// and SlotHasBlock index from setupAddress without checking. The handlers hold a pointer to this
// object, so it must outlive their use and not move.
zemSimSetup::zemSimSetup(zemSimUnit& unit, uint32_t address, uint32_t size)
    : setupAddress(address), setupSize(size), m_unit(unit), m_slots(200)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_unit.Lock());
        std::vector<uint8_t>& memory = m_unit.GetState().deviceMemory;
        if (memory.size() < size_t(address) + size)
            memory.resize(size_t(address) + size, 0);
    }
    PublishSystemInfo();
    Install();
}

void zemSimSetup::PublishSystemInfo()
{
    zemSimSystemInfoValues values;
    values.firmware = firmware;
    values.setupAddress = setupAddress;
    values.setupSize = setupSize;
    values.presetChecksum = presetChecksum;
    values.loggingSize = loggingSize;
    values.loggingBlockSize = loggingBlockSize;
    values.activeAddress = activeAddress;
    values.activeSize = activeSize;
    values.batteryAddress = batteryAddress;
    values.batterySize = batterySize;
    std::lock_guard<std::recursive_mutex> lock(m_unit.Lock());
    m_unit.GetState().systemInfo = zemSimSystemInfo(values);
}

// Grows device memory if needed, then publishes the new address and size so that a reader can find
// the area.
void zemSimSetup::StoreArea(bool battery, uint32_t address, const std::vector<uint8_t>& bytes)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_unit.Lock());
        std::vector<uint8_t>& memory = m_unit.GetState().deviceMemory;
        if (memory.size() < size_t(address) + bytes.size())
            memory.resize(size_t(address) + bytes.size(), 0);
        std::copy(bytes.begin(), bytes.end(), memory.begin() + address);
        (battery ? batteryAddress : activeAddress) = address;
        (battery ? batterySize : activeSize) = uint32_t(bytes.size());
    }
    PublishSystemInfo();
}

// The area is cleared first, so a shorter image leaves no tail of the one before it. An image
// longer than setupSize is cut there.
void zemSimSetup::StoreImage(const std::vector<uint8_t>& image)
{
    std::lock_guard<std::recursive_mutex> lock(m_unit.Lock());
    std::vector<uint8_t>& memory = m_unit.GetState().deviceMemory;
    std::fill(memory.begin() + setupAddress, memory.begin() + setupAddress + setupSize, 0);
    std::copy(image.begin(), image.begin() + std::min<size_t>(image.size(), setupSize), memory.begin() + setupAddress);
}

std::vector<uint8_t> zemSimSetup::StoredImage()
{
    std::lock_guard<std::recursive_mutex> lock(m_unit.Lock());
    const std::vector<uint8_t>& memory = m_unit.GetState().deviceMemory;
    // The length comes from the image's own header. Less than 28 (header and footer alone) or more
    // than the area means no usable image; a cleared area reads 0 and gives an empty result.
    const uint32_t size = zemSimUnit::Get32(memory.data() + setupAddress + 4);
    if (size < 28 || size > setupSize)
        return {};
    return std::vector<uint8_t>(memory.begin() + setupAddress, memory.begin() + setupAddress + size);
}

// Takes no lock itself. "END " closes the directory, so later slots are empty whatever their tags
// say: with "LOGS", "NULL", "END ", only slot 0 has a block.
bool zemSimSetup::SlotHasBlock(int slot)
{
    const std::vector<uint8_t>& memory = m_unit.GetState().deviceMemory;
    const uint8_t* image = memory.data() + setupAddress;
    if (std::memcmp(image, "SETP", 4) != 0)
        return false;
    for (int k = 0; k <= slot; ++k)
    {
        const uint8_t* tag = image + 20 + 8 * k;
        if (std::memcmp(tag, "END ", 4) == 0)
            return false;
        if (k == slot)
            return std::memcmp(tag, "NULL", 4) != 0;
    }
    return false;
}

void zemSimSetup::Install()
{
    using Request = const std::vector<uint8_t>&;
    auto notify = [this](const char* code, Request q) {
        if (onRequest)
            onRequest(code, q);
    };
    // The words follow the two code bytes: block address at 2 and, for "Mw" and "Mr", offset in
    // the block at 6, device address at 10 and length at 14.
    auto get32 = [](Request q, size_t at) { return zemSimUnit::Get32(q.data() + at); };

    m_unit.SetHandler("Mw", [=](zemSimUnit& u, Request q, std::vector<uint8_t>& r) {
        notify("Mw", q);
        zemSimUnit::Block* b = u.FindBlock(get32(q, 2));
        std::vector<uint8_t>& memory = u.GetState().deviceMemory;
        const uint32_t offset = get32(q, 6), device = get32(q, 10), size = get32(q, 14);
        if (!Fits(b->data.size(), offset, size) || !Fits(memory.size(), device, size))
        {
            r[2] = kOutOfRange;
            return;
        }
        std::copy(b->data.begin() + offset, b->data.begin() + offset + size, memory.begin() + device);
        // The bytes are already in device memory; only the reported end of the write is delayed.
        // One write is tracked at a time, so a later one into the setup area replaces it.
        if (device >= setupAddress && device < setupAddress + setupSize && writePendingPolls > 0)
        {
            m_writeBlock = get32(q, 2);
            m_writeCountdown = writePendingPolls;
            m_writeArmed = true;
        }
    });
    m_unit.SetHandler("Mr", [=](zemSimUnit& u, Request q, std::vector<uint8_t>& r) {
        notify("Mr", q);
        zemSimUnit::Block* b = u.FindBlock(get32(q, 2));
        const std::vector<uint8_t>& memory = u.GetState().deviceMemory;
        const uint32_t offset = get32(q, 6), device = get32(q, 10), size = get32(q, 14);
        if (!Fits(b->data.size(), offset, size) || !Fits(memory.size(), device, size))
        {
            r[2] = kOutOfRange;
            return;
        }
        std::copy(memory.begin() + device, memory.begin() + device + size, b->data.begin() + offset);
    });
    m_unit.SetHandler("MQ", [=](zemSimUnit& u, Request q, std::vector<uint8_t>& r) {
        notify("MQ", q);
        const uint32_t address = get32(q, 2);
        zemSimUnit::Block* b = u.FindBlock(address);
        if (!b)
        {
            r[2] = kNoBlock;
            return;
        }
        if (m_writeArmed && address == m_writeBlock)
        {
            // With writePendingPolls = 2, two polls answer writeStatus with the progress words 2
            // and 1, and the third leaves the reply as it was passed in. With writeNeverEnds the
            // word stays the same.
            if (m_writeCountdown == 0)
            {
                m_writeArmed = false;
                return;
            }
            r[2] = writeStatus;
            r[3] = uint8_t(m_writeCountdown >> 8);
            r[4] = uint8_t(m_writeCountdown);
            if (!writeNeverEnds)
                --m_writeCountdown;
            else
                ++heldByNeverEnding;
            return;
        }
        b->AnswerStatus(r);
    });
    m_unit.SetHandler("RA", [=](zemSimUnit& u, Request q, std::vector<uint8_t>&) {
        notify("RA", q);
        zemSimUnit::Block* b = u.FindBlock(get32(q, 2));
        activationRequest = b->data;
        for (int slot = 0; slot < int(m_slots.size()); ++slot)
        {
            SlotState& s = m_slots[slot];
            const bool requested = size_t(slot) < b->data.size() && b->data[slot] == 1;
            const bool present = SlotHasBlock(slot);
            // States are 0 for no block, 1 for present or finished, 2 for in progress and 3 for
            // failed. `final` is fixed here, so changing failingSlots later affects only the next
            // "RA". Slots beyond the block's end count as not requested.
            s.final = failingSlots.count(slot) ? 3 : 1;
            s.polls = 0;
            if (!present)
                s.state = 0;
            else if (!requested)
                s.state = 1;
            else if (activationPolls == 0 && !activationNeverEnds)
                s.state = s.final;
            else
            {
                s.state = 2;
                s.polls = activationPolls;
            }
        }
    });
    m_unit.SetHandler("RI", [=](zemSimUnit& u, Request q, std::vector<uint8_t>&) {
        notify("RI", q);
        zemSimUnit::Block* b = u.FindBlock(get32(q, 2));
        std::vector<uint8_t> table(4 * m_slots.size(), 0);
        for (size_t slot = 0; slot < m_slots.size(); ++slot)
        {
            SlotState& s = m_slots[slot];
            // The state is written before the countdown moves: with activationPolls = 2, two polls
            // report 2 and the third reports the final state. A failed slot carries failWord's
            // bits on top of the 3.
            zemSimUnit::Put32(table, 4 * slot, s.state | (s.state == 3 ? failWord : 0));
            if (s.state == 2 && activationNeverEnds)
                ++heldByNeverEnding;
            if (s.state == 2 && !activationNeverEnds && s.polls > 0 && --s.polls == 0)
                s.state = s.final;
        }
        std::copy(table.begin(), table.begin() + std::min(table.size(), b->data.size()), b->data.begin());
    });
    m_unit.SetHandler("XC", [=](zemSimUnit& u, Request q, std::vector<uint8_t>& r) {
        notify("XC", q);
        zemSimUnit::Block* b = u.FindBlock(get32(q, 2));
        std::vector<uint8_t>& list = b->data;
        if (list.size() < 8)
        {
            r[2] = kOutOfRange;
            return;
        }
        const uint32_t n = zemSimUnit::Get32(list.data());
        // The count is widened before multiplying: 49367441 * 87 would wrap to 71 in 32 bits and
        // pass for a short list.
        if (!Fits(list.size(), 8, uint64_t(n) * 87))
        {
            r[2] = kOutOfRange;
            return;
        }
        for (uint32_t k = 0; k < n; ++k)
        {
            uint8_t* e = list.data() + 8 + 87 * k;
            // Entry layout: kind at 0, id number at 1, element at 3, 80 value bytes from 6 and the
            // read mark at 86.
            const std::pair<uint16_t, uint16_t> key(uint16_t(e[1] << 8 | e[2]), uint16_t(e[3] << 8 | e[4]));
            uint64_t bits = 0;
            if (e[0] == 'R')
            {
                // The unit fills in what it knows and marks it read.
                const auto raw = idValues.find(key);
                const auto counter = counters.find(key);
                std::fill(e + 6, e + 86, uint8_t(0));
                if (raw != idValues.end())
                    std::copy(raw->second.begin(), raw->second.begin() + std::min<size_t>(raw->second.size(), 80),
                              e + 6);
                else
                {
                    // Raw bytes in idValues win over a counter. An unknown id reads as 0.0 with
                    // mark 0, which tells it from a counter that really is 0. Doubles go highest
                    // byte first.
                    const double value = counter != counters.end() ? counter->second : 0.0;
                    std::memcpy(&bits, &value, 8);
                    for (int i = 0; i < 8; ++i)
                        e[6 + i] = uint8_t(bits >> (56 - 8 * i));
                }
                e[86] = raw != idValues.end() || counter != counters.end() ? 1 : 0;
            }
            else if (e[0] == 'W')
            {
                for (int i = 0; i < 8; ++i)
                    bits = bits << 8 | e[6 + i];
                double value;
                std::memcpy(&value, &bits, 8);
                // Goes to counters only, so an id that also has raw bytes in idValues still reads
                // back as those.
                counters[key] = value;
            }
        }
        // Kept after the loop, so read entries hold the values that were answered. Refused lists
        // are not kept, and bytes after the last entry are dropped.
        transferLists.push_back(std::vector<uint8_t>(list.begin(), list.begin() + 8 + 87 * n));
    });
    // Serves both codes, and onRequest is told "AP" for either. The entry count is the big-endian
    // 16-bit word at byte 6.
    auto events = [=](zemSimUnit& u, Request q, std::vector<uint8_t>&) {
        notify("AP", q);
        auditBatches.push_back(u.FindBlock(get32(q, 2))->data);
        u.AddAuditEntries(auditBatches.back(), uint32_t(q[6]) << 8 | q[7]);
    };
    m_unit.SetHandler("AP", events);
    m_unit.SetHandler("Ap", events);
}
