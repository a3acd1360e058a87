#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

// How many ids, and how many bytes of them, an id list takes. -1: no limit.
struct zemIdListLimits
{
    int maxItems = -1;
    int maxBytes = -1;

    // The message that refuses one more id of `newSize` bytes on a list of
    // `count` ids of `listedBytes` bytes; empty when it fits (a total equal
    // to the byte limit fits).
    wxString Refusal(size_t count, uint64_t listedBytes, uint32_t newSize) const;
    static wxString Caption();
};

// The order in which selected rows are removed: last row first, each once,
// so that no removal shifts a row still to be removed.
std::vector<int> zemRowsToRemove(std::vector<int> rows);
