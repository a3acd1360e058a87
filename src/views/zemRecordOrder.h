#pragma once

#include <cstdint>

#include <wx/colour.h>
#include <wx/datetime.h>
#include <wx/string.h>

#include "common/logs/zemEventItem.h"

// Window-free rules of the record views: how their rows compare, and the
// texts and colours of alarm classes. Comparisons return negative, zero or
// positive as a sorts before, with or after b in ascending order.

// Raw 64-bit times: the invalid time is the smallest value, so it sorts first
// and never reaches a calendar.
int64_t zemRawTime(const wxDateTime& time);
int zemCompareTimes(const wxDateTime& a, const wxDateTime& b);

// One row of the alarm list: the item (not owned) and whether the row shows
// its activation (true) or its deactivation (false).
struct zemAlarmListEntry
{
    zemAlarmItem* item = nullptr;
    bool activation = true;
};

// By the alarm list's column: 0 "#", 1 "Event", 2 "Time / Date", 3 "Alarm",
// 4 "Group", 5 "Type"; any other column compares equal.
int zemCompareAlarmListEntries(const zemAlarmListEntry& a, const zemAlarmListEntry& b, int column);
// By the alarm log's column: 0 "#", 1 "On Time / Date", 3 "Type", 4 "Group",
// 5 "Alarm"; ties and the other columns by state and then by the time that
// state makes relevant.
int zemCompareAlarmItems(zemAlarmItem* a, zemAlarmItem* b, int column);
// By the event view's column: 0 "#" (then time), 2 "Event", otherwise time.
int zemCompareEventItems(zemEventItem* a, zemEventItem* b, int column);

// "Fault", "Accountable", ... (translated); "Unknown" for 4 and any other class.
wxString zemAlarmClassText(uint32_t alarmClass);
// The strong or pale colour of a class; the system window-text colour for an
// unknown class.
wxColour zemAlarmClassColour(uint32_t alarmClass, bool strong);
// "name: value | " for every value, appended to text.
void zemAppendAlarmValues(wxString& text, const zemAlarmValueList& values);
