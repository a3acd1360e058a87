#include "setup/zemHardwareBlock.h"

#include "common/zemCommon.h"
#include "common/zemFileIn.h"
#include "common/zemFileOut.h"
#include "common/zemProgressMonitor.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupUnit.h"

namespace
{
constexpr uint32_t TAG_HARD = zemMakeTag("HARD");

struct Registrar
{
    Registrar()
    {
        zemRegisterSetupBlock(TAG_HARD,
                              [](zemSetupData* owner) -> zemSetupBlock* { return new zemHardwareBlock(owner); });
    }
} s_registrar;

const struct
{
    uint32_t bit;
    const char* reason;
} kReasons[] = {
    {0x100, " -> Board number incorrect"},
    {0x200, " -> Size incorrect"},
    {0x400, " -> Hardware block not configured"},
    {0x1000, " -> Couldn't activate digital inputs (config error)"},
    {0x2000, " -> Couldn't activate hart loop 1 (config error)"},
    {0x4000, " -> Couldn't activate hart loop 2 (config error)"},
    {0x8000, " -> Couldn't activate analog (or PRT) inputs (config error)"},
    {0x10000, " -> Couldn't activate analog outputs (config error)"},
    {0x20000, " -> Couldn't activate digital outputs (config error)"},
    {0x40000, " -> Couldn't activate communications (config error)"},
    {0x80000, " -> Couldn't activate liquid input/prover input (config error)"},
    {0x100000, " -> Couldn't activate digital inputs (resource error)"},
    {0x200000, " -> Couldn't activate hart loop 1 (resource error)"},
    {0x400000, " -> Couldn't activate hart loop 2 (resource error)"},
    {0x800000, " -> Couldn't activate analog (or PRT) inputs (resource error)"},
    {0x1000000, " -> Couldn't activate analog outputs (resource error)"},
    {0x2000000, " -> Couldn't activate digital outputs (resource error)"},
    {0x4000000, " -> Couldn't activate communications (resource error)"},
};
} // namespace

uint32_t zemHardwareBlock::GetType() const
{
    return TAG_HARD;
}

uint32_t zemHardwareBlock::DoGetSize()
{
    return m_stage.GetSize() + HEADER_SIZE + 1;
}

void zemHardwareBlock::DoRead()
{
    m_stage.DoRead(*this, GetIdManager());
}

void zemHardwareBlock::DoWrite()
{
    m_stage.DoWrite(*this);
}

void zemHardwareBlock::DoWriteFile(zemFileOut& file)
{
    file.WriteKey("HARDWARE");
    file.WriteKey("\n");
    m_stage.WriteFile(file, GetIdManager());
    file.WriteKey("\n");
}

void zemHardwareBlock::DoReadFile(zemFileIn& file)
{
    static const char* const keys[] = {"_BLOCK_DATA_END", "HARDWARE", nullptr};
    for (;;)
    {
        switch (zemReadKeyChoice(file, keys))
        {
        case 0:
            return;
        case 1:
            // A section cut short shows as -2 on the next key.
            m_stage.ReadFile(file, GetIdManager());
            break;
        case -2:
            ReportError(zemTranslate("Internal File Error"),
                        "pFile->Switch returned -2 (zemHardwareBlock::DoReadFile)");
            return;
        default:
            break;
        }
    }
}

bool zemHardwareBlock::IsEqual(zemSetupBlock* other)
{
    zemHardwareBlock* hardware = dynamic_cast<zemHardwareBlock*>(other);
    return hardware && m_stage.IsEqual(*hardware->GetStage());
}

zemAuditRecordList zemHardwareBlock::GetAuditRecords(zemSetupAuditFactory& factory)
{
    zemAuditRecordList records;
    if (zemSendAuditRecord* record = factory.MakeTextRecord(wxString(), zemTranslate("Hardware module changed.")))
        records.push_back(record);
    return records;
}

wxString zemHardwareBlock::GetName()
{
    return zemTranslate("Hardware");
}

void zemHardwareBlock::GetErrorText(zemProgressMonitor* monitor, uint32_t code)
{
    zemSetupBlock::GetErrorText(monitor, code);
    if (!monitor)
        return;
    for (const auto& reason : kReasons)
        if (code & reason.bit)
            monitor->AddMessage(ZEM_MSG_INFO, zemTranslate(reason.reason));
}

zemSetupUnit* zemHardwareBlock::GetUnit()
{
    return GetSetupData() ? GetSetupData()->GetUnit() : nullptr;
}

zemFCIdManager* zemHardwareBlock::GetIdManager()
{
    zemSetupUnit* unit = GetUnit();
    return unit ? unit->GetIdManager() : nullptr;
}
