#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include <wx/string.h>

#include "common/plugin/zemActionRights.h"
#include "common/threads/zemProgressThread.h"
#include "setup/zemSetupAudit.h"

class zemComms;
class zemCounterPresetTable;
class zemIdType;
class zemPacket;
class zemSetupTransferUnit;
struct zemMemoryHandle;

// Writes the unit's setup image, follows the activation of the changed
// blocks, presets counters and sends the audit records of the change.
class zemDownloadThread : public zemProgressThread
{
public:
    static constexpr uint32_t COPY_STEP = 65536;
    static constexpr int SLOT_COUNT = 200;
    // Time-out counted from the last slot that finished activating.
    static constexpr long ACTIVATION_TIMEOUT_MS = 300000;
    // The unit's store of the image must make progress within this time.
    static constexpr long WRITE_TIMEOUT_MS = 60000;
    // Either wait ends after this in all, however the unit's counts move.
    static constexpr long WAIT_LIMIT_MS = 600000;

    zemDownloadThread() = default;
    // Deletes the audit records that were not sent.
    ~zemDownloadThread() override;

    // Neither is owned; the channel has this thread as monitor, and is open
    // unless the run opens it first.
    void SetUnit(zemSetupTransferUnit* unit) { m_unit = unit; }
    void SetChannel(zemComms* channel) { m_channel = channel; }
    void SetChangedSlots(const std::vector<bool>& changed) { m_changed = changed; }
    // The thread takes the records over.
    void SetAuditRecords(zemAuditRecordList records);
    const zemAuditRecordList& GetAuditRecords() const { return m_records; }
    // Records an earlier Upload left owed (their changes are on the unit):
    // sent before this run's own. The thread takes them over.
    void SetOwedAuditRecords(zemAuditRecordList records);
    // After the run: the records whose change may have reached the unit
    // (the image from its last part on, the clock set, a counter preset from
    // its list's execution on) but which the unit did not take; the caller
    // owns them. None for an offline setup, whose next Upload may go to
    // another unit.
    zemAuditRecordList TakeOwedAuditRecords();
    bool IsSuccess() const { return m_success; }
    // Whether the last byte of the image reached the unit. An Abort after it
    // cannot take the image back: the run then ends saying that the unit may
    // store it.
    bool IsImageSent() const { return m_sent; }

    // The steps an upload starts with, run here under the run's cancel rather
    // than on the window's thread, after every question to the user: open the
    // channel, read the unit's security switches and judge them through the
    // gate, made after the last question (full security refuses; an offline
    // setup also needs no switch set and a USB channel). The gate keeps the
    // switches read in the unit. Nothing is sent when they refuse; the caller
    // shows the refusal after the run.
    void SetOpenFirst(zemActionGate gate) { m_gate = std::move(gate); }
    // Whether the channel was opened (by the run or before it).
    bool IsOpened() const { return m_opened; }
    // Empty unless the opening refused.
    const wxString& GetRefusal() const { return m_refusal; }

    void SetDateTime();
    // The buffer that holds the activation request; null when none was sent.
    zemMemoryHandle* ActivateModules();
    // Pending slots, or -1 when the status table could not be read.
    int ReportModuleStatus(uint8_t* stateMemory);
    // False when a preset was due and could not be applied.
    bool PresetCounters();

    // A counter preset that is due, taken before the setup data is refreshed
    // from the sent image (which rebuilds changed blocks without their flags).
    struct DuePreset
    {
        zemCounterPresetTable* table;
        size_t index;
        zemIdType* id;
        double value;
    };
    std::vector<DuePreset> CollectPresets();
    bool PresetCounters(const std::vector<DuePreset>& due);
    bool MakeAuditEntries();

protected:
    ExitCode Work() override;

private:
    void Run();
    bool OpenFirst();
    bool Stopped() { return IsCancelled() || HasError(); }
    void ReportChannelError();
    // Polls the buffer's pending word until the unit has stored the image.
    bool WaitForWrite(zemMemoryHandle* handle);
    void FollowActivation();

    zemSetupTransferUnit* m_unit = nullptr;
    zemComms* m_channel = nullptr;
    std::vector<bool> m_changed;
    zemAuditRecordList m_records;
    zemAuditRecordList m_owed; // from earlier runs, sent first
    // Records whose change has reached the unit, and how many of the send
    // order (owed, then this run's) the unit took.
    std::set<const zemSendAuditRecord*> m_reached;
    size_t m_taken = 0;
    bool m_success = false;
    bool m_sent = false;
    std::optional<zemActionGate> m_gate;
    bool m_opened = true;
    wxString m_refusal;
};
