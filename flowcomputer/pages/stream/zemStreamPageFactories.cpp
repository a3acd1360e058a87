#include "pages/stream/zemStreamPageFactories.h"

#include "pages/stream/zemGPA2145Page.h"
#include "pages/stream/zemGasDataPage.h"
#include "pages/stream/zemGasSourcePages.h"
#include "pages/stream/zemStreamPageList.h"
#include "pages/stream/zemStreamSimplePages.h"
#include "ui/zemPageList.h"

void zemRegisterStreamPageFactories()
{
    zemRegisterPageFactory("zemStreamPageList", &zemStreamPageList::Create);
    zemRegisterPageFactory("zemUnitsPage", &zemUnitsPage::Create);
    zemRegisterPageFactory("zemConstantsPage", &zemConstantsPage::Create);
    zemRegisterPageFactory("zemModeSwitchPage", &zemModeSwitchPage::Create);

    // Gas properties.
    zemRegisterPageFactory("zemRelativeDensityPage", &zemRelativeDensityPage::Create);
    zemRegisterPageFactory("zemHeatingValuePage", &zemHeatingValuePage::Create);
    zemRegisterPageFactory("zemGasDataPage", &zemGasDataPage::Create);
    zemRegisterPageFactory("zemGPA2145Page", &zemGPA2145Page::Create);
}
