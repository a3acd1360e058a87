#include "unit/zemSetupTransfer.h"

#include <cstring>
#include <memory>

#include "common/plugin/zemActionRights.h"
#include "common/plugin/zemComms.h"
#include "common/plugin/zemMainCallback.h"
#include "common/plugin/zemSystemInfoBlock.h"
#include "common/threads/zemMessageSeam.h"
#include "common/zemCommon.h"
#include "ids/zemIdChangeListener.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupUnit.h"
#include "unit/zemDownloadThread.h"
#include "unit/zemGetSetupThread.h"
#include "unit/zemSendAuditRecord.h"

namespace
{
const int kProgressStyle = 0x2F;

// Closes and releases a channel on every path.
struct ChannelCloser
{
    void operator()(zemComms* channel) const
    {
        channel->SetProgressMonitor(nullptr);
        channel->Close();
        channel->Release();
    }
};
using OpenChannel = std::unique_ptr<zemComms, ChannelCloser>;

// The dictionary whose ids a read or write of the setup may replace.
zemFCIdManager* IdsOf(zemSetupTransferUnit* unit)
{
    zemSetupData* setup = unit ? unit->GetSetupData() : nullptr;
    return setup && setup->GetUnit() ? setup->GetUnit()->GetIdManager() : nullptr;
}

} // namespace

void zemCachedSetup::Store(std::vector<uint8_t>&& fullImage, uint32_t checksum)
{
    if (fullImage.size() < sizeof header + 8)
    {
        DropImage();
        return;
    }
    std::memcpy(header, fullImage.data(), sizeof header);
    std::memcpy(trailerTag, fullImage.data() + fullImage.size() - 8, 4);
    std::memcpy(trailerCrc, fullImage.data() + fullImage.size() - 4, 4);
    image = std::move(fullImage);
    hasImage = true;
    presetChecksum = checksum;
}

zemSetupTransferUnit::~zemSetupTransferUnit()
{
    zemDeleteAuditRecords(m_owedRecords);
}

void zemSetupTransferUnit::OweAuditRecords(zemAuditRecordList records)
{
    m_owedRecords.insert(m_owedRecords.end(), records.begin(), records.end());
}

zemAuditRecordList zemSetupTransferUnit::TakeOwedAuditRecords()
{
    zemAuditRecordList owed;
    owed.swap(m_owedRecords);
    return owed;
}

void zemRefreshSystemInfo(zemSystemInfoBlock* info, zemComms* channel)
{
    if (!info || !channel)
        return;
    zemProgressMonitor* monitor = channel->GetProgressMonitor();
    if (monitor)
        monitor->AddMessage(ZEM_MSG_INFO, zemTranslate("Reading System Information..."));
    if (!info->ReadFromUnit(channel) && monitor)
        monitor->SetError(zemTranslate("Error reading board information"));
}

bool zemReadSetupFromUnit(zemSetupTransferUnit* unit, wxWindow* parent, bool* cancelledBy)
{
    if (cancelledBy)
        *cancelledBy = false;
    zemMainCallback* host = zemGetMainCallback();
    zemComms* raw = unit && host ? unit->CloneComms() : nullptr;
    if (!raw)
    {
        zemMessageBox(zemTranslate("Error opening the communications to the unit!"));
        return false;
    }
    unit->SetUsbFlag(raw->IsUsb());
    OpenChannel channel(raw);

    bool ok = false;
    bool cancelled = false;
    zemGetSetupThread::Opening opening = zemGetSetupThread::Opening::Done;
    {
        // The worker replaces blocks and custom ids while windows may paint:
        // they let go of them first and fill again afterwards.
        zemIdChangeScope change(IdsOf(unit));
        std::unique_ptr<zemGetSetupThread> thread(new zemGetSetupThread);
        thread->SetUnit(unit);
        thread->SetChannel(channel.get());
        // Opening and the switches talk to the unit as well: under the
        // window's Abort, never on the window's thread.
        thread->SetOpenFirst(true);
        channel->SetProgressMonitor(thread.get());
        host->RunWithProgress(zemWindowUserIsIn(parent), zemTranslate("Reading Setup..."), thread.get(),
                              kProgressStyle);
        ok = thread->IsSuccess();
        opening = thread->GetOpening();
        cancelled = thread->IsCancelled();
        channel->SetProgressMonitor(nullptr);
    }
    channel.reset();
    if (cancelledBy)
        *cancelledBy = cancelled;
    if (opening != zemGetSetupThread::Opening::Done)
    {
        // The user who cancelled knows why nothing was read.
        if (!cancelled)
            zemMessageBox(opening == zemGetSetupThread::Opening::OpenFailed
                              ? zemTranslate("Error opening the communications to the unit!")
                              : zemTranslate("Error reading security switches!"));
        return false;
    }
    if (unit->IsCalcRepaired())
        zemMessageBox(zemTranslate("WARNING: An error/errors in this configurations Custom Calculation Pages has been "
                                   "detected and fixed.\nSelect \"Read Setup\" and then \"Upload\" to update the "
                                   "Diagnostics Board with the corrected configuration."));
    return ok;
}

