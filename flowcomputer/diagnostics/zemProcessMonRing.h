#pragma once

#include <cstdint>
#include <vector>

class zemProcessRecording;

// The unit's profiling ring: 4-byte samples (event word, stamp; both
// big-endian) written downwards from the last element, wrapping from 0 to
// the last. Count, index and capacity come from the unit and are checked
// against the block before anything is read.
namespace zemProcessMonRing
{
constexpr uint32_t BLOCK_BYTES = 0x100000;
constexpr uint32_t SAMPLE_BYTES = 4;
constexpr uint32_t BLOCK_SAMPLES = BLOCK_BYTES / SAMPLE_BYTES;

// True when the reported figures describe samples inside the block.
bool IsSound(uint32_t capacity, uint32_t count, uint32_t index);
// The first element to read; count elements follow it.
inline uint32_t FirstElement(uint32_t capacity, uint32_t count)
{
    return capacity - count;
}
// Positions in the read buffer, oldest sample first.
std::vector<uint32_t> FeedOrder(uint32_t capacity, uint32_t count, uint32_t index);
// Decodes the read buffer into the recording in feed order (no SetThreads,
// ClearData or Recalc). The figures must be sound.
void Feed(zemProcessRecording& recording, const uint8_t* samples, uint32_t capacity, uint32_t count, uint32_t index);
} // namespace zemProcessMonRing
