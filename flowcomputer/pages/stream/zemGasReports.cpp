/*
 * Writes two printed reports for one stream, the gas data and the GPA 2145 constants. The code
 * turns id numbers into keys for the stream and asks the caller's functions for the texts, so it
 * looks up no id itself. Both writers push a font, share one component table layout and finish
 * through the same closing step, which pops that font again.
 */
#include "pages/stream/zemGasReports.h"

#include <initializer_list>
#include <vector>

#include <wx/colour.h>

#include "common/zemCommon.h"
#include "ids/zemGasComponents.h"
#include "report/zemReport.h"

namespace
{
// BeginStyle and EndStyle get this same value, so the style closed is the one opened.
constexpr int32_t kBoldUnderlined = 5;

void Cell(zemReport& report, const wxString& text, int32_t span = 1)
{
    report.BeginCell(*wxWHITE, span);
    report.AddText(text);
    report.EndCell();
}

// The title is translated here, so callers pass the untranslated text.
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

// One table of every component: "Standard", the column titles, the standard
// rows, "Extended" and the extended rows (the titles serve both). A row is
// the component's label and the value texts of its keys.
void ComponentTable(zemReport& report, std::initializer_list<const char*> titles,
                    const std::function<std::vector<uint32_t>(const zemGasComponent&)>& keysOf, const zemKeyText& value)
{
    // A family is a run of neighbouring entries in zemGasComponents, from its start for its size.
    // Nothing checks the number of keys against the titles: keysOf must return them in title
    // order.
    auto rows = [&](zemGasFamily family) {
        const int first = zemGasFamilyStart(family);
        for (int c = first; c < first + zemGasFamilySize(family); ++c)
        {
            report.BeginRow(*wxWHITE);
            Cell(report, zemTranslate(zemGasComponents[c].label));
            for (uint32_t key : keysOf(zemGasComponents[c]))
                Cell(report, value(key));
            report.EndRow();
        }
    };
    report.BeginTable(*wxWHITE, 0);
    SectionRow(report, "Standard", 6);
    report.BeginRow(*wxWHITE);
    // The empty cell heads the label column, so that the first title stands over the first value.
    Cell(report, wxString());
    for (const char* title : titles)
        Cell(report, zemTranslate(title));
    report.EndRow();
    rows(zemGF_Standard);
    SectionRow(report, "Extended", 6);
    rows(zemGF_Extended);
    report.EndTable();
}

// Pops the font that each writer pushes at its start, so it must run once per push and after the
// last table.
void EndContent(zemReport& report)
{
    report.AddText(" ");
    report.AddLineBreak();
    report.PopFont();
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

    ComponentTable(
        report, {"Keypad", "Max", "Min", "High", "Low"},
        [stream](const zemGasComponent& component) {
            std::vector<uint32_t> keys;
            // The enum order gives the column order, so it has to match the titles Keypad, Max,
            // Min, High, Low.
            for (int column = 0; column < zemGDC_COUNT; ++column)
                keys.push_back(zemStreamIdKey(zemGasDataIdNumber(component, zemGasDataColumn(column)), stream));
            return keys;
        },
        value);
    EndContent(report);
}

void zemWriteGpa2145Report(zemReport& report, int stream, const zemKeyText& value)
{
    report.PushFont(wxString(), 2);
    ComponentTable(
        report, {"Mr", "Gid", "Hmid", "Hvid", "hmid", "hvid", "bi"},
        [stream](const zemGasComponent& component) {
            std::vector<uint32_t> keys;
            // The order of zemGpaPageColumns must match the titles above; a group moved there
            // without its title would print under the wrong heading.
            for (zemGpaGroup group : zemGpaPageColumns)
                keys.push_back(zemStreamIdKey(zemGpaIdNumber(group, component.index), stream));
            return keys;
        },
        value);
    EndContent(report);
}