zemComms* zemTakeUploadChannel(zemSetupTransferUnit* unit)
{
    zemComms* channel = unit ? unit->CloneComms() : nullptr;
    if (!channel)
        zemMessageBox(zemTranslate("Error connecting to the unit!"), "Error", wxOK | wxCENTRE);
    return channel;
}

void zemReleaseChannel(zemComms* channel)
{
    if (channel)
        channel->Release();
}

bool zemDownloadSetup(zemSetupTransferUnit* unit, zemComms* channel, const std::vector<bool>& changedSlots,
                      zemAuditRecordList auditRecords, wxWindow* parent, zemDownloadEnd* end)
{
    if (end)
        *end = zemDownloadEnd();
    zemMainCallback* host = zemGetMainCallback();
    if (!unit || !channel || !host)
    {
        zemReleaseChannel(channel);
        zemDeleteAuditRecords(auditRecords);
        return false;
    }
    bool ok = false;
    bool opened = false;
    bool cancelled = false;
    wxString refusal;
    {
        // The setup is read back once it is sent.
        zemIdChangeScope change(IdsOf(unit));
        std::unique_ptr<zemDownloadThread> thread(new zemDownloadThread);
        thread->SetUnit(unit);
        thread->SetChannel(channel);
        thread->SetChangedSlots(changedSlots);
        thread->SetAuditRecords(std::move(auditRecords));
        // What an earlier Upload left owed goes first, and stays owed unless it goes.
        thread->SetOwedAuditRecords(unit->TakeOwedAuditRecords());
        // Opening and the switches talk to the unit as well: under the
        // window's Abort, and judged after the user's last answer.
        // The right counts as it is now, after the upload's questions.
        thread->SetOpenFirst(zemActionGate(zemUnitAction::UploadSetup,
                                           [unit](uint8_t switches) { unit->SetSecuritySwitches(switches); }));
        channel->SetProgressMonitor(thread.get());
        host->RunWithProgress(parent, zemTranslate("Downloading Setup..."), thread.get(), kProgressStyle);
        if (end)
            end->ran = true;
        ok = thread->IsSuccess();
        opened = thread->IsOpened();
        cancelled = thread->IsCancelled();
        refusal = thread->GetRefusal();
        unit->OweAuditRecords(thread->TakeOwedAuditRecords());
        if (end)
            end->sentThenAborted = cancelled && !ok && thread->IsImageSent();
        channel->SetProgressMonitor(nullptr);
    }
    if (opened)
        ChannelCloser()(channel);
    else
        channel->Release();
    // The user who cancelled knows why nothing was sent.
    if (!refusal.empty() && !cancelled)
        zemMessageBox(refusal, "Error", wxOK | wxCENTRE);
    return ok;
}

bool zemWriteSetupToUnit(zemSetupTransferUnit* unit, const std::vector<bool>& changedSlots,
                         zemAuditRecordList auditRecords, wxWindow* parent)
{
    // The upload's rights: the setup changes and the unit is reached.
    if (!zemCheckUserMay(zemUnitAction::UploadSetup) || !zemCheckUserMay(zemUnitAction::Connect))
    {
        zemDeleteAuditRecords(auditRecords);
        return false;
    }
    zemComms* channel = zemGetMainCallback() ? zemTakeUploadChannel(unit) : nullptr;
    if (!channel)
    {
        zemDeleteAuditRecords(auditRecords);
        return false;
    }
    return zemDownloadSetup(unit, channel, changedSlots, std::move(auditRecords), parent);
}
