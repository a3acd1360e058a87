/*
 * Ties the class names of the general pages to their Create functions, so that a page can be made
 * from its name; only the functions' addresses are handed over, and the registration has to run
 * before these names are needed.
 */
#include "pages/zemGeneralPageFactories.h"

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
}
