#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "ids/zemIdValue.h"
#include "setup/zemCounterPresetTable.h"
#include "setup/zemSetupBlock.h"

class zemIdType;

// An id of the unit's dictionary with a value. The set flag marks a counter
// preset that the next download writes into the unit's counter; it lives in
// setup files only, never in the image.
struct zemIdValuePair
{
    zemIdType* id = nullptr; // not owned
    zemIdValue value;
    bool set = false;
};

// One FAT check: a moment, which of its fields take part in matching it, a
// resume flag and the ids to set with their values.
class zemFatCheckItem
{
public:
    zemFatCheckItem() = default;
    virtual ~zemFatCheckItem() = default;

    // second, minute, hour, weekday, day, month, year in century, hundredths
    std::array<uint8_t, 8> timeDate{};
    bool resume = false;
    bool checkHour = true;
    bool checkMinute = true;
    bool checkSecond = true;
    bool checkMillisecond = true;
    bool checkDay = true;
    bool checkMonth = true;
    bool checkYear = true;
    std::vector<std::unique_ptr<zemIdValuePair>> values;

    // Bit 0 the resume flag, bits 1 to 7 the check flags.
    uint8_t GetFlagByte() const;
    void SetFlagByte(uint8_t flags);
};

// What the additional data block needs of the calculation block: its script
// carries a FAT_CHECK table built from the FAT items, so it is rebuilt after
// they were read from a file.
class zemFatCheckScriptOwner
{
public:
    virtual ~zemFatCheckScriptOwner() = default;
    virtual void RebuildScript() = 0;
};

// "ADDD": data that goes to the unit with the setup but is no id setting,
// one of four lists chosen by the type byte.
class zemAdditionalDataBlock : public zemSetupBlock, public zemCounterPresetTable
{
public:
    enum : uint8_t
    {
        TYPE_FILES = 0,
        TYPE_COUNTERS = 1,
        TYPE_FAT = 2,
        TYPE_VALUES = 3,
    };
    // The image counts attached files in one byte.
    static constexpr size_t MAX_FILES = 255;

    // An attached file; its size is the length of its data.
    class zemFile
    {
    public:
        virtual ~zemFile() = default;
        uint32_t GetSize() const { return uint32_t(data.size()); }

        wxString name;
        std::vector<uint8_t> data;
    };

    explicit zemAdditionalDataBlock(zemSetupData* owner) : zemSetupBlock(owner) {}

    uint32_t GetType() const override;
    uint32_t DoGetSize() override;
    void DoRead() override;
    void DoWrite() override;
    void DoWriteFile(zemFileOut& file) override;
    void DoReadFile(zemFileIn& file) override;
    bool IsEqual(zemSetupBlock* other) override;

    uint8_t GetDataType() const { return m_type; }

    // The counter presets the next download writes into the unit.
    bool IsCounterPresetTable() const override { return m_type == TYPE_COUNTERS; }
    size_t GetPresetCount() const override { return m_counters.size(); }
    bool IsPresetPending(size_t i) const override { return i < m_counters.size() && m_counters[i]->set; }
    zemIdType* GetPresetId(size_t i) const override { return i < m_counters.size() ? m_counters[i]->id : nullptr; }
    double GetPresetValue(size_t i) const override
    {
        return i < m_counters.size() ? m_counters[i]->value.GetDouble() : 0.0;
    }
    void ClearPresetPending(size_t i) override
    {
        if (i < m_counters.size())
            m_counters[i]->set = false;
    }
    void SetDataType(uint8_t type) { m_type = type; }

    // Only the list of the block's type is written, read, compared and counted.
    // At most MAX_FILES files go into the image.
    std::vector<std::unique_ptr<zemFile>>& GetFiles() { return m_files; }
    std::vector<std::unique_ptr<zemIdValuePair>>& GetCounters() { return m_counters; }
    std::vector<std::unique_ptr<zemFatCheckItem>>& GetFatItems() { return m_fatItems; }
    std::vector<std::unique_ptr<zemIdValuePair>>& GetValues() { return m_values; }

private:
    size_t WrittenFileCount() const;
    void ReadPairs(std::vector<std::unique_ptr<zemIdValuePair>>& list);
    void WritePairs(const std::vector<std::unique_ptr<zemIdValuePair>>& list);
    bool ReadFileSection(zemFileIn& file);
    bool ReadFatSection(zemFileIn& file);

    uint8_t m_type = TYPE_FILES;
    std::vector<std::unique_ptr<zemFile>> m_files;
    std::vector<std::unique_ptr<zemIdValuePair>> m_counters;
    std::vector<std::unique_ptr<zemFatCheckItem>> m_fatItems;
    std::vector<std::unique_ptr<zemIdValuePair>> m_values;
};
