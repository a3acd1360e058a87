#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <wx/datetime.h>
#include <wx/string.h>

#include "ids/zemIdValue.h"

class zemIdType;
class zemProgressMonitor;
class zemRecordUnit;

// One record of the unit's audit or power log, decoded. Layout, big-endian:
// marker 0xBABABABA, size, 8 bytes of time and date (byte by byte), event
// data (u16), event code (u16), 4 bytes not interpreted, the payload of the
// code, N attached values, CRC-32 over everything after the marker.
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

    struct AttachedValue
    {
        zemIdType* id = nullptr;
        zemIdValue value;
    };

    virtual ~zemAuditRecord() = default;

    // Decodes the record at `position` within the bytes before `end`. Every
    // length comes from outside and is checked against what is there. The
    // position moves only for Outcome::Record. The ids stay the unit's
    // dictionary's; the unit must outlive the record.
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
    // Code 4 only: a value takes some hundred bytes, and a log holds many
    // records of other codes.
    struct ValueChange
    {
        zemIdValue newValue;
        zemIdValue oldValue;
    };
    std::unique_ptr<ValueChange> change;
    // The values of a change; empty values for the other codes.
    const zemIdValue& GetNewValue() const;
    const zemIdValue& GetOldValue() const;
    std::vector<AttachedValue> values;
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
