/*
 * Lays out the gas composition settings of a stream: a tab of selection lists, then a table of
 * keypad values and limits for each of two component families. Every field is bound to an id by a
 * key made of id number and stream, so the page keeps no values itself, and Print fetches its
 * texts by the same keys.
 */
#include "pages/stream/zemGasDataPage.h"

#include "common/plugin/zemPageClassInfo.h"
#include "common/zemCommon.h"
#include "ids/zemGasComponents.h"
#include "pages/stream/zemGasReports.h"

namespace
{
int StreamOf(zemPage* page)
{
    return page->GetClassInfo() ? page->GetClassInfo()->GetValue() : 0;
}
} // namespace

void zemGasDataPage::BuildPage()
{
    const int s = StreamOf(this);
    AddTabs(0, 1, 1, 1, FLAG_PLACE);

    CreateTabPage(zemTranslate("Selection"));
    // Composition selections 1-3, average, error option, normalisation.
    for (uint16_t row = 0; row < 6; ++row)
        AddComboBoxByKey(0, row, zemStreamIdKey(uint16_t(466 + row), s), wxString(), FLAG_LABEL | FLAG_PLACE, 2,
                         nullptr, wxID_ANY);
    AddSpacer(3, 0, 350, 15, 1, 1);
    EndTabPage();

    CreateTabPage(zemTranslate("Normal"));
    BuildStandardTable();
    EndTabPage();

    CreateTabPage(zemTranslate("Extended"));
    BuildExtendedTable();
    EndTabPage();
    EndTabs();
}

void zemGasDataPage::BuildStandardTable()
{
    BuildComponentTable(zemGasFamilyStart(zemGF_Standard), zemGasFamilySize(zemGF_Standard));
}

void zemGasDataPage::BuildExtendedTable()
{
    BuildComponentTable(zemGasFamilyStart(zemGF_Extended), zemGasFamilySize(zemGF_Extended));
}

void zemGasDataPage::BuildComponentTable(int first, int count)
{
    const int s = StreamOf(this);
    int column = 1;
    for (const char* title : {"Keypad", "Max", "Min", "High", "Low"})
        AddTitle(column++, 0, zemTranslate(title), 1, FLAG_PLACE);
    for (int k = 1; k <= count; ++k)
    {
        // Row 0 holds the titles, so k starts at 1 and the component index is one less: row 1
        // shows component first.
        const zemGasComponent& component = zemGasComponents[first + k - 1];
        // The label is the page's own, so a refresh keeps it.
        AddNumEditByKey(0, k, zemStreamIdKey(zemGasDataIdNumber(component, zemGDC_Keypad), s),
                        zemTranslate(component.label), wxString(), FLAG_OWN_LABEL | FLAG_LABEL | FLAG_PLACE, NO_LIMIT,
                        NO_LIMIT, "%.14g");
        // The keypad field is added apart because it alone carries the label; the limits follow at
        // column c + 1, under their titles.
        for (int c = zemGDC_Max; c < zemGDC_COUNT; ++c)
            AddNumEditByKey(c + 1, k, zemStreamIdKey(zemGasDataIdNumber(component, zemGasDataColumn(c)), s), wxString(),
                            wxString(), FLAG_PLACE, NO_LIMIT, NO_LIMIT, "%.14g");
    }
}

void zemGasDataPage::Print(zemReport* report, wxProgressDialog*)
{
    if (!report)
        return;
    zemWriteGasDataReport(
        *report, StreamOf(this), [this](uint32_t key) { return GetLabelTextByKey(key); },
        [this](uint32_t key) { return GetValueTextByKey(key); });
}
