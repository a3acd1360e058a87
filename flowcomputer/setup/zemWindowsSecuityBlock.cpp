#include "setup/zemWindowsSecuityBlock.h"

#include <algorithm>

#include "common/zemCommon.h"
#include "common/zemFileIn.h"
#include "common/zemFileOut.h"
#include "setup/zemSetupData.h"

namespace
{
constexpr uint32_t TAG_SECU = zemMakeTag("SECU");
constexpr uint32_t ENTRY_SIZE = 8;

struct Registrar
{
    Registrar()
    {
        zemRegisterSetupBlock(TAG_SECU,
                              [](zemSetupData* owner) -> zemSetupBlock* { return new zemWindowsSecuityBlock(owner); });
    }
} s_registrar;
} // namespace

uint32_t zemWindowsSecuityBlock::GetType() const
{
    return TAG_SECU;
}

uint32_t zemWindowsSecuityBlock::DoGetSize()
{
    return HEADER_SIZE + 4 + ENTRY_SIZE * uint32_t(m_access.size());
}

void zemWindowsSecuityBlock::DoRead()
{
    m_access.clear();
    uint32_t count = 0;
    ReadU32(count);
    // A count beyond the payload's bytes cannot be real entries.
    count = std::min(count, GetRemaining() / ENTRY_SIZE);
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t pageId = 0, level = 0;
        ReadU32(pageId);
        ReadU32(level);
        SetPageAccess(pageId, level);
    }
}

void zemWindowsSecuityBlock::DoWrite()
{
    WriteU32(uint32_t(m_access.size()));
    for (const auto& entry : m_access)
    {
        WriteU32(entry.first);
        WriteU32(entry.second);
    }
}

void zemWindowsSecuityBlock::DoWriteFile(zemFileOut& file)
{
    for (const auto& entry : m_access)
    {
        file.WriteKey("PAGEID");
        file.WriteUInt32(entry.first);
        file.WriteKey("VALUE");
        file.WriteUInt32(entry.second);
    }
}

void zemWindowsSecuityBlock::WriteComparable(zemFileOut& file)
{
    for (const auto& entry : m_access)
    {
        if (entry.second == 0)
            continue;
        file.WriteKey("PAGEID");
        file.WriteUInt32(entry.first);
        file.WriteKey("VALUE");
        file.WriteUInt32(entry.second);
    }
}

bool zemWindowsSecuityBlock::SaysNothing()
{
    for (const auto& entry : m_access)
        if (entry.second != 0)
            return false;
    return true;
}

void zemWindowsSecuityBlock::DoReadFile(zemFileIn& file)
{
    static const char* const keys[] = {"_BLOCK_DATA_END", "PAGEID", "VALUE", nullptr};
    m_access.clear();
    uint32_t pageId = 0;
    for (;;)
    {
        switch (zemReadKeyChoice(file, keys))
        {
        case 0:
            return;
        case 1:
            file.ReadUInt32(pageId);
            break;
        case 2: {
            uint32_t level = 0;
            if (file.ReadUInt32(level))
                SetPageAccess(pageId, level);
            break;
        }
        case -2:
            ReportError(zemTranslate("Internal File Error"),
                        "pFile->Switch returned -2 (zemWindowsSecuityBlock::DoReadFile)");
            return;
        default:
            break;
        }
    }
}

bool zemWindowsSecuityBlock::IsEqual(zemSetupBlock* other)
{
    const zemWindowsSecuityBlock* security = dynamic_cast<const zemWindowsSecuityBlock*>(other);
    // The counts too: a lifted restriction must count as a change, or it
    // would be sent but neither activated nor audited.
    if (!security || security->m_access.size() != m_access.size())
        return false;
    for (const auto& entry : m_access)
    {
        auto it = security->m_access.find(entry.first);
        if (it == security->m_access.end() || it->second != entry.second)
            return false;
    }
    return true;
}

zemAuditRecordList zemWindowsSecuityBlock::GetAuditRecords(zemSetupAuditFactory& factory)
{
    zemAuditRecordList records;
    if (zemSendAuditRecord* record =
            factory.MakeTextRecord(wxString(), zemTranslate("Configuration security changed.")))
        records.push_back(record);
    return records;
}

uint32_t zemWindowsSecuityBlock::GetPageAccess(uint32_t pageId) const
{
    auto it = m_access.find(pageId);
    return it == m_access.end() ? ACCESS_EDITABLE : it->second;
}
