/*
 * Turns a fixed table of titles, class names and page numbers into the folder's page records, in
 * table order. Each factory is looked up by class name when the list is built, so the factories
 * have to be registered before BuildPageList runs.
 */
#include "pages/logging/zemLoggingTab.h"

#include "common/zemCommon.h"

namespace
{
struct Entry
{
    const char* title;
    const char* className;
    int pageNumber;
};
// Audit and power log share one security entry.
const Entry kPages[] = {
    {"Data Logs", "zemLoggingPage", 16},          {"Audit Log", "zemAuditLogPage", 7},
    {"Power Log", "zemPowerLogPage", 7},          {"R/W Buffers", "zemBuffersPage", 3},
    {"Alarm Details", "zemAlarmDetailsPage", 17}, {"Alarm List", "zemAlarmListPage", 18},
};
} // namespace

std::vector<zemPageClassInfo*> zemLoggingTab::BuildPageList()
{
    std::vector<zemPageClassInfo*> records;
    for (const Entry& entry : kPages)
        records.push_back(CPageClassInfo::Create(entry.pageNumber, zemFindPageFactory(entry.className), entry.className,
                                                 zemTranslate(entry.title), wxBitmap(), wxString(), 0, false));
    return records;
}
