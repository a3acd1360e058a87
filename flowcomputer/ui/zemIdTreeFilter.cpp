#include "ui/zemIdTreeFilter.h"

#include <algorithm>

#include "unit/zemIdType.h"

namespace
{
bool Meets(uint64_t flags, uint64_t include, uint64_t exclude)
{
    return (flags & include) != 0 && (flags & exclude) == 0;
}
} // namespace

bool zemIdTreeFilter::Accepts(const zemIdType& id, const Call& call) const
{
    const uint64_t flags = id.GetFlags();
    if (showAllIds)
        return true;
    if (!Meets(flags, call.include, call.exclude))
        return false;
    const uint32_t high = uint32_t(flags >> 32);
    if ((high & UNIT_BITS) && !Meets(flags, unitInclude, unitExclude))
        return false;
    if (!call.dataArea.empty() && id.GetDataArea() != call.dataArea)
        return false;
    if (call.allowed && std::find(call.allowed->begin(), call.allowed->end(), &id) == call.allowed->end())
        return false;
    // Built once: a narrow literal would be converted for every id of a fill.
    static const wxString streamDimension(L"MAX_STREAMS");
    const wxString& dimension = id.GetDimensionName();
    // The length first: most ids are not per stream, and their text lies elsewhere in memory.
    if (dimension.length() == streamDimension.length() && dimension == streamDimension)
    {
        const int e = id.GetElementIndex();
        if (e >= streamCount || e >= STREAM_SLOTS)
            return false;
        if ((high & STREAM_BITS) && !Meets(flags, unitStream[e].first, unitStream[e].second))
            return false;
        const Pair& f = streamFilter[e];
        if ((flags & f.second) && !(flags & f.first))
            return false;
    }
    return true;
}
