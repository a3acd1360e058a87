#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <wx/datetime.h>
#include <wx/string.h>

#include "ids/zemIdValue.h"

class zemFCIdManager;
class zemIdType;
class zemProgressMonitor;
class zemRecordUnit;

// One attached value of a record, decoded.
struct zemAuditAttachedValue
{
    zemIdType* id = nullptr;
    zemIdValue value;
};

// The log is read under the rule of setup/zemDataBlock.h.
//
// A record's attached values as the log holds them (id number, element
// index, the value's bytes), each decoded when it is asked for: a decoded
// value takes some hundred bytes, in the log 6 to 12, and a made log may
// hold millions. Walked in order; an index walks up to its value.
class zemAuditValues
{
public:
    size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    zemAuditAttachedValue operator[](size_t index) const;
    zemAuditAttachedValue back() const { return (*this)[size() - 1]; }

    class const_iterator
    {
    public:
        const_iterator(const zemAuditValues* values, size_t at) : m_values(values), m_at(at) {}
        zemAuditAttachedValue operator*() const { return m_values->At(m_at); }
        const_iterator& operator++()
        {
            m_at = m_values->Next(m_at);
            return *this;
        }
        bool operator!=(const const_iterator& other) const { return m_at != other.m_at; }

    private:
        const zemAuditValues* m_values;
        size_t m_at;
    };
    const_iterator begin() const { return const_iterator(this, m_first); }
    const_iterator end() const { return const_iterator(this, m_bytes.size()); }

private:
    friend struct zemAuditRecordReader;
    friend class zemAuditRecord;
    zemAuditAttachedValue At(size_t at) const;
    size_t Next(size_t at) const;

    zemFCIdManager* m_ids = nullptr;
    // A change's old and new value (code 4), then the attached values.
    std::vector<uint8_t> m_bytes;
    uint32_t m_first = 0;
    uint32_t m_count = 0;
};

// One record of the unit's audit or power log, decoded. Layout, big-endian:
// marker 0xBABABABA, size, 8 bytes of time and date (byte by byte), event
// data (u16), event code (u16), 4 bytes not interpreted, the payload of the
// code, N attached values, CRC-32 over everything after the marker. The
// content says where the CRC is; the size field is only held against the
// caller's limit, since what it counts is the unit's choice.
class zemAuditRecord
{
public:
    static constexpr uint32_t MARKER = 0xBABABABA;
    static constexpr size_t HEADER_SIZE = 24;

    enum class Outcome
    {
        Record,   // a record was made and the position moved past its CRC
        None,     // no complete, valid record starts here
        TooLarge, // the size field is above the limit
    };

    using AttachedValue = zemAuditAttachedValue;

    virtual ~zemAuditRecord() = default;

    // Decodes the record at `position` within the bytes before `end`. Every
    // length comes from outside and is checked against what is there, and
    // nothing is read beyond the record's CRC. The position moves
    // only for Outcome::Record. The ids stay the unit's dictionary's; the
    // unit must outlive the record.
    static Outcome Parse(const uint8_t*& position, zemRecordUnit* unit, const uint8_t* end, uint32_t limit,
                         std::unique_ptr<zemAuditRecord>& record);

    // The record's line for lists and reports.
    wxString Format() const;
    // Text id of a general event number; 0 for none.
    static uint32_t GetGeneralEventText(uint32_t number);
    // "Windows Software", "Modbus", "Display / Edit Mode" or "Unknown", translated.
    static wxString GetSourceText(uint16_t source);
    // A value change, a user text or attached values have details to show.
    bool IsExpandable() const { return eventCode == 4 || eventCode == 5 || !values.empty(); }

    zemRecordUnit* unit = nullptr;
    wxDateTime time; // invalid when the record's bytes name no calendar time
    uint32_t size = 0;
    uint32_t eventCode = 0;
    uint32_t alarmTextId = 0;
    uint8_t alarmState = 0;
    uint8_t value = 0;
    uint16_t eventData = 0;
    wxString text;
    wxString userName;
    zemIdType* id = nullptr;
    // The values of a change (code 4), decoded from the record's bytes;
    // empty values for the other codes.
    zemIdValue GetNewValue() const;
    zemIdValue GetOldValue() const;
    zemAuditValues values;
};

using zemAuditLogRecords = std::vector<std::unique_ptr<zemAuditRecord>>;

// Fills a general event text, used as a format, with its value: the first
// integer conversion takes the value as unsigned, "%%" is one "%", and every
// other byte of the text is shown as it stands. The text comes from the
// setup, so it never reaches a printf.
wxString zemFormatGeneralEventText(const wxString& format, unsigned value);

// Decodes a whole log image: a record is kept, garbage is skipped up to the
// next marker, fewer than 4 bytes left end it, and so does a record above the
// limit. The monitor (may be null) follows the offset, throttled. An SD card
// holds its records end to end from the object's start: there the first
// place without a record ends the log (resynchronise false).
void zemDecodeAuditLog(const uint8_t* data, size_t size, zemRecordUnit* unit, zemAuditLogRecords& records,
                       zemProgressMonitor* monitor, bool resynchronise = true);

// A window that shows records it is given (the audit and power log windows
// over an SD card's logs). GUI thread only.
class zemAuditRecordView
{
public:
    virtual ~zemAuditRecordView() = default;
    // Takes the records over and shows them.
    virtual void ShowRecords(zemAuditLogRecords&& records) = 0;
};
