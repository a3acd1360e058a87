/*
 * Keeps the rows of a unit's Modbus register map and works out which of the 65536 addresses the
 * rows occupy. SetEntries takes in copies of the unit's records in their saved row order, the
 * editing methods work on those rows, and GetEntries hands out copies sorted by address with the
 * row number packed into the flags. A cell per address holds the count of rows there and the first
 * of them; RebuildAddressMap fills the cells, and Check judges by them, so they must be current
 * when it runs. Sizes, latches, log records and type casts all lean on GetRegisterCount, GetLog
 * and the type that ResolveId leads to.
 */
#include "modbus/zemModbusMap.h"

#include <algorithm>

#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdFormat.h"
#include "ids/zemIdTypeMembers.h"
#include "ids/zemIdValue.h"
#include "ids/zemStatusBits.h"
#include "setup/zemLogBlock.h"
#include "setup/zemModbusSlaveBase.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "unit/zemFlowComputer.h"

namespace
{
// One more than the highest 16-bit address. It also stands for "no shared address" in
// m_lowestShared, since no real address reaches it.
constexpr uint32_t ADDRESS_COUNT = 65536;
// The ids that LogFieldId puts in place of a log's own time and ident fields.
constexpr uint16_t LOG_TIME_ID = 5146;
constexpr uint16_t LOG_IDENT_ID = 5145;

// The row number that GetEntries stored in the flags. 0 means either the first row or a record
// that never had a position.
uint32_t Position(const zemModbusEntry& record)
{
    return (record.flags & zemModbusMap::POSITION_MASK) >> zemModbusMap::POSITION_SHIFT;
}
} // namespace

zemModbusMap::zemModbusMap(zemFlowComputer* unit) : m_unit(unit), m_cells(new Cell[ADDRESS_COUNT])
{
    // The number of log slots is fixed here; LoadLogs only refills them and drops references
    // beyond them. Without a unit there are no slots, and GetLog gives null for every number.
    m_logs.assign(unit ? size_t(unit->GetMaxLogCount()) : 0, nullptr);
}

zemModbusMap::~zemModbusMap()
{
    Clear();
}

void zemModbusMap::Clear()
{
    // The map owns its records, so they are deleted here. The cells hold row numbers, which would
    // point past the emptied list if the map were not rebuilt.
    for (zemModbusEntry* record : m_records)
        delete record;
    m_records.clear();
    RebuildAddressMap();
}

void zemModbusMap::LoadLogs()
{
    // The slots hold pointers to the setup's own blocks, not copies, so old ones are dropped
    // before the setup is looked at, even when there is none.
    std::fill(m_logs.begin(), m_logs.end(), nullptr);
    zemSetupData* setup = m_unit ? m_unit->GetSetupData() : nullptr;
    if (!setup)
        return;
    for (zemSetupBlock* block : setup->FindBlocks({zemMakeTag("LOGS")}))
    {
        // The block's reference is its slot number, the same number a row keeps in logRef. A block
        // of another class or with a reference beyond the slots is passed over.
        const zemLogDataInfo* log = dynamic_cast<const zemLogDataInfo*>(block);
        if (log && log->reference < m_logs.size())
            m_logs[log->reference] = log;
    }
}

// The caller keeps its records: the map stores copies and skips null entries.
void zemModbusMap::SetEntries(const std::vector<zemModbusEntry*>& records)
{
    // The copies are complete before the old records are deleted, so the call also works when it
    // is given records of this map.
    std::vector<zemModbusEntry*> copies;
    copies.reserve(records.size());
    for (const zemModbusEntry* record : records)
        if (record)
            copies.push_back(new zemModbusEntry(*record));
    for (zemModbusEntry* record : m_records)
        delete record;
    m_records = std::move(copies);
    LoadLogs();
    // Positions 2, 0, 1 come out as 0, 1, 2. When no record has a position, the order stays as
    // given; records with equal positions keep their order because the sort is stable.
    const bool placed =
        std::any_of(m_records.begin(), m_records.end(), [](const zemModbusEntry* r) { return Position(*r) != 0; });
    if (placed)
        std::stable_sort(m_records.begin(), m_records.end(),
                         [](const zemModbusEntry* a, const zemModbusEntry* b) { return Position(*a) < Position(*b); });
    RebuildAddressMap();
}

