#include "setup/zemEthernetMbslBlock.h"

#include "common/zemCommon.h"
#include "common/zemFileIn.h"
#include "common/zemFileOut.h"
#include "report/zemReport.h"
#include "setup/zemSetupBlockHelpers.h"
#include "setup/zemSetupData.h"
#include "setup/zemWideStringCheck.h"

namespace
{
using Mbsl = zemEthernetBlock::zemMbslBlock;

zemEthernetBlock::zemEthernetInternalBlock* Create(zemEthernetBlock* port, int instance)
{
    return new Mbsl(port, instance);
}

const bool registered = (zemEthernetBlock::RegisterInnerBlock("MBSL", &Create), true);
} // namespace

Mbsl::zemMbslBlock(zemEthernetBlock* port, int instance)
    : zemEthernetInternalBlock(port), zemIpServiceOptions(0), m_tcpPort(uint16_t(501 + instance)),
      m_name(wxString::Format(zemTranslate("Modbus TCP/IP %d"), instance + 1))
{
    (void)registered;
}

zemSetupData* Mbsl::GetSetupData()
{
    return m_pPort ? m_pPort->GetSetupData() : nullptr;
}

int Mbsl::GetSize()
{
    return int(FIXED_SIZE + 4 + 2 * zemWideStringUnits(m_name) + GetRecordsSize());
}

bool Mbsl::DoRead()
{
    if (m_pPort->GetBytesLeft() < uint32_t(FIXED_SIZE))
        return false;
    uint32_t count = 0;
    ReadEnabledImage(*m_pPort);
    m_pPort->ReadU16(m_tcpPort);
    m_pPort->ReadU8(m_modbusId);
    ReadOptionsImage(*m_pPort);
    m_pPort->ReadU32(count);
    if (!zemWideStringFits(*m_pPort, m_pPort->GetBytesLeft()))
        return false;
    m_pPort->ReadWideString(m_name);
    // More records than the bytes left can hold are not there.
    if (count > m_pPort->GetBytesLeft() / zemModbusEntry::DEVICE_SIZE)
        return false;
    ReadRecords(*m_pPort, count);
    return true;
}

void Mbsl::DoWrite()
{
    WriteEnabledImage(*m_pPort);
    m_pPort->WriteU16(m_tcpPort);
    m_pPort->WriteU8(m_modbusId);
    WriteOptionsImage(*m_pPort);
    m_pPort->WriteU32(uint32_t(m_records.size()));
    m_pPort->WriteWideString(m_name);
    WriteRecords(*m_pPort);
}

bool Mbsl::DoReadFile(zemFileIn& file)
{
    static const std::vector<const char*> keys =
        zemJoinKeys({"ENDMBSL", "PORT", "ID", "NAME", "MBREC"}, SERVICE_KEYS, SERVICE_KEY_COUNT);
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
            file.ReadUInt16(m_tcpPort);
            break;
        case 2:
            file.ReadUInt8(m_modbusId);
            break;
        case 3:
            file.ReadString(m_name);
            break;
        case 4: {
            m_records.push_back(new zemModbusEntry);
            if (!m_records.back()->ReadFile(file, GetIdManager()))
                return false;
            break;
        }
        default:
            ReadServiceFileValue(key - 5, file); // the service's keys come after the block's five
            break;
        }
    }
}

void Mbsl::DoWriteFile(zemFileOut& file)
{
    WriteEnabledFile(file);
    zemWriteLineUInt16(file, "PORT", m_tcpPort);
    zemWriteLineUInt8(file, "ID", m_modbusId);
    WriteOptionsFile(file);
    zemWriteLineString(file, "NAME", m_name);
    zemFCIdManager* ids = GetIdManager();
    for (const zemModbusEntry* record : m_records)
        record->WriteFile(file, ids);
}

bool Mbsl::IsEqual(zemEthernetInternalBlock* other)
{
    const Mbsl* slave = dynamic_cast<const Mbsl*>(other);
    return slave && IsEqualService(*slave) && slave->m_modbusId == m_modbusId && slave->m_tcpPort == m_tcpPort &&
           slave->m_name == m_name && IsEqualRecords(*slave);
}

void Mbsl::CopyFrom(zemEthernetInternalBlock* other)
{
    const Mbsl* slave = dynamic_cast<const Mbsl*>(other);
    if (!slave || slave == this)
        return;
    zemIpServiceOptions::operator=(*slave);
    m_tcpPort = slave->m_tcpPort;
    m_modbusId = slave->m_modbusId;
    m_name = slave->m_name;
    SetRecords(slave->GetRecords());
}

void Mbsl::Print(zemReport& report, int)
{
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
