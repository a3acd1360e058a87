/*
 * Reads a unit's audit or power log over its channel and decodes it into records. Run asks for the
 * size, fetches the whole log piece by piece into one buffer and decodes it only when complete.
 * The power log differs only in GetInfo and GetData, which Run calls for either kind.
 * zemReadAuditLog picks the thread, runs it and takes over its records.
 */
#include "unit/zemAuditLogThread.h"

#include <algorithm>
#include <new>
#include <vector>

#include "common/plugin/zemComms.h"
#include "common/zemCommon.h"

bool zemGetAuditLogThread::GetInfo(uint32_t* size, uint32_t* second)
{
    return m_channel->GetAuditLogInfo(size, second, nullptr);
}

bool zemGetAuditLogThread::GetData(zemMemoryHandle* block, uint32_t offset, uint32_t length)
{
    return m_channel->GetAuditLogData(block, 0, offset, length);
}

bool zemPowerLogThread::GetInfo(uint32_t* size, uint32_t* second)
{
    return m_channel->GetPowerLogInfo(size, second, nullptr);
}

bool zemPowerLogThread::GetData(zemMemoryHandle* block, uint32_t offset, uint32_t length)
{
    return m_channel->GetPowerLogData(block, 0, offset, length);
}

bool zemGetAuditLogThread::Run()
{
    uint32_t size = 0, second = 0;
    if (!GetInfo(&size, &second))
        return Fail(m_channel->GetLastError());
    // The size comes from the unit, so it is checked before memory of that size is requested.
    if (size > kMaxAuditLogBytes)
        return Fail(wxString::Format(zemTranslate("The unit reports a log of %u bytes; at most %u bytes can be read."),
                                     size, kMaxAuditLogBytes));
    std::vector<uint8_t> buffer;
    try
    {
        buffer.resize(size);
    }
    catch (const std::bad_alloc&)
    {
        return Fail(wxString::Format(zemTranslate("Not enough memory for a log of %u bytes."), size));
    }
    zemMemoryHandle* block = AllocateBlock(kAuditLogChunk);
    if (!block)
        return Fail(m_channel->GetLastError());
    SetRange(size, true);
    for (uint32_t offset = 0; offset < size;)
    {
        // The last piece may be shorter: a log 10 bytes longer than two chunks is read as chunk,
        // chunk and 10 bytes. An empty log skips the loop.
        const uint32_t chunk = std::min(size - offset, kAuditLogChunk);
        // The order is fixed: request the piece, wait until the block is ready, then copy it. The
        // first step to fail ends the read, so GetLastError belongs to that step.
        if (!GetData(block, offset, chunk) || !m_channel->WaitForMemoryReady(block, nullptr) ||
            !m_channel->MemRead(block, 0, chunk, buffer.data() + offset, nullptr))
            return Fail(m_channel->GetLastError());
        offset += chunk;
    }
    ReleaseBlock();
    SetRange(size, true);
    zemDecodeAuditLog(buffer.data(), buffer.size(), &m_unit, m_records, this);
    // The decoder gets this thread, so a cancellation or an error during decoding is looked up
    // here afterwards.
    const bool ok = !IsCancelled() && !HasError();
    if (ok)
        AddMessage(ZEM_MSG_INFO, zemTranslate("Finished!"));
    return ok;
}

// On failure records is left untouched, so the caller keeps what it had.
bool zemReadAuditLog(zemRecordUnit& unit, bool powerLog, zemAuditLogRecords& records)
{
    std::unique_ptr<zemGetAuditLogThread> thread(powerLog ? new zemPowerLogThread(unit)
                                                          : new zemGetAuditLogThread(unit));
    // Both logs read under one title.
    if (!zemRunChannelThread(unit, *thread, "Reading Audit Log Data..."))
        return false;
    records = thread->TakeRecords();
    return true;
}