// Returns new records that the caller must delete. Rows at addresses 100 and 40 come back as 40
// with position 1 and 100 with position 0, from which SetEntries restores the original row order.
std::vector<zemModbusEntry*> zemModbusMap::GetEntries() const
{
    std::vector<zemModbusEntry*> copies;
    copies.reserve(m_records.size());
    for (size_t row = 0; row < m_records.size(); ++row)
    {
        zemModbusEntry* copy = new zemModbusEntry(*m_records[row]);
        // The old position bits are cleared first, else the new row number would be mixed with the
        // one from the last load. The remaining flags stay as they are.
        copy->flags = (copy->flags & ~POSITION_MASK) | ((uint32_t(row) & 0xFFFFu) << POSITION_SHIFT);
        copies.push_back(copy);
    }
    std::stable_sort(copies.begin(), copies.end(),
                     [](const zemModbusEntry* a, const zemModbusEntry* b) { return a->addr < b->addr; });
    return copies;
}

bool zemModbusMap::IsStatusBitRow(const zemModbusEntry& record)
{
    return (record.flags & zemModbusEntry::STATUS_BIT) != 0;
}

// The status bit flag takes precedence: a row with both flags counts as a status bit row.
bool zemModbusMap::IsLogRow(const zemModbusEntry& record)
{
    return !IsStatusBitRow(record) && (record.flags & zemModbusEntry::LOG_RECORD) != 0;
}

// Null when there is no unit or id manager; an id the manager does not find, or one numbered 0,
// gives the manager's null id instead.
const zemIdType* zemModbusMap::ResolveId(const zemModbusEntry& record) const
{
    zemFCIdManager* ids = m_unit ? m_unit->GetIdManager() : nullptr;
    if (!ids)
        return nullptr;
    const zemIdType* id = ids->FindById(record.id.GetIdNumber(), record.id.GetElementIndex());
    return id && id->GetIdNumber() != 0 ? id : ids->GetNullId();
}

// The type the row has without a cast: that of its id, or of the chosen part when a member is set.
// The record's own type stands in when no id can be resolved, so it may then be a cast one.
uint16_t zemModbusMap::GetNaturalType(const zemModbusEntry& record) const
{
    const zemIdType* id = ResolveId(record);
    const uint16_t type = id ? id->GetType() : record.type;
    if (record.member == 0)
        return type;
    return uint16_t(zemIdTypeMember::FindTypeMember(type, record.member).partType);
}

// Works from the record's type, which a cast may have changed, and not from the type of its id.
uint32_t zemModbusMap::GetValueSize(const zemModbusEntry& record)
{
    // The whole value needs no look-up of the type's parts (a list of texts).
    // A type code the program does not know has no size (and no box: rows
    // come from units and files).
    if (record.member == 0)
        return zemIdTypeSize(record.type);
    const zemIdTypeMember part = zemIdTypeMember::FindTypeMember(record.type, record.member);
    return zemIdTypeSize(uint16_t(part.partType));
}

// The value's size divided by the register size, rounded up: 8 bytes in registers of 2 take 4
// registers, 7 bytes also take 4. The result is at least 1, even for an unknown type of size 0, so
// callers can subtract 1 or step by it.
uint32_t zemModbusMap::GetRegisterCount(const zemModbusEntry& record)
{
    const uint32_t value = GetValueSize(record);
    // Only a file can bring a SIZE of 0; it serves one register rather than
    // a division by zero.
    if (record.size == 0 || record.size >= value)
        return 1;
    return (value + record.size - 1) / record.size;
}

