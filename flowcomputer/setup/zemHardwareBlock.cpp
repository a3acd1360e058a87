/*
 * Makes the "HARD" setup block available and connects its fields to the output hardware in
 * zemHardwareStage. A static object registers the block's factory at start-up. After that, the
 * nested Outputs type passes the stage's image and file forms through, handing the id manager to
 * the reads and to the file writer. That manager is reached from the block through its setup data
 * and unit.
 */
#include "setup/zemHardwareBlock.h"

#include "common/threads/zemProgressMonitor.h"
#include "common/zemCommon.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupUnit.h"

namespace
{
constexpr uint32_t TAG_HARD = zemMakeTag("HARD");

// Its constructor runs during static initialisation, so the registry must be usable by then.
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
    return zemFieldBlock::DoGetSize() + 1;
}

bool zemHardwareBlock::Outputs::ReadImage(zemDataBlock& image, zemHardwareStage& v) const
{
    v.DoRead(image, ids);
    return true;
}

void zemHardwareBlock::Outputs::WriteImage(zemDataBlock& image, const zemHardwareStage& v) const
{
    v.DoWrite(image);
}

bool zemHardwareBlock::Outputs::ReadFile(zemFileIn& file, zemHardwareStage& v) const
{
    v.ReadFile(file, ids);
    return true;
}

void zemHardwareBlock::Outputs::WriteFile(const zemFieldLine& line, const zemHardwareStage& v) const
{
    // The opening key and line break are written here because the stage writes only its sections
    // and end key, and its reader likewise starts after the opening key.
    line.file.WriteKey(line.key);
    line.file.WriteKey("\n");
    v.WriteFile(line.file, ids);
    line.End();
}

zemAuditRecordList zemHardwareBlock::GetAuditRecords(zemSetupAuditFactory& factory)
{
    zemAuditRecordList records;
    // One general record stands for any change; if the factory gives null, the list stays empty.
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
    // Codes can combine: 0x12000 is 0x10000 + 0x2000 and gives two messages in table order, hart
    // loop 1 before analog outputs. Bits not in the table add nothing here.
    for (const auto& reason : kReasons)
        if (code & reason.bit)
            monitor->AddMessage(ZEM_MSG_INFO, zemTranslate(reason.reason));
}

zemSetupUnit* zemHardwareBlock::GetUnit()
{
    return GetSetupData() ? GetSetupData()->GetUnit() : nullptr;
}

// Null when the block has no setup data or no unit; names then resolve to no id.
zemFCIdManager* zemHardwareBlock::GetIdManager()
{
    zemSetupUnit* unit = GetUnit();
    return unit ? unit->GetIdManager() : nullptr;
}
