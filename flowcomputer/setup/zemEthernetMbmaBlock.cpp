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
    : zemEthernetInternalBlock(port), zemIpServiceOptions(0), m_modbusId(uint8_t(instance + 1)),
      m_serverPort(uint16_t(501 + instance)), m_sourcePort(uint16_t(501 + instance))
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
    ReadEnabledImage(*m_pPort);
    m_pPort->ReadU8(m_modbusId);
    m_pPort->ReadU8(m_timeout);
    m_pPort->ReadU8(m_protocol);
    m_pPort->ReadU32(m_serverAddress);
    m_pPort->ReadU16(m_serverPort);
    m_pPort->ReadU16(m_sourcePort);
    ReadOptionsImage(*m_pPort);
    return ReadImage(*m_pPort, m_pPort->GetBytesLeft());
}

void Mbma::DoWrite()
{
    WriteEnabledImage(*m_pPort);
    m_pPort->WriteU8(m_modbusId);
    m_pPort->WriteU8(m_timeout);
    m_pPort->WriteU8(m_protocol);
    m_pPort->WriteU32(m_serverAddress);
    m_pPort->WriteU16(m_serverPort);
    m_pPort->WriteU16(m_sourcePort);
    WriteOptionsImage(*m_pPort);
    WriteImage(*m_pPort);
}

bool Mbma::DoReadFile(zemFileIn& file)
{
    static const std::vector<const char*> keys =
        zemJoinKeys({"ENDMBMA", "ID", "TIMEOUT", "PROTOCOL", "DESTADDR", "DESTPORT", "SRCPORT", "_MASTER"},
                    SERVICE_KEYS, SERVICE_KEY_COUNT);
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
            file.ReadUInt8(m_modbusId);
            break;
        case 2:
            file.ReadUInt8(m_timeout);
            break;
        case 3:
            file.ReadUInt8(m_protocol);
            break;
        case 4:
            file.ReadUInt32(m_serverAddress);
            break;
        case 5:
            file.ReadUInt16(m_serverPort);
            break;
        case 6:
            file.ReadUInt16(m_sourcePort);
            break;
        case 7: {
            bool refused = false;
            ReadFile(file, &refused); // an early end shows at the next key
            if (refused)
                m_pPort->ReportError(TooManyParametersText(), "");
            break;
        }
        default:
            ReadServiceFileValue(key - 8, file); // the service's keys come after the block's eight
            break;
        }
    }
}

void Mbma::DoWriteFile(zemFileOut& file)
{
    WriteEnabledFile(file);
    zemWriteLineUInt8(file, "ID", m_modbusId);
    zemWriteLineUInt8(file, "TIMEOUT", m_timeout);
    zemWriteLineUInt8(file, "PROTOCOL", m_protocol);
    zemWriteLineUInt32(file, "DESTADDR", m_serverAddress);
    zemWriteLineUInt16(file, "DESTPORT", m_serverPort);
    zemWriteLineUInt16(file, "SRCPORT", m_sourcePort);
    WriteOptionsFile(file);
    WriteFile(file);
}

bool Mbma::IsEqual(zemEthernetInternalBlock* other)
{
    Mbma* master = dynamic_cast<Mbma*>(other);
    return master && IsEqualService(*master) && master->m_modbusId == m_modbusId && master->m_timeout == m_timeout &&
           master->m_protocol == m_protocol && master->m_serverAddress == m_serverAddress &&
           master->m_serverPort == m_serverPort && master->m_sourcePort == m_sourcePort &&
           zemModbusMasterBase::IsEqual(*master);
}

void Mbma::CopyFrom(zemEthernetInternalBlock* other)
{
    const Mbma* master = dynamic_cast<const Mbma*>(other);
    if (!master || master == this)
        return;
    zemIpServiceOptions::operator=(*master);
    m_modbusId = master->m_modbusId;
    m_timeout = master->m_timeout;
    m_protocol = master->m_protocol;
    m_serverAddress = master->m_serverAddress;
    m_serverPort = master->m_serverPort;
    m_sourcePort = master->m_sourcePort;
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