// Must run after any change of rows, addresses, types or sizes that Check is to see. With one row
// on 100 and 101 and a later one on 101, cell 101 has count 2, its first row is the earlier one,
// and m_lowestShared becomes 101.
void zemModbusMap::RebuildAddressMap()
{
    std::fill(m_cells.get(), m_cells.get() + ADDRESS_COUNT, Cell());
    m_lowestShared = ADDRESS_COUNT;
    for (size_t row = 0; row < m_records.size(); ++row)
    {
        const zemModbusEntry& record = *m_records[row];
        // Status bit rows take no cells, so several bits can sit at one address without being
        // reported as shared.
        if (IsStatusBitRow(record))
            continue;
        // Computed in 32 bits and cut at the end of the cells: a row at 65535 with 2 registers
        // would end at 65537 and write outside the array.
        const uint32_t end = std::min<uint32_t>(uint32_t(record.addr) + GetRegisterCount(record), ADDRESS_COUNT);
        for (uint32_t address = record.addr; address < end; ++address)
        {
            Cell& cell = m_cells[address];
            if (cell.count++ == 0)
                cell.firstRow = int32_t(row);
            else if (address < m_lowestShared)
                m_lowestShared = address;
        }
    }
}

// Returns the first problem found, or an empty text. Shared addresses are tested before latches,
// so in the latch loop a used cell belongs to exactly one row.
wxString zemModbusMap::Check() const
{
    if (m_records.empty())
        return zemTranslate("Modbus setup must have some records!");
    if (m_lowestShared < ADDRESS_COUNT)
        return wxString::Format(zemTranslate("Address %d used more then once"), int(m_lowestShared));
    for (const zemModbusEntry* record : m_records)
    {
        if (record->latch == 0)
            continue;
        const Cell& cell = m_cells[record->latchAddr];
        // A latch must point to the first register of a row. With a row at 200 that has 2
        // registers, 200 is accepted and 201 is not; an address held only by a status bit row
        // counts as not configured.
        if (cell.count == 0 || m_records[size_t(cell.firstRow)]->addr != record->latchAddr)
            return wxString::Format(zemTranslate("Latch address %d not configured"), int(record->latchAddr));
    }
    return wxString();
}

bool zemModbusMap::Validate() const
{
    const wxString problem = Check();
    if (problem.empty())
        return true;
    zemMessageBox(problem, zemTranslate("Message"), wxOK);
    return false;
}

// The address right after the row before the position, or 0 at the top. A position past the end
// follows the last row. The result has 16 bits, so after a row that ends at 65535 it is 0.
uint16_t zemModbusMap::NextAddress(size_t position) const
{
    if (position == 0 || m_records.empty())
        return 0;
    const zemModbusEntry& before = *m_records[std::min(position, m_records.size()) - 1];
    return uint16_t(before.addr + GetRegisterCount(before));
}

// Takes ownership of the record and overwrites its address. The position is cut to the end of the
// list, so callers should use the returned row; the rows below keep their addresses.
size_t zemModbusMap::Insert(size_t position, zemModbusEntry* record)
{
    position = std::min(position, m_records.size());
    record->addr = NextAddress(position);
    m_records.insert(m_records.begin() + std::ptrdiff_t(position), record);
    return position;
}

size_t zemModbusMap::InsertId(size_t position, const zemIdType* id)
{
    zemModbusEntry* record = new zemModbusEntry;
    if (id)
    {
        record->id = id->GetReference();
        record->type = uint8_t(id->GetType());
        record->size = uint8_t(zemFCIdManager::SizeOfType(id->GetType()));
    }
    return Insert(position, record);
}

