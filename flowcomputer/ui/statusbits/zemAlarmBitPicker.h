#pragma once

#include <vector>

class wxWindow;
class zemDigitalOutputAlarm;
class zemFlowComputer;

// The tick tree of status bits that the "Alarm" type shows. The id widgets
// register its maker at load; without one the "Alarm" type shows no tree and
// keeps the output's alarm entries as they are stored.
class zemAlarmBitPicker
{
public:
    virtual ~zemAlarmBitPicker() = default;
    virtual wxWindow* GetPickerWindow() = 0;
    // Unticks everything, then ticks the bits of each entry's id in its mask.
    virtual void SetStatusIds(const std::vector<zemDigitalOutputAlarm*>& alarms) = 0;
    // The ticked bits, one new entry per id; the caller owns them.
    virtual std::vector<zemDigitalOutputAlarm*> GetTickedBits() = 0;
};
// A new picker with its standard groups, a child of `parent`; the window
// owns the picker and goes with its parent.
using zemAlarmBitPickerMaker = zemAlarmBitPicker* (*)(wxWindow* parent, zemFlowComputer* unit);
void zemSetAlarmBitPickerMaker(zemAlarmBitPickerMaker maker);
// Null while none is installed.
zemAlarmBitPickerMaker zemGetAlarmBitPickerMaker();
