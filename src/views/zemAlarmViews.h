#pragma once

#include <deque>
#include <vector>

#include "views/zemListReportWnd.h"
#include "views/zemRecordOrder.h"

// Releases every alarm item of the list and empties it.
void zemReleaseAlarmItems(std::vector<zemAlarmItem*>& items);

// The unit's alarm events: a row when an alarm came and one more when it went.
class zemAlarmListView : public zemListReportWnd
{
public:
    zemAlarmListView(zemUnit* unit, wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize, long style = 0, const wxString& name = "zemAlarmListView");
    ~zemAlarmListView() override;

    bool Reload() override;
    int CompareItems(void* a, void* b) override;
    virtual void FillList();

private:
    std::vector<zemAlarmItem*> m_items;
    // Rows point at these entries: a deque keeps them in place as it grows.
    std::deque<zemAlarmListEntry> m_alarmEntries;
    std::deque<zemAlarmListEntry> m_deactivationEntries;
};

// One row per alarm with its on and off times; the alarms in state 1 stand out.
class zemAlarmView : public zemListReportWnd
{
public:
    zemAlarmView(zemUnit* unit, wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, long style = 0, const wxString& name = "zemAlarmView");
    ~zemAlarmView() override;

    bool Reload() override;
    int CompareItems(void* a, void* b) override;
    virtual void FillList();

private:
    std::vector<zemAlarmItem*> m_items;
};
