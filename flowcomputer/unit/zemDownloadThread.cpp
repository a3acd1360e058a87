/*
 * Carries one Upload from the check of the switches to the audit entries. Work opens the channel
 * first if a gate was given, then Run builds the image, sends it into a buffer on the unit, has it
 * copied into setup memory, waits for the store, follows the activation, presets counters and
 * sends the audit records. The steps share the unit, the channel and the thread's cancel and error
 * state, which Stopped joins into one test between them. m_owed, m_records, m_reached and m_taken
 * together tell which records the unit still has to take, and TakeOwedAuditRecords turns them into
 * the caller's list after the run.
 */
#include "unit/zemDownloadThread.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "common/plugin/zemActionRights.h"
#include "common/plugin/zemComms.h"
#include "common/plugin/zemSystemInfoBlock.h"
#include "common/threads/zemCancellableWait.h"
#include "common/threads/zemClock.h"
#include "common/threads/zemSentNote.h"
#include "common/zemCommon.h"
#include "ids/zemIdType.h"
#include "setup/zemSetupBlock.h"
#include "setup/zemSetupData.h"
#include "setup/zemSetupTag.h"
#include "unit/zemIdTransferList.h"
#include "unit/zemPacket.h"
#include "unit/zemSendAuditRecord.h"
#include "unit/zemSetupSize.h"
#include "unit/zemSetupTransfer.h"

namespace
{
const uint32_t kTagTime = zemMakeTag("TIME");
const uint32_t kTagAddd = zemMakeTag("ADDD");
// With 3 slots pending the gauge's range is 36000, and the first slot that finishes moves it to
// 12000.
const unsigned kSlotSpan = 12000; // progress units per pending slot
// Bits 2 and 3 of the switch byte; either one is enough for OpenFirst to refuse an offline setup.
const uint8_t kSwitchMask = 0x0C;

// Each byte is widened before its shift, as a top byte of 0x80 or more would not fit a signed int.
// Bytes 00 01 00 02 give 65538.
uint32_t GetBE32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

struct ImageDeleter
{
    // The image is given back with free, so the unique_ptr in Run must not use its default delete.
    void operator()(uint8_t* image) const { free(image); }
};

// Releases the unit's buffer and its record when it goes out of scope.
class BufferGuard
{
public:
    // Takes over a handle that was allocated on this channel; the channel must outlive the guard.
    // A null handle is allowed and nothing is released for it.
    BufferGuard(zemComms* channel, zemMemoryHandle* handle) : m_channel(channel), m_handle(handle) {}
    ~BufferGuard()
    {
        if (!m_handle)
            return;
        // The unit's buffer goes first, because this call still needs the record that the next
        // line deletes.
        m_channel->Deallocate(m_handle);
        delete m_handle;
    }
    // A copy would give the same buffer back twice.
    BufferGuard(const BufferGuard&) = delete;
    BufferGuard& operator=(const BufferGuard&) = delete;

private:
    zemComms* m_channel;
    zemMemoryHandle* m_handle;
};

wxString BlockName(zemSetupBlock* block)
{
    return block ? block->GetName() : wxString("(nil)");
}
} // namespace

// TakeOwedAuditRecords empties both lists, so after it there is nothing left to delete here.
zemDownloadThread::~zemDownloadThread()
{
    zemDeleteAuditRecords(m_records);
    zemDeleteAuditRecords(m_owed);
}

namespace
{
void ReplaceRecords(zemAuditRecordList& into, zemAuditRecordList records)
{
    // The list owns its records, so the old ones are deleted before the new ones move in. The new
    // list must not share a record with the old one.
    zemDeleteAuditRecords(into);
    into = std::move(records);
    // Sent and owed by their place in one list: no gaps in it.
    into.erase(std::remove(into.begin(), into.end(), nullptr), into.end());
}
} // namespace

