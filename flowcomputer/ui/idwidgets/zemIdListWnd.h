#pragma once

#include <memory>
#include <vector>

#include <wx/timer.h>

#include "ids/zemIdChangeListener.h"
#include "report/zemTabPageWnd.h"

class wxTreeItemId;
class zemFlowComputer;
class zemGetDataThread;
class zemIDTree;
class zemIdType;
class zemReport;

// The auto-reload prompt's answer: whole seconds, at least 1; more than
// MAX_RELOAD_SECONDS count as that many, so the interval in milliseconds
// always fits an int. False for anything else.
bool zemParseReloadSeconds(const wxString& text, int& seconds);

// A tab of the unit window that lists ids with their current values and
// units: every id of the active (kind 1) or battery (kind 2) data area, or
// the ids of one id report (kind 0). Each reload reads the unit through a
// channel of its own under the host's progress window. The ids of a report
// are found again by name after the dictionary's ids changed.
class zemIdListWnd : public zemTabPageWnd, protected zemIdChangeListener
{
public:
    static constexpr int ID_TOOL_AUTO_RELOAD = 6000;
    static constexpr int ID_TOOL_STOP_AUTO_RELOAD = 6001;
    static constexpr int ID_TIMER = 6002;
    static constexpr int DEFAULT_INTERVAL_MS = 10000;
    // Seconds the auto-reload prompt accepts at most (a day).
    static constexpr int MAX_RELOAD_SECONDS = 86400;

    zemIdListWnd(zemFlowComputer* unit, wxWindow* parent, int kind);
    zemIdListWnd(zemFlowComputer* unit, wxWindow* parent, const std::vector<zemIdType*>& ids);
    ~zemIdListWnd() override;

    void CreateToolBar(wxToolBar* toolBar, wxWindow* tabFrame) override;
    bool Reload() override;
    // The report stays the tab's until the next one is built.
    zemReport* BuildReport() override;

    // The page's close step: a page told to go reads the unit no more, so
    // the auto reload stops (a window closed with force goes at idle time).
    void CloseView(wxCloseEvent& event) override;

    void OnAutoRefresh(wxCommandEvent& event);
    void OnStopAutoRefresh(wxCommandEvent& event);

    zemIDTree* GetTree() const { return m_tree; }
    int GetKind() const { return m_kind; }
    wxTimer& GetTimer() { return m_timer; }
    int GetInterval() const { return m_interval; }
    const std::vector<zemIdType*>& GetReportIds() const { return m_ids; }

protected:
    void IdsReplacing() override;
    void IdsReplaced() override;

private:
    // The report's ids found again once after a change; a second call does nothing.
    void FindKeptIds();
    void CreateLayout();
    void ShowResults(const zemGetDataThread& thread);
    void AddItemToReport(const wxTreeItemId& item, zemReport& report, bool skipHeading);
    void OnTimer(wxTimerEvent& event);

    zemFlowComputer* m_unit;
    std::vector<zemIdType*> m_ids;
    std::vector<zemKeptId> m_keptIds;
    bool m_idsKept = false;
    int m_kind;
    zemIDTree* m_tree = nullptr;
    wxTimer m_timer;
    int m_interval = DEFAULT_INTERVAL_MS;
    zemReport* m_report = nullptr;
};

// Installs the makers of the id list windows on the unit's window set and
// the setup window's maker of the ID Information window.
void zemInstallIdListWindows();
