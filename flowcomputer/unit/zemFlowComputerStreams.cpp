// The unit's stream configuration and the decoders of device values that
// every record reader shares.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "common/threads/zemClock.h"
#include "common/zemCommon.h"
#include "ids/zemIdType.h"
#include "ids/zemIdValue.h"
#include "unit/zemFlowComputer.h"
#include "unit/zemFlowComputerMachineType.h"

namespace
{
constexpr uint8_t kStreamTypeMask = 0x3F;
constexpr uint8_t kGasUltrasonic = 1;

uint64_t BigEndian(const uint8_t* raw, int n)
{
    uint64_t v = 0;
    for (int i = 0; i < n; ++i)
        v = v << 8 | raw[i];
    return v;
}
// Local time through the C library costs more than the rest of a record's
// decoding, and a log holds many records of one hour. So each thread keeps
// the start of the last hour it converted, and the century of the last
// minute of the clock, as long as the TZ setting stays the same.
class LocalTimeCache
{
public:
    // A batch looks for a change of the zone and takes the century once,
    // at its start.
    void BeginBatch()
    {
        if (m_batches == 0)
        {
            CheckZone();
            Century();
        }
        ++m_batches;
    }
    void EndBatch() { --m_batches; }

    // Once per decoded time, before Century and Convert: a lookup in the
    // environment costs as much as the rest of the decoding.
    void CheckZone()
    {
        if (m_batches > 0)
            return;
        const char* zone = std::getenv("TZ");
        if (m_zoneKnown && (zone != nullptr) == m_zoneSet && (!zone || m_zone == zone))
            return;
        m_zoneKnown = true;
        m_zoneSet = zone != nullptr;
        m_zone = zone ? zone : "";
        m_hourKnown = m_centuryKnown = false;
    }

    // The same time as wxDateTime makes of these fields, which are valid,
    // in the zone CheckZone saw.
    wxDateTime Convert(int year, unsigned month, unsigned day, unsigned hour, unsigned minute, unsigned second,
                       unsigned millisecond)
    {
        const int64_t key = ((int64_t(year) * 16 + month) * 32 + day) * 32 + hour;
        if (!m_hourKnown || key != m_hourKey)
            LearnHour(key, year, month, day, hour);
        if (!m_hourLinear)
            return Full(year, month, day, hour, minute, second, millisecond);
        return wxDateTime(m_hourStart + wxLongLong(int64_t(minute) * 60000 + int64_t(second) * 1000 + millisecond));
    }

    int Century()
    {
        if (m_batches > 0 && m_centuryKnown)
            return m_century;
        const wxDateTime now = zemGetClock().Now();
        // Zone offsets are whole minutes, so a year ends on a minute's edge.
        const int64_t minute = (now.GetValue() / 60000).GetValue();
        if (!m_centuryKnown || minute != m_centuryMinute)
        {
            m_century = now.GetYear() / 100 * 100;
            m_centuryMinute = minute;
            m_centuryKnown = true;
        }
        return m_century;
    }

private:
    static wxDateTime Full(int year, unsigned month, unsigned day, unsigned hour, unsigned minute, unsigned second,
                           unsigned millisecond)
    {
        return wxDateTime(wxDateTime::wxDateTime_t(day), wxDateTime::Month(month - 1), year,
                          wxDateTime::wxDateTime_t(hour), wxDateTime::wxDateTime_t(minute),
                          wxDateTime::wxDateTime_t(second), wxDateTime::wxDateTime_t(millisecond));
    }

    // An hour is taken as its start plus the minutes only when the local
    // clock runs on one offset from three hours before to four after it:
    // no hour that is skipped, repeated or shifted by a zone change.
    void LearnHour(int64_t key, int year, unsigned month, unsigned day, unsigned hour)
    {
        m_hourKey = key;
        m_hourKnown = true;
        m_hourLinear = false;
        const wxDateTime start = Full(year, month, day, hour, 0, 0, 0);
        if (!start.IsValid())
            return;
        m_hourStart = start.GetValue();
        if (m_hourStart % 1000 != 0)
            return;
        const time_t t = time_t((m_hourStart / 1000).GetValue());
        std::tm local{};
        if (!localtime_r(&t, &local) || local.tm_year != year - 1900 || local.tm_mon != int(month) - 1 ||
            local.tm_mday != int(day) || local.tm_hour != int(hour) || local.tm_min != 0 || local.tm_sec != 0)
            return;
        for (const time_t d : {-10800, -1, 3599, 3600, 14400})
        {
            const time_t other = t + d;
            std::tm near{};
            if (!localtime_r(&other, &near) || near.tm_gmtoff != local.tm_gmtoff)
                return;
        }
        m_hourLinear = true;
    }

    int m_batches = 0;
    bool m_zoneKnown = false, m_zoneSet = false;
    std::string m_zone;
    bool m_hourKnown = false, m_hourLinear = false;
    int64_t m_hourKey = 0;
    wxLongLong m_hourStart;
    bool m_centuryKnown = false;
    int64_t m_centuryMinute = 0;
    int m_century = 0;
};

thread_local LocalTimeCache t_localTime;
} // namespace

zemDecodeTimeBatch::zemDecodeTimeBatch()
{
    t_localTime.BeginBatch();
}

