#include "ids/zemFCIdManager.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <wx/debug.h>
#include <wx/thread.h>

#include "common/zemCommon.h"
#include "common/zemMessageSeam.h"
#include "common/zemTextCodec.h"
#include "ids/zemIdChangeListener.h"
#include "ids/zemIdLists.h"
#include "ids/zemIdValue.h"

namespace
{
wxString FromU16(const char16_t* text)
{
    return text ? zemFromUtf16(text, std::char_traits<char16_t>::length(text)) : wxString();
}

constexpr size_t kMapReserve = 6700;
// How far ahead registration fetches the maps' slots of a row.
constexpr size_t kSlotsAhead = 8;

uint32_t WholeKey(uint32_t idNumber)
{
    return (idNumber & 0xFFFF) << 16;
}

uint32_t ElementKey(uint32_t idNumber, uint32_t element)
{
    return zemFCIdManager::ELEMENT_KEY | WholeKey(idNumber) | (element & 0xFFFF);
}

// Whether text is "base[n]" as element names are written (no leading zero,
// n up to 65,535): the length of base and n.
template <typename Ch> bool SplitElementName(const Ch* text, size_t length, size_t& baseLength, uint32_t& index)
{
    if (length < 3 || text[length - 1] != Ch(']'))
        return false;
    size_t at = length - 1;
    uint32_t value = 0;
    uint32_t scale = 1;
    while (at > 0 && text[at - 1] >= Ch('0') && text[at - 1] <= Ch('9'))
    {
        if (length - at > 5)
            return false;
        --at;
        value += uint32_t(text[at] - Ch('0')) * scale;
        scale *= 10;
    }
    const size_t digits = length - 1 - at;
    if (digits == 0 || at == 0 || text[at - 1] != Ch('[') || (digits > 1 && text[at] == Ch('0')) || value > 0xFFFF)
        return false;
    baseLength = at - 1;
    index = value;
    return true;
}

// The same of a name held as a text, its base as UTF-16 (element names
// with a base outside the BMP are never kept as table texts).
bool SplitElementName(const wxString& name, std::u16string& base, uint32_t& index)
{
    size_t baseLength = 0;
    if (!SplitElementName(name.wc_str(), name.length(), baseLength, index))
        return false;
    base = zemToUtf16(name.Left(baseLength));
    return true;
}

bool SplitElementName(const zemIdText& name, std::u16string& base, uint32_t& index)
{
    if (const char16_t* text = name.TableText())
    {
        size_t baseLength = 0;
        if (!SplitElementName(text, std::char_traits<char16_t>::length(text), baseLength, index))
            return false;
        base.assign(text, baseLength);
        return true;
    }
    const wxString* own = name.OwnText();
    return own && SplitElementName(*own, base, index);
}

void Warn(const char* format, const wxString& uniqueName)
{
    // Untranslated on purpose: these speak to developers.
    zemMessageBox(wxString::Format(format, uniqueName), wxMessageBoxCaptionStr, wxOK | wxCENTRE);
}
} // namespace

zemFCIdManager::zemFCIdManager(zemIdTextSource* unit)
    : m_unit(unit), m_root(new zemGroupId(wxString(), this)), m_noneId(new zemIdType(this)),
      m_nullId(new zemIdType(this))
{
    // Room for the built-in ids and their element names.
    m_idMap.Reserve(kMapReserve);
    m_nameMap.Reserve(kMapReserve);
    // The root stays at the bottom of the stack, so that later registrations
    // (custom ids) open their groups under it.
    m_current = m_root.get();
    m_groupStack.push_back(m_root.get());

    m_noneId->m_type = ZEM_TYPE_ULONG;
    m_noneId->m_name = zemTranslate("&lt; None &gt;");
    m_noneId->m_flags = 1;
    m_nullId->m_type = ZEM_TYPE_ULONG;
    m_nullId->m_name = zemTranslate("Null");
    m_nullId->m_flags = uint64_t(0x80000000u) << 32 | 0x20000u;
}

zemFCIdManager::~zemFCIdManager()
{
    // Windows that outlive the dictionary show none of its entries.
    const std::vector<zemIdChangeListener*> listeners = m_listeners;
    for (zemIdChangeListener* listener : listeners)
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
            listener->IdsReplacing();
    for (zemIdChangeListener* listener : m_listeners)
        listener->m_listened = nullptr;
    m_listeners.clear();
    // The lists point at ids and groups: they go first. The maps' blocks
    // are large, and freeing one makes malloc tidy every small block freed
    // before it: they go before the ids' and groups' small blocks.
    m_lists.reset();
    m_nameMap.Clear();
    m_idMap.Clear();
    m_pool.reset();
    m_nullId.reset();
    m_noneId.reset();
    m_overflow.clear();
    m_root.reset();
    m_tableGroups.reset();
    for (ElementBlock& block : m_elementBlocks)
        DropBlock(block);
    m_elementBlocks.clear();
}

void zemFCIdManager::RawDelete::operator()(void* storage) const
{
    ::operator delete(storage, std::align_val_t(alignof(zemIdType)));
}

void zemFCIdManager::DropBlock(ElementBlock& block)
{
    for (size_t i = block.idCount; i-- > 0;)
        block.Ids()[i].zemIdType::~zemIdType();
    m_blockIdCount -= block.idCount;
    block.idCount = 0;
    if (block.nameRoom > m_spare.nameRoom)
    {
        m_spare.names = std::move(block.names);
        m_spare.nameRoom = block.nameRoom;
    }
    if (block.idRoom > m_spare.idRoom)
    {
        m_spare.storage = std::move(block.storage);
        m_spare.idRoom = block.idRoom;
    }
    block.names.reset();
    block.storage.reset();
    block.nameRoom = block.idRoom = 0;
}

