/*
 * Splits composite values into their named parts for callers that show or address one part alone.
 * A single constant table holds a row per part, and a lookup scans it for the type asked for.
 * GetTypeMembers turns the matching rows into members with translated texts, and FindTypeMember
 * picks one out of that list. Nothing is kept between calls.
 */
#include "ids/zemIdTypeMembers.h"

#include "common/zemCommon.h"
#include "ids/zemIdValue.h"

namespace
{
struct MemberRow
{
    int32_t type;
    int32_t number;
    const char* suffix;
    const char* caption;
    // The type of the part alone, from the same set of codes as `type`.
    int32_t partType;
};

// GetTypeMembers keeps the row order, so a new part goes in at its numbered place within its type.
// A row numbered 0 would be returned where the whole value is meant.
const MemberRow kMembers[] = {
    {ZEM_TYPE_XMTR, 1, ".value", "Value", ZEM_TYPE_DOUBLE},
    {ZEM_TYPE_XMTR, 2, ".units", "Units", ZEM_TYPE_USHORT},
    {ZEM_TYPE_XMTR, 3, ".status", "Status", ZEM_TYPE_USHORT},
    {ZEM_TYPE_TIME, 1, ".sec", "Seconds", ZEM_TYPE_UCHAR},
    {ZEM_TYPE_TIME, 2, ".min", "Minutes", ZEM_TYPE_UCHAR},
    {ZEM_TYPE_TIME, 3, ".hrs", "Hours", ZEM_TYPE_UCHAR},
    {ZEM_TYPE_TIME, 4, ".wday", "Weekday", ZEM_TYPE_UCHAR},
    {ZEM_TYPE_TIME, 5, ".day", "Day", ZEM_TYPE_UCHAR},
    {ZEM_TYPE_TIME, 6, ".mon", "Month", ZEM_TYPE_UCHAR},
    {ZEM_TYPE_TIME, 7, ".yea", "Year", ZEM_TYPE_UCHAR},
    {ZEM_TYPE_TIME, 8, ".msec", "Millisec", ZEM_TYPE_UCHAR},
    {ZEM_TYPE_METERIP, 1, ".frequency", "Frequency", ZEM_TYPE_DOUBLE},
    {ZEM_TYPE_METERIP, 2, ".pulses", "Pulses", ZEM_TYPE_USHORT},
    {ZEM_TYPE_METERIP, 3, ".status", "Status", ZEM_TYPE_USHORT},
    {ZEM_TYPE_ID, 1, ".id", "Number", ZEM_TYPE_USHORT},
    {ZEM_TYPE_ID, 2, ".index", "Index", ZEM_TYPE_USHORT},
    {ZEM_TYPE_LIQUIDIP, 1, ".frequencyA", "Frequency A", ZEM_TYPE_DOUBLE},
    {ZEM_TYPE_LIQUIDIP, 2, ".frequencyB", "Frequency B", ZEM_TYPE_DOUBLE},
    {ZEM_TYPE_LIQUIDIP, 3, ".pulsesA", "Pulses A", ZEM_TYPE_USHORT},
    {ZEM_TYPE_LIQUIDIP, 4, ".pulsesB", "Pulses B", ZEM_TYPE_USHORT},
    {ZEM_TYPE_LIQUIDIP, 5, ".additionalA", "Additional A", ZEM_TYPE_USHORT},
    {ZEM_TYPE_LIQUIDIP, 6, ".additionalB", "Additional B", ZEM_TYPE_USHORT},
    {ZEM_TYPE_LIQUIDIP, 7, ".missingA", "Missing A", ZEM_TYPE_USHORT},
    {ZEM_TYPE_LIQUIDIP, 8, ".missingB", "Missing B", ZEM_TYPE_USHORT},
};
} // namespace

std::vector<zemIdTypeMember> zemIdTypeMember::GetTypeMembers(int32_t type)
{
    std::vector<zemIdTypeMember> list;
    // The texts are translated on each call, so a list follows the translation in force when it is
    // made.
    for (const MemberRow& row : kMembers)
        if (row.type == type)
            list.emplace_back(row.number, row.partType, zemTranslate(row.suffix), zemTranslate(row.caption));
    return list;
}

// For ZEM_TYPE_ID, number 2 gives the ".index" part, while 0 or 9 matches no row and falls through
// to the whole value.
zemIdTypeMember zemIdTypeMember::FindTypeMember(int32_t type, int32_t number)
{
    for (const zemIdTypeMember& m : GetTypeMembers(type))
        if (m.number == number)
            return m;
    return zemIdTypeMember(0, type, wxString(), wxString());
}
