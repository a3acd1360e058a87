#include "pages/zemHardwarePageFactories.h"

#include "pages/zemAnalogOutputPage.h"
#include "pages/zemDigitalOutputPage.h"
#include "pages/zemHartLoopPage.h"
#include "pages/zemIOPage.h"
#include "pages/zemSerialPortSetupPage.h"
#include "ui/zemPageList.h"

void zemRegisterHardwarePageFactories()
{
    zemRegisterPageFactory("zemIOPage", &zemIOPage::Create);
    zemRegisterPageFactory("zemAnalogOutputPage", &zemAnalogOutputPage::Create);
    zemRegisterPageFactory("zemDigitalOutputPage", &zemDigitalOutputPage::Create);
    zemRegisterPageFactory("zemHartLoopPage", &zemHartLoopPage::Create);
    zemRegisterPageFactory("zemSerialPortSetupPage", &zemSerialPortSetupPage::Create);
}
