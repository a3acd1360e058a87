#pragma once

#include <cstdint>

#include <wx/datetime.h>
#include <wx/longlong.h>
#include <wx/string.h>

#include "common/plugin/zemComms.h"
#include "comms/zemFrameTransport.h"

class zemProgressMonitor;

// The device command set, shared by every transport: builds each request,
// judges each reply and keeps the last-error text and the progress monitor.
// The transport (not owned) moves the frames. One thread at a time.
class zemCommandLayer
{
public:
    // WaitForMemoryReady polls once a second and gives up after a minute in
    // which the progress word did not move, or after ten minutes in all
    // however it moves: a unit that reports progress for ever cannot hold it.
    static constexpr unsigned long kReadyPollMs = 1000;
    static constexpr unsigned long kReadyStallMs = 60000;
    static constexpr unsigned long kReadyLimitMs = 600000;
    // What polling, finishing or freeing a block may still take after the user cancelled.
    static constexpr unsigned long kCancelGraceMs = 250;

    explicit zemCommandLayer(zemFrameTransport& transport) : m_transport(transport) {}

    wxString& LastError() { return m_lastError; }
    // A channel that opens begins with no failure standing.
    void Opened() { m_failureStands = false; }
    void SetProgressMonitor(zemProgressMonitor* monitor) { m_monitor = monitor; }
    zemProgressMonitor* GetProgressMonitor() const { return m_monitor; }

    zemMemoryHandle* Allocate(uint32_t size);
    bool MemWrite(zemMemoryHandle* block, uint32_t offset, uint32_t length, const uint8_t* data, uint32_t* byteCounter);
    bool MemRead(zemMemoryHandle* block, uint32_t offset, uint32_t length, uint8_t* data, uint32_t* byteCounter);
    bool CopyWrite(zemMemoryHandle* block, uint32_t deviceAddress, uint32_t offset, uint32_t size);
    bool CopyRead(zemMemoryHandle* block, uint32_t deviceAddress, uint32_t offset, uint32_t size);
    int32_t QueryStatus(zemMemoryHandle* block, uint16_t* progress);
    bool ProcMonThreads(zemMemoryHandle* block, zemThreadMap* threads);
    bool ProcMonInfo(uint32_t* count, uint32_t* position);
    bool ProcMonStart(zemMemoryHandle* block, uint32_t* capacity);
    bool ProcMonFinish();
    bool MemReadElements(zemMemoryHandle* block, uint32_t firstElement, uint32_t elementCount, uint8_t* data,
                         uint32_t elementSize);
    bool GetSystemInfo(uint32_t* size);
    bool SystemInfoCopy(zemMemoryHandle* block);
    bool ModuleActivate(zemMemoryHandle* block);
    bool ModuleActivateStatus(uint8_t* status);
    bool ModuleActivateInfo(zemMemoryHandle* block);
    bool WaitForMemoryReady(zemMemoryHandle* block, uint8_t* progress);
    bool EraseSector(zemMemoryHandle* block, uint32_t deviceAddress);
    bool Deallocate(zemMemoryHandle* block);
    bool SetMeterRouting(uint8_t state);
    bool GetMeterRouting(uint8_t* state);
    bool SetDateTime(const wxDateTime& when);
    bool GetDateTime(wxDateTime* when);
    bool GetLogInfo(uint8_t log, uint32_t* first, uint32_t* second);
    bool GetLogData(zemMemoryHandle* block, uint32_t blockOffset, uint8_t log, uint32_t firstRecord,
                    uint32_t recordCount);
    bool ClearLogData(uint8_t log);
    bool GetAuditLogInfo(uint32_t* size, uint32_t* second, uint32_t* third);
    bool GetAuditLogData(zemMemoryHandle* block, uint32_t blockOffset, uint32_t logOffset, uint32_t length);
    bool ClearAuditLog();
    bool GetPowerLogInfo(uint32_t* size, uint32_t* second, uint32_t* third);
    bool GetPowerLogData(zemMemoryHandle* block, uint32_t blockOffset, uint32_t logOffset, uint32_t length);
    bool ClearPowerLog();
    bool AddEvents(zemMemoryHandle* block, uint16_t count);
    bool ReadScriptDebug(zemMemoryHandle* block, wxString* text);
    bool ClearScriptDebug();
    bool GetBatteryStatus(uint8_t* status);
    bool GetSecuritySwitches(uint8_t* switches);
    bool GetAlarmLogInfo(uint16_t* first, uint16_t* second, uint8_t* third);
    bool RequestAlarmLog(zemMemoryHandle* block);
    bool ClearAlarmLog();
    bool AcknowledgeAlarm();
    bool SetRWBufferInfo(zemMemoryHandle* block, uint8_t value);
    bool GetRWBufferSize(uint8_t buffer, uint32_t* first, uint32_t* second, uint32_t* third, uint32_t* fourth);
    bool GetRWBufferIdent(uint8_t buffer, uint32_t* ident);
    bool SetRWBufferIdent(uint8_t buffer, uint32_t ident);
    bool RequestRWBuffers(uint8_t buffer, zemMemoryHandle* block);
    bool GetRWBufferContents(uint8_t buffer, zemMemoryHandle* block, uint32_t length);
    bool RequestRWBuffersWrite(uint8_t buffer, uint32_t length, uint32_t start, zemMemoryHandle* block);
    bool ClearRWBuffer(uint8_t buffer);
    bool RequestAlarmDetails(zemMemoryHandle* block, uint32_t count);
    bool ClearAlarmDetails();
    bool GetCalibrationInfo(uint32_t* presetSize, uint32_t* activeSize, uint32_t* dacSize);
    bool ReadCalibratePresets(zemMemoryHandle* block);
    bool WriteCalibratePresets(zemMemoryHandle* block);
    bool WriteDACValue(zemMemoryHandle* block);
    bool ReadCalibrateActives(zemMemoryHandle* block);
    bool CalibrateControl(uint8_t mode, uint8_t index, uint8_t onOff);
    bool IdTransfer(zemMemoryHandle* block);
    bool DebugThreads(zemMemoryHandle* block);
    bool DebugMemory(zemMemoryHandle* block);
    bool CopyCalcHistory(zemMemoryHandle* block);

