/*
 * Builds the unit's tools menu and runs the tools that talk to the unit themselves: calibration,
 * battery status and the clearing of data. A channel taken from the unit starts closed, is opened
 * by the first zemRunChannelSteps over it, and must then pass through CloseChannel on each way
 * out. Security switches are read over such a channel, kept in the unit and judged before an
 * action goes ahead. The user's right is tested when the menu is built, again when an entry runs,
 * and once more after long waits. Results are shown in message boxes only after the run has ended.
 */
#include "unit/zemUnitTools.h"

#include "common/plugin/zemActionRights.h"
#include "common/plugin/zemComms.h"
#include "common/plugin/zemUnitInterfaces.h"
#include "common/threads/zemMessageSeam.h"
#include "common/threads/zemSentNote.h"
#include "common/zemCommon.h"
#include "report/zemTabPage.h"
#include "unit/zemLogDataReader.h"
#include "unit/zemRecordThreads.h"
#include "unit/zemRecordUnit.h"

namespace
{
// Translates the text itself, so callers pass the untranslated literal. Messages that are put
// together from parts, or arrive finished, go to zemMessageBox directly.
void Show(const wxString& text)
{
    zemMessageBox(zemTranslate(text), wxMessageBoxCaptionStr, wxOK | wxCENTRE);
}

// An empty handler is replaced by one that tells the user and opens no page, so the menu entry
// never has an empty function to run.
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
    // The lambda handed to Entry is never empty, so Entry's own fallback cannot catch a missing
    // handler and the test is repeated inside. The right is tested first: a user who has lost it
    // does not learn whether the tool exists. Both captures are copies, because the entry outlives
    // this call.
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

// A fresh channel, or null after telling the user why not. It is opened by
// the first run over it, under the progress window.
zemComms* TakeChannel(zemRecordUnit& unit)
{
    zemUnitInfo* info = unit.GetUnitInfo();
    zemComms* channel = info ? info->GetComms() : nullptr;
    if (!channel)
        Show("Error connecting to the unit!");
    return channel;
}

// Also used when the opening failed or was cancelled, since the channel still has to be released
// then. The pointer must not be null and must not be used afterwards.
void CloseChannel(zemComms* channel)
{
    channel->Close();
    channel->Release();
}

// Opens the channel and reads the unit's security switches under the
// progress window and keeps them. False after a cancel, or after telling the
// user that the channel could not be opened or the switches read.
bool OpenAndReadSwitches(zemRecordUnit& unit, zemComms* channel, uint8_t& switches)
{
    bool read = false;
    uint8_t value = 0;
    // Two results come back. A false return means that the run was cancelled or the channel did
    // not open, and nothing more is said here; `read` tells whether the unit answered the question
    // itself.
    if (!zemRunChannelSteps(
            unit, channel, "Reading security switches...",
            [&value](zemComms& c) { return c.GetSecuritySwitches(&value); }, &read, zemChannelOpening::OpenFirst))
        return false;
    if (!read)
    {
        Show("Error reading security switches!");
        return false;
    }
    // The caller's value and the unit's copy change only after a successful read, so a failure
    // leaves the earlier switches in place.
    switches = value;
    unit.SetSecuritySwitches(switches);
    return true;
}
} // namespace

// An empty refusal text means that the switches allow the action. The text is shown as it comes,
// without another translation.
bool zemRefusedBySwitches(zemUnitAction action, uint8_t switches)
{
    const wxString refused = zemSecurityRefusal(action, switches);
    if (refused.empty())
        return false;
    zemMessageBox(refused, wxMessageBoxCaptionStr, wxOK | wxCENTRE);
    return true;
}

// On success the open channel belongs to the caller, who must close and release it. On null it has
// already been released and `switches` is unchanged.
zemComms* zemOpenChannelAndReadSwitches(zemRecordUnit& unit, uint8_t& switches)
{
    zemComms* channel = TakeChannel(unit);
    if (!channel)
        return nullptr;
    if (!OpenAndReadSwitches(unit, channel, switches))
    {
        CloseChannel(channel);
        return nullptr;
    }
    return channel;
}

