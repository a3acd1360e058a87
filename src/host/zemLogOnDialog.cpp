/*
 * Shows the log-on fields and applies the chosen language to the whole program while the dialog is
 * still open. The constructor fills the list from the installed languages, picks a start entry and
 * applies it at once; later choices arrive through OnLanguageChanged and take the same way through
 * ApplyLanguage. The name, password and language are read back with the getters.
 */
#include "host/zemLogOnDialog.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/zemCommon.h"

zemLogOnDialog::zemLogOnDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, zemTranslate("Log on"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    const int systemLanguage = wxLocale::GetSystemLanguage();
    m_languages = GetAvailableLanguages();

    m_name = new wxTextCtrl(this, wxID_ANY);
    m_password = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
    m_language =
        new wxComboBox(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr, wxCB_READONLY);

    bool systemSelected = false;
    for (const zemLanguage& language : m_languages)
    {
        // The identifier itself is stored in the pointer-sized client data; nothing is allocated
        // for it, and GetLanguage casts it back.
        const int index = m_language->Append(language.description, (void*)(wxIntPtr)language.language);
        if (language.language == systemLanguage)
        {
            // The system language wins wherever it stands. With en_GB before de_DE on a German
            // system, en_GB is selected first and then replaced; in the other order systemSelected
            // keeps en_GB out.
            m_language->SetSelection(index);
            systemSelected = true;
        }
        else if (!systemSelected && language.language == ZEM_LANGUAGE_PREFERRED)
            m_language->SetSelection(index);
    }
    if (m_language->IsListEmpty())
    {
        // GetLanguage hands this -1 to SetLanguage, which then takes the default language without
        // a program catalogue.
        m_language->Append("Default", (void*)(wxIntPtr)-1);
        m_language->SetSelection(0);
    }
    // Neither the system language nor English installed: take the first one.
    if (m_language->GetSelection() == wxNOT_FOUND)
        m_language->SetSelection(0);

    m_userLabel = new wxStaticText(this, wxID_ANY, zemTranslate("Username:"));
    m_passwordLabel = new wxStaticText(this, wxID_ANY, zemTranslate("Password:"));
    m_languageLabel = new wxStaticText(this, wxID_ANY, zemTranslate("Language:"));

    auto* grid = new wxFlexGridSizer(2, 5, 5);
    grid->AddGrowableCol(1);
    const int labelFlags = wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL;
    grid->Add(m_userLabel, 0, labelFlags);
    grid->Add(m_name, 1, wxEXPAND);
    grid->Add(m_passwordLabel, 0, labelFlags);
    grid->Add(m_password, 1, wxEXPAND);
    grid->Add(m_languageLabel, 0, labelFlags);
    grid->Add(m_language, 1, wxEXPAND);
    grid->AddSpacer(0);
    // A spacer in the last row's second cell keeps the column of the fields at least 150 wide.
    grid->Add(150, 0);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 20);
    top->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 10);
    auto* buttons = new wxStdDialogButtonSizer;
    auto* ok = new wxButton(this, wxID_OK);
    ok->SetDefault(); // Enter in a field confirms
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    top->Add(buttons, 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);

    m_language->Bind(wxEVT_COMBOBOX, &zemLogOnDialog::OnLanguageChanged, this);
    // SetSelection sends no event, so the start entry has to be applied here.
    ApplyLanguage();
}

wxString zemLogOnDialog::GetUserName() const
{
    return m_name->GetValue();
}

wxString zemLogOnDialog::GetPassword() const
{
    return m_password->GetValue();
}

int zemLogOnDialog::GetLanguage() const
{
    const int selection = m_language->GetSelection();
    if (selection == wxNOT_FOUND)
        return -1;
    return (int)(wxIntPtr)m_language->GetClientData((unsigned)selection);
}

void zemLogOnDialog::OnLanguageChanged(wxCommandEvent&)
{
    ApplyLanguage();
}

void zemLogOnDialog::ApplyLanguage()
{
    SetLanguage(GetLanguage());
    // The texts are looked up again after the switch; translations differ in length, hence the new
    // layout and fit.
    m_userLabel->SetLabel(zemTranslate("Username:"));
    m_passwordLabel->SetLabel(zemTranslate("Password:"));
    m_languageLabel->SetLabel(zemTranslate("Language:"));
    Layout();
    Fit();
}
