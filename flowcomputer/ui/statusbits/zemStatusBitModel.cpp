/*
 * Builds a tree of folders, status ids and their bits, gives it rows through a sink and keeps its
 * tick states. Building comes first: folders open and close on a stack, ids are looked up in the
 * dictionary and registered by number and element, and a folder may be copied per stream. MakeRows
 * then walks the finished tree, and ticks later travel down to the bits and back up to the
 * ancestors. The dictionary, stream count and unit masks must be set before building, and the sink
 * before MakeRows. Groups own their subgroups and bits; the other lists and the map merely point
 * at them.
 */
#include "ui/statusbits/zemStatusBitModel.h"

#include <algorithm>

#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "setup/zemCustomIdsBlock.h"
#include "ui/idwidgets/zemIdTreeFilter.h"

namespace
{
// The number takes the high 16 bits and the element the low 16, so the two cannot run into each
// other: number 0x0123 with element 2 gives 0x01230002.
uint32_t PackKey(uint16_t idNumber, uint16_t element)
{
    return uint32_t(idNumber) << 16 | element;
}

// Registered once, addressed per stream by an element index.
bool IsStreamId(const zemIdType& id)
{
    // An id that is itself an array element already has its own dictionary entry, so it must not
    // be addressed by stream as well.
    return !id.IsElement() && id.GetDimensionName() == "MAX_STREAMS";
}

// clang-format off
// The fixed outline: a folder opens with its name, closes with ")" and
// repeats per stream with "*" just before it closes; other entries are ids.
const char* const kOutline[] = {
    "(Port Alarms",
    "id_hardware_Serial1_Alarms",
    "id_hardware_Serial2_Alarms",
    "id_hardware_Serial3_Alarms",
    "id_hardware_Ethernet1_Alarms",
    "id_hardware_Ethernet2_Alarms",
    ")",
    "(SD Card Alarms",
    "id_hardware_sdc_alarm",
    ")",
    "(Station",
    "(Chromatograph",
    "id_tav_ca_chromatograph_a",
    ")",
    ")",
    "(Stream",
    "id_sav_ca_stream_flags",
    "(Chromatograph",
    "id_sav_ca_acc_chromatograph_a",
    "id_sav_ca_nacc_chromatograph_a",
    ")",
    "(General",
    "id_sav_ca_acc_general",
    "id_sav_ca_nacc_general",
    ")",
    "(Ultrasonic",
    "id_sav_ca_acc_ultrasonic",
    "id_sav_ca_nacc_ultrasonic",
    "(VELTRANOX T36",
    "id_sav_ca_acc_VeltT36",
    "id_sav_ca_nacc_VeltT36",
    "id_sav_ca_nacc_VeltT36_path1",
    "id_sav_ca_nacc_VeltT36_path2",
    "id_sav_ca_nacc_VeltT36_path3",
    "id_sav_ca_nacc_VeltT36_path4",
    "id_sav_ca_nacc_VeltT36_path5",
    "id_sav_ca_nacc_VeltT36_path6",
    ")",
    ")",
    "(Pressure",
    "id_sav_ca_acc_pressure",
    "id_sav_ca_nacc_pressure",
    ")",
    "(Temperature",
    "id_sav_ca_acc_temperature",
    "id_sav_ca_nacc_temperature",
    ")",
    "(Gas &rho;<sub>1</sub>",
    "id_sav_ca_acc_line_density",
    "id_sav_ca_nacc_line_density",
    ")",
    "(Gas &rho;<sub>s</sub>",
    "id_sav_ca_acc_base_density",
    "id_sav_ca_nacc_base_density",
    ")",
    "(AGA10",
    "id_sav_ca_acc_AGA10",
    "id_sav_ca_nacc_AGA10",
    ")",
    "(Relative Density",
    "id_sav_ca_rd",
    ")",
    "(Heating Values",
    "id_sav_ca_HS_VOL",
    "id_sav_ca_HI_VOL",
    "id_sav_ca_HS_MASS",
    "id_sav_ca_HI_MASS",
    ")",
    "(Gas Composition",
    "@",
    ")",
    "*",
    ")",
};

// Each name is appended to "id_sav_ca_comp" to form a dictionary name, for example
// "id_sav_ca_compC1H4", so the spelling must match the dictionary. The order here is the order of
// the folders under "Gas Composition".
const char* const kComponents[] = {
    "C1H4",     "C2H6",    "C3H8",    "IC4H10", "NC4H10", "IC5H12", "NC5H12",   "NEOC5H12", "NC6H14", "NC7H16",
    "NC8H18",   "NC9H20",  "NC10H22", "H2",     "H2O",    "H2S",    "CO",       "HE",       "AR",     "N2",
    "O2",       "CO2",     "IC6H14",  "MC6H14", "NEOC6H14", "DC6H14", "C2H4",   "C3H6",     "C4H8",   "CC4H8",
    "TC4H8",    "IC4H8",   "PC5H10",  "C3H4",   "AC4H6",  "BC4H6",  "C2H2",     "CC5H10",   "MC6H12", "EC6H12",
    "C6H12",    "MC7H14",  "EC8H16",  "C6H6",   "C7H8",   "EC8H10", "C8H10",    "CH3OH",    "CH4S",   "NH3",
    "HCN",      "OCS",     "CS2",     "NE",     "SO2",
};
// clang-format on
static_assert(sizeof kComponents / sizeof kComponents[0] == 55, "55 gas components");
} // namespace

