#pragma once

#include <functional>

class wxWindow;
class zemLog;
class zemTabPageWnd;
class zemUnit;

// How the operations page makes the views of a unit's records. The views'
// module installs the makers; while one is missing its button says that the
// view is not available. Each maker returns a new, unfilled view (Reload
// fills it) whose parent is `parent`.
struct zemRecordViewMakers
{
    using Maker = std::function<zemTabPageWnd*(zemUnit* unit, wxWindow* parent)>;
    Maker events;    // zemEventView
    Maker alarms;    // zemAlarmView
    Maker alarmList; // zemAlarmListView
    Maker logData;   // zemLogDataView that lets the unit choose a log on Reload
    // zemLogDataView over a log already read; the view owns the log and needs
    // no Reload.
    std::function<zemTabPageWnd*(zemUnit* unit, wxWindow* parent, zemLog* log)> logDataOf;
    // zemRWBufferView of one buffer index
    std::function<zemTabPageWnd*(zemUnit* unit, wxWindow* parent, int bufferIndex)> rwBuffer;
};

void zemSetRecordViewMakers(const zemRecordViewMakers& makers);
const zemRecordViewMakers& zemGetRecordViewMakers();
