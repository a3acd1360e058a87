#include "unit/zemAuditRecord.h"

#include <zlib.h>

#include <algorithm>

#include "common/zemCommon.h"
#include "common/zemProgressMonitor.h"
#include "common/zemTextCodec.h"
#include "ids/zemFCIdManager.h"
#include "ids/zemIdType.h"
#include "unit/zemDeviceBytes.h"
#include "unit/zemRecordUnit.h"

namespace
{
// Reads forward through the bytes before `end`; every Take checks first.
class Cursor
{
public:
    Cursor(const uint8_t* at, const uint8_t* end) : m_at(at), m_end(end) {}
    bool Has(uint64_t bytes) const { return uint64_t(m_end - m_at) >= bytes; }
    const uint8_t* Take(uint64_t bytes)
    {
        if (!Has(bytes))
            return nullptr;
        const uint8_t* p = m_at;
        m_at += bytes;
        return p;
    }
    const uint8_t* At() const { return m_at; }

private:
    const uint8_t* m_at;
    const uint8_t* m_end;
};

// The id a record names: the dictionary's none id when it lacks it.
zemIdType* LookUp(zemFCIdManager* ids, uint16_t number, uint16_t element)
{
    if (!ids)
        return nullptr;
    zemIdType* id = ids->FindById(number, element);
    return id ? id : ids->GetNoneId();
}

uint32_t SizeOf(const zemIdType* id)
{
    return id ? id->GetSize() : 0;
}

// L bytes of big-endian units; the text ends at the first 0 unit, an odd
// last byte is not a unit.
wxString ReadText(const uint8_t* p, uint32_t length)
{
    std::u16string units;
    for (uint32_t i = 0; i + 1 < length; i += 2)
    {
        const char16_t unit = char16_t(zemBe16(p + i));
        if (!unit)
            break;
        units.push_back(unit);
    }
    return zemFromUtf16(units);
}

bool ReadValue(Cursor& in, zemIdType* id, zemFCIdManager* ids, zemIdValue& value)
{
    const uint32_t size = SizeOf(id);
    const uint8_t* bytes = in.Take(size);
    if (!bytes)
        return false;
    // A type the dictionary cannot read leaves the value empty; the bytes are
    // still the record's.
    if (id && ids && size)
        value.Read(id->GetType(), bytes, size, *ids);
    return true;
}

bool ReadPayload(Cursor& in, zemAuditRecord& record, zemFCIdManager* ids)
{
    switch (record.eventCode)
    {
    case 1:
        return true;
    case 2: {
        const uint8_t* p = in.Take(1);
        if (!p)
            return false;
        record.value = p[0];
        return true;
    }
    case 3: {
        const uint8_t* p = in.Take(9);
        if (!p)
            return false;
        record.alarmTextId = zemBe32(p);
        record.id = LookUp(ids, zemBe16(p + 4), zemBe16(p + 6));
        record.alarmState = p[8];
        return true;
    }
    case 4: {
        const uint8_t* p = in.Take(4);
        if (!p)
            return false;
        record.id = LookUp(ids, zemBe16(p), zemBe16(p + 2));
        record.change = std::make_unique<zemAuditRecord::ValueChange>();
        return ReadValue(in, record.id, ids, record.change->oldValue) &&
               ReadValue(in, record.id, ids, record.change->newValue);
    }
    case 5: {
        for (wxString* text : {&record.userName, &record.text})
        {
            const uint8_t* head = in.Take(2);
            if (!head)
                return false;
            const uint32_t length = zemBe16(head);
            const uint8_t* p = in.Take(length);
            if (!p)
                return false;
            *text = ReadText(p, length);
        }
        return true;
    }
    default:
        return true;
    }
}

// With no record given the values are only walked over: the CRC behind them
// is found without keeping anything a damaged count claims.
bool ReadAttachedValues(Cursor& in, zemAuditRecord* record, zemFCIdManager* ids)
{
    const uint8_t* head = in.Take(4);
    if (!head)
        return false;
    const uint32_t count = zemBe32(head);
    // In 64 bits: 4 x 0x40000001 wraps to 4 in 32.
    if (!in.Has(uint64_t(4) * count))
        return false;
    if (record)
        record->values.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint8_t* p = in.Take(4);
        if (!p)
            return false;
        zemIdType* id = LookUp(ids, zemBe16(p), zemBe16(p + 2));
        if (!record)
        {
            if (!in.Take(SizeOf(id)))
                return false;
            continue;
        }
        zemAuditRecord::AttachedValue entry;
        entry.id = id;
        if (!ReadValue(in, entry.id, ids, entry.value))
            return false;
        record->values.push_back(entry);
    }
    return true;
}