// Meant for before the run: m_reached keeps pointers to these records, and replacing them
// meanwhile would leave it pointing at deleted ones.
void zemDownloadThread::SetAuditRecords(zemAuditRecordList records)
{
    ReplaceRecords(m_records, std::move(records));
}

void zemDownloadThread::SetOwedAuditRecords(zemAuditRecordList records)
{
    ReplaceRecords(m_owed, std::move(records));
}

// Rebuilds the order in which MakeAuditEntries sends, owed records first and then the run's own,
// so that m_taken counts from the front. With 2 owed, 3 new and 3 taken, places 0 to 2 are done,
// while places 3 and 4 stay owed only if they are in m_reached. The originals are all deleted and
// the caller gets written copies.
zemAuditRecordList zemDownloadThread::TakeOwedAuditRecords()
{
    zemAuditRecordList all = m_owed;
    all.insert(all.end(), m_records.begin(), m_records.end());
    const size_t earlier = m_owed.size();
    // Emptied before the loop deletes the records through `all`, so that neither list keeps a
    // pointer to a deleted one.
    m_owed.clear();
    m_records.clear();
    zemAuditRecordList owed;
    for (size_t i = 0; i < all.size(); ++i)
    {
        // Owed records reached the unit with an earlier run.
        const bool reached = i < earlier || m_reached.count(all[i]);
        if (i >= m_taken && reached && m_unit && !m_unit->IsOffline())
            // Kept apart from the dictionary: its ids may change before the next Upload.
            owed.push_back(new zemSendAuditRecord_Written(*all[i]));
        delete all[i];
    }
    // The set now holds pointers to deleted records, and the count refers to lists that are empty,
    // so both start afresh.
    m_reached.clear();
    m_taken = 0;
    return owed;
}

// The paths that fail call this before they release their buffer, since the release is a channel
// call too and may leave an error of its own.
void zemDownloadThread::ReportChannelError()
{
    SetError(m_channel->GetLastError());
}

// Without a gate the channel counts as open already and Run starts at once. Run returns nothing,
// so success is read afterwards from the cancel, the error and the refusal.
wxThread::ExitCode zemDownloadThread::Work()
{
    m_success = m_sent = false;
    if (m_unit && m_channel && (!m_gate || OpenFirst()))
        Run();
    m_success = !IsCancelled() && !HasError() && m_refusal.empty();
    return nullptr;
}

// Goes from the outside in: open, read the switches, ask the gate, then apply the extra rules for
// an offline setup. Each failure leaves its text in m_refusal and keeps Run from starting. The
// refusal is separate from the thread's error, so the caller can tell that nothing was sent.
bool zemDownloadThread::OpenFirst()
{
    // The member starts as true for a channel opened before the run, and only this line can make
    // it false.
    m_opened = m_channel->Open();
    if (!m_opened)
    {
        m_refusal = zemTranslate("Error opening the communications to the unit!");
        return false;
    }
    uint8_t switches = 0xFF;
    if (!m_channel->GetSecuritySwitches(&switches))
    {
        m_refusal = zemTranslate("Error reading the security switches!");
        return false;
    }
    // As this channel reads them now: a byte kept from an older read may be
    // one the user has since changed, or never saw.
    if (!m_gate->Judge(switches))
    {
        m_refusal = m_gate->Refusal();
        return false;
    }
    if (m_unit->IsOffline())
    {
        // The switches are tested before the connection, so an offline setup that fails both is
        // told about the switches. A byte of 0x04 refuses, while 0x03 has neither masked bit set
        // and goes on to the USB test.
        if (switches & kSwitchMask)
            m_refusal = zemTranslate("Unit is partially secure. Offline configuration disabled.");
        else if (!m_channel->IsUsb())
            m_refusal = zemTranslate("Cannot download a new setup through the ethernet connection!");
    }
    return m_refusal.empty();
}

