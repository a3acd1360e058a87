#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The list the unit's id-transfer command ("XC") works through, as it lies
// in a block of the unit's memory: a header of two big-endian words (entry
// count, 0), then 87-byte entries, then one zero byte. The unit reads or
// writes each entry's value and marks the entries it has read.
class zemIdTransferList
{
public:
    static constexpr size_t HEADER_SIZE = 8;
    static constexpr size_t ENTRY_SIZE = 87;
    static constexpr size_t VALUE_SIZE = 80;
    // Offsets inside an entry.
    static constexpr size_t COMMAND_AT = 0;
    static constexpr size_t ID_AT = 1;
    static constexpr size_t ELEMENT_AT = 3;
    static constexpr size_t TYPE_AT = 5;
    static constexpr size_t VALUE_AT = 6;
    static constexpr size_t STATUS_AT = 86;
    // The status the unit gives an entry whose value it has filled in.
    static constexpr uint8_t STATUS_READ = 1;
    static constexpr uint8_t READ = 'R';
    static constexpr uint8_t WRITE = 'W';
    // More entries than this would not fit a 32-bit block size.
    static constexpr uint32_t MAX_ENTRIES = (0xFFFFFFFFu - HEADER_SIZE - 1) / ENTRY_SIZE;

    // Header, `count` zeroed entries and the trailing byte: 87 × count + 9
    // bytes. A count above MAX_ENTRIES gives an empty list (IsValid false).
    explicit zemIdTransferList(uint32_t count);

    bool IsValid() const { return !m_image.empty(); }
    uint32_t GetCount() const { return m_count; }
    // The whole image, trailing byte included.
    uint8_t* GetImage() { return m_image.data(); }
    const uint8_t* GetImage() const { return m_image.data(); }
    uint32_t GetImageSize() const { return uint32_t(m_image.size()); }
    // Header and entries, without the trailing byte.
    uint32_t GetListSize() const { return IsValid() ? GetImageSize() - 1 : 0; }
    static uint64_t ImageSize(uint64_t count) { return HEADER_SIZE + ENTRY_SIZE * count + 1; }

    // Sets the request of entry k; the value and status stay as they are.
    void SetEntry(uint32_t k, uint8_t command, uint16_t idNumber, uint16_t element, uint8_t type);
    void SetCommand(uint32_t k, uint8_t command) { Entry(k)[COMMAND_AT] = command; }
    uint8_t GetCommand(uint32_t k) const { return Entry(k)[COMMAND_AT]; }
    uint16_t GetIdNumber(uint32_t k) const;
    uint16_t GetElement(uint32_t k) const;
    uint8_t GetType(uint32_t k) const { return Entry(k)[TYPE_AT]; }
    uint8_t GetStatus(uint32_t k) const { return Entry(k)[STATUS_AT]; }
    // The value area: VALUE_SIZE bytes in the unit's encoding of the type.
    uint8_t* GetValue(uint32_t k) { return Entry(k) + VALUE_AT; }
    const uint8_t* GetValue(uint32_t k) const { return Entry(k) + VALUE_AT; }
    // The value area's first eight bytes as a big-endian double.
    double GetDouble(uint32_t k) const;
    void SetDouble(uint32_t k, double value);

    uint8_t* Entry(uint32_t k) { return m_image.data() + HEADER_SIZE + ENTRY_SIZE * size_t(k); }
    const uint8_t* Entry(uint32_t k) const { return m_image.data() + HEADER_SIZE + ENTRY_SIZE * size_t(k); }

private:
    uint32_t m_count = 0;
    std::vector<uint8_t> m_image;
};
