#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <wx/string.h>

class zemFlowComputer;
class zemIdType;
class zemLogDataInfo;
class zemModbusEntry;
class zemStatusMask;

// The register map a Modbus slave page edits, without windows: the records
// in row order, the addresses they cover, the texts of their rows and the
// checks made before the map is stored. The list control shows it.
class zemModbusMap
{
public:
    static constexpr int COLUMN_COUNT = 9;
    // FLAGS bits 15-30: the row position carried by saved copies.
    static constexpr int POSITION_SHIFT = 15;
    static constexpr uint32_t POSITION_MASK = 0xFFFFu << POSITION_SHIFT;

    // One address: the first row (in row order) that covers it, -1 for none,
    // and how many rows cover it.
    struct Cell
    {
        int32_t firstRow = -1;
        uint32_t count = 0;
    };

    explicit zemModbusMap(zemFlowComputer* unit);
    zemModbusMap(const zemModbusMap&) = delete;
    zemModbusMap& operator=(const zemModbusMap&) = delete;
    ~zemModbusMap();

    size_t GetCount() const { return m_records.size(); }
    zemModbusEntry* GetRecord(size_t row) const { return row < m_records.size() ? m_records[row] : nullptr; }
    const std::vector<zemModbusEntry*>& GetRecords() const { return m_records; }

    // Deep copies of the given records (they stay the caller's), in the row
    // order their positions give, or in the given order when none has one.
    // Reads the unit's data logs again.
    void SetEntries(const std::vector<zemModbusEntry*>& records);
    // New copies the caller owns, sorted by address, each carrying its row
    // position.
    std::vector<zemModbusEntry*> GetEntries() const;
    void Clear();

    // A new row before `position` (clamped to the end); result its row. Its
    // address follows the row before it; the rows after keep theirs.
    size_t InsertId(size_t position, const zemIdType* id);
    size_t InsertLogField(size_t position, const zemIdType* id, int logNumber);
    size_t InsertStatusBit(size_t position, const zemStatusMask& bit);
    // The address a new row at `position` gets (16 bits, so it wraps).
    uint16_t NextAddress(size_t position) const;
    // The log tree's pseudo-ids of a record's time stamp and identifier stand
    // for the unit's own ids; any other id is itself.
    const zemIdType* LogFieldId(const zemIdType* id) const;
    // Rows given by index; indexes out of range are ignored.
    void DeleteRows(std::vector<size_t> rows);
    void ToggleBlockEnd(size_t row);

    static bool IsStatusBitRow(const zemModbusEntry& record);
    static bool IsLogRow(const zemModbusEntry& record);
    // The type the record's id (or its part) has before any cast.
    uint16_t GetNaturalType(const zemModbusEntry& record) const;
    // Bytes of the value a record carries: its TYPE, or that type's part.
    static uint32_t GetValueSize(const zemModbusEntry& record);
    // Addresses the record covers; a SIZE of 0 counts as one register.
    static uint32_t GetRegisterCount(const zemModbusEntry& record);

    void RebuildAddressMap();
    const Cell& GetCell(uint16_t address) const { return m_cells[address]; }

    // The first problem of the map, empty when there is none.
    wxString Check() const;
    // Check, showing the problem in a message box; false when there is one.
    bool Validate() const;

    wxString GetText(size_t row, int column) const;
    // The name of a data log by its slot, "Unknown" when there is none.
    wxString GetLogName(uint32_t logRef) const;
    const zemLogDataInfo* GetLog(uint32_t logRef) const;
    int GetLogSlotCount() const { return int(m_logs.size()); }

    zemFlowComputer* GetUnit() const { return m_unit; }

    // Row sets the edit commands act on.
    enum Scope
    {
        SCOPE_ALL,
        SCOPE_SELECTION,
        SCOPE_BLOCK,
        SCOPE_ROW,
        SCOPE_REST_OF_BLOCK,
    };
    // The rows of a scope in row order; `current` is the focused row, -1 for
    // none (then the block and row scopes are empty).
    std::vector<size_t> CollectRows(Scope scope, int current, const std::vector<size_t>& selected) const;

    enum Kind
    {
        KIND_TYPE,
        KIND_SIZE,
        KIND_ORDER,
        KIND_LATCH,
        KIND_MEMBER,
        KIND_ADDRESS,
        KIND_ACCESS,
        KIND_ID_INDEX,
        KIND_LOG_RECORD,
    };
    static constexpr int DEFAULT_VALUE = -1;
    // Applies one change to the rows; the message of the kind when rows were
    // refused, else empty. Sizes and addresses stop at their first refusal.
    wxString ChangeType(const std::vector<size_t>& rows, Kind kind, int64_t value, uint16_t latchAddress = 0);
    static bool IsTypeCastAllowed(uint16_t naturalType, uint16_t code, uint8_t member);

    // The log rows of a selection that "Duplicate Records" copies, checked.
    struct DuplicateGroup
    {
        std::vector<size_t> rows; // list order
        uint32_t low = 0, high = 0;
        uint8_t logRef = 0;
        uint32_t logRec = 0;
        // Copies whose addresses stay within 65535 and whose records stay
        // inside the log.
        uint32_t maxCopies = 0;
    };
    // False with the message when the selection cannot be duplicated.
    bool CheckDuplicate(const std::vector<size_t>& selected, DuplicateGroup& group, wxString& message) const;
    // Inserts `copies` copies of the group after its last row.
    void Duplicate(const DuplicateGroup& group, uint32_t copies);

private:
    size_t Insert(size_t position, zemModbusEntry* record);
    const zemIdType* ResolveId(const zemModbusEntry& record) const;
    void LoadLogs();

    zemFlowComputer* m_unit;
    std::vector<zemModbusEntry*> m_records;
    std::vector<const zemLogDataInfo*> m_logs;
    std::unique_ptr<Cell[]> m_cells;
    // The lowest address more than one row covers; 65536 for none.
    uint32_t m_lowestShared = 65536;
};
