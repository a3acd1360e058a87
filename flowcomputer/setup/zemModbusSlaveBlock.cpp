#include "setup/zemModbusSlaveBlock.h"

#include "common/zemCommon.h"
#include "common/zemFileIn.h"
#include "common/zemFileOut.h"
#include "common/zemProgressMonitor.h"
#include "report/zemReport.h"
#include "setup/zemSerialSettingNames.h"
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

void AddCell(zemReport& report, const wxString& text, int span = 1)
{
    report.BeginCell(*wxWHITE, span);
    report.AddText(text);
    report.EndCell();
}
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
    ReadU32(m_baudRate);
    ReadU8(m_wordSize);
    ReadU8(m_parity);
    ReadU8(m_stopBits);
    ReadU8(m_protocol);
    ReadU16(m_modbusId);
    ReadU32(count);
    ReadRecords(*this, count); // stops where the payload's bytes end
    if (zemWideStringFits(*this, GetRemaining()))
        ReadWideString(m_setupName);
}

void zemModbusSlaveBlock::DoWrite()
{
    WriteU8(m_port);
    WriteU32(m_baudRate);
    WriteU8(m_wordSize);
    WriteU8(m_parity);
    WriteU8(m_stopBits);
    WriteU8(m_protocol);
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
    zemWriteLineUInt32(file, "BAUD", m_baudRate);
    zemWriteLineUInt8(file, "PARITY", m_parity);
    zemWriteLineUInt8(file, "WORDSIZE", m_wordSize);
    zemWriteLineUInt8(file, "STOPBITS", m_stopBits);
    zemWriteLineUInt8(file, "PROTOCOL", m_protocol);
    zemWriteLineUInt16(file, "MODBUSID", m_modbusId);
    zemFCIdManager* ids = GetIdManager();
    for (const zemModbusEntry* record : m_records)
        record->WriteFile(file, ids);
    zemWriteLineString(file, "SETUPNAME", m_setupName);
}

void zemModbusSlaveBlock::DoReadFile(zemFileIn& file)
{
    static const char* const keys[] = {"_BLOCK_DATA_END", "SOCKET",   "BAUD",     "PARITY", "WORDSIZE",
                                       "STOPBITS",        "PROTOCOL", "MODBUSID", "MBREC",  "SETUPNAME",
                                       nullptr};
    for (;;)
    {
        switch (zemReadKeyChoice(file, keys))
        {
        case 0:
            return;
        case 1:
            file.ReadUInt8(m_port);
            break;
        case 2:
            file.ReadUInt32(m_baudRate);
            break;
        case 3:
            file.ReadUInt8(m_parity);
            break;
        case 4:
            file.ReadUInt8(m_wordSize);
            break;
        case 5:
            file.ReadUInt8(m_stopBits);
            break;
        case 6:
            file.ReadUInt8(m_protocol);
            break;
        case 7:
            file.ReadUInt16(m_modbusId);
            break;
        case 8:
            m_records.push_back(new zemModbusEntry);
            if (!m_records.back()->ReadFile(file, GetIdManager()))
            {
                ReportError(zemTranslate("Internal File Error"), "pFile->Switch returned -2");
                return;
            }
            break;
        case 9:
            file.ReadString(m_setupName);
            break;
        case -2:
            ReportError(zemTranslate("Internal File Error"),
                        "pFile->Switch returned -2 (zemModbusSlaveBlock::DoReadFile)");
            return;
        default:
            break;
        }
    }
}

bool zemModbusSlaveBlock::IsEqual(zemSetupBlock* other)
{
    const zemModbusSlaveBlock* slave = dynamic_cast<const zemModbusSlaveBlock*>(other);
    return slave && slave->m_port == m_port && slave->m_setupName == m_setupName && slave->m_baudRate == m_baudRate &&
           slave->m_parity == m_parity && slave->m_wordSize == m_wordSize && slave->m_stopBits == m_stopBits &&
           slave->m_protocol == m_protocol && slave->m_modbusId == m_modbusId && IsEqualRecords(*slave);
}

zemAuditRecordList zemModbusSlaveBlock::GetAuditRecords(zemSetupAuditFactory& factory)
{
    zemAuditRecordList records;
    if (zemSendAuditRecord* record =
            factory.MakeTextRecord(wxString(), wxString::Format(zemTranslate("Modbus Setup: %s changed."), m_setupName)))
        records.push_back(record);
    return records;
}

void zemModbusSlaveBlock::GetErrorText(zemProgressMonitor* monitor, uint32_t code)
{
    zemSetupBlock::GetErrorText(monitor, code);
    if (!monitor)
        return;
    static const char* const reasons[] = {" -> Size incorrect",          " -> Hardware block not configured",
                                          " -> Bad port number",         " -> Zero records",
                                          " -> Invalid ID",              " -> Port Failed (Module)",
                                          " -> Port Failed (Resource)"};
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
    m_baudRate = slave->m_baudRate;
    m_parity = slave->m_parity;
    m_wordSize = slave->m_wordSize;
    m_stopBits = slave->m_stopBits;
    m_protocol = slave->m_protocol;
    m_modbusId = slave->m_modbusId;
    m_setupName = slave->m_setupName;
    SetRecords(slave->GetRecords());
}

void zemModbusSlaveBlock::Print(zemReport& report, int)
{
    using namespace zemSerialSettingNames;
    wxString protocol;
    if (m_protocol == 1)
        protocol = zemTranslate("ASCII");
    else if (m_protocol == 2)
        protocol = zemTranslate("RTU");
    const wxString rows[][2] = {
        {zemTranslate("Modbus ID:"), wxString::Format("%d", int(m_modbusId))},
        {zemTranslate("Protocol:"), protocol},
        {zemTranslate("Baud Rate:"), GetBaudRateName(m_baudRate)},
        {zemTranslate("Parity:"), GetParityName(m_parity)},
        {zemTranslate("Stop bits:"), GetStopBitsName(m_stopBits)},
        {zemTranslate("Word Size:"), GetWordSizeName(m_wordSize)},
    };

    report.BeginTable(*wxWHITE, 0);
    report.BeginRow(*wxWHITE);
    report.BeginCell(*wxWHITE, 3);
    report.BeginStyle(1);
    report.AddText(wxString::Format(zemTranslate("Modbus Slave: Port %d: %s"), int(m_port) + 1, GetTitle()));
    report.EndStyle(1);
    report.EndCell();
    report.EndRow();
    for (const auto& row : rows)
    {
        report.BeginRow(*wxWHITE);
        AddCell(report, row[0]);
        AddCell(report, row[1]);
        report.EndRow();
    }
    report.EndTable();
    report.AddLineBreak();
    report.AddLineBreak();
    PrintRecords(report);
}

wxString zemModbusSlaveBlock::GetTitle()
{
    return zemTranslate("Modbus: ") + m_setupName;
}
