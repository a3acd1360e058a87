#include "ui/zemSDCardViews.h"

#include <memory>
#include <utility>

#include <wx/window.h>

#include "report/zemTabPageWnd.h"
#include "ui/zemHostViews.h"
#include "unit/zemAuditRecord.h"

namespace
{
template <typename Window> void DestroyView(Window*& view)
{
    if (view)
        view->Destroy();
    view = nullptr;
}

template <typename Views> void DestroyViews(Views& views)
{
    for (wxWindow*& view : views)
        DestroyView(view);
}

// A view with something to show gets its label and the data (which it owns
// from then on) and joins the views to show; the others go.
template <typename Views, typename Items, typename Hand>
void Give(Views& views, Items& items, std::vector<zemTabPageWnd*>* shown, Hand hand)
{
    for (size_t v = 0; v < views.size(); ++v)
    {
        wxWindow*& view = views[v];
        if (!view)
            continue;
        if (!items[v].data)
        {
            DestroyView(view);
            continue;
        }
        view->SetLabel(items[v].label);
        auto* page = dynamic_cast<zemTabPageWnd*>(view);
        if (hand(view, std::exchange(*items[v].data, nullptr)) && page && shown)
            shown->push_back(page);
        else
            DestroyView(view);
        view = nullptr;
    }
}
} // namespace

void zemSDCardViewsOfPlugin::Close(zemSDCardWindows& windows)
{
    DestroyView(windows.auditLog);
    DestroyView(windows.powerLog);
    DestroyViews(windows.dataLogs);
    DestroyViews(windows.rwBuffers);
    DestroyViews(windows.alarmDetails);
}

void zemSDCardViewsOfPlugin::HandOver(zemSDCardWindows& windows, zemSDCardViewData& data,
                                      std::vector<zemTabPageWnd*>* shown)
{
    // A log window with records gets its label and the records (its own
    // from then on) and joins the views to show; the others go.
    for (auto [window, log] :
         {std::make_pair(&windows.auditLog, &data.auditLog), std::make_pair(&windows.powerLog, &data.powerLog)})
    {
        auto* records = dynamic_cast<zemAuditRecordView*>(*window);
        if (*window && records && log->records && !log->records->empty() && shown)
        {
            (*window)->SetLabel(log->label);
            records->ShowRecords(std::move(*log->records));
            log->records->clear();
            shown->push_back(*window);
            *window = nullptr;
        }
        else
            DestroyView(*window);
    }
    Give(windows.dataLogs, data.dataLogs, shown, &zemHandLogToView);
    Give(windows.rwBuffers, data.rwBuffers, shown, &zemHandBufferToView);
    Give(windows.alarmDetails, data.alarmDetails, shown, &zemHandLogToView);
}

void zemInstallSDCardViews()
{
    zemFlowComputerWindows windows = zemGetFlowComputerWindows();
    windows.sdCardViews = std::make_shared<zemSDCardViewsOfPlugin>();
    zemSetFlowComputerWindows(windows);
}
