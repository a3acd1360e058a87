/*
 * Gives list pages their common parts: a sortable list, column sizing, toolbar tools and a report
 * made from the rows. A derived view fills the list with BeginFill, one AppendRow per record and
 * EndFill, and gets the stored record pointers back in CompareItems when the list is sorted. The
 * report in m_report is a cached copy of the rows, so it must be dropped whenever their content or
 * order changes.
 */
#include "views/zemListReportWnd.h"

#include <wx/sizer.h>
#include <wx/toolbar.h>

#include "common/widgets/zemTreeDataPtr.h"
#include "common/zemCommon.h"
#include "host/zemConfigResources.h"
#include "report/zemReport.h"

void zemAddViewTools(wxToolBar* toolBar, wxWindow* frame, zemTabPageWnd* page, bool withReload)
{
    if (!toolBar || !frame || !page)
        return;
    // Adds a tool and binds its handler in one go, so no button is left without an action. Frame
    // receives the event and page handles it.
    auto add = [&](int id, const char* label, const char* help, const char* bitmap,
                   void (zemTabPageWnd::*handler)(wxCommandEvent&)) {
        toolBar->AddTool(id, zemTranslate(label), *GetResourceBitmap(bitmap, wxString()), zemTranslate(help));
        // Through the member pointer the call stays virtual, so a view's override runs.
        frame->Bind(wxEVT_MENU, handler, page, id);
    };
    add(zemID_TOOL_SAVE, "Save", "Save", "png_24/normal/Save24.png", &zemTabPageWnd::SaveAs);
    toolBar->AddSeparator();
    add(zemID_TOOL_PRINT, "Print", "Print", "png_24/normal/Print24.png", &zemTabPageWnd::PrintReport);
    add(zemID_TOOL_PREVIEW, "Preview", "Print Preview", "png_24/normal/Print-preveiw24.png",
        &zemTabPageWnd::ViewReport);
    toolBar->AddSeparator();
    if (withReload)
        add(zemID_TOOL_RELOAD, "Reload", "Reload Data", "png_24/normal/Refresh24.png", &zemTabPageWnd::OnReload);
    add(zemID_TOOL_HELP, "Help", "Help", "png_24/normal/Help24.png", &zemTabPageWnd::OnPageHook1);
}

zemListReportList::zemListReportList(wxWindow* parent, wxWindowID id, long style)
    : zemTreeListCtrl(parent, id, wxDefaultPosition, wxDefaultSize, style, wxDefaultValidator, "treelistctrl")
{
}

// Orders two rows by handing their records to the owner. For descending order the sign is turned,
// so 1 becomes -1 and equal rows stay at 0.
int zemListReportList::OnCompareItems(const wxTreeItemId& a, const wxTreeItemId& b)
{
    if (!m_owner)
        return 0;
    auto record = [this](const wxTreeItemId& item) -> void* {
        // The cast must name the same type that AppendRow creates. Item data of another type gives
        // a null record, so CompareItems has to cope with null.
        auto* data = dynamic_cast<zemTreeDataPtr<void*>*>(GetItemData(item));
        return data ? data->GetPtr() : nullptr;
    };
    const int result = m_owner->CompareItems(record(a), record(b));
    return m_owner->IsAscending() ? result : -result;
}

zemListReportWnd::zemListReportWnd(zemUnit* unit, wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                   const wxSize& size, long style, const wxString& name)
    : zemTabPageWnd(unit, parent, id, pos, size, style, name)
{
    m_list = new zemListReportList(this, ID_LIST,
                                   wxTR_NO_LINES | wxTR_HIDE_ROOT | wxTR_FULL_ROW_HIGHLIGHT | wxBORDER_SUNKEN);
    m_list->SetOwner(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_list, 1, wxEXPAND, 0);
    SetSizer(sizer);
    Bind(wxEVT_SIZE, [this](wxSizeEvent&) { LayoutList(); });
    m_list->Bind(wxEVT_LIST_COL_CLICK, &zemListReportWnd::OnColumnClick, this);
    Layout();
}

