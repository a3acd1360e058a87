#include "setup/zemUnitNameBlock.h"

#include "common/zemCommon.h"
#include "common/zemFileIn.h"
#include "common/zemFileOut.h"
#include "setup/zemSetupBlockHelpers.h"
#include "setup/zemSetupData.h"

namespace
{
constexpr uint32_t TAG_NAME = zemMakeTag("NAME");
constexpr uint32_t TAG_WDOG = zemMakeTag("WDOG");

void AddRecord(zemAuditRecordList& records, zemSetupAuditFactory& factory, const wxString& text)
{
    if (zemSendAuditRecord* record = factory.MakeTextRecord(wxString(), text))
        records.push_back(record);
}

struct Registrar
{
    Registrar()
    {
        zemRegisterSetupBlock(TAG_NAME,
                              [](zemSetupData* owner) -> zemSetupBlock* { return new zemUnitNameBlock(owner); });
        zemRegisterSetupBlock(TAG_WDOG,
                              [](zemSetupData* owner) -> zemSetupBlock* { return new zemWatchDogBlock(owner); });
    }
} s_registrar;
} // namespace

zemUnitNameBlock::zemUnitNameBlock(zemSetupData* owner)
    : zemSetupBlock(owner), m_unitName(zemTranslate("VELTRANOX T36"))
{
}

uint32_t zemUnitNameBlock::GetType() const
{
    return TAG_NAME;
}

uint32_t zemUnitNameBlock::DoGetSize()
{
    return HEADER_SIZE + 2 * NAME_UNITS;
}

void zemUnitNameBlock::DoRead()
{
    ReadFixedWideString(m_unitName, NAME_UNITS);
}

void zemUnitNameBlock::DoWrite()
{
    WriteFixedWideString(m_unitName, NAME_UNITS);
}

void zemUnitNameBlock::DoWriteFile(zemFileOut& file)
{
    zemWriteLineString(file, "NAME", m_unitName);
}

void zemUnitNameBlock::DoReadFile(zemFileIn& file)
{
    static const char* const keys[] = {"_BLOCK_DATA_END", "NAME", nullptr};
    for (;;)
    {
        switch (zemReadKeyChoice(file, keys))
        {
        case 0:
            return;
        case 1:
            file.ReadString(m_unitName);
            break;
        case -2:
            ReportError(zemTranslate("Internal File Error"),
                        "pFile->Switch returned -2 (zemUnitNameBlock::DoReadFile)");
            return;
        default:
            break;
        }
    }
}

bool zemUnitNameBlock::IsEqual(zemSetupBlock* other)
{
    const zemUnitNameBlock* name = dynamic_cast<const zemUnitNameBlock*>(other);
    return name && name->m_unitName == m_unitName;
}

zemAuditRecordList zemUnitNameBlock::GetAuditRecords(zemSetupAuditFactory& factory)
{
    zemAuditRecordList records;
    AddRecord(records, factory, wxString::Format(zemTranslate("Unit name changed to \"%s\"."), m_unitName));
    return records;
}

wxString zemUnitNameBlock::GetName()
{
    return zemTranslate("Unit Name");
}

uint32_t zemWatchDogBlock::GetType() const
{
    return TAG_WDOG;
}

uint32_t zemWatchDogBlock::DoGetSize()
{
    return HEADER_SIZE + 2;
}

void zemWatchDogBlock::DoRead()
{
    ReadU8(m_enabled);
    ReadU8(m_timeout);
}

void zemWatchDogBlock::DoWrite()
{
    WriteU8(m_enabled);
    WriteU8(m_timeout);
}

void zemWatchDogBlock::DoWriteFile(zemFileOut& file)
{
    zemWriteLineUInt8(file, "WDOGENABLED", m_enabled);
    zemWriteLineUInt8(file, "WDOGTIMEOUT", m_timeout);
}

void zemWatchDogBlock::DoReadFile(zemFileIn& file)
{
    static const char* const keys[] = {"_BLOCK_DATA_END", "WDOGENABLED", "WDOGTIMEOUT", nullptr};
    for (;;)
    {
        switch (zemReadKeyChoice(file, keys))
        {
        case 0:
            return;
        case 1:
            file.ReadUInt8(m_enabled);
            break;
        case 2:
            file.ReadUInt8(m_timeout);
            break;
        case -2:
            ReportError(zemTranslate("Internal File Error"),
                        "pFile->Switch returned -2 (zemWatchDogBlock::DoReadFile)");
            return;
        default:
            break;
        }
    }
}

bool zemWatchDogBlock::IsEqual(zemSetupBlock* other)
{
    const zemWatchDogBlock* dog = dynamic_cast<const zemWatchDogBlock*>(other);
    return dog && dog->m_enabled == m_enabled && dog->m_timeout == m_timeout;
}

zemAuditRecordList zemWatchDogBlock::GetAuditRecords(zemSetupAuditFactory& factory)
{
    zemAuditRecordList records;
    const wxString state = m_enabled ? zemTranslate("Enabled") : zemTranslate("Disabled");
    AddRecord(records, factory, wxString::Format(zemTranslate("Watchdog status changed to \"%s\"."), state));
    AddRecord(
        records, factory,
        wxString::Format(zemTranslate("Watchdog timeout changed to \"%s\"."), wxString::Format("%d", int(m_timeout))));
    return records;
}

wxString zemWatchDogBlock::GetName()
{
    return zemTranslate("Watchdog");
}
