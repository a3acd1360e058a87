#include "setup/zemAlarmLogBlocks.h"

#include <algorithm>

#include "common/zemCommon.h"
#include "common/zemFileIn.h"
#include "common/zemFileOut.h"
#include "ids/zemFCIdManager.h"
#include "setup/zemSetupBlockHelpers.h"
#include "setup/zemSetupData.h"

namespace
{
constexpr uint32_t TAG_ALIS = zemMakeTag("ALIS");
constexpr uint32_t TAG_ADET = zemMakeTag("ADET");
constexpr uint32_t TRIGGER_BYTES = 8;

zemSetupBlock* CreateAlarmList(zemSetupData* owner)
{
    return new zemAlarmListBlock(owner);
}
zemSetupBlock* CreateAlarmDetails(zemSetupData* owner)
{
    return new zemAlarmDetailsBlock(owner);
}

struct Registrar
{
    Registrar()
    {
        zemRegisterSetupBlock(TAG_ALIS, &CreateAlarmList);
        zemRegisterSetupBlock(TAG_ADET, &CreateAlarmDetails);
    }
} s_registrar;
} // namespace

zemAlarmLogBlock::zemAlarmLogBlock(zemSetupData* owner, uint32_t slots, bool hasTriggers, const Texts& texts)
    : zemSetupBlock(owner), m_slots(slots), m_hasTriggers(hasTriggers), m_texts(texts)
{
}

zemAlarmLogBlock::~zemAlarmLogBlock()
{
    DeleteTriggers();
}

void zemAlarmLogBlock::DeleteTriggers()
{
    for (zemAlarmTrigger* trigger : m_triggers)
        delete trigger;
    m_triggers.clear();
}

uint32_t zemAlarmLogBlock::DoGetSize()
{
    // count, slots, two access levels; the details log adds n and the triggers
    uint32_t size = HEADER_SIZE + 2 + 4 * GetSlotCount() + 4;
    if (m_hasTriggers)
        size += 4 + TRIGGER_BYTES * uint32_t(m_triggers.size());
    return size;
}

void zemAlarmLogBlock::DoRead()
{
    ReadU16(m_idCount);
    for (Slot& slot : m_slots)
    {
        ReadU16(slot.idNumber);
        ReadU16(slot.element);
    }
    ReadU16(m_readAccess);
    ReadU16(m_writeAccess);
    if (!m_hasTriggers)
        return;
    uint32_t count = 0;
    ReadU32(count);
    // A count beyond the payload's bytes cannot be real triggers.
    count = std::min(count, GetRemaining() / TRIGGER_BYTES);
    m_triggers.reserve(m_triggers.size() + count);
    for (uint32_t i = 0; i < count; ++i)
    {
        uint16_t idNumber = 0, element = 0;
        ReadU16(idNumber);
        ReadU16(element);
        zemAlarmTrigger* trigger = new zemAlarmTrigger;
        trigger->reference = zemIdReference(idNumber, element);
        ReadU32(trigger->mask);
        m_triggers.push_back(trigger);
    }
}

void zemAlarmLogBlock::DoWrite()
{
    WriteU16(m_idCount);
    for (const Slot& slot : m_slots)
    {
        WriteU16(slot.idNumber);
        WriteU16(slot.element);
    }
    WriteU16(m_readAccess);
    WriteU16(m_writeAccess);
    if (!m_hasTriggers)
        return;
    WriteU32(uint32_t(m_triggers.size()));
    for (const zemAlarmTrigger* trigger : m_triggers)
    {
        WriteU16(trigger->reference.GetIdNumber());
        WriteU16(trigger->reference.GetElementIndex());
        WriteU32(trigger->mask);
    }
}

void zemAlarmLogBlock::DoWriteFile(zemFileOut& file)
{
    zemWriteLineUInt16(file, "NUM_IDS", m_idCount);
    file.WriteKey("ID_LIST");
    for (const Slot& slot : m_slots)
    {
        file.WriteUInt16(slot.idNumber);
        file.WriteUInt16(slot.element);
    }
    file.WriteKey("\n");
    zemWriteLineUInt16(file, "READACCESS", m_readAccess);
    zemWriteLineUInt16(file, "WRITEACCESS", m_writeAccess);
    if (!m_hasTriggers)
        return;
    zemFCIdManager* manager = zemGetBlockIdManager(*this);
    for (const zemAlarmTrigger* trigger : m_triggers)
    {
        file.WriteKey("ALARM");
        file.WriteString(manager ? trigger->reference.GetId(*manager)->GetUniqueName() : wxString());
        file.WriteKey("ALARMMASK");
        file.WriteUInt32(trigger->mask);
        file.WriteKey("ENDALARM");
        file.WriteKey("\n");
    }
}

