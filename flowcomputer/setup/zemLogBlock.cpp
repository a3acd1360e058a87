/*
 * Gives data logs their place in the setup: it sizes them, names them, explains their error codes
 * and decodes them from raw bytes. A creator registered under the LOGS tag during static
 * initialization makes the SD card variant. Lookup by name goes through the same tag, so it finds
 * blocks of that type only.
 */
#include "setup/zemLogBlock.h"

#include "common/threads/zemProgressMonitor.h"
#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdValue.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupUnit.h"

namespace
{
constexpr uint32_t TAG_LOGS = zemMakeTag("LOGS");

zemSetupBlock* CreateLogBlock(zemSetupData* owner)
{
    return new zemLogBlockSDCard(owner);
}

[[maybe_unused]] const bool registered = (zemRegisterSetupBlock(TAG_LOGS, &CreateLogBlock), true);
} // namespace

uint32_t zemLogDataInfo::GetMemorySize(zemSetupUnit* unit) const
{
    zemFCIdManager* dictionary = unit ? unit->GetIdManager() : nullptr;
    if (!dictionary)
        return 0;
    // Ids the dictionary does not know add nothing. Two ids of 4 and 8 bytes with 100 records give
    // (12 + 16) x 100 = 2800.
    uint32_t sum = 0;
    for (const zemIdReference& ref : ids)
    {
        zemIdType* id = ref.GetId(*dictionary);
        if (!zemIdType::IsEmptyId(id))
            sum += id->GetSize();
    }
    return sum == 0 ? 0 : (sum + 16) * numberOfRecords;
}

zemAuditRecordList zemLogBlock::GetAuditRecords(zemSetupAuditFactory& factory)
{
    zemAuditRecordList records;
    if (zemSendAuditRecord* record =
            factory.MakeTextRecord(wxString(), wxString::Format(zemTranslate("Log \"%s\" changed."), setupName)))
        records.push_back(record);
    return records;
}

wxString zemLogBlock::GetName()
{
    return zemTranslate("Log: ") + setupName;
}

void zemLogBlock::GetErrorText(zemProgressMonitor* monitor, uint32_t code)
{
    zemSetupBlock::GetErrorText(monitor, code);
    if (!monitor)
        return;
    static const char* const reasons[] = {
        " -> Structure size differs", " -> Invalid log number", " -> 0 records entered",
        " -> 0 ids to log",           " -> Unknown ID",         " -> Out of memory"};
    // The reasons are flags above the low byte, bit 8 being the first. A code of 0x900 shifts to
    // binary 1001 and reports the differing structure size and the missing ids.
    const uint32_t bits = code >> 8;
    for (size_t i = 0; i < sizeof(reasons) / sizeof(reasons[0]); ++i)
        if (bits & (1u << i))
            monitor->AddMessage(ZEM_MSG_INFO, zemTranslate(reasons[i]));
}

void zemLogBlock::ReadPayload(const uint8_t* data, uint32_t size)
{
    if (!data)
        return;
    // The block borrows the caller's buffer for the length of DoRead, which takes its bytes
    // through these members. They are cleared afterwards so that no pointer to that buffer
    // outlives the call. A null buffer leaves the log's fields as they were.
    m_pData = const_cast<uint8_t*>(data);
    m_nSize = size;
    m_nOffset = 0;
    m_nHighWater = 0;
    DoRead();
    m_pData = nullptr;
    m_nSize = m_nOffset = m_nHighWater = 0;
}

uint32_t zemLogBlockSDCard::GetType() const
{
    return TAG_LOGS;
}

zemLogBlock* zemFindLogNamed(const zemSetupData* setup, const wxString& name)
{
    if (!setup)
        return nullptr;
    for (zemSetupBlock* block : setup->FindBlocks({TAG_LOGS}))
        if (auto* log = dynamic_cast<zemLogBlock*>(block))
            if (log->setupName == name)
                return log;
    return nullptr;
}
