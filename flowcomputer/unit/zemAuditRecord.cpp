#include "unit/zemAuditRecord.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <new>

#include "common/files/zemFileCrc.h"
#include "common/files/zemTextCodec.h"
#include "common/threads/zemProgressMonitor.h"
#include "common/zemCommon.h"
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
    // Decoded from the bytes, without a copy of the units on the way.
    size_t units = 0;
    while (2 * units + 1 < length && (p[2 * units] | p[2 * units + 1]))
        ++units;
    return zemReadUtf16BE(p, units);
}

// One value's bytes taken off the cursor: the id's element size.
const uint8_t* TakeValue(Cursor& in, zemIdType* id)
{
    const uint32_t size = SizeOf(id);
    return size ? in.Take(size) : in.At();
}

zemIdValue DecodeValue(zemIdType* id, zemFCIdManager* ids, const uint8_t* bytes)
{
    zemIdValue value;
    // A type the dictionary cannot read leaves the value empty; the bytes are
    // still the record's.
    const uint32_t size = SizeOf(id);
    if (id && ids && size)
        value.Read(id->GetType(), bytes, size, *ids);
    return value;
}

// CRC-32 of any range of a log in a few steps: the CRC of every prefix that
// ends on a 64-byte step is kept, so a candidate record's CRC is checked
// without walking its bytes, and resynchronising past records that claim the
// rest of the log stays linear.
class RangeCrc
{
public:
    RangeCrc(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    // The CRC of `length` bytes from `from`, as crc32 from 0 gives it. The
    // bytes of a short range are quicker to walk than to combine, and the
    // prefixes are made when a long range is first asked for.
    uint32_t Of(size_t from, size_t length)
    {
        if (length <= 4 * STEP)
            return zemCrc32(0, m_data + from, length);
        if (m_prefix.empty())
        {
            m_prefix.assign(m_size / STEP + 1, 0);
            for (size_t k = 1; k < m_prefix.size(); ++k)
                m_prefix[k] = zemCrc32(m_prefix[k - 1], m_data + (k - 1) * STEP, STEP);
        }
        const uLong before = Prefix(from), through = Prefix(from + length);
        return uint32_t(through ^ crc32_combine(before, 0, z_off_t(length)));
    }

private:
    static constexpr size_t STEP = 64;
    uLong Prefix(size_t at) const
    {
        const size_t k = at / STEP;
        return zemCrc32(m_prefix[k], m_data + k * STEP, at % STEP);
    }
    const uint8_t* m_data;
    size_t m_size;
    std::vector<uint32_t> m_prefix;
};

// Where `count` attached values from a place end: each takes 4 bytes and its
// id's element size. The values from a place are a chain that depends on the
// place alone, so candidate records met while resynchronising walk the same
// chains again. A log is walked plainly while the walks of candidates that
// were no record take fewer steps than an eighth of the log's bytes; after
// that each place a walk reaches gets, once, its number of values to the end
// of the log and a skip link (the jump pointers of a skew-binary list), so
// that a walk of any length takes a few dozen jumps and decoding stays linear.
class ValueWalk
{
public:
    ValueWalk(const uint8_t* data, size_t size, zemFCIdManager* ids)
        : m_data(data), m_size(size), m_ids(ids), m_allowance(uint64_t(size) / 8 + 4096)
    {
        const uint32_t none = SizeOf(LookUp(ids, 0, 0));
        for (Known& k : m_known)
            k = {0, none};
    }

    // The end of `count` values from offset `from` of a record at offset
    // `record`; false when they do not fit before the end of the log.
    bool End(size_t record, size_t from, uint64_t count, size_t& to)
    {
        if (!m_depth && m_steps + count > m_allowance && m_size - record < UINT32_MAX)
            Begin(record + 1);
        if (!m_depth || from < m_base)
            return Plain(from, count, to);
        const size_t at = from - m_base;
        const uint32_t have = DepthOf(at);
        if (have < count)
            return false;
        const uint32_t depth = uint32_t(have - count);
        size_t v = at;
        while (Depth(v) > depth)
        {
            const size_t jump = m_jump[v];
            v = Depth(jump) >= depth ? jump : Step(v + m_base) - m_base;
        }
        to = v + m_base;
        return true;
    }

    // The values of a record that was kept: their walk was no waste. Kept
    // records do not overlap, so their walks take at most a step for every
    // 4 bytes of the log.
    void Kept(uint64_t count)
    {
        if (!m_depth)
            m_steps -= std::min(m_steps, count);
    }

private:
    static constexpr size_t NONE = SIZE_MAX;

    // The place after the value at `at`, or NONE when it does not fit. A
    // log names few ids many times over: their sizes are kept by their key.
    size_t Step(size_t at)
    {
        if (m_size - at < 4)
            return NONE;
        const uint32_t key = zemBe32(m_data + at);
        Known& known = m_known[(key * 0x9E3779B1u) >> (32 - KNOWN_BITS)];
        if (known.key != key)
            known = {key, SizeOf(LookUp(m_ids, uint16_t(key >> 16), uint16_t(key)))};
        return m_size - at - 4 < known.size ? NONE : at + 4 + known.size;
    }

