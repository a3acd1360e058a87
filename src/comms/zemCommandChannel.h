/*
 * Gives a device channel its whole command set by passing each interface call, arguments
 * unchanged, to one zemCommandLayer that the channel holds. A call enters through the interface,
 * the layer turns it into a request frame, and the frame leaves through the zemFrameTransport
 * given to the constructor, which a channel such as CWin32UsbDevice implements itself. Results
 * come back as return values and through out pointers, with the reason for a failure in
 * GetLastError. The progress monitor, the last error and the cancel state live in the layer, so
 * they belong to one channel and are shared by its commands.
 */
#pragma once

#include "comms/zemCommandLayer.h"

// Implements the command slots of a channel interface (zemComms, or an
// interface that extends it) by handing them to the shared command layer.
// Adds no virtual operations, so the interface's slot order stays as declared.
template <class Interface> class zemCommandChannel : public Interface
{
public:
    // The transport may be another base of the same object, as in CWin32UsbDevice, where it is
    // built after this base and destroyed before it. The layer's constructor may therefore only
    // keep the reference, and its destructor must not call through it.
    explicit zemCommandChannel(zemFrameTransport& transport) : m_commands(transport) {}

    // The layer keeps using this pointer in later commands, so the monitor must live until it is
    // replaced. Null turns off both progress and cancelling.
    void SetProgressMonitor(zemProgressMonitor* monitor) override { m_commands.SetProgressMonitor(monitor); }
    zemProgressMonitor* GetProgressMonitor() override { return m_commands.GetProgressMonitor(); }
    // Ask right after a call reported failure: the layer does not blank the text when a later
    // command succeeds.
    wxString GetLastError() override { return m_commands.LastError(); }

    // The caller owns the returned handle and must both Deallocate it and delete it; null means
    // failure.
    zemMemoryHandle* Allocate(uint32_t size) override { return m_commands.Allocate(size); }
    // byteCounter is added to, not set: writing 1000 and then 500 bytes with one counter that
    // began at 0 leaves 1500. It may be null.
    bool MemWrite(zemMemoryHandle* block, uint32_t offset, uint32_t length, const uint8_t* data,
                  uint32_t* byteCounter) override
    {
        return m_commands.MemWrite(block, offset, length, data, byteCounter);
    }
    // data must have room for length bytes. When a later chunk fails, the earlier ones are already
    // in it.
    bool MemRead(zemMemoryHandle* block, uint32_t offset, uint32_t length, uint8_t* data,
                 uint32_t* byteCounter) override
    {
        return m_commands.MemRead(block, offset, length, data, byteCounter);
    }
    // deviceAddress comes before offset in this signature. Both are uint32_t, so a swapped pair
    // still compiles.
    bool CopyWrite(zemMemoryHandle* block, uint32_t deviceAddress, uint32_t offset, uint32_t size) override
    {
        return m_commands.CopyWrite(block, deviceAddress, offset, size);
    }
    bool CopyRead(zemMemoryHandle* block, uint32_t deviceAddress, uint32_t offset, uint32_t size) override
    {
        return m_commands.CopyRead(block, deviceAddress, offset, size);
    }
    // Unlike the bool commands this returns the unit's status byte, with 0 for ready and negative
    // values for a failed query.
    int32_t QueryStatus(zemMemoryHandle* block, uint16_t* progress) override
    {
        return m_commands.QueryStatus(block, progress);
    }
    // The map is replaced only once the whole table has been read, so a failure leaves the
    // caller's map as it was.
    bool ProcMonThreads(zemMemoryHandle* block, zemThreadMap* threads) override
    {
        return m_commands.ProcMonThreads(block, threads);
    }
    bool ProcMonInfo(uint32_t* count, uint32_t* position) override { return m_commands.ProcMonInfo(count, position); }
    bool ProcMonStart(zemMemoryHandle* block, uint32_t* capacity) override
    {
        return m_commands.ProcMonStart(block, capacity);
    }
    // Goes out even after a cancel, and keeps the text of an error that already stood.
    bool ProcMonFinish() override { return m_commands.ProcMonFinish(); }
    // Position and count are in elements; the layer multiplies both by elementSize to get bytes.
    bool MemReadElements(zemMemoryHandle* block, uint32_t firstElement, uint32_t elementCount, uint8_t* data,
                         uint32_t elementSize) override
    {
        return m_commands.MemReadElements(block, firstElement, elementCount, data, elementSize);
    }
    // Fails and leaves size alone when the unit states more than ZEM_MAX_SYSTEM_INFO_SIZE.
    bool GetSystemInfo(uint32_t* size) override { return m_commands.GetSystemInfo(size); }
    bool SystemInfoCopy(zemMemoryHandle* block) override { return m_commands.SystemInfoCopy(block); }
    bool ModuleActivate(zemMemoryHandle* block) override { return m_commands.ModuleActivate(block); }
    bool ModuleActivateStatus(uint8_t* status) override { return m_commands.ModuleActivateStatus(status); }
    bool ModuleActivateInfo(zemMemoryHandle* block) override { return m_commands.ModuleActivateInfo(block); }
    // Blocks the calling thread, polling until the block is ready, fails, stalls or is cancelled.
    bool WaitForMemoryReady(zemMemoryHandle* block, uint8_t* progress) override
    {
        return m_commands.WaitForMemoryReady(block, progress);
    }
    bool EraseSector(zemMemoryHandle* block, uint32_t deviceAddress) override
    {
        return m_commands.EraseSector(block, deviceAddress);
    }
    // Frees the unit's memory only; the handle object stays with the caller.
    bool Deallocate(zemMemoryHandle* block) override { return m_commands.Deallocate(block); }
    bool SetMeterRouting(uint8_t state) override { return m_commands.SetMeterRouting(state); }
    bool GetMeterRouting(uint8_t* state) override { return m_commands.GetMeterRouting(state); }
    bool SetDateTime(const wxDateTime& when) override { return m_commands.SetDateTime(when); }
    // The unit's two-digit year is placed in the PC's current century.
    bool GetDateTime(wxDateTime* when) override { return m_commands.GetDateTime(when); }
    bool GetLogInfo(uint8_t log, uint32_t* first, uint32_t* second) override
    {
        return m_commands.GetLogInfo(log, first, second);
    }
    bool GetLogData(zemMemoryHandle* block, uint32_t blockOffset, uint8_t log, uint32_t firstRecord,
                    uint32_t recordCount) override
    {
        return m_commands.GetLogData(block, blockOffset, log, firstRecord, recordCount);
    }
    bool ClearLogData(uint8_t log) override { return m_commands.ClearLogData(log); }
    bool GetAuditLogInfo(uint32_t* size, uint32_t* second, uint32_t* third) override
    {
        return m_commands.GetAuditLogInfo(size, second, third);
    }
    bool GetAuditLogData(zemMemoryHandle* block, uint32_t blockOffset, uint32_t logOffset, uint32_t length) override
    {
        return m_commands.GetAuditLogData(block, blockOffset, logOffset, length);
    }
    bool ClearAuditLog() override { return m_commands.ClearAuditLog(); }
    bool GetPowerLogInfo(uint32_t* size, uint32_t* second, uint32_t* third) override
    {
        return m_commands.GetPowerLogInfo(size, second, third);
    }
    bool GetPowerLogData(zemMemoryHandle* block, uint32_t blockOffset, uint32_t logOffset, uint32_t length) override
    {
        return m_commands.GetPowerLogData(block, blockOffset, logOffset, length);
    }
    bool ClearPowerLog() override { return m_commands.ClearPowerLog(); }
    bool AddEvents(zemMemoryHandle* block, uint16_t count) override { return m_commands.AddEvents(block, count); }
    // Does the request, the wait and the read in one call, so it can block as long as
    // WaitForMemoryReady does.
    bool ReadScriptDebug(zemMemoryHandle* block, wxString* text) override
    {
        return m_commands.ReadScriptDebug(block, text);
    }
    bool ClearScriptDebug() override { return m_commands.ClearScriptDebug(); }
    bool GetBatteryStatus(uint8_t* status) override { return m_commands.GetBatteryStatus(status); }
    bool GetSecuritySwitches(uint8_t* switches) override { return m_commands.GetSecuritySwitches(switches); }
    bool GetAlarmLogInfo(uint16_t* first, uint16_t* second, uint8_t* third) override
    {
        return m_commands.GetAlarmLogInfo(first, second, third);
    }
    bool RequestAlarmLog(zemMemoryHandle* block) override { return m_commands.RequestAlarmLog(block); }
    bool ClearAlarmLog() override { return m_commands.ClearAlarmLog(); }
    bool AcknowledgeAlarm() override { return m_commands.AcknowledgeAlarm(); }
    bool SetRWBufferInfo(zemMemoryHandle* block, uint8_t value) override
    {
        return m_commands.SetRWBufferInfo(block, value);
    }
    bool GetRWBufferSize(uint8_t buffer, uint32_t* first, uint32_t* second, uint32_t* third, uint32_t* fourth) override
    {
        return m_commands.GetRWBufferSize(buffer, first, second, third, fourth);
    }
    bool GetRWBufferIdent(uint8_t buffer, uint32_t* ident) override
    {
        return m_commands.GetRWBufferIdent(buffer, ident);
    }
    bool SetRWBufferIdent(uint8_t buffer, uint32_t ident) override
    {
        return m_commands.SetRWBufferIdent(buffer, ident);
    }
    bool RequestRWBuffers(uint8_t buffer, zemMemoryHandle* block) override
    {
        return m_commands.RequestRWBuffers(buffer, block);
    }
    bool GetRWBufferContents(uint8_t buffer, zemMemoryHandle* block, uint32_t length) override
    {
        return m_commands.GetRWBufferContents(buffer, block, length);
    }
    // length stands before start here, and both have the same type; keep the order when calling.
    bool RequestRWBuffersWrite(uint8_t buffer, uint32_t length, uint32_t start, zemMemoryHandle* block) override
    {
        return m_commands.RequestRWBuffersWrite(buffer, length, start, block);
    }
    bool ClearRWBuffer(uint8_t buffer) override { return m_commands.ClearRWBuffer(buffer); }
    bool RequestAlarmDetails(zemMemoryHandle* block, uint32_t count) override
    {
        return m_commands.RequestAlarmDetails(block, count);
    }
    bool ClearAlarmDetails() override { return m_commands.ClearAlarmDetails(); }
    bool GetCalibrationInfo(uint32_t* presetSize, uint32_t* activeSize, uint32_t* dacSize) override
    {
        return m_commands.GetCalibrationInfo(presetSize, activeSize, dacSize);
    }
    bool ReadCalibratePresets(zemMemoryHandle* block) override { return m_commands.ReadCalibratePresets(block); }
    bool WriteCalibratePresets(zemMemoryHandle* block) override { return m_commands.WriteCalibratePresets(block); }
    bool WriteDACValue(zemMemoryHandle* block) override { return m_commands.WriteDACValue(block); }
    bool ReadCalibrateActives(zemMemoryHandle* block) override { return m_commands.ReadCalibrateActives(block); }
    bool CalibrateControl(uint8_t mode, uint8_t index, uint8_t onOff) override
    {
        return m_commands.CalibrateControl(mode, index, onOff);
    }
    bool IdTransfer(zemMemoryHandle* block) override { return m_commands.IdTransfer(block); }
    bool DebugThreads(zemMemoryHandle* block) override { return m_commands.DebugThreads(block); }
    bool DebugMemory(zemMemoryHandle* block) override { return m_commands.DebugMemory(block); }
    bool CopyCalcHistory(zemMemoryHandle* block) override { return m_commands.CopyCalcHistory(block); }

protected:
    // Protected, so a derived channel can reach the layer's state from its own transport
    // functions.
    zemCommandLayer m_commands;
};
