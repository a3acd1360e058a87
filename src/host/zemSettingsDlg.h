#pragma once

#include <map>
#include <optional>
#include <vector>

#include <wx/dialog.h>

#include "common/plugin/zemActionRights.h"
#include "common/widgets/zemAutoLayoutWnd.h"
#include "common/widgets/zemValidatedPage.h"

class wxButton;
class wxCheckBox;
class wxListCtrl;
class wxListEvent;
class wxNotebook;
class wxTextCtrl;

// Configuration keys of the settings pages.
extern const char* const ZEM_KEY_FONT_OVERRIDE;
extern const char* const ZEM_KEY_SHOW_ALL_IDS;

class zemSettingsPage : public zemAutoLayoutWnd, public zemValidatedPage
{
public:
    explicit zemSettingsPage(wxWindow* parent);
    // Both bases name it; the page's rule answers for both.
    bool Validate() override = 0;
    // True when the user changed a value on the page since it was loaded:
    // saving stores only that, so what another instance stored meanwhile
    // stays.
    virtual bool Changed() const { return false; }
};

class zemAppearancePage : public zemSettingsPage
{
public:
    explicit zemAppearancePage(wxWindow* parent);
    void LoadSettings() override;
    void SaveSettings() override;
    bool Validate() override { return true; }
    bool Changed() const override;
    wxTextCtrl* FontField() const { return m_font; }

private:
    wxTextCtrl* m_font;
    wxString m_loaded;
};

// The local accounts; every change goes to the user manager at once.
class zemUsersSettingPage : public zemSettingsPage
{
public:
    enum
    {
        ID_NEW = 6000,
        ID_EDIT = 6001,
        ID_DELETE = 6002,
        ID_LIST = 6003
    };
    explicit zemUsersSettingPage(wxWindow* parent);
    void LoadSettings() override;
    void SaveSettings() override {}
    // True when some listed user may edit the users list.
    bool Validate() override;

    void OnItemSelected(wxListEvent& event);
    void OnNewUser(wxCommandEvent& event);
    void OnEditButton(wxCommandEvent& event);
    void OnDeleteUser(wxCommandEvent& event);
    void OnEditUser(wxListEvent& event);

    wxListCtrl* GetList() const { return m_list; }
    // Null when the program runs without administrator rights.
    wxButton* GetNewButton() const { return m_new; }
    wxButton* GetEditButton() const { return m_edit; }
    wxButton* GetDeleteButton() const { return m_delete; }
    int GetSelectedRow() const { return m_selected; }

private:
    void SelectRow(long row);
    wxString SelectedName() const;
    void EditSelected();

    int m_selected = -1;
    wxButton* m_new = nullptr;
    wxButton* m_edit = nullptr;
    wxButton* m_delete = nullptr;
    wxListCtrl* m_list = nullptr;
};

class zemDebugPage : public zemSettingsPage
{
public:
    explicit zemDebugPage(wxWindow* parent);
    void LoadSettings() override;
    void SaveSettings() override;
    bool Validate() override { return true; }
    bool Changed() const override;
    wxCheckBox* ShowAllIds() const { return m_showAll; }

private:
    wxCheckBox* m_showAll;
    bool m_loaded = false;
};

// The program's settings, one page per right of the logged-on user.
class zemSettingsDlg : public wxDialog
{
public:
    explicit zemSettingsDlg(wxWindow* parent);

    // Validates and saves the pages in order; stays open at the first
    // refusal. A page whose right the user lost since the dialog was built
    // saves nothing: the user is told.
    void OnOK(wxCommandEvent& event);

    wxNotebook* GetBook() const { return m_book; }
    const std::vector<zemSettingsPage*>& GetPages() const { return m_pages; }

private:
    // `needs`: the right a change on the page asks for at OK.
    void AddPage(zemSettingsPage* page, const wxString& title, std::optional<zemUnitAction> needs);

    wxNotebook* m_book;
    std::vector<zemSettingsPage*> m_pages; // the notebook owns the windows
    std::map<const zemSettingsPage*, zemUnitAction> m_needs;
};
