#include "setup/zemEthernetMbmaBlock.h"

#include "common/zemFileIn.h"
#include "common/zemFileOut.h"
#include "report/zemReport.h"
#include "setup/zemSetupBlockHelpers.h"
#include "setup/zemSetupData.h"

namespace
{
using Mbma = zemEthernetBlock::zemMbmaBlock;

zemEthernetBlock::zemEthernetInternalBlock* Create(zemEthernetBlock* port, int instance)
{
    return new Mbma(port, instance);
}

const bool registered = (zemEthernetBlock::RegisterInnerBlock("MBMA", &Create), true);
} // namespace

Mbma::zemMbmaBlock(zemEthernetBlock* port, int instance)
    : zemEthernetInternalBlock(port), m_modbusId(uint8_t(instance + 1)), m_serverPort(uint16_t(501 + instance)),
      m_sourcePort(uint16_t(501 + instance))
{
    (void)registered;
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
    if (m_pPort->GetBytesLeft() < uint32_t(FIXED_SIZE))
        return false;
    m_pPort->ReadU8(m_enabled);
    m_pPort->ReadU8(m_modbusId);
    m_pPort->ReadU8(m_timeout);
    m_pPort->ReadU8(m_protocol);
    m_pPort->ReadU32(m_serverAddress);
    m_pPort->ReadU16(m_serverPort);
    m_pPort->ReadU16(m_sourcePort);
    m_pPort->ReadU32(m_serviceType);
    m_pPort->ReadU32(m_fragment);
    m_pPort->ReadU16(m_ttl);
    return ReadImage(*m_pPort, m_pPort->GetBytesLeft());
}

void Mbma::DoWrite()
{
    m_pPort->WriteU8(m_enabled);
    m_pPort->WriteU8(m_modbusId);
    m_pPort->WriteU8(m_timeout);
    m_pPort->WriteU8(m_protocol);
    m_pPort->WriteU32(m_serverAddress);
    m_pPort->WriteU16(m_serverPort);
    m_pPort->WriteU16(m_sourcePort);
    m_pPort->WriteU32(m_serviceType);
    m_pPort->WriteU32(m_fragment);
    m_pPort->WriteU16(m_ttl);
    WriteImage(*m_pPort);
}

bool Mbma::DoReadFile(zemFileIn& file)
{
    static const char* const keys[] = {"ENDMBMA",  "ENABLED",  "ID",          "TIMEOUT",  "PROTOCOL", "DESTADDR",
                                       "DESTPORT", "SRCPORT",  "SERVICETYPE", "FRAGMENT", "TTL",      "_MASTER",
                                       nullptr};
    for (;;)
    {
        switch (zemReadKeyChoice(file, keys))
        {
        case -2:
            return false;
        case 0:
            return true;
        case 1:
            file.ReadUInt8(m_enabled);
            break;
        case 2:
            file.ReadUInt8(m_modbusId);
            break;
        case 3:
            file.ReadUInt8(m_timeout);
            break;
        case 4:
            file.ReadUInt8(m_protocol);
            break;
        case 5:
            file.ReadUInt32(m_serverAddress);
            break;
        case 6:
            file.ReadUInt16(m_serverPort);
            break;
        case 7:
            file.ReadUInt16(m_sourcePort);
            break;
        case 8:
            file.ReadUInt32(m_serviceType);
            break;
        case 9:
            file.ReadUInt32(m_fragment);
            break;
        case 10:
            file.ReadUInt16(m_ttl);
            break;
        case 11:
            ReadFile(file); // an early end shows at the next key
            break;
        default:
            break;
        }
    }
}

void Mbma::DoWriteFile(zemFileOut& file)
{
    zemWriteLineUInt8(file, "ENABLED", m_enabled);
    zemWriteLineUInt8(file, "ID", m_modbusId);
    zemWriteLineUInt8(file, "TIMEOUT", m_timeout);
    zemWriteLineUInt8(file, "PROTOCOL", m_protocol);
    zemWriteLineUInt32(file, "DESTADDR", m_serverAddress);
    zemWriteLineUInt16(file, "DESTPORT", m_serverPort);
    zemWriteLineUInt16(file, "SRCPORT", m_sourcePort);
    zemWriteLineUInt32(file, "SERVICETYPE", m_serviceType);
    zemWriteLineUInt32(file, "FRAGMENT", m_fragment);
    zemWriteLineUInt16(file, "TTL", m_ttl);
    WriteFile(file);
}

bool Mbma::IsEqual(zemEthernetInternalBlock* other)
{
    Mbma* master = dynamic_cast<Mbma*>(other);
    return master && master->m_enabled == m_enabled && master->m_modbusId == m_modbusId &&
           master->m_timeout == m_timeout && master->m_protocol == m_protocol &&
           master->m_serverAddress == m_serverAddress && master->m_serverPort == m_serverPort &&
           master->m_sourcePort == m_sourcePort && master->m_serviceType == m_serviceType &&
           master->m_fragment == m_fragment && master->m_ttl == m_ttl && zemModbusMasterBase::IsEqual(*master);
}

void Mbma::CopyFrom(zemEthernetInternalBlock* other)
{
    const Mbma* master = dynamic_cast<const Mbma*>(other);
    if (!master || master == this)
        return;
    m_enabled = master->m_enabled;
    m_modbusId = master->m_modbusId;
    m_timeout = master->m_timeout;
    m_protocol = master->m_protocol;
    m_serverAddress = master->m_serverAddress;
    m_serverPort = master->m_serverPort;
    m_sourcePort = master->m_sourcePort;
    m_serviceType = master->m_serviceType;
    m_fragment = master->m_fragment;
    m_ttl = master->m_ttl;
    zemModbusMasterBase::CopyFrom(*master);
}

void Mbma::Print(zemReport& report, int flag)
{
    // The type itself decides: a catalogue may translate its name.
    if (IsUnknownType())
        return;
    PrintHeading(report, wxString::Format("Modbus Master Setup: %s", zemModbusMasterBase::GetTypeName()), 1);
    BeginValueTable(report, 1);
    PrintSingleRow(report, wxString::Format("Modbus ID: %i", int(m_modbusId)));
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