// Copies the mask, text and alarm type, so `from` may be deleted afterwards. The base constructor
// takes no element, which is why it is set in the body.
zemStatusBit::zemStatusBit(zemIdType* id, uint16_t element, const zemStatusMask& from)
    : zemStatusMask(id, from.GetMask(), from.GetTextId(), from.GetAlarmType())
{
    SetElementIndex(element);
}

// Deletes the whole subtree but does not unlink the group from its parent's list; whoever deletes
// a single group must do that first.
zemStatusGroup::~zemStatusGroup()
{
    for (zemStatusGroup* group : subGroups)
        delete group;
    for (zemStatusBit* bit : bits)
        delete bit;
}

bool zemStatusGroup::IsElement() const
{
    // Comparing with the id's own index catches streams that share one id: with a registered index
    // of 0, element 0 is the plain id and element 1 is stream 2.
    return statusId && (statusId->IsElement() || element != statusId->GetElementIndex());
}

uint32_t zemStatusGroup::GetKey() const
{
    return statusId ? PackKey(statusId->GetIdNumber(), element) : 0;
}

zemStatusBitModel::~zemStatusBitModel()
{
    Clear();
}

void zemStatusBitModel::SetUnitMasks(uint64_t include, uint64_t exclude)
{
    m_unitInclude = include;
    m_unitExclude = exclude;
    m_depth = 0;
}

void zemStatusBitModel::Clear()
{
    // These two lists own nothing and must not outlive the groups, whose destructors free the
    // bits.
    m_allBits.clear();
    m_open.clear();
    for (zemStatusGroup* group : m_groups)
        delete group;
    m_groups.clear();
    m_byId.clear();
    m_depth = 0;
}

// ---- building blocks

void zemStatusBitModel::BeginGroup(const wxString& displayName)
{
    // Depth counts from 1 for a top folder and grows with each open level. UpdateGroupStates
    // relies on a child being deeper than its parent.
    ++m_depth;
    auto* group = new zemStatusGroup();
    group->displayName = displayName;
    group->depth = m_depth;
    group->parent = m_open.empty() ? nullptr : m_open.back();
    (group->parent ? group->parent->subGroups : m_groups).push_back(group);
    m_open.push_back(group);
}

void zemStatusBitModel::AddBit(zemStatusGroup& group, zemStatusBit* bit)
{
    // The back pointer lets a clicked bit find its folder, and m_allBits gives GetCheckedBits a
    // flat list, so bits should be added through here rather than pushed directly.
    bit->SetStatusGroup(&group);
    group.bits.push_back(bit);
    m_allBits.push_back(bit);
}

