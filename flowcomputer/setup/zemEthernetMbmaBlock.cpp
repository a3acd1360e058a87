/*
 * Creates, sizes, reads and prints the Modbus TCP master section of an Ethernet port. Static
 * initialisation registers the factory under "MBMA", so the port can build the block by name.
 * Size, reading and printing each take the fixed settings first and the master part after them.
 */
#include "setup/zemEthernetMbmaBlock.h"

#include "report/zemReport.h"
#include "setup/zemSetupData.h"

namespace
{
using Mbma = zemEthernetBlock::zemMbmaBlock;

zemEthernetBlock::zemEthernetInternalBlock* Create(zemEthernetBlock* port, int instance)
{
    return new Mbma(port, instance);
}

[[maybe_unused]] const bool registered = (zemEthernetBlock::RegisterInnerBlock("MBMA", &Create), true);
} // namespace

// The instance number keeps the defaults of several masters apart: instance 1 gets Modbus id 2 and
// port 502 on both sides.
Mbma::zemMbmaBlock(zemEthernetBlock* port, int instance)
    : zemFieldInnerBlock(port), zemIpServiceOptions(0), m_modbusId(uint8_t(instance + 1)),
      m_serverPort(uint16_t(501 + instance)), m_sourcePort(uint16_t(501 + instance))
{
}

zemSetupData* Mbma::GetSetupData()
{
    return m_pPort ? m_pPort->GetSetupData() : nullptr;
}

int Mbma::GetSize()
{
    return FIXED_SIZE + GetImageSize();
}

bool Mbma::DoRead()
{
    // The length test comes first, so with fewer than 22 bytes left the read is refused before a
    // field changes.
    return m_pPort->GetBytesLeft() >= uint32_t(FIXED_SIZE) && zemReadImageFields(*m_pPort, *this);
}

void Mbma::Print(zemReport& report, int flag)
{
    // The type itself decides: a catalogue may translate its name.
    if (IsUnknownType())
        return;
    PrintHeading(report, wxString::Format("Modbus Master Setup: %s", zemModbusMasterBase::GetTypeName()), 1);
    BeginValueTable(report, 1);
    PrintSingleRow(report, wxString::Format("Modbus ID: %i", int(m_modbusId)));
    // The top byte is printed first and each is padded to three digits: 0xC0A8010A gives
    // 192.168.001.010.
    PrintSingleRow(report, wxString::Format("Server IP Address: %03d.%03d.%03d.%03d", int(m_serverAddress >> 24),
                                            int((m_serverAddress >> 16) & 0xFF), int((m_serverAddress >> 8) & 0xFF),
                                            int(m_serverAddress & 0xFF)));
    PrintSingleRow(report, wxString::Format("Ethernet Port: %i", int(m_serverPort)));
    PrintSingleRow(report, wxString::Format("Source Ethernet Port: %i", int(m_sourcePort)));
    PrintSingleRow(report, wxString::Format("Timeout: %i (Seconds)", int(m_timeout)));
    EndValueTable(report);
    report.AddLineBreak();
    PrintSettings(report, flag);
}
