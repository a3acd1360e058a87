/*
 * Registers the TCP, UDP and WND blocks of an Ethernet port and prints the address settings and
 * the service sections. One factory template serves all three, since none of them uses the
 * instance number. Both print methods lay out a heading and a value table that starts with the
 * enable flag.
 */
#include "setup/zemEthernetTcpIpBlocks.h"

#include "common/zemCommon.h"
#include "report/zemReport.h"
#include "setup/zemSetupData.h"

namespace
{
template <class T> zemEthernetBlock::zemEthernetInternalBlock* Create(zemEthernetBlock* port, int)
{
    return new T(port);
}

// The comma expression runs the three registrations in turn during static initialisation; the
// constant exists only to trigger them.
[[maybe_unused]] const bool registered =
    (zemEthernetBlock::RegisterInnerBlock("TCP", &Create<zemEthernetBlock::zemTCPIPBlock>),
     zemEthernetBlock::RegisterInnerBlock("UDP", &Create<zemEthernetBlock::zemUDPBlock>),
     zemEthernetBlock::RegisterInnerBlock("WND", &Create<zemEthernetBlock::zemWinBlock>), true);

// Only 1 counts as enabled here; a stored 2 prints "No".
wxString YesNo(uint8_t enabled)
{
    return zemTranslate(enabled == 1 ? "Yes" : "No");
}
} // namespace

void zemEthernetBlock::zemTCPIPBlock::Print(zemReport& report, int)
{
    report.AddLineBreak();
    PrintHeading(report, zemTranslate("TCP/IP Setup"));
    BeginValueTable(report);
    PrintValueRow(report, zemTranslate("Enabled:"), YesNo(m_enabled));
    PrintValueRow(report, zemTranslate("IP Address:"), zemFormatIpAddress(m_address));
    PrintValueRow(report, zemTranslate("Net Mask:"), zemFormatIpAddress(m_netmask));
    PrintValueRow(report, zemTranslate("Gateway:"), zemFormatIpAddress(m_gateway));
    EndValueTable(report);
}

// Shared by the service blocks: the heading comes from GetHeading, while the rows are the same for
// each.
void zemEthernetServiceBlock::Print(zemReport& report, int)
{
    report.AddLineBreak();
    zemEthernetBlock::PrintHeading(report, zemTranslate(GetHeading()));
    zemEthernetBlock::BeginValueTable(report);
    zemEthernetBlock::PrintValueRow(report, zemTranslate("Enabled:"), YesNo(GetEnabledFlag()));
    zemEthernetBlock::PrintValueRow(report, zemTranslate("Port:"), wxString::Format("%i", int(m_port)));
    zemEthernetBlock::EndValueTable(report);
}