bool zemJudgeOnSwitchesReadNow(zemRecordUnit& unit, zemActionGate& gate)
{
    // A refusal that is already certain is told before a channel is taken, which spares the user
    // the wait.
    if (gate.TellRefusal())
        return false;
    zemComms* channel = TakeChannel(unit);
    if (!channel)
        return false;
    bool read = false;
    const bool ran = zemRunChannelSteps(
        unit, channel, "Reading security switches...",
        [&gate](zemComms& c) {
            // The verdict of SwitchesAllow is left aside here on purpose: the step reports only
            // whether the switches could be read. Returning the verdict would make a refusal look
            // like a read error. The refusal is told at the end, once the run is over.
            gate.SwitchesAllow(c);
            return gate.SwitchesRead();
        },
        &read, zemChannelOpening::OpenFirst);
    CloseChannel(channel);
    if (!ran)
        return false;
    if (!read)
    {
        Show("Error reading security switches!");
        return false;
    }
    // The caller's gate may have no keeper of its own.
    unit.SetSecuritySwitches(gate.Switches());
    return !gate.TellRefusal();
}

// Rights are tested here to decide which entries appear, and GuardedEntry tests them again later.
// A right gained after the menu was built therefore shows only in a newly built menu.
std::vector<zemUnitMenuEntry*> zemBuildToolsMenu(const zemUnitToolHandlers& h, bool usb)
{
    std::vector<zemUnitMenuEntry*> menu;
    menu.push_back(Entry("Read Audit Log", h.openAuditLog));
    menu.push_back(Entry("Read Power Log", h.openPowerLog));
    menu.push_back(Entry("Read Data Reports", h.readDataReports));
    if (zemUserMay(zemUnitAction::ClearData))
        menu.push_back(GuardedEntry("Clear Data", h.clearData, zemUnitAction::ClearData));
    // Calibration needs both the right and a USB connection: a user with the right who read the
    // setup over another channel gets no entry. The doubled ampersand in the label is how
    // wxWidgets menus show a single one.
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
    // A missing maker is reported before the setup is read, so the user does not sit through a
    // read that could not lead to a page.
    if (!make)
        return zemLoadToolPage(make);
    // The records are decoded with the ids and texts of this setup.
    if (!unit.ReadSetup())
        return nullptr;
    return zemLoadToolPage(make);
}

// The cheap tests come first: the right, then whether there is a dialog at all, and only then the
// setup and the switches, which need the unit.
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
    zemComms* channel = zemOpenChannelAndReadSwitches(unit, switches);
    if (!channel)
        return;
    // The right counts as it is after the waits, when the dialog opens, and
    // the switches as the dialog's channel has just read them.
    zemActionGate gate(zemUnitAction::Calibrate, zemKeepSwitchesIn(unit));
    if (!gate.Judge(switches))
    {
        gate.TellRefusal();
        CloseChannel(channel);
        return;
    }
    // The dialog only borrows the channel and must leave it to this function to close and release
    // it. The call has to last as long as the dialog does, because the channel is gone right after
    // it returns.
    runDialog(channel);
    CloseChannel(channel);
}

void zemShowBatteryStatus(zemRecordUnit& unit)
{
    zemComms* channel = TakeChannel(unit);
    if (!channel)
        return;
    uint8_t status = 0;
    bool read = false;
    const bool ran = zemRunChannelSteps(
        unit, channel, "Reading the battery status...", [&status](zemComms& c) { return c.GetBatteryStatus(&status); },
        &read, zemChannelOpening::OpenFirst);
    // The channel is given back before the result is shown, so it is not held while a message box
    // waits for the user.
    CloseChannel(channel);
    if (!ran)
        return;
    if (!read)
        Show("Error reading the battery status!");
    else if (status)
        Show("Battery status is GOOD!");
    else
        Show("!!! WARNING !!!\nBattery status is BAD\nIt is recommended that you replace the battery\nas soon as "
             "possible.");
}