zemIdType* zemFCIdManager::LookUpKey(uint32_t key) const
{
    return m_idMap.Find(key);
}

zemIdType* zemFCIdManager::FindById(uint16_t idNumber, uint16_t element) const
{
    if (idNumber == 0)
        return GetNoneId();
    if (zemIdType* id = LookUpKey(ElementKey(idNumber, element)))
        return id;
    // An array kept apart was registered before any element key of its
    // number in the map, which so comes first.
    if (zemIdType* id = FindArrayElement(idNumber, element))
        return id;
    if (zemIdType* id = LookUpKey(WholeKey(idNumber)))
        return id;
    // The whole key of a number from 0x8000 is the element 0 key of the
    // number 0x8000 below it.
    if (idNumber & 0x8000)
        if (zemIdType* id = FindArrayElement(idNumber, 0))
            return id;
    return GetNoneId();
}

zemIdType* zemFCIdManager::FindByName(const wxString& uniqueName, bool retry)
{
    if (uniqueName.empty())
        return GetNoneId();
    if (zemIdType* id = m_nameMap.Find(zemIdText::Borrow(uniqueName)))
        return id;
    if (zemIdType* id = FindArrayElement(uniqueName))
        return id;
    if (retry && m_retry)
    {
        zemIdType* id = m_retry(*this, uniqueName);
        return id ? id : GetNoneId();
    }
    return GetNoneId();
}

zemIdReference zemFCIdManager::GetReference(uint16_t idNumber, uint16_t element) const
{
    return FindById(idNumber, element)->GetReference();
}

zemIdReference zemFCIdManager::GetReferenceByName(const wxString& uniqueName, bool retry)
{
    return FindByName(uniqueName, retry)->GetReference();
}

zemIdType* zemFCIdManager::CreatePseudoId(const wxString& label, const wxString& uniqueName, uint64_t flags)
{
    zemIdType* id = static_cast<zemIdType*>(m_noneId->Clone());
    id->m_name = label;
    id->m_uniqueName = uniqueName;
    id->m_flags = flags;
    return id;
}

void zemFCIdManager::RemoveId(const wxString& uniqueName)
{
    IdsChanged();
    // Only pseudo ids (number 0) are released: a registered id is still held
    // by the maps and its group.
    if (m_poolUsed < m_poolCapacity || m_overflow.empty())
    {
        for (size_t i = m_poolUsed; i-- > 0;)
        {
            zemIdType& entry = m_pool.get()[i];
            if (entry.m_idNumber != 0 || !entry.m_uniqueName.Equals(uniqueName))
                continue;
            if (i + 1 == m_poolUsed)
            {
                entry = zemIdType();
                --m_poolUsed;
                TrimReleasedPool();
            }
            return;
        }
        return;
    }
    for (size_t i = m_overflow.size(); i-- > 0;)
    {
        if (m_overflow[i]->m_idNumber != 0 || !m_overflow[i]->m_uniqueName.Equals(uniqueName))
            continue;
        m_overflow.erase(m_overflow.begin() + long(i));
        return;
    }
}

namespace
{
bool EraseOwned(std::vector<std::unique_ptr<zemIdType>>& ids, zemIdType* id)
{
    for (size_t i = ids.size(); i-- > 0;)
        if (ids[i].get() == id)
        {
            ids.erase(ids.begin() + long(i));
            return true;
        }
    return false;
}
} // namespace

void zemFCIdManager::RemoveId(zemIdType* id)
{
    if (!id || id->m_idNumber != 0)
        return;
    IdsChanged();
    if (m_pool && id >= m_pool.get() && id < m_pool.get() + m_poolUsed)
    {
        const size_t index = size_t(id - m_pool.get());
        if (m_poolReleased.size() < m_poolCapacity)
            m_poolReleased.resize(m_poolCapacity, false);
        *id = zemIdType();
        m_poolReleased[index] = true;
        TrimReleasedPool();
        return;
    }
    EraseOwned(m_overflow, id);
}

void zemFCIdManager::TrimReleasedPool()
{
    while (m_poolUsed > 0 && m_poolUsed <= m_poolReleased.size() && m_poolReleased[m_poolUsed - 1])
        m_poolReleased[--m_poolUsed] = false;
}

void zemFCIdManager::PoolDelete::operator()(zemIdType* ids) const
{
    // Every entry is a zemIdType itself.
    for (size_t i = *constructed; i-- > 0;)
        ids[i].zemIdType::~zemIdType();
    *constructed = 0;
    ::operator delete(static_cast<void*>(ids), std::align_val_t(alignof(zemIdType)));
}

void zemFCIdManager::IdsChanged()
{
    if (m_lists)
        m_lists->ForgetUnitDependants();
}

void zemFCIdManager::MakePool()
{
    m_pool.reset(
        static_cast<zemIdType*>(::operator new(POOL_SIZE * sizeof(zemIdType), std::align_val_t(alignof(zemIdType)))));
    m_poolUsed = 0;
    m_poolCapacity = POOL_SIZE;
}

zemIdType* zemFCIdManager::AllocateId()
{
    IdsChanged();
    if (!m_pool)
        MakePool();
    if (m_poolUsed < m_poolCapacity)
    {
        // Taken back entries were emptied and stay constructed.
        if (m_poolUsed == m_poolConstructed)
        {
            // Every member has its initial value: the object is not zeroed first.
            new (m_pool.get() + m_poolUsed) zemIdType;
            ++m_poolConstructed;
        }
        return m_pool.get() + m_poolUsed++;
    }
    m_overflow.emplace_back(new zemIdType());
    return m_overflow.back().get();
}

