/*
 * Ties each logging page's class name to the static Create function that makes it. Folders look a
 * factory up by this string, so a name here must match the one in the folder's table letter for
 * letter.
 */
#include "pages/logging/zemLoggingPageFactories.h"

#include "pages/logging/zemBuffersPage.h"
#include "pages/logging/zemFixedLogPages.h"
#include "pages/logging/zemLoggingPage.h"
#include "pages/logging/zemLoggingTab.h"
#include "ui/page/zemPageList.h"

void zemRegisterLoggingPageFactories()
{
    zemRegisterPageFactory("zemLoggingTab", &zemLoggingTab::Create);
    zemRegisterPageFactory("zemLoggingPage", &zemLoggingPage::Create);
    zemRegisterPageFactory("zemAuditLogPage", &zemAuditLogPage::Create);
    zemRegisterPageFactory("zemPowerLogPage", &zemPowerLogPage::Create);
    zemRegisterPageFactory("zemAlarmListPage", &zemAlarmListPage::Create);
    zemRegisterPageFactory("zemAlarmDetailsPage", &zemAlarmDetailsPage::Create);
    zemRegisterPageFactory("zemBuffersPage", &zemBuffersPage::Create);
}
