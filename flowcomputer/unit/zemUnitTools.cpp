#include "unit/zemUnitTools.h"

#include "common/plugin/zemActionRights.h"
#include "common/plugin/zemComms.h"
#include "common/plugin/zemUnitInterfaces.h"
#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "report/zemTabPage.h"
#include "unit/zemLogDataReader.h"
#include "unit/zemRecordUnit.h"

namespace
{
void Show(const wxString& text)
{
    zemMessageBox(zemTranslate(text), wxMessageBoxCaptionStr, wxOK | wxCENTRE);
}

zemUnitMenuEntry* Entry(const char* label, const zemUnitMenuEntry::Handler& handler)
{
    zemUnitMenuEntry::Handler run = handler;
    if (!run)
        run = [](wxWindow*) -> zemTabPageWnd* {
            Show("This function is not available in this version.");
            return nullptr;
        };
    const wxString text = zemTranslate(label);
    return new zemUnitMenuEntry(text, text, 0, run);
}

// A tool that needs a right: offered by the rights of the moment the menu is
// built, and from then on enabled and run only while the user still has it.
zemUnitMenuEntry* GuardedEntry(const char* label, const zemUnitMenuEntry::Handler& handler, zemUnitAction action)
{
    zemUnitMenuEntry* entry = Entry(label, [handler, action](wxWindow* parent) -> zemTabPageWnd* {
        if (!zemCheckUserMay(action))
            return nullptr;
        if (!handler)
        {
            Show("This function is not available in this version.");
            return nullptr;
        }
        return handler(parent);
    });
    entry->SetAvailability([action]() { return zemUserMay(action); });
    return entry;
}

// A fresh, open channel, or null after telling the user why not.
zemComms* OpenChannel(zemRecordUnit& unit)
{
    zemUnitInfo* info = unit.GetUnitInfo();
    zemComms* channel = info ? info->GetComms() : nullptr;
    if (!channel)
    {
        Show("Error connecting to the unit!");
        return nullptr;
    }
    if (!channel->Open())
    {
        channel->Release();
        Show("Error opening the communications to the unit!");
        return nullptr;
    }
    return channel;
}

void CloseChannel(zemComms* channel)
{
    channel->Close();
    channel->Release();
}

// An open channel with the unit's security switches read and kept, or null
// after telling the user why not.
zemComms* OpenChannelAndReadSwitches(zemRecordUnit& unit, uint8_t& switches)
{
    zemComms* channel = OpenChannel(unit);
    if (!channel)
        return nullptr;
    if (!channel->GetSecuritySwitches(&switches))
    {
        CloseChannel(channel);
        Show("Error reading security switches!");
        return nullptr;
    }
    unit.SetSecuritySwitches(switches);
    return channel;
}
} // namespace

std::vector<zemUnitMenuEntry*> zemBuildToolsMenu(const zemUnitToolHandlers& h, bool usb)
{
    std::vector<zemUnitMenuEntry*> menu;
    menu.push_back(Entry("Read Audit Log", h.openAuditLog));
    menu.push_back(Entry("Read Power Log", h.openPowerLog));
    menu.push_back(Entry("Read Data Reports", h.readDataReports));
    if (zemUserMay(zemUnitAction::ClearData))
        menu.push_back(GuardedEntry("Clear Data", h.clearData, zemUnitAction::ClearData));
    if (zemUserMay(zemUnitAction::Calibrate) && usb)
        menu.push_back(GuardedEntry("Calibrate Inputs && Outputs", h.calibrate, zemUnitAction::Calibrate));
    menu.push_back(Entry("Battery Status", h.showBatteryStatus));
    if (zemUserMay(zemUnitAction::DebugScripts))
        menu.push_back(GuardedEntry("Script Debug", h.openScriptDebug, zemUnitAction::DebugScripts));
    menu.push_back(Entry("Process Monitor", h.openProcessMonitor));
    menu.push_back(Entry("Check Threads", h.openThreadDebug));
    menu.push_back(Entry("Check Memory Pools", h.openMemoryDebug));
    return menu;
}

zemTabPageWnd* zemLoadToolPage(const std::function<zemTabPageWnd*()>& make)
{
    if (!make)
    {
        Show("This function is not available in this version.");
        return nullptr;
    }
    return zemLoadPageOrDestroy(make());
}

