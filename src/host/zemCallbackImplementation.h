#pragma once

#include "common/plugin/zemMainCallback.h"

// The host's services, one object for the host itself (empty plug-in path)
// and one per plug-in, bound to the resource archive beside its owner.
class zemCallbackImplementation : public zemMainCallback
{
public:
    explicit zemCallbackImplementation(const wxString& pluginPath);
    ~zemCallbackImplementation() override;

    wxString GetProgramFilePath(wxString fileName) override;
    wxString GetProgramDir() override;
    void SetProgramDir(wxString dir) override;
    zemUnitType* RegisterUnitType(wxString displayName, wxString className, unsigned short typeId) override;
    void AddResourceZip(wxString archiveName) override;
    wxBitmap* GetResourceBitmap(wxString entryName) override;
    wxString GetResourceText(wxString entryName) override;
    void PrintReport(zemReport* report) override;
    void PreviewReport(zemReport* report) override;
    bool SelectConnection(wxWindow* parent, zemUnit* unit) override;
    bool RunWithProgress(wxWindow* parent, wxString title, zemProgressThread* thread, int style) override;
    wxWindow* CreateView(wxString className, zemUnit* unit, int flags) override;
    wxString GetUserName() override;
    unsigned int GetUserRights() override;
    void SetGlobalText(wxString text) override;
    void AddTranslationCatalog(wxString catalogName) override;
    wxString ReadConfigString(wxString key, wxString defaultValue) override;
    int ReadConfigLong(wxString key, int defaultValue) override;
    bool ReadConfigBool(wxString key, bool defaultValue) override;
    bool HelpDisplayIndex() override;
    bool HelpDisplayContents() override;
    void HelpDisplay(wxString keyword) override;
    void HelpAddBook(wxString bookPath) override;
    wxString GetLocalizedPath(wxString fileName, bool fallback) override;
    wxIcon GetAppIcon() override;

    const wxString& GetArchiveDir() const { return m_archiveDir; }
    const wxString& GetArchivePath() const { return m_archivePath; }

private:
    wxString m_programDir;
    wxString m_archiveDir;
    wxString m_archivePath;
};

// The help controller that slots 20 to 23 use; null until start-up makes one.
class wxHtmlHelpController;
void zemSetHelpController(wxHtmlHelpController* help);
wxHtmlHelpController* zemGetHelpController();
// The application icon (slot 25 and the host's top-level windows).
const wxIcon& zemGetAppIcon();
