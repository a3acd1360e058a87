#pragma once

#include <cstdint>
#include <map>

#include <wx/datetime.h>
#include <wx/string.h>

#include "common/plugin/zemExport.h"
#include "common/plugin/zemMemoryHandle.h"

class zemProgressMonitor;

// The largest system information a unit can hold. A unit describes itself in
// a few kilobytes of typed records; any machine that answers a discovery can
// state a size, so a larger one is refused before anything is allocated.
constexpr uint32_t ZEM_MAX_SYSTEM_INFO_SIZE = 1024 * 1024;

// Thread name -> thread number, as ProcMonThreads reads it from the unit.
typedef std::map<wxString, int> zemThreadMap;

// One connection to one unit over one transport. Every operation runs
// synchronously on the calling thread, one thread at a time; failures return
// false (null, or a negative status) and leave a text for GetLastError.
// Out-parameters are written only on success.
// The order of the operations establishes the vtable the plug-in calls through:
// it is part of the plug-in ABI. Never reorder; zemUsbDevice appends its own.
class ZEM_INTERFACE zemComms
{
public:
    virtual ~zemComms() {}    // 0
    virtual bool IsUsb() = 0; // 1
    // Deletes the channel in the module that made it; the only way to free one.
    virtual void Release() = 0; // 2
    // A new, closed channel to the same unit; the caller owns it.
    virtual zemComms* Clone() = 0;         // 3
    virtual wxString GetName() = 0;        // 4
    virtual wxString GetDescription() = 0; // 5
    // Not owned; null for none. Polled for a cancel before each command.
    virtual void SetProgressMonitor(zemProgressMonitor* monitor) = 0; // 6
    virtual zemProgressMonitor* GetProgressMonitor() = 0;             // 7
    virtual bool Open() = 0;                                          // 8
    virtual void Close() = 0;                                         // 9
    virtual wxString GetLastError() = 0;                              // 10
    virtual void Abort() = 0;                                         // 11
    virtual bool IsAborted() = 0;                                     // 12

    // Memory. Allocate's handle belongs to the caller (null on failure).
    virtual zemMemoryHandle* Allocate(uint32_t size) = 0; // 13
    virtual bool MemWrite(zemMemoryHandle* block, uint32_t offset, uint32_t length, const uint8_t* data,
                          uint32_t* byteCounter) = 0; // 14
    virtual bool MemRead(zemMemoryHandle* block, uint32_t offset, uint32_t length, uint8_t* data,
                         uint32_t* byteCounter) = 0;                                                            // 15
    virtual bool CopyWrite(zemMemoryHandle* block, uint32_t deviceAddress, uint32_t offset, uint32_t size) = 0; // 16
    virtual bool CopyRead(zemMemoryHandle* block, uint32_t deviceAddress, uint32_t offset, uint32_t size) = 0;  // 17
    // 0 ready, 5 busy, other values unit errors; -1 transport failure,
    // -2 wrong reply letters. No cancel test.
    virtual int32_t QueryStatus(zemMemoryHandle* block, uint16_t* progress) = 0; // 18

    // Process monitor (replies in family 'M').
    virtual bool ProcMonThreads(zemMemoryHandle* block, zemThreadMap* threads) = 0; // 19
    virtual bool ProcMonInfo(uint32_t* count, uint32_t* position) = 0;              // 20
    virtual bool ProcMonStart(zemMemoryHandle* block, uint32_t* capacity) = 0;      // 21
    virtual bool ProcMonFinish() = 0;                                               // 22
    // MemRead(block, first * elementSize, count * elementSize, data, null).
    virtual bool MemReadElements(zemMemoryHandle* block, uint32_t firstElement, uint32_t elementCount, uint8_t* data,
                                 uint32_t elementSize) = 0; // 23

    // System information and module activation.
    virtual bool GetSystemInfo(uint32_t* size) = 0;              // 24
    virtual bool SystemInfoCopy(zemMemoryHandle* block) = 0;     // 25
    virtual bool ModuleActivate(zemMemoryHandle* block) = 0;     // 26
    virtual bool ModuleActivateStatus(uint8_t* status) = 0;      // 27
    virtual bool ModuleActivateInfo(zemMemoryHandle* block) = 0; // 28
    // Polls QueryStatus once a second until ready; fails after 60 s without a
    // change of the progress word, after 600 s in all, or on the progress
    // monitor's cancel (last error "Aborted!"), which is tested after each
    // query and during each pause: a block already ready still succeeds.
    // progress may be null.
    virtual bool WaitForMemoryReady(zemMemoryHandle* block, uint8_t* progress) = 0; // 29
    virtual bool EraseSector(zemMemoryHandle* block, uint32_t deviceAddress) = 0;   // 30
    // Frees the unit's block, not the record. No cancel test.
    virtual bool Deallocate(zemMemoryHandle* block) = 0; // 31

