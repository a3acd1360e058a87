#pragma once

#include <cstdint>
#include <vector>

#include <wx/datetime.h>
#include <wx/string.h>

#include "common/plugin/zemExport.h"

// The value of one parameter id at the moment an alarm came or went.
// Every width is written together by each setter.
class zemAlarmValue
{
public:
    zemAlarmValue(uint16_t idNumber, uint16_t elementIndex, uint16_t typeCode, const wxString& name);

    void SetInt8(int8_t value);
    void SetInt16(int16_t value);
    void SetInt32(int32_t value);
    void SetUInt8(uint8_t value);
    void SetUInt16(uint16_t value);
    void SetUInt32(uint32_t value);
    void SetFloat(float value);
    void SetDouble(double value);

    int8_t GetInt8() const { return m_int8; }
    int16_t GetInt16() const { return m_int16; }
    int32_t GetInt32() const { return m_int32; }
    uint8_t GetUInt8() const { return m_uint8; }
    uint16_t GetUInt16() const { return m_uint16; }
    uint32_t GetUInt32() const { return m_uint32; }
    double GetDouble() const { return m_double; }
    float GetFloat() const { return m_float; }

    wxString GetName() const { return m_name; }
    uint16_t GetIdNumber() const { return m_idNumber; }
    uint16_t GetElementIndex() const { return m_elementIndex; }
    uint16_t GetTypeCode() const { return m_typeCode; }

    // By type code: 1 and 2 "%5.5f", 3 to 5 "%10u", 6 to 8 "%10d", else "No Value".
    wxString GetValueText() const;

private:
    void SetIntegers(int64_t value);
    void SetWhole(int64_t value);

    wxString m_name;
    uint16_t m_typeCode;
    uint16_t m_idNumber;
    uint16_t m_elementIndex;
    int8_t m_int8 = 0;
    int16_t m_int16 = 0;
    int32_t m_int32 = 0;
    uint8_t m_uint8 = 0;
    uint16_t m_uint16 = 0;
    uint32_t m_uint32 = 0;
    double m_double = 0.0;
    float m_float = 0.0f;
};

// Pointers only: the records belong to the alarm reader that made them.
typedef std::vector<zemAlarmValue*> zemAlarmValueList;

// One entry of a unit's event log.
// Slot order is part of the plug-in ABI; append only. Released through Release().
class ZEM_INTERFACE zemEventItem
{
public:
    virtual ~zemEventItem() = default;
    virtual void Release() = 0;
    virtual uint32_t GetNumber() const = 0;
    virtual wxDateTime GetTime() const = 0;
    virtual wxString GetText() const = 0;
};

// Alarm classes as the views name them.
enum zemAlarmClass : uint32_t
{
    ZEM_ALARM_FAULT = 0,
    ZEM_ALARM_ACCOUNTABLE = 1,
    ZEM_ALARM_NON_ACCOUNTABLE = 2,
    ZEM_ALARM_WARNING = 3,
    ZEM_ALARM_UNKNOWN = 4,
    ZEM_ALARM_DETAIL = 5
};

// One alarm of the alarm log or alarm list.
// Slot order is part of the plug-in ABI; append only. Released through Release(),
// which frees neither value record.
class ZEM_INTERFACE zemAlarmItem
{
public:
    virtual ~zemAlarmItem() = default;
    virtual void Release() = 0;
    virtual uint32_t GetNumber() const = 0;
    virtual wxDateTime GetActivationTime() const = 0;
    virtual wxDateTime GetDeactivationTime() const = 0;
    virtual uint32_t GetState() const = 0;
    virtual wxString GetText() const = 0;
    virtual wxString GetGroupText() const = 0;
    virtual uint32_t GetClass() const = 0;
    // A new list (the caller's) holding the item's pointers, in order.
    virtual zemAlarmValueList GetActivationValues() const = 0;
    virtual zemAlarmValueList GetDeactivationValues() const = 0;
    virtual uint32_t GetOnRef() const = 0;
    virtual uint32_t GetOffRef() const = 0;
    virtual unsigned char GetFlag() const = 0;
};