size_t zemModbusMap::InsertLogField(size_t position, const zemIdType* id, int logNumber)
{
    zemModbusEntry* record = new zemModbusEntry;
    record->flags = zemModbusEntry::LOG_RECORD;
    // This is the slot number that GetLog looks up, so it must match the reference of the log's
    // block.
    record->logRef = uint8_t(logNumber);
    if (id)
    {
        record->id = id->GetReference();
        record->type = uint8_t(id->GetType());
        record->size = uint8_t(zemFCIdManager::SizeOfType(id->GetType()));
    }
    return Insert(position, record);
}

size_t zemModbusMap::InsertStatusBit(size_t position, const zemStatusMask& bit)
{
    zemModbusEntry* record = new zemModbusEntry;
    record->flags = zemModbusEntry::STATUS_BIT;
    if (bit.GetId())
        record->id = bit.GetId()->GetReference();
    record->type = 3;
    record->size = 1;
    // The mask tells the bits of one id apart; GetText finds the bit's name by comparing it with
    // the id's status masks.
    record->mask = bit.GetMask();
    return Insert(position, record);
}

// Swaps two log fields, known by their unique names, for fixed ids. Any other id comes back
// unchanged, as does every id when there is no id manager.
const zemIdType* zemModbusMap::LogFieldId(const zemIdType* id) const
{
    zemFCIdManager* ids = m_unit ? m_unit->GetIdManager() : nullptr;
    if (!id || !ids)
        return id;
    const wxString name = id->GetUniqueName();
    if (name == "log.date_time")
        return ids->FindById(LOG_TIME_ID, 0);
    if (name == "log.ident")
        return ids->FindById(LOG_IDENT_ID, 0);
    return id;
}

void zemModbusMap::DeleteRows(std::vector<size_t> rows)
{
    // Rows go from the highest down, so that a removal does not shift those still to be removed.
    // Doubles must be dropped first: with 2, 5, 2 the second 2 would delete the row that moved up
    // into its place.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    {
        if (*it >= m_records.size())
            continue;
        delete m_records[*it];
        m_records.erase(m_records.begin() + std::ptrdiff_t(*it));
    }
    RebuildAddressMap();
}

void zemModbusMap::ToggleBlockEnd(size_t row)
{
    // The flag marks the last row of a block for CollectRows. It does not touch addresses, so the
    // cells stay valid.
    if (row < m_records.size())
        m_records[row]->flags ^= zemModbusEntry::SEPARATOR;
}

const zemLogDataInfo* zemModbusMap::GetLog(uint32_t logRef) const
{
    return logRef < m_logs.size() ? m_logs[logRef] : nullptr;
}

wxString zemModbusMap::GetLogName(uint32_t logRef) const
{
    const zemLogDataInfo* log = GetLog(logRef);
    return log ? log->setupName : zemTranslate("Unknown");
}

