/*
 * Plays a unit's connection in memory, with no transfer and no waiting. The state outlives the
 * channel objects that share it, so a test can keep it, change an answer between calls and look at
 * the counts after the last channel is gone. A command goes through Sent, which demands an open
 * channel and logs the code; then it is answered from the state, or refused by No. Reading the
 * system information takes Open, GetSystemInfo for the size, Allocate for a handle and MemRead for
 * the bytes.
 */
#pragma once

// A device channel for unit-object tests: answers the system-information
// read and the security switches from a shared state, records the commands
// it is sent, and counts its clones, so tests see which channel did what.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/plugin/zemComms.h"

struct zemUnitTestChannelState
{
    bool usb = true;
    wxString name = "FC unit";
    wxString description;
    // Looked at on each Open, so a test can let one attempt fail and the next succeed.
    bool openFails = false;
    bool systemInfoFails = false;
    // MemRead serves these bytes from offset 0 and GetSystemInfo reports their count. Left empty,
    // the size is 0 and a read of one byte or more fails.
    std::vector<uint8_t> systemInfo;
    uint8_t securitySwitches = 0;
    // Not owned, and shared: a monitor set on one channel is the one its clones return too.
    zemProgressMonitor* monitor = nullptr;
    int live = 0;   // channel objects not yet released
    int opened = 0; // channels open now
    // In order of sending across all channels on this state; an entry does not tell which channel
    // sent it.
    std::vector<std::string> commands;
};

class zemUnitTestChannel : public zemComms
{
public:
    // The state must not be null. The body counts through m_state because the parameter is empty
    // after the move.
    explicit zemUnitTestChannel(std::shared_ptr<zemUnitTestChannelState> state) : m_state(std::move(state))
    {
        ++m_state->live;
    }
    ~zemUnitTestChannel() override
    {
        // A channel released while open still leaves the open count right.
        if (m_open)
            --m_state->opened;
        --m_state->live;
    }
    zemUnitTestChannelState& State() { return *m_state; }

    bool IsUsb() override { return m_state->usb; }
    // The object must come from new, as Clone's do, and must not be used after this call.
    void Release() override { delete this; }
    // The clone shares the state but starts closed and without an error text, even when this
    // channel is open. The caller has to Release it, or live stays one too high.
    zemComms* Clone() override { return new zemUnitTestChannel(m_state); }
    wxString GetName() override { return m_state->name; }
    wxString GetDescription() override { return m_state->description; }
    void SetProgressMonitor(zemProgressMonitor* monitor) override { m_state->monitor = monitor; }
    zemProgressMonitor* GetProgressMonitor() override { return m_state->monitor; }
    bool Open() override
    {
        if (m_state->openFails)
            return Fail("(zemUnitTestChannel::Open) refused");
        // Only a change from closed to open counts: Open, Open, Close takes opened from 0 to 1, 1
        // and back to 0.
        if (!m_open)
            ++m_state->opened;
        m_open = true;
        return true;
    }
    void Close() override
    {
        if (m_open)
            --m_state->opened;
        m_open = false;
    }
    // The text of the latest Fail; a later success does not clear it.
    wxString GetLastError() override { return m_error; }
    // Does nothing, and IsAborted stays false, so a user's abort cannot be played through this
    // channel.
    void Abort() override {}
    bool IsAborted() override { return false; }

