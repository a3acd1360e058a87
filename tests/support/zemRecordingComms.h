/*
 * Plays the unit's end of a channel in memory, so that code driving the channel can be tested by
 * its command sequence and by the bytes it moves. Data takes two hops: CopyRead brings bytes from
 * `device` into an allocated buffer and MemRead takes them out of it, while MemWrite followed by
 * CopyWrite goes the other way. The audit, power and calibration commands exchange the public
 * vectors with the same buffers. A modelled command logs itself before it can refuse, so a failed
 * call still shows in `log`. Tests set the public fields beforehand and look at them afterwards.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include <wx/string.h>

#include "common/plugin/zemComms.h"

// A channel that records every memory command as text ("MA(20)",
// "Mr(A,0,20)") over a small model of the unit's memory, and fails the n-th
// call of a command on request. The rest of the command set answers false.
class zemRecordingComms : public zemComms
{
public:
    // Arguments are decimal whatever the caller wrote: CopyRead from 0x10, offset 0, size 32 gives
    // "Mr(16,0,32)". A command without arguments is its bare code.
    std::vector<std::string> log;
    // 2,097,152 zero bytes. A copy must end within them: one byte at address 2097151 passes, two
    // bytes there are refused.
    std::vector<uint8_t> device = std::vector<uint8_t>(2u << 20, 0);
    // Counted down in place by Fails, so an entry fails one call and the calls after it succeed
    // again. Set it anew to fail another.
    std::map<std::string, int> failOn; // command -> 1-based call that fails
    // Fails each allocation while set, unlike an entry for "MA", which fails one. That entry's
    // count stands still meanwhile.
    bool allocateFails = false;
    // The unit's logs; a claim, when set, is the size "As"/"AS" report.
    std::vector<uint8_t> auditLog, powerLog;
    // Negative means no claim. A claim changes only the reported size; the data commands still
    // stop at the end of the real vector, so a claim above it makes reads of the surplus fail.
    int64_t auditLogClaim = -1, powerLogClaim = -1;
    // The unit's calibration blocks: "CR"/"CA" copy them into a block,
    // "CW"/"CD" take them from one.
    uint32_t calibrationSizes[3] = {39, 10, 3};
    // Transfers go by the length of these vectors, not by calibrationSizes; a test that changes
    // one has to change the other if the two are to agree.
    std::vector<uint8_t> presets = std::vector<uint8_t>(39, 0), actives = std::vector<uint8_t>(10, 0),
                         dacBlock = std::vector<uint8_t>(3, 0);
    // Every "CD" block as the unit took it.
    std::vector<std::vector<uint8_t>> dacWrites;
    // The unit's security switches, as "WG" reads them.
    uint8_t securitySwitches = 0;

    bool IsUsb() override { return false; }
    // The object must come from new, and nothing may touch it, its log included, after this call.
    void Release() override { delete this; }
    zemComms* Clone() override { return nullptr; }
    wxString GetName() override { return "Recorder"; }
    wxString GetDescription() override { return wxString(); }
    void SetProgressMonitor(zemProgressMonitor* monitor) override { m_monitor = monitor; }
    zemProgressMonitor* GetProgressMonitor() override { return m_monitor; }
    bool Open() override { return true; }
    void Close() override {}
    wxString GetLastError() override { return m_error; }
    void Abort() override {}
    bool IsAborted() override { return false; }

    zemMemoryHandle* Allocate(uint32_t size) override
    {
        Log("MA", {size});
        if (allocateFails || Fails("MA"))
            return nullptr;
        // The address is the only link between handle and bytes: later calls find the buffer by
        // the handle's deviceAddress.
        m_buffers[m_next].assign(size, 0);
        zemMemoryHandle* h = new zemMemoryHandle{m_next, size, size};
        // Addresses are not reused after a Deallocate: the first buffer gets 0x100000, the second
        // 0x200000. A stale handle therefore finds no buffer instead of somebody else's.
        m_next += 0x100000;
        return h;
    }
    bool MemWrite(zemMemoryHandle* b, uint32_t offset, uint32_t length, const uint8_t* data, uint32_t*) override
    {
        Log("MW", {offset, length});
        // Fits must pass before m_buffers is indexed below, since operator[] on an unknown address
        // would create an empty buffer that LiveBuffers then counts. Fails comes first, so an
        // out-of-range call also uses up its count.
        if (Fails("MW") || !Fits(b, offset, length))
            return false;
        std::copy(data, data + length, m_buffers[b->deviceAddress].begin() + offset);
        return true;
    }
    bool MemRead(zemMemoryHandle* b, uint32_t offset, uint32_t length, uint8_t* data, uint32_t*) override
    {
        Log("MR", {offset, length});
        if (Fails("MR") || !Fits(b, offset, length))
            return false;
        std::copy(m_buffers[b->deviceAddress].begin() + offset, m_buffers[b->deviceAddress].begin() + offset + length,
                  data);
        return true;
    }
    bool CopyWrite(zemMemoryHandle* b, uint32_t address, uint32_t offset, uint32_t size) override
    {
        Log("Mw", {address, offset, size});
        // The sum is taken in 64 bits; in 32 bits address 0xFFFFFFFF plus size 1 would wrap to 0
        // and pass. Both ranges are checked before a byte moves, so a refused copy leaves `device`
        // unchanged.
        if (Fails("Mw") || !Fits(b, offset, size) || uint64_t(address) + size > device.size())
            return false;
        std::copy(m_buffers[b->deviceAddress].begin() + offset, m_buffers[b->deviceAddress].begin() + offset + size,
                  device.begin() + address);
        return true;
    }
    bool CopyRead(zemMemoryHandle* b, uint32_t address, uint32_t offset, uint32_t size) override
    {
        Log("Mr", {address, offset, size});
        if (Fails("Mr") || !Fits(b, offset, size) || uint64_t(address) + size > device.size())
            return false;
        std::copy(device.begin() + address, device.begin() + address + size,
                  m_buffers[b->deviceAddress].begin() + offset);
        return true;
    }
    int32_t QueryStatus(zemMemoryHandle*, uint16_t* progress) override
    {
        // Logs the same code as WaitForMemoryReady, so the log alone does not tell polling from
        // waiting. It answers 0 at once and does not consult failOn.
        Log("MQ", {});
        if (progress)
            *progress = 0;
        return 0;
    }
    bool WaitForMemoryReady(zemMemoryHandle*, uint8_t*) override
    {
        Log("MQ", {});
        // The key here is "wait" although the log says "MQ"; an entry for "MQ" in failOn has no
        // effect. The byte output is left unwritten.
        return !Fails("wait");
    }
    bool EraseSector(zemMemoryHandle*, uint32_t address) override
    {
        // Only the log changes: the bytes in `device` stay as they were, and failOn is not
        // consulted.
        Log("ME", {address});
        return true;
    }
    bool Deallocate(zemMemoryHandle* b) override
    {
        Log("MD", {});
        // False for a buffer already given back, because erase then removes nothing. The handle
        // object itself is not deleted here.
        return m_buffers.erase(b->deviceAddress) != 0;
    }
    // Zero once every allocated buffer has been given back, which lets a test detect a leak on an
    // error path.
    size_t LiveBuffers() const { return m_buffers.size(); }
    // The log as one line, entries separated by blanks.
    std::string Joined() const
    {
        std::string s;
        for (const std::string& e : log)
            s += (s.empty() ? "" : " ") + e;
        return s;
    }

    bool ProcMonThreads(zemMemoryHandle*, zemThreadMap*) override { return false; }
    bool ProcMonInfo(uint32_t*, uint32_t*) override { return false; }
    bool ProcMonStart(zemMemoryHandle*, uint32_t*) override { return false; }
    bool ProcMonFinish() override { return false; }
    bool MemReadElements(zemMemoryHandle*, uint32_t, uint32_t, uint8_t*, uint32_t) override { return false; }
    bool GetSystemInfo(uint32_t*) override { return false; }
    bool SystemInfoCopy(zemMemoryHandle*) override { return false; }
    bool ModuleActivate(zemMemoryHandle*) override { return false; }
    bool ModuleActivateStatus(uint8_t*) override { return false; }
    bool ModuleActivateInfo(zemMemoryHandle*) override { return false; }
    bool SetMeterRouting(uint8_t) override { return false; }
    bool GetMeterRouting(uint8_t*) override { return false; }
    bool SetDateTime(const wxDateTime&) override { return false; }
    bool GetDateTime(wxDateTime*) override { return false; }
    bool GetLogInfo(uint8_t, uint32_t*, uint32_t*) override { return false; }
    bool GetLogData(zemMemoryHandle*, uint32_t, uint8_t, uint32_t, uint32_t) override { return false; }
    bool ClearLogData(uint8_t) override { return false; }
    bool GetAuditLogInfo(uint32_t* size, uint32_t* second, uint32_t* third) override
    {
        return LogInfo("As", auditLog, auditLogClaim, size, second, third);
    }
    bool GetAuditLogData(zemMemoryHandle* b, uint32_t into, uint32_t offset, uint32_t length) override
    {
        return LogData("Ag", auditLog, b, into, offset, length);
    }
    bool ClearAuditLog() override { return false; }
    bool GetPowerLogInfo(uint32_t* size, uint32_t* second, uint32_t* third) override
    {
        return LogInfo("AS", powerLog, powerLogClaim, size, second, third);
    }
    bool GetPowerLogData(zemMemoryHandle* b, uint32_t into, uint32_t offset, uint32_t length) override
    {
        return LogData("AG", powerLog, b, into, offset, length);
    }
    bool ClearPowerLog() override { return false; }
    bool AddEvents(zemMemoryHandle*, uint16_t count) override
    {
        // Only the count is recorded; the events in the buffer are not read.
        Log("AE", {count});
        return !Fails("AE");
    }
    bool ReadScriptDebug(zemMemoryHandle*, wxString*) override { return false; }
    bool ClearScriptDebug() override { return false; }
    bool GetBatteryStatus(uint8_t*) override { return false; }
    bool GetSecuritySwitches(uint8_t* switches) override
    {
        Log("WG", {});
        if (Fails("WG"))
            return false;
        if (switches)
            *switches = securitySwitches;
        return true;
    }
    bool GetAlarmLogInfo(uint16_t*, uint16_t*, uint8_t*) override { return false; }
    bool RequestAlarmLog(zemMemoryHandle*) override { return false; }
    bool ClearAlarmLog() override { return false; }
    bool AcknowledgeAlarm() override { return false; }
    bool SetRWBufferInfo(zemMemoryHandle*, uint8_t) override { return false; }
    bool GetRWBufferSize(uint8_t, uint32_t*, uint32_t*, uint32_t*, uint32_t*) override { return false; }
    bool GetRWBufferIdent(uint8_t, uint32_t*) override { return false; }
    bool SetRWBufferIdent(uint8_t, uint32_t) override { return false; }
    bool RequestRWBuffers(uint8_t, zemMemoryHandle*) override { return false; }
    bool GetRWBufferContents(uint8_t, zemMemoryHandle*, uint32_t) override { return false; }
    bool RequestRWBuffersWrite(uint8_t, uint32_t, uint32_t, zemMemoryHandle*) override { return false; }
    bool ClearRWBuffer(uint8_t) override { return false; }
    bool RequestAlarmDetails(zemMemoryHandle*, uint32_t) override { return false; }
    bool ClearAlarmDetails() override { return false; }
    bool GetCalibrationInfo(uint32_t* presetSize, uint32_t* activeSize, uint32_t* dacSize) override
    {
        Log("CI", {});
        if (Fails("CI"))
            return false;
        // Each output may be null and is then skipped.
        if (presetSize)
            *presetSize = calibrationSizes[0];
        if (activeSize)
            *activeSize = calibrationSizes[1];
        if (dacSize)
            *dacSize = calibrationSizes[2];
        return true;
    }
    // The last argument gives the direction as the caller sees it: true copies the unit's block
    // into the buffer, false stores the buffer in the unit's block.
    bool ReadCalibratePresets(zemMemoryHandle* b) override { return Calibration("CR", b, presets, true); }
    bool WriteCalibratePresets(zemMemoryHandle* b) override { return Calibration("CW", b, presets, false); }
    bool WriteDACValue(zemMemoryHandle* b) override { return Calibration("CD", b, dacBlock, false); }
    bool ReadCalibrateActives(zemMemoryHandle* b) override { return Calibration("CA", b, actives, true); }
    bool CalibrateControl(uint8_t mode, uint8_t index, uint8_t state) override
    {
        // Nothing in the model changes; the log entry, such as "CC(1,0,2)", is the only effect.
        Log("CC", {mode, index, state});
        return !Fails("CC");
    }
    bool IdTransfer(zemMemoryHandle*) override { return false; }
    bool DebugThreads(zemMemoryHandle*) override { return false; }
    bool DebugMemory(zemMemoryHandle*) override { return false; }
    bool CopyCalcHistory(zemMemoryHandle*) override { return false; }
    void SetTransferDelay(uint32_t) override {}

private:
    bool Calibration(const char* code, zemMemoryHandle* b, std::vector<uint8_t>& unitSide, bool read)
    {
        Log(code, {});
        // The null test has to precede Fits, which dereferences the handle. The whole block must
        // fit from offset 0: with the default 39 preset bytes, a 38-byte buffer is refused.
        if (Fails(code) || !b || !Fits(b, 0, uint32_t(unitSide.size())))
            return false;
        std::vector<uint8_t>& block = m_buffers[b->deviceAddress];
        if (read)
            std::copy(unitSide.begin(), unitSide.end(), block.begin());
        else
            std::copy(block.begin(), block.begin() + unitSide.size(), unitSide.begin());
        // Compares addresses, not contents, to tell which block was passed. It runs after the
        // copy, so the entry holds the new bytes, and a refused write adds none.
        if (&unitSide == &dacBlock)
            dacWrites.push_back(dacBlock);
        return true;
    }
    bool LogInfo(const char* code, const std::vector<uint8_t>& log, int64_t claim, uint32_t* size, uint32_t* second,
                 uint32_t* third)
    {
        Log(code, {});
        if (Fails(code))
            return false;
        // Zero is a claim too: it reports an empty log even when the vector holds data. The
        // parameter `log` hides the member of that name here.
        if (size)
            *size = claim >= 0 ? uint32_t(claim) : uint32_t(log.size());
        if (second)
            *second = 0;
        if (third)
            *third = 0;
        return true;
    }
    bool LogData(const char* code, const std::vector<uint8_t>& log, zemMemoryHandle* b, uint32_t into, uint32_t offset,
                 uint32_t length)
    {
        // `into` is not logged, so a wrong place in the buffer shows only in the bytes read back.
        Log(code, {offset, length});
        // Bounded by the real log, not by the claim: with 100 bytes, offset 90 and length 20 are
        // refused whole, with no partial copy.
        if (Fails(code) || !Fits(b, into, length) || uint64_t(offset) + length > log.size())
            return false;
        std::copy(log.begin() + offset, log.begin() + offset + length, m_buffers[b->deviceAddress].begin() + into);
        return true;
    }
    void Log(const char* code, std::vector<uint32_t> args)
    {
        std::string s = code;
        if (!args.empty())
        {
            s += "(";
            for (size_t i = 0; i < args.size(); ++i)
                s += (i ? "," : "") + std::to_string(args[i]);
            s += ")";
        }
        log.push_back(s);
    }
    bool Fails(const std::string& code)
    {
        auto it = failOn.find(code);
        // The count drops only when an entry exists. With 2, the first call leaves 1 and passes,
        // the second reaches 0 and fails, the third goes to -1 and passes; an entry that starts at
        // 0 does not fail the next call either.
        if (it == failOn.end() || --it->second != 0)
            return false;
        // Kept until the next requested failure. A refusal for range sets no text, so GetLastError
        // may then be empty or older.
        m_error = "(zemRecordingComms::" + code + ") error";
        return true;
    }
    bool Fits(zemMemoryHandle* b, uint32_t offset, uint32_t length)
    {
        auto it = m_buffers.find(b->deviceAddress);
        // The end itself is allowed: in a 16-byte buffer offset 12 takes 4 bytes but not 5. An
        // unknown address never fits; the handle must not be null.
        return it != m_buffers.end() && uint64_t(offset) + length <= it->second.size();
    }

    std::map<uint32_t, std::vector<uint8_t>> m_buffers;
    uint32_t m_next = 0x100000;
    zemProgressMonitor* m_monitor = nullptr;
    wxString m_error;
};