    // Unit state. Date and time are the PC's local time.
    virtual bool SetMeterRouting(uint8_t state) = 0;      // 32
    virtual bool GetMeterRouting(uint8_t* state) = 0;     // 33
    virtual bool SetDateTime(const wxDateTime& when) = 0; // 34
    virtual bool GetDateTime(wxDateTime* when) = 0;       // 35

    // Data logs.
    virtual bool GetLogInfo(uint8_t log, uint32_t* first, uint32_t* second) = 0; // 36
    virtual bool GetLogData(zemMemoryHandle* block, uint32_t blockOffset, uint8_t log, uint32_t firstRecord,
                            uint32_t recordCount) = 0; // 37
    virtual bool ClearLogData(uint8_t log) = 0;        // 38

    // Audit and power logs. Null pointers skip their values.
    virtual bool GetAuditLogInfo(uint32_t* size, uint32_t* second, uint32_t* third) = 0; // 39
    virtual bool GetAuditLogData(zemMemoryHandle* block, uint32_t blockOffset, uint32_t logOffset,
                                 uint32_t length) = 0;                                   // 40
    virtual bool ClearAuditLog() = 0;                                                    // 41
    virtual bool GetPowerLogInfo(uint32_t* size, uint32_t* second, uint32_t* third) = 0; // 42
    virtual bool GetPowerLogData(zemMemoryHandle* block, uint32_t blockOffset, uint32_t logOffset,
                                 uint32_t length) = 0;                  // 43
    virtual bool ClearPowerLog() = 0;                                   // 44
    virtual bool AddEvents(zemMemoryHandle* block, uint16_t count) = 0; // 45

    // Diagnostics.
    virtual bool ReadScriptDebug(zemMemoryHandle* block, wxString* text) = 0; // 46
    virtual bool ClearScriptDebug() = 0;                                      // 47
    virtual bool GetBatteryStatus(uint8_t* status) = 0;                       // 48
    virtual bool GetSecuritySwitches(uint8_t* switches) = 0;                  // 49

    // Alarm log. Null pointers skip their values.
    virtual bool GetAlarmLogInfo(uint16_t* first, uint16_t* second, uint8_t* third) = 0; // 50
    virtual bool RequestAlarmLog(zemMemoryHandle* block) = 0;                            // 51
    virtual bool ClearAlarmLog() = 0;                                                    // 52
    virtual bool AcknowledgeAlarm() = 0;                                                 // 53

    // Read/write buffers.
    virtual bool SetRWBufferInfo(zemMemoryHandle* block, uint8_t value) = 0; // 54
    virtual bool GetRWBufferSize(uint8_t buffer, uint32_t* first, uint32_t* second, uint32_t* third,
                                 uint32_t* fourth) = 0;                        // 55
    virtual bool GetRWBufferIdent(uint8_t buffer, uint32_t* ident) = 0;        // 56
    virtual bool SetRWBufferIdent(uint8_t buffer, uint32_t ident) = 0;         // 57
    virtual bool RequestRWBuffers(uint8_t buffer, zemMemoryHandle* block) = 0; // 58
    virtual bool GetRWBufferContents(uint8_t buffer, zemMemoryHandle* block,
                                     uint32_t length) = 0; // 59
    virtual bool RequestRWBuffersWrite(uint8_t buffer, uint32_t length, uint32_t start,
                                       zemMemoryHandle* block) = 0; // 60
    virtual bool ClearRWBuffer(uint8_t buffer) = 0;                 // 61

    // Alarm details.
    virtual bool RequestAlarmDetails(zemMemoryHandle* block, uint32_t count) = 0; // 62
    virtual bool ClearAlarmDetails() = 0;                                         // 63

    // Calibration. Null pointers skip their values.
    virtual bool GetCalibrationInfo(uint32_t* presetSize, uint32_t* activeSize,
                                    uint32_t* dacSize) = 0;                        // 64
    virtual bool ReadCalibratePresets(zemMemoryHandle* block) = 0;                 // 65
    virtual bool WriteCalibratePresets(zemMemoryHandle* block) = 0;                // 66
    virtual bool WriteDACValue(zemMemoryHandle* block) = 0;                        // 67
    virtual bool ReadCalibrateActives(zemMemoryHandle* block) = 0;                 // 68
    virtual bool CalibrateControl(uint8_t mode, uint8_t index, uint8_t onOff) = 0; // 69

    // Id transfer and debugging.
    virtual bool IdTransfer(zemMemoryHandle* block) = 0;      // 70
    virtual bool DebugThreads(zemMemoryHandle* block) = 0;    // 71
    virtual bool DebugMemory(zemMemoryHandle* block) = 0;     // 72
    virtual bool CopyCalcHistory(zemMemoryHandle* block) = 0; // 73

    // USB: a pause after each control transfer (0 = none). Network: ignored.
    virtual void SetTransferDelay(uint32_t milliseconds) = 0; // 74
};
