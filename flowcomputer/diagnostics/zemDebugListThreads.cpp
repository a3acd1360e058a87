/*
 * Fetches one debug list in a fixed sequence: the derived class's Fill has the unit write into an
 * allocated block, then the bytes are read back and go to that class's Decode.
 */
#include "diagnostics/zemDebugListThreads.h"

#include "common/plugin/zemComms.h"
#include "common/zemCommon.h"

bool zemDebugListThread::Run()
{
    SetRange(kDebugListAreaSize, true);
    zemMemoryHandle* block = AllocateBlock(kDebugListAreaSize);
    if (!block)
        return Fail(m_channel->GetLastError());
    std::vector<uint8_t> area(kDebugListAreaSize, 0);
    if (!Fill(block) || !m_channel->WaitForMemoryReady(block, nullptr) ||
        !m_channel->MemRead(block, 0, kDebugListAreaSize, area.data(), nullptr))
        return Fail(m_channel->GetLastError());
    // The block can go before decoding, since Decode works on the local copy alone.
    ReleaseBlock();
    Decode(area.data(), area.size());
    const bool ok = !IsCancelled() && !HasError();
    if (ok)
        AddMessage(ZEM_MSG_INFO, zemTranslate("Finished!"));
    return ok;
}

bool zemGetMemoryDebugThread::Fill(zemMemoryHandle* block)
{
    return m_channel->DebugMemory(block);
}

bool zemGetThreadDebugThread::Fill(zemMemoryHandle* block)
{
    return m_channel->DebugThreads(block);
}
