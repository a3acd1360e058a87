/*
 * Shows one user's name, password and rights in a modal form and keeps the role list and the check
 * boxes in step. The boxes in m_rights are the only place the rights are held: SetRights spreads a
 * word over them and GetRights gathers it again. Choosing a role sets the boxes, and clicking a
 * box looks up the role that fits. SetUser also chooses the mode Validate works by, so it belongs
 * before the dialog is shown. Nothing is stored here; the caller reads the getters afterwards.
 */
#include "host/zemUserEditDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/plugin/zemUserRights.h"
#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "host/zemUserManager.h"

namespace
{
const int ID_ROLE = wxID_HIGHEST + 1;
// Shared by all the right boxes, so that a single Bind serves them.
const int ID_RIGHT = wxID_HIGHEST + 2;

struct Role
{
    const char* label;
    // The combo box keeps the address of this field as client data, so the table has to outlive
    // the dialog. Zero marks the entry without a word.
    unsigned int rights;
};
// The role entries carry a pointer to their word; "Custom..." carries none.
const Role kRoles[] = {{"Super User", ZEM_ROLE_SUPER_USER},
                       {"Normal User", ZEM_ROLE_NORMAL_USER},
                       {"Operator", ZEM_ROLE_OPERATOR},
                       {"Custom...", 0}};
// Index of "Custom..." in kRoles. It has to stay the last entry, because SelectRoleFor compares
// only the ones before it; a new role goes in front and raises this number.
const size_t kCustomRole = 3;

// One check box per right. A bit without a row in kBoxes is not shown, and GetRights does not
// return it even when SetRights was given it.
struct BoxDef
{
    const char* label;
    unsigned int bit;
};
const BoxDef kBoxes[] = {
    {"Edit Offline", ZEM_RIGHT_EDIT_OFFLINE},
    {"Connect", ZEM_RIGHT_CONNECT},
    {"Load Setups", ZEM_RIGHT_LOAD_SETUPS},
    {"Edit Setups", ZEM_RIGHT_EDIT_SETUPS},
    {"Clear Data", ZEM_RIGHT_CLEAR_DATA},
    {"Edit Users", ZEM_RIGHT_EDIT_USERS},
    {"Edit Configuration Security", ZEM_RIGHT_EDIT_CONFIG_SECURITY},
    {"Edit Program Settings", ZEM_RIGHT_EDIT_PROGRAM_SETTINGS},
    {"Calibration", ZEM_RIGHT_CALIBRATION},
    {"Edit/Debug Scripts", ZEM_RIGHT_EDIT_SCRIPTS},
    {"Edit/View Custom Calculations", ZEM_RIGHT_CUSTOM_CALCULATIONS},
};
} // namespace

