#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

class zemMemMap;

// The value of one data item in every form at once. Numeric constructors fill
// all numeric forms (integers by the usual widening/narrowing conversions,
// floating values truncated toward zero); pointer constructors leave every
// numeric form zero.
struct zemDataItemValue
{
    int8_t s8 = 0;
    int16_t s16 = 0;
    int32_t s32 = 0;
    int64_t s64 = 0;
    uint8_t u8 = 0;
    uint16_t u16 = 0;
    uint32_t u32 = 0;
    uint64_t u64 = 0;
    double d = 0.0;
    float f = 0.0f;
    zemMemMap* subMap = nullptr;
    uint8_t* bytes = nullptr;

    zemDataItemValue() = default;
    explicit zemDataItemValue(int8_t v) { FromSigned(v); }
    explicit zemDataItemValue(int16_t v) { FromSigned(v); }
    explicit zemDataItemValue(int32_t v) { FromSigned(v); }
    explicit zemDataItemValue(int64_t v) { FromSigned(v); }
    explicit zemDataItemValue(uint8_t v) { FromUnsigned(v); }
    explicit zemDataItemValue(uint16_t v) { FromUnsigned(v); }
    explicit zemDataItemValue(uint32_t v) { FromUnsigned(v); }
    explicit zemDataItemValue(uint64_t v) { FromUnsigned(v); }
    explicit zemDataItemValue(double v);
    explicit zemDataItemValue(float v);
    explicit zemDataItemValue(zemMemMap* map) : subMap(map) {}
    explicit zemDataItemValue(uint8_t* data) : bytes(data) {}

private:
    void FromSigned(int64_t v);
    void FromUnsigned(uint64_t v);
    void FromIntegerBits(uint64_t bits);
};

// One named, typed field of a device structure image.
class zemDataItem
{
public:
    virtual ~zemDataItem() = default;
    virtual void Release() = 0;
    virtual bool IsStructure() const = 0;
    virtual wxString GetName() const = 0;
    virtual wxString GetDescription() const = 0;
    virtual zemDataItemValue Read() = 0;
    virtual void Write(const zemDataItemValue& value) = 0;
    virtual uint32_t GetOffset() const = 0;
    virtual uint32_t GetSize() const = 0;
    virtual void SetOffset(uint32_t offset) = 0;
    virtual zemDataItem* Clone(zemMemMap* newOwner) const = 0;
    virtual bool GetFlag() const = 0;
};

// An ordered list of data items laid out one after another over a byte image
// in the unit's big-endian order. Sub-maps of structure items address the
// image of the topmost map.
class zemMemMap
{
public:
    virtual ~zemMemMap() = default;
    virtual void Release() = 0;
    virtual void AddStructType(const wxString& name, zemMemMap* type) = 0;
    virtual zemMemMap* FindStructType(const wxString& name) = 0;
    virtual void AddItem(const wxString& typeText, const wxString& name, bool occupiesSpace) = 0;
    virtual void Layout(uint32_t baseOffset) = 0;
    virtual void Allocate() = 0;
    virtual zemDataItem* FindItem(const wxString& path) = 0;
    virtual std::vector<zemDataItem*> GetItems() const = 0;
    virtual zemMemMap* Clone(zemMemMap* parent) const = 0;
    virtual void WriteBytes(const void* source, uint32_t offset, uint32_t length) = 0;
    virtual uint8_t* GetDataPointer(uint32_t offset) = 0;
    virtual uint32_t GetSize() const = 0;
};
