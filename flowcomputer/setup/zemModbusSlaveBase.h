#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "ids/zemIdType.h"

class zemDataBlock;
class zemFCIdManager;
class zemFileIn;
class zemFileOut;
class zemReport;
class zemSetupData;
struct zemListChange;

// One record of a Modbus slave register map: where one value (an id, a part
// of a composite id, one status bit of it or a data-log record) is served.
class zemModbusEntry
{
public:
    static constexpr uint32_t ACCESS_MASK = 0x3; // 0 read only, 1 read/write, 2 read/write to dataflash
    static constexpr uint32_t LOG_RECORD = 0x4;  // LOG_REF and LOG_REC are used
    static constexpr uint32_t STATUS_BIT = 0x8;  // MASK is used
    static constexpr uint32_t SEPARATOR = 0x80000000u;
    static constexpr uint32_t DEVICE_SIZE = 26;

    zemModbusEntry() = default;
    zemModbusEntry(const zemModbusEntry&) = default;
    zemModbusEntry& operator=(const zemModbusEntry&) = default;
    virtual ~zemModbusEntry() = default;

    uint32_t GetSize() const { return DEVICE_SIZE; }
    void DoWrite(zemDataBlock& block, zemFCIdManager* ids) const;
    // An id the dictionary does not know keeps the numbers read.
    void DoRead(zemDataBlock& block, zemFCIdManager* ids);
    void WriteFile(zemFileOut& file, zemFCIdManager* ids) const;
    // Called after the key "MBREC"; reads up to "ENDMBREC". False when no key
    // could be read.
    bool ReadFile(zemFileIn& file, zemFCIdManager* ids);
    bool IsEqual(const zemModbusEntry& other) const;
    void CopyFrom(const zemModbusEntry& other) { *this = other; }

    static wxString TypeName(int code);
    static wxString OrderName(int code);
    static wxString LatchName(int code);
    // The code of an exactly equal name; -1 for any other text.
    static int TypeFromName(const wxString& name);
    static int OrderFromName(const wxString& name);
    static int LatchFromName(const wxString& name);

    // One list for the image, the file section and the comparison.
    template <class Io, class E> static void Fields(Io& io, E& e, zemFCIdManager* ids);

    uint32_t flags = 0;
    uint16_t addr = 0;
    zemIdReference id;
    uint8_t member = 0;
    uint8_t type = 0;
    uint8_t size = 0;
    uint8_t order = 0;
    uint8_t latch = 0;
    uint16_t latchAddr = 0;
    uint8_t logRef = 0;
    uint32_t logRec = 0;
    uint32_t mask = 0;
};

// The register map a Modbus slave serves (serial slave block and the Modbus
// TCP slaves of the Ethernet port). It owns its records.
class zemModbusSlaveBase
{
public:
    zemModbusSlaveBase() = default;
    zemModbusSlaveBase(const zemModbusSlaveBase&) = delete;
    zemModbusSlaveBase& operator=(const zemModbusSlaveBase&) = delete;
    virtual ~zemModbusSlaveBase();

    // The setup data of the owning block; its unit has the id dictionary.
    virtual zemSetupData* GetSetupData() = 0;
    virtual uint8_t GetSlaveId() = 0;

    uint32_t GetRecordsSize() const { return zemModbusEntry::DEVICE_SIZE * uint32_t(m_records.size()); }
    void WriteRecords(zemDataBlock& block);
    // Appends up to n records; stops at the first one the block's bytes
    // cannot hold.
    void ReadRecords(zemDataBlock& block, uint32_t n);
    bool IsEqualRecords(const zemModbusSlaveBase& other) const;
    // Replaces the records by copies of the given ones.
    void SetRecords(const std::vector<zemModbusEntry*>& records);
    void SelectElement(uint16_t element);
    // Log rows name their log by number: they follow the logs' renumbering,
    // and a row whose log went names none (a number past the log slots).
    void FollowListChange(const zemListChange& change);
    static constexpr uint8_t NO_LOG = 0xFF;
    void PrintRecords(zemReport& report);
    // Writes a "*.mbsl" file; false, after "Error creating file!", when it
    // cannot be written.
    bool ExportCsv(const wxString& path);
    struct ImportStatus
    {
        enum Outcome
        {
            REPLACED,
            CANNOT_OPEN,
            // The reader has said where; the map is unchanged.
            DAMAGED,
            // No record could be read; said, and the map is unchanged.
            NOT_A_MAP,
        };
        Outcome outcome = REPLACED;
        // Lines left out for an unknown id or a field that is not valid.
        unsigned dropped = 0;
    };
    // Replaces the records by those of the file once it has been read to its
    // end; false, with the map unchanged, when the file cannot be opened or
    // is damaged. Lines left out are counted and said once.
    bool ImportCsv(const wxString& path, ImportStatus* status = nullptr);
    // The name a map is exported to: with the map filter chosen, a name
    // without an extension gets ".mbsl", so that the import lists it.
    static wxString ExportPath(const wxString& path, bool mapFilter);

    // The register-map editor and the owning blocks edit the list directly;
    // the map deletes what it holds.
    std::vector<zemModbusEntry*>& GetRecords() { return m_records; }
    const std::vector<zemModbusEntry*>& GetRecords() const { return m_records; }
    void DeleteRecords();

protected:
    zemFCIdManager* GetIdManager();

    std::vector<zemModbusEntry*> m_records;
};