zemUserEditDlg::zemUserEditDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, zemTranslate("Edit User..."), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* nameGrid = new wxFlexGridSizer(2, 5, 5);
    nameGrid->AddGrowableCol(1);
    nameGrid->Add(new wxStaticText(this, wxID_ANY, zemTranslate("Username:")), 0,
                  wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    m_name = new wxTextCtrl(this, wxID_ANY);
    nameGrid->Add(m_name, 1, wxEXPAND);
    top->Add(nameGrid, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);

    auto* passwordBox = new wxStaticBoxSizer(wxVERTICAL, this, zemTranslate("Change Password"));
    auto* passwordGrid = new wxFlexGridSizer(2, 5, 5);
    passwordGrid->AddGrowableCol(1);
    passwordGrid->Add(new wxStaticText(passwordBox->GetStaticBox(), wxID_ANY, zemTranslate("New Password:")), 0,
                      wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    m_password = new wxTextCtrl(passwordBox->GetStaticBox(), wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                wxTE_PASSWORD);
    passwordGrid->Add(m_password, 1, wxEXPAND);
    passwordGrid->Add(new wxStaticText(passwordBox->GetStaticBox(), wxID_ANY, zemTranslate("New Password (again):")), 0,
                      wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
    m_confirm = new wxTextCtrl(passwordBox->GetStaticBox(), wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                               wxTE_PASSWORD);
    passwordGrid->Add(m_confirm, 1, wxEXPAND);
    passwordBox->Add(passwordGrid, 1, wxEXPAND | wxALL, 5);
    top->Add(passwordBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);

    auto* accessBox = new wxStaticBoxSizer(wxVERTICAL, this, zemTranslate("Access"));
    auto* roleRow = new wxBoxSizer(wxHORIZONTAL);
    roleRow->Add(new wxStaticText(accessBox->GetStaticBox(), wxID_ANY, zemTranslate("Pre-defined:")), 0,
                 wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    m_role = new wxComboBox(accessBox->GetStaticBox(), ID_ROLE, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                            nullptr, wxCB_READONLY);
    // The list is not sorted, so an entry's position equals its index in kRoles; SelectRoleFor
    // relies on that.
    for (const Role& role : kRoles)
        m_role->Append(zemTranslate(role.label), role.rights ? (void*)&role.rights : nullptr);
    m_role->SetSelection((int)kCustomRole);
    roleRow->Add(m_role, 1, wxEXPAND);
    accessBox->Add(roleRow, 0, wxEXPAND | wxALL, 5);
    for (const BoxDef& box : kBoxes)
    {
        auto* check = new wxCheckBox(accessBox->GetStaticBox(), ID_RIGHT, zemTranslate(box.label));
        m_rights[box.bit] = check;
        accessBox->Add(check, 0, wxLEFT | wxRIGHT | wxBOTTOM, 5);
    }
    top->Add(accessBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);

    auto* buttons = new wxStdDialogButtonSizer;
    auto* ok = new wxButton(this, wxID_OK);
    ok->SetDefault(); // Enter in a field confirms
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    // Realize puts the buttons in the platform's order, so both have to be added before it.
    buttons->Realize();
    top->Add(buttons, 0, wxEXPAND | wxALL, 10);

    // GTK's entries are narrow by default: a password of a few characters scrolled.
    const wxSize fieldSize(FromDIP(220), -1);
    m_name->SetMinSize(fieldSize);
    m_password->SetMinSize(fieldSize);
    m_confirm->SetMinSize(fieldSize);
    // Takes the dialog's size from the minimum sizes, which is why the fields get theirs first.
    SetSizerAndFit(top);

    Bind(wxEVT_COMBOBOX, &zemUserEditDlg::OnRoleSelected, this, ID_ROLE);
    Bind(wxEVT_CHECKBOX, &zemUserEditDlg::SyncRole, this, ID_RIGHT);
    // OnOk does not skip the event, so wxDialog's own OK handling does not validate a second time.
    Bind(wxEVT_BUTTON, &zemUserEditDlg::OnOk, this, wxID_OK);
}

void zemUserEditDlg::SetUser(const wxString& name, bool editMode)
{
    m_name->SetValue(name);
    m_editMode = editMode;
    // The name is locked only when an existing user is edited; in edit mode with an empty name it
    // can still be typed.
    m_name->Enable(!(editMode && !name.empty()));
}

void zemUserEditDlg::SetRights(unsigned int rights)
{
    // Neither SetSelection nor SetValue sends an event, so OnRoleSelected and SyncRole do not run
    // while the controls are filled.
    SelectRoleFor(rights);
    for (auto& entry : m_rights)
        entry.second->SetValue((rights & entry.first) != 0);
}

// Disabled controls keep their values, so GetRights still returns what SetRights put in.
void zemUserEditDlg::LockRights()
{
    m_role->Disable();
    for (auto& entry : m_rights)
        entry.second->Disable();
}

wxString zemUserEditDlg::GetUserName() const
{
    return m_name->GetValue();
}

wxString zemUserEditDlg::GetPassword() const
{
    return m_password->GetValue();
}

unsigned int zemUserEditDlg::GetRights() const
{
    unsigned int rights = 0;
    // If the ticked boxes stood for bits 1 and 4, the result would be 5.
    for (const auto& entry : m_rights)
        if (entry.second->GetValue())
            rights |= entry.first;
    return rights;
}

wxCheckBox* zemUserEditDlg::RightBox(unsigned int bit) const
{
    // Looks for the exact key: a word of several bits finds no box and gives null.
    auto it = m_rights.find(bit);
    return it == m_rights.end() ? nullptr : it->second;
}

wxString zemUserEditDlg::GetRoleLabel() const
{
    return m_role->GetStringSelection();
}

void zemUserEditDlg::SelectRoleFor(unsigned int rights)
{
    // Only an exact match names a role; one right more or fewer than a role has falls through to
    // "Custom...".
    for (size_t i = 0; i < kCustomRole; ++i)
    {
        if (kRoles[i].rights == rights)
        {
            m_role->SetSelection((int)i);
            return;
        }
    }
    m_role->SetSelection((int)kCustomRole);
}

void zemUserEditDlg::OnRoleSelected(wxCommandEvent&)
{
    const int selection = m_role->GetSelection();
    if (selection < 0)
        return;
    const auto* word = static_cast<const unsigned int*>(m_role->GetClientData((unsigned)selection));
    // "Custom..." leaves the boxes as they are, so the role chosen before serves as a starting
    // point.
    if (!word)
        return;
    for (auto& entry : m_rights)
        entry.second->SetValue((*word & entry.first) != 0);
}

void zemUserEditDlg::SyncRole(wxCommandEvent&)
{
    // Worked out anew from all the boxes, so a click can bring a named role back as well as leave
    // it.
    SelectRoleFor(GetRights());
}

// Stops at the first rule broken, with one message over the dialog. When a user is edited, two
// empty password fields pass, and GetPassword then returns an empty string.
bool zemUserEditDlg::Validate()
{
    if (!wxDialog::Validate())
        return false;
    const wxString name = m_name->GetValue();
    if (name.empty())
    {
        zemMessageBox(zemTranslate("Please enter a username!"), wxMessageBoxCaptionStr, wxOK, this);
        return false;
    }
    // Only for a new user: an existing one would clash with its own name in the list, and needs no
    // new password.
    if (!m_editMode)
    {
        for (const wxString& existing : zemUserManager::GetInstance()->GetUserNames())
        {
            // Case is ignored, so "Anna" is refused when "anna" exists.
            if (existing.CmpNoCase(name) == 0)
            {
                zemMessageBox(zemTranslate("A user with this name already exists!"), wxMessageBoxCaptionStr, wxOK,
                              this);
                return false;
            }
        }
        if (m_password->GetValue().empty())
        {
            zemMessageBox(zemTranslate("Please enter a password!"), wxMessageBoxCaptionStr, wxOK, this);
            return false;
        }
    }
    // Checked in both modes, and here case counts.
    if (m_password->GetValue() != m_confirm->GetValue())
    {
        zemMessageBox(zemTranslate("Passwords don't match!"), wxMessageBoxCaptionStr, wxOK, this);
        return false;
    }
    return true;
}

void zemUserEditDlg::OnOk(wxCommandEvent&)
{
    // After a refusal the dialog stays open with what was typed.
    if (Validate())
        EndModal(wxID_OK);
}