wxString zemModbusMap::GetText(size_t row, int column) const
{
    const zemModbusEntry* record = GetRecord(row);
    if (!record)
        return wxString();
    const bool bit = IsStatusBitRow(*record);
    switch (column)
    {
    case 0:
        return " ";
    case 1:
        return wxString::Format("%u", unsigned(record->addr));
    case 2: {
        const zemIdType* id = ResolveId(*record);
        wxString text = id ? zemIdFormat::GetLabelWithUnit(*id, "%s (%s)") : wxString();
        if (bit)
        {
            wxString name;
            bool found = false;
            // The masks in the list are ours to delete, so the loop runs on to the end after a
            // match instead of breaking out.
            for (zemStatusMask* mask : zemStatusMask::GetStatusMasks(const_cast<zemIdType*>(id)))
            {
                if (!found && mask->GetMask() == record->mask && m_unit)
                {
                    name = m_unit->GetTranslatedText(mask->GetTextId());
                    found = true;
                }
                delete mask;
            }
            text += found ? ": " + name : wxString::Format(zemTranslate(": Unknown mask %08x"), record->mask);
        }
        else if (IsLogRow(*record))
            text += wxString::Format(zemTranslate(" [Log: %s]"), GetLogName(record->logRef));
        else if (record->member != 0 && id)
            text += zemIdTypeMember::FindTypeMember(id->GetType(), record->member).suffix;
        return text;
    }
    case 3: {
        if (bit)
            return zemTranslate("Bit");
        if (zemIdTypeSize(record->type) == 0)
            return zemTranslate("Unknown");
        const wxString name = zemFCIdManager::TypeName(record->type);
        // A type in parentheses is a cast, that is, one that differs from the row's natural type.
        return record->type == GetNaturalType(*record) ? name : "(" + name + ")";
    }
    case 4:
        return bit ? zemTranslate("1 bit") : wxString::Format("%u", unsigned(record->size));
    case 5: {
        if (bit)
            return "-";
        static const char* const longOrders[] = {"12345678", "34127856", "56781234", "78563412",
                                                 "21436587", "43218765", "65872143", "87654321"};
        static const char* const shortOrders[] = {"1234", "2143", "3412", "4321"};
        // The same order number reads differently by value size: order 1 is "2143" in general but
        // "34127856" for an 8-byte value. Numbers from 4 to 7 are found only in the long table.
        if (record->order < 4 && GetValueSize(*record) != 8)
            return zemTranslate(shortOrders[record->order]);
        if (record->order < 8)
            return zemTranslate(longOrders[record->order]);
        return zemTranslate("Unknown");
    }
    case 6:
        if (record->latch == 0)
            return zemTranslate("None");
        if (record->latch == 1)
            return wxString::Format("%u", unsigned(record->latchAddr));
        return zemTranslate("Unknown");
    case 7: {
        static const char* const access[] = {"Read only", "Read/Write", "Read/Write to dataflash", "Unknown"};
        return zemTranslate(access[record->flags & zemModbusEntry::ACCESS_MASK]);
    }
    case 8:
        return IsLogRow(*record) ? wxString::Format("%d", int(record->logRec)) : wxString("-");
    default:
        return wxString();
    }
}

// The rows come back ascending, without doubles and within the list, whatever the selection holds.
// A current row outside the list, such as -1, gives no rows for the row and block scopes.
std::vector<size_t> zemModbusMap::CollectRows(Scope scope, int current, const std::vector<size_t>& selected) const
{
    std::vector<size_t> rows;
    const size_t count = m_records.size();
    auto blockEnd = [this](size_t row) { return (m_records[row]->flags & zemModbusEntry::SEPARATOR) != 0; };
    switch (scope)
    {
    case SCOPE_ALL:
        for (size_t i = 0; i < count; ++i)
            rows.push_back(i);
        break;
    case SCOPE_SELECTION:
        for (size_t i : selected)
            if (i < count)
                rows.push_back(i);
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
        break;
    case SCOPE_ROW:
        if (current >= 0 && size_t(current) < count)
            rows.push_back(size_t(current));
        break;
    case SCOPE_BLOCK:
    case SCOPE_REST_OF_BLOCK: {
        if (current < 0 || size_t(current) >= count)
            break;
        size_t first = size_t(current);
        // Goes up until the row above ends another block. With block ends at rows 3 and 7 and
        // current row 5, the block is 4 to 7 and the rest of the block is 5 to 7. A block without
        // an end mark runs to the last row.
        if (scope == SCOPE_BLOCK)
            while (first > 0 && !blockEnd(first - 1))
                --first;
        for (size_t i = first; i < count; ++i)
        {
            rows.push_back(i);
            if (i >= size_t(current) && blockEnd(i))
                break;
        }
        break;
    }
    }
    return rows;
}

// Types 9 to 15 cannot be the target of a cast, and a whole value of such a type keeps it. With
// natural type 10, code 10 passes and code 3 does not; with natural type 3, code 5 passes and code
// 12 does not.
bool zemModbusMap::IsTypeCastAllowed(uint16_t naturalType, uint16_t code, uint8_t member)
{
    auto structured = [](uint16_t type) { return type >= 9 && type <= 15; };
    if (member == 0 && code == naturalType)
        return true;
    if (member == 0 && structured(naturalType))
        return false;
    return !structured(code);
}

