#pragma once

#include <functional>
#include <vector>

#include "report/zemTabPageWnd.h"

class zemFlowComputer;
class zemTreeListCtrl;

// A tab listing one of the unit's debug lists, one row per record under a
// hidden root. Each Reload reads the list over a fresh channel under the
// progress window; a failed read keeps the rows shown.
class zemDebugListWnd : public zemTabPageWnd
{
public:
    using Rows = std::vector<std::vector<wxString>>;

    void CreateToolBar(wxToolBar* toolBar, wxWindow* tabFrame) override;
    bool Reload() override;

    zemTreeListCtrl* GetList() const { return m_list; }

protected:
    // `read` fills the rows and tells whether the whole read succeeded.
    zemDebugListWnd(zemFlowComputer* unit, wxWindow* parent, const std::vector<const char*>& columns,
                    std::function<bool(zemFlowComputer& unit, Rows& rows)> read);

private:
    void OnSize(wxSizeEvent& event);
    void ShowRows(const Rows& rows);

    zemFlowComputer* m_unit;
    zemTreeListCtrl* m_list = nullptr;
    std::function<bool(zemFlowComputer&, Rows&)> m_read;
};

// The unit's memory pools: name, total, used, available, percentage used, fragments.
class zemDebugMemoryWnd : public zemDebugListWnd
{
public:
    zemDebugMemoryWnd(zemFlowComputer* unit, wxWindow* parent);
};

// The unit's threads with their stack use.
class zemDebugThreadWnd : public zemDebugListWnd
{
public:
    zemDebugThreadWnd(zemFlowComputer* unit, wxWindow* parent);
};