zemTabPageWnd* zemOpenRecordPage(zemRecordUnit& unit, const std::function<zemTabPageWnd*()>& make)
{
    if (!make)
        return zemLoadToolPage(make);
    // The records are decoded with the ids and texts of this setup.
    if (!unit.ReadSetup())
        return nullptr;
    return zemLoadToolPage(make);
}

void zemCalibrate(zemRecordUnit& unit, const std::function<void(zemComms* channel)>& runDialog)
{
    if (!zemCheckUserMay(zemUnitAction::Calibrate))
        return;
    if (!runDialog)
    {
        Show("This function is not available in this version.");
        return;
    }
    if (!unit.ReadSetup())
        return;
    uint8_t switches = 0;
    zemComms* channel = OpenChannelAndReadSwitches(unit, switches);
    if (!channel)
        return;
    const wxString refused = zemSecurityRefusal(zemUnitAction::Calibrate, switches);
    if (!refused.empty())
    {
        CloseChannel(channel);
        zemMessageBox(refused, wxMessageBoxCaptionStr, wxOK | wxCENTRE);
        return;
    }
    runDialog(channel);
    CloseChannel(channel);
}

void zemShowBatteryStatus(zemRecordUnit& unit)
{
    zemComms* channel = OpenChannel(unit);
    if (!channel)
        return;
    uint8_t status = 0;
    if (!channel->GetBatteryStatus(&status))
        Show("Error reading the battery status!");
    else if (status)
        Show("Battery status is GOOD!");
    else
        Show("!!! WARNING !!!\nBattery status is BAD\nIt is recommended that you replace the battery\nas soon as "
             "possible.");
    CloseChannel(channel);
}

void zemClearData(zemRecordUnit& unit, zemLogDefinitionSource& setup, zemMultiSelectChooser& chooser, wxWindow* parent)
{
    if (!zemCheckUserMay(zemUnitAction::ClearData))
        return;
    uint8_t switches = 0;
    zemComms* channel = OpenChannelAndReadSwitches(unit, switches);
    if (!channel)
        return;
    const wxString refused = zemSecurityRefusal(zemUnitAction::ClearData, switches);
    if (!refused.empty())
    {
        zemMessageBox(refused, wxMessageBoxCaptionStr, wxOK | wxCENTRE);
        CloseChannel(channel);
        return;
    }
    CloseChannel(channel);
    if (!unit.ReadSetup())
        return;

    std::vector<uint16_t> numbers = {ZEM_CLEAR_AUDIT_LOG, ZEM_CLEAR_ALARM_LOG, ZEM_CLEAR_ALARM_DETAILS,
                                     ZEM_CLEAR_POWER_LOG};
    wxArrayString names;
    for (const char* name : {"Audit Log", "Alarm Log", "Alarm Details", "Power Log"})
        names.Add(zemTranslate(name));
    for (const zemLogDefinition& log : setup.GetLogDefinitions())
    {
        numbers.push_back(uint16_t(log.logNumber));
        names.Add(log.name);
    }
    std::vector<uint16_t> ticked;
    wxArrayString tickedNames;
    if (!chooser.Choose(parent, zemTranslate("Select Data to Clear..."), numbers, names, ticked, tickedNames))
        return;

    channel = OpenChannel(unit);
    if (!channel)
        return;
    for (uint16_t number : ticked)
    {
        bool ok;
        switch (number)
        {
        case ZEM_CLEAR_AUDIT_LOG:
            ok = channel->ClearAuditLog();
            break;
        case ZEM_CLEAR_ALARM_LOG:
            ok = channel->ClearAlarmLog();
            break;
        case ZEM_CLEAR_ALARM_DETAILS:
            ok = channel->ClearAlarmDetails();
            break;
        case ZEM_CLEAR_POWER_LOG:
            ok = channel->ClearPowerLog();
            break;
        default:
            ok = channel->ClearLogData(uint8_t(number));
            break;
        }
        if (!ok)
        {
            wxString message = zemTranslate("Error, Failed to clear the following items:\n");
            for (const wxString& name : tickedNames)
                message += name + "\n";
            zemMessageBox(message, wxMessageBoxCaptionStr, wxOK | wxCENTRE);
            CloseChannel(channel);
            return;
        }
        if (!tickedNames.empty())
            tickedNames.RemoveAt(0);
    }
    CloseChannel(channel);
    Show("Data Cleared Successfully.");
}
