/*
 * Edits the program settings and the user list on notebook pages chosen by the rights of the
 * logged-on user. The settings pages remember the values they loaded, so that on closing only
 * changed ones are written. OnOK takes the pages in order: validate, ask again for the right where
 * one is needed, save. Users are different: the buttons of their page change the list in
 * zemUserManager at once. The configuration is read and written under a shared lock, and a failed
 * write is noted and reported before the dialog closes.
 */
#include "host/zemSettingsDlg.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/config.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/plugin/zemUserRights.h"
#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "host/zemAdmin.h"
#include "host/zemSettingsFile.h"
#include "host/zemUserManager.h"

const char* const ZEM_KEY_FONT_OVERRIDE = "Appearance/FontOverride";
const char* const ZEM_KEY_SHOW_ALL_IDS = "Debug/ShowAllIds";

namespace
{
wxConfigBase* Config()
{
    return wxConfigBase::Get(true);
}

// What the file holds now: another instance may have stored it since this
// one read the file.
wxString ReadText(const char* key)
{
    // The lock spans both steps, so no other holder of it can change the value between taking it
    // from the file and reading it.
    wxMutexLocker held(zemConfigLock());
    zemTakeSettingFromFile(Config(), key);
    return Config()->Read(key, wxString());
}

bool ReadFlag(const char* key)
{
    wxMutexLocker held(zemConfigLock());
    zemTakeSettingFromFile(Config(), key);
    return Config()->ReadBool(key, false);
}

// Under the dialog's zemAskedSettingsWrites, which tells why a write failed.
template <typename Value> void WriteSetting(const char* key, const Value& value)
{
    // Serves text and flag alike. A failure is only noted here, for OnOK to report, so the
    // remaining pages still get their turn.
    wxMutexLocker held(zemConfigLock());
    if (!Config()->Write(key, value))
        zemAskedSettingsWrites::Note(wxString::Format(zemTranslate("the setting %s cannot be stored"), key));
}

// The logged-on user's right, asked now; false after telling the user.
bool CurrentUserMay(zemUnitAction action)
{
    // No logged-on user means no right. The answer is not kept, since rights may change while the
    // dialog is open.
    const zemUser* user = zemUserManager::GetInstance()->GetCurrentUser();
    if (user && zemRightsAllow(action, user->rights))
        return true;
    zemMessageBox(zemRightRefusal(action), "Error", wxOK | wxCENTRE);
    return false;
}

// Whether the user list may be changed now: by an administrator who has the right.
bool MayEditUsers()
{
    // Both must hold: administrator of the system, and the program's own right. The first failure
    // gives its message and ends the check.
    if (!IsUserAdmin())
    {
        zemMessageBox("You must be a windows administrator to edit users.", "Admin required", wxOK | wxCENTRE);
        return false;
    }
    return CurrentUserMay(zemUnitAction::EditUsers);
}

// The two-column grid of the appearance and debug pages, its label right-aligned.
wxFlexGridSizer* LabelledRow(wxWindow* page, const wxString& label, wxWindow* control)
{
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    // The second column takes the spare width, so the control grows and the label does not.
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(page, wxID_ANY, label, wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT), 0,
              wxEXPAND | wxLEFT | wxTOP, 5);
    grid->Add(control, 0, wxEXPAND | wxRIGHT | wxTOP, 5);
    return grid;
}
} // namespace

zemSettingsPage::zemSettingsPage(wxWindow* parent)
    : zemAutoLayoutWnd(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0)
{
}

zemAppearancePage::zemAppearancePage(wxWindow* parent) : zemSettingsPage(parent)
{
    m_font = new wxTextCtrl(this, wxID_ANY);
    m_font->SetToolTip(
        zemTranslate("Overrides the font used by some dialogs. Leave as blank to use the default font."));
    SetSizer(LabelledRow(this, zemTranslate("Font Override:"), m_font));
}

void zemAppearancePage::LoadSettings()
{
    m_loaded = ReadText(ZEM_KEY_FONT_OVERRIDE);
    // ChangeValue sends no text event, unlike SetValue.
    m_font->ChangeValue(m_loaded);
}

bool zemAppearancePage::Changed() const
{
    return m_font->GetValue() != m_loaded;
}

void zemAppearancePage::SaveSettings()
{
    // An unchanged page writes nothing, so it cannot overwrite a value that another instance has
    // stored meanwhile.
    if (!Changed())
        return;
    m_loaded = m_font->GetValue();
    WriteSetting(ZEM_KEY_FONT_OVERRIDE, m_loaded);
}

