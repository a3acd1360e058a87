#pragma once

#include <vector>

#include "common/widgets/zemAutoLayoutWnd.h"
#include "common/widgets/zemValidatedPage.h"
#include "ui/controls/zemCodedChoice.h"
#include "ui/controls/zemSerialSettings.h"

class wxCheckBox;
class wxComboBox;
class wxCommandEvent;
class wxFlexGridSizer;
class wxNotebook;
class zemFlowComputer;
class zemModbusMasterBase;
class zemModbusMasterBlock;
class zemModbusMasterType;

// The "Settings" tab: protocol and serial line; the meter RS485 control on
// the first port only.
class zemModbusMasterSettingsPage : public zemAutoLayoutWnd, public zemSerialSettings, public zemValidatedPage
{
public:
    zemModbusMasterSettingsPage(wxWindow* parent, zemFlowComputer* unit, zemModbusMasterBlock* block);
    void LoadSettings() override;
    void SaveSettings() override;
    bool Validate() override { return true; }

    zemCodedChoice* GetProtocolChoice() const { return m_protocol; }
    // Null except on port 0.
    zemKeptCheckBox* GetRS485Box() const { return m_rs485; }
    zemCodedChoice* GetBaudChoice() const { return m_baud; }
    zemCodedChoice* GetParityChoice() const { return m_parity; }
    zemCodedChoice* GetStopBitsChoice() const { return m_stopBits; }
    zemCodedChoice* GetWordSizeChoice() const { return m_wordSize; }

private:
    zemModbusMasterBlock* m_block;
    zemCodedChoice* m_protocol = nullptr;
    zemCodedChoice* m_baud = nullptr;
    zemCodedChoice* m_parity = nullptr;
    zemCodedChoice* m_stopBits = nullptr;
    zemCodedChoice* m_wordSize = nullptr;
    zemKeptCheckBox* m_rs485 = nullptr;
};

// The "Master Type" tab: the type choice and the current type's window.
// A type change carries the parameters both types use over to the new one.
class zemModbusMasterMainPage : public zemAutoLayoutWnd, public zemValidatedPage
{
public:
    static constexpr int ID_TYPE = 6000;

    zemModbusMasterMainPage(wxWindow* parent, zemFlowComputer* unit, zemModbusMasterBlock* block);
    // Any master description, offering those of `types` the unit has.
    zemModbusMasterMainPage(wxWindow* parent, zemFlowComputer* unit, zemModbusMasterBase* master,
                            const std::vector<zemModbusMasterType*>& types);
    ~zemModbusMasterMainPage() override;
    void LoadSettings() override;
    void SaveSettings() override;
    bool Validate() override;
    void OnMasterTypeChanged(wxCommandEvent& event);

    wxComboBox* GetTypeChoice() const { return m_choice; }
    zemValidatedPage* GetTypeWindow() const { return m_window; }

private:
    zemModbusMasterBase* m_block;
    zemFlowComputer* m_unit;
    wxComboBox* m_choice = nullptr;
    zemValidatedPage* m_window = nullptr;
    wxFlexGridSizer* m_grid = nullptr;
};

// A serial port working as a Modbus master: the two tabs, loaded, saved and
// validated in tab order.
class zemModbusMasterPage : public zemAutoLayoutWnd, public zemValidatedPage
{
public:
    zemModbusMasterPage(wxWindow* parent, zemFlowComputer* unit, zemModbusMasterBlock* block);
    void LoadSettings() override;
    void SaveSettings() override;
    bool Validate() override;

    wxNotebook* GetNotebook() const { return m_notebook; }
    zemModbusMasterSettingsPage* GetSettingsPage() const { return m_settings; }
    zemModbusMasterMainPage* GetMainPage() const { return m_main; }

private:
    wxNotebook* m_notebook = nullptr;
    zemModbusMasterSettingsPage* m_settings = nullptr;
    zemModbusMasterMainPage* m_main = nullptr;
    std::vector<zemValidatedPage*> m_tabs;
};
