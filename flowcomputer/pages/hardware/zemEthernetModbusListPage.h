#pragma once

#include "pages/hardware/zemEthernetModbusPanels.h"
#include "pages/hardware/zemModbusListPage.h"

// The "Addresses" tab of a Modbus TCP slave setup: the serial slave's
// register-map page over the inner MBSL item the panel hands it before each
// load, save and check. The map of a disabled setup is not checked.
class zemEthernetModbusListPage : public zemModbusListPage, public zemEthernetModbusPanelPage
{
public:
    zemEthernetModbusListPage(wxWindow* parent, zemFlowComputer* unit);

    // The maker installed through zemSetEthernetSlaveListMaker.
    static wxWindow* Make(wxWindow* notebook, zemFlowComputer* unit, int port, int setupIndex);

    void SetBlocks(zemEthernetBlock* port, zemEthernetBlock::zemEthernetInternalBlock* inner) override;
    void LoadSettings() override;
    void SaveSettings() override;
    bool Validate() override;

private:
    zemEthernetBlock::zemMbslBlock* m_slave = nullptr; // not owned, the one last handed in
};
