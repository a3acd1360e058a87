#pragma once

#include "pages/hardware/zemEthernetModbusPanels.h"
#include "pages/hardware/zemModbusListPage.h"

// The "Addresses" tab of a Modbus TCP slave setup: the serial slave's
// register-map page over the port's inner MBSL item, looked up at every use
// (the buttons' too): a read of the setup replaces the port's block. The map
// of a disabled setup is not checked.
class zemEthernetModbusListPage : public zemModbusListPage, public zemEthernetModbusPanelPage
{
public:
    zemEthernetModbusListPage(wxWindow* parent, zemFlowComputer* unit, int port = 0, int setupIndex = 0);

    // The maker installed through zemSetEthernetSlaveListMaker.
    static wxWindow* Make(wxWindow* notebook, zemFlowComputer* unit, int port, int setupIndex);

    void SetBlocks(zemEthernetBlock* port, zemEthernetBlock::zemEthernetInternalBlock* inner) override;
    void LoadSettings() override;
    void SaveSettings() override;
    bool Validate() override;

protected:
    zemModbusSlaveBase* Map() override;

private:
    // The setup's item; null when the port or the item is missing.
    zemEthernetBlock::zemMbslBlock* Slave();

    zemFlowComputer* m_unit;
    int m_port;
    int m_setupIndex;
};
