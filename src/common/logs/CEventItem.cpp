/*
 * Stores an alarm value in all its numeric forms at once and builds the event and alarm items of a
 * log. A setter of zemAlarmValue fills each integer width and both floating forms, and the type
 * code given at construction later picks the one that is printed. Items come from static factories
 * that answer null when memory runs out, and they end through Release.
 */
#include "common/logs/CEventItem.h"

#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include "common/logs/CLog.h"

// No setter changes the type code, so it must fit the setter used: it alone decides which form
// GetValueText prints.
zemAlarmValue::zemAlarmValue(uint16_t idNumber, uint16_t elementIndex, uint16_t typeCode, const wxString& name)
    : m_name(name), m_typeCode(typeCode), m_idNumber(idNumber), m_elementIndex(elementIndex)
{
}

// Every integer width takes the low bits of the one 64-bit value, which
// sign- or zero-extends into the wider widths and cuts the narrower ones.
void zemAlarmValue::SetIntegers(int64_t value)
{
    // Working on unsigned bits makes the cuts well defined. 300 leaves 44 in the 8-bit forms and
    // stays 300 in the wider ones; -1 gives 255, 65535 and 4294967295.
    const uint64_t bits = static_cast<uint64_t>(value);
    m_uint8 = static_cast<uint8_t>(bits);
    m_uint16 = static_cast<uint16_t>(bits);
    m_uint32 = static_cast<uint32_t>(bits);
    // Reads the same bits as signed: 200 in eight bits becomes -56.
    m_int8 = static_cast<int8_t>(m_uint8);
    m_int16 = static_cast<int16_t>(m_uint16);
    m_int32 = static_cast<int32_t>(m_uint32);
}

// A whole number up to 32 bits is exact in the 64-bit and double forms.
void zemAlarmValue::SetWhole(int64_t value)
{
    SetIntegers(value);
    // A float holds 24 significant bits, so 16777217 is stored as 16777216 here while the double
    // stays exact.
    m_float = static_cast<float>(value);
    m_double = static_cast<double>(value);
}

void zemAlarmValue::SetInt8(int8_t value)
{
    SetWhole(value);
}
void zemAlarmValue::SetInt16(int16_t value)
{
    SetWhole(value);
}
void zemAlarmValue::SetInt32(int32_t value)
{
    SetWhole(value);
}
void zemAlarmValue::SetUInt8(uint8_t value)
{
    SetWhole(value);
}
void zemAlarmValue::SetUInt16(uint16_t value)
{
    SetWhole(value);
}
// Widening to 64 bits keeps the value positive: 4294967295 is exact in the double form and reads
// -1 in the signed 32-bit form.
void zemAlarmValue::SetUInt32(uint32_t value)
{
    SetWhole(value);
}

namespace
{
// Truncation toward zero; NaN and values beyond 64 bits saturate instead
// of being undefined.
int64_t TruncateToInt64(double value)
{
    // Must come first: comparisons with NaN are false, so it would slip past both limits into the
    // cast.
    if (std::isnan(value))
        return 0;
    // As a double this constant rounds up to 2^63, the first value that no longer fits, hence the
    // test includes equality.
    if (value >= 9223372036854775807.0)
        return std::numeric_limits<int64_t>::max();
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

// Converting a finite double beyond the float range is undefined in C++, so 1e39 is mapped to
// infinity by hand. NaN and infinities pass through the cast unchanged in kind.
float RoundToFloat(double value)
{
    if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max())
        return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}
} // namespace

// The integer forms take the truncated value, so -3.7 gives -3. Saturation is at 64 bits only:
// 1e10 leaves its low 32 bits, 1410065408, and positive infinity leaves -1 in the signed forms.
void zemAlarmValue::SetFloat(float value)
{
    SetIntegers(TruncateToInt64(value));
    m_float = value;
    m_double = value;
}

