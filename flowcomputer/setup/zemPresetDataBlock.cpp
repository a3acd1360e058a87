/*
 * Holds a stored value for each preset id, next to the working value that the id itself carries.
 * Entries are built once from the id dictionary, sorted by offset and indexed by id. Reading an
 * image fills both sides, while defaults and setup files fill only the entries until ApplyIdValues
 * copies them to the ids. Images and files are written from the working values, and KeepSentValues
 * then brings the entries up to date. Comparison and audit look for differences between the two
 * sides.
 */
#include "setup/zemPresetDataBlock.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/files/zemFileIn.h"
#include "common/files/zemFileOut.h"
#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdLists.h"
#include "ids/zemIdType.h"
#include "setup/zemGpa2145Editions.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupUnit.h"

namespace
{
#include "setup/zemPresetDefaults.inc"

constexpr uint32_t TAG_PRST = zemMakeTag("PRST");

// The 385 GPA 2145 constants of a stream, each component's in page order
// (Mr, Gid, Hmid, Hvid, hmid, hvid, bi), from the 1989 edition.
struct GasPropertyTable
{
    GasPropertyTable()
    {
        // Indexed by the zemGpaGroup value, so the order must follow that enum and not the page
        // columns.
        const char* const prefix[] = {"id_spv_gas_Mr_",        "id_spv_gas_Gid_",  "id_spv_gas_Hvid_",
                                      "id_spv_gas_Hmid_",      "id_spv_gas_hvid_", "id_spv_gas_hmid_",
                                      "id_spv_gas_GPA2145_bi_"};
        // Reserved, so the names' texts stay where the rows point.
        names.reserve(zemGPA_ID_COUNT);
        rows.reserve(zemGPA_ID_COUNT);
        for (const zemGasComponent& component : zemGasComponents)
            for (zemGpaGroup group : zemGpaPageColumns)
            {
                names.push_back(std::string(prefix[group]) + component.suffix);
                rows.push_back({ZEM_PRESET_NUMBER, zemGpaIdNumber(group, component.index), names.back().c_str(),
                                zemGpaEditionCell(zemGE_1989, component.index, group)});
            }
    }
    // The rows point into these strings, so the two vectors belong together: rows copied to
    // another table would still point at the names of this one.
    std::vector<std::string> names;
    std::vector<zemPresetDefault> rows;
};

const std::vector<zemPresetDefault>& GasPropertyDefaults()
{
    // Built on the first call and kept until the program ends, so pointers to its rows can be
    // handed out.
    static const GasPropertyTable table;
    return table.rows;
}

template <size_t N> zemPresetDefaultTable Table(const char* name, const zemPresetDefault (&rows)[N])
{
    return {name, rows, N};
}

zemSetupBlock* CreatePresetDataBlock(zemSetupData* owner)
{
    return new zemPresetDataBlock(owner);
}

// The comma expression turns the registration call into an initialiser, which runs it during
// static initialisation.
[[maybe_unused]] const bool s_registered = (zemRegisterSetupBlock(TAG_PRST, &CreatePresetDataBlock), true);

// NaN differs from itself under ==, so without the second test an unchanged NaN would be audited
// as a change.
bool SameDouble(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}
} // namespace

std::vector<zemPresetDefaultTable> zemGetPresetDefaultTables()
{
    // The stream tables are listed in the order in which SetStreamDefaults applies them.
    return {Table("station", kStationDefaults),
            Table("stream settings", kStreamSettingsBefore),
            Table("gas limits", kGasLimitDefaults),
            Table("density", kDensityDefaults),
            Table("z factor table", kZFactorTableDefaults),
            Table("density table", kDensityTableDefaults),
            {"gas properties", GasPropertyDefaults().data(), GasPropertyDefaults().size()},
            Table("stream settings after tables", kStreamSettingsAfter)};
}

uint32_t zemPresetDataBlock::GetType() const
{
    return TAG_PRST;
}

// Null when the block has no setup data, the setup has no unit or the unit has no dictionary;
// callers have to handle that.
zemFCIdManager* zemPresetDataBlock::GetIdManager() const
{
    zemSetupData* setup = GetSetupData();
    zemSetupUnit* unit = setup ? setup->GetUnit() : nullptr;
    return unit ? unit->GetIdManager() : nullptr;
}

