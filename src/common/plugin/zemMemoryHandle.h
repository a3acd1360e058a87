#pragma once

#include <cstdint>

// A block of the unit's memory, made by zemComms::Allocate. The caller owns the
// record: it gives the block back with Deallocate and then deletes the record.
// Both deliverables share one heap, so either may delete it. Never changed
// after Allocate.
struct zemMemoryHandle
{
    uint32_t deviceAddress; // as the unit returned it
    uint32_t requestedSize;
    uint32_t size; // equal to requestedSize
};
