/*
 * Lets the user pick one of the setup's ID reports, or with the hidden service right one of two
 * data areas, and opens the matching list window. The window hooks are checked first, then the
 * setup is read, and only then are its reports offered.
 */
#include "unit/zemDataReports.h"

#include "common/plugin/zemMainCallback.h"
#include "common/plugin/zemUserRights.h"
#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "report/zemTabPage.h"
#include "unit/zemFlowComputerWindows.h"
#include "unit/zemRecordUnit.h"

namespace
{
// One row of the choice: an area kind, or an id report when kind is 0.
struct Choice
{
    int kind;
    // Points into the local report vector, which must stay alive and unchanged while the choices
    // are used.
    const zemDataReportDefinition* report;
};
} // namespace

zemTabPageWnd* zemReadDataReports(zemRecordUnit& unit, zemDataReportSource& setup, zemFlowComputer* windowUnit,
                                  wxWindow* parent)
{
    const zemFlowComputerWindows& windows = zemGetFlowComputerWindows();
    if (!windows.idListOverArea || !windows.idListOverReport)
    {
        zemMessageBox(zemTranslate("This function is not available in this version."));
        return nullptr;
    }
    if (!unit.ReadSetup())
        return nullptr;
    const std::vector<zemDataReportDefinition> reports = setup.GetDataReports();
    zemMainCallback* host = zemGetMainCallback();
    const bool service = host && (host->GetUserRights() & ZEM_RIGHT_HIDDEN_SERVICE) != 0;
    // Service users still get the two area rows when the setup has no reports; without a host the
    // right counts as missing.
    if (reports.empty() && !service)
    {
        zemMessageBox(zemTranslate("No ID Reports setup!"));
        return nullptr;
    }

    // Both lists grow in step, because the index picked from the texts selects the choice: for a
    // service user, index 2 is the first report.
    std::vector<Choice> choices;
    wxArrayString texts;
    if (service)
    {
        choices.push_back({ZEM_DATA_REPORT_ACTIVE, nullptr});
        texts.Add(zemTranslate("All Active data"));
        choices.push_back({ZEM_DATA_REPORT_BATTERY, nullptr});
        texts.Add(zemTranslate("All Battery data"));
    }
    // Taken by reference, since a loop copy would leave the stored pointer dangling.
    for (const zemDataReportDefinition& report : reports)
    {
        choices.push_back({0, &report});
        texts.Add(zemTranslate(report.name));
    }
    const int index =
        zemAskChoice(zemTranslate("Please select a setup:"), zemTranslate("Select a setup"), texts, 0, parent);
    if (index < 0 || size_t(index) >= choices.size())
        return nullptr;

    const Choice& chosen = choices[size_t(index)];
    zemTabPageWnd* window = chosen.report
                                ? windows.idListOverReport(windowUnit, parent, chosen.report->name, chosen.report->ids)
                                : windows.idListOverArea(windowUnit, parent, chosen.kind);
    return zemLoadPageOrDestroy(window);
}
