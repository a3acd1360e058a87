/*
 * Implements the unit name and watchdog blocks and registers a maker for each under its tag. A
 * static object registers them during static initialisation, so a block can then be created from
 * its tag alone. Audit records are built as translated sentences from the values held at the time
 * of the call.
 */
#include "setup/zemUnitNameBlock.h"

#include "common/files/zemTextCodec.h"
#include "common/zemCommon.h"
#include "setup/zemSetupData.h"

namespace
{
constexpr uint32_t TAG_NAME = zemMakeTag("NAME");
constexpr uint32_t TAG_WDOG = zemMakeTag("WDOG");

// A null from the factory adds nothing, so the list never gets a null entry from here.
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

// The default name is translated once, here; a later change of language leaves it as it is.
zemUnitNameBlock::zemUnitNameBlock(zemSetupData* owner)
    : zemFieldBlock(owner), m_unitName(zemTranslate("VELTRANOX T36"))
{
}

uint32_t zemUnitNameBlock::GetType() const
{
    return TAG_NAME;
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

wxString zemUnitNameBlock::GetNameTheUnitKeeps() const
{
    const std::u16string units = zemToUtf16(m_unitName);
    // The length is counted in UTF-16 units, not in wxString characters. With NAME_UNITS at 32, a
    // name of 31 units is returned whole and one of 40 is cut to its first 31.
    return units.size() < NAME_UNITS ? m_unitName : zemFromUtf16(units.data(), NAME_UNITS - 1);
}

uint32_t zemWatchDogBlock::GetType() const
{
    return TAG_WDOG;
}

zemAuditRecordList zemWatchDogBlock::GetAuditRecords(zemSetupAuditFactory& factory)
{
    // Both records are requested whichever of the two values changed, since the block does not
    // keep the earlier ones.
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
