/*
 * Pairs the name of each General page class with the address of its static Create function and
 * hands the pair to zemRegisterPageFactory. Passing the address builds no page, so this can run
 * before a unit or window exists.
 */
#include "pages/general/zemGeneralPageFactories.h"

#include "pages/general/zemCustomIdPage.h"
#include "pages/general/zemCustomStatsPage.h"
#include "pages/general/zemDateTimePage.h"
#include "pages/general/zemFATCheckPage.h"
#include "pages/general/zemIdFormatPage.h"
#include "pages/general/zemIdReportPage.h"
#include "pages/general/zemLanguagePage.h"
#include "pages/general/zemMinMaxIDsPage.h"
#include "pages/general/zemSimpleGeneralPages.h"
#include "pages/general/zemUnitIdentificationPage.h"
#include "pages/general/zemWatchDogPage.h"
#include "pages/general/zemWindowsSecurityPage.h"
#include "pages/zemCodePage.h"
#include "ui/page/zemPageList.h"

// A page that is to be created by name needs its header included above and a line of its own here.
void zemRegisterGeneralPageFactories()
{
    // The string is the lookup key, and the compiler does not tie it to the class beside it. When
    // a class is renamed its string must follow by hand, because a stale key still builds.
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
    zemRegisterPageFactory("zemCalcEditPage", &zemCalcEditPage::Create);
    zemRegisterPageFactory("zemFATCheckPage", &zemFATCheckPage::Create);
    zemRegisterPageFactory("zemLanguagePage", &zemLanguagePage::Create);
    zemRegisterPageFactory("zemCustomIdPage", &zemCustomIdPage::Create);
    zemRegisterPageFactory("zemCustomStatsPage", &zemCustomStatsPage::Create);
}
