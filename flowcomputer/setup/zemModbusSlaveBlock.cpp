/*
 * Reads, prints, copies and audits the settings of one Modbus slave port. The static registrar
 * ties the MBSL tag to a factory, which is how setup code gets an instance from a tag. Image
 * reading and copying both run through the field list in the class, so a field added there reaches
 * both. The settings page comes from an installed maker, so this code needs no page class of its
 * own.
 */
#include "setup/zemModbusSlaveBlock.h"

#include "common/threads/zemProgressMonitor.h"
#include "common/zemCommon.h"
#include "report/zemReport.h"
#include "setup/zemSetupData.h"

namespace
{
constexpr uint32_t TAG_MBSL = zemMakeTag("MBSL");
// Settings and record count, before the records.
constexpr uint32_t SETTINGS_SIZE = 15;

struct Registrar
{
    Registrar()
    {
        zemRegisterSetupBlock(TAG_MBSL,
                              [](zemSetupData* owner) -> zemSetupBlock* { return new zemModbusSlaveBlock(owner); });
    }
} s_registrar;
} // namespace

uint32_t zemModbusSlaveBlock::GetType() const
{
    return TAG_MBSL;
}

void zemModbusSlaveBlock::DoRead()
{
    // A payload of 14 bytes or fewer leaves the members as they were, with no error reported from
    // here.
    if (GetRemaining() >= SETTINGS_SIZE)
        zemReadImageFields(*this, *this);
}

void zemModbusSlaveBlock::SetDefaults()
{
    // The port is stored from zero and shown from one: port 0 gives "Serial Port 1".
    m_setupName = wxString::Format(zemTranslate("Serial Port %d"), int(m_port) + 1);
}

void zemModbusSlaveBlock::DoReadFile(zemFileIn& file)
{
    if (ReadSection(file) == zemField::SETTING_FAILED)
        ReportError(zemTranslate("Internal File Error"), "pFile->Switch returned -2");
}

zemAuditRecordList zemModbusSlaveBlock::GetAuditRecords(zemSetupAuditFactory& factory)
{
    zemAuditRecordList records;
    if (zemSendAuditRecord* record = factory.MakeTextRecord(
            wxString(), wxString::Format(zemTranslate("Modbus Setup: %s changed."), m_setupName)))
        records.push_back(record);
    return records;
}

void zemModbusSlaveBlock::GetErrorText(zemProgressMonitor* monitor, uint32_t code)
{
    // The base adds its own messages first, so the reasons below follow them.
    zemSetupBlock::GetErrorText(monitor, code);
    if (!monitor)
        return;
    static const char* const reasons[] = {
        " -> Size incorrect", " -> Hardware block not configured", " -> Bad port number",       " -> Zero records",
        " -> Invalid ID",     " -> Port Failed (Module)",          " -> Port Failed (Resource)"};
    // Reason bits start at bit 9, and the text index is the bit number after the shift. Code 0x600
    // gives 3, so the first two reasons are shown.
    const uint32_t bits = code >> 9;
    for (size_t i = 0; i < sizeof(reasons) / sizeof(reasons[0]); ++i)
        if (bits & (1u << i))
            monitor->AddMessage(ZEM_MSG_INFO, zemTranslate(reasons[i]));
}

void zemModbusSlaveBlock::SelectElement(int element)
{
    zemModbusSlaveBase::SelectElement(uint16_t(element));
}

namespace
{
zemModbusSlaveBlock::PageMaker& Maker()
{
    // Constructed on first use, so a maker can be installed even during static initialisation.
    static zemModbusSlaveBlock::PageMaker maker;
    return maker;
}
} // namespace

void zemModbusSlaveBlock::SetPageMaker(PageMaker maker)
{
    Maker() = std::move(maker);
}

zemValidatedPage* zemModbusSlaveBlock::CreatePage(wxWindow* parent)
{
    return Maker() ? Maker()(parent, *this) : nullptr;
}

void zemModbusSlaveBlock::CopyFrom(zemCommsBlock* other)
{
    // A null pointer or another kind of comms block fails the cast, and nothing is copied.
    if (const zemModbusSlaveBlock* slave = dynamic_cast<const zemModbusSlaveBlock*>(other))
        zemCopyFields(*this, *slave);
}

void zemModbusSlaveBlock::Print(zemReport& report, int)
{
    report.BeginTable(*wxWHITE, 0);
    PrintHeadingRow(report, wxString::Format(zemTranslate("Modbus Slave: Port %d: %s"), int(m_port) + 1, GetTitle()));
    PrintValueRow(report, zemTranslate("Modbus ID:"), wxString::Format("%d", int(m_modbusId)));
    PrintLineRows(report);
    report.EndTable();
    report.AddLineBreak();
    report.AddLineBreak();
    PrintRecords(report);
}

wxString zemModbusSlaveBlock::GetTitle()
{
    return zemTranslate("Modbus: ") + m_setupName;
}
