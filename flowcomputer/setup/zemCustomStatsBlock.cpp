#include "setup/zemCustomStatsBlock.h"

#include <algorithm>

#include "common/zemCommon.h"
#include "common/zemFileIn.h"
#include "common/zemFileOut.h"
#include "ids/zemFCIdManager.h"
#include "setup/zemSetupBlockHelpers.h"
#include "setup/zemSetupData.h"

namespace
{
constexpr uint32_t TAG_STAT = zemMakeTag("STAT");
// A file count is only a hint; it never decides an allocation beyond this.
constexpr uint32_t MAX_RESERVE_HINT = 4096;

zemSetupBlock* CreateStats(zemSetupData* owner)
{
    return new zemCustomStatsBlock(owner);
}

struct Registrar
{
    Registrar() { zemRegisterSetupBlock(TAG_STAT, &CreateStats); }
} s_registrar;

void WriteReference(zemDataBlock& cursor, const zemIdReference& ref)
{
    cursor.WriteU16(ref.GetIdNumber());
    cursor.WriteU16(ref.GetElementIndex());
}

zemIdReference ReadReference(zemDataBlock& cursor)
{
    uint16_t idNumber = 0, element = 0;
    cursor.ReadU16(idNumber);
    cursor.ReadU16(element);
    return zemIdReference(idNumber, element);
}

// The unique name of the id a reference names; the none id's name for one
// that names nothing.
wxString NameOf(zemFCIdManager* manager, const zemIdReference& ref)
{
    return manager ? ref.GetId(*manager)->GetUniqueName() : wxString();
}

// A name the dictionary does not hold gives the empty reference.
bool ReadReferenceByName(zemFileIn& file, zemFCIdManager* manager, zemIdReference& ref)
{
    wxString name;
    if (!file.ReadString(name))
        return false;
    zemIdType* id = manager ? manager->FindByName(name, true) : nullptr;
    ref = zemIdType::IsEmptyId(id) ? zemIdReference() : id->GetReference();
    return true;
}
} // namespace

uint32_t zemCustomStatsBlock::GetType() const
{
    return TAG_STAT;
}

uint32_t zemCustomStatsBlock::DoGetSize()
{
    return HEADER_SIZE + 4 + zemCustomStatItem::STORED_SIZE * uint32_t(m_items.size());
}

void zemCustomStatsBlock::DoRead()
{
    m_items.clear();
    uint32_t count = 0;
    ReadU32(count);
    // A count beyond the payload's bytes cannot be real items.
    count = std::min(count, GetRemaining() / zemCustomStatItem::STORED_SIZE);
    m_items.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        zemCustomStatItem item;
        item.input = ReadReference(*this);
        ReadU8(item.discard);
        for (zemIdReference& output : item.outputs)
            output = ReadReference(*this);
        m_items.push_back(item);
    }
}

void zemCustomStatsBlock::DoWrite()
{
    WriteU32(uint32_t(m_items.size()));
    for (const zemCustomStatItem& item : m_items)
    {
        WriteReference(*this, item.input);
        WriteU8(item.discard);
        for (const zemIdReference& output : item.outputs)
            WriteReference(*this, output);
    }
}

void zemCustomStatsBlock::DoWriteFile(zemFileOut& file)
{
    zemFCIdManager* manager = zemGetBlockIdManager(*this);
    zemWriteLineUInt32(file, "NUM_ENTRIES", uint32_t(m_items.size()));
    for (const zemCustomStatItem& item : m_items)
    {
        zemWriteLineString(file, "VAR_STAT_ITEM", NameOf(manager, item.input));
        file.WriteUInt8(item.discard);
        for (const zemIdReference& output : item.outputs)
            file.WriteString(NameOf(manager, output));
    }
}

void zemCustomStatsBlock::DoReadFile(zemFileIn& file)
{
    static const char* const keys[] = {"_BLOCK_DATA_END", "NUM_ENTRIES", "VAR_STAT_ITEM", nullptr};
    zemFCIdManager* manager = zemGetBlockIdManager(*this);
    m_items.clear();
    for (;;)
    {
        switch (zemReadKeyChoice(file, keys))
        {
        case 0:
            return;
        case 1: {
            uint32_t count = 0;
            if (file.ReadUInt32(count))
                m_items.reserve(std::min(count, MAX_RESERVE_HINT));
            break;
        }
        case 2: {
            zemCustomStatItem item;
            bool complete = ReadReferenceByName(file, manager, item.input) && file.ReadUInt8(item.discard);
            for (zemIdReference& output : item.outputs)
                complete = complete && ReadReferenceByName(file, manager, output);
            // A cut-off item is not kept; the next key read reports the broken file.
            if (complete)
                m_items.push_back(item);
            break;
        }
        case -2:
            ReportError(zemTranslate("Internal File Error"),
                        "pFile->Switch returned -2 (zemCustomStatsBlock::DoReadFile)");
            return;
        default:
            break;
        }
    }
}

bool zemCustomStatsBlock::IsEqual(zemSetupBlock* other)
{
    const zemCustomStatsBlock* stats = dynamic_cast<const zemCustomStatsBlock*>(other);
    if (!stats || stats->m_items.size() != m_items.size())
        return false;
    for (size_t i = 0; i < m_items.size(); ++i)
    {
        const zemCustomStatItem& a = m_items[i];
        const zemCustomStatItem& b = stats->m_items[i];
        if (a.input != b.input || a.discard != b.discard || a.outputs != b.outputs)
            return false;
    }
    return true;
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
