#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ids/zemIdType.h"
#include "setup/zemFieldBlock.h"
#include "setup/zemFieldRecords.h"
#include "setup/zemIdFields.h"
#include "setup/zemSetupBlockHelpers.h"

// An alarm word whose masked bits start a capture of the alarm details log.
struct zemAlarmTrigger
{
    zemIdReference reference;
    uint32_t mask = 0;
};

// The skeleton the alarm list and alarm details logs share: a fixed table of
// id slots (plain numbers, not resolved), two access levels and, for the
// details log, the trigger alarms.
class zemAlarmLogBlock : public zemFieldBlock<zemAlarmLogBlock>
{
    friend struct zemSetupFieldAccess;

public:
    // Only a log of the same tag is the same log.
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
    const char* GetClassName() const override { return m_texts.className; }

    std::vector<std::unique_ptr<zemAlarmTrigger>> m_triggers;

private:
    struct Slot
    {
        uint16_t idNumber = 0;
        uint16_t element = 0;
        bool operator==(const Slot& other) const { return idNumber == other.idNumber && element == other.element; }
    };
    // The slots in the image and on one line of the file. Only the id
    // numbers of the slots in use are compared: the pages edit no more.
    struct SlotTable : zemFieldKind<SlotTable, std::vector<Slot>>
    {
        explicit SlotTable(uint16_t used) : used(used) {}
        bool ReadImage(zemDataBlock& image, std::vector<Slot>& v) const;
        void WriteImage(zemDataBlock& image, const std::vector<Slot>& v) const;
        bool ReadFile(zemFileIn& file, std::vector<Slot>& v) const;
        void WriteValue(zemFileOut& file, const std::vector<Slot>& v) const;
        bool Same(const std::vector<Slot>& a, const std::vector<Slot>& b) const;
        // Every slot, in use or not: the unit reads the numbers as they stand.
        void EachId(std::vector<Slot>& v, const zemEachId& each) const
        {
            for (Slot& slot : v)
            {
                zemIdReference ref(slot.idNumber, slot.element);
                each(ref);
                slot.idNumber = ref.GetIdNumber();
                slot.element = ref.GetElementIndex();
            }
        }

        uint16_t used;
    };
    // A trigger alarm: an id and its mask; in the file only of an id the
    // dictionary knows.
    struct Triggers : zemFieldRecordForm
    {
        explicit Triggers(zemFCIdManager* ids) : zemFieldRecordForm(4, 8, "ENDALARM", true), ids(ids) {}
        template <class Io, class R> void operator()(Io& io, R& trigger) const
        {
            io.OneLine();
            io.Field("ALARM", trigger.reference, zemFieldIdName(ids));
            io.U32("ALARMMASK", trigger.mask);
        }
        bool KeepFile(const zemAlarmTrigger& trigger) const { return trigger.reference != zemIdReference(); }

        zemFCIdManager* ids;
    };

    template <class Io, class B> static void Fields(Io& io, B& b)
    {
        io.U16("NUM_IDS", b.m_idCount);
        io.Field("ID_LIST", b.m_slots, SlotTable(b.m_idCount));
        io.U16("READACCESS", b.m_readAccess);
        io.U16("WRITEACCESS", b.m_writeAccess);
        if (b.m_hasTriggers)
            io.Records(nullptr, b.m_triggers, Triggers(zemGetBlockIdManager(b)));
    }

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
    std::vector<zemAlarmTrigger*> GetAlarms() const;
    // Deletes the current entries and takes ownership of the given ones.
    void SetAlarms(const std::vector<zemAlarmTrigger*>& alarms);
};
