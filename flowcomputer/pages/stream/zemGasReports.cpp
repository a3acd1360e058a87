#include "pages/stream/zemGasReports.h"

#include <wx/colour.h>

#include "common/zemCommon.h"
#include "ids/zemGasComponents.h"
#include "report/zemReport.h"

namespace
{
constexpr int32_t kBoldUnderlined = 5;

void Cell(zemReport& report, const wxString& text, int32_t span = 1)
{
    report.BeginCell(*wxWHITE, span);
    report.AddText(text);
    report.EndCell();
}

void SectionRow(zemReport& report, const char* title, int32_t span)
{
    report.BeginRow(*wxWHITE);
    report.BeginCell(*wxWHITE, span);
    report.BeginStyle(kBoldUnderlined);
    report.AddText(zemTranslate(title));
    report.EndStyle(kBoldUnderlined);
    report.EndCell();
    report.EndRow();
}

void GasDataRows(zemReport& report, int stream, zemGasFamily family, const zemKeyText& value)
{
    const int first = zemGasFamilyStart(family);
    for (int c = first; c < first + zemGasFamilySize(family); ++c)
    {
        const zemGasComponent& component = zemGasComponents[c];
        report.BeginRow(*wxWHITE);
        Cell(report, zemTranslate(component.label));
        for (int column = 0; column < zemGDC_COUNT; ++column)
            Cell(report, value(zemStreamIdKey(zemGasDataIdNumber(component, zemGasDataColumn(column)), stream)));
        report.EndRow();
    }
}
} // namespace

void zemWriteGasDataReport(zemReport& report, int stream, const zemKeyText& label, const zemKeyText& value)
{
    report.PushFont(wxString(), 2);

    report.BeginTable(*wxWHITE, 0);
    SectionRow(report, "Selection", 2);
    // Composition selections 1-3, the average and the error option; the
    // normalisation setting is not printed.
    for (uint16_t number = 466; number <= 470; ++number)
    {
        const uint32_t key = zemStreamIdKey(number, stream);
        report.BeginRow(*wxWHITE);
        Cell(report, label(key));
        Cell(report, value(key));
        report.EndRow();
    }
    report.EndTable();

    report.BeginTable(*wxWHITE, 0);
    SectionRow(report, "Standard", 6);
    report.BeginRow(*wxWHITE);
    Cell(report, wxString());
    for (const char* title : {"Keypad", "Max", "Min", "High", "Low"})
        Cell(report, zemTranslate(title));
    report.EndRow();
    GasDataRows(report, stream, zemGF_Standard, value);
    SectionRow(report, "Extended", 6);
    GasDataRows(report, stream, zemGF_Extended, value);
    report.EndTable();

    report.AddText(" ");
    report.AddLineBreak();
    report.PopFont();
}