// Width, zero and minus flags of a conversion, applied to its digits.
wxString Pad(const wxString& digits, unsigned width, bool zero, bool left)
{
    if (digits.length() >= width)
        return digits;
    const size_t fill = width - digits.length();
    if (left)
        return digits + wxString(' ', fill);
    return wxString(zero ? '0' : ' ', fill) + digits;
}
} // namespace

zemAuditRecord::Outcome zemAuditRecord::Parse(const uint8_t*& position, zemRecordUnit* unit, const uint8_t* end,
                                              uint32_t limit, std::unique_ptr<zemAuditRecord>& record)
{
    record.reset();
    const uint8_t* p = position;
    if (!p || !end || end < p || size_t(end - p) < HEADER_SIZE)
        return Outcome::None;
    if (zemBe32(p) != MARKER || p[15] == 0xFF)
        return Outcome::None;
    if (zemBe32(p + 4) > limit)
        return Outcome::TooLarge;
    if (size_t(end - p) == HEADER_SIZE)
        return Outcome::None;

    auto made = std::make_unique<zemAuditRecord>();
    made->unit = unit;
    if (unit)
        made->time = unit->DecodeDateTime(zemLe32(p + 8), zemLe32(p + 12));
    made->size = zemBe32(p + 4);
    made->eventData = zemBe16(p + 16);
    made->eventCode = zemBe16(p + 18);
    zemFCIdManager* ids = unit ? unit->GetIdManager() : nullptr;

    Cursor in(p + HEADER_SIZE, end);
    if (!ReadPayload(in, *made, ids))
        return Outcome::None;
    const uint8_t* valuesAt = in.At();
    if (!ReadAttachedValues(in, nullptr, ids))
        return Outcome::None;
    const uint8_t* crcAt = in.At();
    const uint8_t* crc = in.Take(4);
    if (!crc)
        return Outcome::None;
    const uLong covered = uLong(crcAt - (p + 4));
    if (uint32_t(crc32(0L, p + 4, uInt(covered))) != zemBe32(crc))
        return Outcome::None;
    // Only a whole record keeps its values: what its own bytes hold.
    Cursor values(valuesAt, crcAt);
    if (!ReadAttachedValues(values, made.get(), ids))
        return Outcome::None;
    position = in.At();
    record = std::move(made);
    return Outcome::Record;
}

const zemIdValue& zemAuditRecord::GetNewValue() const
{
    static const zemIdValue none;
    return change ? change->newValue : none;
}

const zemIdValue& zemAuditRecord::GetOldValue() const
{
    static const zemIdValue none;
    return change ? change->oldValue : none;
}

uint32_t zemAuditRecord::GetGeneralEventText(uint32_t number)
{
    static const uint32_t texts[12] = {0, 5444, 5445, 6704, 6705, 6706, 6707, 5447, 5448, 6708, 6709, 0};
    return number < 12 ? texts[number] : 0;
}

wxString zemAuditRecord::GetSourceText(uint16_t source)
{
    switch (source)
    {
    case 0:
        return zemTranslate("Windows Software");
    case 1:
        return zemTranslate("Modbus");
    case 2:
        return zemTranslate("Display / Edit Mode");
    default:
        return zemTranslate("Unknown");
    }
}

