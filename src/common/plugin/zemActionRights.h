#pragma once

#include <cstdint>

#include <wx/string.h>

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
