#include "pages/zemGeneralPageFactories.h"

#include "pages/zemDateTimePage.h"
#include "pages/zemFATCheckPage.h"
#include "pages/zemIdFormatPage.h"
#include "pages/zemIdReportPage.h"
#include "pages/zemLanguagePage.h"
#include "pages/zemMinMaxIDsPage.h"
#include "pages/zemSimpleGeneralPages.h"
#include "pages/zemUnitIdentificationPage.h"
#include "pages/zemWatchDogPage.h"
#include "pages/zemWindowsSecurityPage.h"
#include "ui/zemPageList.h"

void zemRegisterGeneralPageFactories()
{
    zemRegisterPageFactory("zemUnitIdentificationPage", &zemUnitIdentificationPage::Create);
    zemRegisterPageFactory("zemGeneralSettingsPage", &zemGeneralSettingsPage::Create);
    zemRegisterPageFactory("zemVariableMeterStatsPage", &zemVariableMeterStatsPage::Create);
    zemRegisterPageFactory("zemMaintenancePage", &zemMaintenancePage::Create);
    zemRegisterPageFactory("zemCustomStringsPage", &zemCustomStringsPage::Create);
    zemRegisterPageFactory("zemWatchDogPage", &zemWatchDogPage::Create);
    zemRegisterPageFactory("zemWindowsSecurityPage", &zemWindowsSecurityPage::Create);
    zemRegisterPageFactory("zemDateTimePage", &zemDateTimePage::Create);
    zemRegisterPageFactory("zemMinMaxIDsPage", &zemMinMaxIDsPage::Create);
    zemRegisterPageFactory("zemIdFormatPage", &zemIdFormatPage::Create);
    zemRegisterPageFactory("zemIdReportPage", &zemIdReportPage::Create);
    zemRegisterPageFactory("zemFATCheckPage", &zemFATCheckPage::Create);
    zemRegisterPageFactory("zemLanguagePage", &zemLanguagePage::Create);
}
