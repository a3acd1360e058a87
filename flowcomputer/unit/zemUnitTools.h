#pragma once

#include <functional>
#include <vector>

#include <wx/arrstr.h>

#include "common/plugin/zemActionRights.h"
#include "common/plugin/zemUnitMenuEntry.h"

class zemComms;
class zemLogDefinitionSource;
class zemRecordUnit;

// The handlers behind the unit's tools; an empty one means the tool's window
// is not part of this build.
struct zemUnitToolHandlers
{
    zemUnitMenuEntry::Handler openAuditLog, openPowerLog, readDataReports, clearData, calibrate, showBatteryStatus,
        openScriptDebug, openProcessMonitor, openThreadDebug, openMemoryDebug;
};

// The tools in menu order, by the logged-on user's rights and, for
// calibration, whether the last setup read went over USB.
std::vector<zemUnitMenuEntry*> zemBuildToolsMenu(const zemUnitToolHandlers& handlers, bool usb);

// Makes a tool page and lets it load. Null when it cannot be made or its
// first load fails (the page is then deleted); without a maker the user is
// told the function is not available.
zemTabPageWnd* zemLoadToolPage(const std::function<zemTabPageWnd*()>& make);

// The same for a page that shows records read with the unit's setup: the
// setup is read first.
zemTabPageWnd* zemOpenRecordPage(zemRecordUnit& unit, const std::function<zemTabPageWnd*()>& make);

// Calibration, for a user who may calibrate: reads the setup, opens a
// channel and reads the security switches; a unit with any switch set is
// refused. Otherwise the dialog runs
// over the open channel, which is closed afterwards.
void zemCalibrate(zemRecordUnit& unit, const std::function<void(zemComms* channel)>& runDialog);

// An open channel with the unit's security switches read under the progress
// window and kept, or null after a cancel or after telling the user why not.
zemComms* zemOpenChannelAndReadSwitches(zemRecordUnit& unit, uint8_t& switches);
// The refusal of an action by the switches, told to the user; true when refused.
bool zemRefusedBySwitches(zemUnitAction action, uint8_t switches);
// For an action that changes what goes to the unit later (the setup's
// security levels): judges the gate on switches read now on a channel of
// their own, under the progress window, and keeps them as the unit's. False
// when it may not run, the user told why (nothing after a cancel).
bool zemJudgeOnSwitchesReadNow(zemRecordUnit& unit, zemActionGate& gate);

// Asks the unit for its battery status and tells the user.
void zemShowBatteryStatus(zemRecordUnit& unit);

// Lets the user tick any number of named items (the unit's multi-select list).
class zemMultiSelectChooser
{
public:
    virtual ~zemMultiSelectChooser() = default;
    // False when the user did not confirm. The checked lists come in row order.
    virtual bool Choose(wxWindow* parent, const wxString& title, const std::vector<uint16_t>& numbers,
                        const wxArrayString& names, std::vector<uint16_t>& checkedNumbers,
                        wxArrayString& checkedNames) = 0;
};

// Numbers of the fixed entries of the clear list; data logs use their log number.
enum : uint16_t
{
    ZEM_CLEAR_AUDIT_LOG = 10000,
    ZEM_CLEAR_ALARM_LOG = 10001,
    ZEM_CLEAR_ALARM_DETAILS = 10002,
    ZEM_CLEAR_POWER_LOG = 10003
};

// Lets a user who may clear data choose records to erase and clears them,
// unless the unit's switches put it in full security mode.
void zemClearData(zemRecordUnit& unit, zemLogDefinitionSource& setup, zemMultiSelectChooser& chooser, wxWindow* parent);
