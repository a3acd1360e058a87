/*
 * Connects the class names of the stream pages with the functions that create them. The stream
 * folder later finds each page's factory by the class name in its table entry, so this has to run
 * before a folder builds its list. The names are plain strings that the compiler does not compare
 * with the classes: renaming a class means changing its string here and in that table.
 */
#include "pages/stream/zemStreamPageFactories.h"

#include "pages/logging/zemPresetCounterPage.h"
#include "pages/stream/zemDensityPages.h"
#include "pages/stream/zemGPA2145Page.h"
#include "pages/stream/zemGasDataPage.h"
#include "pages/stream/zemGasSourcePages.h"
#include "pages/stream/zemStreamMeterPages.h"
#include "pages/stream/zemStreamPageList.h"
#include "pages/stream/zemStreamSimplePages.h"
#include "pages/stream/zemZTablePages.h"
#include "ui/page/zemPageList.h"

void zemRegisterStreamPageFactories()
{
    // The folder is registered like the pages it lists.
    zemRegisterPageFactory("zemStreamPageList", &zemStreamPageList::Create);
    zemRegisterPageFactory("zemUnitsPage", &zemUnitsPage::Create);
    zemRegisterPageFactory("zemConstantsPage", &zemConstantsPage::Create);
    zemRegisterPageFactory("zemModeSwitchPage", &zemModeSwitchPage::Create);

    // Preset counters of the stream.
    zemRegisterPageFactory("zemPresetCountersStream", &zemPresetCountersStream::Create);

    // Meter, flow, pressure, temperature and auxiliary calculations.
    zemRegisterPageFactory("zemUltrasonicPage", &zemUltrasonicPage::Create);
    zemRegisterPageFactory("zemFlowRateSettings", &zemFlowRateSettings::Create);
    // Both share one layout but need their own factories, as each class passes its own first id.
    zemRegisterPageFactory("zemPressurePage", &zemPressurePage::Create);
    zemRegisterPageFactory("zemTemperaturePage", &zemTemperaturePage::Create);
    zemRegisterPageFactory("zemGeneralCalculations", &zemGeneralCalculations::Create);

    // Line density with its two tables, base density.
    zemRegisterPageFactory("zemDensityPage", &zemDensityPage::Create);
    // The two tables differ in their ids and cell limits, so each has its own entry.
    zemRegisterPageFactory("zemZTablePage", &zemZTablePage::Create);
    zemRegisterPageFactory("zemLineDensityTablePage", &zemLineDensityTablePage::Create);
    zemRegisterPageFactory("zemBaseDensityPage", &zemBaseDensityPage::Create);

    // Gas properties.
    zemRegisterPageFactory("zemRelativeDensityPage", &zemRelativeDensityPage::Create);
    zemRegisterPageFactory("zemHeatingValuePage", &zemHeatingValuePage::Create);
    zemRegisterPageFactory("zemGasDataPage", &zemGasDataPage::Create);
    zemRegisterPageFactory("zemGPA2145Page", &zemGPA2145Page::Create);
}
