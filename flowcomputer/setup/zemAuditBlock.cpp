/*
 * Registers creators for the audit and power log blocks under their tags and gives both the same
 * comparison, audit record and error texts; each subclass supplies its own tag, name and change
 * text.
 */
#include "setup/zemAuditBlock.h"

#include "common/threads/zemProgressMonitor.h"
#include "common/zemCommon.h"
#include "setup/zemSetupData.h"

namespace
{
constexpr uint32_t TAG_AUD = zemMakeTag("AUD ");
constexpr uint32_t TAG_POW = zemMakeTag("POW ");

struct Registrar
{
    // Runs when the static object below is constructed, so no other code has to call it.
    Registrar()
    {
        zemRegisterSetupBlock(TAG_AUD, [](zemSetupData* owner) -> zemSetupBlock* { return new zemAuditBlock(owner); });
        zemRegisterSetupBlock(TAG_POW, [](zemSetupData* owner) -> zemSetupBlock* { return new zemPowerBlock(owner); });
    }
} s_registrar;
} // namespace

bool zemFixedLogBlock::IsEqual(zemSetupBlock* other)
{
    // Both logs share one field comparison, so the tags must match first; null is unequal.
    return other && other->GetType() == GetType() && zemFieldBlock::IsEqual(other);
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
    // The bits are tested separately, so code 0x300 adds both messages, after the base class has
    // handled the code.
    if (code & 0x100)
        monitor->AddMessage(ZEM_MSG_INFO, zemTranslate(" -> Structure size differs"));
    if (code & 0x200)
        monitor->AddMessage(ZEM_MSG_INFO, zemTranslate(" -> Unknown ID"));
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
