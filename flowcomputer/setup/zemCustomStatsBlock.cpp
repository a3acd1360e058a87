/*
 * Stores the custom statistics in two forms: the setup image, where ids are packed references, and
 * the setup file, where they are names looked up through the id manager. ReadImage replaces the
 * whole list in one call, while ReadFile appends one item per call to a list that StartFile has
 * emptied. In both forms an item runs input, discard rule, outputs, so each reader and its writer
 * must change together. A static object registers the block's factory under its tag during static
 * initialisation.
 */
#include "setup/zemCustomStatsBlock.h"

#include <algorithm>

#include "common/files/zemFileIn.h"
#include "common/files/zemFileOut.h"
#include "common/zemCommon.h"
#include "setup/zemIdFields.h"
#include "setup/zemSetupData.h"

namespace
{
constexpr uint32_t TAG_STAT = zemMakeTag("STAT");

zemSetupBlock* CreateStats(zemSetupData* owner)
{
    return new zemCustomStatsBlock(owner);
}

struct Registrar
{
    Registrar() { zemRegisterSetupBlock(TAG_STAT, &CreateStats); }
} s_registrar;

// A name the dictionary does not hold gives the empty reference.
bool ReadReferenceByName(zemFileIn& file, zemFCIdManager* ids, zemIdReference& ref)
{
    // False means only that no string could be read. An unknown name still counts as read, so it
    // empties one reference without dropping the item.
    wxString name;
    if (!file.ReadString(name))
        return false;
    ref = zemIdReferenceNamed(ids, name);
    return true;
}
} // namespace

uint32_t zemCustomStatsBlock::GetType() const
{
    return TAG_STAT;
}

bool zemCustomStatsBlock::ItemList::ReadImage(zemDataBlock& image, Items& v) const
{
    v.clear();
    uint32_t count = 0;
    // A payload with fewer than four bytes left keeps the zero, which gives an empty list.
    image.ReadU32(count);
    // A count beyond the payload's bytes cannot be real items.
    count = std::min(count, image.GetRemaining() / zemCustomStatItem::STORED_SIZE);
    // With 200 bytes left and a claimed count of 1000, the count is now 200 / 85 = 2, so the
    // reservation stays within what the payload can hold.
    v.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        zemCustomStatItem item;
        item.input = zemReadIdReference(image);
        image.ReadU8(item.discard);
        for (zemIdReference& output : item.outputs)
            output = zemReadIdReference(image);
        v.push_back(item);
    }
    return true;
}

void zemCustomStatsBlock::ItemList::WriteImage(zemDataBlock& image, const Items& v) const
{
    image.WriteU32(uint32_t(v.size()));
    for (const zemCustomStatItem& item : v)
    {
        zemWriteIdReference(image, item.input);
        image.WriteU8(item.discard);
        for (const zemIdReference& output : item.outputs)
            zemWriteIdReference(image, output);
    }
}

bool zemCustomStatsBlock::ItemList::ReadFile(zemFileIn& file, Items& v) const
{
    zemCustomStatItem item;
    bool complete = ReadReferenceByName(file, ids, item.input) && file.ReadUInt8(item.discard);
    // Once one read fails, the && skips the remaining reads.
    for (zemIdReference& output : item.outputs)
        complete = complete && ReadReferenceByName(file, ids, output);
    // A cut-off item is not kept; the next key read reports the broken file.
    if (complete)
        v.push_back(item);
    return complete;
}

void zemCustomStatsBlock::ItemList::WriteFile(const zemFieldLine& line, const Items& v) const
{
    for (const zemCustomStatItem& item : v)
    {
        line.file.WriteKeyString(line.key, zemIdNameOf(ids, item.input));
        line.End();
        line.file.WriteUInt8(item.discard);
        for (const zemIdReference& output : item.outputs)
            line.file.WriteString(zemIdNameOf(ids, output));
    }
}

zemAuditRecordList zemCustomStatsBlock::GetAuditRecords(zemSetupAuditFactory& factory)
{
    zemAuditRecordList records;
    if (zemSendAuditRecord* record = factory.MakeTextRecord(wxString(), zemTranslate("Custom Stats module changed.")))
        records.push_back(record);
    return records;
}

wxString zemCustomStatsBlock::GetName()
{
    return zemTranslate("Custom Stats");
}