    bool Plain(size_t from, uint64_t count, size_t& to)
    {
        size_t at = from;
        for (uint64_t i = 0; i < count; ++i, ++m_steps)
        {
            at = Step(at);
            if (at == NONE)
                return false;
        }
        to = at;
        return true;
    }

    // Places from `base` on; their counts are 1 + the count, 0 while unknown,
    // on pages that are zero until a walk reaches them.
    void Begin(size_t base)
    {
        const size_t n = m_size - base + 1;
        m_depthStore.reset(static_cast<uint32_t*>(calloc(n, sizeof(uint32_t))));
        m_jumpStore.reset(static_cast<uint32_t*>(malloc(n * sizeof(uint32_t))));
        if (!m_depthStore || !m_jumpStore)
            throw std::bad_alloc();
        m_depth = m_depthStore.get();
        m_jump = m_jumpStore.get();
        m_base = base;
    }

    uint32_t Depth(size_t at) const { return m_depth[at] - 1; }

    // Walks on from `at` to a place whose count is known or that ends the
    // log's values, then gives each place on the way its count and link: a
    // place's parent lies after it.
    uint32_t DepthOf(size_t at)
    {
        m_path.clear();
        size_t v = at;
        while (!m_depth[v])
        {
            const size_t next = Step(v + m_base);
            if (next == NONE)
            {
                m_depth[v] = 1;
                m_jump[v] = uint32_t(v);
                break;
            }
            m_path.push_back(uint32_t(v));
            v = next - m_base;
        }
        for (size_t i = m_path.size(); i-- > 0;)
        {
            const uint32_t q = m_path[i], parent = uint32_t(v), up = m_jump[parent];
            m_depth[q] = m_depth[parent] + 1;
            m_jump[q] = Depth(parent) - Depth(up) == Depth(up) - Depth(m_jump[up]) ? m_jump[up] : parent;
            v = q;
        }
        return Depth(at);
    }

    struct Free
    {
        void operator()(uint32_t* p) const { free(p); }
    };
    struct Known
    {
        uint32_t key;
        uint32_t size;
    };
    static constexpr int KNOWN_BITS = 10;

    const uint8_t* m_data;
    size_t m_size;
    zemFCIdManager* m_ids;
    uint64_t m_steps = 0;
    uint64_t m_allowance;
    size_t m_base = 0;
    std::unique_ptr<uint32_t[], Free> m_depthStore, m_jumpStore;
    uint32_t* m_depth = nullptr;
    uint32_t* m_jump = nullptr;
    std::vector<uint32_t> m_path;
    Known m_known[1 << KNOWN_BITS];
};
} // namespace

// Reads one record for Parse and the decode loop: the content says where
// the CRC is; the size field is only held against the caller's limit.
struct zemAuditRecordReader
{
    // Takes the payload of the record's code; with a record, keeps it there.
    static bool ReadPayload(Cursor& in, uint32_t eventCode, zemAuditRecord* record, zemFCIdManager* ids)
    {
        switch (eventCode)
        {
        case 1:
            return true;
        case 2: {
            const uint8_t* p = in.Take(1);
            if (!p)
                return false;
            if (record)
                record->value = p[0];
            return true;
        }
        case 3: {
            const uint8_t* p = in.Take(9);
            if (!p)
                return false;
            if (record)
            {
                record->alarmTextId = zemBe32(p);
                record->id = LookUp(ids, zemBe16(p + 4), zemBe16(p + 6));
                record->alarmState = p[8];
            }
            return true;
        }
        case 4: {
            const uint8_t* p = in.Take(4);
            if (!p)
                return false;
            zemIdType* id = LookUp(ids, zemBe16(p), zemBe16(p + 2));
            if (record)
                record->id = id;
            return TakeValue(in, id) && TakeValue(in, id);
        }
        case 5: {
            for (wxString* text : {record ? &record->userName : nullptr, record ? &record->text : nullptr})
            {
                const uint8_t* head = in.Take(2);
                if (!head)
                    return false;
                const uint32_t length = zemBe16(head);
                const uint8_t* p = in.Take(length);
                if (!p)
                    return false;
                if (text)
                {
                    // Swapped in: an assignment would copy the characters.
                    wxString read = ReadText(p, length);
                    text->swap(read);
                }
            }
            return true;
        }
        default:
            return true;
        }
    }

    // The values are kept as their bytes, with a change's before them:
    // [change, head) and [first, end).
    static void KeepValues(zemAuditValues& values, zemFCIdManager* ids, const uint8_t* change, const uint8_t* head,
                           uint32_t count, const uint8_t* first, const uint8_t* end)
    {
        values.m_ids = ids;
        values.m_count = count;
        values.m_first = uint32_t(head - change);
        values.m_bytes.reserve(size_t(head - change) + size_t(end - first));
        values.m_bytes.assign(change, head);
        values.m_bytes.insert(values.m_bytes.end(), first, end);
    }