wxString zemAuditRecord::Format() const
{
    auto textOf = [this](uint32_t textId) { return unit && textId ? unit->GetTranslatedText(textId) : wxString(); };
    switch (eventCode)
    {
    case 1:
        return zemTranslate("General: ") + textOf(GetGeneralEventText(eventData));
    case 2:
        return zemTranslate("General: ") + zemFormatGeneralEventText(textOf(GetGeneralEventText(eventData)), value);
    case 3: {
        wxString line = zemTranslate(alarmState ? "Alarm On: " : "Alarm Off: ") + textOf(alarmTextId);
        if (id && id->IsElement())
            line += wxString::Format(".%u", unsigned(id->GetElementIndex()) + 1);
        return line;
    }
    case 4:
        return zemTranslate("Value Changed: ") + (id ? id->GetFullName() : wxString());
    case 5:
        return text;
    default:
        return zemTranslate("Unknown Event Code");
    }
}

wxString zemFormatGeneralEventText(const wxString& format, unsigned value)
{
    wxString out;
    bool used = false;
    const size_t n = format.length();
    for (size_t i = 0; i < n; ++i)
    {
        const wxUniChar c = format[i];
        if (c != '%' || i + 1 >= n)
        {
            out += c;
            continue;
        }
        if (format[i + 1] == '%')
        {
            out += '%';
            ++i;
            continue;
        }
        // %[flags][width][.precision][length]conversion
        size_t j = i + 1;
        bool zero = false, left = false;
        while (j < n && wxString("-+ #0").Find(format[j]) != wxNOT_FOUND)
        {
            zero |= format[j] == '0';
            left |= format[j] == '-';
            ++j;
        }
        unsigned width = 0;
        while (j < n && format[j] >= '0' && format[j] <= '9' && width < 1000)
            width = width * 10 + unsigned(format[j++].GetValue() - '0');
        while (j < n && format[j] >= '0' && format[j] <= '9')
            ++j;
        if (j < n && format[j] == '.')
        {
            ++j;
            while (j < n && format[j] >= '0' && format[j] <= '9')
                ++j;
        }
        while (j < n && wxString("hlLqjzt").Find(format[j]) != wxNOT_FOUND)
            ++j;
        const wxUniChar conversion = j < n ? format[j] : wxUniChar(0);
        wxString digits;
        if (conversion == 'u' || conversion == 'd' || conversion == 'i')
            digits = wxString::Format("%u", value);
        else if (conversion == 'x')
            digits = wxString::Format("%x", value);
        else if (conversion == 'X')
            digits = wxString::Format("%X", value);
        else if (conversion == 'o')
            digits = wxString::Format("%o", value);
        if (used || digits.empty())
        {
            out += c;
            continue;
        }
        used = true;
        out += Pad(digits, width, zero && !left, left);
        i = j;
    }
    return out;
}

void zemDecodeAuditLog(const uint8_t* data, size_t size, zemRecordUnit* unit, zemAuditLogRecords& records,
                       zemProgressMonitor* monitor, bool resynchronise)
{
    if (!data)
        return;
    const uint8_t* p = data;
    const uint8_t* end = data + size;
    // Progress moves in steps of at least 64 KiB: a per-byte position while
    // resynchronising over a damaged megabyte costs more than the scan.
    const size_t step = std::max<size_t>(65536, size / 200);
    size_t reported = 0;
    auto report = [&](bool force) {
        const size_t offset = size_t(p - data);
        if (monitor && (force || offset - reported >= step))
        {
            monitor->SetPos(unsigned(offset));
            reported = offset;
        }
    };
    for (;;)
    {
        std::unique_ptr<zemAuditRecord> record;
        const zemAuditRecord::Outcome outcome = zemAuditRecord::Parse(p, unit, end, 0xFFFFFFFFu, record);
        if (outcome == zemAuditRecord::Outcome::TooLarge)
            break;
        if (outcome == zemAuditRecord::Outcome::Record)
            records.push_back(std::move(record));
        else if (!resynchronise)
            break;
        else
        {
            if (end - p < 4)
                break;
            ++p;
            while (end - p >= 4 && zemBe32(p) != zemAuditRecord::MARKER)
                ++p;
            if (end - p < 4)
                break;
        }
        report(false);
    }
    report(true);
}