// Adds the id's folder to the innermost open folder, with one bit per mask the dictionary
// describes. Names the dictionary does not know are skipped silently, so an outline may list ids
// that a unit lacks.
void zemStatusBitModel::AddStatusId(const wxString& uniqueName)
{
    if (m_open.empty() || !m_ids)
        return;
    zemIdType* id = m_ids->FindByName(uniqueName, true);
    if (zemIdType::IsEmptyId(id))
        return;
    const uint64_t flags = id->GetFlags();
    // An id with none of the gate bits in the high word of its flags is accepted whatever the unit
    // masks are; just the gated ids are tested against them.
    if ((uint32_t(flags >> 32) & UNIT_GATE_BITS) && !zemMeetsFlags(flags, m_unitInclude, m_unitExclude))
        return;
    const uint16_t element = id->GetElementIndex();
    // The reference is to the map slot itself, which starts as null for a new key, so assigning
    // `group` below also registers the folder for FindGroup.
    zemStatusGroup*& group = m_byId[PackKey(id->GetIdNumber(), element)];
    if (!group)
    {
        group = new zemStatusGroup();
        group->key = uniqueName;
        group->statusId = id;
        group->element = element;
        group->depth = m_depth + 1;
        group->parent = m_open.back();
        m_open.back()->subGroups.push_back(group);
    }
    for (zemStatusMask* mask : zemStatusMask::GetStatusMasks(id))
    {
        AddBit(*group, new zemStatusBit(id, element, *mask));
        // The masks returned are ours to delete; the new bit has taken its own copy.
        delete mask;
    }
}

void zemStatusBitModel::RemoveFromParent(zemStatusGroup* group)
{
    // A top folder has no parent and is listed in m_groups instead.
    std::vector<zemStatusGroup*>& siblings = group->parent ? group->parent->subGroups : m_groups;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), group), siblings.end());
}

void zemStatusBitModel::EndGroup()
{
    if (m_open.empty())
        return;
    --m_depth;
    zemStatusGroup* group = m_open.back();
    m_open.pop_back();
    // A folder that received nothing is dropped at once. Since inner folders close first, a branch
    // whose ids were all skipped disappears level by level.
    if (!group->subGroups.empty() || !group->bits.empty())
        return;
    if (group->statusId)
    {
        auto it = m_byId.find(group->GetKey());
        if (it != m_byId.end() && it->second == group)
            m_byId.erase(it);
    }
    // Unlink before deleting, or the owning list would keep a dangling pointer and free it a
    // second time.
    RemoveFromParent(group);
    delete group;
}

// Copies the innermost open folder, so its inner folders must already be closed. The copies become
// its siblings, placed after it, and the original stays open for the EndGroup that follows.
void zemStatusBitModel::RepeatGroup(int count, const wxString& dimension)
{
    if (m_open.empty())
        return;
    zemStatusGroup* group = m_open.back();
    zemStatusGroup* parent = m_open.size() > 1 ? m_open[m_open.size() - 2] : nullptr;
    if (dimension == "MAX_STREAMS")
        count = m_streamCount;
    // The original serves as element 0, so copies start at 1; a count of 0 or 1 makes none. The
    // upper limit keeps the index within the 16 bits of an element.
    for (int i = 1; i < count && i <= 0xFFFF; ++i)
    {
        zemStatusGroup* copy = CloneGroupForElement(*group, uint16_t(i), nullptr, 0);
        copy->parent = group->parent;
        (parent ? parent->subGroups : m_groups).push_back(copy);
    }
    // Must follow the copying, because copies take their names from the original. With three
    // streams "Stream" yields "Stream.2" and "Stream.3" and only then becomes "Stream.1"; renamed
    // earlier, it would yield "Stream.1.2".
    SetFirstElement(*group);
}

