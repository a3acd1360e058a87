#pragma once

#include <vector>

#include "pages/hardware/zemEthernetCfgPage.h"
#include "setup/zemEthernetBlock.h"
#include "ui/controls/zemCodedChoice.h"

class wxCheckBox;
class wxNotebook;
class wxTextCtrl;
class zemIPAddressCtrl;

// A tab of a Modbus TCP slave or master panel: it edits the inner MBSL or
// MBMA item of the port; both blocks are set again before every load, save
// and check. A null inner item leaves nothing to edit.
class zemEthernetModbusPanelPage : public zemValidatedPage
{
public:
    virtual void SetBlocks(zemEthernetBlock* port, zemEthernetBlock::zemEthernetInternalBlock* inner) = 0;
};

// Makes the second tab of a panel (a window that also is a
// zemEthernetModbusPanelPage) as a child of `notebook`.
using zemEthernetTabMaker = wxWindow* (*)(wxWindow* notebook, zemFlowComputer* unit, int port, int setupIndex);
// The register-list tab ("Addresses") of the slaves comes from the register
// map editor, which installs its maker; the master-type tab ("Master") is
// the serial master's. Each setter answers the maker installed before.
// Without a maker the panel shows its "Settings" tab alone.
zemEthernetTabMaker zemSetEthernetSlaveListMaker(zemEthernetTabMaker maker);
zemEthernetTabMaker zemSetEthernetMasterTypeMaker(zemEthernetTabMaker maker);

// A notebook of tab pages over the n-th inner item of one kind. Tabs are
// built by the first load; every load looks the blocks up again. A
// successful Validate saves each tab before the next one is checked.
class zemEthernetModbusPanelBase : public zemEthernetPanel
{
public:
    void LoadSettings() override;
    void SaveSettings() override;
    bool Validate() override;

    wxNotebook* GetNotebook() const { return m_notebook; }
    const std::vector<zemEthernetModbusPanelPage*>& GetTabPages() const { return m_pages; }

protected:
    zemEthernetModbusPanelBase(wxWindow* parent, const char* innerType, const char* secondTitle);
    virtual wxWindow* MakeSettingsTab(wxWindow* notebook) = 0;
    virtual zemEthernetTabMaker SecondTabMaker() const = 0;

private:
    void BuildTabs();
    void SetBlocks();

    const char* m_innerType;
    const char* m_secondTitle;
    bool m_built = false;
    wxNotebook* m_notebook = nullptr;
    std::vector<zemEthernetModbusPanelPage*> m_pages; // windows owned by the notebook
};

// One of the four Modbus TCP slave setups of the port.
class zemEthernetModbusPanel : public zemEthernetModbusPanelBase
{
public:
    static wxWindow* Create(wxWindow* parent) { return new zemEthernetModbusPanel(parent); }
    explicit zemEthernetModbusPanel(wxWindow* parent) : zemEthernetModbusPanelBase(parent, "MBSL", "Addresses") {}

protected:
    wxWindow* MakeSettingsTab(wxWindow* notebook) override;
    zemEthernetTabMaker SecondTabMaker() const override;
};

// One of the two Modbus TCP master setups of the port.
class zemEthernetModbusMasterPanel : public zemEthernetModbusPanelBase
{
public:
    static wxWindow* Create(wxWindow* parent) { return new zemEthernetModbusMasterPanel(parent); }
    explicit zemEthernetModbusMasterPanel(wxWindow* parent) : zemEthernetModbusPanelBase(parent, "MBMA", "Master") {}

protected:
    wxWindow* MakeSettingsTab(wxWindow* notebook) override;
    zemEthernetTabMaker SecondTabMaker() const override;
};

// The slave's "Settings" tab: enable, TCP port, Modbus id, name.
class zemEthernetModbusSettingsPage : public zemAutoLayoutWnd, public zemEthernetModbusPanelPage
{
public:
    explicit zemEthernetModbusSettingsPage(wxWindow* parent);

    void SetBlocks(zemEthernetBlock*, zemEthernetBlock::zemEthernetInternalBlock* inner) override;
    void LoadSettings() override;
    void SaveSettings() override;
    bool Validate() override;

    wxCheckBox* GetEnable() const { return m_enable; }
    wxTextCtrl* GetPortField() const { return m_port; }
    wxTextCtrl* GetIdField() const { return m_id; }
    wxTextCtrl* GetNameField() const { return m_name; }

private:
    zemEthernetBlock::zemMbslBlock* m_slave = nullptr; // not owned
    zemKeptCheckBox* m_enable = nullptr;
    wxTextCtrl* m_port = nullptr;
    wxTextCtrl* m_id = nullptr;
    wxTextCtrl* m_name = nullptr;
};

// The master's "Settings" tab: enable, time-out, server address and ports.
class zemEthernetModbusMasterSettingsPage : public zemAutoLayoutWnd, public zemEthernetModbusPanelPage
{
public:
    explicit zemEthernetModbusMasterSettingsPage(wxWindow* parent);

    void SetBlocks(zemEthernetBlock*, zemEthernetBlock::zemEthernetInternalBlock* inner) override;
    void LoadSettings() override;
    void SaveSettings() override;
    bool Validate() override;

    wxCheckBox* GetEnable() const { return m_enable; }
    wxTextCtrl* GetTimeout() const { return m_timeout; }
    wxTextCtrl* GetServerPort() const { return m_serverPort; }
    zemIPAddressCtrl* GetServer() const { return m_server; }
    wxTextCtrl* GetSourcePort() const { return m_sourcePort; }

private:
    zemEthernetBlock::zemMbmaBlock* m_master = nullptr; // not owned
    zemKeptCheckBox* m_enable = nullptr;
    wxTextCtrl* m_timeout = nullptr;
    wxTextCtrl* m_serverPort = nullptr;
    zemIPAddressCtrl* m_server = nullptr;
    wxTextCtrl* m_sourcePort = nullptr;
};
