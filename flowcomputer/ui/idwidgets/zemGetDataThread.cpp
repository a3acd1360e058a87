/*
 * Reads values from a unit on a worker thread and keeps them as records that the thread owns.
 * Setup must come first, since it stores the unit, channel, kind and ids that Work uses. Work
 * opens the channel if asked, then runs ReadArea for a raw data block or ReadReport for a list of
 * ids. Both report trouble through Fail, and Work derives m_ok from the error and cancel state at
 * the end.
 */
#include "ui/idwidgets/zemGetDataThread.h"

#include <memory>
#include <new>

#include "common/plugin/zemComms.h"
#include "common/plugin/zemSystemInfoBlock.h"
#include "common/zemCommon.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdLists.h"
#include "ids/zemIdType.h"
#include "unit/zemFlowComputer.h"
#include "unit/zemIdTransferList.h"
#include "unit/zemPacket.h"

zemGetDataThread::~zemGetDataThread()
{
    for (zemIdValueRecord* record : m_results)
        delete record;
}

void zemGetDataThread::Setup(zemFlowComputer* unit, zemComms* channel, int kind, const std::vector<zemIdType*>& ids)
{
    m_unit = unit;
    m_channel = channel;
    m_kind = kind;
    m_ids = ids;
    // Cleared first so that kind 0 keeps no key or area from an earlier Setup.
    m_key.clear();
    m_area.clear();
    if (kind == 1)
    {
        m_key = "software.active";
        m_area = "active_data";
    }
    else if (kind == 2)
    {
        m_key = "software.battery";
        m_area = "battery_data";
    }
}

void zemGetDataThread::Fail(const wxString& text)
{
    AddMessage(ZEM_MSG_ERR, text);
    SetError(text);
}

wxThread::ExitCode zemGetDataThread::Work()
{
    m_ok = m_openFailed = false;
    if (m_unit && m_channel && m_openFirst && !m_channel->Open())
    {
        // Fail is not called here: m_ok stays false and OpenFailed tells the caller the cause.
        m_openFailed = true;
        return nullptr;
    }
    if (m_unit && m_channel)
    {
        if (m_kind != 0)
            ReadArea();
        else
            ReadReport();
    }
    if (!IsCancelled() && !HasError())
        AddMessage(ZEM_MSG_INFO, zemTranslate("Finished!"));
    m_ok = !IsCancelled() && !HasError();
    return nullptr;
}

void zemGetDataThread::ReadArea()
{
    zemSystemInfoBlock* info = m_unit->GetSystemInfo(true, m_channel);
    if (HasError() || IsCancelled())
        return;
    const uint32_t address = info->GetUInt32(m_key + ".address");
    // The check below adds in 64 bits, because 0xFFFFFFF0 plus 0x20 would wrap to 0x10 in 32 bits
    // and pass.
    const uint32_t size = info->GetUInt32(m_key + ".size");
    // The size comes from the unit: it decides an allocation and a read.
    if (size > MAX_AREA_SIZE || uint64_t(address) + size > uint64_t(0x100000000))
    {
        Fail(wxString::Format(
            zemTranslate("The unit reports a data area of %u bytes at 0x%08X, more than it can hold."), size, address));
        return;
    }
    // An area of 0 bytes still gets one byte, and nothrow turns a failed allocation into the null
    // tested next.
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size ? size : 1]);
    if (!buffer)
    {
        Fail(wxString::Format(zemTranslate("Not enough memory to read %u bytes of data."), size));
        return;
    }
    SetRange(size, true);
    if (size > 0 && !zemReadDeviceMemory(m_channel, address, size, buffer.get()))
    {
        Fail(m_channel->GetLastError());
        return;
    }

    zemFCIdManager& ids = *m_unit->GetIdManager();
    const zemIdFilter all{0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0};
    unsigned outside = 0;
    for (zemIdType* id : ids.GetIdLists().CollectIds(all, m_area))
    {
        // Only bytes that were read are decoded.
        const uint32_t offset = id->GetOffset();
        std::unique_ptr<zemIdValueRecord> record(new zemIdValueRecord(id));
        // The offset test runs first, so size - offset cannot wrap. With size 100, an id at offset
        // 96 has 4 bytes to decode, and one at offset 100 counts as outside.
        if (offset >= size || !record->value.Read(id->GetType(), buffer.get() + offset, size - offset, ids))
        {
            ++outside;
            continue;
        }
        // From here on the thread's destructor frees the record.
        m_results.push_back(record.release());
    }
    if (outside)
        AddMessage(ZEM_MSG_WARN,
                   wxString::Format(zemTranslate("%u ids lie outside the data area read and are not shown."), outside));
}

void zemGetDataThread::ReadReport()
{
    if (m_ids.size() > zemIdTransferList::MAX_ENTRIES)
    {
        Fail(zemTranslate("Too many ids for one transfer list."));
        return;
    }
    const uint32_t count = uint32_t(m_ids.size());
    zemIdTransferList list(count);
    for (uint32_t k = 0; k < count; ++k)
    {
        zemIdType* id = m_ids[k];
        list.SetEntry(k, zemIdTransferList::READ, id->GetIdNumber(), id->GetElementIndex(), uint8_t(id->GetType()));
    }
    const uint32_t size = list.GetImageSize();
    SetRange(2 * size, true);

    zemMemoryHandle* handle = m_channel->Allocate(size);
    if (!handle)
    {
        Fail(m_channel->GetLastError());
        return;
    }
    // The chain stops at the first step that fails, so the list is read back only after the wait
    // for the handle has succeeded.
    const bool transferred = m_channel->MemWrite(handle, 0, size, list.GetImage(), nullptr) &&
                             m_channel->IdTransfer(handle) && m_channel->WaitForMemoryReady(handle, nullptr) &&
                             m_channel->MemRead(handle, 0, size, list.GetImage(), nullptr);
    if (!transferred)
        Fail(m_channel->GetLastError());
    else
    {
        zemFCIdManager& ids = *m_unit->GetIdManager();
        // The request's count counts, not the echoed header.
        for (uint32_t k = 0; k < count; ++k)
        {
            // Ids without this status are left out, so there can be fewer results than ids asked
            // for; match them by the record's id, not by position.
            if (list.GetStatus(k) != zemIdTransferList::STATUS_READ)
                continue;
            std::unique_ptr<zemIdValueRecord> record(new zemIdValueRecord(m_ids[k]));
            if (record->value.Read(m_ids[k]->GetType(), list.GetValue(k), zemIdTransferList::VALUE_SIZE, ids))
                m_results.push_back(record.release());
        }
    }
    // Reached after failure as well as success, so the allocation is given back either way. The
    // handle is deleted only after Deallocate has used it.
    m_channel->Deallocate(handle);
    delete handle;
}