namespace
{
// Numbers from 10000 up select the fixed logs. Anything else is a data log whose number goes out
// as one byte, so it has to lie in 0 to 255.
bool ClearOne(zemComms& channel, uint16_t number)
{
    switch (number)
    {
    case ZEM_CLEAR_AUDIT_LOG:
        return channel.ClearAuditLog();
    case ZEM_CLEAR_ALARM_LOG:
        return channel.ClearAlarmLog();
    case ZEM_CLEAR_ALARM_DETAILS:
        return channel.ClearAlarmDetails();
    case ZEM_CLEAR_POWER_LOG:
        return channel.ClearPowerLog();
    default:
        return channel.ClearLogData(uint8_t(number));
    }
}
} // namespace

void zemClearData(zemRecordUnit& unit, zemLogDefinitionSource& setup, zemMultiSelectChooser& chooser, wxWindow* parent)
{
    if (!zemCheckUserMay(zemUnitAction::ClearData))
        return;
    uint8_t switches = 0;
    zemComms* channel = zemOpenChannelAndReadSwitches(unit, switches);
    if (!channel)
        return;
    // This first channel serves only an early refusal. It is closed before the setup is read and
    // the user chooses, so it does not stay open during those waits; the clearing takes a new one.
    CloseChannel(channel);
    if (zemRefusedBySwitches(zemUnitAction::ClearData, switches))
        return;
    if (!unit.ReadSetup())
        return;

    // `numbers` and `names` run in parallel, one row per item, so both must grow together. The
    // four fixed entries take rows 0 to 3 and the first data log of the setup row 4.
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

    // The user and the unit may have changed while the chooser was open: the
    // right and the switches count as they are when the clearing starts.
    zemActionGate gate(zemUnitAction::ClearData, zemKeepSwitchesIn(unit));
    if (gate.TellRefusal())
        return;
    channel = TakeChannel(unit);
    if (!channel)
        return;
    // Set inside the step and read after the run. It starts as Failed because the step can stop at
    // zemNoteSending without setting it.
    enum class Outcome
    {
        SwitchesUnread,
        Refused,
        Failed,
        Cleared
    } outcome = Outcome::Failed;
    // Counts the entries done and so also points at the one that failed. With three ticked and the
    // second failing it stays at 1, and the message lists entries 1 and 2, counted from 0.
    size_t cleared = 0;
    const bool ran = zemRunChannelSteps(
        unit, channel, "Clearing Data...",
        [&](zemComms& c) {
            // The switches are read over the same channel that carries the clearing, directly
            // before it, so nothing is cleared on an older reading.
            if (!gate.SwitchesAllow(c))
            {
                outcome = gate.SwitchesRead() ? Outcome::Refused : Outcome::SwitchesUnread;
                return false;
            }
            wxString sent; // the entries whose clearing has gone
            for (; cleared < ticked.size(); ++cleared)
            {
                // The name joins the note before its command goes out: if the run breaks off
                // during the command, the user still learns that this entry may be gone. The
                // length test covers a chooser that returned fewer names than numbers.
                sent += (sent.empty() ? "" : ", ") + (cleared < tickedNames.size() ? tickedNames[cleared] : wxString());
                if (!zemNoteSending(c.GetProgressMonitor(),
                                    zemSentNote(zemTranslate("The clearing of these data was sent to the unit"),
                                                zemTranslate("the unit may have cleared them: ") + sent)))
                    return false;
                if (!ClearOne(c, ticked[cleared]))
                {
                    outcome = Outcome::Failed;
                    return false;
                }
            }
            outcome = Outcome::Cleared;
            return true;
        },
        nullptr, zemChannelOpening::OpenFirst);
    CloseChannel(channel);
    if (!ran)
        return;
    // Reached only when the run took place; after a cancel or a failed opening the function has
    // already returned.
    switch (outcome)
    {
    case Outcome::SwitchesUnread:
        Show("Error reading security switches!");
        return;
    case Outcome::Refused:
        gate.TellRefusal();
        return;
    case Outcome::Failed: {
        // The failed entry and those after it.
        wxString message = zemTranslate("Error, Failed to clear the following items:\n");
        for (size_t i = cleared; i < tickedNames.size(); ++i)
            message += tickedNames[i] + "\n";
        zemMessageBox(message, wxMessageBoxCaptionStr, wxOK | wxCENTRE);
        return;
    }
    case Outcome::Cleared:
        Show("Data Cleared Successfully.");
        return;
    }
}