namespace
{
// Orders 4 to 7 exist only for 8-byte values; longer values take 0.
void FixOrder(zemModbusEntry& record, uint32_t valueSize)
{
    // Order 6 on a 4-byte value becomes 2, the same choice within the shorter table.
    if (valueSize > 8)
        record.order = 0;
    else if (valueSize <= 4 && record.order >= 4 && record.order <= 7)
        record.order = uint8_t(record.order - 4);
}
} // namespace

// Applies one kind of change to the given rows in their order. It is not all or nothing: a refused
// row is counted while the others still change, and the returned message covers them together. An
// empty text means there is nothing to report.
wxString zemModbusMap::ChangeType(const std::vector<size_t>& rows, Kind kind, int64_t value, uint16_t latchAddress)
{
    if (rows.empty())
        return wxString();
    unsigned refused = 0;
    // Only KIND_ADDRESS uses this: the address for the next row, counted in 32 bits so that going
    // past 65535 shows. A negative start becomes 0.
    uint32_t running = uint32_t(std::max<int64_t>(0, value));
    zemFCIdManager* ids = m_unit ? m_unit->GetIdManager() : nullptr;
    for (size_t row : rows)
    {
        zemModbusEntry* record = GetRecord(row);
        if (!record)
            continue;
        const bool bit = IsStatusBitRow(*record);
        const zemIdType* id = ResolveId(*record);
        // Set when a row would pass address 65535. It ends the whole loop; rows already changed
        // keep their change and the later ones are left alone.
        bool stop = false;
        switch (kind)
        {
        case KIND_TYPE: {
            if (bit)
            {
                ++refused;
                break;
            }
            const uint16_t natural = GetNaturalType(*record);
            if (value == DEFAULT_VALUE)
                record->type = uint8_t(natural);
            else if (IsTypeCastAllowed(natural, uint16_t(value), record->member))
                record->type = uint8_t(value);
            else
                ++refused;
            // The new type may be shorter or longer than the old one, so the byte order has to be
            // brought back into the range for its size.
            FixOrder(*record, GetValueSize(*record));
            break;
        }
        case KIND_SIZE: {
            if (bit)
            {
                ++refused;
                break;
            }
            const uint8_t old = record->size;
            record->size = uint8_t(value == DEFAULT_VALUE ? zemIdTypeSize(record->type) : value);
            // The new size must be stored before the registers can be counted, hence the old one
            // kept for undoing. An 8-byte value at 65533 fits with size 4, ending at 65534, but
            // with size 2 it would end at 65536 and is refused.
            if (uint32_t(record->addr) + GetRegisterCount(*record) - 1 > 65535)
            {
                record->size = old;
                ++refused;
                stop = true;
            }
            else if (record->size > 8)
                record->order = 0;
            break;
        }
        case KIND_ORDER: {
            if (bit)
            {
                ++refused;
                break;
            }
            const uint32_t valueSize = GetValueSize(*record);
            record->order = uint8_t(value);
            // The cap of 4 makes FixOrder treat every value that is not 8 bytes long as a short
            // one, so order 5 becomes 1. Values longer than 8 are then set to 0 below.
            if (valueSize != 8)
                FixOrder(*record, std::min<uint32_t>(valueSize, 4));
            if (valueSize > 8)
            {
                record->order = 0;
                ++refused;
            }
            break;
        }
        case KIND_LATCH:
            record->latch = uint8_t(value);
            record->latchAddr = latchAddress;
            break;
        case KIND_MEMBER:
            if (bit)
            {
                ++refused;
                break;
            }
            record->member = uint8_t(value);
            record->type = uint8_t(GetNaturalType(*record));
            record->size = uint8_t(zemIdTypeSize(record->type));
            FixOrder(*record, GetValueSize(*record));
            break;
        case KIND_ADDRESS: {
            // The rows are laid out without gaps from the start address: with 2, 4 and 1 registers
            // from 100 they get 100, 102 and 106.
            const uint32_t registers = GetRegisterCount(*record);
            if (running + registers - 1 > 65535)
            {
                ++refused;
                stop = true;
                break;
            }
            record->addr = uint16_t(running);
            running += registers;
            break;
        }
        case KIND_ACCESS: {
            // Bit 63 of the id's flags allows writing, and access 2 (dataflash) needs bit 0 as
            // well. Read only is accepted for every row; without an id the flags are 0 and nothing
            // else is.
            const uint64_t flags = id ? id->GetFlags() : 0;
            const bool writable = (flags >> 63) & 1;
            if ((value != 0 && !writable) || (value == 2 && !(flags & 1)))
                ++refused;
            else
                record->flags = (record->flags & ~zemModbusEntry::ACCESS_MASK) | (uint32_t(value) & 0x3);
            break;
        }
        case KIND_ID_INDEX: {
            // An id with a single element has no index to change, so the row is left as it is and
            // not counted as refused.
            if (!id || id->GetElementCount() < 2)
                break;
            // The range is tested on the 64-bit value, before the cast to 16 bits could wrap a
            // large index onto a valid one.
            const zemIdType* indexed = value >= 0 && value < int64_t(id->GetElementCount()) && ids
                                           ? ids->FindById(id->GetIdNumber(), uint16_t(value))
                                           : nullptr;
            if (zemIdType::IsEmptyId(indexed))
                ++refused;
            else
                record->id = indexed->GetReference();
            break;
        }
        case KIND_LOG_RECORD: {
            const zemLogDataInfo* log = IsLogRow(*record) ? GetLog(record->logRef) : nullptr;
            // A log of no records has no last record to fall back to.
            if (!log || log->numberOfRecords == 0)
            {
                ++refused;
                break;
            }
            if (value >= 0 && value < int64_t(log->numberOfRecords))
                record->logRec = uint32_t(value);
            else
            {
                // An out-of-range record still changes the row: for a log of 10 records, 12
                // becomes 9, the last one, and the message is given too.
                record->logRec = log->numberOfRecords - 1;
                ++refused;
            }
            break;
        }
        }
        if (stop)
            break;
    }
    // Once for all rows, and also after an early stop, since the rows changed before it may occupy
    // other registers now.
    RebuildAddressMap();
    if (!refused)
        return wxString();
    // Indexed by kind, so the texts must stay in the order of the Kind values. An empty text makes
    // refusals silent, as for status bit rows in KIND_MEMBER.
    static const char* const messages[] = {
        "Unable to typecast some registers.",
        "Unable to change some sizes: Address went over 65535.",
        "Types with size greater then 8 must be ordered in standard order.",
        "",
        "",
        "Unable to change some addresses: Address went over 65535.",
        "Some entries are not writable.",
        "Unable to change some indexes: ID not found!",
        "Unable to change some entries: Log not found, Item part of a log, or log record is too high!",
    };
    return messages[kind][0] ? zemTranslate(messages[kind]) : wxString();
}

