#pragma once

#include <memory>
#include <vector>

#include <wx/dialog.h>

#include "ids/zemIdChangeListener.h"
#include "pages/zemNamedPartsPage.h"
#include "ui/import/zemImportParts.h"

class wxButton;
class wxComboBox;
class wxTextCtrl;
class zemActiveDataReportBlock;
class zemIDList;
class zemIDTree;
class zemIdType;

// The unit's named id reports (one ACTD block each; the texts call a report
// a "setup"). One report at a time is shown in the id list, which holds its
// ids until another report is chosen. Reports made, renamed or deleted here
// reach the setup only on Store.
class zemIdReportPage : public zemNamedPartsPage
{
public:
    enum
    {
        ID_REPORTS = 6000,
        ID_NEW = 6001,
        ID_RENAME = 6002,
        ID_DELETE = 6003,
    };
    static constexpr int MAX_ID_BYTES = 51200;
    static zemBasePage* Create() { return new zemIdReportPage(); }

    struct ReportEntry
    {
        // Found again by name at every use: a change of the dictionary's
        // ids (a read that registers the custom ids anew) replaces them.
        std::vector<zemKeptId> ids;
        wxString name;
        // The report's block by its UID, looked up when the page stores: a
        // read of the setup replaces blocks. None until stored.
        bool stored = false;
        uint32_t uid = 0;
        bool deleted = false;
    };

    zemIdReportPage();
    ~zemIdReportPage() override;

    void CreateControls() override;
    void Extract() override;
    // False, after a message, while a report has no ids.
    bool Validate() override;
    void Store() override;
    void Print(zemReport* report, wxProgressDialog* progress) override;

    wxString GetClassName() override;
    // Replaces every report by copies of the source's, which keep their UIDs.
    bool Import() override;

    wxComboBox* GetReportChoice() const { return m_reports; }
    wxButton* GetNewButton() const { return m_new; }
    wxButton* GetRenameButton() const { return m_rename; }
    wxButton* GetDeleteButton() const { return m_delete; }
    zemIDTree* GetTree() const { return m_tree; }
    zemIDList* GetList() const { return m_list; }
    ReportEntry* GetCurrent() const { return m_current; }
    size_t GetEntryCount() const { return m_entries.size(); }

protected:
    // A dropped report asks for the copy's name and element.
    zemImportNamedPart* MakePart(const zemImportNamedRef& ref) const override;
    wxString GetPartClassName() const override;
    std::vector<int> GetPartIndexes(zemSetupData* setup) const override;
    bool AskCopy(const zemImportNamedRef& from, wxWindow* window, zemImportNamedRef& copy) override;

private:
    void OnReportSelected(wxCommandEvent& event);
    void OnNew(wxCommandEvent& event);
    void OnRename(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    // Keeps the shown ids, then shows the report of the combo's selection.
    void ReportSelected();
    void AppendToChoice(ReportEntry* entry);
    // The entry's ids as the dictionary now holds them; those gone are left out.
    std::vector<zemIdType*> IdsOf(const ReportEntry& entry);
    static std::vector<zemKeptId> Keep(const std::vector<zemIdType*>& ids);
    void Forget(ReportEntry* entry);

    wxComboBox* m_reports = nullptr;
    wxButton* m_new = nullptr;
    wxButton* m_rename = nullptr;
    wxButton* m_delete = nullptr;
    zemIDTree* m_tree = nullptr;
    zemIDList* m_list = nullptr;
    ReportEntry* m_current = nullptr;
    std::vector<std::unique_ptr<ReportEntry>> m_entries;
};

// Asks for the name and the element of a report dropped on the page.
class zemImportReportDialog : public zemImportNameDialog
{
public:
    zemImportReportDialog(wxWindow* parent, const wxString& name);
    wxString GetReportName() const { return GetChosenName(); }
};
