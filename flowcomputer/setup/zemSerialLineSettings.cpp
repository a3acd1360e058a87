/*
 * Prints a serial line's settings as rows of a report table. PrintLineRows turns the stored codes
 * into texts, mostly through zemSerialSettingNames, and hands each to PrintValueRow;
 * PrintHeadingRow makes the row that a block puts above them.
 */
#include "setup/zemSerialLineSettings.h"

#include "common/zemCommon.h"
#include "report/zemReport.h"
#include "setup/zemSerialSettingNames.h"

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
    // The label comes first, then the value, each in a cell that is closed before the next begins.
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
    // Stays empty for a code other than 1 or 2, so that row shows its label alone.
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
