/*
 * Queues transfers between the PC and the unit's memory and plays them through a block allocated
 * on the unit. The Add methods record entries and let Grow raise the block size to fit; Execute
 * then runs the lot in one call, while Begin and Step let a caller go entry by entry. Each entry
 * answers with a step count or a failure, which moves the index on or ends the run. The two
 * functions at the end use packets to move larger areas in chunks.
 */
#include "unit/zemPacket.h"

#include <algorithm>

#include "common/plugin/zemComms.h"

int32_t zemPacket::zemPacketEntry::Execute(zemComms* channel, zemMemoryHandle* handle)
{
    // 1 moves on by one entry and -1 fails the run. Callbacks return their own number: 2 skips the
    // entry after them, 0 or another negative fails, and -2 ends the run early as a success.
    auto result = [](bool ok) { return ok ? int32_t(1) : int32_t(-1); };
    switch (kind)
    {
    case KIND_READ:
        return result(
            channel->MemRead(handle, bufferOffset, size, static_cast<uint8_t*>(data), owner->GetByteCounter()));
    case KIND_WRITE:
        return result(channel->MemWrite(handle, bufferOffset, size, copy.data(), owner->GetByteCounter()));
    case KIND_COPY_READ:
        return result(channel->CopyRead(handle, deviceAddress, bufferOffset, size));
    case KIND_COPY_WRITE:
        return result(channel->CopyWrite(handle, deviceAddress, bufferOffset, size));
    case KIND_CALLBACK:
        return step ? step(channel, handle, data) : 1;
    case KIND_PACKET:
        return result(data && static_cast<zemPacket*>(data)->Execute(channel));
    case KIND_ERASE_SECTOR:
        return result(channel->EraseSector(handle, deviceAddress));
    case KIND_WAIT_READY:
        return result(channel->WaitForMemoryReady(handle, owner->GetProgressWord()));
    default:
        return 1;
    }
}

zemPacket::~zemPacket()
{
    for (zemPacketEntry* entry : m_entries)
        delete entry;
    m_entries.clear();
}

zemPacket::zemPacketEntry* zemPacket::Add(int32_t kind)
{
    m_entries.push_back(new zemPacketEntry(this, kind));
    return m_entries.back();
}

void zemPacket::Grow(uint32_t bufferOffset, uint32_t size)
{
    // The block must reach the furthest end in use: 50 bytes at offset 100 need 150. The sum is
    // made in 64 bits so that it is capped rather than wrapped.
    const uint64_t end = uint64_t(bufferOffset) + size;
    m_transferSize = uint32_t(std::max<uint64_t>(m_transferSize, std::min<uint64_t>(end, 0xFFFFFFFFu)));
}

void zemPacket::AddRead(uint32_t bufferOffset, uint32_t size, uint8_t* destination)
{
    zemPacketEntry* e = Add(KIND_READ);
    e->bufferOffset = bufferOffset;
    e->size = size;
    // Just the pointer is kept, so the destination must live until the packet has run.
    e->data = destination;
    Grow(bufferOffset, size);
}

void zemPacket::AddWrite(uint32_t bufferOffset, uint32_t size, const uint8_t* source)
{
    zemPacketEntry* e = Add(KIND_WRITE);
    e->bufferOffset = bufferOffset;
    e->size = size;
    // The bytes are copied now, so the source may change afterwards; without a source, zeros are
    // sent.
    if (source && size)
        e->copy.assign(source, source + size);
    else
        e->copy.assign(size, 0);
    Grow(bufferOffset, size);
}

void zemPacket::AddCopyRead(uint32_t deviceAddress, uint32_t bufferOffset, uint32_t size)
{
    zemPacketEntry* e = Add(KIND_COPY_READ);
    e->deviceAddress = deviceAddress;
    e->bufferOffset = bufferOffset;
    e->size = size;
    Grow(bufferOffset, size);
}

void zemPacket::AddCopyWrite(uint32_t deviceAddress, uint32_t bufferOffset, uint32_t size)
{
    zemPacketEntry* e = Add(KIND_COPY_WRITE);
    e->deviceAddress = deviceAddress;
    e->bufferOffset = bufferOffset;
    e->size = size;
    Grow(bufferOffset, size);
}