void zemDownloadThread::Run()
{
    zemSetupData* setup = m_unit->GetSetupData();
    const uint32_t imageSize = setup->GetImageSize();
    // Forced, so that the limit here and the address further down are those the unit reports now
    // over this channel, not cached ones.
    zemSystemInfoBlock* info = m_unit->GetSystemInfo(true, m_channel);
    const uint32_t limit = info->GetUInt32("software.setup.size");
    // A size equal to the limit is refused as well: with a limit of 1000, 999 bytes is the largest
    // image that goes on.
    if (imageSize >= limit)
    {
        SetError(zemSetupTooBigText(imageSize, limit));
        return;
    }
    // A cancel or an error met while the system information was read ends the run here, before
    // anything on the unit has changed.
    if (Stopped())
        return;

    uint32_t size = 0;
    std::unique_ptr<uint8_t, ImageDeleter> image(setup->BuildImage(&size));
    wxString title, text;
    // Any one of three signs ends the run: an error kept by the setup, no image, or an image too
    // short for the first block's offset and 8 bytes more.
    if (setup->GetLastError(&title, &text) || !image || size < zemSetupData::FIRST_BLOCK_OFFSET + 8)
    {
        SetError(title.empty() ? zemTranslate("Setup image could not be built!") : title);
        AddMessage(ZEM_MSG_INFO, text);
        return;
    }

    // Comes after the last checks that can refuse the image, because this step already changes the
    // unit.
    SetDateTime();
    SetStatus(zemTranslate("Preparing data to send..."), true);
    // The first step sends the whole image into the unit's buffer: the gauge
    // counts its bytes, so an Abort there leaves it where the sending stopped.
    SetRange(size, true);
    const uint32_t address = info->GetUInt32("software.setup.address");

    zemPacket packet;
    packet.AddWrite(0, size, image.get());
    // An image of 150000 bytes gives three copies, of 65536, 65536 and 18928 bytes; the min keeps
    // the last one from reading past the end of the buffer.
    for (uint32_t position = 0; position < size; position += COPY_STEP)
        packet.AddCopyWrite(address + position, position, std::min(COPY_STEP, size - position));

    uint32_t count = 0;
    zemMemoryHandle* handle = packet.Begin(m_channel, &count);
    if (!handle)
    {
        ReportChannelError();
        return;
    }
    uint32_t index = 0;
    bool done = false, sent = false, first = true;
    const wxString mayStore = zemTranslate("the unit may store it. Read the setup to see which setup the unit holds.");
    const wxString partSent = zemSentNote(zemTranslate("Part of the setup was sent to the unit"), mayStore);
    const wxString allSent = zemSentNote(zemTranslate("The setup was sent to the unit"), mayStore);
    while (!done)
    {
        // The first entry fills the unit's transfer buffer; every later one
        // copies a part of the image into the unit's setup memory. The last
        // copy carries the rest of the image: once it goes, all of it has.
        // From the last copy on the unit may store the image, whatever ends
        // the run: the change's records are owed until the unit takes them
        // (a cancelled channel sends no copy).
        const bool last = index > 0 && index + 1 == count;
        // The note is made before the step, so a run that ends inside the step already says what
        // may have gone. Entry 0 only fills the buffer and gets no note. With 4 entries, 1 and 2
        // note a part sent, and 3 notes the whole setup and marks the change's records as reached.
        if (index > 0 && index < count && zemNoteSending(this, last ? allSent : partSent) && last)
            m_reached.insert(m_records.begin(), m_records.end());
        // Step is what moves index and sets done and handle; the loop itself assigns none of them.
        if (!packet.Step(m_channel, index, handle, done))
        {
            // The step has waited for the unit and released the buffer; the
            // user is told what failed, not what the release met after it.
            const wxString failure = packet.GetFailureText();
            SetError(failure.empty() ? m_channel->GetLastError() : failure);
            break;
        }
        // The gauge counted bytes during the first step; from here on it counts the packet's
        // entries.
        if (first)
        {
            SetStatus(zemTranslate("Sending data..."), true);
            SetRange(count, true);
            first = false;
        }
        SetPos(index);
        if (done)
        {
            SetPos(index + 5);
            AddMessage(ZEM_MSG_INFO, zemTranslate("Data successfully sent..."));
            sent = m_sent = true;
            // Whatever follows (the store, the activation, presets, the
            // audit entries) belongs to the setup the unit now has.
            NoteSent(allSent);
        }
        else if (!handle)
            break; // a step that released the buffer itself
    }

    SetStatus(zemTranslate("Waiting for write to complete..."), true);
    // A finished transfer leaves the handle alive because the store is polled through that same
    // buffer. A transfer that broke off has nothing to wait for, and the other branch only gives
    // back what Step did not release.
    if (sent && handle)
    {
        const bool stored = WaitForWrite(handle);
        if (stored)
            NoteSent(zemSentNote(zemTranslate("The setup was sent to the unit"), zemTranslate("the unit stored it.")));
        // The buffer goes back to the unit whatever the wait gave.
        const bool released = m_channel->Deallocate(handle);
        delete handle;
        handle = nullptr;
        // An error from the wait is kept, and the failed release is reported only if it is the
        // first failure. Either way the run ends here without activating anything.
        if (!released)
        {
            if (!HasError())
                ReportChannelError();
            return;
        }
        if (stored)
            AddMessage(ZEM_MSG_INFO, zemTranslate("Write completed, config updated successfully."));
    }
    else if (handle)
    {
        m_channel->Deallocate(handle);
        delete handle;
        handle = nullptr;
    }

    zemCancellableWait::Sleep(this, 1000);
    // A cancel during the pause and an error from the transfer or the wait both end up here, so
    // blocks are activated only after a store that went through.
    if (!Stopped())
    {
        FollowActivation();

        const std::vector<DuePreset> presets = CollectPresets();
        setup->RefreshAfterStore();
        // The counter stands big-endian in bytes 12 to 15 of the image: 00 00 01 02 there reads as
        // 258. An offline setup does not take it over but counts its own up by one.
        const uint32_t sentCounter = GetBE32(image.get() + 12);
        if (m_unit->IsOffline())
            setup->SetSetupCounter(setup->GetSetupCounter() + 1);
        else
            // The unit holds the counter it was sent; so does the local copy,
            // even when the activation failed.
            setup->SetSetupCounter(sentCounter);

        if (!Stopped() && !m_unit->IsOffline())
        {
            // The cache takes its bytes by move, while the image itself is still read below, so
            // the cache gets a copy.
            std::vector<uint8_t> copy(image.get(), image.get() + size);
            m_unit->GetCachedSetup()->Store(std::move(copy), info->GetUInt32("software.preset.datachsm"));
            setup->ClearError();
            // Makes the open setup match what was sent. This can rebuild blocks, which is why
            // PresetCounters looks its tables up again before it touches their marks.
            setup->ReadTheSetup(image.get(), size, false);
        }
        if (!Stopped())
        {
            // Goes before the audit entries because each counter set adds a record for them to
            // send. The result is not tested: a failure has set the error already, and the records
            // of what did reach the unit still have to go.
            PresetCounters(presets);
            MakeAuditEntries();
        }
    }
    // A cancel is no error: the run ends with "Aborted!" and, once the image
    // had begun to go, with what the unit may hold.
    if (IsCancelled() && !HasError())
        return;
    SetStatus(Stopped() ? zemTranslate("Finished with errors.") : zemTranslate("Finished successfully."), true);
}