zemDebugPage::zemDebugPage(wxWindow* parent) : zemSettingsPage(parent)
{
    m_showAll = new wxCheckBox(this, wxID_ANY, wxString());
    SetSizer(LabelledRow(this, zemTranslate("Show all IDs:"), m_showAll));
}

void zemDebugPage::LoadSettings()
{
    m_loaded = ReadFlag(ZEM_KEY_SHOW_ALL_IDS);
    m_showAll->SetValue(m_loaded);
}

bool zemDebugPage::Changed() const
{
    return m_showAll->GetValue() != m_loaded;
}

void zemDebugPage::SaveSettings()
{
    if (!Changed())
        return;
    m_loaded = m_showAll->GetValue();
    WriteSetting(ZEM_KEY_SHOW_ALL_IDS, m_loaded);
}

zemUsersSettingPage::zemUsersSettingPage(wxWindow* parent) : zemSettingsPage(parent)
{
    auto* grid = new wxFlexGridSizer(2, 1, 5, 5);
    grid->AddGrowableCol(0);
    grid->AddGrowableRow(0);
    grid->AddGrowableRow(1);
    // GTK's icon view without images clips the highlight: one column without a
    // header shows the same names as a list.
    m_list =
        new wxListCtrl(this, ID_LIST, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL);
    m_list->AppendColumn(wxString());
    // The single column follows the width of the list. Skip lets the control handle its own
    // resizing, and the lower bound of 0 matters because negative widths are autosize codes.
    m_list->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        m_list->SetColumnWidth(0, std::max(0, m_list->GetClientSize().x));
    });
    if (IsUserAdmin())
    {
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        m_new = new wxButton(this, ID_NEW, zemTranslate("New"));
        m_edit = new wxButton(this, ID_EDIT, zemTranslate("Edit"));
        m_delete = new wxButton(this, ID_DELETE, zemTranslate("Delete"));
        buttons->AddStretchSpacer();
        buttons->Add(m_new);
        buttons->Add(m_edit);
        buttons->Add(m_delete);
        buttons->AddStretchSpacer();
        // Nothing is selected yet; SelectRow enables both buttons with the first selection.
        m_edit->Disable();
        m_delete->Disable();
        grid->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 5);
    }
    else
    {
        grid->Add(new wxStaticText(this, wxID_ANY,
                                   "Only windows administrators may modify the user list.\nTo add/edit entries, run "
                                   "the program as an administrator."),
                  0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    }
    grid->Add(m_list, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    SetSizer(grid);

    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, &zemUsersSettingPage::OnItemSelected, this);
    m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, &zemUsersSettingPage::OnEditUser, this);
    // Button events climb from the child to the page, so they are bound here by identifier.
    Bind(wxEVT_BUTTON, &zemUsersSettingPage::OnNewUser, this, ID_NEW);
    Bind(wxEVT_BUTTON, &zemUsersSettingPage::OnEditButton, this, ID_EDIT);
    Bind(wxEVT_BUTTON, &zemUsersSettingPage::OnDeleteUser, this, ID_DELETE);
}

void zemUsersSettingPage::LoadSettings()
{
    // The list is built anew from zemUserManager, at the start and after a user was added or
    // deleted.
    m_list->DeleteAllItems();
    long row = 0;
    for (const wxString& name : zemUserManager::GetInstance()->GetUserNames())
        m_list->InsertItem(row++, name);
    // The rows are new: nothing is selected any more.
    SelectRow(-1);
}

bool zemUsersSettingPage::Validate()
{
    // Without such a user nobody could change the list here any more. A false result makes OnOK
    // return with the dialog still open.
    if (zemUserManager::GetInstance()->HasUserEditor())
        return true;
    zemMessageBox(zemTranslate("At least one user must be able to edit the users list (See \"Edit Users\")"),
                  "Super user required", wxOK | wxCENTRE);
    return false;
}

void zemUsersSettingPage::SelectRow(long row)
{
    m_selected = (int)row;
    // The buttons are created only when the page is built for an administrator.
    if (m_edit && IsUserAdmin())
    {
        m_edit->Enable(m_selected != -1);
        m_delete->Enable(m_selected != -1);
    }
}

void zemUsersSettingPage::OnItemSelected(wxListEvent& event)
{
    SelectRow(event.GetIndex());
}

wxString zemUsersSettingPage::SelectedName() const
{
    // Covers -1 for no selection and a row beyond the end: with 3 users only 0 to 2 give a name.
    // On an empty result the callers do nothing.
    if (m_selected < 0 || m_selected >= m_list->GetItemCount())
        return wxString();
    return m_list->GetItemText(m_selected);
}

