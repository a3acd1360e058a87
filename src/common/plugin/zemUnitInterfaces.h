#pragma once

#include <cstdint>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "common/plugin/zemExport.h"
#include "common/plugin/zemVersionNumber.h"

class wxWindow;
class zemAlarmItem;
class zemComms;
class zemConnectionMethod;
class zemDrive;
class zemEventItem;
class zemFileIn;
class zemLog;
class zemRWBuffer;
class zemTabPageWnd;
class zemUnitInfo;
class zemUnitMenuEntry;
class zemUnitType;

// The unit's stream configuration: a display name and a 64-bit stream code.
// Slot order is part of the plug-in ABI; append only.
class ZEM_INTERFACE zemMachineType
{
public:
    virtual ~zemMachineType() {}    // 0
    virtual void Release() = 0;     // 1
    virtual wxString GetName() = 0; // 2
    virtual uint64_t GetCode() = 0; // 3
};

// One unit of a plug-in's unit type, connected, offline or loaded from a file.
// Made by zemUnitCreator::CreateUnit and released through Release().
// Slot order is part of the plug-in ABI; append only.
class ZEM_INTERFACE zemUnit
{
public:
    virtual ~zemUnit() {}                                   // 0
    virtual void Release() = 0;                             // 1
    virtual bool Connect() = 0;                             // 2
    virtual bool NewOffline(zemVersionNumber firmware) = 0; // 3
    virtual bool IsOffline() = 0;                           // 4
    virtual zemConnectionMethod* GetConnectionMethod() = 0; // 5
    virtual zemUnitType* GetUnitType() = 0;                 // 6
    virtual zemMachineType* GetMachineType() = 0;           // 7
    virtual zemUnitInfo* GetUnitInfo() = 0;                 // 8
    virtual zemTabPageWnd* GetSetupWindow() = 0;            // 9
    // The setters only store the pointer; the unit takes ownership of the unit
    // information (it releases it when destroyed), of nothing else.
    virtual void SetConnectionMethod(zemConnectionMethod* method) = 0; // 10
    virtual void SetUnitType(zemUnitType* unitType) = 0;               // 11
    virtual void SetMachineType(zemMachineType* machineType) = 0;      // 12
    virtual void SetUnitInfo(zemUnitInfo* unitInfo) = 0;               // 13
    virtual void SetSetupWindow(zemTabPageWnd* window) = 0;            // 14
    // Mode 0 for a connected unit, 1 for offline editing and loaded files.
    // The caller owns the window and hands it back with SetSetupWindow.
    virtual zemTabPageWnd* CreateSetupWindow(int mode, wxWindow* parent) = 0; // 15
    // One operations-menu button per bit: 0x01 Read Events, 0x02 Read Alarms,
    // 0x04 Read Log Data, 0x08 Read R/W Buffers, 0x10 Read Alarm List,
    // 0x20 Read Alarm Details, 0x40 Clear R/W Buffers.
    virtual uint32_t GetCapabilities() = 0; // 16
    // On success the caller owns the items, logs and buffers it receives.
    virtual bool ReadAlarmLog(std::vector<zemAlarmItem*>& items) = 0; // 17
    virtual bool ReadAlarmDetails(std::vector<zemLog*>& logs,
                                  wxArrayString& titles) = 0;        // 18
    virtual bool ReadEvents(std::vector<zemEventItem*>& events) = 0; // 19
    // selection: -1 until a log is chosen, then 0x80000000 | the log number.
    // title: the name of the log read, given back; given in with a
    // selection, it names the log to read again.
    virtual bool ReadLogData(zemLog* log, int& selection, wxString& title,
                             wxWindow* parent) = 0;                                 // 20
    virtual bool ReadSetup() = 0;                                                   // 21
    virtual bool SelectRWBuffer(int& number, wxString& name, wxWindow* parent) = 0; // 22
    virtual bool ReadRWBuffer(uint16_t number, zemRWBuffer*& buffer) = 0;           // 23
    virtual bool WriteRWBuffer(zemRWBuffer* changes, zemRWBuffer* current) = 0;     // 24
    virtual void GetRWBufferList(wxArrayString& names,
                                 std::vector<uint16_t>& numbers) = 0; // 25
    virtual bool SelectRWBuffersToClear(wxWindow* parent, wxArrayString& names,
                                        std::vector<uint16_t>& numbers) = 0; // 26
    // Built anew on every call; the caller owns the list and the entries.
    virtual std::vector<zemUnitMenuEntry*> GetToolsMenu() = 0; // 27
    // file: opened by the host and positioned at its first record.
    virtual bool LoadConfigFile(zemFileIn* file, zemVersionNumber version) = 0; // 28
    virtual bool AcceptsConnection(zemUnitInfo* unitInfo) = 0;                  // 29
    virtual wxString GetSerialNumberText() = 0;                                 // 30
    // The serial numbers are 8 bytes; comms may be null.
    virtual const unsigned char* ReadSerialNumber(zemComms* comms) = 0; // 31
    virtual const unsigned char* GetStoredSerialNumber() = 0;           // 32
    virtual const unsigned char* GetSerialNumber(zemComms* comms) = 0;  // 33
    virtual wxString GetUnitName() = 0;                                 // 34
    // drive is null for a backup file; views receives the pages that got data.
    virtual bool ReadSDCardData(zemDrive* drive, zemVersionNumber firmware, bool fromCard, bool saveBackup,
                                wxString backupToWrite, wxString backupToRead, bool referenceAvailable, bool auditLog,
                                bool powerLog, bool logData, bool rwBuffers, bool alarmDetails,
                                std::vector<zemTabPageWnd*>& views) = 0; // 35
    // Bits 0-6 the order of day, month and year; bit 7 set: date before time.
    virtual uint8_t GetDateTimeFormat() = 0; // 36
};

