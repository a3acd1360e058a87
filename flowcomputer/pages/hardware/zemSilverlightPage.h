#pragma once

#include <wx/dialog.h>

#include "pages/zemPrintedPage.h"
#include "ui/controls/zemCodedChoice.h"

class wxButton;
class wxComboBox;
class wxCommandEvent;
class wxListBox;
class wxTextCtrl;
class zemLimitedTextCtrl;
class zemSilverlightBlock;

// One web user entered or edited. Name and password keep what the block
// keeps (40 characters); the password field is masked.
class zemNewSilvUserDlg : public wxDialog
{
public:
    zemNewSilvUserDlg(wxWindow* parent, const wxString& name, const wxString& password, unsigned accessLevel);

    wxString GetUserName() const;
    wxString GetPassword() const;
    // The level's text as an unsigned decimal number, 0 for other text.
    uint16_t GetAccessLevel() const;
    // OK is refused, with a message, for a level that does not fit 16 bits.
    bool Validate() override;

    zemLimitedTextCtrl* GetNameField() const { return m_name; }
    zemLimitedTextCtrl* GetPasswordField() const { return m_password; }
    wxTextCtrl* GetLevelField() const { return m_level; }

private:
    zemLimitedTextCtrl* m_name;
    zemLimitedTextCtrl* m_password;
    wxTextCtrl* m_level;
};

// The unit's web server: its users and the files it serves ("SILV" block).
// Every button writes into the block at once.
class zemSilverlightPage : public zemPrintedPage
{
public:
    enum
    {
        ID_ADD_USER = 6000,
        ID_DELETE_USER,
        ID_EDIT_USER,
        ID_ADD_FILE,
        ID_DELETE_FILE,
        ID_EDIT_FILE,
        ID_SAVE_FILE,
        ID_VERSION,
        ID_USERS,
        ID_FILES,
        ID_DEFAULT_PAGE
    };

    static zemBasePage* Create() { return new zemSilverlightPage(); }
    zemSilverlightPage();

    void CreateControls() override;
    void Extract() override;
    // A page shown read-only keeps the buttons that change nothing.
    void SetReadOnly(bool readOnly) override;
    void Print(zemReport* report, wxProgressDialog* progress) override;
    void ShowHelp() override;
    void DoLayout() override;

    void OnAddUser(wxCommandEvent& event);
    void OnDeleteUser(wxCommandEvent& event);
    void OnEditUser(wxCommandEvent& event);
    void OnAddFile(wxCommandEvent& event);
    void OnDeleteFile(wxCommandEvent& event);
    void OnEditFile(wxCommandEvent& event);
    void OnSaveFile(wxCommandEvent& event);
    void ReadPackageVersion(wxCommandEvent& event);
    void OnDefaultFileSelected(wxCommandEvent& event);
    void RefreshDefaultFileChoice();

    wxListBox* GetUsers() const { return m_users; }
    wxListBox* GetFiles() const { return m_files; }
    zemCodedChoice* GetDefaultChoice() const { return m_default; }
    // The setup's SILV block, looked up at each use: a new read of the setup
    // replaces it.
    zemSilverlightBlock* GetBlock();

private:
    void FillUsers(bool cutNames);
    void FillFiles();
    void ApplyDefaultSelection();
    // The web path the user enters; false when cancelled.
    bool AskWebPath(const wxString& initial, wxString& path);
    void Tell(const wxString& message);

    wxListBox* m_users = nullptr;
    wxListBox* m_files = nullptr;
    // Entries carry their file's index, "None" -1.
    zemCodedChoice* m_default = nullptr;
    bool m_full = false;
};
