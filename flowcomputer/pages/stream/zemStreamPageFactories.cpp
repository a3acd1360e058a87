#include "pages/stream/zemStreamPageFactories.h"

#include "pages/logging/zemPresetCounterPage.h"
#include "pages/stream/zemStreamMeterPages.h"
#include "pages/stream/zemStreamPageList.h"
#include "pages/stream/zemStreamSimplePages.h"
#include "ui/zemPageList.h"

void zemRegisterStreamPageFactories()
{
    zemRegisterPageFactory("zemStreamPageList", &zemStreamPageList::Create);
    zemRegisterPageFactory("zemUnitsPage", &zemUnitsPage::Create);
    zemRegisterPageFactory("zemConstantsPage", &zemConstantsPage::Create);
    zemRegisterPageFactory("zemModeSwitchPage", &zemModeSwitchPage::Create);

    // Preset counters of the stream.
    zemRegisterPageFactory("zemPresetCountersStream", &zemPresetCountersStream::Create);

    // Meter, flow, pressure, temperature and auxiliary calculations.
    zemRegisterPageFactory("zemUltrasonicPage", &zemUltrasonicPage::Create);
    zemRegisterPageFactory("zemFlowRateSettings", &zemFlowRateSettings::Create);
    zemRegisterPageFactory("zemPressurePage", &zemPressurePage::Create);
    zemRegisterPageFactory("zemTemperaturePage", &zemTemperaturePage::Create);
    zemRegisterPageFactory("zemGeneralCalculations", &zemGeneralCalculations::Create);
}