// Collects the log rows of the selection, ignoring the others, and works out how often they can be
// copied. True only if they share one log and one record, follow each other without gaps and have
// room for at least one copy; otherwise the message says why. The group is what Duplicate takes.
bool zemModbusMap::CheckDuplicate(const std::vector<size_t>& selected, DuplicateGroup& group, wxString& message) const
{
    group = DuplicateGroup();
    for (size_t row : CollectRows(SCOPE_SELECTION, -1, selected))
        if (IsLogRow(*m_records[row]))
            group.rows.push_back(row);
    if (!group.rows.empty())
    {
        const zemModbusEntry& last = *m_records[group.rows.back()];
        group.logRef = last.logRef;
        group.logRec = last.logRec;
        // Starts above every address so that the first row sets it. The high end is exclusive: the
        // address after the last register.
        group.low = 65536;
        for (auto it = group.rows.rbegin(); it != group.rows.rend(); ++it)
        {
            const zemModbusEntry& r = *m_records[*it];
            if (r.logRef != group.logRef)
            {
                message = zemTranslate("Items must be from the same log!");
                return false;
            }
            if (r.logRec != group.logRec)
            {
                message = zemTranslate("Items must have the same log record!");
                return false;
            }
            group.low = std::min<uint32_t>(group.low, r.addr);
            group.high = std::max<uint32_t>(group.high, r.addr + GetRegisterCount(r));
        }
    }
    if (group.rows.empty())
    {
        message = zemTranslate("Nothing to do!");
        return false;
    }
    std::vector<const zemModbusEntry*> sorted;
    for (size_t row : group.rows)
        sorted.push_back(m_records[row]);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const zemModbusEntry* a, const zemModbusEntry* b) { return a->addr < b->addr; });
    // Each row must end exactly where the next one starts, so overlaps fail as well as gaps: a row
    // at 100 with 2 registers needs its neighbour at 102, not 101 or 103.
    for (size_t i = 0; i + 1 < sorted.size(); ++i)
        if (sorted[i]->addr + GetRegisterCount(*sorted[i]) != sorted[i + 1]->addr)
        {
            message = zemTranslate("Addresses must be consecutive for this function to work!");
            return false;
        }
    // A count the user may ask for: no copy past address 65535 or past the
    // last record of a log the slots know; a log they do not know bounds
    // only the record number itself.
    const uint32_t span = group.high - group.low;
    // Whole groups that fit above this one: for addresses 100 to 103, high is 104 and span 4,
    // which gives (65536 - 104) / 4 = 16358. A high end past 65536 is cut, so that the subtraction
    // cannot wrap.
    const uint32_t byAddress = span ? (65536 - std::min<uint32_t>(group.high, 65536)) / span : 0;
    const zemLogDataInfo* log = GetLog(group.logRef);
    // For a log of 10 records and a group at record 3 this leaves 6 copies, for records 4 to 9.
    const uint32_t byRecord = !log                                  ? 0xFFFFFFFFu - group.logRec
                              : log->numberOfRecords > group.logRec ? log->numberOfRecords - 1 - group.logRec
                                                                    : 0;
    group.maxCopies = std::min(byAddress, byRecord);
    if (byAddress == 0)
    {
        message = zemTranslate("Unable to change some addresses: Address went over 65535.");
        return false;
    }
    if (byRecord == 0)
    {
        message = zemTranslate(
            "Unable to change some entries: Log not found, Item part of a log, or log record is too high!");
        return false;
    }
    return true;
}

