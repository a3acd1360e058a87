#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "ids/zemIdValue.h"
#include "setup/zemSetupBlock.h"

class zemFCIdManager;
class zemIdType;

// The unit's stream configuration as the preset defaults need it. The unit
// object implements it next to zemSetupUnit; a unit without it has no
// streams, and then no stream default is set.
class zemSetupStreams
{
public:
    virtual ~zemSetupStreams() = default;
    // 0 to 8; 0 when the unit has no machine type.
    virtual int GetStreamCount() const = 0;
    // The 6-bit type of a stream; 0 when the unit has no machine type.
    virtual int GetStreamType(int stream) const = 0;
};

// One factory default: the id by number (the element is the stream index for
// stream defaults, 0 for the station) and how its value is made.
enum zemPresetDefaultKind : uint8_t
{
    ZEM_PRESET_NUMBER,
    ZEM_PRESET_EMPTY_STRING,
    ZEM_PRESET_STREAM_COUNT,
    ZEM_PRESET_STREAM_TYPE,
};

struct zemPresetDefault
{
    zemPresetDefaultKind kind;
    uint16_t idNumber;
    const char* uniqueName; // the dictionary's name of the id, for checks
    double value;           // ZEM_PRESET_NUMBER only
};

struct zemPresetDefaultTable
{
    const char* name;
    const zemPresetDefault* rows;
    size_t count;
};

// The factory default tables in the order they are applied: the station
// table, then the stream tables.
std::vector<zemPresetDefaultTable> zemGetPresetDefaultTables();

// The "PRST" block: the values of every preset id (flags bit 0) between the
// dictionary, the device image and the setup file. Each entry keeps the value
// last exchanged with the unit or a file (or a default); the dictionary holds
// the working value the pages edit. Building an image moves no entry: the
// entries take the sent values only once the unit stored them
// (KeepSentValues), so the next Upload still records every change it sends.
// Not on a field list: its settings are the dictionary's preset ids, each at
// the offset and in the type the dictionary gives, so no list names them.
class zemPresetDataBlock : public zemSetupBlock
{
public:
    static constexpr uint32_t PAYLOAD_SIZE = 10260;
    static constexpr uint32_t IMAGE_SIZE = HEADER_SIZE + PAYLOAD_SIZE;

    class zemIdValuePair
    {
    public:
        explicit zemIdValuePair(zemIdType* id) : id(id) { value.Clear(); }
        virtual ~zemIdValuePair() = default;

        zemIdType* id; // the dictionary's; not owned
        zemIdValue value;
    };

    explicit zemPresetDataBlock(zemSetupData* owner) : zemSetupBlock(owner) {}

    uint32_t GetType() const override;
    uint32_t DoGetSize() override;
    void DoRead() override;
    void DoWrite() override;
    void SetDefaults() override;
    void DoWriteFile(zemFileOut& file) override;
    void DoReadFile(zemFileIn& file) override;
    bool IsEqual(zemSetupBlock* other) override;
    zemAuditRecordList GetAuditRecords(zemSetupAuditFactory& factory) override;
    void ApplyIdValues() override;
    void KeepSentValues() override;

    // The stored value of a preset id; null for any other id. Builds nothing.
    zemIdValue* GetValue(const zemIdType* id) const;
    void BuildEntries();
    size_t GetEntryCount() const { return m_entries.size(); }
    const zemIdValuePair& GetEntry(size_t i) const { return *m_entries[i]; }

    void SetStreamDefaults(int stream, int streamType);
    void SetGasLimitDefaults(zemFCIdManager& manager, int stream);
    void SetDensityDefaults(zemFCIdManager& manager, int stream);
    void SetZFactorTableDefaults(zemFCIdManager& manager, int stream);
    void SetDensityTableDefaults(zemFCIdManager& manager, int stream);
    void SetGasPropertyDefaults(zemFCIdManager& manager, int stream);

private:
    zemFCIdManager* GetIdManager() const;
    void Apply(const zemPresetDefault* rows, size_t count, zemFCIdManager& manager, int element, int streamCount,
               int streamType);

    std::vector<std::unique_ptr<zemIdValuePair>> m_entries;
    std::unordered_map<const zemIdType*, zemIdValuePair*> m_index;
};
