/*
 * Shows a unit's ids in a three-column tree, reads their values from the unit on demand or by
 * timer, and turns the rows into a report. The tree is filled either from a named data area or
 * from a given id list, and that list has to survive a change of the dictionary. A reload runs a
 * data thread over the unit's comms channel, then writes the results into the rows found by id.
 * Reports are built from the text in the tree, so they hold the values of the last successful
 * reload.
 */
#include "ui/idwidgets/zemIdListWnd.h"

#include <algorithm>

#include <wx/choicdlg.h>
#include <wx/sizer.h>
#include <wx/textdlg.h>
#include <wx/toolbar.h>

#include "common/plugin/zemComms.h"
#include "common/plugin/zemMainCallback.h"
#include "common/plugin/zemUnitInterfaces.h"
#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "ids/zemIdFormat.h"
#include "report/zemReport.h"
#include "ui/idwidgets/zemGetDataThread.h"
#include "ui/idwidgets/zemIDFilterDlg.h"
#include "ui/idwidgets/zemIDTree.h"
#include "ui/page/zemToolTable.h"
#include "ui/setupwindow/zemSetupWindow.h"
#include "unit/zemFlowComputer.h"
#include "unit/zemFlowComputerWindows.h"

namespace
{
constexpr int kProgressStyle = 0x2F;
constexpr uint64_t kAllIds = ~uint64_t(0);

void ShowMessage(const char* text)
{
    zemMessageBox(zemTranslate(text), wxMessageBoxCaptionStr, wxOK | wxCENTRE);
}
} // namespace

// Accepts a whole decimal number from 1 up and caps it at MAX_RELOAD_SECONDS. Empty text, trailing
// characters and 0 return false and leave `seconds` as it was.
bool zemParseReloadSeconds(const wxString& text, int& seconds)
{
    long value = 0;
    if (!text.ToCLong(&value) || value < 1)
        return false;
    seconds = int(std::min<long>(value, zemIdListWnd::MAX_RELOAD_SECONDS));
    return true;
}

zemIdListWnd::zemIdListWnd(zemFlowComputer* unit, wxWindow* parent, int kind)
    : zemTabPageWnd(unit, parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, wxPanelNameStr), m_unit(unit),
      m_kind(kind), m_timer(this, ID_TIMER)
{
    CreateLayout();
    // Kinds other than 1 and 2 have no data area, so their tree stays empty.
    const wxString area = kind == 1 ? "active_data" : kind == 2 ? "battery_data" : wxString();
    if (!area.empty() && unit && unit->GetIdManager())
        m_tree->Fill(*unit->GetIdManager(), kAllIds, 0, 0, 0, area);
}

zemIdListWnd::zemIdListWnd(zemFlowComputer* unit, wxWindow* parent, const std::vector<zemIdType*>& ids)
    : zemTabPageWnd(unit, parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, wxPanelNameStr), m_unit(unit),
      m_ids(ids), m_kind(0), m_timer(this, ID_TIMER)
{
    CreateLayout();
    zemFCIdManager* manager = unit ? unit->GetIdManager() : nullptr;
    if (!manager)
        return;
    ListenToIds(manager);
    // The tree may fill again before this window hears of the change.
    m_tree->SetRefill(manager, [this, manager] {
        FindKeptIds();
        m_tree->Fill(*manager, kAllIds, 0, 0, 0, wxString(), &m_ids);
    });
    m_tree->Fill(*manager, kAllIds, 0, 0, 0, wxString(), &m_ids);
}

// Runs while the old entries still exist: each id is turned into a zemKeptId that can be looked up
// later, and m_ids is emptied so that no pointer to a replaced entry stays in it.
void zemIdListWnd::IdsReplacing()
{
    m_keptIds.clear();
    for (zemIdType* id : m_ids)
        m_keptIds.emplace_back(id);
    m_ids.clear();
    m_idsKept = true;
}

void zemIdListWnd::IdsReplaced()
{
    FindKeptIds();
}

// Rebuilds m_ids from the kept ids in their old order; an id the new dictionary lacks is dropped.
// The m_idsKept flag makes this happen once per change: without it the second caller would find
// m_keptIds empty and wipe the restored list.
void zemIdListWnd::FindKeptIds()
{
    zemFCIdManager* manager = GetListenedIds();
    if (!m_idsKept || !manager)
        return;
    m_idsKept = false;
    m_ids.clear();
    for (const zemKeptId& kept : m_keptIds)
        if (zemIdType* id = kept.Find(*manager))
            m_ids.push_back(id);
    m_keptIds.clear();
}

zemIdListWnd::~zemIdListWnd()
{
    m_timer.Stop();
    zemReport::Delete(m_report);
}

