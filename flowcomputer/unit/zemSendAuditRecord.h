#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "ids/zemIdValue.h"
#include "setup/zemSetupAudit.h"

class zemComms;
class zemIdType;

// One entry for the unit's audit log: event code (u32), payload size (u32),
// payload; big-endian. The list that holds entries owns them.
class zemSendAuditRecord
{
public:
    virtual ~zemSendAuditRecord() = default;
    // Bytes of the payload, without the 8-byte head.
    virtual uint32_t GetSize() = 0;
    // Writes head and payload at buffer + position (GetSize() + 8 bytes).
    virtual void Write(uint8_t* buffer, uint32_t position) = 0;
};

// Event 5: user name and text, each as u16 length, UTF-16BE units, a 0 unit.
class zemSendAuditRecord_Text : public zemSendAuditRecord
{
public:
    // An empty user name stands for the user logged on to the host.
    zemSendAuditRecord_Text(const wxString& userName, const wxString& text);
    uint32_t GetSize() override;
    void Write(uint8_t* buffer, uint32_t position) override;

    const wxString& GetUserName() const { return m_userName; }
    const wxString& GetText() const { return m_text; }

private:
    wxString m_userName;
    wxString m_text;
};

// Event 4: id number, element index, old and new value in the id's unit form.
class zemSendAuditRecord_IdChange : public zemSendAuditRecord
{
public:
    // The id is not owned and must outlive the record.
    zemSendAuditRecord_IdChange(zemIdType* id, double oldValue, double newValue);
    uint32_t GetSize() override;
    void Write(uint8_t* buffer, uint32_t position) override;

private:
    zemIdType* m_id;
    zemIdValue m_old;
    zemIdValue m_new;
};

// An entry as another wrote it, byte for byte: an entry kept for a later
// send, which needs nothing its id pointed at.
class zemSendAuditRecord_Written : public zemSendAuditRecord
{
public:
    explicit zemSendAuditRecord_Written(zemSendAuditRecord& entry);
    uint32_t GetSize() override;
    void Write(uint8_t* buffer, uint32_t position) override;

private:
    std::vector<uint8_t> m_bytes; // head and payload
};

// Deletes the records of the list and empties it.
void zemDeleteAuditRecords(zemAuditRecordList& records);

// Sends the entries in list order as one batch (allocate, write, add events,
// wait, release). The entries stay the caller's. False names its cause in the
// channel's last error. `sentNote`, when given, is noted with the channel's
// progress monitor as the entries go to the unit's log (zemNoteSending).
// `taken`, when given, counts the entries the unit took: those of every batch
// whose adding it answered.
bool zemSendAuditRecords(zemComms* channel, std::vector<zemSendAuditRecord*> entries,
                         const wxString& sentNote = wxString(), size_t* taken = nullptr);
// One text entry of the logged-on user.
bool zemSendAuditText(zemComms* channel, const wxString& text, const wxString& sentNote = wxString());

// Gives setup blocks text entries of this kind.
class zemSendAuditFactory : public zemSetupAuditFactory
{
public:
    zemSendAuditRecord* MakeTextRecord(const wxString& userName, const wxString& text) override
    {
        return new zemSendAuditRecord_Text(userName, text);
    }
    zemSendAuditRecord* MakeIdChangeRecord(zemIdType* id, double oldValue, double newValue) override
    {
        return new zemSendAuditRecord_IdChange(id, oldValue, newValue);
    }
};
