/*
 * Makes the Modbus master description a block of the setup: it registers a factory under its tag,
 * reads itself from the image through its field list, prints, copies and reports errors. The
 * script and its parameters are handled by the master base; this code adds the port, the messages
 * and the check before sending. The settings page comes from a maker installed from outside.
 */
#include "setup/zemModbusMasterBlock.h"

#include "common/threads/zemProgressMonitor.h"
#include "common/zemCommon.h"
#include "report/zemReport.h"
#include "setup/zemSetupData.h"

namespace
{
constexpr uint32_t TAG_MBMA = zemMakeTag("MBMA");
// The fixed part without the block header, which is what must remain once the header has been
// read.
constexpr uint32_t SETTINGS_SIZE = zemModbusMasterBlock::FIXED_SIZE - zemSetupBlock::HEADER_SIZE;

struct Registrar
{
    // Runs during static initialisation, so the tag is known before main starts.
    Registrar()
    {
        zemRegisterSetupBlock(TAG_MBMA,
                              [](zemSetupData* owner) -> zemSetupBlock* { return new zemModbusMasterBlock(owner); });
    }
} s_registrar;

} // namespace

uint32_t zemModbusMasterBlock::GetType() const
{
    return TAG_MBMA;
}

void zemModbusMasterBlock::DoRead()
{
    // Tested up front, so a block too short for its fixed settings is reported before any field is
    // touched.
    if (GetRemaining() < SETTINGS_SIZE)
    {
        ReportError(zemTranslate("Read failed!"), "Modbus master settings do not fit into the block");
        return;
    }
    // The block is both the source of the bytes and the object being filled.
    if (!zemReadImageFields(*this, *this))
        ReportError(zemTranslate("Read failed!"), "Modbus master description does not fit into the block");
}

void zemModbusMasterBlock::SetDefaults()
{
    // An empty run, because the entry point in the script suffix calls run without testing for it.
    SetUserCode("function run()\nend\n");
}

zemAuditRecordList zemModbusMasterBlock::GetAuditRecords(zemSetupAuditFactory& factory)
{
    zemAuditRecordList records;
    if (zemSendAuditRecord* record = factory.MakeTextRecord(wxString(), zemTranslate("Modbus Master Changed.")))
        records.push_back(record);
    return records;
}

void zemModbusMasterBlock::GetErrorText(zemProgressMonitor* monitor, uint32_t code)
{
    zemSetupBlock::GetErrorText(monitor, code);
    if (!monitor)
        return;
    static const char* const reasons[] = {" -> Size incorrect",      " -> Hardware block not configured",
                                          " -> Bad port number",     " -> Port failed (Module)",
                                          " -> Lua port active",     " -> Lua none free",
                                          " -> Lua memory fail",     " -> Lua pool fail",
                                          " -> Lua thread mem fail", " -> Lua thread fail",
                                          " -> Lua script fail",     " -> Port failed (Resource)"};
    // Reason i sits in bit 9 + i. A code of 0x600 shifts down to 3 and adds the first two reasons;
    // several can be set at once.
    const uint32_t bits = code >> 9;
    for (size_t i = 0; i < sizeof(reasons) / sizeof(reasons[0]); ++i)
        if (bits & (1u << i))
            monitor->AddMessage(ZEM_MSG_INFO, zemTranslate(reasons[i]));
}

namespace
{
zemModbusMasterBlock::PageMaker& Maker()
{
    // Made at first use, so a page maker can be set during static initialisation too.
    static zemModbusMasterBlock::PageMaker maker;
    return maker;
}
} // namespace

void zemModbusMasterBlock::SetPageMaker(PageMaker maker)
{
    Maker() = std::move(maker);
}

zemValidatedPage* zemModbusMasterBlock::CreatePage(wxWindow* parent)
{
    // Without a maker there is no page, and the caller gets null.
    return Maker() ? Maker()(parent, *this) : nullptr;
}

void zemModbusMasterBlock::CopyFrom(zemCommsBlock* other)
{
    // A block of another kind, or null, fails the cast and changes nothing.
    if (const zemModbusMasterBlock* master = dynamic_cast<const zemModbusMasterBlock*>(other))
        zemCopyFields(*this, *master);
}

void zemModbusMasterBlock::Print(zemReport& report, int flag)
{
    report.BeginTable(*wxWHITE, 0);
    // Ports count from 0 inside and from 1 in texts: m_port 0 prints as port 1.
    PrintHeadingRow(report, wxString::Format(zemTranslate("Modbus Master: Port %d: %s"), int(m_port) + 1, GetTitle()));
    if (m_port == 0)
        PrintHeadingRow(report, m_portOption ? zemTranslate("Meter RS485 control: Enabled")
                                             : zemTranslate("Meter RS485 control: Disabled"));
    PrintLineRows(report);
    PrintSettings(report, flag);
    report.EndTable();
}

wxString zemModbusMasterBlock::GetTitle()
{
    return wxString::Format(zemTranslate("Modbus Master: %s"), zemModbusMasterBase::GetTypeName());
}

bool zemModbusMasterBlock::IsValid()
{
    // CheckScript refreshes the script before testing it. The general check of the base runs just
    // when the script has no problem, so a bad script is reported first.
    const wxString problem = CheckScript();
    if (problem.empty())
        return zemCommsBlock::IsValid();
    ReportError(
        wxString::Format(zemTranslate("The script of the Modbus master on port %d cannot be sent."), int(m_port) + 1),
        problem);
    return false;
}
