#pragma once

#include <map>
#include <memory>
#include <vector>

#include "pages/zemNamedPartsPage.h"

class wxButton;
class wxCheckBox;
class wxComboBox;
class wxStaticText;
class wxTextCtrl;
class zemLanguagePageList;
class zemTextBlock;

// The page's working copy of one custom language.
struct zemLanguageCopy
{
    bool deleted = false;
    bool used = false;
    std::map<uint32_t, wxString> translations; // plain texts
    wxString name;
    // Its place among the setup's languages, -1 until stored: the block is
    // looked up when the page stores, as a read of the setup replaces it.
    int stored = -1;
};

// "Translation": the custom languages of the unit's texts (LANG blocks that
// are not hidden), edited one at a time in the translation list, imported
// from and exported to translation files. At most one language is used.
class zemLanguagePage : public zemNamedPartsPage
{
public:
    enum
    {
        ID_NEW = 6000,
        ID_DELETE = 6001,
        ID_NAME = 6002,
        ID_LANGUAGES = 6003,
        ID_LIST = 6004,
        ID_IMPORT = 6005,
        ID_EXPORT = 6006,
        ID_FILTER = 6007,
        ID_USED = 6008,
    };
    static zemBasePage* Create() { return new zemLanguagePage(); }

    zemLanguagePage();
    ~zemLanguagePage() override;

    void CreateControls() override;
    void Extract() override;
    void Store() override;
    void Print(zemReport* report, wxProgressDialog* progress) override;

    wxString GetClassName() override;
    // Replaces the custom languages by the source's; the hidden ones stay.
    bool Import() override;

    // What the file dialogs of Import and Export lead to. A failure has been
    // told to the user.
    bool ImportFile(const wxString& path);
    enum
    {
        EXPORT_CANCELLED = -1,
        EXPORT_BUILT_IN = 0,
        EXPORT_CURRENT = 1,
    };
    // With a language shown, asks whether the built-in texts are exported.
    int AskExportChoice();
    // The built-in texts as "English", or the current language's translations
    // (as the list shows them) over the built-in texts.
    bool ExportFile(const wxString& path, bool currentLanguage);

    zemLanguagePageList* GetList() const { return m_list; }
    wxComboBox* GetLanguageChoice() const { return m_languages; }
    wxTextCtrl* GetNameBox() const { return m_name; }
    wxTextCtrl* GetFilterBox() const { return m_filter; }
    wxCheckBox* GetUsedBox() const { return m_used; }
    wxButton* GetDeleteButton() const { return m_delete; }
    zemLanguageCopy* GetCurrent() const { return m_current; }
    const std::vector<std::unique_ptr<zemLanguageCopy>>& GetCopies() const { return m_copies; }

protected:
    // A dropped language asks for the copy's name; the parts are the custom
    // languages.
    zemImportNamedPart* MakePart(const zemImportNamedRef& ref) const override;
    wxString GetPartClassName() const override;
    std::vector<int> GetPartIndexes(zemSetupData* setup) const override;
    bool AskCopy(const zemImportNamedRef& from, wxWindow* window, zemImportNamedRef& copy) override;

private:
    void OnLanguageSelected(wxCommandEvent& event);
    void OnNew(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnNameChanged(wxCommandEvent& event);
    void OnImport(wxCommandEvent& event);
    void OnExport(wxCommandEvent& event);
    void OnFilterChanged(wxCommandEvent& event);
    void OnUsedClicked(wxCommandEvent& event);

    void SelectLanguage(zemLanguageCopy* copy);
    void LanguageSelected();
    void UpdateControlStates();
    void Add(std::unique_ptr<zemLanguageCopy> copy);
    static std::map<uint32_t, wxString> TranslationsOf(const zemTextBlock& block);

    zemLanguagePageList* m_list = nullptr;
    wxComboBox* m_languages = nullptr;
    wxButton* m_delete = nullptr;
    wxStaticText* m_nameLabel = nullptr;
    wxTextCtrl* m_name = nullptr;
    wxTextCtrl* m_filter = nullptr;
    wxCheckBox* m_used = nullptr;
    zemLanguageCopy* m_current = nullptr;
    std::vector<std::unique_ptr<zemLanguageCopy>> m_copies;
};