void zemFCIdManager::ExpandElement(zemBaseIdType* entry, uint16_t element)
{
    IdsChanged();
    entry->m_elementFlag = 1;
    entry->m_elementIndex = element;
    if (entry->IsGroup())
    {
        for (zemBaseIdType* child : static_cast<zemGroupId*>(entry)->Children())
            ExpandElement(child, element);
        return;
    }
    zemIdType* id = static_cast<zemIdType*>(entry);
    // "name[n]", put together without a format string or a conversion of
    // narrow digits.
    char digits[8];
    const auto end = std::to_chars(digits, digits + sizeof digits, int(element)).ptr;
    const size_t digitCount = size_t(end - digits);
    const char16_t* base = id->m_baseName.TableText();
    if (m_tableTexts && base)
    {
        // A table's element names stay as long as the dictionary: they are
        // written once into its own blocks and kept by pointer, also as the
        // name map's keys.
        const size_t length = std::char_traits<char16_t>::length(base);
        char16_t* text = KeepText(length + digitCount + 3);
        std::copy(base, base + length, text);
        char16_t* at = text + length;
        *at++ = u'[';
        for (const char* d = digits; d < end; ++d)
            *at++ = char16_t(*d);
        *at++ = u']';
        *at = 0;
        id->m_uniqueName.SetPlainTable(text);
    }
    else
    {
        wxString name = id->m_baseName.Get();
        wchar_t suffix[10];
        size_t n = 0;
        suffix[n++] = L'[';
        for (const char* d = digits; d < end; ++d)
            suffix[n++] = wchar_t(*d);
        suffix[n++] = L']';
        name.append(suffix, n);
        id->m_uniqueName = name;
    }
    id->m_offset += uint32_t(element) * id->m_stride;
    m_idMap.Set(ElementKey(id->m_idNumber, element), id);
    m_nameMap.Set(id->m_uniqueName, id);
    if (m_mapElementKeys)
    {
        NoteMapElementKey(id->m_idNumber);
        NoteMapName(id->m_uniqueName);
    }
}

char16_t* zemFCIdManager::KeepText(size_t units)
{
    constexpr size_t kBlock = 4096;
    if (m_textBlocks.empty() || m_textBlockFree < units)
    {
        const size_t size = std::max(kBlock, units);
        m_textBlocks.emplace_back(new char16_t[size]);
        m_textBlockFree = size;
        m_textBlockEnd = m_textBlocks.back().get() + size;
    }
    char16_t* text = m_textBlockEnd - m_textBlockFree;
    m_textBlockFree -= units;
    return text;
}

wxString zemFCIdManager::GetText(uint32_t textId) const
{
    // The stand-ins are built without a format call: every element of a
    // large custom array asks for its text when the search index is built.
    if (!m_unit)
        return wxString("[TextRef:") + std::to_wstring(int(textId)) + "]";
    if (textId <= LAST_BUILT_IN_TEXT)
        return m_unit->GetTranslatedText(textId);
    wxString text;
    if (m_unit->GetCustomText(textId, text))
        return text;
    return wxString("(cid)[TextRef:") + std::to_wstring(int(textId)) + "]";
}

uint32_t zemFCIdManager::SizeOfType(uint16_t type)
{
    const uint32_t size = zemIdTypeSize(type);
    if (size == 0)
        zemMessageBox("UNHANDLED TYPE - ALERT A DEV (zemFCIdManager::SizeOfType) !");
    return size;
}

wxString zemFCIdManager::TypeName(uint16_t type)
{
    static const char* const names[18] = {nullptr,
                                          "Double",
                                          "Float",
                                          "Unsigned Character",
                                          "Unsigned Short",
                                          "Unsigned Long",
                                          "Character",
                                          "Short",
                                          "Long",
                                          "XMtr",
                                          "Time",
                                          "MeterIP",
                                          "ID",
                                          "LiquidIP",
                                          "IP Address",
                                          "MAC Address",
                                          nullptr,
                                          "String"};
    if (type < 18 && names[type])
        return zemTranslate(names[type]);
    zemMessageBox("UNHANDLED TYPE - ALERT A DEV (zemFCIdManager::TypeName) !");
    return zemTranslate("Unknown");
}

namespace
{
// Most rows are sound: their name is made only for a warning.
bool IsSoundSize(uint32_t type, uint32_t elementSize)
{
    return elementSize == zemIdTypeSize(uint16_t(type)) && elementSize >= 2;
}
} // namespace

void zemFCIdManager::WarnAboutSize(const zemIdText& name, uint32_t type, uint32_t elementSize)
{
    if (IsSoundSize(type, elementSize))
        return;
    const uint32_t typeSize = zemIdTypeSize(uint16_t(type));
    if (m_sizeWarningsOnce && m_sizeWarned)
        return;
    const wxString uniqueName = name.Get();
    if (m_sizeWarningsOnce)
    {
        // One id's warning for the whole batch: an array of 65,535 elements,
        // or a setup full of bad types, must not raise a box for each. The
        // batch says an unknown type itself.
        const bool mismatch = elementSize != typeSize;
        const bool small = elementSize < 2 || typeSize < 2;
        m_sizeWarned = mismatch || small;
        if (mismatch)
            Warn("Potential problem: %s type mismatch", uniqueName);
        if (small)
            Warn("Potential problem: %s size less then 2", uniqueName);
        return;
    }
    if (elementSize != SizeOfType(uint16_t(type)))
        Warn("Potential problem: %s type mismatch", uniqueName);
    if (elementSize < 2 || SizeOfType(uint16_t(type)) < 2)
        Warn("Potential problem: %s size less then 2", uniqueName);
}

void zemFCIdManager::SetSizeWarningsOnce(bool once)
{
    m_sizeWarningsOnce = once;
    m_sizeWarned = false;
}

