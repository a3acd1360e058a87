#include "ids/zemFCIdManager.h"

#include <algorithm>
#include <string>
#include <vector>

#include <wx/debug.h>
#include <wx/thread.h>

#include "common/files/zemTextCodec.h"
#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "ids/zemIdChangeListener.h"
#include "ids/zemIdLists.h"
#include "ids/zemIdValue.h"

namespace
{
wxString FromU16(const char16_t* text)
{
    return text ? zemFromUtf16(text, std::char_traits<char16_t>::length(text)) : wxString();
}

// How far ahead registration fetches the maps' slots of a row.
constexpr size_t kSlotsAhead = 8;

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
    // The root stays at the bottom of the stack, so that later registrations
    // (custom ids) open their groups under it.
    m_current = m_root.get();
    m_groupStack.push_back(m_root.get());

    m_noneId->m_fields->type = ZEM_TYPE_ULONG;
    m_noneId->m_name = zemTranslate("&lt; None &gt;");
    m_noneId->m_fields->flags = 1;
    m_nullId->m_fields->type = ZEM_TYPE_ULONG;
    m_nullId->m_name = zemTranslate("Null");
    m_nullId->m_fields->flags = uint64_t(0x80000000u) << 32 | 0x20000u;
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
    m_longestName = 0;
    m_idMap.Clear();
    m_root.reset();
}

namespace
{
// Characters of a name as the map holds it (a kept text has no surrogates).
size_t NameLength(const zemIdText& name)
{
    if (const wxString* own = name.OwnText())
        return own->length();
    if (const char16_t* table = name.TableText())
        return std::char_traits<char16_t>::length(table);
    return name.Get().length();
}
} // namespace

zemIdType* zemFCIdManager::FindById(uint16_t idNumber, uint16_t element) const
{
    if (idNumber == 0)
        return GetNoneId();
    if (zemIdType* id = m_idMap.Find(zemIdKey::Element(idNumber, element)))
        return id;
    if (zemIdType* id = m_idMap.Find(zemIdKey::Whole(idNumber)))
        return id;
    return GetNoneId();
}

zemIdType* zemFCIdManager::FindByName(const wxString& uniqueName, bool retry)
{
    if (uniqueName.empty() || uniqueName.length() > GetLongestFindableName(retry))
        return GetNoneId();
    if (zemIdType* id = m_nameMap.Find(zemIdText::Borrow(uniqueName)))
        return id;
    if (retry && m_retry)
    {
        zemIdType* id = m_retry(*this, uniqueName);
        return id ? id : GetNoneId();
    }
    return GetNoneId();
}

size_t zemFCIdManager::GetLongestFindableName(bool retry) const
{
    return retry && m_retry ? RETRY_LENGTH_FACTOR * m_longestName + RETRY_LENGTH_SLACK : m_longestName;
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
    id->m_fields->uniqueName = uniqueName;
    id->m_fields->flags = flags;
    return id;
}

void zemFCIdManager::RemoveId(const wxString& uniqueName)
{
    IdsChanged();
    m_store.ReleasePseudoId(uniqueName);
}

void zemFCIdManager::RemoveId(zemIdType* id)
{
    if (!id || id->m_fields->idNumber != 0)
        return;
    IdsChanged();
    m_store.ReleasePseudoId(id);
}

void zemFCIdManager::IdsChanged()
{
    if (m_lists)
        m_lists->ForgetUnitDependants();
}