// Copies a subtree for one element and rebinds its bits to the id found for that element. A plain
// folder has no id, so it hands the inherited id and element on to its own bits and subfolders.
// The caller sets the parent and links the copy into a list.
zemStatusGroup* zemStatusBitModel::CloneGroupForElement(const zemStatusGroup& source, uint16_t element,
                                                        zemIdType* inheritedId, uint16_t inheritedElement)
{
    auto* copy = new zemStatusGroup();
    copy->depth = source.depth;
    zemIdType* bitId = inheritedId;
    uint16_t bitElement = inheritedElement;
    bool resolved = true;
    if (source.statusId)
    {
        // An entry of the element's own is preferred, such as "id_sav_ca_stream_flags[1]" for the
        // second stream. Without one, a per-stream id is shared by all streams and just the
        // element tells them apart.
        copy->key = source.key + wxString::Format("[%d]", int(element));
        zemIdType* found = m_ids ? m_ids->FindByName(copy->key, true) : nullptr;
        if (!zemIdType::IsEmptyId(found))
        {
            copy->statusId = found;
            copy->element = found->GetElementIndex();
        }
        else if (IsStreamId(*source.statusId))
        {
            copy->statusId = source.statusId;
            copy->element = element;
        }
        // An element the dictionary does not know keeps no bits: they would
        // name the wrong id.
        resolved = copy->statusId != nullptr;
        if (resolved)
        {
            // Registering the copy lets FindGroup reach this stream's folder when stored
            // selections are ticked.
            m_byId[copy->GetKey()] = copy;
            bitId = copy->statusId;
            bitElement = copy->element;
        }
    }
    else
        copy->displayName = source.displayName + wxString::Format(".%d", int(element) + 1);
    for (const zemStatusGroup* sub : source.subGroups)
    {
        zemStatusGroup* subCopy = CloneGroupForElement(*sub, element, bitId, bitElement);
        subCopy->parent = copy;
        copy->subGroups.push_back(subCopy);
    }
    if (resolved)
        for (const zemStatusBit* bit : source.bits)
            AddBit(*copy, new zemStatusBit(bitId, bitElement, *bit));
    return copy;
}

void zemStatusBitModel::SetFirstElement(zemStatusGroup& group)
{
    // The folder of a status id already shows element 0 of it.
    if (!group.statusId)
        group.displayName += ".1";
    // Goes through the whole subtree because the copies were renamed at every level too:
    // "Pressure.2" in the second stream is matched by "Pressure.1" in the first.
    for (zemStatusGroup* sub : group.subGroups)
        SetFirstElement(*sub);
}

// Runs the outline as a small script in which each string either opens, closes or repeats a
// folder, expands to the gas components, or names an id. The "*" has to come just before the
// closing ")", while the folder is complete but still open.
void zemStatusBitModel::BuildOutline()
{
    for (const char* step : kOutline)
    {
        const wxString text = wxString::FromUTF8(step);
        if (text == ")")
            EndGroup();
        else if (text == "*")
            RepeatGroup(1, "MAX_STREAMS");
        else if (text == "@")
            for (const char* component : kComponents)
                AddStatusId(wxString("id_sav_ca_comp") + component);
        else if (text.StartsWith("("))
            BeginGroup(zemTranslate(text.Mid(1)));
        else
            AddStatusId(text);
    }
}

void zemStatusBitModel::AddCustomAlarms(const std::vector<zemCustomIdEntry>& entries)
{
    BeginGroup(zemTranslate("Custom Alarms"));
    // Folders of the block close only themselves: a stray end never closes
    // "Custom Alarms", and folders left open close with it.
    int open = 0;
    for (const zemCustomIdEntry& entry : entries)
    {
        // The flags are tested in this order, so an entry that starts or ends a folder is not also
        // added as an alarm.
        if (entry.flags & zemCustomIdEntry::GROUP_START)
        {
            BeginGroup(entry.id.GetFullName());
            ++open;
        }
        else if (entry.flags & zemCustomIdEntry::GROUP_END)
        {
            if (open > 0)
            {
                EndGroup();
                --open;
            }
        }
        else if (entry.flags & zemCustomIdEntry::ALARM)
        {
            const wxString name = entry.GetUniqueName();
            const uint32_t count = entry.id.GetElementCount();
            // A single id is looked up by its bare name, an array by element: a count of 3 adds
            // name[0], name[1] and name[2].
            if (count < 2)
                AddStatusId(name);
            else
                for (uint32_t i = 0; i < count; ++i)
                    AddStatusId(wxString::Format("%s[%d]", name, int(i)));
        }
    }
    for (; open > 0; --open)
        EndGroup();
    // Without a single usable alarm the folder is empty here, and EndGroup removes it, so no bare
    // "Custom Alarms" row appears.
    EndGroup();
}

// ---- rows

int zemStatusBitModel::BitImage(int alarmType, bool hide)
{
    // A bit with no alarm type has a row unless `hide` is set; types not listed here have no row
    // in either case.
    switch (alarmType)
    {
    case ZEM_ALARM_TYPE_ACCOUNTABLE:
        return IMAGE_ACCOUNTABLE;
    case ZEM_ALARM_TYPE_FAULT:
        return IMAGE_FAULT;
    case ZEM_ALARM_TYPE_NON_ACCOUNTABLE:
        return IMAGE_NON_ACCOUNTABLE;
    case ZEM_ALARM_TYPE_WARNING:
        return IMAGE_WARNING;
    case ZEM_ALARM_TYPE_NONE:
        return hide ? -1 : IMAGE_NONE;
    default:
        return -1;
    }
}

