#include "pages/hardware/zemHardwarePageFactories.h"

#include "pages/hardware/zemAnalogOutputPage.h"
#include "pages/hardware/zemDigitalOutputPage.h"
#include "pages/hardware/zemHartLoopPage.h"
#include "pages/hardware/zemIOPage.h"
#include "pages/hardware/zemModbusSlavePage.h"
#include "pages/hardware/zemSerialPortSetupPage.h"
#include "ui/zemPageList.h"

void zemRegisterHardwarePageFactories()
{
    zemRegisterPageFactory("zemIOPage", &zemIOPage::Create);
    zemRegisterPageFactory("zemAnalogOutputPage", &zemAnalogOutputPage::Create);
    zemRegisterPageFactory("zemDigitalOutputPage", &zemDigitalOutputPage::Create);
    zemRegisterPageFactory("zemHartLoopPage", &zemHartLoopPage::Create);
    zemRegisterPageFactory("zemSerialPortSetupPage", &zemSerialPortSetupPage::Create);

    // What a serial port set to "Modbus Slave" shows.
    zemModbusSlavePage::Register();
}
