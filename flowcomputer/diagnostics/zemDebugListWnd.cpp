/*
 * Shows a debug list as a table and refreshes it on Reload. Each derived window gives the base its
 * column titles and a read function, which runs the matching channel thread through ReadList and
 * turns the records into rows of text. Reload passes a local row set to that function and reaches
 * ShowRows only after a successful read. Titles and texts are matched by position alone, so the
 * titles must stay in the order in which the column functions return their texts.
 */
#include "diagnostics/zemDebugListWnd.h"

#include <wx/sizer.h>

#include "common/widgets/zemTreeListCtrl.h"
#include "common/zemCommon.h"
#include "diagnostics/zemDebugListThreads.h"
#include "ui/page/zemToolTable.h"
#include "unit/zemFlowComputer.h"

namespace
{
// Thread must offer GetRecords, and columns must turn one of its records into a vector of texts.
// The rows are replaced only after the thread has succeeded.
template <class Thread, class Columns>
bool ReadList(zemFlowComputer& unit, zemDebugListWnd::Rows& rows, Columns columns)
{
    Thread thread(unit);
    if (!zemRunChannelThread(unit, thread, "Reading Data..."))
        return false;
    rows.clear();
    for (const auto& record : thread.GetRecords())
        rows.push_back(columns(record));
    return true;
}
} // namespace

zemDebugListWnd::zemDebugListWnd(zemFlowComputer* unit, wxWindow* parent, const std::vector<const char*>& columns,
                                 std::function<bool(zemFlowComputer&, Rows&)> read)
    : zemTabPageWnd(unit, parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, wxPanelNameStr), m_unit(unit),
      m_read(std::move(read))
{
    m_list = new zemTreeListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                 wxTR_NO_LINES | wxTR_HIDE_ROOT | wxTR_FULL_ROW_HIGHLIGHT);
    for (const char* title : columns)
        m_list->AddColumn(zemTranslate(title), 100, wxALIGN_LEFT, -1, true, false);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_list, 1, wxEXPAND);
    SetSizer(sizer);
    Bind(wxEVT_SIZE, &zemDebugListWnd::OnSize, this);
    Layout();
}

void zemDebugListWnd::OnSize(wxSizeEvent& event)
{
    Layout();
    // Skip lets the event go on to the other size handlers after the layout.
    event.Skip();
}

void zemDebugListWnd::CreateToolBar(wxToolBar* toolBar, wxWindow* tabFrame)
{
    if (!toolBar || !tabFrame)
        return;
    using Tool = zemTool<zemDebugListWnd>;
    static const Tool tools[] = {
        {zemID_TOOL_RELOAD, "Reload", "Reload Data", "png_24/normal/Refresh24.png", &zemDebugListWnd::OnReload},
        // Hook 1 is not overridden: Help does nothing here.
        {zemID_TOOL_HELP, "Help", "Help", "png_24/normal/Help24.png", &zemDebugListWnd::OnPageHook1},
    };
    zemAddTools(toolBar, tabFrame, this, tools);
}

bool zemDebugListWnd::Reload()
{
    if (!m_unit || !m_read)
        return false;
    Rows rows;
    if (!m_read(*m_unit, rows))
        return false;
    ShowRows(rows);
    return true;
}

void zemDebugListWnd::ShowRows(const Rows& rows)
{
    // The control stays frozen during the rebuild, so the user does not see the rows vanish and
    // return one by one. No path may leave before Thaw.
    m_list->Freeze();
    m_list->DeleteRoot();
    const wxTreeItemId root = m_list->AddRoot("ROOT");
    for (const std::vector<wxString>& row : rows)
    {
        // The first text creates the item itself, so an empty row has nothing to append.
        if (row.empty())
            continue;
        const wxTreeItemId item = m_list->AppendItem(root, row[0]);
        if (!item.IsOk())
            continue;
        // Column 0 was set by AppendItem, so the remaining texts start at 1.
        for (size_t column = 1; column < row.size(); ++column)
            m_list->SetItemText(item, int(column), row[column]);
    }
    m_list->Thaw();
}

zemDebugMemoryWnd::zemDebugMemoryWnd(zemFlowComputer* unit, wxWindow* parent)
    : zemDebugListWnd(unit, parent, {"Name", "Total", "Used", "Available", "Percentage Used", "Fragments"},
                      [](zemFlowComputer& u, Rows& rows) {
                          return ReadList<zemGetMemoryDebugThread>(u, rows, zemMemoryPoolColumns);
                      })
{
}

zemDebugThreadWnd::zemDebugThreadWnd(zemFlowComputer* unit, wxWindow* parent)
    : zemDebugListWnd(unit, parent, {"Name", "Stack Total", "Stack Used", "Stack %"},
                      [](zemFlowComputer& u, Rows& rows) {
                          return ReadList<zemGetThreadDebugThread>(u, rows, zemThreadStackColumns);
                      })
{
}
