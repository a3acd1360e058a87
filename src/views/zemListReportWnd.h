#pragma once

#include <wx/listbase.h>
#include <wx/weakref.h>

#include "common/widgets/zemTreeListCtrl.h"
#include "report/zemTabPageWnd.h"

class zemListReportWnd;

// Adds the views' Save, Print, Preview, (Reload) and Help tools to a toolbar
// and binds their clicks on the frame to the page's virtual operations.
void zemAddViewTools(wxToolBar* toolBar, wxWindow* frame, zemTabPageWnd* page, bool withReload);

// The list of a record view; its item comparison asks the owning view.
class zemListReportList : public zemTreeListCtrl
{
public:
    zemListReportList(wxWindow* parent, wxWindowID id, long style);
    void SetOwner(zemListReportWnd* owner) { m_owner = owner; }
    int OnCompareItems(const wxTreeItemId& a, const wxTreeItemId& b) override;

private:
    zemListReportWnd* m_owner = nullptr;
};

// Base of the record views that show a unit's alarms and events as a sortable
// table. Each row carries a pointer to the view's record for it; the view
// owns the records, the list the item data. Virtuals after those of
// zemTabPageWnd keep their order; append only.
class zemListReportWnd : public zemTabPageWnd
{
public:
    static constexpr int ID_LIST = 6009;

    zemListReportWnd(zemUnit* unit, wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize, long style = 0, const wxString& name = "zemListReportWnd");
    ~zemListReportWnd() override;

    void CreateToolBar(wxToolBar* toolBar, wxWindow* tabFrame) override;
    // Drops the cached report; every view's reload calls it first.
    bool Reload() override;
    // The cached report, built on first use; it stays the view's.
    zemReport* BuildReport() override;

    virtual int CompareItems(void* a, void* b);
    virtual void LayoutList();

    void SortList();
    void OnColumnClick(wxListEvent& event);

    zemListReportList* GetList() const { return m_list; }
    bool IsAscending() const { return m_ascending; }
    int GetSortColumn() const { return m_sortColumn; }

protected:
    // Fill steps shared by every view: BeginFill hides the list and gives a
    // fresh root; AppendRow adds a row for a record; EndFill sizes the
    // columns (fallbackWidth when a header is wider than its cells; -2 keeps
    // the header's width), sorts and shows the list.
    wxTreeItemId BeginFill();
    wxTreeItemId AppendRow(const wxString& firstColumn, void* record);
    void EndFill(int fallbackWidth);
    void DropReport();

    // The unit window destroys a page's children before the page: the views'
    // destructors see the list gone.
    wxWeakRef<zemListReportList> m_list;
    bool m_ascending = true;
    int m_sortColumn = 0;
    zemReport* m_report = nullptr;
};
