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
    ReadEnabledImage(*m_pPort);
    m_pPort->ReadU16(m_port);
    ReadOptionsImage(*m_pPort);
    return true;
}

void zemEthernetServiceBlock::DoWrite()
{
    WriteEnabledImage(*m_pPort);
    m_pPort->WriteU16(m_port);
    WriteOptionsImage(*m_pPort);
}

bool zemEthernetServiceBlock::DoReadFile(zemFileIn& file)
{
    const std::string end = ("END" + GetTypeName()).ToStdString();
    const std::vector<const char*> keys = zemJoinKeys({end.c_str(), "PORT"}, SERVICE_KEYS, SERVICE_KEY_COUNT);
    for (;;)
    {
        const int key = zemReadKeyChoice(file, keys.data());
        switch (key)
        {
        case -2:
            return false;
        case 0:
            return true;
        case 1:
            file.ReadUInt16(m_port);
            break;
        default:
            ReadServiceFileValue(key - 2, file); // the service's keys come after the block's two
            break;
        }
    }
}

void zemEthernetServiceBlock::DoWriteFile(zemFileOut& file)
{
    WriteEnabledFile(file);
    zemWriteLineUInt16(file, "PORT", m_port);
    WriteOptionsFile(file);
}

bool zemEthernetServiceBlock::IsEqual(zemEthernetInternalBlock* other)
{
    zemEthernetServiceBlock* service = dynamic_cast<zemEthernetServiceBlock*>(other);
    return service && service->GetTypeName() == GetTypeName() && IsEqualService(*service) && service->m_port == m_port;
}

void zemEthernetServiceBlock::CopyFrom(zemEthernetInternalBlock* other)
{
    zemEthernetServiceBlock* service = dynamic_cast<zemEthernetServiceBlock*>(other);
    if (!service || service->GetTypeName() != GetTypeName())
        return;
    zemIpServiceOptions::operator=(*service);
    m_port = service->m_port;
}

void zemEthernetServiceBlock::Print(zemReport& report, int)
{
    report.AddLineBreak();
    zemEthernetBlock::PrintHeading(report, zemTranslate(GetHeading()));
    zemEthernetBlock::BeginValueTable(report);
    zemEthernetBlock::PrintValueRow(report, zemTranslate("Enabled:"), YesNo(GetEnabledFlag()));
    zemEthernetBlock::PrintValueRow(report, zemTranslate("Port:"), wxString::Format("%i", int(m_port)));
    zemEthernetBlock::EndValueTable(report);
}