// Two limits run side by side, 60 seconds without a change in the pending count and 10 minutes in
// all. Status 0 or 5 lets the wait go on, and a pending count of 0 then ends it as stored. The
// status is tested first, so a count of 0 that comes with a failing status is not taken for
// success.
bool zemDownloadThread::WaitForWrite(zemMemoryHandle* handle)
{
    zemClock& clock = zemGetClock();
    uint16_t pending = 0;
    int32_t status = m_channel->QueryStatus(handle, &pending);
    // A unit lost as the wait began is told even after an Abort: the image
    // has gone, and the run failed on its own.
    if (status < 0)
    {
        SetError(m_channel->GetLastError());
        return false;
    }
    // Returns false without setting an error, so that Run can end as aborted rather than failed.
    if (IsCancelled())
        return false;
    const uint16_t firstPending = pending;
    SetRange(pending, true);
    wxLongLong since = clock.MonotonicMs();
    const wxLongLong begun = since;
    uint16_t last = pending;
    for (;;)
    {
        if (status < 0 || (status != 0 && status != 5))
        {
            SetError(status < 0 ? m_channel->GetLastError()
                                : wxString::Format(zemTranslate("Error waiting for write to complete (status %d)"),
                                                   int(status)));
            return false;
        }
        if (pending == 0)
            return true;
        if (IsCancelled())
            return false;
        // Any change restarts the 60 seconds, a rising count included; a count that only swings to
        // and fro is ended by the limit on the whole wait.
        if (pending != last)
        {
            since = clock.MonotonicMs();
            last = pending;
        }
        else if (clock.MonotonicMs() - since >= WRITE_TIMEOUT_MS)
        {
            SetError(zemTranslate("Waited 60 seconds, write still not completed (timeout)."));
            return false;
        }
        if (clock.MonotonicMs() - begun >= WAIT_LIMIT_MS)
        {
            SetError(zemTranslate("Waited 10 minutes, write still not completed (timeout)."));
            return false;
        }
        if (!zemCancellableWait::Sleep(this, 1100))
            return false;
        status = m_channel->QueryStatus(handle, &pending);
        // With 40 pending at first and 25 now, the gauge stands at 15. If the count rises above
        // the first one, the gauge goes to 0.
        SetPos(unsigned(firstPending > pending ? firstPending - pending : 0));
    }
}

