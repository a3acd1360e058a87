#include "setup/zemEthernetTcpIpBlocks.h"

#include "common/zemCommon.h"
#include "common/zemFileIn.h"
#include "common/zemFileOut.h"
#include "report/zemReport.h"
#include "setup/zemSetupBlockHelpers.h"
#include "setup/zemSetupData.h"

namespace
{
template <class T> zemEthernetBlock::zemEthernetInternalBlock* Create(zemEthernetBlock* port, int)
{
    return new T(port);
}

const bool registered = (zemEthernetBlock::RegisterInnerBlock("TCP", &Create<zemEthernetBlock::zemTCPIPBlock>),
                         zemEthernetBlock::RegisterInnerBlock("UDP", &Create<zemEthernetBlock::zemUDPBlock>),
                         zemEthernetBlock::RegisterInnerBlock("WND", &Create<zemEthernetBlock::zemWinBlock>), true);

wxString YesNo(uint8_t enabled)
{
    return zemTranslate(enabled == 1 ? "Yes" : "No");
}
} // namespace

bool zemEthernetBlock::zemTCPIPBlock::DoRead()
{
    (void)registered;
    if (m_pPort->GetBytesLeft() < uint32_t(PAYLOAD_SIZE))
        return false;
    m_pPort->ReadU8(m_enabled);
    m_pPort->ReadU32(m_address);
    m_pPort->ReadU32(m_netmask);
    m_pPort->ReadU32(m_gateway);
    return true;
}

void zemEthernetBlock::zemTCPIPBlock::DoWrite()
{
    m_pPort->WriteU8(m_enabled);
    m_pPort->WriteU32(m_address);
    m_pPort->WriteU32(m_netmask);
    m_pPort->WriteU32(m_gateway);
}

bool zemEthernetBlock::zemTCPIPBlock::DoReadFile(zemFileIn& file)
{
    static const char* const keys[] = {"ENDTCP", "ENABLED", "IPADDRESS", "NETMASK", "GATEWAY", nullptr};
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
            file.ReadUInt32(m_address);
            break;
        case 3:
            file.ReadUInt32(m_netmask);
            break;
        case 4:
            file.ReadUInt32(m_gateway);
            break;
        default:
            break;
        }
    }
}

void zemEthernetBlock::zemTCPIPBlock::DoWriteFile(zemFileOut& file)
{
    zemWriteLineUInt8(file, "ENABLED", m_enabled);
    zemWriteLineUInt32(file, "IPADDRESS", m_address);
    zemWriteLineUInt32(file, "NETMASK", m_netmask);
    zemWriteLineUInt32(file, "GATEWAY", m_gateway);
}

bool zemEthernetBlock::zemTCPIPBlock::IsEqual(zemEthernetInternalBlock* other)
{
    const zemTCPIPBlock* tcp = dynamic_cast<const zemTCPIPBlock*>(other);
    return tcp && tcp->m_enabled == m_enabled && tcp->m_address == m_address && tcp->m_netmask == m_netmask &&
           tcp->m_gateway == m_gateway;
}

void zemEthernetBlock::zemTCPIPBlock::CopyFrom(zemEthernetInternalBlock* other)
{
    if (const zemTCPIPBlock* tcp = dynamic_cast<const zemTCPIPBlock*>(other))
    {
        m_enabled = tcp->m_enabled;
        m_address = tcp->m_address;
        m_netmask = tcp->m_netmask;
        m_gateway = tcp->m_gateway;
    }
}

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

bool zemEthernetServiceBlock::DoRead()
{
    if (m_pPort->GetBytesLeft() < uint32_t(PAYLOAD_SIZE))
        return false;
    m_pPort->ReadU8(m_enabled);
    m_pPort->ReadU16(m_port);
    m_pPort->ReadU32(m_serviceType);
    m_pPort->ReadU32(m_fragment);
    m_pPort->ReadU16(m_ttl);
    return true;
}

void zemEthernetServiceBlock::DoWrite()
{
    m_pPort->WriteU8(m_enabled);
    m_pPort->WriteU16(m_port);
    m_pPort->WriteU32(m_serviceType);
    m_pPort->WriteU32(m_fragment);
    m_pPort->WriteU16(m_ttl);
}

bool zemEthernetServiceBlock::DoReadFile(zemFileIn& file)
{
    const std::string end = ("END" + GetTypeName()).ToStdString();
    const char* const keys[] = {end.c_str(), "ENABLED", "PORT", "SERVICETYPE", "FRAGMENT", "TTL", nullptr};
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
            file.ReadUInt16(m_port);
            break;
        case 3:
            file.ReadUInt32(m_serviceType);
            break;
        case 4:
            file.ReadUInt32(m_fragment);
            break;
        case 5:
            file.ReadUInt16(m_ttl);
            break;
        default:
            break;
        }
    }
}

void zemEthernetServiceBlock::DoWriteFile(zemFileOut& file)
{
    zemWriteLineUInt8(file, "ENABLED", m_enabled);
    zemWriteLineUInt16(file, "PORT", m_port);
    zemWriteLineUInt32(file, "SERVICETYPE", m_serviceType);
    zemWriteLineUInt32(file, "FRAGMENT", m_fragment);
    zemWriteLineUInt16(file, "TTL", m_ttl);
}

bool zemEthernetServiceBlock::IsEqual(zemEthernetInternalBlock* other)
{
    zemEthernetServiceBlock* service = dynamic_cast<zemEthernetServiceBlock*>(other);
    return service && service->GetTypeName() == GetTypeName() && service->m_enabled == m_enabled &&
           service->m_port == m_port && service->m_serviceType == m_serviceType && service->m_fragment == m_fragment &&
           service->m_ttl == m_ttl;
}

void zemEthernetServiceBlock::CopyFrom(zemEthernetInternalBlock* other)
{
    zemEthernetServiceBlock* service = dynamic_cast<zemEthernetServiceBlock*>(other);
    if (!service || service->GetTypeName() != GetTypeName())
        return;
    m_enabled = service->m_enabled;
    m_port = service->m_port;
    m_serviceType = service->m_serviceType;
    m_fragment = service->m_fragment;
    m_ttl = service->m_ttl;
}

void zemEthernetServiceBlock::Print(zemReport& report, int)
{
    report.AddLineBreak();
    zemEthernetBlock::PrintHeading(report, zemTranslate(GetHeading()));
    zemEthernetBlock::BeginValueTable(report);
    zemEthernetBlock::PrintValueRow(report, zemTranslate("Enabled:"), YesNo(m_enabled));
    zemEthernetBlock::PrintValueRow(report, zemTranslate("Port:"), wxString::Format("%i", int(m_port)));
    zemEthernetBlock::EndValueTable(report);
}
