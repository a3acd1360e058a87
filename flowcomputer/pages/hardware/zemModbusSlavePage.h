#pragma once

#include <vector>

#include "common/widgets/zemAutoLayoutWnd.h"
#include "common/widgets/zemValidatedPage.h"
#include "ui/controls/zemCodedChoice.h"
#include "ui/controls/zemSerialSettings.h"

class wxComboBox;
class wxNotebook;
class wxTextCtrl;
class zemFlowComputer;
class zemModbusListPage;
class zemModbusSlaveBlock;

// The "Settings" tab of a serial Modbus slave: Modbus id, setup name,
// protocol and the serial line.
class zemModbusSettingsPage : public zemAutoLayoutWnd, public zemSerialSettings, public zemValidatedPage
{
public:
    zemModbusSettingsPage(wxWindow* parent, zemFlowComputer* unit, zemModbusSlaveBlock* block, bool readOnly);

    void LoadSettings() override;
    void SaveSettings() override;
    bool Validate() override;

    wxTextCtrl* GetModbusIdText() const { return m_modbusId; }
    wxTextCtrl* GetSetupNameText() const { return m_setupName; }
    zemCodedChoice* GetProtocolChoice() const { return m_protocol; }
    zemCodedChoice* GetBaudRateChoice() const { return m_baudRate; }
    zemCodedChoice* GetParityChoice() const { return m_parity; }
    zemCodedChoice* GetStopBitsChoice() const { return m_stopBits; }
    zemCodedChoice* GetWordSizeChoice() const { return m_wordSize; }

private:
    zemModbusSlaveBlock* m_block;
    bool m_readOnly;
    wxTextCtrl* m_modbusId = nullptr;
    wxTextCtrl* m_setupName = nullptr;
    zemCodedChoice* m_protocol = nullptr;
    zemCodedChoice* m_baudRate = nullptr;
    zemCodedChoice* m_parity = nullptr;
    zemCodedChoice* m_stopBits = nullptr;
    zemCodedChoice* m_wordSize = nullptr;
};

// The page of a serial port working as a Modbus slave: the tabs "Settings"
// and "Addresses", loaded, saved and validated in that order.
class zemModbusSlavePage : public zemAutoLayoutWnd, public zemValidatedPage
{
public:
    zemModbusSlavePage(wxWindow* parent, zemFlowComputer* unit, zemModbusSlaveBlock* block);

    void LoadSettings() override;
    void SaveSettings() override;
    bool Validate() override;

    zemModbusSettingsPage* GetSettingsPage() const { return m_settings; }
    zemModbusListPage* GetAddressesPage() const { return m_addresses; }
    wxNotebook* GetNotebook() const { return m_notebook; }

    // Installs the page as what the slave block makes.
    static void Register();

private:
    wxNotebook* m_notebook = nullptr;
    zemModbusSettingsPage* m_settings = nullptr;
    zemModbusListPage* m_addresses = nullptr;
    std::vector<zemValidatedPage*> m_tabs;
    bool m_readOnly = false;
};