// Requests the activation, then reads the status table about once a second until no slot is
// pending. A cancel, an unreadable table or a time limit ends the loop early: 5 minutes since the
// count last fell, or 10 minutes in all.
void zemDownloadThread::FollowActivation()
{
    zemMemoryHandle* activation = ActivateModules();
    // A state is four bits wide, so 0xFF equals none of them and the first read treats every
    // activated, pending or failed block as news.
    std::vector<uint8_t> state(SLOT_COUNT, 0xFF);
    int pending = ReportModuleStatus(state.data());
    const int firstPending = pending;
    SetStatus(wxString::Format("Activating Modules... (%03d pending)", pending), false);
    // ReportModuleStatus gives -1 when it fails, which would become a huge unsigned range; it
    // counts as 0 here.
    SetRange(unsigned(pending > 0 ? pending : 0) * kSlotSpan, true);
    zemClock& clock = zemGetClock();
    wxLongLong started = clock.MonotonicMs();
    const wxLongLong begun = started;
    unsigned mark = 0;
    int count = pending;
    while (pending > 0)
    {
        if (!zemCancellableWait::Sleep(this, 1000))
            break;
        count = ReportModuleStatus(state.data());
        if (count < 0)
            break; // reported by the status read
        // Only a falling count restarts the 5 minutes. From 5 pending to 3, the mark moves to
        // 24000 of 60000. Between such steps a gauge that has moved a full slot's span past the
        // mark is set back to it, so it does not claim a slot that is still pending.
        if (count < pending)
        {
            started = clock.MonotonicMs();
            mark = unsigned(firstPending - count) * kSlotSpan;
            SetPos(mark);
            SetStatus(wxString::Format("Activating Modules... (%03d pending)", count), false);
        }
        else if (GetPos() >= mark + kSlotSpan)
            SetPos(mark);
        if (clock.MonotonicMs() - started > ACTIVATION_TIMEOUT_MS)
        {
            SetError(zemTranslate("Waited 5 minutes, still not activated (timeout)."));
            break;
        }
        if (clock.MonotonicMs() - begun > WAIT_LIMIT_MS)
        {
            SetError(zemTranslate("Waited 10 minutes, still not activated (timeout)."));
            break;
        }
        pending = count;
    }
    // Nonzero covers slots still pending after a cancel or a time-out as well as the -1 of an
    // unreadable table.
    if (count != 0)
        AddMessage(ZEM_MSG_INFO, zemTranslate("Modules activate failed!"));
    // The request's buffer is kept until the wait is over and given back however it ended.
    if (activation)
    {
        m_channel->Deallocate(activation);
        delete activation;
    }
}

