#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

class zemIdType;

// An id's flags pass a mask pair: some include bit set, no exclude bit.
inline bool zemMeetsFlags(uint64_t flags, uint64_t include, uint64_t exclude)
{
    return (flags & include) != 0 && (flags & exclude) == 0;
}

// Which ids an id tree fill shows: the caller's masks, the unit's masks, the
// per-stream filters, an optional data area and id list. No window needed.
struct zemIdTreeFilter
{
    static constexpr int STREAM_SLOTS = 8;
    // High-word bits that make an id subject to the unit's masks, and to the
    // per-stream unit masks.
    static constexpr uint32_t UNIT_BITS = 0x3FF10000;
    static constexpr uint32_t STREAM_BITS = 0x2FF10000;

    struct Pair
    {
        uint64_t first = 0, second = 0;
    };

    // Tree state: {require, condition} per stream slot.
    Pair streamFilter[STREAM_SLOTS];
    // Unit state: set from the unit before a fill.
    int streamCount = 0;
    uint64_t unitInclude = ~uint64_t(0);
    uint64_t unitExclude = 0;
    Pair unitStream[STREAM_SLOTS]; // {include, exclude}
    bool showAllIds = false;

    // One fill's arguments.
    struct Call
    {
        uint64_t include = ~uint64_t(0);
        uint64_t exclude = 0;
        wxString dataArea;                                // empty: any
        const std::vector<zemIdType*>* allowed = nullptr; // null: any
    };

    bool Accepts(const zemIdType& id, const Call& call) const;
    // Every member above as words: two filters with the same words accept
    // the same ids for every call.
    std::vector<uint64_t> SettingWords() const;
};
