/*
 * Implements the ids that describe a unit's values, the groups that hold them in a tree, and the
 * compact reference of id number and element index that stands for an id. Copies go through
 * CreateInstance and then CopyDescriptionFrom, while references turn back into ids through the
 * manager's FindById. A group keeps two lists of its children, one with an ownership flag, and
 * AddChild and RemoveChild change both together.
 */
#include "unit/zemIdType.h"

#include <algorithm>

#include "unit/zemFCIdManager.h"
#include "unit/zemIdFormat.h"

wxString zemBaseIdType::GetFullName() const
{
    // The stored index counts from 0 and the shown one from 1: index 0 of "Flow" gives "Flow.1".
    if (m_elementFlag)
        return wxString::Format("%s.%d", m_name, int(m_elementIndex) + 1);
    return m_name;
}

wxString zemIdType::GetFullName() const
{
    return zemIdFormat::GetFullName(*this);
}

wxString zemIdType::GetName() const
{
    const wxString own = zemBaseIdType::GetName();
    return own.empty() ? zemIdFormat::GetName(*this) : own;
}

zemIdType* zemIdType::CreateInstance() const
{
    if (m_manager)
        return m_manager->AllocateId();
    return new zemIdType();
}

void zemIdType::CopyDescriptionFrom(const zemIdType& o)
{
    m_name = o.m_name;
    m_elementFlag = o.m_elementFlag;
    m_elementIndex = o.m_elementIndex;
    m_manager = o.m_manager;
    m_displayName = o.m_displayName;
    m_idNumber = o.m_idNumber;
    m_uniqueName = o.m_uniqueName;
    m_baseName = o.m_baseName;
    m_textId = o.m_textId;
    m_type = o.m_type;
    m_elementCount = o.m_elementCount;
    m_stride = o.m_stride;
    m_offset = o.m_offset;
    m_display = o.m_display;
    m_defaultDisplay = o.m_display;
    m_edit = o.m_edit;
    m_flags = o.m_flags;
    m_dimensionName = o.m_dimensionName;
    m_dataArea = o.m_dataArea;
}

zemBaseIdType* zemIdType::Clone() const
{
    zemIdType* copy = CreateInstance();
    copy->CopyDescriptionFrom(*this);
    return copy;
}

uint32_t zemIdType::GetSize() const
{
    return zemFCIdManager::SizeOfType(m_type);
}

zemIdReference zemIdType::GetReference() const
{
    return zemIdReference(m_idNumber, m_elementIndex);
}

wxString zemIdType::GetTypeName() const
{
    return zemFCIdManager::TypeName(m_type);
}

zemIdType* zemIdType::SelectElement(zemIdType* id, uint16_t element)
{
    if (!id)
        return nullptr;
    // The id itself comes back when there is nothing to look up: no id number, not an element,
    // already the wanted element, or no manager to ask. A lookup that finds an empty id falls back
    // to it too.
    if (id->m_idNumber == 0 || !id->IsElement() || id->m_elementIndex == element || !id->m_manager)
        return id;
    zemIdType* found = id->m_manager->FindById(id->m_idNumber, element);
    return IsEmptyId(found) ? id : found;
}

void zemIdEditType::SetElementCount(uint32_t count)
{
    m_elementCount = count;
    // One value or none makes a plain id; from 2 up it is an element of an array.
    m_elementFlag = count > 1 ? 1 : 0;
}

void zemIdEditType::SetEditBit(uint32_t bit, bool on)
{
    if (on)
        m_edit.word[3] |= bit;
    else
        m_edit.word[3] &= ~bit;
}

zemGroupId::zemGroupId(const wxString& name, zemFCIdManager* manager)
{
    m_name = name;
    m_manager = manager;
}

zemGroupId::~zemGroupId()
{
    // Children added with owned false are left alone; the group deletes just those it was given to
    // own.
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
        if (it->first)
            delete it->second;
}

zemBaseIdType* zemGroupId::Clone() const
{
    zemGroupId* copy = new zemGroupId(m_name, m_manager);
    copy->m_elementFlag = m_elementFlag;
    copy->m_elementIndex = m_elementIndex;
    for (const auto& entry : m_entries)
        copy->AddChild(entry.second->Clone(), entry.first);
    return copy;
}

void zemGroupId::AddChild(zemBaseIdType* child, bool owned)
{
    m_entries.emplace_back(owned, child);
    m_children.push_back(child);
}

void zemGroupId::ReserveChildren(size_t count)
{
    m_entries.reserve(count);
    m_children.reserve(count);
}

void zemGroupId::ShrinkChildren()
{
    // Shrinking may reallocate, so it is done just when under half the capacity is used: 10
    // children in room for 20 stay, in room for 21 they are moved.
    if (m_children.size() * 2 >= m_children.capacity())
        return;
    m_entries.shrink_to_fit();
    m_children.shrink_to_fit();
}

bool zemGroupId::RemoveChild(zemBaseIdType* child)
{
    for (size_t i = m_entries.size(); i-- > 0;)
    {
        if (m_entries[i].second != child)
            continue;
        // Read now, because the erase below destroys the entry that holds the flag.
        const bool owned = m_entries[i].first;
        m_entries.erase(m_entries.begin() + long(i));
        m_children.erase(std::find(m_children.begin(), m_children.end(), child));
        if (owned)
            delete child;
        return true;
    }
    return false;
}

zemIdReference::zemIdReference(const zemIdType* id)
{
    if (id)
    {
        m_idNumber = id->GetIdNumber();
        m_element = id->GetElementIndex();
    }
}

zemIdType* zemIdReference::GetId(zemFCIdManager& manager) const
{
    return manager.FindById(m_idNumber, m_element);
}

void zemIdReference::Store(uint8_t out[4]) const
{
    // Id number 0x0102 with element 3 is stored as 01 02 00 03, the order Load expects.
    out[0] = uint8_t(m_idNumber >> 8);
    out[1] = uint8_t(m_idNumber);
    out[2] = uint8_t(m_element >> 8);
    out[3] = uint8_t(m_element);
}

zemIdType* zemIdReference::Load(const uint8_t in[4], zemFCIdManager& manager)
{
    // The reference takes the stored numbers even when the manager finds no such id.
    m_idNumber = uint16_t(in[0] << 8 | in[1]);
    m_element = uint16_t(in[2] << 8 | in[3]);
    return manager.FindById(m_idNumber, m_element);
}

zemIdReference zemIdReference::ForElement(const zemIdReference& ref, uint16_t element, zemFCIdManager& manager)
{
    if (ref.m_idNumber == 0)
        return zemIdReference(0, ref.m_element);
    if (ref.m_element == element)
        return ref;
    zemIdType* id = zemIdType::SelectElement(manager.FindById(ref.m_idNumber, ref.m_element), element);
    // An id the manager does not know leaves the reference as it was.
    if (zemIdType::IsEmptyId(id))
        return ref;
    return id->GetReference();
}
