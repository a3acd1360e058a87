#pragma once

// Inputs that change a few places of a large prebuilt area: patches of
// (offset: 4 bytes, count: 2 bytes, the bytes), big-endian, to the end of
// the input. Offsets wrap at the area's size, counts at 1,024, and a count
// beyond the input takes what is left; so a seed holds only what it touches.
#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace
{
template <class Apply> void zemFuzzPatches(const uint8_t* data, size_t size, uint64_t areaSize, Apply apply)
{
    auto take = [&](int bytes) {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i, ++data, --size)
            v = v << 8 | *data;
        return v;
    };
    while (areaSize && size >= 6)
    {
        const uint64_t offset = take(4) % areaSize;
        const size_t count = std::min<size_t>(take(2) % 1024, size);
        apply(offset, data, count);
        data += count;
        size -= count;
    }
}

// The patches written into a byte area; a patch stops at its end.
template <class Area> void zemFuzzPatchArea(const uint8_t* data, size_t size, Area& area)
{
    zemFuzzPatches(data, size, area.size(), [&](uint64_t offset, const uint8_t* bytes, size_t count) {
        std::copy(bytes, bytes + std::min<size_t>(count, area.size() - offset), area.begin() + offset);
    });
}
} // namespace