void zemFCIdManager::InitIdType(zemIdType& t, const zemIdDefinition& d)
{
    t.m_displayName = FromU16(d.displayName);
    t.m_uniqueName = FromU16(d.uniqueName);
    t.m_baseName = t.m_uniqueName;
    t.m_dimensionName = FromU16(d.dimensionName);
    t.m_dataArea = FromU16(d.dataArea);
    FillRow(t, d);
    t.m_elementFlag = 0;
    t.m_elementIndex = 0;
    t.m_defaultDisplay = t.m_display;
}

zemIdType* zemFCIdManager::NewId(const zemIdDefinition& d)
{
    zemIdType* id = AllocateId();
    id->m_name.Clear();
    SetRowText(id->m_displayName, d.displayName);
    SetRowText(id->m_uniqueName, d.uniqueName);
    id->m_baseName = id->m_uniqueName;
    SetRowText(id->m_dimensionName, d.dimensionName);
    SetRowText(id->m_dataArea, d.dataArea);
    FillRow(*id, d);
    return id;
}

void zemFCIdManager::FillRow(zemIdType& id, const zemIdDefinition& d)
{
    WarnAboutSize(id.m_uniqueName, d.type, d.elementSize);
    FillFields(id, d);
}

void zemFCIdManager::FillFields(zemIdType& id, const zemIdDefinition& d)
{
    id.m_manager = this;
    id.m_idNumber = uint16_t(d.idNumber);
    id.m_textId = d.labelTextId;
    id.m_type = uint16_t(d.type);
    id.m_stride = d.streamStride;
    id.m_elementCount = d.elementCount;
    id.m_offset = d.offset;
    id.m_display = {d.displayFormat, d.displayWord2, d.fieldWidth,  d.decimals,
                    d.unitTextId,    d.unitTable,    d.choiceTexts, d.unitRules};
    id.m_edit = {{d.editWord1, d.editWord2, d.editWord3, d.editWord4}};
    id.m_flags = uint64_t(d.flagsHigh) << 32 | d.flagsLow;
}

void zemFCIdManager::SetRowText(zemIdText& target, const char16_t* text) const
{
    if (m_plainTable)
        target.SetPlainTable(text);
    else if (m_tableTexts)
        target.SetTable(text);
    else
        target = FromU16(text);
}

void zemFCIdManager::AddGroup(const wxString& name)
{
    OpenGroup(new zemGroupId(name, this));
}

void zemFCIdManager::OpenGroup(zemGroupId* group, bool owned)
{
    m_current->AddChild(group, owned);
    m_groupStack.push_back(m_current);
    m_current = group;
}

void zemFCIdManager::AddId(const zemIdDefinition& def)
{
    zemIdType* id = NewId(def);
    EnterId(id, m_nameMap.HashOf(id->m_uniqueName));
}

// Inlined into the table's registration loop; only this file calls it.
__attribute__((always_inline)) inline void zemFCIdManager::EnterId(zemIdType* id, uint32_t nameHash)
{
    id->m_elementFlag = 0;
    id->m_elementIndex = 0;
    m_current->AddChild(id, false);
    if (__builtin_expect(!m_customArrays.empty() || m_mapElementKeys, 0))
    {
        // Out of line, so that a table's build keeps its own short path.
        auto besideArrays = [ this, id, nameHash ]() __attribute__((noinline))
        {
            if (!(id->m_idNumber & 0x8000) || !FindArrayElement(id->m_idNumber, 0))
                m_idMap.Add(WholeKey(id->m_idNumber), id);
            if (m_mapElementKeys && (id->m_idNumber & 0x8000))
                NoteMapElementKey(id->m_idNumber);
            // An element of an array kept apart holds its name, as its map
            // entry would have.
            if (FindArrayElement(id->m_uniqueName))
                return;
            m_nameMap.Add(id->m_uniqueName, id, nameHash);
            if (m_mapElementKeys)
                NoteMapName(id->m_uniqueName);
        };
        besideArrays();
        return;
    }
    // The first id under a number or name keeps it.
    m_idMap.Add(WholeKey(id->m_idNumber), id);
    m_nameMap.Add(id->m_uniqueName, id, nameHash);
}

void zemFCIdManager::AddElementId(uint32_t elementIndex, const zemIdDefinition& def)
{
    zemIdType* id = NewId(def);
    id->m_elementFlag = 1;
    id->m_elementIndex = uint16_t(elementIndex);
    m_current->AddChild(id, false);
    id->m_offset += id->m_elementIndex * id->m_stride;
    m_idMap.Set(ElementKey(id->m_idNumber, id->m_elementIndex), id);
    m_nameMap.Set(id->m_uniqueName, id);
    if (m_mapElementKeys)
    {
        NoteMapElementKey(id->m_idNumber);
        NoteMapName(id->m_uniqueName);
    }
}

namespace
{
size_t DigitsOf(uint32_t n)
{
    size_t digits = 1;
    for (; n >= 10; n /= 10)
        ++digits;
    return digits;
}

// Writes "[n]" at `at` and gives the place after it.
char16_t* WriteIndex(char16_t* at, uint32_t n)
{
    *at++ = u'[';
    const size_t digits = DigitsOf(n);
    for (size_t i = digits; i-- > 0; n /= 10)
        at[i] = char16_t(u'0' + n % 10);
    at += digits;
    *at++ = u']';
    return at;
}
} // namespace

bool zemFCIdManager::RegisteringCustomIds() const
{
    return m_customGroup && (m_current == m_customGroup ||
                             std::find(m_groupStack.begin(), m_groupStack.end(), m_customGroup) != m_groupStack.end());
}

