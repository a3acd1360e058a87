#pragma once

#include <cstddef>

#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer's run-time library (its header is not installed here).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

// Bytes the heap holds for the program. The sanitizer's allocator keeps its
// own books; mallinfo2 sees nothing of it.
inline size_t zemHeapInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}