zemIdType* zemFCIdManager::AllocateId()
{
    IdsChanged();
    return m_store.Allocate();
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
    zemIdFields& f = id->OwnFields();
    // "name[n]", put together without a format string or a conversion of
    // narrow digits.
    char16_t suffix[8];
    const size_t suffixLength = zemElementSuffix(element, suffix);
    const char16_t* base = f.baseName.TableText();
    if (base)
    {
        // The element names of a kept base stay as long as the dictionary:
        // they are written once into its store and kept by pointer, also as
        // the name map's keys.
        const size_t length = std::char_traits<char16_t>::length(base);
        char16_t* text = m_store.KeepText(length + suffixLength + 1);
        std::copy(base, base + length, text);
        std::copy(suffix, suffix + suffixLength, text + length);
        text[length + suffixLength] = 0;
        f.uniqueName.SetPlainTable(text);
        NoteNameLength(length + suffixLength);
    }
    else
    {
        wxString name = f.baseName.Get();
        wchar_t wide[8];
        std::copy(suffix, suffix + suffixLength, wide);
        name.append(wide, suffixLength);
        f.uniqueName = name;
        NoteNameLength(name.length());
    }
    f.offset += uint32_t(element) * f.stride;
    if (zemIdKey::KeepsApart(f.idNumber))
        m_idMap.Set(zemIdKey::Element(f.idNumber, element), id);
    m_nameMap.Set(f.uniqueName, id);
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
    FillFields(t.OwnFields(), d);
    WarnAboutSize(t.m_fields->uniqueName, d.type, d.elementSize);
    t.m_manager = this;
    t.m_elementFlag = 0;
    t.m_elementIndex = 0;
    t.m_defaultDisplay = t.m_fields->display;
}

zemIdType* zemFCIdManager::NewId(const zemIdDefinition& d)
{
    zemIdType* id = AllocateId();
    id->m_name.Clear();
    id->m_manager = this;
    FillFields(*id->m_fields, d, true);
    WarnAboutSize(id->m_fields->uniqueName, d.type, d.elementSize);
    return id;
}

void zemFCIdManager::FillFields(zemIdFields& f, const zemIdDefinition& d, bool stored)
{
    // The store keeps the texts of its ids as long as it lives. The custom
    // ids' keep copies of their own: they come and go with every read of a
    // setup, and copies of them outlive them.
    const bool kept = stored && !m_table.texts && !RegisteringCustomIds();
    f.idNumber = uint16_t(d.idNumber);
    f.type = uint16_t(d.type);
    f.textId = d.labelTextId;
    f.elementCount = d.elementCount;
    f.stride = d.streamStride;
    f.offset = d.offset;
    SetRowText(f.displayName, d.displayName, kept);
    SetRowText(f.uniqueName, d.uniqueName, kept);
    f.baseName = f.uniqueName;
    SetRowText(f.dataArea, d.dataArea, kept);
    SetRowText(f.dimensionName, d.dimensionName, kept);
    f.display = {d.displayFormat, d.displayWord2, d.fieldWidth,  d.decimals,
                 d.unitTextId,    d.unitTable,    d.choiceTexts, d.unitRules};
    f.edit = {{d.editWord1, d.editWord2, d.editWord3, d.editWord4}};
    f.flags = uint64_t(d.flagsHigh) << 32 | d.flagsLow;
}

void zemFCIdManager::SetRowText(zemIdText& target, const char16_t* text, bool kept)
{
    if (m_table.plain)
        target.SetPlainTable(text);
    else if (m_table.texts)
        target.SetTable(text);
    else if (kept)
    {
        // One copy in the store's texts, not a string of its own: a build
        // allocates a few blocks however many texts its rows hold. A text
        // with surrogates keeps its own copy, so that the units of a kept
        // text are its characters.
        size_t length = 0;
        bool surrogate = false;
        for (; text && text[length]; ++length)
            surrogate = surrogate || (text[length] >= 0xD800 && text[length] <= 0xDFFF);
        if (length == 0)
            target.Clear();
        else if (surrogate)
            target = zemFromUtf16(text, length);
        else
        {
            char16_t* copy = m_store.KeepText(length + 1);
            std::copy(text, text + length + 1, copy);
            target.SetPlainTable(copy);
        }
    }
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
    EnterId(id, m_nameMap.HashOf(id->m_fields->uniqueName));
}

void zemFCIdManager::EnterId(zemIdType* id, uint32_t nameHash)
{
    id->m_elementFlag = 0;
    id->m_elementIndex = 0;
    m_current->AddChild(id, false);
    // The first id under a number or name keeps it.
    if (zemIdKey::KeepsApart(id->m_fields->idNumber))
        m_idMap.Add(zemIdKey::Whole(id->m_fields->idNumber), id);
    m_nameMap.Add(id->m_fields->uniqueName, id, nameHash);
    NoteNameLength(NameLength(id->m_fields->uniqueName));
}

