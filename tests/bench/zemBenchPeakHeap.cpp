#include "zemBenchPeakHeap.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#include <malloc.h>

// The replaced allocation functions of the whole benchmark program. They live
// in a file of their own so that no caller inlines a free() against an
// operator new it cannot see into. Every form goes to malloc and free; the
// nothrow forms call these by their default definitions.
namespace
{
std::atomic<long long> g_held{0};
std::atomic<long long> g_peak{0};
// Only while a mark is set: the other benchmarks pay one relaxed load. The
// block's size is asked for only then too; asked for at every allocation,
// it taxed the code of every benchmark of this program and not the bare
// baselines that allocate through malloc (the Lua interpreter).
std::atomic<bool> g_counting{false};

void Note(void* p, long long sign)
{
    if (!g_counting.load(std::memory_order_relaxed))
        return;
    const long long delta = sign * (long long)malloc_usable_size(p);
    const long long now = g_held.fetch_add(delta) + delta;
    long long peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now))
    {
    }
}

void* Allocate(size_t size, size_t alignment)
{
    void* p = nullptr;
    if (alignment <= alignof(std::max_align_t))
        p = std::malloc(size ? size : 1);
    else if (posix_memalign(&p, std::max(alignment, sizeof(void*)), size ? size : 1) != 0)
        p = nullptr;
    if (!p)
        throw std::bad_alloc();
    Note(p, 1);
    return p;
}

void Release(void* p) noexcept
{
    if (!p)
        return;
    Note(p, -1);
    std::free(p);
}
} // namespace

zemPeakHeapMark::zemPeakHeapMark() : m_start(g_held.load())
{
    g_peak.store(m_start);
    g_counting.store(true);
}

zemPeakHeapMark::~zemPeakHeapMark()
{
    g_counting.store(false);
}

long long zemPeakHeapMark::Peak() const
{
    return g_peak.load() - m_start;
}

void* operator new(size_t size)
{
    return Allocate(size, 0);
}

void* operator new[](size_t size)
{
    return Allocate(size, 0);
}

void* operator new(size_t size, std::align_val_t alignment)
{
    return Allocate(size, size_t(alignment));
}

void* operator new[](size_t size, std::align_val_t alignment)
{
    return Allocate(size, size_t(alignment));
}

void operator delete(void* p) noexcept
{
    Release(p);
}

void operator delete[](void* p) noexcept
{
    Release(p);
}

void operator delete(void* p, size_t) noexcept
{
    Release(p);
}

void operator delete[](void* p, size_t) noexcept
{
    Release(p);
}

void operator delete(void* p, std::align_val_t) noexcept
{
    Release(p);
}

void operator delete[](void* p, std::align_val_t) noexcept
{
    Release(p);
}

void operator delete(void* p, size_t, std::align_val_t) noexcept
{
    Release(p);
}

void operator delete[](void* p, size_t, std::align_val_t) noexcept
{
    Release(p);
}
