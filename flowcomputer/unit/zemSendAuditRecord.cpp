#include "unit/zemSendAuditRecord.h"

#include <memory>

#include "common/zemMainCallback.h"
#include "common/zemTextCodec.h"
#include "comms/zemComms.h"
#include "ids/zemIdType.h"

namespace
{
void Put16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

void Put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (24 - 8 * i));
}

// u16 length (units + closing 0, in bytes), the units big-endian, the 0 unit.
uint8_t* PutText(uint8_t* p, const std::u16string& units)
{
    Put16(p, uint32_t(2 * units.size() + 2));
    p += 2;
    for (char16_t u : units)
    {
        Put16(p, u);
        p += 2;
    }
    Put16(p, 0);
    return p + 2;
}
} // namespace

zemSendAuditRecord_Text::zemSendAuditRecord_Text(const wxString& userName, const wxString& text)
    : m_userName(userName), m_text(text)
{
    if (m_userName.empty())
        if (zemMainCallback* host = zemGetMainCallback())
            m_userName = host->GetUserName();
}

uint32_t zemSendAuditRecord_Text::GetSize()
{
    return uint32_t(2 * (zemUtf16Length(m_userName) + zemUtf16Length(m_text)) + 8);
}

void zemSendAuditRecord_Text::Write(uint8_t* buffer, uint32_t position)
{
    uint8_t* p = buffer + position;
    Put32(p, 5);
    Put32(p + 4, GetSize());
    p = PutText(p + 8, zemToUtf16(m_userName));
    PutText(p, zemToUtf16(m_text));
}

zemSendAuditRecord_IdChange::zemSendAuditRecord_IdChange(zemIdType* id, double oldValue, double newValue)
    : m_id(id)
{
    m_old.SetDouble(oldValue);
    m_new.SetDouble(newValue);
}

uint32_t zemSendAuditRecord_IdChange::GetSize()
{
    return 2 * (m_id ? m_id->GetSize() : 0) + 4;
}

void zemSendAuditRecord_IdChange::Write(uint8_t* buffer, uint32_t position)
{
    uint8_t* p = buffer + position;
    const uint32_t s = m_id ? m_id->GetSize() : 0;
    Put32(p, 4);
    Put32(p + 4, GetSize());
    Put16(p + 8, m_id ? m_id->GetIdNumber() : 0);
    Put16(p + 10, m_id ? m_id->GetElementIndex() : 0);
    if (!m_id)
        return;
    m_old.Write(m_id->GetType(), p + 12, s);
    m_new.Write(m_id->GetType(), p + 12 + s, s);
}

bool zemSendAuditRecords(zemComms* channel, std::vector<zemSendAuditRecord*> entries)
{
    if (!channel)
        return false;
    uint64_t total = 0;
    for (zemSendAuditRecord* entry : entries)
        if (entry)
            total += uint64_t(entry->GetSize()) + 8;
    if (total > 0xFFFFFFFFu)
        return false;
    std::vector<uint8_t> buffer(size_t(total), 0);
    uint32_t position = 0;
    uint16_t count = 0;
    for (zemSendAuditRecord* entry : entries)
    {
        if (!entry)
            continue;
        entry->Write(buffer.data(), position);
        position += entry->GetSize() + 8;
        ++count;
    }
    zemMemoryHandle* handle = channel->Allocate(uint32_t(total));
    if (!handle)
        return false;
    const bool ok = channel->MemWrite(handle, 0, uint32_t(total), buffer.data(), nullptr) &&
                    channel->AddEvents(handle, count) && channel->WaitForMemoryReady(handle, nullptr);
    channel->Deallocate(handle);
    delete handle;
    return ok;
}

bool zemSendAuditText(zemComms* channel, const wxString& text)
{
    std::unique_ptr<zemSendAuditRecord> entry(new zemSendAuditRecord_Text(wxString(), text));
    return zemSendAuditRecords(channel, {entry.get()});
}
