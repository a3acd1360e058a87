#pragma once

#include <cstdint>
#include <vector>

#include "ids/zemIdType.h"
#include "setup/zemSetupBlock.h"

// An alarm word whose masked bits start a capture of the alarm details log.
struct zemAlarmTrigger
{
    zemIdReference reference;
    uint32_t mask = 0;
};

// The skeleton the alarm list and alarm details logs share: a fixed table of
// id slots (plain numbers, not resolved), two access levels and, for the
// details log, the trigger alarms.
class zemAlarmLogBlock : public zemSetupBlock
{
public:
    ~zemAlarmLogBlock() override;

    uint32_t DoGetSize() override;
    void DoRead() override;
    void DoWrite() override;
    void DoWriteFile(zemFileOut& file) override;
    void DoReadFile(zemFileIn& file) override;
    bool IsEqual(zemSetupBlock* other) override;
    zemAuditRecordList GetAuditRecords(zemSetupAuditFactory& factory) override;
    wxString GetName() override;

    uint32_t GetSlotCount() const { return uint32_t(m_slots.size()); }
    uint16_t GetIdCount() const { return m_idCount; }
    // Zeroes every slot from n on.
    void SetIdCount(uint16_t count);
    // Slot indexes outside the table read 0 and change nothing.
    uint16_t GetId(uint32_t slot) const;
    void SetId(uint32_t slot, uint16_t idNumber);
    uint16_t GetIdElement(uint32_t slot) const;
    void SetIdElement(uint32_t slot, uint16_t element);
    uint16_t GetReadAccess() const { return m_readAccess; }
    void SetReadAccess(uint16_t level) { m_readAccess = level; }
    uint16_t GetWriteAccess() const { return m_writeAccess; }
    void SetWriteAccess(uint16_t level) { m_writeAccess = level; }

protected:
    struct Texts
    {
        const char* className;
        const char* displayName; // translated
        const char* changeText;  // not translated
    };
    zemAlarmLogBlock(zemSetupData* owner, uint32_t slots, bool hasTriggers, const Texts& texts);

    // The triggers stay owned by the block.
    std::vector<zemAlarmTrigger*> m_triggers;

private:
    struct Slot
    {
        uint16_t idNumber = 0;
        uint16_t element = 0;
    };
    void DeleteTriggers();

    uint16_t m_idCount = 0;
    uint16_t m_readAccess = 100;
    uint16_t m_writeAccess = 0;
    std::vector<Slot> m_slots;
    bool m_hasTriggers;
    Texts m_texts;
};

// "ALIS": the alarm list log, 20 id slots.
class zemAlarmListBlock : public zemAlarmLogBlock
{
public:
    static constexpr uint32_t SLOTS = 20;
    explicit zemAlarmListBlock(zemSetupData* owner);
    uint32_t GetType() const override;
};

// "ADET": the alarm details log, 55 id slots and the trigger alarms.
class zemAlarmDetailsBlock : public zemAlarmLogBlock
{
public:
    static constexpr uint32_t SLOTS = 55;
    explicit zemAlarmDetailsBlock(zemSetupData* owner);
    uint32_t GetType() const override;

    // A copy of the pointers; the entries stay the block's.
    std::vector<zemAlarmTrigger*> GetAlarms() const { return m_triggers; }
    // Deletes the current entries and takes ownership of the given ones.
    void SetAlarms(const std::vector<zemAlarmTrigger*>& alarms);
};