void zemFCIdManager::AddElementIds(const zemIdDefinition& def, uint32_t count)
{
    const char16_t* base = def.uniqueName ? def.uniqueName : u"";
    const size_t length = std::char_traits<char16_t>::length(base);
    if (std::any_of(base, base + length, [](char16_t u) { return u >= 0xD800 && u <= 0xDFFF; }))
    {
        // Such names are not kept as table texts: each element gets its own.
        std::u16string name(base, length);
        zemIdDefinition row = def;
        char16_t index[16];
        for (uint32_t e = 0; e < count; ++e)
        {
            name.resize(length);
            name.append(index, WriteIndex(index, e));
            row.uniqueName = name.c_str();
            AddElementId(e, row);
        }
        return;
    }
    if (count == 0)
        return;
    IdsChanged();
    ElementBlock block;
    block.custom = RegisteringCustomIds();
    // Each name is base, "[", the digits of its index, "]" and its end: one
    // digit for every index and one more for each index from 10, 100, ...
    size_t units = size_t(count) * (length + 4);
    for (uint64_t power = 10; power < count; power *= 10)
        units += size_t(count - power);
    if (m_spare.nameRoom >= units)
    {
        block.names = std::move(m_spare.names);
        block.nameRoom = m_spare.nameRoom;
        m_spare.nameRoom = 0;
    }
    else
    {
        block.names.reset(new char16_t[units]);
        block.nameRoom = units;
    }
    // The pool's room is taken first, as one element at a time would take it.
    if (!m_pool)
        MakePool();
    const uint32_t pooled = uint32_t(std::min<size_t>(count, m_poolCapacity - m_poolUsed));
    const size_t outside = count - pooled;
    if (outside > 0 && m_spare.idRoom >= outside)
    {
        block.storage = std::move(m_spare.storage);
        block.idRoom = m_spare.idRoom;
        m_spare.idRoom = 0;
    }
    else if (outside > 0)
    {
        block.storage.reset(::operator new(outside * sizeof(zemIdType), std::align_val_t(alignof(zemIdType))));
        block.idRoom = outside;
    }
    // A custom array is found from itself unless the maps hold keys its
    // entries would have replaced: registering it then hashes no element.
    const uint16_t number = uint16_t(def.idNumber);
    const bool apart = block.custom && count <= 0x10000 && !MapsHoldElementsOf(number, base, length);
    // The fields every element shares, filled once.
    zemIdType row;
    FillFields(row, def);
    // "base[e]" written once per digit count and copied for each element;
    // the '[' before the digits ends a carry.
    std::u16string text(base, length);
    char16_t index[16];
    char16_t* name = block.names.get();
    auto MakeElements = [&](uint32_t from, uint32_t to, zemIdType* at, uint8_t inBlock) {
        for (uint32_t e = from; e < to;)
        {
            uint64_t power = 10;
            while (power <= e)
                power *= 10;
            const uint32_t bandEnd = uint32_t(std::min<uint64_t>(power, to));
            text.resize(length);
            text.append(index, WriteIndex(index, e));
            const size_t units = text.size() + 1;
            char16_t* lastDigit = &text[text.size() - 2];
            for (; e < bandEnd; ++e)
            {
                std::memcpy(name, text.c_str(), units * sizeof(char16_t));
                new (at++) zemIdType(row, name, uint16_t(e), inBlock, apart);
                name += units;
                char16_t* digit = lastDigit;
                while (*digit == u'9')
                    *digit-- = u'0';
                ++*digit;
            }
        }
    };
    // Entries past the pool's used ones are constructed and empty, or were
    // never constructed: either way they are made anew in place.
    zemIdType* pooledIds = pooled > 0 ? m_pool.get() + m_poolUsed : nullptr;
    MakeElements(0, pooled, pooledIds, 0);
    m_poolUsed += pooled;
    m_poolConstructed = std::max(m_poolConstructed, m_poolUsed);
    MakeElements(pooled, count, block.Ids(), 1);
    block.idCount = outside;
    m_blockIdCount += outside;
    auto Element = [&](uint32_t e) { return e < pooled ? pooledIds + e : block.Ids() + (e - pooled); };
    // Texts every element shares; most are empty, as a new id's are.
    const wxString displayName = FromU16(def.displayName);
    const wxString dimensionName = FromU16(def.dimensionName);
    const wxString dataArea = FromU16(def.dataArea);
    for (auto [shared, member] : {std::make_pair(&displayName, &zemIdType::m_displayName),
                                  std::make_pair(&dimensionName, &zemIdType::m_dimensionName),
                                  std::make_pair(&dataArea, &zemIdType::m_dataArea)})
        if (!shared->empty())
            for (uint32_t e = 0; e < count; ++e)
                Element(e)->*member = *shared;
    // A sound row says nothing; a batch says its first doubtful id only.
    if (!IsSoundSize(def.type, def.elementSize))
        for (uint32_t e = 0; e < count && !(m_sizeWarningsOnce && m_sizeWarned); ++e)
            WarnAboutSize(Element(e)->m_uniqueName, def.type, def.elementSize);
    if (!apart)
        for (uint32_t e = 0; e < count; ++e)
        {
            zemIdType* id = Element(e);
            m_idMap.Set(ElementKey(id->m_idNumber, id->m_elementIndex), id);
            m_nameMap.Set(id->m_uniqueName, id);
        }
    // The pool's entries and the block's each lie in one run.
    m_current->AddIds(pooledIds, pooled);
    m_current->AddIds(block.Ids(), block.idCount);
    if (apart)
        KeepArrayApart(number, base, length, count, pooledIds, pooled, block.Ids());
    else if (m_mapElementKeys)
    {
        NoteMapElementKey(number);
        NoteMapBase(std::u16string(base, length));
    }
    m_elementBlocks.push_back(std::move(block));
}

