#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <wx/string.h>

class zemComms;
class zemUnit;

// Where the switches an action's channel has just read are kept: the unit
// object, whose pages and lists judge by them. It may be called on a worker.
using zemSwitchKeeper = std::function<void(uint8_t switches)>;
// The keeper of a host's unit (one that implements zemUnitSwitches); none
// for a unit that keeps no switches.
zemSwitchKeeper zemKeepSwitchesOf(zemUnit* unit);

// Every action that reaches a unit or changes a unit or a setup, each with
// one rule: the right it needs and what the unit's security switches leave of
// it. Buttons are enabled and handlers refuse by the same rule, asked when
// they run, so a right taken away counts at once.
enum class zemUnitAction
{
    Connect,                // reaching a unit: choosing a connection, every channel opened to one
    EditOffline,            // the main window's "Edit offline"
    LoadSetup,              // the main window's "Load setup"
    Settings,               // the main window's "Settings"
    UploadSetup,            // writing a setup into a unit
    ClearData,              // the unit tools' Clear Data
    ClearRWBuffers,         // the operations page's Clear R/W Buffers
    WriteRWBuffer,          // the R/W buffer editor's Write
    MeterRouting,           // switching the meter routing
    Calibrate,              // the unit tools' calibration of inputs and outputs
    DebugScripts,           // the unit tools' Script Debug
    EditScripts,            // custom Modbus master scripts
    EditProgramSettings,    // the settings' Appearance page
    EditUsers,              // the settings' Users page and its buttons
    EditConfigSecurity,     // the setup's Config Security page
    EditCustomCalculations, // the setup's Custom Calculations tab
};

// The rights bits of which the user needs one.
unsigned int zemActionRights(zemUnitAction action);
bool zemRightsAllow(zemUnitAction action, unsigned int rights);
// The logged-on user's rights, asked now through the host's services; with
// nobody logged on (no services) no action is allowed.
bool zemUserMay(zemUnitAction action);
// "You are not allowed to ...: the right "..." is missing."
wxString zemRightRefusal(zemUnitAction action);
// zemUserMay, after telling the user why not.
bool zemCheckUserMay(zemUnitAction action);

// What the unit's security switches (0x04 and 0x08: both set fully secure,
// one partially) leave of the action on an item that needs the write access
// level `writeAccess` (0: anybody may write it). Empty when allowed, else
// what to tell the user.
wxString zemSecurityRefusal(zemUnitAction action, uint8_t switches, unsigned int writeAccess = 0);

// One thing an action changes, with the write access level it needs (0:
// anybody may write it); a refusal by that level names it.
struct zemGatedItem
{
    wxString name;
    unsigned int writeAccess = 0;
};

// Whether an action may run now. Every road to an action judges through one
// of these where the action runs: after its last wait (a chooser, a question,
// a dialog), by the user's rights of that moment, and by the unit's security
// switches read on the channel that does the work, before its first command
// that changes anything. A right or a switch state that held only when the
// action was offered lets nothing through.
class zemActionGate
{
public:
    // Takes the logged-on user's rights as they are now. The switches it
    // reads or is given go to `keep`, so the unit holds what was read last.
    explicit zemActionGate(zemUnitAction action, zemSwitchKeeper keep = {});

    zemUnitAction GetAction() const { return m_action; }
    bool RightHeld() const { return m_rightHeld; }
    // Reads the switches on the working channel and judges the items by
    // them. False when the action may not go on: the right is missing (then
    // nothing is read), the switches keep it, or they could not be read.
    // Touches no window, so a worker may call it.
    bool SwitchesAllow(zemComms& channel, const std::vector<zemGatedItem>& items = {});
    // The same for switches the caller has just read on that channel.
    bool Judge(uint8_t switches, const std::vector<zemGatedItem>& items = {});
    bool SwitchesRead() const { return m_read; }
    uint8_t Switches() const { return m_switches; }
    // The missing right or what the switches keep; empty while the action may
    // run, and after a failed read of the switches.
    const wxString& Refusal() const { return m_refusal; }
    // Tells the user the refusal, if there is one; true when it did.
    bool TellRefusal() const;

private:
    zemUnitAction m_action;
    zemSwitchKeeper m_keep;
    bool m_rightHeld;
    bool m_read = false;
    uint8_t m_switches = 0;
    bool m_switchRefusal = false;
    wxString m_refusal;
};