    zemMemoryHandle* Allocate(uint32_t size) override
    {
        if (!Sent("MA"))
            return nullptr;
        // The first value is the same for each block, so it cannot tell two blocks apart.
        return new zemMemoryHandle{0x00102000, size, size};
    }
    bool MemWrite(zemMemoryHandle*, uint32_t, uint32_t, const uint8_t*, uint32_t*) override { return No("MW"); }
    bool MemRead(zemMemoryHandle* block, uint32_t offset, uint32_t length, uint8_t* data, uint32_t*) override
    {
        // The sum is made in 64 bits: in 32 bits, offset 0xFFFFFFFF with length 2 would wrap to 1
        // and pass. With 100 bytes held, offset 90 and length 10 pass, length 11 fails. MR is
        // logged before the block and the range are checked.
        if (!Sent("MR") || !block || uint64_t(offset) + length > m_state->systemInfo.size())
            return false;
        std::memcpy(data, m_state->systemInfo.data() + offset, length);
        return true;
    }
    bool CopyWrite(zemMemoryHandle*, uint32_t, uint32_t, uint32_t) override { return No("Mw"); }
    bool CopyRead(zemMemoryHandle*, uint32_t, uint32_t, uint32_t) override { return No("Mr"); }
    int32_t QueryStatus(zemMemoryHandle*, uint16_t*) override { return Sent("MQ") ? 0 : -1; }
    bool ProcMonThreads(zemMemoryHandle*, zemThreadMap*) override { return No("PT"); }
    bool ProcMonInfo(uint32_t*, uint32_t*) override { return No("PI"); }
    bool ProcMonStart(zemMemoryHandle*, uint32_t*) override { return No("PS"); }
    bool ProcMonFinish() override { return No("PF"); }
    // Logs the same code as MemRead but is always refused.
    bool MemReadElements(zemMemoryHandle*, uint32_t, uint32_t, uint8_t*, uint32_t) override { return No("MR"); }
    bool GetSystemInfo(uint32_t* size) override
    {
        // With systemInfoFails set, an open channel still logs IS. On a closed one this text
        // replaces the one Sent left.
        if (!Sent("IS") || m_state->systemInfoFails)
            return Fail("(zemUnitTestChannel::GetSystemInfo) error read 1");
        *size = uint32_t(m_state->systemInfo.size());
        return true;
    }
    // Copies nothing: MemRead takes its bytes straight from the state, whether or not IC came
    // first.
    bool SystemInfoCopy(zemMemoryHandle*) override { return Sent("IC"); }
    bool ModuleActivate(zemMemoryHandle*) override { return No("AC"); }
    bool ModuleActivateStatus(uint8_t*) override { return No("Ac"); }
    bool ModuleActivateInfo(zemMemoryHandle*) override { return No("Ai"); }
    // Returns at once and logs MQ, as QueryStatus does, so the log does not tell the two apart.
    bool WaitForMemoryReady(zemMemoryHandle*, uint8_t*) override { return Sent("MQ"); }
    bool EraseSector(zemMemoryHandle*, uint32_t) override { return No("ME"); }
    bool Deallocate(zemMemoryHandle*) override { return Sent("MD"); }
    bool SetMeterRouting(uint8_t) override { return No("RS"); }
    bool GetMeterRouting(uint8_t*) override { return No("RG"); }
    bool SetDateTime(const wxDateTime&) override { return No("TW"); }
    bool GetDateTime(wxDateTime*) override { return No("TR"); }
    bool GetLogInfo(uint8_t, uint32_t*, uint32_t*) override { return No("Lr"); }
    bool GetLogData(zemMemoryHandle*, uint32_t, uint8_t, uint32_t, uint32_t) override { return No("Lg"); }
    bool ClearLogData(uint8_t) override { return No("Lc"); }
    bool GetAuditLogInfo(uint32_t*, uint32_t*, uint32_t*) override { return No("EI"); }
    bool GetAuditLogData(zemMemoryHandle*, uint32_t, uint32_t, uint32_t) override { return No("EG"); }
    bool ClearAuditLog() override { return No("EC"); }
    bool GetPowerLogInfo(uint32_t*, uint32_t*, uint32_t*) override { return No("PI"); }
    bool GetPowerLogData(zemMemoryHandle*, uint32_t, uint32_t, uint32_t) override { return No("PG"); }
    bool ClearPowerLog() override { return No("PC"); }
    bool AddEvents(zemMemoryHandle*, uint16_t) override { return No("EX"); }
    bool ReadScriptDebug(zemMemoryHandle*, wxString*) override { return No("SG"); }
    bool ClearScriptDebug() override { return No("SC"); }
    bool GetBatteryStatus(uint8_t*) override { return No("BG"); }
    bool GetSecuritySwitches(uint8_t* switches) override
    {
        if (!Sent("WG"))
            return false;
        *switches = m_state->securitySwitches;
        return true;
    }
    bool GetAlarmLogInfo(uint16_t*, uint16_t*, uint8_t*) override { return No("RA"); }
    bool RequestAlarmLog(zemMemoryHandle*) override { return No("RI"); }
    bool ClearAlarmLog() override { return No("RC"); }
    bool AcknowledgeAlarm() override { return No("RK"); }
    bool SetRWBufferInfo(zemMemoryHandle*, uint8_t) override { return No("Ki"); }
    bool GetRWBufferSize(uint8_t, uint32_t*, uint32_t*, uint32_t*, uint32_t*) override { return No("KM"); }
    bool GetRWBufferIdent(uint8_t, uint32_t*) override { return No("KG"); }
    bool SetRWBufferIdent(uint8_t, uint32_t) override { return No("KP"); }
    bool RequestRWBuffers(uint8_t, zemMemoryHandle*) override { return No("Kd"); }
    bool GetRWBufferContents(uint8_t, zemMemoryHandle*, uint32_t) override { return No("KD"); }
    bool RequestRWBuffersWrite(uint8_t, uint32_t, uint32_t, zemMemoryHandle*) override { return No("KW"); }
    bool ClearRWBuffer(uint8_t) override { return No("KC"); }
    bool RequestAlarmDetails(zemMemoryHandle*, uint32_t) override { return No("XC"); }
    bool ClearAlarmDetails() override { return No("Xc"); }
    bool GetCalibrationInfo(uint32_t*, uint32_t*, uint32_t*) override { return No("CI"); }
    bool ReadCalibratePresets(zemMemoryHandle*) override { return No("CR"); }
    bool WriteCalibratePresets(zemMemoryHandle*) override { return No("CW"); }
    bool WriteDACValue(zemMemoryHandle*) override { return No("CD"); }
    bool ReadCalibrateActives(zemMemoryHandle*) override { return No("CA"); }
    bool CalibrateControl(uint8_t, uint8_t, uint8_t) override { return No("CC"); }
    bool IdTransfer(zemMemoryHandle*) override { return No("IT"); }
    bool DebugThreads(zemMemoryHandle*) override { return No("DT"); }
    bool DebugMemory(zemMemoryHandle*) override { return No("DM"); }
    bool CopyCalcHistory(zemMemoryHandle*) override { return No("CH"); }
    void SetTransferDelay(uint32_t) override {}

private:
    // Records the command; a closed channel sends nothing.
    bool Sent(const char* code)
    {
        // The check comes before the logging, so commands holds only what went out on an open
        // channel.
        if (!m_open)
            return Fail(wxString::Format("(zemUnitTestChannel) %s on a closed channel", code));
        m_state->commands.push_back(code);
        return true;
    }
    // Commands these tests never expect.
    bool No(const char* code)
    {
        // Logged first, so a test finds the unexpected command in the list. The result can be
        // ignored: Fail sets the final text either way.
        Sent(code);
        return Fail(wxString::Format("(zemUnitTestChannel) %s is not answered here", code));
    }
    // Returns false so that a caller can set the text and leave in one statement.
    bool Fail(const wxString& text)
    {
        m_error = text;
        return false;
    }

    std::shared_ptr<zemUnitTestChannelState> m_state;
    // Kept per object, unlike the shared state: closing one clone leaves the others open.
    bool m_open = false;
    wxString m_error;
};
