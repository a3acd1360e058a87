#include "setup/zemAuditBlock.h"

#include "common/zemCommon.h"
#include "common/zemFileIn.h"
#include "common/zemFileOut.h"
#include "common/zemProgressMonitor.h"
#include "ids/zemFCIdManager.h"
#include "setup/zemSetupBlockHelpers.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupUnit.h"

namespace
{
constexpr uint32_t TAG_AUD = zemMakeTag("AUD ");
constexpr uint32_t TAG_POW = zemMakeTag("POW ");

struct Registrar
{
    Registrar()
    {
        zemRegisterSetupBlock(TAG_AUD, [](zemSetupData* owner) -> zemSetupBlock* { return new zemAuditBlock(owner); });
        zemRegisterSetupBlock(TAG_POW, [](zemSetupData* owner) -> zemSetupBlock* { return new zemPowerBlock(owner); });
    }
} s_registrar;
} // namespace

uint32_t zemFixedLogBlock::DoGetSize()
{
    return HEADER_SIZE + (m_hasMask ? 4 : 0) + 4 * IMAGE_IDS + 2 + 2;
}

void zemFixedLogBlock::DoRead()
{
    if (m_hasMask)
        ReadU32(m_mask);
    m_ids.clear();
    for (uint32_t i = 0; i < IMAGE_IDS; ++i)
    {
        uint16_t number = 0, element = 0;
        ReadU16(number);
        ReadU16(element);
        // The unit's ids stay as read, even those this dictionary lacks.
        if (number != 0 || element != 0)
            m_ids.emplace_back(number, element);
    }
    ReadU16(m_readAccess);
    ReadU16(m_writeAccess);
}

void zemFixedLogBlock::DoWrite()
{
    if (m_hasMask)
        WriteU32(m_mask);
    for (uint32_t i = 0; i < IMAGE_IDS; ++i)
    {
        const zemIdReference id = i < m_ids.size() ? m_ids[i] : zemIdReference();
        WriteU16(id.GetIdNumber());
        WriteU16(id.GetElementIndex());
    }
    WriteU16(m_readAccess);
    WriteU16(m_writeAccess);
}

void zemFixedLogBlock::DoWriteFile(zemFileOut& file)
{
    zemFCIdManager* ids = GetIdManager();
    if (m_hasMask)
    {
        zemWriteLineUInt32(file, "MASK", m_mask);
    }
    for (const zemIdReference& id : m_ids)
    {
        zemWriteLineString(file, "ID", ids ? id.GetId(*ids)->GetUniqueName() : wxString());
    }
    zemWriteLineUInt16(file, "READACCESS", m_readAccess);
    zemWriteLineUInt16(file, "WRITEACCESS", m_writeAccess);
}

void zemFixedLogBlock::DoReadFile(zemFileIn& file)
{
    // The power log has no mask: its key is one it does not know.
    static const char* const auditKeys[] = {"_BLOCK_DATA_END", "ID", "READACCESS", "WRITEACCESS", "MASK", nullptr};
    static const char* const powerKeys[] = {"_BLOCK_DATA_END", "ID", "READACCESS", "WRITEACCESS", nullptr};
    zemFCIdManager* ids = GetIdManager();
    m_ids.clear();
    for (;;)
    {
        switch (zemReadKeyChoice(file, m_hasMask ? auditKeys : powerKeys))
        {
        case 0:
            return;
        case 1: {
            wxString name;
            if (!file.ReadString(name) || !ids)
                break;
            zemIdType* id = ids->FindByName(name, true);
            if (!zemIdType::IsEmptyId(id))
                m_ids.push_back(id->GetReference());
            break;
        }
        case 2:
            file.ReadUInt16(m_readAccess);
            break;
        case 3:
            file.ReadUInt16(m_writeAccess);
            break;
        case 4:
            file.ReadUInt32(m_mask);
            break;
        case -2:
            ReportError(zemTranslate("Internal File Error"), GetReadFileDetail());
            return;
        default:
            break;
        }
    }
}

bool zemFixedLogBlock::IsEqual(zemSetupBlock* other)
{
    const zemFixedLogBlock* log = dynamic_cast<const zemFixedLogBlock*>(other);
    if (!log || log->GetType() != GetType())
        return false;
    return (!m_hasMask || log->m_mask == m_mask) && log->m_readAccess == m_readAccess &&
           log->m_writeAccess == m_writeAccess && log->m_ids == m_ids;
}

zemAuditRecordList zemFixedLogBlock::GetAuditRecords(zemSetupAuditFactory& factory)
{
    zemAuditRecordList records;
    if (zemSendAuditRecord* record = factory.MakeTextRecord(wxString(), zemTranslate(GetChangeText())))
        records.push_back(record);
    return records;
}

void zemFixedLogBlock::GetErrorText(zemProgressMonitor* monitor, uint32_t code)
{
    zemSetupBlock::GetErrorText(monitor, code);
    if (!monitor)
        return;
    if (code & 0x100)
        monitor->AddMessage(ZEM_MSG_INFO, zemTranslate(" -> Structure size differs"));
    if (code & 0x200)
        monitor->AddMessage(ZEM_MSG_INFO, zemTranslate(" -> Unknown ID"));
}

zemFCIdManager* zemFixedLogBlock::GetIdManager() const
{
    zemSetupUnit* unit = GetSetupData() ? GetSetupData()->GetUnit() : nullptr;
    return unit ? unit->GetIdManager() : nullptr;
}

uint32_t zemAuditBlock::GetType() const
{
    return TAG_AUD;
}

wxString zemAuditBlock::GetName()
{
    return zemTranslate("Audit Log");
}

uint32_t zemPowerBlock::GetType() const
{
    return TAG_POW;
}

wxString zemPowerBlock::GetName()
{
    return zemTranslate("Power Log");
}