void zemFCIdManager::EnterElement(zemIdType* id, uint16_t element, uint32_t nameHash)
{
    id->m_elementFlag = 1;
    id->m_elementIndex = element;
    m_current->AddChild(id, false);
    if (zemIdKey::KeepsApart(id->m_fields->idNumber))
        m_idMap.Set(zemIdKey::Element(id->m_fields->idNumber, element), id);
    // An element sharing its array's description finds its name and offset
    // from its index; the others' are their own.
    if (id->SharesArrayFields())
    {
        m_nameMap.Set(zemIdText::NameOf(id), id, nameHash);
        return;
    }
    id->m_fields->offset += uint32_t(element) * id->m_fields->stride;
    m_nameMap.Set(id->m_fields->uniqueName, id, nameHash);
    NoteNameLength(NameLength(id->m_fields->uniqueName));
}

void zemFCIdManager::AddElementId(uint32_t elementIndex, const zemIdDefinition& def)
{
    zemIdType* id = NewId(def);
    EnterElement(id, uint16_t(elementIndex), m_nameMap.HashOf(id->m_fields->uniqueName));
}

bool zemFCIdManager::RegisteringCustomIds() const
{
    return m_customGroup && (m_current == m_customGroup ||
                             std::find(m_groupStack.begin(), m_groupStack.end(), m_customGroup) != m_groupStack.end());
}

void zemFCIdManager::AddElementIds(const zemIdDefinition& def, uint32_t count)
{
    if (count == 0)
        return;
    // One description for all elements, holding the array's name and start;
    // each element is its index beside it.
    zemIdFields* array = m_store.KeepArray(RegisteringCustomIds());
    FillFields(*array, def, true);
    m_idMap.ReserveMore(count);
    m_nameMap.ReserveMore(count);
    IdsChanged();
    // The names are the array's with "[e]" after it; the last is the longest.
    char16_t suffix[8];
    NoteNameLength(NameLength(array->uniqueName) +
                   zemElementSuffix(uint16_t(std::min<uint32_t>(count - 1, 0xFFFF)), suffix));
    const zemElementNameHashes nameHashes(array->uniqueName);
    // A sound row says nothing; a batch says its first doubtful id only.
    const bool sound = IsSoundSize(def.type, def.elementSize);
    for (uint32_t e = 0; e < count; ++e)
    {
        zemIdType* id = m_store.AllocateElement(array);
        id->m_manager = this;
        id->m_elementIndex = uint16_t(e);
        if (!sound)
            WarnAboutSize(zemIdText::NameOf(id), def.type, def.elementSize);
        EnterElement(id, uint16_t(e), uint32_t(nameHashes(uint16_t(e))));
    }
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
            zemBaseIdType* copy = m_table.texts ? CopyTableGroup(*group, owned) : group->Clone();
            ExpandElement(copy, uint16_t(i));
            parent->AddChild(copy, owned);
        }
    }
    EndGroup();
}