void zemUsersSettingPage::OnNewUser(wxCommandEvent&)
{
    // The right is checked first, and the list is reloaded only when AddUser reports success.
    if (MayEditUsers() && zemUserManager::GetInstance()->AddUser(this))
        LoadSettings();
}

void zemUsersSettingPage::EditSelected()
{
    // A missing selection ends quietly, before any message about rights could appear.
    const wxString name = SelectedName();
    if (!name.empty() && MayEditUsers())
        zemUserManager::GetInstance()->EditUser(name, this);
}

void zemUsersSettingPage::OnEditButton(wxCommandEvent&)
{
    EditSelected();
}

void zemUsersSettingPage::OnEditUser(wxListEvent&)
{
    EditSelected();
}

void zemUsersSettingPage::OnDeleteUser(wxCommandEvent&)
{
    // Copied before the question, so the name stays the one that was selected when it was asked.
    const wxString name = SelectedName();
    if (name.empty())
        return;
    if (zemMessageBox(zemTranslate("Are you sure you want to delete this user?"), zemTranslate("Delete user"),
                      wxYES_NO) != wxYES)
        return;
    // Asked after the question: the answer is the last wait before the deletion.
    if (!MayEditUsers())
        return;
    if (zemUserManager::GetInstance()->DeleteUser(name))
        LoadSettings();
}

zemSettingsDlg::zemSettingsDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, zemTranslate("Settings"), wxDefaultPosition, wxSize(450, 350), wxDEFAULT_DIALOG_STYLE)
{
    auto* grid = new wxFlexGridSizer(1, 5, 5);
    m_book = new wxNotebook(this, 6000);

    const zemUser* user = zemUserManager::GetInstance()->GetCurrentUser();
    // Without a logged-on user the rights are 0, so the bit test below leaves out the debug page.
    const unsigned int rights = user ? user->rights : 0;
    if (zemRightsAllow(zemUnitAction::EditProgramSettings, rights))
        AddPage(new zemAppearancePage(m_book), zemTranslate("Appearance"), zemUnitAction::EditProgramSettings);
    if (zemRightsAllow(zemUnitAction::EditUsers, rights))
        AddPage(new zemUsersSettingPage(m_book), zemTranslate("Users"), zemUnitAction::EditUsers);
    // This page names no action, so OnOK saves it without asking for a right again.
    if (rights & ZEM_RIGHT_HIDDEN_SERVICE)
        AddPage(new zemDebugPage(m_book), zemTranslate("Debug"), std::nullopt);

    grid->AddGrowableCol(0);
    grid->AddGrowableRow(0);
    grid->Add(m_book, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    grid->Add(CreateStdDialogButtonSizer(wxOK), 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizer(grid);
    Layout();

    Bind(wxEVT_BUTTON, &zemSettingsDlg::OnOK, this, wxID_OK);
    // Cancel is treated like OK, so either button event validates and saves the pages.
    Bind(wxEVT_BUTTON, &zemSettingsDlg::OnOK, this, wxID_CANCEL);
}

void zemSettingsDlg::AddPage(zemSettingsPage* page, const wxString& title, std::optional<zemUnitAction> needs)
{
    // Loading sets the values that Changed compares with, so it has to come before any OnOK.
    page->LoadSettings();
    m_pages.push_back(page);
    if (needs)
        m_needs[page] = *needs;
    m_book->AddPage(page, title, false);
}

void zemSettingsDlg::OnOK(wxCommandEvent&)
{
    // Stands outside the loop so that it covers the writes of all pages until the failure is
    // reported.
    zemAskedSettingsWrites asked;
    for (zemSettingsPage* page : m_pages)
    {
        if (!page->Validate())
            return;
        const auto needs = m_needs.find(page);
        // The right may have been lost since the page was built. Only a changed page is asked
        // about, so no needless message appears; a refused one loses its edits while the pages
        // after it are still handled.
        if (needs != m_needs.end() && page->Changed() && !CurrentUserMay(needs->second))
            continue;
        page->SaveSettings();
    }
    // The dialog closes all the same: its every road out would fail again.
    if (!asked.Failure().empty())
        zemMessageBox(wxString::Format(zemTranslate("The settings were not saved: %s."), asked.Failure()), "Error",
                      wxOK | wxICON_ERROR | wxCENTRE, this);
    // EndModal is only valid in a modal dialog; a modeless one is hidden, not destroyed, with the
    // same return code.
    if (IsModal())
        EndModal(wxID_OK);
    else
    {
        SetReturnCode(wxID_OK);
        Hide();
    }
}
