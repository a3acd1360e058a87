#pragma once

#include <map>

#include "common/widgets/zemTreeListCtrl.h"
#include "pages/general/zemFatCheckItems.h"
#include "pages/zemPageSupport.h"
#include "pages/zemPrintedPage.h"

class wxButton;
class wxTreeEvent;

// The FAT check schedule: one row per item with a child row per id/value
// pair. The page edits copies of the items; Store writes them back and lets
// the calculation script follow.
class zemFATCheckPage : public zemPrintedPage, public zemBlockImportPart
{
public:
    enum
    {
        ID_NEW = 6000,
        ID_EDIT = 6001,
        ID_DELETE = 6002,
        ID_TABLE = 6003,
    };
    static zemBasePage* Create() { return new zemFATCheckPage(); }

    zemFATCheckPage();

    void CreateControls() override;
    void Extract() override;
    void Store() override;
    void Print(zemReport* report, wxProgressDialog* progress) override;

    int GetPriority() override { return 110; }
    wxString GetClassName() override;
    bool Import() override;

    zemTreeListCtrl* GetTable() const { return m_table; }
    const zemFatItemList& GetItems() const { return m_items; }
    // The item and the pair position (0 for the item's own row) of a row.
    std::pair<zemFatCheckItem*, int> GetRowData(const wxTreeItemId& row) const;
    wxTreeItemId GetItemRow(zemFatCheckItem* item) const;
    // The "Item" text of an item: its moment in the unit's date format.
    wxString MomentText(const zemFatCheckItem& item);

private:
    void OnNew(wxCommandEvent& event);
    void OnEdit(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnItemActivated(wxTreeEvent& event);
    void RefreshItemRow(zemFatCheckItem* item);
    void EditRow(const wxTreeItemId& row);

    zemTreeListCtrl* m_table = nullptr;
    zemFatItemList m_items;
    std::map<zemFatCheckItem*, zemTreeItemRef> m_rows; // reads as gone once the row is deleted
};