void zemAlarmValue::SetDouble(double value)
{
    SetIntegers(TruncateToInt64(value));
    m_float = RoundToFloat(value);
    m_double = value;
}

// Integers are padded on the left to ten characters, so 42 gets eight spaces. Floating values have
// five decimals, 1.5 giving "1.50000". A code outside 1 to 8 gives "No Value" whatever was set.
wxString zemAlarmValue::GetValueText() const
{
    switch (m_typeCode)
    {
    case 1:
        return zemFormatC("%5.5f", m_double);
    case 2:
        return zemFormatC("%5.5f", double(m_float));
    case 3:
        return zemFormatC("%10u", unsigned(m_uint8));
    case 4:
        return zemFormatC("%10u", unsigned(m_uint16));
    case 5:
        return zemFormatC("%10u", unsigned(m_uint32));
    case 6:
        return zemFormatC("%10d", int(m_int8));
    case 7:
        return zemFormatC("%10d", int(m_int16));
    case 8:
        return zemFormatC("%10d", int(m_int32));
    default:
        return "No Value";
    }
}

CEventItem* CEventItem::Create(uint32_t number, const wxDateTime& time, const wxString& text)
{
    try
    {
        return new CEventItem(number, time, text);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

// There is no reference count: one call ends the object, and the pointer must not be used
// afterwards.
void CEventItem::Release()
{
    delete this;
}

CAlarmItem* CAlarmItem::CreateCleared(uint32_t number, const wxDateTime& activationTime,
                                      const wxDateTime& deactivationTime, const wxString& groupText,
                                      const wxString& text, uint32_t alarmClass, zemAlarmValueList activationValues,
                                      zemAlarmValueList deactivationValues, uint32_t onRef, uint32_t offRef)
{
    try
    {
        // The smart pointer frees the half-filled item if a later assignment throws; release()
        // hands it to the caller only once it is complete.
        std::unique_ptr<CAlarmItem> item(new CAlarmItem);
        item->m_number = number;
        item->m_activationTime = activationTime;
        item->m_deactivationTime = deactivationTime;
        item->m_groupText = groupText;
        item->m_text = text;
        item->m_state = 0;
        item->m_class = alarmClass;
        item->m_activationValues = std::move(activationValues);
        item->m_deactivationValues = std::move(deactivationValues);
        item->m_onRef = onRef;
        item->m_offRef = offRef;
        item->m_flag = 1;
        return item.release();
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

CAlarmItem* CAlarmItem::Create(uint32_t number, const wxDateTime& activationTime, const wxDateTime& deactivationTime,
                               const wxString& groupText, const wxString& text, uint32_t alarmClass,
                               zemAlarmValueList activationValues, zemAlarmValueList deactivationValues, uint32_t onRef,
                               uint32_t offRef)
{
    // The lists are moved on, so they are not copied a second time.
    return CreateCleared(number, activationTime, deactivationTime, groupText, text, alarmClass,
                         std::move(activationValues), std::move(deactivationValues), onRef, offRef);
}

CAlarmItem* CAlarmItem::CreateActive(uint32_t number, const wxDateTime& activationTime, uint32_t state,
                                     const wxString& groupText, const wxString& text, uint32_t alarmClass,
                                     zemAlarmValueList activationValues, zemAlarmValueList deactivationValues,
                                     uint32_t onRef, uint32_t offRef)
{
    try
    {
        std::unique_ptr<CAlarmItem> item(new CAlarmItem);
        item->m_number = number;
        item->m_activationTime = activationTime;
        // The state is stored as given, without a check; the deactivation time is left at its
        // invalid default.
        item->m_state = state;
        item->m_groupText = groupText;
        item->m_text = text;
        item->m_class = alarmClass;
        item->m_activationValues = std::move(activationValues);
        item->m_deactivationValues = std::move(deactivationValues);
        item->m_onRef = onRef;
        item->m_offRef = offRef;
        item->m_flag = 0;
        return item.release();
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

void CAlarmItem::Release()
{
    delete this;
}