    // Prefix of every failure text: "(Class::Operation)".
    wxString Prefix(const char* op);

    // For the transport, between the partial reads and writes of one
    // exchange: true when the exchange must stop for the user's cancel. A
    // command that a cancel stops stops at once; QueryStatus, Deallocate,
    // ProcMonFinish and the answer to an Allocate that went run on after
    // one, for at most kCancelGraceMs.
    bool CancelRequested();

private:
    struct Exchange;
    // A failure stands from a command that failed until a command other
    // than a release or a status poll succeeds. While one stands, a release
    // leaves its text for the caller: the first failure is the one the user
    // reads, and a failed release adds nothing to it.
    class CleanUp
    {
    public:
        explicit CleanUp(zemCommandLayer& layer);
        ~CleanUp();
        CleanUp(const CleanUp&) = delete;
        CleanUp& operator=(const CleanUp&) = delete;

    private:
        zemCommandLayer& m_layer;
        bool m_stood;
        wxString m_text;
    };
    void SetFailure(const wxString& text);
    // After a transport failure, which set its own text (or, latched, none); false.
    bool TransportFailed();
    bool Cancelled();
    // Sleeps on zemGetClock(); false as soon as a cancel or an Abort comes.
    bool Pause(unsigned long ms);
    bool Run(const Exchange& x, uint8_t* reply);
    bool Simple(const char* op, const char* code, zemMemoryHandle* block);
    bool NoArgs(const char* op, const char* code);
    bool InvalidBlock(const char* op, zemMemoryHandle* block);
    bool ThreeValues(const char* op, const char* code, uint32_t* a, uint32_t* b, uint32_t* c, uint32_t replyLength);

    zemFrameTransport& m_transport;
    wxString m_lastError;
    zemProgressMonitor* m_monitor = nullptr;
    bool m_cancellable = true;   // of the exchange that runs
    bool m_graceRunning = false; // a cancel came during the running exchange
    wxLongLong m_graceEnd = 0;
    bool m_failureStands = false;
};

// The unit's script debug text from its block (a big-endian u32 length, then
// the script's Windows-1252 bytes); the length is cut to the bytes there.
wxString zemDecodeScriptDebug(const uint8_t* block, size_t size);