void zemFCIdManager::KeepArrayApart(uint16_t number, const char16_t* base, size_t length, uint32_t count,
                                    zemIdType* pooledIds, uint32_t pooled, zemIdType* blockIds)
{
    const uint32_t index = uint32_t(m_customArrays.size()) + 1;
    auto LongerOnly = [this, count](uint32_t older, uint32_t CustomArray::*next) {
        while (older && m_customArrays[older - 1].count <= count)
            older = m_customArrays[older - 1].*next;
        return older;
    };
    uint32_t& byNumber = m_arrayByNumber[number & 0x7FFF];
    uint32_t& byName = m_arrayByName[std::u16string(base, length)];
    CustomArray array{count, pooled, pooledIds, blockIds, 0, 0};
    array.olderByNumber = LongerOnly(byNumber, &CustomArray::olderByNumber);
    array.olderByName = LongerOnly(byName, &CustomArray::olderByName);
    byNumber = index;
    byName = index;
    m_customArrays.push_back(array);
}

zemIdType* zemFCIdManager::FindArrayElement(uint16_t number, uint32_t element) const
{
    if (m_customArrays.empty())
        return nullptr;
    // Element keys hold 15 bits of the number.
    const auto it = m_arrayByNumber.find(number & 0x7FFF);
    for (uint32_t at = it == m_arrayByNumber.end() ? 0 : it->second; at; at = m_customArrays[at - 1].olderByNumber)
        if (element < m_customArrays[at - 1].count)
            return m_customArrays[at - 1].Element(element);
    return nullptr;
}

zemIdType* zemFCIdManager::FindArrayElement(const char16_t* base, size_t length, uint32_t element) const
{
    const auto it = m_arrayByName.find(std::u16string(base, length));
    for (uint32_t at = it == m_arrayByName.end() ? 0 : it->second; at; at = m_customArrays[at - 1].olderByName)
        if (element < m_customArrays[at - 1].count)
            return m_customArrays[at - 1].Element(element);
    return nullptr;
}

zemIdType* zemFCIdManager::FindArrayElement(const wxString& name) const
{
    std::u16string base;
    uint32_t element = 0;
    if (m_customArrays.empty() || !SplitElementName(name, base, element))
        return nullptr;
    return FindArrayElement(base.data(), base.size(), element);
}

zemIdType* zemFCIdManager::FindArrayElement(const zemIdText& name) const
{
    std::u16string base;
    uint32_t element = 0;
    if (m_customArrays.empty() || !SplitElementName(name, base, element))
        return nullptr;
    return FindArrayElement(base.data(), base.size(), element);
}

bool zemFCIdManager::MapsHoldElementsOf(uint16_t number, const char16_t* base, size_t length)
{
    if (!m_mapElementKeys)
    {
        m_mapElementKeys.reset(new MapElementKeys);
        m_idMap.ForEachKey([this](uint32_t key) {
            if (key & ELEMENT_KEY)
                NoteMapElementKey(uint16_t(key >> 16));
        });
        m_nameMap.ForEachKey([this](const zemIdText& key) { NoteMapName(key); });
        m_mapElementKeys->grew = false;
    }
    return m_mapElementKeys->numbers[number] || m_mapElementKeys->bases.count(std::u16string(base, length)) != 0;
}

void zemFCIdManager::NoteMapElementKey(uint16_t number)
{
    // The element bit is the top bit of the number too: both numbers an
    // element key can stand for are taken.
    for (const uint16_t n : {uint16_t(number & 0x7FFF), uint16_t(number | 0x8000)})
        if (!m_mapElementKeys->numbers[n])
        {
            m_mapElementKeys->numbers[n] = true;
            m_mapElementKeys->grew = true;
        }
}

void zemFCIdManager::NoteMapName(const zemIdText& name)
{
    std::u16string base;
    uint32_t element = 0;
    if (SplitElementName(name, base, element))
        NoteMapBase(std::move(base));
}

void zemFCIdManager::NoteMapBase(std::u16string base)
{
    if (m_mapElementKeys->bases.insert(std::move(base)).second)
        m_mapElementKeys->grew = true;
}

void zemFCIdManager::EndGroup()
{
    // An unmatched close never takes the root off the stack.
    if (m_groupStack.size() > 1)
    {
        m_current = m_groupStack.back();
        m_groupStack.pop_back();
    }
    else
        m_current = m_root.get();
}

void zemFCIdManager::RepeatGroup(int32_t count)
{
    zemGroupId* parent = m_groupStack.back();
    if (count != 1 && m_current != m_root.get())
    {
        zemGroupId* group = m_current;
        ExpandElement(group, 0);
        // Copies start from element 0, so each gets its own name and offset.
        for (int32_t i = 1; i < count; ++i)
        {
            bool owned = true;
            zemBaseIdType* copy = m_tableTexts ? CopyTableGroup(*group, owned) : group->Clone();
            ExpandElement(copy, uint16_t(i));
            parent->AddChild(copy, owned);
        }
    }
    EndGroup();
}

zemGroupId* zemFCIdManager::NewTableGroup(bool& owned)
{
    owned = m_tableGroupsUsed >= m_tableGroupCount;
    if (owned)
        return new zemGroupId(wxString(), this);
    zemGroupId* group = &m_tableGroups[m_tableGroupsUsed++];
    group->m_manager = this;
    return group;
}

