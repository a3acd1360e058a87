/*
 * Fills the shared table of makers with lambdas that create the record views, and empties the same
 * slots on removal. Both functions copy the current table, change their slots in the copy and
 * store it back.
 */
#include "views/zemRecordViews.h"

#include "views/zemAlarmViews.h"
#include "views/zemEventView.h"
#include "views/zemLogDataView.h"
#include "views/zemRWBufferView.h"
#include "views/zemRecordViewMakers.h"

void zemInstallRecordViews()
{
    zemRecordViewMakers makers = zemGetRecordViewMakers();
    makers.events = [](zemUnit* unit, wxWindow* parent) -> zemTabPageWnd* { return new zemEventView(unit, parent); };
    makers.alarms = [](zemUnit* unit, wxWindow* parent) -> zemTabPageWnd* { return new zemAlarmView(unit, parent); };
    makers.alarmList = [](zemUnit* unit, wxWindow* parent) -> zemTabPageWnd* {
        return new zemAlarmListView(unit, parent);
    };
    makers.logData = [](zemUnit* unit, wxWindow* parent) -> zemTabPageWnd* { return new zemLogDataView(unit, parent); };
    makers.logDataOf = [](zemUnit* unit, wxWindow* parent, zemLog* log) -> zemTabPageWnd* {
        auto* view = new zemLogDataView(unit, parent);
        // The log is handed over before the caller sees the view. If SetLog returns false, the
        // view, already a child of its parent, goes through Destroy and the caller receives null.
        if (!view->SetLog(log))
        {
            view->Destroy();
            return nullptr;
        }
        return view;
    };
    makers.rwBuffer = [](zemUnit* unit, wxWindow* parent, int bufferNumber) -> zemTabPageWnd* {
        return new zemRWBufferView(unit, bufferNumber, parent);
    };
    zemSetRecordViewMakers(makers);
}

void zemRemoveRecordViews()
{
    zemRecordViewMakers makers = zemGetRecordViewMakers();
    // An empty std::function tests false, which lets a caller detect that the maker is missing.
    makers.events = nullptr;
    makers.alarms = nullptr;
    makers.alarmList = nullptr;
    makers.logData = nullptr;
    makers.logDataOf = nullptr;
    makers.rwBuffer = nullptr;
    zemSetRecordViewMakers(makers);
}