// Expects a group from CheckDuplicate with the rows unchanged since, because it holds row numbers.
// The cut to maxCopies keeps the new addresses within 16 bits and the records within a known log.
void zemModbusMap::Duplicate(const DuplicateGroup& group, uint32_t copies)
{
    if (group.rows.empty())
        return;
    copies = std::min(copies, group.maxCopies);
    const uint32_t span = group.high - group.low;
    // The copies go right below the group's last row, first copy first. Other rows keep their
    // addresses, so a copy can land on registers already in use, which Check then reports.
    size_t at = group.rows.back() + 1;
    std::vector<zemModbusEntry*> made;
    for (uint32_t k = 1; k <= copies; ++k)
        for (size_t row : group.rows)
        {
            zemModbusEntry* copy = new zemModbusEntry(*m_records[row]);
            // Moves the row up by k spans: with low 100, high 104 and span 4, the row at 102 gets
            // 106 in the first copy and 110 in the second.
            copy->addr = uint16_t(copy->addr - group.low + group.high + (k - 1) * span);
            copy->logRec = group.logRec + k;
            made.push_back(copy);
        }
    m_records.insert(m_records.begin() + std::ptrdiff_t(std::min(at, m_records.size())), made.begin(), made.end());
    RebuildAddressMap();
}