zemGroupId* zemFCIdManager::CopyTableGroup(const zemGroupId& group, bool& owned)
{
    // What zemGroupId::Clone makes, with the groups taken from the block.
    zemGroupId* copy = NewTableGroup(owned);
    copy->m_name = group.m_name;
    copy->m_elementFlag = group.m_elementFlag;
    copy->m_elementIndex = group.m_elementIndex;
    const std::vector<zemBaseIdType*>& children = group.Children();
    copy->ReserveChildren(children.size());
    for (size_t i = 0; i < children.size(); ++i)
    {
        if (!children[i]->IsGroup())
        {
            copy->AddChild(children[i]->Clone(), group.OwnsChild(i));
            continue;
        }
        bool childOwned = true;
        zemGroupId* sub = CopyTableGroup(static_cast<const zemGroupId&>(*children[i]), childOwned);
        copy->AddChild(sub, childOwned);
    }
    return copy;
}

void zemFCIdManager::Register(const zemRegistrationStep* steps, size_t count)
{
    // Each group's children are counted first, so its lists are made once at
    // their size instead of growing child by child.
    // A table's groups, copies included, are counted too: they are made in
    // one block. `groups` holds the groups under each open group.
    std::vector<uint32_t> children(count, 0);
    size_t tableGroups = 0;
    {
        std::vector<size_t> open;
        std::vector<size_t> groups;
        auto close = [&](size_t made) {
            open.pop_back();
            groups.pop_back();
            if (!groups.empty())
                groups.back() += made;
        };
        for (size_t i = 0; i < count; ++i)
            switch (steps[i].op)
            {
            case zemRegistrationOp::AddGroup:
                if (!open.empty())
                    ++children[open.back()];
                open.push_back(i);
                groups.push_back(1);
                ++tableGroups;
                break;
            case zemRegistrationOp::AddId:
                if (!open.empty() && steps[i].id)
                    ++children[open.back()];
                break;
            case zemRegistrationOp::RepeatGroup:
                if (open.size() > 1 && steps[i].count > 1)
                    children[open[open.size() - 2]] += uint32_t(steps[i].count - 1);
                if (!open.empty())
                {
                    const size_t made = groups.back() * size_t(std::max(steps[i].count, 1));
                    tableGroups += made - groups.back();
                    close(made);
                }
                break;
            case zemRegistrationOp::EndGroup:
                if (!open.empty())
                    close(groups.back());
                break;
            case zemRegistrationOp::FinishRegistration:
                break;
            }
    }
    if (m_tableTexts && !m_tableGroups && tableGroups > 0)
    {
        m_tableGroups.reset(new zemGroupId[tableGroups]);
        m_tableGroupCount = tableGroups;
        m_tableGroupsUsed = 0;
    }
    for (size_t i = 0; i < count; ++i)
    {
        const zemRegistrationStep& s = steps[i];
        switch (s.op)
        {
        case zemRegistrationOp::AddGroup:
            if (m_tableTexts)
            {
                bool owned = true;
                zemGroupId* group = NewTableGroup(owned);
                SetRowText(group->m_name, s.groupName);
                OpenGroup(group, owned);
            }
            else
                AddGroup(FromU16(s.groupName));
            m_current->ReserveChildren(children[i]);
            break;
        case zemRegistrationOp::AddId:
            if (!s.id)
                break;
            if (IsHashedRow(s.id))
            {
                // Both maps' slots lie at random places: the slots of a row
                // a few rows ahead (tables list their rows in order) are
                // fetched while this one registers.
                const size_t ahead = size_t(s.id - m_hashedRows) + kSlotsAhead;
                if (ahead < m_hashedRowCount)
                {
                    m_idMap.Prefetch(m_idMap.HashOf(WholeKey(m_hashedRows[ahead].idNumber)));
                    m_nameMap.Prefetch(m_rowNameHashes[ahead]);
                }
                EnterId(NewId(*s.id), m_rowNameHashes[s.id - m_hashedRows]);
            }
            else
                AddId(*s.id);
            break;
        case zemRegistrationOp::EndGroup:
            EndGroup();
            break;
        case zemRegistrationOp::RepeatGroup:
            RepeatGroup(s.count);
            break;
        case zemRegistrationOp::FinishRegistration:
            FinishRegistration();
            break;
        }
    }
}

void zemFCIdManager::RegisterTable(const zemRegistrationStep* steps, size_t count)
{
    m_tableTexts = true;
    Register(steps, count);
    m_tableTexts = false;
}

namespace
{
// Writes the group's ids from `out` on; null unless each group's children
// fit before `end`.
zemIdType** CollectGroupIds(const zemGroupId& group, zemIdType** out, zemIdType** end)
{
    if (size_t(end - out) < group.Children().size())
        return nullptr;
    for (zemBaseIdType* child : group.Children())
    {
        if (!child->IsGroup())
            *out++ = static_cast<zemIdType*>(child);
        else if (!(out = CollectGroupIds(static_cast<const zemGroupId&>(*child), out, end)))
            return nullptr;
    }
    return out;
}

// The group's ids and groups below it: room enough for CollectGroupIds.
size_t CountGroupEntries(const zemGroupId& group)
{
    size_t count = group.Children().size();
    for (const zemBaseIdType* child : group.Children())
        if (child->IsGroup())
            count += CountGroupEntries(static_cast<const zemGroupId&>(*child));
    return count;
}
} // namespace

void zemFCIdManager::OpenCustomIdGroup(const wxString& name)
{
    zemIdChangeScope change(this);
    RemoveCustomIds();
    // An index built before these ids would not find them.
    if (m_lists)
        m_lists->DropSearchIndex();
    m_groupStack.resize(1);
    m_current = m_root.get();
    AddGroup(name);
    m_customGroup = m_current;
}

void zemFCIdManager::FreeRegisteredId(zemIdType* id)
{
    // An array's block goes as a whole once its ids are out.
    if (id->m_inBlock)
        return;
    if (m_pool && m_poolUsed > 0 && id == m_pool.get() + m_poolUsed - 1)
    {
        // Made anew in place: every entry of the pool is a zemIdType itself.
        id->zemIdType::~zemIdType();
        new (id) zemIdType;
        --m_poolUsed;
        TrimReleasedPool();
        return;
    }
    if (!m_overflow.empty() && m_overflow.back().get() == id)
    {
        m_overflow.pop_back();
        return;
    }
    if (EraseOwned(m_overflow, id))
        return;
    // A pool object with later ones in use stays allocated, but empty.
    *id = zemIdType();
}

