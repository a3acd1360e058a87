#include "ui/idwidgets/zemIdTreeFilter.h"

#include <algorithm>

#include "ids/zemIdType.h"

bool zemIdTreeFilter::Accepts(const zemIdType& id, const Call& call) const
{
    if (showAllIds)
        return true;
    const uint64_t flags = id.GetFlags();
    if (!zemMeetsFlags(flags, call.include, call.exclude))
        return false;
    const uint32_t high = uint32_t(flags >> 32);
    if ((high & UNIT_BITS) && !zemMeetsFlags(flags, unitInclude, unitExclude))
        return false;
    if (!call.dataArea.empty() && id.GetDataArea() != call.dataArea)
        return false;
    if (call.allowed && std::find(call.allowed->begin(), call.allowed->end(), &id) == call.allowed->end())
        return false;
    // The stream test decides on the id's own numbers first; its dimension
    // name, text kept apart from the id, is read only for an id that the test
    // would turn away.
    const int e = id.GetElementIndex();
    if (e < streamCount && e < STREAM_SLOTS)
    {
        const Pair& f = streamFilter[e];
        const bool unitOk = !(high & STREAM_BITS) || zemMeetsFlags(flags, unitStream[e].first, unitStream[e].second);
        if (unitOk && !((flags & f.second) && !(flags & f.first)))
            return true;
    }
    // Built once: a narrow literal would be converted for every id of a fill.
    static const wxString streamDimension(L"MAX_STREAMS");
    const wxString& dimension = id.GetDimensionName();
    return dimension.length() != streamDimension.length() || dimension != streamDimension;
}

std::vector<uint64_t> zemIdTreeFilter::SettingWords() const
{
    // Bound by count: a member added to the filter, which decides what it
    // accepts, does not compile here until it is among the words.
    const auto& [filters, streams, include, exclude, unitStreams, showAll] = *this;
    std::vector<uint64_t> words = {uint64_t(showAll), uint64_t(uint32_t(streams)), include, exclude};
    words.reserve(words.size() + 4 * STREAM_SLOTS);
    for (int slot = 0; slot < STREAM_SLOTS; ++slot)
    {
        words.push_back(filters[slot].first);
        words.push_back(filters[slot].second);
        words.push_back(unitStreams[slot].first);
        words.push_back(unitStreams[slot].second);
    }
    return words;
}