void zemPacket::AddCallback(StepFunction step, void* userData)
{
    zemPacketEntry* e = Add(KIND_CALLBACK);
    e->step = step;
    e->data = userData;
}

void zemPacket::AddPacket(zemPacket* nested)
{
    Add(KIND_PACKET)->data = nested;
}

void zemPacket::AddEraseSector(uint32_t deviceAddress)
{
    Add(KIND_ERASE_SECTOR)->deviceAddress = deviceAddress;
}

void zemPacket::AddWaitForMemoryReady()
{
    Add(KIND_WAIT_READY);
}

void zemPacket::Finish(zemComms* channel, zemMemoryHandle*& handle)
{
    // Saved first, because the calls below may replace the channel's last error.
    m_failureText = channel->GetLastError();
    channel->WaitForMemoryReady(handle, m_progress);
    channel->Deallocate(handle);
    delete handle;
    handle = nullptr;
}

bool zemPacket::Execute(zemComms* channel)
{
    if (!channel)
        return false;
    zemMemoryHandle* handle = channel->Allocate(m_transferSize);
    if (!handle)
        return false;
    size_t index = 0;
    while (index < m_entries.size())
    {
        if (Aborted())
        {
            Finish(channel, handle);
            return false;
        }
        const int32_t result = m_entries[index]->Execute(channel, handle);
        if (result == -2)
        {
            delete handle;
            return true;
        }
        if (result <= 0)
        {
            Finish(channel, handle);
            return false;
        }
        index += size_t(result);
    }
    channel->WaitForMemoryReady(handle, m_progress);
    // Failing to give the block back fails the whole packet, although its entries ran.
    const bool released = channel->Deallocate(handle);
    delete handle;
    return released;
}

zemMemoryHandle* zemPacket::Begin(zemComms* channel, uint32_t* entryCount)
{
    if (entryCount)
        *entryCount = GetEntryCount();
    return channel ? channel->Allocate(m_transferSize) : nullptr;
}

bool zemPacket::Step(zemComms* channel, uint32_t& index, zemMemoryHandle*& handle, bool& done)
{
    done = false;
    if (!channel || !handle)
        return false;
    // Tested before the abort flag, so a finished packet is not cancelled. The handle is still
    // allocated here, unlike after a failure, where Finish has freed it.
    if (index >= m_entries.size())
    {
        done = true;
        return true;
    }
    if (Aborted())
    {
        Finish(channel, handle);
        return false;
    }
    const int32_t result = m_entries[index]->Execute(channel, handle);
    if (result == -2)
    {
        // The caller sees this ending as true with done still false and a null handle.
        delete handle;
        handle = nullptr;
        return true;
    }
    if (result <= 0)
    {
        Finish(channel, handle);
        return false;
    }
    index += uint32_t(result);
    return true;
}

bool zemReadDeviceMemory(zemComms* channel, uint32_t deviceAddress, uint32_t size, uint8_t* destination)
{
    zemPacket packet;
    uint32_t position = 0;
    while (position < size)
    {
        // Each chunk reuses offset 0, so the block need hold no more than one chunk; the wait and
        // the read must follow their copy before the next one overwrites it.
        const uint32_t chunk = std::min(size - position, ZEM_DEVICE_MEMORY_CHUNK);
        packet.AddCopyRead(deviceAddress + position, 0, chunk);
        packet.AddWaitForMemoryReady();
        packet.AddRead(0, chunk, destination + position);
        position += chunk;
    }
    return packet.Execute(channel);
}

bool zemWriteDeviceMemory(zemComms* channel, uint32_t deviceAddress, uint32_t size, const uint8_t* source)
{
    uint32_t position = 0;
    while (position < size)
    {
        const uint32_t chunk = std::min(size - position, ZEM_DEVICE_MEMORY_CHUNK);
        // A packet for each chunk holds a copy of just that chunk, and Execute waits for the unit
        // before releasing the block. A failure stops here with the earlier chunks already
        // written.
        zemPacket packet;
        packet.AddWrite(0, chunk, source + position);
        packet.AddCopyWrite(deviceAddress + position, 0, chunk);
        if (!packet.Execute(channel))
            return false;
        position += chunk;
    }
    return true;
}
