/*
 * Creates, sizes, reads and prints the Modbus TCP slave section of an Ethernet port. Static
 * initialisation registers the factory under "MBSL". The section's length varies with its name and
 * its register records, so the size is worked out anew on each call.
 */
#include "setup/zemEthernetMbslBlock.h"

#include "common/zemCommon.h"
#include "report/zemReport.h"
#include "setup/zemSetupData.h"
#include "setup/zemWideStringCheck.h"

namespace
{
using Mbsl = zemEthernetBlock::zemMbslBlock;

zemEthernetBlock::zemEthernetInternalBlock* Create(zemEthernetBlock* port, int instance)
{
    return new Mbsl(port, instance);
}

[[maybe_unused]] const bool registered = (zemEthernetBlock::RegisterInnerBlock("MBSL", &Create), true);
} // namespace

// The default name is translated once, here, and then kept as plain text.
Mbsl::zemMbslBlock(zemEthernetBlock* port, int instance)
    : zemFieldInnerBlock(port), zemIpServiceOptions(0), m_tcpPort(uint16_t(501 + instance)),
      m_name(wxString::Format(zemTranslate("Modbus TCP/IP %d"), instance + 1))
{
}

zemSetupData* Mbsl::GetSetupData()
{
    return m_pPort ? m_pPort->GetSetupData() : nullptr;
}

int Mbsl::GetSize()
{
    // Each unit of the name takes two bytes: 15 units give 18 + 4 + 30 = 52 bytes before the
    // records.
    return int(FIXED_SIZE + 4 + 2 * zemWideStringUnits(m_name) + GetRecordsSize());
}

bool Mbsl::DoRead()
{
    return m_pPort->GetBytesLeft() >= uint32_t(FIXED_SIZE) && zemReadImageFields(*m_pPort, *this);
}

void Mbsl::Print(zemReport& report, int)
{
    // Without records nothing is printed, not even the id and port.
    if (m_records.empty())
        return;
    PrintHeading(report, wxString::Format("Modbus Slave Setup: %s", m_name));
    BeginValueTable(report);
    PrintSingleRow(report, wxString::Format("Modbus ID: %i", int(m_modbusId)));
    PrintSingleRow(report, wxString::Format("Ethernet Port: %i", int(m_tcpPort)));
    EndValueTable(report);
    report.AddLineBreak();
    PrintRecords(report);
}
