#include "setup/zemModbusMasterBlock.h"

#include "common/zemCommon.h"
#include "common/zemFileIn.h"
#include "common/zemFileOut.h"
#include "common/zemProgressMonitor.h"
#include "report/zemReport.h"
#include "setup/zemSerialSettingNames.h"
#include "setup/zemSetupBlockHelpers.h"
#include "setup/zemSetupData.h"

namespace
{
constexpr uint32_t TAG_MBMA = zemMakeTag("MBMA");
constexpr uint32_t SETTINGS_SIZE = zemModbusMasterBlock::FIXED_SIZE - zemSetupBlock::HEADER_SIZE;

struct Registrar
{
    Registrar()
    {
        zemRegisterSetupBlock(TAG_MBMA,
                              [](zemSetupData* owner) -> zemSetupBlock* { return new zemModbusMasterBlock(owner); });
    }
} s_registrar;

void AddCell(zemReport& report, const wxString& text, int span = 1)
{
    report.BeginCell(*wxWHITE, span);
    report.AddText(text);
    report.EndCell();
}

void AddBoldRow(zemReport& report, const wxString& text)
{
    report.BeginRow(*wxWHITE);
    report.BeginCell(*wxWHITE, 3);
    report.BeginStyle(1);
    report.AddText(text);
    report.EndStyle(1);
    report.EndCell();
    report.EndRow();
}
} // namespace

uint32_t zemModbusMasterBlock::GetType() const
{
    return TAG_MBMA;
}

uint32_t zemModbusMasterBlock::DoGetSize()
{
    return FIXED_SIZE + uint32_t(GetImageSize());
}

void zemModbusMasterBlock::DoRead()
{
    if (GetRemaining() < SETTINGS_SIZE)
    {
        ReportError(zemTranslate("Read failed!"), "Modbus master settings do not fit into the block");
        return;
    }
    ReadU8(m_port);
    ReadU8(m_portOption);
    ReadU32(m_baudRate);
    ReadU8(m_wordSize);
    ReadU8(m_parity);
    ReadU8(m_stopBits);
    ReadU8(m_protocol);
    if (!ReadImage(*this, GetRemaining()))
        ReportError(zemTranslate("Read failed!"), "Modbus master description does not fit into the block");
}

void zemModbusMasterBlock::DoWrite()
{
    WriteU8(m_port);
    WriteU8(m_portOption);
    WriteU32(m_baudRate);
    WriteU8(m_wordSize);
    WriteU8(m_parity);
    WriteU8(m_stopBits);
    WriteU8(m_protocol);
    WriteImage(*this);
}

void zemModbusMasterBlock::SetDefaults()
{
    SetUserCode("function run()\nend\n");
}

void zemModbusMasterBlock::DoWriteFile(zemFileOut& file)
{
    zemWriteLineUInt8(file, "SOCKET", m_port);
    zemWriteLineUInt8(file, "PORTOPTN", m_portOption);
    zemWriteLineUInt32(file, "BAUD", m_baudRate);
    zemWriteLineUInt8(file, "PARITY", m_parity);
    zemWriteLineUInt8(file, "WORDSIZE", m_wordSize);
    zemWriteLineUInt8(file, "STOPBITS", m_stopBits);
    zemWriteLineUInt8(file, "PROTOCOL", m_protocol);
    WriteFile(file);
}

void zemModbusMasterBlock::DoReadFile(zemFileIn& file)
{
    static const char* const keys[] = {"_BLOCK_DATA_END", "SOCKET",   "PORTOPTN", "BAUD",    "PARITY",
                                       "WORDSIZE",        "STOPBITS", "PROTOCOL", "_MASTER", nullptr};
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
            file.ReadUInt8(m_portOption);
            break;
        case 3:
            file.ReadUInt32(m_baudRate);
            break;
        case 4:
            file.ReadUInt8(m_parity);
            break;
        case 5:
            file.ReadUInt8(m_wordSize);
            break;
        case 6:
            file.ReadUInt8(m_stopBits);
            break;
        case 7:
            file.ReadUInt8(m_protocol);
            break;
        case 8:
            ReadFile(file); // an early end shows at the next key
            break;
        case -2:
            ReportError(zemTranslate("Internal File Error"),
                        "pFile->Switch returned -2 (zemModbusMasterBlock::DoReadFile)");
            return;
        default:
            break;
        }
    }
}