zemListReportWnd::~zemListReportWnd()
{
    DropReport();
}

void zemListReportWnd::CreateToolBar(wxToolBar* toolBar, wxWindow* tabFrame)
{
    zemAddViewTools(toolBar, tabFrame, this, true);
}

bool zemListReportWnd::Reload()
{
    DropReport();
    return true;
}

void zemListReportWnd::DropReport()
{
    zemReport::Delete(m_report);
    m_report = nullptr;
}

// Treats all rows as equal; a view overrides this to give its columns an order.
int zemListReportWnd::CompareItems(void*, void*)
{
    return 0;
}

void zemListReportWnd::LayoutList()
{
    Layout();
}

void zemListReportWnd::SortList()
{
    const wxTreeItemId root = m_list->GetRootItem();
    // There is no root before the first fill, and a header can already be clicked then.
    if (root.IsOk())
        m_list->SortChildren(root);
}

// A click on the current sort column turns the direction, a click on another starts ascending.
// From column 1 descending, a click on 1 gives 1 ascending and a click on 0 gives 0 ascending.
void zemListReportWnd::OnColumnClick(wxListEvent& event)
{
    DropReport();
    const int column = event.GetColumn();
    if (column == m_sortColumn)
        m_ascending = !m_ascending;
    else
    {
        m_sortColumn = column;
        m_ascending = true;
    }
    SortList();
}

// Leaves the list hidden while rows are added, so each call needs an EndFill to show it again.
wxTreeItemId zemListReportWnd::BeginFill()
{
    m_list->Hide();
    m_list->DeleteRoot();
    return m_list->AddRoot("ROOT");
}

// Needs the root made by BeginFill. Only the pointer is kept, so the record must live as long as
// its row.
wxTreeItemId zemListReportWnd::AppendRow(const wxString& firstColumn, void* record)
{
    return m_list->AppendItem(m_list->GetRootItem(), firstColumn, -1, -1, new zemTreeDataPtr<void*>(record));
}

void zemListReportWnd::EndFill(int fallbackWidth)
{
    for (int column = 0; column < m_list->GetColumnCount(); ++column)
    {
        // Measures the header width with -2 and then the content width with -1. With a header of
        // 80, content of 120 keeps 120, while content of 50 takes the fallback width; a fallback
        // of -2 gives the header's 80.
        m_list->SetColumnWidth(column, -2);
        const int header = m_list->GetColumnWidth(column);
        m_list->SetColumnWidth(column, -1);
        if (header > m_list->GetColumnWidth(column))
            m_list->SetColumnWidth(column, fallbackWidth);
    }
    SortList();
    m_list->Show();
    Layout();
}

// Builds the report on the first call and returns the same one until DropReport. The page keeps
// ownership, so a caller must not hold the pointer across a Reload or a header click.
zemReport* zemListReportWnd::BuildReport()
{
    if (m_report)
        return m_report;
    m_report = zemReport::Create();
    const int columns = m_list->GetColumnCount();
    m_report->BeginTable(*wxWHITE, 0);
    m_report->BeginRow(*wxWHITE);
    for (int column = 0; column < columns; ++column)
    {
        m_report->BeginCell(*wxWHITE, 1);
        m_report->AddText(m_list->GetColumnText(column));
        m_report->EndCell();
    }
    m_report->EndRow();
    const wxTreeItemId root = m_list->GetRootItem();
    wxTreeItemIdValue cookie;
    // Walks the rows in their displayed order. The hidden root is not printed, and without a root
    // the table has only its header row.
    for (wxTreeItemId row = root.IsOk() ? m_list->GetFirstChild(root, cookie) : wxTreeItemId(); row.IsOk();
         row = m_list->GetNextChild(root, cookie))
    {
        m_report->BeginRow(*wxWHITE);
        for (int column = 0; column < columns; ++column)
        {
            m_report->BeginCell(*wxWHITE, 1);
            m_report->AddText(m_list->GetItemText(row, column));
            m_report->EndCell();
        }
        m_report->EndRow();
    }
    m_report->EndTable();
    return m_report;
}
