#pragma once

#include <vector>

#include <wx/dialog.h>

#include "host/zemLanguages.h"

class wxComboBox;
class wxStaticText;
class wxTextCtrl;

// Collects a user name and password at start-up and switches the program's
// language as soon as one is chosen. It checks nothing itself.
class zemLogOnDialog : public wxDialog
{
public:
    explicit zemLogOnDialog(wxWindow* parent);

    wxString GetUserName() const;
    wxString GetPassword() const;
    // A wxWidgets language identifier, or -1 for "Default".
    int GetLanguage() const;

    void OnLanguageChanged(wxCommandEvent& event);

    wxTextCtrl* NameField() const { return m_name; }
    wxTextCtrl* PasswordField() const { return m_password; }
    wxComboBox* LanguageChoice() const { return m_language; }
    wxStaticText* UserLabel() const { return m_userLabel; }

private:
    void ApplyLanguage();

    wxTextCtrl* m_name;
    wxTextCtrl* m_password;
    wxComboBox* m_language;
    wxStaticText* m_userLabel;
    wxStaticText* m_passwordLabel;
    wxStaticText* m_languageLabel;
    std::vector<zemLanguage> m_languages;
};