void zemAlarmLogBlock::DoReadFile(zemFileIn& file)
{
    static const char* const keys[] = {"_BLOCK_DATA_END", "NUM_IDS", "ID_LIST",   "READACCESS",
                                       "WRITEACCESS",     "ALARM",   "ALARMMASK", nullptr};
    zemFCIdManager* manager = zemGetBlockIdManager(*this);
    zemAlarmTrigger* current = nullptr;
    for (;;)
    {
        const int key = zemReadKeyChoice(file, keys);
        switch (key)
        {
        case 0:
            return;
        case 1:
            file.ReadUInt16(m_idCount);
            break;
        case 2:
            for (Slot& slot : m_slots)
            {
                file.ReadUInt16(slot.idNumber);
                file.ReadUInt16(slot.element);
            }
            break;
        case 3:
            file.ReadUInt16(m_readAccess);
            break;
        case 4:
            file.ReadUInt16(m_writeAccess);
            break;
        case 5:
        case 6:
            if (!m_hasTriggers)
                break; // the alarm list log has no such keys
            if (key == 5)
            {
                wxString name;
                file.ReadString(name);
                current = nullptr;
                zemIdType* id = manager ? manager->FindByName(name, true) : nullptr;
                if (id && !zemIdType::IsEmptyId(id))
                {
                    current = new zemAlarmTrigger;
                    current->reference = id->GetReference();
                    m_triggers.push_back(current);
                }
            }
            else if (current)
                file.ReadUInt32(current->mask);
            break;
        case -2:
            ReportError(zemTranslate("Internal File Error"),
                        wxString::Format("pFile->Switch returned -2 (%s::DoReadFile)", m_texts.className));
            return;
        default:
            break;
        }
    }
}

bool zemAlarmLogBlock::IsEqual(zemSetupBlock* other)
{
    const zemAlarmLogBlock* log = dynamic_cast<const zemAlarmLogBlock*>(other);
    if (!log || log->GetType() != GetType() || log->m_idCount != m_idCount)
        return false;
    // Element indexes take no part: the pages edit only the id numbers.
    const uint32_t used = std::min<uint32_t>(m_idCount, GetSlotCount());
    for (uint32_t i = 0; i < used; ++i)
        if (m_slots[i].idNumber != log->m_slots[i].idNumber)
            return false;
    if (m_readAccess != log->m_readAccess || m_writeAccess != log->m_writeAccess)
        return false;
    if (!m_hasTriggers)
        return true;
    if (m_triggers.size() != log->m_triggers.size())
        return false;
    for (size_t i = 0; i < m_triggers.size(); ++i)
        if (m_triggers[i]->reference != log->m_triggers[i]->reference ||
            m_triggers[i]->mask != log->m_triggers[i]->mask)
            return false;
    return true;
}

zemAuditRecordList zemAlarmLogBlock::GetAuditRecords(zemSetupAuditFactory& factory)
{
    zemAuditRecordList records;
    if (zemSendAuditRecord* record = factory.MakeTextRecord(wxString(), m_texts.changeText))
        records.push_back(record);
    return records;
}

wxString zemAlarmLogBlock::GetName()
{
    return zemTranslate(m_texts.displayName);
}

void zemAlarmLogBlock::SetIdCount(uint16_t count)
{
    m_idCount = count;
    for (uint32_t i = count; i < GetSlotCount(); ++i)
        m_slots[i] = Slot();
}

uint16_t zemAlarmLogBlock::GetId(uint32_t slot) const
{
    return slot < GetSlotCount() ? m_slots[slot].idNumber : 0;
}

void zemAlarmLogBlock::SetId(uint32_t slot, uint16_t idNumber)
{
    if (slot < GetSlotCount())
        m_slots[slot].idNumber = idNumber;
}

uint16_t zemAlarmLogBlock::GetIdElement(uint32_t slot) const
{
    return slot < GetSlotCount() ? m_slots[slot].element : 0;
}

void zemAlarmLogBlock::SetIdElement(uint32_t slot, uint16_t element)
{
    if (slot < GetSlotCount())
        m_slots[slot].element = element;
}

zemAlarmListBlock::zemAlarmListBlock(zemSetupData* owner)
    : zemAlarmLogBlock(owner, SLOTS, false, {"zemAlarmListBlock", "Alarm List", "Alarm list log changed"})
{
}

uint32_t zemAlarmListBlock::GetType() const
{
    return TAG_ALIS;
}

zemAlarmDetailsBlock::zemAlarmDetailsBlock(zemSetupData* owner)
    : zemAlarmLogBlock(owner, SLOTS, true, {"zemAlarmDetailsBlock", "Alarm Details", "Alarm details log changed"})
{
}

uint32_t zemAlarmDetailsBlock::GetType() const
{
    return TAG_ADET;
}

void zemAlarmDetailsBlock::SetAlarms(const std::vector<zemAlarmTrigger*>& alarms)
{
    for (zemAlarmTrigger* trigger : m_triggers)
        if (std::find(alarms.begin(), alarms.end(), trigger) == alarms.end())
            delete trigger;
    m_triggers = alarms;
}