// Source 1 sends the program's current time and source 2 the date and time held by the block; any
// other value leaves the unit's clock alone. The record made for it counts as reached at once, so
// it can stay owed even when the image never goes.
void zemDownloadThread::SetDateTime()
{
    zemSetupData* setup = m_unit->GetSetupData();
    auto* clockBlock = dynamic_cast<zemSetupClockSource*>(setup->FindBlock(kTagTime));
    // The cast gives null for a missing block as well as for one without a clock source.
    if (!clockBlock)
        return;
    const int source = clockBlock->GetClockSource();
    if (source != 1 && source != 2)
        return;
    SetStatus(zemTranslate("Setting Date/Time..."), true);
    zemNoteSending(this, zemSentNote(zemTranslate("The date and time were sent to the unit"),
                                     zemTranslate("the unit may hold them.")));
    m_channel->SetDateTime(source == 2 ? clockBlock->GetClockDateTime() : zemGetClock().Now());
    m_records.push_back(new zemSendAuditRecord_Text(wxString(), zemTranslate("Date / Time changed.")));
    m_reached.insert(m_records.back());
}

// Writes one byte per slot, 1 for a changed slot and 0 for the rest, and starts the activation
// from that buffer. The caller owns the returned handle and has to deallocate and delete it.
zemMemoryHandle* zemDownloadThread::ActivateModules()
{
    SetStatus(zemTranslate("Activating Modules..."), true);
    std::vector<uint8_t> request(SLOT_COUNT, 0);
    // A shorter list of changed slots leaves the remaining bytes at 0, and entries beyond
    // SLOT_COUNT are ignored.
    for (size_t i = 0; i < request.size() && i < m_changed.size(); ++i)
        request[i] = m_changed[i] ? 1 : 0;
    zemMemoryHandle* handle = m_channel->Allocate(SLOT_COUNT);
    if (!handle)
    {
        ReportChannelError();
        return nullptr;
    }
    if (!m_channel->MemWrite(handle, 0, SLOT_COUNT, request.data(), nullptr) || !m_channel->ModuleActivate(handle))
    {
        ReportChannelError();
        m_channel->Deallocate(handle);
        delete handle;
        return nullptr;
    }
    return handle;
}

