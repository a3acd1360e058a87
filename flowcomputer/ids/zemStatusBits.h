#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ids/zemIdType.h"

class zemStatusMask;

// Alarm types of status bits.
enum zemAlarmType : int32_t
{
    ZEM_ALARM_TYPE_NONE = -1,
    ZEM_ALARM_TYPE_FAULT = 0,
    ZEM_ALARM_TYPE_ACCOUNTABLE = 1,
    ZEM_ALARM_TYPE_NON_ACCOUNTABLE = 2,
    ZEM_ALARM_TYPE_WARNING = 3,
};

// The bits of user-defined status ids come from the setup's custom-id block.
// The unit object implements this next to zemIdTextSource; without it (or
// without the block) a custom status id has no bits.
class zemCustomAlarmSource
{
public:
    virtual ~zemCustomAlarmSource() = default;
    // New records owned by the caller.
    virtual std::vector<zemStatusMask*> GetAlarmBits(zemIdType* id) = 0;
};

struct zemStatusBitRow
{
    uint32_t mask;
    uint32_t textId;
    int32_t alarmType;
};

struct zemStatusBitTable
{
    uint16_t idNumber;
    const zemStatusBitRow* rows;
    size_t count;
};

// The meaning of one bit of a status id.
class zemStatusMask
{
public:
    static constexpr uint16_t FIRST_CUSTOM_ID = 6102;

    zemStatusMask(zemIdType* id, uint32_t mask, uint32_t textId, int32_t alarmType)
        : m_id(id), m_mask(mask), m_textId(textId), m_alarmType(alarmType), m_element(id ? id->GetElementIndex() : 0)
    {
    }
    virtual ~zemStatusMask() = default;

    // New records, one per bit in display order; the caller deletes them.
    static std::vector<zemStatusMask*> GetStatusMasks(zemIdType* id);
    // The same for one stream of a per-stream status id: such ids are
    // registered once, so the records keep that id and the stream index
    // (counted from 0). An id registered per element keeps its own index.
    static std::vector<zemStatusMask*> GetStatusMasks(zemIdType* id, uint16_t element);
    // The built-in table of an id number, or null.
    static const zemStatusBitTable* FindBuiltInTable(uint16_t idNumber);
    static const zemStatusBitTable* GetBuiltInTables(size_t& count);

    zemIdType* GetId() const { return m_id; }
    // The element (stream) of the status id the bit belongs to.
    uint16_t GetElementIndex() const { return m_element; }
    void SetElementIndex(uint16_t element) { m_element = element; }
    // {id number, element}: how setups keep the bit's status id.
    zemIdReference GetReference() const
    {
        return zemIdType::IsEmptyId(m_id) ? zemIdReference() : zemIdReference(m_id->GetIdNumber(), m_element);
    }
    uint32_t GetMask() const { return m_mask; }
    uint32_t GetTextId() const { return m_textId; }
    int32_t GetAlarmType() const { return m_alarmType; }
    uint32_t GetWord1() const { return m_word1; }
    uint32_t GetWord2() const { return m_word2; }
    void SetWords(uint32_t w1, uint32_t w2)
    {
        m_word1 = w1;
        m_word2 = w2;
    }
    // The status-bit tree's group that shows the bit (opaque here).
    void* GetStatusGroup() const { return m_statusGroup; }
    void SetStatusGroup(void* group) { m_statusGroup = group; }

private:
    zemIdType* m_id;
    uint32_t m_mask;
    uint32_t m_textId;
    int32_t m_alarmType;
    uint16_t m_element;
    uint32_t m_word1 = 0;
    uint32_t m_word2 = 0;
    void* m_statusGroup = nullptr;
};
