#pragma once

#include <cstdint>
#include <vector>

#include <wx/dialog.h>

#include "common/plugin/zemVersionNumber.h"

class wxComboBox;
class wxTextCtrl;
struct zemNetworkConnection;
struct zemUnitVersion;
class zemUnitType;

// Enters or changes one saved network connection. Checks only that every
// field is filled and that the port is a number from 0 to 65535.
class zemNewNetworkConnDlg : public wxDialog
{
public:
    enum
    {
        ID_UNIT_TYPE = 6000,
        ID_VERSION = 6001
    };

    explicit zemNewNetworkConnDlg(wxWindow* parent);
    ~zemNewNetworkConnDlg() override;

    void SetName(const wxString& text) override;
    void SetAddress(const wxString& text);
    void SetPort(uint16_t port);
    void SelectUnitType(uint16_t typeId);
    void SelectVersion(const zemVersionNumber& version);

    // The OK button's check; shows the first failing check's message.
    bool Validate() override;

    // The accepted values (after the dialog ended with OK).
    zemUnitType* GetUnitType() const { return m_unitType; }
    zemVersionNumber GetVersion() const { return m_version; }
    wxString GetAddress() const { return m_address; }
    wxString GetConnectionName() const { return m_name; }
    uint16_t GetPort() const { return m_port; }
    // The accepted values as a record (id left 0).
    void GetValues(zemNetworkConnection& record) const;

    // A whole signed decimal number from 0 to 65535 (leading blanks and a sign allowed).
    static bool ParsePort(const wxString& text, uint16_t& port);

    wxTextCtrl* GetNameField() const { return m_nameField; }
    wxTextCtrl* GetAddressField() const { return m_addressField; }
    wxTextCtrl* GetPortField() const { return m_portField; }
    wxComboBox* GetUnitTypeChoice() const { return m_unitTypeChoice; }
    wxComboBox* GetVersionChoice() const { return m_versionChoice; }

    void OnUnitTypeChanged(wxCommandEvent& event);

private:
    void FillVersions();
    void FreeVersions();

    zemUnitType* m_unitType = nullptr;
    zemVersionNumber m_version;
    wxString m_address;
    wxString m_name;
    uint16_t m_port = 0;
    wxTextCtrl* m_nameField = nullptr;
    wxTextCtrl* m_addressField = nullptr;
    wxTextCtrl* m_portField = nullptr;
    wxComboBox* m_unitTypeChoice = nullptr;
    wxComboBox* m_versionChoice = nullptr;
    std::vector<zemUnitVersion*> m_versions;
};
