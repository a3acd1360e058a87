/*
 * Declares two panels that show parts of one Ethernet port's setup. The constructor makes the
 * controls, LoadSettings fills them from the port's block and SaveSettings writes them back, so a
 * panel needs its unit and port set between construction and loading. The static Create functions
 * serve as factories for the tree of zemEthernetSetup.
 */
#pragma once

#include "pages/hardware/zemEthernetCfgPage.h"
#include "ui/controls/zemCodedChoice.h"

class wxCommandEvent;
class wxStaticText;
class wxTextCtrl;
class zemLimitedTextCtrl;
class zemIPAddressCtrl;

// The port's enable flag, identification service, IPv4 settings and the
// configuration program's service port ("TCP", "UDP" and "WND" items).
class zemEthernetGeneralPanel : public zemEthernetPanel
{
public:
    // The same number as zemEthernetSetup::ID_TREE. The two do not collide because one is bound
    // for check box events and the other for tree events.
    static constexpr int ID_ENABLE_PORT = 6000;
    static constexpr int ID_ENABLE_UDP = 6001;

    static wxWindow* Create(wxWindow* parent) { return new zemEthernetGeneralPanel(parent); }
    explicit zemEthernetGeneralPanel(wxWindow* parent);

    void LoadSettings() override;
    void SaveSettings() override;
    bool Validate() override;

    void OnEnablePort(wxCommandEvent& event);

    zemKeptCheckBox* GetEnablePort() const { return m_enablePort; }
    zemKeptCheckBox* GetEnableUdp() const { return m_enableUdp; }
    // Row 0 is the IP address, 1 the netmask and 2 the gateway; the index is not range-checked.
    zemIPAddressCtrl* GetAddress(int row) const { return m_address[row]; }
    wxStaticText* GetAddressLabel(int row) const { return m_addressLabel[row]; }
    zemKeptCheckBox* GetEnableWindows() const { return m_enableWindows; }
    wxTextCtrl* GetWindowsPort() const { return m_windowsPort; }

private:
    void ApplyEnablingRule();

    // The controls are child windows of the panel, which wxWidgets deletes with it, so these
    // pointers must not be deleted here.
    zemKeptCheckBox* m_enablePort = nullptr;
    zemKeptCheckBox* m_enableUdp = nullptr;
    zemIPAddressCtrl* m_address[3] = {};
    wxStaticText* m_addressLabel[3] = {};
    zemKeptCheckBox* m_enableWindows = nullptr;
    wxTextCtrl* m_windowsPort = nullptr;
};

// The web server's answer on this port: enable, Basic authentication and its
// one login ("HTTP" item). The password field is masked.
class zemEthernetHTTPPanel : public zemEthernetPanel
{
public:
    static wxWindow* Create(wxWindow* parent) { return new zemEthernetHTTPPanel(parent); }
    explicit zemEthernetHTTPPanel(wxWindow* parent);

    void LoadSettings() override;
    void SaveSettings() override;
    // Leaving this panel is never refused: the text fields are created with a length limit and the
    // choice offers fixed codes.
    bool Validate() override { return true; }

    zemKeptCheckBox* GetEnable() const { return m_enable; }
    zemCodedChoice* GetAuthentication() const { return m_auth; }
    zemLimitedTextCtrl* GetUserName() const { return m_user; }
    zemLimitedTextCtrl* GetPassword() const { return m_password; }
    zemLimitedTextCtrl* GetRealm() const { return m_realm; }

private:
    zemKeptCheckBox* m_enable = nullptr;
    zemCodedChoice* m_auth = nullptr;
    zemLimitedTextCtrl* m_user = nullptr;
    zemLimitedTextCtrl* m_password = nullptr;
    zemLimitedTextCtrl* m_realm = nullptr;
};