wxString zemStatusBitModel::GetGroupText(const zemStatusGroup& group) const
{
    if (!group.statusId)
        return group.displayName;
    // The id's own name is enough when the folder shows the element that id was registered with.
    // Otherwise the one-based number is added, so element 1 reads ".2".
    if (group.statusId->IsElement() || group.element == group.statusId->GetElementIndex())
        return group.statusId->GetFullName();
    return group.statusId->GetFullName() + wxString::Format(".%d", int(group.element) + 1);
}

wxString zemStatusBitModel::GetBitText(const zemStatusBit& bit) const
{
    const zemStatusGroup* group = bit.GetGroup();
    // Bits of different streams share a text id, so the folder's element number is appended to
    // keep them apart.
    const wxString suffix = group && group->IsElement() ? wxString::Format(".%d", int(group->element) + 1) : wxString();
    const wxString text = m_ids ? m_ids->GetText(bit.GetTextId()) : wxString();
    return text + suffix;
}

void zemStatusBitModel::MakeRows(const wxTreeItemId& root, bool hide)
{
    if (!m_rows)
        return;
    for (zemStatusGroup* group : m_groups)
        AddGroupRows(*group, root, hide);
}

void zemStatusBitModel::AddGroupRows(zemStatusGroup& group, const wxTreeItemId& parent, bool hide)
{
    // The folder's row has to exist before its children can be appended to it, so whether it is
    // needed can only be decided afterwards.
    group.item = m_rows->AppendGroupRow(parent, group, GetGroupText(group));
    for (zemStatusGroup* sub : group.subGroups)
        AddGroupRows(*sub, group.item, hide);
    for (zemStatusBit* bit : group.bits)
    {
        const int image = BitImage(bit->GetAlarmType(), hide);
        // A bit left out gets an invalid row, which replaces any row from an earlier pass;
        // ShowTick ignores such rows, while the bit keeps its tick.
        bit->row = image < 0 ? wxTreeItemId() : m_rows->AppendBitRow(group.item, *bit, GetBitText(*bit), image);
    }
    // A folder whose bits are all hidden, or which had none, loses its row again. The cleared item
    // tells UpdateGroupStates to leave the folder out.
    if (!m_rows->HasChildRows(group.item))
    {
        m_rows->DeleteRow(group.item);
        group.item = wxTreeItemId();
    }
}

zemStatusGroup* zemStatusBitModel::FindGroup(const zemIdReference& reference) const
{
    auto it = m_byId.find(PackKey(reference.GetIdNumber(), reference.GetElementIndex()));
    return it == m_byId.end() ? nullptr : it->second;
}

// ---- ticks

void zemStatusBitModel::ShowTick(const wxTreeItemId& row, int state)
{
    if (m_rows && row.IsOk())
        m_rows->ShowTick(row, state);
}

// Forces one state on the whole subtree, bits without a row included. It does not touch the
// ancestors, so the caller updates those.
void zemStatusBitModel::SetGroupTickState(zemStatusGroup* group, int state)
{
    group->tickState = state;
    ShowTick(group->item, state);
    for (zemStatusGroup* sub : group->subGroups)
        SetGroupTickState(sub, state);
    // A bit has no middle state, so a partly ticked folder counts as ticked for its bits.
    const int ticked = state == zemStatusGroup::TICKED || state == zemStatusGroup::PARTLY_TICKED ? 1 : 0;
    for (zemStatusBit* bit : group->bits)
    {
        bit->ticked = ticked;
        ShowTick(bit->row, ticked);
    }
}