void zemIdListWnd::CreateLayout()
{
    m_tree = new zemIDTree(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                           wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_FULL_ROW_HIGHLIGHT | wxTR_HIDE_ROOT);
    m_tree->SetUnit(m_unit);
    // The column order is relied on elsewhere: ShowResults writes values to column 1 and units to
    // column 2, and the report reads columns 0 to 2.
    for (const char* title : {"ID", "Value", "Units"})
        m_tree->AddColumn(zemTranslate(title), 100, wxALIGN_LEFT, -1, true, false);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_tree, 1, wxEXPAND);
    SetSizer(sizer);
    Layout();
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        Layout();
        // Skip lets the other size handlers see the event too.
        event.Skip();
    });
    Bind(wxEVT_TIMER, &zemIdListWnd::OnTimer, this, ID_TIMER);
}

void zemIdListWnd::CreateToolBar(wxToolBar* toolBar, wxWindow* tabFrame)
{
    if (!toolBar || !tabFrame)
        return;
    // Each entry ties a tool id to the member function that handles it; separators have none.
    static const zemTool<zemIdListWnd> tools[] = {
        {zemID_TOOL_SAVE, "Save", "Save", "png_24/normal/Save24.png", &zemIdListWnd::SaveAs},
        {wxID_SEPARATOR, nullptr, nullptr, nullptr, nullptr},
        {zemID_TOOL_PRINT, "Print", "Print", "png_24/normal/Print24.png", &zemIdListWnd::PrintReport},
        {zemID_TOOL_PREVIEW, "Preview", "Print Preview", "png_24/normal/Print-preveiw24.png",
         &zemIdListWnd::ViewReport},
        {wxID_SEPARATOR, nullptr, nullptr, nullptr, nullptr},
        {zemID_TOOL_RELOAD, "Reload", "Reload Data", "png_24/normal/Refresh24.png", &zemIdListWnd::OnReload},
        {ID_TOOL_AUTO_RELOAD, "Auto reload", "Automatically refreshes the data after a period of time",
         "png_24/normal/Refresh24.png", &zemIdListWnd::OnAutoRefresh},
        {ID_TOOL_STOP_AUTO_RELOAD, "Stop Auto reload", "Stops auto reloading of data.", "png_24/normal/Stop24.png",
         &zemIdListWnd::OnStopAutoRefresh},
        {zemID_TOOL_HELP, "Help", "Help", "png_24/normal/Help24.png", &zemIdListWnd::OnPageHook1},
    };
    zemAddTools(toolBar, tabFrame, this, tools);
}

void zemIdListWnd::OnAutoRefresh(wxCommandEvent&)
{
    // Stopped before the dialog opens, so no reload starts behind it. Cancelling or an empty
    // answer therefore leaves auto refresh off.
    m_timer.Stop();
    wxString answer = wxString::Format("%d", m_interval / 1000);
    for (;;)
    {
        wxTextEntryDialog dialog(this, zemTranslate("Enter auto refresh interval (in seconds):"),
                                 zemTranslate("Auto Refresh"), answer, wxOK | wxCANCEL | wxCENTRE);
        // The answer is kept across the loop, so a rejected entry is offered again for correction.
        answer = dialog.ShowModal() == wxID_OK ? dialog.GetValue() : wxString();
        if (answer.empty())
            return;
        int seconds = 0;
        if (zemParseReloadSeconds(answer, seconds))
        {
            // The interval is held in milliseconds: an answer of 5 gives 5000.
            m_interval = seconds * 1000;
            m_timer.Start(m_interval, wxTIMER_CONTINUOUS);
            return;
        }
        ShowMessage("Please enter a valid number greater then 1");
    }
}

void zemIdListWnd::CloseView(wxCloseEvent& event)
{
    zemTabPageWnd::CloseView(event);
    // A vetoed close keeps the window, and with it the auto refresh.
    if (!event.GetVeto())
        m_timer.Stop();
}

void zemIdListWnd::OnStopAutoRefresh(wxCommandEvent&)
{
    m_timer.Stop();
}

void zemIdListWnd::OnTimer(wxTimerEvent&)
{
    Reload();
}

// Reads the values anew and returns whether the thread succeeded. A missing channel or a failed
// opening is reported to the user; a cancelled read ends without a message from here.
bool zemIdListWnd::Reload()
{
    // The timer rests during the read, because the progress window and message boxes process
    // events and a tick could enter Reload again. It is restarted at the end, after failures too,
    // so the full interval counts from there.
    const bool wasRunning = m_timer.IsRunning();
    m_timer.Stop();
    bool ok = false;
    zemUnitInfo* info = m_unit ? m_unit->GetUnitInfo() : nullptr;
    zemComms* channel = info ? info->GetComms() : nullptr;
    zemMainCallback* host = zemGetMainCallback();
    if (!channel)
        ShowMessage("Error connecting to the unit!");
    else
    {
        // Opening talks to the unit too: under the progress window's Abort.
        std::unique_ptr<zemGetDataThread> thread(new zemGetDataThread());
        thread->Setup(m_unit, channel, m_kind, m_ids);
        thread->SetOpenFirst(true);
        channel->SetProgressMonitor(thread.get());
        if (host)
            host->RunWithProgress(wxWindow::FindFocus(), zemTranslate("Reading Data..."), thread.get(), kProgressStyle);
        ok = thread->IsOk();
        const bool openFailed = thread->OpenFailed() && !thread->IsCancelled();
        // The channel holds a raw pointer to the thread, so it is cleared before the thread is
        // destroyed at the end of this block.
        channel->SetProgressMonitor(nullptr);
        channel->Close();
        channel->Release();
        if (ok)
            ShowResults(*thread);
        else if (openFailed)
            ShowMessage("Error opening the communications to the unit!");
    }
    if (wasRunning)
        m_timer.Start(m_interval, wxTIMER_CONTINUOUS);
    return ok;
}

