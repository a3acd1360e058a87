#pragma once

#include <map>

#include <wx/dialog.h>

class wxCheckBox;
class wxComboBox;
class wxTextCtrl;

// Creates or changes one user account: name, password typed twice and the
// rights word, by role or bit by bit. It only collects and validates.
class zemUserEditDlg : public wxDialog
{
public:
    explicit zemUserEditDlg(wxWindow* parent);

    void SetUser(const wxString& name, bool editMode);
    void SetRights(unsigned int rights);
    void LockRights();

    wxString GetUserName() const;
    wxString GetPassword() const;
    unsigned int GetRights() const;

    bool Validate() override;

    // Exposed for tests that drive the dialog without a mouse.
    wxTextCtrl* NameField() const { return m_name; }
    wxTextCtrl* PasswordField() const { return m_password; }
    wxTextCtrl* ConfirmField() const { return m_confirm; }
    wxComboBox* RoleChoice() const { return m_role; }
    wxCheckBox* RightBox(unsigned int bit) const;
    wxString GetRoleLabel() const;

private:
    void OnRoleSelected(wxCommandEvent& event);
    void SyncRole(wxCommandEvent& event);
    void SelectRoleFor(unsigned int rights);
    void OnOk(wxCommandEvent& event);

    bool m_editMode = false;
    wxTextCtrl* m_name;
    wxTextCtrl* m_password;
    wxTextCtrl* m_confirm;
    wxComboBox* m_role;
    std::map<unsigned int, wxCheckBox*> m_rights;
};