    // With `walk` and `crcs` (over the log from `data`), the values and the
    // CRC are found without walking bytes that other candidates walked.
    static zemAuditRecord::Outcome Read(const uint8_t*& position, zemRecordUnit* unit, const uint8_t* end,
                                        uint32_t limit, std::unique_ptr<zemAuditRecord>& record, RangeCrc* crcs,
                                        ValueWalk* walk, const uint8_t* data)
    {
        using Outcome = zemAuditRecord::Outcome;
        record.reset();
        const uint8_t* p = position;
        if (!p || !end || end < p || size_t(end - p) < zemAuditRecord::HEADER_SIZE)
            return Outcome::None;
        if (zemBe32(p) != zemAuditRecord::MARKER || p[15] == 0xFF)
            return Outcome::None;
        const uint32_t size = zemBe32(p + 4);
        if (size > limit)
            return Outcome::TooLarge;
        if (size_t(end - p) == zemAuditRecord::HEADER_SIZE)
            return Outcome::None;

        // Where the content ends, taken first: texts are decoded and memory
        // is taken only for a record whose CRC holds.
        const uint32_t eventCode = zemBe16(p + 18);
        zemFCIdManager* ids = unit ? unit->GetIdManager() : nullptr;
        Cursor in(p + zemAuditRecord::HEADER_SIZE, end);
        if (!ReadPayload(in, eventCode, nullptr, ids))
            return Outcome::None;
        const uint8_t* head = in.Take(4);
        if (!head)
            return Outcome::None;
        const uint32_t count = zemBe32(head);
        // In 64 bits: 4 x 0x40000001 wraps to 4 in 32.
        if (!in.Has(uint64_t(4) * count))
            return Outcome::None;
        const uint8_t* first = in.At();
        const uint8_t* crcAt = nullptr;
        if (walk)
        {
            size_t to = 0;
            if (!walk->End(size_t(p - data), size_t(first - data), count, to))
                return Outcome::None;
            crcAt = data + to;
        }
        else
        {
            for (uint32_t i = 0; i < count; ++i)
            {
                const uint8_t* v = in.Take(4);
                if (!v || !TakeValue(in, LookUp(ids, zemBe16(v), zemBe16(v + 2))))
                    return Outcome::None;
            }
            crcAt = in.At();
        }
        if (end - crcAt < 4)
            return Outcome::None;
        const size_t covered = size_t(crcAt - (p + 4));
        const uint32_t crc = crcs ? crcs->Of(size_t(p + 4 - data), covered) : zemCrc32(0, p + 4, covered);
        if (crc != zemBe32(crcAt))
            return Outcome::None;

        auto made = std::make_unique<zemAuditRecord>();
        made->unit = unit;
        made->size = size;
        made->eventData = zemBe16(p + 16);
        made->eventCode = eventCode;
        Cursor again(p + zemAuditRecord::HEADER_SIZE, head);
        ReadPayload(again, eventCode, made.get(), ids);
        // A change's two values lie between its id and N; other codes have none.
        const uint8_t* change = eventCode == 4 ? p + zemAuditRecord::HEADER_SIZE + 4 : head;
        KeepValues(made->values, ids, change, head, count, first, crcAt);
        if (walk)
            walk->Kept(count);
        if (unit)
            made->time = unit->DecodeDateTime(zemLe32(p + 8), zemLe32(p + 12));
        position = crcAt + 4;
        record = std::move(made);
        return Outcome::Record;
    }
};

namespace
{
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
    return zemAuditRecordReader::Read(position, unit, end, limit, record, nullptr, nullptr, nullptr);
}

zemAuditAttachedValue zemAuditValues::At(size_t at) const
{
    const uint8_t* p = m_bytes.data() + at;
    zemAuditAttachedValue entry;
    entry.id = LookUp(m_ids, zemBe16(p), zemBe16(p + 2));
    entry.value = DecodeValue(entry.id, m_ids, p + 4);
    return entry;
}

size_t zemAuditValues::Next(size_t at) const
{
    const uint8_t* p = m_bytes.data() + at;
    return at + 4 + SizeOf(LookUp(m_ids, zemBe16(p), zemBe16(p + 2)));
}

zemAuditAttachedValue zemAuditValues::operator[](size_t index) const
{
    size_t at = m_first;
    for (size_t i = 0; i < index; ++i)
        at = Next(at);
    return At(at);
}

zemIdValue zemAuditRecord::GetNewValue() const
{
    const size_t half = values.m_first / 2;
    return half ? DecodeValue(id, values.m_ids, values.m_bytes.data() + half) : zemIdValue();
}

zemIdValue zemAuditRecord::GetOldValue() const
{
    return values.m_first ? DecodeValue(id, values.m_ids, values.m_bytes.data()) : zemIdValue();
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
    RangeCrc crcs(data, size);
    ValueWalk walk(data, size, unit ? unit->GetIdManager() : nullptr);
    const zemDecodeTimeBatch times;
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
        const zemAuditRecord::Outcome outcome =
            zemAuditRecordReader::Read(p, unit, end, 0xFFFFFFFFu, record, &crcs, &walk, data);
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