void zemPresetDataBlock::BuildEntries()
{
    // Safe to repeat: a filled list is kept, and a call made before there is a dictionary leaves
    // it empty so that a later call can fill it.
    if (!m_entries.empty())
        return;
    zemFCIdManager* manager = GetIdManager();
    if (!manager)
        return;
    zemIdFilter presets;
    presets.includeLow = 1;
    const std::vector<zemIdType*> ids = manager->GetIdLists().CollectIds(presets, wxString());
    m_entries.reserve(ids.size());
    m_index.reserve(ids.size());
    for (zemIdType* id : ids)
    {
        m_entries.emplace_back(new zemIdValuePair(id));
        // The index borrows pointers to pairs owned by m_entries. The sort below moves the owning
        // pointers, not the pairs, so these stay valid.
        m_index[id] = m_entries.back().get();
    }
    // Ids with equal offsets keep their dictionary order. IsEqual compares by position and so
    // depends on a repeatable order.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const std::unique_ptr<zemIdValuePair>& a, const std::unique_ptr<zemIdValuePair>& b) {
                         return a->id->GetOffset() < b->id->GetOffset();
                     });
}

zemIdValue* zemPresetDataBlock::GetValue(const zemIdType* id) const
{
    // Does not build the entries, so before BuildEntries has run every id gives null.
    auto it = m_index.find(id);
    return it == m_index.end() ? nullptr : &it->second->value;
}

uint32_t zemPresetDataBlock::DoGetSize()
{
    BuildEntries();
    // The size is fixed and does not depend on how many entries there are.
    return IMAGE_SIZE;
}

void zemPresetDataBlock::DoRead()
{
    BuildEntries();
    // The check comes before the loop, so an image of the wrong size changes no value.
    if (DoGetSize() != m_nSize)
    {
        ReportError(zemTranslate("Preset Size Mismatch!"), "DoGetSize() != __m_nSize in zemPresetDataBlock::DoRead()");
        return;
    }
    for (const auto& entry : m_entries)
    {
        zemIdType* id = entry->id;
        const uint16_t type = id->GetType();
        // An id that would reach past the payload has no place in this image.
        if (uint64_t(id->GetOffset()) + zemIdTypeSize(type) > PAYLOAD_SIZE || !id->GetManager())
            continue;
        // Id offsets count from the start of the payload, so the header is added to get the place
        // in the image.
        SetOffset(HEADER_SIZE + id->GetOffset());
        // The working value follows only a successful read. The id then has the same value on both
        // sides, which is the starting point for detecting changes.
        if (entry->value.Read(type, GetCurrentAddress(), GetRemaining(), *id->GetManager()))
            id->GetValue()->CopyFrom(entry->value);
    }
}

// The working values go into the image and the entries stay as they are: an
// image is built for a dialog, a copy or a send that may not end with the
// unit storing it (KeepSentValues).
void zemPresetDataBlock::DoWrite()
{
    BuildEntries();
    for (const auto& entry : m_entries)
    {
        zemIdType* id = entry->id;
        const uint16_t type = id->GetType();
        // The same limit as in DoRead, so an id skipped there is skipped here too. An 8-byte value
        // 4 bytes before the payload's end is left out.
        if (uint64_t(id->GetOffset()) + zemIdTypeSize(type) > PAYLOAD_SIZE)
            continue;
        SetOffset(HEADER_SIZE + id->GetOffset());
        // Without a buffer the loop only moves the offset.
        if (m_pData)
            id->GetValue()->Write(type, GetCurrentAddress(), GetRemaining());
    }
}

void zemPresetDataBlock::KeepSentValues()
{
    // From here on the working values count as stored, so audit records have to be collected
    // before this call.
    for (const auto& entry : m_entries)
        entry->value = *entry->id->GetValue();
}

void zemPresetDataBlock::DoWriteFile(zemFileOut& file)
{
    BuildEntries();
    zemTypedFileIdWriter writer(&file);
    for (const auto& entry : m_entries)
    {
        zemIdType* id = entry->id;
        file.WriteKey("ID");
        // Groups are keyed by name, not offset, and DoReadFile looks them up the same way. Each
        // group runs ID, name, VALUE, value, ENDID.
        file.WriteString(id->GetUniqueName());
        file.WriteKey("VALUE");
        id->GetValue()->WriteFile(id->GetType(), writer);
        file.WriteKey("ENDID");
        file.WriteKey("\n");
    }
}

