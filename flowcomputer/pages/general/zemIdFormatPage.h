#pragma once

#include <memory>
#include <vector>

#include <wx/dialog.h>

#include "pages/zemPageSupport.h"
#include "pages/zemPrintedPage.h"
#include "setup/zemIdFormatModule.h"

class wxButton;
class wxCheckBox;
class wxTextCtrl;
class wxTreeEvent;
class wxTreeItemId;
class zemIdDragEvent;
class zemIDTree;
class zemTreeListCtrl;

using zemIdFormatEntry = zemIdFormatModule::zemIdFormatInfo;

// The order of the page's entries: by id number, then element, an entry for
// every element after the single elements of its id.
bool zemIdFormatLess(const zemIdFormatEntry& a, const zemIdFormatEntry& b);

// "Change formatting options...": width 1-20 and decimals 0-20 of one entry,
// and "Affect All Indexes" for an element id. OK writes the entry only when
// both values are good.
class zemIdFormatEditDlg : public wxDialog
{
public:
    zemIdFormatEditDlg(wxWindow* parent, bool showAffectAll, zemIdFormatEntry* entry);

    bool Validate() override;
    // The message for two texts, empty when both are good (then *width and
    // *decimals hold them).
    static wxString CheckValues(const wxString& widthText, const wxString& decimalsText, uint8_t* width,
                                uint8_t* decimals);

    wxTextCtrl* GetWidthField() const { return m_width; }
    wxTextCtrl* GetDecimalsField() const { return m_decimals; }
    wxCheckBox* GetAffectAllBox() const { return m_affectAll; }

private:
    zemIdFormatEntry* m_entry;
    wxTextCtrl* m_width = nullptr;
    wxTextCtrl* m_decimals = nullptr;
    wxCheckBox* m_affectAll = nullptr;
};

// The unit's display formats (IDFM block): ids dropped from the tree onto the
// list get a width and decimals through the dialog. The page edits a working
// copy; an empty list leaves no IDFM block in the setup.
class zemIdFormatPage : public zemPrintedPage, public zemBlockImportPart
{
public:
    enum
    {
        ID_TREE = 6000,
        ID_LIST = 6001,
        ID_EDIT = 6002,
        ID_DELETE = 6003,
    };
    static zemBasePage* Create() { return new zemIdFormatPage(); }

    zemIdFormatPage();

    void CreateControls() override;
    void Extract() override;
    void Store() override;
    void Print(zemReport* report, wxProgressDialog* progress) override;

    wxString GetClassName() override;
    // Replaces the formats by the source's; a source without any removes them.
    bool Import() override;

    zemIDTree* GetTree() const { return m_tree; }
    zemTreeListCtrl* GetList() const { return m_list; }
    wxButton* GetEditButton() const { return m_edit; }
    wxButton* GetDeleteButton() const { return m_delete; }
    size_t GetEntryCount() const { return m_entries.size(); }
    const zemIdFormatEntry& GetEntry(size_t i) const { return *m_entries[i]; }
    // The entry a row stands for.
    zemIdFormatEntry* GetRowEntry(const wxTreeItemId& row) const;

private:
    void OnDragStart(zemIdDragEvent& event);
    void OnDragOver(zemIdDragEvent& event);
    void OnDrop(zemIdDragEvent& event);
    void OnEdit(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnItemActivated(wxTreeEvent& event);
    void OnSelectionChanged(wxTreeEvent& event);
    void OnListKeyDown(wxTreeEvent& event);

    bool OverList(const wxPoint& screen) const;
    void FillRow(const wxTreeItemId& row, zemIdFormatEntry* entry);
    void AddRow(zemIdFormatEntry* entry);
    void RebuildList();
    void SortList();
    void UpdateButtons();
    zemIdType* Resolve(const zemIdFormatEntry& entry);
    wxString IdText(const zemIdFormatEntry& entry);
    void Edit();
    void Delete();

    zemIDTree* m_tree = nullptr;
    zemTreeListCtrl* m_list = nullptr;
    wxButton* m_edit = nullptr;
    wxButton* m_delete = nullptr;
    std::vector<std::unique_ptr<zemIdFormatEntry>> m_entries;
};