void zemStatusBitModel::UpdateGroupStates(std::vector<zemStatusGroup*> groups)
{
    // Deepest first, because a folder's state is computed from the states of its subfolders, which
    // must be up to date by then. The list is taken by value so that sorting leaves the caller's
    // order alone.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const zemStatusGroup* a, const zemStatusGroup* b) { return a->depth > b->depth; });
    for (zemStatusGroup* group : groups)
    {
        if (!group->item.IsOk())
            continue;
        // Indexed by Tick: unticked, ticked, partly ticked. One ticked bit out of three gives {2,
        // 1, 0}, which is partly ticked; a single partly ticked subfolder is enough for the same
        // result.
        int counts[3] = {0, 0, 0};
        // Bits without a row (hidden ones) count too.
        for (const zemStatusBit* bit : group->bits)
            ++counts[bit->ticked ? 1 : 0];
        for (const zemStatusGroup* sub : group->subGroups)
            if (sub->item.IsOk() && sub->tickState >= 0 && sub->tickState <= 2)
                ++counts[sub->tickState];
        int state = zemStatusGroup::UNTICKED;
        if ((counts[0] && counts[1]) || counts[2])
            state = zemStatusGroup::PARTLY_TICKED;
        else if (counts[1] || !counts[0])
            state = zemStatusGroup::TICKED;
        group->tickState = state;
        ShowTick(group->item, state);
    }
}

void zemStatusBitModel::CollectUpwards(zemStatusGroup* group, std::vector<zemStatusGroup*>& out)
{
    // The search for duplicates lets several folders share one list: common ancestors such as
    // "Stream.1" are entered once and so computed once.
    for (; group; group = group->parent)
        if (std::find(out.begin(), out.end(), group) == out.end())
            out.push_back(group);
}

void zemStatusBitModel::ClickGroup(zemStatusGroup* group)
{
    if (!group)
        return;
    // A partly ticked folder becomes fully ticked on the first click and unticked on the next.
    SetGroupTickState(group,
                      group->tickState == zemStatusGroup::TICKED ? zemStatusGroup::UNTICKED : zemStatusGroup::TICKED);
    // The click has already set everything below, so only the ancestors need a new state.
    std::vector<zemStatusGroup*> groups;
    CollectUpwards(group->parent, groups);
    UpdateGroupStates(groups);
}

void zemStatusBitModel::ClickBit(zemStatusBit* bit)
{
    if (!bit)
        return;
    bit->ticked = bit->ticked ? 0 : 1;
    ShowTick(bit->row, bit->ticked);
    std::vector<zemStatusGroup*> groups;
    CollectUpwards(bit->GetGroup(), groups);
    UpdateGroupStates(groups);
}

// Merges the ticked bits into one record per reference, in the order the ids were first met. Two
// ticked bits 0x1 and 0x4 of one id give a single record with mask 0x5. Hidden bits are reported
// as well.
std::vector<zemStatusBitSelection*> zemStatusBitModel::GetCheckedBits() const
{
    std::vector<zemStatusBitSelection*> result;
    for (const zemStatusBit* bit : m_allBits)
    {
        if (bit->ticked != 1)
            continue;
        const zemIdReference reference = bit->GetReference();
        auto same = std::find_if(result.begin(), result.end(),
                                 [&](const zemStatusBitSelection* s) { return s->id == reference; });
        if (same != result.end())
            (*same)->mask |= bit->GetMask();
        else
            result.push_back(new zemStatusBitSelection(reference, bit->GetMask()));
    }
    return result;
}

void zemStatusBitModel::SetStatusIds(const std::vector<zemStatusBitSelection*>& records)
{
    // Starting from the top folders resets the whole tree, so ids without a record end up
    // unticked.
    for (zemStatusGroup* group : m_groups)
        SetGroupTickState(group, zemStatusGroup::UNTICKED);
    std::vector<zemStatusGroup*> touched;
    for (const zemStatusBitSelection* record : records)
    {
        if (!record || !m_ids || zemIdType::IsEmptyId(record->id.GetId(*m_ids)))
            continue;
        // By number and element: stream n of a per-stream id has no entry of
        // its own in the dictionary.
        zemStatusGroup* group = FindGroup(record->id);
        if (!group)
            continue;
        for (zemStatusBit* bit : group->bits)
        {
            // Sets every bit of the folder, ticked or not, so an id's bits must come together in
            // one record, as GetCheckedBits delivers them. Mask 0x5 ticks bits 0x1 and 0x4 and
            // clears 0x2.
            bit->ticked = (bit->GetMask() & record->mask) ? 1 : 0;
            ShowTick(bit->row, bit->ticked);
        }
        CollectUpwards(group, touched);
    }
    // Done once after the last record, when all bits have their final ticks.
    UpdateGroupStates(touched);
}
