/*
 * Implements the alarm list and alarm details blocks over one base class, which keeps a table of
 * id numbers and elements. Each derived constructor passes in its slot count, whether it has
 * triggers, and its texts. The table is stored slot by slot without a length of its own, so it
 * must have its full size before it is read. The details block also owns a list of alarm triggers,
 * which it lends out and takes back as raw pointers.
 */
#include "setup/zemAlarmLogBlocks.h"

#include <algorithm>

#include "common/zemCommon.h"
#include "setup/zemSetupData.h"

namespace
{
constexpr uint32_t TAG_ALIS = zemMakeTag("ALIS");
constexpr uint32_t TAG_ADET = zemMakeTag("ADET");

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
    : zemFieldBlock(owner), m_slots(slots), m_hasTriggers(hasTriggers), m_texts(texts)
{
}

bool zemAlarmLogBlock::SlotTable::ReadImage(zemDataBlock& image, std::vector<Slot>& v) const
{
    // The vector's present size decides how much is read, at four bytes a slot: ten slots take 40
    // bytes. An empty vector would read nothing.
    for (Slot& slot : v)
    {
        image.ReadU16(slot.idNumber);
        image.ReadU16(slot.element);
    }
    return true;
}

void zemAlarmLogBlock::SlotTable::WriteImage(zemDataBlock& image, const std::vector<Slot>& v) const
{
    for (const Slot& slot : v)
    {
        image.WriteU16(slot.idNumber);
        image.WriteU16(slot.element);
    }
}

bool zemAlarmLogBlock::SlotTable::ReadFile(zemFileIn& file, std::vector<Slot>& v) const
{
    // Must follow the order of WriteValue, id number before element, over the same number of
    // slots.
    for (Slot& slot : v)
    {
        file.ReadUInt16(slot.idNumber);
        file.ReadUInt16(slot.element);
    }
    return true;
}

void zemAlarmLogBlock::SlotTable::WriteValue(zemFileOut& file, const std::vector<Slot>& v) const
{
    for (const Slot& slot : v)
    {
        file.WriteUInt16(slot.idNumber);
        file.WriteUInt16(slot.element);
    }
}

bool zemAlarmLogBlock::SlotTable::Same(const std::vector<Slot>& a, const std::vector<Slot>& b) const
{
    // Slots past the used count, or past the end of the shorter table, do not take part. With
    // three used slots only 0 to 2 are compared, and by id number alone.
    const size_t compared = std::min<size_t>(used, std::min(a.size(), b.size()));
    for (size_t i = 0; i < compared; ++i)
        if (a[i].idNumber != b[i].idNumber)
            return false;
    return true;
}

bool zemAlarmLogBlock::IsEqual(zemSetupBlock* other)
{
    // The type test keeps an alarm list from being compared with alarm details, which share this
    // base class. The null test has to come first.
    return other && other->GetType() == GetType() && zemFieldBlock::IsEqual(other);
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
    // The whole table is stored, so slots no longer in use are reset to keep old ids out of it. A
    // count of 3 clears slot 3 and all after it.
    for (uint32_t i = count; i < GetSlotCount(); ++i)
        m_slots[i] = Slot();
}

uint16_t zemAlarmLogBlock::GetId(uint32_t slot) const
{
    // Zero is also what a slot past the end gives, so the result alone does not show whether the
    // slot exists.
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

std::vector<zemAlarmTrigger*> zemAlarmDetailsBlock::GetAlarms() const
{
    // The pointers are only lent: the block still owns the triggers, and they stay valid until
    // SetAlarms drops them.
    std::vector<zemAlarmTrigger*> alarms;
    for (const auto& trigger : m_triggers)
        alarms.push_back(trigger.get());
    return alarms;
}

// Takes ownership of every pointer passed in, so each must be allocated with new, have no other
// owner and appear only once in the list.
void zemAlarmDetailsBlock::SetAlarms(const std::vector<zemAlarmTrigger*>& alarms)
{
    // An entry handed back in stays alive; every other old entry goes.
    for (auto& trigger : m_triggers)
        if (std::find(alarms.begin(), alarms.end(), trigger.get()) != alarms.end())
            (void)trigger.release();
    // Deletes what was not released above, so the release has to come first. Holding A and B and
    // given B and C, the block deletes A, keeps B and takes over C.
    m_triggers.clear();
    for (zemAlarmTrigger* trigger : alarms)
        m_triggers.emplace_back(trigger);
}