void zemPresetDataBlock::DoReadFile(zemFileIn& file)
{
    // Ids that the file does not mention keep these defaults. The call also builds the entries
    // that the lookups below need.
    SetDefaults();
    // Without a dictionary every group is read into scratch values.
    std::unique_ptr<zemFCIdManager> scratchDictionary;
    zemFCIdManager* manager = GetIdManager();
    if (!manager)
    {
        scratchDictionary.reset(new zemFCIdManager());
        manager = scratchDictionary.get();
    }
    zemTypedFileIdReader reader(&file);
    // The position in this list is the case number below: 0 ends the block and 1 starts a group.
    static const char* const keys[] = {"_BLOCK_DATA_END", "ID", nullptr};
    for (;;)
    {
        switch (zemReadKeyChoice(file, keys))
        {
        case 0:
            return;
        case -2:
            ReportError(zemTranslate("Internal File Error"),
                        "pFile->Switch returned -2 (zemPresetDataBlock::DoReadFile)");
            return;
        case 1:
            break;
        default:
            continue;
        }
        wxString name;
        file.ReadString(name);
        // The result may be null for a name the dictionary does not know; the group is still read
        // to its end.
        zemIdType* id = manager->FindByName(name, false);
        if (file.ReadKey() != "VALUE")
        {
            ReportError(zemTranslate("Incorrect token sequence!"),
                        wxString::Format("\"VALUE\" expected (after ID %s)", name));
            return;
        }
        zemIdValuePair* entry = nullptr;
        // Only an id with flag bit 0 set can have an entry here; the others go to the scratch
        // value.
        if (id && (id->GetFlags() & 1))
        {
            auto it = m_index.find(id);
            entry = it == m_index.end() ? nullptr : it->second;
        }
        // A value with no entry must still be consumed, or the next key read would land on it
        // instead of ENDID.
        zemIdValue scratch;
        // Only the entry changes, not the working value. If a later group fails, the groups read
        // before it keep their values.
        if (!(entry ? entry->value : scratch).ReadFile(reader, *manager))
        {
            ReportError(
                zemTranslate("Error reading ID value"),
                wxString::Format(entry ? "Reading value for %s failed!" : "Reading dummy value for %s failed!", name));
            return;
        }
        if (file.ReadKey() != "ENDID")
        {
            ReportError(zemTranslate("Incorrect token sequence!"),
                        wxString::Format("\"ENDID\" expected (after ID %s)", name));
            return;
        }
    }
}

void zemPresetDataBlock::SetDefaults()
{
    BuildEntries();
    zemFCIdManager* manager = GetIdManager();
    if (!manager)
        return;
    zemSetupData* setup = GetSetupData();
    // The cast gives null for a missing unit or one without streams. The count is then 0 and only
    // the station defaults are applied.
    const zemSetupStreams* streams = dynamic_cast<const zemSetupStreams*>(setup ? setup->GetUnit() : nullptr);
    // Read once: the station defaults and the stream passes use the same count.
    const int streamCount = streams ? streams->GetStreamCount() : 0;
    Apply(kStationDefaults, sizeof kStationDefaults / sizeof kStationDefaults[0], *manager, 0, streamCount, 0);
    for (int stream = 0; stream < streamCount; ++stream)
        SetStreamDefaults(stream, streams->GetStreamType(stream));
}

// Fills the entries for one stream, with the later tables applied last: an id found in two tables
// ends with the value from the later one. The working values stay unchanged until ApplyIdValues.
void zemPresetDataBlock::SetStreamDefaults(int stream, int streamType)
{
    BuildEntries();
    zemFCIdManager* manager = GetIdManager();
    if (!manager)
        return;
    // The stream count is passed as 0 here, so a row of kind ZEM_PRESET_STREAM_COUNT belongs in
    // the station table only.
    Apply(kStreamSettingsBefore, sizeof kStreamSettingsBefore / sizeof kStreamSettingsBefore[0], *manager, stream, 0,
          streamType);
    SetGasLimitDefaults(*manager, stream);
    SetDensityDefaults(*manager, stream);
    SetZFactorTableDefaults(*manager, stream);
    SetDensityTableDefaults(*manager, stream);
    SetGasPropertyDefaults(*manager, stream);
    Apply(kStreamSettingsAfter, sizeof kStreamSettingsAfter / sizeof kStreamSettingsAfter[0], *manager, stream, 0,
          streamType);
}

// Like the other group helpers, it expects the entries to be built already; with an empty index,
// Apply skips every row. Type and count are passed as 0, so these tables must not hold rows that
// depend on them.
void zemPresetDataBlock::SetGasLimitDefaults(zemFCIdManager& manager, int stream)
{
    Apply(kGasLimitDefaults, sizeof kGasLimitDefaults / sizeof kGasLimitDefaults[0], manager, stream, 0, 0);
}

