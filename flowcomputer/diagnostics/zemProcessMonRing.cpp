/*
 * Turns a downward-written sample ring into recording entries, oldest first, once its figures have
 * been checked.
 */
#include "zemProcessMonRing.h"

#include "zemProcessMonData.h"

namespace zemProcessMonRing
{
bool IsSound(uint32_t capacity, uint32_t count, uint32_t index)
{
    // The strict test on the index also rejects a capacity of 0.
    return capacity <= BLOCK_SAMPLES && count <= capacity && index < capacity;
}

std::vector<uint32_t> FeedOrder(uint32_t capacity, uint32_t count, uint32_t index)
{
    std::vector<uint32_t> order;
    order.reserve(count);
    // Three samples in a larger ring are read as 2, 1, 0.
    if (count < capacity)
    {
        // Not wrapped: the oldest is in the last element.
        for (uint32_t i = count; i-- > 0;)
            order.push_back(i);
        return order;
    }
    // Wrapped: the newest is at the index, the oldest just below it.
    for (uint32_t i = index; i-- > 0;)
        order.push_back(i);
    // Capacity 5 with index 2 gives 1, 0, then 4, 3, 2.
    for (uint32_t i = capacity; i-- > index;)
        order.push_back(i);
    return order;
}

void Feed(zemProcessRecording& recording, const uint8_t* samples, uint32_t capacity, uint32_t count, uint32_t index)
{
    for (uint32_t i : FeedOrder(capacity, count, index))
    {
        const uint8_t* s = samples + size_t(i) * SAMPLE_BYTES;
        // Two bits of kind, six of thread, eight of value: 0x4503 is kind 1, thread 5, value 3.
        const uint16_t event = uint16_t(s[0] << 8 | s[1]);
        const uint16_t stamp = uint16_t(s[2] << 8 | s[3]);
        recording.AddData(stamp, uint8_t(event >> 14), uint8_t((event >> 8) & 0x3F), uint8_t(event & 0xFF));
    }
}
} // namespace zemProcessMonRing
