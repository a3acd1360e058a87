#include "modbus/zemModbusMap.h"

#include <algorithm>

#include "common/zemCommon.h"
#include "common/zemMessageSeam.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdFormat.h"
#include "ids/zemIdTypeMembers.h"
#include "ids/zemStatusBits.h"
#include "setup/zemLogBlock.h"
#include "setup/zemModbusSlaveBase.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "unit/zemFlowComputer.h"

namespace
{
constexpr uint32_t ADDRESS_COUNT = 65536;
constexpr uint16_t LOG_TIME_ID = 5146;
constexpr uint16_t LOG_IDENT_ID = 5145;

uint32_t Position(const zemModbusEntry& record)
{
    return (record.flags & zemModbusMap::POSITION_MASK) >> zemModbusMap::POSITION_SHIFT;
}
} // namespace

zemModbusMap::zemModbusMap(zemFlowComputer* unit) : m_unit(unit), m_cells(new Cell[ADDRESS_COUNT])
{
    m_logs.assign(unit ? size_t(unit->GetMaxLogCount()) : 0, nullptr);
}

zemModbusMap::~zemModbusMap()
{
    Clear();
}

void zemModbusMap::Clear()
{
    for (zemModbusEntry* record : m_records)
        delete record;
    m_records.clear();
    RebuildAddressMap();
}

void zemModbusMap::LoadLogs()
{
    std::fill(m_logs.begin(), m_logs.end(), nullptr);
    zemSetupData* setup = m_unit ? m_unit->GetSetupData() : nullptr;
    if (!setup)
        return;
    for (zemSetupBlock* block : setup->FindBlocks({zemMakeTag("LOGS")}))
    {
        const zemLogDataInfo* log = dynamic_cast<const zemLogDataInfo*>(block);
        if (log && log->reference < m_logs.size())
            m_logs[log->reference] = log;
    }
}

void zemModbusMap::SetEntries(const std::vector<zemModbusEntry*>& records)
{
    std::vector<zemModbusEntry*> copies;
    copies.reserve(records.size());
    for (const zemModbusEntry* record : records)
        if (record)
            copies.push_back(new zemModbusEntry(*record));
    for (zemModbusEntry* record : m_records)
        delete record;
    m_records = std::move(copies);
    LoadLogs();
    const bool placed =
        std::any_of(m_records.begin(), m_records.end(), [](const zemModbusEntry* r) { return Position(*r) != 0; });
    if (placed)
        std::stable_sort(m_records.begin(), m_records.end(),
                         [](const zemModbusEntry* a, const zemModbusEntry* b) { return Position(*a) < Position(*b); });
    RebuildAddressMap();
}

std::vector<zemModbusEntry*> zemModbusMap::GetEntries() const
{
    std::vector<zemModbusEntry*> copies;
    copies.reserve(m_records.size());
    for (size_t row = 0; row < m_records.size(); ++row)
    {
        zemModbusEntry* copy = new zemModbusEntry(*m_records[row]);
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

bool zemModbusMap::IsLogRow(const zemModbusEntry& record)
{
    return !IsStatusBitRow(record) && (record.flags & zemModbusEntry::LOG_RECORD) != 0;
}

const zemIdType* zemModbusMap::ResolveId(const zemModbusEntry& record) const
{
    zemFCIdManager* ids = m_unit ? m_unit->GetIdManager() : nullptr;
    if (!ids)
        return nullptr;
    const zemIdType* id = ids->FindById(record.id.GetIdNumber(), record.id.GetElementIndex());
    return id && id->GetIdNumber() != 0 ? id : ids->GetNullId();
}

uint16_t zemModbusMap::GetNaturalType(const zemModbusEntry& record) const
{
    const zemIdType* id = ResolveId(record);
    const uint16_t type = id ? id->GetType() : record.type;
    if (record.member == 0)
        return type;
    return uint16_t(zemIdTypeMember::FindTypeMember(type, record.member).partType);
}

uint32_t zemModbusMap::GetValueSize(const zemModbusEntry& record)
{
    const zemIdTypeMember part = zemIdTypeMember::FindTypeMember(record.type, record.member);
    return zemFCIdManager::SizeOfType(uint16_t(part.partType));
}

uint32_t zemModbusMap::GetRegisterCount(const zemModbusEntry& record)
{
    const uint32_t value = GetValueSize(record);
    // Only a file can bring a SIZE of 0; it serves one register rather than
    // a division by zero.
    if (record.size == 0 || record.size >= value)
        return 1;
    return (value + record.size - 1) / record.size;
}

void zemModbusMap::RebuildAddressMap()
{
    std::fill(m_cells.get(), m_cells.get() + ADDRESS_COUNT, Cell());
    for (size_t row = 0; row < m_records.size(); ++row)
    {
        const zemModbusEntry& record = *m_records[row];
        if (IsStatusBitRow(record))
            continue;
        const uint32_t end = std::min<uint32_t>(uint32_t(record.addr) + GetRegisterCount(record), ADDRESS_COUNT);
        for (uint32_t address = record.addr; address < end; ++address)
        {
            Cell& cell = m_cells[address];
            if (cell.count++ == 0)
                cell.firstRow = int32_t(row);
        }
    }
}

wxString zemModbusMap::Check() const
{
    if (m_records.empty())
        return zemTranslate("Modbus setup must have some records!");
    for (uint32_t address = 0; address < ADDRESS_COUNT; ++address)
        if (m_cells[address].count > 1)
            return wxString::Format(zemTranslate("Address %d used more then once"), int(address));
    for (const zemModbusEntry* record : m_records)
    {
        if (record->latch == 0)
            continue;
        const Cell& cell = m_cells[record->latchAddr];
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

uint16_t zemModbusMap::NextAddress(size_t position) const
{
    if (position == 0 || m_records.empty())
        return 0;
    const zemModbusEntry& before = *m_records[std::min(position, m_records.size()) - 1];
    return uint16_t(before.addr + GetRegisterCount(before));
}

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
    record->mask = bit.GetMask();
    return Insert(position, record);
}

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
    case 2:
    {
        const zemIdType* id = ResolveId(*record);
        wxString text = id ? zemIdFormat::GetLabelWithUnit(*id, "%s (%s)") : wxString();
        if (bit)
        {
            wxString name;
            bool found = false;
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
    case 3:
    {
        if (bit)
            return zemTranslate("Bit");
        const wxString name = zemFCIdManager::TypeName(record->type);
        return record->type == GetNaturalType(*record) ? name : "(" + name + ")";
    }
    case 4:
        return bit ? zemTranslate("1 bit") : wxString::Format("%u", unsigned(record->size));
    case 5:
    {
        if (bit)
            return "-";
        static const char* const longOrders[] = {"12345678", "34127856", "56781234", "78563412",
                                                 "21436587", "43218765", "65872143", "87654321"};
        static const char* const shortOrders[] = {"1234", "2143", "3412", "4321"};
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
    case 7:
    {
        static const char* const access[] = {"Read only", "Read/Write", "Read/Write to dataflash", "Unknown"};
        return zemTranslate(access[record->flags & zemModbusEntry::ACCESS_MASK]);
    }
    case 8:
        return IsLogRow(*record) ? wxString::Format("%d", int(record->logRec)) : wxString("-");
    default:
        return wxString();
    }
}