// The write levels of a unit's own items, for the host's actions that change
// them on a channel of their own: a unit whose items need levels (the flow
// computer's R/W buffers) implements it beside zemUnit, and the host finds it
// by dynamic_cast. Slot order is part of the plug-in ABI; append only.
class ZEM_INTERFACE zemUnitWriteLevels
{
public:
    virtual ~zemUnitWriteLevels() {} // 0
    // The level needed to write or clear R/W buffer `number` by the setup
    // last read; 0: anybody may.
    virtual unsigned int GetRWBufferWriteAccess(uint16_t number) = 0; // 1
};

// The security switches a unit keeps for its pages and lists, for the host's
// actions that read them on a channel of their own: what such a read found
// goes to the unit. Found by dynamic_cast. Slot order is part of the plug-in
// ABI; append only.
class ZEM_INTERFACE zemUnitSwitches
{
public:
    virtual ~zemUnitSwitches() {}                            // 0
    virtual void KeepSecuritySwitches(uint8_t switches) = 0; // 1
};

// One reachable unit on one connection. It holds its own clone of the device
// channel and hands out further clones. Released through Release().
// Slot order is part of the plug-in ABI; append only.
class ZEM_INTERFACE zemUnitInfo
{
public:
    virtual ~zemUnitInfo() {}   // 0
    virtual void Release() = 0; // 1
    // The caller owns the copy.
    virtual zemUnitInfo* Clone() = 0;                       // 2
    virtual zemConnectionMethod* GetConnectionMethod() = 0; // 3
    virtual zemUnitType* GetUnitType() = 0;                 // 4
    virtual wxString GetName() = 0;                         // 5
    virtual wxString GetDescription() = 0;                  // 6
    virtual zemVersionNumber GetVersion() = 0;              // 7
    // A new, closed channel on every call; the caller releases it.
    virtual zemComms* GetComms() = 0; // 8
    // True when the flag is 0 (the unit was reached and identified).
    virtual bool IsAvailable() = 0; // 9
    // 0, or the id of a saved connection that was not contacted.
    virtual uint32_t GetFlag() = 0; // 10
    // Holds a clone of comms instead of its channel; the caller keeps comms.
    virtual void SetComms(zemComms* comms) = 0; // 11
};

// The plug-in's builder for one supported version of a unit type. Owned by the
// unit type's version record, which releases it.
// Slot order is part of the plug-in ABI; append only.
class ZEM_INTERFACE zemUnitCreator
{
public:
    virtual ~zemUnitCreator() {} // 0
    virtual void Release() = 0;  // 1
    // The caller owns the result and keeps its own channel; the object keeps a
    // clone. flag 0 for a unit that was reached, else a saved connection's id.
    virtual zemUnitInfo* CreateUnitInfo(zemConnectionMethod* method, zemUnitType* unitType, zemComms* comms,
                                        zemVersionNumber firmware,
                                        uint32_t flag) = 0; // 2
    // The caller releases the unit.
    virtual zemUnit* CreateUnit() = 0; // 3
};