void zemPresetDataBlock::SetDensityDefaults(zemFCIdManager& manager, int stream)
{
    Apply(kDensityDefaults, sizeof kDensityDefaults / sizeof kDensityDefaults[0], manager, stream, 0, 0);
}

void zemPresetDataBlock::SetZFactorTableDefaults(zemFCIdManager& manager, int stream)
{
    Apply(kZFactorTableDefaults, sizeof kZFactorTableDefaults / sizeof kZFactorTableDefaults[0], manager, stream, 0, 0);
}

void zemPresetDataBlock::SetDensityTableDefaults(zemFCIdManager& manager, int stream)
{
    Apply(kDensityTableDefaults, sizeof kDensityTableDefaults / sizeof kDensityTableDefaults[0], manager, stream, 0, 0);
}

void zemPresetDataBlock::SetGasPropertyDefaults(zemFCIdManager& manager, int stream)
{
    // Every stream gets the same constants; only the element passed to the id lookup differs.
    Apply(GasPropertyDefaults().data(), GasPropertyDefaults().size(), manager, stream, 0, 0);
}

// Writes one table into the entries. The id number and element together select an id, so the same
// rows serve each stream: element 0 is the first stream and element 1 the second.
void zemPresetDataBlock::Apply(const zemPresetDefault* rows, size_t count, zemFCIdManager& manager, int element,
                               int streamCount, int streamType)
{
    for (size_t i = 0; i < count; ++i)
    {
        const zemPresetDefault& row = rows[i];
        // An id the dictionary does not know is not in the index either, so it is skipped in the
        // same way.
        auto it = m_index.find(manager.FindById(row.idNumber, uint16_t(element)));
        // A default for an id the dictionary holds outside the preset data
        // has nowhere to go.
        if (it == m_index.end())
            continue;
        zemIdValue& value = it->second->value;
        switch (row.kind)
        {
        case ZEM_PRESET_NUMBER:
            value.SetDouble(row.value);
            break;
        case ZEM_PRESET_EMPTY_STRING: {
            zemIdValue empty;
            empty.Clear();
            // The string is set from a full-length array of zero units, not from a lone
            // terminator.
            const char16_t zeros[ZEM_ID_STRING_UNITS] = {};
            empty.SetString(zeros);
            value.CopyFrom(empty);
            break;
        }
        case ZEM_PRESET_STREAM_COUNT:
            value.SetInt(streamCount);
            break;
        case ZEM_PRESET_STREAM_TYPE:
            value.SetInt(streamType);
            break;
        }
    }
}

// Compares the working values of this block with the stored values of the other, so swapping the
// two can change the answer. Passing the block itself asks whether anything was edited since the
// values were last stored.
bool zemPresetDataBlock::IsEqual(zemSetupBlock* other)
{
    auto* presets = dynamic_cast<zemPresetDataBlock*>(other);
    if (!presets || presets->m_entries.size() != m_entries.size())
        return false;
    for (size_t i = 0; i < m_entries.size(); ++i)
    {
        zemIdType* id = m_entries[i]->id;
        // Ids are compared by address, so two blocks match only if their entries refer to the same
        // id objects.
        if (presets->m_entries[i]->id != id)
            return false;
        if (!id->GetValue()->IsEqual(presets->m_entries[i]->value, id->GetType()))
            return false;
    }
    return true;
}

zemAuditRecordList zemPresetDataBlock::GetAuditRecords(zemSetupAuditFactory& factory)
{
    zemAuditRecordList records;
    for (const auto& entry : m_entries)
    {
        // Both sides are compared as doubles: stored 10 and working 12.5 give one record carrying
        // both numbers, and a difference that GetDouble does not show gives none.
        const double stored = entry->value.GetDouble();
        const double working = entry->id->GetValue()->GetDouble();
        if (SameDouble(stored, working))
            continue;
        // The factory may return null, and that change is then left out of the list.
        if (zemSendAuditRecord* record = factory.MakeIdChangeRecord(entry->id, stored, working))
            records.push_back(record);
    }
    return records;
}

// The reverse of KeepSentValues: entries overwrite the working values, so unsaved edits are lost.
// It makes values from SetDefaults or DoReadFile take effect.
void zemPresetDataBlock::ApplyIdValues()
{
    for (const auto& entry : m_entries)
        entry->id->GetValue()->CopyFrom(entry->value);
}