// Reads a table of one four-byte word per slot, 800 bytes in all, and reports a block's state only
// when it differs from the one in stateMemory. The caller must pass the same SLOT_COUNT bytes on
// each poll, since they are the only record of what was reported before.
int zemDownloadThread::ReportModuleStatus(uint8_t* stateMemory)
{
    const uint32_t tableSize = SLOT_COUNT * 4;
    zemMemoryHandle* handle = m_channel->Allocate(tableSize);
    if (!handle)
    {
        ReportChannelError();
        return -1;
    }
    BufferGuard guard(m_channel, handle);
    std::vector<uint8_t> table(tableSize, 0);
    // The order is fixed: ask for the table, wait until the buffer is ready, then read it. The
    // first call that fails skips the others, and its error is reported before the guard releases
    // the buffer.
    if (!m_channel->ModuleActivateInfo(handle) || !m_channel->WaitForMemoryReady(handle, nullptr) ||
        !m_channel->MemRead(handle, 0, tableSize, table.data(), nullptr))
    {
        ReportChannelError();
        return -1;
    }

    zemSetupData* setup = m_unit->GetSetupData();
    int pending = 0;
    for (int slot = 0; slot < SLOT_COUNT; ++slot)
    {
        const uint32_t word = GetBE32(table.data() + 4 * slot);
        // The low four bits are the state and other bits add detail: a word of 0x83 gives state 3,
        // a failed block, with the 0x80 bit that adds the version message.
        const uint8_t state = uint8_t(word & 0x0F);
        zemSetupBlock* current = setup->GetBlock(slot);
        zemSetupBlock* reference = setup->GetReferenceBlock(slot);
        if (state == 0)
        {
            // A slot that is empty now but has a reference block was emptied by this change.
            if (!current && reference)
                AddMessage(ZEM_MSG_INFO, zemTranslate("Deactivated ") + BlockName(reference));
            continue;
        }
        if (!current)
            continue;
        // Counted before the comparison with stateMemory, so a slot that stays pending counts on
        // every read and not only on the first.
        if (state == 2)
            ++pending;
        if (state == stateMemory[slot])
            continue;
        if (state == 1)
        {
            // Without a reference block the slot is newly used; a reference of another type means
            // that one block replaced another. A block of the same type is mentioned only if its
            // slot was marked as changed.
            const bool changed = size_t(slot) < m_changed.size() && m_changed[slot];
            if (!reference)
                AddMessage(ZEM_MSG_INFO, zemTranslate("Activated ") + BlockName(current));
            else if (IsOtherTag(reference->GetType(), current->GetType()))
            {
                AddMessage(ZEM_MSG_INFO, zemTranslate("Deactivated ") + BlockName(reference));
                AddMessage(ZEM_MSG_INFO, zemTranslate("Activated ") + BlockName(current));
            }
            else if (changed)
                AddMessage(ZEM_MSG_INFO, zemTranslate("Reactivated ") + BlockName(current));
        }
        else if (state == 3)
        {
            SetError(zemTranslate("Block failed to activate: ") + BlockName(current));
            if (word & 0x80)
                AddMessage(ZEM_MSG_ERR, zemTranslate(" -> Incompatible version"));
            current->GetErrorText(this, word);
        }
        stateMemory[slot] = state;
    }
    return pending;
}

// Blocks that are no counter preset table are passed over, and the search ends with the first that
// is one. An entry is due when it is marked pending and has an id.
std::vector<zemDownloadThread::DuePreset> zemDownloadThread::CollectPresets()
{
    std::vector<DuePreset> due;
    zemSetupData* setup = m_unit->GetSetupData();
    for (zemSetupBlock* block : setup->FindBlocks({kTagAddd}))
    {
        auto* table = dynamic_cast<zemCounterPresetTable*>(block);
        if (!table || !table->IsCounterPresetTable())
            continue;
        for (size_t i = 0; i < table->GetPresetCount(); ++i)
            if (table->IsPresetPending(i) && table->GetPresetId(i))
                due.push_back({table, i, table->GetPresetId(i), table->GetPresetValue(i)});
        break;
    }
    return due;
}

// For a caller that does not refresh the setup in between; Run collects the list earlier and
// passes it in.
bool zemDownloadThread::PresetCounters()
{
    return PresetCounters(CollectPresets());
}

