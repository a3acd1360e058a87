#include "setup/zemModbusSlaveBlock.h"

#include "common/zemCommon.h"
#include "common/zemFileIn.h"
#include "common/zemFileOut.h"
#include "common/zemProgressMonitor.h"
#include "report/zemReport.h"
#include "setup/zemSetupBlockHelpers.h"
#include "setup/zemSetupData.h"
#include "setup/zemWideStringCheck.h"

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

uint32_t zemModbusSlaveBlock::DoGetSize()
{
    return FIXED_SIZE + 2 * zemWideStringUnits(m_setupName) + GetRecordsSize();
}

void zemModbusSlaveBlock::DoRead()
{
    if (GetRemaining() < SETTINGS_SIZE)
        return;
    uint32_t count = 0;
    ReadU8(m_port);
    ReadLineImage(*this);
    ReadU16(m_modbusId);
    ReadU32(count);
    ReadRecords(*this, count); // stops where the payload's bytes end
    if (zemWideStringFits(*this, GetRemaining()))
        ReadWideString(m_setupName);
}

void zemModbusSlaveBlock::DoWrite()
{
    WriteU8(m_port);
    WriteLineImage(*this);
    WriteU16(m_modbusId);
    WriteU32(uint32_t(m_records.size()));
    WriteRecords(*this);
    WriteWideString(m_setupName);
}

void zemModbusSlaveBlock::SetDefaults()
{
    m_setupName = wxString::Format(zemTranslate("Serial Port %d"), int(m_port) + 1);
}

void zemModbusSlaveBlock::DoWriteFile(zemFileOut& file)
{
    zemWriteLineUInt8(file, "SOCKET", m_port);
    WriteLineFile(file);
    zemWriteLineUInt16(file, "MODBUSID", m_modbusId);
    zemFCIdManager* ids = GetIdManager();
    for (const zemModbusEntry* record : m_records)
        record->WriteFile(file, ids);
    zemWriteLineString(file, "SETUPNAME", m_setupName);
}

void zemModbusSlaveBlock::DoReadFile(zemFileIn& file)
{
    static const std::vector<const char*> keys =
        zemJoinKeys({"_BLOCK_DATA_END", "SOCKET", "MODBUSID", "MBREC", "SETUPNAME"}, LINE_KEYS, LINE_KEY_COUNT);
    for (;;)
    {
        const int key = zemReadKeyChoice(file, keys.data());
        switch (key)
        {
        case 0:
            return;
        case 1:
            file.ReadUInt8(m_port);
            break;
        case 2:
            file.ReadUInt16(m_modbusId);
            break;
        case 3:
            m_records.push_back(new zemModbusEntry);
            if (!m_records.back()->ReadFile(file, GetIdManager()))
            {
                ReportError(zemTranslate("Internal File Error"), "pFile->Switch returned -2");
                return;
            }
            break;
        case 4:
            file.ReadString(m_setupName);
            break;
        case -2:
            ReportError(zemTranslate("Internal File Error"),
                        "pFile->Switch returned -2 (zemModbusSlaveBlock::DoReadFile)");
            return;
        default:
            ReadLineFileValue(key - 5, file); // the line's keys come after the block's five
            break;
        }
    }
}

bool zemModbusSlaveBlock::IsEqual(zemSetupBlock* other)
{
    const zemModbusSlaveBlock* slave = dynamic_cast<const zemModbusSlaveBlock*>(other);
    return slave && slave->m_port == m_port && slave->m_setupName == m_setupName && IsEqualLine(*slave) &&
           slave->m_modbusId == m_modbusId && IsEqualRecords(*slave);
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
    zemSetupBlock::GetErrorText(monitor, code);
    if (!monitor)
        return;
    static const char* const reasons[] = {
        " -> Size incorrect", " -> Hardware block not configured", " -> Bad port number",       " -> Zero records",
        " -> Invalid ID",     " -> Port Failed (Module)",          " -> Port Failed (Resource)"};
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
    const zemModbusSlaveBlock* slave = dynamic_cast<const zemModbusSlaveBlock*>(other);
    if (!slave || slave == this)
        return;
    m_port = slave->m_port;
    zemSerialLineSettings::operator=(*slave);
    m_modbusId = slave->m_modbusId;
    m_setupName = slave->m_setupName;
    SetRecords(slave->GetRecords());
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
