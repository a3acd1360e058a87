/*
 * Builds big-endian audit entries and sends them to the unit in batches. Each entry starts with an
 * 8-byte head of event code and payload size, so the sender sizes a buffer from GetSize() + 8 per
 * entry and lets Write fill it at a running position. Both methods must therefore agree to the
 * byte. Text is cut on construction so that its length field cannot overflow.
 */
#include "unit/zemSendAuditRecord.h"

#include <algorithm>
#include <memory>

#include "common/files/zemTextCodec.h"
#include "common/plugin/zemComms.h"
#include "common/plugin/zemMainCallback.h"
#include "common/threads/zemProgressMonitor.h"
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
    // The closing 0 counts in the length but the length field does not: "Bob" gives 2 * 3 + 2 = 8
    // and advances p by 10 bytes.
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

// A string's length field holds 2 x units + 2 in 16 bits.
constexpr size_t kMostUnits = 32766;

// A string too long for its length field keeps its start and says that it
// was cut; a pair of surrogates is never split.
wxString FitForLength(const wxString& text)
{
    if (zemUtf16Length(text) <= kMostUnits)
        return text;
    // The note's own units come off the limit, so start and note together still fit in kMostUnits.
    const std::u16string note = zemToUtf16(wxString::Format("... (cut from %u characters)", unsigned(text.length())));
    return zemFromUtf16(zemToUtf16Within(text, kMostUnits - note.size()) + note);
}
} // namespace

zemSendAuditRecord_Text::zemSendAuditRecord_Text(const wxString& userName, const wxString& text)
    : m_userName(userName), m_text(FitForLength(text))
{
    if (m_userName.empty())
        if (zemMainCallback* host = zemGetMainCallback())
            m_userName = host->GetUserName();
    // Cut only now, because the name may just have come from the host.
    m_userName = FitForLength(m_userName);
}

uint32_t zemSendAuditRecord_Text::GetSize()
{
    // The 8 is two length fields and two closing 0 units of 2 bytes each, not the head.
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

zemSendAuditRecord_IdChange::zemSendAuditRecord_IdChange(zemIdType* id, double oldValue, double newValue) : m_id(id)
{
    m_old.SetDouble(oldValue);
    m_new.SetDouble(newValue);
}

uint32_t zemSendAuditRecord_IdChange::GetSize()
{
    // Without an id the payload is just 4 zero bytes; with a 4-byte type it is 2 * 4 + 4 = 12.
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

// Captures the bytes at once, so the source entry and its id may go away afterwards.
zemSendAuditRecord_Written::zemSendAuditRecord_Written(zemSendAuditRecord& entry) : m_bytes(entry.GetSize() + 8, 0)
{
    entry.Write(m_bytes.data(), 0);
}

uint32_t zemSendAuditRecord_Written::GetSize()
{
    return uint32_t(m_bytes.size() - 8);
}

void zemSendAuditRecord_Written::Write(uint8_t* buffer, uint32_t position)
{
    std::copy(m_bytes.begin(), m_bytes.end(), buffer + position);
}

namespace
{
bool SendBatch(zemComms* channel, const std::vector<zemSendAuditRecord*>& entries, size_t first, size_t end,
               uint32_t total, const wxString& sentNote, bool& added)
{
    std::vector<uint8_t> buffer(total, 0);
    uint32_t position = 0;
    for (size_t i = first; i < end; ++i)
    {
        entries[i]->Write(buffer.data(), position);
        position += entries[i]->GetSize() + 8;
    }
    zemMemoryHandle* handle = channel->Allocate(total);
    if (!handle)
        return false;
    // Each step runs only if the one before it succeeded, so added means that AddEvents itself
    // answered. A later failed wait returns false but leaves added true.
    added = channel->MemWrite(handle, 0, total, buffer.data(), nullptr) &&
            (sentNote.empty() || zemNoteSending(channel->GetProgressMonitor(), sentNote)) &&
            channel->AddEvents(handle, uint16_t(end - first));
    const bool ok = added && channel->WaitForMemoryReady(handle, nullptr);
    // Reached whether or not the steps above succeeded, so the unit's block and the local handle
    // are both given back.
    channel->Deallocate(handle);
    delete handle;
    return ok;
}
} // namespace

void zemDeleteAuditRecords(zemAuditRecordList& records)
{
    for (zemSendAuditRecord* record : records)
        delete record;
    records.clear();
}

bool zemSendAuditRecords(zemComms* channel, std::vector<zemSendAuditRecord*> entries, const wxString& sentNote,
                         size_t* taken)
{
    if (taken)
        *taken = 0;
    if (!channel)
        return false;
    entries.erase(std::remove(entries.begin(), entries.end(), nullptr), entries.end());
    // The unit counts a batch's events in 16 bits and its bytes in 32: more
    // go in further batches, in list order.
    size_t first = 0;
    // The body runs once even for an empty list, which sends a batch of zero events.
    do
    {
        uint64_t total = 0;
        size_t end = first;
        // With small entries, 65536 of them go as batches of 65535 and 1. An entry too large for
        // any batch leaves end at first, and the send fails.
        while (end < entries.size() && end - first < 0xFFFF && total + entries[end]->GetSize() + 8 <= 0xFFFFFFFFu)
            total += uint64_t(entries[end++]->GetSize()) + 8;
        bool added = false;
        const bool sent = (end != first || entries.empty()) &&
                          SendBatch(channel, entries, first, end, uint32_t(total), sentNote, added);
        // Set before the failure return, so a caller can tell which entries went in. The count
        // skips null entries, which were removed above.
        if (added && taken)
            *taken = end;
        if (!sent)
            return false;
        first = end;
    } while (first < entries.size());
    return true;
}

bool zemSendAuditText(zemComms* channel, const wxString& text, const wxString& sentNote)
{
    std::unique_ptr<zemSendAuditRecord> entry(new zemSendAuditRecord_Text(wxString(), text));
    return zemSendAuditRecords(channel, {entry.get()}, sentNote);
}
