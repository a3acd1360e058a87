#include "pages/hardware/zemHardwarePageFactories.h"

#include "pages/hardware/zemAnalogOutputPage.h"
#include "pages/hardware/zemDigitalOutputPage.h"
#include "pages/hardware/zemEthernetModbusListPage.h"
#include "pages/hardware/zemEthernetSetup.h"
#include "pages/hardware/zemHartLoopPage.h"
#include "pages/hardware/zemIOPage.h"
#include "pages/hardware/zemModbusMasterWindows.h"
#include "pages/hardware/zemModbusSlavePage.h"
#include "pages/hardware/zemSerialPortSetupPage.h"
#include "pages/hardware/zemSilverlightPage.h"
#include "ui/page/zemPageList.h"

void zemRegisterHardwarePageFactories()
{
    zemRegisterPageFactory("zemIOPage", &zemIOPage::Create);
    zemRegisterPageFactory("zemAnalogOutputPage", &zemAnalogOutputPage::Create);
    zemRegisterPageFactory("zemDigitalOutputPage", &zemDigitalOutputPage::Create);
    zemRegisterPageFactory("zemHartLoopPage", &zemHartLoopPage::Create);
    zemRegisterPageFactory("zemSerialPortSetupPage", &zemSerialPortSetupPage::Create);

    // Modbus master: the serial master page and the master types' windows.
    zemInstallModbusMasterWindows();

    // Ethernet ports: one class, the record's value is the port.
    zemRegisterPageFactory("zemEthernetSetup", &zemEthernetSetup::Create);
    // Their Modbus TCP slaves edit the register map as a serial slave does.
    zemSetEthernetSlaveListMaker(&zemEthernetModbusListPage::Make);

    // The unit's web server.
    zemRegisterPageFactory("zemSilverlightPage", &zemSilverlightPage::Create);

    // What a serial port set to "Modbus Slave" shows.
    zemModbusSlavePage::Register();
}