zemDecodeTimeBatch::~zemDecodeTimeBatch()
{
    t_localTime.EndBatch();
}

int zemFlowComputer::GetStreamType(int stream) const
{
    if (!m_machineType || stream < 0 || stream >= MAX_STREAMS)
        return 0;
    return uint8_t(m_machineType->GetCode() >> (8 * stream)) & kStreamTypeMask;
}

int zemFlowComputer::GetStreamCount() const
{
    if (!m_machineType)
        return 0;
    int count = 0;
    for (int i = 0; i < MAX_STREAMS; ++i)
        if (GetStreamType(i) != 0)
            ++count;
    return count;
}

void zemFlowComputer::GetIdFilterMasks(uint64_t* include, uint64_t* exclude)
{
    const int count = GetStreamCount();
    if (count <= 1)
    {
        if (exclude)
            *exclude |= MULTI_STREAM_BIT;
    }
    else if (include)
        *include |= MULTI_STREAM_BIT;
    // Indexes below the count, whichever bytes the configured streams use.
    for (int i = 0; i < count; ++i)
        if (GetStreamType(i) == kGasUltrasonic && include)
            *include |= GAS_ULTRASONIC_BIT;
}

void zemFlowComputer::GetStreamIdFilterMasks(int stream, uint64_t* include, uint64_t*)
{
    if (GetStreamType(stream) == kGasUltrasonic && include)
        *include |= GAS_ULTRASONIC_BIT;
}

wxString zemFlowComputer::GetStreamTypeName(uint8_t type)
{
    switch (type)
    {
    case 0:
        return zemTranslate("None");
    case kGasUltrasonic:
        return zemTranslate("Gas Ultrasonic");
    default:
        return zemTranslate("Unknown");
    }
}

wxString zemFlowComputer::MakeMachineTypeName(const uint8_t types[MAX_STREAMS])
{
    if (types[0] == 0)
        return zemTranslate("Unconfigured!");
    return wxString::Format(zemTranslate("%d Stream %s"), 1, GetStreamTypeName(types[0]));
}

zemMachineType* zemFlowComputer::SetStreamConfiguration(uint32_t low, uint32_t high)
{
    const uint64_t code = uint64_t(high) << 32 | low;
    uint8_t types[MAX_STREAMS];
    for (int i = 0; i < MAX_STREAMS; ++i)
        types[i] = uint8_t(code >> (8 * i)) & kStreamTypeMask;
    if (m_machineType)
        m_machineType->Release();
    m_machineType = new zemFlowComputerMachineType(MakeMachineTypeName(types), code);
    return m_machineType;
}

void zemFlowComputer::SetMachineTypeFromSetup()
{
    zemIdType* id = m_idManager->FindByName("id_spv_stream_type", true);
    SetStreamConfiguration(id->GetValue()->GetUChar(), 0);
}

wxDateTime zemFlowComputer::DecodeDateTime(uint32_t time, uint32_t date)
{
    if ((date >> 24) == 0xFF)
        return wxDateTime();
    t_localTime.CheckZone();
    const int century = t_localTime.Century();
    const unsigned day = date & 0xFF;
    const unsigned month = (date >> 8) & 0xFF;
    const int year = century + int((date >> 16) & 0xFF);
    const unsigned hour = (time >> 16) & 0xFF;
    const unsigned minute = (time >> 8) & 0xFF;
    const unsigned second = time & 0xFF;
    const unsigned millisecond = 10 * (date >> 24);
    if (month < 1 || month > 12 || day < 1 ||
        day > unsigned(wxDateTime::GetNumberOfDays(wxDateTime::Month(month - 1), year)) || hour > 23 || minute > 59 ||
        second > 59 || millisecond > 999)
        return wxDateTime();
    return t_localTime.Convert(year, month, day, hour, minute, second, millisecond);
}

void zemFlowComputer::SetIdValueFromDevice(zemIdType* id, const uint8_t* raw)
{
    if (!id || !raw)
        return;
    zemIdValue* value = id->GetValue();
    switch (id->GetType() & 0xFFFF)
    {
    case ZEM_TYPE_DOUBLE: {
        const uint64_t bits = BigEndian(raw, 8);
        double d;
        std::memcpy(&d, &bits, 8);
        value->SetDouble(d);
        break;
    }
    case ZEM_TYPE_FLOAT: {
        const uint32_t bits = uint32_t(BigEndian(raw, 4));
        float f;
        std::memcpy(&f, &bits, 4);
        value->SetFloat(f);
        break;
    }
    case ZEM_TYPE_UCHAR:
        value->SetUChar(raw[0]);
        break;
    case ZEM_TYPE_USHORT:
        value->SetUShort(uint16_t(BigEndian(raw, 2)));
        break;
    case ZEM_TYPE_ULONG:
        value->SetUInt(uint32_t(BigEndian(raw, 4)));
        break;
    case ZEM_TYPE_CHAR:
        value->SetInt(int8_t(raw[0]));
        break;
    case ZEM_TYPE_SHORT:
        value->SetShort(int16_t(uint16_t(BigEndian(raw, 2))));
        break;
    case ZEM_TYPE_LONG:
        value->SetInt(int32_t(uint32_t(BigEndian(raw, 4))));
        break;
    default:
        break;
    }
}
