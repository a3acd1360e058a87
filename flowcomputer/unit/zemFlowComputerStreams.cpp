// The unit's stream configuration and the decoders of device values that
// every record reader shares.
#include <cstring>

#include "common/zemClock.h"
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
} // namespace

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
    const int century = zemGetClock().Now().GetYear() / 100 * 100;
    const unsigned day = date & 0xFF;
    const unsigned month = (date >> 8) & 0xFF;
    const int year = century + int((date >> 16) & 0xFF);
    const unsigned hour = (time >> 16) & 0xFF;
    const unsigned minute = (time >> 8) & 0xFF;
    const unsigned second = time & 0xFF;
    const unsigned millisecond = 10 * (date >> 24);
    if (month < 1 || month > 12 || day < 1 ||
        day > unsigned(wxDateTime::GetNumberOfDays(wxDateTime::Month(month - 1), year)) || hour > 23 ||
        minute > 59 || second > 59 || millisecond > 999)
        return wxDateTime();
    return wxDateTime(wxDateTime::wxDateTime_t(day), wxDateTime::Month(month - 1), year, wxDateTime::wxDateTime_t(hour),
                      wxDateTime::wxDateTime_t(minute), wxDateTime::wxDateTime_t(second),
                      wxDateTime::wxDateTime_t(millisecond));
}

void zemFlowComputer::SetIdValueFromDevice(zemIdType* id, const uint8_t* raw)
{
    if (!id || !raw)
        return;
    zemIdValue* value = id->GetValue();
    switch (id->GetType() & 0xFFFF)
    {
    case ZEM_TYPE_DOUBLE:
    {
        const uint64_t bits = BigEndian(raw, 8);
        double d;
        std::memcpy(&d, &bits, 8);
        value->SetDouble(d);
        break;
    }
    case ZEM_TYPE_FLOAT:
    {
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
