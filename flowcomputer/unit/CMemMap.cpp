/*
 * Keeps a byte image of a device's memory and gives named, typed access to it, with the numbers in
 * big-endian order. AddItem builds the list of items, Layout gives them absolute offsets, and
 * Allocate creates the zeroed image; until then reads give a default value and writes do nothing.
 * Structures are nested maps: their items carry absolute offsets too, and each access climbs to
 * the root map, whose image holds the bytes. Values pass through zemDataItemValue, which holds one
 * number in every numeric form at once.
 */
#include "unit/CMemMap.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Reverses the bytes into host order, which assumes a little-endian host: 12 34 (hex) is read as
// 0x1234. The memcpy allows any address and any T, as p need not be aligned for T.
template <class T> T LoadBigEndian(const uint8_t* p)
{
    uint8_t bytes[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = p[sizeof(T) - 1 - i];
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

template <class T> void StoreBigEndian(uint8_t* p, T value)
{
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    for (size_t i = 0; i < sizeof(T); ++i)
        p[i] = bytes[sizeof(T) - 1 - i];
}

// Truncation toward zero without the undefined behaviour of casting a value
// that does not fit: out-of-range values saturate, NaN gives 0.
int64_t TruncToInt64(double v)
{
    if (std::isnan(v))
        return 0;
    // Both limits, -2^63 and 2^63, are exact as doubles. The largest int64_t is not, so the upper
    // test has to be >= 2^63.
    if (v <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    if (v >= 9223372036854775808.0)
        return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(v);
}

// Negative values take the signed route to keep their two's complement bits: -1.5 becomes -1 and
// then 0xFFFFFFFFFFFFFFFF, as a cast from a signed integer would give.
uint64_t TruncToUInt64(double v)
{
    if (std::isnan(v))
        return 0;
    if (v < 0)
        return static_cast<uint64_t>(TruncToInt64(v));
    if (v >= 18446744073709551616.0)
        return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(v);
}

// Common part of the items. The offset is an absolute address, 0 until the owner's Layout sets it.
class CItemBase : public zemDataItem
{
public:
    CItemBase(CMemMap* owner, const wxString& name, const wxString& description, bool occupies)
        : m_owner(owner), m_name(name), m_description(description), m_occupies(occupies)
    {
    }
    void Release() override { delete this; }
    bool IsStructure() const override { return false; }
    wxString GetName() const override { return m_name; }
    wxString GetDescription() const override { return m_description; }
    uint32_t GetOffset() const override { return m_offset; }
    void SetOffset(uint32_t offset) override { m_offset = offset; }
    bool GetFlag() const override { return m_occupies; }

protected:
    CMemMap* m_owner;
    uint32_t m_offset = 0;
    wxString m_name;
    wxString m_description;
    // When false, the item gets an offset but takes no room, so it overlays the item that follows
    // it.
    bool m_occupies;
};

// Picks the member of a value that matches the stored type. There are only specialisations, so an
// item of another type fails to link.
template <class T> T FormOf(const zemDataItemValue& v);
template <> int8_t FormOf(const zemDataItemValue& v)
{
    return v.s8;
}
template <> int16_t FormOf(const zemDataItemValue& v)
{
    return v.s16;
}
template <> int32_t FormOf(const zemDataItemValue& v)
{
    return v.s32;
}
template <> int64_t FormOf(const zemDataItemValue& v)
{
    return v.s64;
}
template <> uint8_t FormOf(const zemDataItemValue& v)
{
    return v.u8;
}
template <> uint16_t FormOf(const zemDataItemValue& v)
{
    return v.u16;
}
template <> uint32_t FormOf(const zemDataItemValue& v)
{
    return v.u32;
}
template <> uint64_t FormOf(const zemDataItemValue& v)
{
    return v.u64;
}
template <> float FormOf(const zemDataItemValue& v)
{
    return v.f;
}
template <> double FormOf(const zemDataItemValue& v)
{
    return v.d;
}

// A number of type T in the image. If its bytes are not in the image, Read returns a default value
// and Write drops the new one without an error.
template <class T> class CSimpleDataItem : public CItemBase
{
public:
    using CItemBase::CItemBase;
    zemDataItemValue Read() override
    {
        const uint8_t* p = m_owner->ImageBytes(m_offset, sizeof(T));
        return p ? zemDataItemValue(LoadBigEndian<T>(p)) : zemDataItemValue();
    }
    void Write(const zemDataItemValue& value) override
    {
        if (uint8_t* p = m_owner->ImageBytes(m_offset, sizeof(T)))
            StoreBigEndian<T>(p, FormOf<T>(value));
    }
    uint32_t GetSize() const override { return sizeof(T); }
    zemDataItem* Clone(zemMemMap* newOwner) const override
    {
        auto* item = new CSimpleDataItem<T>(static_cast<CMemMap*>(newOwner), m_name, m_description, m_occupies);
        // The copy keeps its address and can be used without a new Layout.
        item->m_offset = m_offset;
        return item;
    }
};

// A run of raw bytes. Read gives the address inside the image, not a copy, so it is valid only
// until the image is allocated again or the map is released. Write is ignored; bytes are changed
// through that pointer or WriteBytes.
class CBufferDataItem : public CItemBase
{
public:
    CBufferDataItem(CMemMap* owner, const wxString& name, const wxString& description, bool occupies, uint32_t length)
        : CItemBase(owner, name, description, occupies), m_length(length)
    {
    }
    zemDataItemValue Read() override { return zemDataItemValue(m_owner->ImageBytes(m_offset, m_length)); }
    void Write(const zemDataItemValue&) override {}
    uint32_t GetSize() const override { return m_length; }
    zemDataItem* Clone(zemMemMap* newOwner) const override
    {
        auto* item = new CBufferDataItem(static_cast<CMemMap*>(newOwner), m_name, m_description, m_occupies, m_length);
        item->m_offset = m_offset;
        return item;
    }

private:
    uint32_t m_length;
};

// An item made of a nested map, which it owns and releases. It stores no bytes of its own: Read
// hands out the nested map, and values are written through that map's items.
class CStructureDataItem : public CItemBase
{
public:
    CStructureDataItem(CMemMap* owner, const wxString& name, const wxString& description, bool occupies,
                       zemMemMap* subMap)
        : CItemBase(owner, name, description, occupies), m_subMap(subMap)
    {
    }
    ~CStructureDataItem() override { m_subMap->Release(); }
    bool IsStructure() const override { return true; }
    zemDataItemValue Read() override { return zemDataItemValue(m_subMap); }
    void Write(const zemDataItemValue&) override {}
    uint32_t GetSize() const override { return m_subMap->GetSize(); }
    void SetOffset(uint32_t offset) override
    {
        m_offset = offset;
        // The nested items must move along with the structure, since their offsets are absolute
        // and not relative to it.
        m_subMap->Layout(offset);
    }
    zemDataItem* Clone(zemMemMap* newOwner) const override
    {
        // The nested map gets the new owner as its parent. With the old parent its items would
        // still reach the old root's image.
        auto* item = new CStructureDataItem(static_cast<CMemMap*>(newOwner), m_name, m_description, m_occupies,
                                            m_subMap->Clone(newOwner));
        item->m_offset = m_offset;
        return item;
    }

private:
    zemMemMap* m_subMap;
};

// Reads the decimal length between the first "[" and the next "]".
bool ParseBufferLength(const wxString& typeText, uint32_t* length)
{
    // For "BUFFER[16]" the bracket is at 6, the rest is "16]", and its first 2 characters give 16.
    // A missing bracket or a length that is not a number returns false, and AddItem then adds
    // nothing.
    const int open = typeText.Find('[');
    if (open == wxNOT_FOUND)
        return false;
    const wxString rest = typeText.Mid(open + 1);
    const int close = rest.Find(']');
    if (close == wxNOT_FOUND)
        return false;
    unsigned long n = 0;
    // The upper limit matters where unsigned long has 64 bits; without it a larger length would be
    // cut to its low 32 bits.
    if (!rest.Left(close).ToULong(&n, 10) || n > std::numeric_limits<uint32_t>::max())
        return false;
    *length = static_cast<uint32_t>(n);
    return true;
}
} // namespace

// Each form takes the low bits that fit it: 0x1FF gives u8 255, s8 -1 and u16 511.
void zemDataItemValue::FromIntegerBits(uint64_t bits)
{
    s8 = static_cast<int8_t>(bits);
    s16 = static_cast<int16_t>(bits);
    s32 = static_cast<int32_t>(bits);
    s64 = static_cast<int64_t>(bits);
    u8 = static_cast<uint8_t>(bits);
    u16 = static_cast<uint16_t>(bits);
    u32 = static_cast<uint32_t>(bits);
    u64 = bits;
}

// Differs from FromUnsigned only in the floating-point forms: the same 64 one bits give d = -1
// here and about 1.8e19 there.
void zemDataItemValue::FromSigned(int64_t v)
{
    FromIntegerBits(static_cast<uint64_t>(v));
    d = static_cast<double>(v);
    f = static_cast<float>(v);
}

void zemDataItemValue::FromUnsigned(uint64_t v)
{
    FromIntegerBits(v);
    d = static_cast<double>(v);
    f = static_cast<float>(v);
}

// The integer forms are cut toward zero and then narrowed by their low bits, not saturated to the
// small type: 300.7 gives s64 300 but u8 44 (300 - 256), while d keeps 300.7.
zemDataItemValue::zemDataItemValue(double v)
{
    const int64_t sv = TruncToInt64(v);
    const uint64_t uv = TruncToUInt64(v);
    s8 = static_cast<int8_t>(sv);
    s16 = static_cast<int16_t>(sv);
    s32 = static_cast<int32_t>(sv);
    s64 = sv;
    u8 = static_cast<uint8_t>(uv);
    u16 = static_cast<uint16_t>(uv);
    u32 = static_cast<uint32_t>(uv);
    u64 = uv;
    d = v;
    f = static_cast<float>(v);
}

zemDataItemValue::zemDataItemValue(float v) : zemDataItemValue(static_cast<double>(v))
{
    f = v;
}

// 100 is the initial bucket count of the tables, not a limit on items or types.
CMemMap::CMemMap(CMemMap* parent) : m_itemsByName(100), m_types(100), m_parent(parent) {}

CMemMap::~CMemMap()
{
    // m_itemsByName points to the same items and does not own them, so only m_items is released.
    for (zemDataItem* item : m_items)
        item->Release();
    for (auto& type : m_types)
        type.second->Release();
}

CMemMap* CMemMap::Root()
{
    CMemMap* map = this;
    while (map->m_parent)
        map = map->m_parent;
    return map;
}

// The map's base address, by which absolute offsets are turned into positions in the image. An
// empty map counts as starting at 0.
uint32_t CMemMap::FirstOffset() const
{
    return m_items.empty() ? 0 : m_items.front()->GetOffset();
}

// Types are kept in the root alone, so a type registered through any nested map is found from all
// of them.
void CMemMap::AddStructType(const wxString& name, zemMemMap* type)
{
    if (m_parent)
    {
        m_parent->AddStructType(name, type);
        return;
    }
    if (!type || m_types.count(name))
        return;
    // The map stores its own copy, so the caller still owns type and later changes to it have no
    // effect here. The first registration of a name wins.
    m_types[name] = type->Clone(this);
}

zemMemMap* CMemMap::FindStructType(const wxString& name)
{
    if (m_parent)
        return m_parent->FindStructType(name);
    auto found = m_types.find(name);
    return found == m_types.end() ? nullptr : found->second;
}

// With a repeated name both items stay in the list and take their place in the layout, but
// FindItem reaches only the later one.
void CMemMap::Append(zemDataItem* item)
{
    m_items.push_back(item);
    m_itemsByName[item->GetName()] = item;
}

// Adds an item at the end; it has offset 0 until the next Layout. A type text that is neither
// built in nor registered adds nothing and reports nothing. For a structure the registered type is
// only a pattern, and each item gets its own clone of it.
void CMemMap::AddItem(const wxString& typeText, const wxString& name, bool occupies)
{
    if (typeText == "SINT8")
        Append(new CSimpleDataItem<int8_t>(this, name, typeText, occupies));
    else if (typeText == "SINT16")
        Append(new CSimpleDataItem<int16_t>(this, name, typeText, occupies));
    else if (typeText == "SINT32")
        Append(new CSimpleDataItem<int32_t>(this, name, typeText, occupies));
    else if (typeText == "SINT64")
        Append(new CSimpleDataItem<int64_t>(this, name, typeText, occupies));
    else if (typeText == "UINT8")
        Append(new CSimpleDataItem<uint8_t>(this, name, typeText, occupies));
    else if (typeText == "UINT16")
        Append(new CSimpleDataItem<uint16_t>(this, name, typeText, occupies));
    else if (typeText == "UINT32")
        Append(new CSimpleDataItem<uint32_t>(this, name, typeText, occupies));
    else if (typeText == "UINT64")
        Append(new CSimpleDataItem<uint64_t>(this, name, typeText, occupies));
    else if (typeText == "FLOAT")
        Append(new CSimpleDataItem<float>(this, name, typeText, occupies));
    else if (typeText == "DOUBLE")
        Append(new CSimpleDataItem<double>(this, name, typeText, occupies));
    else if (typeText.StartsWith("BUFFER"))
    {
        uint32_t length = 0;
        if (ParseBufferLength(typeText, &length))
            Append(new CBufferDataItem(this, name, typeText, occupies, length));
    }
    else if (zemMemMap* type = FindStructType(typeText))
        Append(new CStructureDataItem(this, name, typeText, occupies, type->Clone(this)));
}

// Places the items one after another with no padding. From base 100, an occupying UINT16 gets 100,
// a FLOAT that does not occupy gets 102, the next UINT32 also gets 102, and the item after it 106.
void CMemMap::Layout(uint32_t base)
{
    for (zemDataItem* item : m_items)
    {
        item->SetOffset(base);
        if (item->GetFlag())
            base += item->GetSize();
    }
}

// Must count the same items as Layout, because Allocate sizes the image by it.
uint32_t CMemMap::GetSize() const
{
    uint32_t size = 0;
    for (const zemDataItem* item : m_items)
        if (item->GetFlag())
            size += item->GetSize();
    return size;
}

void CMemMap::Allocate()
{
    // Keeps the base address set by an earlier Layout and gives offsets to items added since. To
    // place the map elsewhere, call Layout with the new base before Allocate.
    Layout(FirstOffset());
    // Clears the former contents and may move the bytes, so pointers obtained earlier must not be
    // used any more.
    m_image.assign(GetSize(), 0);
    m_hasImage = true;
}

uint8_t* CMemMap::ImageBytes(uint32_t absolute, uint32_t length)
{
    CMemMap* root = Root();
    if (!root->m_hasImage)
        return nullptr;
    const uint32_t start = root->FirstOffset();
    if (absolute < start)
        return nullptr;
    // The sum below is formed in 64 bits, so a large length cannot wrap round and pass. With start
    // 1000 and an image of 8 bytes, 4 bytes at 1004 fit (4 + 4 = 8) and 5 do not.
    const uint64_t rel = absolute - start;
    if (rel + length > root->m_image.size())
        return nullptr;
    return root->m_image.data() + rel;
}

// The offset counts from this map's first item, so in a nested map it is relative to the
// structure. Length 0 checks only the position itself; the caller has to keep within the image
// from there on.
uint8_t* CMemMap::GetDataPointer(uint32_t offset)
{
    return ImageBytes(offset + FirstOffset(), 0);
}

void CMemMap::WriteBytes(const void* source, uint32_t offset, uint32_t length)
{
    // All or nothing: a block that would run past the end of the image is not copied even in part.
    if (uint8_t* p = ImageBytes(offset + FirstOffset(), length))
        std::memcpy(p, source, length);
}

// Follows a dotted path one map at a time: "a.b" finds a here and looks for b in its nested map.
// If a is not a structure, a itself is returned and the rest of the path is ignored.
zemDataItem* CMemMap::FindItem(const wxString& path)
{
    const wxString head = path.BeforeFirst('.');
    auto found = m_itemsByName.find(head);
    if (found == m_itemsByName.end())
        return nullptr;
    zemDataItem* item = found->second;
    if (head.length() == path.length() || !item->IsStructure())
        return item;
    zemMemMap* sub = item->Read().subMap;
    return sub ? sub->FindItem(path.AfterFirst('.')) : nullptr;
}

// Makes a deep copy of types, items and image under the given parent; the caller releases it
// unless it hands it on to an owner.
zemMemMap* CMemMap::Clone(zemMemMap* parent) const
{
    auto* map = new CMemMap(static_cast<CMemMap*>(parent));
    for (const auto& type : m_types)
        map->m_types[type.first] = type.second->Clone(map);
    for (const zemDataItem* item : m_items)
        map->Append(item->Clone(map));
    if (m_hasImage)
    {
        map->m_image = m_image;
        // Items added after Allocate lie beyond the old image. The copy's image grows with zeros
        // to cover them, so they can be used there at once.
        map->m_image.resize(GetSize(), 0);
        map->m_hasImage = true;
    }
    return map;
}