void zemFCIdManager::AddChangeListener(zemIdChangeListener* listener)
{
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void zemFCIdManager::RemoveChangeListener(zemIdChangeListener* listener)
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

void zemFCIdManager::BeginIdChange()
{
    if (m_changeDepth++ > 0)
        return;
    m_listenersTold = false;
    if (m_listeners.empty())
        return;
    if (!wxIsMainThread())
    {
        wxFAIL_MSG("ids changed by a worker while the GUI thread held no change open");
        return;
    }
    m_listenersTold = true;
    // A listener may end others as it lets go of its rows: each is asked
    // while it still listens.
    const std::vector<zemIdChangeListener*> listeners = m_listeners;
    for (zemIdChangeListener* listener : listeners)
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
            listener->IdsReplacing();
}

void zemFCIdManager::EndIdChange()
{
    if (m_changeDepth.load() == 1 && m_listenersTold && !m_telling)
    {
        // Still open while the listeners fill again: what they change then
        // has nobody to tell.
        m_telling = true;
        const std::vector<zemIdChangeListener*> listeners = m_listeners;
        for (zemIdChangeListener* listener : listeners)
            if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
                listener->IdsReplaced();
        m_telling = false;
        m_listenersTold = false;
    }
    if (m_changeDepth.load() > 0)
        --m_changeDepth;
}

void zemFCIdManager::RemoveCustomIds()
{
    if (!m_customGroup)
        return;
    zemIdChangeScope change(this);
    // Recorded fills, the index and the group items point at the ids that go.
    if (m_lists)
    {
        m_lists->ClearIdListCache();
        m_lists->DropSearchIndex();
    }
    // Room for every id there is, kept for the next removal: a large
    // array's elements are collected without growing or clearing a list.
    auto MakeRoom = [this](size_t room) {
        if (m_leavingRoom >= room)
            return;
        m_leavingIds.reset(new zemIdType*[room]);
        m_leavingRoom = room;
    };
    MakeRoom(m_poolUsed + m_overflow.size() + m_blockIdCount);
    zemIdType** last = CollectGroupIds(*m_customGroup, m_leavingIds.get(), m_leavingIds.get() + m_leavingRoom);
    if (!last)
    {
        // Many groups of few ids: counted first.
        MakeRoom(CountGroupEntries(*m_customGroup));
        last = CollectGroupIds(*m_customGroup, m_leavingIds.get(), m_leavingIds.get() + m_leavingRoom);
    }
    struct Span
    {
        zemIdType** first;
        zemIdType** last;
        zemIdType** begin() const { return first; }
        zemIdType** end() const { return last; }
    };
    const Span ids{m_leavingIds.get(), last};
    m_root->RemoveChild(m_customGroup);
    m_customGroup = nullptr;
    m_groupStack.resize(1);
    m_current = m_root.get();
    IdsChanged();
    // The arrays kept apart take their elements' lookups with them.
    m_customArrays.clear();
    m_arrayByNumber.clear();
    m_arrayByName.clear();
    size_t inMaps = 0;
    bool renamed = false;
    for (const zemIdType* id : ids)
        if (!id->m_apart)
        {
            ++inMaps;
            renamed = renamed || id->m_elementFlag;
        }
    if (!renamed && inMaps * 4 <= m_idMap.Count())
    {
        // A few ids registered as they are: the maps hold them under their
        // number and name only.
        for (zemIdType* id : ids)
            if (!id->m_apart)
            {
                m_idMap.Remove(WholeKey(id->m_idNumber), id);
                m_nameMap.Remove(id->m_uniqueName, id);
            }
    }
    else if (inMaps > 0)
    {
        // Both maps drop every entry of an id that goes in one pass each,
        // under whatever keys it was entered.
        for (zemIdType* id : ids)
            id->m_leaving = id->m_apart ? 0 : 1;
        auto leaves = [](const zemIdType* id) { return id->m_leaving != 0; };
        m_idMap.RemoveWhere(leaves);
        m_nameMap.RemoveWhere(leaves);
    }
    // The last registered first, so the pool shrinks back.
    for (zemIdType** it = ids.last; it != ids.first;)
    {
        zemIdType* id = *--it;
        id->m_leaving = 0;
        id->m_apart = 0;
        FreeRegisteredId(id);
    }
    if (m_mapElementKeys && m_mapElementKeys->grew)
        m_mapElementKeys.reset();
    // The custom arrays' names and blocks go after the keys and ids that
    // used them.
    size_t kept = 0;
    for (ElementBlock& block : m_elementBlocks)
    {
        if (block.custom)
        {
            DropBlock(block);
            continue;
        }
        if (&m_elementBlocks[kept] != &block)
            m_elementBlocks[kept] = std::move(block);
        ++kept;
    }
    m_elementBlocks.resize(kept);
}

zemIdLists& zemFCIdManager::GetIdLists()
{
    if (!m_lists)
        m_lists.reset(new zemIdLists(*this));
    return *m_lists;
}

void zemFCIdManager::ClearIdListCache()
{
    if (m_lists)
        m_lists->ClearIdListCache();
}

void zemFCIdManager::RebuildSearchIndex()
{
    GetIdLists().RebuildSearchIndex();
}

zemIdSearchIndex* zemFCIdManager::GetSearchIndex() const
{
    return m_lists ? m_lists->GetSearchIndex() : nullptr;
}