bool zemModbusMasterBlock::IsEqual(zemSetupBlock* other)
{
    zemModbusMasterBlock* master = dynamic_cast<zemModbusMasterBlock*>(other);
    return master && master->m_port == m_port && master->m_portOption == m_portOption &&
           master->m_baudRate == m_baudRate && master->m_parity == m_parity && master->m_wordSize == m_wordSize &&
           master->m_stopBits == m_stopBits && master->m_protocol == m_protocol &&
           zemModbusMasterBase::IsEqual(*master);
}

zemAuditRecordList zemModbusMasterBlock::GetAuditRecords(zemSetupAuditFactory& factory)
{
    zemAuditRecordList records;
    if (zemSendAuditRecord* record = factory.MakeTextRecord(wxString(), zemTranslate("Modbus Master Changed.")))
        records.push_back(record);
    return records;
}

void zemModbusMasterBlock::GetErrorText(zemProgressMonitor* monitor, uint32_t code)
{
    zemSetupBlock::GetErrorText(monitor, code);
    if (!monitor)
        return;
    static const char* const reasons[] = {
        " -> Size incorrect",    " -> Hardware block not configured", " -> Bad port number",
        " -> Port failed (Module)", " -> Lua port active",            " -> Lua none free",
        " -> Lua memory fail",   " -> Lua pool fail",                 " -> Lua thread mem fail",
        " -> Lua thread fail",   " -> Lua script fail",               " -> Port failed (Resource)"};
    const uint32_t bits = code >> 9;
    for (size_t i = 0; i < sizeof(reasons) / sizeof(reasons[0]); ++i)
        if (bits & (1u << i))
            monitor->AddMessage(ZEM_MSG_INFO, zemTranslate(reasons[i]));
}

namespace
{
zemModbusMasterBlock::PageMaker& Maker()
{
    static zemModbusMasterBlock::PageMaker maker;
    return maker;
}
} // namespace

void zemModbusMasterBlock::SetPageMaker(PageMaker maker)
{
    Maker() = std::move(maker);
}

zemValidatedPage* zemModbusMasterBlock::CreatePage(wxWindow* parent)
{
    return Maker() ? Maker()(parent, *this) : nullptr;
}

void zemModbusMasterBlock::CopyFrom(zemCommsBlock* other)
{
    const zemModbusMasterBlock* master = dynamic_cast<const zemModbusMasterBlock*>(other);
    if (!master || master == this)
        return;
    m_port = master->m_port;
    m_portOption = master->m_portOption;
    m_baudRate = master->m_baudRate;
    m_parity = master->m_parity;
    m_wordSize = master->m_wordSize;
    m_stopBits = master->m_stopBits;
    m_protocol = master->m_protocol;
    zemModbusMasterBase::CopyFrom(*master);
}

void zemModbusMasterBlock::Print(zemReport& report, int flag)
{
    using namespace zemSerialSettingNames;
    wxString protocol;
    if (m_protocol == 1)
        protocol = zemTranslate("ASCII");
    else if (m_protocol == 2)
        protocol = zemTranslate("RTU");
    const wxString rows[][2] = {
        {zemTranslate("Protocol:"), protocol},
        {zemTranslate("Baud Rate:"), GetBaudRateName(m_baudRate)},
        {zemTranslate("Parity:"), GetParityName(m_parity)},
        {zemTranslate("Stop bits:"), GetStopBitsName(m_stopBits)},
        {zemTranslate("Word Size:"), GetWordSizeName(m_wordSize)},
    };

    report.BeginTable(*wxWHITE, 0);
    AddBoldRow(report, wxString::Format(zemTranslate("Modbus Master: Port %d: %s"), int(m_port) + 1, GetTitle()));
    if (m_port == 0)
        AddBoldRow(report, m_portOption ? zemTranslate("Meter RS485 control: Enabled")
                                        : zemTranslate("Meter RS485 control: Disabled"));
    for (const auto& row : rows)
    {
        report.BeginRow(*wxWHITE);
        AddCell(report, row[0]);
        AddCell(report, row[1]);
        report.EndRow();
    }
    PrintSettings(report, flag);
    report.EndTable();
}

wxString zemModbusMasterBlock::GetTitle()
{
    return wxString::Format(zemTranslate("Modbus Master: %s"), zemModbusMasterBase::GetTypeName());
}