void zemIdListWnd::ShowResults(const zemGetDataThread& thread)
{
    m_tree->Freeze();
    for (zemIdValueRecord* record : thread.GetResults())
    {
        const wxTreeItemId item = m_tree->FindItem(record->id);
        // An id without a row in the tree is skipped.
        if (!item.IsOk())
            continue;
        m_tree->SetItemText(item, 1, zemIdFormat::FormatValue(*record->id, &record->value));
        m_tree->SetItemText(item, 2, zemIdFormat::GetUnitText(*record->id));
    }
    m_tree->Thaw();
}

// Builds the report for the whole tree or for one folder, and returns null if the user cancels the
// choice. The window keeps ownership: the report lives until the next one is built or the window
// is destroyed.
zemReport* zemIdListWnd::BuildReport()
{
    wxTreeItemId start = m_tree->GetSelection();
    bool ask = start.IsOk();
    // A selected id stands for its folder, so "Save Selected" on one id saves all rows of that
    // folder. An id directly under the root has no such folder, and the whole tree is taken
    // without asking.
    if (ask && !m_tree->HasChildren(start))
    {
        start = m_tree->GetItemParent(start);
        ask = start.IsOk() && start != m_tree->GetRootItem();
    }
    if (!ask)
        start = m_tree->GetRootItem();
    else
    {
        wxArrayString entries;
        const bool saving = IsSaving();
        entries.Add(zemTranslate(saving ? "Save All" : "Print All"));
        entries.Add(zemTranslate(saving ? "Save Selected" : "Print Selected"));
        const wxString text = zemTranslate(saving ? "Select data to save..." : "Select data to print...");
        const int choice = wxGetSingleChoiceIndex(text, text, entries, this, -1, -1, true, 200, 150, 0);
        if (choice < 0)
            return nullptr;
        if (choice == 0)
            start = m_tree->GetRootItem();
    }
    // The old report is deleted only past the cancel return, so cancelling leaves it intact.
    zemReport::Delete(m_report);
    m_report = zemReport::Create();
    m_report->BeginTable(*wxWHITE, 0);
    // The starting item gets no heading of its own; headings begin with the folders below it.
    if (start.IsOk())
        AddItemToReport(start, *m_report, true);
    m_report->EndTable();
    return m_report;
}

// Walks the tree depth first in display order. An item with children gives a bold heading across
// all three columns, followed by its children; an item without children gives one row of three
// cells.
void zemIdListWnd::AddItemToReport(const wxTreeItemId& item, zemReport& report, bool skipHeading)
{
    if (m_tree->HasChildren(item))
    {
        if (!skipHeading)
        {
            report.BeginRow(*wxWHITE);
            report.BeginCell(*wxWHITE, 3);
            report.BeginStyle(zemRS_Bold);
            report.AddText(m_tree->GetItemText(item, 0));
            report.EndStyle(zemRS_Bold);
            report.EndCell();
            report.EndRow();
        }
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = m_tree->GetFirstChild(item, cookie); child.IsOk();
             child = m_tree->GetNextChild(item, cookie))
            AddItemToReport(child, report, false);
        return;
    }
    report.BeginRow(*wxWHITE);
    for (int column = 0; column < 3; ++column)
    {
        report.BeginCell(*wxWHITE, 1);
        report.AddText(m_tree->GetItemText(item, column));
        report.EndCell();
    }
    report.EndRow();
}

void zemInstallIdListWindows()
{
    // The current set is read, changed and stored back, so the window makers not assigned here are
    // preserved.
    zemFlowComputerWindows windows = zemGetFlowComputerWindows();
    windows.idListOverArea = [](zemFlowComputer* unit, wxWindow* parent, int kind) -> zemTabPageWnd* {
        return new zemIdListWnd(unit, parent, kind);
    };
    windows.idListOverReport = [](zemFlowComputer* unit, wxWindow* parent, const wxString&,
                                  const std::vector<zemIdType*>& ids) -> zemTabPageWnd* {
        return new zemIdListWnd(unit, parent, ids);
    };
    zemSetFlowComputerWindows(windows);
    zemSetIdInfoWindowMaker(&zemMakeIdInfoWindow);
}
