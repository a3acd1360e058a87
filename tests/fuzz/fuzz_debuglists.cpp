// The unit's memory-pool and thread lists (arbitrary 2048-byte areas, or
// shorter) and its script debug block (up to 10,244 bytes) as the unit
// might write them.
#include "zemFuzzBudget.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "comms/zemCommandLayer.h"
#include "diagnostics/zemDebugRecords.h"

int zemFuzzOneInput(const uint8_t* data, size_t size)
{
    // Exact-size copies, so a read past the end is caught.
    const size_t areaSize = size < kDebugListAreaSize ? size : kDebugListAreaSize;
    std::vector<uint8_t> area(data, data + areaSize);
    for (const zemMemoryPoolRecord& r : zemDecodeMemoryPools(area.data(), area.size()))
        (void)zemMemoryPoolColumns(r);
    for (const zemThreadStackRecord& r : zemDecodeThreadStacks(area.data(), area.size()))
        (void)zemThreadStackColumns(r);

    const size_t blockSize = size < 10244 ? size : 10244;
    std::vector<uint8_t> block(data, data + blockSize);
    const wxString text = zemDecodeScriptDebug(block.data(), block.size());
    if (text.length() + 4 > block.size() && !text.empty())
        __builtin_trap(); // more characters than bytes
    (void)zemScriptDebugViewText(text);
    return 0;
}
