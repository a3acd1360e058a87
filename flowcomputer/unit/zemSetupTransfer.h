#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <wx/datetime.h>
#include <wx/string.h>

#include "setup/zemCounterPresetTable.h"
#include "setup/zemSetupAudit.h"
#include "setup/zemSetupClockSource.h"

class wxWindow;
class zemComms;
class zemIdType;
class zemSetupData;
class zemSystemInfoBlock;

// The unit's copy of the setup image last read from or written to it: header
// and trailer as stored, the whole image and the preset-data checksum of that
// moment. A repeated read of an unchanged unit is served from it.
struct zemCachedSetup
{
    uint8_t header[20] = {};
    uint8_t trailerTag[4] = {};
    uint8_t trailerCrc[4] = {};
    std::vector<uint8_t> image;
    bool hasImage = false;
    uint32_t presetChecksum = 0;

    void DropImage()
    {
        std::vector<uint8_t>().swap(image);
        hasImage = false;
    }
    // Header from the first 20 bytes, trailer from the last 8; takes the image.
    void Store(std::vector<uint8_t>&& fullImage, uint32_t checksum);
};

// What reading and writing the setup need of the unit object. The
// flow-computer unit implements it; its operations run on the GUI thread or on
// the one worker of a transfer while the GUI waits.
class zemSetupTransferUnit
{
public:
    zemSetupTransferUnit() = default;
    zemSetupTransferUnit(const zemSetupTransferUnit&) = delete;
    zemSetupTransferUnit& operator=(const zemSetupTransferUnit&) = delete;
    // Deletes the audit entries still owed.
    virtual ~zemSetupTransferUnit();
    // A new, closed channel to the unit (a clone from its unit information);
    // the caller opens, closes and releases it. Null when the unit has none.
    virtual zemComms* CloneComms() = 0;
    // The unit's system information, read again through `channel` when forced
    // (or when empty for a connected unit); never null. A failed read reports
    // through the channel's monitor and keeps the old values.
    virtual zemSystemInfoBlock* GetSystemInfo(bool force, zemComms* channel) = 0;
    virtual zemSetupData* GetSetupData() = 0;
    virtual zemCachedSetup* GetCachedSetup() = 0;
    virtual bool IsOffline() const = 0;
    // Whether the channel of the last setup read was a USB channel.
    virtual void SetUsbFlag(bool usb) = 0;
    virtual uint8_t GetSecuritySwitches() const = 0;
    virtual void SetSecuritySwitches(uint8_t switches) = 0;
    // Set by the setup parsing when it repaired custom calculation pages.
    virtual bool IsCalcRepaired() const = 0;
    virtual void SetCalcRepaired(bool repaired) = 0;
    // "software.setup.size", "software.logging.size", "software.logging.blksize".
    virtual void SetSetupSizes(uint32_t setupSize, uint32_t loggingSize, uint32_t loggingBlockSize) = 0;
    // The "software.setup.size" of the last setup read; 0 before one.
    virtual uint32_t GetSetupSizeLimit() const { return 0; }

    // Audit entries of changes that reached the unit without them: an Upload
    // stopped (aborted or failed) once the unit had taken its image, its clock
    // or a counter. The next Upload sends them first; the unit keeps them
    // until then.
    void OweAuditRecords(zemAuditRecordList records);
    zemAuditRecordList TakeOwedAuditRecords();
    bool OwesAuditRecords() const { return !m_owedRecords.empty(); }

private:
    zemAuditRecordList m_owedRecords;
};

// Refreshes `info` through an open channel: "Reading System Information..."
// to the channel's monitor, and "Error reading board information" as its
// error when the read fails (the old values stay).
void zemRefreshSystemInfo(zemSystemInfoBlock* info, zemComms* channel);

// The unit's Read Setup: channel, security switches, the read under the host's
// progress window. Failures before the run are shown in message boxes.
// `cancelled` tells whether the user cancelled the read.
bool zemReadSetupFromUnit(zemSetupTransferUnit* unit, wxWindow* parent = nullptr, bool* cancelled = nullptr);

// A new channel for an upload, not yet opened (the upload's run opens it and
// judges the security switches); null after showing "Error connecting to the
// unit!" when the unit has none.
zemComms* zemTakeUploadChannel(zemSetupTransferUnit* unit);
// Releases a channel from zemTakeUploadChannel that was never handed on; null
// is allowed.
void zemReleaseChannel(zemComms* channel);
// How a download ended, for the window that asked for it.
struct zemDownloadEnd
{
    // A run took place: whatever its end, it may have changed the setup (read
    // back from the sent image, counter presets unmarked once they went).
    bool ran = false;
    // The user aborted once the whole image had reached the unit, which may
    // then store it.
    bool sentThenAborted = false;
};

// Sends the setup through a channel from zemTakeUploadChannel under the
// host's progress window, which first opens the channel and judges the
// security switches; takes over the records and the channel, which it closes
// and releases. A refusal of the opening is shown in a message box after the
// run, unless the user cancelled. True when the run succeeded; `end` tells
// how it ended.
bool zemDownloadSetup(zemSetupTransferUnit* unit, zemComms* channel, const std::vector<bool>& changedSlots,
                      zemAuditRecordList auditRecords, wxWindow* parent = nullptr, zemDownloadEnd* end = nullptr);

// Sends the unit's setup (the changed slots and the audit records of the
// change, which this call takes over) under the host's progress window, after
// the rights of an upload; the channel and security checks run under that
// window. True when the run succeeded.
bool zemWriteSetupToUnit(zemSetupTransferUnit* unit, const std::vector<bool>& changedSlots,
                         zemAuditRecordList auditRecords, wxWindow* parent = nullptr);
