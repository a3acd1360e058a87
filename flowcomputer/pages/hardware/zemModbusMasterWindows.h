#pragma once

#include "common/widgets/zemAutoLayoutWnd.h"
#include "common/widgets/zemValidatedPage.h"
#include "modbus/zemUltrasonicForm.h"
#include "pages/zemCodePage.h"
#include "setup/zemModbusMasterBase.h"

class wxTextCtrl;
class zemFlowComputer;

// The window of a type this program does not know: nothing to edit. The
// pages clear the parameters before a window saves, so it writes back those
// it found: a master of an unknown type comes through unchanged.
class zemUnknownMasterWindow : public zemAutoLayoutWnd, public zemValidatedPage
{
public:
    zemUnknownMasterWindow(wxWindow* parent, zemModbusMasterBase* master);
    void LoadSettings() override;
    void SaveSettings() override;
    bool Validate() override { return true; }

private:
    zemModbusMasterBase* m_master;
    std::vector<zemModbusMasterBase::Parameter> m_kept;
};

// Polling of one ultrasonic meter: delay, time-out, retries, Modbus id.
class zemModbusMasterUltrasonicSingleWindow : public zemAutoLayoutWnd, public zemValidatedPage
{
public:
    zemModbusMasterUltrasonicSingleWindow(wxWindow* parent, zemFlowComputer* unit, zemModbusMasterBase* master);
    void LoadSettings() override;
    void SaveSettings() override;
    bool Validate() override;

    wxTextCtrl* GetDelayField() const { return m_delay; }
    wxTextCtrl* GetTimeoutField() const { return m_timeout; }
    wxTextCtrl* GetRetriesField() const { return m_retries; }
    wxTextCtrl* GetModbusIdField() const { return m_modbusId; }

private:
    zemUltrasonicForm ReadFields() const;

    zemModbusMasterBase* m_master;
    wxTextCtrl* m_modbusId = nullptr;
    wxTextCtrl* m_delay = nullptr;
    wxTextCtrl* m_timeout = nullptr;
    wxTextCtrl* m_retries = nullptr;
};

// The custom master's script in the Lua editor; the syntax check runs over
// the full script this master would carry.
class zemCustomMasterWindow : public zemCodePage, public zemValidatedPage
{
public:
    // Answers for the setup data of the master being edited, so the check
    // sees the same prefix and suffix.
    class zemTempMbmaBlock : public zemModbusMasterBase
    {
    public:
        explicit zemTempMbmaBlock(zemSetupData* setup) : m_setup(setup) {}
        zemSetupData* GetSetupData() override { return m_setup; }

    private:
        zemSetupData* m_setup;
    };

    zemCustomMasterWindow(wxWindow* parent, zemFlowComputer* unit, zemModbusMasterBase* master);

    zemLuaBase* GetLuaBase() override { return m_master; }
    zemLuaBase* CreateTempLuaBase() override;

    void LoadSettings() override { Extract(); }
    void SaveSettings() override { StoreText(); }
    bool Validate() override { return zemCodePage::Validate(); }

private:
    zemModbusMasterBase* m_master;
};

// The master windows and the serial master page, installed from the
// plug-in's start.
void zemInstallModbusMasterWindows();
// True when `window` sits on a setup page shown read-only.
bool zemIsOnReadOnlyPage(wxWindow* window);