// Runs the same transfer list twice, first as reads to learn the old values for the audit records,
// then as writes with the preset values. An empty list is a success and sends nothing.
bool zemDownloadThread::PresetCounters(const std::vector<DuePreset>& due)
{
    if (due.empty())
        return true;
    SetStatus(zemTranslate("Presetting Counters..."), true);
    const uint32_t n = uint32_t(due.size());
    zemIdTransferList list(n);
    for (uint32_t k = 0; k < n; ++k)
    {
        zemIdType* id = due[k].id;
        // Counters are doubles; the unit reads the type byte as 1 for them.
        list.SetEntry(k, zemIdTransferList::READ, id->GetIdNumber(), id->GetElementIndex(), 1);
    }
    const uint32_t size = list.GetListSize();

    auto fail = [this](const char* text) {
        // A preset that did not reach the unit makes the run a failure.
        SetError(zemTranslate(text));
        return false;
    };
    zemMemoryHandle* handle = m_channel->Allocate(list.GetImageSize());
    if (!handle)
        return fail("Error allocating buffer!");
    BufferGuard guard(m_channel, handle);
    if (!m_channel->MemWrite(handle, 0, size, list.GetImage(), nullptr))
        return fail("Error writing command list!");
    if (!m_channel->IdTransfer(handle))
        return fail("Error executing ID transfer list!");
    if (!m_channel->WaitForMemoryReady(handle, nullptr))
        return fail("Error waiting for list to execute");
    if (!m_channel->MemRead(handle, 0, size, list.GetImage(), nullptr))
        return fail("Error reading command list!");

    std::vector<double> oldValues(n);
    for (uint32_t k = 0; k < n; ++k)
    {
        // The unit's answer is taken out before the same entry is turned into a write. A counter
        // at 12.5 that is preset to 0 is then recorded as a change from 12.5 to 0.
        oldValues[k] = list.GetDouble(k);
        list.SetCommand(k, zemIdTransferList::WRITE);
        list.SetDouble(k, due[k].value);
    }
    if (!m_channel->MemWrite(handle, 0, size, list.GetImage(), nullptr))
        return fail("Error writing command list (2)!");

    const wxString what = zemTranslate("The setup and the counter presets were sent to the unit");
    // If the run was cancelled by now, the write list is not executed: no record is made and the
    // marks stay set.
    if (!zemNoteSending(this, zemSentNote(what, zemTranslate("the unit stored the setup and may have set the "
                                                             "counters."))))
        return false;
    // From the list's execution on the unit may have set the counters,
    // whatever ends the run: each is recorded, owed until the unit takes the
    // record, and its mark is cleared, so that no later Upload sets it again.
    // A table that was rebuilt from the image meanwhile has no marks left.
    const std::vector<zemSetupBlock*> tables = m_unit->GetSetupData()->FindBlocks({kTagAddd});
    for (uint32_t k = 0; k < n; ++k)
    {
        m_records.push_back(new zemSendAuditRecord_IdChange(due[k].id, oldValues[k], due[k].value));
        m_reached.insert(m_records.back());
        // The table kept in `due` may be gone after the setup was read again, so its address is
        // only compared until it turns up among the blocks held now. The index is tested too, in
        // case the table has become shorter.
        for (zemSetupBlock* block : tables)
            if (dynamic_cast<zemCounterPresetTable*>(block) == due[k].table &&
                due[k].index < due[k].table->GetPresetCount())
                due[k].table->ClearPresetPending(due[k].index);
    }
    if (!m_channel->IdTransfer(handle))
        return fail("Error executing ID transfer list (2)!");
    if (!m_channel->WaitForMemoryReady(handle, nullptr))
        return fail("Error waiting for list to execute (2)");
    NoteSent(zemSentNote(what, zemTranslate("the unit stored the setup and set the counters.")));
    return true;
}

// Owed records go before the new ones, as their changes were made earlier. m_taken receives how
// many of this joined list the unit took, so TakeOwedAuditRecords must join the two lists in the
// same order. The records are not deleted here.
bool zemDownloadThread::MakeAuditEntries()
{
    if (m_records.empty() && m_owed.empty())
        return true;
    SetStatus("Making Audit Entries...", true);
    zemAuditRecordList all = m_owed;
    all.insert(all.end(), m_records.begin(), m_records.end());
    if (zemSendAuditRecords(m_channel, all, wxString(), &m_taken))
        return true;
    ReportChannelError();
    return false;
}
