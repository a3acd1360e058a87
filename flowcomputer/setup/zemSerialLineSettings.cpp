#include "setup/zemSerialLineSettings.h"

#include "common/zemCommon.h"
#include "common/zemFileIn.h"
#include "report/zemReport.h"
#include "setup/zemDataBlock.h"
#include "setup/zemSerialSettingNames.h"
#include "setup/zemSetupBlockHelpers.h"

const char* const zemSerialLineSettings::LINE_KEYS[LINE_KEY_COUNT] = {"BAUD", "PARITY", "WORDSIZE", "STOPBITS",
                                                                      "PROTOCOL"};

bool zemSerialLineSettings::IsEqualLine(const zemSerialLineSettings& other) const
{
    return other.m_baudRate == m_baudRate && other.m_parity == m_parity && other.m_wordSize == m_wordSize &&
           other.m_stopBits == m_stopBits && other.m_protocol == m_protocol;
}

void zemSerialLineSettings::ReadLineImage(zemDataBlock& image)
{
    image.ReadU32(m_baudRate);
    image.ReadU8(m_wordSize);
    image.ReadU8(m_parity);
    image.ReadU8(m_stopBits);
    image.ReadU8(m_protocol);
}

void zemSerialLineSettings::WriteLineImage(zemDataBlock& image) const
{
    image.WriteU32(m_baudRate);
    image.WriteU8(m_wordSize);
    image.WriteU8(m_parity);
    image.WriteU8(m_stopBits);
    image.WriteU8(m_protocol);
}

void zemSerialLineSettings::WriteLineFile(zemFileOut& file) const
{
    zemWriteLineUInt32(file, LINE_KEYS[0], m_baudRate);
    zemWriteLineUInt8(file, LINE_KEYS[1], m_parity);
    zemWriteLineUInt8(file, LINE_KEYS[2], m_wordSize);
    zemWriteLineUInt8(file, LINE_KEYS[3], m_stopBits);
    zemWriteLineUInt8(file, LINE_KEYS[4], m_protocol);
}

void zemSerialLineSettings::ReadLineFileValue(int key, zemFileIn& file)
{
    switch (key)
    {
    case 0:
        file.ReadUInt32(m_baudRate);
        break;
    case 1:
        file.ReadUInt8(m_parity);
        break;
    case 2:
        file.ReadUInt8(m_wordSize);
        break;
    case 3:
        file.ReadUInt8(m_stopBits);
        break;
    case 4:
        file.ReadUInt8(m_protocol);
        break;
    default:
        break;
    }
}

void zemSerialLineSettings::PrintHeadingRow(zemReport& report, const wxString& heading)
{
    report.BeginRow(*wxWHITE);
    report.BeginCell(*wxWHITE, 3);
    report.BeginStyle(1);
    report.AddText(heading);
    report.EndStyle(1);
    report.EndCell();
    report.EndRow();
}

void zemSerialLineSettings::PrintValueRow(zemReport& report, const wxString& label, const wxString& value)
{
    report.BeginRow(*wxWHITE);
    for (const wxString& text : {label, value})
    {
        report.BeginCell(*wxWHITE, 1);
        report.AddText(text);
        report.EndCell();
    }
    report.EndRow();
}

void zemSerialLineSettings::PrintLineRows(zemReport& report) const
{
    using namespace zemSerialSettingNames;
    wxString protocol;
    if (m_protocol == 1)
        protocol = zemTranslate("ASCII");
    else if (m_protocol == 2)
        protocol = zemTranslate("RTU");
    PrintValueRow(report, zemTranslate("Protocol:"), protocol);
    PrintValueRow(report, zemTranslate("Baud Rate:"), GetBaudRateName(m_baudRate));
    PrintValueRow(report, zemTranslate("Parity:"), GetParityName(m_parity));
    PrintValueRow(report, zemTranslate("Stop bits:"), GetStopBitsName(m_stopBits));
    PrintValueRow(report, zemTranslate("Word Size:"), GetWordSizeName(m_wordSize));
}