zemGroupId* zemFCIdManager::NewTableGroup(bool& owned)
{
    zemGroupId* group = m_store.TakeTableGroup();
    owned = !group;
    if (owned)
        return new zemGroupId(wxString(), this);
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
    // their size instead of growing child by child. A table's groups, copies
    // included, are counted too: they are made in one block. So are the
    // keys the maps take, each id's and those of the elements a repeat
    // makes. `groups` and `ids` hold what lies under each open group.
    std::vector<uint32_t> children(count, 0);
    size_t tableGroups = 0;
    size_t keys = 0;
    {
        std::vector<size_t> open;
        std::vector<size_t> groups;
        std::vector<size_t> ids;
        auto close = [&](size_t madeGroups, size_t madeIds) {
            open.pop_back();
            groups.pop_back();
            ids.pop_back();
            if (!groups.empty())
            {
                groups.back() += madeGroups;
                ids.back() += madeIds;
            }
        };
        for (size_t i = 0; i < count; ++i)
            switch (steps[i].op)
            {
            case zemRegistrationOp::AddGroup:
                if (!open.empty())
                    ++children[open.back()];
                open.push_back(i);
                groups.push_back(1);
                ids.push_back(0);
                ++tableGroups;
                break;
            case zemRegistrationOp::AddId:
                if (!steps[i].id)
                    break;
                if (!open.empty())
                {
                    ++children[open.back()];
                    ++ids.back();
                }
                ++keys;
                break;
            case zemRegistrationOp::RepeatGroup:
                if (open.size() > 1 && steps[i].count > 1)
                    children[open[open.size() - 2]] += uint32_t(steps[i].count - 1);
                if (!open.empty())
                {
                    const size_t copies = size_t(std::max(steps[i].count, 1));
                    const size_t made = groups.back() * copies;
                    tableGroups += made - groups.back();
                    // Every element, the first included, is entered under
                    // its element key and name.
                    if (steps[i].count != 1)
                        keys += ids.back() * copies;
                    close(made, ids.back() * copies);
                }
                break;
            case zemRegistrationOp::EndGroup:
                if (!open.empty())
                    close(groups.back(), ids.back());
                break;
            case zemRegistrationOp::FinishRegistration:
                break;
            }
    }
    if (m_table.texts && !m_store.HasTableGroups() && tableGroups > 0)
        m_store.MakeTableGroups(tableGroups);
    m_idMap.Reserve(m_idMap.Count() + keys);
    m_nameMap.Reserve(m_nameMap.Count() + keys);
    for (size_t i = 0; i < count; ++i)
    {
        const zemRegistrationStep& s = steps[i];
        switch (s.op)
        {
        case zemRegistrationOp::AddGroup:
            if (m_table.texts)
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
            if (m_table.IsHashedRow(s.id))
            {
                // Both maps' slots lie at random places: the slots of a row
                // a few rows ahead (tables list their rows in order) are
                // fetched while this one registers.
                const size_t row = size_t(s.id - m_table.rows);
                if (row + kSlotsAhead < m_table.rowCount)
                {
                    const zemIdKey key = zemIdKey::Whole(uint16_t(m_table.rows[row + kSlotsAhead].idNumber));
                    m_idMap.Prefetch(m_idMap.HashOf(key));
                    m_nameMap.Prefetch(m_table.nameHashes[row + kSlotsAhead]);
                }
                EnterId(NewId(*s.id), m_table.nameHashes[row]);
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
    m_table.texts = true;
    Register(steps, count);
    m_table.texts = false;
}

namespace
{
// The group's ids and those of the groups below it, in tree order.
void CollectGroupIds(const zemGroupId& group, std::vector<zemIdType*>& out)
{
    for (zemBaseIdType* child : group.Children())
    {
        if (child->IsGroup())
            CollectGroupIds(static_cast<const zemGroupId&>(*child), out);
        else
            out.push_back(static_cast<zemIdType*>(child));
    }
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
    std::vector<zemIdType*> ids;
    CollectGroupIds(*m_customGroup, ids);
    m_root->RemoveChild(m_customGroup);
    m_customGroup = nullptr;
    m_groupStack.resize(1);
    m_current = m_root.get();
    IdsChanged();
    const bool elements = std::any_of(ids.begin(), ids.end(), [](const zemIdType* id) { return id->IsElement(); });
    if (!elements && ids.size() * 4 <= m_idMap.Count())
    {
        // A few ids registered as they are: the maps hold them under their
        // number and name only.
        for (zemIdType* id : ids)
        {
            if (zemIdKey::KeepsApart(id->m_fields->idNumber))
                m_idMap.Remove(zemIdKey::Whole(id->m_fields->idNumber), id);
            m_nameMap.Remove(id->m_fields->uniqueName, id);
        }
    }
    else
    {
        // Both maps drop every entry of an id that goes in one pass each,
        // under whatever keys it was entered.
        for (zemIdType* id : ids)
            id->m_leaving = 1;
        auto leaves = [](const zemIdType* id) { return id->m_leaving != 0; };
        m_idMap.RemoveWhere(leaves);
        m_nameMap.RemoveWhere(leaves);
    }
    // The last registered first, so the pool shrinks back.
    for (auto it = ids.rbegin(); it != ids.rend(); ++it)
    {
        (*it)->m_leaving = 0;
        m_store.Free(*it);
    }
    // The custom arrays' descriptions go after the keys and ids that used
    // them.
    m_store.DropCustomArrays();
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
